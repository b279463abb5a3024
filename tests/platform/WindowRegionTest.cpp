#include "platform/WindowRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::RoundRectRegionSpans;
using Platform::RowSpan;

// The region as text rows, '#' inside.
std::vector<std::string> Picture(const std::vector<RowSpan>& spans, int width) {
  std::vector<std::string> rows;
  for (const RowSpan& s : spans) {
    std::string row(static_cast<std::size_t>(width), '.');
    for (int x = s.left; x < s.right; ++x) row[static_cast<std::size_t>(x)] = '#';
    rows.push_back(row);
  }
  return rows;
}

TEST(WindowRegionTest, SmallCornersCutNothing) {
  // The main window's "1,0" and degenerate sizes: every row is whole.
  for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 6}, {1, 1}, {-4, -4}}) {
    const std::vector<RowSpan> spans = RoundRectRegionSpans(600, 400, cx, cy);
    ASSERT_EQ(spans.size(), 400u);
    for (const RowSpan& s : spans) ASSERT_EQ(s, (RowSpan{0, 600})) << cx << "," << cy;
  }
  EXPECT_TRUE(RoundRectRegionSpans(0, 10, 4, 4).empty());
  EXPECT_TRUE(RoundRectRegionSpans(10, -1, 4, 4).empty());
}

TEST(WindowRegionTest, CornersAreCutOnTheRectangleOnePixelLargerRightAndBottom) {
  // Diameter 8 over an 11 x 11 rectangle: the ellipses at the right and the
  // bottom are centred one pixel further out, so the window loses less there.
  const std::vector<std::string> expected{
      "..#######.",  //
      ".#########",  //
      "##########",  //
      "##########",  //
      "##########",  //
      "##########",  //
      "##########",  //
      "##########",  //
      "##########",  //
      ".#########",
  };
  EXPECT_EQ(Picture(RoundRectRegionSpans(10, 10, 8, 8), 10), expected);
}

TEST(WindowRegionTest, CornersLargerThanTheWindowMakeAnEllipse) {
  const int w = 9, h = 5;
  const std::vector<RowSpan> spans = RoundRectRegionSpans(w, h, 100, 100);
  ASSERT_EQ(spans.size(), 5u);
  for (const RowSpan& s : spans) {
    EXPECT_FALSE(s.Empty());
    // Mirror images about the centre of the (w + 1)-wide rectangle, cut at the window's edge.
    EXPECT_EQ(s.right, std::min(w + 1 - s.left, w));
  }
  EXPECT_EQ(spans[1], spans[4]);
  EXPECT_EQ(spans[2], spans[3]);
  EXPECT_LT(spans[0].right - spans[0].left, spans[1].right - spans[1].left);
  EXPECT_LT(spans[1].right - spans[1].left, spans[2].right - spans[2].left);
}

}  // namespace
