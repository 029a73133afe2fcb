#pragma once
// One row of pixels in any supported DXGI format to and from 4-float RGBA pixels, and the raw
// row operations that legacy DDS layouts need.
#include <cstddef>
#include <cstdint>

#include "platform/win32/DxgiFormat.h"

namespace QEL {

struct alignas(16) FloatPixel {
  float r, g, b, a;
};

// Decoded values keep the meaning of their format (normalized, integer or float).
bool DecodeRow(FloatPixel* pixels, std::size_t capacity, const void* source,
               std::size_t sourceBytes, DXGI_FORMAT format);
// threshold decides the 1-bit alpha of B5G5R5A1_UNORM.
bool EncodeRow(void* target, std::size_t targetBytes, DXGI_FORMAT format, const FloatPixel* pixels,
               std::size_t count, float threshold);

float HalfToFloat(std::uint16_t half);
std::uint16_t FloatToHalf(float value);

constexpr std::uint32_t RowOpaqueAlpha = 0x1;
constexpr std::uint32_t RowLegacyOrder = 0x2;

// Target and source may be the same buffer.
void CopyRow(void* target, std::size_t targetBytes, const void* source, std::size_t sourceBytes,
             DXGI_FORMAT format, std::uint32_t flags);
void SwapRowRedBlue(void* target, std::size_t targetBytes, const void* source,
                    std::size_t sourceBytes, DXGI_FORMAT format, std::uint32_t flags);
// 16-bit pixels (5:6:5, 5:5:5:1, 4:4:4:4) to R8G8B8A8_UNORM.
bool ExpandRow(void* target, std::size_t targetBytes, DXGI_FORMAT targetFormat, const void* source,
               std::size_t sourceBytes, DXGI_FORMAT sourceFormat, std::uint32_t flags);

}  // namespace QEL
