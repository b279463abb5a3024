/*
 * Draws fills, borders, images and text on a cairo context whose coordinates are layout units,
 * turning them into device pixels with the device scale of the surface being drawn on. Snap and
 * RectanglePath move edges onto whole device pixels, so neighbouring rectangles share no pixel.
 * DrawImage cuts a nine-grid into up to nine parts with Split and paints each with DrawPart, which
 * builds a pattern over a sub-surface of the image and scales it from image pixels to layout
 * units. DrawText and MeasureText share MakeLayout, which lays text out in device pixels; ToUnits
 * turns measured sizes back into units.
 */
#include "ui/framework/Render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Text.h"
#include "platform/UiScale.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Font.h"
#include "ui/framework/Image.h"

namespace SkinUI::Render {
namespace {

// The top byte is alpha, then red, green and blue; each byte over 255 gives cairo's 0..1 range, so
// 0x80FF0000 is red at alpha 128/255, about 0.5.
void SetColor(cairo_t* cr, std::uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// A layout coordinate moved to the device pixel its edge falls on.
double Snap(int units, double scale) { return scale == 1.0 ? units : Platform::ToDevicePixels(units, scale) / scale; }

// Draws the source part of the image into the destination, stretched or tiled.
void DrawPart(cairo_t* cr, const CImage& image, const Rect& dst, const Rect& src, bool tileX, bool tileY,
              double alpha) {
  if (dst.IsEmpty() || src.IsEmpty()) return;
  // The image's density (image pixels per layout unit) turns the source rectangle into image
  // pixels, and the far edges are clamped to the bitmap so a source reaching past its rounded
  // pixel size reads nothing outside it.
  const double k = image.Density();
  const int px = Platform::ToDevicePixels(src.left, k), py = Platform::ToDevicePixels(src.top, k);
  const int pw = std::min(Platform::ToDevicePixels(src.right, k), image.Width()) - px;
  const int ph = std::min(Platform::ToDevicePixels(src.bottom, k), image.Height()) - py;
  const double d = DeviceScale(cr);
  // The destination is snapped at the surface's scale: width and height stay in layout units but
  // end on whole device pixels.
  const double left = Snap(dst.left, d), top = Snap(dst.top, d);
  const double width = Snap(dst.right, d) - left, height = Snap(dst.bottom, d) - top;
  if (pw <= 0 || ph <= 0 || width <= 0 || height <= 0) return;
  // The sub-surface limits sampling to the part, so PAD and REPEAT extend or repeat the part's own
  // edges rather than pulling in neighbouring pixels of the image.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image.Surface(), px, py, pw, ph);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
  // Image pixels per layout unit. A part as large as its source, at the
  // screen's density, is copied pixel for pixel from where its destination
  // starts (a pixel it is short at a fractional scale repeats its edge).
  const bool copy = !tileX && !tileY && dst.Width() == src.Width() && dst.Height() == src.Height() && k == d;
  // The pattern matrix maps user space to image pixels. Tiling and pixel copies keep the density,
  // so tiles keep their natural size; stretching uses pw / width so the part fills the
  // destination: a 10 pixel part in 40 units gives 0.25, one source pixel per four units.
  const double sx = copy || tileX ? k : pw / width;
  const double sy = copy || tileY ? k : ph / height;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, sx, sy);
  // The translation is applied before the scale, so the snapped top-left of the destination maps
  // to pixel (0, 0) of the part.
  cairo_matrix_translate(&m, -left, -top);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, tileX || tileY ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  // Nearest sampling only when one image pixel lands on exactly one device pixel along both axes;
  // any other ratio would alias without bilinear filtering.
  cairo_pattern_set_filter(pattern, sx == d && sy == d ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_save(cr);
  cairo_rectangle(cr, left, top, width, height);
  // Without the clip, the padded or repeated pattern would paint the whole clip area of the
  // context.
  cairo_clip(cr);
  cairo_set_source(cr, pattern);
  if (alpha >= 1.0) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, alpha);
  }
  // Restoring drops the clip and the source; the pattern and sub-surface are then released by this
  // function.
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(part);
}

// Splits a span into three at the margins; margins larger than the span
// shrink in proportion.
void Split(int start, int end, int lead, int trail, int (&out)[4]) {
  // Negative margins count as zero. Oversized margins keep their ratio: span 0..10 with lead 8 and
  // trail 4 gives total 12, lead 10 * 8 / 12 = 6, trail 4, so out is {0, 6, 6, 10}. The total > 0
  // test keeps the division away from zero.
  const int length = end - start;
  lead = std::max(lead, 0);
  trail = std::max(trail, 0);
  if (lead + trail > length && lead + trail > 0) {
    const int total = lead + trail;
    lead = length * lead / total;
    trail = length - lead;
  }
  out[0] = start;
  out[1] = start + lead;
  out[2] = end - trail;
  out[3] = end;
}

// A layout in device pixels: the font at its size times the scale, a
// wrapping width given in device pixels.
PangoLayout* MakeLayout(cairo_t* cr, const CFont& font, std::wstring_view text, TextStyle style, int width,
                        double scale) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // The font is applied at its size times the scale, so the layout measures and renders in device
  // pixels.
  font.ApplyTo(layout, scale);
  const std::string utf8 = Platform::WideToUtf8(text);
  // Pango takes UTF-8 with a byte length, so the wide text is converted first.
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  if (font.Underline()) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    // The layout keeps its own reference to the attribute list, so this one can be released.
    pango_attr_list_unref(attrs);
  }
  // Wrapping and Pango's alignment apply only to multi-line text with a positive width; a single
  // line is aligned by DrawText moving the whole layout.
  if (style.multiline && width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, style.h == TextStyle::HAlign::Center  ? PANGO_ALIGN_CENTER
                                       : style.h == TextStyle::HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                             : PANGO_ALIGN_LEFT);
  } else {
    // In single-paragraph mode line breaks in the text are shown as glyphs instead of starting new
    // lines.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
  }
  return layout;
}

