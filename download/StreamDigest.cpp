#include "download/StreamDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

void StreamDigest::Written(const char* data, std::size_t size, std::int64_t at) {
  if (at != hashed_ || spoilt_) return;
  md5_.Update(data, size);
  hashed_ += static_cast<std::int64_t>(size);
}

bool StreamDigest::CatchUp(const std::string& path, std::int64_t base) {
  if (spoilt_) return false;
  // Non-blocking: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    spoilt_ = true;
    return false;
  }
  if (base == 0 && st.st_size < hashed_) Reset();
  if (hashed_ < base || hashed_ > base + st.st_size) {
    ::close(fd);
    spoilt_ = true;  // bytes before this file's are missing, or it lost some that were hashed
    return false;
  }
  // Large reads: hashing a part file should cost no more than reading it.
  constexpr std::size_t kBlock = 256 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const ssize_t n = ::pread(fd, block.get(), kBlock, hashed_ - base);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) spoilt_ = true;
    if (n <= 0) break;
    md5_.Update(block.get(), static_cast<std::size_t>(n));
    hashed_ += n;
  }
  ::close(fd);
  return !spoilt_;
}

void StreamDigest::Reset() {
  md5_ = Md5();
  hashed_ = 0;
  spoilt_ = false;
}

std::string StreamDigest::Hex() const {
  if (spoilt_) return "";
  Md5 copy = md5_;
  return copy.FinishHex();
}
