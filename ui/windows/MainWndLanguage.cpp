// The main window's interface language: the choice at start, the language
// of an installed copy, the user's choice in "languageCombo", and the widths
// of the texts that change with it.
#include "app/Language.h"
#include "app/LaunchSettings.h"
#include "ui/framework/Combo.h"
#include "ui/framework/Label.h"
#include "ui/windows/MainWnd.h"

void CMainWnd::ApplyLanguage(int index) {
  const int applied = LoadLanguageTexts(index, L"");
  // Texts that refer to numbers are read again when the tree is laid out.
  if (SkinUI::CControlUI* root = manager_.GetRoot()) {
    root->NeedUpdate();
    root->Invalidate();
  }
  FitControlWidth(L"lbLanguage");
  FitControlWidth(L"lbInstallPath");
  FitControlWidth(L"backBtn");
  g_LaunchSettings.m_Language = applied;
}

void CMainWnd::FitControlWidth(const std::wstring& name) {
  auto* label = dynamic_cast<SkinUI::CLabelUI*>(manager_.FindControl(name));
  if (label == nullptr) return;
  // The right padding is left out.
  label->SetFixedWidth(label->MeasureText().cx + label->GetTextPadding().left);
}

void CMainWnd::ApplyStartLanguage() {
  if (languageCombo_ == nullptr) return;
  const int index = StartLanguageIndex(g_LaunchSettings.m_Language);
  languageCombo_->SelectItem(index, false, true);
  ApplyLanguage(index);
}

void CMainWnd::ApplyInstalledLanguage(const std::wstring& folder) {
  const int applied = LoadLanguageTexts(0, InstalledLanguageCode(folder));
  if (SkinUI::CControlUI* root = manager_.GetRoot()) {
    root->NeedUpdate();
    root->Invalidate();
  }
  if (languageCombo_) languageCombo_->SelectItem(applied, false, true);
}

std::wstring CMainWnd::GetSelectedLanguageCode() const {
  if (languageCombo_ == nullptr) return {};
  return LanguageCodeAt(languageCombo_->GetCurSel());
}
