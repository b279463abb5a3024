#include "ui/windows/ShadowBitmap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/SkinFixture.h"
#include "ui/framework/Image.h"

namespace {

using Platform::RoundRectRegionSpans;
using Platform::RowSpan;

// The main window's shadow as its layout sets it.
ShadowSettings MainWindowShadow() {
  ShadowSettings s;
  EXPECT_TRUE(s.SetSize(6));
  EXPECT_TRUE(s.SetSharpness(10));
  EXPECT_TRUE(s.SetDarkness(20));
  EXPECT_TRUE(s.SetPosition(1, 1));
  EXPECT_TRUE(s.SetColor(0x26003B76));
  return s;
}

int Alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }

TEST(ShadowBitmapTest, SettingsKeepTheirValueWhenARefusedOneIsSet) {
  ShadowSettings s;
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Sharpness(), 5);
  EXPECT_EQ(s.Darkness(), 150);
  EXPECT_EQ(s.XOffset(), 5);
  EXPECT_EQ(s.YOffset(), 5);
  EXPECT_EQ(s.Color(), 0u);

  EXPECT_TRUE(s.SetSize(-20));
  EXPECT_FALSE(s.SetSize(21));
  EXPECT_FALSE(s.SetSize(-21));
  EXPECT_EQ(s.Size(), -20);
  EXPECT_TRUE(s.SetSharpness(20));
  EXPECT_FALSE(s.SetSharpness(21));
  EXPECT_FALSE(s.SetSharpness(-1));
  EXPECT_EQ(s.Sharpness(), 20);
  EXPECT_TRUE(s.SetDarkness(255));
  EXPECT_FALSE(s.SetDarkness(256));
  EXPECT_FALSE(s.SetDarkness(-1));
  EXPECT_EQ(s.Darkness(), 255);
  EXPECT_TRUE(s.SetPosition(-20, 20));
  EXPECT_FALSE(s.SetPosition(21, 0));
  EXPECT_FALSE(s.SetPosition(0, -21));
  EXPECT_EQ(s.XOffset(), -20);
  EXPECT_EQ(s.YOffset(), 20);
  EXPECT_TRUE(s.SetColor(0xFFEDF0F4));
  EXPECT_EQ(s.Color(), 0xFFEDF0F4u);
}

TEST(ShadowBitmapTest, MainWindowShadow) {
  const auto outline = RoundRectRegionSpans(600, 400, 1, 0);
  const ShadowBitmap b = ComputeShadow({600, 400}, outline, MainWindowShadow());
  ASSERT_EQ(b.width, 612);
  ASSERT_EQ(b.height, 412);
  EXPECT_EQ(b.origin, (SkinUI::Point{-5, -5}));
  ASSERT_EQ(b.pixels.size(), 612u * 412u);

  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const std::uint32_t p = b.At(x, y);
      // Under the window (at 5,5 in the bitmap) nothing is left.
      if (x >= 5 && x < 605 && y >= 5 && y < 405) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      }
      // Every pixel is the colour (red 0x76, green 0x3B, blue 0) premultiplied by its alpha.
      const std::uint32_t a = p >> 24;
      ASSERT_EQ(p, a << 24 | (0x76 * a / 255) << 16 | (0x3B * a / 255) << 8) << x << "," << y;
      ASSERT_LE(a, 20u);
    }
  }
  // Right of and below the window the edge fades from the eroded outline
  // (x 601, y 401) outwards; the far corners stay clear.
  for (int d = 4; d <= 10; ++d) {
    const int expected = static_cast<int>((1 - d / 11.0) * 20);
    EXPECT_NEAR(Alpha(b.At(601 + d, 300)), expected, 1) << d;
    EXPECT_NEAR(Alpha(b.At(300, 401 + d)), expected, 1) << d;
  }
  EXPECT_EQ(b.At(0, 0), 0u);
  EXPECT_EQ(b.At(611, 411), 0u);
  EXPECT_GT(Alpha(b.At(2, 300)), 0) << "the left edge shows beside the window";
}

