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
