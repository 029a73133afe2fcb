#pragma once
// The frame ruler and the range bar of the timeline tool bar spread a range of frames over
// their columns. Ranges read from a file may span the whole int32 range, so the mapping is
// worked in 64 bits and its results held in int32 at the ends.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace QEL {

inline std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The column of a frame when length frames from start spread over width columns from left;
// length above 0.
inline std::int64_t FrameToColumn(std::int64_t left, std::int64_t width, std::int64_t start, std::int64_t length,
                                  std::int64_t frame) {
  return left + (frame - start) * width / length;
}

// The frames from the start to the one under column x, rounded; width above 0.
inline double ColumnToFrameOffset(std::int64_t left, std::int64_t width, std::int64_t length, std::int64_t x) {
  return std::trunc(static_cast<double>(length) * (x - left) / static_cast<double>(width) + 0.5);
}

}  // namespace QEL
