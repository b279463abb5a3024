/*
 * Turns native window messages into calls on the window manager and on the window's own hooks.
 * HandleWindowMessage gives an open overlay the key presses first. Then each message filter sees
 * the message (the window, added in OnCreate, is one of them), then a per-message handler.
 * Anything still unhandled falls to CWindowWnd's default. OnCreate wires the native host, the
 * timers and the wake-up message into the manager, opens the skin and builds the layout; OnDestroy
 * and the destructor unhook them again.
 */
#include "ui/framework/WindowImplBase.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ErrorBox.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/UiScale.h"
#include "platform/Window.h"
#include "platform/WindowRegion.h"
#include "ui/framework/Button.h"
#include "ui/framework/Event.h"

namespace SkinUI {
namespace {

// Mouse messages pass their modifier bits straight to the manager, so the platform bits and the
// framework bits must be equal.
static_assert(Platform::kModifierShift == Modifier::kShift && Platform::kModifierControl == Modifier::kControl &&
              Platform::kModifierAlt == Modifier::kAlt);

// Shown by FailToLoadSkin before the process exits.
constexpr wchar_t kSkinFailureText[] = L"加载资源文件失败";
constexpr wchar_t kSkinFailureCaption[] = L"SkinUI";

// Client coordinates come packed in the low and high words of lParam.
Point ClientPoint(std::intptr_t lParam) { return {Platform::LowWord(lParam), Platform::HighWord(lParam)}; }

// Controls that take a click themselves are no drag handle, enabled or not.
bool TakesClicks(const CControlUI* control) {
  if (control == nullptr) return false;
  const std::wstring_view cls = control->GetClass();
  // Either the class name or the button type makes a control count; the dynamic_cast also catches
  // button classes that carry other names.
  return cls == L"Button" || cls == L"Option" || cls == L"Text" ||
         dynamic_cast<const CButtonUI*>(control) != nullptr;
}

}  // namespace

WindowImplBase::WindowImplBase() = default;

// The host is a member destroyed before the manager, whose controls may
// still stop their timers as they go.
WindowImplBase::~WindowImplBase() {
  manager_.SetWindowHost(nullptr);
  manager_.SetTimerHost(nullptr);
  manager_.SetAsyncWakeup({});
}

void WindowImplBase::AddMessageFilter(IMessageFilterUI* filter) {
  // Adding the same filter twice has no effect.
  if (std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
}

void WindowImplBase::RemoveMessageFilter(IMessageFilterUI* filter) { std::erase(filters_, filter); }

std::unique_ptr<CControlUI> WindowImplBase::CreateControl(std::wstring_view) { return nullptr; }

void WindowImplBase::Notify(NotifyMsg& msg) {
  if (NotifyPump(msg)) return;
  if (msg.type == NotifyType::kClick) OnButtonClick(msg);
}

void WindowImplBase::OnButtonClick(NotifyMsg& msg) {
  if (msg.sender == nullptr) return;
  const std::wstring& name = msg.sender->GetName();
  if (name == L"closebtn") {
    // Closes with result 1. The other names send the window a system command, so the default
    // handling minimises, maximises or restores it.
    Close(1);
  } else if (name == L"minbtn") {
    Platform::SendMessage(GetHWND(), Platform::WM_SYSCOMMAND, Platform::SC_MINIMIZE);
  } else if (name == L"maxbtn") {
    Platform::SendMessage(GetHWND(), Platform::WM_SYSCOMMAND, Platform::SC_MAXIMIZE);
  } else if (name == L"restorebtn") {
    Platform::SendMessage(GetHWND(), Platform::WM_SYSCOMMAND, Platform::SC_RESTORE);
  }
}

bool WindowImplBase::ResponseDefaultKeyEvent(unsigned key) {
  if (key != Key::kEscape) return false;
  Close(1);
  return true;
}

// Only Escape key-downs are claimed. Every other message goes on to the remaining filters and the
// window's handlers with handled unchanged.
std::intptr_t WindowImplBase::MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t,
                                             bool& handled) {
  // Enter has no default action.
  if (message == Platform::WM_KEYDOWN && wParam == Key::kEscape) handled = ResponseDefaultKeyEvent(Key::kEscape);
  return 0;
}

// ---- Messages ----

std::intptr_t WindowImplBase::HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  bool handled = false;
  // An open drop-down list takes its keys (Escape closes it) before the filters.
  if (message == Platform::WM_KEYDOWN && manager_.HasOverlays() &&
      manager_.OnKeyDown(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam)))
    return 0;
  // The filters run over a copy, so one may add or remove filters, itself included, while it runs.
  // The first filter to set handled ends the dispatch with its result.
  for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(filters_)) {
    const std::intptr_t result = filter->MessageHandler(message, wParam, lParam, handled);
    if (handled) return result;
  }
  std::intptr_t result = 0;
  switch (message) {
    case Platform::WM_CREATE: result = OnCreate(wParam, lParam, handled); break;
    case Platform::WM_CLOSE: result = OnClose(wParam, lParam, handled); break;
    case Platform::WM_DESTROY: result = OnDestroy(wParam, lParam, handled); break;
    case Platform::WM_NCHITTEST: result = OnNcHitTest(wParam, lParam, handled); break;
    case Platform::WM_SIZE: result = OnSize(wParam, lParam, handled); break;
    case Platform::WM_CHAR: result = OnChar(wParam, lParam, handled); break;
    case Platform::WM_SYSCOMMAND: result = OnSysCommandMsg(wParam, lParam, handled); break;
    case Platform::WM_KEYDOWN: result = OnKeyDown(wParam, lParam, handled); break;
    case Platform::WM_KILLFOCUS: result = OnKillFocus(wParam, lParam, handled); break;
    case Platform::WM_SETFOCUS: result = OnSetFocus(wParam, lParam, handled); break;
    case Platform::WM_LBUTTONDOWN: result = OnLButtonDown(wParam, lParam, handled); break;
    case Platform::WM_LBUTTONUP: result = OnLButtonUp(wParam, lParam, handled); break;
    case Platform::WM_MOUSEMOVE: result = OnMouseMove(wParam, lParam, handled); break;
    case Platform::WM_MOUSEWHEEL: result = OnMouseWheel(wParam, lParam, handled); break;
    case Platform::WM_MOUSELEAVE:
      manager_.OnMouseLeave();
      handled = true;
      break;
    case Platform::WM_PAINT:
      Paint();
      handled = true;
      break;
    case Platform::WM_TIMER:
      // A subclass gets the first claim on timer messages. What it leaves is a framework timer,
      // whose native id the manager maps back to a control.
      result = HandleCustomMessage(message, wParam, lParam, handled);
      if (!handled) {
        manager_.OnNativeTimer(static_cast<unsigned>(wParam));
        handled = true;
      }
      break;
    // Posted by the manager's wake-up callback, set in OnCreate, when an asynchronous notification
    // is queued.
    case kWakeupMessage:
      manager_.DrainNotifications();
      handled = true;
      break;
    default:
      result = HandleCustomMessage(message, wParam, lParam, handled);
      break;
  }
  if (handled) return result;
  // Messages no handler took get the default window processing, including those from OnClose and
  // OnDestroy, which leave handled false.
  return CWindowWnd::HandleWindowMessage(message, wParam, lParam);
}