// Rounds up, so a size in units never falls short of the device pixels: 15 pixels at 1.5 give 10
// units, 16 pixels give 11.
int ToUnits(int device, double scale) { return static_cast<int>(std::ceil(device / scale)); }

}  // namespace

double DeviceScale(cairo_t* cr) {
  double x = 1, y = 1;
  // The group target is the surface drawing really goes to, a pushed group's surface included;
  // only its horizontal scale is returned.
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &x, &y);
  return x;
}

void RectanglePath(cairo_t* cr, const Rect& rc) {
  const double d = DeviceScale(cr);
  const double left = Snap(rc.left, d), top = Snap(rc.top, d);
  cairo_rectangle(cr, left, top, Snap(rc.right, d) - left, Snap(rc.bottom, d) - top);
}

void FillRect(cairo_t* cr, const Rect& rc, std::uint32_t argb) {
  if (!IsVisibleColor(argb) || rc.IsEmpty()) return;
  cairo_save(cr);
  SetColor(cr, argb);
  RectanglePath(cr, rc);
  cairo_fill(cr);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, Size round) {
  // Half of each diameter, but no more than half the side, so opposite corners can meet but never
  // overlap.
  const double rx = std::min(round.cx / 2.0, w / 2.0);
  const double ry = std::min(round.cy / 2.0, h / 2.0);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Scaled by the radii, each corner becomes a unit circle; W and H are the size in those units
  // and the four arcs run clockwise from the top-right. The path keeps its shape after the matrix
  // is restored because cairo stores it in device space.
  cairo_scale(cr, rx, ry);
  const double W = w / rx, H = h / ry;
  cairo_new_sub_path(cr);
  cairo_arc(cr, W - 1, 1, 1, -M_PI / 2, 0);
  cairo_arc(cr, W - 1, H - 1, 1, 0, M_PI / 2);
  cairo_arc(cr, 1, H - 1, 1, M_PI / 2, M_PI);
  cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void DrawBorder(cairo_t* cr, const Rect& rc, int size, std::uint32_t argb, Size round) {
  if (size <= 0 || !IsVisibleColor(argb) || rc.IsEmpty()) return;
  cairo_save(cr);
  SetColor(cr, argb);
  cairo_set_line_width(cr, size);
  // A stroke is centred on its path, so the path is inset by half the line width to keep the
  // border inside the rectangle: size 2 on 0..10 strokes a path at 1..9, covering 0..10.
  const double half = size / 2.0;
  RoundRectPath(cr, rc.left + half, rc.top + half, std::max(0.0, rc.Width() - 2 * half),
                std::max(0.0, rc.Height() - 2 * half), round);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawImage(cairo_t* cr, const CImage& image, const ImageDraw& how) {
  // The source is clipped to the image's layout bounds before anything is split.
  const Rect src = how.source.Intersect({0, 0, image.LayoutWidth(), image.LayoutHeight()});
  if (how.dest.IsEmpty() || src.IsEmpty() || how.fade <= 0) return;
  // Fade is clamped to 255 and becomes an alpha between 0 and 1.
  const double alpha = std::min(how.fade, 255) / 255.0;
  if (how.corner.IsZero()) {
    DrawPart(cr, image, how.dest, src, how.xtiled, how.ytiled, alpha);
    return;
  }
  int sx[4], sy[4], dx[4], dy[4];
  Split(src.left, src.right, how.corner.left, how.corner.right, sx);
  Split(src.top, src.bottom, how.corner.top, how.corner.bottom, sy);
  // The destination is split with the source's actual margins, which Split may have shrunk, so
  // corners keep their size unless the destination is too small for them.
  Split(how.dest.left, how.dest.right, sx[1] - sx[0], sx[3] - sx[2], dx);
  Split(how.dest.top, how.dest.bottom, sy[1] - sy[0], sy[3] - sy[2], dy);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // A hole leaves the centre part unpainted.
      if (how.hole && row == 1 && col == 1) continue;
      // Corners keep their size; edges and the centre stretch (or tile) where they grow.
      const bool tileX = how.xtiled && col == 1;
      const bool tileY = how.ytiled && row == 1;
      DrawPart(cr, image, {dx[col], dy[row], dx[col + 1], dy[row + 1]},
               {sx[col], sy[row], sx[col + 1], sy[row + 1]}, tileX, tileY, alpha);
    }
  }
}

