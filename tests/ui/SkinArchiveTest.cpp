/*
 * These tests check the skin archive and resource loader from the outside. A fixture writes a
 * small skin tree to a temporary folder, packs it into 7z bytes and hands them to CSkinResources.
 * Each test then looks entries up through the archive or loads layouts and images through the
 * resources object. The tests cover case- and separator-blind look-up, layout text errors and
 * encodings, image decoding and premultiplication, damaged input, background opening and dropping
 * of @2x entries.
 */
#include "ui/framework/SkinArchive.h"

#include <gtest/gtest.h>

#include "tests/ui/SkinFixture.h"
#include "ui/framework/SkinResources.h"

namespace SkinUI {
namespace {

using SkinTest::TempDir;

const char kLayout[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"10,10\"><Control /></Window>";

class SkinArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_.Write("mainWnd.xml", kLayout);
    skin_.Write("exitTipWnd.xml", kLayout);
    skin_.Write("empty.xml", "");
    // 5 << 20 is 5,242,880 spaces, which must be reported as "File too large" instead of being
    // loaded.
    skin_.Write("huge.xml", std::string(5 << 20, ' '));
    skin_.Write("res/common/closebtn1.png", SkinTest::SolidPng(4, 3, 0xFF112233));
    // Only the first 60 bytes of a valid PNG are kept, so the entry exists but cannot decode.
    skin_.Write("res/broken.png", SkinTest::SolidPng(16, 16, 0xFF00FF00).substr(0, 60));
    bytes_ = SkinTest::Pack7z(skin_, work_);
    ASSERT_FALSE(bytes_.empty());
    ASSERT_TRUE(resources_.SetResourceArchive(bytes_));
  }