std::intptr_t WindowImplBase::HandleCustomMessage(unsigned, std::uintptr_t, std::intptr_t, bool& handled) {
  handled = false;
  return 0;
}

std::intptr_t WindowImplBase::OnCreate(std::uintptr_t, std::intptr_t, bool& handled) {
  handled = true;
  const Platform::WindowId window = GetHWND();
  // The host is attached before the manager gets it, so requests made while the layout is built
  // and attached reach this window.
  host_.Attach(window);
  manager_.SetWindowHost(&host_);
  manager_.SetTimerHost(&host_);
  // The window id is captured by value; OnDestroy clears the callback again.
  manager_.SetAsyncWakeup([window] { Platform::PostMessage(window, kWakeupMessage); });
  manager_.SetInstancePath(Platform::ParentFolder(Platform::ExecutablePath()));
  // The scale is set before the layout is built, so images load at the window's density.
  manager_.SetScale(Platform::UiScale());
  AddMessageFilter(this);

  // When the archive is already open (a later window) or the type is not ZipResource, a non-empty
  // skin folder is used instead.
  if (GetResourceType() == UILIB_RESOURCETYPE::ZipResource && manager_.GetResources().GetArchive() == nullptr) {
    // The first window opens the skin for the whole process; a missing or
    // empty skin leaves the window without a layout.
    const auto skin = Platform::FindResource(Platform::kResourceTypeSkin, GetResourceID());
    // handled is already true, so the window stays up with no root and nothing to paint.
    if (skin.empty()) return 0;
    manager_.GetResources().SetResourceArchive(skin);
  } else if (!GetSkinFolder().empty()) {
    manager_.GetResources().SetResourcePath(GetSkinFolder());
  }

  CLayoutBuilder builder;
  std::unique_ptr<CControlUI> root = builder.Create(GetSkinFile(), this, &manager_);
  // FailToLoadSkin does not return.
  if (!root) FailToLoadSkin();
  const Size size = manager_.GetInitSize();
  // The size comes from the layout's size attribute; a zero in either dimension leaves the window
  // at the size it was created with.
  if (size.cx > 0 && size.cy > 0) Platform::ResizeWindow(window, size.cx, size.cy);
  manager_.AttachDialog(std::move(root));
  // Registered only after the root is attached, so clicks from then on reach OnButtonClick through
  // Notify.
  manager_.AddNotifier(this);
  OnWindowReady();
  return 0;
}

void WindowImplBase::FailToLoadSkin() {
  Platform::ShowErrorBox(kSkinFailureText, kSkinFailureCaption);
  std::exit(1);
}

std::intptr_t WindowImplBase::OnClose(std::uintptr_t, std::intptr_t, bool& handled) {
  // Left unhandled so the default processing closes the window.
  handled = false;
  return 0;
}

