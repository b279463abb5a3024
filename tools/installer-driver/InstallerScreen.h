// The installer's main window as a person at the screen meets it: found on
// a real X server, its page told from what the screen shows (compared with
// the off-screen render of each page), its controls clicked with real input,
// and its picture saved. Used by the demo without a display and by the tests
// that run the whole program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/Geometry.h"
// X's headers last: they define macros that clash with names above.
#include "tests/support/TestDisplay.h"

namespace InstallerDriver {

class InstallerScreen {
 public:
  static constexpr int kPageCount = 4;

  // How to wait for a condition: by polling (the installer is another
  // process), or by running this thread's message loop meanwhile (the window
  // lives in this process).
  using Waiter = std::function<bool(const std::function<bool()>&, std::chrono::milliseconds)>;

  // What the main window changes to show a page, as attribute settings of
  // its controls (the off-screen renders of the pages are made this way).
  using Setter = std::function<void(const wchar_t* name, const wchar_t* attribute, const std::wstring& value)>;
  static void ShowPage(int page, const Setter& set);

  // Renders the pages of the main window's layout from the skin built into
  // this program (the installer's own), at the scale the window is shown at:
  // everything on the screen is in device pixels.
  explicit InstallerScreen(TestSupport::TestDisplay& display, Waiter waiter = {}, double scale = 1);

  // Waits for the main window of the process to be mapped and painted.
  bool WaitForWindow(pid_t pid, std::chrono::milliseconds limit);
  // The page that shows now, or -1 when none can be told (a dialog over it,
  // a page in between).
  int CurrentPage();
  bool WaitForPage(int page, std::chrono::milliseconds limit);
  // True when a window of this class (a dialog's layout name) shows.
  bool DialogShows(const std::string& windowClass);
  // True when the dialog of the layout shows the text and caption as the
  // off-screen renderer paints them (its rounded corners aside).
  bool DialogShowsText(const std::wstring& layout, const std::wstring& text, const std::wstring& caption);
  // Clicks a control of the dialog with the layout once it shows; false when
  // it did not show in time.
  bool ClickInDialog(const std::wstring& layout, const std::wstring& control,
                     std::chrono::milliseconds limit = std::chrono::seconds(20));

  // The centre of a control of the main window on the screen.
  std::pair<int, int> Centre(const std::wstring& control) const;
  // The window's size on the screen, device pixels.
  int Width() const { return width_; }
  int Height() const { return height_; }

  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  // Where a rectangle of layout units lies on the screen at the scale.
  static Rect Device(const SkinUI::Rect& rc, double scale);
  void Click(const std::wstring& control);
  // Moves the pointer off the window, so no control shows as hot.
  void MovePointerAway();

  // The window with a margin around it (for the shadow), as a PNG file.
  bool SavePng(const std::string& path, int margin = 24);
  TestSupport::Screenshot Capture();

  // Fraction of the progress bar that shows filled (0 to 1), from its pixels.
  double ProgressFill();

 private:
  Rect ControlRect(const std::wstring& control) const;
  void Locate();
  // The visible top-left corner of a top-level window.
  std::pair<int, int> VisibleOrigin(Window window);

  TestSupport::TestDisplay& display_;
  Waiter wait_;
  double scale_;
  std::vector<TestSupport::Screenshot> pages_;
  // Points where each page differs from every other, dynamic controls left out.
  std::vector<std::vector<std::pair<int, int>>> signatures_;
  std::vector<std::pair<std::wstring, Rect>> controls_;
  TestSupport::Screenshot emptyBar_, fullBar_;
  Window window_ = 0;
  int originX_ = 0, originY_ = 0;  // the visible window's top-left corner
  int width_ = 0, height_ = 0;
};

}  // namespace InstallerDriver
