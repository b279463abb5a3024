// Runs the UI thread's message loop until a condition holds, with a deadline.
#pragma once

#include <chrono>
#include <functional>

#include "platform/MessageLoop.h"

namespace TestSupport {

inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return false;
    Platform::Message m;
    const std::optional<bool> got =
        Platform::GetMessageUntil(m, std::min(deadline, now + std::chrono::milliseconds(20)));
    if (got && *got) Platform::DispatchMessage(m);
    if (got && !*got) Platform::PostQuitMessage(static_cast<int>(m.wParam));
  }
  return true;
}

// Handles everything that has arrived so far, X events included: events the
// server sent before this call are read before the posted marker comes up.
inline void Settle() {
  constexpr std::uintptr_t kMarker = 0x5E771E;
  Platform::PostMessage(0, Platform::WM_NULL, kMarker);
  Platform::Message m;
  while (Platform::GetMessage(m)) {
    if (m.window == 0 && m.message == Platform::WM_NULL && m.wParam == kMarker) return;
    Platform::DispatchMessage(m);
  }
  Platform::PostQuitMessage(static_cast<int>(m.wParam));
}

}  // namespace TestSupport
