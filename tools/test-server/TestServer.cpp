// The only file that includes httplib.h: it is slow to compile.
#include "tools/test-server/TestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace TestServer {
namespace {

using Clock = std::chrono::steady_clock;

// A body's bytes and whatever keeps them alive (a string or a mapping).
struct Body {
  // Every copy of a Body shares keeper, so a provider that captured a copy keeps the string or
  // file mapping alive even after the path's entry is replaced.
  std::shared_ptr<const void> keeper;
  const char* data = nullptr;
  std::size_t size = 0;
};

// A nonzero redirectStatus wins over everything else; a set rule replaces behaviour per request.
// An entry made only by SetRule or Redirect has an empty body.
struct Entry {
  Body body;
  Behaviour behaviour;
  Rule rule;
  std::string redirectTo;
  int redirectStatus = 0;
};

// The largest single sink write; throttling, cut and stall limits can make it smaller.
constexpr std::size_t kChunk = 256 * 1024;

// A self-signed certificate for 127.0.0.1, valid for a day.
struct Credentials {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  Credentials() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) return;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now until 86400 seconds later; naming the subject as issuer makes the certificate
    // self-signed.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  ~Credentials() {
    // Both free functions accept null, so a failed generation is freed without checks.
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

}  // namespace

// State shared between the listening thread's worker handlers and the caller's thread.
struct Server::Impl {
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  int port = -1;
  bool tls = false;

  mutable std::mutex mutex;  // guards entries, requests, counts and stopping
  // Notified by Stop, so that stalled and throttled answers stop waiting.
  std::condition_variable wake;
  bool stopping = false;
  std::map<std::string, Entry> entries;
  std::vector<RequestInfo> requests;
  std::map<std::string, int> counts;

  void Start(std::unique_ptr<httplib::Server> server);
  void Handle(const httplib::Request& req, httplib::Response& res);
  static void ServeCompressed(const Body& body, bool head, httplib::Response& res);
  // Waits until the deadline or the server stops; false when it stops.
  bool WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    // With a predicate, wait_until returns true once stopping is set, so the negation is true only
    // when the deadline passed first.
    return !wake.wait_until(lock, deadline, [this] { return stopping; });
  }
  void WaitForStop() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return stopping; });
  }
};

void Server::Impl::Start(std::unique_ptr<httplib::Server> server) {
  http = std::move(server);
  // Without a valid server or a bound port no thread starts, and Running() then reports false.
  if (!http->is_valid()) return;
  // Each stalled or throttled answer occupies one of these 16 workers until it ends or Stop is
  // called.
  http->new_task_queue = [] { return new httplib::ThreadPool(16); };
  http->set_keep_alive_timeout(2);
  // One handler for every path; the library also routes HEAD requests to Get handlers, which is
  // why Handle checks the method.
  http->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
  port = http->bind_to_any_port("127.0.0.1");
  if (port <= 0) return;
  thread = std::thread([this] { http->listen_after_bind(); });
}

// The whole body, gzip-compressed by the library as it goes out: a text type
// makes it compressible, a chunked provider leaves the length unknown.
void Server::Impl::ServeCompressed(const Body& body, bool head, httplib::Response& res) {
  res.status = 200;
  res.set_header("Accept-Ranges", "none");
  if (head) {
    // A HEAD request only learns that the body would be gzip-encoded; no bytes go out.
    res.set_header("Content-Encoding", "gzip");
    res.set_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
      sink.done();
      return true;
    });
    return;
  }
  // Captures body by value to keep its storage alive. A 600 KiB body goes out as 256, 256 and 88
  // KiB before done().
  res.set_chunked_content_provider("text/plain", [body](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= body.size) {
      sink.done();
      return true;
    }
    return sink.write(body.data + offset, std::min(kChunk, body.size - offset));
  });
}

