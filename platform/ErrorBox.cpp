/*
 * Reports an error on standard error and, when a display is set, in a zenity dialog that closes
 * itself. The text goes to standard error first, so it is kept even when no dialog can be shown.
 * The dialog is then waited for until its own timeout plus a grace period, and killed if it is
 * still open.
 */
#include "platform/ErrorBox.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/HelperProcess.h"
#include "platform/Text.h"

namespace Platform {
namespace {

// zenity gets this long beyond its own timeout before it is ended for it.
constexpr int kGraceSeconds = 2;

// Writes until every byte is out, retrying after a signal interrupts; any other failure drops the
// rest without a report.
void WriteToStderr(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Either an X11 or a Wayland display counts; a variable that is set but empty does not.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int TimeoutSeconds() {
  if (const char* value = std::getenv("VELMORA_ERROR_BOX_TIMEOUT")) {
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(value, &end, 10);
    // Only a whole decimal number from one second to one day is taken; "30s", "0" or an
    // out-of-range value fall back to the default.
    if (errno == 0 && end != value && *end == '\0' && seconds > 0 && seconds <= 24 * 3600)
      return static_cast<int>(seconds);
  }
  return kErrorBoxTimeoutSeconds;
}

// zenity reads its text as Pango markup and then expands backslash escapes;
// both are neutralised so that the text shows as written.
std::string LiteralDialogText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ErrorBoxArguments(const std::wstring& text, const std::wstring& caption,
                                           int timeoutSeconds) {
  return {"zenity",
          "--error",
          "--title=" + WideToUtf8(caption),
          "--text=" + LiteralDialogText(WideToUtf8(text)),
          "--timeout=" + std::to_string(timeoutSeconds)};
}

void ShowErrorBox(const std::wstring& text, const std::wstring& caption) {
  WriteToStderr(WideToUtf8(caption) + ": " + WideToUtf8(text) + "\n");
  if (!HasDisplay()) return;
  const int timeout = TimeoutSeconds();
  HelperProcess zenity;
  if (!zenity.Start(ErrorBoxArguments(text, caption, timeout))) return;
  // With the default 60-second timeout, the wait lasts up to 62 seconds before the dialog is
  // killed.
  if (!zenity.Wait(std::chrono::seconds(timeout + kGraceSeconds))) zenity.Kill();
}

}  // namespace Platform
