// The controls the windows add to the framework's classes, for their builder
// callbacks (IDialogBuilderCallback::CreateControl).
#pragma once

#include <memory>
#include <string_view>

#include "ui/framework/Control.h"

// "SequenceButton" and "SequenceLabel" in any letter case; null for any other name.
std::unique_ptr<SkinUI::CControlUI> CreateSequenceControl(std::wstring_view className);
