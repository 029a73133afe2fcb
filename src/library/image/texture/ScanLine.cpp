/*
 * Converts rows of pixels between stored DXGI formats and FloatPixel, and copies or rearranges raw
 * rows without going through floats. DecodeRow and EncodeRow first look the format up in a table
 * of plain channel layouts, whose converters are generated at compile time, and otherwise switch
 * to a lambda for the packed, depth, shared-exponent or video format. Small templates walk the row
 * and bound it by both buffer sizes, so the lambdas deal with a single element. CopyRow,
 * SwapRowRedBlue and ExpandRow work on the stored bits directly. Nothing mutable is shared between
 * calls, so rows may be handled in any order.
 */
#include "library/image/texture/ScanLine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "library/image/texture/ChannelLayout.h"
#include "library/image/texture/FormatInfo.h"

namespace QEL {

namespace {

// Rows are plain bytes with no promised alignment for T, so the value is copied out rather than
// read through a cast pointer. Bytes are taken in the machine's own order, and the bit positions
// used by the packed formats assume little-endian.
template <typename T>
T Load(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// The number of bytes written follows from the type of value. Callers therefore cast to
// std::uint16_t before storing a 16-bit pixel: the plain result of a bitwise or is wider and would
// overwrite the next pixel.
template <typename T>
void Store(std::uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof(T));
}

// NaN goes to the low end so that every later integer conversion is defined.
float Clamp(float v, float low, float high) { return v > low ? (v < high ? v : high) : low; }

// Follows the current floating-point rounding mode, which by default sends ties to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
float RoundEven(float v) { return std::nearbyint(v); }

// Reciprocals of the largest code of each field width, so that decoding is one multiplication.
// Inv510 is the exception: it is the step of the extended-range format, whose codes do not start
// at zero.
constexpr float Inv255 = 1.0f / 255.0f;
constexpr float Inv65535 = 1.0f / 65535.0f;
constexpr float Inv1023 = 1.0f / 1023.0f;
constexpr float Inv511 = 1.0f / 511.0f;
constexpr float Inv510 = 1.0f / 510.0f;
constexpr float Inv127 = 1.0f / 127.0f;
constexpr float Inv32767 = 1.0f / 32767.0f;
constexpr float Inv16777215 = 1.0f / 16777215.0f;
constexpr float Inv63 = 1.0f / 63.0f;
constexpr float Inv31 = 1.0f / 31.0f;
constexpr float Inv15 = 1.0f / 15.0f;
constexpr float Inv3 = 1.0f / 3.0f;
// Half of one 8-bit step. Added before a truncating conversion, it turns truncation into rounding
// to nearest.
constexpr float HalfBias255 = 1.0f / 510.0f;  // float 0x3B008081

std::uint32_t EncodeUnorm8(float v) {
  return static_cast<std::uint32_t>(Clamp(v + HalfBias255, 0.0f, 1.0f) * 255.0f);
}

// Exact up to 2^24 only. Larger integers round to a neighbouring float, so 16777217 comes back as
// 16777216 and 32-bit integer formats do not survive a round trip in full.
float UnsignedToFloat(std::uint32_t c) { return static_cast<float>(c); }

// 4294967040 is the largest float below 2^32. Anything above it is outside the integer's range,
// where the cast would be undefined, so it saturates. The negated comparison also catches NaN and
// returns 0 for it.
std::uint32_t FloatToUint32(float v) {
  if (v > 4294967040.0f) return 0xFFFFFFFFu;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(v);
}

// 2147483520 is the largest float below 2^31, while -2^31 is itself a float and may reach the
// cast. NaN fails both comparisons, so it needs its own test before the cast.
std::int32_t FloatToInt32(float v) {
  if (v > 2147483520.0f) return 0x7FFFFFFF;
  if (v < -2147483648.0f) return -2147483647 - 1;
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(v);
}

// 65504 is the largest finite half. Clamping first means that infinities and large values are
// stored as the finite limit, where FloatToHalf alone would produce infinity. NaN takes the low
// limit, -65504.
std::uint16_t FloatToHalfClamped(float v) { return FloatToHalf(Clamp(v, -65504.0f, 65504.0f)); }

// Small unsigned floats of 10 bits: exponentBits + mantissaBits = 10, no infinity or NaN.
float SmallFloatToFloat(std::uint32_t c, int mantissaBits, int bias) {
  const std::uint32_t m = c & ((1u << mantissaBits) - 1);
  const int e = static_cast<int>(c >> mantissaBits) & ((1 << (10 - mantissaBits)) - 1);
  // Exponent zero means there is no implied leading one, and the mantissa counts steps of the
  // smallest size. With 7 mantissa bits and bias 3, code 1 is 2^(1 - 3 - 7) = 2^-9.
  if (e == 0) return std::ldexp(static_cast<float>(m), 1 - bias - mantissaBits);
  // The highest exponent is an ordinary one here, unlike in IEEE formats. Code 0x3FF with 7
  // mantissa bits and bias 3 is (1 + 127/128) * 2^(7 - 3) = 31.875.
  return std::ldexp(1.0f + std::ldexp(static_cast<float>(m), -mantissaBits), e - bias);
}

std::uint32_t FloatToSmallFloat(float v, int mantissaBits, int bias, float largest) {
  // Written as a negated comparison so that NaN also gives 0, together with zero and negative
  // input. The bit arithmetic below relies on a positive value.
  if (!(v > 0.0f)) return 0;
  if (v >= largest) return 0x3FF;
  const float smallestNormal = std::ldexp(1.0f, 1 - bias);
  // Scales the value so that one denormal code equals 1.0, then rounds. A value that rounds up to
  // 2^mantissaBits needs no special case, because that number is also the code of the smallest
  // normal value.
  if (v < smallestNormal)
    return static_cast<std::uint32_t>(RoundEven(std::ldexp(v, bias - 1 + mantissaBits)));
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const int shift = 23 - mantissaBits;
  // Moves the exponent from bias 127 to the small format's bias without leaving the float's bit
  // layout. For 1.0 with 7 mantissa bits and bias 3 this leaves 3 << 23, which the shift by 16
  // below turns into 0x180: exponent 3, mantissa 0.
  const std::uint32_t rebiased = bits - (static_cast<std::uint32_t>(127 - bias) << 23);
  // Rounds to nearest with ties to even in integers. Adding half a step less one, plus the lowest
  // kept bit, carries only if the dropped part is above half, or exactly half with an odd kept
  // code. A carry out of the mantissa raises the exponent, which is the right next code.
  const std::uint32_t rounded =
      (rebiased + ((1u << (shift - 1)) - 1) + ((bits >> shift) & 1)) >> shift;
  return std::min<std::uint32_t>(rounded, 0x3FF);
}

float Float7e3ToFloat(std::uint32_t c) { return SmallFloatToFloat(c, 7, 3); }
float Float6e4ToFloat(std::uint32_t c) { return SmallFloatToFloat(c, 6, 7); }
// The last argument must equal the decoded value of code 0x3FF, since input at or above it returns
// that code at once: 31.875 with 7 mantissa bits, and (1 + 63/64) * 2^8 = 508 with 6.
std::uint32_t FloatTo7e3(float v) { return FloatToSmallFloat(v, 7, 3, 31.875f); }
std::uint32_t FloatTo6e4(float v) { return FloatToSmallFloat(v, 6, 7, 508.0f); }

// The unsigned 11- and 10-bit floats of R11G11B10_FLOAT: 5-bit exponent, bias 15.
float PackedFloatToFloat(std::uint32_t c, int mantissaBits) {
  const std::uint32_t m = c & ((1u << mantissaBits) - 1);
  const std::uint32_t e = (c >> mantissaBits) & 0x1F;
  // Unlike the 10-bit kinds above, these reserve the highest exponent for infinity and NaN.
  if (e == 31)
    return m ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  if (e == 0) return std::ldexp(static_cast<float>(m), -14 - mantissaBits);
  return std::ldexp(1.0f + std::ldexp(static_cast<float>(m), -mantissaBits),
                    static_cast<int>(e) - 15);
}

// Mirrors PackedFloatToFloat for 6 or 5 mantissa bits. There is no sign bit, so negative values,
// negative infinity included, become 0, while NaN and positive infinity keep their own codes.
std::uint32_t FloatToPackedFloat(float v, int mantissaBits) {
  const std::uint32_t mantissaMask = (1u << mantissaBits) - 1;
  // NaN has to be tested first, because the negated comparison further down would turn it into 0.
  if (std::isnan(v)) return (0x1Fu << mantissaBits) | mantissaMask;
  if (v == std::numeric_limits<float>::infinity()) return 0x1Fu << mantissaBits;
  if (!(v > 0.0f)) return 0;
  const std::uint32_t largestCode = (0x1Eu << mantissaBits) | mantissaMask;
  // The limit is taken from the decoder so that the two cannot disagree: 65024 for 6 mantissa bits
  // and 64512 for 5. Finite input above it saturates to the largest finite code and does not
  // become infinity.
  const float largest = PackedFloatToFloat(largestCode, mantissaBits);
  if (v >= largest) return largestCode;
  if (v < std::ldexp(1.0f, -14))
    return static_cast<std::uint32_t>(RoundEven(std::ldexp(v, 14 + mantissaBits)));
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const int shift = 23 - mantissaBits;
  // 112 is 127 - 15, the distance between the two exponent biases. The rounding that follows is
  // the same ties-to-even carry as in FloatToSmallFloat.
  const std::uint32_t rebiased = bits - (112u << 23);
  const std::uint32_t rounded =
      (rebiased + ((1u << (shift - 1)) - 1) + ((bits >> shift) & 1)) >> shift;
  return std::min(rounded, largestCode);
}

// Packs three 9-bit mantissas with one 5-bit exponent chosen from the largest channel, so small
// channels beside a large one lose precision. For white at 1.0 the biased exponent is 127, the
// scale 256, each mantissa 256 and the stored exponent 16, which decodes as 256 * 2^(16 - 24) = 1.
std::uint32_t EncodeSharedExponent(const FloatPixel& p) {
  // 65408 is 511 * 2^7, the largest value the format can hold. Negative values and NaN become 0.
  const float r = Clamp(p.r, 0.0f, 65408.0f);
  const float g = Clamp(p.g, 0.0f, 65408.0f);
  const float b = Clamp(p.b, 0.0f, 65408.0f);
  // The floor of 2^-16 has biased exponent 111, so the subtraction of 111 below cannot go under
  // zero, even for a black pixel.
  const float largest = std::max(std::max(r, g), std::max(b, 1.0f / 65536.0f));
  // Adds half a step of a 9-bit mantissa, so a channel that would round to 512 raises the exponent
  // first. For 1.999, 1.999 * 256 would round to 512 and lose its top bit in the mask; the carry
  // selects scale 128 instead, giving 256.
  const std::uint32_t rounded = std::bit_cast<std::uint32_t>(largest) + 0x4000;
  const std::uint32_t biased = (rounded >> 23) & 0xFF;
  const std::uint32_t exponent = biased - 111;
  // Builds a power of two straight from its bits: the exponent field is 262 - biased, so the scale
  // is 2^(135 - biased). A biased exponent of 142, the highest after the clamp, gives 2^-7 and
  // maps 65408 to 511.
  const float scale = std::bit_cast<float>(0x83000000u - (biased << 23));
  auto mantissa = [scale](float v) {
    return static_cast<std::uint32_t>(std::round(v * scale)) & 0x1FF;
  };
  return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (exponent << 27);
}

FloatPixel DecodeSharedExponent(std::uint32_t c) {
  // The 24 is the exponent bias of 15 plus the 9 mantissa bits. The mantissas have no implied
  // leading one, so they are scaled as plain integers.
  const int e = static_cast<int>(c >> 27) - 24;
  return {std::ldexp(static_cast<float>(c & 0x1FF), e),
          std::ldexp(static_cast<float>((c >> 9) & 0x1FF), e),
          std::ldexp(static_cast<float>((c >> 18) & 0x1FF), e), 1.0f};
}

// Moves bit 9 into the sign position and lets the arithmetic shift copy it back down: 0x3FF gives
// -1 and 0x200 gives -512.
std::int32_t SignExtend10(std::uint32_t c) { return static_cast<std::int32_t>(c << 22) >> 22; }

// YUV conversions, integer arithmetic with arithmetic shifts.
struct Rgb {
  // Kept in 64 bits because the 16-bit matrices overflow 32: 132718 times a chroma offset of 32767
  // is already above four thousand million.
  std::int64_t r, g, b;
};

std::int64_t ClampInt(std::int64_t v, std::int64_t low, std::int64_t high) {
  return v < low ? low : (v > high ? high : v);
}

// The fixed-point video matrices of one bit depth, both ways.
struct YuvMatrix {
  // Coefficients are real factors times 2^shift. With shift 8, the luma factor 298 stands for
  // about 1.164.
  int shift;
  // The luma code for black, the chroma code for no colour, and the largest code of this bit
  // depth.
  std::int64_t black, middle, top;
  // The two green factors are stored as positive numbers and subtracted in YuvToRgb.
  std::int64_t luma, redFromV, greenFromV, greenFromU, blueFromU;
  std::int64_t toY[3], toU[3], toV[3];
};

// In each of the three matrices the toU and toV rows add up to zero, so any grey lands exactly on
// the middle chroma code. A changed coefficient has to be balanced within its row, or greys pick
// up a tint.
constexpr YuvMatrix kYuv8 = {8, 16, 128, 255, 298, 409, 208, 100, 516,
                             {66, 129, 25}, {-38, -74, 112}, {112, -94, -18}};
constexpr YuvMatrix kYuv10 = {16, 64, 512, 1023, 76533, 104905, 53425, 25747, 132590,
                              {16780, 32942, 6544}, {-9683, -19017, 28700}, {28700, -24033, -4667}};
constexpr YuvMatrix kYuv16 = {16, 4096, 32768, 65535, 76607, 105006, 53477, 25772, 132718,
                              {16763, 32910, 6537}, {-9674, -18998, 28672}, {28672, -24010, -4662}};

// Removes the offsets, applies the matrix, adds half a step for rounding and shifts the scale
// away. White in 8 bits, y 235 with u and v 128, gives 298 * 219 + 128 = 65390, and 65390 >> 8 =
// 255.
Rgb YuvToRgb(const YuvMatrix& m, std::int64_t y, std::int64_t u, std::int64_t v) {
  const std::int64_t c = m.luma * (y - m.black);
  const std::int64_t d = u - m.middle;
  const std::int64_t e = v - m.middle;
  const std::int64_t half = std::int64_t(1) << (m.shift - 1);
  // The clamps are needed because stored codes may lie outside the video range or combine into
  // colours RGB cannot show: y 0 with neutral chroma comes out negative.
  return {ClampInt((c + m.redFromV * e + half) >> m.shift, 0, m.top),
          ClampInt((c - m.greenFromV * e - m.greenFromU * d + half) >> m.shift, 0, m.top),
          ClampInt((c + m.blueFromU * d + half) >> m.shift, 0, m.top)};
}

Rgb Yuv8ToRgb(std::int64_t y, std::int64_t u, std::int64_t v) { return YuvToRgb(kYuv8, y, u, v); }
Rgb Yuv10ToRgb(std::int64_t y, std::int64_t u, std::int64_t v) { return YuvToRgb(kYuv10, y, u, v); }
Rgb Yuv16ToRgb(std::int64_t y, std::int64_t u, std::int64_t v) { return YuvToRgb(kYuv16, y, u, v); }

struct Yuv {
  std::int64_t y, u, v;
};

// Brings a pixel to integer codes from 0 to scale, with NaN as 0. The 8- and 10-bit callers
// truncate and the 16-bit ones round to even, so 0.5 becomes 127 for scale 255.
Rgb ScaleRgb(const FloatPixel& p, float scale, bool roundEven) {
  auto s = [&](float c) {
    const float v = Clamp(c, 0.0f, 1.0f) * scale;
    return static_cast<std::int64_t>(roundEven ? RoundEven(v) : v);
  };
  return {s(p.r), s(p.g), s(p.b)};
}

// Expects codes from 0 to m.top, as ScaleRgb makes them. Only the upper end is capped, because
// with such input no row falls below zero: the lowest 8-bit u is 128 - 112 = 16. White has luma
// (220 * 255 + 128 >> 8) + 16 = 235.
Yuv RgbToYuv(const YuvMatrix& m, const Rgb& c) {
  const std::int64_t half = std::int64_t(1) << (m.shift - 1);
  auto row = [&](const std::int64_t (&k)[3], std::int64_t offset) {
    return std::min<std::int64_t>(((k[0] * c.r + k[1] * c.g + k[2] * c.b + half) >> m.shift) + offset, m.top);
  };
  return {row(m.toY, m.black), row(m.toU, m.middle), row(m.toV, m.middle)};
}

Yuv RgbToYuv8(const Rgb& c) { return RgbToYuv(kYuv8, c); }
Yuv RgbToYuv10(const Rgb& c) { return RgbToYuv(kYuv10, c); }
Yuv RgbToYuv16(const Rgb& c) { return RgbToYuv(kYuv16, c); }

// Runs decode(bytes) once per element of one pixel.
template <std::size_t Element, typename Decode>
bool DecodeEach(FloatPixel* pixels, std::size_t capacity, const std::uint8_t* source,
                std::size_t sourceBytes, Decode decode) {
  // Fails only when not even one whole element is present. Otherwise the shorter of the two
  // buffers sets the count, trailing bytes are ignored and pixels past the count keep their old
  // contents, without the caller being told how many were written.
  if (sourceBytes < Element) return false;
  const std::size_t count = std::min(capacity, sourceBytes / Element);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = decode(source + i * Element);
  return true;
}

// Runs decode(bytes, first, second) once per element of two pixels.
template <std::size_t Element, typename Decode>
bool DecodePairs(FloatPixel* pixels, std::size_t capacity, const std::uint8_t* source,
                 std::size_t sourceBytes, Decode decode) {
  if (sourceBytes < Element) return false;
  const std::size_t elements = sourceBytes / Element;
  std::size_t out = 0;
  for (std::size_t i = 0; i < elements && out < capacity; ++i) {
    FloatPixel first;
    FloatPixel second;
    decode(source + i * Element, first, second);
    pixels[out++] = first;
    // With an odd capacity the second pixel of the last element is dropped, since storing it would
    // write past the end of pixels.
    if (out < capacity) pixels[out++] = second;
  }
  return true;
}

// The counterpart of DecodeEach, with the same rule: a target too short for one element fails,
// while a count of zero succeeds and writes nothing.
template <std::size_t Element, typename Encode>
bool EncodeEach(std::uint8_t* target, std::size_t targetBytes, const FloatPixel* pixels,
                std::size_t count, Encode encode) {
  if (targetBytes < Element) return false;
  const std::size_t n = std::min(count, targetBytes / Element);
  for (std::size_t i = 0; i < n; ++i) encode(target + i * Element, pixels[i]);
  return true;
}

// encode(bytes, first, second) with second null when the row ends after the first pixel.
template <std::size_t Element, typename Encode>
bool EncodePairs(std::uint8_t* target, std::size_t targetBytes, const FloatPixel* pixels,
                 std::size_t count, Encode encode) {
  if (targetBytes < Element) return false;
  // Rounds the pixel count up, so the last pixel of an odd row still gets an element: 5 pixels
  // need 3.
  const std::size_t elements = std::min((count + 1) / 2, targetBytes / Element);
  for (std::size_t i = 0; i < elements; ++i) {
    const std::size_t first = i * 2;
    encode(target + i * Element, pixels[first], first + 1 < count ? &pixels[first + 1] : nullptr);
  }
  return true;
}

// Kind and Bits are template arguments, so just one branch is compiled into each instance. The
// last branch takes the kind left over, signed integers.
template <ChannelKind Kind, int Bits>
float DecodeChannel(const std::uint8_t* p, bool lowestIsMinusOne) {
  if constexpr (Kind == ChannelKind::Float) {
    if constexpr (Bits == 32) return Load<float>(p);
    else return HalfToFloat(Load<std::uint16_t>(p));
  } else if constexpr (Kind == ChannelKind::Unorm) {
    if constexpr (Bits == 8) return p[0] * Inv255;
    else return Load<std::uint16_t>(p) * Inv65535;
  } else if constexpr (Kind == ChannelKind::Snorm) {
    float v;
    if constexpr (Bits == 8) v = std::int8_t(p[0]) * Inv127;
    else v = Load<std::int16_t>(p) * Inv32767;
    // Two's complement has one more negative code than positive: -128 / 127 is about -1.008.
    // Layouts with the flag set fold that code onto -1, the others keep the excess.
    return lowestIsMinusOne ? std::max(v, -1.0f) : v;
  } else if constexpr (Kind == ChannelKind::Uint) {
    if constexpr (Bits == 8) return float(p[0]);
    else if constexpr (Bits == 16) return float(Load<std::uint16_t>(p));
    else return UnsignedToFloat(Load<std::uint32_t>(p));
  } else {
    if constexpr (Bits == 8) return float(std::int8_t(p[0]));
    else if constexpr (Bits == 16) return float(Load<std::int16_t>(p));
    else return static_cast<float>(Load<std::int32_t>(p));
  }
}

// Input must already be within the range of T. For 2.5, HalfUp gives 3 and NearestEven gives 2.
// Every other mode ends in truncation, including any mode that EncodeChannel did not handle
// itself.
template <typename T>
T Rounded(float scaled, ChannelRounding rounding) {
  if (rounding == ChannelRounding::HalfUp) return static_cast<T>(scaled + 0.5f);
  if (rounding == ChannelRounding::NearestEven) return static_cast<T>(RoundEven(scaled));
  return static_cast<T>(scaled);
}

// index is the stored channel's place in the pixel, which the scaled-shift rounding needs.
template <ChannelKind Kind, int Bits>
void EncodeChannel(std::uint8_t* p, float x, ChannelRounding rounding, int index) {
  // 32-bit floats are stored untouched, NaN and infinity included, whereas halves are limited to
  // the finite range.
  if constexpr (Kind == ChannelKind::Float) {
    if constexpr (Bits == 32) Store(p, x);
    else Store(p, FloatToHalfClamped(x));
  } else if constexpr (Bits == 32) {
    // 32-bit integers ignore the rounding mode: they are truncated towards zero and saturate at
    // the ends.
    if constexpr (Kind == ChannelKind::Uint) Store(p, FloatToUint32(x));
    else Store(p, FloatToInt32(x));
  } else if constexpr (Kind == ChannelKind::Unorm || Kind == ChannelKind::Uint) {
    using T = std::conditional_t<Bits == 8, std::uint8_t, std::uint16_t>;
    constexpr float high = Bits == 8 ? 255.0f : 65535.0f;
    // EncodeUnorm8 does its own clamping and scaling to 255, so it must be given the raw value and
    // not the scaled one.
    if (rounding == ChannelRounding::Biased) {
      Store(p, T(EncodeUnorm8(x)));
      return;
    }
    // Clamping comes before the integer conversion because converting an out-of-range float is
    // undefined. Normalised channels are scaled to the full code range, while integer channels
    // keep their value and are only limited.
    const float scaled = Kind == ChannelKind::Unorm ? Clamp(x, 0.0f, 1.0f) * high : Clamp(x, 0.0f, high);
    Store(p, Rounded<T>(scaled, rounding));
  } else {
    using T = std::conditional_t<Bits == 8, std::int8_t, std::int16_t>;
    constexpr float high = Bits == 8 ? 127.0f : 32767.0f;
    // Scales the channel as if it already sat at its byte position in a 32-bit word, then shifts
    // it down. The shift rounds towards minus infinity, but at index 0 the cast truncates towards
    // zero: -0.5 normalised gives -63 in the first channel and -64 in the second.
    if (rounding == ChannelRounding::ScaledShift) {
      const float factor = static_cast<float>(1u << (8 * index));
      const float scaled = Kind == ChannelKind::Snorm ? Clamp(x, -1.0f, 1.0f) * (127.0f * factor)
                                                       : Clamp(x, -127.0f, 127.0f) * factor;
      p[0] = std::uint8_t(static_cast<std::int32_t>(scaled) >> (8 * index));
      return;
    }
    // The lower limit is -high, so the most negative code, such as -128, is not written on this
    // path.
    const float scaled = Kind == ChannelKind::Snorm ? Clamp(x, -1.0f, 1.0f) * high : Clamp(x, -high, high);
    Store(p, Rounded<T>(scaled, rounding));
  }
}

// One pixel, its channels unrolled at compile time.
template <ChannelLayout Layout, std::size_t... K>
FloatPixel DecodePixel(const std::uint8_t* p, std::index_sequence<K...>) {
  // Defaults for channels the format does not store: colour 0 and alpha 1. Layout.order then says
  // which of the four each stored position fills.
  float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  ((c[Layout.order[K]] = DecodeChannel<Layout.kind, Layout.bits>(p + K * (Layout.bits / 8), Layout.lowestIsMinusOne)),
   ...);
  return FloatPixel{c[0], c[1], c[2], c[3]};
}

// Walks the channels in stored order and uses Layout.order to pick the value for each, the reverse
// of DecodePixel. Passing K as the index gives EncodeChannel the byte position that ScaledShift
// needs.
template <ChannelLayout Layout, std::size_t... K>
void EncodePixel(std::uint8_t* p, const FloatPixel& v, std::index_sequence<K...>) {
  const float c[4] = {v.r, v.g, v.b, v.a};
  (EncodeChannel<Layout.kind, Layout.bits>(p + K * (Layout.bits / 8), c[Layout.order[K]], Layout.rounding, K), ...);
  // Fills the bytes after the last stored channel with ones, so they have a defined value. With
  // three 8-bit channels in a 4-byte pixel, byte 3 becomes 0xFF.
  for (int b = Layout.count * (Layout.bits / 8); b < Layout.bytes; ++b) p[b] = 0xFF;
}

// One instance exists per layout, which makes the pixel size and channel positions compile-time
// constants in the loop. Bounds follow the same rule as DecodeEach.
template <ChannelLayout Layout>
bool DecodeChannels(FloatPixel* pixels, std::size_t capacity, const std::uint8_t* source, std::size_t sourceBytes) {
  if (sourceBytes < Layout.bytes) return false;
  const std::size_t n = std::min(capacity, sourceBytes / Layout.bytes);
  for (std::size_t i = 0; i < n; ++i)
    pixels[i] = DecodePixel<Layout>(source + i * Layout.bytes, std::make_index_sequence<Layout.count>());
  return true;
}

template <ChannelLayout Layout>
bool EncodeChannels(std::uint8_t* target, std::size_t targetBytes, const FloatPixel* pixels, std::size_t count) {
  if (targetBytes < Layout.bytes) return false;
  const std::size_t n = std::min(count, targetBytes / Layout.bytes);
  for (std::size_t i = 0; i < n; ++i)
    EncodePixel<Layout>(target + i * Layout.bytes, pixels[i], std::make_index_sequence<Layout.count>());
  return true;
}

using ChannelDecoder = bool (*)(FloatPixel*, std::size_t, const std::uint8_t*, std::size_t);
using ChannelEncoder = bool (*)(std::uint8_t*, std::size_t, const FloatPixel*, std::size_t);

template <std::size_t... I>
constexpr std::array<ChannelDecoder, sizeof...(I)> MakeDecoders(std::index_sequence<I...>) {
  return {&DecodeChannels<kChannelLayouts[I]>...};
}

template <std::size_t... I>
constexpr std::array<ChannelEncoder, sizeof...(I)> MakeEncoders(std::index_sequence<I...>) {
  return {&EncodeChannels<kChannelLayouts[I]>...};
}

// Derived from the table's size, so a layout added to kChannelLayouts gets its decoder and encoder
// without further changes here.
constexpr auto kLayoutIndices = std::make_index_sequence<std::size(kChannelLayouts)>();
constexpr auto kChannelDecoders = MakeDecoders(kLayoutIndices);
constexpr auto kChannelEncoders = MakeEncoders(kLayoutIndices);

// Takes the place of the absent second pixel when a row of odd length is encoded to YUY2, Y210 or
// Y216.
constexpr FloatPixel Black = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

float HalfToFloat(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1F;
  const std::uint32_t mantissa = half & 0x3FF;
  // Infinity has mantissa zero and NaN a non-zero one. Shifting by 13, the difference between 23
  // and 10 mantissa bits, keeps that distinction.
  if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
  if (exponent == 0) {
    // Denormal halves are plain multiples of 2^-24. The sign is applied afterwards, so negative
    // zero is kept.
    const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    return sign ? -magnitude : magnitude;
  }
  // 112 is the difference between the exponent biases 127 and 15. For 0x3C00 the exponent becomes
  // 15 + 112 = 127, which is 1.0.
  return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

std::uint16_t FloatToHalf(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
  const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  // With the sign removed, the bit patterns of floats sort by size and NaN lies above infinity, so
  // integer comparisons are enough. Every NaN becomes the same code apart from its sign.
  if (magnitude > 0x7F800000u) return sign | 0x7FFF;
  // There is no rounding back at the top: even 65505 becomes infinity. Callers wanting the largest
  // finite value go through FloatToHalfClamped.
  if (magnitude > 0x477FE000u) return sign | 0x7C00;  // above 65504
  if (magnitude < 0x38800000u) {                      // below 2^-14: denormal
    // One denormal step becomes 1.0 after scaling. Rounding up to 1024 gives 0x400, the smallest
    // normal half, so the boundary needs no extra case.
    const float scaled = std::ldexp(std::bit_cast<float>(magnitude), 24);
    return sign | static_cast<std::uint16_t>(RoundEven(scaled));
  }
  // Rebiases the exponent by 112 and rounds ties to even through the carry. For 1.0, 0x3F800000 -
  // 0x38000000 = 0x07800000, and shifted by 13 this is 0x3C00.
  const std::uint32_t rounded = (magnitude - 0x38000000u + 0xFFF + ((magnitude >> 13) & 1)) >> 13;
  return sign | static_cast<std::uint16_t>(rounded);
}

// Returns false for a null pointer, a format with no decoder, or a row shorter than one element.
// Missing channels read as 0 and missing alpha as 1.
bool DecodeRow(FloatPixel* pixels, std::size_t capacity, const void* sourceRow,
               std::size_t sourceBytes, DXGI_FORMAT format) {
  if (!pixels || !sourceRow) return false;
  const auto* s = static_cast<const std::uint8_t*>(sourceRow);
  // The pixel layout itself: partial pixels are copied too.
  if (format == DXGI_FORMAT_R32G32B32A32_FLOAT) {
    // Unlike the element loops, this path also succeeds when sourceBytes is 0, and a short row may
    // leave the last pixel only partly overwritten.
    std::memcpy(pixels, s, std::min(capacity * sizeof(FloatPixel), sourceBytes));
    return true;
  }
  // The pointer difference is the layout's index, so FindChannelLayout has to return a pointer
  // into kChannelLayouts itself, not to a copy.
  if (const ChannelLayout* layout = FindChannelLayout(format))
    return kChannelDecoders[layout - kChannelLayouts](pixels, capacity, s, sourceBytes);
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R10G10B10A2_UNORM:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        return FloatPixel{(c & 0x3FF) * Inv1023, ((c >> 10) & 0x3FF) * Inv1023,
                          ((c >> 20) & 0x3FF) * Inv1023, (c >> 30) * Inv3};
      });
    case DXGI_FORMAT_R10G10B10A2_UINT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        return FloatPixel{float(c & 0x3FF), float((c >> 10) & 0x3FF), float((c >> 20) & 0x3FF),
                          float(c >> 30)};
      });
    case DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        // Code 384 stands for 0 and 510 codes make one unit, which leaves room on both sides: code
        // 0 is about -0.753, code 894 is 1.0 and code 1023 about 1.253.
        auto x = [](std::uint32_t v) { return (float(v) - 384.0f) * Inv510; };
        return FloatPixel{x(c & 0x3FF), x((c >> 10) & 0x3FF), x((c >> 20) & 0x3FF),
                          (c >> 30) * Inv3};
      });
    case DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        // Code -512 would give slightly less than -1, so it is folded onto the same value as -511.
        auto n = [](std::uint32_t v) { return std::max(SignExtend10(v) * Inv511, -1.0f); };
        return FloatPixel{n(c & 0x3FF), n((c >> 10) & 0x3FF), n((c >> 20) & 0x3FF),
                          (c >> 30) * Inv3};
      });
    case DXGI_FORMAT_R10G10B10_7E3_A2_FLOAT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        return FloatPixel{Float7e3ToFloat(c & 0x3FF), Float7e3ToFloat((c >> 10) & 0x3FF),
                          Float7e3ToFloat((c >> 20) & 0x3FF), (c >> 30) * Inv3};
      });
    case DXGI_FORMAT_R10G10B10_6E4_A2_FLOAT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        return FloatPixel{Float6e4ToFloat(c & 0x3FF), Float6e4ToFloat((c >> 10) & 0x3FF),
                          Float6e4ToFloat((c >> 20) & 0x3FF), (c >> 30) * Inv3};
      });
    case DXGI_FORMAT_R11G11B10_FLOAT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        // Red and green are 11-bit floats with 6 mantissa bits. Blue has only 10 bits with 5 of
        // mantissa, and sits at the top, so the shift needs no mask.
        return FloatPixel{PackedFloatToFloat(c & 0x7FF, 6),
                          PackedFloatToFloat((c >> 11) & 0x7FF, 6), PackedFloatToFloat(c >> 22, 5),
                          1.0f};
      });
    case DXGI_FORMAT_R9G9B9E5_SHAREDEXP:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return DecodeSharedExponent(Load<std::uint32_t>(p));
      });
    case DXGI_FORMAT_B5G6R5_UNORM:
      return DecodeEach<2>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint16_t>(p);
        return FloatPixel{(c >> 11) * Inv31, ((c >> 5) & 0x3F) * Inv63, (c & 0x1F) * Inv31, 1.0f};
      });
    case DXGI_FORMAT_B5G5R5A1_UNORM:
      return DecodeEach<2>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint16_t>(p);
        return FloatPixel{((c >> 10) & 0x1F) * Inv31, ((c >> 5) & 0x1F) * Inv31, (c & 0x1F) * Inv31,
                          (c & 0x8000) ? 1.0f : 0.0f};
      });
    case DXGI_FORMAT_B4G4R4A4_UNORM:
      return DecodeEach<2>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint16_t>(p);
        return FloatPixel{((c >> 8) & 0xF) * Inv15, ((c >> 4) & 0xF) * Inv15, (c & 0xF) * Inv15,
                          (c >> 12) * Inv15};
      });
    case DXGI_FORMAT_R4G4_UNORM:
      return DecodeEach<1>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return FloatPixel{(p[0] & 0xF) * Inv15, (p[0] >> 4) * Inv15, 0.0f, 1.0f};
      });
    case DXGI_FORMAT_R1_UNORM: {
      if (sourceBytes < 1) return false;
      std::size_t out = 0;
      // One byte holds eight pixels, which the element helpers cannot express. The highest bit is
      // the leftmost pixel, and the capacity test in both loops lets a row end in the middle of a
      // byte.
      for (std::size_t i = 0; i < sourceBytes && out < capacity; ++i)
        for (int bit = 7; bit >= 0 && out < capacity; --bit)
          pixels[out++] = FloatPixel{((s[i] >> bit) & 1) ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f};
      return true;
    }
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
      return DecodeEach<8>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        // Depth goes to red and stencil to green. Stencil is kept as its integer code from 0 to
        // 255 and is not scaled to 1.
        return FloatPixel{Load<float>(p), float(p[4]), 0.0f, 1.0f};
      });
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
      return DecodeEach<8>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return FloatPixel{Load<float>(p), 0.0f, 0.0f, 1.0f};
      });
    case DXGI_FORMAT_X32_TYPELESS_G8X24_UINT:
      return DecodeEach<8>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return FloatPixel{0.0f, float(p[4]), 0.0f, 1.0f};
      });
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        return FloatPixel{(c & 0xFFFFFF) * Inv16777215, float(c >> 24), 0.0f, 1.0f};
      });
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return FloatPixel{(Load<std::uint32_t>(p) & 0xFFFFFF) * Inv16777215, 0.0f, 0.0f, 1.0f};
      });
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        return FloatPixel{0.0f, float(p[3]), 0.0f, 1.0f};
      });
    case DXGI_FORMAT_R8G8_B8G8_UNORM:
      return DecodePairs<4>(pixels, capacity, s, sourceBytes,
                            [](const std::uint8_t* p, FloatPixel& first, FloatPixel& second) {
                              // Both pixels share one red and one blue and differ only in green.
                              first = {p[0] * Inv255, p[1] * Inv255, p[2] * Inv255, 1.0f};
                              second = {p[0] * Inv255, p[3] * Inv255, p[2] * Inv255, 1.0f};
                            });
    case DXGI_FORMAT_G8R8_G8B8_UNORM:
      return DecodePairs<4>(pixels, capacity, s, sourceBytes,
                            [](const std::uint8_t* p, FloatPixel& first, FloatPixel& second) {
                              first = {p[1] * Inv255, p[0] * Inv255, p[3] * Inv255, 1.0f};
                              second = {p[1] * Inv255, p[2] * Inv255, p[3] * Inv255, 1.0f};
                            });
    case DXGI_FORMAT_AYUV:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        // The bytes are stored as v, u, y, alpha, so the arguments run backwards to suit the y, u,
        // v order of Yuv8ToRgb.
        const Rgb c = Yuv8ToRgb(p[2], p[1], p[0]);
        return FloatPixel{c.r * Inv255, c.g * Inv255, c.b * Inv255, p[3] * Inv255};
      });
    case DXGI_FORMAT_Y410:
      return DecodeEach<4>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const std::uint32_t v = Load<std::uint32_t>(p);
        const Rgb c = Yuv10ToRgb((v >> 10) & 0x3FF, v & 0x3FF, (v >> 20) & 0x3FF);
        return FloatPixel{c.r * Inv1023, c.g * Inv1023, c.b * Inv1023, (v >> 30) * Inv3};
      });
    case DXGI_FORMAT_Y416:
      return DecodeEach<8>(pixels, capacity, s, sourceBytes, [](const std::uint8_t* p) {
        const Rgb c = Yuv16ToRgb(Load<std::uint16_t>(p + 2), Load<std::uint16_t>(p),
                                 Load<std::uint16_t>(p + 4));
        return FloatPixel{c.r * Inv65535, c.g * Inv65535, c.b * Inv65535,
                          Load<std::uint16_t>(p + 6) * Inv65535};
      });
    case DXGI_FORMAT_YUY2:
      return DecodePairs<4>(pixels, capacity, s, sourceBytes,
                            [](const std::uint8_t* p, FloatPixel& first, FloatPixel& second) {
                              // The bytes are first luma, u, second luma, v: each pixel has its
                              // own luma, and the chroma pair serves both.
                              const Rgb a = Yuv8ToRgb(p[0], p[1], p[3]);
                              const Rgb b = Yuv8ToRgb(p[2], p[1], p[3]);
                              first = {a.r * Inv255, a.g * Inv255, a.b * Inv255, 1.0f};
                              second = {b.r * Inv255, b.g * Inv255, b.b * Inv255, 1.0f};
                            });
    case DXGI_FORMAT_Y210:
      return DecodePairs<8>(pixels, capacity, s, sourceBytes,
                            [](const std::uint8_t* p, FloatPixel& first, FloatPixel& second) {
                              // The 10-bit codes sit in the upper bits of 16-bit words, hence the
                              // shift by 6. The argument is a byte offset, not a word index.
                              auto w = [p](int i) { return Load<std::uint16_t>(p + i) >> 6; };
                              const Rgb a = Yuv10ToRgb(w(0), w(2), w(6));
                              const Rgb b = Yuv10ToRgb(w(4), w(2), w(6));
                              first = {a.r * Inv1023, a.g * Inv1023, a.b * Inv1023, 1.0f};
                              second = {b.r * Inv1023, b.g * Inv1023, b.b * Inv1023, 1.0f};
                            });
    case DXGI_FORMAT_Y216:
      return DecodePairs<8>(pixels, capacity, s, sourceBytes,
                            [](const std::uint8_t* p, FloatPixel& first, FloatPixel& second) {
                              auto w = [p](int i) { return Load<std::uint16_t>(p + i); };
                              const Rgb a = Yuv16ToRgb(w(0), w(2), w(6));
                              const Rgb b = Yuv16ToRgb(w(4), w(2), w(6));
                              first = {a.r * Inv65535, a.g * Inv65535, a.b * Inv65535, 1.0f};
                              second = {b.r * Inv65535, b.g * Inv65535, b.b * Inv65535, 1.0f};
                            });
    default:
      return false;
  }
}

