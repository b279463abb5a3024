// The native error message box: the text always goes to standard error, and
// on a desktop with zenity it is also shown in a dialog. The dialog closes by
// itself after a while, so a run with nobody in front of it never hangs.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// Seconds the dialog stays open unless closed; VELMORA_ERROR_BOX_TIMEOUT
// (a positive number of seconds) overrides it.
constexpr int kErrorBoxTimeoutSeconds = 60;

// Writes "<caption>: <text>" to standard error; then, when a display is set
// and zenity is installed, shows the dialog and waits until it is closed.
void ShowErrorBox(const std::wstring& text, const std::wstring& caption);

// zenity's arguments for the dialog (the text passed literally, not as markup).
std::vector<std::string> ErrorBoxArguments(const std::wstring& text, const std::wstring& caption, int timeoutSeconds);

}  // namespace Platform
