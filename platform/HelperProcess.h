// A desktop helper program (zenity, kdialog) run as a child: found on PATH,
// in its own process group, standard input from /dev/null, standard error
// discarded, standard output captured up to a limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class HelperProcess {
 public:
  // Output past this many bytes is dropped, marks the output as overflowed
  // and ends the helper.
  static constexpr std::size_t kMaxOutput = 64 * 1024;

  HelperProcess() = default;
  // A helper still running is killed (its whole process group) and reaped.
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // Starts argv[0], looked up on PATH. False when it cannot be started (not
  // installed), or when this object already ran a helper.
  bool Start(const std::vector<std::string>& argv);

  // Collects output until the helper has ended, or until `limit` has passed
  // (none: no limit). True when it has ended. Call from one thread at a time;
  // Kill may be called from another thread meanwhile.
  bool Wait(std::optional<std::chrono::milliseconds> limit);
  // Ends the helper and everything it started; safe from any thread.
  void Kill();

  bool Ended() const { return ended_; }
  // The exit code, or -1 when it was ended by a signal.
  int ExitCode() const { return exitCode_; }
  const std::string& Output() const { return output_; }
  bool OutputOverflowed() const { return overflowed_; }

 private:
  bool ReadOutput();  // false once the pipe has reached its end
  bool Reap();        // true once the helper has been reaped

  pid_t pid_ = -1;
  int outputFd_ = -1;
  int processFd_ = -1;
  std::mutex reapMutex_;
  bool reaped_ = false;
  bool ended_ = false;
  int exitCode_ = -1;
  std::string output_;
  bool overflowed_ = false;
};

}  // namespace Platform
