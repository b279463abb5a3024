/*
 * CEditUI keeps its text in the label's raw text, with anchor_ and caret_ as character indexes
 * into it and GetSel giving them in order. Every user edit goes through ReplaceSelection, which
 * cuts the insertion to maxChars_, writes through CLabelUI::SetText so the caret lands after the
 * insertion rather than at the end, then moves the caret and sends "textchanged". Measuring uses a
 * CTextLine built afresh from the manager's font and scale each time; ScrollToCaret and TextLeft
 * turn it into scroll_ and the text's x. The caret blink is a manager timer that RestartBlink
 * starts and StopBlink kills, with Timer events toggling caretOn_.
 */
#include "ui/framework/Edit.h"

#include <algorithm>

#include "ui/framework/AttributeTable.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Render.h"
#include "ui/framework/TextLine.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Only these two names are handled here; SetAttribute passes any other name on to the label.
const AttributeEntry<CEditUI> kAttributes[] = {
    {L"maxchar", [](CEditUI& c, std::wstring_view v) { c.SetMaxChars(ParseInt(v)); }},
    {L"readonly", [](CEditUI& c, std::wstring_view v) { c.SetReadOnly(ParseBool(v)); }},
};

// Characters below space, and DEL, are never inserted: Char events carrying them are ignored and
// pastes drop them.
bool IsControlCharacter(wchar_t c) { return c < L' ' || c == 0x7F; }

// What a paste inserts: the first line, without control characters.
std::wstring FirstLine(std::wstring_view text) {
  // Without a line break find_first_of gives npos and the whole text stays; "ab\r\ncd" becomes
  // "ab".
  text = text.substr(0, text.find_first_of(L"\r\n"));
  std::wstring out;
  for (const wchar_t c : text)
    if (!IsControlCharacter(c)) out += c;
  return out;
}

}  // namespace

std::wstring_view CEditUI::GetClass() const { return L"Edit"; }

void CEditUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (!ApplyFromTable<CEditUI>(kAttributes, *this, name, value)) CLabelUI::SetAttribute(name, value);
}

void CEditUI::SetText(std::wstring_view text) {
  // SetText sends no notification; the caret and anchor both collapse to the end of the cut text.
  CLabelUI::SetText(text.substr(0, static_cast<std::size_t>(maxChars_)));
  caret_ = anchor_ = GetRawText().size();
  ScrollToCaret();
}

void CEditUI::SetMaxChars(int count) {
  // A zero or negative count is ignored and the previous limit stays.
  if (count <= 0) return;
  maxChars_ = count;
  // Lowering the limit below the current length cuts the text again through SetText, which also
  // puts the caret at the end.
  if (GetRawText().size() > static_cast<std::size_t>(count)) SetText(GetRawText());
}

void CEditUI::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  // The manager hears only of an actual change.
  if (GetManager()) GetManager()->ControlStateChanged(this);
}

void CEditUI::SetPos(const Rect& rc) {
  CLabelUI::SetPos(rc);
  // A new width can change whether the text fits, so the scroll is worked out again.
  ScrollToCaret();
}

