/*
 * Reads and writes DDS texture files held in memory, turning old pixel layouts into DXGI formats
 * on the way. Loading goes from LoadDdsFromMemory to DecodeDdsHeader, which fills the metadata and
 * a set of conversion bits, and then to CopyDdsSurfaces, which uses those bits to lay out the
 * file's rows and to pick a row routine. The conversion bits are the thread between these steps:
 * they decide the file's pixel size, the place of the palette and the expansion done for each row.
 * Saving runs EncodeDdsHeader twice, first for the size and then for the bytes, and afterwards
 * packs the images tightly behind the header. A legacy header is written where
 * LegacyPixelFormatFor knows one, and a DX10 header otherwise.
 */
#include "library/image/texture/DdsMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ScanLine.h"

namespace QEL {

namespace {

// Puts the first character in the lowest byte, so on a little-endian machine the code equals the
// four letters read from the file as one word: 'D', 'X', '1', '0' gives 0x30315844. The cast
// through uint8_t keeps a negative char from spreading its sign into the higher bytes.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

constexpr std::uint32_t FourCCDx10 = MakeFourCC('D', 'X', '1', '0');

// Bits of the header's flags word. HeaderPitch and HeaderLinearSize describe the same field at
// OffsetPitch, so EncodeDdsHeader sets one or the other: linear size for compressed formats, pitch
// for the rest.
constexpr std::uint32_t HeaderCaps = 0x1;
constexpr std::uint32_t HeaderHeight = 0x2;
constexpr std::uint32_t HeaderWidth = 0x4;
constexpr std::uint32_t HeaderPitch = 0x8;
constexpr std::uint32_t HeaderPixelFormat = 0x1000;
constexpr std::uint32_t HeaderMipMapCount = 0x20000;
constexpr std::uint32_t HeaderLinearSize = 0x80000;
constexpr std::uint32_t HeaderDepth = 0x800000;
// The caps bits go into the word at OffsetCaps and are written but not read back here; the Caps2
// bits below belong to the word at OffsetCaps2, where the decoder does look for cubemaps.
constexpr std::uint32_t CapsComplex = 0x8;
constexpr std::uint32_t CapsTexture = 0x1000;
constexpr std::uint32_t CapsMipMap = 0x400000;
constexpr std::uint32_t Caps2Cubemap = 0x200;
// Holds the cubemap bit 0x200 together with the six face bits 0x400 to 0x8000, so writing this one
// value marks a complete cube, and comparing against it detects a missing face.
constexpr std::uint32_t Caps2AllFaces = 0xFE00;
constexpr std::uint32_t Caps2Volume = 0x200000;
// The cube bit as stored in the DX10 header. It is translated to and from TextureMiscCube rather
// than copied, so the two constants need not be equal.
constexpr std::uint32_t Dx10MiscCube = 0x4;

// Byte offsets in the file, magic included.
constexpr std::size_t OffsetHeaderSize = 4;
constexpr std::size_t OffsetFlags = 8;
constexpr std::size_t OffsetHeight = 12;
constexpr std::size_t OffsetWidth = 16;
constexpr std::size_t OffsetPitch = 20;
constexpr std::size_t OffsetDepth = 24;
constexpr std::size_t OffsetMipMapCount = 28;
// The pixel format takes eight 32-bit words, bytes 76 to 107, which is why the caps word follows
// at 108.
constexpr std::size_t OffsetPixelFormat = 76;
constexpr std::size_t OffsetCaps = 108;
constexpr std::size_t OffsetCaps2 = 112;
// The 4 magic bytes plus the 124-byte header; the five words of the DX10 extension start here and
// end at byte 148.
constexpr std::size_t OffsetDx10 = 128;

// Copies through memcpy because the file buffer may have no 4-byte alignment. There is no bounds
// check, so the caller must first make sure the buffer reaches offset + 4. Bytes are taken in the
// machine's own order, which matches the file on little-endian targets.
std::uint32_t Read32(const std::uint8_t* p, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

void Write32(std::uint8_t* p, std::size_t offset, std::uint32_t v) {
  std::memcpy(p + offset, &v, 4);
}

// The order of the words must agree with the words array in EncodeDdsHeader, which writes the same
// eight fields back.
DdsPixelFormat ReadPixelFormat(const std::uint8_t* p) {
  DdsPixelFormat f;
  f.size = Read32(p, OffsetPixelFormat);
  f.flags = Read32(p, OffsetPixelFormat + 4);
  f.fourCC = Read32(p, OffsetPixelFormat + 8);
  f.bitCount = Read32(p, OffsetPixelFormat + 12);
  f.redMask = Read32(p, OffsetPixelFormat + 16);
  f.greenMask = Read32(p, OffsetPixelFormat + 20);
  f.blueMask = Read32(p, OffsetPixelFormat + 24);
  f.alphaMask = Read32(p, OffsetPixelFormat + 28);
  return f;
}

// One row of the lookup table: pixelFormat is the key found in the file, format is what the pixels
// become in memory, and conversion tells the later steps what has to be done to the rows to get
// there.
struct LegacyFormat {
  DXGI_FORMAT format;
  DdsConversionFlags conversion;
  DdsPixelFormat pixelFormat;
};

constexpr std::uint32_t FourCC = DdsPixelFormatFourCC;
constexpr std::uint32_t Rgb = DdsPixelFormatRgb;
constexpr std::uint32_t RgbA = DdsPixelFormatRgb | DdsPixelFormatAlphaPixels;
constexpr std::uint32_t Lum = DdsPixelFormatLuminance;
constexpr std::uint32_t LumA = DdsPixelFormatLuminance | DdsPixelFormatAlphaPixels;
constexpr std::uint32_t Alpha = DdsPixelFormatAlpha;
constexpr std::uint32_t Bump = DdsPixelFormatBump;
constexpr std::uint32_t Pal8 = DdsPixelFormatPalette8;

// The leading 32 is the byte size of the pixel format structure itself, the value DecodeDdsHeader
// insists on. It is not a bit count, which stays 0 here because a code leaves the masks unused.
constexpr DdsPixelFormat ByFourCC(std::uint32_t code) { return {32, FourCC, code, 0, 0, 0, 0, 0}; }
constexpr DdsPixelFormat ByMasks(std::uint32_t flags, std::uint32_t bits, std::uint32_t r,
                                 std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return {32, flags, 0, bits, r, g, b, a};
}

// Searched from the top, and the first matching row wins. Several keys may lead to one format, as
// 'BC5U' and 'ATI2' do for BC5_UNORM. Rows with DdsConvertExpand have file pixels smaller than the
// pixels of the format they name, so such a row must also carry a bit from which ForcedBits can
// tell the file's pixel size. A code can be a plain number instead of four letters, such as 113
// for R16G16B16A16_FLOAT.
const LegacyFormat LegacyDdsFormatTable[] = {
    {DXGI_FORMAT_BC1_UNORM, 0, ByFourCC(MakeFourCC('D', 'X', 'T', '1'))},
    {DXGI_FORMAT_BC2_UNORM, 0, ByFourCC(MakeFourCC('D', 'X', 'T', '3'))},
    {DXGI_FORMAT_BC3_UNORM, 0, ByFourCC(MakeFourCC('D', 'X', 'T', '5'))},
    {DXGI_FORMAT_BC2_UNORM, DdsConvertPremultiplied, ByFourCC(MakeFourCC('D', 'X', 'T', '2'))},
    {DXGI_FORMAT_BC3_UNORM, DdsConvertPremultiplied, ByFourCC(MakeFourCC('D', 'X', 'T', '4'))},
    {DXGI_FORMAT_BC4_UNORM, 0, ByFourCC(MakeFourCC('B', 'C', '4', 'U'))},
    {DXGI_FORMAT_BC4_SNORM, 0, ByFourCC(MakeFourCC('B', 'C', '4', 'S'))},
    {DXGI_FORMAT_BC5_UNORM, 0, ByFourCC(MakeFourCC('B', 'C', '5', 'U'))},
    {DXGI_FORMAT_BC5_SNORM, 0, ByFourCC(MakeFourCC('B', 'C', '5', 'S'))},
    {DXGI_FORMAT_BC4_UNORM, 0, ByFourCC(MakeFourCC('A', 'T', 'I', '1'))},
    {DXGI_FORMAT_BC5_UNORM, 0, ByFourCC(MakeFourCC('A', 'T', 'I', '2'))},
    {DXGI_FORMAT_R8G8_B8G8_UNORM, 0, ByFourCC(MakeFourCC('R', 'G', 'B', 'G'))},
    {DXGI_FORMAT_G8R8_G8B8_UNORM, 0, ByFourCC(MakeFourCC('G', 'R', 'G', 'B'))},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 0, ByMasks(RgbA, 32, 0xff0000, 0xff00, 0xff, 0xff000000)},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 0, ByMasks(Rgb, 32, 0xff0000, 0xff00, 0xff, 0)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 0, ByMasks(RgbA, 32, 0xff, 0xff00, 0xff0000, 0xff000000)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DdsConvertNoAlpha, ByMasks(Rgb, 32, 0xff, 0xff00, 0xff0000, 0)},
    {DXGI_FORMAT_R16G16_UNORM, 0, ByMasks(Rgb, 32, 0xffff, 0xffff0000, 0, 0)},
    {DXGI_FORMAT_R10G10B10A2_UNORM, DdsConvertSwizzle,
     ByMasks(Rgb, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000)},
    {DXGI_FORMAT_R10G10B10A2_UNORM, 0, ByMasks(Rgb, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DdsConvertExpand | DdsConvertNoAlpha | DdsConvert888,
     ByMasks(Rgb, 24, 0xff0000, 0xff00, 0xff, 0)},
    {DXGI_FORMAT_B5G6R5_UNORM, DdsConvert565, ByMasks(Rgb, 16, 0xf800, 0x7e0, 0x1f, 0)},
    {DXGI_FORMAT_B5G5R5A1_UNORM, DdsConvert5551, ByMasks(RgbA, 16, 0x7c00, 0x3e0, 0x1f, 0x8000)},
    {DXGI_FORMAT_B5G5R5A1_UNORM, DdsConvertNoAlpha | DdsConvert5551,
     ByMasks(Rgb, 16, 0x7c00, 0x3e0, 0x1f, 0)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DdsConvertExpand | DdsConvert8332,
     ByMasks(Rgb, 16, 0xe0, 0x1c, 0x3, 0xff00)},
    {DXGI_FORMAT_B5G6R5_UNORM, DdsConvertExpand | DdsConvert332,
     ByMasks(Rgb, 8, 0xe0, 0x1c, 0x3, 0)},
    {DXGI_FORMAT_R8_UNORM, 0, ByMasks(Lum, 8, 0xff, 0, 0, 0)},
    {DXGI_FORMAT_R16_UNORM, 0, ByMasks(Lum, 16, 0xffff, 0, 0, 0)},
    {DXGI_FORMAT_R8G8_UNORM, 0, ByMasks(LumA, 16, 0xff, 0, 0, 0xff00)},
    {DXGI_FORMAT_A8_UNORM, 0, ByMasks(Alpha, 8, 0, 0, 0, 0xff)},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 0, ByFourCC(36)},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 0, ByFourCC(110)},
    {DXGI_FORMAT_R16_FLOAT, 0, ByFourCC(111)},
    {DXGI_FORMAT_R16G16_FLOAT, 0, ByFourCC(112)},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 0, ByFourCC(113)},
    {DXGI_FORMAT_R32_FLOAT, 0, ByFourCC(114)},
    {DXGI_FORMAT_R32G32_FLOAT, 0, ByFourCC(115)},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 0, ByFourCC(116)},
    {DXGI_FORMAT_R32_FLOAT, 0, ByMasks(Rgb, 32, 0xffffffff, 0, 0, 0)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DdsConvertExpand | DdsConvertPalette | DdsConvertA8P8,
     ByMasks(Pal8, 16, 0, 0, 0, 0)},
    {DXGI_FORMAT_R8G8B8A8_UNORM, DdsConvertExpand | DdsConvertPalette,
     ByMasks(Pal8, 8, 0, 0, 0, 0)},
    {DXGI_FORMAT_B4G4R4A4_UNORM, DdsConvert4444, ByMasks(RgbA, 16, 0xf00, 0xf0, 0xf, 0xf000)},
    {DXGI_FORMAT_B4G4R4A4_UNORM, DdsConvertNoAlpha | DdsConvert4444,
     ByMasks(Rgb, 16, 0xf00, 0xf0, 0xf, 0)},
    {DXGI_FORMAT_B4G4R4A4_UNORM, DdsConvertExpand | DdsConvert44, ByMasks(Lum, 8, 0xf, 0, 0, 0xf0)},
    {DXGI_FORMAT_YUY2, 0, ByFourCC(MakeFourCC('Y', 'U', 'Y', '2'))},
    {DXGI_FORMAT_YUY2, DdsConvertSwizzle, ByFourCC(MakeFourCC('U', 'Y', 'V', 'Y'))},
    {DXGI_FORMAT_R8G8_SNORM, 0, ByMasks(Bump, 16, 0xff, 0xff00, 0, 0)},
    {DXGI_FORMAT_R8G8B8A8_SNORM, 0, ByMasks(Bump, 32, 0xff, 0xff00, 0xff0000, 0xff000000)},
    {DXGI_FORMAT_R16G16_SNORM, 0, ByMasks(Bump, 32, 0xffff, 0xffff0000, 0, 0)},
};

