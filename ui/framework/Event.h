// Input and timer events that the window manager delivers to one control.
#pragma once

#include <cstdint>

#include "ui/framework/Geometry.h"

namespace SkinUI {

enum class EventType {
  MouseEnter,
  MouseLeave,
  MouseMove,
  ButtonDown,
  ButtonUp,
  // The control lost the pointer it captured without a button release
  // (hidden, disabled or destroyed meanwhile): no click follows.
  CaptureLost,
  SetFocus,
  KillFocus,
  KeyDown,
  Char,
  Timer,
  // The native window gained (wParam 1) or lost (wParam 0) the keyboard focus.
  WindowFocus,
  // The wheel turned over the control: lParam notches, positive away from the user.
  ScrollWheel,
  // An open overlay is to close (a click outside it, the window lost the focus).
  Dismiss,
};

// Key codes keep the values of the virtual keys they stand for; letters
// arrive as their upper-case keys 'A'..'Z' (0x41..0x5A) with the modifier bits.
namespace Key {
inline constexpr unsigned kBack = 0x08;
inline constexpr unsigned kTab = 0x09;
inline constexpr unsigned kReturn = 0x0D;
inline constexpr unsigned kEscape = 0x1B;
inline constexpr unsigned kSpace = 0x20;
inline constexpr unsigned kEnd = 0x23;
inline constexpr unsigned kHome = 0x24;
inline constexpr unsigned kLeft = 0x25;
inline constexpr unsigned kUp = 0x26;
inline constexpr unsigned kRight = 0x27;
inline constexpr unsigned kDown = 0x28;
inline constexpr unsigned kDelete = 0x2E;
}  // namespace Key

// Modifier keys held during a key or button event, as bits.
namespace Modifier {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kControl = 2;
inline constexpr unsigned kAlt = 4;
}  // namespace Modifier

struct TEventUI {
  EventType type;
  Point mouse;
  std::uint64_t timestamp = 0;
  std::uintptr_t wParam = 0;  // timer id for Timer, key code for KeyDown, character for Char
  std::intptr_t lParam = 0;
  unsigned modifiers = 0;  // Modifier bits for key and button events
  // Set by the control that acted on a key, so that the window does not act on it as well.
  bool handled = false;
};

}  // namespace SkinUI
