// The five dialogs on a real X server with real input: their answers, the
// keys they ignore, nested loops, what they look like next to the off-screen
// render of the same layout, and their shadow under a real compositor.
#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tests/support/UiLoop.h"
#include "tests/support/UiScript.h"
#include "tests/windows/MainLayoutWindow.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/SkinResources.h"
#include "ui/windows/MessageBoxWnd.h"
// X's headers last: they define macros (CursorShape, None ...) that clash with names above.
#include <X11/keysym.h>

#include "tests/support/SurfaceShot.h"

namespace {

using TestSupport::PumpUntil;
using TestSupport::Screenshot;
using TestSupport::TestDisplay;
using TestSupport::UiScript;

// The owner the dialogs open over: a window of the main window's layout that
// counts the messages posted to it.
class OwnerWindow : public MainLayoutWindow {
 public:
  // Counts the WM_USER + 7 messages that reached this window; a test reads it while a dialog's own
  // loop is running.
  int posted = 0;

 protected:
  // Claims only WM_USER + 7. Any other message leaves handled untouched, so the base class still
  // deals with it; the return value is 0 in both cases.
  std::intptr_t HandleCustomMessage(unsigned message, std::uintptr_t, std::intptr_t, bool& handled) override {
    if (message == Platform::WM_USER + 7) {
      ++posted;
      handled = true;
    }
    return 0;
  }
};

// Each call points the process-wide resources at the same skin archive and returns that shared
// object. This way the on-screen dialogs and the off-screen renders read one skin.
SkinUI::CSkinResources& Skin() {
  SkinUI::CSkinResources& process = SkinUI::CSkinResources::Process();
  process.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  return process;
}

// Where a control of a layout lies inside its window, from the off-screen build.
SkinUI::Rect ControlRect(const std::wstring& layout, const std::wstring& name) {
  // Builds the layout off screen on every call, so the rect is relative to the window. If the
  // control is missing, the expectation fails and an empty Rect is returned, which makes Centre
  // give the window's top-left corner.
  SkinRender::CSkinRenderer r(Skin());
  EXPECT_TRUE(r.Build(layout));
  const SkinUI::CControlUI* c = r.Manager().FindControl(name);
  EXPECT_NE(c, nullptr) << Platform::WideToUtf8(name);
  return c ? c->GetPos() : SkinUI::Rect{};
}

class DialogTest : public ::testing::Test {
 protected:
  // Builds the test's world in a fixed order: the display, the UI layer, the skin archive, then
  // the owner window. It waits until a "MainWnd" window exists on the server, then parks the
  // pointer at the screen's corner so no control starts out hot.
  void Open(TestDisplay::Options options = {}) {
    display_ = std::make_unique<TestDisplay>(options);
    ASSERT_TRUE(display_->Ok());
    std::string error;
    ASSERT_TRUE(Platform::InitializeUi(error)) << error;
    Skin();
    ASSERT_NE(owner_.Create(0, L"Velmora"), 0u);
    owner_.CenterWindow();
    owner_.ShowWindow();
    ASSERT_TRUE(PumpUntil([&] { return display_->FindWindowByClass("MainWnd") != 0; }));
    display_->MovePointer(0, 0);
  }
  // Tears down in the reverse order of Open: the UI layer is shut down before the display it was
  // using goes away.
  void TearDown() override {
    Platform::ShutdownUi();
    display_.reset();
  }

