// The installer program with its window, run as a child on a real X server:
// the road from the start page to the product, the single-instance guard,
// and a start without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/Processes.h"
#include "tests/support/PackageServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/test-server/TestServer.h"
// X's headers last: they define macros that clash with names above.
#include "tools/installer-driver/InstallerScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::ScopedEnv;
using TestSupport::WaitUntil;

class ProgramTest : public ::testing::Test {
 protected:
  // Every test needs the loopback server to be serving the package before an installer starts.
  void SetUp() override {
    ASSERT_TRUE(server_.Running());
    ASSERT_FALSE(TestSupport::ServePackage(server_, VELMORA_PACKAGE).empty());
  }
  void TearDown() override {
    // The installer starts the product at the end of an install, so any copy still running is
    // killed to keep it from making the next test's installer refuse. Waiting until the found pid
    // changes keeps the loop from killing the same dying process again.
    while (const int pid = Platform::FindProcessByName(L"Orvexa.exe")) {
      kill(pid, SIGKILL);
      WaitUntil([&] { return Platform::FindProcessByName(L"Orvexa.exe") != pid; });
    }
  }

  std::vector<std::string> Installer() const {
    // The network check is turned off and downloads go to the loopback server.
    return {VELMORA_SETUP, "-ischecknet=false", "-downloadurl=" + server_.Url("/software/633")};
  }
  static pid_t Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // args[0] is used as the path, so the program is started without a search of PATH; -1 reports
    // a failed spawn.
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
  }
  static std::optional<int> ExitCode(pid_t pid, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    // waitpid with WNOHANG is polled until the child is reaped. A child still running after the
    // limit gives nullopt, and one ended by a signal gives -1.
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TestSupport::TempHome home_;
  TestServer::Server server_;
};

// The demo's own driver does what a person does: one click, then the finish button.
TEST_F(ProgramTest, FromTheStartPageToTheProduct) {
  // The driver's own options end at "--"; what follows is the installer's command line.
  std::vector<std::string> argv = {VELMORA_DEMO_SCREENS, "--shots", home_.path().string(), "--"};
  for (const std::string& a : Installer()) argv.push_back(a);
  const auto result = TestSupport::RunProgram(argv, (home_ / "out.txt").string(), 120s, true);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  for (const char* shot : {"1-start.png", "3-finish.png"}) EXPECT_TRUE(fs::exists(home_ / shot)) << shot;
  EXPECT_TRUE(fs::exists(home_ / "appdata/kestrix/Velmora/Orvexa.exe"));
  // The product must be started by the installer, not only copied.
  EXPECT_TRUE(WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }));
}

TEST_F(ProgramTest, ASecondInstallerEndsAtOnceAndTheNextStartsOnceTheFirstHasClosed) {
  TestSupport::TestDisplay display;
  ASSERT_TRUE(display.Ok());
  InstallerDriver::InstallerScreen screen(display);
  const pid_t first = Start(Installer());
  ASSERT_GT(first, 0);
  // The first installer must show its window, holding the single-instance guard, before the second
  // is started.
  ASSERT_TRUE(screen.WaitForWindow(first, 20s));

  const auto second = TestSupport::RunProgram(Installer(), (home_ / "second.txt").string(), 10s, true);
  // An exit status is the low eight bits of the value, so -1 arrives as 255.
  EXPECT_EQ(second.exitCode, 255);  // -1
  EXPECT_EQ(second.output, "");     // shows and says nothing
  // The first window still shows page 0, so the second start did not disturb it.
  EXPECT_EQ(screen.CurrentPage(), 0);

  screen.Click(L"closebtn");
  ASSERT_TRUE(screen.ClickInDialog(L"ExitTipWnd.xml", L"okBtn"));  // "是"
  EXPECT_EQ(ExitCode(first), 0);

  const pid_t next = Start(Installer());
  // Once the first has exited its guard is released, and a new installer shows its window.
  EXPECT_TRUE(screen.WaitForWindow(next, 20s));
  kill(next, SIGTERM);
  // The result is not needed; the call reaps the child so it does not stay a zombie.
  ExitCode(next);
}

