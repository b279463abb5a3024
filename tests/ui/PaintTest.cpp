// Paints small layouts into real cairo surfaces and checks the pixels.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/UiScale.h"
#include "tests/ui/SkinFixture.h"
#include "ui/framework/CheckBox.h"
#include "ui/framework/Font.h"
#include "ui/framework/LayoutBuilder.h"
#include "ui/framework/Progress.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Opaque colours as 0xAARRGGBB, the values the PNGs are written in and the pixels are read back
// as.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kGrey = 0xFF808080,
                        kWhite = 0xFFFFFFFF;

// Writes small PNGs into a temporary folder used as the resource path, builds a layout from markup
// and paints the manager into a cairo image surface whose pixels the tests read.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4 by 4 solid images, stretched to whatever size their control has.
    dir_.Write("red.png", SkinTest::SolidPng(4, 4, kRed));
    dir_.Write("green.png", SkinTest::SolidPng(4, 4, kGreen));
    dir_.Write("blue.png", SkinTest::SolidPng(4, 4, kBlue));
    dir_.Write("green6.png", SkinTest::SolidPng(6, 6, kGreen));
    dir_.Write("grey.png", SkinTest::SolidPng(4, 4, kGrey));
    // 6x6: 2-pixel red corners and edges, blue centre.
    dir_.Write("grid.png", SkinTest::PngBytes(6, 6, [](int x, int y) {
                 // The inner 2 by 2 square, x and y in [2, 4), is blue; the rest is red.
                 return (x >= 2 && x < 4 && y >= 2 && y < 4) ? kBlue : kRed;
               }));
    // Two pixels, red then blue, so tiling and stretching give different stripe widths.
    dir_.Write("stripes.png", SkinTest::PngBytes(2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; }));
    // The manager resolves image names against this path, so it is set before any layout is built.
    resources_.SetResourcePath(dir_.WidePath());
    manager_.SetResources(&resources_);
  }
  void TearDown() override {
    // Only the last surface is left; Paint frees the earlier ones.
    if (surface_) cairo_surface_destroy(surface_);
  }

  void Build(const std::wstring& layout) {
    CLayoutBuilder builder;
    auto root = builder.CreateFromText(layout, nullptr, &manager_);
    // The builder's error message is shown when the markup does not build.
    ASSERT_TRUE(root) << Platform::WideToUtf8(builder.GetError().message);
    manager_.AttachDialog(std::move(root));
  }
  // Paints as a window of that scale does: a surface of the device size
  // whose device scale is the scale.
  void Paint(double scale = 1) {
    // The scale is set first because the client size in layout units is turned into device pixels
    // with it: at 1.5 an 8-unit width gives a 12-pixel surface.
    manager_.SetScale(scale);
    const Size size = manager_.GetClientSize();
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Platform::ToDevicePixels(size.cx, scale),
                                          Platform::ToDevicePixels(size.cy, scale));
    // With the device scale on the surface, drawing in layout units lands on device pixels, so At
    // reads device pixels, not units.
    cairo_surface_set_device_scale(surface_, scale, scale);
    manager_.PaintDirty(surface_);
  }
  int DeviceWidth() { return cairo_image_surface_get_width(surface_); }
  int DeviceHeight() { return cairo_image_surface_get_height(surface_); }
  std::uint32_t At(int x, int y) { return SkinTest::PixelAt(surface_, x, y); }
  // The centre in layout units, as pointer events take it.
  Point Centre(const wchar_t* name) {
    const Rect rc = manager_.FindControl(name)->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  SkinTest::TempDir dir_;
  CSkinResources resources_;
  CWindowManager manager_;
  cairo_surface_t* surface_ = nullptr;
};

