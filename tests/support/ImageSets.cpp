/*
 * Builds image descriptions from plain arguments, and image sets whose bytes a test can predict.
 */
#include "ImageSets.h"

#include <gtest/gtest.h>

namespace QEL {

ImageMetadata Describe(DXGI_FORMAT format, std::int32_t dimension, std::size_t w, std::size_t h, std::size_t depth,
                       std::size_t items, std::size_t levels, std::uint32_t misc) {
  ImageMetadata m;
  m.width = w, m.height = h, m.depth = depth, m.arraySize = items, m.mipLevels = levels;
  m.miscFlags = misc, m.format = format, m.dimension = dimension;
  return m;
}

FilledSet::FilledSet(const ImageMetadata& metadata, std::uint8_t step, std::uint8_t first) {
  EXPECT_EQ(set.Initialize(metadata, 0), S_OK);
  // The cast keeps the low eight bits: with step 7 and first 3, byte 36 holds 255 and byte 37
  // wraps to 6.
  for (std::size_t i = 0; i < set.GetPixelBytes(); ++i) set.GetPixels()[i] = std::uint8_t(i * step + first);
}

}  // namespace QEL
