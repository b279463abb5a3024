// The main window's install flow: the checks before an installation, the
// network check, the progress page fed by the orchestrator's events, the
// dialogs that failures call for, and the finish actions.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "app/Language.h"
#include "app/LaunchSettings.h"
#include "install/EventCodes.h"
#include "install/InstallChecks.h"
#include "platform/Paths.h"
#include "ui/framework/Button.h"
#include "ui/framework/Label.h"
#include "ui/framework/Option.h"
#include "ui/framework/Progress.h"
#include "ui/framework/TabLayout.h"
#include "ui/windows/MainWnd.h"
#include "ui/windows/MessageBoxWnd.h"
#include "utils/Folders.h"
#include "utils/Network.h"

namespace {

constexpr wchar_t kCaptionTip[] = L"温馨提示";
constexpr wchar_t kCaptionMessage[] = L"消息";
constexpr wchar_t kInvalidPathText[] = L"无效路径";
constexpr wchar_t kPoorNetworkText[] = L"当前网络环境较差，请在网络通畅时进行安装";
constexpr wchar_t kInstallFailedMessage[] = L"安装失败";
// Used until the download has been running for more than kLongDownloadMs.
constexpr wchar_t kProgressFormatShort[] = L"正在安装中:%d%%，请稍候...";
// Used once the download has run past that minute.
constexpr wchar_t kProgressFormatLong[] = L"正在安装中:%d%%，请耐心等待...";
// Shown when a failure resets a bar that had reached kResetThreshold.
constexpr wchar_t kProgressReset[] = L"正在安装中:0%，请稍候...";
// Beside the installer, not in the skin.
constexpr wchar_t kFinishedBarImage[] = L"/res/mainWnd/installPrg3.png";
// 60000 ms, one minute, before the progress text switches to the long-wait format.
constexpr std::uint64_t kLongDownloadMs = 60000;
// Progress texts are cut to this many characters.
constexpr std::size_t kMaxProgressText = 249;
// A failure at or above this percent resets the bar to 0.
constexpr int kResetThreshold = 70;

bool IsSelected(const SkinUI::COptionUI* option) { return option && option->IsSelected(); }

// The progress text in a format of the layout's; one that does not fit the
// number gives the default text instead.
std::wstring FormatProgress(const std::wstring& format, const wchar_t* fallback, int percent) {
  std::wstring text;
  try {
    // A format that fmt::sprintf rejects throws format_error, and the built-in format is used
    // instead.
    text = fmt::sprintf(format, percent);
  } catch (const fmt::format_error&) {
    text = fmt::sprintf(fallback, percent);
  }
  // Longer texts are truncated, never rejected.
  if (text.size() > kMaxProgressText) text.resize(kMaxProgressText);
  return text;
}

}  // namespace