// The pixel format a set is saved with when it needs no DX10 header, or false.
bool LegacyPixelFormatFor(DXGI_FORMAT format, std::uint32_t alphaMode, DdsPixelFormat& f) {
  auto fourCC = [&f](std::uint32_t code) {
    f = ByFourCC(code);
    return true;
  };
  auto masks = [&f](std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
                    std::uint32_t b, std::uint32_t a) {
    f = ByMasks(flags, bits, r, g, b, a);
    return true;
  };
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      return fourCC(116);
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
      return fourCC(113);
    case DXGI_FORMAT_R16G16B16A16_UNORM:
      return fourCC(36);
    case DXGI_FORMAT_R16G16B16A16_SNORM:
      return fourCC(110);
    case DXGI_FORMAT_R32G32_FLOAT:
      return fourCC(115);
    case DXGI_FORMAT_R16G16_FLOAT:
      return fourCC(112);
    case DXGI_FORMAT_R32_FLOAT:
      return fourCC(114);
    case DXGI_FORMAT_R16_FLOAT:
      return fourCC(111);
    case DXGI_FORMAT_R8G8_B8G8_UNORM:
      return fourCC(MakeFourCC('R', 'G', 'B', 'G'));
    case DXGI_FORMAT_G8R8_G8B8_UNORM:
      return fourCC(MakeFourCC('G', 'R', 'G', 'B'));
    case DXGI_FORMAT_BC1_UNORM:
      return fourCC(MakeFourCC('D', 'X', 'T', '1'));
    case DXGI_FORMAT_BC2_UNORM:
      // An alpha mode of 2 means premultiplied alpha, the value DecodeDdsHeader stores for DXT2
      // and DXT4. Choosing the code by it lets the mode survive a save and a load without a DX10
      // header.
      return fourCC(alphaMode == 2 ? MakeFourCC('D', 'X', 'T', '2')
                                   : MakeFourCC('D', 'X', 'T', '3'));
    case DXGI_FORMAT_BC3_UNORM:
      return fourCC(alphaMode == 2 ? MakeFourCC('D', 'X', 'T', '4')
                                   : MakeFourCC('D', 'X', 'T', '5'));
    case DXGI_FORMAT_BC4_UNORM:
      return fourCC(MakeFourCC('B', 'C', '4', 'U'));
    case DXGI_FORMAT_BC4_SNORM:
      return fourCC(MakeFourCC('B', 'C', '4', 'S'));
    case DXGI_FORMAT_BC5_UNORM:
      return fourCC(MakeFourCC('B', 'C', '5', 'U'));
    case DXGI_FORMAT_BC5_SNORM:
      return fourCC(MakeFourCC('B', 'C', '5', 'S'));
    case DXGI_FORMAT_YUY2:
      return fourCC(MakeFourCC('Y', 'U', 'Y', '2'));
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      return masks(RgbA, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
    case DXGI_FORMAT_B8G8R8A8_UNORM:
      return masks(RgbA, 32, 0xff0000, 0xff00, 0xff, 0xff000000);
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      return masks(Rgb, 32, 0xff0000, 0xff00, 0xff, 0);
    case DXGI_FORMAT_R16G16_UNORM:
      return masks(Rgb, 32, 0xffff, 0xffff0000, 0, 0);
    case DXGI_FORMAT_B5G6R5_UNORM:
      return masks(Rgb, 16, 0xf800, 0x7e0, 0x1f, 0);
    case DXGI_FORMAT_B5G5R5A1_UNORM:
      return masks(RgbA, 16, 0x7c00, 0x3e0, 0x1f, 0x8000);
    case DXGI_FORMAT_B4G4R4A4_UNORM:
      return masks(RgbA, 16, 0xf00, 0xf0, 0xf, 0xf000);
    case DXGI_FORMAT_R8_UNORM:
      return masks(Lum, 8, 0xff, 0, 0, 0);
    case DXGI_FORMAT_R16_UNORM:
      return masks(Lum, 16, 0xffff, 0, 0, 0);
    case DXGI_FORMAT_R8G8_UNORM:
      return masks(LumA, 16, 0xff, 0, 0, 0xff00);
    case DXGI_FORMAT_A8_UNORM:
      return masks(Alpha, 8, 0, 0, 0, 0xff);
    case DXGI_FORMAT_R8G8_SNORM:
      return masks(Bump, 16, 0xff, 0xff00, 0, 0);
    // Without the alpha-pixels bit, which would make the file read back as R8G8B8A8_UNORM.
    case DXGI_FORMAT_R8G8B8A8_SNORM:
      return masks(Bump, 32, 0xff, 0xff00, 0xff0000, 0xff000000);
    case DXGI_FORMAT_R16G16_SNORM:
      return masks(Bump, 32, 0xffff, 0xffff0000, 0, 0);
    default:
      return false;
  }
}

