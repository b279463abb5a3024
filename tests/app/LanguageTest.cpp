// The interface language against real skin archives that hold a
// "language.json", packed by the test.
#include "app/Language.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/ui/SkinFixture.h"
#include "ui/framework/SkinResources.h"
#include "ui/framework/TextTable.h"

namespace {

using SkinUI::CSkinResources;
using SkinUI::CTextTable;

// A skin archive with the given files (name -> bytes), opened from memory.
std::unique_ptr<CSkinResources> Skin(const std::map<std::string, std::string>& files) {
  SkinTest::TempDir source, work;
  for (const auto& [name, bytes] : files) source.Write(name, bytes);
  auto resources = std::make_unique<CSkinResources>();
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function; a failed
  // pack still returns the resources object.
  EXPECT_TRUE(resources->SetResourceArchive(SkinTest::Pack7z(source, work)));
  return resources;
}

std::unique_ptr<CSkinResources> SkinWithLanguages(const std::string& json) {
  return Skin({{"mainWnd.xml", "<Window/>"}, {"language.json", json}});
}

// Element 2 has only en-US and element 3 has every language but en-US, so the cases show how a
// missing member reads.
const char kTexts[] = R"([
  {"id": 1, "en-US": "Install", "de-DE": "Installieren", "ja-JP": "インストール", "it-IT": "Installa"},
  {"id": 2, "en-US": "Folder"},
  {"id": 3, "de-DE": "Ordner", "ja-JP": "フォルダー", "it-IT": "Cartella"}
])";

class LanguageTest : public ::testing::Test {
 protected:
  // The text table is process-wide, so each test starts and ends with it empty.
  void SetUp() override { CTextTable::Process().Clear(); }
  void TearDown() override { CTextTable::Process().Clear(); }
  static std::wstring Text(int number) { return GetLanguageText(number); }
  // Marks the table, to see whether a load left it alone.
  static void Mark() {
    for (int id = 1; id <= 3; ++id) CTextTable::Process().Set(id, L"old");
  }
  // True only if the last load wrote none of ids 1 to 3.
  static bool Untouched() { return Text(1) == L"old" && Text(2) == L"old" && Text(3) == L"old"; }
};

TEST_F(LanguageTest, TheIndexOrTheCodeChoosesTheLanguage) {
  const auto skin = SkinWithLanguages(kTexts);
  // Index 3 with de-DE applies 5, because a code found in the table replaces the index. Index 13
  // with xx-XX keeps 13. Indexes 14 and -1 fall back to 0. Index 2 is applied even though no
  // element has its member, so every text reads empty.
  const struct {
    int index;
    const wchar_t* code;
    int applied;
    const wchar_t* text1;
    const wchar_t* text3;
  } cases[] = {
      {5, L"", 5, L"Installieren", L"Ordner"},
      {0, L"ja-JP", 9, L"インストール", L"フォルダー"},
      {3, L"de-DE", 5, L"Installieren", L"Ordner"},  // a code of the table wins over the index
      {13, L"xx-XX", 13, L"Installa", L"Cartella"},  // an unknown code leaves the index
      {0, L"xx-XX", 0, L"Install", L""},             // an installed copy with an unknown code
      {5, L"DE-de", 5, L"Installieren", L"Ordner"},  // codes compare exactly
      {14, L"", 0, L"Install", L""},                 // outside the table: English
      {-1, L"", 0, L"Install", L""},
      {99, L"zz", 0, L"Install", L""},
      {2, L"", 2, L"", L""},  // a language no element has: every text empty
  };
  for (const auto& c : cases) {
    Mark();
    EXPECT_EQ(LoadLanguageTexts(*skin, c.index, c.code), c.applied) << c.index;
    EXPECT_EQ(Text(1), c.text1) << c.index;
    EXPECT_EQ(Text(3), c.text3) << c.index;
  }
  Mark();
  // Element 2 lacks de-DE, so loading index 5 replaces its old text with an empty one rather than
  // keeping it.
  LoadLanguageTexts(*skin, 5, L"");
  EXPECT_EQ(Text(2), L"") << "an element without the language's member empties its text";
  EXPECT_EQ(Text(4), L"") << "a number never loaded has no text";
}

TEST_F(LanguageTest, WithoutAReadableFileNothingChangesAndTheIndexIs0) {
  const std::string head = R"([{"id": 1, "de-DE": "neu"}])";
  // Padding with trailing spaces keeps the JSON valid and makes the file exactly
  // kMaxLanguageFileSize bytes; one more space exceeds the limit.
  const std::string fits = head + std::string(kMaxLanguageFileSize - head.size(), ' ');
  ASSERT_EQ(fits.size(), kMaxLanguageFileSize);
  const struct {
    const char* what;
    std::unique_ptr<CSkinResources> skin;
  } cases[] = {
      {"no archive", std::make_unique<CSkinResources>()},
      {"no language.json", Skin({{"mainWnd.xml", "<Window/>"}})},
      {"empty language.json", SkinWithLanguages("")},
      {"larger than 4 MiB", SkinWithLanguages(fits + " ")},
  };
  for (const auto& c : cases) {
    Mark();
    // A missing or oversized file returns 0 even though 5 and de-DE were asked for. A file that
    // fails to parse instead returns the requested index.
    EXPECT_EQ(LoadLanguageTexts(*c.skin, 5, L"de-DE"), 0) << c.what;
    EXPECT_TRUE(Untouched()) << c.what;
  }
  Mark();
  EXPECT_EQ(LoadLanguageTexts(*SkinWithLanguages(fits), 5, L""), 5) << "exactly 4 MiB is read";
  EXPECT_EQ(Text(1), L"neu");
}

