// Keeps a second installer from running beside the first: one named lock,
// held from the start of the entry point until it returns.
#pragma once

#include <string>

#include "platform/InstanceLock.h"

class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(std::wstring baseName)
      : baseName_(std::move(baseName)), lock_(kPrefix + baseName_) {}

  // True when this process holds the lock now; false when another installer
  // holds it or it cannot be made.
  bool Acquire() { return lock_.Acquire(); }
  void Release() { lock_.Release(); }
  bool Held() const { return lock_.Held(); }

 private:
  static constexpr wchar_t kPrefix[] = L"D1A547DB89C0BC61_";

  std::wstring baseName_;
  Platform::InstanceLock lock_;
};
