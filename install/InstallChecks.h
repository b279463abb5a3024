// What keeps an installation from starting: the product or the uninstaller
// copy still running, and too little free space. The window and the silent
// mode ask the same questions in the same order.
#pragma once

#include <string>

// Shown whenever the product or the uninstaller copy is in the way.
inline constexpr wchar_t kProductRunningText[] = L"安装程序检测到Velmora\r\n正在运行，请退出程序后再安装";

enum class RunningProgram {
  kNone,
  kUninstallerCopy,  // "Velmora_un_asa.exe", a removal still going on
  kProduct,          // "Orvexa.exe"
};

// The first program that stands in the way; none when `installNew` is on
// (the product is then waited for before the removal).
RunningProgram FindRunningProgram(bool installNew);

// True when the disk of the folder has at least 1 GiB free for this user. A
// disk that cannot be asked counts as full.
bool HasEnoughFreeSpace(const std::wstring& folder);
