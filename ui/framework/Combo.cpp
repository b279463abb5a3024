/*
 * Implements the drop-down control. CComboUI keeps the items as container children, along with the
 * selection index and the open, pushed and hot flags. The nested CDropList is an overlay control
 * that reads the owner's fields directly to place, scroll and paint the open list. OpenList
 * positions the list with Place and hands it to the window manager as an overlay, and CloseList
 * takes it back. Clicks and keys on the box go through CComboUI::DoEvent, while those on the open
 * list go through CDropList::DoEvent, which sends picks and dismissals back to the owner.
 */
#include "ui/framework/Combo.h"

#include <algorithm>
#include <climits>

#include "ui/framework/AttributeTable.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Render.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Rows moved per wheel unit in the open list.
constexpr int kWheelRows = 3;
// Used for both the box text and every list row, so the two line up alike.
constexpr TextStyle kItemStyle{TextStyle::HAlign::Left, TextStyle::VAlign::Center, false};

}  // namespace

// The open list: an overlay of the window, placed below the box (above it
// when there is more room there), one row per item, scrolled to keep the
// selected item in sight.
class CComboUI::CDropList : public CControlUI {
 public:
  // The one-pixel border is why Place subtracts 2 from the space, and RowAt and PaintText deflate
  // by 1 on each side.
  explicit CDropList(CComboUI& owner) : owner_(owner) { SetBorderSize(1); }

  std::wstring_view GetClass() const override { return L"ComboList"; }

  // Computes the row count and rectangle from the window's client size, then clears the hot row
  // and scrolls the selection into view. Example: client height 600, box 472..500, item height 24,
  // ten items and no dropboxsize give below = (100-2)/24 = 4 and above = (472-2)/24 = 19. The list
  // then opens upward with 10 rows, height 242 and top 230.
  void Place() {
    CWindowManager* m = owner_.GetManager();
    const Size client = m ? m->GetClientSize() : Size{};
    const Rect box = owner_.GetPos();
    const int h = std::max(1, owner_.itemHeight_);
    const int count = owner_.GetCount();
    // A dropboxsize of 0 means no cap beyond the available space.
    const int most = owner_.dropHeight_ > 0 ? owner_.dropHeight_ : INT_MAX;
    // Whole rows that fit in a space after the 2 border pixels, never negative.
    const auto rowsIn = [&](int space) { return std::max(0, (std::min(space, most) - 2) / h); };
    const int below = rowsIn(client.cy - box.bottom), above = rowsIn(box.top);
    // Opens downward when every item fits below, or when below has at least as much room as above.
    const bool down = below >= count || below >= above;
    // At least one row whenever there is an item, even if neither side has room.
    rows_ = std::max(std::min(count, down ? below : above), std::min(count, 1));
    const int height = rows_ * h + 2;
    // Shifts the list left so it stays inside the client width, but never past the left edge.
    const int left = std::clamp(box.left, 0, std::max(0, client.cx - box.Width()));
    const int top = down ? box.bottom : box.top - height;
    SetBkColor(owner_.dropBkColor_);
    SetBorderColor(owner_.dropBorderColor_);
    SetPos({left, top, left + box.Width(), top + height});
    hot_ = -1;
    ShowRow(owner_.current_);
  }

  // Moves top_ just enough that the row is visible, then lets Scroll(0) clamp it into range and
  // repaint if it moved. A negative index (no selection) leaves the scroll alone. Example: rows_
  // 4, top_ 0 and index 6 give top_ 3, showing rows 3 to 6.
  void ShowRow(int index) {
    if (index < 0) return;
    if (index < top_) top_ = index;
    if (index >= top_ + rows_) top_ = index - rows_ + 1;
    Scroll(0);
  }

  // Repaints only when the highlighted row actually changes; -1 means none.
  void SetHot(int row) {
    if (row == hot_) return;
    hot_ = row;
    Invalidate();
  }

