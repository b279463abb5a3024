/*
 * Maps a markup class name, compared ignoring case, to a new caller-owned sequence button or
 * label, and gives null for any other name.
 */
#include "ui/windows/SequenceControls.h"

#include "ui/framework/AttributeValue.h"
#include "ui/windows/SequenceButton.h"
#include "ui/windows/SequenceLabel.h"

std::unique_ptr<SkinUI::CControlUI> CreateSequenceControl(std::wstring_view className) {
  if (SkinUI::EqualsIgnoringCase(className, CSequenceButtonUI::kClassName)) return std::make_unique<CSequenceButtonUI>();
  if (SkinUI::EqualsIgnoringCase(className, CSequenceLabelUI::kClassName)) return std::make_unique<CSequenceLabelUI>();
  return nullptr;
}