// The counterpart of DecodeRow, with false for null pointers, unknown formats and targets shorter
// than one element. Of all the formats in the switch, only B5G5R5A1 uses threshold.
bool EncodeRow(void* targetRow, std::size_t targetBytes, DXGI_FORMAT format,
               const FloatPixel* pixels, std::size_t count, float threshold) {
  if (!targetRow || !pixels) return false;
  auto* t = static_cast<std::uint8_t*>(targetRow);
  if (const ChannelLayout* layout = FindChannelLayout(format))
    return kChannelEncoders[layout - kChannelLayouts](t, targetBytes, pixels, count);
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R10G10B10A2_UNORM:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        // Truncates, so 0.5 becomes 511 of 1023. Clamping each field first keeps it within its
        // bits, and so out of its neighbours when they are combined.
        auto c = [](float x, float scale) {
          return static_cast<std::uint32_t>(Clamp(x, 0.0f, 1.0f) * scale);
        };
        Store(p, c(v.r, 1023.0f) | (c(v.g, 1023.0f) << 10) | (c(v.b, 1023.0f) << 20) |
                     (c(v.a, 3.0f) << 30));
      });
    case DXGI_FORMAT_R10G10B10A2_UINT:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        auto c = [](float x, float high) {
          return static_cast<std::uint32_t>(Clamp(x, 0.0f, high));
        };
        Store(p, c(v.r, 1023.0f) | (c(v.g, 1023.0f) << 10) | (c(v.b, 1023.0f) << 20) |
                     (c(v.a, 3.0f) << 30));
      });
    case DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        auto c = [](float x) {
          // The clamp comes after the bias because the valid input range is wider than 0 to 1,
          // about -0.753 to 1.253.
          return static_cast<std::uint32_t>(Clamp(x * 510.0f + 384.0f, 0.0f, 1023.0f));
        };
        const auto a = static_cast<std::uint32_t>(Clamp(v.a * 3.0f, 0.0f, 3.0f));
        Store(p, c(v.r) | (c(v.g) << 10) | (c(v.b) << 20) | (a << 30));
      });
    case DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        // Each factor is the field's largest code moved to its bit position, such as 511 * 2^10
        // for green, and the shift brings it back. Red is rounded to nearest, while green and blue
        // are floored by the shift: 0.5 gives 256 in red but 255 in green. The mask cuts the sign
        // bits of negative codes down to ten.
        auto c = [](float x, float factor, float clampLow, int shift, std::uint32_t mask) {
          const float scaled = RoundEven(Clamp(x, clampLow, 1.0f) * factor);
          return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled) >> shift) & mask;
        };
        Store(p, c(v.r, 511.0f, -1.0f, 0, 0x3FF) | (c(v.g, 523264.0f, -1.0f, 10, 0x3FF) << 10) |
                     (c(v.b, 535822336.0f, -1.0f, 20, 0x3FF) << 20) |
                     (c(v.a, 1610612736.0f, 0.0f, 29, 0x3) << 30));
      });
    case DXGI_FORMAT_R10G10B10_7E3_A2_FLOAT:
    case DXGI_FORMAT_R10G10B10_6E4_A2_FLOAT: {
      const bool e3 = format == DXGI_FORMAT_R10G10B10_7E3_A2_FLOAT;
      return EncodeEach<4>(
          t, targetBytes, pixels, count, [e3](std::uint8_t* p, const FloatPixel& v) {
            auto c = [e3](float x) {
              return e3 ? FloatTo7e3(Clamp(x, 0.0f, 31.875f)) : FloatTo6e4(Clamp(x, 0.0f, 508.0f));
            };
            const auto a = static_cast<std::uint32_t>(Clamp(v.a, 0.0f, 1.0f) * 3.0f);
            Store(p, c(v.r) | (c(v.g) << 10) | (c(v.b) << 20) | (a << 30));
          });
    }
    case DXGI_FORMAT_R11G11B10_FLOAT:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        // No clamp is needed, as FloatToPackedFloat deals with negative, oversized, infinite and
        // NaN input itself.
        Store(p, FloatToPackedFloat(v.r, 6) | (FloatToPackedFloat(v.g, 6) << 11) |
                     (FloatToPackedFloat(v.b, 5) << 22));
      });
    case DXGI_FORMAT_R9G9B9E5_SHAREDEXP:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        Store(p, EncodeSharedExponent(v));
      });
    case DXGI_FORMAT_B5G6R5_UNORM:
      return EncodeEach<2>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        auto c = [](float x, float high) {
          // Rounds to the nearest code first and clamps after, so NaN still ends as 0 before the
          // cast. For 0.5, 15.5 becomes 16 in the 5-bit fields and 31.5 becomes 32 in green.
          return static_cast<std::uint32_t>(Clamp(RoundEven(x * high), 0.0f, high));
        };
        Store(p, std::uint16_t(c(v.b, 31.0f) | (c(v.g, 63.0f) << 5) | (c(v.r, 31.0f) << 11)));
      });
    case DXGI_FORMAT_B5G5R5A1_UNORM:
      return EncodeEach<2>(
          t, targetBytes, pixels, count, [threshold](std::uint8_t* p, const FloatPixel& v) {
            auto c = [](float x) {
              return static_cast<std::uint32_t>(Clamp(RoundEven(x * 31.0f), 0.0f, 31.0f));
            };
            // The comparison is strict: alpha equal to threshold is stored as transparent, and so
            // is NaN.
            const std::uint32_t a = v.a > threshold ? 0x8000u : 0u;
            Store(p, std::uint16_t(c(v.b) | (c(v.g) << 5) | (c(v.r) << 10) | a));
          });
    case DXGI_FORMAT_B4G4R4A4_UNORM:
      return EncodeEach<2>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        auto c = [](float x) {
          return static_cast<std::uint32_t>(Clamp(RoundEven(x * 15.0f), 0.0f, 15.0f));
        };
        Store(p, std::uint16_t(c(v.b) | (c(v.g) << 4) | (c(v.r) << 8) | (c(v.a) << 12)));
      });
    case DXGI_FORMAT_R4G4_UNORM:
      return EncodeEach<1>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        auto c = [](float x) {
          return static_cast<std::uint32_t>(Clamp(RoundEven(x * 15.0f), 0.0f, 15.0f));
        };
        p[0] = std::uint8_t(c(v.r) | (c(v.g) << 4));
      });
    case DXGI_FORMAT_R1_UNORM: {
      if (targetBytes < 1) return false;
      // Covers the whole target and not just count pixels. Bits past the last pixel are cleared,
      // and a pixel is set when red is above 0.25.
      for (std::size_t i = 0; i < targetBytes; ++i) {
        std::uint8_t byte = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
          const std::size_t pixel = i * 8 + bit;
          if (pixel < count && pixels[pixel].r > 0.25f) byte |= std::uint8_t(0x80 >> bit);
        }
        t[i] = byte;
      }
      return true;
    }
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
      return EncodeEach<8>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        Store(p, v.r);
        p[4] = std::uint8_t(Clamp(v.g, 0.0f, 255.0f));
        p[5] = p[6] = p[7] = 0;
      });
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        // A float holds 24 significant bits, so 16777215 is exact and depth 1.0 reaches the full
        // code 0xFFFFFF without touching the stencil byte.
        const auto depth = static_cast<std::uint32_t>(Clamp(v.r, 0.0f, 1.0f) * 16777215.0f);
        const auto stencil = static_cast<std::uint32_t>(Clamp(v.g, 0.0f, 255.0f));
        Store(p, depth | (stencil << 24));
      });
    case DXGI_FORMAT_R8G8_B8G8_UNORM:
    case DXGI_FORMAT_G8R8_G8B8_UNORM: {
      const bool rgbg = format == DXGI_FORMAT_R8G8_B8G8_UNORM;
      return EncodePairs<4>(t, targetBytes, pixels, count,
                            [rgbg](std::uint8_t* p, const FloatPixel& a, const FloatPixel* b) {
                              const std::uint8_t r = std::uint8_t(EncodeUnorm8(a.r));
                              const std::uint8_t g0 = std::uint8_t(EncodeUnorm8(a.g));
                              const std::uint8_t bl = std::uint8_t(EncodeUnorm8(a.b));
                              // Red and blue are taken from the first pixel alone, not averaged,
                              // so the second adds only its green. A missing second pixel leaves
                              // that green at 0.
                              const std::uint8_t g1 = b ? std::uint8_t(EncodeUnorm8(b->g)) : 0;
                              if (rgbg) {
                                p[0] = r, p[1] = g0, p[2] = bl, p[3] = g1;
                              } else {
                                p[0] = g0, p[1] = r, p[2] = g1, p[3] = bl;
                              }
                            });
    }
    case DXGI_FORMAT_AYUV:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        const Yuv c = RgbToYuv8(ScaleRgb(v, 255.0f, false));
        p[0] = std::uint8_t(c.v);
        p[1] = std::uint8_t(c.u);
        p[2] = std::uint8_t(c.y);
        p[3] = std::uint8_t(Clamp(v.a, 0.0f, 1.0f) * 255.0f);
      });
    case DXGI_FORMAT_Y410:
      return EncodeEach<4>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        const Yuv c = RgbToYuv10(ScaleRgb(v, 1023.0f, false));
        const auto a = static_cast<std::uint32_t>(Clamp(v.a, 0.0f, 1.0f) * 3.0f);
        // No masks are needed: RgbToYuv caps each code at 1023, so the fields cannot run into each
        // other.
        Store(p, std::uint32_t(c.u) | (std::uint32_t(c.y) << 10) | (std::uint32_t(c.v) << 20) |
                     (a << 30));
      });
    case DXGI_FORMAT_Y416:
      return EncodeEach<8>(t, targetBytes, pixels, count, [](std::uint8_t* p, const FloatPixel& v) {
        const Yuv c = RgbToYuv16(ScaleRgb(v, 65535.0f, true));
        Store(p, std::uint16_t(c.u));
        Store(p + 2, std::uint16_t(c.y));
        Store(p + 4, std::uint16_t(c.v));
        Store(p + 6, std::uint16_t(RoundEven(Clamp(v.a, 0.0f, 1.0f) * 65535.0f)));
      });
    case DXGI_FORMAT_YUY2:
      return EncodePairs<4>(t, targetBytes, pixels, count,
                            [](std::uint8_t* p, const FloatPixel& a, const FloatPixel* b) {
                              const Yuv c0 = RgbToYuv8(ScaleRgb(a, 255.0f, false));
                              const Yuv c1 = RgbToYuv8(ScaleRgb(b ? *b : Black, 255.0f, false));
                              p[0] = std::uint8_t(c0.y);
                              // The pair shares the mean of its chroma, rounded down. At the end
                              // of an odd row the partner is black with neutral chroma 128, so a
                              // lone red pixel with v 240 stores (240 + 128) >> 1 = 184.
                              p[1] = std::uint8_t((c0.u + c1.u) >> 1);
                              p[2] = std::uint8_t(c1.y);
                              p[3] = std::uint8_t((c0.v + c1.v) >> 1);
                            });
    case DXGI_FORMAT_Y210:
    case DXGI_FORMAT_Y216: {
      const bool ten = format == DXGI_FORMAT_Y210;
      return EncodePairs<8>(t, targetBytes, pixels, count,
                            [ten](std::uint8_t* p, const FloatPixel& a, const FloatPixel* b) {
                              const FloatPixel& second = b ? *b : Black;
                              const Yuv c0 = ten ? RgbToYuv10(ScaleRgb(a, 1023.0f, false))
                                                 : RgbToYuv16(ScaleRgb(a, 65535.0f, true));
                              const Yuv c1 = ten ? RgbToYuv10(ScaleRgb(second, 1023.0f, false))
                                                 : RgbToYuv16(ScaleRgb(second, 65535.0f, true));
                              // Moves 10-bit codes to the top of their 16-bit words, as DecodeRow
                              // expects. The largest, 1023 << 6 = 65472, still fits.
                              const int shift = ten ? 6 : 0;
                              Store(p, std::uint16_t(c0.y << shift));
                              Store(p + 2, std::uint16_t(((c0.u + c1.u) >> 1) << shift));
                              Store(p + 4, std::uint16_t(c1.y << shift));
                              Store(p + 6, std::uint16_t(((c0.v + c1.v) >> 1) << shift));
                            });
    }
    default:
      return false;
  }
}