TEST_F(LanguageTest, ADocumentThatDoesNotParseChangesNothing) {
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"cut", R"([{"id": 1, "de-DE": "x")"},
      {"not JSON", "language=de"},
      {"nested beyond the reader's limit", std::string(100000, '[') + std::string(100000, ']')},
      {"lone surrogate escape", R"([{"id": 1, "de-DE": "\uD800"}])"},
  };
  // Each document fails to parse, so the requested index 5 is returned but no text is written.
  for (const auto& c : cases) {
    Mark();
    EXPECT_EQ(LoadLanguageTexts(*SkinWithLanguages(c.json), 5, L""), 5) << c.what;
    EXPECT_TRUE(Untouched()) << c.what;
  }
  // A scalar root parses but holds no elements.
  Mark();
  EXPECT_EQ(LoadLanguageTexts(*SkinWithLanguages("42"), 5, L""), 5);
  EXPECT_TRUE(Untouched());
}

TEST_F(LanguageTest, ElementsThatCannotBeReadAreSkipped) {
  const auto skin = SkinWithLanguages(R"([
    1, "text", null, [1, 2], true,
    {"id": "7", "en-US": "id as text"},
    {"id": 1.5, "en-US": "fractional id"},
    {"en-US": "no id"},
    {"id": 3000000000, "en-US": "id beyond int"},
    {"id": [8], "en-US": "id as array"},
    {"id": 8, "en-US": "first"},
    {"id": 8, "en-US": "second"},
    {"id": 9, "en-US": 5},
    {"id": 10, "en-US": {"nested": "object"}},
    {"id": 11, "en-US": "bad \u00e9 \ud83d\ude00 ok"},
    {"id": 12.0, "en-US": "whole number id"},
    {"id": -4, "en-US": "negative"},
    {"id": 13, "en-US": "a\u0000b"}
  ])");
  // Non-objects are skipped, and so are elements whose id is not an integral number within int:
  // 12.0 and -4 are accepted, while 1.5, "7" and 3000000000 are not.
  EXPECT_EQ(LoadLanguageTexts(*skin, 0, L""), 0);
  EXPECT_EQ(Text(7), L"");
  // A skipped element creates no entry at all, unlike ids 10 and 20 below.
  EXPECT_FALSE(CTextTable::Process().Has(7));
  EXPECT_FALSE(CTextTable::Process().Has(1));
  EXPECT_EQ(Text(8), L"second") << "document order: the later element wins";
  // A number member is stored as its JSON text; an object member is stored as an empty text.
  EXPECT_EQ(Text(9), L"5");
  EXPECT_TRUE(CTextTable::Process().Has(10));
  EXPECT_EQ(Text(10), L"");
  // Escapes are decoded, with a surrogate pair becoming one code point, and an escaped NUL stays
  // inside the text, giving length 3.
  EXPECT_EQ(Text(11), L"bad é \U0001F600 ok");
  EXPECT_EQ(Text(12), L"whole number id");
  EXPECT_EQ(Text(-4), L"negative");
  EXPECT_EQ(Text(13), std::wstring(L"a\0b", 3));

  // Bytes that are not UTF-8 inside a string give an empty text.
  const auto invalid = SkinWithLanguages("[{\"id\": 20, \"en-US\": \"caf\xE9\"}, {\"id\": 21, \"en-US\": \"ok\"}]");
  // One element's bad bytes do not stop the rest: id 21 still loads.
  EXPECT_EQ(LoadLanguageTexts(*invalid, 0, L""), 0);
  EXPECT_TRUE(CTextTable::Process().Has(20));
  EXPECT_EQ(Text(20), L"");
  EXPECT_EQ(Text(21), L"ok");

  // An object root's members are elements too.
  EXPECT_EQ(LoadLanguageTexts(*SkinWithLanguages(R"({"a": {"id": 30, "en-US": "from an object"}})"), 0, L""), 0);
  EXPECT_EQ(Text(30), L"from an object");
}

