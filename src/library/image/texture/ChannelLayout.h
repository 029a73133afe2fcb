#pragma once
// The formats whose pixels are whole channels of 8, 16 or 32 bits, each described once: how many
// channels, how wide, what number they hold and in which order. Row decoding, encoding and
// dithering all read these descriptions.
#include <cstdint>

#include "platform/d3d11/DxgiFormat.h"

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

// Null for the packed, block, depth-stencil and video formats.
const ChannelLayout* FindChannelLayout(DXGI_FORMAT format);

}  // namespace QEL
