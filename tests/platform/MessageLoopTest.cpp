// The UI thread's message loop without a display: posting from threads,
// the retrieval order, timers, nested loops and the quit request.
#include "platform/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Records every dispatched message, then runs the optional hook, which tests use to react or to
// quit.
struct Recorder : IWindowProc {
  std::vector<Message> seen;
  std::function<void(const Message&)> onMessage;
  std::intptr_t WindowProc(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    seen.push_back({window, message, wParam, lParam});
    if (onMessage) onMessage(seen.back());
    return 0;
  }
};

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { window_ = RegisterWindow(&proc_); }
  void TearDown() override {
    UnregisterWindow(window_);
    // Nothing may be left for the next test.
    Message m;
    // PeekMessage removes what it returns, so this drains the queue. Otherwise a leftover message,
    // even a quit, would reach the next test.
    while (PeekMessage(m)) {
    }
  }
  // Dispatches until the quit request; returns its exit code.
  int RunUntilQuit() {
    Message m;
    while (GetMessage(m)) DispatchMessage(m);
    return static_cast<int>(m.wParam);
  }

  Recorder proc_;
  WindowId window_ = 0;
};

TEST_F(MessageLoopTest, MessagesPostedFromManyThreadsArriveOnceEachInTheirOrder) {
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      // wParam carries the thread index and lParam a per-thread counter, so each thread's messages
      // must arrive as 0, 1, 2 and so on.
      for (int i = 0; i < kEach; ++i) PostMessage(window_, WM_USER + 1000, static_cast<std::uintptr_t>(t), i);
    });
  int last[kThreads] = {-1, -1, -1, -1};
  int received = 0;
  proc_.onMessage = [&](const Message& m) {
    EXPECT_EQ(m.lParam, last[m.wParam] + 1);
    last[m.wParam] = static_cast<int>(m.lParam);
    // The quit is posted after the 8000th message, so the threads are joined only after everything
    // has arrived.
    if (++received == kThreads * kEach) PostQuitMessage(7);
  };
  EXPECT_EQ(RunUntilQuit(), 7);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(received, kThreads * kEach);
}

TEST_F(MessageLoopTest, PostedComeBeforeInputBeforeQuitBeforePaintBeforeTimers) {
  SetTimer(window_, 5, 10);
  std::this_thread::sleep_for(20ms);  // lets the timer fall due; the order is what is tested
  RequestPaint(window_);
  RequestPaint(window_);
  PostQuitMessage(3);
  QueueInputMessage({window_, WM_MOUSEMOVE, 0, 0});
  PostMessage(window_, WM_USER + 1);
  Message m;
  std::vector<unsigned> order;
  for (int i = 0; i < 5 && PeekMessage(m); ++i) order.push_back(m.message);
  // Five peeks return five kinds. The two paint requests must therefore come out as one WM_PAINT,
  // otherwise WM_TIMER would be cut off. The quit comes before paint even though it was posted
  // after.
  EXPECT_EQ(order, (std::vector<unsigned>{WM_USER + 1, WM_MOUSEMOVE, WM_QUIT, WM_PAINT, WM_TIMER}));
  KillTimer(window_, 5);
}

TEST_F(MessageLoopTest, TimersComeEveryPeriodAndRestartWhenSetAgain) {
  int ticks = 0;
  proc_.onMessage = [&](const Message& m) {
    if (m.message != WM_TIMER) return;
    EXPECT_EQ(m.wParam, 42u);
    if (++ticks == 3) {
      KillTimer(window_, 42);
      PostQuitMessage(0);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  SetTimer(window_, 42, 5000);
  // Three ticks well inside 4 s are possible only with the 20 ms period, not the 5000 ms one.
  SetTimer(window_, 42, 20);  // the same id again: the new period counts
  RunUntilQuit();
  EXPECT_EQ(ticks, 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  // False because the handler already killed this timer.
  EXPECT_FALSE(KillTimer(window_, 42));
}

TEST_F(MessageLoopTest, AQuitInANestedLoopEndsItAndIsPostedAgainForTheOuterLoop) {
  bool innerEnded = false;
  proc_.onMessage = [&](const Message& m) {
    if (m.message != WM_USER + 1) return;
    // A dialog's loop inside a handler.
    PostQuitMessage(9);
    Message inner;
    while (GetMessage(inner)) DispatchMessage(inner);
    innerEnded = true;
    // The inner GetMessage consumed the quit, so it is posted again with the same code, and the
    // outer loop then ends with 9.
    PostQuitMessage(static_cast<int>(inner.wParam));
  };
  PostMessage(window_, WM_USER + 1);
  EXPECT_EQ(RunUntilQuit(), 9);
  EXPECT_TRUE(innerEnded);
}

TEST_F(MessageLoopTest, PumpMessagesStopsAtTheQuitRequestAndLeavesItPosted) {
  PostMessage(window_, WM_USER + 2);
  PostQuitMessage(4);
  // Only the message posted before the quit is dispatched. The quit stays queued for the next
  // retrieval.
  PumpMessages(0);
  ASSERT_EQ(proc_.seen.size(), 1u);
  Message m;
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 4u);
}

TEST_F(MessageLoopTest, PumpMessagesOnAnIdleQueueReturnsAfterItsPeriod) {
  const auto start = std::chrono::steady_clock::now();
  PumpMessages(window_, 100ms);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 5s);
}

TEST_F(MessageLoopTest, MessagesForAGoneWindowAreDroppedAndTheirParametersCanBeReleased) {
  Recorder other;
  const WindowId gone = RegisterWindow(&other);
  auto* record = new int(5);
  PostMessage(gone, WM_USER + 1000, 0, reinterpret_cast<std::intptr_t>(record));
  PostMessage(gone, WM_USER + 3);
  int released = 0;
  // Only the WM_USER + 1000 message matches, so released is 1 and the heap int is freed. The
  // WM_USER + 3 message is not passed to the callback.
  DiscardPostedMessages(gone, WM_USER + 1000, [&](const Message& m) {
    delete reinterpret_cast<int*>(m.lParam);
    ++released;
  });
  EXPECT_EQ(released, 1);
  UnregisterWindow(gone);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(PostMessage(gone, WM_USER + 4));
  Message m;
  while (PeekMessage(m)) DispatchMessage(m);
  // The WM_USER + 3 message was still queued, but it is not delivered once its window is
  // unregistered.
  EXPECT_TRUE(other.seen.empty());
}

}  // namespace