TEST_F(PaintTest, BackgroundImageOverFillAndHiddenControlAbsent) {
  // Three 10-unit labels and a Control taking the rest of the 40 units; while the second label is
  // hidden it takes no space, so the grey label covers 10..20 and the Control 20..40, where the
  // layout's blue shows through.
  Build(L"<Window size=\"40,10\"><HorizontalLayout bkcolor=\"#FF0000FF\">"
        L"<Label width=\"10\" bkcolor=\"#FF00FF00\" bkimage=\"red.png\"/>"
        L"<Label name=\"hidden\" width=\"10\" bkcolor=\"#FF00FF00\" visible=\"false\"/>"
        L"<Label width=\"10\" bkimage=\"missing.png\" bkcolor=\"#FF808080\"/>"
        L"<Control/></HorizontalLayout></Window>");
  Paint();
  // The red image is drawn over the label's green fill.
  EXPECT_EQ(At(5, 5), kRed);
  EXPECT_EQ(At(15, 5), kGrey) << "the hidden label takes no space; a missing image draws nothing";
  EXPECT_EQ(At(35, 5), kBlue);
  manager_.FindControl(L"hidden")->SetVisible(true);
  Paint();
  // Once shown, the label takes 10..20 and pushes the grey one to 20..30.
  EXPECT_EQ(At(15, 5), kGreen);
  EXPECT_EQ(At(25, 5), kGrey);
}

TEST_F(PaintTest, ProgressForeImageCoversTheValueShare) {
  // The fore image, not stretched, must cover exactly the value's share of the 200 units.
  Build(L"<Window size=\"200,10\"><VerticalLayout><Progress name=\"prg\" height=\"10\" width=\"200\" "
        L"bkimage=\"grey.png\" foreimage=\"file='green6.png' corner='2,2,2,2'\" value=\"37\" "
        L"isstretchfore=\"false\"/></VerticalLayout></Window>");
  auto* prg = static_cast<CProgressUI*>(manager_.FindControl(L"prg"));
  // 0 after 37 checks that the green goes away again; 100 and 1 check both ends.
  for (const int value : {37, 0, 100, 1, 50}) {
    prg->SetValue(value);
    Paint();
    // At 37 the green ends at 200 × 37 / 100 = 74, so pixel 73 is green and 74 grey; at 0 only the
    // grey side and at 100 only the green side is checked.
    const int filled = 200 * value / 100;
    if (filled > 0) {
      EXPECT_EQ(At(filled - 1, 5), kGreen) << value;
    }
    if (filled < 200) {
      EXPECT_EQ(At(filled, 5), kGrey) << value;
    }
  }
}

TEST_F(PaintTest, CheckBoxShowsItsSelectedImage) {
  // The first box has a selected image that exists, the second one whose file is missing; x 15
  // lies in the second.
  Build(L"<Window size=\"30,10\"><HorizontalLayout>"
        L"<CheckBox name=\"cb\" width=\"10\" normalimage=\"red.png\" selectedimage=\"green.png\" selected=\"true\"/>"
        L"<CheckBox name=\"noSel\" width=\"10\" normalimage=\"red.png\" selectedimage=\"none.png\" selected=\"true\"/>"
        L"<Control/></HorizontalLayout></Window>");
  Paint();
  EXPECT_EQ(At(5, 5), kGreen);
  EXPECT_EQ(At(15, 5), kRed) << "without a drawable selected image the state layer is drawn";
  static_cast<CCheckBoxUI*>(manager_.FindControl(L"cb"))->Selected(false);
  Paint();
  EXPECT_EQ(At(5, 5), kRed);
}

TEST_F(PaintTest, ButtonStateLayerPrecedence) {
  // b has four state images, the disabled one missing; c has a missing hot image and a grey hot
  // fill, and spans 10..20.
  Build(L"<Window size=\"20,10\"><HorizontalLayout>"
        L"<Button name=\"b\" width=\"10\" normalimage=\"red.png\" hotimage=\"green.png\" pushedimage=\"blue.png\" "
        L"disabledimage=\"missing.png\"/>"
        L"<Button name=\"c\" width=\"10\" normalimage=\"red.png\" hotimage=\"missing.png\" "
        L"hotbkcolor=\"#FF808080\"/></HorizontalLayout></Window>");
  Paint();
  EXPECT_EQ(At(5, 5), kRed);
  // Hover, press and release go through the manager at b's centre, so the states come from pointer
  // events.
  manager_.OnMouseMove(Centre(L"b"));
  Paint();
  EXPECT_EQ(At(5, 5), kGreen) << "hot";
  manager_.OnButtonDown(Centre(L"b"));
  Paint();
  EXPECT_EQ(At(5, 5), kBlue) << "pushed";
  manager_.OnButtonUp(Centre(L"b"));
  manager_.FindControl(L"b")->SetEnabled(false);
  Paint();
  EXPECT_EQ(At(5, 5), kRed) << "disabled image missing: the normal image";
  manager_.OnMouseMove(Centre(L"c"));
  Paint();
  EXPECT_EQ(At(15, 5), kRed) << "hot image missing: hot fill, then the normal image over it";
}

