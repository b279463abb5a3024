// A native window as the framework's windows use it: created with an owner,
// shown, centred, run modally, closed by a posted close request that
// carries a result code. Messages reach HandleWindowMessage; what a derived window
// leaves unhandled gets the default treatment here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/MessageLoop.h"
#include "platform/Window.h"

namespace SkinUI {

using WindowHandle = Platform::WindowId;

class CWindowWnd : private Platform::IWindowProc {
 public:
  CWindowWnd() = default;
  // Destroys the native window if it still exists.
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  WindowHandle GetHWND() const { return hwnd_; }
  virtual std::wstring GetWindowClassName() const = 0;

  // Creates the native window; the layout is built while it is created.
  // Returns 0 when the window could not be made.
  WindowHandle Create(WindowHandle owner, std::wstring_view title);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Shows the window, disables its owner and dispatches the thread's messages
  // while the window exists. Returns the result code of the close request for
  // this window that passed through the loop (0 when none).
  int ShowModal();
  // Posts a close request with the result code; the window closes when the
  // request is handled.
  void Close(int result = 1);
  // Centres the window over its owner, or over the work area of its monitor
  // when it has none or the owner is minimised; kept inside that work area.
  void CenterWindow();
  // Gives the window the images of the icon group.
  void SetIcon(int resourceId);

 protected:
  virtual std::intptr_t HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
  // After the last message (the native window is gone).
  virtual void OnFinalMessage() {}
  // The platform's default treatment of a message.
  std::intptr_t DefaultHandling(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  std::intptr_t WindowProc(Platform::WindowId window, unsigned message, std::uintptr_t wParam,
                           std::intptr_t lParam) override;

  WindowHandle hwnd_ = 0;
};

}  // namespace SkinUI
