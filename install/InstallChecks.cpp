/*
 * Answers two start checks: whether a blocking program is running, and whether the folder's disk
 * has at least 1 GiB (2^30 bytes) free.
 */
#include "install/InstallChecks.h"

#include "install/DownloadInstaller.h"
#include "utils/HardDiskManager.h"

namespace {

constexpr double kBytesPerGiB = 1073741824.0;

}  // namespace

RunningProgram FindRunningProgram(bool installNew) {
  if (installNew) return RunningProgram::kNone;
  // The uninstaller copy is asked for first, so a removal still going on wins over a running
  // product.
  if (FindProcessByName(kUninstallerCopyName) != 0) return RunningProgram::kUninstallerCopy;
  if (FindProcessByName(kProductProgramName) != 0) return RunningProgram::kProduct;
  return RunningProgram::kNone;
}

bool HasEnoughFreeSpace(const std::wstring& folder) {
  Utils::HardDiskManager disk;
  disk.CheckFreeSpace(folder);
  return static_cast<double>(disk.m_FreeBytesAvailable) / kBytesPerGiB >= 1.0;
}
