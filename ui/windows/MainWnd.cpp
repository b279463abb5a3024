/*
 * Builds and drives the installer's main window on the window thread. Once the native window is
 * ready, it binds the layout's named controls, applies the start language and the product-name
 * widths, creates the download orchestrator and reads the install record. It then either leaves
 * the start page showing or runs the existing-installation prompt. Window messages, framework
 * notifications and clicks flow through HandleWindowMessage, HandleCustomMessage, Notify and
 * OnButtonClick, which switch pages of the main tab layout and keep the agreement options and the
 * install buttons consistent with each other. Orchestrator callbacks arrive on worker threads as
 * heap records posted with WM_INSTALL_EVENT, and the window takes ownership of each one it
 * receives.
 */
#include "ui/windows/MainWnd.h"

#include <algorithm>

#include "app/LaunchSettings.h"
#include "install/InstallChecks.h"
#include "platform/FolderChooser.h"
#include "platform/Launch.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "ui/framework/Button.h"
#include "ui/framework/Combo.h"
#include "ui/framework/Container.h"
#include "ui/framework/Edit.h"
#include "ui/framework/Label.h"
#include "ui/framework/Option.h"
#include "ui/framework/Progress.h"
#include "ui/framework/Render.h"
#include "ui/framework/TabLayout.h"
#include "ui/windows/MessageBoxWnd.h"
#include "ui/windows/SequenceControls.h"
#include "ui/windows/SequenceLabel.h"

