// How the installer's window answers during a whole installation, measured
// from outside: the installer runs on its own Xvfb against the package
// server in a process of its own; after a real click on "一键安装" the window
// is pinged (_NET_WM_PING) back to back until the finish page shows. A ping
// is answered when the UI thread is back in its loop, so the longest round
// trip bounds the longest time the UI thread spent on one message. The
// installer's peak memory (VmHWM) is read on the finish page.
//
//   velmora-install-latency [--runs N] [--rate BYTES_PER_SECOND]
//       --server velmora-test-server --package FILE -- INSTALLER ARGS...
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/installer-driver/InstallerScreen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Run {
  double longestMs = -1;
  double p99Ms = -1;
  long pings = 0;
  double peakMiB = -1;
};

pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd = -1) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The package server in its own process; its address, read from its first line.
pid_t StartServer(const std::string& server, const std::string& package, const std::string& rate, std::string& url) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = Spawn({server, "--rate=" + rate, "--md5", "--alias=/software/633", package}, fds[1]);
  close(fds[1]);
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') url += c;
  close(fds[0]);
  return pid;
}

double PeakMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024.0;
  return -1;
}

// One ping and its answer; the round trip in ms, or -1 when none came within a second.
double Ping(Display* x, Window window, long serial) {
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = serial;
  ping.xclient.data.l[2] = static_cast<long>(window);
  const Clock::time_point sent = Clock::now();
  XSendEvent(x, window, False, NoEventMask, &ping);
  XFlush(x);
  while (Clock::now() - sent < 1s) {
    while (XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
      if (e.type == ClientMessage && e.xclient.data.l[1] == serial)
        return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    }
    usleep(100);
  }
  return -1;
}

Run Measure(TestSupport::TestDisplay& display, InstallerDriver::InstallerScreen& screen,
            const std::vector<std::string>& installer, const std::string& url) {
  Run run;
  const fs::path home = fs::temp_directory_path() / ("velmora-latency-" + std::to_string(getpid()));
  fs::remove_all(home);
  for (const char* dir : {"config", "appdata", "tmp", "run"}) fs::create_directories(home / dir);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("APPDATA", (home / "appdata").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  std::vector<std::string> argv = installer;
  argv.push_back("-ischecknet=false");
  argv.push_back("-downloadurl=" + url);
  const pid_t pid = Spawn(argv);
  if (pid > 0 && screen.WaitForWindow(pid, 30s) && screen.WaitForPage(0, 10s)) {
    const Window window = display.FindWindowByClass("MainWnd");
    XSelectInput(display.X(), DefaultRootWindow(display.X()), SubstructureNotifyMask);
    screen.Click(L"defaultInstallBtn");
    std::vector<double> trips;
    Clock::time_point lastLook = Clock::now();
    bool finished = false;
    for (long serial = 1; Clock::now() - lastLook < 300s; ++serial) {
      const double ms = Ping(display.X(), window, serial);
      trips.push_back(ms < 0 ? 1000.0 : ms);
      if (Clock::now() - lastLook > 100ms) {
        lastLook = Clock::now();
        if (screen.CurrentPage() == 3) {
          finished = true;
          break;
        }
      }
    }
    if (finished && !trips.empty()) {
      run.peakMiB = PeakMiB(pid);
      run.pings = static_cast<long>(trips.size());
      std::sort(trips.begin(), trips.end());
      run.longestMs = trips.back();
      run.p99Ms = trips[trips.size() * 99 / 100];
    }
  }
  End(pid);
  // The product the finish page may have started.
  std::system("pkill -f 'velmora-latency-.*/Orvexa.exe' >/dev/null 2>&1");
  fs::remove_all(home);
  return run;
}

void Report(const char* what, std::vector<double> values, const char* unit) {
  std::erase_if(values, [](double v) { return v < 0; });
  if (values.empty()) {
    std::printf("%-34s no measurement\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%-34s median %8.2f %s   min %8.2f   max %8.2f   (%zu runs)\n", what, values[values.size() / 2], unit,
              values.front(), values.back(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string rate = "2000000", server, package;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (arg == "--rate" && i + 1 < argc) rate = argv[++i];
    else if (arg == "--server" && i + 1 < argc) server = argv[++i];
    else if (arg == "--package" && i + 1 < argc) package = argv[++i];
  }
  const std::vector<std::string> installer(argv + std::min(i + 1, argc), argv + argc);
  if (server.empty() || package.empty() || installer.empty()) {
    std::fputs("usage: velmora-install-latency [--runs N] [--rate B/s] --server SERVER --package FILE -- INSTALLER\n",
               stderr);
    return 2;
  }
  TestSupport::TestDisplay display;
  if (!display.Ok()) return 1;
  InstallerDriver::InstallerScreen screen(display);
  std::vector<double> longest, p99, peaks;
  long pings = 0;
  for (int r = 0; r < runs; ++r) {
    std::string url;
    const pid_t serverPid = StartServer(server, package, rate, url);
    const Run run = Measure(display, screen, installer, url);
    End(serverPid);
    longest.push_back(run.longestMs);
    p99.push_back(run.p99Ms);
    peaks.push_back(run.peakMiB);
    pings += run.pings;
  }
  std::printf("package %s at %s B/s, %ld pings in all\n", package.c_str(), rate.c_str(), pings);
  Report("longest ping round trip", longest, "ms");
  Report("99th percentile round trip", p99, "ms");
  Report("installer's peak memory (VmHWM)", peaks, "MiB");
  return 0;
}
