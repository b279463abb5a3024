// The MD5 of a file that grows by appends, taken as its bytes are written, so
// that no second full read follows the last byte. Bytes it did not see
// written (a part file left by an earlier transfer, the second part of a
// multi-part download) are read from the file by CatchUp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "download/Md5.h"

class StreamDigest {
 public:
  // Bytes appended to the file, whose size before the write was `at`. They
  // are hashed when everything before them is; otherwise CatchUp reads them.
  void Written(const char* data, std::size_t size, std::int64_t at);

  // Hashes what the file at path holds beyond what is hashed already; its
  // first byte is byte `base` of the whole. A file at base 0 that is shorter
  // than what was hashed has started over and is hashed anew. False (and the
  // digest spoilt) when the file cannot be read to its end.
  bool CatchUp(const std::string& path, std::int64_t base = 0);

  // The file starts over from byte 0: nothing is hashed, no read has failed.
  void Reset();

  std::int64_t Hashed() const { return hashed_; }
  // 32 lower-case hexadecimal digits of what is hashed; "" once a read failed.
  std::string Hex() const;

 private:
  Md5 md5_;
  std::int64_t hashed_ = 0;
  bool spoilt_ = false;
};