bool CMainWnd::BeginInstall(const std::wstring& folder, bool desktopShortcut, bool quickLaunch) {
  // A forced reinstall request is passed to the running-program check.
  switch (FindRunningProgram(g_LaunchSettings.m_InsNew)) {
    // When an uninstaller copy is running, the window closes only if an installation already
    // exists.
    case RunningProgram::kUninstallerCopy:
      ShowDialog(L"MessageBox1Wnd.xml", kProductRunningText, kCaptionTip);
      if (existingInstallation_) Close(1);
      return false;
    // When the product is running, the window always closes.
    case RunningProgram::kProduct:
      ShowDialog(L"MessageBox1Wnd.xml", kProductRunningText, kCaptionTip);
      Close(1);
      return false;
    case RunningProgram::kNone:
      break;
  }
  // The button is disabled during the checks; StartInstall re-enables it through the "install"
  // notification on every path below.
  if (customeInstallBtn_) customeInstallBtn_->SetEnabled(false);
  // The folder must be usable, and its whole tree is created here.
  if (!Utils::IsUsableInstallFolder(folder) || !Utils::CreateDirectoryTree(folder)) {
    ShowDialog(L"MessageBox2Wnd.xml", kInvalidPathText, kCaptionTip);
    // An "install" notification with 0 makes StartInstall only re-enable the button.
    manager_.SendNotify(manager_.GetRoot(), L"install", 0);
    return false;
  }
  if (!HasEnoughFreeSpace(folder)) {
    ShowDialog(L"MessageBox2Wnd.xml", GetLanguageText(kTextDiskSpaceLow), kCaptionTip);
    manager_.SendNotify(manager_.GetRoot(), L"install", 0);
    return false;
  }
  record_.m_InstallDir = folder;
  // The recorded uninstall entry is passed unless the record disables overriding that folder, in
  // which case it is empty.
  const std::wstring uninstaller = record_.IsOverrideDisabled(folder) ? L"" : record_.m_RecordedUninstallEntry;
  installer_->SetParams(g_LaunchSettings.m_DownloadUrl, uninstaller, folder, desktopShortcut, quickLaunch,
                        record_.m_IsAdminAccount, record_.m_IsRunAsAdmin, GetSelectedLanguageCode());
  if (g_LaunchSettings.m_IsCheckNet) {
    networkCheck_.reset();  // waits for an earlier check to end
    // The thread receives this window as its argument, and the lambda calls the worker on it.
    networkCheck_ = std::make_unique<Utils::Thread>(this, L"ABDEF", [](void* self) {
      static_cast<CMainWnd*>(self)->NetworkCheckWorker();
    });
    networkCheck_->Start();
  } else {
    manager_.SendNotify(manager_.GetRoot(), L"install", 1, 0, true);
  }
  return true;
}

// On the check's own thread: it touches nothing of the window but the
// manager's queue of notifications, which is safe from any thread.
void CMainWnd::NetworkCheckWorker() {
  const std::uint32_t result = Utils::CheckNetwork();
  manager_.SendNotify(manager_.GetRoot(), L"checknet", result, 0, true, true);
}

void CMainWnd::OnCheckNet(std::uintptr_t result) {
  // The status is the top 16 bits of the 32-bit result read as signed: 0x00010005 gives 1 (poor
  // network), 0x0000FFFF gives 0 (usable), and 0xFFFF0000 gives -1.
  const int status = static_cast<std::int32_t>(static_cast<std::uint32_t>(result)) >> 16;
  if (status != 0) ShowDialog(L"MessageBox2Wnd.xml", kPoorNetworkText, kCaptionTip);
  // The install proceeds only when the status is 0.
  manager_.SendNotify(manager_.GetRoot(), L"install", status == 0 ? 1 : 0);
}

void CMainWnd::StartInstall(bool networkUsable) {
  if (networkUsable) {
    // The page is saved so that failures can return to it.
    savedPage_ = CurrentPage();
    SelectPage(kPageProgress);
    installer_->Start();
  }
  // The button is re-enabled whether or not the install started.
  if (customeInstallBtn_) customeInstallBtn_->SetEnabled(true);
}

void CMainWnd::ShowProgress(int percent) {
  // The progress label's user data holds the layout's format.
  std::wstring format = progressLb_ ? progressLb_->GetUserData() : std::wstring();
  // A long wait needs both a seen download start and more than 60000 ms elapsed since it.
  const bool longWait =
      downloadClockRunning_ && SkinUI::CWindowManager::Now() - downloadStart_ > kLongDownloadMs;
  const wchar_t* standard = longWait ? kProgressFormatLong : kProgressFormatShort;
  if (format.empty()) format = standard;
  if (progressLb_) progressLb_->SetText(FormatProgress(format, standard, percent));
  if (installPrg_) installPrg_->SetValue(percent);
}

