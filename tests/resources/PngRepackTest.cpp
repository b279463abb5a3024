/*
 * Round-trips PNGs through Resources::RepackPng and judges each result by decoding both sides with
 * stb_image. Pictures drawn with cairo, in ARGB32 and RGB24 and at sizes down to one pixel, must
 * decode to identical RGBA bytes with the same channel count and must not grow. A 16-bit PNG
 * written with libpng must come back byte for byte, and inputs that are not whole PNGs must fail
 * with a message.
 */
#include "resources/tools/PngRepack.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// cairo's PNG stream callback appends each written chunk to the vector passed as closure and
// always reports success, so the stream never aborts.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A picture as the skin's renderer makes them: a gradient, a soft circle,
// and (in ARGB) partly transparent pixels; cairo writes RGB24 as an RGB PNG.
Bytes RenderedPng(cairo_format_t format, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
  // The gradient starts at alpha 0.2, which gives ARGB32 pictures partly transparent pixels; RGB24
  // drops the alpha.
  cairo_pattern_add_color_stop_rgba(gradient, 0, 0.4, 0.3, 0.9, 0.2);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 0.8, 0.3, 1);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_arc(cr, width / 2.0, height / 2.0, std::min(width, height) / 3.0, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.1, 0.2, 0.7, 0.6);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_destroy(cr);
  Bytes png;
  cairo_surface_write_to_png_stream(surface, Append, &png);
  cairo_surface_destroy(surface);
  return png;
}

// The pixels the product's decoder sees.
Bytes Pixels(const Bytes& png, int& channels) {
  int w = 0, h = 0;
  // Asking for 4 components makes every successful result RGBA of w*h*4 bytes, while channels
  // still receives the file's own count; a failed decode yields an empty vector.
  stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  if (!data) return {};
  Bytes pixels(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return pixels;
}

TEST(PngRepackTest, RenderedPicturesComeBackWithTheSamePixelsAndNoLarger) {
  const struct {
    cairo_format_t format;
    int width, height;
  } cases[] = {{CAIRO_FORMAT_ARGB32, 200, 200}, {CAIRO_FORMAT_RGB24, 600, 400}, {CAIRO_FORMAT_ARGB32, 37, 1},
               {CAIRO_FORMAT_RGB24, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
    const Bytes in = RenderedPng(c.format, c.width, c.height);
    Bytes out;
    std::string error;
    ASSERT_TRUE(Resources::RepackPng(in, out, error)) << error;
    int inChannels = 0, outChannels = 0;
    const Bytes before = Pixels(in, inChannels);
    // Two failed decodes would compare equal as empty vectors, so emptiness is ruled out first.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(Pixels(out, outChannels), before);
    EXPECT_EQ(outChannels, inChannels);
    EXPECT_LE(out.size(), in.size());
  }
}

TEST(PngRepackTest, OtherPngsComeBackUnchangedAndBrokenOnesAreRefused) {
  // 16 bits per channel: not what the renderer writes, so left as it is.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 5;
  image.height = 3;
  image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
  // PNG_IMAGE_SIZE counts bytes, and each 16-bit sample takes two of them, hence the halving.
  std::vector<png_uint_16> pixels(PNG_IMAGE_SIZE(image) / 2, 0x1234);
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr));
  Bytes deep(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, deep.data(), &size, 0, pixels.data(), 0, nullptr));
  deep.resize(size);
  Bytes out;
  std::string error;
  ASSERT_TRUE(Resources::RepackPng(deep, out, error)) << error;
  EXPECT_EQ(out, deep);

  const Bytes good = RenderedPng(CAIRO_FORMAT_ARGB32, 20, 20);
  const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  for (const Bytes& bad : {Bytes{}, Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, truncated}) {
    // Cleared each time so a message left by the previous input cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(Resources::RepackPng(bad, out, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