std::intptr_t WindowImplBase::OnDestroy(std::uintptr_t, std::intptr_t, bool& handled) {
  // Nothing may reach the window any more.
  manager_.SetWindowHost(nullptr);
  manager_.SetTimerHost(nullptr);
  manager_.SetAsyncWakeup({});
  handled = false;
  return 0;
}

// The caption band drags the window unless a control that takes clicks
// (enabled or not) lies under the point.
std::intptr_t WindowImplBase::OnNcHitTest(std::uintptr_t, std::intptr_t lParam, bool& handled) {
  handled = true;
  const Point pt = ClientPoint(lParam);
  const Size client = manager_.GetClientSize();
  const Rect& caption = manager_.GetCaptionRect();
  // caption.right is an inset from the client's right edge: with a client 800 wide and a caption
  // of {0, 0, 0, 32}, the band is {0, 0, 800, 32}.
  const Rect band{caption.left, caption.top, client.cx - caption.right, caption.bottom};
  if (!band.Contains(pt)) return Platform::HTCLIENT;
  // Inside the band, a point over a button, option or text stays client input. Anywhere else in
  // the band, including over other controls, drags the window.
  return TakesClicks(manager_.FindControlForCaption(pt)) ? Platform::HTCLIENT : Platform::HTCAPTION;
}

std::intptr_t WindowImplBase::OnSize(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  handled = true;
  // A minimised window keeps its last client size and region.
  if (wParam == Platform::SIZE_MINIMIZED) return 0;
  manager_.SetClientSize({Platform::LowWord(lParam), Platform::HighWord(lParam)});
  ApplyRegion();
  return 0;
}

void WindowImplBase::ApplyRegion() {
  const Size corner = manager_.GetRoundCorner();
  // Without a round corner attribute no region is set, and the window keeps its rectangle.
  if (corner.cx == 0 && corner.cy == 0) return;
  // The outline at device pixels, its corners as large as the scale makes them.
  const double scale = Platform::UiScale();
  Platform::SetWindowRegion(GetHWND(), Platform::RoundRectRegionSpans(Platform::GetDeviceWidth(GetHWND()),
                                                                      Platform::GetDeviceHeight(GetHWND()),
                                                                      Platform::ToDevicePixels(corner.cx, scale),
                                                                      Platform::ToDevicePixels(corner.cy, scale)));
}

std::intptr_t WindowImplBase::OnChar(std::uintptr_t wParam, std::intptr_t, bool& handled) {
  handled = true;
  manager_.OnChar(static_cast<wchar_t>(wParam));
  return 0;
}

std::intptr_t WindowImplBase::OnSysCommandMsg(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  handled = true;
  // Goes straight to the default processing and bypasses HandleCustomMessage.
  return CWindowWnd::HandleWindowMessage(Platform::WM_SYSCOMMAND, wParam, lParam);
}

std::intptr_t WindowImplBase::OnKeyDown(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  handled = true;
  // The manager's result is dropped. Every key-down that gets here counts as handled, after an
  // open overlay and the filters have had their turn.
  manager_.OnKeyDown(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
  return 0;
}

std::intptr_t WindowImplBase::OnKillFocus(std::uintptr_t, std::intptr_t, bool& handled) {
  handled = true;
  manager_.OnNativeFocus(false);
  return 0;
}

std::intptr_t WindowImplBase::OnSetFocus(std::uintptr_t, std::intptr_t, bool& handled) {
  handled = true;
  manager_.OnNativeFocus(true);
  return 0;
}

std::intptr_t WindowImplBase::OnLButtonDown(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  handled = true;
  manager_.OnButtonDown(ClientPoint(lParam), static_cast<unsigned>(wParam));
  return 0;
}

std::intptr_t WindowImplBase::OnLButtonUp(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  handled = true;
  manager_.OnButtonUp(ClientPoint(lParam), static_cast<unsigned>(wParam));
  return 0;
}

std::intptr_t WindowImplBase::OnMouseMove(std::uintptr_t, std::intptr_t lParam, bool& handled) {
  handled = true;
  manager_.OnMouseMove(ClientPoint(lParam));
  return 0;
}

std::intptr_t WindowImplBase::OnMouseWheel(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  // The wheel delta is the signed high word of wParam. A notch is 120, so 240 gives 2, and 60
  // gives 0 by integer division.
  const int delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
  // Wheel turns the manager does not use fall to the default processing.
  handled = manager_.OnMouseWheel(ClientPoint(lParam), delta / 120);
  return 0;
}

// Only what the manager marked dirty is painted and copied to the screen.
void WindowImplBase::Paint() {
  cairo_surface_t* surface = Platform::GetWindowSurface(GetHWND());
  if (surface == nullptr) return;
  // PaintDirty lays out if needed, paints every dirty rectangle and returns them; only those
  // rectangles are presented.
  const std::vector<Rect> painted = manager_.PaintDirty(surface);
  std::vector<Platform::Rect> rects;
  rects.reserve(painted.size());
  for (const Rect& r : painted) rects.push_back({r.left, r.top, r.right, r.bottom});
  Platform::PresentWindow(GetHWND(), rects);
}

}  // namespace SkinUI
