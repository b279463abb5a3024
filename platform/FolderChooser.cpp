/*
 * Runs a folder chooser as a helper process watched by a waiter thread, and signals its end
 * through an eventfd. Start launches zenity or, failing that, kdialog. The waiter waits for it,
 * turns its output into the result and calls Finish, which sets the flag Poll reads and makes the
 * descriptor readable. Close kills and joins any open chooser before its descriptor is closed, so
 * neither a new Start nor the destructor leaves a thread running.
 */
#include "platform/FolderChooser.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/Text.h"

namespace Platform {

FolderChooser::~FolderChooser() { Close(); }

std::vector<std::string> FolderChooser::ZenityArguments(const std::wstring& title, const std::wstring& startFolder) {
  std::vector<std::string> args{"zenity", "--file-selection", "--directory", "--title=" + WideToUtf8(title)};
  // A trailing "/" makes zenity open the folder itself rather than select it in its parent.
  if (!startFolder.empty()) {
    std::string start = WideToAnsi(startFolder);
    // For "/home/a", zenity gets "--filename=/home/a/".
    if (start.back() != '/') start += '/';
    args.push_back("--filename=" + start);
  }
  return args;
}

std::vector<std::string> FolderChooser::KdialogArguments(const std::wstring& title, const std::wstring& startFolder) {
  std::vector<std::string> args{"kdialog", "--getexistingdirectory"};
  if (!startFolder.empty()) args.push_back(WideToAnsi(startFolder));
  args.push_back("--title");
  args.push_back(WideToUtf8(title));
  return args;
}

std::optional<std::wstring> FolderChooser::FolderFromOutput(const std::string& output, int exitCode,
                                                            bool overflowed) {
  // A cancelled dialog exits with a nonzero code, and truncated output is no path; both give
  // nothing.
  if (exitCode != 0 || overflowed) return std::nullopt;
  std::string_view folder = output;
  // Only one trailing newline is removed, so "/tmp\n" yields "/tmp".
  if (folder.ends_with('\n')) folder.remove_suffix(1);
  if (folder.empty()) return std::nullopt;
  return AnsiToWide(folder);
}

bool FolderChooser::Start(const std::wstring& title, const std::wstring& startFolder) {
  // An open chooser that has not finished refuses a second Start; a finished one is closed and
  // replaced.
  if (started_ && !Poll()) return false;
  Close();
  eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd_ < 0) return false;
  started_ = true;
  // Cleared before the waiter starts, so Poll cannot report the previous chooser's end.
  finished_.store(false, std::memory_order_relaxed);
  result_.reset();

  process_ = std::make_unique<HelperProcess>();
  if (!process_->Start(ZenityArguments(title, startFolder))) {
    process_ = std::make_unique<HelperProcess>();
    if (!process_->Start(KdialogArguments(title, startFolder))) {
      process_.reset();
      Finish();
      return true;
    }
  }
  try {
    waiter_ = std::thread([this] {
      process_->Wait(std::nullopt);
      result_ = FolderFromOutput(process_->Output(), process_->ExitCode(), process_->OutputOverflowed());
      Finish();
    });
  } catch (const std::system_error&) {
    // Without a thread to wait for it the chooser cannot be followed: a cancel.
    process_.reset();
    Finish();
  }
  return true;
}

void FolderChooser::Finish() {
  finished_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  // The eventfd counter is never read, so it stays nonzero and the descriptor stays readable.
  while (::write(eventFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void FolderChooser::Close() {
  if (waiter_.joinable()) {
    process_->Kill();
    waiter_.join();
  }
  process_.reset();
  if (eventFd_ >= 0) ::close(eventFd_);
  eventFd_ = -1;
  started_ = false;
}

}  // namespace Platform
