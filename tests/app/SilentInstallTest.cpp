// The installer program in silent mode, run as a child with its per-user
// folders in a temporary home, against the loopback package server.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>

#include <fstream>
#include <cstdio>
#include <spawn.h>

#include "platform/Profile.h"
#include "platform/Text.h"
#include "tests/support/PackageServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tools/test-server/TestServer.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnv;

// The expected whole output when the installer refuses because the product is running. The
// replacement test expects the same text when the old copy's uninstaller fails.
constexpr char kRunning[] = "error: 安装程序检测到Velmora\r\n正在运行，请退出程序后再安装\n";

class SilentInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running());
    ASSERT_FALSE(TestSupport::ServePackage(server_, VELMORA_PACKAGE).empty());
    server_.Serve("/missing", "", {.status = 404});
  }

  TestSupport::ProgramResult Run(std::vector<std::string> options, const std::string& path = "/software/633") {
    // Every run is silent, skips the network check and downloads from the loopback server; a
    // test's own options are appended after these.
    std::vector<std::string> argv = {VELMORA_SETUP, "-silent=true", "-ischecknet=false",
                                     "-downloadurl=" + server_.Url(path)};
    argv.insert(argv.end(), options.begin(), options.end());
    return TestSupport::RunProgram(argv, (home_ / "out.txt").string());
  }

  std::string Folder() const { return (home_ / "Velmora").string(); }
  std::string Record() const {
    // Reads the per-user record written by an install. An absent file gives an empty string, so a
    // failed find then prints an empty record.
    std::ifstream in(home_ / "config/registry/HKEY_CURRENT_USER/Software/KestrixSoft/Velmora.json");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TestSupport::TempHome home_;
  TestServer::Server server_;
};