namespace {

// The text that FitProductName puts into the title labels and that ProductFolderIn appends as the
// install subfolder.
constexpr wchar_t kProductName[] = L"Velmora";
// The icon group resource that OnWindowReady passes to SetIcon.
constexpr int kIconGroup = 145;
// The title shown by the folder chooser that ChooseFolder opens.
constexpr wchar_t kChooserTitle[] = L"选择一个文件夹";

// The background of each page.
constexpr const wchar_t* kPageBackgrounds[] = {
    L"res\\mainWnd\\bg1.png",
    L"res\\mainWnd\\bg2.png",
    L"res\\mainWnd\\bg3.png",
    L"res\\mainWnd\\bg4.png",
};

// Looks a control up by name and downcasts it; the result is null both when the layout lacks the
// name and when the control has another type, and callers treat both cases as an absent control.
template <typename T>
T* Find(SkinUI::CWindowManager& manager, const wchar_t* name) {
  return dynamic_cast<T*>(manager.FindControl(name));
}

// Null-tolerant, so an unbound control slot is simply skipped.
void SetVisible(SkinUI::CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

// Null-tolerant for the same reason as SetVisible.
void SetEnabled(SkinUI::CControlUI* control, bool enabled) {
  if (control) control->SetEnabled(enabled);
}

// An absent option counts as unticked.
bool IsSelected(const SkinUI::COptionUI* option) { return option && option->IsSelected(); }

// The product always gets a folder of its own inside the chosen one.
std::wstring ProductFolderIn(std::wstring chosen) {
  while (chosen.size() > 1 && chosen.back() == L'/') chosen.pop_back();
  // Trailing slashes are stripped unless only the root is left, then a single separator is added
  // back except after the root: "/opt//" becomes "/opt/" plus the name, "/" becomes "/" plus the
  // name, and an empty string also becomes "/" plus the name.
  if (chosen != L"/") chosen += L'/';
  return chosen + kProductName;
}

}  // namespace

// Delegates to the config constructor with the built-in layout.
CMainWnd::CMainWnd() : CMainWnd(SkinLayout(L"MainWnd.xml")) {}

// The percent arithmetic is built with the download scale taken from the launch settings.
CMainWnd::CMainWnd(SkinFrameConfig config)
    : CSkinFrame(std::move(config)), progress_(g_LaunchSettings.m_DownloadScale) {}

// The orchestrator goes first, then the network check thread, then the chooser, so that nothing
// can post any more; only then are the queued records freed, since a record posted after the
// discard would never be released.
CMainWnd::~CMainWnd() {
  installer_.reset();
  networkCheck_.reset();
  chooser_.reset();
  // Nothing posts any more: the events still queued are released here.
  DiscardPostedEvents();
}

// Every class name that the layout builder asks for is handed to the sequence-control factory.
std::unique_ptr<SkinUI::CControlUI> CMainWnd::CreateControl(std::wstring_view className) {
  return CreateSequenceControl(className);
}

// ---- Start-up ----

void CMainWnd::OnWindowReady() {
  // The base's readiness work runs before any control is looked up.
  CSkinFrame::OnWindowReady();
  // The window is captionless and never topmost already; the icon is ours.
  SetIcon(kIconGroup);
  // Must come before every step below, because each of them reads the bound control pointers.
  BindControls();
  // The start language is applied only when the layout has a language combo.
  if (languageCombo_) ApplyStartLanguage();
  FitProductName(softNameLbl_);
  // Each of the three bottom title labels gets the product name and a fitted width as well.
  for (SkinUI::CLabelUI* label : bTitleLbl_) FitProductName(label);

  // The callback runs on worker threads, so it only posts and never touches a control.
  installer_ = std::make_unique<CDownloadInstaller>(
      [this](int code, double progress, const wchar_t* text) { PostInstallEvent(code, progress, text); });
  // The record must be read before the existing-installation test and the default folder below.
  record_.ReadInstallRecord();
  // An installation counts as existing only when a folder is recorded and that folder is still on
  // disk; an empty record or a removed folder means a fresh install.
  existingInstallation_ =
      !record_.m_RecordedInstallDir.empty() && Platform::PathExists(record_.m_RecordedInstallDir);
  // The custom page's edit starts with the record's default folder.
  if (installDirEdit_) installDirEdit_->SetText(record_.GetDefaultInstallDir());
  CenterWindow();
  // The prompt may close the window or start an install at once.
  if (existingInstallation_) ShowExistingInstallationPrompt();
}

void CMainWnd::BindControls() {
  winCtn_ = Find<SkinUI::CContainerUI>(manager_, L"winCtn");
  titleTabLt_ = Find<SkinUI::CTabLayoutUI>(manager_, L"titleTabLt");
  mainTabLt_ = Find<SkinUI::CTabLayoutUI>(manager_, L"mainTabLt");
  defaultInstallBtn_ = Find<SkinUI::CButtonUI>(manager_, L"defaultInstallBtn");
  customeBtn_ = Find<SkinUI::CButtonUI>(manager_, L"customeBtn");
  tipLbl_ = Find<SkinUI::CLabelUI>(manager_, L"tipLbl");
  treatyCb_ = Find<SkinUI::COptionUI>(manager_, L"treatyCb");
  treatyBtn_ = Find<SkinUI::COptionUI>(manager_, L"treatyBtn");
  backBtn_ = Find<SkinUI::CButtonUI>(manager_, L"backBtn");
  installDirEdit_ = Find<SkinUI::CEditUI>(manager_, L"installDirEdit");
  chDirBtn_ = Find<SkinUI::CButtonUI>(manager_, L"chDirBtn");
  createDSCb_ = Find<SkinUI::COptionUI>(manager_, L"createDSCb");
  createQSCb_ = Find<SkinUI::COptionUI>(manager_, L"createQSCb");
  customeInstallBtn_ = Find<SkinUI::CButtonUI>(manager_, L"customeInstallBtn");
  progressAnLb_ = manager_.FindControl(L"progressAnLb");
  progressLb_ = Find<SkinUI::CLabelUI>(manager_, L"progressLb");
  installPrg_ = Find<SkinUI::CProgressUI>(manager_, L"installPrg");
  openProduceBtn_ = Find<SkinUI::CButtonUI>(manager_, L"openProduceBtn");
  titleGrpCtn_ = manager_.FindControl(L"titleGrpCtn");
  serviceCb_ = Find<SkinUI::COptionUI>(manager_, L"serviceCb");
  softNameLbl_ = Find<SkinUI::CLabelUI>(manager_, L"softNameLbl");
  installLogo_ = manager_.FindControl(L"installLogo");
  languageCombo_ = Find<SkinUI::CComboUI>(manager_, L"languageCombo");
  finishedLbl_ = manager_.FindControl(L"finishedLbl");
  // The three bottom title labels are bound by their numbered names.
  bTitleLbl_[0] = Find<SkinUI::CLabelUI>(manager_, L"bTitleLbl1");
  bTitleLbl_[1] = Find<SkinUI::CLabelUI>(manager_, L"bTitleLbl2");
  bTitleLbl_[2] = Find<SkinUI::CLabelUI>(manager_, L"bTitleLbl3");
}

// Fits the label's width to its measured text with no padding added, unlike FitControlWidth.
void CMainWnd::FitProductName(SkinUI::CLabelUI* label) {
  if (label == nullptr) return;
  label->SetText(kProductName);
  label->SetFixedWidth(label->MeasureText().cx);
}

void CMainWnd::ShowExistingInstallationPrompt() {
  // The installed copy's language is loaded first, so that the dialogs below show its texts.
  ApplyInstalledLanguage(record_.m_RecordedInstallDir);
  // When the product is running and no forced reinstall was requested, the user is warned and the
  // installer closes.
  if (FindProcessByName(kProductProgramName) != 0 && !g_LaunchSettings.m_InsNew) {
    ShowDialog(L"MessageBox1Wnd.xml", kProductRunningText, L"温馨提示");
    Close(1);
    return;
  }
  // A forced reinstall skips the question and installs into the recorded folder with both
  // shortcuts.
  if (g_LaunchSettings.m_InsNew) {
    BeginInstall(record_.m_RecordedInstallDir, true, true);
    return;
  }
  switch (ShowDialog(L"InstalledPathTipWnd.xml")) {
    case kAnswerOk:  // "安装最新版本"
      BeginInstall(record_.m_RecordedInstallDir, true, true);
      break;
    case kAnswerCancel:  // "打开软件"
      // The product is started detached, with the recorded folder as its working folder, and the
      // installer then closes.
      productProgramPath_ = record_.m_RecordedInstallDir + L"/" + kProductProgramName;
      Platform::StartDetached(productProgramPath_, record_.m_RecordedInstallDir);
      Close(1);
      break;
    default:  // its close button
      Close(1);
      break;
  }
}

// ---- Messages ----

std::intptr_t CMainWnd::HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // No closing while the installation runs.
  if (message == Platform::WM_CLOSE && CurrentPage() == kPageProgress) return 0;
  // Every other message, and a close request on any other page, goes to the base.
  return CSkinFrame::HandleWindowMessage(message, wParam, lParam);
}

