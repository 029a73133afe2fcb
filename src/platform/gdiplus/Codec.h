#pragma once
// One image codec of the layer: a content test, a decoder into 0xAARRGGBB pixels and
// an encoder from them into the bytes of a file.
#include <cstddef>
#include <cstdint>
#include <vector>

// The pixels of an image: its own, or rows of the caller's that it uses in place for as
// long as the caller keeps them, as a bitmap made over the caller's memory does.
class PixelBuffer {
 public:
  void resize(std::size_t count) {
    Own();
    owned.resize(count);
  }
  void assign(std::size_t count, std::uint32_t value) {
    Own();
    owned.assign(count, value);
  }
  void Wrap(std::uint32_t* rows, std::size_t count) {
    owned = std::vector<std::uint32_t>();
    view = rows;
    viewCount = count;
  }
  std::uint32_t* data() { return view ? view : owned.data(); }
  const std::uint32_t* data() const { return view ? view : owned.data(); }
  std::size_t size() const { return view ? viewCount : owned.size(); }
  std::uint32_t& operator[](std::size_t i) { return data()[i]; }
  const std::uint32_t& operator[](std::size_t i) const { return data()[i]; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size(); }
  std::uint32_t* begin() { return data(); }
  std::uint32_t* end() { return data() + size(); }

 private:
  void Own() {
    view = nullptr;
    viewCount = 0;
  }

  std::vector<std::uint32_t> owned;
  std::uint32_t* view = nullptr;
  std::size_t viewCount = 0;
};

struct DecodedImage {
  int width = 0;
  int height = 0;
  PixelBuffer pixels;  // 0xAARRGGBB, rows top-down
};

struct ImageCodec {
  bool (*Matches)(const std::uint8_t* bytes, std::size_t size);
  bool (*Decode)(const std::uint8_t* bytes, std::size_t size, DecodedImage& image);
  // quality is 0-100, or -1 when the caller gave none.
  bool (*Encode)(const DecodedImage& image, int quality, std::vector<std::uint8_t>& file);
  // Codecs that can decode later, straight into rows the caller gives (stride in bytes):
  // the size the file's header gives, and the decoding itself. Null for the others.
  bool (*ReadSize)(const std::uint8_t* bytes, std::size_t size, int& width, int& height) = nullptr;
  bool (*DecodeInto)(const std::uint8_t* bytes, std::size_t size, std::uint32_t* rows, std::ptrdiff_t stride) = nullptr;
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