  // Maps a point inside the border to an item index, or returns -1 outside it or below the last
  // item. Example: top_ 2, item height 24 and a point 50 pixels below the inner top give 2 + 50/24
  // = 4.
  int RowAt(Point pt) const {
    const Rect inner = GetPos().Deflate({1, 1, 1, 1});
    if (!inner.Contains(pt)) return -1;
    const int row = top_ + (pt.y - inner.top) / std::max(1, owner_.itemHeight_);
    return row < owner_.GetCount() ? row : -1;
  }

 protected:
  void DoEvent(TEventUI& event) override {
    switch (event.type) {
      case EventType::MouseEnter:
      case EventType::MouseMove:
        SetHot(RowAt(event.mouse));
        return;
      case EventType::MouseLeave:
        SetHot(-1);
        return;
      case EventType::ButtonUp:
        // A release over a row picks it, which also closes the list; a release on the border or on
        // empty space does nothing.
        if (const int row = RowAt(event.mouse); row >= 0) owner_.Pick(row);
        return;
      case EventType::ScrollWheel:
        // A positive lParam moves toward the first item. The hot row is recomputed because the
        // rows moved under a still pointer.
        Scroll(-static_cast<int>(event.lParam) * kWheelRows);
        SetHot(RowAt(event.mouse));
        event.handled = true;
        return;
      // Turning the dismissal into CloseList keeps the owner's dropped_ flag in step with the
      // overlay.
      case EventType::Dismiss:
        owner_.CloseList();
        return;
      default:
        CControlUI::DoEvent(event);
    }
  }

  // Draws only the rows from top_ that fit, and stops at the item count when fewer items remain.
  // The selected background takes precedence over the hot one. Text falls back to the owner's
  // TextColor when itemtextcolor is zero.
  void PaintText(cairo_t* cr) override {
    CWindowManager* m = owner_.GetManager();
    if (m == nullptr) return;
    const Rect inner = GetPos().Deflate({1, 1, 1, 1});
    const int h = std::max(1, owner_.itemHeight_);
    for (int i = top_; i < std::min(top_ + rows_, owner_.GetCount()); ++i) {
      const Rect row{inner.left, inner.top + (i - top_) * h, inner.right, inner.top + (i - top_ + 1) * h};
      const bool selected = i == owner_.current_;
      if (selected) {
        Render::FillRect(cr, row, owner_.itemSelectedBkColor_);
      } else if (i == hot_) {
        Render::FillRect(cr, row, owner_.itemHotBkColor_);
      }
      std::uint32_t color = owner_.itemTextColor_ ? owner_.itemTextColor_ : owner_.TextColor();
      if (selected && owner_.itemSelectedTextColor_) color = owner_.itemSelectedTextColor_;
      Render::DrawText(cr, m->GetFont(owner_.font_), row.Deflate(owner_.itemTextPadding_),
                       owner_.GetItemAt(i)->GetText(), color, kItemStyle);
    }
  }

 private:
  // Clamps the first visible row to 0..count-rows_, so scrolling never goes past a full last page;
  // ten items and four rows allow top_ 0 to 6. Invalidates only on a real change.
  void Scroll(int by) {
    const int top = std::clamp(top_ + by, 0, std::max(0, owner_.GetCount() - rows_));
    if (top == top_) return;
    top_ = top;
    Invalidate();
  }

  CComboUI& owner_;
  int rows_ = 0;
  int top_ = 0;
  // Row under the pointer, or -1; Place resets it each time the list opens.
  int hot_ = -1;
};

// The list object lives as long as the combo; opening and closing only register and unregister it
// with the manager.
CComboUI::CComboUI() : list_(std::make_unique<CDropList>(*this)) {}

// Unregisters the overlay while the combo and its list still exist.
CComboUI::~CComboUI() { CloseList(); }

std::wstring_view CComboUI::GetClass() const { return L"Combo"; }