// Forwarded unchanged to the base.
std::intptr_t CMainWnd::OnSysCommandMsg(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) {
  return CSkinFrame::OnSysCommandMsg(wParam, lParam, handled);
}

std::intptr_t CMainWnd::HandleCustomMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                            bool& handled) {
  // Native timers go to OnTimerMsg first and then still fall through to the base.
  if (message == Platform::WM_TIMER) {
    OnTimerMsg(wParam, lParam, handled);
  } else if (message == WM_INSTALL_EVENT) {
    // The record is owned from this point on, so it is freed once the handler returns or throws; a
    // null lParam is ignored.
    const std::unique_ptr<InstallEventRecord> event(reinterpret_cast<InstallEventRecord*>(lParam));
    if (event) OnInstallEvent(*event);
    // Marked handled so the base never sees the raw pointer.
    handled = true;
    return 0;
  }
  return CSkinFrame::HandleCustomMessage(message, wParam, lParam, handled);
}

// Native timers of the window are ignored here.
std::intptr_t CMainWnd::OnTimerMsg(std::uintptr_t, std::intptr_t, bool&) { return 0; }

// The text is copied into the record (a null pointer becomes empty) because the pointer only
// belongs to the worker's call.
void CMainWnd::PostInstallEvent(int code, double progress, const wchar_t* text) {
  auto event = std::make_unique<InstallEventRecord>(InstallEventRecord{code, progress, text ? text : L""});
  // A window that is gone takes nothing: the record is released here then.
  if (Platform::PostMessage(GetHWND(), WM_INSTALL_EVENT, 0, reinterpret_cast<std::intptr_t>(event.get())))
    event.release();
}

// Every WM_INSTALL_EVENT still queued for this window has its record deleted by the callback,
// since no handler will ever run for it.
void CMainWnd::DiscardPostedEvents() {
  Platform::DiscardPostedMessages(GetHWND(), WM_INSTALL_EVENT, [](const Platform::Message& m) {
    delete reinterpret_cast<InstallEventRecord*>(m.lParam);
  });
}

// ---- Notifications ----

void CMainWnd::Notify(SkinUI::NotifyMsg& msg) {
  // Each notification gets the window's own reaction first; the base receives it afterwards in
  // every case.
  if (msg.type == SkinUI::NotifyType::kTabSelect) {
    OnPageChanged();
  } else if (msg.type == SkinUI::NotifyType::kSelectChanged) {
    OnSelectChanged(msg.sender);
  } else if (msg.type == SkinUI::NotifyType::kItemSelect) {
    // Only an item selection in the language combo changes the language.
    if (languageCombo_ && msg.sender == languageCombo_) ApplyLanguage(languageCombo_->GetCurSel());
  } else if (msg.type == SkinUI::NotifyType::kTimer) {
    // Only timers of the root control are handled here.
    if (msg.sender == manager_.GetRoot()) OnRootTimer(static_cast<unsigned>(msg.wParam));
  } else if (msg.type == L"install") {
    // Sent by BeginInstall and OnCheckNet; a nonzero wParam means the network is usable.
    StartInstall(msg.wParam != 0);
  } else if (msg.type == L"checknet") {
    // Sent from the network-check thread with the raw check result.
    OnCheckNet(msg.wParam);
  }
  CSkinFrame::Notify(msg);
}