  TempDir skin_, work_;
  std::vector<std::uint8_t> bytes_;
  CSkinResources resources_;
};

TEST_F(SkinArchiveTest, FindsEntriesIgnoringCaseAndSeparator) {
  const CSkinArchive& archive = *resources_.GetArchive();
  // The six files written in SetUp are counted; the res and res/common folders must not show up as
  // entries.
  EXPECT_EQ(archive.Entries().size(), 6u) << "folder entries are not records";
  for (const wchar_t* name : {L"MainWnd.xml", L"ExitTipWnd.xml", L"RES\\Common\\closebtn1.png"})
    EXPECT_TRUE(archive.Find(name).has_value()) << Platform::WideToUtf8(name);
  EXPECT_FALSE(archive.Find(L"mainWnd.xm").has_value());
  // Neither a name prefix nor a folder name matches an entry.
  EXPECT_FALSE(archive.Find(L"res").has_value());

  const auto found = archive.Find(L"mainWnd.xml");
  ASSERT_TRUE(found);
  // The stored size excludes the terminating NUL that sizeof counts.
  EXPECT_EQ(found->size, sizeof kLayout - 1);
  std::vector<std::uint8_t> out(found->size);
  ASSERT_TRUE(archive.Unpack(found->index, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), kLayout);
  std::vector<std::uint8_t> small(3);
  // A 3-byte buffer is smaller than the entry, so Unpack must refuse it.
  EXPECT_FALSE(archive.Unpack(found->index, small));
  // An index past the last entry is rejected.
  EXPECT_FALSE(archive.Unpack(9999, out));
}

TEST_F(SkinArchiveTest, LayoutLoadingOutcomes) {
  const struct {
    const wchar_t* name;
    const wchar_t* error;
  } cases[] = {
      {L"MainWnd.xml", L""},
      {L"ExitTipWnd.xml", L""},
      {L"missing.xml", L"Could not find ziped file"},
      {L"empty.xml", L"File is empty"},
      {L"huge.xml", L"File too large"},
  };
  for (const auto& c : cases) {
    const LoadedText loaded = resources_.LoadLayoutText(c.name, LayoutEncoding::Utf8);
    // A case expects success exactly when its expected error text is empty.
    EXPECT_EQ(loaded.ok, *c.error == 0) << Platform::WideToUtf8(c.name);
    EXPECT_EQ(loaded.error, c.error) << Platform::WideToUtf8(c.name);
  }
  EXPECT_EQ(resources_.LoadLayoutText(L"mainWnd.xml", LayoutEncoding::Utf8).text, Platform::Utf8ToWide(kLayout));
}

TEST_F(SkinArchiveTest, ArchiveIsOpenedOncePerProcess) {
  const std::vector<std::uint8_t> other = {'x', 'y'};
  // A second archive, here two junk bytes, is still accepted, but the first archive stays in use
  // and no second open is counted.
  EXPECT_TRUE(resources_.SetResourceArchive(other));
  EXPECT_EQ(resources_.ArchiveOpenCount(), 1);
  EXPECT_EQ(resources_.GetResourceZip(), L"membuffer");
  EXPECT_TRUE(resources_.LoadLayoutText(L"mainWnd.xml", LayoutEncoding::Utf8).ok);
}

TEST_F(SkinArchiveTest, BothSeparatorsLoadTheSameImage) {
  const auto a = resources_.LoadImage(L"res\\common\\closebtn1.png", 0);
  const auto b = resources_.LoadImage(L"res/common/closebtn1.png", 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Width(), 4);
  EXPECT_EQ(a->Height(), 3);
  EXPECT_EQ(a->Pixel(3, 2), 0xFF112233u);
  EXPECT_EQ(b->Pixel(3, 2), 0xFF112233u);
}

TEST_F(SkinArchiveTest, BadImagesDecodeToNothing) {
  // A truncated PNG, a non-image entry and a missing name all yield nullptr.
  EXPECT_EQ(resources_.LoadImage(L"res/broken.png", 0), nullptr) << "truncated PNG";
  EXPECT_EQ(resources_.LoadImage(L"mainWnd.xml", 0), nullptr) << "not an image";
  EXPECT_EQ(resources_.LoadImage(L"res/none.png", 0), nullptr);
}

TEST_F(SkinArchiveTest, ImageMissingFromArchiveIsReadFromDisk) {
  TempDir disk;
  const auto path = disk.Write("extra.png", SkinTest::SolidPng(2, 2, 0xFF0000FF));
  // The absolute path is not an archive entry, so the image must come from the file on disk.
  const auto image = resources_.LoadImage(Platform::Utf8ToWide(path.string()), 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Pixel(1, 1), 0xFF0000FFu);
}

TEST(SkinArchive, DamagedArchivesNeverCrash) {
  TempDir skin, work;
  for (int i = 0; i < 8; ++i)
    skin.Write("f" + std::to_string(i) + ".xml", std::string(20000 + i, static_cast<char>('a' + i)));
  const std::vector<std::uint8_t> good = SkinTest::Pack7z(skin, work);
  ASSERT_NE(CSkinArchive::Open(good), nullptr);

  std::vector<std::vector<std::uint8_t>> damaged;
  damaged.push_back({});
  // The bare 7z signature with nothing after it.
  damaged.push_back({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 3});
  // The first half of a valid archive.
  damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<std::uint8_t> flipped = good;
  // Every 97th byte is XORed with 0x5A, leaving the first and last 40 bytes untouched.
  for (std::size_t i = 40; i < flipped.size() - 40; i += 97) flipped[i] ^= 0x5A;
  damaged.push_back(flipped);
  std::vector<std::uint8_t> garbage(4096);
  // Deterministic filler that is not an archive.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  damaged.push_back(garbage);

  for (const auto& bytes : damaged) {
    const auto archive = CSkinArchive::Open(bytes);
    if (archive) {
      // Whatever survived is served whole; nothing else is found.
      for (const auto& e : archive->Entries()) EXPECT_EQ(e.bytes.size(), e.size);
    }
    CSkinResources resources;
    resources.SetResourceArchive(bytes);
    const LoadedText loaded = resources.LoadLayoutText(L"f0.xml", LayoutEncoding::Utf8);
    // Whatever the damage, a failed open must surface as this error on the next layout load.
    if (!resources.GetArchive()) {
      EXPECT_EQ(loaded.error, L"Error opening zip file");
    }
  }
}

// Opened in the background, the archive's entries come out on a thread of
// its own: each look-up waits for its entry, bytes given for the moment are
// copied, and an archive dropped half-way stops and goes.
TEST(SkinArchive, InTheBackgroundEveryEntryComesOutAndTheArchiveMayGoAtAnyTime) {
  TempDir skin, work;
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    std::string data(20000, '\0');
    // Pseudo-random content per file keeps the entries distinct, so a mixed-up entry fails the
    // comparison.
    for (std::size_t j = 0; j < data.size(); ++j) data[j] = static_cast<char>((j * 2654435761u + i) >> 13);
    contents.push_back(data);
    skin.Write("f" + std::to_string(i) + ".bin", data);
  }
  const std::vector<std::uint8_t> good = SkinTest::Pack7z(skin, work);
  std::unique_ptr<CSkinArchive> archive;
  {
    // The buffer is destroyed when this block ends, before the background work can have finished.
    const std::vector<std::uint8_t> forTheMoment = good;
    archive = CSkinArchive::OpenInBackground(forTheMoment, false);
  }
  ASSERT_TRUE(archive->WaitForDatabase());
  // Asking in reverse order makes look-ups wait for entries that come out late.
  for (int i = 39; i >= 0; --i) {
    const auto found = archive->Find(L"f" + std::to_wstring(i) + L".bin");
    ASSERT_TRUE(found) << i;
    const std::vector<std::uint8_t>* bytes = archive->Bytes(found->index);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), contents[static_cast<std::size_t>(i)]) << i;
  }
  // Only f0 to f39 were written.
  EXPECT_FALSE(archive->Find(L"f40.bin"));
  EXPECT_EQ(archive->Entries().size(), 40u);

  // Each archive is dropped at once, while its background work may still be running.
  for (int i = 0; i < 4; ++i) CSkinArchive::OpenInBackground(good, true).reset();
  const std::vector<std::uint8_t> garbage(4096, 0x5A);
  // A buffer filled with 0x5A never yields a database.
  EXPECT_FALSE(CSkinArchive::OpenInBackground(garbage, false)->WaitForDatabase());
}

