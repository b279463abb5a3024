// The main window's interface language on a real X server, with a skin the
// test packs: a main layout with "languageCombo" and the labels whose widths
// follow their texts, a "language.json", and a one-button prompt for an
// installed copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Language.h"
#include "app/LaunchSettings.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiLoop.h"
#include "tests/support/UiScript.h"
#include "tests/ui/SkinFixture.h"
#include "ui/framework/Combo.h"
#include "ui/framework/Label.h"
#include "ui/framework/SkinResources.h"
#include "ui/framework/TextTable.h"
#include "ui/windows/MainWnd.h"
#include "utils/InstallRecord.h"
// X's headers last: they define macros (CursorShape, None ...) that clash with names above.
#include "tests/support/TestDisplay.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::PumpUntil;
using TestSupport::ScopedEnv;
using TestSupport::TestDisplay;

std::string MainLayout() {
  std::string items;
  for (const char* code : kLanguageCodesA) items += std::string("<ListLabelElement text=\"") + code + "\" />";
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="480,360">
  <Font id="0" name="微软雅黑" size="14" default="true" />
  <VerticalLayout name="winCtn" bkcolor="#FFFFFFFF">
    <HorizontalLayout height="30">
      <Label name="lbLanguage" text="%[201]" width="10" textpadding="6,0,4,0" />
      <Combo name="languageCombo" width="120" height="26" itemheight="20" dropboxsize="0,300">)" +
         items + R"(</Combo>
      <Label name="lbInstallPath" text="%[202]" width="10" textpadding="3,0,0,0" />
      <Label name="other" text="%[203]" />
    </HorizontalLayout>
    <TabLayout name="mainTabLt"><VerticalLayout /><VerticalLayout /><VerticalLayout /><VerticalLayout /></TabLayout>
  </VerticalLayout>
</Window>)";
}

// The installed copy's prompt: one close button over the whole dialog.
constexpr char kPromptLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="120,60"><Button name="closebtn" bkcolor="#FF808080" /></Window>)";

constexpr char kTexts[] = R"([
  {"id": 201, "en-US": "Language", "de-DE": "Sprache der Oberfläche", "es-ES": "Idioma", "ja-JP": "言語"},
  {"id": 202, "en-US": "Folder", "de-DE": "Ordner", "es-ES": "Carpeta", "ja-JP": "フォルダー"},
  {"id": 203, "en-US": "Only in English"}
])";

class MainWndLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"config", "appdata", "tmp", "run"}) fs::create_directories(home_ / dir);
    SkinTest::TempDir source, work;
    source.Write("MainWnd.xml", MainLayout());
    source.Write("InstalledPathTipWnd.xml", kPromptLayout);
    source.Write("language.json", kTexts);
    SkinUI::CSkinResources::Process().SetResourceArchive(SkinTest::Pack7z(source, work));
    SkinUI::CTextTable::Process().Clear();
    display_ = std::make_unique<TestDisplay>();
    ASSERT_TRUE(display_->Ok());
    std::string error;
    ASSERT_TRUE(Platform::InitializeUi(error)) << error;
    g_LaunchSettings.m_InsNew = false;
  }
  void TearDown() override {
    window_.reset();
    Platform::ShutdownUi();
    display_.reset();
  }

  // A copy installed in a folder, with a "config.ini" naming its language.
  void Installed(const std::optional<std::string>& language) {
    const fs::path folder = home_ / "installed";
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (language) std::ofstream(folder / "config.ini") << "[Install]\nLanguage=" << *language << "\n";
    ASSERT_TRUE(Utils::WriteRegistryString(L"InstallPath", Platform::Utf8ToWide(folder.string())));
  }

  // Opens the window; an installed copy's prompt is answered with its close button.
  void Open() {
    TestSupport::UiScript script;
    script.Then("the prompt shows", [&] { return display_->FindWindowByClass("InstalledPathTipWnd") != 0; })
        .Do("close it", [&] {
          const Window w = display_->FindWindowByClass("InstalledPathTipWnd");
          const auto [x, y] = display_->RootPosition(w);
          display_->Click(x + 60, y + 30);
        });
    script.Start();
    window_ = std::make_unique<CMainWnd>();
    ASSERT_NE(window_->Create(0, L"Velmora"), 0u);
    window_->ShowWindow();
  }

  template <typename T>
  T* Control(const wchar_t* name) {
    return dynamic_cast<T*>(window_->GetManager().FindControl(name));
  }
  SkinUI::CComboUI* Combo() { return Control<SkinUI::CComboUI>(L"languageCombo"); }
  std::wstring Text(const wchar_t* name) { return Control<SkinUI::CLabelUI>(name)->GetText(); }
  // The label is as wide as its text and its left padding.
  bool Fitted(const wchar_t* name) {
    auto* label = Control<SkinUI::CLabelUI>(name);
    return label->GetFixedWidth() == label->MeasureText().cx + label->GetTextPadding().left;
  }

  TestSupport::TempDir home_;
  ScopedEnv config_{"XDG_CONFIG_HOME", (home_ / "config").string()};
  ScopedEnv appData_{"APPDATA", (home_ / "appdata").string()};
  ScopedEnv tmp_{"TMPDIR", (home_ / "tmp").string()};
  ScopedEnv run_{"XDG_RUNTIME_DIR", (home_ / "run").string()};
  std::unique_ptr<TestDisplay> display_;
  std::unique_ptr<CMainWnd> window_;
};

