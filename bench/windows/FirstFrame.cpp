// Measures a windowed program from outside, on its own Xvfb: the time from
// starting the process to its window's first frame on the screen, the
// process's peak memory once the frame is there, and (optionally) the
// processor time it uses afterwards while it keeps running. Each run is a
// fresh process; medians with min and max are printed. Several commands
// (each after its own "--") are compared: their runs alternate.
//
//   velmora-first-frame [--runs N] [--cpu SECONDS] [--wm] [--cm] [--class NAME] [--screen WxH]
//                       -- PROGRAM ARGS... [-- PROGRAM ARGS...]...
//
// The frame counts as shown when the screen at the centre of the program's
// first mapped top-level window (found by _NET_WM_PID; with --class, the one
// of that WM_CLASS) differs from the empty screen there.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/windows/Figures.h"
#include "tests/support/TestDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double firstFrameMs = -1;
  double peakMiB = -1;
  double cpuPercent = -1;
};

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// User plus system time of the process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// The program's first mapped top-level window, or 0.
Window WindowOf(TestSupport::TestDisplay& d, pid_t pid, Window w, const std::string& cls) {
  const std::vector<long> owner = d.Property(w, "_NET_WM_PID", XA_CARDINAL);
  if (owner.size() == 1 && owner[0] == pid && (cls.empty() || d.FindWindowByClass(cls) == w)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d.X(), w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d.X(), w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = WindowOf(d, pid, children[i], cls);
    if (children) XFree(children);
  }
  return found;
}

Run Measure(TestSupport::TestDisplay& d, const std::vector<std::string>& command, int cpuSeconds,
            const std::string& cls) {
  Run run;
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::uint32_t empty = d.Grab(640, 400, 1, 1).At(0, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  const Window root = DefaultRootWindow(d.X());
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (const Window w = WindowOf(d, pid, root, cls)) {
      XWindowAttributes a{};
      XGetWindowAttributes(d.X(), w, &a);
      const auto [x, y] = d.RootPosition(w);
      if (d.Grab(x + a.width / 2, y + a.height / 2, 1, 1).At(0, 0) != empty) {
        run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
    }
    // Looking without a pause would keep a core and the X server busy: on a
    // small machine that is time taken from the program being measured.
    usleep(1000);
  }
  run.peakMiB = StatusKb(pid, "VmHWM:") / 1024.0;
  if (cpuSeconds > 0 && run.firstFrameMs >= 0) {
    // Settled first: the start-up's work is not the steady state.
    usleep(500 * 1000);
    const long long before = CpuTicks(pid);
    const Clock::time_point from = Clock::now();
    usleep(static_cast<useconds_t>(cpuSeconds) * 1000 * 1000);
    const long long ticks = CpuTicks(pid) - before;
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    run.cpuPercent = 100.0 * (static_cast<double>(ticks) / sysconf(_SC_CLK_TCK)) / seconds;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return run;
}
}  // namespace

int main(int argc, char** argv) {
  int runs = 10, cpu = 0;
  std::string cls;
  TestSupport::TestDisplay::Options options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--cpu") && i + 1 < argc) cpu = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--wm")) options.windowManager = true;
    else if (!std::strcmp(argv[i], "--cm")) options.compositor = true;
    else if (!std::strcmp(argv[i], "--class") && i + 1 < argc) cls = argv[++i];
    else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &options.width, &options.height);
  }
  std::vector<std::vector<std::string>> commands;
  for (; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--")) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  std::erase_if(commands, [](const std::vector<std::string>& c) { return c.empty(); });
  if (commands.empty()) {
    std::fputs("usage: velmora-first-frame [--runs N] [--cpu SECONDS] [--wm] [--cm] [--class NAME] [--screen WxH]\n"
               "                           -- PROGRAM ARGS... [-- PROGRAM ARGS...]...\n",
               stderr);
    return 2;
  }
  TestSupport::TestDisplay display(options);
  if (!display.Ok()) {
    std::fputs("velmora-first-frame: no Xvfb\n", stderr);
    return 1;
  }
  struct Series {
    std::vector<double> frames, peaks, cpus;
  };
  std::vector<Series> series(commands.size());
  for (int r = 0; r < runs; ++r) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const Run run = Measure(display, commands[c], cpu, cls);
      series[c].frames.push_back(run.firstFrameMs);
      series[c].peaks.push_back(run.peakMiB);
      series[c].cpus.push_back(run.cpuPercent);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    if (commands.size() > 1) {
      std::string line;
      for (const std::string& a : commands[c]) line += (line.empty() ? "" : " ") + a;
      std::printf("%s%s\n", c ? "\n" : "", line.c_str());
    }
    BenchFigures::Report("first frame on screen", series[c].frames, "ms");
    BenchFigures::Report("peak memory (VmHWM)", series[c].peaks, "MiB");
    if (cpu > 0) BenchFigures::Report("processor afterwards", series[c].cpus, "% of a core");
  }
  return 0;
}
