// The UI thread's message queue and loop, with the retrieval order windows
// rely on: posted messages first, then input, then the quit request, then
// paint requests, then due timers. Posting is safe from any thread (a mutex
// and an eventfd wake the loop); everything else belongs to the UI thread.
//
// The loop knows nothing of X: the window layer adds its connection as an
// event source, whose events it turns into input messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/WindowMessages.h"

namespace Platform {

// A window, as the loop and the window layer know it; 0 is none.
using WindowId = std::uint32_t;

struct Message {
  WindowId window = 0;
  unsigned message = WM_NULL;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

class IWindowProc {
 public:
  virtual ~IWindowProc() = default;
  virtual std::intptr_t WindowProc(WindowId window, unsigned message, std::uintptr_t wParam,
                                   std::intptr_t lParam) = 0;
};

// Registers a window's procedure under a new id; the window layer does this.
WindowId RegisterWindow(IWindowProc* proc);
// Forgets the window: its timers, paint request and queued input go with it.
// Messages posted to it are dropped when they come up.
void UnregisterWindow(WindowId window);
bool IsWindow(WindowId window);

// From any thread. False when the window is gone (nothing is queued then).
bool PostMessage(WindowId window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// Asks the loop to end with the exit code: GetMessage returns false once
// nothing is posted and no input is waiting. From any thread.
void PostQuitMessage(int exitCode);
// Removes the messages of this number posted to the window and hands each to
// `discard` (so that whatever their parameters own can be released).
void DiscardPostedMessages(WindowId window, unsigned message, const std::function<void(const Message&)>& discard);

// Input from the window layer, queued behind what is already waiting.
void QueueInputMessage(const Message& message);
// The window wants a WM_PAINT; several requests make one message.
void RequestPaint(WindowId window);
bool IsPaintRequested(WindowId window);
// Takes the request back (the window is painted right away instead).
void CancelPaint(WindowId window);

// Timers: a WM_TIMER with the id comes every period (at least 10 ms, at most
// 0x7FFFFFFF ms) while the window lives. Setting an id again restarts it with
// the new period.
bool SetTimer(WindowId window, std::uintptr_t id, unsigned periodMs);
bool KillTimer(WindowId window, std::uintptr_t id);

// Waits for the next message; false (with WM_QUIT in `message`) when the quit
// request comes up.
bool GetMessage(Message& message);
// The same, but gives up at the deadline: nothing in `message` then.
std::optional<bool> GetMessageUntil(Message& message, std::chrono::steady_clock::time_point deadline);
// Takes the next message without waiting; false when there is none.
bool PeekMessage(Message& message);
// Hands the message to its window's procedure; 0 for a gone window.
std::intptr_t DispatchMessage(const Message& message);
// Calls the window's procedure at once (UI thread).
std::intptr_t SendMessage(WindowId window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// Dispatches the thread's messages for about `period` (checked after each
// message, and never longer than `period` when none comes); stops at once
// when `window` (if not 0) is gone or the quit request comes up, which is
// then posted again for the outer loop.
void PumpMessages(WindowId window, std::chrono::milliseconds period = std::chrono::milliseconds(100));

// An event source besides the posted messages, such as the X connection.
struct EventSource {
  int fd = -1;
  // Before the loop waits: flush output and queue events already read.
  std::function<void()> prepare;
  // The descriptor is readable.
  std::function<void()> readable;
};
void AddEventSource(EventSource source);
void RemoveEventSources();

}  // namespace Platform