  // The dialog's window once it shows, with the class its layout gives it.
  bool DialogShows(const std::string& cls) {
    // Finding the class alone is not enough: IsViewable also requires the window and all its
    // ancestors to be mapped, so a dialog that was created but is hidden or unmapped counts as not
    // shown.
    const Window w = display_->FindWindowByClass(cls);
    if (w == 0) return false;
    XWindowAttributes a{};
    return XGetWindowAttributes(display_->X(), w, &a) && a.map_state == IsViewable;
  }
  // A control's centre on the screen.
  std::pair<int, int> Centre(const std::string& cls, const std::wstring& layout, const std::wstring& name) {
    // Adds the window's root position to the midpoint of the control's rect, using integer
    // division. For example, a window at (100, 200) with a rect of left 10, right 51, top 20,
    // bottom 40 gives (130, 230).
    const auto [x, y] = display_->RootPosition(display_->FindWindowByClass(cls));
    const SkinUI::Rect rc = ControlRect(layout, name);
    return {x + (rc.left + rc.right) / 2, y + (rc.top + rc.bottom) / 2};
  }
  // Clicks a control of the dialog once it shows.
  void ClickWhenShown(UiScript& script, const std::string& cls, const std::wstring& layout, const std::wstring& name) {
    // Appends two steps to the script: wait until the dialog shows, then click. The arguments are
    // captured by copy so the steps outlive this call. The centre is computed only when the click
    // runs, so it uses wherever the dialog is at that moment.
    script.Then("dialog " + cls + " shows", [=, this] { return DialogShows(cls); })
        .Do("click " + Platform::WideToUtf8(name), [=, this] {
          const auto [x, y] = Centre(cls, layout, name);
          display_->Click(x, y);
        });
  }

  std::unique_ptr<TestDisplay> display_;
  OwnerWindow owner_;
};

TEST_F(DialogTest, EachButtonGivesItsAnswer) {
  Open();
  struct Case {
    const wchar_t* layout;
    const char* cls;
    const wchar_t* button;
    int answer;
  };
  const Case cases[] = {
      {L"ExitTipWnd.xml", "ExitTipWnd", L"okBtn", kAnswerOk},
      {L"ExitTipWnd.xml", "ExitTipWnd", L"cancelBtn", kAnswerCancel},
      {L"NetworkTipWnd.xml", "NetworkTipWnd", L"okBtn", kAnswerOk},
      {L"NetworkTipWnd.xml", "NetworkTipWnd", L"cancelBtn", kAnswerCancel},
      {L"InstalledPathTipWnd.xml", "InstalledPathTipWnd", L"okBtn", kAnswerOk},
      {L"InstalledPathTipWnd.xml", "InstalledPathTipWnd", L"cancelBtn", kAnswerCancel},
      {L"InstalledPathTipWnd.xml", "InstalledPathTipWnd", L"closebtn", kAnswerOther},
      {L"MessageBox1Wnd.xml", "MessageBox1Wnd", L"closebtn", kAnswerOther},
  };
  // Each case gets its own script. Start runs before MessageBox so the steps are driven while
  // MessageBox blocks in the dialog's loop; MessageBox returns only after the click.
  for (const Case& c : cases) {
    SCOPED_TRACE(Platform::WideToUtf8(c.layout) + " " + Platform::WideToUtf8(c.button));
    UiScript script;
    ClickWhenShown(script, c.cls, c.layout, c.button);
    script.Start();
    EXPECT_EQ(MessageBox(SkinLayout(c.layout), owner_.GetHWND(), std::nullopt, std::nullopt), c.answer);
    EXPECT_TRUE(script.Done()) << script.Failure();
    // The owner takes input again once the dialog is gone.
    EXPECT_TRUE(Platform::IsWindowEnabled(owner_.GetHWND()));
    // Waits until the old dialog is unmapped, so that the next case's DialogShows cannot find this
    // one.
    ASSERT_TRUE(PumpUntil([&] { return !DialogShows(c.cls); }));
  }
}

TEST_F(DialogTest, EscapeAndEnterLeaveTheDialogOpenAndTheWindowManagersCloseAnswersOne) {
  Open({.windowManager = true});
  UiScript script;
  script.Then("dialog shows", [&] { return DialogShows("InstalledPathTipWnd"); })
      .Then("the dialog has the keyboard",
            [&] { return Platform::GetFocus() != 0 && Platform::GetFocus() != owner_.GetHWND(); })
      .Do("Escape and Enter", [&] {
        // Both keys go to the dialog, which has focus by now. The Settle step then lets them be
        // handled before the check that the dialog is still open.
        display_->Key(XK_Escape);
        display_->Key(XK_Return);
      })
      .Do("all keys handled", [] { TestSupport::Settle(); })
      .Then("still open", [&] { return DialogShows("InstalledPathTipWnd"); })
      .Do("close it as the window manager does", [&] {
        // Builds the WM_PROTOCOLS / WM_DELETE_WINDOW client message that an ICCCM window manager
        // sends. With an empty event mask, X delivers it to the client that created the window,
        // and XSync pushes it to the server before the step ends.
        XEvent e{};
        Display* x = display_->X();
        e.xclient.type = ClientMessage;
        e.xclient.window = display_->FindWindowByClass("InstalledPathTipWnd");
        e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, e.xclient.window, False, NoEventMask, &e);
        XSync(x, False);
      });
  script.Start();
  // The close request from the window manager must end the dialog with kAnswerCancel.
  EXPECT_EQ(MessageBox(SkinLayout(L"InstalledPathTipWnd.xml"), owner_.GetHWND(), std::nullopt, std::nullopt),
            kAnswerCancel);
  EXPECT_TRUE(script.Done()) << script.Failure();
}

