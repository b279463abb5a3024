/*
 * Maps system language identifiers and language codes to positions in one table of 14 codes, and
 * fills the process's numbered text table from the skin archive's "language.json".
 * LoadLanguageTexts unpacks the file, settles the index (a known code wins over the given index),
 * parses the JSON and, for each object element with an integer "id", stores the text under that
 * language's code member. InstallBuiltinTexts only fills numbers the table lacks, while
 * LoadLanguageTexts sets without checking, so loaded texts replace built-in ones. kLanguageCodes,
 * kLanguageCodesA and the indices in kSystemLanguages must keep the same order.
 */
#include "app/Language.h"

#include <json/json.h>

#include <memory>
#include <string_view>

#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "ui/framework/SkinResources.h"
#include "ui/framework/TextTable.h"

namespace {

constexpr wchar_t kLanguageFileName[] = L"language.json";

struct SystemLanguage {
  int languageId;
  int index;
};

// SystemLanguageIndex searches this front to back; e.g. 3082 gives 7, which is "es-ES" in
// kLanguageCodes. No entry yields index 1, so that language is never picked from the system.
constexpr SystemLanguage kSystemLanguages[] = {
    {1033, 0}, {1028, 2}, {1057, 3}, {1055, 4}, {1031, 5}, {1036, 6},
    // Spanish with its sub-languages 1 to 20.
    {1034, 7}, {2058, 7}, {3082, 7}, {4106, 7}, {5130, 7}, {6154, 7}, {7178, 7}, {8202, 7}, {9226, 7},
    {10250, 7}, {11274, 7}, {12298, 7}, {13322, 7}, {14346, 7}, {15370, 7}, {16394, 7}, {17418, 7},
    {18442, 7}, {19466, 7}, {20490, 7},
    {1046, 8}, {1041, 9}, {1042, 10}, {1045, 11}, {1043, 12}, {2067, 12}, {1040, 13},
};

bool InTable(int index) { return index >= 0 && index < kLanguageCount; }

// The texts the installer shows that its skin does not carry.
constexpr struct {
  int number;
  const wchar_t* text;
} kBuiltinTexts[] = {
    {kTextDiskSpaceLow, L"磁盘空间不足，请至少保留1GB的可用空间"},
};

// Arrays, objects and values jsoncpp cannot turn into a string give empty text; numbers and
// booleans come out as their text form, and text that fails the strict UTF-8 conversion is empty.
std::wstring TextOf(const Json::Value& member) {
  if (member.isArray() || member.isObject() || !member.isConvertibleTo(Json::stringValue)) return {};
  return Platform::Utf8ToWide(member.asString(), /*strict=*/true);
}

}  // namespace

const wchar_t* const kLanguageCodes[kLanguageCount] = {
    L"en-US", L"zh-CN", L"zh-TW", L"id-ID", L"tr-TR", L"de-DE", L"fr-FR",
    L"es-ES", L"pt-PT", L"ja-JP", L"ko-KR", L"pl-PL", L"nl-NL", L"it-IT",
};

const char* const kLanguageCodesA[kLanguageCount] = {
    "en-US", "zh-CN", "zh-TW", "id-ID", "tr-TR", "de-DE", "fr-FR",
    "es-ES", "pt-PT", "ja-JP", "ko-KR", "pl-PL", "nl-NL", "it-IT",
};

// An index outside 0..13 falls back to entry 0.
std::wstring LanguageCodeAt(int index) { return kLanguageCodes[InTable(index) ? index : 0]; }

int SystemLanguageIndex(int languageId) {
  for (const SystemLanguage& entry : kSystemLanguages)
    if (entry.languageId == languageId) return entry.index;
  return 0;
}

int StartLanguageIndex(int settingsLanguage) {
  return settingsLanguage != -1 ? settingsLanguage : SystemLanguageIndex(Platform::UserDefaultUILanguage());
}

std::wstring InstalledLanguageCode(const std::wstring& folder) {
  std::wstring path = folder;
  // The separator is added only when missing; an empty folder makes the path plain "config.ini".
  if (!path.empty() && path.back() != L'/') path += L'/';
  path += L"config.ini";
  if (!Platform::PathExists(path)) return {};
  return Platform::GetPrivateProfileString(L"Install", L"Language", L"en-US", path);
}

int LoadLanguageTexts(int index, const std::wstring& code) {
  return LoadLanguageTexts(SkinUI::CSkinResources::Process(), index, code);
}

int LoadLanguageTexts(const SkinUI::CSkinResources& resources, int index, const std::wstring& code) {
  const SkinUI::CSkinArchive* archive = resources.GetArchive();
  if (archive == nullptr) return 0;
  const auto found = archive->Find(kLanguageFileName);
  // Checking the size first keeps the buffer allocated below at no more than kMaxLanguageFileSize
  // bytes.
  if (!found || found->size == 0 || found->size > kMaxLanguageFileSize) return 0;
  std::string document(static_cast<std::size_t>(found->size), '\0');
  if (!archive->Unpack(found->index,
                       std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(document.data()), document.size())))
    return 0;

  // A code of the table wins; an unknown code leaves the index as it is, and
  // an index outside the table would name no language, so it becomes 0.
  int applied = InTable(index) ? index : 0;
  if (!code.empty()) {
    // The first table entry equal to the narrowed code wins; e.g. L"es-ES" makes applied 7
    // whatever index was passed.
    const std::string narrow = Platform::WideToAnsi(code);
    for (int i = 0; i < kLanguageCount; ++i) {
      if (narrow == kLanguageCodesA[i]) {
        applied = i;
        break;
      }
    }
  }

  Json::Value root;
  try {
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A parse failure still reports the settled index, but the text table keeps its earlier
    // contents.
    if (!reader->parse(document.data(), document.data() + document.size(), &root, &errors)) return applied;
  } catch (const std::exception&) {
    // The reader throws for documents nested beyond its limit.
    return applied;
  }

  const char* member = kLanguageCodesA[applied];
  SkinUI::CTextTable& table = SkinUI::CTextTable::Process();
  // Iterating an object walks its member values, so both a top-level array and a top-level object
  // of entries are accepted.
  if (!root.isArray() && !root.isObject()) return applied;
  for (const Json::Value& element : root) {
    if (!element.isObject()) continue;
    const Json::Value& id = element["id"];
    if (!id.isInt()) continue;
    // A missing language member reads as null, which becomes empty text, so that id's earlier text
    // is overwritten with an empty one.
    table.Set(id.asInt(), TextOf(element[member]));
  }
  return applied;
}

std::wstring GetLanguageText(int number) { return SkinUI::CTextTable::Process().Get(number); }

void InstallBuiltinTexts() {
  SkinUI::CTextTable& table = SkinUI::CTextTable::Process();
  for (const auto& entry : kBuiltinTexts)
    if (!table.Has(entry.number)) table.Set(entry.number, entry.text);
}
