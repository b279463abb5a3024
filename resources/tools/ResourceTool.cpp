// Build-time helper for the resource table.
//   velmora_resource_tool icon <out.ico> <png>...   packs PNG images into an
//       icon file (ICONDIR, one 16-byte entry per image, then the PNG data)
//   velmora_resource_tool version <out.txt>         writes the version record
//   velmora_resource_tool png <file.png>...         re-encodes rendered pictures
//       in place for the skin archive (see PngRepack.h)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/VersionInfo.h"
#include "resources/tools/PngRepack.h"

namespace {

// Holds a whole PNG file, which is copied unchanged into the icon, and the size read from its
// IHDR.
struct Png {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// PNG stores integers big-endian: the bytes 00 00 01 00 give 256.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// ICO fields are little-endian: Put32 of 0x00012345 appends 45 23 01 00.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool ReadPng(const char* path, Png& png) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty and fails the size check below.
  png.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (png.bytes.size() < 24 || std::memcmp(png.bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(png.bytes.data() + 12, "IHDR", 4) != 0) {
    std::cerr << path << ": not a PNG image\n";
    return false;
  }
  // IHDR data begins at byte 16, after 8 signature bytes, a 4-byte length and the 4-byte type.
  png.width = BigEndian32(png.bytes.data() + 16);
  png.height = BigEndian32(png.bytes.data() + 20);
  // An icon entry has one byte per dimension, with 0 meaning 256, so a larger image cannot be
  // described.
  if (png.width == 0 || png.width > 256 || png.height == 0 || png.height > 256) {
    std::cerr << path << ": icon images are 1 to 256 pixels wide and high\n";
    return false;
  }
  return true;
}

bool Write(const char* path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close so that an error while flushing is reported too.
  if (!out) {
    std::cerr << path << ": cannot write\n";
    return false;
  }
  return true;
}

int PackIcon(int count, char** paths, const char* outPath) {
  std::vector<Png> images(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!ReadPng(paths[i], images[static_cast<std::size_t>(i)])) return 1;
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // Image data follows the 6-byte header and one 16-byte entry per image. With two images, the
  // first starts at 38 and the second at 38 plus the size of the first.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const Png& png : images) {
    out.push_back(static_cast<std::uint8_t>(png.width & 0xFF));  // 256 is written as 0
    out.push_back(static_cast<std::uint8_t>(png.height & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, 32);    // bits per pixel
    Put32(out, static_cast<std::uint32_t>(png.bytes.size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(png.bytes.size());
  }
  // Data is appended in entry order, which the offsets computed above assume.
  for (const Png& png : images) out.insert(out.end(), png.bytes.begin(), png.bytes.end());
  return Write(outPath, out.data(), out.size()) ? 0 : 1;
}

int RepackPngs(int count, char** paths) {
  for (int i = 0; i < count; ++i) {
    std::ifstream in(paths[i], std::ios::binary);
    // An unreadable file gives empty bytes, which RepackPng rejects as not a PNG image.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> packed;
    std::string error;
    if (!Resources::RepackPng(bytes, packed, error)) {
      std::cerr << paths[i] << ": " << error << "\n";
      return 1;
    }
    // A file that comes back unchanged is not rewritten. The loop stops at the first failure and
    // leaves earlier files already rewritten.
    if (packed != bytes && !Write(paths[i], packed.data(), packed.size())) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // The icon command needs at least one PNG after the output path. A failure exits with 1 and a
  // bad command line exits with 2.
  if (command == "icon" && argc > 3) return PackIcon(argc - 3, argv + 3, argv[2]);
  if (command == "png" && argc > 2) return RepackPngs(argc - 2, argv + 2);
  if (command == "version" && argc == 3) {
    const std::string record = Resources::FormatVersionRecord();
    return Write(argv[2], record.data(), record.size()) ? 0 : 1;
  }
  std::cerr << "usage: velmora_resource_tool icon <out.ico> <png>... | version <out.txt> | png <file.png>...\n";
  return 2;
}
