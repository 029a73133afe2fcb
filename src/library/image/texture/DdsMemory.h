/*
 * Gives the constants, pixel format record and functions for turning DDS bytes into an image set
 * and back. The conversion flags tie the loading side together: DecodeDdsHeader and
 * FindLegacyDdsFormat hand them out by reference, while CopyDdsSurfaces and GetLegacyExpansion
 * take them as input. A legacy row is then widened according to one LegacyExpansion value.
 */
#pragma once
// DDS texture files held in memory: reading them into an image set and writing a set back.
#include <cstddef>
#include <cstdint>

#include "library/image/texture/ImageSet.h"
#include "library/image/texture/TextureFlags.h"

namespace QEL {

// Read as a little-endian integer, so the lowest byte 0x44 is the file's first character, D, and
// 0x20 is the trailing space.
constexpr std::uint32_t DdsMagic = 0x20534444;   // "DDS "
// 4 bytes of magic plus a 124-byte header.
constexpr std::size_t DdsHeaderBytes = 128;      // magic and header
// The DX10 extension adds 20 bytes, so pixel data starts later: 128 + 20 = 148.
constexpr std::size_t DdsHeaderDx10Bytes = 148;  // with the DX10 header
// 256 entries of 4 bytes, one std::uint32_t per palette index.
constexpr std::size_t DdsPaletteBytes = 1024;

constexpr std::uint32_t DdsPixelFormatFourCC = 0x4;
constexpr std::uint32_t DdsPixelFormatRgb = 0x40;
constexpr std::uint32_t DdsPixelFormatAlphaPixels = 0x1;
constexpr std::uint32_t DdsPixelFormatAlpha = 0x2;
constexpr std::uint32_t DdsPixelFormatLuminance = 0x20000;
constexpr std::uint32_t DdsPixelFormatBump = 0x80000;
constexpr std::uint32_t DdsPixelFormatPalette8 = 0x20;

// Eight 32-bit fields without padding, 32 bytes in the order of the file header, so fields must
// not be reordered or resized.
struct DdsPixelFormat {
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t fourCC;
  std::uint32_t bitCount;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask;
};

// What a file's legacy pixel format needs on loading.
using DdsConversionFlags = std::uint32_t;
// Each flag is a separate bit, so one format can carry several: expand with 888 is 0x1 | 0x10 =
// 0x11.
constexpr DdsConversionFlags DdsConvertExpand = 0x1;
constexpr DdsConversionFlags DdsConvertNoAlpha = 0x2;
constexpr DdsConversionFlags DdsConvertSwizzle = 0x4;
constexpr DdsConversionFlags DdsConvertPalette = 0x8;
constexpr DdsConversionFlags DdsConvert888 = 0x10;
constexpr DdsConversionFlags DdsConvert565 = 0x20;
constexpr DdsConversionFlags DdsConvert5551 = 0x40;
constexpr DdsConversionFlags DdsConvert4444 = 0x80;
constexpr DdsConversionFlags DdsConvert44 = 0x100;
constexpr DdsConversionFlags DdsConvert332 = 0x200;
constexpr DdsConversionFlags DdsConvert8332 = 0x400;
constexpr DdsConversionFlags DdsConvertA8P8 = 0x800;
constexpr DdsConversionFlags DdsConvertDx10 = 0x10000;
constexpr DdsConversionFlags DdsConvertPremultiplied = 0x20000;
constexpr DdsConversionFlags DdsConvertL8 = 0x40000;
constexpr DdsConversionFlags DdsConvertL16 = 0x80000;
constexpr DdsConversionFlags DdsConvertA8L8 = 0x100000;

// How a legacy row is widened (ExpandLegacyScanline).
enum class LegacyExpansion {
  None = 0,
  Rgb888 = 1,
  R3G3B2 = 2,
  A8R3G3B2 = 3,
  Palette8 = 4,
  A8P8 = 5,
  A4L4 = 6,
  A4R4G4B4 = 7,
  L8 = 8,
  L16 = 9,
  A8L8 = 10
};

HRESULT LoadDdsFromMemory(const void* bytes, std::size_t size, DdsLoadFlags flags,
                          ImageMetadata* metadata, ImageSet& images);
HRESULT SaveDdsToMemory(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                        DdsLoadFlags flags, ByteBlob& blob);

HRESULT DecodeDdsHeader(const void* bytes, std::size_t size, DdsLoadFlags flags,
                        ImageMetadata& metadata, DdsConversionFlags& conversion);
DXGI_FORMAT FindLegacyDdsFormat(const DdsPixelFormat& pixelFormat, DdsLoadFlags flags,
                                DdsConversionFlags& conversion);
HRESULT CopyDdsSurfaces(const void* bytes, std::size_t size, const ImageMetadata& metadata,
                        LayoutFlags layout, DdsConversionFlags conversion,
                        const std::uint32_t* palette, ImageSet& images);
// Reduces the combinable flags to the single kind that ExpandLegacyScanline takes.
LegacyExpansion GetLegacyExpansion(DdsConversionFlags conversion);
// rowFlags takes RowOpaqueAlpha; palette is needed by the palette kinds only.
bool ExpandLegacyScanline(void* target, std::size_t targetBytes, DXGI_FORMAT targetFormat,
                          const void* source, std::size_t sourceBytes, LegacyExpansion kind,
                          const std::uint32_t* palette, std::uint32_t rowFlags);

}  // namespace QEL
