// The drop-down list built from markup and driven as the window drives it:
// its selection operations and notification, the list as an overlay that
// sees the pointer first and paints above every control, and its keys.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/ui/SkinFixture.h"
#include "ui/framework/Combo.h"
#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Colours as 0xAARRGGBB, all opaque; kListBack is the value of dropbkcolor and of the selected and
// hot item colours in the markup, so a point inside the open list reads the same whichever row
// state it falls on.
constexpr std::uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF, kListBack = 0xFF00FF00;

// Registers itself with the manager as a notifier, so the tests read the combo's notifications
// back as strings from seen_.
class ComboTest : public ::testing::Test, public INotifyUI {
 protected:
  void SetUp() override {
    CLayoutBuilder builder;
    // The combo sits over a red button; its list (5 rows of 20) drops over it.
    auto root = builder.CreateFromText(
        L"<Window size=\"200,200\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Combo name=\"combo\" height=\"30\" width=\"150\" selectedid=\"1\" itemheight=\"20\" "
        L"dropbkcolor=\"#FF00FF00\" itemselectedbkcolor=\"#FF00FF00\" itemhotbkcolor=\"#FF00FF00\">"
        L"<ListLabelElement text=\"English\"/><ListLabelElement text=\"简体中文\"/>"
        L"<ListLabelElement text=\"繁體中文\"/><Label text=\"not an item\"/>"
        L"<ListLabelElement text=\"Deutsch\"/><ListLabelElement text=\"Français\"/></Combo>"
        L"<Button name=\"under\" height=\"100\" bkcolor=\"#FFFF0000\"/>"
        L"<Button name=\"other\"/></VerticalLayout></Window>",
        nullptr, &manager_);
    // A fatal failure in SetUp keeps the test body from running, so the tests use the layout and
    // combo_ without checks of their own.
    ASSERT_TRUE(root);
    // The notifier is added before the layout pass; UpdateLayout gives the controls their
    // positions, which FindControl by point, Row and PaintedAt rely on.
    manager_.AttachDialog(std::move(root));
    manager_.AddNotifier(this);
    manager_.UpdateLayout();
    combo_ = static_cast<CComboUI*>(manager_.FindControl(L"combo"));
    ASSERT_NE(combo_, nullptr);
  }
  // Records each notification as type:name:wParam:lParam; for itemselect the tests expect the new
  // index in wParam and the previous one in lParam, e.g. going from item 1 to item 3 gives
  // itemselect:combo:3:1. Notifications without a sender are dropped.
  void Notify(NotifyMsg& msg) override {
    if (msg.sender == nullptr) return;
    seen_.push_back(Platform::WideToUtf8(msg.type) + ":" + Platform::WideToUtf8(msg.sender->GetName()) + ":" +
                    std::to_string(msg.wParam) + ":" + std::to_string(msg.lParam));
  }
  // Hands back what was recorded and empties the record, so each check sees only what happened
  // since the previous Take.
  std::vector<std::string> Take() { return std::exchange(seen_, {}); }
  void Click(Point pt) {
    // The move comes first so the manager's hit testing has the pointer over the target before the
    // press.
    manager_.OnMouseMove(pt);
    manager_.OnButtonDown(pt);
    manager_.OnButtonUp(pt);
  }
  // The centre of list row `row` (0 is the first item shown).
  Point Row(int row) const {
    const Rect list = combo_->GetDropList()->GetPos();
    // x is 20 in from the list's left; y skips the one-pixel top border, then whole 20-unit rows,
    // then half a row: with the list at top 30, row 3 gives 30 + 1 + 60 + 10 = 101.
    return {list.left + 20, list.top + 1 + row * 20 + 10};
  }
  std::uint32_t PaintedAt(Point pt) {
    // A fresh surface of the window's full 200 by 200 per call, so nothing from an earlier paint
    // survives; only the one pixel is read before it is freed.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(s);
    manager_.Paint(cr, {0, 0, 200, 200});
    cairo_destroy(cr);
    const std::uint32_t p = SkinTest::PixelAt(s, pt.x, pt.y);
    cairo_surface_destroy(s);
    return p;
  }

  CWindowManager manager_;
  CComboUI* combo_ = nullptr;
  std::vector<std::string> seen_;
};