// Gives the bits per pixel in the file when they differ from those of the target format, or 0 when
// the format's own size holds. The order of the tests matters: an A8P8 file carries both the
// palette bit and DdsConvertA8P8, and must be found as 16 bits before the palette test would call
// it 8. Without DdsConvertExpand the bits 565, 5551 and 4444 merely name the layout, so the answer
// is 0.
std::uint32_t ForcedBits(DdsConversionFlags conversion) {
  if (!(conversion & DdsConvertExpand)) return 0;
  if (conversion & DdsConvert888) return 24;
  if (conversion & (DdsConvert565 | DdsConvert5551 | DdsConvert4444 | DdsConvert8332 |
                    DdsConvertA8P8 | DdsConvertL16 | DdsConvertA8L8))
    return 16;
  if (conversion & (DdsConvert44 | DdsConvert332 | DdsConvertPalette | DdsConvertL8)) return 8;
  return 0;
}

// Adjusts the layout used to measure the file, not the one used in memory. A 4 by 4 image of
// 24-bit pixels is loaded as R8G8B8A8_UNORM, taking 64 bytes in memory, but the file holds 4 * 3 *
// 4 = 48 bytes; measuring with the plain format would reject the file as too short.
LayoutFlags FileLayout(LayoutFlags layout, DdsConversionFlags conversion) {
  switch (ForcedBits(conversion)) {
    case 24:
      return layout | LayoutForce24Bpp;
    case 16:
      return layout | LayoutForce16Bpp;
    case 8:
      return layout | LayoutForce8Bpp;
    default:
      return layout;
  }
}

// Repeats the three bits down the byte so that 0 stays 0 and 7 becomes 255: 5, binary 101, gives
// 160 | 20 | 2 = 182, binary 10110110. The input must lie in 0 to 7.
std::uint8_t Widen3(std::uint32_t c) { return std::uint8_t((c << 5) | (c << 2) | (c >> 1)); }
// Multiplying by 0x55 repeats two bits four times, so 0, 1, 2 and 3 become 0, 85, 170 and 255.
std::uint8_t Widen2(std::uint32_t c) { return std::uint8_t(c * 0x55); }

// Sizes are size_t in the metadata but 32-bit words in the file; this is tested before a narrowing
// cast so that a large value is refused instead of being cut.
bool Fits32(std::size_t v) { return v <= 0xFFFFFFFFu; }

}  // namespace

// Maps the pixel format of a legacy header to a DXGI format and says how its rows must be
// converted. The conversion argument is cleared first and stays 0 when DXGI_FORMAT_UNKNOWN is
// returned, so a caller that has already gathered bits must pass a separate variable.
DXGI_FORMAT FindLegacyDdsFormat(const DdsPixelFormat& pixelFormat, DdsLoadFlags flags,
                                DdsConversionFlags& conversion) {
  conversion = 0;
  for (const LegacyFormat& row : LegacyDdsFormatTable) {
    const DdsPixelFormat& key = row.pixelFormat;
    // One shared flag bit is enough to consider a row, so a file with RGB but without the
    // alpha-pixels bit still reaches the rows keyed with both. The exact comparison of bit count
    // and masks below tells them apart.
    if (!(key.flags & pixelFormat.flags)) continue;
    bool match;
    // A code decides alone, a palette format is told by its bit count, and the others need the bit
    // count and the four masks to agree.
    if (key.flags & DdsPixelFormatFourCC)
      match = key.fourCC == pixelFormat.fourCC;
    else if (key.flags & DdsPixelFormatPalette8)
      match = key.bitCount == pixelFormat.bitCount;
    else
      match = key.bitCount == pixelFormat.bitCount && key.redMask == pixelFormat.redMask &&
              key.greenMask == pixelFormat.greenMask && key.blueMask == pixelFormat.blueMask &&
              key.alphaMask == pixelFormat.alphaMask;
    if (!match) continue;
    // The search ends here instead of trying later rows: the layout was recognised, but the caller
    // has forbidden changing the pixel size.
    if ((row.conversion & DdsConvertExpand) && (flags & DdsLoadNoLegacyExpansion))
      return DXGI_FORMAT_UNKNOWN;
    conversion = row.conversion;
    // The two 10:10:10:2 rows differ in whether red sits in the low or the high ten bits, and the
    // flag reverses the reading of both: the row with red mask 0x3ff loses its swizzle and the one
    // with 0x3ff00000 gains it.
    if (row.format == DXGI_FORMAT_R10G10B10A2_UNORM && (flags & DdsLoadKeep1010102Order))
      conversion ^= DdsConvertSwizzle;
    return row.format;
  }
  return DXGI_FORMAT_UNKNOWN;
}

