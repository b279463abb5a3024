// A decoded image ready for drawing: a cairo image surface in premultiplied
// ARGB32, top-down, with its density: pixels per layout unit (2 for an image
// made for screens of twice the density). Drawing sizes, sources and
// nine-grid margins are in layout units; Width and Height count pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>

namespace SkinUI {

class CImage {
 public:
  // Images above this many pixels are refused rather than decoded.
  static constexpr std::int64_t kMaxPixels = 16ll << 20;

  // Decodes PNG, JPEG, BMP, GIF, PSD, TGA, PIC or PNM bytes. Pixels whose
  // premultiplied value equals `mask` become transparent (0 masks nothing
  // that is not already fully transparent). Null when undecodable.
  static std::shared_ptr<CImage> Decode(std::span<const std::uint8_t> bytes, std::uint32_t mask, int density = 1);
  // A one-pixel image of the colour (0xAARRGGBB), for stretching.
  static std::shared_ptr<CImage> Solid(std::uint32_t argb);

  // The same picture at another density, resampled once (a box filter where
  // it shrinks), so that a screen of that scale draws it pixel for pixel and
  // every repaint gives the same pixels. Null when it cannot be made.
  std::shared_ptr<CImage> Resampled(double density) const;

  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  double Density() const { return density_; }
  // The size in layout units.
  int LayoutWidth() const { return layoutWidth_; }
  int LayoutHeight() const { return layoutHeight_; }
  bool HasAlpha() const { return hasAlpha_; }
  cairo_surface_t* Surface() const { return surface_; }
  // The premultiplied pixel at (x, y), 0xAARRGGBB.
  std::uint32_t Pixel(int x, int y) const;

 private:
  CImage(cairo_surface_t* surface, bool hasAlpha, double density, int layoutWidth, int layoutHeight);

  cairo_surface_t* surface_;
  int width_;
  int height_;
  bool hasAlpha_;
  double density_;
  int layoutWidth_;
  int layoutHeight_;
};

}  // namespace SkinUI