TEST_F(ComboTest, SelectItemSendsItemSelectOnlyForAChange) {
  // Six children in the markup, but the Label is not a list item, so the count is 5 and indices
  // run 0 to 4.
  EXPECT_EQ(combo_->GetCount(), 5) << "only list items are taken";
  EXPECT_EQ(combo_->GetCurSel(), 1) << "selectedid, without a notification";
  EXPECT_TRUE(Take().empty());

  manager_.SetFocus(manager_.FindControl(L"other"));
  Take();
  EXPECT_TRUE(combo_->SelectItem(3));
  EXPECT_EQ(Take(), (std::vector<std::string>{"itemselect:combo:3:1"}));
  EXPECT_EQ(manager_.GetFocus(), manager_.FindControl(L"other")) << "selection without focus";
  // Re-selecting the current item and indices outside 0..4 return false and send nothing.
  EXPECT_FALSE(combo_->SelectItem(3));
  EXPECT_FALSE(combo_->SelectItem(5));
  EXPECT_FALSE(combo_->SelectItem(-1));
  EXPECT_TRUE(Take().empty());
  // With these two extra arguments the selection still changes, returning true, but no itemselect
  // is sent.
  EXPECT_TRUE(combo_->SelectItem(0, false, false));
  EXPECT_TRUE(Take().empty());
  // With true the combo also takes the focus, and the focus change is reported before the
  // selection.
  EXPECT_TRUE(combo_->SelectItem(2, true));
  EXPECT_EQ(manager_.GetFocus(), combo_);
  EXPECT_EQ(Take(), (std::vector<std::string>{"killfocus:other:0:0", "setfocus:combo:0:0", "itemselect:combo:2:0"}));
}

TEST_F(ComboTest, TheOpenListIsAnOverlayThatSeesThePointerFirst) {
  const Point overButton{40, 60};
  ASSERT_EQ(manager_.FindControl(overButton), manager_.FindControl(L"under"));
  EXPECT_EQ(PaintedAt(overButton), kRed);

  Click({75, 15});
  ASSERT_TRUE(combo_->IsDropped());
  const Rect list = combo_->GetDropList()->GetPos();
  // Height 102 is five rows of 20 plus a one-pixel border above and below.
  EXPECT_EQ(list, (Rect{0, 30, 150, 132})) << "below the box, five rows and a border";
  EXPECT_EQ(manager_.FindControl(overButton), combo_->GetDropList());
  // The caption hit test, as well as the ordinary one, lands on the open list.
  EXPECT_EQ(manager_.FindControlForCaption(overButton), combo_->GetDropList());
  EXPECT_EQ(PaintedAt(overButton), kListBack) << "painted above the button";
  EXPECT_EQ(PaintedAt({175, 60}), kRed) << "the rest of the button is still there";

  // Picking the fourth item selects it, notifies and closes the list.
  Take();
  // Row 3 is the fourth item, index 3; the previous selection is the markup's 1.
  Click(Row(3));
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(combo_->GetCurSel(), 3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"itemselect:combo:3:1"}));
  EXPECT_EQ(PaintedAt(overButton), kRed);
  EXPECT_EQ(manager_.FindControl(overButton), manager_.FindControl(L"under"));

  // A press outside closes the list and reaches nothing else.
  Click({75, 15});
  ASSERT_TRUE(combo_->IsDropped());
  Take();
  // This press lands on the button but outside the list; it only closes the list, and the empty
  // record shows the button got nothing.
  Click({175, 60});
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_TRUE(Take().empty()) << "the button under the press got no click";
  // Pressing the box, dragging into the list and releasing there picks too.
  manager_.OnButtonDown({75, 15});
  // The press on the box opened the list; the move carries the pointer to row 0 and the release
  // there picks item 0.
  manager_.OnMouseMove(Row(0));
  manager_.OnButtonUp(Row(0));
  EXPECT_EQ(combo_->GetCurSel(), 0);
  EXPECT_FALSE(combo_->IsDropped());
}