std::pair<std::size_t, std::size_t> CEditUI::GetSel() const {
  return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

// Unlike MoveCaret, this neither restarts the blink nor sends a notification.
void CEditUI::SetSel(std::size_t anchor, std::size_t caret) {
  const std::size_t length = GetRawText().size();
  anchor_ = std::min(anchor, length);
  caret_ = std::min(caret, length);
  ScrollToCaret();
  Invalidate();
}

bool CEditUI::IsCaretShown() const {
  const CWindowManager* m = GetManager();
  return caretOn_ && IsFocused() && m != nullptr && m->HasNativeFocus();
}

Rect CEditUI::TextArea() const { return GetPos().Deflate(GetTextPadding()); }

int CEditUI::TextLeft(const CTextLine& line) const {
  const Rect area = TextArea();
  // Alignment applies only when the text plus the caret's pixel fits; with a 100-pixel area and a
  // 40-pixel line, Center gives area.left + 30 and Right gives area.right - 41, leaving the last
  // column for the caret.
  if (line.Width() + 1 <= area.Width()) {
    switch (GetTextStyle().h) {
      case TextStyle::HAlign::Center:
        return area.left + (area.Width() - line.Width()) / 2;
      case TextStyle::HAlign::Right:
        return area.right - 1 - line.Width();
      case TextStyle::HAlign::Left:
        break;
    }
  }
  return area.left - scroll_;
}

void CEditUI::ScrollToCaret() {
  CWindowManager* m = GetManager();
  const int width = TextArea().Width();
  // Without a manager or a usable area there is nothing to measure, so the text is not scrolled.
  if (m == nullptr || width <= 0) {
    scroll_ = 0;
    return;
  }
  const CTextLine line(m->GetFont(GetFont()), GetRawText(), m->GetScale());
  // One pixel more than the text, for the caret at its end.
  const int extent = line.Width() + 1;
  if (extent <= width) {
    scroll_ = 0;
    return;
  }
  // With width 100 and a 300-pixel line (extent 301), a caret at x 250 and scroll 0 sets scroll_
  // to 151, so the caret lands on column 99; the clamp keeps scroll_ within 0..201.
  const int x = line.CaretX(caret_);
  if (x - scroll_ > width - 1) scroll_ = x - (width - 1);
  if (x < scroll_) scroll_ = x;
  scroll_ = std::clamp(scroll_, 0, extent - width);
}

void CEditUI::RestartBlink() {
  CWindowManager* m = GetManager();
  if (m == nullptr) return;
  // Without both the control's and the window's focus, or while disabled, the blink stops instead.
  if (!IsFocused() || !IsEnabled() || !m->HasNativeFocus()) {
    StopBlink();
    return;
  }
  // Killing first restarts the period, so the caret stays on while the user types.
  m->KillTimer(this, kCaretTimerId);
  m->SetTimer(this, kCaretTimerId, kCaretBlinkMs);
  caretOn_ = true;
  Invalidate();
}

void CEditUI::StopBlink() {
  if (CWindowManager* m = GetManager()) m->KillTimer(this, kCaretTimerId);
  // Repaints only when the caret was drawn, so hiding it erases it.
  if (caretOn_) Invalidate();
  caretOn_ = false;
}

void CEditUI::MoveCaret(std::size_t index, bool extend) {
  caret_ = std::min(index, GetRawText().size());
  // A plain move collapses the selection; an extended one keeps the anchor where it was.
  if (!extend) anchor_ = caret_;
  ScrollToCaret();
  RestartBlink();
  Invalidate();
}

bool CEditUI::ReplaceSelection(std::wstring_view text) {
  const auto [start, end] = GetSel();
  const std::wstring& old = GetRawText();
  // The room is the limit minus what remains outside the selection; the min keeps it at zero
  // rather than wrapping when that remainder already reaches the limit. With a limit of 10, 8
  // characters and 2 selected, 4 fit, so pasting "abcdef" inserts "abcd".
  const std::size_t room = static_cast<std::size_t>(maxChars_) - std::min(old.size() - (end - start),
                                                                          static_cast<std::size_t>(maxChars_));
  text = text.substr(0, room);
  // Nothing to insert and nothing to remove, such as Backspace at the start, changes nothing and
  // sends no notification.
  if (text.empty() && start == end) return false;
  std::wstring changed = old.substr(0, start);
  changed += text;
  changed += old.substr(end);
  CLabelUI::SetText(changed);
  MoveCaret(start + text.size(), false);
  Notify(NotifyType::kTextChanged);
  return true;
}

void CEditUI::Copy() const {
  const auto [start, end] = GetSel();
  CWindowManager* m = GetManager();
  if (start == end || m == nullptr || m->GetWindowHost() == nullptr) return;
  m->GetWindowHost()->SetClipboardText(std::wstring_view(GetRawText()).substr(start, end - start));
}

bool CEditUI::OnKey(unsigned key, unsigned modifiers) {
  CWindowManager* m = GetManager();
  if (m == nullptr) return false;
  const bool shift = (modifiers & Modifier::kShift) != 0;
  const bool control = (modifiers & Modifier::kControl) != 0;
  const bool editable = !readOnly_;
  // Key handling always needs the line for its Previous, Next and Length positions, even for keys
  // that turn out to be unhandled.
  const CTextLine line(m->GetFont(GetFont()), GetRawText(), m->GetScale());
  const auto [start, end] = GetSel();
  // Movement keys work in a read-only edit too; editing keys there are consumed but do nothing.
  switch (key) {
    case Key::kLeft:
      // Without Shift a selection collapses to its start.
      MoveCaret(!shift && start != end ? start : line.Previous(caret_), shift);
      return true;
    case Key::kRight:
      MoveCaret(!shift && start != end ? end : line.Next(caret_), shift);
      return true;
    case Key::kHome:
      MoveCaret(0, shift);
      return true;
    case Key::kEnd:
      MoveCaret(line.Length(), shift);
      return true;
    case Key::kBack:
      if (editable) {
        // Backspace without a selection first selects back to the previous position so that
        // ReplaceSelection removes it.
        if (start == end && caret_ > 0) anchor_ = line.Previous(caret_);
        ReplaceSelection({});
      }
      return true;
    case Key::kDelete:
      if (editable) {
        // Delete likewise selects forward to the next position before removing.
        if (start == end) anchor_ = line.Next(caret_);
        ReplaceSelection({});
      }
      return true;
    default:
      break;
  }
  // Shortcuts need Control without Shift; any other combination is left unhandled for the window.
  if (!control || shift) return false;
  switch (key) {
    case 'A':
      anchor_ = 0;
      MoveCaret(line.Length(), true);
      return true;
    case 'C':
      Copy();
      return true;
    case 'X':
      if (editable) {
        // Cut copies before removing, so the clipboard gets the selected text.
        Copy();
        ReplaceSelection({});
      }
      return true;
    case 'V':
      if (editable && m->GetWindowHost()) {
        const std::wstring pasted = FirstLine(m->GetWindowHost()->GetClipboardText());
        // An empty first line pastes nothing and sends no notification.
        if (!pasted.empty()) ReplaceSelection(pasted);
      }
      return true;
    default:
      return false;
  }
}

void CEditUI::DoEvent(TEventUI& event) {
  CWindowManager* m = GetManager();
  switch (event.type) {
    case EventType::SetFocus:
      // The label handles the focus change first, then the blink restarts so the caret shows at
      // once.
      CLabelUI::DoEvent(event);
      RestartBlink();
      return;
    case EventType::KillFocus:
      // Losing focus ends any drag and stops the blink before the label handles the event.
      dragging_ = false;
      StopBlink();
      CLabelUI::DoEvent(event);
      return;
    case EventType::WindowFocus:
      // RestartBlink checks the window's focus itself, so the same call serves both gaining and
      // losing it.
      RestartBlink();
      return;
    case EventType::Timer:
      if (event.wParam != kCaretTimerId) break;
      // Each tick flips the caret, but it stays off once the control no longer has the focus.
      caretOn_ = !caretOn_ && IsFocused();
      Invalidate();
      return;
    case EventType::ButtonDown:
      if (IsEnabled() && m != nullptr) {
        const CTextLine line(m->GetFont(GetFont()), GetRawText(), m->GetScale());
        // The pointer's x is taken relative to the text's scrolled or aligned start; Shift extends
        // from the existing anchor.
        MoveCaret(line.IndexAt(event.mouse.x - TextLeft(line)), (event.modifiers & Modifier::kShift) != 0);
        dragging_ = true;
      }
      return;
    case EventType::MouseMove:
      if (dragging_ && m != nullptr) {
        const CTextLine line(m->GetFont(GetFont()), GetRawText(), m->GetScale());
        MoveCaret(line.IndexAt(event.mouse.x - TextLeft(line)), true);
      }
      return;
    case EventType::ButtonUp:
    case EventType::CaptureLost:
      dragging_ = false;
      return;
    case EventType::KeyDown:
      // An unhandled key leaves handled false so the window can act on it.
      if (IsEnabled()) event.handled = OnKey(static_cast<unsigned>(event.wParam), event.modifiers);
      return;
    case EventType::Char:
      if (IsEnabled() && !readOnly_ && !IsControlCharacter(static_cast<wchar_t>(event.wParam))) {
        const wchar_t c = static_cast<wchar_t>(event.wParam);
        ReplaceSelection(std::wstring_view(&c, 1));
        // The character counts as handled even when the length limit left no room for it.
        event.handled = true;
      }
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::PaintText(cairo_t* cr) {
  CWindowManager* m = GetManager();
  if (m == nullptr) return;
  const Rect area = TextArea();
  if (area.IsEmpty()) return;
  const CTextLine line(m->GetFont(GetFont()), GetRawText(), m->GetScale());
  const int left = TextLeft(line);
  // The line is centred vertically unless the style asks for top or bottom.
  int top = area.top + (area.Height() - line.Height()) / 2;
  if (GetTextStyle().v == TextStyle::VAlign::Top) top = area.top;
  if (GetTextStyle().v == TextStyle::VAlign::Bottom) top = area.bottom - line.Height();
  cairo_save(cr);
  Render::RectanglePath(cr, area);
  // The clip keeps scrolled text, the selection and the caret inside the padded area.
  cairo_clip(cr);
  const auto [start, end] = GetSel();
  // The selection is painted only while the edit has the focus.
  if (IsFocused() && start != end) {
    Render::FillRect(cr, {left + line.CaretX(start), top, left + line.CaretX(end), top + line.Height()},
                     m->GetSelectedColor());
  }
  const std::uint32_t color = CurrentTextColor();
  if (line.Length() > 0) line.Draw(cr, left, top, color);
  if (IsCaretShown()) {
    const int x = left + line.CaretX(caret_);
    // The caret is a one-pixel bar in the text colour, at the caret's x.
    Render::FillRect(cr, {x, top, x + 1, top + line.Height()}, color);
  }
  cairo_restore(cr);
}

}  // namespace SkinUI
