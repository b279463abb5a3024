// The orchestrator through its real pieces: a loopback server serving the
// real package, the package installer and uninstaller it carries, real
// folders and the per-user registry in a temporary home.
#include "install/DownloadInstaller.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/LaunchSettings.h"
#include "download/Digest.h"
#include "install/EventCodes.h"
#include "platform/Text.h"
#include "tests/install/ChildFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tools/test-server/TestServer.h"

// The spawned product is given the test's own environment, including the ScopedEnv overrides.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using TestSupport::Event;
using TestSupport::EventRecorder;
using TestSupport::ScopedEnv;
using TestSupport::TempDir;

// The installer takes wide text, so a path is converted through its UTF-8 form.
std::wstring W(const fs::path& p) { return Platform::Utf8ToWide(p.string()); }

// These are the codes after which a run reports nothing more. Each wait below loops until the last
// event carries one of them.
bool IsEnd(int code) {
  return code == INSTALL_SUCCESS || code == IST_CODE_FAIL || code == DL_CODE_FAIL || code == UNIST_CODE_FAIL ||
         code == UNIST_CODE_ERROR;
}

// Collapses runs of repeated progress codes, so sequences read as the chain.
std::vector<int> Chain(const std::vector<Event>& events) {
  // A code is kept when it is the first, when it differs from the one before, or when it is not
  // one of the three progress codes. For example, START, P, P, P, SUCCESS reads as START, P,
  // SUCCESS, while two equal non-progress codes both stay.
  std::vector<int> codes;
  for (const Event& e : events)
    if (codes.empty() || codes.back() != e.code || (e.code != DL_CODE_PROGRESS && e.code != IST_CODE_PROGRESS &&
                                                    e.code != UNIST_CODE_PROGRESS))
      codes.push_back(e.code);
  return codes;
}

class DownloadInstallerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so home_ exists before the ScopedEnv members use its
  // path. This points the config, appdata and temporary folders of every test into this temporary
  // home.
  void SetUp() override {
    fs::create_directories(home_ / "tmp");
    ASSERT_TRUE(server_.Running());
    md5_ = GetFileMd5(VELMORA_PACKAGE);
    // The package is served under its own MD5 as the directory component, so the downloader finds
    // the expected digest in the URL. /software/633 redirects to that address.
    ASSERT_TRUE(server_.ServeFile("/" + md5_ + "/VelmoraSetup.exe", VELMORA_PACKAGE));
    server_.Redirect("/software/633", "/" + md5_ + "/VelmoraSetup.exe");
    // The global settings are reset for each test, because some tests change the download type or
    // m_InsNew.
    g_LaunchSettings.m_DownloadType = 1;
    g_LaunchSettings.m_InsNew = false;
  }

  // Runs one installation and waits for the end of its chain.
  std::vector<Event> Install(const fs::path& folder, const std::wstring& uninstaller = L"",
                             const std::string& path = "/software/633") {
    // The recorder outlives the installer, which is destroyed when the lambda ends; the events are
    // read after that.
    EventRecorder recorder;
    TestSupport::FinishesWithin(std::chrono::seconds(90), [&] {
      CDownloadInstaller installer(recorder.Callback());
      // The arguments are the address, the uninstaller path (empty means none), the target folder,
      // four flags, and the language, which ends up in config.ini.
      installer.SetParams(Platform::Utf8ToWide(server_.Url(path)), uninstaller, W(folder), true, false, true, false,
                          L"zh-CN");
      installer.Start();
      // Each pass takes a snapshot and stops at an end code; otherwise it waits for one event more
      // than the snapshot. FinishesWithin bounds the whole run at 90 seconds.
      while (true) {
        const auto events = recorder.Events();
        if (!events.empty() && IsEnd(events.back().code)) break;
        recorder.WaitFor(events.size() + 1);
      }
    });
    return recorder.Events();
  }

  TempDir home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", (home_ / "config").string()};
  ScopedEnv appData_{"APPDATA", (home_ / "appdata").string()};
  ScopedEnv tmp_{"TMPDIR", (home_ / "tmp").string()};
  TestServer::Server server_;
  std::string md5_;
};

