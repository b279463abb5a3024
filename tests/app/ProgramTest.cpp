// The installer program with its window, run as a child on a real X server:
// the road from the start page to the product, the single-instance guard,
// and a start without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "download/Digest.h"
#include "platform/Processes.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/test-server/TestServer.h"
// X's headers last: they define macros that clash with names above.
#include "tools/installer-driver/InstallerScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::ScopedEnv;
using TestSupport::TempDir;
using TestSupport::WaitUntil;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"config", "appdata", "tmp", "run"}) fs::create_directories(home_ / dir);
    ASSERT_TRUE(server_.Running());
    const std::string final = "/" + GetFileMd5(VELMORA_PACKAGE) + "/VelmoraSetup.exe";
    ASSERT_TRUE(server_.ServeFile(final, VELMORA_PACKAGE));
    server_.Redirect("/software/633", final);
  }
  void TearDown() override {
    while (const int pid = Platform::FindProcessByName(L"Orvexa.exe")) {
      kill(pid, SIGKILL);
      WaitUntil([&] { return Platform::FindProcessByName(L"Orvexa.exe") != pid; });
    }
  }

  std::vector<std::string> Installer() const {
    return {VELMORA_SETUP, "-ischecknet=false", "-downloadurl=" + server_.Url("/software/633")};
  }
  static pid_t Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
  }
  static std::optional<int> ExitCode(pid_t pid, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", (home_ / "config").string()};
  ScopedEnv appData_{"APPDATA", (home_ / "appdata").string()};
  ScopedEnv tmp_{"TMPDIR", (home_ / "tmp").string()};
  ScopedEnv run_{"XDG_RUNTIME_DIR", (home_ / "run").string()};
  TestServer::Server server_;
};

// The demo's own driver does what a person does: one click, then the finish button.
TEST_F(ProgramTest, FromTheStartPageToTheProduct) {
  std::vector<std::string> argv = {VELMORA_DEMO_SCREENS, "--shots", home_.path().string(), "--"};
  for (const std::string& a : Installer()) argv.push_back(a);
  const auto result = TestSupport::RunProgram(argv, (home_ / "out.txt").string(), 120s, true);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  for (const char* shot : {"1-start.png", "3-finish.png"}) EXPECT_TRUE(fs::exists(home_ / shot)) << shot;
  EXPECT_TRUE(fs::exists(home_ / "appdata/kestrix/Velmora/Orvexa.exe"));
  EXPECT_TRUE(WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }));
}

TEST_F(ProgramTest, ASecondInstallerEndsAtOnceAndTheNextStartsOnceTheFirstHasClosed) {
  TestSupport::TestDisplay display;
  ASSERT_TRUE(display.Ok());
  InstallerDriver::InstallerScreen screen(display);
  const pid_t first = Start(Installer());
  ASSERT_GT(first, 0);
  ASSERT_TRUE(screen.WaitForWindow(first, 20s));

  const auto second = TestSupport::RunProgram(Installer(), (home_ / "second.txt").string(), 10s, true);
  EXPECT_EQ(second.exitCode, 255);  // -1
  EXPECT_EQ(second.output, "");     // shows and says nothing
  EXPECT_EQ(screen.CurrentPage(), 0);

  screen.Click(L"closebtn");
  ASSERT_TRUE(screen.ClickInDialog(L"ExitTipWnd.xml", L"okBtn"));  // "是"
  EXPECT_EQ(ExitCode(first), 0);

  const pid_t next = Start(Installer());
  EXPECT_TRUE(screen.WaitForWindow(next, 20s));
  kill(next, SIGTERM);
  ExitCode(next);
}

TEST_F(ProgramTest, WithoutADisplayItNamesTheWayWithoutAWindow) {
  for (const char* display : {static_cast<const char*>(nullptr), ":4711"}) {
    SCOPED_TRACE(display ? display : "unset");
    ScopedEnv env("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    const auto result = TestSupport::RunProgram(Installer(), (home_ / "out.txt").string(), 20s, true);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("-silent=true"), std::string::npos) << result.output;
  }
}

}  // namespace
