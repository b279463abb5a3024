// The main window's layout at a desktop's scale on a real X server: its size
// on the screen, real clicks where its buttons show, the screen next to the
// off-screen render at the same scale, and the sharpness of its text and
// images at scale 2 measured on the screenshots. The pictures are saved in
// build/renders/ to be looked at.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/UiScale.h"
#include "platform/Window.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiLoop.h"
#include "tests/windows/MainLayoutWindow.h"
#include "tools/skin-render/SkinRenderer.h"
#include "ui/framework/SkinResources.h"
// X's headers last: they define macros that clash with names above.
#include "tests/support/SurfaceShot.h"
#include "tools/installer-driver/InstallerScreen.h"

namespace {

using namespace std::chrono_literals;
using InstallerDriver::InstallerScreen;
using Platform::ToDevicePixels;
using TestSupport::PumpUntil;
using TestSupport::Screenshot;
using TestSupport::TestDisplay;

// The main window's layout in a window that notes the buttons clicked and
// does nothing else.
class ClickRecorder : public MainLayoutWindow {
 public:
  void ShowPage(int page) {
    InstallerScreen::ShowPage(page, [this](const wchar_t* name, const wchar_t* attribute, const std::wstring& value) {
      if (SkinUI::CControlUI* c = GetManager().FindControl(name)) c->SetAttribute(attribute, value);
    });
  }
  std::vector<std::wstring> clicks;

 protected:
  void OnButtonClick(SkinUI::NotifyMsg& msg) override {
    clicks.push_back(msg.sender ? msg.sender->GetName() : std::wstring());
  }
};

SkinUI::CSkinResources& Skin() {
  SkinUI::CSkinResources& process = SkinUI::CSkinResources::Process();
  process.SetResourceArchive(Platform::FindResource(Platform::kResourceTypeSkin, 147));
  return process;
}

// Page 0 of the main window as the off-screen renderer paints it at the scale.
Screenshot Render(double scale, SkinUI::CSkinResources& skin, const std::wstring& hot = L"",
                  const std::wstring& pushed = L"") {
  SkinRender::CSkinRenderer r(skin);
  r.SetScale(scale);
  EXPECT_TRUE(r.Build(L"mainWnd.xml"));  // as stored: a folder skin matches names exactly
  InstallerScreen::ShowPage(0, [&r](const wchar_t* name, const wchar_t* attribute, const std::wstring& value) {
    r.Set(name, attribute, value);
  });
  if (!hot.empty()) {
    EXPECT_TRUE(r.Hover(hot));
  }
  if (!pushed.empty()) {
    EXPECT_TRUE(r.Press(pushed));
  }
  return TestSupport::ShotOf(r.Paint());
}

void SavePng(const Screenshot& shot, const std::string& name) {
  std::filesystem::create_directories(VELMORA_RENDERS_DIR);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      *reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4) = shot.At(x, y);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, (std::string(VELMORA_RENDERS_DIR) + "/" + name).c_str());
  cairo_surface_destroy(s);
}

// Pixels that differ, outside the corners the window's region may cut.
int Differences(const Screenshot& a, const Screenshot& b, int corner) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const bool cut = (x < corner || x >= a.width - corner) && (y < corner || y >= a.height - corner);
      if (!cut && a.At(x, y) != b.At(x, y)) ++n;
    }
  return n;
}

using DeviceRect = InstallerScreen::Rect;

DeviceRect Device(const SkinUI::Rect& rc, double scale) { return InstallerScreen::Device(rc, scale); }

// How sharp the edges in a part of a picture are: the mean of the 20 largest
// luminance steps between neighbouring pixels. An edge blurred over twice the
// pixels (a window blown up by two) has steps of half the height.
double EdgeContrast(const Screenshot& shot, const DeviceRect& rc) {
  const auto luminance = [&](int x, int y) {
    const std::uint32_t p = shot.At(x, y);
    return 0.2126 * ((p >> 16) & 0xFF) + 0.7152 * ((p >> 8) & 0xFF) + 0.0722 * (p & 0xFF);
  };
  std::vector<double> steps;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      if (x + 1 < rc.right) steps.push_back(std::abs(luminance(x + 1, y) - luminance(x, y)));
      if (y + 1 < rc.bottom) steps.push_back(std::abs(luminance(x, y + 1) - luminance(x, y)));
    }
  }
  constexpr std::size_t kTop = 20;
  if (steps.size() < kTop) return 0;
  std::partial_sort(steps.begin(), steps.begin() + kTop, steps.end(), std::greater<>());
  double sum = 0;
  for (std::size_t i = 0; i < kTop; ++i) sum += steps[i];
  return sum / kTop;
}

