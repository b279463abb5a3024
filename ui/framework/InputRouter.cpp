#include "ui/framework/InputRouter.h"

#include <algorithm>
#include <vector>

#include "ui/framework/Control.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {

void CInputRouter::Reset() { hover_ = captured_ = focus_ = nullptr; }

void CInputRouter::SendEvent(CControlUI* control, EventType type, std::uintptr_t wParam) {
  if (control == nullptr) return;
  TEventUI event{type, MousePos(), CWindowManager::Now(), wParam, 0};
  control->Event(event);
}

void CInputRouter::OnMouseMove(Point pt) {
  mouse_.store(pt, std::memory_order_relaxed);
  CControlUI* now = manager_.FindControl(pt);
  if (now != hover_) {
    CControlUI* old = hover_;
    hover_ = now;
    SendEvent(old, EventType::MouseLeave);
    SendEvent(hover_, EventType::MouseEnter);
  }
  if (captured_) {
    SendEvent(captured_, EventType::MouseMove);
  } else {
    SendEvent(hover_, EventType::MouseMove);
  }
}

void CInputRouter::OnMouseLeave() {
  CControlUI* old = hover_;
  hover_ = nullptr;
  SendEvent(old, EventType::MouseLeave);
}

void CInputRouter::OnButtonDown(Point pt) {
  OnMouseMove(pt);
  CControlUI* target = manager_.FindControl(pt);
  if (target == nullptr) return;
  if (target->IsFocusable()) SetFocus(target);
  captured_ = target;
  SendEvent(target, EventType::ButtonDown);
}

void CInputRouter::OnButtonUp(Point pt) {
  mouse_.store(pt, std::memory_order_relaxed);
  CControlUI* target = captured_;
  captured_ = nullptr;
  SendEvent(target, EventType::ButtonUp);
}

void CInputRouter::OnKeyDown(unsigned key) {
  if (key == Key::kTab) {
    FocusNext(true);
    return;
  }
  SendEvent(focus_, EventType::KeyDown, key);
}

void CInputRouter::OnChar(wchar_t ch) { SendEvent(focus_, EventType::Char, static_cast<std::uintptr_t>(ch)); }

void CInputRouter::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  if (control && (control->GetManager() != &manager_ || !control->IsFocusable())) return;
  if (CControlUI* old = focus_) {
    focus_ = nullptr;
    old->SetFocusedState(false);
    SendEvent(old, EventType::KillFocus);
    manager_.SendNotify(old, NotifyType::kKillFocus);
  }
  focus_ = control;
  if (focus_) {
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
  SetFocus(it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1));
}

void CInputRouter::Forget(const CControlUI* control) {
  if (hover_ == control) hover_ = nullptr;
  if (captured_ == control) captured_ = nullptr;
  if (focus_ == control) focus_ = nullptr;
}

// A hidden or disabled control (or one inside a hidden container) loses the
// mouse and the focus.
void CInputRouter::ControlHidden(CControlUI* control) {
  const auto within = [control](CControlUI* c) {
    for (; c != nullptr; c = c->GetParent())
      if (c == control) return true;
    return false;
  };
  if (within(hover_)) hover_ = nullptr;
  if (within(captured_)) captured_ = nullptr;
  if (within(focus_)) SetFocus(nullptr);
}

}  // namespace SkinUI