TextPlacement DrawText(cairo_t* cr, const CFont& font, const Rect& rc, std::wstring_view text, std::uint32_t argb,
                       TextStyle style) {
  TextPlacement placed;
  if (text.empty() || rc.IsEmpty() || !IsVisibleColor(argb)) return placed;
  // Everything below is in device pixels.
  const double s = DeviceScale(cr);
  // Rectangle edges in device pixels, fractional here; width and height go through the same
  // device-pixel conversion as layout widths.
  const double left = rc.left * s, top = rc.top * s, right = rc.right * s, bottom = rc.bottom * s;
  const int width = Platform::ToDevicePixels(rc.Width(), s), height = Platform::ToDevicePixels(rc.Height(), s);
  PangoLayout* layout = MakeLayout(cr, font, text, style, width, s);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  bool overflow = false;
  // A multi-line text that is too tall gets a height limit and an end ellipsis, so Pango drops the
  // lines that do not fit; overflow then forces top alignment.
  if (style.multiline && h > height) {
    // Too tall: the lines that fit from the top, the last one ending in "…".
    pango_layout_set_height(layout, height * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    overflow = true;
  } else if (!style.multiline && w > width) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  // Measured again because ellipsizing changes the size.
  pango_layout_get_pixel_size(layout, &w, &h);
  // Text starts on the first whole pixel inside the rectangle. A centred or right-aligned single
  // line is floored but never moved left of that pixel: left 10, width 100, text 40 centres at 40.
  double x = std::ceil(left);
  if (!style.multiline) {
    if (style.h == TextStyle::HAlign::Center) x = left + (width - w) / 2.0;
    if (style.h == TextStyle::HAlign::Right) x = right - w;
    x = std::max(std::floor(x), std::ceil(left));
  }
  double y = std::ceil(top);
  if (!overflow) {
    if (style.v == TextStyle::VAlign::Center) y = std::floor(top + (height - h) / 2.0);
    if (style.v == TextStyle::VAlign::Bottom) y = std::floor(bottom - h);
  }
  cairo_save(cr);
  RectanglePath(cr, rc);
  cairo_clip(cr);
  SetColor(cr, argb);
  // The clip was set in layout units first; unscaling afterwards lets the device-pixel layout be
  // placed and drawn at its own coordinates.
  if (s != 1.0) cairo_scale(cr, 1 / s, 1 / s);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  // The position goes back to units and the size is rounded up, so callers work in layout units.
  placed = {x / s, y / s, {ToUnits(w, s), ToUnits(h, s)}, pango_layout_is_ellipsized(layout) != FALSE};
  g_object_unref(layout);
  return placed;
}

Size MeasureText(const CFont& font, std::wstring_view text, TextStyle style, int width, double scale) {
  // The 1x1 scratch surface only supplies a context for the layout; its scale is 1, so the scale
  // is passed to the font and the width explicitly.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = MakeLayout(cr, font, text, style, Platform::ToDevicePixels(width, scale), scale);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return {ToUnits(w, scale), ToUnits(h, scale)};
}

}  // namespace SkinUI::Render
