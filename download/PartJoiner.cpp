#include "download/PartJoiner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "download/StreamDigest.h"

namespace {

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool CopyThroughMemory(int from, int to) {
  constexpr std::size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const ssize_t n = ::read(from, block.get(), kBlock);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, block.get() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Appends in the kernel, without a copy through user space (and without any
// copy where the file system can share the blocks); through memory where the
// kernel or the file system cannot.
bool Append(int from, int to) {
  constexpr std::size_t kChunk = 1 << 30;
  bool copied = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kChunk, 0);
    if (n > 0) {
      copied = true;
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
    return unsupported && !copied && CopyThroughMemory(from, to);
  }
}

}  // namespace

bool JoinParts(const std::vector<std::string>& partPaths, const std::string& targetPath,
               std::int64_t expectedLength, StreamDigest* digest) {
  if (partPaths.empty()) return false;
  // A digest that cannot read a part is spoilt and shows as a mismatch; the
  // join goes on.
  if (digest) digest->CatchUp(partPaths[0]);
  {
    // Not O_APPEND: copy_file_range refuses such a file; the offset is set to the end.
    Fd first(::open(partPaths[0].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (first.fd < 0) return false;
    off_t joined = ::lseek(first.fd, 0, SEEK_END);
    if (joined < 0) return false;
    for (std::size_t i = 1; i < partPaths.size(); ++i) {
      if (digest) digest->CatchUp(partPaths[i], joined);
      Fd part(::open(partPaths[i].c_str(), O_RDONLY | O_CLOEXEC));
      if (part.fd < 0 || !Append(part.fd, first.fd)) return false;
      if ((joined = ::lseek(first.fd, 0, SEEK_CUR)) < 0) return false;
    }
    const int fd = first.fd;
    first.fd = -1;
    if (::close(fd) != 0) return false;
  }
  if (std::rename(partPaths[0].c_str(), targetPath.c_str()) != 0) return false;
  struct stat st {};
  return ::stat(targetPath.c_str(), &st) == 0 && st.st_size == expectedLength;
}