// Returns -1 without a tab layout; that value matches no page, so page tests fail.
int CMainWnd::CurrentPage() const { return mainTabLt_ ? mainTabLt_->GetCurSel() : -1; }

void CMainWnd::SelectPage(int page) {
  if (mainTabLt_) mainTabLt_->SelectItem(page, true);
}

void CMainWnd::OnPageChanged() {
  const int page = CurrentPage();
  // Rejects -1 and any other index outside the four pages, which also keeps the kPageBackgrounds
  // lookup in range.
  if (page < kPageStart || page > kPageFinish) return;
  if (winCtn_) {
    winCtn_->SetBkImage(kPageBackgrounds[page]);
    winCtn_->Invalidate();
  }
  // The logo shows only on the progress page.
  SetVisible(installLogo_, page == kPageProgress);
  // Null when the control is absent or is not a sequence label.
  auto* animation = dynamic_cast<CSequenceLabelUI*>(progressAnLb_);
  switch (page) {
    case kPageStart:
    case kPageCustom:
      // The title tab shows item 1 on the start and custom pages and item 2 on the finish page;
      // the progress page keeps it unchanged but hides the title group.
      if (titleTabLt_) titleTabLt_->SelectItem(1, true);
      SetVisible(titleGrpCtn_, true);
      SetVisible(backBtn_, page == kPageCustom);
      break;
    case kPageProgress:
      // The progress animation runs only on the progress page and is stopped on the finish page.
      if (animation) animation->Start();
      SetVisible(titleGrpCtn_, false);
      SetVisible(backBtn_, false);
      break;
    case kPageFinish:
      if (titleTabLt_) titleTabLt_->SelectItem(2, true);
      if (animation) animation->Stop();
      if (auto* finished = dynamic_cast<CSequenceLabelUI*>(finishedLbl_)) finished->Start();
      SetVisible(titleGrpCtn_, true);
      SetVisible(backBtn_, false);
      break;
  }
}

void CMainWnd::OnSelectChanged(SkinUI::CControlUI* sender) {
  if (sender == nullptr) return;
  // The agreement button mirrors the box; the custom button is enabled only when both the
  // agreement and the service box are ticked, and an absent service box counts as ticked.
  if (sender == treatyCb_) {
    if (treatyBtn_) treatyBtn_->Selected(treatyCb_->IsSelected(), true);
    if (treatyCb_->IsSelected() && (serviceCb_ == nullptr || serviceCb_->IsSelected())) {
      SetEnabled(customeBtn_, true);
      SetVisible(tipLbl_, false);
    } else {
      // The tip label is left as it was.
      SetEnabled(customeBtn_, false);
    }
  } else if (sender == serviceCb_) {
    // The service box gates the default install; the custom install also needs the agreement box.
    const bool on = serviceCb_->IsSelected();
    SetEnabled(defaultInstallBtn_, on);
    SetEnabled(customeBtn_, on && IsSelected(treatyCb_));
  } else if (sender == treatyBtn_) {
    // It follows the agreement box and cannot be toggled on its own.
    treatyBtn_->Selected(IsSelected(treatyCb_), true);
  }
}

// Both root timers are one-shot: each is killed once it has fired.
void CMainWnd::OnRootTimer(unsigned id) {
  if (id == kTopShowTimer) {
    Platform::SetForegroundWindow(GetHWND());
    manager_.KillTimer(manager_.GetRoot(), kTopShowTimer);
  } else if (id == kFinishCloseTimer) {
    Close(1);
    manager_.KillTimer(manager_.GetRoot(), kFinishCloseTimer);
  }
}

// ---- Clicks ----

