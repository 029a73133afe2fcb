#pragma once
// A cursor entry of the resources package: a cursor file of one 32 x 32 two-colour image,
// its masks stored bottom-up. The reader turns them top row first and refuses entries that
// do not hold a whole image of that size with its hot spot inside.
#include <cstddef>
#include <cstdint>

namespace QEL {

struct CursorImage {
  static constexpr std::int32_t kSize = 32;
  static constexpr std::int32_t kMaskBytes = kSize * kSize / 8;
  static constexpr std::size_t kEntryBytes = 326;

  std::int32_t hotSpotX = 0;
  std::int32_t hotSpotY = 0;
  // 4 bytes a row, top row first.
  std::uint8_t andMask[kMaskBytes] = {};
  std::uint8_t xorMask[kMaskBytes] = {};
};

// False for an entry that is too short, not 32 x 32 or whose hot spot lies outside.
bool ReadCursorEntry(const std::uint8_t* bytes, std::int64_t size, CursorImage& image);

}  // namespace QEL
