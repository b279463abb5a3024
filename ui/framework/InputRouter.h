// Where the pointer and the keyboard go: the hot control under the pointer,
// the control that captured the pointer with a button press, the control
// with the keyboard focus, open overlays that see the pointer first, the
// pointer shape, and the events each control gets.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "ui/framework/Event.h"
#include "ui/framework/Geometry.h"
#include "ui/framework/WindowHost.h"

namespace SkinUI {

class CControlUI;
class CWindowManager;

class CInputRouter {
 public:
  explicit CInputRouter(CWindowManager& manager) : manager_(manager) {}

  // A new tree: nothing is hot, captured or focused.
  void Reset();

  void OnMouseMove(Point pt);
  void OnMouseLeave();
  void OnButtonDown(Point pt, unsigned modifiers);
  void OnButtonUp(Point pt, unsigned modifiers);
  bool OnMouseWheel(Point pt, int notches);
  bool OnKeyDown(unsigned key, unsigned modifiers);
  bool OnChar(wchar_t ch);
  void OnNativeFocus(bool focused);

  // The last pointer position; any thread may read it (queued notifications carry it).
  Point MousePos() const { return UnpackPoint(mouse_.load(std::memory_order_relaxed)); }
  CControlUI* Hot() const { return hover_; }
  CControlUI* Captured() const { return captured_; }
  CControlUI* Focus() const { return focus_; }
  bool HasNativeFocus() const { return nativeFocus_; }
  // True after a key press, false after a button press: focus marks show
  // only while the keyboard is in use.
  bool IsKeyboardMode() const { return keyboardMode_; }
  void SetKeyboardMode(bool on);
  void SetFocus(CControlUI* control);
  void FocusNext(bool forward);

  // The control is being destroyed: it is forgotten without events.
  void Forget(const CControlUI* control);
  // The control (or a container holding it) was hidden or disabled: it loses
  // the hot and pushed states and the focus.
  void ControlHidden(CControlUI* control);
  // Hit-tests the pointer again (after a relayout, or a control under it was
  // enabled or disabled): the control now under it becomes hot.
  void RefreshHot();
  // Tells the host the pointer shape when it changed.
  void UpdateCursor();

  bool SendEvent(CControlUI* control, EventType type, std::uintptr_t wParam = 0, std::intptr_t lParam = 0,
                 unsigned modifiers = 0);

 private:
  void SetHot(CControlUI* control);

  CWindowManager& manager_;
  // Packed in one word: an atomic struct of two ints needs libatomic under clang.
  static std::uint64_t PackPoint(Point pt) {
    return std::uint64_t(std::uint32_t(pt.x)) << 32 | std::uint32_t(pt.y);
  }
  static Point UnpackPoint(std::uint64_t v) {
    return {static_cast<int>(static_cast<std::uint32_t>(v >> 32)), static_cast<int>(static_cast<std::uint32_t>(v))};
  }

  std::atomic<std::uint64_t> mouse_{0};
  bool pointerInside_ = false;
  bool nativeFocus_ = false;
  bool keyboardMode_ = false;
  CControlUI* hover_ = nullptr;
  CControlUI* captured_ = nullptr;
  CControlUI* focus_ = nullptr;
  std::optional<CursorShape> cursor_;
};

}  // namespace SkinUI
