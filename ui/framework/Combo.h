// A drop-down list ("Combo"): a box showing the selected item's text with a
// drop-down arrow; a click opens the list of its items as an overlay above
// every control of the window, where a click picks an item. The items are
// its child elements, each a ListLabelElement:
//
//   <Combo name="languageCombo" width="140" height="28" selectedid="0">
//     <ListLabelElement text="English" />
//     <ListLabelElement text="简体中文" />
//   </Combo>
//
// Keys while it has the focus: Up and Down (Home, End) change the selection,
// Space opens and closes the list, Escape and Enter close an open list (the
// window sees neither then). A press outside the open list closes it.
//
// Attributes besides the common ones: "selectedid" (initial item, no
// notification), "font", "textcolor", "disabledtextcolor", "textpadding",
// "normalimage", "hotimage", "pushedimage", "disabledimage", "hotbkcolor",
// "arrowcolor", and for the list "itemheight", "itemtextpadding",
// "itemtextcolor", "itemhotbkcolor", "itemselectedbkcolor",
// "itemselectedtextcolor", "dropbkcolor", "dropbordercolor" and
// "dropboxsize" (0,cy: the list's greatest height).
#pragma once

#include <memory>

#include "ui/framework/Container.h"
#include "ui/framework/ImageDescription.h"

namespace SkinUI {

class CComboUI : public CContainerUI {
 public:
  CComboUI();
  ~CComboUI() override;

  std::wstring_view GetClass() const override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  bool IsFocusable() const override { return true; }
  void SetManager(CWindowManager* manager, CControlUI* parent, bool init) override;
  // Only list items are taken.
  CControlUI* AddAt(std::unique_ptr<CControlUI> child, int index) override;
  bool Remove(CControlUI* child) override;
  void DoPaint(cairo_t* cr, const Rect& paint) override;
  // The box itself, never an item.
  CControlUI* FindControlAt(Point pt, HitFilter filter = HitFilter::Input) override;

  // The selected item's index, or -1.
  int GetCurSel() const { return current_; }
  // Selects the item. Another index than the current one sends "itemselect"
  // (new index, old index) at once when `triggerEvent` is set; the current
  // index again, or one out of range, changes and sends nothing. The focus
  // moves to the list only with `takeFocus`.
  bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true);

  bool IsDropped() const { return dropped_; }
  void OpenList();
  void CloseList();
  // The open list (an overlay of the window), for hit tests.
  CControlUI* GetDropList() const;

 protected:
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;
  void LayoutChildren(const Rect&) override {}

 private:
  class CDropList;
  friend class CDropList;

  void Pick(int index);
  std::uint32_t TextColor() const;

  std::unique_ptr<CDropList> list_;
  int current_ = -1;
  bool dropped_ = false;
  bool hot_ = false;
  bool pushed_ = false;

  int font_ = -1;
  std::uint32_t textColor_ = 0;
  std::uint32_t disabledTextColor_ = 0;
  Rect textPadding_{6, 0, 24, 0};
  CImageSlot normalImage_;
  CImageSlot hotImage_;
  CImageSlot pushedImage_;
  CImageSlot disabledImage_;
  std::uint32_t hotBkColor_ = 0;
  std::uint32_t arrowColor_ = 0;

  int itemHeight_ = 24;
  Rect itemTextPadding_{8, 0, 8, 0};
  std::uint32_t itemTextColor_ = 0;
  std::uint32_t itemHotBkColor_ = 0xFFEEF0F6;
  std::uint32_t itemSelectedBkColor_ = 0xFFDDE3F4;
  std::uint32_t itemSelectedTextColor_ = 0;
  std::uint32_t dropBkColor_ = 0xFFFFFFFF;
  std::uint32_t dropBorderColor_ = 0xFFB8BDCC;
  int dropHeight_ = 0;
};

}  // namespace SkinUI
