// The window messages the installer's windows exchange, with the numbers and
// parameter packing of the Win32 messages they stand for, so that code above
// the platform layer reads as the design names it (WM_CLOSE with a result
// code, WM_TIMER, WM_APP + 1, WM_USER + 1000 ...).
#pragma once

#include <cstdint>

namespace Platform {

inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;        // sent while the window is created
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_MOVE = 0x0003;          // lParam: new client position
inline constexpr unsigned WM_SIZE = 0x0005;          // wParam: SIZE_*, lParam: new client size
inline constexpr unsigned WM_ACTIVATE = 0x0006;      // wParam: WA_*
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_ENABLE = 0x000A;        // wParam: enabled
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;         // wParam: the result code of the close request
inline constexpr unsigned WM_QUIT = 0x0012;          // wParam: the exit code
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;    // wParam: shown
inline constexpr unsigned WM_NCDESTROY = 0x0082;     // the last message a window receives
inline constexpr unsigned WM_NCHITTEST = 0x0084;     // lParam: client point; result: HT*
inline constexpr unsigned WM_KEYDOWN = 0x0100;       // wParam: virtual key, lParam: modifier bits
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;          // wParam: the character (a Unicode code point)
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;    // wParam: SC_*
inline constexpr unsigned WM_TIMER = 0x0113;         // wParam: timer id
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;     // lParam: client point, wParam: modifier bits
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;    // wParam: high word the signed delta (120 a notch)
inline constexpr unsigned WM_MOUSELEAVE = 0x02A3;
inline constexpr unsigned WM_ENTERSIZEMOVE = 0x0231;
inline constexpr unsigned WM_EXITSIZEMOVE = 0x0232;
inline constexpr unsigned WM_DWMCOMPOSITIONCHANGED = 0x031E;  // a compositing manager started or stopped
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned WM_APP = 0x8000;

// WM_SIZE
inline constexpr unsigned SIZE_RESTORED = 0;
inline constexpr unsigned SIZE_MINIMIZED = 1;
inline constexpr unsigned SIZE_MAXIMIZED = 2;
// WM_ACTIVATE
inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;
// WM_NCHITTEST
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
// WM_SYSCOMMAND
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// Modifier bits of key and pointer messages.
inline constexpr unsigned kModifierShift = 1;
inline constexpr unsigned kModifierControl = 2;
inline constexpr unsigned kModifierAlt = 4;

// Points and sizes travel in lParam as two signed 16-bit halves, x low.
constexpr std::intptr_t MakeLParam(int low, int high) {
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                    (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
constexpr int LowWord(std::intptr_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }
constexpr int HighWord(std::intptr_t value) { return static_cast<std::int16_t>((value >> 16) & 0xFFFF); }

}  // namespace Platform