// Names found in the table repaint the box; any other name goes to the base class. A zero color
// means unset here, and the paint code then falls back to other colors.
void CComboUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // selectedid goes through SelectItem without focus or notification, so it has no effect when
  // that item does not exist yet. itemheight is kept at least 1, and dropboxsize uses only cy,
  // with 0 or less meaning no cap.
  static const AttributeEntry<CComboUI> kAttributes[] = {
      {L"selectedid", [](CComboUI& c, std::wstring_view v) { c.SelectItem(ParseInt(v), false, false); }},
      {L"font", [](CComboUI& c, std::wstring_view v) { c.font_ = ParseInt(v); }},
      {L"textcolor", [](CComboUI& c, std::wstring_view v) { c.textColor_ = ParseColor(v); }},
      {L"disabledtextcolor", [](CComboUI& c, std::wstring_view v) { c.disabledTextColor_ = ParseColor(v); }},
      {L"textpadding", [](CComboUI& c, std::wstring_view v) { c.textPadding_ = ParseRect(v); }},
      {L"normalimage", [](CComboUI& c, std::wstring_view v) { c.normalImage_.SetText(v); }},
      {L"hotimage", [](CComboUI& c, std::wstring_view v) { c.hotImage_.SetText(v); }},
      {L"pushedimage", [](CComboUI& c, std::wstring_view v) { c.pushedImage_.SetText(v); }},
      {L"disabledimage", [](CComboUI& c, std::wstring_view v) { c.disabledImage_.SetText(v); }},
      {L"hotbkcolor", [](CComboUI& c, std::wstring_view v) { c.hotBkColor_ = ParseColor(v); }},
      {L"arrowcolor", [](CComboUI& c, std::wstring_view v) { c.arrowColor_ = ParseColor(v); }},
      {L"itemheight", [](CComboUI& c, std::wstring_view v) { c.itemHeight_ = std::max(1, ParseInt(v)); }},
      {L"itemtextpadding", [](CComboUI& c, std::wstring_view v) { c.itemTextPadding_ = ParseRect(v); }},
      {L"itemtextcolor", [](CComboUI& c, std::wstring_view v) { c.itemTextColor_ = ParseColor(v); }},
      {L"itemhotbkcolor", [](CComboUI& c, std::wstring_view v) { c.itemHotBkColor_ = ParseColor(v); }},
      {L"itemselectedbkcolor", [](CComboUI& c, std::wstring_view v) { c.itemSelectedBkColor_ = ParseColor(v); }},
      {L"itemselectedtextcolor",
       [](CComboUI& c, std::wstring_view v) { c.itemSelectedTextColor_ = ParseColor(v); }},
      {L"dropbkcolor", [](CComboUI& c, std::wstring_view v) { c.dropBkColor_ = ParseColor(v); }},
      {L"dropbordercolor", [](CComboUI& c, std::wstring_view v) { c.dropBorderColor_ = ParseColor(v); }},
      {L"dropboxsize", [](CComboUI& c, std::wstring_view v) { c.dropHeight_ = std::max(0, ParseSize(v).cy); }},
  };
  if (ApplyFromTable<CComboUI>(kAttributes, *this, name, value)) {
    Invalidate();
    return;
  }
  CContainerUI::SetAttribute(name, value);
}

// An open list is closed before the combo moves to another manager, so the overlay is not left
// with the old one. The list gets the same manager with the combo as parent and init false, so
// InitControl and DoInit are not run for it.
void CComboUI::SetManager(CWindowManager* manager, CControlUI* parent, bool init) {
  if (manager != GetManager()) CloseList();
  CContainerUI::SetManager(manager, parent, init);
  list_->SetManager(manager, this, false);
}

// A refused child is destroyed along with its unique_ptr. An insert at or before the selection
// shifts current_ so the same item stays selected; for example, selection 2 with an insert at 1
// becomes 3.
CControlUI* CComboUI::AddAt(std::unique_ptr<CControlUI> child, int index) {
  if (!child || child->GetClass() != L"ListLabelElement") return nullptr;
  CloseList();
  CControlUI* added = CContainerUI::AddAt(std::move(child), index);
  if (added && current_ >= index) ++current_;
  return added;
}

