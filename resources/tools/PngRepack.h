// Re-encodes a rendered PNG losslessly for the skin archive: rows unfiltered,
// deflated at zlib's highest level. The renderer's adaptive filters make
// bigger files of our flat, smooth pictures; smaller files are less for the
// skin's LZMA to decode at start-up, and unfiltered rows decode faster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Resources {

// 8-bit, non-interlaced grey, grey+alpha, RGB and RGBA images without a
// transparent colour key are re-encoded;
// any other valid PNG comes back unchanged. The result is decoded again and
// compared row by row with the input before it is returned. False, with
// `error`, when the input is not a readable PNG.
bool RepackPng(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace Resources
