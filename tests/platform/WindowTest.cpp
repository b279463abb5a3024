// Native windows on a real X server: what the window manager and the user
// see of them, and what they report back, with and without a window manager
// and a compositor.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <thread>

#include "tests/support/TempDir.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/UiLoop.h"

using namespace Platform;
using TestSupport::PumpUntil;
using TestSupport::TestDisplay;

namespace {

// A window that fills itself with one colour and records its messages.
struct ColourWindow : IWindowProc {
  std::uint32_t colour = 0xFFCC2233;
  std::vector<Message> seen;
  WindowId id = 0;

  std::intptr_t WindowProc(WindowId window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    seen.push_back({window, message, wParam, lParam});
    if (message == WM_PAINT) {
      cairo_t* cr = cairo_create(GetWindowSurface(window));
      cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                            (colour & 0xFF) / 255.0, 1.0);
      cairo_paint(cr);
      cairo_destroy(cr);
      const Rect all{0, 0, 10000, 10000};
      PresentWindow(window, {&all, 1});
    }
    if (message == WM_CLOSE) DestroyNativeWindow(window);
    return message == WM_NCHITTEST ? (HighWord(lParam) < 20 ? HTCAPTION : HTCLIENT) : 0;
  }
  int Count(unsigned message) const {
    int n = 0;
    for (const Message& m : seen) n += m.message == message;
    return n;
  }
  const Message* Last(unsigned message) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ShutdownUi();
    UseDesktopUiScale();
  }
  void Open(TestDisplay::Options options = {}) {
    display_ = std::make_unique<TestDisplay>(options);
    ASSERT_TRUE(display_->Ok());
    std::string error;
    ASSERT_TRUE(InitializeUi(error)) << error;
  }
  WindowId Make(ColourWindow& w, int width = 200, int height = 100, WindowId owner = 0) {
    WindowParams params;
    params.owner = owner;
    params.className = L"ProbeWnd";
    params.title = L"探针 window";
    params.width = width;
    params.height = height;
    w.id = CreateNativeWindow(params, &w);
    return w.id;
  }
  bool Shows(int x, int y, std::uint32_t rgb) {
    return PumpUntil([&] { return display_->Grab(x, y, 1, 1).At(0, 0) == rgb; });
  }

  std::unique_ptr<TestDisplay> display_;
};

TEST_F(WindowTest, AWindowAppearsWhereItIsPutWithItsIdentityAndTakesClicksAndKeys) {
  Open();
  ColourWindow w;
  ASSERT_NE(Make(w), 0u);
  EXPECT_EQ(w.Count(WM_CREATE), 1);
  MoveWindow(w.id, 100, 150);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(Shows(150, 200, 0xCC2233));
  EXPECT_EQ(GetWindowRect(w.id), (Rect{100, 150, 300, 250}));

  const Window x = display_->FindWindowByClass("ProbeWnd");
  ASSERT_NE(x, 0u);
  EXPECT_EQ(display_->StringProperty(x, "_NET_WM_NAME"), "探针 window");
  EXPECT_EQ(display_->Property(x, "_NET_WM_PID", XA_CARDINAL), std::vector<long>{getpid()});
  EXPECT_EQ(display_->Property(x, "_MOTIF_WM_HINTS", AnyPropertyType).at(2), 0);  // no decorations

  display_->Click(130, 190);
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(LowWord(w.Last(WM_LBUTTONDOWN)->lParam), 30);
  EXPECT_EQ(HighWord(w.Last(WM_LBUTTONDOWN)->lParam), 40);

  // Without a window manager nothing gives the window the keyboard.
  SetFocus(w.id);
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_SETFOCUS) == 1; }));
  display_->Type(L"a中");
  display_->Key(XK_Left, {XK_Shift_L});
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_CHAR) == 2 && w.Last(WM_KEYDOWN) && w.Last(WM_KEYDOWN)->wParam == 0x25; }));
  std::wstring typed;
  for (const Message& m : w.seen)
    if (m.message == WM_CHAR) typed += static_cast<wchar_t>(m.wParam);
  EXPECT_EQ(typed, L"a中");
  EXPECT_EQ(w.Last(WM_KEYDOWN)->lParam, static_cast<std::intptr_t>(kModifierShift));

  DestroyNativeWindow(w.id);
  EXPECT_FALSE(IsWindow(w.id));
  EXPECT_EQ(w.seen.back().message, WM_NCDESTROY);
}

