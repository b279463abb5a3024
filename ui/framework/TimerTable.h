// The timers of one window: a record per (control, id) pair, each with its
// own native timer id from a counter that wraps at 255.
#pragma once

#include <vector>

namespace SkinUI {

class CControlUI;

// The native side of timers: the window starts and stops one native timer
// per (control, id) pair and calls CWindowManager::OnNativeTimer when it fires.
class ITimerHost {
 public:
  virtual ~ITimerHost() = default;
  virtual void StartNativeTimer(unsigned nativeId, unsigned elapseMs) = 0;
  virtual void StopNativeTimer(unsigned nativeId) = 0;
};

struct TimerRecord {
  CControlUI* sender;
  unsigned id;        // the control's own timer id
  unsigned nativeId;  // 1..255, unique among running timers
  unsigned elapse;    // period in ms
  bool killed;
};

class CTimerTable {
 public:
  static constexpr unsigned kMaxNativeId = 255;

  void SetHost(ITimerHost* host) { host_ = host; }
  // Setting a running pair keeps its period; a killed pair starts again with
  // the new period. False when every native id is held.
  bool Set(CControlUI* control, unsigned id, unsigned elapseMs);
  // Stops the pair's native timer and marks its record killed; false for an unknown pair.
  bool Kill(CControlUI* control, unsigned id);
  // Stops and forgets every timer of the control.
  void KillAll(const CControlUI* control);
  const std::vector<TimerRecord>& Records() const { return timers_; }
  const TimerRecord* Find(const CControlUI* control, unsigned id) const;
  // The running timer with this native id, or null.
  const TimerRecord* FindRunning(unsigned nativeId) const;

 private:
  ITimerHost* host_ = nullptr;
  std::vector<TimerRecord> timers_;
  unsigned counter_ = 0;
};

}  // namespace SkinUI