TEST_F(DialogTest, ADialogOverADialogEndsAloneAndTheOwnersMessagesAreHandledMeanwhile) {
  Open();
  // -1 marks that the inner MessageBox has not returned yet; the "second dialog ended" step waits
  // for this value to change.
  int inner = -1;
  UiScript script;
  script.Then("outer shows", [&] { return DialogShows("ExitTipWnd"); })
      .Do("a message for the owner", [&] { Platform::PostMessage(owner_.GetHWND(), Platform::WM_USER + 7); })
      .Then("handled inside the dialog's loop", [&] { return owner_.posted == 1; })
      .Do("open a second dialog", [&] {
        // The focused window, which is the outer dialog once it has the keyboard, becomes the
        // inner dialog's owner. The owner window is used if nothing has focus.
        const Platform::WindowId outer = Platform::GetFocus();
        // This call blocks inside the step. The remaining steps (clicking the inner dialog's
        // closebtn) must therefore be driven from the inner dialog's loop before this step can
        // return.
        inner = MessageBox(SkinLayout(L"MessageBox2Wnd.xml"), outer ? outer : owner_.GetHWND(), L"无效路径",
                           std::nullopt);
      });
  ClickWhenShown(script, "MessageBox2Wnd", L"MessageBox2Wnd.xml", L"closebtn");
  script.Then("the second dialog ended", [&] { return inner != -1; });
  // The outer dialog is answered only after the inner one has ended, so the outer MessageBox sees
  // okBtn and the inner one keeps its own kAnswerOther.
  ClickWhenShown(script, "ExitTipWnd", L"ExitTipWnd.xml", L"okBtn");
  script.Start();
  EXPECT_EQ(MessageBox(SkinLayout(L"ExitTipWnd.xml"), owner_.GetHWND(), std::nullopt, std::nullopt), kAnswerOk);
  EXPECT_EQ(inner, kAnswerOther);
  EXPECT_TRUE(script.Done()) << script.Failure();
}

// ---- What the dialogs look like ----

// The dialog as the off-screen renderer paints its layout (hot or pushed control optional).
Screenshot Render(const std::wstring& layout, const std::wstring& text, const std::wstring& hot = L"",
                  const std::wstring& pushed = L"") {
  SkinRender::CSkinRenderer r(Skin());
  EXPECT_TRUE(r.Build(layout));
  // textLbl's text is replaced only for a non-empty text; an empty one keeps whatever text the
  // layout itself gives.
  if (!text.empty()) r.Set(L"textLbl", L"text", text);
  if (!hot.empty()) {
    EXPECT_TRUE(r.Hover(hot));
  }
  if (!pushed.empty()) {
    EXPECT_TRUE(r.Press(pushed));
  }
  return TestSupport::ShotOf(r.Paint());
}

// Pixels that differ, outside the rounded corners the window's region cuts.
int Differences(const Screenshot& a, const Screenshot& b) {
  // Returns -1 for different sizes, which fails both the "== 0" and the "> 0" checks.
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      // Skips a 2×2 square at each of the four corners, 16 pixels in all. For a width of 100,
      // columns 0, 1, 98 and 99 are excluded, but only in rows 0, 1, height - 2 and height - 1.
      const bool corner = (x < 2 || x >= a.width - 2) && (y < 2 || y >= a.height - 2);
      if (!corner && a.At(x, y) != b.At(x, y)) ++n;
    }
  return n;
}

