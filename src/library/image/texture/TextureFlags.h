#pragma once
// Result codes and option words shared by the texture library's operations.
#include "platform/win32/Types.h"

namespace QEL {

// HRESULT forms of the Windows errors the library reports besides the E_ codes.
constexpr HRESULT HRESULT_ERROR_NOT_SUPPORTED = static_cast<HRESULT>(0x80070032u);
constexpr HRESULT HRESULT_ERROR_INVALID_DATA = static_cast<HRESULT>(0x8007000Du);
constexpr HRESULT HRESULT_ERROR_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

// Options of pitch computation and image layout.
using LayoutFlags = std::uint32_t;
constexpr LayoutFlags LayoutNone = 0;
constexpr LayoutFlags LayoutAlignDword = 0x1;
constexpr LayoutFlags LayoutAlign16 = 0x2;
constexpr LayoutFlags LayoutAlign32 = 0x4;
constexpr LayoutFlags LayoutAlign64 = 0x8;
constexpr LayoutFlags LayoutAlign4K = 0x200;
constexpr LayoutFlags LayoutForce24Bpp = 0x10000;
constexpr LayoutFlags LayoutForce16Bpp = 0x20000;
constexpr LayoutFlags LayoutForce8Bpp = 0x40000;
constexpr LayoutFlags LayoutBlockAlignedMips = 0x80000;

// Options of resize, mip generation and conversion.
using FilterFlags = std::uint32_t;
constexpr FilterFlags FilterDefault = 0;
constexpr FilterFlags FilterWrapU = 0x1;
constexpr FilterFlags FilterWrapV = 0x2;
constexpr FilterFlags FilterWrapW = 0x4;
constexpr FilterFlags FilterMirrorU = 0x10;
constexpr FilterFlags FilterMirrorV = 0x20;
constexpr FilterFlags FilterMirrorW = 0x40;
constexpr FilterFlags FilterSeparateAlpha = 0x100;
constexpr FilterFlags FilterPickRed = 0x1000;
constexpr FilterFlags FilterPickGreen = 0x2000;
constexpr FilterFlags FilterPickBlue = 0x4000;
constexpr FilterFlags FilterPickMask = 0x7000;
constexpr FilterFlags FilterDitherOrdered = 0x10000;
constexpr FilterFlags FilterDitherDiffusion = 0x20000;
constexpr FilterFlags FilterDitherMask = 0xF0000;
constexpr FilterFlags FilterPoint = 0x100000;
constexpr FilterFlags FilterLinear = 0x200000;
constexpr FilterFlags FilterCubic = 0x300000;
constexpr FilterFlags FilterBox = 0x400000;
constexpr FilterFlags FilterTriangle = 0x500000;
constexpr FilterFlags FilterKindMask = 0xF00000;
constexpr FilterFlags FilterSrgbIn = 0x1000000;
constexpr FilterFlags FilterSrgbOut = 0x2000000;
constexpr FilterFlags FilterSrgb = FilterSrgbIn | FilterSrgbOut;
constexpr FilterFlags FilterNeverWic = 0x10000000;
constexpr FilterFlags FilterAlwaysWic = 0x20000000;

// Options of DDS loading and saving.
using DdsLoadFlags = std::uint32_t;
constexpr DdsLoadFlags DdsLoadNone = 0;
constexpr DdsLoadFlags DdsLoadLegacyDword = 0x1;
constexpr DdsLoadFlags DdsLoadNoLegacyExpansion = 0x2;
// Files with the masks of 10:10:10:2 were written both ways round; this takes them at their word.
constexpr DdsLoadFlags DdsLoadKeep1010102Order = 0x4;
constexpr DdsLoadFlags DdsLoadForceRgb = 0x8;
constexpr DdsLoadFlags DdsLoadExpand16Bit = 0x10;
constexpr DdsLoadFlags DdsLoadExpandLuminance = 0x20;
constexpr DdsLoadFlags DdsSaveForceDx10 = 0x10000;
constexpr DdsLoadFlags DdsSaveForceDx10WithMisc2 = 0x20000;

}  // namespace QEL