// Turns the header into metadata and conversion bits without touching the pixels. Apart from
// E_INVALIDARG for null bytes, metadata is reset on entry and may be half filled after a failure.
// Bits are added to conversion and not cleared, so the caller starts it at 0. The load flags are
// applied after the format is known, since they replace that format and add the bits that describe
// the change.
HRESULT DecodeDdsHeader(const void* bytes, std::size_t size, DdsLoadFlags flags,
                        ImageMetadata& metadata, DdsConversionFlags& conversion) {
  if (!bytes) return E_INVALIDARG;
  metadata = ImageMetadata();
  // The fixed-offset reads that follow depend on this check; the DX10 words have a check of their
  // own further down.
  if (size < DdsHeaderBytes) return HRESULT_ERROR_INVALID_DATA;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const DdsPixelFormat pixelFormat = ReadPixelFormat(p);
  if (Read32(p, 0) != DdsMagic || Read32(p, OffsetHeaderSize) != 124 || pixelFormat.size != 32)
    return E_FAIL;
  const std::uint32_t headerFlags = Read32(p, OffsetFlags);
  const std::uint32_t mipCount = Read32(p, OffsetMipMapCount);
  // A stored count of 0 stands for a single level. The upper limit is not tested here but by
  // CheckImageMetadata in LoadDdsFromMemory.
  metadata.mipLevels = mipCount ? mipCount : 1;
  const std::size_t width = Read32(p, OffsetWidth);
  const std::size_t height = Read32(p, OffsetHeight);
  const std::size_t depth = Read32(p, OffsetDepth);

  if ((pixelFormat.flags & DdsPixelFormatFourCC) && pixelFormat.fourCC == FourCCDx10) {
    if (size < DdsHeaderDx10Bytes) return E_FAIL;
    // LoadDdsFromMemory uses this bit to find where the header ends, so it must be set for the
    // longer header.
    conversion |= DdsConvertDx10;
    const auto format = static_cast<DXGI_FORMAT>(Read32(p, OffsetDx10));
    const std::uint32_t dimension = Read32(p, OffsetDx10 + 4);
    const std::uint32_t miscFlag = Read32(p, OffsetDx10 + 8);
    metadata.arraySize = Read32(p, OffsetDx10 + 12);
    if (metadata.arraySize == 0) return HRESULT_ERROR_INVALID_DATA;
    if (!IsValidFormat(format) || IsPalettizedFormat(format)) return HRESULT_ERROR_NOT_SUPPORTED;
    metadata.format = format;
    // The cube bit is removed here and set again for 2D textures alone, so a 1D or 3D file cannot
    // come out marked as a cubemap.
    metadata.miscFlags = miscFlag & ~TextureMiscCube;
    switch (dimension) {
      case TextureDimension1D:
        if ((headerFlags & HeaderHeight) && height != 1) return HRESULT_ERROR_INVALID_DATA;
        metadata.width = width;
        metadata.height = 1;
        metadata.depth = 1;
        break;
      case TextureDimension2D:
        if (miscFlag & Dx10MiscCube) {
          metadata.miscFlags |= TextureMiscCube;
          // The file counts whole cubes while the metadata counts faces: a stored array size of 2
          // becomes 12 images. EncodeDdsHeader divides by six again.
          metadata.arraySize *= 6;
        }
        metadata.width = width;
        metadata.height = height;
        metadata.depth = 1;
        break;
      case TextureDimension3D:
        // A volume must declare its depth field as present, and an array of volumes is refused,
        // because the metadata and the saving order handle a single volume.
        if (!(headerFlags & HeaderDepth)) return HRESULT_ERROR_INVALID_DATA;
        if (metadata.arraySize > 1) return HRESULT_ERROR_NOT_SUPPORTED;
        metadata.width = width;
        metadata.height = height;
        metadata.depth = depth;
        break;
      default:
        return HRESULT_ERROR_INVALID_DATA;
    }
    metadata.dimension = static_cast<std::int32_t>(dimension);
    metadata.miscFlags2 = Read32(p, OffsetDx10 + 16);
  } else {
    metadata.arraySize = 1;
    // Without the DX10 words the dimension is inferred: a declared depth means a volume and is
    // tested before the cubemap bits, and what remains is a 2D texture or a cube. A legacy file is
    // thus not reported as 1D here.
    if (headerFlags & HeaderDepth) {
      metadata.width = width;
      metadata.height = height;
      metadata.depth = depth;
      metadata.dimension = TextureDimension3D;
    } else {
      const std::uint32_t caps2 = Read32(p, OffsetCaps2);
      if (caps2 & Caps2Cubemap) {
        // A legacy cubemap may leave out faces, but the set has six images per cube, so a partial
        // cube is refused.
        if ((caps2 & Caps2AllFaces) != Caps2AllFaces) return HRESULT_ERROR_NOT_SUPPORTED;
        metadata.miscFlags |= TextureMiscCube;
        metadata.arraySize = 6;
      }
      metadata.width = width;
      metadata.height = height;
      metadata.depth = 1;
      metadata.dimension = TextureDimension2D;
    }
    // Kept apart from conversion because FindLegacyDdsFormat clears the variable it is given.
    DdsConversionFlags legacy = 0;
    metadata.format = FindLegacyDdsFormat(pixelFormat, flags, legacy);
    if (metadata.format == DXGI_FORMAT_UNKNOWN) return HRESULT_ERROR_NOT_SUPPORTED;
    conversion |= legacy;
    if (conversion & DdsConvertPremultiplied)
      metadata.miscFlags2 = (metadata.miscFlags2 & ~TextureMisc2AlphaModeMask) | 2;
    // Grey formats become colour formats when asked. The added bit records the file's layout,
    // since the format now names the target: R8_UNORM turns into R8G8B8A8_UNORM with DdsConvertL8,
    // from which ForcedBits later derives 8 bits per file pixel. This applies to legacy headers,
    // not to DX10 ones.
    if (flags & DdsLoadExpandLuminance) {
      if (metadata.format == DXGI_FORMAT_R8_UNORM) {
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        conversion |= DdsConvertL8 | DdsConvertExpand;
      } else if (metadata.format == DXGI_FORMAT_R8G8_UNORM) {
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        conversion |= DdsConvertA8L8 | DdsConvertExpand;
      } else if (metadata.format == DXGI_FORMAT_R16_UNORM) {
        metadata.format = DXGI_FORMAT_R16G16B16A16_UNORM;
        conversion |= DdsConvertL16 | DdsConvertExpand;
      }
    }
  }

  // Applies to both kinds of header. The format is renamed to its RGB-ordered partner and the
  // swizzle bit makes CopyDdsSurfaces exchange red and blue; the pixel size stays at 32 bits, so
  // no expansion is needed. The X8 formats also get DdsConvertNoAlpha, because their unused byte
  // becomes a real alpha channel.
  if (flags & DdsLoadForceRgb) {
    switch (metadata.format) {
      case DXGI_FORMAT_B8G8R8A8_UNORM:
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        conversion |= DdsConvertSwizzle;
        break;
      case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        conversion |= DdsConvertSwizzle;
        break;
      case DXGI_FORMAT_B8G8R8X8_UNORM:
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM;
        conversion |= DdsConvertSwizzle | DdsConvertNoAlpha;
        break;
      case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
        metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        conversion |= DdsConvertSwizzle | DdsConvertNoAlpha;
        break;
      case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        metadata.format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
        conversion |= DdsConvertSwizzle;
        break;
      case DXGI_FORMAT_B8G8R8X8_TYPELESS:
        metadata.format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
        conversion |= DdsConvertSwizzle | DdsConvertNoAlpha;
        break;
      default:
        break;
    }
  }
  if (flags & DdsLoadExpand16Bit) {
    // A DX10 file names no 16-bit layout of its own, so the layout comes from the format.
    DdsConversionFlags layout = 0;
    if (metadata.format == DXGI_FORMAT_B5G6R5_UNORM)
      layout = DdsConvert565;
    else if (metadata.format == DXGI_FORMAT_B5G5R5A1_UNORM)
      layout = DdsConvert5551;
    else if (metadata.format == DXGI_FORMAT_B4G4R4A4_UNORM)
      layout = DdsConvert4444;
    if (layout) {
      // An 8-bit file expanded through a 16-bit format must keep its own layout. A 3:3:2 file
      // arrives here as B5G6R5_UNORM with DdsConvert332; adding DdsConvert565 would make
      // ForcedBits answer 16 instead of 8, and the rows would be read at twice their real width.
      if (!(conversion &
            (DdsConvert565 | DdsConvert5551 | DdsConvert4444 | DdsConvert332 | DdsConvert44)))
        conversion |= layout;
      metadata.format = DXGI_FORMAT_R8G8B8A8_UNORM;
      // From here on the 565, 5551 or 4444 bit describes the file and the format describes the
      // target, and this bit is what makes ForcedBits and CopyDdsSurfaces treat them as different.
      conversion |= DdsConvertExpand;
    }
  }
  return S_OK;
}

