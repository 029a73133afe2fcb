/*
 * Checks the conversion of single pixel rows between stored bytes and FloatPixel values. EncodeRow
 * and DecodeRow are first run as a pair over a large table of formats, then separately against
 * exact bit patterns and decoded values, since a round trip alone would miss an error that both
 * directions share. Further tests pin the behaviour for short buffers, odd pixel counts and
 * formats that are refused. The rest cover the half float conversions and the functions that work
 * on stored rows directly: CopyRow, SwapRowRedBlue and ExpandRow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ScanLine.h"

namespace QEL {
namespace {

// Lets the tables give formats as plain numbers, among them 150, which EncodeRow is expected to
// refuse.
DXGI_FORMAT F(unsigned value) { return static_cast<DXGI_FORMAT>(value); }

// Reads four bytes in the byte order of the host; the expected words in the tables assume
// little-endian. The copy avoids an unaligned read, and p must have four readable bytes.
std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The index matches the bit position in the channel masks: 0 is red and 3 is alpha. Any index
// other than 0, 1 or 2 gives alpha.
float Get(const FloatPixel& p, int c) { return c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a; }

// Every format the row codecs store: a row of values of the format's kind is encoded, decoded
// and encoded again; the stored bytes must not change and the values must come back within the
// format's precision.
TEST(ScanLine, EveryStorableFormatRoundTrips) {
  // The kind selects the test values, so that each format gets values it can represent.
  enum Kind { Unorm, Snorm, Uint, Sint, Float, Grey, Pair, Depth };
  struct Case {
    unsigned format;
    Kind kind;
    std::uint32_t channels;  // bit per stored channel: 1 red, 2 green, 4 blue, 8 alpha
    float tolerance;
    float scale;  // integer kinds: the largest value used
  };
  // The tolerances follow the step size of the format. Five-bit channels step by 1/31, and half of
  // that, 0.016, fits under 2e-2. Formats that truncate can lose a whole step, so R8_UNORM (61)
  // needs 4e-3 for 1/255, while R8G8_UNORM (49), which rounds, gets by with 3e-3.
  const Case cases[] = {
      {2, Float, 15, 0, 0},         {3, Uint, 15, 0, 4e9f},       {4, Sint, 15, 0, 2e9f},
      {6, Float, 7, 0, 0},          {7, Uint, 7, 0, 4e9f},        {8, Sint, 7, 0, 2e9f},
      {10, Float, 15, 1e-3f, 0},    {11, Unorm, 15, 1e-4f, 0},    {12, Uint, 15, 0, 65535},
      {13, Snorm, 15, 1e-4f, 0},    {14, Sint, 15, 0, 32767},     {16, Float, 3, 0, 0},
      {17, Uint, 3, 0, 4e9f},       {18, Sint, 3, 0, 2e9f},       {20, Depth, 3, 0, 0},
      {24, Unorm, 15, 1e-3f, 0}, {25, Uint, 7, 0, 1023},       {26, Float, 7, 2e-2f, 0},
      {28, Unorm, 15, 3e-3f, 0},    {29, Unorm, 15, 3e-3f, 0},    {30, Uint, 15, 0, 255},
      {31, Snorm, 15, 1e-2f, 0},    {32, Sint, 15, 0, 127},       {34, Float, 3, 1e-3f, 0},
      {35, Unorm, 3, 1e-4f, 0},     {36, Uint, 3, 0, 65535},      {37, Snorm, 3, 1e-4f, 0},
      {38, Sint, 3, 0, 32767},      {40, Float, 1, 0, 0},         {41, Float, 1, 0, 0},
      {42, Uint, 1, 0, 4e9f},       {43, Sint, 1, 0, 2e9f},       {45, Depth, 3, 1e-6f, 0},
      {49, Unorm, 3, 3e-3f, 0},     {50, Uint, 3, 0, 255},        {51, Snorm, 3, 1e-2f, 0},
      {52, Sint, 3, 0, 127},        {54, Float, 1, 1e-3f, 0},     {55, Unorm, 1, 1e-4f, 0},
      {56, Unorm, 1, 1e-4f, 0},     {57, Uint, 1, 0, 65535},      {58, Snorm, 1, 1e-4f, 0},
      {59, Sint, 1, 0, 32767},      {61, Unorm, 1, 4e-3f, 0},     {62, Uint, 1, 0, 255},
      {63, Snorm, 1, 1e-2f, 0},     {64, Sint, 1, 0, 127},        {65, Unorm, 8, 4e-3f, 0},
      {67, Float, 7, 1e-2f, 0},     {68, Pair, 7, 3e-3f, 0},      {69, Pair, 7, 3e-3f, 0},
      {85, Unorm, 7, 2e-2f, 0},     {86, Unorm, 7, 2e-2f, 0},     {87, Unorm, 15, 3e-3f, 0},
      {88, Unorm, 7, 3e-3f, 0},     {89, Unorm, 15, 2e-3f, 0}, {91, Unorm, 15, 3e-3f, 0},
      {93, Unorm, 7, 3e-3f, 0},     {100, Grey, 15, 8e-3f, 0},    {101, Grey, 7, 2e-3f, 0},
      {102, Grey, 15, 2e-3f, 0},    {107, Grey, 7, 8e-3f, 0},     {108, Grey, 7, 2e-3f, 0},
      {109, Grey, 7, 2e-3f, 0},     {115, Unorm, 15, 4e-2f, 0},   {116, Float, 7, 2e-2f, 0},
      {117, Float, 7, 2e-2f, 0},    {189, Snorm, 7, 3e-3f, 0},    {190, Unorm, 3, 4e-2f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    const DXGI_FORMAT format = F(c.format);
    std::vector<FloatPixel> values;
    switch (c.kind) {
      case Unorm:
        // Alpha is 0 or 1 throughout, so that even a one-bit alpha field returns it exactly.
        values = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.25f, 0.5f, 0.75f, 1}, {0.6f, 0.3f, 0.1f, 0}};
        break;
      case Snorm:
        values = {{-1, -1, -1, 0}, {1, 1, 1, 1}, {-0.5f, 0.25f, -0.75f, 1}, {0.6f, -0.3f, 0.1f, 0}};
        break;
      case Uint:
        // Alpha stays between 0 and 3 because it must fit the two-bit field of format 25.
        values = {{0, 0, 0, 0}, {c.scale, c.scale, c.scale, 3}, {1, 2, 3, 2}, {100, 7, 50, 1}};
        break;
      case Sint:
        // The negative extreme is -scale, not one below it: R8G8B8A8_SINT clamps at -127.
        values = {{0, 0, 0, 0}, {c.scale, -c.scale, c.scale, 3}, {-1, 2, -3, 2}, {100, -7, 50, -1}};
        break;
      case Float:
        // No value is negative, because packed float formats such as R11G11B10 turn negatives into
        // 0.
        values = {{0, 0, 0, 1}, {1, 2, 4, 1}, {0.5f, 0.25f, 0.125f, 1}, {3, 1.5f, 0.75f, 1}};
        break;
      case Grey:
        // Equal red, green and blue give neutral chroma, so pixels that share chroma in a YUV pair
        // lose nothing by it.
        values = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}};
        break;
      case Pair:
        // These formats store one red and one blue for two pixels. Both pixels of a pair therefore
        // agree in red and blue and differ in green.
        values = {{0.2f, 0.1f, 0.8f, 1}, {0.2f, 0.9f, 0.8f, 1}, {1, 0.3f, 0, 1}, {1, 0.7f, 0, 1}};
        break;
      case Depth:
        // Red carries the depth and green the stencil value, which must fit into eight bits.
        values = {{0, 0, 0, 1}, {1, 255, 0, 1}, {0.5f, 7, 0, 1}, {0.25f, 100, 0, 1}};
        break;
    }
    std::size_t bytes = 0, slice = 0;
    ASSERT_TRUE(GetRowAndSlicePitch(format, values.size(), 1, bytes, slice, 0));
    // The two rows start with different filler, so a byte that EncodeRow failed to write would
    // make them unequal in the comparison below.
    std::vector<std::uint8_t> first(bytes, 0xCD), second(bytes, 0xAB);
    ASSERT_TRUE(EncodeRow(first.data(), bytes, format, values.data(), values.size(), 0.5f));
    std::vector<FloatPixel> decoded(values.size());
    ASSERT_TRUE(DecodeRow(decoded.data(), decoded.size(), first.data(), bytes, format));
    ASSERT_TRUE(EncodeRow(second.data(), bytes, format, decoded.data(), decoded.size(), 0.5f));
    // The integer YUV matrices of the two directions are not exact inverses.
    if (c.kind != Grey) {
      EXPECT_EQ(first, second);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
      for (int ch = 0; ch < 4; ++ch)
        if (c.channels & (1u << ch)) {
          const float want = Get(values[i], ch);
          // Float formats have a relative precision, so their tolerance scales with the value,
          // with a floor of 1e-6 for zero. The other kinds use a fixed tolerance plus a little for
          // float rounding of large integers: at 4e9 neighbouring floats are 256 apart and the
          // allowance is 400.
          const float tolerance = c.kind == Float ? std::max(c.tolerance * std::fabs(want), 1e-6f)
                                                  : c.tolerance + std::fabs(want) * 1e-7f;
          EXPECT_NEAR(Get(decoded[i], ch), want, tolerance) << "pixel " << i << " channel " << ch;
        }
  }
}

TEST(ScanLine, QuantisationOfSingleValues) {
  struct Case {
    const char* what;
    unsigned format;
    FloatPixel value;
    float threshold;
    std::uint32_t expected;  // the first stored element, little-endian
    // Limits the comparison to the bits the case is about.
    std::uint32_t mask;
  };
  // Scaling 0.5 by 255 gives 127.5, stored as 128 or 127 depending on the format. For
  // R8G8B8A8_SNORM, -0.5 gives -63.5: red becomes -63 (0xC1) and green -64 (0xC0). In R9G9B9E5 the
  // value is mantissa * 2^(exponent - 24), so 1.5 is 384 * 2^-8 and 65408 is 511 * 2^7. Half
  // floats clamp 70000 to 65504 (0x7BFF) instead of going to infinity.
  const Case cases[] = {
      {"R8G8B8A8_UNORM 0.5 rounds half up", 28, {0.5f, 0, 0, 0}, 0, 128, 0xFF},
      {"R8_UNORM 0.5 truncates", 61, {0.5f, 0, 0, 0}, 0, 127, 0xFF},
      {"R8G8_UNORM 0.5 rounds half up", 49, {0.5f, 0.5f, 0, 0}, 0, 0x8080, 0xFFFF},
      {"R10G10B10A2_UNORM 0.5 truncates", 24, {0.5f, 0, 0, 0}, 0, 511, 0x3FF},
      {"R8G8B8A8_SINT -200 clamps to -127", 32, {-200, 0, 0, 0}, 0, 0x81, 0xFF},
      {"R8G8B8A8_SNORM -0.5: red toward zero", 31, {-0.5f, -0.5f, 0, 0}, 0, 0xC0C1, 0xFFFF},
      {"B8G8R8X8 writes an X byte of 255", 88, {0, 0, 0, 0}, 0, 0xFF000000u, 0xFF000000u},
      {"B5G5R5A1 alpha 0.5 at threshold 0.5", 86, {0, 0, 0, 0.5f}, 0.5f, 0, 0x8000},
      {"B5G5R5A1 alpha 0.51 at threshold 0.5", 86, {0, 0, 0, 0.51f}, 0.5f, 0x8000, 0x8000},
      {"R16G16B16A16_FLOAT 70000", 10, {70000, -70000, 0, 0}, 0, 0xFBFF7BFFu, 0xFFFFFFFFu},
      {"116 40.0 clamps to 31.875", 116, {40, 0, 0, 0}, 0, 0x3FF, 0x3FF},
      {"117 600 clamps to 508", 117, {600, 0, 0, 0}, 0, 0x3FF, 0x3FF},
      {"R11G11B10 -1 gives 0", 26, {-1, 0, 0, 0}, 0, 0, 0x7FF},
      {"R11G11B10 100000 gives the largest",
       26,
       {100000, 100000, 100000, 0},
       0,
       0x7BF | (0x7BFu << 11) | (0x3DFu << 22),
       0xFFFFFFFFu},
      {"R9G9B9E5 (1.5, 0, 0)", 67, {1.5f, 0, 0, 0}, 0, (16u << 27) | 384, 0xFFFFFFFFu},
      {"R9G9B9E5 (65408, 0, 0)", 67, {65408, 0, 0, 0}, 0, (31u << 27) | 511, 0xFFFFFFFFu},
      {"R9G9B9E5 zero", 67, {0, 0, 0, 0}, 0, 0, 0xFFFFFFFFu},
      {"R16_SNORM -1", 58, {-1, 0, 0, 0}, 0, 0x8001, 0xFFFF},
      {"R32_UINT above range", 42, {5e9f, 0, 0, 0}, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"R32_SINT below range", 43, {-5e9f, 0, 0, 0}, 0, 0x80000000u, 0xFFFFFFFFu},
      {"D24S8 depth and stencil", 45, {1, 300, 0, 0}, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"189 -1 in 10-bit two's complement", 189, {-1, 0, 0, 0}, 0, 0x201, 0x3FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed and longer than a word, so Word reads defined bytes even when the format stores one
    // or two.
    std::uint8_t row[8] = {};
    ASSERT_TRUE(EncodeRow(row, sizeof row, F(c.format), &c.value, 1, c.threshold));
    EXPECT_EQ(Word(row) & c.mask, c.expected);
  }
}

TEST(ScanLine, DecodingOfSingleValues) {
  struct Case {
    const char* what;
    unsigned format;
    std::uint32_t stored;
    FloatPixel expected;
  };
  // Missing alpha decodes as 1 and missing colour as 0. The most negative SNORM value is clamped
  // to -1 in the two- and four-channel 8-bit formats, but gives -128 / 127 in R8_SNORM. The XR
  // format decodes (v - 384) / 510, so 894 is 1 and 0 is -384 / 510. In 0x07FFFFFF the low 24 bits
  // are a depth of 1 and the top byte is stencil 7. In 0xF3 the low nibble is red, 3 / 15 = 0.2.
  const Case cases[] = {
      {"R8G8_SNORM -128 is exactly -1", 51, 0x80, {-1.0f, 0, 0, 1}},
      {"R8_SNORM -128 has no lower limit", 63, 0x80, {-128.0f / 127.0f, 0, 0, 1}},
      {"R8G8B8A8_SNORM -128 clamps", 31, 0x7F7F7F80u, {-1.0f, 1, 1, 1}},
      {"R16_SNORM -32768", 58, 0x8000, {-32768.0f / 32767.0f, 0, 0, 1}},
      {"A8_UNORM keeps colour black", 65, 0xFF, {0, 0, 0, 1}},
      {"B8G8R8X8 ignores X", 88, 0x00FF0000u, {1, 0, 0, 1}},
      {"B5G6R5 pure green", 85, 0x07E0, {0, 1, 0, 1}},
      {"R9G9B9E5 back to 1.5", 67, (16u << 27) | 384, {1.5f, 0, 0, 1}},
      {"R11G11B10 infinity", 26, 0x7C0, {INFINITY, 0, 0, 1}},
      {"XR bias 384 is zero", 89, 384 | (894u << 10) | (3u << 30), {0, 1, -384.0f / 510.0f, 1}},
      {"D24S8", 45, 0x07FFFFFF, {1, 7, 0, 1}},
      {"R24 of D24S8", 46, 0x07FFFFFF, {1, 0, 0, 1}},
      {"stencil of D24S8", 47, 0x07FFFFFF, {0, 7, 0, 1}},
      {"7e3 smallest denormal", 116, 1, {1.0f / 512, 0, 0, 0}},
      {"R4G4", 190, 0xF3, {0.2f, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t row[8] = {};
    std::memcpy(row, &c.stored, 4);
    FloatPixel p{};
    ASSERT_TRUE(DecodeRow(&p, 1, row, 8, F(c.format)));
    // Compares within a few float steps, and infinity counts as equal to infinity.
    EXPECT_FLOAT_EQ(p.r, c.expected.r);
    EXPECT_FLOAT_EQ(p.g, c.expected.g);
    EXPECT_FLOAT_EQ(p.b, c.expected.b);
    EXPECT_FLOAT_EQ(p.a, c.expected.a);
  }
}

TEST(ScanLine, DepthViewsDecodeButDoNotEncode) {
  std::uint8_t row[8] = {};
  const float depth = 0.75f;
  std::memcpy(row, &depth, 4);
  // The stencil byte follows directly after the four bytes of depth.
  row[4] = 9;
  FloatPixel p{};
  ASSERT_TRUE(DecodeRow(&p, 1, row, 8, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS));
  EXPECT_EQ(p.r, 0.75f);
  ASSERT_TRUE(DecodeRow(&p, 1, row, 8, DXGI_FORMAT_X32_TYPELESS_G8X24_UINT));
  EXPECT_EQ(p.g, 9.0f);
  // Formats that expose one part of a depth-stencil element, 32-bit (21, 22) and 24-bit (46, 47),
  // are refused as encoding targets.
  for (unsigned format : {21u, 22u, 46u, 47u})
    EXPECT_FALSE(EncodeRow(row, 8, F(format), &p, 1, 0)) << format;
}

TEST(ScanLine, OneBitRows) {
  FloatPixel pixels[10];
  // Even pixels sit exactly at 0.25 and odd ones just above it: 0.25 must give a 0 bit and 0.26 a
  // 1 bit.
  for (int i = 0; i < 10; ++i) pixels[i] = {i % 2 ? 0.26f : 0.25f, 0, 0, 1};
  // All bits start set, so those the encoder has to clear are noticed.
  std::uint8_t row[3] = {0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(EncodeRow(row, 3, DXGI_FORMAT_R1_UNORM, pixels, 10, 0));
  // The first pixel is the highest bit: 0, 1, 0, 1 and so on reads 01010101, or 0x55. Pixels 8 and
  // 9 give 01 at the top of the next byte, 0x40.
  EXPECT_EQ(row[0], 0x55);
  EXPECT_EQ(row[1], 0x40);
  EXPECT_EQ(row[2], 0x00) << "bits past the last pixel are clear";
  FloatPixel decoded[12];
  ASSERT_TRUE(DecodeRow(decoded, 12, row, 3, DXGI_FORMAT_R1_UNORM));
  EXPECT_EQ(decoded[1].r, 1.0f);
  EXPECT_EQ(decoded[2].r, 0.0f);
  EXPECT_EQ(decoded[11].a, 1.0f);
}

TEST(ScanLine, PackedPairsAndYuv) {
  const FloatPixel black = {0, 0, 0, 1};
  std::uint8_t row[4] = {};
  ASSERT_TRUE(EncodeRow(row, 4, DXGI_FORMAT_YUY2, &black, 1, 0));
  // A single pixel still fills a whole four-byte pair: both luma bytes hold 16, the black level,
  // and both chroma bytes the neutral 128.
  EXPECT_EQ(Word(row), 16u | (128u << 8) | (16u << 16) | (128u << 24));
  const std::uint8_t white[4] = {235, 128, 235, 128};
  FloatPixel pair[2];
  ASSERT_TRUE(DecodeRow(pair, 2, white, 4, DXGI_FORMAT_YUY2));
  for (const FloatPixel& p : pair) {
    EXPECT_EQ(p.r, 1.0f);
    EXPECT_EQ(p.g, 1.0f);
    EXPECT_EQ(p.b, 1.0f);
  }
  // Three pixels make one full pair and one unfinished pair. Green is 0.2 * 255 = 51 and 0.6 * 255
  // = 153 in the first.
  const FloatPixel pixels[3] = {{1, 0.2f, 1, 1}, {0, 0.6f, 0, 1}, {0.5f, 1, 0.5f, 1}};
  std::uint8_t rgbg[8] = {};
  ASSERT_TRUE(EncodeRow(rgbg, 8, DXGI_FORMAT_R8G8_B8G8_UNORM, pixels, 3, 0));
  EXPECT_EQ(rgbg[0], 255) << "red of the pair's first pixel";
  EXPECT_EQ(rgbg[1], 51);
  EXPECT_EQ(rgbg[3], 153);
  EXPECT_EQ(rgbg[7], 0) << "the second green of an unfinished pair";
  // A stored pair holds two pixels, but the target has room for one; decoding must stop there and
  // still succeed.
  FloatPixel one;
  ASSERT_TRUE(DecodeRow(&one, 1, rgbg, 8, DXGI_FORMAT_R8G8_B8G8_UNORM)) << "capacity of one pixel";
}

TEST(ScanLine, BufferLimitsAndUnknownFormats) {
  FloatPixel pixels[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  std::uint8_t row[16];
  std::memset(row, 0x11, sizeof row);
  // Three bytes cannot hold one four-byte pixel, which is a failure rather than an empty success.
  EXPECT_FALSE(EncodeRow(row, 3, DXGI_FORMAT_R8G8B8A8_UNORM, pixels, 4, 0));
  EXPECT_EQ(row[0], 0x11) << "a refused row is left untouched";
  EXPECT_FALSE(EncodeRow(row, 0, DXGI_FORMAT_R8_UNORM, pixels, 4, 0));
  EXPECT_FALSE(DecodeRow(pixels, 4, row, 0, DXGI_FORMAT_R8_UNORM));
  // Unlike R8_UNORM above, this format reports success for an empty row, so callers cannot rely on
  // false for zero bytes.
  EXPECT_TRUE(DecodeRow(pixels, 4, row, 0, DXGI_FORMAT_R32G32B32A32_FLOAT));
  EXPECT_EQ(pixels[0].r, 1.0f) << "nothing copied from 0 bytes";
  EXPECT_FALSE(DecodeRow(pixels, 4, row, 16, DXGI_FORMAT_BC1_UNORM));
  EXPECT_FALSE(EncodeRow(row, 16, DXGI_FORMAT_R8G8B8A8_TYPELESS, pixels, 4, 0));
  EXPECT_FALSE(EncodeRow(row, 16, F(150), pixels, 4, 0));
  // Room for part of the row is enough: six bytes take one pixel of the four, and the call
  // succeeds.
  ASSERT_TRUE(EncodeRow(row, 6, DXGI_FORMAT_R8G8B8A8_UNORM, pixels, 4, 0));
  EXPECT_EQ(row[4], 0x11) << "only whole pixels are written";
  // The row has bytes for a fourth pixel, and they are not zero, so a 0 that survives here proves
  // it was not decoded.
  pixels[3] = {0, 0, 0, 0};
  ASSERT_TRUE(DecodeRow(pixels, 3, row, 16, DXGI_FORMAT_R8G8B8A8_UNORM));
  EXPECT_EQ(pixels[3].r, 0.0f) << "decoding stops at the capacity";
}

TEST(ScanLine, HalfFloats) {
  struct Case {
    float value;
    std::uint16_t half;
  };
  // 65504 is the largest finite half, and anything above it becomes infinity here, even 65505.
  // 5.96e-8 is 2^-24, the smallest denormal, and 6.10e-5 is 2^-14, the smallest normal value.
  // 1.00048828 is 1 + 2^-11, halfway between 0x3C00 and 0x3C01.
  const Case cases[] = {
      {1.0f, 0x3C00},       {-2.0f, 0xC000},       {65504.0f, 0x7BFF},      {65505.0f, 0x7C00},
      {0.0f, 0x0000},       {-0.0f, 0x8000},       {5.9604645e-8f, 0x0001}, {6.1035156e-5f, 0x0400},
      {1.0009766f, 0x3C01}, {1.00048828f, 0x3C00},  // a tie rounds to even
      {INFINITY, 0x7C00},   {-INFINITY, 0xFC00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    // These two inputs are not representable as halves, so they come back as infinity and 1.
    if (c.value != 65505.0f && c.value != 1.00048828f) {
      EXPECT_EQ(HalfToFloat(c.half), c.value);
    }
  }
  // The sign bit of a NaN is masked out, as it carries no meaning here.
  EXPECT_EQ(FloatToHalf(NAN) & 0x7FFF, 0x7FFF);
  EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
  // The largest denormal: 1023 steps of 2^-24.
  EXPECT_EQ(HalfToFloat(0x03FF), 1023.0f / 16777216.0f);
}

TEST(ScanLine, CopyRowForcesOpaqueAlpha) {
  struct Case {
    unsigned format;
    std::size_t element;
    std::size_t offset;  // of the alpha bytes in the element
    std::vector<std::uint8_t> alpha;
  };
  const float one = 1.0f;
  std::vector<std::uint8_t> oneBytes(4);
  std::memcpy(oneBytes.data(), &one, 4);
  // Opaque means the pattern for 1, or the largest integer, in the format at hand: 0x3C00 for half
  // floats, 0x7FFF for 16-bit SNORM. Where alpha shares its byte with colour, the expected byte
  // shows just the alpha bits set, such as 0xC0 for two bits and 0x80 for one.
  const Case cases[] = {
      {2, 16, 12, oneBytes},
      {3, 16, 12, {0xFF, 0xFF, 0xFF, 0xFF}},
      {4, 16, 12, {0xFF, 0xFF, 0xFF, 0x7F}},
      {10, 8, 6, {0x00, 0x3C}},
      {13, 8, 6, {0xFF, 0x7F}},
      {11, 8, 6, {0xFF, 0xFF}},
      {24, 4, 3, {0xC0}},
      {31, 4, 3, {0x7F}},
      {87, 4, 3, {0xFF}},
      {86, 2, 1, {0x80}},
      {115, 2, 1, {0xF0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    // The zero source keeps colour bits out of shared alpha bytes, and the 0x55 in the target
    // shows whether colour was written at all. Two elements check that the step from one to the
    // next is right.
    std::vector<std::uint8_t> source(c.element * 2, 0), target(c.element * 2, 0x55);
    CopyRow(target.data(), target.size(), source.data(), source.size(), F(c.format),
            RowOpaqueAlpha);
    for (std::size_t e = 0; e < 2; ++e)
      for (std::size_t i = 0; i < c.alpha.size(); ++i)
        EXPECT_EQ(target[e * c.element + c.offset + i], c.alpha[i]);
    EXPECT_EQ(target[0], 0) << "colour is copied";
  }
  std::uint8_t a8[3] = {1, 2, 3};
  // Source and target are the same buffer, so the call must work in place.
  CopyRow(a8, 3, a8, 3, DXGI_FORMAT_A8_UNORM, RowOpaqueAlpha);
  EXPECT_EQ(a8[2], 0xFF);
  std::uint8_t plain[4] = {1, 2, 3, 4};
  std::uint8_t copied[2] = {};
  CopyRow(copied, 2, plain, 4, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
  EXPECT_EQ(copied[1], 2) << "the smaller buffer decides";
  std::uint8_t untouched[3] = {9, 9, 9};
  // Forcing alpha works on whole elements, so three bytes get nothing, whereas the plain copy
  // above filled a buffer of two bytes.
  CopyRow(untouched, 3, plain, 4, DXGI_FORMAT_R8G8B8A8_UNORM, RowOpaqueAlpha);
  EXPECT_EQ(untouched[0], 9) << "no whole element, nothing written";
}

TEST(ScanLine, SwapRowRedBlue) {
  // Red is full, green 0x155, blue 0 and alpha 1, so after a swap red should turn up at bit 20.
  std::uint32_t packed = 0x3FFu | (0x155u << 10) | (1u << 30);
  SwapRowRedBlue(&packed, 4, &packed, 4, DXGI_FORMAT_R10G10B10A2_UNORM, 0);
  EXPECT_EQ(packed, 0x3FFu | (0x155u << 10) | (1u << 30)) << "10:10:10:2 only with the legacy flag";
  SwapRowRedBlue(&packed, 4, &packed, 4, DXGI_FORMAT_R10G10B10A2_UNORM,
                 RowLegacyOrder | RowOpaqueAlpha);
  EXPECT_EQ(packed, (0x3FFu << 20) | (0x155u << 10) | (3u << 30));
  std::uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapRowRedBlue(bgra, 8, bgra, 8, DXGI_FORMAT_B8G8R8A8_UNORM, RowOpaqueAlpha);
  const std::uint8_t swapped[8] = {3, 2, 1, 0xFF, 7, 6, 5, 0xFF};
  EXPECT_EQ(std::memcmp(bgra, swapped, 8), 0);
  std::uint8_t uyvy[4] = {1, 2, 3, 4};
  // For YUY2 the legacy flag swaps the two bytes of each 16-bit half, which turns UYVY order into
  // YUY2 order.
  SwapRowRedBlue(uyvy, 4, uyvy, 4, DXGI_FORMAT_YUY2, RowLegacyOrder);
  const std::uint8_t yuy2[4] = {2, 1, 4, 3};
  EXPECT_EQ(std::memcmp(uyvy, yuy2, 4), 0);
}

TEST(ScanLine, ExpandRowWidensSixteenBitPixels) {
  struct Case {
    unsigned source;
    std::uint16_t pixel;
    std::uint32_t flags;
    std::uint32_t expected;  // R, G, B, A bytes as a little-endian word
  };
  // Narrow channels widen by repeating their top bits, so that full stays full: in 0x8010 red and
  // blue are 16, binary 10000, which becomes 10000100 or 0x84. A four-bit 5 becomes 0x55. Without
  // the opaque flag, a clear alpha bit in format 86 stays 0.
  const Case cases[] = {
      {85, 0x07E0, 0, 0xFF00FF00u},
      {85, 0xFFFF, 0, 0xFFFFFFFFu},
      {85, 0x8010, 0, 0xFF840084u},
      {86, 0x7C00, 0, 0x000000FFu},
      {86, 0x7C00, RowOpaqueAlpha, 0xFF0000FFu},
      {115, 0x5F00, 0, 0x550000FFu},
      {115, 0x5F00, RowOpaqueAlpha, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    std::uint8_t target[4] = {};
    ASSERT_TRUE(
        ExpandRow(target, 4, DXGI_FORMAT_R8G8B8A8_UNORM, &c.pixel, 2, F(c.source), c.flags));
    EXPECT_EQ(Word(target), c.expected) << c.source << " " << c.pixel;
  }
  std::uint8_t target[4] = {};
  const std::uint16_t pixel = 0;
  // Four refusals follow: a target other than R8G8B8A8_UNORM, a 16-bit source that is not a packed
  // colour format, a target too short for one pixel, and a source too short for one.
  EXPECT_FALSE(
      ExpandRow(target, 4, DXGI_FORMAT_B8G8R8A8_UNORM, &pixel, 2, DXGI_FORMAT_B5G6R5_UNORM, 0));
  EXPECT_FALSE(
      ExpandRow(target, 4, DXGI_FORMAT_R8G8B8A8_UNORM, &pixel, 2, DXGI_FORMAT_R8G8_UNORM, 0));
  EXPECT_FALSE(
      ExpandRow(target, 3, DXGI_FORMAT_R8G8B8A8_UNORM, &pixel, 2, DXGI_FORMAT_B5G6R5_UNORM, 0));
  EXPECT_FALSE(
      ExpandRow(target, 4, DXGI_FORMAT_R8G8B8A8_UNORM, &pixel, 1, DXGI_FORMAT_B5G6R5_UNORM, 0));
}

}  // namespace
}  // namespace QEL
