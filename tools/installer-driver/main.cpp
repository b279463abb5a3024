// The demo on a machine without a display: runs the installer's window on
// its own Xvfb (with a window manager and a compositor), installs with one
// real click, saves a picture of the start, progress and finish pages, then
// starts the product from the finish page as a user would.
//
//   velmora-demo-screens --shots DIR -- PROGRAM ARGS...
//
// Prints where the pictures are; the exit code is the installer's, or 1
// when a page did not show in time.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/installer-driver/InstallerScreen.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string g_shots;
InstallerDriver::InstallerScreen* g_screen = nullptr;

// Says what went wrong and keeps a picture of the screen as it was.
int Fail(const char* what, pid_t pid) {
  std::fprintf(stderr, "velmora-demo-screens: %s\n", what);
  if (g_screen) {
    const std::string picture = g_shots + "/failure.png";
    if (g_screen->SavePng(picture, 200)) std::fprintf(stderr, "the screen then: %s\n", picture.c_str());
  }
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) shots = argv[++i];
  }
  std::vector<char*> command(argv + std::min(i + 1, argc), argv + argc);
  if (shots.empty() || command.empty()) {
    std::fputs("usage: velmora-demo-screens --shots DIR -- PROGRAM ARGS...\n", stderr);
    return 2;
  }
  command.push_back(nullptr);

  TestSupport::TestDisplay display({.windowManager = true, .compositor = true});
  if (!display.Ok()) return Fail("Xvfb with openbox could not be started", 0);
  InstallerDriver::InstallerScreen screen(display);
  g_shots = shots;
  g_screen = &screen;

  pid_t pid = 0;
  if (posix_spawn(&pid, command[0], nullptr, nullptr, command.data(), environ) != 0)
    return Fail("the installer could not be started", 0);

  if (!screen.WaitForWindow(pid, 30s)) return Fail("the installer's window did not show", pid);
  screen.MovePointerAway();
  if (!screen.WaitForPage(0, 10s)) return Fail("the start page did not show", pid);
  const std::string start = shots + "/1-start.png";
  screen.SavePng(start);
  std::printf("start page:    %s\n", start.c_str());

  // The pointer stays on the button until the click has been taken: a window
  // manager that focuses on click holds the release back until then.
  screen.Click(L"defaultInstallBtn");
  // From a fast server the installation may be over before the progress page is seen.
  int page = -1;
  if (!TestSupport::WaitUntil([&] { return (page = screen.CurrentPage()) == 2 || page == 3; }, 30s))
    return Fail("the progress page did not show", pid);
  screen.MovePointerAway();
  // A picture once the bar has visibly moved, or at the last moment it shows.
  TestSupport::WaitUntil([&] { return screen.ProgressFill() >= 0.25 || screen.CurrentPage() != 2; }, 120s);
  const std::string progress = shots + "/2-progress.png";
  if (screen.CurrentPage() == 2) {
    screen.SavePng(progress);
    std::printf("progress page: %s\n", progress.c_str());
  } else {
    std::printf("progress page: over before a picture could be taken\n");
  }

  if (!screen.WaitForPage(3, 300s)) return Fail("the finish page did not show", pid);
  const std::string finish = shots + "/3-finish.png";
  screen.SavePng(finish);
  std::printf("finish page:   %s\n", finish.c_str());

  screen.Click(L"openProduceBtn");
  int status = 0;
  if (!TestSupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30s))
    return Fail("the installer did not close after the finish button", pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