void Server::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
  RequestInfo info;
  info.method = req.method;
  info.path = req.path;
  info.range = req.get_header_value("Range");
  info.acceptEncoding = req.get_header_value("Accept-Encoding");
  // A request sent to a proxy names the whole address; serve its path as ours.
  if (const auto scheme = info.path.find("://"); scheme != std::string::npos) {
    const auto slash = info.path.find('/', scheme + 3);
    info.path = slash == std::string::npos ? "/" : info.path.substr(slash);
    info.proxied = true;
  }

  Entry entry;
  bool found = false;
  {
    std::lock_guard lock(mutex);
    // The count before the increment: the first GET of a path gets 0 and the second gets 1. HEAD
    // and GET are counted apart.
    info.index = counts[info.method + " " + info.path]++;
    requests.push_back(info);
    if (auto it = entries.find(info.path); it != entries.end()) {
      // Copied under the lock, so later Serve, SetRule or Redirect calls do not change an answer
      // already in progress.
      entry = it->second;
      found = true;
    }
  }

  if (found && entry.redirectStatus) {
    res.set_redirect(entry.redirectTo, entry.redirectStatus);
    return;
  }
  // The rule runs without the mutex held. An unknown path gets a 404 and default behaviour
  // otherwise.
  Behaviour b = found ? (entry.rule ? entry.rule(info) : entry.behaviour) : Behaviour{404};
  const bool head = req.method == "HEAD";
  const int status = head && b.headStatus ? b.headStatus : b.status;
  // A substring match on Accept-Encoding; ranges, throttling, cut and stall do not apply to
  // compressed answers.
  if (b.gzipWhenAsked && status < 400 && info.acceptEncoding.find("gzip") != std::string::npos) {
    ServeCompressed(entry.body, head, res);
    return;
  }
  if (!b.claimedEncoding.empty()) res.set_header("Content-Encoding", b.claimedEncoding);

  // What goes out: the whole body, one range of it, or an error page. Every
  // answer goes through a provider without a length, so the library never
  // applies ranges on its own and the headers are exactly ours.
  Body body = entry.body;
  std::size_t begin = 0, count = body.size;
  res.status = status;
  if (status >= 400) {
    static const std::string page = "<html><body>error</body></html>";
    body = Body{nullptr, page.data(), page.size()};
    count = page.size();
  } else if (status == 200 && !req.ranges.empty() && b.honourRanges) {
    auto [first, last] = req.ranges.front();
    std::size_t from, to;
    if (first < 0) {  // suffix: the last N bytes
      // Suffix ranges: with 1000 bytes, "bytes=-100" gives 900-999, and "bytes=-5000" gives 0-999.
      from = body.size - std::min<std::size_t>(body.size, static_cast<std::size_t>(last));
      to = body.size ? body.size - 1 : 0;
    } else {
      from = static_cast<std::size_t>(first);
      // An open end runs to the last byte, and a past-the-end end is clamped: "500-" and
      // "500-2000" both give 500-999 on 1000 bytes.
      to = last < 0 ? body.size - 1 : std::min<std::size_t>(static_cast<std::size_t>(last), body.size - 1);
    }
    // "1000-" on 1000 bytes lands here; so does any range on an empty body, since from is never
    // below 0.
    if (from >= body.size || from > to) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(body.size));
      count = 0;
    } else {
      // For example "bytes=0-99" on 1000 bytes sends "bytes 0-99/1000" and 100 bytes.
      res.status = 206;
      res.set_header("Content-Range",
                     "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(body.size));
      begin = from;
      count = to - from + 1;
    }
  }
  res.set_header("Accept-Ranges", b.honourRanges ? "bytes" : "none");

  const std::int64_t announced = head && b.headLength >= 0 ? b.headLength : static_cast<std::int64_t>(count);
  // Error pages always carry a length, even with sendLength false.
  if (b.sendLength || status >= 400) res.set_header("Content-Length", std::to_string(announced));
  if (head) {
    // No body goes out for HEAD; the provider only marks the answer as having one.
    res.set_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
      sink.done();
      return true;
    });
    return;
  }

  // Pacing is measured from the start of the answer: the byte at offset sent is due at started
  // plus sent divided by the rate in seconds.
  const auto started = Clock::now();
  auto provider = [this, body, begin, count, b, started](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= count) {
      sink.done();
      return true;
    }
    const auto sent = static_cast<std::int64_t>(offset);
    // Returning false ends the answer without the remaining bytes.
    if (b.cutAfter >= 0 && sent >= b.cutAfter) return false;
    if (b.stallAfter >= 0 && sent >= b.stallAfter) {
      // Holds this worker until Stop, then ends the answer.
      WaitForStop();
      return false;
    }
    std::size_t n = std::min(kChunk, count - offset);
    // Caps each write at a fiftieth of a second's worth: at 100000 B/s that is 2000 bytes, and
    // never less than 1.
    if (b.bytesPerSecond) n = std::min<std::size_t>(n, std::max<std::uint64_t>(1, b.bytesPerSecond / 50));
    // Clipping makes exactly cutAfter or stallAfter bytes go out: with cutAfter 1000 the first
    // write is 1000 bytes, and the next call sees offset 1000 and stops.
    if (b.cutAfter >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(b.cutAfter - sent));
    if (b.stallAfter >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(b.stallAfter - sent));
    if (b.bytesPerSecond) {
      const auto due = started + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(sent) / b.bytesPerSecond));
      if (!WaitUntil(due)) return false;
    }
    return sink.write(body.data + begin + offset, n);
  };
  // The length, when sent, comes from the header set above; the chunked provider makes the library
  // use chunked transfer encoding instead.
  if (b.sendLength || status >= 400)
    res.set_content_provider("application/octet-stream", provider);
  else
    res.set_chunked_content_provider("application/octet-stream", provider);
}