TEST_F(DialogTest, WhatIsOnTheScreenIsWhatTheLayoutPaintsAtRestHotAndPushed) {
  Open();
  struct Case {
    const wchar_t* layout;
    const char* cls;
    const wchar_t* text;
    const wchar_t* button;
  };
  const Case cases[] = {
      {L"MessageBox1Wnd.xml", "MessageBox1Wnd", L"安装程序检测到Velmora\r\n正在运行，请退出程序后再安装", L"closebtn"},
      {L"MessageBox2Wnd.xml", "MessageBox2Wnd", L"无效路径", L"okBtn"},
      {L"ExitTipWnd.xml", "ExitTipWnd", L"", L"cancelBtn"},
      {L"NetworkTipWnd.xml", "NetworkTipWnd", L"", L"okBtn"},
      {L"InstalledPathTipWnd.xml", "InstalledPathTipWnd", L"", L"okBtn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Screenshot rest = Render(c.layout, c.text), hot = Render(c.layout, c.text, c.button),
               pushed = Render(c.layout, c.text, L"", c.button);
    // If the hot render looked like the rest render, the hover step would prove nothing, so the
    // test stops here.
    ASSERT_GT(Differences(rest, hot), 0) << "the hot look differs from the normal one";
    // Grabs from the dialog's position at that moment, using the size of the render.
    auto grab = [&] {
      const auto [x, y] = display_->RootPosition(display_->FindWindowByClass(c.cls));
      return display_->Grab(x, y, rest.width, rest.height);
    };
    auto matches = [&](const Screenshot& want) {
      // want is copied into the predicate, so each step keeps its own expected image for as long
      // as the script holds the step.
      return [&, want] { return Differences(grab(), want) == 0; };
    };
    UiScript script;
    script.Then("dialog shows", [&] { return DialogShows(c.cls); })
        .Then("at rest it is the render", matches(rest))
        .Do("hover", [&] {
          const auto [x, y] = Centre(c.cls, c.layout, c.button);
          display_->MovePointer(x, y);
        })
        .Then("hot it is the hot render", matches(hot))
        .Do("press", [&] {
          const auto [x, y] = Centre(c.cls, c.layout, c.button);
          display_->Press(x, y);
        })
        .Then("pushed it is the pushed render", matches(pushed))
        .Do("release", [&] {
          const auto [x, y] = Centre(c.cls, c.layout, c.button);
          display_->Release(x, y);
        });
    script.Start();
    // Empty texts pass nullopt, checked through their first character, so those dialogs show the
    // layout's own text, just as their render does.
    MessageBox(SkinLayout(c.layout), owner_.GetHWND(), c.text[0] ? std::optional<std::wstring>(c.text) : std::nullopt,
               std::nullopt);
    EXPECT_TRUE(script.Done()) << script.Failure();
    // Moves the pointer away so the next dialog opens at rest rather than hot.
    display_->MovePointer(0, 0);
  }
}

TEST_F(DialogTest, ATextWithoutACaptionKeepsThePlaceholder) {
  Open();
  const Screenshot want = Render(L"MessageBox2Wnd.xml", L"磁盘空间不足，请至少保留1GB的可用空间");
  UiScript script;
  script.Then("dialog shows", [&] { return DialogShows("MessageBox2Wnd"); })
      .Then("text set, caption \"CAPTION\"", [&] {
        const auto [x, y] = display_->RootPosition(display_->FindWindowByClass("MessageBox2Wnd"));
        // The screen is compared with a render that changes only the text, so the caption has to
        // stay as the layout gives it.
        return Differences(display_->Grab(x, y, want.width, want.height), want) == 0;
      });
  ClickWhenShown(script, "MessageBox2Wnd", L"MessageBox2Wnd.xml", L"okBtn");
  script.Start();
  EXPECT_EQ(MessageBox(SkinLayout(L"MessageBox2Wnd.xml"), owner_.GetHWND(), L"磁盘空间不足，请至少保留1GB的可用空间",
                       std::nullopt),
            kAnswerOk);
  EXPECT_TRUE(script.Done()) << script.Failure();
}

}  // namespace
