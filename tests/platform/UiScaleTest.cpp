// The desktop's scale factor as a table: the honoured values and where
// anything else falls, how the texts of GDK_SCALE, Xft.dpi and -scale= read,
// which source wins, and how layout units and device pixels meet.
#include "platform/UiScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Platform;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(UiScale, AnythingFallsBackToTheNearestHonouredScale) {
  const struct {
    double in, out;
  } cases[] = {
      {1, 1},        {1.25, 1.25},  {2, 2},      {2.75, 2.75}, {3, 3},    // honoured as they are
      {1.1, 1},      {1.125, 1.25}, {1.6, 1.5},  {1.9, 2},     {2.88, 3},  // between: the nearest, halfway up
      {0.5, 1},      {0, 1},        {-2, 1},     {-kInf, 1},               // below the range
      {3.2, 3},      {96, 3},       {1e300, 3},  {kInf, 3},                // above it
      {std::numeric_limits<double>::quiet_NaN(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestHonouredScale(c.in), c.out) << c.in;
}

TEST(UiScale, OnlyDecimalNumbersRead) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2", 2},       {" 1.5\n", 1.5}, {"144.0", 144}, {"1e1", 10}, {"-1", -1}, {"1e999", kInf},
      {"", {}},       {"  ", {}},      {"abc", {}},    {"2x", {}},  {"1.5.2", {}}, {"0x2", {}},
      {"inf", {}},    {"nan", {}},     {"1,5", {}},    {"e", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseScaleText(c.text), c.value) << '"' << c.text << '"';
}

TEST(UiScale, GdkScaleThenXftDpiThenOne) {
  const struct {
    const char* gdkScale;
    const char* xftDpi;
    double scale;
  } cases[] = {
      {"2", "144", 2},         // GDK_SCALE wins
      {nullptr, "144", 1.5},   // else Xft.dpi / 96
      {nullptr, "120", 1.25},  //
      {nullptr, "110", 1.25},  // 1.146: the nearest honoured
      {"abc", "192", 2},       // a GDK_SCALE that is no number is passed over
      {"", "96", 1},           //
      {"0", "192", 1},         // a number, however absurd, is GDK_SCALE's answer
      {"1e999", nullptr, 3},   //
      {nullptr, "dpi", 1},     // a malformed Xft.dpi counts as none
      {nullptr, "-96", 1},     //
      {nullptr, "100000", 3},  //
      {nullptr, nullptr, 1},   // the desktop says nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopScale(c.gdkScale, c.xftDpi), c.scale)
        << (c.gdkScale ? c.gdkScale : "(unset)") << " / " << (c.xftDpi ? c.xftDpi : "(unset)");
  }
}

// Every device pixel belongs to exactly the unit whose edges, taken to device
// pixels, enclose it: what is painted and what is hit agree.
TEST(UiScale, UnitsAndPixelsPartitionEachOther) {
  for (double scale = kMinUiScale; scale <= kMaxUiScale; scale += kUiScaleStep) {
    SCOPED_TRACE(scale);
    for (int unit = 0; unit < 400; ++unit) {
      const int first = ToDevicePixels(unit, scale), end = ToDevicePixels(unit + 1, scale);
      ASSERT_LT(first, end);
      for (int pixel = first; pixel < end; ++pixel) ASSERT_EQ(ToLayoutUnit(pixel, scale), unit) << pixel;
    }
  }
  EXPECT_EQ(ToDevicePixels(201, 1.5), 302);  // halfway up
  EXPECT_EQ(ToLayoutUnit(301, 1.5), 200);
}

}  // namespace
