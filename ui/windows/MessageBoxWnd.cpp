/*
 * Runs one modal message dialog. MessageBox creates a CMessageBoxWnd over its owner, whose
 * OnWindowReady looks up the layout's buttons and labels by name; MessageBox then fills in the
 * text and caption, centres the dialog, shows it modally and returns the answer that the button
 * clicks set.
 */
#include "ui/windows/MessageBoxWnd.h"

#include "platform/Window.h"
#include "ui/framework/Button.h"
#include "ui/framework/Event.h"
#include "ui/framework/Label.h"

namespace {

constexpr wchar_t kDialogTitle[] = L"消息框";

}  // namespace

CMessageBoxWnd::CMessageBoxWnd(SkinFrameConfig config) : CSkinFrame(std::move(config)) {}

std::intptr_t CMessageBoxWnd::HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Ctrl+C is recognised by the control flag carried in lParam, and the key is still passed on to
  // the frame.
  if (message == Platform::WM_KEYDOWN && wParam == 'C' && (lParam & SkinUI::Modifier::kControl)) CopyText();
  return CSkinFrame::HandleWindowMessage(message, wParam, lParam);
}

void CMessageBoxWnd::OnWindowReady() {
  CSkinFrame::OnWindowReady();
  // dynamic_cast leaves a pointer null when the layout lacks the control or it has another type,
  // and every later use checks for null.
  okBtn_ = dynamic_cast<SkinUI::CButtonUI*>(manager_.FindControl(L"okBtn"));
  cancelBtn_ = dynamic_cast<SkinUI::CButtonUI*>(manager_.FindControl(L"cancelBtn"));
  textLbl_ = dynamic_cast<SkinUI::CLabelUI*>(manager_.FindControl(L"textLbl"));
  captionLbl_ = dynamic_cast<SkinUI::CLabelUI*>(manager_.FindControl(L"captionLbl"));
}

void CMessageBoxWnd::OnButtonClick(SkinUI::NotifyMsg& msg) {
  // The null check keeps a null sender from matching a button the layout lacks.
  if (msg.sender != nullptr && msg.sender == okBtn_) {
    Close(1);
    answer_ = kAnswerOk;
  } else if (msg.sender != nullptr && msg.sender == cancelBtn_) {
    Close(1);
    answer_ = kAnswerCancel;
  } else {
    CSkinFrame::OnButtonClick(msg);
    answer_ = kAnswerOther;
  }
}

void CMessageBoxWnd::SetText(const std::wstring& text) {
  if (textLbl_) textLbl_->SetText(text);
}

void CMessageBoxWnd::SetCaption(const std::wstring& caption) {
  if (captionLbl_) captionLbl_->SetText(caption);
}

void CMessageBoxWnd::CopyText() {
  std::wstring text;
  if (captionLbl_) text = captionLbl_->GetText() + L"\n\n";
  if (textLbl_) text += textLbl_->GetText();
  if (!text.empty()) Platform::SetClipboardText(text);
}

int MessageBox(const SkinFrameConfig& config, SkinUI::WindowHandle owner, const std::optional<std::wstring>& text,
               const std::optional<std::wstring>& caption) {
  CMessageBoxWnd dialog(config);
  // A failed Create returns the initial answer, kAnswerCancel (1).
  if (dialog.Create(owner, kDialogTitle) == 0) return dialog.Answer();
  // These calls come after Create because the label pointers stay null until OnWindowReady has
  // found them, and until then the setters do nothing.
  if (text) dialog.SetText(*text);
  if (caption) dialog.SetCaption(*caption);
  dialog.CenterWindow();
  dialog.ShowModal();
  return dialog.Answer();
}
