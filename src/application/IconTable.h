#pragma once
// The program-wide table of 1024 interface icons, each in eight sizes, filled once at
// start-up from "Vantor.icons" beside the program. Every pixel carries its colour, straight
// alpha and a precomputed grey level for the disabled look.
#include <cstdint>
#include <memory>

#include "library/core/String.h"

namespace QEL {

class IconTable {
 public:
  static constexpr std::int32_t kIconCount = 1024;
  static constexpr std::int32_t kSizeCount = 8;
  static constexpr std::int32_t kMaxEdge = 32;
  // Blue, green, red, alpha and the grey level.
  static constexpr std::int32_t kPixelBytes = 5;
  static constexpr std::int32_t kRowBytes = kMaxEdge * kPixelBytes;
  static constexpr std::int32_t kVariantBytes = kMaxEdge * kRowBytes;
  static constexpr std::int32_t kBlockBytes = kSizeCount * kVariantBytes;
  // An int32 id, then every size's pixels of four bytes, row by row from the top.
  static constexpr std::int32_t kRecordBytes = 14820;
  static constexpr const char16_t* kFileName = u"Vantor.icons";
  static constexpr std::int32_t kSizes[kSizeCount] = {12, 14, 16, 18, 20, 24, 28, 32};

  // Every icon fully transparent in every size.
  IconTable();
  IconTable(const IconTable&) = delete;
  IconTable& operator=(const IconTable&) = delete;
  ~IconTable();

  // Stores every whole record of the file; trailing bytes that make no record, and records
  // of ids outside the table, are passed over. A later record of an id replaces an earlier
  // one. False, with the table unchanged, when the file cannot be read (no message: the
  // program runs without icons).
  bool Load(String path);

  // The top-left pixel of the variant; its rows are kRowBytes apart and GetEdgeLength of the
  // size index long. Null for an id outside 0-1023 or a size index outside 0-7.
  const std::uint8_t* GetPixels(std::int32_t iconId, std::int32_t sizeIndex) const;
  // 0 for a size index outside 0-7.
  static std::int32_t GetEdgeLength(std::int32_t sizeIndex);
  // The disabled look of a pixel: 76 for black up to 254 for white.
  static std::uint8_t GreyLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

 private:
  struct FreeBlocks {
    void operator()(std::uint8_t* bytes) const;
  };
  // Zeroed by the system page by page as each is first touched: of the 42 MB table, start-up
  // pays only for the pages the icon file fills.
  std::unique_ptr<std::uint8_t, FreeBlocks> blocks;
};

}  // namespace QEL