TEST_F(PaintTest, ImageDescriptionsWhenDrawn) {
  // Six controls side by side, 30 units tall: grid 0..30, hole 30..60, dest 60..70, fade 70..80,
  // color 80..90, tiled 90..100.
  Build(L"<Window size=\"100,30\"><HorizontalLayout>"
        L"<Control name=\"grid\" width=\"30\" bkimage=\"file='grid.png' corner='2,2,2,2'\"/>"
        L"<Control name=\"hole\" width=\"30\" bkimage=\"file='grid.png' corner='2,2,2,2' hole='true'\"/>"
        L"<Control name=\"dest\" width=\"10\" bkimage=\"file='red.png' dest='2,0,6,40'\"/>"
        L"<Control name=\"fade\" width=\"10\" bkimage=\"file='red.png' fade='128'\"/>"
        L"<Control name=\"color\" width=\"10\" bkimage=\"color='#FF00FF00'\"/>"
        L"<Control name=\"tiled\" width=\"10\" bkimage=\"file='stripes.png' xtiled='true'\"/>"
        L"</HorizontalLayout></Window>");
  Paint();
  // With corners of 2, the 6-pixel image keeps its 2-pixel borders at their size on the 30 by 30
  // control and stretches its centre; (28, 28) lies in the bottom-right corner.
  EXPECT_EQ(At(1, 1), kRed) << "corner kept";
  EXPECT_EQ(At(15, 15), kBlue) << "centre stretched";
  EXPECT_EQ(At(28, 28), kRed);
  EXPECT_EQ(At(15, 1), kRed) << "top edge stretched";
  // The surface starts fully transparent, so 0 means nothing was drawn there.
  EXPECT_EQ(At(45, 15), 0u) << "hole leaves the centre undrawn";
  EXPECT_EQ(At(31, 1), kRed);
  // dest 2,0,6,40 is relative to the control at 60: the image covers x 62..66 and y 0..40, cut to
  // the control's height of 30.
  EXPECT_EQ(At(61, 5), 0u) << "left of dest";
  EXPECT_EQ(At(63, 29), kRed) << "dest bottom clipped to the control";
  EXPECT_EQ(At(67, 5), 0u) << "right of dest";
  const std::uint32_t faded = At(75, 5);
  // fade 128 gives an alpha near 128, allowing 2 for rounding.
  EXPECT_NEAR(static_cast<int>(faded >> 24), 128, 2);
  EXPECT_EQ(At(85, 5), kGreen);
  // Tiling repeats the 2-pixel stripes from x 90, even columns red and odd blue; stretched over 10
  // they would be 5-pixel bands and 93 would be red.
  EXPECT_EQ(At(92, 5), kRed);
  EXPECT_EQ(At(93, 5), kBlue);
  EXPECT_EQ(At(94, 5), kRed) << "tiled, not stretched";
}

TEST_F(PaintTest, RoundedBorderClipsTheFill) {
  // A 40 by 40 panel with corner radius 20 and a 2-pixel blue border: the window's corner stays
  // empty, the centre is red, and the middles of the top and right edges are border.
  Build(L"<Window size=\"40,40\"><VerticalLayout bkcolor=\"#FFFF0000\" borderround=\"20,20\" bordersize=\"2\" "
        L"bordercolor=\"#FF0000FF\"/></Window>");
  Paint();
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(20, 20), kRed);
  EXPECT_EQ(At(20, 0), kBlue);
  EXPECT_EQ(At(39, 20), kBlue);
}

