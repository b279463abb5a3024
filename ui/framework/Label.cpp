/*
 * Text control whose look comes from markup attributes and setters. Each setter stores its value
 * and invalidates the control, while painting and measuring read the manager's font, colours and
 * scale when they run. A colour of zero means unset and falls back to the window's defaults.
 */
#include "ui/framework/Label.h"

#include "ui/framework/AttributeTable.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Font.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// The label's own attributes; any other name falls through to the base control.
const AttributeEntry<CLabelUI> kAttributes[] = {
    {L"font", [](CLabelUI& c, std::wstring_view v) { c.SetFont(ParseInt(v)); }},
    {L"textcolor", [](CLabelUI& c, std::wstring_view v) { c.SetTextColor(ParseColor(v)); }},
    {L"disabledtextcolor", [](CLabelUI& c, std::wstring_view v) { c.SetDisabledTextColor(ParseColor(v)); }},
    {L"align", [](CLabelUI& c, std::wstring_view v) { c.SetAlign(v); }},
    {L"valign", [](CLabelUI& c, std::wstring_view v) { c.SetVAlign(v); }},
    {L"textpadding", [](CLabelUI& c, std::wstring_view v) { c.SetTextPadding(ParseRect(v)); }},
    {L"multiline", [](CLabelUI& c, std::wstring_view v) { c.SetMultiLine(ParseBool(v)); }},
};

}  // namespace

CLabelUI::CLabelUI() = default;

std::wstring_view CLabelUI::GetClass() const { return L"Label"; }

void CLabelUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (!ApplyFromTable<CLabelUI>(kAttributes, *this, name, value)) CControlUI::SetAttribute(name, value);
}

void CLabelUI::SetFont(int index) {
  // An unchanged value returns early, so reloading the same attributes causes no repaint.
  if (index == font_) return;
  font_ = index;
  Invalidate();
}

void CLabelUI::SetTextColor(std::uint32_t argb) {
  if (argb == textColor_) return;
  textColor_ = argb;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(std::uint32_t argb) {
  if (argb == disabledTextColor_) return;
  disabledTextColor_ = argb;
  Invalidate();
}

void CLabelUI::SetTextPadding(const Rect& rc) {
  if (rc == textPadding_) return;
  textPadding_ = rc;
  Invalidate();
}

void CLabelUI::SetTextStyle(TextStyle style) {
  // There is no equality check here, so each call invalidates.
  style_ = style;
  Invalidate();
}

void CLabelUI::SetAlign(std::wstring_view value) {
  TextStyle s = style_;
  // Each keyword is searched for anywhere in the value and later checks win, so "left right" ends
  // right-aligned; a value with no keyword keeps the current alignment.
  if (value.find(L"left") != std::wstring_view::npos) s.h = TextStyle::HAlign::Left;
  if (value.find(L"center") != std::wstring_view::npos) s.h = TextStyle::HAlign::Center;
  if (value.find(L"right") != std::wstring_view::npos) s.h = TextStyle::HAlign::Right;
  SetTextStyle(s);
}

// "center" is not a vertical alignment; the text stays vertically centred.
void CLabelUI::SetVAlign(std::wstring_view value) {
  TextStyle s = style_;
  if (value.find(L"top") != std::wstring_view::npos) s.v = TextStyle::VAlign::Top;
  if (value.find(L"vcenter") != std::wstring_view::npos) s.v = TextStyle::VAlign::Center;
  if (value.find(L"bottom") != std::wstring_view::npos) s.v = TextStyle::VAlign::Bottom;
  SetTextStyle(s);
}

void CLabelUI::SetMultiLine(bool multiline) {
  TextStyle s = style_;
  s.multiline = multiline;
  SetTextStyle(s);
}

std::uint32_t CLabelUI::CurrentTextColor() const {
  CWindowManager* m = GetManager();
  if (!IsEnabled()) {
    // Zero means no colour of its own: the manager's default is used, or a fixed colour when the
    // label has no manager yet.
    if (disabledTextColor_ != 0) return disabledTextColor_;
    return m ? m->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  if (textColor_ != 0) return textColor_;
  return m ? m->GetDefaultFontColor() : 0xFF000000;
}

Size CLabelUI::MeasureText() const {
  CWindowManager* m = GetManager();
  if (m == nullptr) return {};
  // The wrapping width is the control's rectangle less its text padding, measured at the window's
  // scale.
  const Rect area = GetPos().Deflate(textPadding_);
  return Render::MeasureText(m->GetFont(font_), GetText(), style_, area.Width(), m->GetScale());
}

void CLabelUI::PaintText(cairo_t* cr) {
  CWindowManager* m = GetManager();
  if (m == nullptr) return;
  const std::wstring text = GetText();
  // Empty text draws nothing, and a label with no manager has no font to draw with.
  if (text.empty()) return;
  Render::DrawText(cr, m->GetFont(font_), GetPos().Deflate(textPadding_), text, CurrentTextColor(), style_);
}

}  // namespace SkinUI