TEST_F(MainWndLanguageTest, TheStartLanguageAndTheInstalledCopysLanguage) {
  struct Case {
    const char* name;
    int option;                           // -language, -1 when not given
    const char* locale;                   // the user's messages locale
    std::optional<std::string> installed;  // an installed copy's "config.ini" language; "-" for none
    int index;
  };
  const Case cases[] = {
      {"option", 5, "zh_CN.UTF-8", std::nullopt, 5},
      {"Chinese system: English", -1, "zh_CN.UTF-8", std::nullopt, 0},
      {"Spanish system, modern sort", -1, "es_ES.UTF-8", std::nullopt, 7},
      {"Brazilian system: pt-PT", -1, "pt_BR.UTF-8", std::nullopt, 8},
      {"the installed copy wins", 5, "zh_CN.UTF-8", "ja-JP", 9},
      {"an unknown code", 5, "zh_CN.UTF-8", "xx-XX", 0},
      {"no config.ini", 5, "zh_CN.UTF-8", "-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ScopedEnv lang("LANG", c.locale), all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
    g_LaunchSettings.m_Language = c.option;
    if (c.installed) Installed(*c.installed == "-" ? std::nullopt : c.installed);
    Open();
    EXPECT_EQ(Combo()->GetCurSel(), c.index);
    EXPECT_EQ(g_LaunchSettings.m_Language, c.index);
    EXPECT_EQ(window_->GetSelectedLanguageCode(), kLanguageCodes[c.index]);
    EXPECT_TRUE(Fitted(L"lbLanguage"));
    EXPECT_TRUE(Fitted(L"lbInstallPath"));
    if (c.index == 5) {
      EXPECT_EQ(Text(L"lbLanguage"), L"Sprache der Oberfläche");
      EXPECT_EQ(Text(L"other"), L"");  // a text without this language
    }
    if (c.index == 9) {
      EXPECT_EQ(Text(L"lbInstallPath"), L"フォルダー");
    }
  }
}

TEST_F(MainWndLanguageTest, ChoosingInTheListAppliesTheLanguage) {
  ScopedEnv lang("LANG", "en_US.UTF-8");
  g_LaunchSettings.m_Language = -1;
  Open();
  ASSERT_TRUE(PumpUntil([&] { return display_->FindWindowByClass("MainWnd") != 0; }));
  EXPECT_EQ(Text(L"lbLanguage"), L"Language");
  const int before = Control<SkinUI::CLabelUI>(L"lbLanguage")->GetFixedWidth();

  // Opens the list with a click and picks "es-ES" (item 7) with another.
  const auto [x, y] = display_->RootPosition(display_->FindWindowByClass("MainWnd"));
  const SkinUI::Rect box = Combo()->GetPos();
  display_->Click(x + (box.left + box.right) / 2, y + (box.top + box.bottom) / 2);
  ASSERT_TRUE(PumpUntil([&] { return Combo()->IsDropped(); }));
  // The list shows every row (20 pixels each) below the box, inside its border.
  const SkinUI::Rect list = Combo()->GetDropList()->GetPos();
  display_->Click(x + (list.left + list.right) / 2, y + list.top + 1 + 7 * 20 + 10);
  ASSERT_TRUE(PumpUntil([&] { return Text(L"lbLanguage") == L"Idioma"; }));
  EXPECT_EQ(g_LaunchSettings.m_Language, 7);
  EXPECT_EQ(window_->GetSelectedLanguageCode(), L"es-ES");
  EXPECT_TRUE(Fitted(L"lbLanguage"));
  EXPECT_LT(Control<SkinUI::CLabelUI>(L"lbLanguage")->GetFixedWidth(), before + 1);
  EXPECT_EQ(GetLanguageText(999), L"");  // never loaded
}

}  // namespace