TEST_F(PaintTest, TextIsDrawnAlignedAndWrapped) {
  // Rows: the left label 0..20 with font 0, the red right-aligned label 20..40 with no font
  // attribute, and a 40-wide multi-line label 40..100.
  Build(L"<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Font id=\"0\" name=\"微软雅黑\" size=\"14\"/>"
        L"<Label name=\"left\" height=\"20\" text=\"安装\" font=\"0\"/>"
        L"<Label name=\"right\" height=\"20\" text=\"安装\" align=\"right\" textcolor=\"#FFFF0000\"/>"
        L"<Label name=\"wrap\" height=\"60\" width=\"40\" multiline=\"true\" text=\"一二三四五六七八九十\"/>"
        L"</VerticalLayout></Window>");
  Paint();
  // Counts the pixels of a box that pass a test.
  const auto inked = [&](int x0, int y0, int x1, int y1, auto pred) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pred(At(x, y)) ? 1 : 0;
    return n;
  };
  // dark asks for low blue and green, which black text on white meets; red asks for strong red and
  // weak blue. Each is checked only in rows where the other colour is not drawn.
  const auto dark = [](std::uint32_t p) { return (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; };
  const auto red = [](std::uint32_t p) { return ((p >> 16) & 0xFF) > 0xC0 && (p & 0xFF) < 0x60; };
  // The two characters start at the left and do not reach the right half.
  EXPECT_GT(inked(0, 0, 40, 20, dark), 10) << "left-aligned text at the left";
  EXPECT_EQ(inked(100, 0, 200, 20, dark), 0);
  EXPECT_GT(inked(160, 20, 200, 40, red), 10) << "right-aligned text in its own colour";
  EXPECT_EQ(inked(0, 20, 100, 40, red), 0);
  EXPECT_GT(inked(0, 40, 40, 55, dark), 10);
  // Ten characters do not fit 40 units on one line: ink near the bottom of the 60 rows shows they
  // wrapped, and none right of x 40 shows they were clipped.
  EXPECT_GT(inked(0, 85, 40, 100, dark), 10) << "wrapped onto further lines";
  EXPECT_EQ(inked(40, 40, 200, 100, dark), 0) << "clipped to the label";
}

// The focus mark: a ring around the focused control, drawn only in keyboard
// mode, repainted away when the mouse takes over.
TEST_F(PaintTest, FocusMarkShowsInKeyboardModeOnly) {
  // b sits at 10,10 through its padding; c, 5 tall, sits below it at y 32..37 with its own red
  // focus colour.
  Build(L"<Window size=\"60,40\" focusbordercolor=\"#FF0000FF\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Button name=\"b\" width=\"30\" height=\"20\" padding=\"10,10,0,0\" bkcolor=\"#FF808080\" "
        L"borderround=\"6,6\"/><Button name=\"c\" width=\"30\" height=\"5\" padding=\"10,2,0,0\" "
        L"focusbordercolor=\"#FFFF0000\"/></VerticalLayout></Window>");
  Paint();
  ASSERT_EQ(manager_.FindControl(L"b")->GetPos(), (Rect{10, 10, 40, 30}));
  EXPECT_EQ(At(8, 20), kWhite);
  // Tab enters keyboard mode and focuses b.
  manager_.OnKeyDown(Key::kTab);
  Paint();
  EXPECT_EQ(At(8, 20), kBlue) << "the ring, two pixels wide, a pixel off the control";
  EXPECT_EQ(At(7, 20), kBlue);
  EXPECT_EQ(At(25, 7), kBlue);
  EXPECT_EQ(At(9, 20), kWhite) << "a pixel apart";
  EXPECT_EQ(At(12, 20), kGrey) << "the control itself is untouched";
  // The second Tab focuses c: b's ring is repainted away and c's ring appears in c's red beside
  // its left edge at y 35.
  manager_.OnKeyDown(Key::kTab);
  Paint();
  EXPECT_EQ(At(8, 20), kWhite) << "the focus moved on";
  EXPECT_EQ(At(8, 35), kRed) << "the control's own colour";
  // A click focuses b with the mouse, and the mark is not drawn for it.
  manager_.OnButtonDown(Centre(L"b"));
  manager_.OnButtonUp(Centre(L"b"));
  ASSERT_EQ(manager_.GetFocus(), manager_.FindControl(L"b"));
  Paint();
  EXPECT_EQ(At(8, 20), kWhite) << "focused by the mouse: no mark";
}

// Text that does not fit its rectangle: a multi-line text starts at the top
// and ends with "…" after its last whole line; a single line ends with "…"
// where the width runs out, whatever its alignment.
// ---- At a screen's scale ----

constexpr std::uint32_t kCornerMark = 0xFF00FF00;