Server::Server() : impl_(std::make_unique<Impl>()) { impl_->Start(std::make_unique<httplib::Server>()); }

Server::Server(Tls) : impl_(std::make_unique<Impl>()) {
  impl_->tls = true;
  Credentials credentials;
  // A new key and certificate are made for each TLS server.
  impl_->Start(std::make_unique<httplib::SSLServer>(credentials.cert, credentials.key));
}

Server::~Server() { Stop(); }

// True only when the server was valid, bound a port and started listening.
bool Server::Running() const { return impl_->thread.joinable(); }

int Server::Port() const { return impl_->port; }

std::string Server::Url(const std::string& path) const {
  return (impl_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(impl_->port) + path;
}

void Server::Serve(const std::string& path, std::string body, Behaviour behaviour) {
  auto keeper = std::make_shared<const std::string>(std::move(body));
  std::lock_guard lock(impl_->mutex);
  // Replaces the whole entry, which also drops any rule or redirect on path, so SetRule has to
  // come after Serve or ServeFile.
  impl_->entries[path] = Entry{Body{keeper, keeper->data(), keeper->size()}, behaviour, nullptr, {}, 0};
}

bool Server::ServeFile(const std::string& path, const std::string& filePath, Behaviour behaviour) {
  const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // A zero-length file is not mapped: data stays null and size 0.
  void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  ::close(fd);
  if (map == MAP_FAILED) return false;
  // Unmaps when the last Body copy, including those in running providers, is released.
  std::shared_ptr<const void> keeper(map, [size](const void* p) {
    if (p) ::munmap(const_cast<void*>(p), size);
  });
  std::lock_guard lock(impl_->mutex);
  impl_->entries[path] = Entry{Body{keeper, static_cast<const char*>(map), size}, behaviour, nullptr, {}, 0};
  return true;
}

void Server::SetRule(const std::string& path, Rule rule) {
  std::lock_guard lock(impl_->mutex);
  // Creates an empty entry if the path has none yet; a later Serve or ServeFile on the path
  // removes the rule.
  impl_->entries[path].rule = std::move(rule);
}

void Server::Redirect(const std::string& from, const std::string& to, int status) {
  std::lock_guard lock(impl_->mutex);
  Entry& e = impl_->entries[from];
  // A target without a scheme is made absolute on this server; the entry's body and behaviour are
  // kept.
  e.redirectTo = to.find("://") == std::string::npos ? Url(to) : to;
  e.redirectStatus = status;
}

std::vector<RequestInfo> Server::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<RequestInfo> Server::Requests(const std::string& method, const std::string& path) const {
  std::vector<RequestInfo> out;
  // Filters a snapshot taken under the lock.
  for (RequestInfo& r : Requests())
    if (r.method == method && r.path == path) out.push_back(std::move(r));
  return out;
}

void Server::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set before stopping the library, so stalled and throttled providers end and the workers can
    // finish.
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // A second call finds no joinable thread and only sets the flag again.
  if (impl_->thread.joinable()) {
    impl_->http->stop();
    impl_->thread.join();
  }
}

int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  // Binding port 0 lets the kernel pick a free loopback port, which getsockname then reads back;
  // -1 when either step fails.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);  // nothing listens there now
  return port;
}

}  // namespace TestServer
