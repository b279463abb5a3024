// The embedded skin archive: its format, its entries and its images.
#define STB_IMAGE_IMPLEMENTATION
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "tests/resources/SkinFiles.h"

namespace {

// One file of the skin: a layout when width is 0, otherwise an image with its pixel size at single
// density.
struct Entry {
  const char* name;
  int width;  // 0 for the layouts
  int height;
};

// Every file of the skin, with the pixel size of each image. Each image also
// has its double-density entry at twice the size: "~" before every folder
// name, "@2x" before ".png".
const Entry kEntries[] = {
    {"mainWnd.xml", 0, 0},
    {"MessageBox1Wnd.xml", 0, 0},
    {"MessageBox2Wnd.xml", 0, 0},
    {"exitTipWnd.xml", 0, 0},
    {"NetworkTipWnd.xml", 0, 0},
    {"InstalledPathTipWnd.xml", 0, 0},
    {"res/common/closebtn1.png", 24, 24},
    {"res/common/closebtn2.png", 24, 24},
    {"res/common/closebtn3.png", 24, 24},
    {"res/common/closebtnM_1.png", 30, 30},
    {"res/common/closebtnM_2.png", 30, 30},
    {"res/common/closebtnM_3.png", 30, 30},
    {"res/common/minbtn1.png", 24, 24},
    {"res/common/minbtn2.png", 24, 24},
    {"res/common/minbtn3.png", 24, 24},
    {"res/mainWnd/bg1.png", 600, 400},
    {"res/mainWnd/bg2.png", 600, 400},
    {"res/mainWnd/bg3.png", 600, 400},
    {"res/mainWnd/bg4.png", 600, 400},
    {"res/mainWnd/installBtnAnimate/000.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/001.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/002.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/003.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/004.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/005.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/006.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/007.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/008.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/009.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/010.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/011.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/012.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/013.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/014.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/015.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/016.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/017.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/018.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/019.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/020.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/021.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/022.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/023.png", 200, 200},
    {"res/mainWnd/installBtnAnimate/024.png", 200, 200},
    {"res/mainWnd/Logo.png", 170, 120},
    {"res/mainWnd/backBtn1.png", 64, 30},
    {"res/mainWnd/backBtn2.png", 64, 30},
    {"res/mainWnd/backBtn3.png", 64, 30},
    {"res/mainWnd/chDirBtn1.png", 81, 32},
    {"res/mainWnd/chDirBtn2.png", 81, 32},
    {"res/mainWnd/chDirBtn3.png", 81, 32},
    {"res/mainWnd/chDirBtn4.png", 81, 32},
    {"res/mainWnd/installBtn1.png", 200, 46},
    {"res/mainWnd/installBtn2.png", 200, 46},
    {"res/mainWnd/installBtn3.png", 200, 46},
    {"res/mainWnd/installBtn4.png", 200, 46},
    {"res/mainWnd/experienceBtn1.png", 200, 46},
    {"res/mainWnd/experienceBtn2.png", 200, 46},
    {"res/mainWnd/experienceBtn3.png", 200, 46},
    {"res/mainWnd/customeBtn1.png", 16, 16},
    {"res/mainWnd/customeBtn2.png", 16, 16},
    {"res/mainWnd/customeBtn4.png", 16, 16},
    {"res/mainWnd/Cb1.png", 16, 16},
    {"res/mainWnd/Cb2.png", 16, 16},
    {"res/mainWnd/installDirEdit.png", 340, 32},
    {"res/mainWnd/installPrg1.png", 520, 8},
    {"res/mainWnd/installPrg2.png", 520, 8},
    {"res/mainWnd/tipLbl.png", 116, 32},
    {"res/mainWnd/finished.png", 80, 80},
    {"res/MessageBoxWnd/icoNetwork.png", 40, 40},
    {"res/MessageBoxWnd/icoQuest.png", 40, 40},
    {"res/MessageBoxWnd/icoWarn.png", 40, 40},
};

using TestSupport::EmbeddedSkin;

std::string DoubleDensity(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', start)) {
    out += "~" + name.substr(start, slash + 1 - start);
    start = slash + 1;
  }
  return out + name.substr(start, name.size() - 4 - start) + "@2x.png";
}

struct Image {
  std::string name;
  int width;
  int height;
};

