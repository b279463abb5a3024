// The main window in this process on a real X server, with real input,
// against the loopback package server and the product's real package: the
// pages and their clicks, the install flow with its events and dialogs, the
// existing-installation prompt and the finish actions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/Language.h"
#include "app/LaunchSettings.h"
#include "install/EventCodes.h"
#include "platform/Launch.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tests/support/PackageServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiLoop.h"
#include "tests/support/UiScript.h"
#include "tools/test-server/TestServer.h"
#include "ui/framework/Edit.h"
#include "ui/framework/Label.h"
#include "ui/framework/Option.h"
#include "ui/framework/Progress.h"
#include "ui/framework/TabLayout.h"
#include "ui/windows/MainWnd.h"
// X's headers last: they define macros (CursorShape, None ...) that clash with names above.
#include <X11/keysym.h>

#include "tools/installer-driver/InstallerScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using InstallerDriver::InstallerScreen;
using TestSupport::PumpUntil;
using TestSupport::ScopedEnv;
using TestSupport::TestDisplay;
using TestSupport::UiScript;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends every running copy of the product.
void EndProduct() {
  while (const int pid = Platform::FindProcessByName(L"Orvexa.exe")) {
    kill(pid, SIGKILL);
    TestSupport::WaitUntil([&] { return Platform::FindProcessByName(L"Orvexa.exe") != pid; });
  }
}

