#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdiplus/Codec.h"

namespace {

// libjpeg reports fatal errors through a callback that must not return; the decoder
// jumps back out with every C++ object it owns declared before the jump target.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr) {}
// Data that ends before the image is decoded is a file cut short, not an image whose missing
// rows libjpeg may fill with grey: a scan that runs out of bits, or a progressive file that
// ends before its rows are made. A file that lacks only its end marker is whole.
void OnWarning(j_common_ptr info, int level) {
  if (level >= 0) return;
  const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
  const int code = info->err->msg_code;
  if (code == JWRN_HIT_MARKER ||
      (code == JWRN_JPEG_EOF && decoder->progressive_mode && decoder->output_scanline < decoder->output_height))
    OnError(info);
}

// A byte of baseline data gives at most 256 pixels (one 8x8 block in two bits); progressive
// files of flat content go further, but not by this much.
constexpr std::int64_t kJpegPixelsPerByte = 4096;

bool Matches(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  std::vector<std::uint8_t> row;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  errors.base.emit_message = OnWarning;
  jpeg_create_decompress(&info);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !DataCanFill(info.image_width, info.image_height, size, kJpegPixelsPerByte)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  row.resize(static_cast<std::size_t>(image.width) * 4);
  while (info.output_scanline < info.output_height) {
    std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(info.output_scanline) * image.width;
    if (!cmyk) {
      // Blue, green, red and an opaque alpha byte: the 0xAARRGGBB words themselves.
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(out)};
      jpeg_read_scanlines(&info, rows, 1);
      continue;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < image.width; ++x) {
      // Adobe writes inverted CMYK; the ink amounts multiply the white away.
      const std::uint8_t* p = row.data() + x * 4;
      std::uint32_t k = p[3];
      std::uint32_t r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
      out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool Encode(const DecodedImage& image, int quality, std::vector<std::uint8_t>& file) {
  jpeg_compress_struct info;
  ErrorManager errors;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
  jpeg_create_compress(&info);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return false;
  }
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;  // JPEG has no alpha
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality < 0 ? 90 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(
        image.pixels.data() + static_cast<std::size_t>(info.next_scanline) * image.width))};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  file.assign(buffer, buffer + length);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

}  // namespace

const ImageCodec JpegCodec = {Matches, Decode, Encode};
