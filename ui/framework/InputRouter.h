// Where the pointer and the keyboard go: the hot control under the pointer,
// the control that captured the pointer with a button press, the control
// with the keyboard focus, and the events each of them gets.
#pragma once

#include <atomic>
#include <cstdint>

#include "ui/framework/Event.h"
#include "ui/framework/Geometry.h"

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
  void OnButtonDown(Point pt);
  void OnButtonUp(Point pt);
  void OnKeyDown(unsigned key);
  void OnChar(wchar_t ch);

  // The last pointer position; any thread may read it (queued notifications carry it).
  Point MousePos() const { return mouse_.load(std::memory_order_relaxed); }
  CControlUI* Hot() const { return hover_; }
  CControlUI* Captured() const { return captured_; }
  CControlUI* Focus() const { return focus_; }
  void SetFocus(CControlUI* control);
  void FocusNext(bool forward);

  // The control is being destroyed: it is forgotten without events.
  void Forget(const CControlUI* control);
  // The control (or a container holding it) was hidden or disabled.
  void ControlHidden(CControlUI* control);

  void SendEvent(CControlUI* control, EventType type, std::uintptr_t wParam = 0);

 private:
  CWindowManager& manager_;
  std::atomic<Point> mouse_;
  CControlUI* hover_ = nullptr;
  CControlUI* captured_ = nullptr;
  CControlUI* focus_ = nullptr;
};

}  // namespace SkinUI
