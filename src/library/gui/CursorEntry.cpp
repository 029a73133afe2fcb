/*
 * Checks a cursor entry and copies its hot spot and two masks from fixed positions, with the rows
 * put in top-down order. The image is written only after the checks have passed, so a refused
 * entry leaves the caller's image as it was.
 */
#include "library/gui/CursorEntry.h"

namespace QEL {

namespace {

constexpr std::int64_t kDirectoryOffset = 6;
constexpr std::int64_t kXorOffset = 70;
constexpr std::int64_t kAndOffset = 198;
constexpr std::int32_t kRowBytes = CursorImage::kSize / 8;

std::int32_t ReadInt16(const std::uint8_t* bytes) {
  // The sign is kept, so a stored 0xFFFF becomes -1 and fails the hot spot's range check.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

void ReadMaskTopRowFirst(const std::uint8_t* stored, std::uint8_t* mask) {
  for (std::int32_t row = 0; row < CursorImage::kSize; ++row) {
    // The top row is stored last: for row 0 the source starts at byte 31 * 4 = 124.
    const std::uint8_t* source = stored + (CursorImage::kSize - 1 - row) * kRowBytes;
    for (std::int32_t i = 0; i < kRowBytes; ++i) mask[row * kRowBytes + i] = source[i];
  }
}

}  // namespace

bool ReadCursorEntry(const std::uint8_t* bytes, std::int64_t size, CursorImage& image) {
  if (!bytes || size < static_cast<std::int64_t>(CursorImage::kEntryBytes)) return false;
  const std::uint8_t* directory = bytes + kDirectoryOffset;
  if (directory[0] != CursorImage::kSize || directory[1] != CursorImage::kSize) return false;
  const std::int32_t hotX = ReadInt16(directory + 4);
  const std::int32_t hotY = ReadInt16(directory + 6);
  if (hotX < 0 || hotX >= CursorImage::kSize || hotY < 0 || hotY >= CursorImage::kSize) return false;
  image.hotSpotX = hotX;
  image.hotSpotY = hotY;
  ReadMaskTopRowFirst(bytes + kXorOffset, image.xorMask);
  ReadMaskTopRowFirst(bytes + kAndOffset, image.andMask);
  return true;
}

}  // namespace QEL
