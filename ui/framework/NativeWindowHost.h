// The native window as the window manager's host: paint requests, the
// pointer shape, the clipboard and the manager's timers go to the platform.
#pragma once

#include "platform/MessageLoop.h"
#include "ui/framework/WindowHost.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {

class CNativeWindowHost final : public IWindowHost, public ITimerHost {
 public:
  void Attach(Platform::WindowId window) { window_ = window; }
  Platform::WindowId Window() const { return window_; }

  void RequestPaint() override;
  void SetCursorShape(CursorShape shape) override;
  std::wstring GetClipboardText() override;
  void SetClipboardText(std::wstring_view text) override;
  void StartNativeTimer(unsigned nativeId, unsigned elapseMs) override;
  void StopNativeTimer(unsigned nativeId) override;

 private:
  Platform::WindowId window_ = 0;
};

}  // namespace SkinUI
