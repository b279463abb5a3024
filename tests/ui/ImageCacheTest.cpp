// The decoded-image cache: least recently used images leave first once the
// budget is passed; remembered misses cost nothing and stay.
#include "ui/framework/ImageCache.h"

#include <gtest/gtest.h>

#include "tests/ui/SkinFixture.h"
#include "ui/framework/Image.h"

namespace {

using SkinUI::CImage;
using SkinUI::CImageCache;

std::shared_ptr<CImage> Image100() {
  const std::string png = SkinTest::SolidPng(100, 100, 0xFF336699);  // 40,000 bytes decoded
  return CImage::Decode(SkinTest::ToBytes(png), 0);
}

TEST(ImageCacheTest, TheLeastRecentlyUsedGoFirstBeyondTheBudget) {
  CImageCache cache(100000);
  cache.Put(L"a", Image100());
  cache.Put(L"b", Image100());
  cache.Put(L"missing", nullptr);
  EXPECT_EQ(cache.Bytes(), 80000u);
  ASSERT_NE(cache.Find(L"a"), nullptr);  // "a" is now more recent than "b"
  cache.Put(L"c", Image100());
  EXPECT_EQ(cache.Find(L"b"), nullptr);
  EXPECT_NE(cache.Find(L"a"), nullptr);
  EXPECT_NE(cache.Find(L"c"), nullptr);
  ASSERT_NE(cache.Find(L"missing"), nullptr);
  EXPECT_EQ(*cache.Find(L"missing"), nullptr);
  EXPECT_EQ(cache.Bytes(), 80000u);

  // One image larger than the whole budget is still kept: it is on screen.
  CImageCache small(1000);
  small.Put(L"big", Image100());
  EXPECT_NE(small.Find(L"big"), nullptr);
  small.Erase(L"big");
  EXPECT_EQ(small.Bytes(), 0u);
  EXPECT_EQ(small.Size(), 0u);
}

}  // namespace
