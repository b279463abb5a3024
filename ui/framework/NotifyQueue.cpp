/*
 * Holds notifications behind one mutex, so pushes from any thread and pops on the UI thread see a
 * consistent deque; records leave oldest first.
 */
#include "ui/framework/NotifyQueue.h"

#include <algorithm>

namespace SkinUI {

void CNotifyQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex_);
  wakeup_ = std::move(wakeup);
}

void CNotifyQueue::Push(const NotifyMsg& msg, bool enableRepeat) {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(mutex_);
    // A coalesced record keeps its place in the queue, and the return skips the wakeup because the
    // queue is already non-empty.
    if (!enableRepeat) {
      for (NotifyMsg& queued : queue_) {
        if (queued.sender == msg.sender && queued.type == msg.type) {
          queued = msg;
          return;
        }
      }
    }
    if (queue_.empty()) wakeup = wakeup_;
    queue_.push_back(msg);
  }
  // The wakeup is copied under the lock and called after it, so the callback can use the queue
  // without deadlocking.
  if (wakeup) wakeup();
}

bool CNotifyQueue::Pop(NotifyMsg& out) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

std::size_t CNotifyQueue::Size() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void CNotifyQueue::RemoveSender(const CControlUI* sender) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [sender](const NotifyMsg& m) { return m.sender == sender; });
}

}  // namespace SkinUI
