// The edit control driven as the window drives it: characters, keys with
// modifiers, the pointer, native focus and timer expiries through the
// manager, the clipboard through a recording host.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/ui/RecordingHost.h"
#include "tests/ui/SkinFixture.h"
#include "ui/framework/Edit.h"
#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/TextLine.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Counts the edit's text-change notifications and timer notifications from any sender, and gives
// the manager a recording host that holds the clipboard.
class EditTest : public ::testing::Test, public INotifyUI {
 protected:
  void SetUp() override {
    CLayoutBuilder builder;
    // The edit takes the left 120 units of a 200 by 40 window, and textpadding 9,0,9,3 insets its
    // text area by 9 at each side and 3 at the bottom; the window's selectedcolor is the green the
    // selection is painted in.
    auto root = builder.CreateFromText(
        L"<Window size=\"200,40\" selectedcolor=\"#FF00FF00\"><Font id=\"0\" name=\"微软雅黑\" size=\"14\"/>"
        L"<HorizontalLayout bkcolor=\"#FFFFFFFF\"><Edit name=\"edit\" width=\"120\" font=\"0\" "
        L"textcolor=\"#FF000000\" textpadding=\"9,0,9,3\"/><Button name=\"btn\"/></HorizontalLayout></Window>",
        nullptr, &manager_);
    ASSERT_TRUE(root);
    manager_.AttachDialog(std::move(root));
    // The host is attached before any clipboard key is sent; TearDown detaches it because host_,
    // declared after manager_, is destroyed before the manager.
    manager_.SetWindowHost(&host_);
    manager_.AddNotifier(this);
    manager_.UpdateLayout();
    edit_ = static_cast<CEditUI*>(manager_.FindControl(L"edit"));
  }
  void TearDown() override { manager_.SetWindowHost(nullptr); }
  void Notify(NotifyMsg& msg) override {
    if (msg.sender == edit_ && msg.type == NotifyType::kTextChanged) ++changes_;
    if (msg.type == NotifyType::kTimer) ++timers_;
  }
  void Type(std::wstring_view text) {
    for (const wchar_t c : text) manager_.OnChar(c);
  }
  // Every key sent this way must be reported handled, including keys that change nothing, such as
  // Delete at the end of the text.
  void Key(unsigned key, unsigned modifiers = 0) { EXPECT_TRUE(manager_.OnKeyDown(key, modifiers)) << key; }
  void Click(int x, unsigned modifiers = 0) {
    // y 20 is half the window's 40-unit height; the modifiers go with both the press and the
    // release.
    manager_.OnButtonDown({x, 20}, modifiers);
    manager_.OnButtonUp({x, 20}, modifiers);
  }
  std::string Text() const { return Platform::WideToUtf8(edit_->GetRawText()); }
  using Sel = std::pair<std::size_t, std::size_t>;

  CWindowManager manager_;
  SkinTest::RecordingHost host_;
  CEditUI* edit_ = nullptr;
  int changes_ = 0;
  int timers_ = 0;
};

