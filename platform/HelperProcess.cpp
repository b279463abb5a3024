/*
 * Runs a helper program through posix_spawnp with its output on a nonblocking pipe. Wait
 * alternates between draining that pipe and trying a nonblocking reap, polling the pipe and, where
 * the kernel offers one, a process descriptor; a helper that fills the pipe therefore never
 * stalls. Reap and Kill share a mutex, so a kill from another thread never signals an id that has
 * already been reaped.
 */
#include "platform/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace Platform {
namespace {

// Without a process descriptor the wait looks at the helper this often.
constexpr int kExitCheckIntervalMs = 50;

void CloseDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// pidfd_open gives a descriptor that becomes readable when the process exits; where the call is
// missing or fails, -1 makes Wait fall back to periodic checks.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return static_cast<int>(fd);
#else
  (void)pid;
#endif
  return -1;
}

}  // namespace

HelperProcess::~HelperProcess() {
  if (pid_ > 0 && !reaped_) {
    Kill();
    Wait(std::nullopt);
  }
  CloseDescriptor(outputFd_);
  CloseDescriptor(processFd_);
}

bool HelperProcess::Start(const std::vector<std::string>& argv) {
  // pid_ stays set once a helper has started, so each object runs at most one.
  if (pid_ != -1 || argv.empty()) return false;
  int ends[2];
  // The write end still reaches the child as standard output, because dup2 clears close-on-exec on
  // the copy it makes.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Its own process group, so that killing it also ends what it started; no
  // blocked signals and default handlers, whatever the starting thread had.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // SIGKILL and SIGSTOP cannot be given handlers, so they are left out of the set reset to
  // default.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int r = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (r != 0) {
    ::close(ends[0]);
    return false;
  }
  pid_ = pid;
  outputFd_ = ends[0];
  ::fcntl(outputFd_, F_SETFL, ::fcntl(outputFd_, F_GETFL) | O_NONBLOCK);
  processFd_ = OpenProcessDescriptor(pid_);
  return true;
}

bool HelperProcess::ReadOutput() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
    if (n > 0) {
      // Bytes beyond the 64 KiB limit are still read and dropped, which keeps the pipe drained
      // while the helper is being killed.
      const std::size_t room = kMaxOutput - output_.size();
      const std::size_t take = std::min(room, static_cast<std::size_t>(n));
      output_.append(buffer, take);
      if (take < static_cast<std::size_t>(n) && !overflowed_) {
        // Nothing this long is an answer; a helper that keeps talking is ended.
        overflowed_ = true;
        Kill();
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

bool HelperProcess::Reap() {
  std::lock_guard lock(reapMutex_);
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  reaped_ = true;
  ended_ = true;
  // A helper ended by a signal, Kill's included, gets -1.
  exitCode_ = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return true;
}

void HelperProcess::Kill() {
  std::lock_guard lock(reapMutex_);
  // Until it is reaped its id cannot belong to another process.
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

bool HelperProcess::Wait(std::optional<std::chrono::milliseconds> limit) {
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    if (outputFd_ >= 0 && !ReadOutput()) CloseDescriptor(outputFd_);
    if (Reap()) {
      // What it wrote before it ended is in the pipe; whatever it started may
      // keep the pipe open, so nothing more is waited for.
      if (outputFd_ >= 0) ReadOutput();
      CloseDescriptor(outputFd_);
      return true;
    }
    int timeout = -1;
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(std::min<long long>(left.count(), 60000));
    }
    // Without a process descriptor only the reap attempt notices the exit, so each poll lasts at
    // most 50 ms; a 2-second limit gives about 40 rounds.
    if (processFd_ < 0 && (timeout < 0 || timeout > kExitCheckIntervalMs)) timeout = kExitCheckIntervalMs;
    pollfd fds[2];
    nfds_t count = 0;
    if (outputFd_ >= 0) fds[count++] = {outputFd_, POLLIN, 0};
    if (processFd_ >= 0) fds[count++] = {processFd_, POLLIN, 0};
    ::poll(fds, count, timeout);
  }
}

}  // namespace Platform