// The picture enlarged by two with bilinear filtering, as a compositor blows
// up a window that knows nothing of the scale.
Screenshot BlownUp(const Screenshot& shot) {
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
  unsigned char* data = cairo_image_surface_get_data(small);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      *reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(small) + x * 4) = shot.At(x, y);
  cairo_surface_mark_dirty(small);
  cairo_surface_t* large = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2 * shot.width, 2 * shot.height);
  cairo_t* cr = cairo_create(large);
  cairo_scale(cr, 2, 2);
  cairo_set_source_surface(cr, small, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  Screenshot out = TestSupport::ShotOf(large);
  cairo_surface_destroy(large);
  cairo_surface_destroy(small);
  return out;
}

class ScaleTest : public ::testing::Test {
 protected:
  void Open(double scale) {
    display_ = std::make_unique<TestDisplay>(TestDisplay::Options{.width = 1600, .height = 1000});
    ASSERT_TRUE(display_->Ok());
    Platform::SetUiScale(scale);
    std::string error;
    ASSERT_TRUE(Platform::InitializeUi(error)) << error;
    Skin();
    window_ = std::make_unique<ClickRecorder>();
    ASSERT_NE(window_->Create(0, L"Velmora"), 0u);
    window_->CenterWindow();
    window_->ShowWindow();
    display_->MovePointer(0, 0);
    screen_ = std::make_unique<InstallerScreen>(
        *display_, [](const std::function<bool()>& c, std::chrono::milliseconds limit) { return PumpUntil(c, limit); },
        scale);
    ASSERT_TRUE(screen_->WaitForWindow(getpid(), 20s));
  }
  void Close() {
    screen_.reset();
    window_.reset();
    Platform::ShutdownUi();
    Platform::UseDesktopUiScale();
    display_.reset();
  }
  void TearDown() override { Close(); }

  // The window's top-left corner on the screen.
  std::pair<int, int> Origin() { return display_->RootPosition(display_->FindWindowByClass("MainWnd")); }
  DeviceRect ControlOnScreen(const wchar_t* name) {
    const SkinUI::CControlUI* c = window_->GetManager().FindControl(name);
    EXPECT_NE(c, nullptr) << Platform::WideToUtf8(name);
    return c ? Device(c->GetPos(), Platform::UiScale()) : DeviceRect{};
  }
  bool ClickHits(int x, int y, const std::wstring& name) {
    window_->clicks.clear();
    const auto [ox, oy] = Origin();
    display_->Click(ox + x, oy + y);
    return PumpUntil([&] { return !window_->clicks.empty(); }, 5s) && window_->clicks == std::vector{name};
  }

  std::unique_ptr<TestDisplay> display_;
  std::unique_ptr<ClickRecorder> window_;
  std::unique_ptr<InstallerScreen> screen_;
};

TEST_F(ScaleTest, TheWindowIsItsLayoutTimesTheScaleAndEveryButtonTakesAClickWhereItShows) {
  const struct {
    int page;
    std::vector<const wchar_t*> buttons;
  } pages[] = {
      {0, {L"defaultInstallBtn", L"customeBtn", L"minbtn", L"closebtn"}},
      {1, {L"backBtn", L"chDirBtn", L"createDSCb", L"createQSCb", L"customeInstallBtn"}},
      {3, {L"openProduceBtn"}},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    Open(scale);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display_->X(), display_->FindWindowByClass("MainWnd"), &a));
    EXPECT_EQ(a.width, ToDevicePixels(600, scale));
    EXPECT_EQ(a.height, ToDevicePixels(400, scale));
    EXPECT_EQ(Platform::GetWindowRect(window_->GetHWND()).Width(), 600) << "layout units above the platform";
    // The shadow of size 6 around it grows with it.
    ASSERT_TRUE(PumpUntil([&] { return window_->Shadow().Updates() > 0; }));
    EXPECT_EQ(window_->Shadow().Bitmap().width, ToDevicePixels(600, scale) + 2 * ToDevicePixels(6, scale));
    EXPECT_EQ(window_->Shadow().Bitmap().height, ToDevicePixels(400, scale) + 2 * ToDevicePixels(6, scale));

    for (const auto& p : pages) {
      window_->ShowPage(p.page);
      ASSERT_TRUE(screen_->WaitForPage(p.page, 20s)) << "page " << p.page;
      for (const wchar_t* name : p.buttons) {
        SCOPED_TRACE(Platform::WideToUtf8(name));
        // The centre and the first and last device pixels painted as the button's.
        const DeviceRect rc = ControlOnScreen(name);
        EXPECT_TRUE(ClickHits((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, name));
        EXPECT_TRUE(ClickHits(rc.left, rc.top, name));
        EXPECT_TRUE(ClickHits(rc.right - 1, rc.bottom - 1, name));
      }
    }
    // The pixel left of a button below the caption belongs to what is beside it.
    const DeviceRect rc = ControlOnScreen(L"openProduceBtn");
    window_->clicks.clear();
    const auto [ox, oy] = Origin();
    display_->Click(ox + rc.left - 1, oy + (rc.top + rc.bottom) / 2);
    TestSupport::Settle();
    EXPECT_TRUE(window_->clicks.empty());
    Close();
  }
}

