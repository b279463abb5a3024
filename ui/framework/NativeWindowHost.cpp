/*
 * Forwards the manager's paint, pointer-shape, clipboard and timer requests to the platform window
 * it was attached to, passing timer ids and intervals through unchanged.
 */
#include "ui/framework/NativeWindowHost.h"

#include "platform/Window.h"

namespace SkinUI {

void CNativeWindowHost::RequestPaint() { Platform::InvalidateWindow(window_); }

void CNativeWindowHost::SetCursorShape(CursorShape shape) {
  // Shapes other than Hand and IBeam fall back to the arrow.
  Platform::PointerShape pointer = Platform::PointerShape::Arrow;
  if (shape == CursorShape::Hand) pointer = Platform::PointerShape::Hand;
  if (shape == CursorShape::IBeam) pointer = Platform::PointerShape::IBeam;
  Platform::SetWindowCursor(window_, pointer);
}

std::wstring CNativeWindowHost::GetClipboardText() { return Platform::GetClipboardText(); }

void CNativeWindowHost::SetClipboardText(std::wstring_view text) { Platform::SetClipboardText(text); }

void CNativeWindowHost::StartNativeTimer(unsigned nativeId, unsigned elapseMs) {
  Platform::SetTimer(window_, nativeId, elapseMs);
}

void CNativeWindowHost::StopNativeTimer(unsigned nativeId) { Platform::KillTimer(window_, nativeId); }

}  // namespace SkinUI
