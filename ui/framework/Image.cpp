/*
 * Decodes image bytes with stb_image into a premultiplied ARGB32 cairo surface owned by a CImage,
 * whose destructor destroys it. Decode checks the dimensions from the header before decoding and
 * again afterwards, premultiplies each pixel and clears pixels equal to the mask; Solid builds a
 * single premultiplied pixel. Resampled paints the surface, scaled, onto a new surface sized for
 * another density while keeping the layout size. Layout size is the pixel size divided by the
 * density, rounded up.
 */
#include "ui/framework/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/UiScale.h"

#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace SkinUI {
namespace {

// Frees stb's pixel buffer on every return path out of Decode.
struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

CImage::CImage(cairo_surface_t* surface, bool hasAlpha, double density, int layoutWidth, int layoutHeight)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      hasAlpha_(hasAlpha),
      density_(density),
      layoutWidth_(layoutWidth),
      layoutHeight_(layoutHeight) {}

std::shared_ptr<CImage> CImage::Decode(std::span<const std::uint8_t> bytes, std::uint32_t mask, int density) {
  // stb takes an int length, so larger buffers are refused along with empty ones and densities
  // below 1.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX) || density < 1) return nullptr;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reading only the header lets oversized images be refused before any pixel memory is allocated.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPixels) return nullptr;
  // Asking for 4 channels gives RGBA for every pixel whatever the source holds; the size is
  // checked again because the load reports it anew.
  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &w, &h, &channels, 4));
  if (!rgba || w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPixels) return nullptr;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo requires a flush before its data is written directly, and mark_dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  bool hasAlpha = false;
  const stbi_uc* in = rgba.get();
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by the stride, which may be larger than the width times 4.
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x, in += 4) {
      std::uint32_t r = in[0], g = in[1], b = in[2];
      const std::uint32_t a = in[3];
      if (a != 255) {
        // Premultiplication scales each colour by alpha: red 200 at alpha 128 becomes 100; opaque
        // pixels skip it.
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
        hasAlpha = true;
      }
      std::uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
      // The mask is compared against the premultiplied value; a match becomes fully transparent.
      if (pixel == mask) {
        pixel = 0;
        hasAlpha = true;
      }
      row[x] = pixel;
    }
  }
  cairo_surface_mark_dirty(surface);
  return std::shared_ptr<CImage>(
      new CImage(surface, hasAlpha, density, (w + density - 1) / density, (h + density - 1) / density));
}

std::shared_ptr<CImage> CImage::Solid(std::uint32_t argb) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_surface_flush(surface);
  // The colour is premultiplied the same way as decoded pixels; it has alpha when alpha is not
  // 255.
  const std::uint32_t a = argb >> 24;
  const std::uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
  const std::uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
  const std::uint32_t b = (argb & 0xFF) * a / 255;
  const std::uint32_t pixel = (a << 24) | (r << 16) | (g << 8) | b;
  std::memcpy(cairo_image_surface_get_data(surface), &pixel, sizeof pixel);
  cairo_surface_mark_dirty(surface);
  return std::shared_ptr<CImage>(new CImage(surface, a != 255, 1, 1, 1));
}

std::shared_ptr<CImage> CImage::Resampled(double density) const {
  // The negated test also refuses NaN, not only zero and negative densities.
  if (!(density > 0)) return nullptr;
  // The target pixel size comes from the layout size at the new density, at least one pixel each
  // way.
  const int w = std::max(1, Platform::ToDevicePixels(layoutWidth_, density));
  const int h = std::max(1, Platform::ToDevicePixels(layoutHeight_, density));
  if (static_cast<std::int64_t>(w) * h > kMaxPixels) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, static_cast<double>(w) / width_, static_cast<double>(h) / height_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The edges keep their pixels rather than fading into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // SOURCE replaces the new surface's pixels rather than blending over its transparent start.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The layout size is carried over unchanged, so the resampled image lays out as the original
  // does.
  return std::shared_ptr<CImage>(new CImage(surface, hasAlpha_, density, layoutWidth_, layoutHeight_));
}

CImage::~CImage() { cairo_surface_destroy(surface_); }

std::uint32_t CImage::Pixel(int x, int y) const {
  // Coordinates outside the image read as 0, fully transparent.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  std::uint32_t pixel;
  std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_) + x * 4,
              sizeof pixel);
  return pixel;
}

}  // namespace SkinUI
