// The queue of asynchronous notifications: records wait here until the
// window's loop delivers them on the UI thread. Push may be called from any
// thread; everything else belongs to the UI thread.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "ui/framework/Notify.h"

namespace SkinUI {

class CNotifyQueue {
 public:
  // Called once each time the queue goes from empty to not empty, on the
  // pushing thread and outside the lock, so it must be safe to call from any
  // thread (the window posts itself a message).
  void SetWakeup(std::function<void()> wakeup);
  // Queues a copy of the record. Without repeats a queued record of the same
  // sender and type is updated in place instead.
  void Push(const NotifyMsg& msg, bool enableRepeat);
  // Takes the oldest record; false when the queue is empty.
  bool Pop(NotifyMsg& out);
  std::size_t Size() const;
  // Drops every record the control sent (it is being destroyed).
  void RemoveSender(const CControlUI* sender);

 private:
  mutable std::mutex mutex_;
  std::deque<NotifyMsg> queue_;
  std::function<void()> wakeup_;
};

}  // namespace SkinUI