// Where the window's scale comes from: -scale=, else GDK_SCALE, else the
// desktop's Xft.dpi, else 1. What is no number is passed over; what is out of
// range falls to the nearest honoured scale. The window is 600x400 times it.
TEST_F(ProgramTest, TheWindowTakesItsScaleFromTheOptionOrTheDesktop) {
  // A 2000x1400 screen leaves room for the largest window, 1800x1200.
  TestSupport::TestDisplay display({.width = 2000, .height = 1400});
  ASSERT_TRUE(display.Ok());
  // Worked cases: Xft.dpi 144 gives 900, 1.5 times 600, and GDK_SCALE 2 beats it with 1200.
  // -scale=1 beats both. -scale=1.6 falls to 1.5, giving 900, and -scale=9 falls to 3, giving
  // 1800. "abc", an empty value and non-numeric environment values are passed over.
  const struct {
    const char* option;
    const char* gdkScale;
    const char* xftDpi;
    int width;
  } cases[] = {
      {nullptr, nullptr, nullptr, 600},        {nullptr, nullptr, "144", 900},
      {nullptr, "2", "144", 1200},             {"-scale=1", "2", "144", 600},
      {"-scale=1.6", nullptr, nullptr, 900},   {"-scale=9", nullptr, nullptr, 1800},
      {"-scale=abc", nullptr, "144", 900},     {"-scale=", "2", nullptr, 1200},
      {nullptr, "huge", "dpi", 600},
  };
  // Xft.dpi lives in the RESOURCE_MANAGER property of the root window, which each case sets or
  // deletes before starting the installer.
  const Window root = DefaultRootWindow(display.X());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "no option") + ", GDK_SCALE " + (c.gdkScale ? c.gdkScale : "unset") +
                 ", Xft.dpi " + (c.xftDpi ? c.xftDpi : "unset"));
    ScopedEnv gdk("GDK_SCALE", c.gdkScale ? std::optional<std::string>(c.gdkScale) : std::nullopt);
    if (c.xftDpi) {
      const std::string resources = std::string("Xft.dpi:\t") + c.xftDpi + "\n";
      XChangeProperty(display.X(), root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    } else {
      XDeleteProperty(display.X(), root, XA_RESOURCE_MANAGER);
    }
    // XSync makes sure the server holds the new property before the child connects and reads it.
    XSync(display.X(), False);
    std::vector<std::string> argv = Installer();
    if (c.option) argv.push_back(c.option);
    const pid_t pid = Start(argv);
    ASSERT_GT(pid, 0);
    XWindowAttributes a{};
    EXPECT_TRUE(WaitUntil([&] {
      const Window w = display.FindWindowByClass("MainWnd");
      // Only a window whose _NET_WM_PID names this child counts, so a window left from the
      // previous case cannot be measured.
      const std::vector<long> owner = w ? display.Property(w, "_NET_WM_PID", XA_CARDINAL) : std::vector<long>{};
      return owner.size() == 1 && owner[0] == pid && XGetWindowAttributes(display.X(), w, &a) &&
             a.map_state == IsViewable;
    }));
    EXPECT_EQ(a.width, c.width);
    // For a width of 900 the expected height is 900*2/3 = 600.
    EXPECT_EQ(a.height, c.width * 2 / 3);
    kill(pid, SIGTERM);
    ExitCode(pid);
  }
}

// The program at -scale=2 driven as a person would: pages told from the
// renders at scale 2, clicks where its buttons and its dialog's show.
TEST_F(ProgramTest, AtScaleTwoTheWindowAndItsDialogTakeClicksWhereTheyShow) {
  TestSupport::TestDisplay display({.width = 1600, .height = 1000});
  ASSERT_TRUE(display.Ok());
  // The screen driver is told the scale, so it reads pages from renders at scale 2 and maps its
  // clicks onto the doubled window.
  InstallerDriver::InstallerScreen screen(display, {}, 2);
  std::vector<std::string> argv = Installer();
  argv.push_back("-scale=2");
  const pid_t pid = Start(argv);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(screen.WaitForWindow(pid, 20s));
  // 600 times 2.
  EXPECT_EQ(screen.Width(), 1200);
  screen.Click(L"customeBtn");
  EXPECT_TRUE(screen.WaitForPage(1, 20s));
  screen.Click(L"backBtn");
  EXPECT_TRUE(screen.WaitForPage(0, 20s));
  screen.Click(L"closebtn");
  ASSERT_TRUE(screen.ClickInDialog(L"ExitTipWnd.xml", L"okBtn"));  // "是"
  EXPECT_EQ(ExitCode(pid), 0);
}

TEST_F(ProgramTest, WithoutADisplayItNamesTheWayWithoutAWindow) {
  // Both an unset DISPLAY and a display number where no server is expected must be refused.
  for (const char* display : {static_cast<const char*>(nullptr), ":4711"}) {
    SCOPED_TRACE(display ? display : "unset");
    ScopedEnv env("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    const auto result = TestSupport::RunProgram(Installer(), (home_ / "out.txt").string(), 20s, true);
    EXPECT_EQ(result.exitCode, 2);
    // Exit code 2 and a hint at -silent=true name the way to install without a window.
    EXPECT_NE(result.output.find("-silent=true"), std::string::npos) << result.output;
  }
}

}  // namespace
