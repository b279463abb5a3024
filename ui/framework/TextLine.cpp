/*
 * Lays out one line with Pango on a private 1×1 cairo surface and keeps, in bytes_, the UTF-8 byte
 * offset where each wide character starts, plus the end, so wide-character indexes and Pango's
 * byte indexes translate both ways. Caret, hit-test and cursor-step calls all go through that
 * table. Sizes and coordinates are divided by scale_ on the way out and multiplied by it on the
 * way in.
 */
#include "ui/framework/TextLine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Text.h"
#include "ui/framework/Font.h"

namespace SkinUI {

CTextLine::CTextLine(const CFont& font, std::wstring_view text, double scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cr_(cairo_create(surface_)),
      scale_(scale > 0 ? scale : 1) {
  // The 1×1 surface only gives Pango a cairo context to measure against; Draw paints on the
  // caller's context.
  layout_ = pango_cairo_create_layout(cr_);
  font.ApplyTo(layout_, scale_);
  pango_layout_set_single_paragraph_mode(layout_, TRUE);
  std::string utf8;
  bytes_.reserve(text.size() + 1);
  // Each character is converted alone so its start offset is known: for L"aé" bytes_ becomes {0,
  // 1, 3}.
  for (const wchar_t c : text) {
    bytes_.push_back(static_cast<int>(utf8.size()));
    utf8 += Platform::WideToUtf8(std::wstring_view(&c, 1));
  }
  bytes_.push_back(static_cast<int>(utf8.size()));
  pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_get_pixel_size(layout_, &width_, &height_);
  // Device pixels go back to layout units, rounded up so the text is never clipped: 101 px at
  // scale 2 gives 51.
  width_ = static_cast<int>(std::ceil(width_ / scale_));
  height_ = static_cast<int>(std::ceil(height_ / scale_));
}

CTextLine::~CTextLine() {
  g_object_unref(layout_);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::size_t CTextLine::IndexOfByte(int byte) const {
  // A byte inside a character maps to the next character's index; a byte past the end is clamped
  // to Length().
  const auto it = std::lower_bound(bytes_.begin(), bytes_.end(), byte);
  return static_cast<std::size_t>(std::min(it, bytes_.end() - 1) - bytes_.begin());
}

int CTextLine::CaretX(std::size_t index) const {
  PangoRectangle pos;
  pango_layout_index_to_pos(layout_, bytes_[std::min(index, Length())], &pos);
  if (scale_ == 1.0) return PANGO_PIXELS(pos.x);
  // Pango units go to layout units: a pos.x of 20480 at scale 2 is 20480 / (1024 × 2) = 10.
  return static_cast<int>(std::lround(pos.x / (PANGO_SCALE * scale_)));
}

std::size_t CTextLine::IndexAt(int x) const {
  int byte = 0, trailing = 0;
  pango_layout_xy_to_index(layout_, static_cast<int>(std::lround(x * scale_ * PANGO_SCALE)), 0, &byte, &trailing);
  std::size_t index = IndexOfByte(byte);
  // The trailing half of a character puts the caret after it.
  for (; trailing > 0 && index < Length(); --trailing) index = Next(index);
  return index;
}

std::size_t CTextLine::Next(std::size_t index) const {
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
  // Log attributes are per character of the layout's text, plus one for its end.
  std::size_t i = std::min(index, Length());
  while (i < Length()) {
    ++i;
    if (static_cast<int>(i) >= count || attrs[i].is_cursor_position) break;
  }
  return i;
}

std::size_t CTextLine::Previous(std::size_t index) const {
  int count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
  std::size_t i = std::min(index, Length());
  while (i > 0) {
    --i;
    if (static_cast<int>(i) >= count || attrs[i].is_cursor_position) break;
  }
  return i;
}

void CTextLine::Draw(cairo_t* cr, double x, double y, std::uint32_t argb) const {
  cairo_save(cr);
  // The channels are unpacked from ARGB, so 0x80FF0000 is full red at alpha 128/255.
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
  if (scale_ != 1.0) {
    // Drawn in device pixels, where it was laid out.
    cairo_scale(cr, 1 / scale_, 1 / scale_);
    x = std::round(x * scale_);
    y = std::round(y * scale_);
  }
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout_);
  cairo_restore(cr);
}

}  // namespace SkinUI
