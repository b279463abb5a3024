/*
 * Decodes a PNG with libpng into its raw stored rows, re-encodes those rows unfiltered at zlib's
 * highest level, decodes the result again, and keeps it only if the rows match and the file
 * shrank. libpng reports errors through ReportError, which records the message in the caller's
 * error string and long-jumps back to the setjmp in Decode or Encode; there the structs are
 * destroyed and false is returned. Reading comes from an in-memory Reader and writing goes into a
 * byte vector, so no file is touched here.
 */
#include "resources/tools/PngRepack.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace Resources {
namespace {

struct Decoded {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  std::size_t rowBytes = 0;
  bool colourKey = false;  // a tRNS chunk: decoders make its colour transparent
  std::vector<std::uint8_t> pixels;  // the rows, one after the other
};

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t offset = 0;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // The offset never passes the size, because it only advances after this check, so the
  // subtraction cannot wrap; png_error does not return.
  if (length > reader->bytes.size() - reader->offset) png_error(png, "truncated");
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

void ReportError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // Must not return to libpng after an error; the jump lands at the setjmp of whichever Decode or
  // Encode owns png.
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The stored rows exactly as the file gives them (no transformations).
bool Decode(const std::vector<std::uint8_t>& bytes, Decoded& image, std::string& error) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    error = "not a PNG image";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, ReportError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  Reader reader{bytes};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &image.width, &image.height, &image.bitDepth, &image.colorType, &image.interlace, nullptr,
               nullptr);
  image.colourKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (image.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Only valid after png_read_update_info. For example, 8-bit RGBA 10 pixels wide gives 40 bytes a
  // row, so a height of 5 needs 200 bytes.
  image.rowBytes = png_get_rowbytes(png, info);
  image.pixels.resize(image.rowBytes * image.height);
  rows.resize(image.height);
  for (png_uint_32 y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + y * image.rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool Encode(const Decoded& image, std::vector<std::uint8_t>& out, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, ReportError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_bytep> rows(image.height);
  for (png_uint_32 y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.pixels.data() + y * image.rowBytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteBytes, Flush);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Every row gets filter type none. Only IHDR and the rows are written, so no other chunk of the
  // input carries over.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_compression_mem_level(png, MAX_MEM_LEVEL);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Repackable(const Decoded& image) {
  // Encode writes no tRNS chunk, so a colour key would be lost. Such images, like palette, 16-bit,
  // sub-8-bit and interlaced ones, stay as they are.
  if (image.bitDepth != 8 || image.interlace != PNG_INTERLACE_NONE || image.colourKey) return false;
  return image.colorType == PNG_COLOR_TYPE_GRAY || image.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
         image.colorType == PNG_COLOR_TYPE_RGB || image.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
}

}  // namespace

bool RepackPng(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& error) {
  // Cleared first so that a failure leaves out empty.
  out.clear();
  Decoded image;
  if (!Decode(in, image, error)) return false;
  if (!Repackable(image)) {
    out = in;
    return true;
  }
  std::vector<std::uint8_t> packed;
  Decoded again;
  if (!Encode(image, packed, error) || !Decode(packed, again, error)) return false;
  // Equal pixel buffers with equal width and colour type also mean equal height, since the buffer
  // holds rowBytes times height bytes.
  if (again.pixels != image.pixels || again.width != image.width || again.colorType != image.colorType) {
    error = "the re-encoded image differs";
    return false;
  }
  // Ties keep the input, so an image that did not shrink comes back byte-identical.
  out = packed.size() < in.size() ? std::move(packed) : in;
  return true;
}

}  // namespace Resources
