// Steps of a test that run inside whatever message loop is running, a
// dialog's modal loop included: each step is tried on a timer until it says
// it is done, then the next one follows. A step that is not done within its
// limit fails the script, which then asks every loop to end.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "platform/MessageLoop.h"

namespace TestSupport {

class UiScript : private Platform::IWindowProc {
 public:
  static constexpr int kFailedExitCode = 99;

  UiScript() : id_(Platform::RegisterWindow(this)) {}
  ~UiScript() override { Platform::UnregisterWindow(id_); }
  UiScript(const UiScript&) = delete;
  UiScript& operator=(const UiScript&) = delete;

  // Adds a step: tried every 20 ms until it returns true.
  UiScript& Then(std::string what, std::function<bool()> step,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    steps_.push_back({std::move(what), std::move(step), limit, false});
    return *this;
  }
  // Adds an action that runs once; it leaves the queue before it runs, so an
  // action that runs a loop of its own (opens a dialog) lets the next steps go on.
  UiScript& Do(std::string what, std::function<void()> action) {
    steps_.push_back({std::move(what), [action] {
                        action();
                        return true;
                      },
                      std::chrono::milliseconds(0), true});
    return *this;
  }
  void Start() {
    stepStarted_ = std::chrono::steady_clock::now();
    Platform::SetTimer(id_, 1, 20);
  }
  bool Done() const { return steps_.empty() && failure_.empty(); }
  // The step that did not come true in time, or empty.
  const std::string& Failure() const { return failure_; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> run;
    std::chrono::milliseconds limit;
    bool once = false;
  };

  std::intptr_t WindowProc(Platform::WindowId, unsigned message, std::uintptr_t, std::intptr_t) override {
    if (message != Platform::WM_TIMER || steps_.empty() || running_) return 0;
    if (steps_.front().once) {
      Step action = steps_.front();
      steps_.pop_front();
      stepStarted_ = std::chrono::steady_clock::now();
      action.run();
      return 0;
    }
    running_ = true;
    Step step = steps_.front();
    const bool done = step.run();
    running_ = false;
    if (done) {
      steps_.pop_front();
      stepStarted_ = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - stepStarted_ > step.limit) {
      failure_ = step.what;
      steps_.clear();
      Platform::PostQuitMessage(kFailedExitCode);
    }
    if (steps_.empty()) Platform::KillTimer(id_, 1);
    return 0;
  }

  Platform::WindowId id_;
  std::deque<Step> steps_;
  std::chrono::steady_clock::time_point stepStarted_;
  std::string failure_;
  bool running_ = false;
};

}  // namespace TestSupport
