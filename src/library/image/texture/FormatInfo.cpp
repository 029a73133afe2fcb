/*
 * Answers questions about DXGI formats from their numeric values: their kind, their bit sizes, the
 * memory layout of an image and the length of a mip chain. The functions keep no state and work
 * from number ranges, so supporting another format means updating each table it belongs in.
 * IsValidFormat relies on GetFormatBitsPerPixel returning 0 for unknown numbers, and the row
 * counts in GetRowAndSlicePitch and GetScanlineCount must stay in step.
 */
#include "library/image/texture/FormatInfo.h"

namespace QEL {

namespace {

// Both ends are included.
bool InRange(DXGI_FORMAT format, unsigned low, unsigned high) {
  return format >= low && format <= high;
}

// The builtin returns true on overflow, hence the negation. On failure result holds the wrapped
// product and must not be used.
bool MultiplyFits(std::size_t a, std::size_t b, std::size_t& result) {
  return !__builtin_mul_overflow(a, b, &result);
}

}  // namespace

// The range alone isn't enough, since it has unassigned gaps such as 121 to 129; those have no bit
// size and are rejected by the second test.
bool IsValidFormat(DXGI_FORMAT format) {
  return InRange(format, 1, 190) && GetFormatBitsPerPixel(format) != 0;
}

// BC1 to BC5 are 70 to 84, BC6H and BC7 are 94 to 99; the numbers between them are ordinary 16-bit
// and 32-bit formats.
bool IsCompressedFormat(DXGI_FORMAT format) {
  return InRange(format, 70, 84) || InRange(format, 94, 99);
}

bool IsPalettizedFormat(DXGI_FORMAT format) { return InRange(format, 111, 114); }

// With partial set, formats that have one typed and one typeless part count too, such as 46, whose
// 24 depth bits are typed and whose other 8 bits aren't.
bool IsTypelessFormat(DXGI_FORMAT format, bool partial) {
  switch (static_cast<unsigned>(format)) {
    case 1:
    case 5:
    case 9:
    case 15:
    case 19:
    case 23:
    case 27:
    case 33:
    case 39:
    case 44:
    case 48:
    case 53:
    case 60:
    case 70:
    case 73:
    case 76:
    case 79:
    case 82:
    case 90:
    case 92:
    case 94:
    case 97:
      return true;
    case 21:
    case 22:
    case 46:
    case 47:
    case 119:
    case 120:
      return partial;
    default:
      return false;
  }
}

bool IsPlanarFormat(DXGI_FORMAT format) {
  return InRange(format, 103, 106) || format == 110 || InRange(format, 118, 120) ||
         InRange(format, 130, 132);
}

bool IsSrgbFormat(DXGI_FORMAT format) {
  switch (static_cast<unsigned>(format)) {
    case 29:
    case 72:
    case 75:
    case 78:
    case 91:
    case 93:
    case 99:
      return true;
    default:
      return false;
  }
}

// The X8 formats 88, 92 and 93 are left out because their fourth byte carries no alpha, while BC1
// (70 to 72) counts for its one-bit alpha.
bool FormatWithAlpha(DXGI_FORMAT format) {
  return InRange(format, 1, 4) || InRange(format, 9, 14) || InRange(format, 23, 25) ||
         InRange(format, 27, 32) || format == 65 || InRange(format, 70, 78) || format == 86 ||
         format == 87 || InRange(format, 89, 91) || InRange(format, 97, 102) || format == 111 ||
         format == 112 || InRange(format, 114, 117) || format == 189;
}

// Packed formats give the size of an element holding two pixels: 68, 69 and 107 return 32, 108 and
// 109 return 64. DecompressImage halves these. Zero means the number isn't known.
std::uint32_t GetFormatBitsPerPixel(DXGI_FORMAT format) {
  if (InRange(format, 1, 4)) return 128;
  if (InRange(format, 5, 8)) return 96;
  if (InRange(format, 9, 22) || format == 102 || format == 108 || format == 109) return 64;
  if (InRange(format, 23, 47) || InRange(format, 67, 69) || InRange(format, 87, 93) ||
      format == 100 || format == 101 || format == 107 || format == 116 || format == 117 ||
      format == 189)
    return 32;
  if (InRange(format, 48, 59) || format == 85 || format == 86 || format == 114 || format == 115 ||
      format == 130 || format == 131)
    return 16;
  if (InRange(format, 60, 65) || InRange(format, 73, 78) || InRange(format, 82, 84) ||
      InRange(format, 94, 99) || InRange(format, 111, 113) || format == 190)
    return 8;
  if (format == 66) return 1;
  if (InRange(format, 70, 72) || InRange(format, 79, 81)) return 4;
  // An average over planes: NV12 spends 8 bits on luma, and its 16-bit chroma pair is shared by
  // four pixels, adding 4.
  if (format == 103 || format == 106 || format == 110) return 12;
  if (format == 104 || format == 105 || InRange(format, 118, 120) || format == 132) return 24;
  return 0;
}

// Where channels differ in size the widest one is given: 11 for the 11-11-10 format 26, and 6 for
// the 5-6-5 format 85. Palettized formats 111 to 114 return 0.
std::uint32_t GetFormatBitsPerChannel(DXGI_FORMAT format) {
  if (InRange(format, 1, 8) || InRange(format, 15, 22) || InRange(format, 39, 43)) return 32;
  if (InRange(format, 9, 14) || InRange(format, 33, 38) || InRange(format, 53, 59) ||
      InRange(format, 94, 96) || format == 102 || format == 105 || format == 109 ||
      InRange(format, 118, 120))
    return 16;
  if (InRange(format, 23, 25) || format == 89 || format == 101 || format == 104 || format == 108 ||
      format == 116 || format == 117 || format == 189)
    return 10;
  if (format == 26) return 11;
  if (InRange(format, 27, 32) || InRange(format, 48, 52) || InRange(format, 60, 65) ||
      format == 68 || format == 69 || InRange(format, 79, 84) || format == 87 || format == 88 ||
      InRange(format, 90, 93) || format == 100 || format == 103 || format == 106 || format == 107 ||
      format == 110 || InRange(format, 130, 132))
    return 8;
  if (InRange(format, 44, 47)) return 24;
  if (format == 66) return 1;
  if (format == 67) return 14;
  if (InRange(format, 70, 78) || format == 85) return 6;
  if (format == 86) return 5;
  if (InRange(format, 97, 99)) return 7;
  if (format == 115 || format == 190) return 4;
  return 0;
}

bool GetRowAndSlicePitch(DXGI_FORMAT format, std::size_t width, std::size_t height,
                         std::size_t& rowPitch, std::size_t& slicePitch, LayoutFlags flags) {
  // Cleared first and assigned only at the end, so a failed call leaves both pitches at 0.
  rowPitch = 0;
  slicePitch = 0;
  // Every width and height below 2^62 keeps the additions below from wrapping.
  constexpr std::size_t limit = std::size_t(1) << 62;
  if (width >= limit || height >= limit) return false;
  std::size_t row = 0;
  std::size_t rows = height;  // rows of the slice, in units of row
  std::size_t extraFactor = 1;
  // Partial blocks round up, so width 10 takes 3 blocks. A width of 0 still gives one block, as 0
  // + 3 is below 4.
  const std::size_t blocksWide = width + 3 >= 4 ? (width + 3) / 4 : 1;
  const std::size_t blocksHigh = height + 3 >= 4 ? (height + 3) / 4 : 1;
  // BC1 and BC4 use 8 bytes per block: a 10x10 image has a row pitch of 3 * 8 = 24 and a slice of
  // 24 * 3 = 72.
  if (InRange(format, 70, 72) || InRange(format, 79, 81)) {
    if (!MultiplyFits(8, blocksWide, row)) return false;
    rows = blocksHigh;
  } else if (IsCompressedFormat(format)) {
    if (!MultiplyFits(16, blocksWide, row)) return false;
    rows = blocksHigh;
  } else if (format == 68 || format == 69 || format == 107) {
    // Two pixels share 4 bytes, so width 5 takes 3 pairs, 12 bytes. The limit on width keeps this
    // at or below 2^63, so no overflow check is needed.
    row = (width + 1) / 2 * 4;
  } else if (format == 108 || format == 109) {
    // Eight bytes per pair can reach 2^64 at the largest allowed width, hence the checked
    // multiplication.
    if (!MultiplyFits((width + 1) / 2, 8, row)) return false;
  } else if (format == 103 || format == 106) {
    // Chroma rows follow the luma rows at half the height, rounded up: height 5 gives 5 + 3 = 8
    // rows. The width is made even so that each chroma pair is whole.
    row = (width + 1) & ~std::size_t(1);
    rows = height + (height + 1) / 2;
  } else if (format == 104 || format == 105 || InRange(format, 118, 120)) {
    row = (width + 1) / 2 * 4;
    rows = height + (height + 1) / 2;
  } else if (format == 110) {
    row = (width + 3) & ~std::size_t(3);
    rows = height;
    // Doubles the slice but not the row pitch: width 5 and height 3 give a pitch of 8 and a slice
    // of 8 * 3 * 2 = 48.
    extraFactor = 2;
  } else if (format == 130) {
    row = (width + 1) & ~std::size_t(1);
    rows = height;
    extraFactor = 2;
  } else if (format == 131) {
    row = width;
    // The chroma part rounds the height up to even, so height 5 gives 5 + 6 = 11 rows.
    rows = height + ((height + 1) & ~std::size_t(1));
  } else if (format == 132) {
    row = width;
    rows = height + (height / 2) * 4;
  } else {
    // The forced sizes replace the format's own only in this branch; block, packed pair and planar
    // formats ignore the layout flags. If several are set, the largest size wins.
    std::size_t bits = GetFormatBitsPerPixel(format);
    if (flags & LayoutForce24Bpp)
      bits = 24;
    else if (flags & LayoutForce16Bpp)
      bits = 16;
    else if (flags & LayoutForce8Bpp)
      bits = 8;
    std::size_t b = 0;
    // The row size is in bits here. Keeping it below 2^62 also keeps the rounding additions below
    // from wrapping.
    if (!MultiplyFits(width, bits, b) || b >= limit) return false;
    // Rounds bits up to the alignment and gives bytes, with the largest alignment tested first.
    // Width 10 at 24 bits is 240 bits: 30 bytes unaligned, 32 with LayoutAlignDword, 64 with
    // LayoutAlign64.
    if (flags & LayoutAlign4K)
      row = (b + 32767) / 32768 * 4096;
    else if (flags & LayoutAlign64)
      row = (b + 511) / 512 * 64;
    else if (flags & LayoutAlign32)
      row = (b + 255) / 256 * 32;
    else if (flags & LayoutAlign16)
      row = (b + 127) / 128 * 16;
    else if (flags & LayoutAlignDword)
      row = (b + 31) / 32 * 4;
    else
      row = (b + 7) / 8;
  }
  std::size_t slice = 0;
  if (!MultiplyFits(row, rows, slice) || !MultiplyFits(slice, extraFactor, slice)) return false;
  rowPitch = row;
  slicePitch = slice;
  return true;
}

// Counts rows of rowPitch bytes and must match the slice computed by GetRowAndSlicePitch; the
// doubling for 110 and 130 stands in for extraFactor there. Unlike that function, it doesn't check
// the range of height.
std::size_t GetScanlineCount(DXGI_FORMAT format, std::size_t height) {
  if (IsCompressedFormat(format)) return height + 3 >= 4 ? (height + 3) / 4 : 1;
  if (InRange(format, 103, 106) || InRange(format, 118, 120)) return height + (height + 1) / 2;
  if (format == 110 || format == 130) return height * 2;
  if (format == 131) return height + ((height + 1) & ~std::size_t(1));
  if (format == 132) return height + (height / 2) * 4;
  return height;
}

// Halves both sides, rounding down and stopping each at 1, until both are 1: 5x3, 2x1, 1x1 makes 3
// levels. A size of 0 counts as 1 level.
std::size_t CountMipLevels(std::size_t width, std::size_t height) {
  std::size_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// Depth shrinks along with the other sides, so the largest of the three decides the count: 4x4x16
// has 5 levels.
std::size_t CountMipLevels3D(std::size_t width, std::size_t height, std::size_t depth) {
  std::size_t levels = 1;
  while (width > 1 || height > 1 || depth > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    depth = depth > 1 ? depth / 2 : 1;
    ++levels;
  }
  return levels;
}

// mipLevels is both input and output: 0 asks for the full chain and is replaced by its length,
// while another value is only checked. For 16x16, 5 passes and 6 fails.
bool ValidateMipLevels(std::size_t width, std::size_t height, std::size_t& mipLevels) {
  const std::size_t full = CountMipLevels(width, height);
  if (mipLevels == 0) {
    mipLevels = full;
    return true;
  }
  return mipLevels <= full;
}

// Meant for volumes, where depth can lengthen the chain: 4x4x16 accepts 5 levels, although
// ValidateMipLevels would stop at 3 for 4x4.
bool ValidateMipLevels3D(std::size_t width, std::size_t height, std::size_t depth,
                         std::size_t& mipLevels) {
  const std::size_t full = CountMipLevels3D(width, height, depth);
  if (mipLevels == 0) {
    mipLevels = full;
    return true;
  }
  return mipLevels <= full;
}

}  // namespace QEL
