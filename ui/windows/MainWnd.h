// The installer's main window: four pages (start, custom install, progress,
// finish), the existing-installation prompt, every click of the pages, and
// the install flow from the user's request to the finish page. It owns the
// orchestrator; worker threads reach it only through posted messages and
// queued notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "install/DownloadInstaller.h"
#include "install/InstallEventQueue.h"
#include "install/InstallProgress.h"
#include "utils/InstallRecord.h"
#include "utils/Thread.h"
#include "ui/windows/SkinFrame.h"

namespace SkinUI {
class CButtonUI;
class CComboUI;
class CContainerUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class COptionUI;
class CProgressUI;
class CTabLayoutUI;
}  // namespace SkinUI

namespace Platform {
class FolderChooser;
}

// An orchestrator event on its way to the window (WM_USER + 1000); the
// record travels as lParam and the window releases it.
inline constexpr unsigned WM_INSTALL_EVENT = Platform::WM_USER + 1000;

class CMainWnd : public CSkinFrame {
 public:
  // The pages of "mainTabLt".
  enum Page : int {
    kPageStart = 0,
    kPageCustom = 1,
    kPageProgress = 2,
    kPageFinish = 3,
  };
  // Startup styles the package installer reports.
  enum StartupStyle : int { kNonStartup = 0, kAutoStartup = 1, kUserStartup = 2 };
  // Timers of the root control.
  static constexpr unsigned kTopShowTimer = 10;
  static constexpr unsigned kFinishCloseTimer = 11;

  // The main window of the skin resource ("MainWnd.xml").
  CMainWnd();
  // Another layout: tests bring skins of their own.
  explicit CMainWnd(SkinFrameConfig config);
  // Ends the orchestrator (waiting for its workers) and the network check,
  // then releases the events that never reached the window.
  ~CMainWnd() override;

  // IDialogBuilderCallback: the sequence controls.
  std::unique_ptr<SkinUI::CControlUI> CreateControl(std::wstring_view className) override;
  // INotifyUI: the window's own reactions, then the base's routing.
  void Notify(SkinUI::NotifyMsg& msg) override;

  // The interface language (all on the window thread).
  void ApplyLanguage(int index);
  void FitControlWidth(const std::wstring& name);
  void ApplyStartLanguage();
  void ApplyInstalledLanguage(const std::wstring& folder);
  std::wstring GetSelectedLanguageCode() const;

  // The install flow.
  bool BeginInstall(const std::wstring& folder, bool desktopShortcut, bool quickLaunch);
  void StartInstall(bool networkUsable);
  void ShowProgress(int percent);
  virtual void OnInstallEvent(const InstallEventRecord& event);
  void FinishInstall();
  void LaunchProduct();

  int CurrentPage() const;
  bool ExistingInstallation() const { return existingInstallation_; }
  Utils::InstallRecord& Record() { return record_; }
  const std::wstring& ProductProgramPath() const { return productProgramPath_; }
  const std::wstring& StartAddress() const { return startAddress_; }
  int GetStartupStyle() const { return startupStyle_; }
  std::uint32_t TopShowDelay() const { return topShowDelay_; }
  std::uint32_t FinishCloseDelay() const { return finishCloseDelay_; }

 protected:
  std::intptr_t HandleWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
  void OnWindowReady() override;
  void OnButtonClick(SkinUI::NotifyMsg& msg) override;
  std::intptr_t OnSysCommandMsg(std::uintptr_t wParam, std::intptr_t lParam, bool& handled) override;
  std::intptr_t HandleCustomMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                    bool& handled) override;
  // Native timers of the window itself (the manager's timers do not come here).
  virtual std::intptr_t OnTimerMsg(std::uintptr_t wParam, std::intptr_t lParam, bool& handled);

 private:
  void BindControls();
  void FitProductName(SkinUI::CLabelUI* label);
  void ShowExistingInstallationPrompt();
  void OnPageChanged();
  void OnSelectChanged(SkinUI::CControlUI* sender);
  void OnRootTimer(unsigned id);
  void ChooseFolder();
  void OnCheckNet(std::uintptr_t result);
  void NetworkCheckWorker();
  void RetryDownload();
  // The folder of the custom page (the default one when the edit names it).
  std::wstring ChosenFolder();
  void SelectPage(int page);
  void StartRootTimer(unsigned id, std::uint32_t delayMs);
  // A dialog of the skin over this window; the answer of MessageBox.
  int ShowDialog(const wchar_t* layout, std::optional<std::wstring> text = std::nullopt,
                 std::optional<std::wstring> caption = std::nullopt);
  // Called on worker threads: copies the event and posts it to the window.
  void PostInstallEvent(int code, double progress, const wchar_t* text);
  void DiscardPostedEvents();

  // Bound controls; a name the layout lacks leaves its slot empty.
  SkinUI::CContainerUI* winCtn_ = nullptr;
  SkinUI::CTabLayoutUI* titleTabLt_ = nullptr;
  SkinUI::CTabLayoutUI* mainTabLt_ = nullptr;
  SkinUI::CButtonUI* defaultInstallBtn_ = nullptr;
  SkinUI::CButtonUI* customeBtn_ = nullptr;
  SkinUI::CLabelUI* tipLbl_ = nullptr;
  SkinUI::COptionUI* treatyCb_ = nullptr;
  SkinUI::COptionUI* treatyBtn_ = nullptr;
  SkinUI::CButtonUI* backBtn_ = nullptr;
  SkinUI::CEditUI* installDirEdit_ = nullptr;
  SkinUI::CButtonUI* chDirBtn_ = nullptr;
  SkinUI::COptionUI* createDSCb_ = nullptr;
  SkinUI::COptionUI* createQSCb_ = nullptr;
  SkinUI::CButtonUI* customeInstallBtn_ = nullptr;
  SkinUI::CControlUI* progressAnLb_ = nullptr;
  SkinUI::CLabelUI* progressLb_ = nullptr;
  SkinUI::CProgressUI* installPrg_ = nullptr;
  SkinUI::CButtonUI* openProduceBtn_ = nullptr;
  SkinUI::CControlUI* titleGrpCtn_ = nullptr;
  SkinUI::COptionUI* serviceCb_ = nullptr;
  SkinUI::CLabelUI* softNameLbl_ = nullptr;
  SkinUI::CControlUI* installLogo_ = nullptr;
  SkinUI::CComboUI* languageCombo_ = nullptr;
  SkinUI::CControlUI* finishedLbl_ = nullptr;
  SkinUI::CLabelUI* bTitleLbl_[3] = {};

  std::unique_ptr<CDownloadInstaller> installer_;
  std::unique_ptr<Utils::Thread> networkCheck_;
  // The installation record, the folders and the rights flags.
  Utils::InstallRecord record_;
  bool existingInstallation_ = false;
  std::wstring productProgramPath_;
  std::wstring startAddress_;
  int startupStyle_ = kNonStartup;
  std::uint32_t topShowDelay_ = 3000;
  std::uint32_t finishCloseDelay_ = 4294967295u;
  int savedPage_ = kPageStart;
  // The download clock: when DL_CODE_START came.
  std::uint64_t downloadStart_ = 0;
  bool downloadClockRunning_ = false;
  // The percent arithmetic and the install estimate, never reset.
  InstallProgress progress_;
  // The folder chooser while it is open.
  std::unique_ptr<Platform::FolderChooser> chooser_;
};
