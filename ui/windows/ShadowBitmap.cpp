// The computed shadow, in anchor rows: the owner's spans moved into the
// bitmap, eroded where the soft edge needs room; a round kernel is stamped
// only along the eroded outline (keeping the darker value), the spans
// themselves are filled solid, and the owner's own area is cut out again.
#include "ui/windows/ShadowBitmap.h"

#include <algorithm>
#include <cmath>

#include "platform/UiScale.h"
#include "ui/framework/Image.h"
#include "ui/framework/Render.h"

namespace {

using Platform::RowSpan;

// Both bounds are inclusive.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// A premultiplied pixel of the colour (red in the lowest byte) at alpha a.
std::uint32_t ShadowPixel(std::uint32_t color, std::uint32_t a) {
  // The input has red in its lowest byte and the output has red in bits 16 to 23. For example,
  // colour 0xFF at a = 128 gives 0x80800000.
  const std::uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

ShadowBitmap Blank(int width, int height, SkinUI::Point origin) {
  ShadowBitmap bitmap;
  bitmap.origin = origin;
  // The product is taken in 64 bits so that it cannot overflow int. A refused size leaves an empty
  // bitmap that keeps its origin but has no pixels.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > ShadowBitmap::kMaxPixels) return bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return bitmap;
}

class Kernel {
 public:
  Kernel(int radius, int core, int sharpness, int darkness, std::uint32_t color)
      : radius_(radius), side_(2 * radius + 1), values_(static_cast<std::size_t>(side_) * side_) {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        int a = 0;
        // Pixels nearer than core get full darkness. Beyond that, alpha falls linearly to the
        // radius and is 0 past it. With radius 5, core 0, sharpness 5 and darkness 150, d = 3
        // gives 75 and d = 5 gives 25.
        if (d < core) a = darkness;
        else if (d <= radius) a = static_cast<int>((1.0 - (d - core) / (sharpness + 1)) * darkness);
        values_[Index(dx, dy)] = a > 0 ? ShadowPixel(color, static_cast<std::uint32_t>(a)) : 0;
      }
    }
  }

  // Centres the kernel on (cx, cy), keeping the larger value per pixel.
  void Stamp(ShadowBitmap& bitmap, int cx, int cy) const {
    // The stamp is clipped to the bitmap, and the kernel pointer starts at the column that matches
    // the clipped left edge.
    const int top = std::max(cy - radius_, 0), bottom = std::min(cy + radius_ + 1, bitmap.height);
    const int left = std::max(cx - radius_, 0), right = std::min(cx + radius_ + 1, bitmap.width);
    for (int y = top; y < bottom; ++y) {
      std::uint32_t* row = bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width;
      const std::uint32_t* k = values_.data() + Index(left - cx, y - cy);
      // All kernel pixels share one colour, so the larger premultiplied word has the larger alpha
      // in every channel.
      for (int x = left; x < right; ++x, ++k) row[x] = std::max(row[x], *k);
    }
  }

 private:
  std::size_t Index(int dx, int dy) const {
    return static_cast<std::size_t>(dy + radius_) * side_ + static_cast<std::size_t>(dx + radius_);
  }

  int radius_;
  int side_;
  std::vector<std::uint32_t> values_;
};

}  // namespace

bool ShadowSettings::SetSize(int size) {
  if (!InRange(size, -kMaxSize, kMaxSize)) return false;
  size_ = size;
  return true;
}

bool ShadowSettings::SetSharpness(int sharpness) {
  if (!InRange(sharpness, 0, kMaxSharpness)) return false;
  sharpness_ = sharpness;
  return true;
}

bool ShadowSettings::SetDarkness(int darkness) {
  if (!InRange(darkness, 0, kMaxDarkness)) return false;
  darkness_ = darkness;
  return true;
}

