// An item of a drop-down list, written as a child element of its list:
//   <Combo name="languageCombo"><ListLabelElement text="English" />...</Combo>
// It carries the item's text ("text", which may be a numbered text "%[N]");
// the list draws it in its own fonts and colours.
#pragma once

#include "ui/framework/Label.h"

namespace SkinUI {

class CListLabelElementUI : public CLabelUI {
 public:
  std::wstring_view GetClass() const override;
};

}  // namespace SkinUI