// A screen of scale 1 keeps no double-density picture, whether the archive
// has decoded it before the screen said so or not; the others stay.
TEST(SkinResources, DoubleDensityEntriesCanBePassedOver) {
  EXPECT_TRUE(SkinUI::IsDoubleDensityName(L"~res\\~mainWnd\\bg1@2x.png"));
  EXPECT_TRUE(SkinUI::IsDoubleDensityName(L"a@2x"));
  EXPECT_FALSE(SkinUI::IsDoubleDensityName(L"res/mainWnd/bg1.png"));
  // Only a file name ending in @2x before its extension counts; an @2x inside a folder name does
  // not.
  EXPECT_FALSE(SkinUI::IsDoubleDensityName(L"res/x@2x.d/bg1.png"));

  TempDir skin, work;
  skin.Write("res/a.png", SkinTest::SolidPng(2, 2, 0xFF0000FF));
  skin.Write("~res/a@2x.png", SkinTest::SolidPng(4, 4, 0xFF0000FF));
  skin.Write("~res/~sub/b@2x.png", SkinTest::SolidPng(4, 4, 0xFF0000FF));
  const std::vector<std::uint8_t> bytes = SkinTest::Pack7z(skin, work);
  // DropDoubleDensity runs once before the archive is opened and once after all entries are out.
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before);
    SkinUI::CSkinResources resources;
    if (before) resources.DropDoubleDensity();
    resources.PrepareArchive(bytes);
    ASSERT_TRUE(resources.SetResourceArchive(bytes));
    if (!before) {
      // Without an earlier drop, both @2x pictures are unpacked along with res/a.png.
      EXPECT_EQ(resources.GetArchive()->Entries().size(), 3u);  // all of them out
      resources.DropDoubleDensity();
    }
    EXPECT_TRUE(resources.GetArchive()->Find(L"res/a.png"));
    EXPECT_FALSE(resources.GetArchive()->Find(L"~res/a@2x.png"));
    EXPECT_FALSE(resources.GetArchive()->Find(L"~res/~sub/b@2x.png"));
    EXPECT_NE(resources.LoadImage(L"res\\a.png", 0, 2), nullptr);  // the 1x picture, enlarged
  }
}

