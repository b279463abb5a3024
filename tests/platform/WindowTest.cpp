// Native windows on a real X server: what the window manager and the user
// see of them, and what they report back, with and without a window manager
// and a compositor.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cairo.h>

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
  void TearDown() override { ShutdownUi(); }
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