// The table's images at both densities.
std::vector<Image> Images() {
  std::vector<Image> out;
  for (const Entry& e : kEntries) {
    // Layouts have no double-density copy, so they are skipped here and added separately where a
    // test needs them.
    if (e.width == 0) continue;
    out.push_back({e.name, e.width, e.height});
    out.push_back({DoubleDensity(e.name), 2 * e.width, 2 * e.height});
  }
  return out;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<stbi_uc> rgba;
};

// Decodes to RGBA whatever the file holds; on failure rgba stays empty, which callers check before
// reading pixels.
Decoded Decode(const std::string& png) {
  Decoded d;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                          &d.width, &d.height, &channels, 4);
  if (pixels) d.rgba.assign(pixels, pixels + static_cast<std::size_t>(d.width) * d.height * 4);
  stbi_image_free(pixels);
  return d;
}

TEST(ResourcesSkinArchive, HoldsExactlyTheSkinEntries) {
  const auto& skin = EmbeddedSkin();
  ASSERT_EQ(skin.error, "");
  std::vector<std::string> expected, actual;
  for (const Entry& e : kEntries)
    if (e.width == 0) expected.push_back(e.name);
  for (const Image& e : Images()) expected.push_back(e.name);
  // actual is not sorted, so this passes only if files yields its names in the order std::sort
  // gives expected; any missing, extra or duplicated name fails.
  for (const auto& [name, data] : skin.files) actual.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(actual, expected);
  // 6 layouts plus 66 images at two densities: 138 files.
  EXPECT_EQ(actual.size(), 6u + 2 * 66u);
  // Each of the five folders appears once plain and once with "~" before each folder name, ten in
  // all.
  auto folders = skin.folders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"res/", "res/MessageBoxWnd/", "res/common/", "res/mainWnd/",
                                                      "res/mainWnd/installBtnAnimate/", "~res/", "~res/~MessageBoxWnd/",
                                                      "~res/~common/", "~res/~mainWnd/",
                                                      "~res/~mainWnd/~installBtnAnimate/"}));
  EXPECT_EQ(DoubleDensity("res/mainWnd/installBtnAnimate/000.png"), "~res/~mainWnd/~installBtnAnimate/000@2x.png");
  // Layouts are included here: every file must carry some bytes.
  for (const auto& [name, data] : skin.files) EXPECT_FALSE(data.empty()) << name;
}

TEST(ResourcesSkinArchive, ImagesDecodeAtTheirSize) {
  const auto& skin = EmbeddedSkin();
  for (const Image& e : Images()) {
    SCOPED_TRACE(e.name);
    const auto it = skin.files.find(e.name);
    ASSERT_NE(it, skin.files.end());
    const Decoded d = Decode(it->second);
    // Empty rgba means stb_image refused the bytes, and stbi_failure_reason then says why.
    ASSERT_FALSE(d.rgba.empty()) << stbi_failure_reason();
    EXPECT_EQ(d.width, e.width);
    EXPECT_EQ(d.height, e.height);
    // Something is drawn: no image is fully transparent.
    bool visible = false;
    // Reads only the alpha byte of each pixel, starting at index 3 and stepping by 4, and stops at
    // the first nonzero one.
    for (std::size_t i = 3; i < d.rgba.size() && !visible; i += 4) visible = d.rgba[i] != 0;
    EXPECT_TRUE(visible);
  }
}

