/*
 * Checks how POSIX locale strings map to numeric Windows language identifiers, and which
 * environment variable supplies the user's interface language. Each case sets or clears LC_ALL,
 * LC_MESSAGES and LANG through ScopedEnv, so the environment returns to its prior state after the
 * case.
 */
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using Platform::LanguageIdFromLocale;
using TestSupport::ScopedEnv;

// The encoding after '.' and the modifier after '@' do not count. A language with an unknown
// territory keeps its main identifier, as with "de_BE". An empty language, as in "_DE", falls back
// to 1033, while a trailing "_" in "de_DE_" still gives 1031.
TEST(SystemInfoTest, LocaleNamesToWindowsLanguageIds) {
  const struct {
    const char* locale;
    int id;
  } cases[] = {
      {"de_DE.UTF-8", 1031}, {"zh_CN", 2052}, {"zh_CN.GB18030", 2052}, {"zh_TW.UTF-8", 1028},
      {"es_MX", 2058}, {"es_ES.UTF-8", 3082}, {"es_AR", 11274}, {"es_PR", 20490}, {"en_US", 1033},
      {"en_GB.UTF-8", 2057}, {"pt_BR.UTF-8", 1046}, {"pt_PT", 2070}, {"nl_BE", 2067}, {"nl_NL", 1043},
      {"ja_JP.eucJP", 1041}, {"ko_KR", 1042}, {"pl_PL", 1045}, {"it_IT@euro", 1040}, {"fr_FR", 1036},
      {"tr_TR", 1055}, {"id_ID", 1057},
      // A known language with an unknown or missing territory: its main identifier.
      {"de_BE", 1031}, {"es", 3082}, {"fr", 1036}, {"zh", 2052},
      // Case and separator variants people write.
      {"DE_de.utf8", 1031}, {"pt-BR", 1046},
      // Nothing known: English (United States).
      {"C", 1033}, {"POSIX", 1033}, {"C.UTF-8", 1033}, {"", 1033}, {"sv_SE", 1033}, {"_DE", 1033},
      {"de_DE_", 1031}, {"xx_YY.UTF-8@x", 1033},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;
}

// The precedence is LC_ALL, then LC_MESSAGES, then LANG, and an empty value is skipped like an
// unset one.
TEST(SystemInfoTest, TheMessagesLocaleComesFromTheFirstSetVariable) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    int id;
  } cases[] = {
      {"de_DE.UTF-8", "ja_JP.UTF-8", "fr_FR.UTF-8", 1031},
      {nullptr, "ja_JP.UTF-8", "fr_FR.UTF-8", 1041},
      {"", "", "fr_FR.UTF-8", 1036},  // empty counts as unset
      {nullptr, nullptr, "es_MX.UTF-8", 2058},
      {nullptr, nullptr, nullptr, 1033},
  };
  // nullptr becomes nullopt, which makes ScopedEnv remove the variable rather than set it empty.
  const auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  for (const auto& c : cases) {
    ScopedEnv all("LC_ALL", value(c.lcAll));
    ScopedEnv messages("LC_MESSAGES", value(c.lcMessages));
    ScopedEnv lang("LANG", value(c.lang));
    EXPECT_EQ(Platform::UserDefaultUILanguage(), c.id) << (c.lang ? c.lang : "(none)");
  }
}

}  // namespace
