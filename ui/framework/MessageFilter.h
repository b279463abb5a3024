// A window's message filters see every message before the window handles it.
#pragma once

#include <cstdint>

namespace SkinUI {

class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  // Sets `handled` to keep the message from everyone after it.
  virtual std::intptr_t MessageHandler(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                       bool& handled) = 0;
};

}  // namespace SkinUI
