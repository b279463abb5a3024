/*
 * Gives drop-down items their class name; the rest comes from the label.
 */
#include "ui/framework/ListLabelElement.h"

namespace SkinUI {

std::wstring_view CListLabelElementUI::GetClass() const { return L"ListLabelElement"; }

}  // namespace SkinUI