void CMainWnd::OnButtonClick(SkinUI::NotifyMsg& msg) {
  SkinUI::CControlUI* sender = msg.sender;
  if (sender == nullptr) return;
  // The default install needs the agreement ticked and then uses the default folder with both
  // shortcuts; otherwise only the tip appears.
  if (sender == defaultInstallBtn_) {
    if (IsSelected(treatyCb_)) {
      BeginInstall(record_.GetDefaultInstallDir(), true, true);
    } else {
      SetVisible(tipLbl_, true);
    }
  } else if (sender == customeBtn_) {
    // Focus moves to the install button of the custom page.
    SelectPage(kPageCustom);
    if (customeInstallBtn_) customeInstallBtn_->SetFocus();
  } else if (sender == backBtn_) {
    SelectPage(kPageStart);
  } else if (sender == chDirBtn_) {
    ChooseFolder();
  } else if (sender == customeInstallBtn_) {
    // Uses the edit's folder and the two shortcut boxes.
    BeginInstall(ChosenFolder(), IsSelected(createDSCb_), IsSelected(createQSCb_));
  } else if (sender == openProduceBtn_) {
    // Launches only for the user startup style; the auto style launches in FinishInstall.
    if (startupStyle_ == kUserStartup) LaunchProduct();
    Close(1);
  } else if (sender == treatyBtn_) {
    // The licence agreement has no address in this build: nothing opens.
  } else if (sender->GetName() == L"closebtn") {
    // On the finish page the window closes without asking; elsewhere it closes only on the exit
    // dialog's OK.
    if (CurrentPage() == kPageFinish || ShowDialog(L"ExitTipWnd.xml") == kAnswerOk) Close(1);
  } else {
    // Any other button goes to the base.
    CSkinFrame::OnButtonClick(msg);
  }
}

// The desktop's folder chooser, modal to this window: the window keeps
// painting while it is open but takes no input.
void CMainWnd::ChooseFolder() {
  // A second request while a chooser is open does nothing.
  if (chooser_) return;
  chooser_ = std::make_unique<Platform::FolderChooser>();
  // The chooser opens at the parent folder of the edit's current path.
  const std::wstring current = installDirEdit_ ? installDirEdit_->GetText() : std::wstring();
  // When the chooser cannot start, it is dropped and nothing else changes.
  if (!chooser_->Start(kChooserTitle, Platform::ParentFolder(current))) {
    chooser_.reset();
    return;
  }
  const Platform::WindowId window = GetHWND();
  // With the window disabled, input stops but dispatched paint messages still arrive.
  Platform::EnableWindow(window, false);
  bool quit = false;
  int exitCode = 0;
  // Runs until the chooser reports that it is done or the window is destroyed; each wait is capped
  // at 50 ms, so Poll runs about twenty times a second when no messages come.
  while (!chooser_->Poll() && Platform::IsWindow(window)) {
    Platform::Message m;
    const std::optional<bool> got =
        Platform::GetMessageUntil(m, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    // A false result is the quit message; it is remembered and posted again after cleanup, so the
    // outer loop still sees it, while an empty result only means the wait timed out.
    if (got && !*got) {
      quit = true;
      exitCode = static_cast<int>(m.wParam);
      break;
    }
    if (got) Platform::DispatchMessage(m);
  }
  // A result exists only when the chooser finished; a destroyed window or a quit leaves it empty.
  const std::optional<std::wstring> folder = chooser_->Poll() ? chooser_->Result() : std::nullopt;
  chooser_.reset();
  if (quit) Platform::PostQuitMessage(exitCode);
  // A window that is gone has nothing left to re-enable.
  if (!Platform::IsWindow(window)) return;
  Platform::EnableWindow(window, true);
  Platform::SetFocus(window);
  // The chosen folder gets the product subfolder appended by ProductFolderIn.
  if (folder && installDirEdit_) installDirEdit_->SetText(ProductFolderIn(*folder));
}

std::wstring CMainWnd::ChosenFolder() {
  // The record decides between the edit's text and the default folder.
  return record_.GetChosenInstallDir(installDirEdit_ ? installDirEdit_->GetText() : std::wstring());
}

int CMainWnd::ShowDialog(const wchar_t* layout, std::optional<std::wstring> text, std::optional<std::wstring> caption) {
  // The dialog is modal to this window; the MessageBox answer is returned as is.
  return MessageBox(SkinLayout(layout), GetHWND(), text, caption);
}

void CMainWnd::StartRootTimer(unsigned id, std::uint32_t delayMs) {
  // Longer periods than the platform's timers allow are shortened to its maximum.
  constexpr std::uint32_t kLongestPeriod = 0x7FFFFFFF;
  // For example, a delay of 4294967295 ms becomes 2147483647.
  manager_.SetTimer(manager_.GetRoot(), id, std::min(delayMs, kLongestPeriod));
}