TEST_F(LanguageTest, TheProcessSkinAndTheBuiltInText) {
  InstallBuiltinTexts();
  EXPECT_EQ(GetLanguageText(kTextDiskSpaceLow), L"磁盘空间不足，请至少保留1GB的可用空间");

  SkinTest::TempDir source, work;
  source.Write("mainWnd.xml", "<Window/>");
  source.Write("language.json", R"([{"id": 104, "en-US": "Not enough disk space", "de-DE": "Zu wenig Speicherplatz"}])");
  // The loads below use the overloads without a skin argument, which read the archive set on
  // CSkinResources::Process().
  ASSERT_TRUE(CSkinResources::Process().SetResourceArchive(SkinTest::Pack7z(source, work)));
  EXPECT_EQ(LoadLanguageTexts(5, L""), 5);
  EXPECT_EQ(GetLanguageText(104), L"Zu wenig Speicherplatz") << "a language file replaces the built-in text";
  InstallBuiltinTexts();
  EXPECT_EQ(GetLanguageText(104), L"Zu wenig Speicherplatz") << "and a second call leaves it";
  // de-DE is found in the table, so it wins over index 0 and 5 comes back.
  EXPECT_EQ(LoadLanguageTexts(0, L"de-DE"), 5);
}

TEST_F(LanguageTest, TablesAndTheSystemLanguage) {
  const struct {
    int languageId;
    int index;
  } cases[] = {
      {1033, 0}, {2052, 0}, {1028, 2}, {1057, 3}, {1055, 4}, {1031, 5}, {1036, 6}, {1034, 7}, {3082, 7},
      {2058, 7}, {20490, 7}, {1046, 8}, {2070, 0}, {1041, 9}, {1042, 10}, {1045, 11}, {1043, 12},
      {2067, 12}, {1040, 13}, {2057, 0}, {0, 0}, {-1, 0}, {21514, 0},
  };
  // Several ids share an index: 1034, 3082, 2058 and 20490 all give 7. Ids without an entry,
  // including 0 and -1, give 0.
  for (const auto& c : cases) EXPECT_EQ(SystemLanguageIndex(c.languageId), c.index) << c.languageId;
  // For sub from 1 to 20, every id of sub × 1024 + 10 gives 7, so here only the low part picks the
  // index.
  for (int sub = 1; sub <= 20; ++sub) EXPECT_EQ(SystemLanguageIndex(sub * 1024 + 10), 7) << "Spanish " << sub;
  EXPECT_EQ(LanguageCodeAt(SystemLanguageIndex(1046)), L"pt-PT");

  // The wide and narrow code tables must agree entry by entry.
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(Platform::WideToUtf8(kLanguageCodes[i]), kLanguageCodesA[i]);
  EXPECT_EQ(LanguageCodeAt(0), L"en-US");
  EXPECT_EQ(LanguageCodeAt(1), L"zh-CN");
  EXPECT_EQ(LanguageCodeAt(13), L"it-IT");
  // Indexes outside 0 to 13 give en-US rather than failing.
  EXPECT_EQ(LanguageCodeAt(14), L"en-US");
  EXPECT_EQ(LanguageCodeAt(-1), L"en-US");

  const auto withLocale = [](const char* locale, int settings) {
    // LC_ALL is set only for this call. Settings of -1 let the locale decide, while 5 overrides
    // it.
    TestSupport::ScopedEnv all("LC_ALL", locale);
    return StartLanguageIndex(settings);
  };
  EXPECT_EQ(withLocale("es_ES.UTF-8", -1), 7);
  EXPECT_EQ(withLocale("zh_CN.UTF-8", -1), 0) << "Simplified Chinese is never chosen from the system";
  EXPECT_EQ(withLocale("pt_BR.UTF-8", -1), 8);
  EXPECT_EQ(withLocale("ja_JP.UTF-8", 5), 5) << "\"-language\" wins";
}

TEST_F(LanguageTest, TheInstalledCopysLanguage) {
  SkinTest::TempDir folder;
  // Without config.ini the code is empty, but a config.ini whose [Install] section lacks Language
  // gives en-US.
  EXPECT_EQ(InstalledLanguageCode(folder.WidePath()), L"") << "no config.ini";
  folder.Write("config.ini", "[Install]\nLanguage=ja-JP\n");
  EXPECT_EQ(InstalledLanguageCode(folder.WidePath()), L"ja-JP");
  // A trailing slash on the folder makes no difference.
  EXPECT_EQ(InstalledLanguageCode(folder.WidePath() + L"/"), L"ja-JP");
  const auto skin = SkinWithLanguages(kTexts);
  EXPECT_EQ(LoadLanguageTexts(*skin, 0, InstalledLanguageCode(folder.WidePath())), 9);
  folder.Write("config.ini", "[Install]\nOther=1\n");
  EXPECT_EQ(InstalledLanguageCode(folder.WidePath()), L"en-US") << "the key's default";
  folder.Write("config.ini", "[Install]\nLanguage=sv-SE\n");
  // sv-SE is not in the table, so index 0 stays.
  EXPECT_EQ(LoadLanguageTexts(*skin, 0, InstalledLanguageCode(folder.WidePath())), 0);
}

}  // namespace
