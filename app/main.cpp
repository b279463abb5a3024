// The installer's entry point.
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "app/CommandLineMap.h"
#include "app/Language.h"
#include "app/LaunchSettings.h"
#include "app/SilentInstall.h"
#include "app/SingleInstanceGuard.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/UiScale.h"
#include "platform/Window.h"
#include "resources/VersionInfo.h"
#include "ui/framework/Font.h"
#include "ui/framework/SkinResources.h"
#include "ui/windows/MainWnd.h"

namespace {

// Neither a display to show the window on nor -silent=true.
constexpr int kExitNoDisplay = 2;
constexpr int kSkinResource = 147;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", Platform::WideToUtf8(Resources::VersionText()).c_str());
      return 0;
    }
  }

  // A second installer ends at once, shows nothing and parses nothing.
  SingleInstanceGuard guard(L"Installer_Velmora");
  if (!guard.Acquire()) return -1;

  const std::vector<std::wstring> arguments = Platform::CommandLineToArgv(Platform::GetCommandLine());
  g_LaunchSettings.ParseCommandLine(arguments);
  const CommandLineMap options(arguments);
  if (options.Has(L"-silent") && options.Bool(L"-silent")) {
    std::optional<std::wstring> folder;
    if (options.Has(L"-instdir")) folder = options.String(L"-instdir");
    return RunSilentInstall(g_LaunchSettings, folder, stdout);
  }

  // Decoded pictures are large and short-lived: they get pages of their own,
  // given back to the system when a page's pictures leave the cache (the
  // allocator would otherwise raise this threshold and keep them in its heap).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Reading the font configuration and decompressing the skin take longer
  // than anything else before the first picture: both start at once, on
  // threads of their own.
  SkinUI::PrepareFonts();
  SkinUI::CSkinResources::Process().PrepareArchive(Platform::FindResource(Platform::kResourceTypeSkin, kSkinResource));
  // -scale= overrides the desktop's scale; a value that is not a number is
  // ignored, and the display's opening reads the desktop's.
  if (options.Has(L"-scale")) {
    if (const std::optional<double> scale = Platform::ParseScaleText(Platform::WideToUtf8(options.String(L"-scale"))))
      Platform::SetUiScale(*scale);
  }
  std::string error;
  if (!Platform::InitializeUi(error)) {
    std::fprintf(stderr,
                 "VelmoraSetup: %s. The installer needs an X display for its window; "
                 "to install without one, run it with -silent=true.\n",
                 error.c_str());
    return kExitNoDisplay;
  }
  // A screen of scale 1 never shows the skin's double-density pictures.
  if (Platform::UiScale() <= 1.0) SkinUI::CSkinResources::Process().DropDoubleDensity();
  InstallBuiltinTexts();
  {
    CMainWnd window;
    if (window.Create(0, L"Velmora") != 0) {
      window.CenterWindow();
      window.ShowModal();
    }
  }
  Platform::ShutdownUi();
  guard.Release();
  return 0;
}
