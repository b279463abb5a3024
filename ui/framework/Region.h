// The rounded window region: a rounded rectangle over the window's full
// rectangle, one pixel larger to the right and bottom, with elliptic corners
// of the given width and height, as one span of columns per row.
#pragma once

#include <vector>

namespace SkinUI {

struct RowSpan {
  int left;   // first column inside
  int right;  // one past the last column inside
};

// `width` x `height` pixels with corners of cornerWidth x cornerHeight
// pixels; corners below two pixels leave the rectangle square.
std::vector<RowSpan> RoundRectSpans(int width, int height, double cornerWidth, double cornerHeight);

}  // namespace SkinUI
