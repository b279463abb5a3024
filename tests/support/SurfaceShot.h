// What a cairo image surface shows, as a screenshot of the X server would
// give it: to set an off-screen render beside the screen.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "tests/support/TestDisplay.h"

namespace TestSupport {

inline Screenshot ShotOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Screenshot shot;
  shot.width = cairo_image_surface_get_width(surface);
  shot.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  shot.pixels.reserve(static_cast<std::size_t>(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      shot.pixels.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF);
  return shot;
}

}  // namespace TestSupport
