#pragma once
// The formats whose pixels are whole channels of 8, 16 or 32 bits, each described once: how many
// channels, how wide, what number they hold and in which order. Row decoding, encoding and
// dithering all read these descriptions.
#include <cstdint>

#include "platform/win32/DxgiFormat.h"

namespace QEL {

enum class ChannelKind : std::uint8_t { Float, Unorm, Snorm, Uint, Sint };

// How an encoder makes the stored integer of a scaled channel. The formats differ here, and
// files written earlier depend on each one's rule.
enum class ChannelRounding : std::uint8_t {
  Truncate,
  HalfUp,       // + 0.5, then truncated
  NearestEven,
  // Unsigned normalized 8 bits: 1/510 added before the value is clamped and scaled.
  Biased,
  // Each channel scaled into its bit position of a 32-bit word and shifted back down, so the
  // channels above the first round toward minus infinity.
  ScaledShift,
};

struct ChannelLayout {
  DXGI_FORMAT format;
  std::uint8_t bytes;  // per pixel; bytes past the stored channels are written as 0xFF
  std::uint8_t count;  // stored channels
  std::uint8_t bits;   // per stored channel: 8, 16 or 32 (16-bit floats are halves)
  ChannelKind kind;
  ChannelRounding rounding;
  // Signed normalized: the lowest code reads as -1 rather than slightly below it.
  bool lowestIsMinusOne;
  // The pixel channel (0 red, 1 green, 2 blue, 3 alpha) of each stored channel.
  std::uint8_t order[4];
};

// Row routines are made for each entry at compile time, so that every format keeps a loop of its own.
inline constexpr ChannelLayout kChannelLayouts[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 16, 4, 32, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_FLOAT, 12, 3, 32, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_FLOAT, 8, 2, 32, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_FLOAT, 4, 1, 32, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_D32_FLOAT, 4, 1, 32, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32A32_UINT, 16, 4, 32, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_UINT, 12, 3, 32, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_UINT, 8, 2, 32, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_UINT, 4, 1, 32, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32A32_SINT, 16, 4, 32, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_SINT, 12, 3, 32, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_SINT, 8, 2, 32, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_SINT, 4, 1, 32, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 8, 4, 16, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_FLOAT, 4, 2, 16, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_FLOAT, 2, 1, 16, ChannelKind::Float, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 8, 4, 16, ChannelKind::Unorm, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_UNORM, 4, 2, 16, ChannelKind::Unorm, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_UNORM, 2, 1, 16, ChannelKind::Unorm, ChannelRounding::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_D16_UNORM, 2, 1, 16, ChannelKind::Unorm, ChannelRounding::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_UINT, 8, 4, 16, ChannelKind::Uint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_UINT, 4, 2, 16, ChannelKind::Uint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_UINT, 2, 1, 16, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 8, 4, 16, ChannelKind::Snorm, ChannelRounding::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_SNORM, 4, 2, 16, ChannelKind::Snorm, ChannelRounding::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_SNORM, 2, 1, 16, ChannelKind::Snorm, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_SINT, 8, 4, 16, ChannelKind::Sint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_SINT, 4, 2, 16, ChannelKind::Sint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_SINT, 2, 1, 16, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4, 4, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_UNORM, 2, 2, 8, ChannelKind::Unorm, ChannelRounding::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_UNORM, 1, 1, 8, ChannelKind::Unorm, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_A8_UNORM, 1, 1, 8, ChannelKind::Unorm, ChannelRounding::Truncate, false, {3, 0, 0, 0}},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4, 4, 8, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_UINT, 2, 2, 8, ChannelKind::Uint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_UINT, 1, 1, 8, ChannelKind::Uint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_SNORM, 4, 4, 8, ChannelKind::Snorm, ChannelRounding::ScaledShift, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_SNORM, 2, 2, 8, ChannelKind::Snorm, ChannelRounding::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_SNORM, 1, 1, 8, ChannelKind::Snorm, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_SINT, 4, 4, 8, ChannelKind::Sint, ChannelRounding::ScaledShift, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_SINT, 2, 2, 8, ChannelKind::Sint, ChannelRounding::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_SINT, 1, 1, 8, ChannelKind::Sint, ChannelRounding::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, 4, 4, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 4, 3, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8X8_UNORM_SRGB, 4, 3, 8, ChannelKind::Unorm, ChannelRounding::Biased, false, {2, 1, 0, 3}},
};

// An entry of kChannelLayouts; null for the packed, block, depth-stencil and video formats.
const ChannelLayout* FindChannelLayout(DXGI_FORMAT format);

}  // namespace QEL
