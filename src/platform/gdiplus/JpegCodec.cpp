#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gdiplus/Codec.h"

namespace {

// libjpeg reports fatal errors through a callback that must not return, so it jumps back
// out. The functions that set the jump target hold only plain C state, and after a jump
// read none of their locals set since: whatever outlives a jump (the output buffers, the
// caller's vectors) belongs to their callers.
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

void UseErrorManager(jpeg_error_mgr*& slot, ErrorManager& errors) {
  slot = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.output_message = OnMessage;
}

bool Matches(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The size from the header and, when rows are given, the pixels into them (stride in
// bytes); false for a damaged or absurd file.
bool Read(const std::uint8_t* bytes, std::size_t size, int& width, int& height, std::uint32_t* rows,
          std::ptrdiff_t stride) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  UseErrorManager(info.err, errors);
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
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  if (!rows) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // The ink row lives in the decoder's own pool, which the jump's cleanup frees.
  JSAMPARRAY inks =
      cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1)
           : nullptr;
  while (info.output_scanline < info.output_height) {
    auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(rows) +
                                                 static_cast<std::ptrdiff_t>(info.output_scanline) * stride);
    if (!cmyk) {
      // Blue, green, red and an opaque alpha byte: the 0xAARRGGBB words themselves.
      JSAMPROW row[1] = {reinterpret_cast<JSAMPROW>(out)};
      jpeg_read_scanlines(&info, row, 1);
      continue;
    }
    jpeg_read_scanlines(&info, inks, 1);
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      // Adobe writes inverted CMYK; the ink amounts multiply the white away.
      const std::uint8_t* p = inks[0] + x * 4;
      std::uint32_t k = p[3];
      std::uint32_t r = p[0] * k / 255, g = p[1] * k / 255, b = p[2] * k / 255;
      out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadSize(const std::uint8_t* bytes, std::size_t size, int& width, int& height) {
  return Read(bytes, size, width, height, nullptr, 0);
}

bool DecodeInto(const std::uint8_t* bytes, std::size_t size, std::uint32_t* rows, std::ptrdiff_t stride) {
  int width = 0, height = 0;
  return Read(bytes, size, width, height, rows, stride);
}

bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  int width = 0, height = 0;
  if (!ReadSize(bytes, size, width, height)) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  return DecodeInto(bytes, size, image.pixels.data(), static_cast<std::ptrdiff_t>(width) * 4);
}

// The compressed file in a buffer of libjpeg's (malloc), which the caller frees also when
// compression fails.
bool Compress(const DecodedImage& image, int quality, unsigned char** buffer, unsigned long* length) {
  jpeg_compress_struct info;
  ErrorManager errors;
  UseErrorManager(info.err, errors);
  jpeg_create_compress(&info);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_mem_dest(&info, buffer, length);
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
  jpeg_destroy_compress(&info);
  return true;
}

bool Encode(const DecodedImage& image, int quality, std::vector<std::uint8_t>& file) {
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  const bool ok = Compress(image, quality, &buffer, &length);
  if (ok) file.assign(buffer, buffer + length);
  std::free(buffer);
  return ok;
}

}  // namespace

const ImageCodec JpegCodec = {Matches, Decode, Encode, ReadSize, DecodeInto};
