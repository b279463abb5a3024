/*
 * Turns the window's raw pointer, keyboard and focus messages into control events while tracking
 * three controls: the hot one under the pointer, the captured one that took a press, and the
 * focused one. Pointer handlers hit-test through the manager, checking open overlays first, and
 * every event goes out through SendEvent. Hide and destroy calls clear these pointers so that no
 * event reaches a hidden or freed control. UpdateCursor runs after each change that can alter the
 * pointer shape.
 */
#include "ui/framework/InputRouter.h"

#include <algorithm>
#include <vector>

#include "ui/framework/Control.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// True when c is the ancestor itself or lies anywhere below it.
bool Within(const CControlUI* c, const CControlUI* ancestor) {
  for (; c != nullptr; c = c->GetParent())
    if (c == ancestor) return true;
  return false;
}

}  // namespace

void CInputRouter::Reset() {
  hover_ = captured_ = focus_ = nullptr;
  UpdateCursor();
}

bool CInputRouter::SendEvent(CControlUI* control, EventType type, std::uintptr_t wParam, std::intptr_t lParam,
                             unsigned modifiers) {
  if (control == nullptr) return false;
  // Each event carries the last stored pointer position and the manager's current time; the result
  // is whatever the handler left in handled.
  TEventUI event{type, MousePos(), CWindowManager::Now(), wParam, lParam, modifiers};
  control->Event(event);
  return event.handled;
}

void CInputRouter::SetHot(CControlUI* control) {
  if (control == hover_) return;
  // hover_ changes before the events go out, so the leave and enter handlers already see the new
  // hot control.
  CControlUI* old = hover_;
  hover_ = control;
  SendEvent(old, EventType::MouseLeave);
  SendEvent(hover_, EventType::MouseEnter);
}

void CInputRouter::OnMouseMove(Point pt) {
  mouse_.store(PackPoint(pt), std::memory_order_relaxed);
  pointerInside_ = true;
  SetHot(manager_.FindControl(pt));
  // While a press is captured, moves go to the capturing control even when the pointer is over
  // another one.
  SendEvent(captured_ ? captured_ : hover_, EventType::MouseMove);
  UpdateCursor();
}

void CInputRouter::OnMouseLeave() {
  pointerInside_ = false;
  SetHot(nullptr);
}

void CInputRouter::OnButtonDown(Point pt, unsigned modifiers) {
  SetKeyboardMode(false);
  // A press outside the open overlays only closes them.
  if (manager_.HasOverlays() && manager_.FindOverlay(pt) == nullptr) {
    manager_.DismissOverlays();
    OnMouseMove(pt);
    return;
  }
  OnMouseMove(pt);
  CControlUI* target = manager_.FindControl(pt);
  if (target == nullptr) return;
  if (target->IsFocusable()) SetFocus(target);
  // Taking the focus may have closed or changed what lies under the pointer.
  if (target != manager_.FindControl(pt)) return;
  captured_ = target;
  SendEvent(target, EventType::ButtonDown, 0, 0, modifiers);
  UpdateCursor();
}

void CInputRouter::OnButtonUp(Point pt, unsigned modifiers) {
  mouse_.store(PackPoint(pt), std::memory_order_relaxed);
  CControlUI* target = captured_;
  // Capture is released before ButtonUp is sent, so the release reaches the pressing control
  // wherever the pointer now is, and its handler sees no capture.
  captured_ = nullptr;
  SendEvent(target, EventType::ButtonUp, 0, 0, modifiers);
  SetHot(pointerInside_ ? manager_.FindControl(pt) : nullptr);
  UpdateCursor();
}

bool CInputRouter::OnMouseWheel(Point pt, int notches) {
  mouse_.store(PackPoint(pt), std::memory_order_relaxed);
  CControlUI* overlay = manager_.FindOverlay(pt);
  return SendEvent(overlay ? overlay : manager_.FindControl(pt), EventType::ScrollWheel, 0, notches);
}

