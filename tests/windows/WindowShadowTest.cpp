// The drop shadow of a skinned window under a real window manager and a real
// compositing manager: configured from the layout, drawn around the window
// only while a compositor runs, hidden while the window is minimised and
// computed anew when it comes back.
#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "platform/Window.h"
#include "tests/support/UiLoop.h"
#include "tests/windows/MainLayoutWindow.h"
#include "ui/framework/SkinResources.h"
// X's headers last: they define macros that clash with names above.
#include "tests/support/TestDisplay.h"

namespace {

using TestSupport::PumpUntil;
using TestSupport::TestDisplay;

class WindowShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<TestDisplay>(TestDisplay::Options{.windowManager = true});
    ASSERT_TRUE(display_->Ok());
    std::string error;
    ASSERT_TRUE(Platform::InitializeUi(error)) << error;
    SkinUI::CSkinResources::Process().SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  }
  void TearDown() override {
    Platform::ShutdownUi();
    display_.reset();
  }
  std::uint32_t ScreenAt(int x, int y) { return display_->Grab(x, y, 1, 1).At(0, 0); }

  std::unique_ptr<TestDisplay> display_;
};

TEST_F(WindowShadowTest, TheLayoutsShadowFollowsTheCompositorAndTheWindowsState) {
  MainLayoutWindow w;
  ASSERT_NE(w.Create(0, L"Velmora"), 0u);
  CWindowShadow& shadow = w.Shadow();
  EXPECT_EQ(shadow.GetStatus(), CWindowShadow::kEnabled);
  EXPECT_EQ(shadow.Settings().Size(), 6);
  EXPECT_EQ(shadow.Settings().Sharpness(), 10);
  EXPECT_EQ(shadow.Settings().Darkness(), 20);
  EXPECT_EQ(shadow.Settings().Color(), 0x26003B76u);
  EXPECT_FALSE(shadow.SetSize(21));
  EXPECT_EQ(shadow.Settings().Size(), 6);

  Platform::MoveWindow(w.GetHWND(), 100, 100);
  w.ShowWindow();
  ASSERT_TRUE(PumpUntil([&] { return shadow.GetStatus() == (CWindowShadow::kEnabled | CWindowShadow::kVisible |
                                                         CWindowShadow::kOwnerVisible) &&
                                     shadow.Updates() > 0; }));
  EXPECT_EQ(shadow.Bitmap().width, 612);
  EXPECT_EQ(shadow.Bitmap().height, 412);
  EXPECT_EQ(shadow.Bitmap().origin, (SkinUI::Point{-5, -5}));

  // No compositor: nothing shows around the window.
  const std::uint32_t background = ScreenAt(98, 300);
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(300, 300) != background; }));
  EXPECT_EQ(ScreenAt(98, 300), background);

  // A compositor starts: the shadow shows beside the window, which stays put.
  ASSERT_TRUE(display_->StartCompositor());
  ASSERT_TRUE(PumpUntil([&] { return Platform::IsCompositing(); }));
  const std::uint32_t composited = ScreenAt(60, 300);  // far from any window
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(98, 300) != composited; }));
  EXPECT_EQ(Platform::GetWindowRect(w.GetHWND()), (Platform::Rect{100, 100, 700, 500}));

  // Minimised, the shadow hides; restored, it is shown and computed anew.
  Platform::ShowWindow(w.GetHWND(), Platform::ShowCommand::Minimize);
  ASSERT_TRUE(PumpUntil([&] { return !(shadow.GetStatus() & CWindowShadow::kVisible); }));
  const int updates = shadow.Updates();
  Platform::ShowWindow(w.GetHWND(), Platform::ShowCommand::Restore);
  ASSERT_TRUE(PumpUntil([&] { return (shadow.GetStatus() & CWindowShadow::kVisible) && shadow.Updates() > updates; }));
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(98, 300) != composited; }));

  // The compositor stops: the shadow goes, the window stays.
  ASSERT_TRUE(display_->StopCompositor());
  ASSERT_TRUE(PumpUntil([&] { return !Platform::IsCompositing(); }));
  ASSERT_TRUE(PumpUntil([&] { return ScreenAt(98, 300) == ScreenAt(60, 300); }));
  EXPECT_EQ(Platform::GetWindowRect(w.GetHWND()), (Platform::Rect{100, 100, 700, 500}));

  // Darkness 0: a shadow with nothing in it.
  EXPECT_TRUE(shadow.SetDarkness(0));
  for (std::uint32_t p : shadow.Bitmap().pixels) ASSERT_EQ(p, 0u);
}

}  // namespace
