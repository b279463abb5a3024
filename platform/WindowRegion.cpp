#include "platform/WindowRegion.h"

#include <algorithm>
#include <cmath>

namespace Platform {

std::vector<RowSpan> RoundRectRegionSpans(int width, int height, int cornerWidth, int cornerHeight) {
  if (width <= 0 || height <= 0) return {};
  std::vector<RowSpan> spans(static_cast<std::size_t>(height), RowSpan{0, width});
  // The rounded rectangle spans [0, width + 1) x [0, height + 1).
  const double outerW = width + 1.0;
  const double outerH = height + 1.0;
  const double rx = std::min(std::max(cornerWidth, 0) / 2.0, outerW / 2.0);
  const double ry = std::min(std::max(cornerHeight, 0) / 2.0, outerH / 2.0);
  if (rx <= 0 || ry <= 0) return spans;
  for (int y = 0; y < height; ++y) {
    const double yc = y + 0.5;
    double dy = 0;
    if (yc < ry) dy = ry - yc;
    else if (yc > outerH - ry) dy = yc - (outerH - ry);
    if (dy <= 0) continue;
    const double t = dy / ry;
    // How far the ellipse's edge lies inside the rectangle on this row.
    const double inset = t >= 1 ? outerW : rx - rx * std::sqrt(1 - t * t);
    // Pixel x is inside when inset <= x + 0.5 <= outerW - inset.
    const int left = static_cast<int>(std::ceil(inset - 0.5));
    const int right = static_cast<int>(std::floor(outerW - inset - 0.5)) + 1;
    spans[static_cast<std::size_t>(y)] = {std::clamp(left, 0, width), std::clamp(right, 0, width)};
  }
  return spans;
}

}  // namespace Platform
