#pragma once
// Conversion of pixels between formats: the meaning of decoded values, sRGB, dithering, and
// the image-level drivers built on the row codecs.
#include <cstddef>
#include <cstdint>

#include "library/image/texture/ImageSet.h"
#include "library/image/texture/ScanLine.h"
#include "library/image/texture/TextureFlags.h"

namespace QEL {

// A 16-byte-aligned row of float pixels; Get gives null when it could not be allocated.
class FloatRowBuffer {
 public:
  explicit FloatRowBuffer(std::size_t count);
  FloatRowBuffer(const FloatRowBuffer&) = delete;
  FloatRowBuffer& operator=(const FloatRowBuffer&) = delete;
  ~FloatRowBuffer();

  FloatPixel* Get() const { return pixels_; }

 private:
  FloatPixel* pixels_ = nullptr;
};

// Rewrites decoded source values in place into the meaning of the target format.
void ConvertRow(FloatPixel* pixels, std::size_t count, DXGI_FORMAT target, DXGI_FORMAT source,
                FilterFlags flags);
// Dithers with errorBuffer (count + 2 entries, kept from row to row) or, without one, with the
// ordered 4 by 4 matrix; the waiting errors are added to pixels.
bool EncodeRowDithered(void* target, std::size_t targetBytes, DXGI_FORMAT format,
                       FloatPixel* pixels, std::size_t count, float threshold, std::size_t y,
                       std::size_t z, FloatPixel* errorBuffer);

FloatPixel SrgbToLinear(const FloatPixel& pixel);
FloatPixel LinearToSrgb(const FloatPixel& pixel);

// Row codecs in linear light for resizing: the sRGB bits of flags apply where the format can
// hold sRGB colour; EncodeRowLinear encodes pixels in place first.
bool DecodeRowLinear(FloatPixel* pixels, std::size_t capacity, const void* source,
                     std::size_t sourceBytes, DXGI_FORMAT format, FilterFlags flags);
bool EncodeRowLinear(void* target, std::size_t targetBytes, DXGI_FORMAT format, FloatPixel* pixels,
                     std::size_t count, FilterFlags flags, float threshold);

HRESULT ConvertImageThroughFloat(const SubImage& source, FilterFlags flags, const SubImage& target,
                                 float threshold, std::size_t z);
HRESULT DecodeImageToFloat(const SubImage& source, ImageSet& result);
HRESULT EncodeFloatImage(const SubImage& floatImage, const SubImage& target);
HRESULT EncodeFloatImages(const SubImage* floatImages, std::size_t count,
                          const ImageMetadata& metadata, DXGI_FORMAT target, ImageSet& result);

HRESULT ConvertImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                      DXGI_FORMAT target, FilterFlags flags, float threshold, ImageSet& result);

}  // namespace QEL
