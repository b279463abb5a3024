// A skinned window of the main window's layout without the main window's
// behaviour: for tests of what the window base, the shadow and the dialogs do
// with that layout.
#pragma once

#include <memory>
#include <string_view>

#include "ui/windows/SequenceControls.h"
#include "ui/windows/SkinFrame.h"

class MainLayoutWindow : public CSkinFrame {
 public:
  MainLayoutWindow() : CSkinFrame(SkinLayout(L"MainWnd.xml")) {}
  std::unique_ptr<SkinUI::CControlUI> CreateControl(std::wstring_view className) override {
    return CreateSequenceControl(className);
  }
};