void CopyRow(void* targetRow, std::size_t targetBytes, const void* sourceRow,
             std::size_t sourceBytes, DXGI_FORMAT format, std::uint32_t flags) {
  if (!targetRow || !sourceRow) return;
  auto* t = static_cast<std::uint8_t*>(targetRow);
  const std::size_t size = std::min(targetBytes, sourceBytes);
  auto copy = [&] {
    // Nothing is copied when source and target are the same row, which allows patching in place.
    // memmove also permits rows that partly overlap.
    if (t != sourceRow) std::memmove(t, sourceRow, size);
  };
  // Copies whole elements, then makes each one's alpha opaque; rows too short for one
  // element are left alone.
  auto patch = [&](std::size_t element, auto setAlpha) {
    if (size < element) return;
    copy();
    // The bound leaves a trailing partial element copied but unpatched, so nothing is written past
    // size.
    for (std::size_t offset = 0; offset + element <= size; offset += element) setAlpha(t + offset);
  };
  // Without the flag the format does not matter and the bytes pass through as they are, even for
  // formats unknown here.
  if (!(flags & RowOpaqueAlpha)) {
    copy();
    return;
  }
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_UINT:
      patch(16, [](std::uint8_t* p) { Store<std::uint32_t>(p + 12, 0xFFFFFFFFu); });
      break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      patch(16, [](std::uint8_t* p) { Store(p + 12, 1.0f); });
      break;
    case DXGI_FORMAT_R32G32B32A32_SINT:
      // Opaque means the largest positive value for signed integers; all ones would be -1.
      patch(16, [](std::uint8_t* p) { Store<std::uint32_t>(p + 12, 0x7FFFFFFFu); });
      break;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
      // 0x3C00 is 1.0 as a half.
      patch(8, [](std::uint8_t* p) { Store<std::uint16_t>(p + 6, 0x3C00); });
      break;
    case DXGI_FORMAT_R16G16B16A16_SNORM:
    case DXGI_FORMAT_R16G16B16A16_SINT:
      patch(8, [](std::uint8_t* p) { Store<std::uint16_t>(p + 6, 0x7FFF); });
      break;
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
    case DXGI_FORMAT_R16G16B16A16_UINT:
    case DXGI_FORMAT_Y416:
      patch(8, [](std::uint8_t* p) { Store<std::uint16_t>(p + 6, 0xFFFF); });
      break;
    case DXGI_FORMAT_R10G10B10A2_TYPELESS:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UINT:
    case DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM:
    case DXGI_FORMAT_Y410:
    case DXGI_FORMAT_R10G10B10_7E3_A2_FLOAT:
    case DXGI_FORMAT_R10G10B10_6E4_A2_FLOAT:
    case DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM:
      // Alpha is the top two bits in all of these formats, so setting both gives 3, the full
      // value, and leaves the colour bits alone.
      patch(4, [](std::uint8_t* p) { Store(p, Load<std::uint32_t>(p) | 0xC0000000u); });
      break;
    case DXGI_FORMAT_R8G8B8A8_SNORM:
    case DXGI_FORMAT_R8G8B8A8_SINT:
      patch(4, [](std::uint8_t* p) { p[3] = 0x7F; });
      break;
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_R8G8B8A8_UINT:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_AYUV:
      patch(4, [](std::uint8_t* p) { p[3] = 0xFF; });
      break;
    case DXGI_FORMAT_A8_UNORM:
      patch(1, [](std::uint8_t* p) { p[0] = 0xFF; });
      break;
    case DXGI_FORMAT_B5G5R5A1_UNORM:
      patch(2, [](std::uint8_t* p) { Store(p, std::uint16_t(Load<std::uint16_t>(p) | 0x8000)); });
      break;
    case DXGI_FORMAT_B4G4R4A4_UNORM:
      patch(2, [](std::uint8_t* p) { Store(p, std::uint16_t(Load<std::uint16_t>(p) | 0xF000)); });
      break;
    default:
      copy();
      break;
  }
}