TEST_F(ComboTest, KeysChangeTheSelectionAndEscapeClosesTheListAlone) {
  combo_->SetFocus();
  Take();
  // Down moves from 1 to 2 and then to 3, each report carrying the index left behind.
  EXPECT_TRUE(manager_.OnKeyDown(Key::kDown));
  EXPECT_TRUE(manager_.OnKeyDown(Key::kDown));
  EXPECT_EQ(Take(), (std::vector<std::string>{"itemselect:combo:2:1", "itemselect:combo:3:2"}));
  // End jumps from 3 to the last index, 4; the Down after it finds nothing below and sends
  // nothing.
  manager_.OnKeyDown(Key::kEnd);
  manager_.OnKeyDown(Key::kDown);
  EXPECT_EQ(Take(), (std::vector<std::string>{"itemselect:combo:4:3"})) << "stops at the last item";
  // Home goes from 4 to 0; Up at the top sends nothing.
  manager_.OnKeyDown(Key::kHome);
  manager_.OnKeyDown(Key::kUp);
  EXPECT_EQ(Take(), (std::vector<std::string>{"itemselect:combo:0:4"}));

  // With the list closed, Escape and Return come back unhandled so the window can act on them.
  EXPECT_FALSE(manager_.OnKeyDown(Key::kEscape)) << "a closed list leaves Escape to the window";
  EXPECT_FALSE(manager_.OnKeyDown(Key::kReturn));
  // Space opens the list; Down while it is open moves the selection from 0 to 1 and leaves the
  // list open.
  EXPECT_TRUE(manager_.OnKeyDown(Key::kSpace));
  ASSERT_TRUE(combo_->IsDropped());
  EXPECT_TRUE(manager_.OnKeyDown(Key::kDown));
  EXPECT_TRUE(combo_->IsDropped());
  EXPECT_EQ(combo_->GetCurSel(), 1);
  // Escape on an open list is consumed, closes it and keeps the selection made while it was open.
  EXPECT_TRUE(manager_.OnKeyDown(Key::kEscape)) << "the window does not see this Escape";
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_EQ(combo_->GetCurSel(), 1);
}

TEST_F(ComboTest, TheListClosesWithItsComboOrTheWindowsFocus) {
  // The window gets the native focus first, so that taking it away later is a real change.
  manager_.OnNativeFocus(true);
  const auto reopen = [&] {
    // Opens the list through the API and checks that the manager holds it as an overlay.
    combo_->OpenList();
    ASSERT_TRUE(combo_->IsDropped());
    ASSERT_TRUE(manager_.HasOverlays());
  };
  reopen();
  // Hiding the combo's parent closes the list and drops the overlay; the layout is redone after
  // showing it again so Row and the clicks below see real positions.
  combo_->GetParent()->SetVisible(false);
  EXPECT_FALSE(combo_->IsDropped());
  EXPECT_FALSE(manager_.HasOverlays());
  combo_->GetParent()->SetVisible(true);
  manager_.UpdateLayout();

  combo_->SetFocus();
  reopen();
  manager_.OnKeyDown(Key::kTab);
  EXPECT_FALSE(combo_->IsDropped()) << "the focus moved on";
  reopen();
  manager_.OnNativeFocus(false);
  EXPECT_FALSE(combo_->IsDropped()) << "the window lost the focus";
  reopen();
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->IsDropped());
  combo_->SetEnabled(true);

  // A list held to two rows by dropboxsize scrolls to the selected item.
  combo_->SetAttribute(L"dropboxsize", L"0,50");
  combo_->SelectItem(4);
  reopen();
  const Rect list = combo_->GetDropList()->GetPos();
  // The 50-unit limit leaves room for two rows: 2 × 20 + 2 = 42, where three would need 62.
  EXPECT_EQ(list.Height(), 42) << "two rows within the limit";
  Take();
  // With item 4, the last, selected, the list opens scrolled so that row 1 shows item 4; picking
  // it again sends nothing.
  Click(Row(1));
  EXPECT_TRUE(Take().empty()) << "the selected last item is shown: picking it again changes nothing";
  EXPECT_EQ(combo_->GetCurSel(), 4);
  reopen();
  // One wheel step up over the list is handled and brings item 0 into row 0.
  EXPECT_TRUE(manager_.OnMouseWheel(Row(0), 1));
  Click(Row(0));
  EXPECT_EQ(combo_->GetCurSel(), 0) << "scrolled up to the first items";

  // Destroying the combo while its list is open leaves no overlay behind.
  reopen();
  // Removing the combo from its container while its list is open must also drop the overlay;
  // combo_ is not used after this.
  combo_->GetParent()->AsContainer()->Remove(combo_);
  EXPECT_FALSE(manager_.HasOverlays());
  // Painting still works after the removal; only the pixel's alpha is checked.
  EXPECT_EQ(PaintedAt({40, 60}) >> 24, 0xFFu);
}

}  // namespace
}  // namespace SkinUI