TEST(SkinResources, FolderSourceOutcomes) {
  TempDir dir;
  dir.Write("a.xml", "<Window/>");
  dir.Write("empty.xml", "");
  // One byte over 4 << 20 (4,194,305 bytes) is already too large for a folder source.
  dir.Write("huge.xml", std::string((4 << 20) + 1, ' '));
  CSkinResources resources;
  resources.SetResourcePath(dir.WidePath());
  EXPECT_TRUE(resources.LoadLayoutText(L"a.xml", LayoutEncoding::Utf8).ok);
  // A missing file in a folder gives a different message than a missing archive entry.
  EXPECT_EQ(resources.LoadLayoutText(L"none.xml", LayoutEncoding::Utf8).error, L"Error opening file");
  EXPECT_EQ(resources.LoadLayoutText(L"empty.xml", LayoutEncoding::Utf8).error, L"File is empty");
  EXPECT_EQ(resources.LoadLayoutText(L"huge.xml", LayoutEncoding::Utf8).error, L"File too large");
}

TEST(SkinResources, LayoutEncodings) {
  const std::wstring expected = L"<a b=\"安装\"/>";
  const struct {
    const char* what;
    std::string bytes;
    LayoutEncoding encoding;
    bool ok;
  } cases[] = {
      {"UTF-8", "<a b=\"\xE5\xAE\x89\xE8\xA3\x85\"/>", LayoutEncoding::Utf8, true},
      {"UTF-8 with BOM", "\xEF\xBB\xBF<a b=\"\xE5\xAE\x89\xE8\xA3\x85\"/>", LayoutEncoding::Utf8, true},
      {"UTF-16LE", std::string("\xFF\xFE<\0a\0 \0b\0=\0\"\0\x89\x5B\xC5\x88\"\0/\0>\0", 24), LayoutEncoding::Utf16,
       true},
      {"UTF-16BE", std::string("\xFE\xFF\0<\0a\0 \0b\0=\0\"\x5B\x89\x88\xC5\0\"\0/\0>", 24), LayoutEncoding::Utf16,
       true},
      {"UTF-16 without BOM", std::string("<\0a\0/\0>\0", 8), LayoutEncoding::Utf16, false},
      {"ANSI (UTF-8 locale)", "<a b=\"\xE5\xAE\x89\xE8\xA3\x85\"/>", LayoutEncoding::Ansi, true},
  };
  for (const auto& c : cases) {
    std::wstring text;
    const auto bytes = SkinTest::ToBytes(c.bytes);
    EXPECT_EQ(DecodeLayoutBytes(bytes, c.encoding, text), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(text, expected) << c.what;
    }
  }
}

TEST(SkinImage, PixelsArePremultipliedWithMask) {
  const std::string png = SkinTest::PngBytes(4, 1, [](int x, int) -> std::uint32_t {
    switch (x) {
      case 0: return 0xFFFF0000;  // opaque red
      case 1: return 0x80FF0000;  // half-transparent red
      case 2: return 0x00123456;  // transparent
      default: return 0xFF00FF00; // opaque green, masked below
    }
  });
  const auto bytes = SkinTest::ToBytes(png);
  const auto plain = CImage::Decode(bytes, 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Pixel(0, 0), 0xFFFF0000u);
  // Colour channels are premultiplied by alpha, so 0xFF red at alpha 0x80 becomes 0x80.
  EXPECT_EQ(plain->Pixel(1, 0), 0x80800000u);
  // A fully transparent pixel becomes zero in every channel.
  EXPECT_EQ(plain->Pixel(2, 0), 0u);
  EXPECT_TRUE(plain->HasAlpha());

  const auto opaque = CImage::Decode(SkinTest::ToBytes(SkinTest::SolidPng(2, 2, 0xFF00FF00)), 0);
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->HasAlpha());
  // Pixels equal to the mask colour become transparent, which gives an otherwise opaque image an
  // alpha channel.
  const auto masked = CImage::Decode(SkinTest::ToBytes(SkinTest::SolidPng(2, 2, 0xFF00FF00)), 0xFF00FF00);
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->Pixel(0, 0), 0u);
  EXPECT_TRUE(masked->HasAlpha());
}

}  // namespace
}  // namespace SkinUI