// Picks the row expansion from the conversion bits. The palette test comes first and separates the
// two palette kinds by DdsConvertA8P8. The 565 and 5551 layouts have no kind of their own and give
// None; CopyDdsSurfaces sends them to ExpandRow before asking here.
LegacyExpansion GetLegacyExpansion(DdsConversionFlags conversion) {
  if (conversion & DdsConvertPalette)
    return (conversion & DdsConvertA8P8) ? LegacyExpansion::A8P8 : LegacyExpansion::Palette8;
  if (conversion & DdsConvert888) return LegacyExpansion::Rgb888;
  if (conversion & DdsConvert332) return LegacyExpansion::R3G3B2;
  if (conversion & DdsConvert8332) return LegacyExpansion::A8R3G3B2;
  if (conversion & DdsConvert44) return LegacyExpansion::A4L4;
  if (conversion & DdsConvert4444) return LegacyExpansion::A4R4G4B4;
  if (conversion & DdsConvertL8) return LegacyExpansion::L8;
  if (conversion & DdsConvertL16) return LegacyExpansion::L16;
  if (conversion & DdsConvertA8L8) return LegacyExpansion::A8L8;
  return LegacyExpansion::None;
}

// Expands one row of small legacy pixels into the target format. It returns false, with nothing
// written, when the target format does not suit the kind, a needed palette is null, or a row
// cannot hold even one pixel. Of rowFlags just RowOpaqueAlpha is looked at, which replaces the
// stored alpha by full alpha.
bool ExpandLegacyScanline(void* targetRow, std::size_t targetBytes, DXGI_FORMAT targetFormat,
                          const void* sourceRow, std::size_t sourceBytes, LegacyExpansion kind,
                          const std::uint32_t* palette, std::uint32_t rowFlags) {
  if (!targetRow || !sourceRow) return false;
  auto* t = static_cast<std::uint8_t*>(targetRow);
  const auto* s = static_cast<const std::uint8_t*>(sourceRow);
  const bool opaque = (rowFlags & RowOpaqueAlpha) != 0;
  // Runs convert(source pixel, target pixel) while both rows hold a whole pixel.
  auto expand = [&](DXGI_FORMAT wanted, std::size_t sourcePixel, std::size_t targetPixel,
                    auto convert) {
    if (targetFormat != wanted || sourceBytes < sourcePixel || targetBytes < targetPixel)
      return false;
    // The shorter row decides, so padding in either pitch is harmless: a padded 24-bit row of 16
    // bytes and a target row of 20 bytes give min(5, 5) = 5 pixels. Pixels past the image width
    // may be converted too, but they stay within both pitches.
    const std::size_t count = std::min(sourceBytes / sourcePixel, targetBytes / targetPixel);
    for (std::size_t i = 0; i < count; ++i) convert(s + i * sourcePixel, t + i * targetPixel);
    return true;
  };
  auto store32 = [](std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); };
  auto load16 = [](const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return std::uint32_t(v);
  };
  switch (kind) {
    case LegacyExpansion::Rgb888:
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 3, 4, [](const std::uint8_t* a, std::uint8_t* b) {
        // The table's red mask 0xff0000 places red in the third byte of the file pixel, so the
        // order is turned round, and full alpha fills the added byte.
        b[0] = a[2], b[1] = a[1], b[2] = a[0], b[3] = 0xFF;
      });
    case LegacyExpansion::R3G3B2:
      // Two targets are possible: the table names B5G6R5_UNORM, and DdsLoadExpand16Bit changes
      // that to R8G8B8A8_UNORM.
      if (targetFormat == DXGI_FORMAT_B5G6R5_UNORM)
        return expand(DXGI_FORMAT_B5G6R5_UNORM, 1, 2, [](const std::uint8_t* a, std::uint8_t* b) {
          const std::uint32_t r = a[0] >> 5, g = (a[0] >> 2) & 7, bl = a[0] & 3;
          // The high bits are repeated into the low ones so that full intensity stays full: red 5
          // gives 20 | 2 = 22 of 31, green 5 gives 40 | 5 = 45 of 63, and blue 2 gives 16 | 4 | 1
          // = 21 of 31.
          const std::uint32_t r5 = (r << 2) | (r >> 1);
          const std::uint32_t g6 = (g << 3) | g;
          const std::uint32_t b5 = (bl << 3) | (bl << 1) | (bl >> 1);
          const std::uint16_t v = std::uint16_t((r5 << 11) | (g6 << 5) | b5);
          std::memcpy(b, &v, 2);
        });
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 4, [](const std::uint8_t* a, std::uint8_t* b) {
        b[0] = Widen3(a[0] >> 5), b[1] = Widen3((a[0] >> 2) & 7), b[2] = Widen2(a[0] & 3);
        b[3] = 0xFF;
      });
    case LegacyExpansion::A8R3G3B2:
      return expand(
          DXGI_FORMAT_R8G8B8A8_UNORM, 2, 4, [opaque](const std::uint8_t* a, std::uint8_t* b) {
            b[0] = Widen3(a[0] >> 5), b[1] = Widen3((a[0] >> 2) & 7), b[2] = Widen2(a[0] & 3);
            b[3] = opaque ? 0xFF : a[1];
          });
    case LegacyExpansion::Palette8:
      // The palette must hold 256 entries, because the index is a whole byte and is used without a
      // range check.
      if (!palette) return false;
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 4,
                    [palette, opaque, store32](const std::uint8_t* a, std::uint8_t* b) {
                      store32(b, palette[a[0]] | (opaque ? 0xFF000000u : 0u));
                    });
    case LegacyExpansion::A8P8:
      if (!palette) return false;
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 4,
                    [palette, opaque, store32](const std::uint8_t* a, std::uint8_t* b) {
                      const std::uint32_t alpha = opaque ? 0xFFu : a[1];
                      store32(b, palette[a[0]] | (alpha << 24));
                    });
    case LegacyExpansion::A4L4:
      if (targetFormat == DXGI_FORMAT_B4G4R4A4_UNORM)
        return expand(
            DXGI_FORMAT_B4G4R4A4_UNORM, 1, 2, [opaque](const std::uint8_t* a, std::uint8_t* b) {
              const std::uint32_t l = a[0] & 0xF;
              const std::uint32_t alpha = opaque ? 0xF : (a[0] >> 4);
              // The grey nibble is copied to the three colours and the high nibble becomes alpha:
              // a file byte of 0xA7 gives 0xA777, or 0xF777 when the row is to be opaque.
              const std::uint16_t v = std::uint16_t(l | (l << 4) | (l << 8) | (alpha << 12));
              std::memcpy(b, &v, 2);
            });
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 4,
                    [opaque](const std::uint8_t* a, std::uint8_t* b) {
                      // Multiplying a nibble by 17 repeats it in both halves of the byte, so 7
                      // becomes 0x77 and 15 becomes 255.
                      const std::uint8_t l = std::uint8_t((a[0] & 0xF) * 17);
                      b[0] = b[1] = b[2] = l;
                      b[3] = opaque ? 0xFF : std::uint8_t((a[0] >> 4) * 17);
                    });
    case LegacyExpansion::A4R4G4B4:
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 4,
                    [opaque, load16](const std::uint8_t* a, std::uint8_t* b) {
                      // The channels run from alpha in the top nibble to blue in the lowest:
                      // 0xF842 becomes red 0x88, green 0x44, blue 0x22 and alpha 0xFF.
                      const std::uint32_t c = load16(a);
                      b[0] = std::uint8_t(((c >> 8) & 0xF) * 17),
                      b[1] = std::uint8_t(((c >> 4) & 0xF) * 17);
                      b[2] = std::uint8_t((c & 0xF) * 17),
                      b[3] = opaque ? 0xFF : std::uint8_t((c >> 12) * 17);
                    });
    case LegacyExpansion::L8:
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 4, [](const std::uint8_t* a, std::uint8_t* b) {
        b[0] = b[1] = b[2] = a[0];
        b[3] = 0xFF;
      });
    case LegacyExpansion::L16:
      return expand(DXGI_FORMAT_R16G16B16A16_UNORM, 2, 8,
                    [](const std::uint8_t* a, std::uint8_t* b) {
                      // The 16-bit grey value is copied byte for byte into red, green and blue, so
                      // no precision is lost; both alpha bytes are set, giving 65535.
                      std::memcpy(b, a, 2), std::memcpy(b + 2, a, 2), std::memcpy(b + 4, a, 2);
                      b[6] = b[7] = 0xFF;
                    });
    case LegacyExpansion::A8L8:
      return expand(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 4,
                    [opaque](const std::uint8_t* a, std::uint8_t* b) {
                      b[0] = b[1] = b[2] = a[0];
                      b[3] = opaque ? 0xFF : a[1];
                    });
    case LegacyExpansion::None:
      return false;
  }
  return false;
}