TEST_F(PaintTest, AnImageComesFromTheEntryMadeForTheScale) {
  // "pic" has a double-density entry the 1x one cannot show (columns red and
  // blue); "only" has none.
  dir_.Write("pic.png", SkinTest::SolidPng(4, 4, kRed));
  dir_.Write("pic@2x.png", SkinTest::PngBytes(8, 8, [](int x, int) { return x % 2 ? kBlue : kRed; }));
  dir_.Write("only.png", SkinTest::SolidPng(4, 4, kGreen));
  Build(L"<Window size=\"8,4\"><HorizontalLayout>"
        L"<Control width=\"4\" bkimage=\"pic.png\"/><Control width=\"4\" bkimage=\"only.png\"/>"
        L"</HorizontalLayout></Window>");

  // At 1 the 1x entries are used: red then green across 8 device pixels.
  Paint(1);
  ASSERT_EQ(DeviceWidth(), 8);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(x, 2), x < 4 ? kRed : kGreen) << x;

  // At 2 the surface is 16 pixels wide; pic's 2x entry fills device pixels 0..7 one to one,
  // columns alternating, and only's 1x image is enlarged to 8 by 8 green.
  Paint(2);
  ASSERT_EQ(DeviceWidth(), 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(At(x, y), x % 2 ? kBlue : kRed) << "pixel for pixel at " << x << "," << y;
  for (int x = 8; x < 16; ++x) EXPECT_EQ(At(x, 3), kGreen) << "the 1x image, enlarged";

  // At 1.5 the double-density image is shrunk: its columns blend.
  Paint(1.5);
  // At 1.5, 8 units are 12 device pixels; pic's 8 pixels go into 6, so each column is an opaque
  // mix that holds some blue.
  ASSERT_EQ(DeviceWidth(), 12);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(At(x, 3) >> 24, 0xFFu) << x;
    EXPECT_NE(At(x, 3), kRed) << x;
    EXPECT_NE(At(x, 3) & 0xFF, 0u) << "blue in every column " << x;
  }
  for (int x = 6; x < 12; ++x) EXPECT_EQ(At(x, 3), kGreen) << x;
}

TEST_F(PaintTest, NineGridCornersAndSourcesScaleWithTheImage) {
  // 12x12 at double density: 4x4 corners with a mark on their diagonal, red
  // edges, a blue centre.
  dir_.Write("frame.png", SkinTest::SolidPng(6, 6, kRed));
  dir_.Write("frame@2x.png", SkinTest::PngBytes(12, 12, [](int x, int y) {
               // A pixel is in a corner when both x and y lie in the outer 4 of 12; corner pixels
               // where x % 4 == y % 4 carry the mark.
               const bool corner = (x < 4 || x >= 8) && (y < 4 || y >= 8);
               if (corner) return (x % 4) == (y % 4) ? kCornerMark : kRed;
               return (x >= 4 && x < 8 && y >= 4 && y < 8) ? kBlue : kRed;
             }));
  // corner 2,2,2,2 is in 1x units, so against the 2x image it covers 4 pixels, the whole marked
  // corner; the 20 by 20 unit control is 40 by 40 device pixels, and the second control starts at
  // unit 20, device pixel 40.
  Build(L"<Window size=\"24,20\"><HorizontalLayout>"
        L"<Control width=\"20\" bkimage=\"file='frame.png' corner='2,2,2,2'\"/>"
        L"<Control width=\"2\" height=\"2\" bkimage=\"file='frame.png' source='4,0,6,2'\"/>"
        L"</HorizontalLayout></Window>");
  Paint(2);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The corner is copied one to one, so its mark stays on x == y; the bottom-right corner sits
      // at 36..39.
      EXPECT_EQ(At(x, y), x == y ? kCornerMark : kRed) << "top-left corner, 2 units of 2 pixels: " << x << "," << y;
      EXPECT_EQ(At(36 + x, 36 + y), x == y ? kCornerMark : kRed) << "bottom-right corner " << x << "," << y;
    }
  }
  EXPECT_EQ(At(4, 4), kBlue) << "the centre starts where the corner ends";
  // Between the corners the red edges and the blue centre are stretched.
  EXPECT_EQ(At(20, 2), kRed) << "top edge";
  EXPECT_EQ(At(20, 20), kBlue);
  // The source 4,0..6,2 is the top-right corner, in the image's units.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(40 + x, y), x == y ? kCornerMark : kRed) << x << "," << y;
}