TEST_F(DownloadInstallerTest, FreshInstallationWithEachDownloadType) {
  // Each type installs into a folder of its own and captures its own log, so the runs do not see
  // each other's files or records.
  for (int type : {1, 3, 2}) {
    SCOPED_TRACE(type);
    g_LaunchSettings.m_DownloadType = type;
    const fs::path folder = home_ / ("type" + std::to_string(type)) / "Velmora";  // created on 1001
    TestSupport::LogCapture log;
    const std::vector<Event> events = Install(folder);
    // The download's records in order; the installer's come from its own thread.
    std::vector<std::string> download, install;
    for (const std::string& m : log.Messages()) {
      if (m.starts_with("DL_") || m.starts_with("DOWNLOAD_")) download.push_back(m);
      if (m == "IST_CODE_START\r\n" || m == "INSTALL_SUCCESS\r\n") install.push_back(m);
    }
    // Progress records are dropped because their number depends on timing.
    std::erase(download, "DL_CODE_PROGRESS\r\n");
    EXPECT_EQ(download, (std::vector<std::string>{"DL_TYPE=" + std::to_string(type) + "\r\n", "DL_CODE_START\r\n",
                                                  "DOWNLOAD_SUCCESS\r\n", "DL_CODE_SUCCESS\r\n"}));
    EXPECT_EQ(install, (std::vector<std::string>{"IST_CODE_START\r\n", "INSTALL_SUCCESS\r\n"}));
    std::vector<int> chain = Chain(events);
    // Chain has already collapsed the installer's progress to one entry; the download's progress
    // is removed entirely here.
    chain.erase(std::remove(chain.begin(), chain.end(), DL_CODE_PROGRESS), chain.end());
    EXPECT_EQ(chain, (std::vector<int>{DL_CODE_START, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS,
                                       IST_CODE_INST_PATH, IST_CODE_EXE_PATH, IST_CODE_UNINST_EP,
                                       IST_CODE_STARTUP_STYLE, INSTALL_SUCCESS}));
    // The found event is dereferenced without a check, so the code must be present; the chain
    // comparison above ensures that it is.
    const auto at = [&](int code) {
      return *std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.code == code; });
    };
    EXPECT_EQ(at(IST_CODE_INST_PATH).text, W(folder));
    EXPECT_EQ(at(IST_CODE_UNINST_EP).text, W(folder / "uninst.ep"));
    EXPECT_EQ(at(IST_CODE_STARTUP_STYLE).progress, 2.0);
    EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
    EXPECT_EQ(TestSupport::ReadFile((folder / "config.ini").string()), "[Install]\nLanguage=zh-CN\n");
    EXPECT_FALSE(fs::exists(folder / "__Package_Velmora.exe"));  // deleted after the installation
  }
}

TEST_F(DownloadInstallerTest, ReplacementRunsTheOldCopysUninstallerFirst) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  // This is a file the installation did not create. It must survive the removal of the old copy.
  std::ofstream(folder / "left-by-user.txt") << "x";

  // Passing the first copy's uninst.ep makes the run remove that copy before downloading.
  const std::vector<Event> events = Install(folder, W(folder / "uninst.ep"));
  const std::vector<int> chain = Chain(events);
  ASSERT_GE(chain.size(), 4u);
  EXPECT_EQ(std::vector<int>(chain.begin(), chain.begin() + 3),
            (std::vector<int>{UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS, DL_CODE_START}));
  // The removal's first progress report starts at 0.
  EXPECT_EQ(events.front().progress, 0.0);
  EXPECT_EQ(chain.back(), INSTALL_SUCCESS);
  // The uninstaller is copied into a work folder under TMPDIR and run from there.
  EXPECT_TRUE(fs::exists(home_ / "tmp" / "~KestrixTemp.92482B06FB471E17" / "Velmora_un_asa.exe"));
  EXPECT_TRUE(fs::exists(folder / "left-by-user.txt"));  // only what was installed is removed
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));        // and the new copy is in place
}

TEST_F(DownloadInstallerTest, MissingUninstallerMeansNoRemoval) {
  // The uninstaller path does not exist, so no removal is attempted and the chain starts with the
  // download.
  const std::vector<Event> events = Install(home_ / "Velmora", W(home_ / "nowhere" / "uninst.ep"));
  EXPECT_EQ(events.front().code, DL_CODE_START);
  EXPECT_EQ(events.back().code, INSTALL_SUCCESS);
}

TEST_F(DownloadInstallerTest, FailedRemovalEndsTheChainWithNothingDownloaded) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  const fs::path script = home_ / "fail.script";
  // Through VELMORA_UNINST_SCRIPT, the uninstaller reports half progress and then an error.
  std::ofstream(script) << "out Progress=0.5\nout Error=卸载失败\n";
  ScopedEnv scripted("VELMORA_UNINST_SCRIPT", script.string());
  // If the request count is unchanged afterwards, no download was attempted.
  const std::size_t before = server_.Requests().size();

  const std::vector<Event> events = Install(folder, W(folder / "uninst.ep"));
  EXPECT_EQ(Chain(events), (std::vector<int>{UNIST_CODE_PROGRESS, UNIST_CODE_ERROR}));
  EXPECT_EQ(events.back().text, L"卸载失败");
  EXPECT_EQ(server_.Requests().size(), before);
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
}

