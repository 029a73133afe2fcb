#pragma once
// One image codec of the layer: a content test, a decoder into 0xAARRGGBB pixels and
// an encoder from them into the bytes of a file.
#include <cstdint>
#include <vector>

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

struct ImageCodec {
  bool (*Matches)(const std::uint8_t* bytes, std::size_t size);
  bool (*Decode)(const std::uint8_t* bytes, std::size_t size, DecodedImage& image);
  // quality is 0-100, or -1 when the caller gave none.
  bool (*Encode)(const DecodedImage& image, int quality, std::vector<std::uint8_t>& file);
};

extern const ImageCodec BmpCodec;
extern const ImageCodec PngCodec;
extern const ImageCodec JpegCodec;
extern const ImageCodec GifCodec;
extern const ImageCodec TiffCodec;

// Refuses sizes whose pixel buffer would not be addressable or sensible for one image.
bool ImageSizeIsSane(std::int64_t width, std::int64_t height);
// Whether encoded data of dataBytes could fill an image of the size, when one byte of it
// gives at most pixelsPerByte pixels: a buffer is sized from a header only once the data
// behind the header could fill it.
bool DataCanFill(std::int64_t width, std::int64_t height, std::size_t dataBytes, std::int64_t pixelsPerByte);

// Deflate makes at most 1032 bytes of one; one byte holds up to eight 1-bit pixels.
constexpr std::int64_t kDeflatePixelsPerByte = 1032 * 8;