// At a fractional scale a unit's edges fall inside device pixels: each pixel
// goes whole to one rectangle, so neighbours never blend into a seam and a
// repaint of one control leaves the picture as it was.
TEST_F(PaintTest, AtAFractionalScaleRectanglesShareNoPixelAndARepaintChangesNothing) {
  // Fifteen 1-unit controls, c0 to c14, red at even indices and blue at odd ones.
  std::wstring layout = L"<Window size=\"15,2\"><HorizontalLayout>";
  for (int i = 0; i < 15; ++i)
    layout += L"<Control name=\"c" + std::to_wstring(i) + L"\" width=\"1\" bkcolor=\"" +
              (i % 2 ? L"#FF0000FF" : L"#FFFF0000") + L"\"/>";
  Build(layout + L"</HorizontalLayout></Window>");
  // Scales at which unit edges fall inside device pixels: at 1.25 the edge after unit 1 is at 1.25
  // pixels.
  for (double scale : {1.25, 1.5, 1.75, 2.5}) {
    SCOPED_TRACE(scale);
    Paint(scale);
    std::vector<std::uint32_t> before;
    for (int x = 0; x < DeviceWidth(); ++x) {
      before.push_back(At(x, 1));
      // Each device pixel must be pure red or pure blue, with no blend at any edge.
      EXPECT_TRUE(At(x, 1) == kRed || At(x, 1) == kBlue) << std::hex << At(x, 1) << " at " << std::dec << x;
      // The pixel is painted by the unit a click on it reaches.
      EXPECT_EQ(At(x, 1), Platform::ToLayoutUnit(x, scale) % 2 ? kBlue : kRed) << x;
    }
    // Only c3, c7 and c11 are marked dirty and repainted into the same surface; each pixel must
    // keep its earlier value.
    for (int i = 3; i < 15; i += 4) manager_.FindControl(L"c" + std::to_wstring(i))->Invalidate();
    manager_.PaintDirty(surface_);
    for (int x = 0; x < DeviceWidth(); ++x) EXPECT_EQ(At(x, 1), before[static_cast<std::size_t>(x)]) << x;
  }
}

TEST_F(PaintTest, AtScaleTwoTheImageCacheKeepsAsManyPicturesAsAtOne) {
  // Twenty pictures of 256 KiB take 5 MiB at scale 1, their double-density
  // entries 20 MiB at scale 2.
  constexpr int kCount = 20;
  for (int i = 0; i < kCount; ++i) {
    dir_.Write("f" + std::to_string(i) + ".png", SkinTest::SolidPng(256, 256, kRed));
    dir_.Write("f" + std::to_string(i) + "@2x.png", SkinTest::SolidPng(512, 512, kBlue));
  }
  for (double scale : {1.0, 2.0}) {
    // A fresh manager per scale, so each scale starts with an empty cache; both share resources_.
    CWindowManager m;
    m.SetResources(&resources_);
    m.SetScale(scale);
    // Each picture is fetched twice; after both rounds all 20 must still be cached, so none was
    // evicted, even at 1 MiB each at scale 2.
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < kCount; ++i) ASSERT_TRUE(m.GetImage(L"f" + std::to_wstring(i) + L".png"));
    EXPECT_EQ(m.ImageCacheSize(), static_cast<std::size_t>(kCount)) << scale;
  }
}

TEST(TextAtAScale, LaidOutAtTheScaledSize) {
  const CFont font(L"微软雅黑", 14, false, false, false);
  const TextStyle line{TextStyle::HAlign::Left, TextStyle::VAlign::Top, false};
  const std::wstring text = L"一键安装 Velmora";
  // The size at scale 1, in layout units, which the other scales are compared with.
  const Size one = Render::MeasureText(font, text, line, 0, 1);
  // Ink rows of the text drawn at the scale, in device pixels.
  const auto inkHeight = [&](double scale) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Platform::ToDevicePixels(200, scale),
                                                    Platform::ToDevicePixels(40, scale));
    cairo_surface_set_device_scale(s, scale, scale);
    cairo_t* cr = cairo_create(s);
    Render::DrawText(cr, font, {0, 0, 200, 40}, text, 0xFF000000, line);
    cairo_destroy(cr);
    // The first and last rows holding a pixel with alpha above 0x80 bound the ink; with no such
    // pixel the result is 1.
    int top = -1, bottom = -1;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (SkinTest::PixelAt(s, x, y) >> 24 > 0x80) {
          if (top < 0) top = y;
          bottom = y;
        }
    cairo_surface_destroy(s);
    return bottom - top + 1;
  };
  const int inkOne = inkHeight(1);
  for (double scale : {1.5, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    const Size scaled = Render::MeasureText(font, text, line, 0, scale);
    // In layout units the size stays within 3 of the scale-1 width and 2 of its height.
    EXPECT_NEAR(scaled.cx, one.cx, 3) << "the same size in layout units";
    EXPECT_NEAR(scaled.cy, one.cy, 2);
    // The ink grows with the scale: if it is 12 rows at 1, at 2 it must be 24 within 4.
    EXPECT_NEAR(inkHeight(scale), inkOne * scale, 2 * scale) << "glyphs made at the device size";
  }
}