class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<TestDisplay>();
    ASSERT_TRUE(display_->Ok());
    std::string error;
    ASSERT_TRUE(Platform::InitializeUi(error)) << error;
    InstallBuiltinTexts();
    screen_ = std::make_unique<InstallerScreen>(
        *display_, [](const std::function<bool()>& c, std::chrono::milliseconds limit) { return PumpUntil(c, limit); });

    ASSERT_TRUE(server_.Running());
    final_ = TestSupport::ServePackage(server_, VELMORA_PACKAGE);
    ASSERT_FALSE(final_.empty());
    server_.Serve("/missing", "", {.status = 404});
    g_LaunchSettings.m_DownloadUrl = Platform::Utf8ToWide(server_.Url("/software/633"));
    g_LaunchSettings.m_DownloadType = 1;
    g_LaunchSettings.m_DownloadScale = 0.7;
    g_LaunchSettings.m_IsCheckNet = false;
    g_LaunchSettings.m_InsNew = false;
    g_LaunchSettings.m_Language = -1;
  }

  void TearDown() override {
    window_.reset();
    screen_.reset();
    Platform::ShutdownUi();
    display_.reset();
    EndProduct();
  }

  // The main window as the program opens it, once it shows its first page.
  void Open() {
    window_ = std::make_unique<CMainWnd>();
    ASSERT_NE(window_->Create(0, L"Velmora"), 0u);
    window_->CenterWindow();
    window_->ShowWindow();
    ASSERT_TRUE(screen_->WaitForWindow(getpid(), 20s));
  }
  bool Closed() const { return !Platform::IsWindow(window_->GetHWND()); }

  // An orchestrator event, the way the orchestrator sends it.
  void Post(int code, double progress = 0, const wchar_t* text = L"") {
    ASSERT_TRUE(Platform::PostMessage(window_->GetHWND(), WM_INSTALL_EVENT, 0,
                                      reinterpret_cast<std::intptr_t>(new InstallEventRecord{code, progress, text})));
  }

  template <typename T>
  T* Control(const wchar_t* name) {
    return dynamic_cast<T*>(window_->GetManager().FindControl(name));
  }
  std::wstring ProgressText() { return Control<SkinUI::CLabelUI>(L"progressLb")->GetText(); }
  int Bar() { return Control<SkinUI::CProgressUI>(L"installPrg")->GetValue(); }

  // Answers the dialog of the layout with a click once it shows.
  void Answer(UiScript& script, const std::wstring& layout, const std::wstring& control) {
    const std::string cls = Platform::WideToUtf8(layout.substr(0, layout.rfind(L'.')));
    script.Then(cls + " shows", [=, this] { return screen_->DialogShows(cls); })
        .Do("click " + Platform::WideToUtf8(control),
            [=, this] { EXPECT_TRUE(screen_->ClickInDialog(layout, control, 0ms)); });
  }
  // A page as the screen shows it.
  bool Shows(int page, std::chrono::milliseconds limit = 20s) { return screen_->WaitForPage(page, limit); }

  // A first installation by the program itself, without a window.
  void InstallWithoutWindow(const fs::path& folder) {
    const auto result =
        TestSupport::RunProgram({VELMORA_SETUP, "-silent=true", "-ischecknet=false",
                                 "-downloadurl=" + server_.Url("/software/633"), "-instdir=" + folder.string()},
                                (home_ / "silent.txt").string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  std::string Record() const {
    return Slurp(home_ / "config/registry/HKEY_CURRENT_USER/Software/KestrixSoft/Velmora.json");
  }
  fs::path DefaultFolder() const { return home_ / "appdata/kestrix/Velmora"; }

  TestSupport::TempHome home_;
  TestServer::Server server_;
  std::string final_;  // where the package address leads
  std::unique_ptr<TestDisplay> display_;
  std::unique_ptr<InstallerScreen> screen_;
  std::unique_ptr<CMainWnd> window_;
};

// ---- The progress figure ----

TEST_F(MainWndTest, TheBarAndTheTextFollowTheDownloadAndTheInstallation) {
  Open();
  Post(DL_CODE_START, 1);
  Post(DL_CODE_PROGRESS, 0.5);
  TestSupport::Settle();
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请稍候...");
  EXPECT_EQ(Bar(), 35);

  // Each report moves at least 15 % of the installation's share, in double
  // precision and truncated.
  for (int want : {74, 78, 83, 88, 92, 97, 98, 98}) {
    Post(IST_CODE_PROGRESS, 0);
    TestSupport::Settle();
    EXPECT_EQ(Bar(), want);
    EXPECT_EQ(ProgressText(), L"正在安装中:" + std::to_wstring(want) + L"%，请稍候...");
  }
  Post(IST_CODE_PROGRESS, 1.0);
  TestSupport::Settle();
  EXPECT_EQ(Bar(), 100);

  // The layout may give the format; one that the number does not fit gives the default.
  auto* label = Control<SkinUI::CLabelUI>(L"progressLb");
  label->SetUserData(L"%d / 100");
  Post(DL_CODE_PROGRESS, 0.5);
  TestSupport::Settle();
  EXPECT_EQ(ProgressText(), L"35 / 100");
  label->SetUserData(L"%d%s");
  Post(DL_CODE_PROGRESS, 0.5);
  TestSupport::Settle();
  EXPECT_EQ(ProgressText(), L"正在安装中:35%，请稍候...");
}

TEST_F(MainWndTest, AFailedPackageInstallerResetsTheBarFrom70AndShowsTheStartPage) {
  Open();
  struct Case {
    double downloaded;
    int bar;
    bool reset;
  };
  for (const Case& c : {Case{0.986, 69, false}, Case{1.0, 70, true}}) {
    SCOPED_TRACE(c.bar);
    Control<SkinUI::CTabLayoutUI>(L"mainTabLt")->SelectItem(CMainWnd::kPageProgress);
    Post(DL_CODE_PROGRESS, c.downloaded);
    TestSupport::Settle();
    ASSERT_EQ(Bar(), c.bar);
    const std::wstring before = ProgressText();
    UiScript script;
    Answer(script, L"MessageBox2Wnd.xml", L"okBtn");
    script.Start();
    Post(IST_CODE_FAIL, 1000, L"磁盘写入失败");
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && window_->CurrentPage() == CMainWnd::kPageStart; }))
        << script.Failure();
    EXPECT_EQ(Bar(), c.reset ? 0 : c.bar);
    EXPECT_EQ(ProgressText(), c.reset ? L"正在安装中:0%，请稍候..." : before);
    EXPECT_TRUE(Shows(CMainWnd::kPageStart));
  }
}