TEST_F(SilentInstallTest, InstallsRecordsAndReportsEachPercentWithEachDownloadType) {
  // Each download type installs into its own folder under the temporary home.
  for (const char* type : {"1", "3", "2"}) {
    SCOPED_TRACE(type);
    const std::string folder = (home_ / (std::string("type") + type) / "Velmora").string();
    const auto result = Run({"-instdir=" + folder, std::string("-downloadtype=") + type});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    int last = -1;
    std::vector<std::string> others;
    while (std::getline(lines, line)) {
      int percent = 0;
      char sign = 0;
      // Only a number followed by '%' counts as progress; the %c check keeps a line like
      // "progress: 5x" among the others.
      if (std::sscanf(line.c_str(), "progress: %d%c", &percent, &sign) == 2 && sign == '%') {
        // Percentages must rise strictly and end at 100, and the only other output line allowed is
        // the installed folder.
        EXPECT_GT(percent, last) << result.output;
        last = percent;
      } else {
        others.push_back(line);
      }
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(others, std::vector<std::string>{"installed: " + folder});
    EXPECT_NE(Record().find("\"InstallPath\" : \"" + folder + "\""), std::string::npos) << Record();
    EXPECT_NE(Record().find("\"UnInstallEp\" : \"" + folder + "/uninst.ep\""), std::string::npos);
    const std::wstring ini = Platform::Utf8ToWide(folder + "/set.ini");
    EXPECT_EQ(Platform::GetPrivateProfileString(L"Install", L"AppName", L"", ini), L"Velmora");
    // The device id must be 32 characters long.
    EXPECT_EQ(Platform::GetPrivateProfileString(L"Install", L"DeviceID", L"", ini).size(), 32u);
    const fs::path analytics = home_ / "appdata/KestrixData/Velmora/VARedoredArezavude.ini";
    EXPECT_EQ(Platform::GetPrivateProfileString(L"Install", L"VARedoredArezavudeIni", L"", ini),
              Platform::Utf8ToWide(analytics.string()));
    EXPECT_TRUE(fs::exists(analytics));
    // The downloaded package file must not be left in the folder after the install.
    EXPECT_FALSE(fs::exists(fs::path(folder) / "__Package_Velmora.exe"));
    // Removed so the next download type has to create the analytics file again.
    fs::remove(analytics);
  }
}

TEST_F(SilentInstallTest, ReplacementRemovesTheOldCopyUnlessOverrideIsDisabled) {
  ASSERT_EQ(Run({"-instdir=" + Folder()}).exitCode, 0);
  const fs::path failing = home_ / "fail.script";
  std::ofstream(failing) << "out Error=卸载失败\n";
  // The variable points the recorded copy's uninstaller at a script whose only line reports an
  // error, and it stays set for the rest of the test.
  ScopedEnv scripted("VELMORA_UNINST_SCRIPT", failing.string());

  // The recorded copy is removed first; its uninstaller fails here.
  auto result = Run({"-instdir=" + Folder()});
  // The first run installed into the same folder, so this run first removes that copy. The failing
  // uninstaller ends it with 20 and the running-product message.
  EXPECT_EQ(result.exitCode, 20);
  EXPECT_EQ(result.output, kRunning);

  // IsOverride=false in the installed copy's set.ini makes the installer skip that removal, so the
  // same failing uninstaller no longer stands in the way.
  std::ofstream(fs::path(Folder()) / "set.ini", std::ios::app) << "[Uninstall]\nIsOverride=false\n";
  result = Run({"-instdir=" + Folder()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

// A package installer that ends its lines with CR LF: the record gets clean paths.
TEST_F(SilentInstallTest, ReportedPathsLoseTheirCarriageReturn) {
  const fs::path script = home_ / "crlf.script";
  fs::create_directories(Folder());
  std::ofstream(fs::path(Folder()) / "uninst.ep") << "x";
  // The C++ escapes "\\r" put a backslash and an r before each newline of the script. The record
  // must still hold each path without a trailing carriage return.
  std::ofstream(script) << "out Progress=1\\r\nout InstPath=" << Folder() << "\\r\nout UninstEp=" << Folder()
                        << "/uninst.ep\\r\nout State=Success\\r\n";
  ScopedEnv scripted("VELMORA_SETUP_SCRIPT", script.string());
  const auto result = Run({"-instdir=" + Folder()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(Record().find("\"InstallPath\" : \"" + Folder() + "\""), std::string::npos) << Record();
  EXPECT_NE(Record().find("\"UnInstallEp\" : \"" + Folder() + "/uninst.ep\""), std::string::npos) << Record();
}

TEST_F(SilentInstallTest, FailuresHaveTheirOwnExitCodes) {
  const fs::path failing = home_ / "setup-fail.script";
  // A progress line and then a failure state, used by the package-installer case.
  std::ofstream(failing) << "out Progress=0.3\nout State=Fail\n";
  std::ofstream(home_ / "plain") << "a file";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string path;
    const char* scriptVariable;
    int exitCode;
    std::string lastLine;
  } cases[] = {
      {"folder under a file", {"-instdir=" + (home_ / "plain" / "Velmora").string()}, "/software/633", nullptr, 11,
       "error: 无效路径"},
      {"package installer fails", {"-instdir=" + Folder()}, "/software/633", "VELMORA_SETUP_SCRIPT", 22,
       "error: 安装包安装失败"},
      {"download fails", {"-instdir=" + Folder()}, "/missing", nullptr, 21, "error: 下载失败，请检查网络后重新安装"},
  };
  // A folder below a plain file gives 11, a failing package installer 22 and a 404 download 21;
  // the last output line names the failure each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ScopedEnv> script;
    // The optional sets the variable only for the case that names one and restores it at the end
    // of each iteration.
    if (c.scriptVariable) script.emplace(c.scriptVariable, failing.string());
    const auto result = Run(c.options, c.path);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_TRUE(result.output.ends_with(c.lastLine + "\n")) << result.output;
    // Even after a failure the downloaded package is not left in the folder.
    EXPECT_FALSE(fs::exists(fs::path(Folder()) / "__Package_Velmora.exe"));
  }
}

// An empty folder would put the package into the file-system root, a
// relative one somewhere below the current folder; a double quote cannot be
// carried by the package's command line. Each is refused before anything
// is created or downloaded.
TEST_F(SilentInstallTest, AnEmptyRelativeOrQuotedFolderIsRefused) {
  const fs::path cwd = fs::current_path();
  // With the temporary home as the current folder, a relative install folder would land inside it,
  // where the checks at the end would find it.
  fs::current_path(home_.path());
  const std::string cases[] = {"", "Velmora", "./Velmora", (home_ / "Vel\"mora").string()};
  for (const std::string& folder : cases) {
    SCOPED_TRACE(folder);
    const auto result = Run({"-instdir=" + folder});
    EXPECT_EQ(result.exitCode, 11) << result.output;
    EXPECT_EQ(result.output, "error: 无效路径\n");
  }
  // The current folder is restored before any assertion can end the test early.
  fs::current_path(cwd);
  // No request reached the server, so each folder was refused before downloading.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_FALSE(fs::exists(home_ / "Velmora"));
  EXPECT_FALSE(fs::exists(home_ / "Vel\"mora"));
}

TEST_F(SilentInstallTest, RunningProductRefusesTheInstallation) {
  const std::string product = VELMORA_ORVEXA;
  // The product is run with --run-ms=60000 so that it is still running while the installer checks.
  char* argv[] = {const_cast<char*>(product.c_str()), const_cast<char*>("--run-ms=60000"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, product.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto result = Run({"-instdir=" + Folder()});
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // 10 is the code for a running product, as against 20 for a failed removal.
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.output, kRunning);
}

TEST_F(SilentInstallTest, SecondInstallerEndsAtOnce) {
  const fs::path lock = home_ / "run" / "D1A547DB89C0BC61_Installer_Velmora.lock";
  // Holding an exclusive lock on this file stands in for a first installer, so the run under test
  // finds the single-instance guard taken.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const auto result = Run({"-instdir=" + Folder()});
  ::close(fd);
  // As in the window test, -1 shows up as 255, with no output and nothing created.
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, "");
  EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(SilentInstallTest, TooLittleFreeSpaceRefusesTheInstallation) {
  const fs::path small = home_ / "small";
  fs::create_directories(small);
  // Mounting a 4 MiB tmpfs needs privileges; without them the test is skipped rather than failed.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "cannot mount a small file system";
  const auto result = Run({"-instdir=" + (small / "Velmora").string()});
  // Unmounted before the checks, so a failed expectation cannot leave the mount behind.
  umount(small.c_str());
  // 12 is the code for too little free space; only the "error: " prefix of the message is checked.
  EXPECT_EQ(result.exitCode, 12);
  EXPECT_TRUE(result.output.starts_with("error: ")) << result.output;
}

}  // namespace
