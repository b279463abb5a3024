// What a window manager asks of the native window it serves. The window side
// implements it; without a host (off-screen renders, tests) the manager works
// alone and these requests are simply not made.
#pragma once

#include <string>
#include <string_view>

namespace SkinUI {

// The pointer shape a control asks for while the pointer is over it.
enum class CursorShape {
  Arrow,
  Hand,   // something that reacts to a click
  IBeam,  // text that can be edited
};

class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  // The dirty region went from empty to not empty: paint it soon.
  virtual void RequestPaint() = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  // The clipboard's text, or empty when it holds none.
  virtual std::wstring GetClipboardText() = 0;
  virtual void SetClipboardText(std::wstring_view text) = 0;
};

}  // namespace SkinUI