// The package installer's message opens a dialog in the middle of the
// installation; what arrives while it is open moves the window behind it.
TEST_F(MainWndTest, EventsArrivingWhileAMessageIsOpenAreHandledBehindIt) {
  Open();
  Control<SkinUI::CTabLayoutUI>(L"mainTabLt")->SelectItem(CMainWnd::kPageProgress);
  UiScript script;
  script.Do("a message", [&] { Post(IST_CODE_MESSAGE, 0, L"请关闭其他程序后继续"); })
      .Then("MessageBox1Wnd shows", [&] { return screen_->DialogShows("MessageBox1Wnd"); })
      .Do("progress", [&] { Post(DL_CODE_PROGRESS, 0.5); })
      .Then("the bar moves behind the open dialog",
            [&] { return Bar() == 35 && ProgressText() == L"正在安装中:35%，请稍候..."; })
      .Then("the dialog is still open", [&] { return screen_->DialogShows("MessageBox1Wnd"); }, 0ms)
      .Do("click okBtn", [&] { EXPECT_TRUE(screen_->ClickInDialog(L"MessageBox1Wnd.xml", L"okBtn", 0ms)); });
  script.Start();
  ASSERT_TRUE(PumpUntil([&] { return script.Done() && !screen_->DialogShows("MessageBox1Wnd"); }))
      << script.Failure();
  EXPECT_EQ(window_->CurrentPage(), CMainWnd::kPageProgress);
  EXPECT_EQ(Bar(), 35);
  EXPECT_TRUE(Shows(CMainWnd::kPageProgress));
}

// ---- The whole road ----

TEST_F(MainWndTest, OneClickInstallsRecordsAndTheFinishButtonStartsTheProduct) {
  // The package's body waits until the progress page has been seen: over
  // loopback the whole installation can otherwise end before a look.
  const auto seen = std::make_shared<std::atomic<bool>>(false);
  server_.SetRule(final_, [seen](const TestServer::RequestInfo& request) {
    if (request.method == "GET") TestSupport::WaitUntil([&] { return seen->load(); }, 30s);
    return TestServer::Behaviour{};
  });
  Open();
  screen_->Click(L"defaultInstallBtn");
  const bool progressShown = Shows(CMainWnd::kPageProgress);
  *seen = true;
  ASSERT_TRUE(progressShown);
  ASSERT_TRUE(Shows(CMainWnd::kPageFinish, 60s));
  EXPECT_EQ(Bar(), 100);

  const fs::path folder = DefaultFolder();
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
  EXPECT_FALSE(fs::exists(folder / "__Package_Velmora.exe"));  // deleted after use
  EXPECT_NE(Record().find(folder.string()), std::string::npos) << Record();
  EXPECT_TRUE(fs::exists(folder / "set.ini"));
  // The package installer asked for a start by the user, and gave no delays.
  EXPECT_EQ(window_->Product().startupStyle, ProductReport::kUserStartup);
  EXPECT_EQ(Platform::FindProcessByName(L"Orvexa.exe"), 0);
  const SkinUI::CControlUI* root = window_->GetManager().GetRoot();
  EXPECT_NE(window_->GetManager().FindTimer(root, CMainWnd::kTopShowTimer), nullptr);
  EXPECT_NE(window_->GetManager().FindTimer(root, CMainWnd::kFinishCloseTimer), nullptr);

  screen_->Click(L"openProduceBtn");
  ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
  EXPECT_TRUE(TestSupport::WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }));
}

