// The multi-part downloader's probe: one HEAD that follows redirects and
// learns the final address and the length of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ProbeAnswer {
  std::string effectiveUrl;  // empty when libcurl has none
  // Set when the response code is within 200..399: the content length, -1
  // when the answer named none.
  std::optional<std::int64_t> length;
};

// False when no handle could be made, an option or the transfer failed.
bool ProbeDownload(const std::string& address, ProbeAnswer& answer);
