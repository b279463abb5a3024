/*
 * Turns the package installer's report events into a ProductReport and an install record, and
 * starts the installed product from that report. Text values lose a trailing carriage return, and
 * numeric values arrive in the event's progress field, held to what their type can take.
 */
#include "install/ProductReport.h"

#include <cmath>
#include <limits>

#include "install/DownloadInstaller.h"
#include "install/EventCodes.h"
#include "platform/Launch.h"
#include "platform/Paths.h"
#include "utils/InstallRecord.h"

namespace {

// The events carry whole numbers; anything else is held to what fits.
std::uint32_t Delay(double value) {
  // Written negated so that NaN, zero and negatives all give 0; 3000.7 gives 3000, and 5e12 gives
  // the 32-bit maximum.
  if (!(value > 0)) return 0;
  constexpr double kMost = std::numeric_limits<std::uint32_t>::max();
  return value >= kMost ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

// A value that is NaN, infinite or a billion or more in size becomes -1, which matches none of the
// startup style constants.
int Style(double value) { return std::isfinite(value) && std::abs(value) < 1e9 ? static_cast<int>(value) : -1; }

}  // namespace

bool ProductReport::Take(const InstallEventRecord& event, Utils::InstallRecord& record) {
  switch (event.code) {
    case IST_CODE_INST_PATH: record.m_InstallDir = ReportedPath(event.text); return true;
    case IST_CODE_EXE_PATH: programPath = ReportedPath(event.text); return true;
    // The uninstaller's path is taken as a report event but not kept.
    case IST_CODE_UNINST_EXE: return true;
    case IST_CODE_UNINST_EP: record.m_UninstallEntry = ReportedPath(event.text); return true;
    case IST_CODE_START_URL: startAddress = ReportedPath(event.text); return true;
    case IST_CODE_STARTUP_STYLE: startupStyle = Style(event.progress); return true;
    case IST_CODE_TOP_SHOW_DETENTION: topShowDelayMs = Delay(event.progress); return true;
    case IST_CODE_FINISH_CLOSE_DETENTION: finishCloseDelayMs = Delay(event.progress); return true;
    default: return false;
  }
}

void LaunchProduct(const ProductReport& report, const std::function<void()>& beforeProgram) {
  // An address of five characters or fewer is not opened.
  if (report.startAddress.size() > 5) Platform::OpenAddress(report.startAddress);
  if (report.programPath.empty() || !Platform::PathExists(report.programPath)) return;
  if (beforeProgram) beforeProgram();
  Platform::StartDetached(report.programPath, L"");
}
