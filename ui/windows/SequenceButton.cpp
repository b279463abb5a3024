/*
 * A button that hands its sequence attributes and timer events to a CSequenceAnimation member,
 * which steps its background image through the frames. While the button is pushed with a non-zero
 * text offset, its text is drawn inset by that offset in the pushed colour. CopyChannel copies one
 * byte of every pixel from one cairo image surface to another.
 */
#include "ui/windows/SequenceButton.h"

#include <cstring>

#include "ui/framework/AttributeValue.h"
#include "ui/framework/WindowManager.h"

// Stopping here kills the timer and releases the frame images the manager holds, except the one
// shown; with no manager it does nothing.
CSequenceButtonUI::~CSequenceButtonUI() { Stop(); }

std::wstring_view CSequenceButtonUI::GetClass() const { return kClassName; }

void* CSequenceButtonUI::GetInterface(std::wstring_view name) {
  if (name == kClassName || name == L"Button" || name == L"Label" || name == L"Control") return this;
  return nullptr;
}

void CSequenceButtonUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // Animation attributes end here and never reach the base button, while pushedtextcolor is both
  // kept and passed on.
  if (animation_.SetAttribute(name, value)) return;
  if (name == L"pushedtextcolor") pushedTextColor_ = SkinUI::ParseColor(value);
  CButtonUI::SetAttribute(name, value);
}

void CSequenceButtonUI::SetTextOffset(const SkinUI::Rect& offset) {
  if (offset == textOffset_) return;
  textOffset_ = offset;
  Invalidate();
}

void CSequenceButtonUI::DoInit() {
  // The base initialises first; Init may then start the timer, which needs the control's manager.
  CButtonUI::DoInit();
  animation_.Init(*this);
}

void CSequenceButtonUI::DoEvent(SkinUI::TEventUI& event) {
  CButtonUI::DoEvent(event);
  // Tick runs for each timer event the control receives, after the base has handled it.
  if (event.type == SkinUI::EventType::Timer) animation_.Tick(*this);
}

void CSequenceButtonUI::PaintText(cairo_t* cr) {
  SkinUI::CWindowManager* m = GetManager();
  // The manager is needed to look up the font, so without one the base paints as usual.
  if (!IsPushed() || textOffset_.IsZero() || m == nullptr) {
    CButtonUI::PaintText(cr);
    return;
  }
  const std::wstring text = GetText();
  if (text.empty()) return;
  const SkinUI::Rect& pos = GetPos();
  // For example, position {10,20,110,50} with offset {2,3,2,3} gives the text area {12,23,108,47}.
  const SkinUI::Rect area{pos.left + textOffset_.left, pos.top + textOffset_.top, pos.right - textOffset_.right,
                          pos.bottom - textOffset_.bottom};
  // A stored colour of 0 counts as unset and falls back to the label's current text colour.
  const std::uint32_t colour = pushedTextColor_ != 0 ? pushedTextColor_ : CLabelUI::CurrentTextColor();
  SkinUI::Render::DrawText(cr, m->GetFont(GetFont()), area, text, colour, GetTextStyle());
}

bool CSequenceButtonUI::CopyChannel(cairo_surface_t* source, cairo_surface_t* destination, int sourceByte,
                                    int destinationByte) {
  const auto isPixels = [](cairo_surface_t* s) {
    if (s == nullptr || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t f = cairo_image_surface_get_format(s);
    return f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24;
  };
  if (!isPixels(source) || !isPixels(destination)) return false;
  // The byte index is a position in memory, and cairo stores each pixel as a native-endian 32-bit
  // word, so the colour that a byte holds depends on the machine's byte order.
  if (sourceByte < 0 || sourceByte > 3 || destinationByte < 0 || destinationByte > 3) return false;
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  if (width != cairo_image_surface_get_width(destination) || height != cairo_image_surface_get_height(destination))
    return false;
  // Flushing puts pending drawing into the raw data before it is read or written.
  cairo_surface_flush(source);
  cairo_surface_flush(destination);
  const unsigned char* from = cairo_image_surface_get_data(source);
  unsigned char* to = cairo_image_surface_get_data(destination);
  if (from == nullptr || to == nullptr) return false;
  // Each surface's own row stride: a surface made over foreign memory may pad its rows.
  const int fromStride = cairo_image_surface_get_stride(source);
  const int toStride = cairo_image_surface_get_stride(destination);
  for (int y = 0; y < height; ++y) {
    // The casts to ptrdiff_t keep y times stride from being computed in int.
    const unsigned char* s = from + static_cast<std::ptrdiff_t>(y) * fromStride;
    unsigned char* d = to + static_cast<std::ptrdiff_t>(y) * toStride;
    for (int x = 0; x < width; ++x) d[x * 4 + destinationByte] = s[x * 4 + sourceByte];
  }
  // Marking the destination dirty tells cairo that its memory changed behind its back.
  cairo_surface_mark_dirty(destination);
  return true;
}