// Copies or converts the surfaces from the file into images, which must already be initialised
// from the same metadata. The bytes must start at the first surface, after header and palette. The
// file is described by a second table of SubImage entries with its own pitches, and the two tables
// are walked in step. A failure can leave some images written; LoadDdsFromMemory then releases the
// set.
HRESULT CopyDdsSurfaces(const void* bytes, std::size_t size, const ImageMetadata& metadata,
                        LayoutFlags layout, DdsConversionFlags conversion,
                        const std::uint32_t* palette, ImageSet& images) {
  if (!bytes || size == 0) return E_FAIL;
  const LayoutFlags fileLayout = FileLayout(layout, conversion);
  std::size_t fileCount = 0;
  std::size_t fileBytes = 0;
  // Both tables must have the same number of entries, since one index serves both, and the file
  // must be long enough before any source pointer is used.
  if (!metadata.CountImages(fileLayout, fileCount, fileBytes) || fileCount == 0 ||
      fileCount != images.GetImageCount() || fileBytes > size || !images.GetImages())
    return E_FAIL;
  SubImage* fileImages = new (std::nothrow) SubImage[fileCount]();
  if (!fileImages) return E_OUTOFMEMORY;
  // Frees the table on the many return paths below.
  struct TableOwner {
    SubImage* table;
    ~TableOwner() { delete[] table; }
  } owner{fileImages};
  // The file's bytes are only read; the layout table is shared with writable sets.
  auto* fileBase = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(bytes));
  if (!SetupSubImages(fileBase, size, metadata, fileLayout, fileImages, fileCount)) return E_FAIL;
  if (metadata.dimension != TextureDimension1D && metadata.dimension != TextureDimension2D &&
      metadata.dimension != TextureDimension3D)
    return E_FAIL;
  const DXGI_FORMAT format = metadata.format;
  // These flags reach the row routines: the first asks for full alpha in place of the stored one,
  // the second marks rows whose channel order has to be changed.
  const std::uint32_t rowFlags = ((conversion & DdsConvertNoAlpha) ? RowOpaqueAlpha : 0u) |
                                 ((conversion & DdsConvertSwizzle) ? RowLegacyOrder : 0u);
  for (std::size_t i = 0; i < fileCount; ++i) {
    const SubImage& source = fileImages[i];
    const SubImage& target = images.GetImages()[i];
    if (source.height != target.height) return E_FAIL;
    if (!source.pixels || !target.pixels) return E_POINTER;
    // Blocks need no conversion, so the surface is copied whole; the smaller slice size keeps the
    // copy inside both buffers.
    if (IsCompressedFormat(format)) {
      std::memcpy(target.pixels, source.pixels, std::min(source.slicePitch, target.slicePitch));
      continue;
    }
    if (IsPlanarFormat(format)) {
      if (metadata.dimension == TextureDimension3D) return HRESULT_ERROR_NOT_SUPPORTED;
      // A planar format stores further planes below the first, so the number of rows to copy comes
      // from the format and not from the image height.
      const std::size_t rows = GetScanlineCount(format, source.height);
      if (rows == 0) return E_UNEXPECTED;
      const std::size_t bytesPerRow = std::min(source.rowPitch, target.rowPitch);
      for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(target.pixels + y * target.rowPitch, source.pixels + y * source.rowPitch,
                    bytesPerRow);
      continue;
    }
    // Row by row, because the file's pitch can differ from the pitch in memory through DWORD
    // alignment or smaller file pixels.
    for (std::size_t y = 0; y < source.height; ++y) {
      const std::uint8_t* from = source.pixels + y * source.rowPitch;
      std::uint8_t* to = target.pixels + y * target.rowPitch;
      if (conversion & DdsConvertExpand) {
        bool expanded;
        // These three layouts are DXGI formats themselves, so ExpandRow can decode them. The
        // target is fixed at R8G8B8A8_UNORM because DecodeDdsHeader sets that format whenever it
        // adds DdsConvertExpand to one of them.
        if (conversion & (DdsConvert565 | DdsConvert5551 | DdsConvert4444)) {
          const DXGI_FORMAT from16 = (conversion & DdsConvert565)    ? DXGI_FORMAT_B5G6R5_UNORM
                                     : (conversion & DdsConvert5551) ? DXGI_FORMAT_B5G5R5A1_UNORM
                                                                     : DXGI_FORMAT_B4G4R4A4_UNORM;
          expanded = ExpandRow(to, target.rowPitch, DXGI_FORMAT_R8G8B8A8_UNORM, from,
                               source.rowPitch, from16, rowFlags);
        } else {
          expanded = ExpandLegacyScanline(to, target.rowPitch, format, from, source.rowPitch,
                                          GetLegacyExpansion(conversion), palette, rowFlags);
        }
        if (!expanded) return E_FAIL;
      } else if (conversion & DdsConvertSwizzle) {
        SwapRowRedBlue(to, target.rowPitch, from, source.rowPitch, format, rowFlags);
      } else {
        CopyRow(to, target.rowPitch, from, source.rowPitch, format, rowFlags);
      }
    }
  }
  return S_OK;
}

