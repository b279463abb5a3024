// Drawing primitives of the controls: fills, borders, images with nine-grid
// margins and tiling, and text through Pango. Coordinates are layout units:
// the context's matrix is the identity and its surface's device scale says
// how many device pixels a unit has (1 off screen unless a scale is set).
// Rectangles land on whole device pixels, so that at a fractional scale
// neighbours share no pixel and a repaint covers whole pixels.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string_view>

#include "ui/framework/Geometry.h"

namespace SkinUI {

class CFont;
class CImage;

struct TextStyle {
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Center, Bottom };
  HAlign h = HAlign::Left;
  VAlign v = VAlign::Center;
  bool multiline = false;
};

namespace Render {

// Device pixels per layout unit of the surface the context draws on.
double DeviceScale(cairo_t* cr);
// Adds the rectangle to the path, its edges moved to the nearest device pixel.
void RectanglePath(cairo_t* cr, const Rect& rc);

void FillRect(cairo_t* cr, const Rect& rc, std::uint32_t argb);
// A rectangle with elliptic corners of the given diameters (cx, cy), as a path.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, Size round);
void DrawBorder(cairo_t* cr, const Rect& rc, int size, std::uint32_t argb, Size round);

// An image is drawn pixel for pixel where its density is the surface's and
// its part is not stretched; stretched parts are filtered bilinearly.
struct ImageDraw {
  Rect dest;
  Rect source;  // within the image, in its layout units
  Rect corner;  // nine-grid margins, layout units; all zero stretches the whole source
  int fade = 255;
  bool hole = false;
  bool xtiled = false;
  bool ytiled = false;
};
void DrawImage(cairo_t* cr, const CImage& image, const ImageDraw& how);

// Where DrawText put the text: the layout's top-left corner and size, and
// whether it was shortened with "…" to fit. Text is laid out by Pango in
// device pixels, with the font at its size times the scale, so that hinting
// and glyph positions fit the screen's pixels at fractional scales too.
struct TextPlacement {
  double x = 0;
  double y = 0;
  Size size;
  bool ellipsized = false;
};
// Draws the text aligned in the rectangle. Text that does not fit ends with
// "…": a single line where the width runs out, a multi-line text (which then
// starts at the top of the rectangle) after its last whole line.
TextPlacement DrawText(cairo_t* cr, const CFont& font, const Rect& rc, std::wstring_view text, std::uint32_t argb,
                       TextStyle style);
// Width and height of the text in the font, laid out at the scale; multi-line
// text wraps at `width`.
Size MeasureText(const CFont& font, std::wstring_view text, TextStyle style, int width, double scale = 1);

}  // namespace Render
}  // namespace SkinUI