TEST_F(MainWndTest, TheFinishActionsFollowWhatThePackageInstallerAsked) {
  Open();
  const std::wstring folder = Platform::Utf8ToWide((home_ / "product").string());
  fs::create_directories(home_ / "product");
  fs::copy_file(VELMORA_ORVEXA, home_ / "product/Orvexa.exe");
  Post(IST_CODE_INST_PATH, 0, folder.c_str());
  Post(IST_CODE_EXE_PATH, 0, (folder + L"/Orvexa.exe\r").c_str());  // a CR LF line's value
  Post(IST_CODE_STARTUP_STYLE, ProductReport::kAutoStartup);
  Post(IST_CODE_TOP_SHOW_DETENTION, 0);
  Post(IST_CODE_FINISH_CLOSE_DETENTION, 300);
  Post(INSTALL_SUCCESS);
  // Started at once, the window at the front not asked for, and closed after 300 ms.
  ASSERT_TRUE(PumpUntil([&] { return Closed(); }, 10s));
  EXPECT_TRUE(TestSupport::WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }));
  EXPECT_NE(Record().find((home_ / "product").string()), std::string::npos);
}

// ---- Pages, clicks and closing ----

TEST_F(MainWndTest, TheCustomPageAndBack) {
  Open();
  screen_->Click(L"customeBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageCustom));  // its background, the back button
  EXPECT_EQ(window_->GetManager().GetFocus(), window_->GetManager().FindControl(L"customeInstallBtn"));
  EXPECT_EQ(Control<SkinUI::CEditUI>(L"installDirEdit")->GetText(), Platform::Utf8ToWide(DefaultFolder().string()));
  screen_->Click(L"backBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageStart));
  EXPECT_FALSE(window_->GetManager().FindControl(L"backBtn")->IsVisible());
}

TEST_F(MainWndTest, CloseAsksOnTheFirstPagesRefusesDuringTheInstallationAndNotAtTheEnd) {
  Open();
  UiScript script;
  script.Do("close", [&] { screen_->Click(L"closebtn"); });
  Answer(script, L"ExitTipWnd.xml", L"cancelBtn");  // "否"
  script.Start();
  ASSERT_TRUE(PumpUntil([&] { return script.Done() && !screen_->DialogShows("ExitTipWnd"); })) << script.Failure();
  EXPECT_FALSE(Closed());

  // Escape does nothing; a close request on the progress page neither.
  display_->Key(XK_Escape);
  auto* tabs = Control<SkinUI::CTabLayoutUI>(L"mainTabLt");
  tabs->SelectItem(CMainWnd::kPageProgress);
  Platform::PostMessage(window_->GetHWND(), Platform::WM_CLOSE, 1);
  TestSupport::Settle();
  EXPECT_FALSE(Closed());

  // On the finish page the close button closes at once.
  tabs->SelectItem(CMainWnd::kPageFinish);
  ASSERT_TRUE(Shows(CMainWnd::kPageFinish));
  screen_->Click(L"closebtn");
  ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
  EXPECT_FALSE(screen_->DialogShows("ExitTipWnd"));
}

TEST_F(MainWndTest, TheExitPromptAnsweredYesCloses) {
  Open();
  UiScript script;
  script.Do("close", [&] { screen_->Click(L"closebtn"); });
  Answer(script, L"ExitTipWnd.xml", L"okBtn");  // "是"
  script.Start();
  ASSERT_TRUE(PumpUntil([&] { return Closed(); })) << script.Failure();
}

// The desktop's chooser is a program on the PATH; these stand in for it.
TEST_F(MainWndTest, TheChosenFolderGetsAFolderOfTheProductsOwn) {
  Open();
  const fs::path bin = home_ / "bin";
  fs::create_directories(bin);
  ScopedEnv path("PATH", bin.string());
  auto* edit = Control<SkinUI::CEditUI>(L"installDirEdit");
  screen_->Click(L"customeBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageCustom));

  struct Case {
    const char* chooser;  // what the chooser prints; null: no chooser installed
    std::wstring edit;
  };
  const std::wstring before = edit->GetText();
  for (const Case& c : {Case{nullptr, before}, Case{"/srv/apps", L"/srv/apps/Velmora"},
                        Case{"/", L"/Velmora"}, Case{"/srv/apps/", L"/srv/apps/Velmora"}}) {
    SCOPED_TRACE(c.chooser ? c.chooser : "none");
    fs::remove(bin / "zenity");
    if (c.chooser) {
      std::ofstream(bin / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << c.chooser << "'\n";
      fs::permissions(bin / "zenity", fs::perms::owner_all);
    }
    edit->SetText(before);
    screen_->Click(L"chDirBtn");
    ASSERT_TRUE(PumpUntil([&] { return edit->GetText() == c.edit && Platform::IsWindowEnabled(window_->GetHWND()); }))
        << Platform::WideToUtf8(edit->GetText());
  }
}

TEST_F(MainWndTest, TheCustomInstallationGoesIntoTheEditsFolderWithTheChosenOptions) {
  const fs::path args = home_ / "args";
  std::ofstream(home_ / "script") << "args " << args.string() << "\nrun\n";
  ScopedEnv script("VELMORA_SETUP_SCRIPT", (home_ / "script").string());
  Open();
  screen_->Click(L"customeBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageCustom));
  const fs::path folder = home_ / "我的软件" / "Velmora";
  auto* edit = Control<SkinUI::CEditUI>(L"installDirEdit");
  screen_->Click(L"installDirEdit");
  ASSERT_TRUE(PumpUntil([&] { return edit->IsFocused(); }));
  // The folder pasted over the whole text, as a user copies a path in.
  const std::wstring typed = Platform::Utf8ToWide(folder.string());
  Platform::SetClipboardText(typed);
  display_->Key(XK_a, {XK_Control_L});
  display_->Key(XK_v, {XK_Control_L});
  ASSERT_TRUE(PumpUntil([&] { return edit->GetText() == typed; })) << Platform::WideToUtf8(edit->GetText());
  screen_->Click(L"createDSCb");  // no desktop shortcut
  ASSERT_TRUE(PumpUntil([&] { return !Control<SkinUI::COptionUI>(L"createDSCb")->IsSelected(); }));
  screen_->Click(L"customeInstallBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageFinish, 60s));
  EXPECT_TRUE(fs::exists(folder / "Orvexa.exe"));
  const std::string line = Slurp(args);
  EXPECT_NE(line.find(std::string("-dsc=false") + '\0' + "-ssc=true"), std::string::npos);
  EXPECT_NE(line.find("/D=" + folder.string()), std::string::npos);
  EXPECT_EQ(line.find("-inslang"), std::string::npos);  // the skin offers no language list
}

// ---- What stops an installation ----

TEST_F(MainWndTest, AFolderThatCannotBeMadeIsRefusedOnItsPage) {
  Open();
  std::ofstream(home_ / "file") << "x";
  screen_->Click(L"customeBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageCustom));
  // Under a file, relative (it would land wherever the installer was started), empty, with a quote.
  for (const std::string& folder : {(home_ / "file/Velmora").string(), std::string("Velmora"), std::string(" "),
                                    (home_ / "a\"b").string()}) {
    SCOPED_TRACE(folder);
    Control<SkinUI::CEditUI>(L"installDirEdit")->SetText(Platform::Utf8ToWide(folder));
    UiScript script;
    script.Do("install", [&] { screen_->Click(L"customeInstallBtn"); });
    Answer(script, L"MessageBox2Wnd.xml", L"okBtn");  // "无效路径"
    script.Start();
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !screen_->DialogShows("MessageBox2Wnd"); }))
        << script.Failure();
    EXPECT_EQ(window_->CurrentPage(), CMainWnd::kPageCustom);
    EXPECT_TRUE(window_->GetManager().FindControl(L"customeInstallBtn")->IsEnabled());
  }
  EXPECT_FALSE(fs::exists("Velmora"));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(MainWndTest, AFailedDownloadOffersARetryAndReturnsToItsPage) {
  g_LaunchSettings.m_DownloadUrl = Platform::Utf8ToWide(server_.Url("/missing"));
  Open();
  UiScript script;
  script.Do("install", [&] { screen_->Click(L"defaultInstallBtn"); });
  Answer(script, L"NetworkTipWnd.xml", L"okBtn");      // "重新安装": the same again
  Answer(script, L"NetworkTipWnd.xml", L"cancelBtn");  // "稍后再试"
  script.Start();
  ASSERT_TRUE(PumpUntil([&] { return script.Done() && !screen_->DialogShows("NetworkTipWnd"); }, 90s))
      << script.Failure();
  ASSERT_TRUE(Shows(CMainWnd::kPageStart));
  EXPECT_FALSE(Closed());  // no installed copy: the window stays
  EXPECT_GE(server_.Requests("GET", "/missing").size() + server_.Requests("HEAD", "/missing").size(), 2u);
}

TEST_F(MainWndTest, APackageInstallerFailureShowsItsText) {
  std::ofstream(home_ / "script") << "out Progress=0.3\nout Error=磁盘已满\n";
  ScopedEnv script("VELMORA_SETUP_SCRIPT", (home_ / "script").string());
  Open();
  UiScript steps;
  steps.Do("install", [&] { screen_->Click(L"defaultInstallBtn"); });
  Answer(steps, L"MessageBox2Wnd.xml", L"okBtn");
  steps.Start();
  ASSERT_TRUE(PumpUntil([&] { return steps.Done() && !screen_->DialogShows("MessageBox2Wnd"); }, 60s))
      << steps.Failure();
  ASSERT_TRUE(Shows(CMainWnd::kPageStart));
  EXPECT_EQ(Bar(), 0);  // it had passed 70
}

TEST_F(MainWndTest, TooLittleFreeSpaceSaysSoInTheInstallersOwnWords) {
  const fs::path small = home_ / "small";
  fs::create_directories(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "cannot mount a small file system";
  Open();
  screen_->Click(L"customeBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageCustom));
  Control<SkinUI::CEditUI>(L"installDirEdit")->SetText(Platform::Utf8ToWide((small / "Velmora").string()));
  UiScript script;
  script.Do("install", [&] { screen_->Click(L"customeInstallBtn"); });
  bool saidSo = false;
  script.Then("the message shows", [&] {
    return saidSo = screen_->DialogShowsText(L"MessageBox2Wnd.xml", L"磁盘空间不足，请至少保留1GB的可用空间", L"温馨提示");
  });
  Answer(script, L"MessageBox2Wnd.xml", L"okBtn");
  script.Start();
  const bool done = PumpUntil([&] { return script.Done() && !screen_->DialogShows("MessageBox2Wnd"); });
  umount(small.c_str());
  ASSERT_TRUE(done) << script.Failure();
  EXPECT_TRUE(saidSo);
  EXPECT_EQ(window_->CurrentPage(), CMainWnd::kPageCustom);
  EXPECT_TRUE(window_->GetManager().FindControl(L"customeInstallBtn")->IsEnabled());
}

// The check runs on a thread of its own and reaches the window only through
// the manager's queue. Without a network manager to ask it finds nothing
// wrong; a poor answer, queued the same way, stops the installation.
TEST_F(MainWndTest, TheNetworkCheckRunsBesideTheWindowAndAPoorAnswerStopsTheInstallation) {
  g_LaunchSettings.m_IsCheckNet = true;
  Open();
  UiScript script;
  script.Do("a poor network", [&] {
    std::thread([&] {
      window_->GetManager().SendNotify(window_->GetManager().GetRoot(), L"checknet", 2u << 16, 0, true, true);
    }).join();
  });
  bool saidSo = false;
  script.Then("the message shows", [&] {
    return saidSo = screen_->DialogShowsText(L"MessageBox2Wnd.xml", L"当前网络环境较差，请在网络通畅时进行安装", L"温馨提示");
  });
  Answer(script, L"MessageBox2Wnd.xml", L"okBtn");
  script.Start();
  ASSERT_TRUE(PumpUntil([&] { return script.Done() && !screen_->DialogShows("MessageBox2Wnd"); })) << script.Failure();
  EXPECT_TRUE(saidSo);
  EXPECT_EQ(window_->CurrentPage(), CMainWnd::kPageStart);
  EXPECT_TRUE(server_.Requests().empty());

  // The real check, on its thread: no network manager to ask finds nothing wrong.
  screen_->Click(L"defaultInstallBtn");
  ASSERT_TRUE(Shows(CMainWnd::kPageFinish, 60s));
}

// ---- An installed copy ----

TEST_F(MainWndTest, TheExistingInstallationPromptAndItsAnswers) {
  const fs::path folder = home_ / "installed" / "Velmora";
  InstallWithoutWindow(folder);

  struct Case {
    const wchar_t* answer;
    bool installs;
    bool startsProduct;
  };
  for (const Case& c : {Case{L"closebtn", false, false}, Case{L"cancelBtn", false, true}, Case{L"okBtn", true, false}}) {
    SCOPED_TRACE(Platform::WideToUtf8(c.answer));
    UiScript script;
    Answer(script, L"InstalledPathTipWnd.xml", c.answer);
    script.Start();
    window_ = std::make_unique<CMainWnd>();
    ASSERT_NE(window_->Create(0, L"Velmora"), 0u);  // the prompt runs while it is made
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_TRUE(window_->ExistingInstallation());
    window_->ShowWindow();
    if (c.installs) {
      ASSERT_TRUE(screen_->WaitForWindow(getpid(), 20s));
      ASSERT_TRUE(Shows(CMainWnd::kPageFinish, 60s));
      EXPECT_EQ(server_.Requests("GET", final_).size(), 2u);  // the first installation's, and this one's
    } else {
      ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    }
    EXPECT_EQ(TestSupport::WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }, 2s),
              c.startsProduct);
    EndProduct();
    window_.reset();
  }
}

TEST_F(MainWndTest, ARunningProductEndsTheInstallerUnlessUnattended) {
  const fs::path folder = home_ / "installed" / "Velmora";
  InstallWithoutWindow(folder);
  ASSERT_TRUE(Platform::StartDetached(Platform::Utf8ToWide((folder / "Orvexa.exe").string()), L""));
  ASSERT_TRUE(TestSupport::WaitUntil([] { return Platform::FindProcessByName(L"Orvexa.exe") != 0; }));

  // One message, then the window closes; no prompt.
  {
    UiScript script;
    Answer(script, L"MessageBox1Wnd.xml", L"okBtn");
    script.Start();
    window_ = std::make_unique<CMainWnd>();
    ASSERT_NE(window_->Create(0, L"Velmora"), 0u);
    ASSERT_TRUE(script.Done()) << script.Failure();
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    EXPECT_FALSE(screen_->DialogShows("InstalledPathTipWnd"));
    window_.reset();
  }

  // Unattended: the replacement starts at once and waits for the product
  // while the window goes on painting its animation.
  g_LaunchSettings.m_InsNew = true;
  window_ = std::make_unique<CMainWnd>();
  ASSERT_NE(window_->Create(0, L"Velmora"), 0u);
  window_->ShowWindow();
  ASSERT_TRUE(screen_->WaitForWindow(getpid(), 20s));
  ASSERT_TRUE(Shows(CMainWnd::kPageProgress));
  const auto frame = [&] { return display_->Grab(screen_->Centre(L"progressAnLb").first - 60,
                                                 screen_->Centre(L"progressAnLb").second - 60, 120, 120).pixels; };
  const auto first = frame();
  EXPECT_TRUE(PumpUntil([&] { return frame() != first; }, 5s));  // it answers while it waits
  EndProduct();
  ASSERT_TRUE(Shows(CMainWnd::kPageFinish, 60s));
}

}  // namespace
