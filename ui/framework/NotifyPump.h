// Routes a window's notifications to handlers by type. The installer's
// windows register none (their maps are empty); the type exists so a window
// can add handlers without growing its Notify.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "ui/framework/Notify.h"

namespace SkinUI {

class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;

  void AddNotifyHandler(const std::wstring& type, std::function<void(NotifyMsg&)> handler) {
    handlers_[type] = std::move(handler);
  }
  // True when a handler took the notification.
  bool NotifyPump(NotifyMsg& msg) {
    const auto it = handlers_.find(msg.type);
    if (it == handlers_.end()) return false;
    it->second(msg);
    return true;
  }

 private:
  std::unordered_map<std::wstring, std::function<void(NotifyMsg&)>> handlers_;
};

}  // namespace SkinUI