TEST(TextFit, TextThatDoesNotFitEndsWithAnEllipsis) {
  const CFont font(L"微软雅黑", 14, false, false, false);
  // The long text: the sentence repeated until it has at least 771 characters, then cut to exactly
  // 771.
  std::wstring failure;
  while (failure.size() < 771) failure += L"安装程序返回了错误，请检查磁盘空间后重试。";
  failure.resize(771);
  const std::wstring path = L"/home/user/.local/share/Velmora/安装/a/very/long/folder/name/Velmora";
  const TextStyle centred{TextStyle::HAlign::Center, TextStyle::VAlign::Center, false};
  const TextStyle wrapped{TextStyle::HAlign::Center, TextStyle::VAlign::Center, true};
  struct Case {
    const char* what;
    std::wstring text;
    TextStyle style;
    Rect rc;
    bool ellipsized;
    bool atTop;
  };
  // Two 180 by 60 boxes for wrapped text and two 120 by 20 boxes for one centred line; each case
  // says whether an ellipsis is expected and whether the text must start at the top.
  const Case cases[] = {
      {"long failure text", failure, wrapped, {10, 10, 190, 70}, true, true},
      {"short multi-line text stays centred", L"安装失败", wrapped, {10, 10, 190, 70}, false, false},
      {"long path on one line", path, centred, {10, 80, 130, 100}, true, false},
      {"short line", L"安装", centred, {10, 80, 130, 100}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 110);
    cairo_t* cr = cairo_create(s);
    const Render::TextPlacement placed = Render::DrawText(cr, font, c.rc, c.text, 0xFF000000, c.style);
    cairo_destroy(cr);
    EXPECT_EQ(placed.ellipsized, c.ellipsized);
    // The placed text must not be wider than its box; the height bound is the box's own height, 60
    // or 20 here.
    EXPECT_LE(placed.size.cx, c.rc.Width());
    EXPECT_LE(placed.size.cy, std::max(c.rc.Height(), 20));
    // Long wrapped text starts at the top; short wrapped text is centred below it; an ellipsized
    // line starts at the left edge despite its centre alignment; a short line is centred right of
    // the left edge.
    if (c.atTop) {
      EXPECT_EQ(placed.y, c.rc.top);
    } else if (c.style.multiline) {
      EXPECT_GT(placed.y, c.rc.top) << "centred";
    } else if (c.ellipsized) {
      EXPECT_EQ(placed.x, c.rc.left);
    } else {
      EXPECT_GT(placed.x, c.rc.left) << "centred";
    }
    if (c.atTop) {
      // The first line's glyphs lie just below the top, whole: some ink in
      // the first line's rows, none above the rectangle.
      int firstRows = 0;
      // More than 50 inked pixels in the first 16 rows show the first line is there; fewer than 3
      // strongly inked pixels on the top row show no glyph is cut by the edge.
      for (int y = c.rc.top; y < c.rc.top + 16; ++y)
        for (int x = c.rc.left; x < c.rc.right; ++x) firstRows += SkinTest::PixelAt(s, x, y) >> 24 != 0;
      EXPECT_GT(firstRows, 50);
      int topRow = 0;
      for (int x = c.rc.left; x < c.rc.right; ++x) topRow += SkinTest::PixelAt(s, x, c.rc.top) >> 24 > 0x80;
      EXPECT_LT(topRow, 3) << "no glyph cut at the top edge";
    }
    cairo_surface_destroy(s);
  }
}

}  // namespace
}  // namespace SkinUI
