/*
 * Keeps two sets of queue state: Shared, behind one mutex and reached from any thread, and Local,
 * used only on the UI thread. Posting appends under the lock and writes to an eventfd so that a
 * blocked poll returns. Get alternates Take, which pulls one message in fixed priority order, with
 * Wait, which polls the eventfd and every event source until a timer or deadline. DispatchMessage
 * looks up the window's procedure under the lock and calls it after the lock is released.
 * UnregisterWindow clears a window's local state at once, but messages already posted to it stay
 * queued and dispatch to no procedure.
 */
#include "platform/MessageLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

// SetTimer clamps every period into this range, so a request of 0 or 5 ms becomes 10 ms.
constexpr unsigned kMinTimerMs = 10;
constexpr unsigned kMaxTimerMs = 0x7FFFFFFF;

// One periodic timer, identified by the pair (window, id); due is the next steady-clock time it
// fires.
struct Timer {
  WindowId window;
  std::uintptr_t id;
  std::chrono::milliseconds period;
  Clock::time_point due;
};

// The state every thread may touch, behind one lock.
struct Shared {
  std::mutex mutex;
  std::deque<Message> posted;
  std::unordered_map<WindowId, IWindowProc*> windows;
  WindowId nextId = 1;
  // A flag rather than a queued message, so several PostQuitMessage calls yield one WM_QUIT
  // carrying the last exit code.
  bool quit = false;
  int quitCode = 0;
  // Written by Wake and drained by Wait; if eventfd failed it stays -1, Wake does nothing and poll
  // ignores the entry.
  int wakeFd = -1;
};

// The state of the UI thread alone.
struct Local {
  std::deque<Message> input;
  std::vector<WindowId> paint;  // in request order
  std::vector<Timer> timers;
  std::vector<EventSource> sources;
};

Shared& TheShared() {
  // Allocated once and never deleted, so it is not destroyed during static destruction.
  static Shared* shared = [] {
    auto* s = new Shared;
    s->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return s;
  }();
  return *shared;
}

Local& TheLocal() {
  static Local local;
  return local;
}

void Wake(Shared& s) {
  if (s.wakeFd < 0) return;
  const std::uint64_t one = 1;
  // Adds 1 to the eventfd counter; several wakes before a read leave one readable state.
  [[maybe_unused]] const ssize_t n = write(s.wakeFd, &one, sizeof one);
}

IWindowProc* FindProc(WindowId window) {
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  const auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second;
}

// One retrieval pass in the documented order; nothing when the queue is empty.
// The quit request gives WM_QUIT.
std::optional<Message> Take(Clock::time_point now) {
  Local& local = TheLocal();
  // prepare runs before any queue is inspected, so events a source has already read reach input
  // and are seen in this same pass.
  for (EventSource& source : local.sources)
    if (source.prepare) source.prepare();
  Shared& s = TheShared();
  {
    std::lock_guard lock(s.mutex);
    if (!s.posted.empty()) {
      Message m = s.posted.front();
      s.posted.pop_front();
      return m;
    }
  }
  if (!local.input.empty()) {
    Message m = local.input.front();
    local.input.pop_front();
    return m;
  }
  {
    // Quit is checked only after posted and input are empty, so both drain first; clearing the
    // flag delivers it once.
    std::lock_guard lock(s.mutex);
    if (s.quit) {
      s.quit = false;
      return Message{0, WM_QUIT, static_cast<std::uintptr_t>(s.quitCode), 0};
    }
  }
  if (!local.paint.empty()) {
    const WindowId window = local.paint.front();
    local.paint.erase(local.paint.begin());
    return Message{window, WM_PAINT, 0, 0};
  }
  Timer* next = nullptr;
  // Picks the overdue timer with the earliest due time; other overdue timers wait for later
  // passes, one WM_TIMER per Take.
  for (Timer& t : local.timers)
    if (t.due <= now && (next == nullptr || t.due < next->due)) next = &t;
  if (next != nullptr) {
    // Missed periods are not made up: one WM_TIMER, then the next period.
    next->due += next->period;
    // Example: period 100 ms, due 1000, now 1350: due becomes 1100, still past, so it is reset to
    // 1450.
    if (next->due <= now) next->due = now + next->period;
    return Message{next->window, WM_TIMER, next->id, 0};
  }
  return std::nullopt;
}

// Waits until something may have arrived, a timer is due or the deadline passes.
void Wait(std::optional<Clock::time_point> deadline) {
  Local& local = TheLocal();
  Shared& s = TheShared();
  // The poll timeout is the earlier of the caller's deadline and the nearest timer; an already due
  // timer gives 0.
  std::optional<Clock::time_point> until = deadline;
  for (const Timer& t : local.timers)
    if (!until || t.due < *until) until = t.due;
  int timeoutMs = -1;
  if (until) {
    // Rounded up so poll does not return just before the due time and spin: 0.4 ms left becomes 1
    // ms. Past times clamp to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  }
  std::vector<pollfd> fds;
  fds.push_back({s.wakeFd, POLLIN, 0});
  for (const EventSource& source : local.sources) fds.push_back({source.fd, POLLIN, 0});
  // fds[0] is the eventfd, so source i sits at fds[i + 1]; with no deadline and no timer the
  // timeout is -1 and poll blocks until something is readable.
  const int ready = poll(fds.data(), fds.size(), timeoutMs);
  // On timeout or a failed poll, Get simply calls Take again.
  if (ready <= 0) return;
  if (fds[0].revents != 0) {
    std::uint64_t count;
    // Reading resets the eventfd counter so the next poll blocks again.
    [[maybe_unused]] const ssize_t n = read(s.wakeFd, &count, sizeof count);
  }
  // Sources may be removed while one of them is handled.
  const std::vector<EventSource> sources = local.sources;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (fds[i + 1].revents != 0 && sources[i].readable) sources[i].readable();
}

// True for a message, false when WM_QUIT was taken (also one posted with PostMessage), nullopt
// only after the deadline passed with nothing to take.
std::optional<bool> Get(Message& message, std::optional<Clock::time_point> deadline) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (std::optional<Message> m = Take(now)) {
      message = *m;
      return message.message != WM_QUIT;
    }
    // Checked after Take, so a message available at the deadline is still returned.
    if (deadline && now >= *deadline) return std::nullopt;
    Wait(deadline);
  }
}

}  // namespace