// Loads a whole DDS file into images. Once the arguments pass the first check, the old contents of
// images are gone, and after a later failure the set does not hold a partly copied texture. The
// metadata is handed out on success alone and describes the converted pixels, not the file's own
// format.
HRESULT LoadDdsFromMemory(const void* bytes, std::size_t size, DdsLoadFlags flags,
                          ImageMetadata* metadataOut, ImageSet& images) {
  if (!bytes || size == 0) return E_INVALIDARG;
  images.Release();
  ImageMetadata metadata;
  DdsConversionFlags conversion = 0;
  HRESULT hr = DecodeDdsHeader(bytes, size, flags, metadata, conversion);
  if (FAILED(hr)) return hr;
  // DecodeDdsHeader has checked that size covers the header it reported, so size - offset below
  // cannot wrap around.
  std::size_t offset = (conversion & DdsConvertDx10) ? DdsHeaderDx10Bytes : DdsHeaderBytes;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  const std::uint32_t* palette = nullptr;
  // A local copy gives the entries the alignment of uint32_t, whatever the position in the file.
  // The array holds 1024 bytes, which DdsPaletteBytes must not exceed.
  std::uint32_t paletteCopy[256];
  if (conversion & DdsConvertPalette) {
    if (size - offset < DdsPaletteBytes) return E_FAIL;
    std::memcpy(paletteCopy, p + offset, DdsPaletteBytes);
    palette = paletteCopy;
    offset += DdsPaletteBytes;
  }
  // The file must hold every surface the header describes before anything is allocated.
  std::size_t mipLevels = 0;
  hr = CheckImageMetadata(metadata, mipLevels);
  if (FAILED(hr)) return hr;
  // The count returned by the check replaces the one from the header, so that measuring,
  // allocation and copying work with the same number of levels.
  metadata.mipLevels = mipLevels;
  const LayoutFlags layout = (flags & DdsLoadLegacyDword) ? LayoutAlignDword : LayoutNone;
  std::size_t fileCount = 0;
  std::size_t fileBytes = 0;
  if (!metadata.CountImages(FileLayout(layout, conversion), fileCount, fileBytes) ||
      fileCount == 0 || fileBytes > size - offset)
    return E_FAIL;
  // The set in memory is laid out without DWORD alignment even if the file has it; CopyDdsSurfaces
  // is given the file's layout separately and bridges the difference.
  hr = images.Initialize(metadata, LayoutNone);
  if (FAILED(hr)) return hr;
  hr = CopyDdsSurfaces(p + offset, size - offset, metadata, layout, conversion, palette, images);
  if (FAILED(hr)) {
    images.Release();
    return hr;
  }
  if (metadataOut) *metadataOut = metadata;
  return S_OK;
}

// Writes the header for this metadata, or just reports its size when destination is null.
// headerSize is also set when the buffer turns out too small, so the caller can learn the need
// from either call.
HRESULT ImageMetadata::EncodeDdsHeader(DdsLoadFlags flags, void* destination, std::size_t capacity,
                                       std::size_t& headerSize) const {
  headerSize = 0;
  if (!IsValidFormat(format)) return E_INVALIDARG;
  if (IsPalettizedFormat(format)) return HRESULT_ERROR_NOT_SUPPORTED;
  DdsPixelFormat pixelFormat = {};
  // A legacy header has no array size, so an array needs the DX10 words; a single 2D cubemap of
  // six faces is the exception, as the caps bits can express it.
  bool dx10 =
      (arraySize > 1 && !(dimension == TextureDimension2D && IsCubemap() && arraySize == 6)) ||
      (flags & (DdsSaveForceDx10 | DdsSaveForceDx10WithMisc2));
  // The lookup runs when DX10 has not been decided yet and fills pixelFormat as a side effect; a
  // format without a legacy key switches to the longer header.
  if (!dx10 && !LegacyPixelFormatFor(format, miscFlags2 & TextureMisc2AlphaModeMask, pixelFormat))
    dx10 = true;
  headerSize = dx10 ? DdsHeaderDx10Bytes : DdsHeaderBytes;
  // The dimension and the 32-bit limits are tested further down, so success of the sizing call
  // does not promise that the real call succeeds.
  if (!destination) return S_OK;
  if (capacity < headerSize) return HRESULT_ERROR_INSUFFICIENT_BUFFER;
  auto* p = static_cast<std::uint8_t*>(destination);
  // Clears the reserved words and the fields that are left unset below, such as the mip count when
  // mipLevels is 0.
  std::memset(p, 0, headerSize);
  Write32(p, 0, DdsMagic);
  Write32(p, OffsetHeaderSize, 124);
  std::uint32_t headerFlags = HeaderCaps | HeaderHeight | HeaderWidth | HeaderPixelFormat;
  std::uint32_t caps = CapsTexture;
  std::uint32_t caps2 = 0;
  if (mipLevels > 0) {
    headerFlags |= HeaderMipMapCount;
    if (!Fits32(mipLevels)) return E_INVALIDARG;
    Write32(p, OffsetMipMapCount, static_cast<std::uint32_t>(mipLevels));
    // A single level is recorded in the count but does not make the texture complex; a cubemap
    // adds the complex bit by itself.
    if (mipLevels > 1) caps |= CapsComplex | CapsMipMap;
  }
  std::size_t headerWidth = width;
  // Height and depth default to 1 and are replaced where the dimension has them. For a 1D texture
  // the decoder refuses a declared height other than 1.
  std::size_t headerHeight = 1;
  std::size_t headerDepth = 1;
  switch (dimension) {
    case TextureDimension1D:
      break;
    case TextureDimension2D:
      headerHeight = height;
      if (IsCubemap()) {
        caps |= CapsComplex;
        caps2 |= Caps2AllFaces;
      }
      break;
    case TextureDimension3D:
      headerFlags |= HeaderDepth;
      caps2 |= Caps2Volume;
      headerHeight = height;
      headerDepth = depth;
      break;
    default:
      return E_FAIL;
  }
  if (!Fits32(headerWidth) || !Fits32(headerHeight) || !Fits32(headerDepth)) return E_INVALIDARG;
  Write32(p, OffsetWidth, static_cast<std::uint32_t>(headerWidth));
  Write32(p, OffsetHeight, static_cast<std::uint32_t>(headerHeight));
  Write32(p, OffsetDepth, static_cast<std::uint32_t>(headerDepth));
  std::size_t rowPitch = 0;
  std::size_t slicePitch = 0;
  if (!GetRowAndSlicePitch(format, width, headerHeight, rowPitch, slicePitch, LayoutNone))
    return E_FAIL;
  // For compressed formats the field holds the size of the whole top surface, otherwise the size
  // of one row. A 64 by 64 BC1 image stores 16 * 16 * 8 = 2048, and an R8G8B8A8 image of the same
  // size stores 64 * 4 = 256.
  if (IsCompressedFormat(format)) {
    if (!Fits32(slicePitch)) return E_FAIL;
    headerFlags |= HeaderLinearSize;
    Write32(p, OffsetPitch, static_cast<std::uint32_t>(slicePitch));
  } else {
    if (!Fits32(rowPitch)) return E_FAIL;
    headerFlags |= HeaderPitch;
    Write32(p, OffsetPitch, static_cast<std::uint32_t>(rowPitch));
  }
  // Written this late because the branches above keep adding bits to the three words.
  Write32(p, OffsetFlags, headerFlags);
  Write32(p, OffsetCaps, caps);
  Write32(p, OffsetCaps2, caps2);
  if (dx10) pixelFormat = ByFourCC(FourCCDx10);
  const std::uint32_t words[8] = {pixelFormat.size,     pixelFormat.flags,    pixelFormat.fourCC,
                                  pixelFormat.bitCount, pixelFormat.redMask,  pixelFormat.greenMask,
                                  pixelFormat.blueMask, pixelFormat.alphaMask};
  for (std::size_t i = 0; i < 8; ++i) Write32(p, OffsetPixelFormat + i * 4, words[i]);
  if (dx10) {
    std::uint32_t miscFlag = miscFlags & ~TextureMiscCube;
    std::size_t items = arraySize;
    if (dimension == TextureDimension2D && IsCubemap()) {
      miscFlag |= Dx10MiscCube;
      // Turns faces back into cubes, the reverse of the decoder's multiplication: 12 faces are
      // stored as 2.
      items = arraySize / 6;
    }
    if (!Fits32(items)) return E_INVALIDARG;
    Write32(p, OffsetDx10, format);
    Write32(p, OffsetDx10 + 4, static_cast<std::uint32_t>(dimension));
    Write32(p, OffsetDx10 + 8, miscFlag);
    Write32(p, OffsetDx10 + 12, static_cast<std::uint32_t>(items));
    // The alpha mode and the rest of miscFlags2 reach a DX10 file when DdsSaveForceDx10WithMisc2
    // is given; otherwise the word is 0.
    Write32(p, OffsetDx10 + 16, (flags & DdsSaveForceDx10WithMisc2) ? miscFlags2 : 0u);
  }
  return S_OK;
}

