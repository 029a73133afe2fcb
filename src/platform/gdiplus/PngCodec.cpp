#include <png.h>

#include <cstring>
#include <new>

#include "platform/gdiplus/Codec.h"

namespace {

bool Matches(const std::uint8_t* bytes, std::size_t size) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) return false;
  if (!DataCanFill(png.width, png.height, size, kDeflatePixelsPerByte)) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_BGRA;  // little-endian BGRA bytes are 0xAARRGGBB words
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  try {
    image.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

bool Encode(const DecodedImage& image, int, std::vector<std::uint8_t>& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGRA;
  // One pass: a buffer of the raw size plus the worst deflate overhead holds any PNG of the
  // image, so the encoder never has to run twice to learn the size.
  png_alloc_size_t length = static_cast<png_alloc_size_t>(image.pixels.size()) * 4 +
                            static_cast<png_alloc_size_t>(image.height) * 8 + 65536;
  file.resize(length);
  if (!png_image_write_to_memory(&png, file.data(), &length, 0, image.pixels.data(), 0, nullptr)) return false;
  file.resize(length);
  return true;
}

}  // namespace

const ImageCodec PngCodec = {Matches, Decode, Encode};
