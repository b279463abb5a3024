#include "ui/framework/Region.h"

#include <algorithm>
#include <cmath>

namespace SkinUI {

std::vector<RowSpan> RoundRectSpans(int width, int height, double cornerWidth, double cornerHeight) {
  std::vector<RowSpan> rows(static_cast<std::size_t>(std::max(0, height)), RowSpan{0, std::max(0, width)});
  const double rx = cornerWidth / 2.0, ry = cornerHeight / 2.0;
  if (rx < 1.0 || ry < 1.0) return rows;
  for (int y = 0; y < height; ++y) {
    // Distance of the row's centre from the nearer horizontal edge of the
    // region, whose bottom edge lies one pixel below the window.
    const double fromEdge = std::min(y + 0.5, (height + 1) - (y + 0.5));
    if (fromEdge >= ry) continue;
    const double ny = (ry - fromEdge) / ry;
    const int inset = static_cast<int>(std::floor(rx - rx * std::sqrt(std::max(0.0, 1.0 - ny * ny)) + 0.5));
    rows[static_cast<std::size_t>(y)] = {std::min(inset, width), std::max(0, std::min(width, width + 1 - inset))};
  }
  return rows;
}

}  // namespace SkinUI
