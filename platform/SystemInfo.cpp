/*
 * Reports the local time, process and thread ids, kernel release and random bytes through POSIX
 * and Linux calls, and maps POSIX locale names to Windows language identifiers. The mapping splits
 * a locale into language and territory and looks both up in a fixed table. It falls back first to
 * the language's first row, then to English (United States). UserDefaultUILanguage feeds it the
 * first non-empty locale variable.
 */
#include "platform/SystemInfo.h"

#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace Platform {
namespace {

constexpr int kLanguageIdEnglishUs = 1033;

struct LocaleLanguage {
  std::string_view language;   // ISO 639 code
  std::string_view territory;  // ISO 3166 code; the first row of a language is its main one
  int id;
};

// The languages the installer offers, with their territories.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"en", "US", 1033}, {"en", "GB", 2057}, {"en", "AU", 3081}, {"en", "CA", 4105}, {"en", "NZ", 5129},
    {"en", "IE", 6153},
    {"zh", "CN", 2052}, {"zh", "TW", 1028}, {"zh", "HK", 3076}, {"zh", "SG", 4100}, {"zh", "MO", 5124},
    {"id", "ID", 1057},
    {"tr", "TR", 1055},
    {"de", "DE", 1031}, {"de", "CH", 2055}, {"de", "AT", 3079}, {"de", "LU", 4103}, {"de", "LI", 5127},
    {"fr", "FR", 1036}, {"fr", "BE", 2060}, {"fr", "CA", 3084}, {"fr", "CH", 4108}, {"fr", "LU", 5132},
    {"es", "ES", 3082}, {"es", "MX", 2058}, {"es", "GT", 4106}, {"es", "CR", 5130}, {"es", "PA", 6154},
    {"es", "DO", 7178}, {"es", "VE", 8202}, {"es", "CO", 9226}, {"es", "PE", 10250}, {"es", "AR", 11274},
    {"es", "EC", 12298}, {"es", "CL", 13322}, {"es", "UY", 14346}, {"es", "PY", 15370}, {"es", "BO", 16394},
    {"es", "SV", 17418}, {"es", "HN", 18442}, {"es", "NI", 19466}, {"es", "PR", 20490},
    {"pt", "PT", 2070}, {"pt", "BR", 1046},
    {"ja", "JP", 1041},
    {"ko", "KR", 1042},
    {"pl", "PL", 1045},
    {"nl", "NL", 1043}, {"nl", "BE", 2067},
    {"it", "IT", 1040}, {"it", "CH", 2064},
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

LocalTime LocalTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds come from the same clock reading as the seconds, so both parts describe one
  // instant.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

int CurrentThreadId() {
  // Cached per thread: the syscall runs only on each thread's first call.
  thread_local const int id = static_cast<int>(::syscall(SYS_gettid));
  return id;
}

std::string KernelRelease() {
  utsname name{};
  if (::uname(&name) != 0) return {};
  return name.release;
}

bool RandomBytes(void* buffer, std::size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // getrandom may fill less than asked, so the loop continues where it stopped and retries on
    // EINTR; a return of 0 counts as failure, so the loop cannot stall.
    const ssize_t n = ::getrandom(p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int LanguageIdFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::size_t separator = locale.find_first_of("_-");
  const std::string_view language = locale.substr(0, separator);
  const std::string_view territory = separator == std::string_view::npos ? std::string_view() : locale.substr(separator + 1);
  // Holds the first row of the matching language, used when no territory matches: "de_XX" gives
  // 1031, and plain "es" gives 3082.
  int main = 0;
  for (const LocaleLanguage& entry : kLocaleLanguages) {
    if (!SameLetters(entry.language, language)) continue;
    if (SameLetters(entry.territory, territory)) return entry.id;
    if (main == 0) main = entry.id;
  }
  // Languages missing from the table, such as "C", end here with 1033.
  return main != 0 ? main : kLanguageIdEnglishUs;
}

int UserDefaultUILanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides even when its value is unknown; later variables are
    // then not consulted.
    if (value != nullptr && *value != '\0') return LanguageIdFromLocale(value);
  }
  return kLanguageIdEnglishUs;
}

}  // namespace Platform