// Without a work folder the uninstaller cannot be copied: the removal fails
// as a missing program, and nothing is downloaded.
TEST_F(DownloadInstallerTest, AnUninstallerThatCannotBeCopiedFailsTheRemoval) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  // A plain file stands where TMPDIR points, so no work folder can be made there.
  std::ofstream(home_ / "plain") << "a file where the temporary folder should be";
  ScopedEnv tmp("TMPDIR", (home_ / "plain").string());
  const std::size_t before = server_.Requests().size();

  const std::vector<Event> events = Install(folder, W(folder / "uninst.ep"));
  // The whole chain is this single event, with progress 1.
  EXPECT_EQ(events, (std::vector<Event>{{UNIST_CODE_FAIL, 1, L"可执行卸载文件不存在"}}));
  EXPECT_EQ(server_.Requests().size(), before);
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
}

// The same orchestrator started again after a failed removal runs the
// removal anew, with a runner of its own, and goes on to install.
TEST_F(DownloadInstallerTest, ASecondStartAfterAFailedRemovalRemovesAnew) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  const fs::path script = home_ / "fail.script";
  std::ofstream(script) << "out Error=卸载失败\n";
  // The override is held in an optional so it can be dropped between the two starts.
  std::optional<ScopedEnv> failing(std::in_place, "VELMORA_UNINST_SCRIPT", script.string());

  EventRecorder recorder;
  TestSupport::FinishesWithin(std::chrono::seconds(90), [&] {
    CDownloadInstaller installer(recorder.Callback());
    const auto start = [&] {
      installer.SetParams(Platform::Utf8ToWide(server_.Url("/software/633")), W(folder / "uninst.ep"), W(folder),
                          true, true, true, false, L"");
      installer.Start();
    };
    const auto waitForEnd = [&] {
      while (recorder.Events().empty() || !IsEnd(recorder.Events().back().code))
        recorder.WaitFor(recorder.Events().size() + 1);
    };
    start();
    waitForEnd();
    // With the failing script gone, the second start's removal succeeds.
    failing.reset();
    start();
    // At this point the last event is still the first run's end code, so waitForEnd would return
    // at once without this wait for one new event.
    recorder.WaitFor(recorder.Events().size() + 1);
    waitForEnd();
  });
  std::vector<int> chain = Chain(recorder.Events());
  chain.erase(std::remove(chain.begin(), chain.end(), DL_CODE_PROGRESS), chain.end());
  ASSERT_GE(chain.size(), 5u);
  EXPECT_EQ(std::vector<int>(chain.begin(), chain.begin() + 5),
            (std::vector<int>{UNIST_CODE_PROGRESS, UNIST_CODE_ERROR, UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS,
                              DL_CODE_START}));
  EXPECT_EQ(chain.back(), INSTALL_SUCCESS);
}

