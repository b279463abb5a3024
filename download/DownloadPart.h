// One byte range of a multi-part download and its part file.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class StreamDigest;

// A one-way signal between threads: opened once, waited for with a limit.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct DownloadPartNode {
  FILE* file = nullptr;      // the part file, open for append
  std::int64_t start = 0;    // offset in the whole file of the next byte to fetch
  std::int64_t end = -1;     // offset of the range's last byte (inclusive)
  CURL* curl = nullptr;      // reused across the range's retries
  std::string url;
  std::string partPath;
  int status = -1;           // -1 to fetch, 0 complete, -2 part file unusable, else the last libcurl result
  std::atomic<std::int64_t> received{0};  // bytes of the range present, part file included
  std::int64_t offset = 0;   // the range's first byte in the whole file
  // The first range took the whole file from a server that ignores ranges:
  // its part file is the file, the other ranges are not needed.
  std::atomic<bool> wholeFile{false};
  // The whole file's digest, taken as the first range's bytes are written;
  // null for the other ranges and when no digest is expected.
  StreamDigest* digest = nullptr;
  // Opened when the range's first answer has been judged or its first
  // transfer has ended: the next range starts then.
  Gate answered;

  // The answer being received, judged by the range writer before its first byte.
  std::int64_t fileLength = 0;
  std::string contentRange;
  bool encodedAnswer = false;
  bool answerChecked = false;
  int rejection = 0;  // the libcurl result a refused answer ends the transfer with; 0 while none is refused
};