TEST_F(ScaleTest, AtOneAndAHalfAndTwoTheScreenIsTheOffScreenRenderAtRestHotAndPushed) {
  for (double scale : {1.5, 2.0}) {
    SCOPED_TRACE(scale);
    Open(scale);
    window_->ShowPage(0);
    const int corner = static_cast<int>(2 * scale);
    const auto matches = [&](const Screenshot& want) {
      return PumpUntil([&] { return Differences(screen_->Capture(), want, corner) == 0; }, 10s);
    };
    const Screenshot rest = Render(scale, Skin());
    EXPECT_TRUE(matches(rest)) << Differences(screen_->Capture(), rest, corner) << " pixels differ";
    SavePng(screen_->Capture(), "scale-" + std::to_string(scale).substr(0, 3) + "-start-page.png");
    for (const wchar_t* button : {L"defaultInstallBtn", L"closebtn"}) {
      SCOPED_TRACE(Platform::WideToUtf8(button));
      const DeviceRect rc = ControlOnScreen(button);
      const auto [ox, oy] = Origin();
      const int x = ox + (rc.left + rc.right) / 2, y = oy + (rc.top + rc.bottom) / 2;
      display_->MovePointer(x, y);
      EXPECT_TRUE(matches(Render(scale, Skin(), button)));
      display_->Press(x, y);
      EXPECT_TRUE(matches(Render(scale, Skin(), L"", button)));
      display_->Release(x, y);
      display_->MovePointer(0, 0);
      EXPECT_TRUE(matches(rest));
    }
    Close();
  }
}

// At scale 2 the edges of the install button's text, of the close button's
// glyph and of the logo are as steep on the screen as in the render at scale
// 1; the same window blown up by two is not. A skin without double-density
// images still draws at 2: its text stays sharp, its images are enlarged.
TEST_F(ScaleTest, AtTwoTheEdgesOfTextAndImagesAreAsSharpAsAtOne) {
  Open(2);
  window_->ShowPage(0);
  ASSERT_TRUE(screen_->WaitForPage(0, 20s));
  const Screenshot screen = screen_->Capture();
  const Screenshot one = Render(1, Skin());
  const Screenshot blown = BlownUp(one);

  // The same skin without its "@2x" entries, as a folder.
  TestSupport::TempDir folder;
  for (const auto& entry : Skin().GetArchive()->Entries()) {
    if (entry.name.find(L"@2x.") != std::wstring::npos) continue;
    const std::filesystem::path path = folder / Platform::WideToUtf8(entry.name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(entry.bytes.data()),
                                                static_cast<std::streamsize>(entry.bytes.size()));
  }
  SkinUI::CSkinResources plain;
  plain.SetResourcePath(Platform::Utf8ToWide(folder.path().string()));
  const Screenshot plainTwo = Render(2, plain);
  SavePng(screen, "scale-2-sharpness-screen.png");
  SavePng(one, "scale-2-sharpness-render-at-1.png");
  SavePng(blown, "scale-2-sharpness-blown-up.png");
  SavePng(plainTwo, "scale-2-sharpness-without-2x-images.png");

  const SkinUI::Rect button = window_->GetManager().FindControl(L"defaultInstallBtn")->GetPos();
  const SkinUI::Rect text{button.left + 40, button.top + 8, button.right - 40, button.bottom - 8};
  const SkinUI::Rect close = window_->GetManager().FindControl(L"closebtn")->GetPos();
  const SkinUI::Rect logo{215, 85, 385, 205};
  const struct {
    const char* what;
    SkinUI::Rect rc;
    bool image;
  } parts[] = {{"button text", text, false}, {"close glyph", close, true}, {"logo", logo, true}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.what);
    const double atOne = EdgeContrast(one, Device(part.rc, 1)), atTwo = EdgeContrast(screen, Device(part.rc, 2));
    const double blurred = EdgeContrast(blown, Device(part.rc, 2));
    const double withoutTwo = EdgeContrast(plainTwo, Device(part.rc, 2));
    std::printf("edge contrast of the %s: render at 1 %.0f, screen at 2 %.0f, blown up %.0f, without 2x images %.0f\n",
                part.what, atOne, atTwo, blurred, withoutTwo);
    ASSERT_GT(atOne, 60) << "a part with edges";
    EXPECT_GE(atTwo, 0.85 * atOne);
    EXPECT_LT(blurred, 0.6 * atOne);
    if (part.image) {
      EXPECT_LT(withoutTwo, 0.6 * atOne) << "enlarged from the 1x image";
    } else {
      EXPECT_GE(withoutTwo, 0.85 * atOne);
    }
  }
}

}  // namespace
