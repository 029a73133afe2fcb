#pragma once
// Image descriptions and image sets filled with a byte pattern, for the texture and DDS tests.
#include <cstddef>
#include <cstdint>

#include "library/image/texture/ImageSet.h"

namespace QEL {

ImageMetadata Describe(DXGI_FORMAT format, std::int32_t dimension, std::size_t w, std::size_t h, std::size_t depth,
                       std::size_t items, std::size_t levels, std::uint32_t misc = 0);

// A set of the description whose pixel byte i holds i * step + first (modulo 256), so that
// every byte differs from its neighbours.
struct FilledSet {
  explicit FilledSet(const ImageMetadata& metadata, std::uint8_t step = 7, std::uint8_t first = 3);
  ImageSet set;
};

}  // namespace QEL
