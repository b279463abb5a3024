// Facts about the running process and machine.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

LocalTime LocalTimeNow();
int CurrentProcessId();
int CurrentThreadId();  // the kernel's thread id (gettid)

// uname's release, e.g. "6.1.0-18-amd64"; empty when unknown.
std::string KernelRelease();

// Fills the buffer with cryptographically random bytes; false on failure.
bool RandomBytes(void* buffer, std::size_t size);

// The Windows language identifier (LANGID) of a POSIX locale name such as
// "de_DE.UTF-8" (1031) or "es_MX" (2058); a known language with an unknown or
// missing territory gives that language's main identifier. "C", "POSIX",
// empty and unknown names give 1033 (English, United States).
int LanguageIdFromLocale(std::string_view locale);

// The user's interface language as a Windows language identifier, from the
// locale that governs messages: LC_ALL, else LC_MESSAGES, else LANG (empty
// variables count as unset).
int UserDefaultUILanguage();

}  // namespace Platform
