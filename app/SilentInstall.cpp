/*
 * Runs the install without a window and reports to a stdio stream. Run reads the install record,
 * settles the folder, runs the refusal checks, then starts a CDownloadInstaller whose callback
 * only pushes events into a queue; Run pops them on its own thread and Handle turns each into
 * output, record writes or an exit code. Percent lines are printed only when the figure changes.
 */
#include "app/SilentInstall.h"

#include <unistd.h>

#include "app/LaunchSettings.h"
#include "download/StatusCallback.h"
#include "install/DownloadInstaller.h"
#include "install/EventCodes.h"
#include "install/InstallChecks.h"
#include "install/InstallEventQueue.h"
#include "install/InstallProgress.h"
#include "install/ProductReport.h"
#include "platform/Text.h"
#include "utils/Folders.h"
#include "utils/InstallRecord.h"
#include "utils/Network.h"

namespace {

class SilentInstall {
 public:
  SilentInstall(const LaunchSettings& settings, std::FILE* out)
      : settings_(settings), out_(out), progress_(settings.m_DownloadScale) {}

  int Run(const std::optional<std::wstring>& requestedFolder) {
    record_.ReadInstallRecord();
    const std::wstring defaultFolder = record_.GetDefaultInstallDir();
    const std::wstring folder = requestedFolder ? record_.GetChosenInstallDir(*requestedFolder) : defaultFolder;
    // A nonzero refusal code returns before the installer starts.
    if (const int refused = Check(folder)) return refused;

    record_.m_InstallDir = folder;
    // With override disabled for the folder, the installer gets no uninstall entry to run.
    const std::wstring uninstaller = record_.IsOverrideDisabled(folder) ? L"" : record_.m_RecordedUninstallEntry;
    CDownloadInstaller installer([this](int code, double progress, const wchar_t* text) {
      events_.Push(code, progress, text);
    });
    installer.SetParams(settings_.m_DownloadUrl, uninstaller, folder, true, true, record_.m_IsAdminAccount,
                        record_.m_IsRunAsAdmin, L"");
    installer.Start();
    int result = -1;
    // Pop waits up to an hour; an empty result just waits again, so only an event for which Handle
    // returns a code ends the loop.
    while (result < 0) {
      if (const auto event = events_.Pop(std::chrono::hours(1))) result = Handle(*event, installer);
    }
    return result;
  }

 private:
  int Check(const std::wstring& folder) {
    // The checks run in this order and the first failing one decides the exit code.
    if (FindRunningProgram(settings_.m_InsNew) != RunningProgram::kNone)
      return Fail(kSilentProductRunning, kProductRunningText);
    if (!Utils::IsUsableInstallFolder(folder) || !Utils::CreateDirectoryTree(folder))
      return Fail(kSilentInvalidFolder, L"无效路径");
    if (!HasEnoughFreeSpace(folder)) return Fail(kSilentLowDiskSpace, L"磁盘空间不足，请至少保留1GB的可用空间");
    // Any nonzero upper 16 bits of CheckNetwork's result count as a poor network.
    if (settings_.m_IsCheckNet && (static_cast<std::int32_t>(Utils::CheckNetwork()) >> 16) != 0)
      return Fail(kSilentPoorNetwork, L"当前网络环境较差，请在网络通畅时进行安装");
    return 0;
  }

  // A finished run's exit code, or -1 while the chain goes on.
  int Handle(const InstallEventRecord& event, const CDownloadInstaller& installer) {
    switch (event.code) {
      case DL_CODE_PROGRESS:
        // InstallProgress, built with m_DownloadScale, merges download and install progress into
        // one percent figure.
        Show(progress_.OnDownloadProgress(event.progress));
        break;
      case DL_CODE_FAIL:
        Utils::InstallRecord::DiagnoseDownloadFailure(installer.PackagePath());
        return Fail(kSilentDownloadFailed, L"下载失败，请检查网络后重新安装");
      case IST_CODE_START:
        record_.WriteProductSettingsFile();
        break;
      case IST_CODE_PROGRESS:
        Show(progress_.OnInstallProgress(event.progress));
        break;
      case INSTALL_SUCCESS:
        Show(100);
        record_.WriteInstallRecord();
        record_.WriteProductSettingsFile();
        // product_ has been filled by earlier events through the default branch.
        if (product_.startupStyle == ProductReport::kAutoStartup) LaunchProduct(product_);
        std::fprintf(out_, "installed: %s\n", Platform::WideToUtf8(record_.m_InstallDir).c_str());
        return kSilentSuccess;
      case IST_CODE_FAIL:
        // An empty failure text is replaced by a generic message.
        return Fail(kSilentInstallFailed, event.text.empty() ? L"安装失败" : event.text);
      case IST_CODE_MESSAGE:
        Say("message", event.text);
        break;
      case UNIST_CODE_FAIL:
      case UNIST_CODE_ERROR:
        return Fail(kSilentRemovalFailed, kProductRunningText);
      default:
        product_.Take(event, record_);
        break;
    }
    return -1;
  }

  void Show(int percent) {
    // lastPercent_ starts at -1, so the first figure, even 0, is always printed.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    std::fprintf(out_, "progress: %d%%\n", percent);
    std::fflush(out_);
  }

  void Say(const char* what, const std::wstring& text) {
    std::fprintf(out_, "%s: %s\n", what, Platform::WideToUtf8(text).c_str());
    std::fflush(out_);
  }

  int Fail(int code, const std::wstring& text) {
    Say("error", text);
    return code;
  }

  const LaunchSettings& settings_;
  std::FILE* out_;
  InstallProgress progress_;
  InstallEventQueue events_;
  Utils::InstallRecord record_;
  ProductReport product_;
  int lastPercent_ = -1;
};

}  // namespace

int RunSilentInstall(const LaunchSettings& settings, const std::optional<std::wstring>& installFolder,
                     std::FILE* out) {
  return SilentInstall(settings, out).Run(installFolder);
}
