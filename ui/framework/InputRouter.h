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
  Point MousePos() const { return mouse_.load(std::memory_order_relaxed); }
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
  std::atomic<Point> mouse_;
  bool pointerInside_ = false;
  bool nativeFocus_ = false;
  bool keyboardMode_ = false;
  CControlUI* hover_ = nullptr;
  CControlUI* captured_ = nullptr;
  CControlUI* focus_ = nullptr;
  std::optional<CursorShape> cursor_;
};

}  // namespace SkinUI
