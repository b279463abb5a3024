/*
 * Keeps a flat list of timer records and mirrors each start and stop on the host's native timers.
 * A killed record stays in the list with its native id, so setting the same pair again reuses that
 * id. Only KillAll removes records and frees their ids.
 */
#include "ui/framework/TimerTable.h"

#include <algorithm>

namespace SkinUI {

const TimerRecord* CTimerTable::Find(const CControlUI* control, unsigned id) const {
  for (const TimerRecord& t : timers_)
    if (t.sender == control && t.id == id) return &t;
  return nullptr;
}

const TimerRecord* CTimerTable::FindRunning(unsigned nativeId) const {
  for (const TimerRecord& t : timers_)
    if (t.nativeId == nativeId && !t.killed) return &t;
  return nullptr;
}

bool CTimerTable::Set(CControlUI* control, unsigned id, unsigned elapseMs) {
  if (control == nullptr) return false;
  for (TimerRecord& t : timers_) {
    if (t.sender != control || t.id != id) continue;
    // Already running: the new period is ignored.
    if (!t.killed) return true;
    t.killed = false;
    t.elapse = elapseMs;
    if (host_) host_->StartNativeTimer(t.nativeId, elapseMs);
    return true;
  }
  // Native ids count 1..255 and wrap; one still held by another timer is skipped.
  unsigned nativeId = 0;
  for (unsigned tries = 0; tries < kMaxNativeId; ++tries) {
    // Cycles 1, 2, … 255, 1: from 255, 255 % 255 + 1 gives 1. Ids held by killed records count as
    // taken too.
    counter_ = counter_ % kMaxNativeId + 1;
    const bool taken =
        std::any_of(timers_.begin(), timers_.end(), [this](const TimerRecord& t) { return t.nativeId == counter_; });
    if (!taken) {
      nativeId = counter_;
      break;
    }
  }
  // All 255 ids are held by records, killed or not.
  if (nativeId == 0) return false;
  timers_.push_back({control, id, nativeId, elapseMs, false});
  if (host_) host_->StartNativeTimer(nativeId, elapseMs);
  return true;
}

bool CTimerTable::Kill(CControlUI* control, unsigned id) {
  for (TimerRecord& t : timers_) {
    if (t.sender != control || t.id != id) continue;
    if (!t.killed && host_) host_->StopNativeTimer(t.nativeId);
    t.killed = true;
    return true;
  }
  return false;
}

void CTimerTable::KillAll(const CControlUI* control) {
  std::erase_if(timers_, [&](const TimerRecord& t) {
    if (t.sender != control) return false;
    if (!t.killed && host_) host_->StopNativeTimer(t.nativeId);
    return true;
  });
}

}  // namespace SkinUI