TEST(ShadowBitmapTest, EdgeFallsLinearlyOverElevenPixels) {
  // Size 6, sharpness 10: radius 10, no solid core, the outline eroded four
  // times, from x 606 (the window's right edge in the bitmap) to 602.
  // Offsets of 20 move the window off the edge being measured.
  const auto outline = RoundRectRegionSpans(600, 400, 0, 0);
  ShadowSettings s = MainWindowShadow();
  ASSERT_TRUE(s.SetDarkness(110));
  ASSERT_TRUE(s.SetColor(0xFFFFFF));

  ASSERT_TRUE(s.SetPosition(20, 0));
  const ShadowBitmap right = ComputeShadow({600, 400}, outline, s);
  ASSERT_TRUE(s.SetPosition(0, 20));
  const ShadowBitmap bottom = ComputeShadow({600, 400}, outline, s);
  // Solid up to the eroded outline, then 110 * (1 - d / 11) at distance d.
  const auto expected = [](int d) { return d <= 0 ? 110 : 110 - 10 * d; };
  for (int x = 586; x < 612; ++x) EXPECT_NEAR(Alpha(right.At(x, 206)), expected(x - 601), 1) << "x " << x;
  for (int y = 386; y < 412; ++y) EXPECT_NEAR(Alpha(bottom.At(306, y)), expected(y - 401), 1) << "y " << y;
  EXPECT_EQ(right.At(601, 206), 0x6E6E6E6Eu) << "white at alpha 110, premultiplied";
}

// At a scale the window and its shadow grow together: size, sharpness and
// offsets multiplied (past their ranges where they must), darkness kept, the
// fade as long in layout units as at scale 1.
TEST(ShadowBitmapTest, AtAScaleTheShadowGrowsWithTheWindow) {
  const ShadowSettings one = MainWindowShadow();
  const ShadowSettings three = one.Scaled(3);
  EXPECT_EQ(three.Size(), 18);
  EXPECT_EQ(three.Sharpness(), 30);
  EXPECT_EQ(three.XOffset(), 3);
  EXPECT_EQ(three.Darkness(), 20);
  EXPECT_EQ(three.Color(), one.Color());
  EXPECT_EQ(one.Scaled(1.5).Size(), 9);
  EXPECT_EQ(one.Scaled(1.5).XOffset(), 2) << "1.5 rounds up";

  const ShadowBitmap small = ComputeShadow({600, 400}, RoundRectRegionSpans(600, 400, 1, 0), one);
  const ShadowBitmap large = ComputeShadow({1200, 800}, RoundRectRegionSpans(1200, 800, 2, 0), one.Scaled(2));
  ASSERT_EQ(large.width, 2 * small.width);
  ASSERT_EQ(large.height, 2 * small.height);
  EXPECT_EQ(large.origin, (SkinUI::Point{2 * small.origin.x, 2 * small.origin.y}));
  // Right of and below the window: what lies d units out at 1 lies 2d pixels
  // out at 2, to the bitmap's edge.
  for (int d = 1; d <= 10; ++d) {
    EXPECT_NEAR(Alpha(large.At(2 * (601 + d), 600)), Alpha(small.At(601 + d, 300)), 2) << d;
    EXPECT_NEAR(Alpha(large.At(1200, 2 * (401 + d))), Alpha(small.At(300, 401 + d)), 2) << d;
  }
}

TEST(ShadowBitmapTest, NothingShowsWithoutDarknessOrRegion) {
  const auto outline = RoundRectRegionSpans(300, 200, 0, 0);
  const std::vector<RowSpan> noRegion(200);
  ShadowSettings dark = MainWindowShadow();
  ASSERT_TRUE(dark.SetDarkness(255));
  ShadowSettings clear = MainWindowShadow();
  ASSERT_TRUE(clear.SetDarkness(0));
  const struct {
    const char* what;
    ShadowBitmap bitmap;
  } cases[] = {
      {"darkness 0", ComputeShadow({300, 200}, outline, clear)},
      {"no region", ComputeShadow({300, 200}, noRegion, dark)},
      {"no outline rows", ComputeShadow({300, 200}, {}, dark)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bitmap.width, 312) << c.what;
    EXPECT_EQ(c.bitmap.height, 212) << c.what;
    EXPECT_EQ(std::count(c.bitmap.pixels.begin(), c.bitmap.pixels.end(), 0u), 312 * 212) << c.what;
  }
}