void CMainWnd::OnInstallEvent(const InstallEventRecord& event) {
  switch (event.code) {
    case DL_CODE_START:
      downloadStart_ = SkinUI::CWindowManager::Now();
      downloadClockRunning_ = true;
      break;
    case DL_CODE_PROGRESS:
      // progress_ turns raw download progress into the overall percent.
      ShowProgress(progress_.OnDownloadProgress(event.progress));
      break;
    case DL_CODE_FAIL:
      Utils::InstallRecord::DiagnoseDownloadFailure(installer_->PackagePath());
      RetryDownload();
      break;
    case IST_CODE_START:
      // The settings file is written as soon as the install stage starts.
      record_.WriteProductSettingsFile();
      break;
    case IST_CODE_PROGRESS:
      ShowProgress(progress_.OnInstallProgress(event.progress));
      break;
    case INSTALL_SUCCESS: {
      if (installPrg_) {
        installPrg_->SetValue(100);
        // The finished bar image is looked up beside the executable and applied only if the file
        // exists.
        const std::wstring finished = Platform::ParentFolder(Platform::ExecutablePath()) + kFinishedBarImage;
        if (Platform::PathExists(finished)) {
          installPrg_->SetForeImage(finished);
          installPrg_->Invalidate();
        }
      }
      if (softNameLbl_) {
        softNameLbl_->SetText(L"Velmora");
        softNameLbl_->SetVisible(true);
      }
      SelectPage(kPageFinish);
      FinishInstall();
      break;
    }
    case IST_CODE_FAIL:
      // An event without text gets the default failure message.
      ShowDialog(L"MessageBox2Wnd.xml", event.text.empty() ? std::wstring(kInstallFailedMessage) : event.text,
                 kCaptionTip);
      // A bar at 70 or above is reset to 0 with the reset text, while a lower value stays: 85
      // becomes 0, 40 stays 40.
      if (installPrg_ && installPrg_->GetValue() >= kResetThreshold) {
        if (progressLb_) progressLb_->SetText(kProgressReset);
        installPrg_->SetValue(0);
      }
      SelectPage(kPageStart);
      break;
    case IST_CODE_MESSAGE:
      ShowDialog(L"MessageBox1Wnd.xml", event.text, kCaptionMessage);
      break;
    case UNIST_CODE_FAIL:
    case UNIST_CODE_ERROR:
      ShowDialog(L"MessageBox1Wnd.xml", kProductRunningText, kCaptionTip);
      SelectPage(savedPage_);
      if (existingInstallation_) Close(1);
      break;
    default:
      // Every other code goes to product_.Take together with the record.
      product_.Take(event, record_);
      break;
  }
}

// The download failed: the user may try again at once, from the page the
// installation was started on.
void CMainWnd::RetryDownload() {
  switch (ShowDialog(L"NetworkTipWnd.xml")) {
    case kAnswerOk:  // "重新安装"
      // A retry repeats the choices of the page it started from: the default folder with both
      // shortcuts, or the edit's folder with the two boxes.
      if (savedPage_ == kPageStart) {
        BeginInstall(record_.GetDefaultInstallDir(), true, true);
      } else if (savedPage_ == kPageCustom) {
        BeginInstall(ChosenFolder(), IsSelected(createDSCb_), IsSelected(createQSCb_));
      }
      break;
    case kAnswerCancel:  // "稍后再试"
      if (existingInstallation_) Close(1);
      break;
    default:
      break;
  }
  // Whatever the answer, the page the installation began from is shown again.
  SelectPage(savedPage_);
}

void CMainWnd::FinishInstall() {
  // The record and the settings file are written before anything is launched.
  record_.WriteInstallRecord();
  record_.WriteProductSettingsFile();
  if (product_.startupStyle == ProductReport::kAutoStartup) LaunchProduct();
  // Each timer starts only for a nonzero delay; StartRootTimer caps long delays.
  if (product_.topShowDelayMs != 0) StartRootTimer(kTopShowTimer, product_.topShowDelayMs);
  if (product_.finishCloseDelayMs != 0) StartRootTimer(kFinishCloseTimer, product_.finishCloseDelayMs);
}

void CMainWnd::LaunchProduct() {
  // The window finishes repainting before the product takes the screen.
  ::LaunchProduct(product_, [this] { Platform::PumpMessages(GetHWND()); });
}
