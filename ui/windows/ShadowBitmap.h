// The drop shadow of a window as a bitmap: computed from the window's outline
// (a soft edge around a solid core, with the window's own area cut out), or
// drawn from a shadow image as a nine-grid around the window.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/WindowRegion.h"
#include "ui/framework/Geometry.h"

namespace SkinUI {
class CImage;
}

// The shadow's parameters; each setter refuses a value outside its range and
// then keeps the old one.
class ShadowSettings {
 public:
  static constexpr int kMaxSize = 20;       // size: -20 ... 20
  static constexpr int kMaxSharpness = 20;  // sharpness: 0 ... 20
  static constexpr int kMaxDarkness = 255;  // darkness: 0 ... 255
  static constexpr int kMaxOffset = 20;     // offsets: -20 ... 20

  int Size() const { return size_; }
  int Sharpness() const { return sharpness_; }
  int Darkness() const { return darkness_; }
  int XOffset() const { return xOffset_; }
  int YOffset() const { return yOffset_; }
  // Red in the lowest byte, then green, then blue; the top byte is not used.
  std::uint32_t Color() const { return color_; }

  bool SetSize(int size);
  bool SetSharpness(int sharpness);
  bool SetDarkness(int darkness);
  bool SetPosition(int x, int y);
  bool SetColor(std::uint32_t color);

  // The settings for a window drawn at the scale: size, sharpness and offsets
  // multiplied (beyond their ranges where the scale takes them), darkness and
  // colour as they are.
  ShadowSettings Scaled(double scale) const;

 private:
  int size_ = 0;
  int sharpness_ = 5;
  int darkness_ = 150;
  int xOffset_ = 5;
  int yOffset_ = 5;
  std::uint32_t color_ = 0;
};

struct ShadowBitmap {
  // Bitmaps above this many pixels are not made (the result is empty).
  static constexpr std::int64_t kMaxPixels = 1ll << 26;

  int width = 0;
  int height = 0;
  // Where the bitmap's top-left corner goes, relative to the owner's top-left.
  SkinUI::Point origin;
  // Premultiplied ARGB32 (0xAARRGGBB) rows, top-down, 4 * width bytes each:
  // the layout of a cairo ARGB32 image surface.
  std::vector<std::uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // A cairo surface over the pixels, valid while they are neither freed nor
  // resized; null for an empty bitmap.
  cairo_surface_t* CreateSurface();
};

// The shadow of an owner of the given size whose outline is one span per
// owner row (fewer rows, or empty spans, count as outside the owner: without
// a region nothing is inside and the shadow is fully transparent).
ShadowBitmap ComputeShadow(SkinUI::Size owner, std::span<const Platform::RowSpan> outline,
                           const ShadowSettings& settings);

// The shadow drawn from an image: the image as a nine-grid over the owner
// grown by `corner`, with margins corner + holeOffset and the centre left out.
// The owner's size and the margins are layout units; the bitmap has the
// scale's device pixels.
ShadowBitmap DrawImageShadow(SkinUI::Size owner, const SkinUI::CImage& image, const SkinUI::Rect& corner,
                             const SkinUI::Rect& holeOffset, double scale = 1);
