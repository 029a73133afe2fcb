/*
 * Converts pixel rows through RGBA floats: a row is decoded, adjusted in place for the target's
 * range, channels and sRGB curve, then encoded with or without dithering. TraitsTable steers the
 * adjustment, while the dithering encoder works from a DitherFormat derived from the channel
 * layouts or, for packed formats, from a switch. The image functions run these row steps over
 * whole images and sets, and those that fill an ImageSet release it when a row or image fails.
 * Error diffusion needs the rows in order from the top, because each row leaves its rounding error
 * for the next.
 */
#include "library/image/texture/Convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "library/image/texture/ChannelLayout.h"
#include "library/image/texture/FormatInfo.h"

namespace QEL {

namespace {

using Traits = std::uint32_t;
// The low bits tell what number a channel holds or how the format is laid out. ConvertRow compares
// whole masks, and two formats with equal masks need no range or channel change.
constexpr Traits TraitFloat = 0x1;
constexpr Traits TraitUnorm = 0x2;
constexpr Traits TraitUint = 0x4;
constexpr Traits TraitSnorm = 0x8;
constexpr Traits TraitSint = 0x10;
constexpr Traits TraitDepth = 0x20;
constexpr Traits TraitStencil = 0x40;
constexpr Traits TraitSharedExp = 0x80;
constexpr Traits TraitBgr = 0x100;
constexpr Traits TraitXrBias = 0x200;
constexpr Traits TraitPackedPair = 0x400;
constexpr Traits TraitBlock = 0x800;
constexpr Traits TraitYuv = 0x1000;
// The channel bits sit apart from the rest, so that masking with TraitRgba leaves a plain set of
// channels that can be compared with ==.
constexpr Traits TraitR = 0x10000;
constexpr Traits TraitG = 0x20000;
constexpr Traits TraitB = 0x40000;
constexpr Traits TraitA = 0x80000;
constexpr Traits TraitRgb = TraitR | TraitG | TraitB;
constexpr Traits TraitRgba = TraitRgb | TraitA;
constexpr Traits TraitRg = TraitR | TraitG;

struct FormatTraits {
  unsigned format;
  Traits traits;
};

// Rows must stay in ascending order of format number, because FindTraits searches by halving.
// Depth formats have no channel bits, which ConvertRow's channel step relies on.
constexpr FormatTraits TraitsTable[] = {
    {2, TraitRgba | TraitFloat},
    {3, TraitRgba | TraitUint},
    {4, TraitRgba | TraitSint},
    {6, TraitRgb | TraitFloat},
    {7, TraitRgb | TraitUint},
    {8, TraitRgb | TraitSint},
    {10, TraitRgba | TraitFloat},
    {11, TraitRgba | TraitUnorm},
    {12, TraitRgba | TraitUint},
    {13, TraitRgba | TraitSnorm},
    {14, TraitRgba | TraitSint},
    {16, TraitRg | TraitFloat},
    {17, TraitRg | TraitUint},
    {18, TraitRg | TraitSint},
    {20, TraitFloat | TraitDepth | TraitStencil},
    {24, TraitRgba | TraitUnorm},
    {25, TraitRgba | TraitUint},
    {26, TraitRgb | TraitFloat},
    {28, TraitRgba | TraitUnorm},
    {29, TraitRgba | TraitUnorm},
    {30, TraitRgba | TraitUint},
    {31, TraitRgba | TraitSnorm},
    {32, TraitRgba | TraitSint},
    {34, TraitRg | TraitFloat},
    {35, TraitRg | TraitUnorm},
    {36, TraitRg | TraitUint},
    {37, TraitRg | TraitSnorm},
    {38, TraitRg | TraitSint},
    {40, TraitFloat | TraitDepth},
    {41, TraitR | TraitFloat},
    {42, TraitR | TraitUint},
    {43, TraitR | TraitSint},
    {45, TraitUnorm | TraitDepth | TraitStencil},
    {49, TraitRg | TraitUnorm},
    {50, TraitRg | TraitUint},
    {51, TraitRg | TraitSnorm},
    {52, TraitRg | TraitSint},
    {54, TraitR | TraitFloat},
    {55, TraitUnorm | TraitDepth},
    {56, TraitR | TraitUnorm},
    {57, TraitR | TraitUint},
    {58, TraitR | TraitSnorm},
    {59, TraitR | TraitSint},
    {61, TraitR | TraitUnorm},
    {62, TraitR | TraitUint},
    {63, TraitR | TraitSnorm},
    {64, TraitR | TraitSint},
    {65, TraitA | TraitUnorm},
    {66, TraitR | TraitUnorm},
    {67, TraitRgb | TraitSharedExp},
    {68, TraitRgb | TraitUnorm | TraitPackedPair},
    {69, TraitRgb | TraitUnorm | TraitPackedPair},
    {71, TraitRgba | TraitUnorm | TraitBlock},
    {72, TraitRgba | TraitUnorm | TraitBlock},
    {74, TraitRgba | TraitUnorm | TraitBlock},
    {75, TraitRgba | TraitUnorm | TraitBlock},
    {77, TraitRgba | TraitUnorm | TraitBlock},
    {78, TraitRgba | TraitUnorm | TraitBlock},
    {80, TraitR | TraitUnorm | TraitBlock},
    {81, TraitR | TraitSnorm | TraitBlock},
    {83, TraitRg | TraitUnorm | TraitBlock},
    {84, TraitRg | TraitSnorm | TraitBlock},
    {85, TraitRgb | TraitUnorm},
    {86, TraitRgba | TraitUnorm},
    {87, TraitRgba | TraitUnorm | TraitBgr},
    {88, TraitRgb | TraitUnorm | TraitBgr},
    {89, TraitRgba | TraitUnorm | TraitXrBias},
    {91, TraitRgba | TraitUnorm | TraitBgr},
    {93, TraitRgb | TraitUnorm | TraitBgr},
    {95, TraitRgba | TraitFloat | TraitBlock},
    {96, TraitRgba | TraitFloat | TraitBlock},
    {98, TraitRgba | TraitUnorm | TraitBlock},
    {99, TraitRgba | TraitUnorm | TraitBlock},
    {100, TraitRgba | TraitUnorm | TraitYuv},
    {101, TraitRgba | TraitUnorm | TraitYuv},
    {102, TraitRgba | TraitUnorm | TraitYuv},
    {107, TraitRgb | TraitUnorm | TraitPackedPair | TraitYuv},
    {108, TraitRgb | TraitUnorm | TraitPackedPair | TraitYuv},
    {109, TraitRgb | TraitUnorm | TraitPackedPair | TraitYuv},
    {115, TraitRgba | TraitUnorm | TraitBgr},
    {116, TraitRgba | TraitFloat},
    {117, TraitRgba | TraitFloat},
    {189, TraitRgba | TraitSnorm},
    {190, TraitRg | TraitUnorm},
};

// Leaves traits untouched when the format has no row.
bool FindTraits(DXGI_FORMAT format, Traits& traits) {
  const auto* end = std::end(TraitsTable);
  const auto* row =
      std::lower_bound(std::begin(TraitsTable), end, static_cast<unsigned>(format),
                       [](const FormatTraits& r, unsigned f) { return r.format < f; });
  // The search yields the first row not below the number, so format 5 lands on the row of 6 and
  // has to be turned down here.
  if (row == end || row->format != format) return false;
  traits = row->traits;
  return true;
}

bool IsSrgbConversionFormat(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_BC1_UNORM_SRGB:
    case DXGI_FORMAT_BC2_UNORM_SRGB:
    case DXGI_FORMAT_BC3_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
    case DXGI_FORMAT_BC7_UNORM_SRGB:
      return true;
    default:
      return false;
  }
}

// For these two formats ConvertRow drops the sRGB flags even when the caller set them.
bool NeverSrgb(DXGI_FORMAT format) {
  return format == DXGI_FORMAT_A8_UNORM || format == DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM;
}

// A NaN fails the first comparison and comes out as low, so the order of the tests matters: later
// casts to integer depend on a number in range.
float Clamp(float v, float low, float high) { return v > low ? (v < high ? v : high) : low; }

// The weights add up to 1, so a grey keeps its value; pure green gives 0.7154.
float Luminance(const FloatPixel& p) { return 0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b; }

// The sRGB curve has a straight part near black and a power above it: 0.5 becomes about 0.214. The
// clamp comes first, so values above 1 are cut to 1 even for float formats.
float SrgbToLinearChannel(float v) {
  v = Clamp(v, 0.0f, 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Inverse of SrgbToLinearChannel: 0.214 returns to about 0.5. It clamps too, so a float target
// loses its values outside 0 to 1 when the curve is applied.
float LinearToSrgbChannel(float v) {
  v = Clamp(v, 0.0f, 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

void ForEach(FloatPixel* pixels, std::size_t count, auto change) {
  for (std::size_t i = 0; i < count; ++i) change(pixels[i]);
}

// The dithering encoder's view of a format: its ranges, scale and how a pixel is written.
enum class DitherLayout {
  // Whole 8- or 16-bit integer channels, as their channel layout says.
  Channels,
  Rgb10A2,
  XrBias,
  Snorm10A2,
  Depth24Stencil8,
  B5G6R5,
  B5G5R5A1,
  B4G4R4A4,
  R4G4
};

// A channel is clamped to low..high, multiplied by scale, rounded, then clamped to
// resultLow..resultHigh. For 8-bit unsigned normalized, 0.5 becomes 127.5 and is stored as 128
// when no dither offset or error is added.
struct DitherFormat {
  DitherLayout layout;
  std::size_t channels;  // stored channels for the per-channel layouts
  std::size_t bytes;     // per pixel
  FloatPixel low, high;  // input range
  // The rounding error is divided by this again, so it must not be 0 even for channels the format
  // lacks.
  FloatPixel scale;      // 1 for the integer kinds
  FloatPixel resultLow, resultHigh;
  // Points into kChannelLayouts and must be set for DitherLayout::Channels, where WriteDithered
  // reads it; it stays null for the packed layouts.
  const ChannelLayout* channels8or16 = nullptr;
};

// The ranges of whole integer channels follow from their kind and width; signed kinds keep
// one code above the lowest free, as the other signed layouts do.
bool FindChannelDitherFormat(DXGI_FORMAT format, DitherFormat& d) {
  const ChannelLayout* layout = FindChannelLayout(format);
  // Floats and 32-bit integers are not dithered. They have no case in FindDitherFormat either, so
  // EncodeRowDithered hands them to EncodeRow.
  if (!layout || layout->kind == ChannelKind::Float || layout->bits == 32) return false;
  const float top = layout->bits == 8 ? 255.0f : 65535.0f;
  const float signedTop = layout->bits == 8 ? 127.0f : 32767.0f;
  // -126 for 8 bits and -32766 for 16. A normalized -1 thus scales to -127 and is then raised to
  // -126 by the result clamp.
  const float signedLow = -(signedTop - 1.0f);
  float low = 0, high = 1, scale = 1, resultLow = 0, resultHigh = top;
  switch (layout->kind) {
    case ChannelKind::Unorm:
      scale = top;
      break;
    case ChannelKind::Uint:
      high = top;
      break;
    case ChannelKind::Snorm:
      low = -1, scale = signedTop, resultLow = signedLow, resultHigh = signedTop;
      break;
    default:
      // Signed integers arrive in their own units, so the scale stays 1 and the input range equals
      // the result range.
      low = signedLow, high = signedTop, resultLow = signedLow, resultHigh = signedTop;
      break;
  }
  auto uniform = [](float v) { return FloatPixel{v, v, v, v}; };
  d = {DitherLayout::Channels, layout->count, layout->bytes, uniform(low), uniform(high), uniform(scale),
       uniform(resultLow), uniform(resultHigh), layout};
  return true;
}

bool FindDitherFormat(DXGI_FORMAT format, DitherFormat& d) {
  auto uniform = [](float v) { return FloatPixel{v, v, v, v}; };
  auto set = [&](DitherLayout layout, std::size_t channels, std::size_t bytes, float low,
                 float high, float scale, float resultLow, float resultHigh) {
    d = {layout,
         channels,
         bytes,
         uniform(low),
         uniform(high),
         uniform(scale),
         uniform(resultLow),
         uniform(resultHigh)};
    return true;
  };
  // Whole-channel formats are settled here, which leaves the switch with packed formats alone.
  if (FindChannelDitherFormat(format, d)) return true;
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R10G10B10A2_UNORM:
      d = {DitherLayout::Rgb10A2, 4, 4, uniform(0), uniform(1), {1023, 1023, 1023, 3}, uniform(0),
           {1023, 1023, 1023, 3}};
      return true;
    // Same bits as the normalized form, but the input is already in codes: scale is 1 and 2000 is
    // clamped to 1023.
    case DXGI_FORMAT_R10G10B10A2_UINT:
      d = {DitherLayout::Rgb10A2, 4,          4,          uniform(0),
           {1023, 1023, 1023, 3}, uniform(1), uniform(0), {1023, 1023, 1023, 3}};
      return true;
    case DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM:
      // The input limits match the ends of the 10-bit code once EncodeRowDithered adds 384:
      // -0.7529 * 510 rounds to -384 and gives 0, and 1.2529 * 510 rounds to 639 and gives 1023.
      d = {DitherLayout::XrBias,
           4,
           4,
           {-0.7529f, -0.7529f, -0.7529f, 0},
           {1.2529f, 1.2529f, 1.2529f, 1},
           {510, 510, 510, 3},
           uniform(0),
           {1023, 1023, 1023, 3}};
      return true;
    case DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM:
      // Alpha is unsigned in this layout: a negative alpha would wrap into its two bits.
      d = {DitherLayout::Snorm10A2,
           4,
           4,
           {-1, -1, -1, 0},
           uniform(1),
           {511, 511, 511, 3},
           {-510, -510, -510, 0},
           {511, 511, 511, 3}};
      return true;
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
      // Depth is in red and stencil, already 0 to 255, in green. Blue and alpha have an empty
      // range, so they stay 0 and pass on no error.
      d = {DitherLayout::Depth24Stencil8,
           2,
           4,
           uniform(0),
           {1, 255, 0, 0},
           {16777215, 1, 1, 1},
           uniform(0),
           {16777215, 255, 0, 0}};
      return true;
    case DXGI_FORMAT_B5G6R5_UNORM:
      d = {DitherLayout::B5G6R5, 3, 2, uniform(0), uniform(1), {31, 63, 31, 1}, uniform(0),
           {31, 63, 31, 1}};
      return true;
    case DXGI_FORMAT_B5G5R5A1_UNORM:
      d = {DitherLayout::B5G5R5A1, 4, 2, uniform(0), uniform(1), {31, 31, 31, 1}, uniform(0),
           {31, 31, 31, 1}};
      return true;
    case DXGI_FORMAT_B4G4R4A4_UNORM:
      return set(DitherLayout::B4G4R4A4, 4, 2, 0, 1, 15, 0, 15);
    case DXGI_FORMAT_R4G4_UNORM:
      return set(DitherLayout::R4G4, 2, 1, 0, 1, 15, 0, 15);
    default:
      return false;
  }
}

// Packs one pixel from codes that are already rounded and within the result range. The unsigned
// packed layouts do not mask, so a red of 1024 would spill into green.
void WriteDithered(const DitherFormat& d, std::uint8_t* p, const float t[4], float threshold) {
  // Goes through int32 because converting a negative float straight to unsigned is undefined. -5
  // becomes 0xFFFFFFFB, whose low bits are the two's complement code of any narrower width.
  auto u = [t](int i) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(t[i])); };
  auto store16 = [p](std::size_t i, std::uint32_t v) {
    const std::uint16_t w = static_cast<std::uint16_t>(v);
    // Copying bytes lets a pixel lie at any address, aligned or not.
    std::memcpy(p + i * 2, &w, 2);
  };
  auto store32 = [p](std::uint32_t v) { std::memcpy(p, &v, 4); };
  switch (d.layout) {
    case DitherLayout::Channels: {
      const ChannelLayout& layout = *d.channels8or16;
      for (std::size_t i = 0; i < layout.count; ++i) {
        // order maps stored position to pixel channel: in a BGRA layout the first byte takes t[2],
        // and the single byte of A8 takes t[3].
        const std::uint32_t v = u(layout.order[i]);
        if (layout.bits == 16) {
          store16(i, v);
        } else {
          p[i] = static_cast<std::uint8_t>(v);
        }
      }
      // The X byte reads as opaque whether or not the row was dithered.
      for (std::size_t i = layout.count * (layout.bits / 8); i < layout.bytes; ++i) p[i] = 0xFF;
      break;
    }
    case DitherLayout::Rgb10A2:
      store32(u(0) | (u(1) << 10) | (u(2) << 20) | (u(3) << 30));
      break;
    case DitherLayout::XrBias:
      store32(u(0) | (u(1) << 10) | (u(2) << 20) | (u(3) << 30));
      break;
    case DitherLayout::Snorm10A2:
      // The masks cut the sign extension of negative codes: -5 becomes 0x3FB. Without them a
      // negative red would set every bit above it.
      store32((u(0) & 0x3FF) | ((u(1) & 0x3FF) << 10) | ((u(2) & 0x3FF) << 20) |
              ((u(3) & 0x3) << 30));
      break;
    case DitherLayout::Depth24Stencil8:
      store32((u(0) & 0xFFFFFF) | (u(1) << 24));
      break;
    case DitherLayout::B5G6R5:
      store16(0, u(2) | (u(1) << 5) | (u(0) << 11));
      break;
    case DitherLayout::B5G5R5A1:
      // Alpha arrives already rounded and held to 0 or 1, so a threshold from 0 to just under 1
      // sets the bit exactly when alpha became 1.
      store16(0, u(2) | (u(1) << 5) | (u(0) << 10) | (t[3] > threshold ? 0x8000u : 0u));
      break;
    case DitherLayout::B4G4R4A4:
      store16(0, u(2) | (u(1) << 4) | (u(0) << 8) | (u(3) << 12));
      break;
    case DitherLayout::R4G4:
      p[0] = static_cast<std::uint8_t>(u(0) | (u(1) << 4));
      break;
  }
}

// Sixteen evenly spaced offsets, the odd multiples of 1/32 from -15/32 to 15/32, which sum to 0
// and so keep the average. All lie within half a code, so a whole value never changes, while
// 100.25 becomes 101 in 4 of 16 places and 100 in the others.
constexpr float OrderedMatrix[4][4] = {
    {0.46875f, -0.03125f, 0.34375f, -0.15625f},
    {-0.28125f, 0.21875f, -0.40625f, 0.09375f},
    {0.28125f, -0.21875f, 0.40625f, -0.09375f},
    {-0.46875f, 0.03125f, -0.34375f, 0.15625f},
};

// Returns a reference so that the dithering loop can add error into a pixel's channel by index.
float& Channel(FloatPixel& p, int i) { return i == 0 ? p.r : i == 1 ? p.g : i == 2 ? p.b : p.a; }

bool FitsInt32(std::size_t v) { return v <= 0xFFFFFFFFu; }

// The formats that can hold sRGB colour keep the sRGB bits of flags; the sRGB formats always set them.
FilterFlags LinearFlags(DXGI_FORMAT format, FilterFlags flags) {
  switch (static_cast<unsigned>(format)) {
    case 2:
    case 6:
    case 10:
    case 11:
    case 16:
    case 24:
    case 26:
    case 28:
    case 34:
    case 35:
    case 41:
    case 49:
    case 54:
    case 56:
    case 61:
    case 67:
    case 68:
    case 69:
    case 85:
    case 86:
    case 87:
    case 88:
    case 115:
      break;
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
      flags |= FilterSrgb;
      break;
    default:
      // Signed normalized, integer, depth and block formats end here among others, so a caller's
      // sRGB request has no effect on them.
      flags &= ~FilterSrgb;
      break;
  }
  return flags;
}

}  // namespace

FloatRowBuffer::FloatRowBuffer(std::size_t count) {
  // A count whose byte size would wrap around allocates nothing, rather than a block that is too
  // short. Users must test Get() before writing.
  if (count <= ~std::size_t(0) / sizeof(FloatPixel))
    pixels_ = reinterpret_cast<FloatPixel*>(AllocateAligned(count * sizeof(FloatPixel)));
}

FloatRowBuffer::~FloatRowBuffer() { FreeAligned(pixels_); }

// Alpha is coverage rather than colour and passes through unchanged, as it does in LinearToSrgb.
FloatPixel SrgbToLinear(const FloatPixel& p) {
  return {SrgbToLinearChannel(p.r), SrgbToLinearChannel(p.g), SrgbToLinearChannel(p.b), p.a};
}

FloatPixel LinearToSrgb(const FloatPixel& p) {
  return {LinearToSrgbChannel(p.r), LinearToSrgbChannel(p.g), LinearToSrgbChannel(p.b), p.a};
}

// Works in place in a fixed order: sRGB to linear, then range and channels, then linear to sRGB,
// so that luminance is taken from linear values when the source is decoded. A format without
// traits leaves the row unchanged, and the caller is not told.
void ConvertRow(FloatPixel* pixels, std::size_t count, DXGI_FORMAT target, DXGI_FORMAT source,
                FilterFlags flags) {
  Traits s = 0;
  Traits t = 0;
  if (!pixels || !FindTraits(source, s) || !FindTraits(target, t)) return;
  if (IsSrgbConversionFormat(source)) flags |= FilterSrgbIn;
  if (NeverSrgb(source)) flags &= ~FilterSrgbIn;
  if (IsSrgbConversionFormat(target)) flags |= FilterSrgbOut;
  if (NeverSrgb(target)) flags &= ~FilterSrgbOut;
  // Decoding and encoding would cancel out, so neither is done. The steps between them then work
  // on the encoded values.
  if ((flags & FilterSrgb) == FilterSrgb) flags &= ~FilterSrgb;

  if ((flags & FilterSrgbIn) && !(s & TraitDepth) && (s & (TraitFloat | TraitUnorm)))
    ForEach(pixels, count, [](FloatPixel& p) { p = SrgbToLinear(p); });

  const FilterFlags pick = flags & FilterPickMask;
  // Equal traits mean equal ranges and channels: going from 8-bit to 16-bit RGBA unsigned
  // normalized changes nothing here, as both are 0 to 1 in floats.
  if (s != t) {
    const bool sourceDepth = (s & TraitDepth) != 0;
    const bool targetDepth = (t & TraitDepth) != 0;
    if (sourceDepth && !targetDepth) {
      ForEach(pixels, count, [s, t](FloatPixel& p) {
        // Stencil sits in green as 0 to 255 and moves to alpha: 128 becomes about 0.502 for an
        // unsigned normalized target. It must be read before depth is written over green below.
        if (s & TraitStencil) {
          if (t & TraitUnorm)
            p.a = Clamp(p.g, 0.0f, 255.0f) / 255.0f;
          else if (t & TraitSnorm)
            p.a = Clamp(p.g, 0.0f, 255.0f) / 255.0f * 2.0f - 1.0f;
          else
            p.a = p.g;
        }
        // Float depth may lie outside the target's range and is clamped, while unsigned normalized
        // depth is stretched for a signed target: 0.25 becomes -0.5.
        float depth = p.r;
        if ((t & TraitUnorm) && (s & TraitFloat))
          depth = Clamp(depth, 0.0f, 1.0f);
        else if ((t & TraitSnorm) && (s & TraitUnorm))
          depth = depth * 2.0f - 1.0f;
        else if (t & TraitSnorm)
          depth = Clamp(depth, -1.0f, 1.0f);
        p.r = p.g = p.b = depth;
      });
    } else if (targetDepth && !sourceDepth) {
      ForEach(pixels, count, [s, t, pick](FloatPixel& p) {
        // Without a pick flag, depth comes from luminance if the source is unsigned normalized
        // with all three colours, and from red otherwise.
        float depth = p.r;
        if (pick == FilterPickGreen)
          depth = p.g;
        else if (pick == FilterPickBlue)
          depth = p.b;
        else if (pick != FilterPickRed && (s & TraitUnorm) && (s & TraitRgb) == TraitRgb)
          depth = Luminance(p);
        if (t & TraitUnorm) {
          if (s & TraitSnorm)
            depth = depth * 0.5f + 0.5f;
          else if (s & TraitFloat)
            depth = Clamp(depth, 0.0f, 1.0f);
        }
        p.r = depth;
        // Alpha becomes stencil, scaled to 0 to 255 if it was normalized and taken as it is
        // otherwise. Green can be overwritten now because depth has already been read.
        if (t & TraitStencil) {
          if (s & TraitUnorm)
            p.g = p.a * 255.0f;
          else if (s & TraitSnorm)
            p.g = (p.a * 0.5f + 0.5f) * 255.0f;
          else
            p.g = p.a;
        }
      });
    } else if (!sourceDepth && !targetDepth) {
      // Only normalized targets are rescaled or clamped. Integers are not scaled in either
      // direction: a source value of 7 stays 7.
      if (t & TraitUnorm) {
        if (s & TraitSnorm)
          ForEach(pixels, count, [](FloatPixel& p) {
            p = {p.r * 0.5f + 0.5f, p.g * 0.5f + 0.5f, p.b * 0.5f + 0.5f, p.a * 0.5f + 0.5f};
          });
        else if (s & TraitFloat)
          ForEach(pixels, count, [](FloatPixel& p) {
            p = {Clamp(p.r, 0, 1), Clamp(p.g, 0, 1), Clamp(p.b, 0, 1), Clamp(p.a, 0, 1)};
          });
      } else if (t & TraitSnorm) {
        if (s & TraitUnorm)
          ForEach(pixels, count, [](FloatPixel& p) {
            p = {p.r * 2.0f - 1.0f, p.g * 2.0f - 1.0f, p.b * 2.0f - 1.0f, p.a * 2.0f - 1.0f};
          });
        else if (s & TraitFloat)
          ForEach(pixels, count, [](FloatPixel& p) {
            p = {Clamp(p.r, -1, 1), Clamp(p.g, -1, 1), Clamp(p.b, -1, 1), Clamp(p.a, -1, 1)};
          });
      }
    } else if (((s ^ t) & TraitFloat) && (s & TraitFloat)) {
      // Both are depth formats and only the source is float. The opposite direction is already
      // within 0 to 1, and stencil in green is left alone.
      ForEach(pixels, count, [](FloatPixel& p) { p.r = Clamp(p.r, 0.0f, 1.0f); });
    }

    // From here on, channels are moved rather than scaled. A depth format has an empty channel
    // set, so its sc or tc is 0.
    const Traits sc = s & TraitRgba;
    const Traits tc = t & TraitRgba;
    const bool sourceUnormRgb = (s & TraitUnorm) && (sc & TraitRgb) == TraitRgb;
    if (tc == TraitA && !(sc & TraitA)) {
      ForEach(pixels, count, [pick, sourceUnormRgb](FloatPixel& p) {
        float v = p.r;
        if (pick == FilterPickRed)
          v = p.r;
        else if (pick == FilterPickGreen)
          v = p.g;
        else if (pick == FilterPickBlue)
          v = p.b;
        else if (sourceUnormRgb)
          v = Luminance(p);
        p = {v, v, v, v};
      });
    } else if (sc == TraitA && !(tc & TraitA)) {
      // An alpha-only source would otherwise leave the target's colours without its value, so
      // alpha is spread over all four channels.
      ForEach(pixels, count, [](FloatPixel& p) { p = {p.a, p.a, p.a, p.a}; });
    } else if (sc == TraitR) {
      if ((tc & TraitRgb) == TraitRgb)
        ForEach(pixels, count, [](FloatPixel& p) { p.g = p.b = p.r; });
      else if ((tc & TraitRg) == TraitRg)
        ForEach(pixels, count, [](FloatPixel& p) { p.g = p.r; });
    } else if ((sc & TraitRgb) == TraitRgb) {
      if (tc == TraitR) {
        // Without a pick flag, three colours reduce to luminance for unsigned normalized sources,
        // so (0.2, 0.4, 0.6) gives about 0.372; other kinds keep red.
        const bool sourceUnorm = (s & TraitUnorm) != 0;
        ForEach(pixels, count, [pick, sourceUnorm](FloatPixel& p) {
          if (pick == FilterPickGreen)
            p.r = p.b = p.g;
          else if (pick == FilterPickBlue)
            p.r = p.g = p.b;
          else if (pick != FilterPickRed && sourceUnorm)
            p.r = p.g = p.b = Luminance(p);
        });
      } else if ((tc & TraitRgb) == TraitRg) {
        if (pick == (FilterPickRed | FilterPickBlue))
          ForEach(pixels, count, [](FloatPixel& p) { p.g = p.b; });
        else if (pick == (FilterPickGreen | FilterPickBlue))
          ForEach(pixels, count, [](FloatPixel& p) {
            // Red has to take green before green is replaced by blue.
            p.r = p.g;
            p.g = p.b;
          });
      }
    }
  }

  // Runs last, since the curve expects linear values that are already in the target's range and
  // channels.
  if ((flags & FilterSrgbOut) && !(t & TraitDepth) && (t & (TraitFloat | TraitUnorm)))
    ForEach(pixels, count, [](FloatPixel& p) { p = LinearToSrgb(p); });
}

// With an error buffer of count + 2 pixels this is error diffusion, which also changes pixels;
// with null it is ordered dithering by y and z. Returns false if a pointer is null or the target
// row cannot hold one pixel.
bool EncodeRowDithered(void* targetRow, std::size_t targetBytes, DXGI_FORMAT format,
                       FloatPixel* pixels, std::size_t count, float threshold, std::size_t y,
                       std::size_t z, FloatPixel* errorBuffer) {
  if (!targetRow || !pixels) return false;
  float offsets[4] = {0, 0, 0, 0};
  if (errorBuffer) {
    for (std::size_t x = 0; x < count; ++x) {
      FloatPixel& p = pixels[x];
      // Entry x + 1 belongs to pixel x. The spare entry at each end takes the error that falls off
      // the row, so the loop below needs no edge tests.
      const FloatPixel& e = errorBuffer[x + 1];
      p = {p.r + e.r, p.g + e.g, p.b + e.b, p.a + e.a};
    }
    // The buffer now collects the error for the next row; left as it was, the old error would be
    // added twice.
    std::fill(errorBuffer, errorBuffer + count + 2, FloatPixel{0, 0, 0, 0});
  } else {
    // The slice index shifts the pattern sideways, so neighbouring slices of a volume differ: at y
    // = 0, slice 1 starts with -0.03125 where slice 0 starts with 0.46875.
    for (std::size_t i = 0; i < 4; ++i) offsets[i] = OrderedMatrix[y % 4][(i + z) % 4];
  }
  DitherFormat d;
  // The error buffer has just been cleared and receives nothing on this path, so later rows are
  // not altered either.
  if (!FindDitherFormat(format, d))
    return EncodeRow(targetRow, targetBytes, format, pixels, count, threshold);
  if (targetBytes < d.bytes) return false;
  // Pixels that do not fit are dropped without failing: 10 bytes hold two 4-byte pixels.
  const std::size_t n = std::min(count, targetBytes / d.bytes);
  auto* target = static_cast<std::uint8_t*>(targetRow);
  const bool odd = (y & 1) != 0;
  FloatPixel carry = {0, 0, 0, 0};
  for (std::size_t step = 0; step < n; ++step) {
    // Odd rows run from right to left, which keeps diffused error from drifting to one side. With
    // n = 4 the order is 3, 2, 1, 0.
    const std::size_t x = odd ? n - 1 - step : step;
    float t[4];
    for (int c = 0; c < 4; ++c) {
      const float scale = Channel(d.scale, c);
      // The carry is kept in unscaled units and added after the clamp, so v may slightly pass the
      // range; the result clamp catches that.
      const float v = (Clamp(Channel(pixels[x], c), Channel(d.low, c), Channel(d.high, c)) +
                       Channel(carry, c)) *
                      scale;
      float rounded;
      if (errorBuffer) {
        rounded = std::nearbyint(v);
        // Measured before the result clamp, so it is at most half a code. For 8 bits, 0.5 gives
        // 127.5, stored as 128; the next pixel carries 7/16 of -0.5, and an equal value there
        // becomes 127.28, stored as 127.
        const float e = (v - rounded) / scale;
        // Behind and ahead follow the direction of travel, so they swap on odd rows. The shares 7,
        // 3, 5 and 1 sixteenths pass on the whole error.
        const std::size_t behind = odd ? x + 2 : x;
        const std::size_t ahead = odd ? x : x + 2;
        Channel(errorBuffer[behind], c) += e * (3.0f / 16.0f);
        Channel(errorBuffer[x + 1], c) += e * (5.0f / 16.0f);
        Channel(errorBuffer[ahead], c) += e * (1.0f / 16.0f);
        Channel(carry, c) = e * (7.0f / 16.0f);
      } else {
        rounded = std::nearbyint(v + offsets[x % 4]);
      }
      // The bias is added after the error is taken, so it never counts as error: 0 is stored as
      // 384 and 1 as 894.
      if (d.layout == DitherLayout::XrBias && c < 3) rounded += 384.0f;
      // Offsets and carried error can push a code past its field, and WriteDithered depends on
      // this clamp to keep fields apart.
      t[c] = Clamp(rounded, Channel(d.resultLow, c), Channel(d.resultHigh, c));
    }
    WriteDithered(d, target + x * d.bytes, t, threshold);
  }
  return true;
}

bool DecodeRowLinear(FloatPixel* pixels, std::size_t capacity, const void* source,
                     std::size_t sourceBytes, DXGI_FORMAT format, FilterFlags flags) {
  flags = LinearFlags(format, flags);
  if (!DecodeRow(pixels, capacity, source, sourceBytes, format)) return false;
  if (flags & FilterSrgbIn) ForEach(pixels, capacity, [](FloatPixel& p) { p = SrgbToLinear(p); });
  return true;
}

// The curve is applied to the caller's pixels in place, so encoding the same row twice would apply
// it twice.
bool EncodeRowLinear(void* target, std::size_t targetBytes, DXGI_FORMAT format, FloatPixel* pixels,
                     std::size_t count, FilterFlags flags, float threshold) {
  flags = LinearFlags(format, flags);
  if (!pixels) return false;
  if (flags & FilterSrgbOut) ForEach(pixels, count, [](FloatPixel& p) { p = LinearToSrgb(p); });
  return EncodeRow(target, targetBytes, format, pixels, count, threshold);
}

// Width and height are taken from source alone, so target must be at least as large. A failure
// leaves the rows already written in place.
HRESULT ConvertImageThroughFloat(const SubImage& source, FilterFlags flags, const SubImage& target,
                                 float threshold, std::size_t z) {
  if (!source.pixels || !target.pixels) return E_POINTER;
  const std::size_t width = source.width;
  const bool diffusion = (flags & FilterDitherDiffusion) != 0;
  // Diffusion wins when both kinds of dithering could apply.
  const bool ordered = !diffusion && (flags & FilterDitherMask) == FilterDitherOrdered;
  // One block: the float row, then for diffusion the error buffer of width + 2 pixels.
  FloatRowBuffer block(diffusion ? width * 2 + 2 : width);
  if (!block.Get()) return E_OUTOFMEMORY;
  FloatPixel* row = block.Get();
  FloatPixel* errors = diffusion ? block.Get() + width : nullptr;
  // The first row adds these errors before anything has been stored in them, so they must start at
  // zero.
  if (errors) std::fill(errors, errors + width + 2, FloatPixel{0, 0, 0, 0});
  for (std::size_t y = 0; y < source.height; ++y) {
    const std::uint8_t* sourceRow = source.pixels + y * source.rowPitch;
    std::uint8_t* targetRow = target.pixels + y * target.rowPitch;
    if (!DecodeRow(row, width, sourceRow, source.rowPitch, source.format)) return E_FAIL;
    ConvertRow(row, width, target.format, source.format, flags);
    bool stored;
    if (diffusion || ordered)
      stored = EncodeRowDithered(targetRow, target.rowPitch, target.format, row, width, threshold,
                                 y, z, errors);
    else
      stored = EncodeRow(targetRow, target.rowPitch, target.format, row, width, threshold);
    if (!stored) return E_FAIL;
  }
  return S_OK;
}

// Decodes straight into the rows of the new image, whose four floats per pixel match FloatPixel,
// so no row buffer is needed. ConvertRow is not run.
HRESULT DecodeImageToFloat(const SubImage& source, ImageSet& result) {
  if (!source.pixels) return E_POINTER;
  const HRESULT hr =
      result.Initialize2D(DXGI_FORMAT_R32G32B32A32_FLOAT, source.width, source.height, 1, 1, 0);
  if (FAILED(hr)) return hr;
  const SubImage* image = result.GetImage(0, 0, 0);
  if (!image || !image->pixels) {
    result.Release();
    return E_POINTER;
  }
  for (std::size_t y = 0; y < source.height; ++y) {
    auto* row = reinterpret_cast<FloatPixel*>(image->pixels + y * image->rowPitch);
    if (!DecodeRow(row, source.width, source.pixels + y * source.rowPitch, source.rowPitch,
                   source.format)) {
      result.Release();
      return E_FAIL;
    }
  }
  return S_OK;
}

// The rows are read as FloatPixel whatever floatImage.format says, so the caller must pass images
// of four floats per pixel.
HRESULT EncodeFloatImage(const SubImage& floatImage, const SubImage& target) {
  if (!floatImage.pixels || !target.pixels) return E_POINTER;
  if (floatImage.width != target.width || floatImage.height != target.height) return E_FAIL;
  for (std::size_t y = 0; y < floatImage.height; ++y) {
    const auto* row =
        reinterpret_cast<const FloatPixel*>(floatImage.pixels + y * floatImage.rowPitch);
    if (!EncodeRow(target.pixels + y * target.rowPitch, target.rowPitch, target.format, row,
                   floatImage.width, 0.0f))
      return E_FAIL;
  }
  return S_OK;
}

HRESULT EncodeFloatImages(const SubImage* floatImages, std::size_t count,
                          const ImageMetadata& metadata, DXGI_FORMAT target, ImageSet& result) {
  if (!floatImages) return E_POINTER;
  // result is emptied before the inputs are read, so floatImages must not belong to it.
  result.Release();
  HRESULT hr = result.InitializeConverted(metadata, target, count);
  if (FAILED(hr)) return hr;
  for (std::size_t i = 0; i < count; ++i) {
    const SubImage& source = floatImages[i];
    const SubImage& destination = result.GetImages()[i];
    if (source.width != destination.width || source.height != destination.height) {
      result.Release();
      return E_FAIL;
    }
    hr = EncodeFloatImage(source, destination);
    if (FAILED(hr)) {
      result.Release();
      return hr;
    }
  }
  return S_OK;
}

// A refused argument returns before result is touched; a failure while converting releases it, so
// no partly converted set is left behind.
HRESULT ConvertImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                      DXGI_FORMAT target, FilterFlags flags, float threshold, ImageSet& result) {
  if (!images || count == 0) return E_INVALIDARG;
  if (target == metadata.format || !IsValidFormat(target)) return E_INVALIDARG;
  for (DXGI_FORMAT format : {metadata.format, target})
    if (IsCompressedFormat(format) || IsPlanarFormat(format) || IsPalettizedFormat(format) ||
        IsTypelessFormat(format, true))
      return HRESULT_ERROR_NOT_SUPPORTED;
  if (!FitsInt32(metadata.width) || !FitsInt32(metadata.height)) return E_INVALIDARG;
  HRESULT hr = result.InitializeConverted(metadata, target, count);
  if (FAILED(hr)) return hr;
  // Every image of the set is visited in order; slices of 3D levels pass their index.
  std::size_t index = 0;
  // Takes the next image on each call, so the loops below must make exactly as many calls as there
  // are images.
  auto convert = [&](std::size_t z) {
    const SubImage& source = images[index];
    const SubImage& destination = result.GetImages()[index];
    ++index;
    // ConvertImageThroughFloat does not compare the two sizes itself, so each pair must match
    // before its rows are written.
    if (source.format != metadata.format || !FitsInt32(source.width) || !FitsInt32(source.height) ||
        source.width != destination.width || source.height != destination.height)
      return E_FAIL;
    return ConvertImageThroughFloat(source, flags, destination, threshold, z);
  };
  // Images are walked by level, then slice. A depth of 5 with 3 levels takes 5 + 2 + 1 = 8 images,
  // which images must hold.
  if (metadata.dimension == TextureDimension3D) {
    std::size_t depth = metadata.depth;
    for (std::size_t level = 0; level < metadata.mipLevels; ++level) {
      for (std::size_t slice = 0; slice < depth; ++slice) {
        hr = convert(slice);
        if (FAILED(hr)) {
          result.Release();
          return hr;
        }
      }
      // Each level halves the depth, rounding down, but keeps at least one slice.
      depth = depth > 1 ? depth / 2 : 1;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      // Array items and mip levels all pass 0, so they share one ordered pattern.
      hr = convert(0);
      if (FAILED(hr)) {
        result.Release();
        return hr;
      }
    }
  }
  return S_OK;
}

}  // namespace QEL
