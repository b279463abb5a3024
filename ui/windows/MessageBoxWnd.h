// The installer's questions and messages: one skinned dialog class for the
// five dialog layouts, run modally over the main window.
#pragma once

#include <optional>
#include <string>

#include "ui/windows/SkinFrame.h"

namespace SkinUI {
class CButtonUI;
class CLabelUI;
}  // namespace SkinUI

// Which button ended a dialog.
enum MessageBoxAnswer : int {
  kAnswerOk = 0,      // okBtn
  kAnswerCancel = 1,  // cancelBtn, or closed another way (the window manager, the owner going away)
  kAnswerOther = 2,   // any other control that closes it: its close button
};

class CMessageBoxWnd : public CSkinFrame {
 public:
  explicit CMessageBoxWnd(SkinFrameConfig config);

  int Answer() const { return answer_; }
  // The text and caption given by the caller; a layout without the label keeps its own.
  void SetText(const std::wstring& text);
  void SetCaption(const std::wstring& caption);

 protected:
  std::intptr_t HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void OnWindowReady() override;
  void OnButtonClick(SkinUI::NotifyMsg& msg) override;

 private:
  // Ctrl+C copies the caption and the text, as other message boxes do.
  void CopyText();

  int answer_ = kAnswerCancel;
  SkinUI::CButtonUI* okBtn_ = nullptr;
  SkinUI::CButtonUI* cancelBtn_ = nullptr;
  SkinUI::CLabelUI* textLbl_ = nullptr;
  SkinUI::CLabelUI* captionLbl_ = nullptr;
};

// Creates the dialog of the layout over its owner with the optional text and
// caption, centres it on the owner, runs it modally (the owner is disabled
// meanwhile) and returns its answer.
int MessageBox(const SkinFrameConfig& config, SkinUI::WindowHandle owner, const std::optional<std::wstring>& text,
               const std::optional<std::wstring>& caption);
