/*
 * A label that hands its sequence attributes and timer events to a CSequenceAnimation, which steps
 * its background image frame by frame; an attribute the animation accepts never reaches the base
 * label.
 */
#include "ui/windows/SequenceLabel.h"

#include "ui/framework/WindowManager.h"

// Stopping kills the timer and releases the frame images while the manager can still be reached.
CSequenceLabelUI::~CSequenceLabelUI() { Stop(); }

std::wstring_view CSequenceLabelUI::GetClass() const { return kClassName; }

void* CSequenceLabelUI::GetInterface(std::wstring_view name) {
  if (name == kClassName || name == L"Label" || name == L"Control") return this;
  return nullptr;
}

void CSequenceLabelUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (!animation_.SetAttribute(name, value)) CLabelUI::SetAttribute(name, value);
}

void CSequenceLabelUI::DoInit() {
  CLabelUI::DoInit();
  animation_.Init(*this);
}

void CSequenceLabelUI::DoEvent(SkinUI::TEventUI& event) {
  CLabelUI::DoEvent(event);
  if (event.type == SkinUI::EventType::Timer) animation_.Tick(*this);
}
