// Waiting on a condition with a deadline, never on luck.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

namespace TestSupport {

// Polls the condition until it holds or the limit has passed.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs work on a helper thread; a run that outlasts the limit is a hang, and
// the test program ends at once rather than waiting for the test's time-out.
inline void FinishesWithin(std::chrono::seconds limit, const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::cerr << "hang: the work did not finish within " << limit.count() << " s\n";
    std::_Exit(EXIT_FAILURE);
  }
  thread.join();
  done.get();
}

}  // namespace TestSupport
