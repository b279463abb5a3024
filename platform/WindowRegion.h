// The outline of a frameless window as rows of pixel spans: what the window's
// region (its X shape) covers and what its shadow is computed from.
#pragma once

#include <vector>

namespace Platform {

// The pixels [left, right) of one row; empty when right <= left.
struct RowSpan {
  int left = 0;
  int right = 0;
  bool Empty() const { return right <= left; }
  bool operator==(const RowSpan&) const = default;
};

// The rounded window region of a width x height window: a rectangle one pixel
// wider and taller than the window, its corners cut by ellipses of the given
// diameters, clipped to the window. A pixel belongs to the region when its
// centre lies inside the rounded rectangle, so diameters below 2 cut nothing.
// One span per row, top to bottom.
std::vector<RowSpan> RoundRectRegionSpans(int width, int height, int cornerWidth, int cornerHeight);

}  // namespace Platform
