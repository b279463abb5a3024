// skin-show: opens a layout of the skin as a window, or runs one of the
// installer's dialogs modally over a window of the main window's size and
// prints its answer (0 okBtn, 1 cancelBtn or closed otherwise, 2 its close
// button).
//
//   skin-show [--archive FILE.7z | --folder DIR] --layout NAME [--page N] [--close-after MS]
//   skin-show [--archive FILE.7z | --folder DIR] --dialog NAME [--text TEXT] [--caption TEXT] [--alone]
//
// --close-after closes the layout's window that many milliseconds after it
// was shown (for profiling a whole run).
//
// Without --archive or --folder the skin linked into the program is used.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "ui/framework/Font.h"
#include "ui/framework/SkinResources.h"
#include "ui/framework/TabLayout.h"
#include "ui/windows/MessageBoxWnd.h"
#include "ui/windows/SequenceControls.h"

namespace {

int Usage() {
  std::fputs(
      "usage: skin-show [--archive FILE.7z | --folder DIR] --layout NAME [--page N] [--close-after MS]\n"
      "       skin-show [--archive FILE.7z | --folder DIR] --dialog NAME [--text TEXT] [--caption TEXT] [--alone]\n",
      stderr);
  return 2;
}

// Any layout as a window, with the animation controls the main window makes.
class CLayoutWindow : public CSkinFrame {
  // Above the window manager's native timer ids (1..255).
  static constexpr unsigned kCloseTimer = 1000;

 public:
  CLayoutWindow(SkinFrameConfig config, int page) : CSkinFrame(std::move(config)), page_(page) {}

  std::unique_ptr<SkinUI::CControlUI> CreateControl(std::wstring_view className) override {
    return CreateSequenceControl(className);
  }
  void CloseAfter(int ms) { Platform::SetTimer(GetHWND(), kCloseTimer, static_cast<unsigned>(std::max(ms, 1))); }

 protected:
  std::intptr_t HandleCustomMessage(unsigned message, std::uintptr_t wParam, std::intptr_t, bool& handled) override {
    if (message == Platform::WM_TIMER && wParam == kCloseTimer) {
      handled = true;
      Close(0);
    }
    return 0;
  }

  void OnWindowReady() override {
    CSkinFrame::OnWindowReady();
    if (page_ < 0) return;
    if (auto* tabs = dynamic_cast<SkinUI::CTabLayoutUI*>(manager_.FindControl(L"mainTabLt")))
      tabs->SelectItem(page_);
  }

 private:
  int page_;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--alone") {
      options[flag] = "";
      continue;
    }
    if (flag.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
    options[flag] = argv[++i];
  }
  const bool layout = options.contains("--layout"), dialog = options.contains("--dialog");
  if (layout == dialog) return Usage();

  SkinUI::PrepareFonts();
  if (!options.contains("--archive") && !options.contains("--folder"))
    SkinUI::CSkinResources::Process().PrepareArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  std::string error;
  if (!Platform::InitializeUi(error)) {
    std::fprintf(stderr, "skin-show: %s\n", error.c_str());
    return 2;
  }
  SkinFrameConfig base;
  std::vector<std::uint8_t> archive;
  if (options.contains("--archive")) {
    std::ifstream in(options["--archive"], std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!SkinUI::CSkinResources::Process().SetResourceArchive(archive)) {
      std::fprintf(stderr, "skin-show: not a skin archive: %s\n", options["--archive"].c_str());
      return 1;
    }
  } else if (options.contains("--folder")) {
    base.resourceKind = SkinUI::UILIB_RESOURCETYPE::File;
    base.skinFolder = Platform::Utf8ToWide(options["--folder"]);
  }
  const auto configure = [&](const std::string& name) {
    SkinFrameConfig config = SkinLayout(Platform::Utf8ToWide(name));
    config.resourceKind = base.resourceKind;
    config.skinFolder = base.skinFolder;
    return config;
  };

  if (layout) {
    const int page = options.contains("--page") ? std::atoi(options["--page"].c_str()) : -1;
    CLayoutWindow window(configure(options["--layout"]), page);
    if (window.Create(0, Platform::Utf8ToWide(options["--layout"])) == 0) return 1;
    window.CenterWindow();
    if (options.contains("--close-after")) window.CloseAfter(std::atoi(options["--close-after"].c_str()));
    window.ShowModal();
    return 0;
  }

  // The dialog's owner: the main window's size, as in the installer (none with --alone).
  CLayoutWindow owner(configure("mainWnd.xml"), -1);
  if (!options.contains("--alone")) {
    if (owner.Create(0, L"Velmora") == 0) return 1;
    owner.CenterWindow();
    owner.ShowWindow();
  }
  std::optional<std::wstring> text, caption;
  if (options.contains("--text")) text = Platform::Utf8ToWide(options["--text"]);
  if (options.contains("--caption")) caption = Platform::Utf8ToWide(options["--caption"]);
  const int answer = MessageBox(configure(options["--dialog"]), owner.GetHWND(), text, caption);
  std::printf("%d\n", answer);
  return 0;
}
