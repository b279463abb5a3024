// One line of text laid out by Pango in a window font, for editing: where
// the caret stands before each character, which character a point hits, and
// the cursor positions (whole characters, as Pango's text analysis says).
// Indexes count wide characters of the text, 0 to its length. The line is
// laid out in device pixels at the window's scale; what it tells and takes is
// in layout units.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace SkinUI {

class CFont;

class CTextLine {
 public:
  CTextLine(const CFont& font, std::wstring_view text, double scale = 1);
  ~CTextLine();
  CTextLine(const CTextLine&) = delete;
  CTextLine& operator=(const CTextLine&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t Length() const { return bytes_.size() - 1; }
  // The caret's x offset before character `index`.
  int CaretX(std::size_t index) const;
  // The caret index nearest to the x offset.
  std::size_t IndexAt(int x) const;
  // The cursor position after / before `index`.
  std::size_t Next(std::size_t index) const;
  std::size_t Previous(std::size_t index) const;
  // Draws the line with its top-left corner at (x, y).
  void Draw(cairo_t* cr, double x, double y, std::uint32_t argb) const;

 private:
  std::size_t IndexOfByte(int byte) const;

  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoLayout* layout_;
  std::vector<int> bytes_;  // UTF-8 offset of each character, and of the end
  double scale_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace SkinUI