bool CInputRouter::OnKeyDown(unsigned key, unsigned modifiers) {
  SetKeyboardMode(true);
  // Tab with neither Ctrl nor Alt moves the focus, going backward with Shift, and is always
  // consumed.
  if (key == Key::kTab && (modifiers & (Modifier::kControl | Modifier::kAlt)) == 0) {
    FocusNext((modifiers & Modifier::kShift) == 0);
    return true;
  }
  return SendEvent(focus_, EventType::KeyDown, key, 0, modifiers);
}

bool CInputRouter::OnChar(wchar_t ch) {
  return SendEvent(focus_, EventType::Char, static_cast<std::uintptr_t>(ch));
}

void CInputRouter::OnNativeFocus(bool focused) {
  if (focused == nativeFocus_) return;
  nativeFocus_ = focused;
  if (!focused) manager_.DismissOverlays();
  SendEvent(focus_, EventType::WindowFocus, focused ? 1 : 0);
}

void CInputRouter::SetKeyboardMode(bool on) {
  if (on == keyboardMode_) return;
  keyboardMode_ = on;
  if (focus_) manager_.InvalidateFocusMark(focus_);
}

void CInputRouter::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  // Controls of another window, or ones that can't take focus, are ignored; nullptr clears the
  // focus.
  if (control && (control->GetManager() != &manager_ || !control->IsFocusable())) return;
  if (CControlUI* old = focus_) {
    focus_ = nullptr;
    old->SetFocusedState(false);
    manager_.InvalidateFocusMark(old);
    SendEvent(old, EventType::KillFocus);
    manager_.SendNotify(old, NotifyType::kKillFocus);
  }
  // The old control's handlers may have moved the focus already.
  if (focus_ != nullptr) return;
  focus_ = control;
  if (focus_) {
    manager_.InvalidateFocusMark(focus_);
    SendEvent(focus_, EventType::SetFocus);
    manager_.SendNotify(focus_, NotifyType::kSetFocus);
  }
}

void CInputRouter::FocusNext(bool forward) {
  CControlUI* root = manager_.GetRoot();
  if (!root) return;
  std::vector<CControlUI*> order;
  root->ForEach([&](CControlUI& c) {
    if (c.IsFocusable() && c.IsEnabled() && c.IsVisibleInTree()) order.push_back(&c);
  });
  if (order.empty()) return;
  if (!forward) std::reverse(order.begin(), order.end());
  auto it = std::find(order.begin(), order.end(), focus_);
  // Wraps to the first control when the focus is absent or last. With order A, B, C and C focused,
  // forward gives A; backward reverses the order to C, B, A, so A focused gives C.
  SetFocus(it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1));
}

void CInputRouter::Forget(const CControlUI* control) {
  if (hover_ == control) hover_ = nullptr;
  if (captured_ == control) captured_ = nullptr;
  if (focus_ == control) focus_ = nullptr;
}

void CInputRouter::ControlHidden(CControlUI* control) {
  // Each pointer is checked against the whole hidden subtree, and the captured control hears
  // CaptureLost first.
  if (Within(captured_, control)) {
    CControlUI* old = captured_;
    captured_ = nullptr;
    SendEvent(old, EventType::CaptureLost);
  }
  if (Within(hover_, control)) SetHot(nullptr);
  if (Within(focus_, control)) SetFocus(nullptr);
  UpdateCursor();
}

void CInputRouter::RefreshHot() {
  if (!pointerInside_) return;
  SetHot(manager_.FindControl(MousePos()));
  UpdateCursor();
}

void CInputRouter::UpdateCursor() {
  if (!pointerInside_) return;
  const CControlUI* over = captured_ ? captured_ : hover_;
  const CursorShape shape = over ? over->GetCursor() : CursorShape::Arrow;
  if (cursor_ == shape) return;
  IWindowHost* host = manager_.GetWindowHost();
  if (host == nullptr) return;
  // cursor_ is stored only once a host takes the shape, so without a host the next call tries
  // again.
  cursor_ = shape;
  host->SetCursorShape(shape);
}

}  // namespace SkinUI