TEST_F(EditTest, TypingDeletingAndMovingTheCaret) {
  // x 60 lies inside the edit's 120 units, so the click gives it the focus that typing needs.
  Click(60);
  ASSERT_EQ(manager_.GetFocus(), edit_);
  Type(L"D:\\安装");
  EXPECT_EQ(Text(), "D:\\安装");
  // Five characters, five change notifications: one per character typed.
  EXPECT_EQ(changes_, 5);
  // Control characters come back unhandled and insert nothing.
  for (const wchar_t c : {L'\x01', L'\t', L'\r', L'\x1B', L'\x7F'}) EXPECT_FALSE(manager_.OnChar(c)) << int(c);
  EXPECT_EQ(Text(), "D:\\安装") << "control characters are ignored";
  // Two steps left from the end, 5, leave the caret at 3, so X goes in before 安 and the caret ends
  // at 4.
  Key(Key::kLeft);
  Key(Key::kLeft);
  Type(L"X");
  EXPECT_EQ(Text(), "D:\\X安装");
  EXPECT_EQ(edit_->GetCaret(), 4u);
  Key(Key::kHome);
  Key(Key::kDelete);
  EXPECT_EQ(Text(), ":\\X安装");
  Key(Key::kEnd);
  Key(Key::kBack);
  EXPECT_EQ(Text(), ":\\X安");
  // Three more changes: the X and the two deletions.
  EXPECT_EQ(changes_, 8);
  Key(Key::kEnd);
  // Delete at the end and Backspace at the start are still handled keys, but change nothing and
  // send no notification.
  Key(Key::kDelete);
  Key(Key::kHome);
  Key(Key::kBack);
  EXPECT_EQ(changes_, 8) << "deleting nothing changes nothing";

  // A character with a combining mark is one cursor step and one deletion.
  edit_->SetText(L"ae\u0301b");
  EXPECT_EQ(changes_, 8) << "SetText is no user change";
  // The text is four code units, with U+0301 joined to the e; SetText leaves the caret at the end,
  // 4, and two steps left land on 3 and then 1, passing over e and its mark as one character.
  EXPECT_EQ(edit_->GetCaret(), 4u);
  Key(Key::kLeft);
  Key(Key::kLeft);
  EXPECT_EQ(edit_->GetCaret(), 1u);
  Key(Key::kDelete);
  EXPECT_EQ(edit_->GetRawText(), L"ab");

  // The limit holds for typing.
  edit_->SetMaxChars(3);
  Key(Key::kEnd);
  // With a limit of 3 and "ab" in place, only the c of "cd" is taken.
  Type(L"cd");
  EXPECT_EQ(Text(), "abc");
}