// Builds the complete file in blob. A first pass checks the images and adds up their tight sizes,
// then one allocation is made, and a second pass copies. The images must come in the order of the
// DDS surfaces, because they are taken one after the other without looking at their position.
// After the first argument check the old contents of blob are lost.
HRESULT SaveDdsToMemory(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                        DdsLoadFlags flags, ByteBlob& blob) {
  if (!images || count == 0) return E_INVALIDARG;
  blob.Release();
  std::size_t headerSize = 0;
  HRESULT hr = metadata.EncodeDdsHeader(flags, nullptr, 0, headerSize);
  if (FAILED(hr)) return hr;
  // Only the images the description holds are written; a longer table is cut short.
  std::size_t needed = 0;
  std::size_t neededBytes = 0;
  if (!metadata.CountImages(LayoutNone, needed, neededBytes) || needed == 0 || count < needed)
    return E_FAIL;
  count = needed;
  std::size_t total = 0;
  // Stays true while the images have exactly the pitches of the file. A single image with padding
  // switches the whole save to copying by rows, which gives the same bytes for the tight ones.
  bool natural = true;
  for (std::size_t i = 0; i < count; ++i) {
    const SubImage& image = images[i];
    if (!image.pixels) return E_POINTER;
    if (image.format != metadata.format) return E_FAIL;
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
    // The file size is the sum of the tight slices and not of the pitches in memory, and the
    // addition is checked for overflow because the allocation and the copies rely on it.
    if (!GetRowAndSlicePitch(image.format, image.width, image.height, rowPitch, slicePitch,
                             LayoutNone) ||
        __builtin_add_overflow(total, slicePitch, &total))
      return E_FAIL;
    if (rowPitch != image.rowPitch || slicePitch != image.slicePitch) natural = false;
  }
  if (__builtin_add_overflow(total, headerSize, &total)) return E_FAIL;
  hr = blob.Allocate(total);
  if (FAILED(hr)) return hr;
  std::uint8_t* out = blob.GetBuffer();
  hr = metadata.EncodeDdsHeader(flags, out, total, headerSize);
  if (FAILED(hr)) {
    blob.Release();
    return hr;
  }
  std::uint8_t* cursor = out + headerSize;
  std::size_t next = 0;
  // Takes the next image and moves the cursor by its tight size, the same amount the first pass
  // counted, so the copies end within the blob. It returns false once the table is used up.
  auto copyImage = [&]() {
    if (next >= count) return false;
    const SubImage& image = images[next++];
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
    GetRowAndSlicePitch(image.format, image.width, image.height, rowPitch, slicePitch, LayoutNone);
    if (natural) {
      std::memcpy(cursor, image.pixels, slicePitch);
    } else {
      const std::size_t rows = GetScanlineCount(image.format, image.height);
      // Padding at the end of a source row is dropped, and a source row shorter than the tight
      // pitch is not read past its end.
      const std::size_t bytesPerRow = std::min(rowPitch, image.rowPitch);
      for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(cursor + y * rowPitch, image.pixels + y * image.rowPitch, bytesPerRow);
    }
    cursor += slicePitch;
    return true;
  };
  bool copied = true;
  switch (metadata.dimension) {
    case TextureDimension1D:
    case TextureDimension2D:
      // Array items come one after another, each with its whole mip chain: two items of three
      // levels are stored as item 0 levels 0, 1, 2 and then item 1 levels 0, 1, 2.
      for (std::size_t item = 0; item < metadata.arraySize && copied; ++item)
        for (std::size_t level = 0; level < metadata.mipLevels && copied; ++level)
          copied = copyImage();
      break;
    case TextureDimension3D: {
      if (metadata.arraySize != 1) {
        copied = false;
        break;
      }
      std::size_t depth = metadata.depth;
      // A volume is stored level by level, and the number of slices halves with the level but does
      // not fall below 1: depth 5 with three levels gives 5 + 2 + 1 = 8 slices.
      for (std::size_t level = 0; level < metadata.mipLevels && copied; ++level) {
        for (std::size_t slice = 0; slice < depth && copied; ++slice) copied = copyImage();
        depth = depth > 1 ? depth / 2 : 1;
      }
      break;
    }
    default:
      copied = false;
      break;
  }
  // Releasing the blob keeps a file with missing surfaces from reaching the caller.
  if (!copied) {
    blob.Release();
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace QEL