// The notices of the downloader and the package installer's reports reach
// the window, and no handler writes a record for them.
TEST_F(DownloadInstallerTest, NoticesAndReportsAreForwardedWithoutARecord) {
  // This path has no digest component, so the download sends the DL_CODE_INFO notice.
  ASSERT_TRUE(server_.ServeFile("/files/VelmoraSetup.exe", VELMORA_PACKAGE));  // no digest: notice 1006
  const fs::path script = home_ / "reports.script";
  // Each scripted report is forwarded as its own IST code, in the order written.
  std::ofstream(script) << "out InstPath=/opt/Velmora\n"
                           "out ExePath=/opt/Velmora/Orvexa.exe\n"
                           "out UninstExePath=/opt/Velmora/uninst\n"
                           "out UninstEp=/opt/Velmora/uninst.ep\n"
                           "out StartUrl=http://example.com/\n"
                           "out StartupStyle=AutoStartup\n"
                           "out TopShowDetention=5\n"
                           "out FinsihCloseDetention=6\n"
                           "out Message=hello\n"
                           "out State=Success\n";
  ScopedEnv scripted("VELMORA_SETUP_SCRIPT", script.string());
  TestSupport::LogCapture log;
  std::vector<int> chain = Chain(Install(home_ / "Velmora", L"", "/files/VelmoraSetup.exe"));
  chain.erase(std::remove(chain.begin(), chain.end(), DL_CODE_PROGRESS), chain.end());
  EXPECT_EQ(chain, (std::vector<int>{DL_CODE_START, DL_CODE_INFO, DL_CODE_SUCCESS, IST_CODE_START, IST_CODE_PROGRESS,
                                     IST_CODE_INST_PATH, IST_CODE_EXE_PATH, IST_CODE_UNINST_EXE, IST_CODE_UNINST_EP,
                                     IST_CODE_START_URL, IST_CODE_STARTUP_STYLE, IST_CODE_TOP_SHOW_DETENTION,
                                     IST_CODE_FINISH_CLOSE_DETENTION, IST_CODE_MESSAGE, INSTALL_SUCCESS}));
  // The handlers record only the start and success of each stage; notices and reports are
  // forwarded without a record.
  std::vector<std::string> records = log.Messages("CDownloadInstaller::OnDownloadEvent");
  std::erase(records, "DL_CODE_PROGRESS\r\n");
  EXPECT_EQ(records, (std::vector<std::string>{"DL_CODE_START\r\n", "DOWNLOAD_SUCCESS\r\n", "DL_CODE_SUCCESS\r\n"}));
  records = log.Messages("CDownloadInstaller::OnInstallEvent");
  std::erase_if(records, [](const std::string& r) { return r.starts_with("IST_CODE_PROGRESS "); });
  EXPECT_EQ(records, (std::vector<std::string>{"IST_CODE_START\r\n", "INSTALL_SUCCESS\r\n"}));
}

TEST_F(DownloadInstallerTest, DigestMismatchRestartsOnceFromInsideTheCallback) {
  ASSERT_TRUE(server_.ServeFile("/0123456789abcdef0123456789abcdef/VelmoraSetup.exe", VELMORA_PACKAGE));
  const fs::path folder = home_ / "Velmora";
  // The digest in this URL does not match the package, so the download is restarted once, and the
  // second mismatch ends the chain with DL_CODE_FAIL.
  std::vector<int> chain = Chain(Install(folder, L"", "/0123456789abcdef0123456789abcdef/VelmoraSetup.exe"));
  chain.erase(std::remove(chain.begin(), chain.end(), DL_CODE_PROGRESS), chain.end());
  EXPECT_EQ(chain, (std::vector<int>{DL_CODE_START, DL_CODE_INFO, DL_CODE_RETRY, DL_CODE_START, DL_CODE_INFO,
                                     DL_CODE_FAIL}));
  EXPECT_FALSE(fs::exists(folder / "__Package_Velmora.exe"));
}

TEST_F(DownloadInstallerTest, FailedDownloadDeletesThePackageAndThePreviousRunsPackage) {
  server_.Serve("/missing", "", {.status = 404});
  const fs::path first = home_ / "first";
  const fs::path second = home_ / "second";
  // A 404 for the package fails the download.
  ASSERT_EQ(Install(first, L"", "/missing").back().code, DL_CODE_FAIL);
  // Something left at the first run's package path is deleted by the next failure.
  fs::create_directories(first);
  std::ofstream(first / "__Package_Velmora.exe") << "stale";
  // The second failure deletes the package at its own path and also the one left at the first
  // run's path.
  const std::vector<Event> events = Install(second, L"", "/missing");
  EXPECT_EQ(events.back().code, DL_CODE_FAIL);
  EXPECT_FALSE(fs::exists(first / "__Package_Velmora.exe"));
  EXPECT_FALSE(fs::exists(second / "__Package_Velmora.exe"));
}

// The window may start again as soon as a failure reaches it, while the
// failed download's handler is still deleting that attempt's package.
TEST_F(DownloadInstallerTest, AStartRightAfterAFailedDownloadIsLeftAlone) {
  server_.Serve("/missing", "", {.status = 404});
  const fs::path failed = home_ / "failed";
  const fs::path folder = home_ / "Velmora";
  EventRecorder recorder;
  TestSupport::FinishesWithin(std::chrono::seconds(90), [&] {
    CDownloadInstaller installer(recorder.Callback());
    // The first start targets a 404, so its download fails.
    installer.SetParams(Platform::Utf8ToWide(server_.Url("/missing")), L"", W(failed), true, true, true, false, L"");
    installer.Start();
    while (recorder.Events().empty() || recorder.Events().back().code != DL_CODE_FAIL)
      recorder.WaitFor(recorder.Events().size() + 1);
    // The second start is issued as soon as DL_CODE_FAIL is seen, while that failure's handler may
    // still be at work.
    installer.SetParams(Platform::Utf8ToWide(server_.Url("/software/633")), L"", W(folder), true, true, true, false,
                        L"");
    installer.Start();
    // The loop skips DL_CODE_FAIL, which is still the last event at first, and waits for the
    // second run's end.
    while (!IsEnd(recorder.Events().back().code) || recorder.Events().back().code == DL_CODE_FAIL)
      recorder.WaitFor(recorder.Events().size() + 1);
  });
  EXPECT_EQ(recorder.Events().back().code, INSTALL_SUCCESS);
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
  // The failed attempt's package is still deleted, even with the new run under way.
  EXPECT_FALSE(fs::exists(failed / "__Package_Velmora.exe"));
}

