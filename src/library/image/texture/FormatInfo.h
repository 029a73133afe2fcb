#pragma once
// What the texture library knows about every DXGI pixel format: sizes, classes and pitches.
#include <cstddef>
#include <cstdint>

#include "library/image/texture/TextureFlags.h"
#include "platform/win32/DxgiFormat.h"

namespace QEL {

// Formats the library codes beyond the standard list (118 to 120 are only sized); 189 and 190
// take two numbers of the standard list with layouts of their own.
constexpr DXGI_FORMAT DXGI_FORMAT_R10G10B10_7E3_A2_FLOAT = static_cast<DXGI_FORMAT>(116);
constexpr DXGI_FORMAT DXGI_FORMAT_R10G10B10_6E4_A2_FLOAT = static_cast<DXGI_FORMAT>(117);
constexpr DXGI_FORMAT DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM = static_cast<DXGI_FORMAT>(189);
constexpr DXGI_FORMAT DXGI_FORMAT_R4G4_UNORM = static_cast<DXGI_FORMAT>(190);

// A format is valid when it lies in 1 to 190 and the library knows its size.
bool IsValidFormat(DXGI_FORMAT format);
bool IsCompressedFormat(DXGI_FORMAT format);
bool IsPalettizedFormat(DXGI_FORMAT format);
bool IsTypelessFormat(DXGI_FORMAT format, bool partial);
bool IsPlanarFormat(DXGI_FORMAT format);
bool IsSrgbFormat(DXGI_FORMAT format);
bool FormatWithAlpha(DXGI_FORMAT format);

std::uint32_t GetFormatBitsPerPixel(DXGI_FORMAT format);
std::uint32_t GetFormatBitsPerChannel(DXGI_FORMAT format);

// False when a pitch does not fit 64 bits; both outputs are then 0.
bool GetRowAndSlicePitch(DXGI_FORMAT format, std::size_t width, std::size_t height,
                         std::size_t& rowPitch, std::size_t& slicePitch, LayoutFlags flags);
std::size_t GetScanlineCount(DXGI_FORMAT format, std::size_t height);

// The number of levels a full chain down to 1 by 1 (by 1) has.
std::size_t CountMipLevels(std::size_t width, std::size_t height);
std::size_t CountMipLevels3D(std::size_t width, std::size_t height, std::size_t depth);
// A request of 0 becomes the full count; a request above it is refused.
bool ValidateMipLevels(std::size_t width, std::size_t height, std::size_t& mipLevels);
bool ValidateMipLevels3D(std::size_t width, std::size_t height, std::size_t depth,
                         std::size_t& mipLevels);

}  // namespace QEL