// Removing an item before the selection shifts current_ down, and removing the selected item
// leaves nothing selected (-1). Neither change sends a notification.
bool CComboUI::Remove(CControlUI* child) {
  const int index = GetItemIndex(child);
  if (index < 0) return false;
  CloseList();
  CContainerUI::Remove(child);
  if (index < current_) --current_;
  else if (index == current_) current_ = -1;
  Invalidate();
  return true;
}

CControlUI* CComboUI::GetDropList() const { return list_.get(); }

// Returns false with no side effects for an out-of-range or already current index. While the list
// is open it scrolls the new selection into view. The notification's lParam is the previous index,
// which may be -1.
bool CComboUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
  if (index < 0 || index >= GetCount() || index == current_) return false;
  const int old = current_;
  current_ = index;
  Invalidate();
  if (dropped_) {
    list_->ShowRow(index);
    list_->Invalidate();
  }
  if (takeFocus) SetFocus();
  if (triggerEvent) Notify(NotifyType::kItemSelect, static_cast<std::uintptr_t>(index), old);
  return true;
}

// Does nothing when the list is already open, or the combo is detached, empty, disabled or hidden
// anywhere up the tree. Place runs before OpenOverlay so the list has its rectangle when the
// manager takes it.
void CComboUI::OpenList() {
  CWindowManager* m = GetManager();
  if (dropped_ || m == nullptr || GetCount() == 0 || !IsEnabled() || !IsVisibleInTree()) return;
  dropped_ = true;
  list_->Place();
  m->OpenOverlay(list_.get());
  Invalidate();
}

// dropped_ is cleared before CloseOverlay, so a re-entrant call, such as one from the list's
// Dismiss event, stops at the guard.
void CComboUI::CloseList() {
  if (!dropped_) return;
  dropped_ = false;
  if (CWindowManager* m = GetManager()) m->CloseOverlay(list_.get());
  Invalidate();
}

// Closing first means SelectItem sees dropped_ false and leaves the list alone. The pick takes
// focus and notifies whenever the index changes.
void CComboUI::Pick(int index) {
  CloseList();
  SelectItem(index, true, true);
}

// The first switch runs even when the combo is disabled, so leaving, capture loss and focus loss
// always clear state or close the list. KillFocus then goes on to the base class, which clears its
// focus flag.
void CComboUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case EventType::MouseLeave:
      hot_ = false;
      Invalidate();
      return;
    case EventType::CaptureLost:
      pushed_ = false;
      Invalidate();
      return;
    case EventType::KillFocus:
      CloseList();
      break;
    default:
      break;
  }
  if (!IsEnabled()) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.type) {
    case EventType::MouseEnter:
      hot_ = true;
      Invalidate();
      return;
    // A press on the box toggles the list.
    case EventType::ButtonDown:
      pushed_ = true;
      if (dropped_) {
        CloseList();
      } else {
        OpenList();
      }
      Invalidate();
      return;
    case EventType::MouseMove:
      // Pressed on the box and dragged into the list: the row under the pointer lights up.
      if (pushed_ && dropped_) list_->SetHot(list_->RowAt(event.mouse));
      return;
    case EventType::ButtonUp:
      pushed_ = false;
      Invalidate();
      // A release over a row of the open list, after dragging from the box, picks that row.
      if (dropped_) {
        if (const int row = list_->RowAt(event.mouse); row >= 0) Pick(row);
      }
      return;
    case EventType::KeyDown: {
      const unsigned key = static_cast<unsigned>(event.wParam);
      // Ctrl and Alt matter only for Space.
      const bool plain = (event.modifiers & (Modifier::kControl | Modifier::kAlt)) == 0;
      const int last = GetCount() - 1;
      if (key == Key::kUp || key == Key::kDown || key == Key::kHome || key == Key::kEnd) {
        // With no selection, Down gives 0 and Up is forced to 0, so either key selects the first
        // item. The clamp keeps the index in range; for an empty list it yields 0, which
        // SelectItem rejects.
        int index = key == Key::kHome ? 0 : key == Key::kEnd ? last : current_ + (key == Key::kUp ? -1 : 1);
        if (current_ < 0 && key == Key::kUp) index = 0;
        SelectItem(std::clamp(index, 0, std::max(last, 0)));
        event.handled = true;
      } else if (key == Key::kSpace && plain) {
        if (dropped_) {
          CloseList();
        } else {
          OpenList();
        }
        event.handled = true;
      } else if ((key == Key::kEscape || key == Key::kReturn) && dropped_) {
        CloseList();
        event.handled = true;
      }
      return;
    }
    default:
      CContainerUI::DoEvent(event);
  }
}

