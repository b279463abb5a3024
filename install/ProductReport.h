// What the package installer tells about the product it installed, gathered
// from its events: where the product went, how it is started, and the delays
// of the finish page. The window and the silent mode keep one each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "install/InstallEventQueue.h"

namespace Utils {
class InstallRecord;
}

struct ProductReport {
  // Startup styles.
  static constexpr int kNonStartup = 0, kAutoStartup = 1, kUserStartup = 2;

  std::wstring programPath;
  std::wstring startAddress;
  int startupStyle = kNonStartup;
  std::uint32_t topShowDelayMs = 3000;
  std::uint32_t finishCloseDelayMs = 4294967295u;

  // Takes a report event (3000-3005, 3007, 3008): the install folder and the
  // uninstall entry go to the record, the rest here. False for other events.
  bool Take(const InstallEventRecord& event, Utils::InstallRecord& record);
};

// Starts the product: its start address, when it has one, through the
// desktop, then its program, when that exists; `beforeProgram` runs just
// before the program starts.
void LaunchProduct(const ProductReport& report, const std::function<void()>& beforeProgram = {});