// Copies the row first and then swaps within the target, so it works in place as well as between
// two buffers. Formats without a case are simply copied, and a trailing group of fewer than 4
// bytes stays unswapped.
void SwapRowRedBlue(void* targetRow, std::size_t targetBytes, const void* sourceRow,
                    std::size_t sourceBytes, DXGI_FORMAT format, std::uint32_t flags) {
  if (!targetRow || !sourceRow) return;
  auto* t = static_cast<std::uint8_t*>(targetRow);
  const std::size_t size = std::min(targetBytes, sourceBytes);
  if (t != sourceRow) std::memmove(t, sourceRow, size);
  const bool opaque = (flags & RowOpaqueAlpha) != 0;
  const bool legacy = (flags & RowLegacyOrder) != 0;
  auto each = [&](auto swap) {
    for (std::size_t offset = 0; offset + 4 <= size; offset += 4) swap(t + offset);
  };
  switch (static_cast<unsigned>(format)) {
    case DXGI_FORMAT_R10G10B10A2_TYPELESS:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UINT:
    case DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM:
    case DXGI_FORMAT_R10G10B10_SNORM_A2_UNORM:
      // For these formats the swap is done only on request through RowLegacyOrder. Without it the
      // row remains a plain copy, and RowOpaqueAlpha has no effect either.
      if (!legacy) break;
      each([opaque](std::uint8_t* p) {
        const std::uint32_t c = Load<std::uint32_t>(p);
        const std::uint32_t alpha = opaque ? 0xC0000000u : (c & 0xC0000000u);
        // The lowest ten bits move to bit 20, bits 20 to 29 move down, and the mask 0xFFC00 keeps
        // green where it is.
        Store(p, ((c & 0x3FF) << 20) | (c & 0xFFC00) | ((c >> 20) & 0x3FF) | alpha);
      });
      break;
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
      each([opaque](std::uint8_t* p) {
        // Swapping the outer colour bytes is its own inverse, so the same step serves both RGBA to
        // BGRA and back.
        std::swap(p[0], p[2]);
        if (opaque) p[3] = 0xFF;
      });
      break;
    case DXGI_FORMAT_YUY2:
      if (!legacy) break;
      each([](std::uint8_t* p) {
        // Exchanges luma and chroma in each 16-bit half, turning the order Y U Y V into U Y V Y.
        // The format has no alpha, so opaque plays no part.
        std::swap(p[0], p[1]);
        std::swap(p[2], p[3]);
      });
      break;
    default:
      break;
  }
}

