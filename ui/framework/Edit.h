// A single-line text entry: a blinking caret while it and the window have
// the keyboard focus, typing, deletion, caret movement and selection by keys
// and by dragging, the clipboard through the window, and a horizontal scroll
// that keeps the caret in sight. Each change the user makes sends
// "textchanged"; SetText does not.
//
// Keys: Left, Right, Home, End (with Shift to select), Backspace, Delete,
// Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V. Pasting takes the clipboard's first line.
// A read-only edit can still be selected and copied from.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "ui/framework/Label.h"

namespace SkinUI {

class CTextLine;

class CEditUI : public CLabelUI {
 public:
  static constexpr int kDefaultMaxChars = 260;
  // The caret's blink timer, set through the manager on the edit itself.
  static constexpr unsigned kCaretTimerId = 0x4544;
  static constexpr unsigned kCaretBlinkMs = 530;

  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  bool IsFocusable() const override { return true; }
  CursorShape GetCursor() const override {
    return IsEnabled() && !readOnly_ ? CursorShape::IBeam : CursorShape::Arrow;
  }
  void SetPos(const Rect& rc) override;

  // Text longer than the limit is cut to it; the caret goes to the end.
  void SetText(std::wstring_view text) override;
  int GetMaxChars() const { return maxChars_; }
  void SetMaxChars(int count);
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  // The selection runs from the anchor to the caret; both are character
  // indexes. SetSel clamps them to the text.
  std::size_t GetCaret() const { return caret_; }
  std::pair<std::size_t, std::size_t> GetSel() const;
  void SetSel(std::size_t anchor, std::size_t caret);
  void SelectAll() { SetSel(0, GetRawText().size()); }
  // How far the text is scrolled to the left, in pixels.
  int GetScrollOffset() const { return scroll_; }
  // The caret is drawn now (the edit and the window have the focus and the blink is on).
  bool IsCaretShown() const;

 protected:
  void DoEvent(TEventUI& event) override;
  void PaintText(cairo_t* cr) override;

 private:
  Rect TextArea() const;
  // The x of the text's start: scrolled, or aligned when the text fits.
  int TextLeft(const CTextLine& line) const;
  bool OnKey(unsigned key, unsigned modifiers);
  void MoveCaret(std::size_t index, bool extend);
  // Replaces the selection by the text (cut to the limit); false when nothing changed.
  bool ReplaceSelection(std::wstring_view text);
  void Copy() const;
  void ScrollToCaret();
  void RestartBlink();
  void StopBlink();

  int maxChars_ = kDefaultMaxChars;
  bool readOnly_ = false;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  int scroll_ = 0;
  bool caretOn_ = false;
  bool dragging_ = false;
};

}  // namespace SkinUI