TEST_F(EditTest, SelectionByKeysAndTheClipboard) {
  edit_->SetText(L"abcdef");
  edit_->SetFocus();
  Key(Key::kHome);
  // Three Shift+Right steps from the start select 0 to 3.
  for (int i = 0; i < 3; ++i) Key(Key::kRight, Modifier::kShift);
  EXPECT_EQ(edit_->GetSel(), (Sel{0, 3}));
  Key('C', Modifier::kControl);
  EXPECT_EQ(host_.clipboard, L"abc");
  Key('X', Modifier::kControl);
  // Ctrl+X copies the selection to the clipboard and removes it.
  EXPECT_EQ(Text(), "def");
  Key(Key::kEnd);
  Key('V', Modifier::kControl);
  EXPECT_EQ(Text(), "defabc");
  // The anchor stays at 6 while the caret moves to 5 and then 0; GetSel reports the ends in
  // ascending order.
  Key(Key::kLeft, Modifier::kShift);
  Key(Key::kHome, Modifier::kShift);
  EXPECT_EQ(edit_->GetSel(), (Sel{0, 6})) << "the anchor stays where the selection began";
  Key(Key::kRight);
  EXPECT_EQ(edit_->GetSel(), (Sel{6, 6})) << "Right without Shift collapses to the selection's end";
  Key('A', Modifier::kControl);
  EXPECT_EQ(edit_->GetSel(), (Sel{0, 6}));
  Type(L"z");
  EXPECT_EQ(Text(), "z") << "typing replaces the selection";
  const int changes = changes_;

  // Pasting takes the first line, without control characters, within the limit.
  host_.clipboard = L"C:\\Program\tFiles\r\nsecond line";
  // The paste goes in after z, takes the text up to the line break and drops the tab, giving 16
  // characters.
  Key('V', Modifier::kControl);
  EXPECT_EQ(Text(), "zC:\\ProgramFiles");
  edit_->SetMaxChars(20);
  host_.clipboard = L"0123456789";
  // Under a limit of 20 only 4 of the 10 digits fit after the 16 characters already there.
  Key('V', Modifier::kControl);
  EXPECT_EQ(Text(), "zC:\\ProgramFiles0123");
  // Each paste that changed the text notified once.
  EXPECT_EQ(changes_, changes + 2);
  host_.clipboard = L"\nonly a second line";
  Key('V', Modifier::kControl);
  EXPECT_EQ(changes_, changes + 2) << "an empty first line pastes nothing";

  // Read-only: select and copy, nothing else.
  edit_->SetReadOnly(true);
  // Read-only lets Ctrl+A and Ctrl+C work; cut, Backspace, typing and paste leave the text and the
  // change count as they were, though the keys are still reported handled.
  Key('A', Modifier::kControl);
  Key('C', Modifier::kControl);
  EXPECT_EQ(host_.clipboard, L"zC:\\ProgramFiles0123");
  Key('X', Modifier::kControl);
  Key(Key::kBack);
  EXPECT_FALSE(manager_.OnChar(L'q'));
  Key('V', Modifier::kControl);
  EXPECT_EQ(Text(), "zC:\\ProgramFiles0123");
  EXPECT_EQ(changes_, changes + 2);
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretInSight) {
  const std::wstring path = L"/home/user/.local/share/Velmora/安装/a/long/folder/name";
  // SetText puts the caret at the end of a path wider than the text area, so the text is scrolled
  // to show it.
  edit_->SetText(path);
  edit_->SetFocus();
  // The text area: the edit's rectangle less its textpadding.
  const Rect area = edit_->GetPos().Deflate({9, 0, 9, 3});
  EXPECT_GT(edit_->GetScrollOffset(), 0) << "the caret at the end is in sight";
  Key(Key::kHome);
  EXPECT_EQ(edit_->GetScrollOffset(), 0);

  // Dragging from the first character past the right edge selects onwards,
  // scrolling along so that the caret stays in the text area.
  const CTextLine line(manager_.GetFont(0), path);
  // The line, laid out with the edit's font, gives caret positions apart from the edit; with the
  // scroll offset taken off, the caret must lie within the area's width.
  const auto caretInSight = [&] {
    const int x = line.CaretX(edit_->GetCaret()) - edit_->GetScrollOffset();
    return x >= 0 && x < area.Width();
  };
  // The press at the area's left edge puts caret and anchor at 0.
  manager_.OnButtonDown({area.left, 20});
  EXPECT_EQ(edit_->GetSel(), (Sel{0, 0}));
  std::size_t reached = 0;
  // Nine moves 20 units apart, starting 20 past the area's right edge: each must push the caret
  // further unless it has reached the end of the path, and keep it in sight.
  for (int x = area.right + 20; x < area.right + 200; x += 20) {
    manager_.OnMouseMove({x, 20});
    EXPECT_TRUE(edit_->GetCaret() > reached || reached == path.size());
    reached = edit_->GetCaret();
    EXPECT_TRUE(caretInSight());
  }
  manager_.OnButtonUp({area.right + 200, 20});
  EXPECT_EQ(edit_->GetSel().first, 0u);
  EXPECT_GT(edit_->GetScrollOffset(), 0);
  // Shift+End keeps the anchor at 0 and extends to the whole path.
  Key(Key::kEnd, Modifier::kShift);
  EXPECT_EQ(edit_->GetSel(), (Sel{0, path.size()}));
  EXPECT_TRUE(caretInSight());
  // Shift+click moves the selection's end; a click without Shift collapses it.
  const int scrolled = edit_->GetScrollOffset();
  // With the text scrolled, a Shift+click just inside the left edge moves the selection's end to a
  // character inside the path while the anchor stays at 0.
  Click(area.left + 1, Modifier::kShift);
  EXPECT_EQ(edit_->GetSel().first, 0u);
  EXPECT_LT(edit_->GetSel().second, path.size());
  EXPECT_GT(edit_->GetSel().second, 0u);
  EXPECT_EQ(edit_->GetScrollOffset(), scrolled) << "a click inside the area does not scroll";
  Click(area.left + 30);
  EXPECT_EQ(edit_->GetSel().first, edit_->GetSel().second);
  EXPECT_TRUE(caretInSight());
}