// Skips the children, so the mouse always reaches the box.
CControlUI* CComboUI::FindControlAt(Point pt, HitFilter filter) {
  if (!IsVisible() || (!IsEnabled() && filter == HitFilter::Input) || !GetPos().Contains(pt)) return nullptr;
  return this;
}

// The box only: the items are drawn by the open list.
void CComboUI::DoPaint(cairo_t* cr, const Rect& paint) { CControlUI::DoPaint(cr, paint); }

// Checks disabled first, then pushed or open, then hot, then normal; only the hot state fills
// hotbkcolor. If the chosen image draws nothing, the normal one is drawn instead.
void CComboUI::PaintStatusImage(cairo_t* cr) {
  const CImageSlot* image = &normalImage_;
  if (!IsEnabled()) {
    image = &disabledImage_;
  } else if (pushed_ || dropped_) {
    image = &pushedImage_;
  } else if (hot_) {
    Render::FillRect(cr, GetPos(), hotBkColor_);
    image = &hotImage_;
  }
  if (!DrawImage(cr, *image) && image != &normalImage_) DrawImage(cr, normalImage_);
}

// Zero means unset. The manager's defaults are used then, or fixed ARGB constants when there is no
// manager.
std::uint32_t CComboUI::TextColor() const {
  const CWindowManager* m = GetManager();
  if (!IsEnabled()) {
    if (disabledTextColor_) return disabledTextColor_;
    return m ? m->GetDefaultDisabledColor() : 0xFFA7A6AA;
  }
  if (textColor_) return textColor_;
  return m ? m->GetDefaultFontColor() : 0xFF000000;
}

// Draws nothing for the item when current_ is -1. The default right text padding of 24 leaves room
// for the arrow.
void CComboUI::PaintText(cairo_t* cr) {
  CWindowManager* m = GetManager();
  if (m == nullptr) return;
  if (CControlUI* item = GetItemAt(current_)) {
    Render::DrawText(cr, m->GetFont(font_), GetPos().Deflate(textPadding_), item->GetText(), TextColor(), kItemStyle);
  }
  // The arrow: a chevron at the right, pointing up while the list is open.
  const Rect& rc = GetPos();
  // The chevron is centred 12.5 pixels left of the right edge, with its two ends at cy - dy and
  // its tip at cy + dy. With dy 2 the tip is lower, so the arrow points down.
  const double cx = rc.right - 12.5, cy = (rc.top + rc.bottom) / 2.0, dy = dropped_ ? -2.0 : 2.0;
  const std::uint32_t color = arrowColor_ ? arrowColor_ : TextColor();
  // save and restore keep the line settings from affecting later painting.
  cairo_save(cr);
  // Splits the ARGB value into bytes: bits 16-23 red, 8-15 green, 0-7 blue and 24-31 alpha.
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, cx - 4, cy - dy);
  cairo_line_to(cr, cx, cy + dy);
  cairo_line_to(cr, cx + 4, cy - dy);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace SkinUI
