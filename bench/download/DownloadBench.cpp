// Our downloaders beside curl (and md5sum), the same file from the same
// loopback server in one run. Every download is a process of its own, the
// server too (velmora-test-server), and the two sides of a comparison run
// alternately, A B A B, so that neither gets a warmer machine. Prints, per
// side, the median wall time with min and max, the processor time per MiB and
// the peak memory, then the ratio ours over the reference.
//   velmora_download_bench [--mib=256] [--pairs=15] [--dir=FOLDER] [--cases=KEY,...]
// Keys: file multi verified multi-verified capped capped-multi split digest.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "download/Digest.h"

// The parent's environment, passed unchanged to every spawned process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// One run of a side: its commands one after the other.
struct Sample {
  double wall = 0;      // seconds
  double cpu = 0;       // user + system seconds of its processes
  double peakMiB = 0;   // the largest resident set among them
};

// A named list of commands timed together as one sample.
struct Side {
  std::string name;
  std::vector<Command> commands;
};

// A comparison: ours is side A and reference side B, each printed under its own name.
struct Case {
  std::string key;
  std::string title;
  Side ours, reference;
  std::string target;  // removed before every run
};

// Starts a command found through PATH with stdin and stderr on /dev/null and stdout on out, or on
// /dev/null when out is negative; returns -1 when the spawn fails.
pid_t Spawn(const Command& command, int out) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Removes the target, then runs the commands one after another, waiting for each. Wall time covers
// the whole list; processor time is summed from each child's rusage, and peak memory is the
// largest single child, not a sum.
Sample Run(const Side& side, const std::string& target) {
  std::error_code ignored;
  fs::remove(target, ignored);
  Sample sample;
  const auto start = Clock::now();
  for (const Command& command : side.commands) {
    const pid_t pid = Spawn(command, -1);
    int status = 0;
    rusage usage{};
    // A failed spawn, abnormal end or nonzero exit stops the whole benchmark with status 1, so no
    // timing of a broken run is printed.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed: %s\n", side.name.c_str(), command.front().c_str());
      std::exit(1);
    }
    sample.cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // ru_maxrss is in KiB on Linux; dividing by 1024 gives MiB.
    sample.peakMiB = std::max(sample.peakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  sample.wall = std::chrono::duration<double>(Clock::now() - start).count();
  return sample;
}

struct Spread {
  double median, min, max;
};

// Takes the vector by value so sorting leaves the caller's copy alone. For the values 1 3 2 9 the
// sorted middle pair 2 and 3 gives a median of 2.5; for an odd count the middle element is taken.
Spread Of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

// A velmora-test-server process serving the package; stopped with the object.
class ServerProcess {
 public:
  // Reads the server's first stdout line one byte at a time, up to a newline or end of file, and
  // keeps it as the base address.
  ServerProcess(const std::string& package, std::uint64_t bytesPerSecond) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    Command command = {VELMORA_TEST_SERVER, "--md5"};
    if (bytesPerSecond) command.push_back("--rate=" + std::to_string(bytesPerSecond));
    command.push_back(package);
    pid_ = Spawn(command, pipe[1]);
    ::close(pipe[1]);
    // Closing the parent's copy of the write end before reading lets read return 0 if the server
    // exits before a newline.
    std::string line;
    char c;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(pipe[0]);
    // Everything before the last slash is kept as the base that Plain and Verified extend.
    base_ = line.substr(0, line.rfind('/'));  // "http://127.0.0.1:<port>"
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // False when the pipe or spawn failed or the first line did not start with an http address.
  bool Running() const { return pid_ > 0 && base_.starts_with("http://"); }
  // An address that names no digest, and one whose last folder is the digest.
  std::string Plain() const { return base_ + "/files/package.bin"; }
  std::string Verified(const std::string& md5) const { return base_ + "/" + md5 + "/package.bin"; }

 private:
  pid_t pid_ = -1;
  std::string base_;
};

// The fixed seed makes the package the same bytes in every run; each MiB block is filled 8 bytes
// at a time from the generator.
std::string MakePackage(const std::string& folder, long mib) {
  const std::string path = folder + "/package.bin";
  std::ofstream out(path, std::ios::binary);
  std::mt19937_64 random(7);
  std::string block(1 << 20, '\0');
  for (long m = 0; m < mib; ++m) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      const std::uint64_t v = random();
      std::memcpy(&block[i], &v, 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return path;
}

void Print(const char* name, const std::vector<Sample>& samples, long mib) {
  std::vector<double> wall, cpu, peak;
  for (const Sample& s : samples) {
    wall.push_back(s.wall);
    // Processor time becomes milliseconds per MiB: 0.5 s on 256 MiB prints about 1.95.
    cpu.push_back(s.cpu * 1000.0 / static_cast<double>(mib));
    peak.push_back(s.peakMiB);
  }
  const Spread w = Of(wall), c = Of(cpu), p = Of(peak);
  // Peak memory shows only the largest sample.
  std::printf("  %-22s wall %7.3f s [%7.3f .. %7.3f]   cpu %6.2f ms/MiB [%6.2f .. %6.2f]   peak %6.1f MiB\n", name,
              w.median, w.min, w.max, c.median, c.min, c.max, p.max);
}

// Reads one field of every sample through a member pointer and returns its median.
double Median(const std::vector<Sample>& samples, double Sample::*field) {
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(s.*field);
  return Of(values).median;
}

}  // namespace

int main(int argc, char** argv) {
  long mib = 256;
  int pairs = 15;
  std::string dir;
  std::set<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--mib=")) {
      // atol and atoi do no checking: text that is not a number gives 0.
      mib = std::atol(arg.c_str() + 6);
    } else if (arg.starts_with("--pairs=")) {
      pairs = std::atoi(arg.c_str() + 8);
    } else if (arg.starts_with("--dir=")) {
      dir = arg.substr(6);
    } else if (arg.starts_with("--cases=")) {
      std::stringstream keys(arg.substr(8));
      for (std::string key; std::getline(keys, key, ',');) only.insert(key);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--mib=256] [--pairs=15] [--dir=FOLDER] [--cases=KEY,...]\n"
                   "keys: file multi verified multi-verified capped capped-multi split digest\n",
                   argv[0]);
      return 2;
    }
  }
  // mkdtemp replaces the trailing XXXXXX in place, which is why folder is a mutable string.
  std::string folder = (fs::path(dir.empty() ? fs::temp_directory_path() : fs::path(dir)) / "velmora-bench-XXXXXX");
  if (!::mkdtemp(folder.data())) return 1;
  const std::string package = MakePackage(folder, mib);
  const std::string md5 = GetFileMd5(package);
  const std::string target = folder + "/out.exe";

  // Three servers of the same package: no rate limit, 100000000 and 20000000 bytes per second,
  // used by the capped and split cases.
  ServerProcess fast(package, 0), capped(package, 100000000), slow(package, 20000000);
  if (!fast.Running() || !capped.Running() || !slow.Running()) {
    std::fprintf(stderr, "the test server did not start\n");
    return 1;
  }
  // Type 1 is the single-stream downloader and type 3 the multi-part one, as the side names below
  // label them.
  const auto ours = [&](int type, const std::string& address) {
    return Command{VELMORA_DOWNLOAD_ONE, "--type=" + std::to_string(type), address, target};
  };
  // -f makes curl exit nonzero on an HTTP error, so Run stops instead of timing an error page.
  const Command curl = {"curl", "-sf", "-o", target, fast.Plain()};
  const Command md5sum = {"md5sum", target};
  // Verified addresses carry the digest computed above. The digest case removes folder/none before
  // each run, so the package it reads stays in place.
  const std::vector<Case> cases = {
      {"file", "single-stream to a file, against curl -o", {"single-stream", {ours(1, fast.Plain())}},
       {"curl", {curl}}, target},
      {"multi", "multi-part to a file, against curl -o", {"multi-part", {ours(3, fast.Plain())}}, {"curl", {curl}},
       target},
      {"verified", "single-stream with the digest check, against curl -o then md5sum",
       {"single-stream+md5", {ours(1, fast.Verified(md5))}}, {"curl+md5sum", {curl, md5sum}}, target},
      {"multi-verified", "multi-part with the digest check, against curl -o then md5sum",
       {"multi-part+md5", {ours(3, fast.Verified(md5))}}, {"curl+md5sum", {curl, md5sum}}, target},
      {"capped", "100 MB/s per connection: single-stream with the digest check, against without",
       {"single-stream+md5", {ours(1, capped.Verified(md5))}}, {"single-stream", {ours(1, capped.Plain())}},
       target},
      {"capped-multi", "100 MB/s per connection: multi-part with the digest check, against without",
       {"multi-part+md5", {ours(3, capped.Verified(md5))}}, {"multi-part", {ours(3, capped.Plain())}}, target},
      {"split", "20 MB/s per connection: multi-part against single-stream",
       {"multi-part", {ours(3, slow.Plain())}}, {"single-stream", {ours(1, slow.Plain())}}, target},
      {"digest", "the digest of the file: GetFileMd5 against md5sum",
       {"GetFileMd5", {{VELMORA_DOWNLOAD_ONE, "--md5", package}}}, {"md5sum", {{"md5sum", package}}}, folder + "/none"},
  };

  std::printf("package: %ld MiB, %d pairs per case, each side alternated A B A B; medians [min .. max]\n", mib, pairs);
  for (const Case& c : cases) {
    if (!only.empty() && !only.count(c.key)) continue;
    // These untimed runs warm caches before the measured pairs.
    Run(c.ours, c.target);  // warms the page cache and the server's mapping
    Run(c.reference, c.target);
    std::vector<Sample> a, b;
    // Sides alternate within each pair so drift in machine state falls on both.
    for (int i = 0; i < pairs; ++i) {
      a.push_back(Run(c.ours, c.target));
      b.push_back(Run(c.reference, c.target));
    }
    std::printf("%s (%s)\n", c.title.c_str(), c.key.c_str());
    Print(c.ours.name.c_str(), a, mib);
    Print(c.reference.name.c_str(), b, mib);
    // A ratio above 1 means ours took longer or used more processor time than the reference.
    std::printf("  ratio %s / %s: wall %.3f, cpu %.3f\n", c.ours.name.c_str(), c.reference.name.c_str(),
                Median(a, &Sample::wall) / Median(b, &Sample::wall), Median(a, &Sample::cpu) / Median(b, &Sample::cpu));
    std::fflush(stdout);
  }
  // Removes the package and output; the servers stop when their objects go out of scope after
  // this.
  fs::remove_all(folder);
  return 0;
}