TEST_F(EditTest, CaretBlinksOnlyWithTheFocusAndTheWindowFocus) {
  // The edit has the focus but the window does not, so there is no caret and no blink timer.
  edit_->SetFocus();
  EXPECT_FALSE(edit_->IsCaretShown()) << "the window has no focus yet";
  EXPECT_EQ(manager_.FindTimer(edit_, CEditUI::kCaretTimerId), nullptr);
  // The native focus starts the blink timer at kCaretBlinkMs with the caret shown.
  manager_.OnNativeFocus(true);
  EXPECT_TRUE(edit_->IsCaretShown());
  const TimerRecord* timer = manager_.FindTimer(edit_, CEditUI::kCaretTimerId);
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->killed);
  EXPECT_EQ(timer->elapse, CEditUI::kCaretBlinkMs);
  const unsigned nativeId = timer->nativeId;
  // Each expiry of the native timer is handled by the manager and flips the caret.
  EXPECT_TRUE(manager_.OnNativeTimer(nativeId));
  EXPECT_FALSE(edit_->IsCaretShown());
  EXPECT_TRUE(manager_.OnNativeTimer(nativeId));
  EXPECT_TRUE(edit_->IsCaretShown());
  // The third expiry hides the caret; typing shows it again.
  manager_.OnNativeTimer(nativeId);
  Type(L"x");
  EXPECT_TRUE(edit_->IsCaretShown()) << "typing shows the caret at once";
  EXPECT_EQ(timers_, 0) << "the blink is the edit's own business";

  // Losing the native focus hides the caret and leaves the timer record in place, marked killed.
  manager_.OnNativeFocus(false);
  EXPECT_FALSE(edit_->IsCaretShown());
  EXPECT_TRUE(manager_.FindTimer(edit_, CEditUI::kCaretTimerId)->killed);
  manager_.OnNativeFocus(true);
  EXPECT_TRUE(edit_->IsCaretShown());
  // Tab takes the focus to the button, which also hides the caret and kills its timer.
  manager_.OnKeyDown(Key::kTab);
  EXPECT_NE(manager_.GetFocus(), edit_);
  EXPECT_FALSE(edit_->IsCaretShown());
  EXPECT_TRUE(manager_.FindTimer(edit_, CEditUI::kCaretTimerId)->killed);
}

TEST_F(EditTest, SelectionAndCaretArePainted) {
  // Paints the window and, across the text area, counts pixels of the selection green and columns
  // holding at least 12 pure black pixels; the test expects exactly one such column, the caret,
  // while the edit is focused.
  const auto paint = [&](int& highlighted, int& caretColumns) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
    cairo_t* cr = cairo_create(s);
    manager_.Paint(cr, {0, 0, 200, 40});
    cairo_destroy(cr);
    const Rect area = edit_->GetPos().Deflate({9, 0, 9, 3});
    highlighted = caretColumns = 0;
    for (int x = area.left; x < area.right; ++x) {
      int dark = 0;
      for (int y = area.top; y < area.bottom; ++y) {
        highlighted += SkinTest::PixelAt(s, x, y) == 0xFF00FF00;
        dark += SkinTest::PixelAt(s, x, y) == 0xFF000000;
      }
      caretColumns += dark >= 12;
    }
    cairo_surface_destroy(s);
  };
  edit_->SetText(L"abc");
  // The native focus comes before SetFocus, so the caret is shown at the first paint.
  manager_.OnNativeFocus(true);
  edit_->SetFocus();
  int highlighted = 0, caret = 0;
  paint(highlighted, caret);
  EXPECT_EQ(highlighted, 0);
  EXPECT_EQ(caret, 1) << "a one-pixel caret, as tall as the line";
  // Selecting all three characters paints more than 100 green pixels behind them.
  edit_->SetSel(0, 3);
  paint(highlighted, caret);
  EXPECT_GT(highlighted, 100);
  // Moving the focus to the button hides both the selection highlight and the caret.
  manager_.SetFocus(manager_.FindControl(L"btn"));
  paint(highlighted, caret);
  EXPECT_EQ(highlighted, 0) << "without the focus the selection is not shown";
  EXPECT_EQ(caret, 0);
}

}  // namespace
}  // namespace SkinUI