TEST(ShadowBitmapTest, TheWindowsOwnAreaIsCutOutAlongItsOutline) {
  // Rounded corners: the cut follows the region, so the corners show shadow.
  const auto outline = RoundRectRegionSpans(100, 60, 30, 30);
  ShadowSettings s;
  ASSERT_TRUE(s.SetSize(8));
  ASSERT_TRUE(s.SetSharpness(4));
  ASSERT_TRUE(s.SetDarkness(200));
  ASSERT_TRUE(s.SetPosition(2, 3));
  const ShadowBitmap b = ComputeShadow({100, 60}, outline, s);
  ASSERT_EQ(b.width, 116);
  ASSERT_EQ(b.origin, (SkinUI::Point{-6, -5}));
  int cornerShadow = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) {
      const std::uint32_t p = b.At(x + 6, y + 5);
      const RowSpan& span = outline[static_cast<std::size_t>(y)];
      if (x >= span.left && x < span.right) ASSERT_EQ(p, 0u) << x << "," << y;
      else cornerShadow += p != 0;
    }
  }
  EXPECT_GT(cornerShadow, 0);
  // A solid core (size above sharpness) reaches the full darkness beyond the window.
  EXPECT_EQ(Alpha(b.At(110, 40)), 200);
}

TEST(ShadowBitmapTest, NegativeAndExtremeSizesStayInsideTheBitmap) {
  const auto outline = RoundRectRegionSpans(50, 40, 10, 10);
  for (int size : {-20, -7, 0, 20}) {
    for (int sharpness : {0, 20}) {
      ShadowSettings s;
      ASSERT_TRUE(s.SetSize(size));
      ASSERT_TRUE(s.SetSharpness(sharpness));
      ASSERT_TRUE(s.SetPosition(-20, 20));
      const ShadowBitmap b = ComputeShadow({50, 40}, outline, s);
      const bool none = 40 + 2 * size <= 0;
      EXPECT_EQ(b.width, none ? 0 : 50 + 2 * size);
      EXPECT_EQ(b.height, none ? 0 : 40 + 2 * size);
      EXPECT_EQ(b.pixels.size(), static_cast<std::size_t>(b.width * b.height));
    }
  }
  EXPECT_TRUE(ComputeShadow({0, 0}, {}, ShadowSettings()).Empty());
  EXPECT_TRUE(ComputeShadow({1 << 20, 1 << 20}, {}, ShadowSettings()).Empty()) << "no bitmap of a terabyte";
}

TEST(ShadowBitmapTest, ImageShadowIsANineGridAroundTheWindow) {
  // Quadrant colours make each part of the grid recognisable.
  const std::string png = SkinTest::PngBytes(30, 30, [](int x, int y) -> std::uint32_t {
    if (x < 15 && y < 15) return 0xFFFF0000;
    if (x >= 15 && y < 15) return 0xFF00FF00;
    if (x < 15) return 0x800000FF;
    return 0xFFFFFFFF;
  });
  const auto image = SkinUI::CImage::Decode(SkinTest::ToBytes(png), 0);
  ASSERT_TRUE(image);
  const ShadowBitmap b = DrawImageShadow({100, 50}, *image, {5, 6, 7, 8}, {3, 3, 3, 3});
  ASSERT_EQ(b.width, 112);
  ASSERT_EQ(b.height, 64);
  EXPECT_EQ(b.origin, (SkinUI::Point{-5, -6}));
  EXPECT_EQ(b.At(0, 0), image->Pixel(0, 0));
  EXPECT_EQ(b.At(111, 0), image->Pixel(29, 0));
  EXPECT_EQ(b.At(0, 63), image->Pixel(0, 29));
  EXPECT_EQ(b.At(111, 63), image->Pixel(29, 29));
  // The centre, inside the margins (corner + hole offset), is left out.
  for (int y = 9; y < 64 - 11; ++y)
    for (int x = 8; x < 112 - 10; ++x) ASSERT_EQ(b.At(x, y), 0u) << x << "," << y;
  EXPECT_NE(b.At(7, 30), 0u);
  EXPECT_NE(b.At(60, 8), 0u);

  // At scale 2 the same picture in twice the pixels: the owner and the
  // margins are layout units.
  const ShadowBitmap two = DrawImageShadow({100, 50}, *image, {5, 6, 7, 8}, {3, 3, 3, 3}, 2);
  ASSERT_EQ(two.width, 224);
  ASSERT_EQ(two.height, 128);
  EXPECT_EQ(two.origin, (SkinUI::Point{-10, -12}));
  EXPECT_EQ(two.At(1, 1), image->Pixel(0, 0));
  EXPECT_EQ(two.At(222, 126), image->Pixel(29, 29));
  EXPECT_EQ(two.At(2 * 60, 2 * 30), 0u);
  EXPECT_NE(two.At(2 * 7, 2 * 30), 0u);

  const ShadowBitmap plain = DrawImageShadow({100, 50}, *image, {-4, 0, 0, 0}, {});
  EXPECT_EQ(plain.width, 100) << "negative margins count as none";
}

}  // namespace