// The desktop's scale is read as the display opens: Xft.dpi from the
// resources the desktop keeps on the root window, GDK_SCALE before it, a
// scale the program chose before both. A window is then its size times the
// scale on the screen, and a click comes back in the units the window has.
TEST_F(WindowTest, AtTheDesktopsScaleAWindowIsLargerOnTheScreenAndClicksComeBackInUnits) {
  TestSupport::ScopedEnv unset("GDK_SCALE", std::nullopt);
  display_ = std::make_unique<TestDisplay>();
  ASSERT_TRUE(display_->Ok());
  // What xrdb loads on a desktop of 144 dpi.
  const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  XChangeProperty(display_->X(), DefaultRootWindow(display_->X()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display_->X(), False);
  std::string error;
  ASSERT_TRUE(InitializeUi(error)) << error;
  EXPECT_EQ(UiScale(), 1.5);

  ColourWindow w;
  ASSERT_NE(Make(w, 200, 100), 0u);
  MoveWindow(w.id, 100, 100);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(Shows(150 + 299, 150 + 149, 0xCC2233));
  EXPECT_EQ(display_->Grab(150 + 300, 150 + 75, 1, 1).At(0, 0), 0x000000u);
  EXPECT_EQ(display_->Grab(150 + 150, 150 + 150, 1, 1).At(0, 0), 0x000000u);
  EXPECT_EQ(GetWindowRect(w.id), (Rect{100, 100, 300, 200}));
  EXPECT_EQ(GetDeviceWidth(w.id), 300);
  EXPECT_EQ(GetDeviceHeight(w.id), 150);
  double sx = 0, sy = 0;
  cairo_surface_get_device_scale(GetWindowSurface(w.id), &sx, &sy);
  EXPECT_EQ(sx, 1.5);

  // Device pixel 31 holds the edge between units 20 and 21 (at 31.5); it is
  // painted as unit 20's, and a click there is unit 20's.
  display_->Click(150 + 31, 150 + 46);
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(LowWord(w.Last(WM_LBUTTONDOWN)->lParam), 20);
  EXPECT_EQ(HighWord(w.Last(WM_LBUTTONDOWN)->lParam), 30);
  ShutdownUi();

  {
    TestSupport::ScopedEnv two("GDK_SCALE", "2");
    ASSERT_TRUE(InitializeUi(error)) << error;
    EXPECT_EQ(UiScale(), 2);
    ShutdownUi();
  }
  SetUiScale(1.3);
  ASSERT_TRUE(InitializeUi(error)) << error;
  EXPECT_EQ(UiScale(), 1.25);
  ShutdownUi();
  UseDesktopUiScale();
  ASSERT_TRUE(InitializeUi(error)) << error;
  EXPECT_EQ(UiScale(), 1.5);
}

TEST_F(WindowTest, ADisabledWindowTakesNoInput) {
  Open();
  ColourWindow w;
  Make(w);
  MoveWindow(w.id, 0, 0);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(Shows(50, 50, 0xCC2233));
  EnableWindow(w.id, false);
  display_->Click(50, 50);
  TestSupport::Settle();
  EnableWindow(w.id, true);
  display_->Click(60, 60);
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(w.Count(WM_LBUTTONDOWN), 1);
  EXPECT_EQ(LowWord(w.Last(WM_LBUTTONDOWN)->lParam), 60);
  DestroyNativeWindow(w.id);
}

TEST_F(WindowTest, TheCaptionDragsTheWindowWithAndWithoutAWindowManager) {
  for (const bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "openbox" : "no window manager");
    Open({.windowManager = wm});
    ColourWindow w;
    Make(w);
    MoveWindow(w.id, 100, 100);
    ShowWindow(w.id, ShowCommand::Show);
    ASSERT_TRUE(Shows(150, 150, 0xCC2233));
    const Window x = display_->FindWindowByClass("ProbeWnd");
    display_->Press(110, 105);
    TestSupport::Settle();
    // The window manager takes the drag over when it has read the request;
    // until then a motion may go by unseen, so the pointer moves until the
    // window follows.
    bool followed = false;
    for (int attempt = 0; attempt < 20 && !followed; ++attempt) {
      display_->MovePointer(309 + attempt % 2, 205);
      followed = PumpUntil([&] { return display_->RootPosition(x).second == 200; }, std::chrono::milliseconds(500));
    }
    display_->MovePointer(310, 205);
    display_->Release(310, 205);
    ASSERT_TRUE(PumpUntil([&] { return GetWindowRect(w.id).left == 300 && GetWindowRect(w.id).top == 200; }))
        << GetWindowRect(w.id).left << "," << GetWindowRect(w.id).top;
    EXPECT_EQ(w.Count(WM_LBUTTONDOWN), 0);
    ASSERT_TRUE(Shows(450, 250, 0xCC2233));
    ShutdownUi();
    display_.reset();
  }
}

}  // namespace

