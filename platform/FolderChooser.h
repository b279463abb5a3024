// The folder chooser: zenity's directory selection, else kdialog's. The user
// interface keeps running while it is open: Start returns at once, a
// descriptor becomes readable when the chooser has finished, and Poll says
// whether it has. Without either tool installed the choice is a cancel.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/HelperProcess.h"

namespace Platform {

class FolderChooser {
 public:
  FolderChooser() = default;
  // A chooser still open is closed (its program killed); no result is kept.
  ~FolderChooser();
  FolderChooser(const FolderChooser&) = delete;
  FolderChooser& operator=(const FolderChooser&) = delete;

  // Opens the chooser; false when one is already open. When no chooser
  // program can be started it has finished at once, with a cancel.
  bool Start(const std::wstring& title, const std::wstring& startFolder);
  // Readable (and staying so) once the chooser has finished; -1 before Start.
  int Descriptor() const { return eventFd_; }
  // True once the chooser has finished.
  bool Poll() const { return finished_.load(std::memory_order_acquire); }
  // The chosen folder, or nothing for a cancel (or while it is still open).
  const std::optional<std::wstring>& Result() const { return result_; }

  // The programs' arguments, in the order they are tried.
  static std::vector<std::string> ZenityArguments(const std::wstring& title, const std::wstring& startFolder);
  static std::vector<std::string> KdialogArguments(const std::wstring& title, const std::wstring& startFolder);
  // The folder a chooser's output and exit code stand for: the output less its
  // trailing newline; empty output or a failure is a cancel.
  static std::optional<std::wstring> FolderFromOutput(const std::string& output, int exitCode, bool overflowed);

 private:
  void Finish();
  void Close();

  std::unique_ptr<HelperProcess> process_;
  std::thread waiter_;
  int eventFd_ = -1;
  std::atomic<bool> finished_{false};
  std::optional<std::wstring> result_;
  bool started_ = false;
};

}  // namespace Platform
