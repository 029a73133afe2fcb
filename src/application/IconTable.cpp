/*
 * Keeps all icon pixels in one zeroed allocation and fills it from a file of fixed-size records.
 * Load writes to the addresses that GetPixels computes for readers, widening each four-byte pixel
 * to five with GreyLevel. When the allocation failed, Load answers false and GetPixels null.
 */
#include "application/IconTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

// Alpha this low is noise of the drawing program, not a soft edge.
constexpr std::uint8_t kMinimumAlpha = 4;

}  // namespace

IconTable::IconTable()
    : blocks(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(kIconCount) * kBlockBytes, 1))) {}

// Memory from calloc has to go back through free, not through the delete of a default unique_ptr.
void IconTable::FreeBlocks::operator()(std::uint8_t* bytes) const { std::free(bytes); }

IconTable::~IconTable() = default;

std::uint8_t IconTable::GreyLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  constexpr double kScale = 0.0039215686;
  const double sum = green * kScale + red * kScale + blue * kScale;
  // The cast truncates: black gives 0.3 * 255 = 76.5, stored as 76, and white falls just short of
  // 255, stored as 254.
  return static_cast<std::uint8_t>((sum * 0.3333333 * 0.699999988079071 + 0.30000001192092896) * 255.0);
}

std::int32_t IconTable::GetEdgeLength(std::int32_t sizeIndex) {
  return sizeIndex >= 0 && sizeIndex < kSizeCount ? kSizes[sizeIndex] : 0;
}

const std::uint8_t* IconTable::GetPixels(std::int32_t iconId, std::int32_t sizeIndex) const {
  if (!blocks || iconId < 0 || iconId >= kIconCount || sizeIndex < 0 || sizeIndex >= kSizeCount) return nullptr;
  // Icon 2 in size index 3 starts at 2 * 40960 + 3 * 5120 = 97280.
  return blocks.get() + static_cast<std::size_t>(iconId) * kBlockBytes +
         static_cast<std::size_t>(sizeIndex) * kVariantBytes;
}

bool IconTable::Load(String path) {
  if (path.IsEmpty() || !blocks) return false;
  MemoryStream* file = ReadWholeFile(path);
  if (!file) return false;
  const std::uint8_t* bytes = file->GetData();
  const std::int64_t count = file->GetSize() / kRecordBytes;
  for (std::int64_t r = 0; r < count; ++r) {
    const std::uint8_t* record = bytes + r * kRecordBytes;
    std::int32_t iconId = 0;
    std::memcpy(&iconId, record, sizeof iconId);
    const std::uint8_t* source = record + sizeof iconId;
    for (std::int32_t s = 0; s < kSizeCount; ++s) {
      const std::int32_t edge = kSizes[s];
      const bool stored = iconId >= 0 && iconId < kIconCount;
      std::uint8_t* variant = stored ? const_cast<std::uint8_t*>(GetPixels(iconId, s)) : nullptr;
      for (std::int32_t row = 0; variant && row < edge; ++row) {
        for (std::int32_t column = 0; column < edge; ++column) {
          // File rows are packed to the edge length, table rows are always 160 bytes apart. For
          // edge 12, row 1 starts at byte 48 here and at byte 160 there.
          const std::uint8_t* in = source + (row * edge + column) * 4;
          std::uint8_t* out = variant + row * kRowBytes + column * kPixelBytes;
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
          out[3] = in[3] < kMinimumAlpha ? 0 : in[3];
          out[4] = GreyLevel(in[0], in[1], in[2]);
        }
      }
      // Advances for skipped ids too, which keeps the source in step with the sizes.
      source += edge * edge * 4;
    }
  }
  file->Destroy();
  return true;
}

}  // namespace QEL