bool ShadowSettings::SetPosition(int x, int y) {
  if (!InRange(x, -kMaxOffset, kMaxOffset) || !InRange(y, -kMaxOffset, kMaxOffset)) return false;
  xOffset_ = x;
  yOffset_ = y;
  return true;
}

bool ShadowSettings::SetColor(std::uint32_t color) {
  color_ = color;
  return true;
}

ShadowSettings ShadowSettings::Scaled(double scale) const {
  const auto times = [scale](int value) { return Platform::ToDevicePixels(value, scale); };
  ShadowSettings out = *this;
  out.size_ = times(size_);
  out.sharpness_ = times(sharpness_);
  out.xOffset_ = times(xOffset_);
  out.yOffset_ = times(yOffset_);
  return out;
}

cairo_surface_t* ShadowBitmap::CreateSurface() {
  // The pixel rows are packed, so a surface is made only when cairo's stride for this width is
  // exactly width * 4.
  if (Empty() || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4) return nullptr;
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                             width, height, width * 4);
}

ShadowBitmap ComputeShadow(SkinUI::Size owner, std::span<const RowSpan> outline, const ShadowSettings& settings) {
  const int size = settings.Size(), sharpness = settings.Sharpness(), darkness = settings.Darkness();
  // The bitmap grows by size on every side, and a negative size shrinks it. An owner of 100x80
  // with size 3 and offsets 5,5 gives a 106x86 bitmap at origin (2,2).
  ShadowBitmap bitmap = Blank(owner.cx + 2 * size, owner.cy + 2 * size,
                              {settings.XOffset() - size, settings.YOffset() - size});
  // A refused size, an empty owner or zero darkness returns the bitmap still all zero, which is
  // fully transparent.
  if (bitmap.Empty() || owner.cx <= 0 || owner.cy <= 0 || darkness == 0) return bitmap;
  const int width = bitmap.width, height = bitmap.height;
  const int rows = std::min(owner.cy, static_cast<int>(outline.size()));

  // Anchor row a is rows[a + 1]; rows[0] and rows[height + 1] stay empty.
  std::vector<RowSpan> anchors(static_cast<std::size_t>(height) + 2);
  for (int y = 0; y < rows; ++y) {
    const RowSpan& span = outline[static_cast<std::size_t>(y)];
    // Owner row y lands in anchor row y + size, with columns shifted by size. The offsets live
    // only in origin.
    const int a = y + size;
    if (span.Empty() || a < 0 || a >= height) continue;
    anchors[static_cast<std::size_t>(a) + 1] = {std::clamp(span.left + size, 0, width),
                                                std::clamp(span.right + size, 0, width)};
  }
  // Shrink every span by one pixel on each side and to what its neighbours
  // share, once per step the soft edge reaches further than the size.
  for (int step = 0; step < std::max(sharpness - size, 0); ++step) {
    // Each step reads only the previous step's spans, through this copy.
    std::vector<RowSpan> eroded = anchors;
    for (std::size_t a = 1; a <= static_cast<std::size_t>(height); ++a) {
      eroded[a] = {std::max({anchors[a - 1].left, anchors[a].left, anchors[a + 1].left}) + 1,
                   std::min({anchors[a - 1].right, anchors[a].right, anchors[a + 1].right}) - 1};
    }
    anchors = std::move(eroded);
  }

  // Size 8 with sharpness 5 gives radius 8 and core 3, so darkness is full out to distance 3 and
  // falls to a sixth of it at distance 8.
  const int radius = std::max(sharpness, size);
  const int core = std::max(size - sharpness, 0);
  const Kernel kernel(radius, core, sharpness, darkness, settings.Color());
  // Only pixels of a span that its two neighbours do not both cover lie on the outline.
  for (int a = radius; a <= height - radius - 1; ++a) {
    const RowSpan& span = anchors[static_cast<std::size_t>(a) + 1];
    if (span.Empty()) continue;
    const RowSpan& up = anchors[static_cast<std::size_t>(a)];
    const RowSpan& down = anchors[static_cast<std::size_t>(a) + 2];
    // For span [10,50) with up [12,48) and down [11,49), leftEnd is 13 and rightStart is 47, so
    // only x = 10 to 12 and 47 to 49 are stamped.
    const int leftEnd = std::min(span.right, std::max(up.left, down.left) + 1);
    const int rightStart = std::max(span.left, std::min(up.right, down.right) - 1);
    // When the two ends meet or cross, the neighbours leave the whole span uncovered, so every
    // pixel of it is stamped.
    if (leftEnd >= rightStart) {
      for (int x = span.left; x < span.right; ++x) kernel.Stamp(bitmap, x, a);
    } else {
      for (int x = span.left; x < leftEnd; ++x) kernel.Stamp(bitmap, x, a);
      for (int x = rightStart; x < span.right; ++x) kernel.Stamp(bitmap, x, a);
    }
  }

  // Filling the spans after stamping overwrites the kernel values inside the core with full
  // darkness.
  const std::uint32_t full = ShadowPixel(settings.Color(), static_cast<std::uint32_t>(darkness));
  for (int a = 0; a < height; ++a) {
    const RowSpan& span = anchors[static_cast<std::size_t>(a) + 1];
    const int left = std::max(span.left, 0), right = std::min(span.right, width);
    if (left < right) std::fill_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(a) * width + left, right - left, full);
  }

  // The owner covers the shadow where it stands; its transparent corners must not show the shadow.
  const int dx = size - settings.XOffset(), dy = size - settings.YOffset();
  for (int y = 0; y < rows; ++y) {
    const RowSpan& span = outline[static_cast<std::size_t>(y)];
    const int by = y + dy;
    if (span.Empty() || by < 0 || by >= height) continue;
    const int left = std::clamp(span.left + dx, 0, width), right = std::clamp(span.right + dx, 0, width);
    if (left < right) std::fill_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(by) * width + left, right - left, 0u);
  }
  return bitmap;
}