bool ExpandRow(void* targetRow, std::size_t targetBytes, DXGI_FORMAT targetFormat,
               const void* sourceRow, std::size_t sourceBytes, DXGI_FORMAT sourceFormat,
               std::uint32_t flags) {
  // Only the plain R8G8B8A8_UNORM target is accepted; its sRGB variant is refused.
  if (!targetRow || !sourceRow || targetFormat != DXGI_FORMAT_R8G8B8A8_UNORM) return false;
  if (sourceFormat != DXGI_FORMAT_B5G6R5_UNORM && sourceFormat != DXGI_FORMAT_B5G5R5A1_UNORM &&
      sourceFormat != DXGI_FORMAT_B4G4R4A4_UNORM)
    return false;
  if (sourceBytes < 2 || targetBytes < 4) return false;
  auto* t = static_cast<std::uint8_t*>(targetRow);
  const auto* s = static_cast<const std::uint8_t*>(sourceRow);
  const bool opaque = (flags & RowOpaqueAlpha) != 0;
  // Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 |
  // 7 = 255 and 16 becomes 128 | 4 = 132. A shift alone would stop at 248.
  auto widen5 = [](std::uint32_t c) { return std::uint8_t((c << 3) | (c >> 2)); };
  auto widen6 = [](std::uint32_t c) { return std::uint8_t((c << 2) | (c >> 4)); };
  // 17 times a 4-bit value repeats it in both halves of the byte, so 15 gives 255.
  auto widen4 = [](std::uint32_t c) { return std::uint8_t(c * 17); };
  // The target needs twice as many bytes as the source, and the shorter side sets the count.
  // Target bytes beyond the last whole pixel are not touched.
  const std::size_t count = std::min(sourceBytes / 2, targetBytes / 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = Load<std::uint16_t>(s + i * 2);
    std::uint8_t* p = t + i * 4;
    switch (sourceFormat) {
      case DXGI_FORMAT_B5G6R5_UNORM:
        p[0] = widen5(c >> 11), p[1] = widen6((c >> 5) & 0x3F), p[2] = widen5(c & 0x1F);
        p[3] = 0xFF;
        break;
      case DXGI_FORMAT_B5G5R5A1_UNORM:
        p[0] = widen5((c >> 10) & 0x1F), p[1] = widen5((c >> 5) & 0x1F), p[2] = widen5(c & 0x1F);
        p[3] = ((c & 0x8000) || opaque) ? 0xFF : 0;
        break;
      // Only B4G4R4A4 can arrive here, because the check at the top has turned away every other
      // source format.
      default:
        p[0] = widen4((c >> 8) & 0xF), p[1] = widen4((c >> 4) & 0xF), p[2] = widen4(c & 0xF);
        p[3] = opaque ? 0xFF : widen4(c >> 12);
        break;
    }
  }
  return true;
}

}  // namespace QEL