WindowId RegisterWindow(IWindowProc* proc) {
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  WindowId id = s.nextId++;
  // When the counter wraps from 0xFFFFFFFF to 0, 0 is skipped because it means no window.
  if (id == 0) id = s.nextId++;
  s.windows.emplace(id, proc);
  return id;
}

void UnregisterWindow(WindowId window) {
  {
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    s.windows.erase(window);
  }
  Local& local = TheLocal();
  std::erase_if(local.timers, [window](const Timer& t) { return t.window == window; });
  std::erase(local.paint, window);
  std::erase_if(local.input, [window](const Message& m) { return m.window == window; });
}

bool IsWindow(WindowId window) { return window != 0 && FindProc(window) != nullptr; }

bool PostMessage(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  Shared& s = TheShared();
  {
    std::lock_guard lock(s.mutex);
    // Window 0 is accepted without a lookup; DispatchMessage returns 0 for it.
    if (window != 0 && !s.windows.contains(window)) return false;
    s.posted.push_back({window, message, wParam, lParam});
  }
  Wake(s);
  return true;
}

void PostQuitMessage(int exitCode) {
  Shared& s = TheShared();
  {
    std::lock_guard lock(s.mutex);
    s.quit = true;
    s.quitCode = exitCode;
  }
  Wake(s);
}

void DiscardPostedMessages(WindowId window, unsigned message, const std::function<void(const Message&)>& discard) {
  std::vector<Message> taken;
  {
    Shared& s = TheShared();
    std::lock_guard lock(s.mutex);
    // Matches are collected under the lock; discard runs after unlocking, so it may post or take
    // the lock itself.
    std::erase_if(s.posted, [&](const Message& m) {
      if (m.window != window || m.message != message) return false;
      taken.push_back(m);
      return true;
    });
  }
  for (const Message& m : taken) discard(m);
}

void QueueInputMessage(const Message& message) { TheLocal().input.push_back(message); }

void RequestPaint(WindowId window) {
  Local& local = TheLocal();
  if (std::find(local.paint.begin(), local.paint.end(), window) == local.paint.end()) local.paint.push_back(window);
}

bool IsPaintRequested(WindowId window) {
  const Local& local = TheLocal();
  return std::find(local.paint.begin(), local.paint.end(), window) != local.paint.end();
}

void CancelPaint(WindowId window) { std::erase(TheLocal().paint, window); }

bool SetTimer(WindowId window, std::uintptr_t id, unsigned periodMs) {
  // Only registered windows get timers, so UnregisterWindow's cleanup reaches all of them.
  if (!IsWindow(window)) return false;
  const std::chrono::milliseconds period(std::clamp(periodMs, kMinTimerMs, kMaxTimerMs));
  const Clock::time_point due = Clock::now() + period;
  Local& local = TheLocal();
  for (Timer& t : local.timers) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.due = due;
      return true;
    }
  }
  local.timers.push_back({window, id, period, due});
  return true;
}

bool KillTimer(WindowId window, std::uintptr_t id) {
  return std::erase_if(TheLocal().timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

// Without a deadline Get never returns nullopt, so the dereference always has a value.
bool GetMessage(Message& message) { return *Get(message, std::nullopt); }

std::optional<bool> GetMessageUntil(Message& message, Clock::time_point deadline) { return Get(message, deadline); }

bool PeekMessage(Message& message) {
  if (std::optional<Message> m = Take(Clock::now())) {
    message = *m;
    return true;
  }
  return false;
}

std::intptr_t DispatchMessage(const Message& message) {
  // The lock is released before the procedure runs, so it may post, register or look up windows.
  IWindowProc* proc = FindProc(message.window);
  if (proc == nullptr) return 0;
  return proc->WindowProc(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t SendMessage(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return DispatchMessage({window, message, wParam, lParam});
}

void PumpMessages(WindowId window, std::chrono::milliseconds period) {
  const Clock::time_point start = Clock::now();
  Message msg;
  for (;;) {
    // Checked before every wait, so a window destroyed by the last dispatch ends the pump.
    if (window != 0 && !IsWindow(window)) return;
    // A deadline keeps an idle window from holding the caller up for good.
    const std::optional<bool> got = GetMessageUntil(msg, start + period);
    if (!got) return;
    if (!*got) {
      // Re-posts the quit request with its code from wParam, so the outer GetMessage loop still
      // ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessage(msg);
    // Checked after dispatch, so one long message can run past period.
    if (Clock::now() - start > period) return;
  }
}

void AddEventSource(EventSource source) { TheLocal().sources.push_back(std::move(source)); }

void RemoveEventSources() { TheLocal().sources.clear(); }

}  // namespace Platform