// The archive is decompressed in its order, and a window waits only for what
// it shows: the first page's entries at scale 1 come before the animation's
// frames and every 2x entry, and at scale 2 before the animation's 2x frames.
TEST(ResourcesSkinArchive, WhatTheFirstPageShowsComesBeforeTheOtherDensityAndTheAnimation) {
  const std::vector<std::string>& order = EmbeddedSkin().order;
  // Both lambdas return order.size() when nothing matches, so a missing page entry fails its
  // comparison, while a prefix with no entries at all puts its bound at the end and lets anything
  // present pass.
  const auto position = [&](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  const auto first = [&](const std::string& prefix) {
    return std::find_if(order.begin(), order.end(), [&](const std::string& n) { return n.starts_with(prefix); }) -
           order.begin();
  };
  const char* page[] = {"res/mainWnd/bg1.png",      "res/mainWnd/Logo.png",   "res/mainWnd/installBtn1.png",
                        "res/mainWnd/customeBtn1.png", "res/common/minbtn1.png", "res/common/closebtn1.png"};
  // The main window's layout must also precede every double-density entry.
  ASSERT_LT(position("mainWnd.xml"), first("~"));
  for (const char* name : page) {
    SCOPED_TRACE(name);
    ASSERT_LT(position(name), first("res/mainWnd/installBtnAnimate/"));
    ASSERT_LT(position(name), first("~"));
    // At scale 2 the page's 2x images need only come before the 2x animation frames, not before
    // the other 1x entries.
    ASSERT_LT(position(DoubleDensity(name)), first("~res/~mainWnd/~installBtnAnimate/"));
  }
}

// A double-density image is the same picture: shrunk by two (each 2x2 block
// averaged) it is its 1x image but for the antialiasing along edges.
TEST(ResourcesSkinArchive, DoubleDensityImagesShowTheSamePicture) {
  const auto& skin = EmbeddedSkin();
  for (const Entry& e : kEntries) {
    if (e.width == 0) continue;
    SCOPED_TRACE(e.name);
    const Decoded one = Decode(skin.files.at(e.name)), two = Decode(skin.files.at(DoubleDensity(e.name)));
    ASSERT_EQ(two.width, 2 * one.width);
    ASSERT_EQ(two.height, 2 * one.height);
    double difference = 0;
    for (int y = 0; y < one.height; ++y) {
      for (int x = 0; x < one.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          const auto at = [&](int dx, int dy) {
            // Channel c of pixel (2x+dx, 2y+dy) in the 2x image; for x = 3, y = 2 in a 24-wide
            // image the block covers columns 6 and 7 of rows 4 and 5 of the 48-wide one.
            return two.rgba[(static_cast<std::size_t>(2 * y + dy) * two.width + 2 * x + dx) * 4 + c];
          };
          // The 2x2 average is compared with the 1x pixel channel by channel, alpha included.
          const double shrunk = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4.0;
          difference += std::abs(shrunk - one.rgba[(static_cast<std::size_t>(y) * one.width + x) * 4 + c]);
        }
      }
    }
    // Mean difference per channel, out of 255: the small glyph images, mostly
    // edge, come near 5 (moved by one layout pixel, above 10).
    EXPECT_LT(difference / (one.width * one.height * 4.0), 6.0);
  }
}

// Requesting four components sets alpha to 255 for a file without alpha, so such a background
// passes; any other alpha value below 255 counts as translucent.
TEST(ResourcesSkinArchive, BackgroundsAreOpaque) {
  for (const char* name : {"res/mainWnd/bg1.png", "res/mainWnd/bg2.png", "res/mainWnd/bg3.png", "res/mainWnd/bg4.png"}) {
    SCOPED_TRACE(name);
    const std::string& png = EmbeddedSkin().files.at(name);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    int translucent = 0;
    for (int i = 0; i < w * h; ++i) translucent += pixels[i * 4 + 3] != 255;
    EXPECT_EQ(translucent, 0);
    stbi_image_free(pixels);
  }
}

// The packing the framework's 7z reader expects: one solid LZMA2 block with a
// 768 KiB dictionary behind a compressed header. Checked with the 7z tool on
// the embedded bytes.
TEST(ResourcesSkinArchive, IsOneSolidLzma2BlockWithEncodedHeader) {
  // The archive's bytes are written to a temporary file because the 7z tool reads from a path.
  const auto bytes = Platform::FindResource(L"ZIPRES", 147);
  // mkstemp replaces the trailing XXXXXX in place, so path must be a writable array ending in that
  // pattern.
  char path[] = "/tmp/velmora-skin-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  std::string listing;
  // stderr is joined to stdout so a failing or absent tool still leaves text for the failure
  // message; if popen fails, listing stays empty and the checks below fail.
  if (FILE* pipe = popen((std::string("7z l -slt ") + path + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
    pclose(pipe);
  }
  std::remove(path);
  EXPECT_NE(listing.find("Method = LZMA2:768k"), std::string::npos) << listing.substr(0, 600);
  EXPECT_NE(listing.find("Solid = +"), std::string::npos);
  // The newline keeps a count such as 10 from matching.
  EXPECT_NE(listing.find("Blocks = 1\n"), std::string::npos);
  // A plain header would start with the header id 0x01; an encoded one with 0x17.
  const std::uint64_t nextOffset = bytes[12] | (std::uint64_t{bytes[13]} << 8) | (std::uint64_t{bytes[14]} << 16) |
                                   (std::uint64_t{bytes[15]} << 24);
  // Bounds the index first, so a bad offset fails the assertion instead of reading past the
  // buffer.
  ASSERT_LT(32 + nextOffset, bytes.size());
  EXPECT_EQ(bytes[32 + nextOffset], 0x17);
}

}  // namespace