ShadowBitmap DrawImageShadow(SkinUI::Size owner, const SkinUI::CImage& image, const SkinUI::Rect& corner,
                             const SkinUI::Rect& holeOffset, double scale) {
  // Negative margins count as 0.
  const auto positive = [](const SkinUI::Rect& rc) {
    return SkinUI::Rect{std::max(rc.left, 0), std::max(rc.top, 0), std::max(rc.right, 0), std::max(rc.bottom, 0)};
  };
  const auto device = [scale](int units) { return Platform::ToDevicePixels(units, scale); };
  const SkinUI::Rect c = positive(corner), hole = positive(holeOffset);
  const SkinUI::Size whole{owner.cx + c.left + c.right, owner.cy + c.top + c.bottom};
  // The size is in layout units and the bitmap in device pixels. The origin puts the bitmap's
  // corner c.left and c.top to the left of and above the owner.
  ShadowBitmap bitmap = Blank(device(whole.cx), device(whole.cy), {-device(c.left), -device(c.top)});
  if (bitmap.Empty() || owner.cx <= 0 || owner.cy <= 0) return bitmap;
  cairo_surface_t* surface = bitmap.CreateSurface();
  // Without a surface, the transparent bitmap is returned.
  if (surface == nullptr) return bitmap;
  // The device scale lets the layout-unit rectangles below land on device pixels.
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  SkinUI::Render::ImageDraw how;
  how.dest = {0, 0, whole.cx, whole.cy};
  how.source = {0, 0, image.LayoutWidth(), image.LayoutHeight()};
  // The nine-grid margins are corner plus hole offset, and hole leaves the centre undrawn.
  how.corner = {c.left + hole.left, c.top + hole.top, c.right + hole.right, c.bottom + hole.bottom};
  how.hole = true;
  SkinUI::Render::DrawImage(cr, image, how);
  cairo_destroy(cr);
  // The surface is made over the vector's memory and does not own it, so after the flush the
  // drawing stays in pixels once the surface is destroyed.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}