namespace {

// A shadow image: a dark frame 10 pixels wide around a hole the window's size.
cairo_surface_t* ShadowImage(int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 20, height + 20);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0.5, 1.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

TEST_F(WindowTest, TheShadowShowsOnlyWhileACompositorRunsAndTakesNoClicks) {
  Open({.windowManager = true});
  ColourWindow w;
  Make(w);
  MoveWindow(w.id, 200, 200);
  cairo_surface_t* shadow = ShadowImage(200, 100);
  SetWindowShadow(w.id, shadow, -10, -10);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(Shows(250, 250, 0xCC2233));
  // No compositor: nothing around the window, not even a dark box.
  EXPECT_EQ(display_->Grab(195, 195, 1, 1).At(0, 0), 0x000000u);
  EXPECT_FALSE(IsCompositing());

  ASSERT_TRUE(display_->StartCompositor());
  ASSERT_TRUE(PumpUntil([&] { return IsCompositing() && w.Count(WM_DWMCOMPOSITIONCHANGED) == 1; }));
  ASSERT_TRUE(Shows(195, 195, 0x000080));
  EXPECT_EQ(GetWindowRect(w.id), (Rect{200, 200, 400, 300}));
  ASSERT_TRUE(Shows(250, 250, 0xCC2233));
  // A click on the shadow goes past the window.
  display_->Click(195, 250);
  display_->Click(205, 250);
  ASSERT_TRUE(PumpUntil([&] { return w.Count(WM_LBUTTONUP) == 1; }));
  EXPECT_EQ(LowWord(w.Last(WM_LBUTTONDOWN)->lParam), 5);

  ASSERT_TRUE(display_->StopCompositor());
  ASSERT_TRUE(PumpUntil([&] { return !IsCompositing() && w.Count(WM_DWMCOMPOSITIONCHANGED) == 2; }));
  ASSERT_TRUE(Shows(195, 195, 0x000000));
  ASSERT_TRUE(Shows(250, 250, 0xCC2233));
  cairo_surface_destroy(shadow);
  DestroyNativeWindow(w.id);
}

TEST_F(WindowTest, TheRegionCutsTheWindowsCorners) {
  Open();
  ColourWindow w;
  Make(w);
  MoveWindow(w.id, 0, 0);
  std::vector<RowSpan> rows(100, RowSpan{0, 200});
  rows[0] = {3, 197};
  SetWindowRegion(w.id, rows);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(Shows(100, 50, 0xCC2233));
  EXPECT_EQ(display_->Grab(1, 0, 1, 1).At(0, 0), 0x000000u);
  EXPECT_EQ(display_->Grab(3, 0, 1, 1).At(0, 0), 0xCC2233u);
  EXPECT_EQ(display_->Grab(1, 1, 1, 1).At(0, 0), 0xCC2233u);
  DestroyNativeWindow(w.id);
}

TEST_F(WindowTest, TheClipboardCarriesTextBothWays) {
  Open();
  ColourWindow w;
  Make(w);
  ShowWindow(w.id, ShowCommand::Show);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(w.id); }));

  // We offer: another client asks and gets UTF-8.
  SetClipboardText(L"/opt/安装 目录");
  Display* other = XOpenDisplay(display_->Name().c_str());
  const Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(other, "CLIPBOARD", False), utf8 = XInternAtom(other, "UTF8_STRING", False);
  const Atom into = XInternAtom(other, "PROBE", False);
  XConvertSelection(other, clipboard, utf8, into, requestor, CurrentTime);
  XFlush(other);
  XEvent answer;
  ASSERT_TRUE(PumpUntil([&] { return XCheckTypedWindowEvent(other, requestor, SelectionNotify, &answer); }));
  ASSERT_EQ(answer.xselection.property, into);
  EXPECT_EQ(display_->StringProperty(requestor, "PROBE"), "/opt/安装 目录");

  // Another client offers: we read it while it answers on its own thread.
  std::thread owner([&] {
    Display* d = XOpenDisplay(display_->Name().c_str());
    const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), win, CurrentTime);
    XSync(d, False);
    XEvent e;
    XNextEvent(d, &e);  // the request
    if (e.type == SelectionRequest) {
      const std::string text = "粘贴 text";
      XChangeProperty(d, e.xselectionrequest.requestor, e.xselectionrequest.property,
                      XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = e.xselectionrequest.requestor;
      reply.xselection.selection = e.xselectionrequest.selection;
      reply.xselection.target = e.xselectionrequest.target;
      reply.xselection.property = e.xselectionrequest.property;
      XSendEvent(d, e.xselectionrequest.requestor, False, 0, &reply);
      XSync(d, False);
    }
    XCloseDisplay(d);
  });
  std::wstring text;
  ASSERT_TRUE(PumpUntil([&] {
    text = GetClipboardText();
    return text == L"粘贴 text";
  }));
  owner.join();
  XCloseDisplay(other);
  DestroyNativeWindow(w.id);
}

}  // namespace

namespace {

// Another client destroys the window under the program's feet: the requests
// the program still makes for it fail on the server, and the program goes on.
TEST_F(WindowTest, AnXErrorDoesNotEndTheProgram) {
  Open();
  ColourWindow gone, next;
  ASSERT_NE(Make(gone), 0u);
  ShowWindow(gone.id, ShowCommand::Show);
  ASSERT_TRUE(PumpUntil([&] { return display_->FindWindowByClass("ProbeWnd") != 0; }));
  XDestroyWindow(display_->X(), display_->FindWindowByClass("ProbeWnd"));
  XSync(display_->X(), False);
  SetWindowTitle(gone.id, L"no longer there");
  MoveWindow(gone.id, 10, 10);
  InvalidateWindow(gone.id);
  TestSupport::Settle();

  next.colour = 0xFF22AA44;
  ASSERT_NE(Make(next), 0u);
  ShowWindow(next.id, ShowCommand::Show);
  MoveWindow(next.id, 300, 300);
  EXPECT_TRUE(Shows(350, 350, 0x22AA44));
  DestroyNativeWindow(gone.id);
  DestroyNativeWindow(next.id);
}

}  // namespace
