/*
 * Wraps one native window. Create makes the window through the platform layer, with this object as
 * the receiver of its messages. Each message enters at WindowProc, which passes it to
 * HandleWindowMessage; by default that falls through to DefaultHandling. After WM_NCDESTROY the
 * handle is cleared and OnFinalMessage is called. ShowModal runs its own message loop, with the
 * owner disabled, until the window is gone, and it returns the result that Close posts with
 * WM_CLOSE.
 */
#include "ui/framework/WindowWnd.h"

#include <algorithm>
#include <vector>

#include "platform/Resources.h"
#include "ui/framework/Image.h"

namespace SkinUI {
namespace {

// The icon sizes window managers and task bars pick from.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};

}  // namespace

// hwnd_ is zero after WM_NCDESTROY, so a window that is already destroyed is not destroyed a
// second time.
CWindowWnd::~CWindowWnd() {
  if (hwnd_ != 0 && Platform::IsWindow(hwnd_)) Platform::DestroyNativeWindow(hwnd_);
}

WindowHandle CWindowWnd::Create(WindowHandle owner, std::wstring_view title) {
  Platform::WindowParams params;
  params.owner = owner;
  params.className = GetWindowClassName();
  params.title = title;
  // The id is known only once the window exists; WM_CREATE comes before that.
  hwnd_ = Platform::CreateNativeWindow(params, this);
  return hwnd_;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  Platform::ShowWindow(hwnd_, !show       ? Platform::ShowCommand::Hide
                              : takeFocus ? Platform::ShowCommand::Show
                                          : Platform::ShowCommand::ShowNoActivate);
}

// The loop ends when the window stops existing or GetMessage reports a quit. The result is the
// wParam of the last WM_CLOSE posted to this window.
int CWindowWnd::ShowModal() {
  const WindowHandle self = hwnd_;
  const WindowHandle owner = Platform::GetOwner(self);
  ShowWindow(true, true);
  Platform::EnableWindow(owner, false);
  int result = 0;
  Platform::Message msg;
  bool quit = false;
  while (Platform::IsWindow(self)) {
    if (!Platform::GetMessage(msg)) {
      quit = true;
      break;
    }
    // The owner is enabled and focused before the close is dispatched, while this window still
    // exists. It is enabled again after the loop to cover a quit, or a destroy that came without
    // WM_CLOSE.
    if (msg.message == Platform::WM_CLOSE && msg.window == self) {
      result = static_cast<int>(msg.wParam);
      Platform::EnableWindow(owner, true);
      Platform::SetFocus(owner);
    }
    Platform::DispatchMessage(msg);
  }
  Platform::EnableWindow(owner, true);
  Platform::SetFocus(owner);
  // The quit request belongs to the outer loop as well.
  if (quit) Platform::PostQuitMessage(static_cast<int>(msg.wParam));
  return result;
}

void CWindowWnd::Close(int result) {
  Platform::PostMessage(hwnd_, Platform::WM_CLOSE, static_cast<std::uintptr_t>(result));
}

// Centres over a visible, non-minimised owner, otherwise over the work area of the monitor under
// the window, then clamps into that work area. Example: work area 0 to 1920, owner left 1700 and
// width 400, window width 600 gives left = 1700 + (400 - 600) / 2 = 1600, which is clamped to 1920
// - 600 = 1320.
void CWindowWnd::CenterWindow() {
  const Platform::Rect self = Platform::GetWindowRect(hwnd_);
  const WindowHandle owner = Platform::GetOwner(hwnd_);
  const bool overOwner = owner != 0 && !Platform::IsIconic(owner) && Platform::IsWindowVisible(owner);
  const Platform::Rect ownerRect = overOwner ? Platform::GetWindowRect(owner) : self;
  const Platform::Rect area = Platform::GetMonitorWorkArea(ownerRect);
  const Platform::Rect& centre = overOwner ? ownerRect : area;
  int left = centre.left + (centre.Width() - self.Width()) / 2;
  int top = centre.top + (centre.Height() - self.Height()) / 2;
  left = std::max(area.left, std::min(left, area.right - self.Width()));
  top = std::max(area.top, std::min(top, area.bottom - self.Height()));
  Platform::MoveWindow(hwnd_, left, top);
}

void CWindowWnd::SetIcon(int resourceId) {
  const std::vector<Platform::IconImage> images =
      Platform::ReadIconGroup(Platform::FindResource(Platform::kResourceTypeIconGroup, resourceId));
  std::vector<Platform::IconPixels> icons;
  for (const Platform::IconImage& image : images) {
    // Only the width is checked against the list of sizes; the height is not.
    if (std::find(std::begin(kIconSizes), std::end(kIconSizes), image.width) == std::end(kIconSizes)) continue;
    const std::shared_ptr<CImage> decoded = CImage::Decode(image.data, 0);
    if (!decoded) continue;
    Platform::IconPixels icon{decoded->Width(), decoded->Height(), {}};
    icon.argb.reserve(static_cast<std::size_t>(icon.width) * icon.height);
    for (int y = 0; y < icon.height; ++y) {
      for (int x = 0; x < icon.width; ++x) {
        // The window manager wants straight alpha.
        const std::uint32_t p = decoded->Pixel(x, y);
        const std::uint32_t a = p >> 24;
        // Fully transparent pixels become 0, which also keeps the division below away from a zero
        // alpha.
        if (a == 0) {
          icon.argb.push_back(0);
          continue;
        }
        // Rounds and caps at 255. For example, a = 128 and c = 64 give (16320 + 64) / 128 = 128.
        const auto unmultiply = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        icon.argb.push_back(a << 24 | unmultiply((p >> 16) & 0xFF) << 16 | unmultiply((p >> 8) & 0xFF) << 8 |
                            unmultiply(p & 0xFF));
      }
    }
    icons.push_back(std::move(icon));
  }
  Platform::SetWindowIcons(hwnd_, icons);
}

std::intptr_t CWindowWnd::HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return DefaultHandling(message, wParam, lParam);
}

std::intptr_t CWindowWnd::DefaultHandling(unsigned message, std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case Platform::WM_CLOSE:
      Platform::DestroyNativeWindow(hwnd_);
      return 0;
    case Platform::WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before the command is compared.
      switch (wParam & 0xFFF0) {
        case Platform::SC_MINIMIZE: Platform::ShowWindow(hwnd_, Platform::ShowCommand::Minimize); break;
        case Platform::SC_MAXIMIZE: Platform::ShowWindow(hwnd_, Platform::ShowCommand::Maximize); break;
        case Platform::SC_RESTORE: Platform::ShowWindow(hwnd_, Platform::ShowCommand::Restore); break;
        // Sent through the window procedure, so HandleWindowMessage sees the close before the
        // default destroys the window.
        case Platform::SC_CLOSE: Platform::SendMessage(hwnd_, Platform::WM_CLOSE); break;
        default: break;
      }
      return 0;
    case Platform::WM_NCHITTEST:
      // Every point counts as client area. Messages not listed here return 0.
      return Platform::HTCLIENT;
    default:
      return 0;
  }
}

std::intptr_t CWindowWnd::WindowProc(Platform::WindowId window, unsigned message, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
  // WM_CREATE arrives before Create has returned the id.
  if (hwnd_ == 0) hwnd_ = window;
  const std::intptr_t result = HandleWindowMessage(message, wParam, lParam);
  // Clearing the handle here comes before OnFinalMessage, which is the last call made for the
  // window.
  if (message == Platform::WM_NCDESTROY) {
    hwnd_ = 0;
    OnFinalMessage();
  }
  return result;
}

}  // namespace SkinUI