// In unattended mode the removal waits until the product's program has ended.
// The removal waits for the product, but the caller's thread does not.
TEST_F(DownloadInstallerTest, UnattendedModeWaitsForTheRunningProductWithoutBlockingTheCaller) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  // m_InsNew set to true selects unattended mode.
  g_LaunchSettings.m_InsNew = true;

  // The product runs until it gets a signal.
  const std::string program = (folder / "Orvexa.exe").string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t product = 0;
  ASSERT_EQ(posix_spawn(&product, program.c_str(), nullptr, nullptr, argv, environ), 0);
  // The removal is started only once the product can be found by name.
  ASSERT_TRUE(TestSupport::WaitUntil([&] { return FindProcessByName(L"Orvexa.exe") != 0; }));

  EventRecorder recorder;
  {
    // Ended while it waits: nothing is started.
    CDownloadInstaller abandoned(recorder.Callback());
    abandoned.SetParams(Platform::Utf8ToWide(server_.Url("/software/633")), W(folder / "uninst.ep"), W(folder),
                        true, true, true, false, L"");
    // Start must return within 10 seconds even though the product keeps running. The installer is
    // then destroyed while it is still waiting.
    TestSupport::FinishesWithin(std::chrono::seconds(10), [&] { abandoned.Start(); });
  }
  EXPECT_TRUE(recorder.Events().empty());

  CDownloadInstaller installer(recorder.Callback());
  installer.SetParams(Platform::Utf8ToWide(server_.Url("/software/633")), W(folder / "uninst.ep"), W(folder), true,
                      true, true, false, L"");
  // Start returns without blocking even while the product is running.
  TestSupport::FinishesWithin(std::chrono::seconds(10), [&] { installer.Start(); });
  EXPECT_TRUE(recorder.Events().empty());  // nothing while the product runs
  // Ending the product lets the waiting removal go on, and its first event arrives.
  kill(product, SIGTERM);
  ASSERT_TRUE(recorder.WaitFor(1));
  int status = 0;
  EXPECT_EQ(waitpid(product, &status, WNOHANG), product);  // gone before the removal began
  EXPECT_EQ(recorder.Events().front().code, UNIST_CODE_PROGRESS);
  TestSupport::FinishesWithin(std::chrono::seconds(60), [&] {
    while (!IsEnd(recorder.Events().back().code)) recorder.WaitFor(recorder.Events().size() + 1);
  });
  EXPECT_EQ(recorder.Events().back().code, INSTALL_SUCCESS);
}

}  // namespace

namespace {

// Closing the window while the old copy is being removed: the orchestrator
// waits for the uninstaller but starts no download.
TEST_F(DownloadInstallerTest, EndingDuringTheRemovalStartsNothingNew) {
  const fs::path folder = home_ / "Velmora";
  ASSERT_EQ(Install(folder).back().code, INSTALL_SUCCESS);
  const fs::path script = home_ / "slow.script";
  // The slow script keeps the uninstaller busy when the installer is destroyed at the end of the
  // lambda.
  std::ofstream(script) << "sleep 300\nout State=Success\n";
  ScopedEnv scripted("VELMORA_UNINST_SCRIPT", script.string());
  const std::size_t before = server_.Requests().size();
  EventRecorder recorder;
  // This bound covers Start and the installer's destruction, which waits for the uninstaller.
  TestSupport::FinishesWithin(std::chrono::seconds(30), [&] {
    CDownloadInstaller installer(recorder.Callback());
    installer.SetParams(Platform::Utf8ToWide(server_.Url("/software/633")), W(folder / "uninst.ep"), W(folder), true,
                        true, true, false, L"");
    installer.Start();
  });
  // The removal still reports its end, but no download follows.
  EXPECT_EQ(Chain(recorder.Events()), (std::vector<int>{UNIST_CODE_PROGRESS, UNIST_CODE_SUCCESS}));
  EXPECT_EQ(server_.Requests().size(), before);
}

}  // namespace
