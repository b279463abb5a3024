// The interface language: the table of the languages offered, the choice from
// the system's language, the translations that "language.json" in the skin
// archive loads into the framework's table of numbered texts, and the texts
// the installer brings itself.
#pragma once

#include <cstdint>
#include <string>

namespace SkinUI {
class CSkinResources;
}

inline constexpr int kLanguageCount = 14;

// Language codes by index, in the order of the language list's items; the
// same table as wide and as narrow strings.
extern const wchar_t* const kLanguageCodes[kLanguageCount];
extern const char* const kLanguageCodesA[kLanguageCount];

// The code for a position in the language list: "en-US" for a position
// outside the table.
std::wstring LanguageCodeAt(int index);

// The index for a Windows language identifier (the system's interface
// language); 0 for any language the table does not offer.
int SystemLanguageIndex(int languageId);

// The index to start with: the one from the command line, unless it is -1,
// else the one of the user's interface language.
int StartLanguageIndex(int settingsLanguage);

// The language of an installed copy: key "Language" of section "Install" of
// "config.ini" in its folder ("en-US" when the key is missing), or empty
// when the folder has no "config.ini".
std::wstring InstalledLanguageCode(const std::wstring& folder);

inline constexpr std::uint64_t kMaxLanguageFileSize = 4194304;

// Loads the texts of one language from "language.json" in the skin archive
// into the framework's text table and returns the index applied. A code that
// names a language of the table wins over the index; an index outside the
// table becomes 0. Without a readable "language.json" (missing, empty,
// larger than 4 MiB) nothing changes and the result is 0; a document that
// does not parse changes nothing. Elements that are not objects or whose
// "id" is not an integer are skipped; a missing or non-text language member
// is an empty text, and so is text that is not valid UTF-8.
int LoadLanguageTexts(int index, const std::wstring& code);
// The same from the given resources instead of the process's.
int LoadLanguageTexts(const SkinUI::CSkinResources& resources, int index, const std::wstring& code);

// A numbered text of the framework's table, or empty when it has none.
std::wstring GetLanguageText(int number);

// The message about too little free disk space.
inline constexpr int kTextDiskSpaceLow = 104;

// Puts the installer's own texts into the text table where it has none yet
// (a language file loaded later replaces them). Called once at start.
void InstallBuiltinTexts();
