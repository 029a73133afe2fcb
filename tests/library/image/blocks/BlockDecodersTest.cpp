#include "library/image/texture/BlockDecoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/bc7/BlockTables.h"

namespace {

using QEL::DecodeBC1Block;
using QEL::DecodeBC2Block;
using QEL::DecodeBC3Block;
using QEL::DecodeBC4Block;
using QEL::DecodeBC5Block;
using QEL::DecodeBC6HBlock;
using QEL::DecodeBC7Block;

using Pixels = float[16][4];

// Builds a 128-bit block field by field, lowest bit first, as the format stores it.
struct BlockWriter {
  uint8_t bytes[16] = {};
  int position = 0;
  BlockWriter& Put(uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++position) {
      if ((value >> i) & 1) bytes[position / 8] = static_cast<uint8_t>(bytes[position / 8] | (1 << (position % 8)));
    }
    return *this;
  }
};

void ExpectPixel(const Pixels& pixels, int i, float r, float g, float b, float a, float tolerance = 1e-6f) {
  SCOPED_TRACE(i);
  EXPECT_NEAR(pixels[i][0], r, tolerance);
  EXPECT_NEAR(pixels[i][1], g, tolerance);
  EXPECT_NEAR(pixels[i][2], b, tolerance);
  EXPECT_NEAR(pixels[i][3], a, tolerance);
}

void ExpectAll(const Pixels& pixels, float r, float g, float b, float a) {
  for (int i = 0; i < 16; ++i) ExpectPixel(pixels, i, r, g, b, a, 0.0f);
}

TEST(ColorBlocks, BlackEndpointsWithIndexThreeAreTransparentOnlyInBC1) {
  // c0 = c1 = 0, every index 3.
  uint8_t colour[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  Pixels pixels;
  DecodeBC1Block(colour, pixels);
  ExpectAll(pixels, 0, 0, 0, 0);

  uint8_t bc2[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(bc2 + 8, colour, 8);
  DecodeBC2Block(bc2, pixels);
  ExpectAll(pixels, 0, 0, 0, 1);

  uint8_t bc3[16] = {255, 255};
  std::memcpy(bc3 + 8, colour, 8);
  DecodeBC3Block(bc3, pixels);
  ExpectAll(pixels, 0, 0, 0, 1);
}

TEST(ColorBlocks, PalettesOfFourAndThreeColours) {
  // Pixels 0..3 use indices 0..3; red 0xF800 and blue 0x001F as endpoints.
  uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  Pixels pixels;
  DecodeBC1Block(fourColour, pixels);
  ExpectPixel(pixels, 0, 1, 0, 0, 1);
  ExpectPixel(pixels, 1, 0, 0, 1, 1);
  ExpectPixel(pixels, 2, 2.0f / 3, 0, 1.0f / 3, 1);
  ExpectPixel(pixels, 3, 1.0f / 3, 0, 2.0f / 3, 1);
  ExpectPixel(pixels, 4, 1, 0, 0, 1);

  // Swapped endpoints make c0 <= c1: a mid colour and transparent black.
  uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  DecodeBC1Block(threeColour, pixels);
  ExpectPixel(pixels, 0, 0, 0, 1, 1);
  ExpectPixel(pixels, 1, 1, 0, 0, 1);
  ExpectPixel(pixels, 2, 0.5f, 0, 0.5f, 1);
  ExpectPixel(pixels, 3, 0, 0, 0, 0);

  // The same order in BC3's colour half stays four colours and opaque.
  uint8_t bc3[16] = {255, 255};
  std::memcpy(bc3 + 8, threeColour, 8);
  DecodeBC3Block(bc3, pixels);
  ExpectPixel(pixels, 2, 1.0f / 3, 0, 2.0f / 3, 1);
  ExpectPixel(pixels, 3, 2.0f / 3, 0, 1.0f / 3, 1);

  // Green has six bits.
  uint8_t green[8] = {0x20, 0x00, 0x20, 0x00, 0, 0, 0, 0};
  DecodeBC1Block(green, pixels);
  ExpectPixel(pixels, 0, 0, 1.0f / 63, 0, 1);
}

TEST(ColorBlocks, ExplicitAlphaPixelZeroInTheLowNibble) {
  uint8_t block[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  Pixels pixels;
  DecodeBC2Block(block, pixels);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(pixels[i][3], i / 15.0f, 1e-6f) << i;
}

TEST(ColorBlocks, InterpolatedAlphaRamps) {
  // Pixel k uses index k for k < 8; indices are 3 bits from byte 2.
  BlockWriter eight;
  eight.Put(200, 8).Put(60, 8);
  for (int k = 0; k < 8; ++k) eight.Put(k, 3);
  Pixels pixels;
  DecodeBC3Block(eight.bytes, pixels);
  float a0 = 200 / 255.0f;
  float a1 = 60 / 255.0f;
  float expected8[8] = {a0, a1, (6 * a0 + a1) / 7, (5 * a0 + 2 * a1) / 7, (4 * a0 + 3 * a1) / 7,
                        (3 * a0 + 4 * a1) / 7, (2 * a0 + 5 * a1) / 7, (a0 + 6 * a1) / 7};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(pixels[k][3], expected8[k], 1e-6f) << k;

  BlockWriter six;
  six.Put(60, 8).Put(200, 8);
  for (int k = 0; k < 8; ++k) six.Put(k, 3);
  DecodeBC3Block(six.bytes, pixels);
  float b0 = 60 / 255.0f;
  float b1 = 200 / 255.0f;
  float expected6[8] = {b0, b1, (4 * b0 + b1) / 5, (3 * b0 + 2 * b1) / 5, (2 * b0 + 3 * b1) / 5, (b0 + 4 * b1) / 5,
                        0, 1};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(pixels[k][3], expected6[k], 1e-6f) << k;
}

TEST(RampBlocks, UnsignedAndSignedRamps) {
  struct Case {
    const char* name;
    uint8_t r0, r1;
    bool isSigned;
    float expected[8];
  } cases[] = {
      {"unsigned eight", 255, 0, false, {1, 0, 6 / 7.0f, 5 / 7.0f, 4 / 7.0f, 3 / 7.0f, 2 / 7.0f, 1 / 7.0f}},
      {"unsigned six", 0, 255, false, {0, 1, 1 / 5.0f, 2 / 5.0f, 3 / 5.0f, 4 / 5.0f, 0, 1}},
      // -128 reads as -127; r1 = 127 is not below r0 = -128, so six values with -1 and 1.
      {"signed extremes", 0x80, 127, true, {-1, 1, -3 / 5.0f, -1 / 5.0f, 1 / 5.0f, 3 / 5.0f, -1, 1}},
      {"signed eight", 127, 0x81, true, {1, -1, 5 / 7.0f, 3 / 7.0f, 1 / 7.0f, -1 / 7.0f, -3 / 7.0f, -5 / 7.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockWriter half;
    half.Put(c.r0, 8).Put(c.r1, 8);
    for (int k = 0; k < 16; ++k) half.Put(k % 8, 3);
    Pixels pixels;
    DecodeBC4Block(half.bytes, c.isSigned, pixels);
    for (int i = 0; i < 16; ++i) ExpectPixel(pixels, i, c.expected[i % 8], 0, 0, 1, 1e-6f);

    uint8_t two[16];
    std::memcpy(two, half.bytes, 8);
    std::memcpy(two + 8, half.bytes, 8);
    two[8] = c.r1;  // the green half with swapped endpoints
    two[9] = c.r0;
    DecodeBC5Block(two, c.isSigned, pixels);
    EXPECT_NEAR(pixels[0][0], c.expected[0], 1e-6f);
    EXPECT_NEAR(pixels[0][1], c.expected[1], 1e-6f);
    EXPECT_EQ(pixels[0][2], 0.0f);
    EXPECT_EQ(pixels[0][3], 1.0f);
  }
}

TEST(BC7Blocks, BlocksWithoutModeAreTransparentBlack) {
  uint8_t zero[16] = {};
  Pixels pixels;
  DecodeBC7Block(zero, pixels);
  ExpectAll(pixels, 0, 0, 0, 0);
  // Only the first byte names the mode; the rest does not matter then.
  uint8_t noise[16] = {0, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4, 5, 6};
  DecodeBC7Block(noise, pixels);
  ExpectAll(pixels, 0, 0, 0, 0);
}

int Lerp(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

TEST(BC7Blocks, Mode6InterpolatesSixteenLevelsWithPBits) {
  BlockWriter w;
  w.Put(1 << 6, 7);
  for (int c = 0; c < 4; ++c) w.Put(0, 7).Put(127, 7);  // endpoint 0 then 1, red..alpha
  w.Put(0, 1).Put(1, 1);                                // p-bits: 0 -> 0, (127 << 1 | 1) -> 255
  w.Put(0, 3);                                          // pixel 0, the anchor, has 3 bits
  for (int i = 1; i < 16; ++i) w.Put(i, 4);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  for (int i = 0; i < 16; ++i) {
    float v = Lerp(0, 255, kBCWeights[2][i]) / 255.0f;
    ExpectPixel(pixels, i, v, v, v, v);
  }
}

TEST(BC7Blocks, Mode5RotationSwapsAlphaWithAChannel) {
  BlockWriter w;
  w.Put(1 << 5, 6).Put(2, 2);                      // rotation 2: alpha and green trade places
  for (int c = 0; c < 3; ++c) w.Put(0, 7).Put(127, 7);
  w.Put(10, 8).Put(200, 8);                        // alpha endpoints, 8 bits
  w.Put(1, 1);                                     // colour index of pixel 0 (anchor): 1
  for (int i = 1; i < 16; ++i) w.Put(3, 2);        // the others: 3
  w.Put(0, 1);                                     // alpha indices all 0
  for (int i = 1; i < 16; ++i) w.Put(0, 2);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  float first = Lerp(0, 255, 21) / 255.0f;
  ExpectPixel(pixels, 0, first, 10 / 255.0f, first, first);
  for (int i = 1; i < 16; ++i) ExpectPixel(pixels, i, 1, 10 / 255.0f, 1, 1);
}

TEST(BC7Blocks, Mode4IndexSelectionGivesColourTheThreeBitIndices) {
  BlockWriter w;
  w.Put(1 << 4, 5).Put(0, 2).Put(1, 1);            // no rotation, index selection 1
  for (int c = 0; c < 3; ++c) w.Put(0, 5).Put(31, 5);
  w.Put(0, 6).Put(63, 6);
  w.Put(1, 1);                                     // 2-bit indices, now alpha's: all 1
  for (int i = 1; i < 16; ++i) w.Put(1, 2);
  w.Put(2, 2);                                     // 3-bit indices, now colour's: all 2
  for (int i = 1; i < 16; ++i) w.Put(2, 3);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  float colour = Lerp(0, 255, 18) / 255.0f;
  float alpha = Lerp(0, 255, 21) / 255.0f;
  for (int i = 0; i < 16; ++i) ExpectPixel(pixels, i, colour, colour, colour, alpha);
}

TEST(BC7Blocks, Mode1PartitionWithSharedPBits) {
  // Partition 13: the top two rows are subset 0, the bottom two subset 1 (anchor pixel 15).
  BlockWriter w;
  w.Put(1 << 1, 2).Put(13, 6);
  for (int c = 0; c < 3; ++c) w.Put(0, 6).Put(0, 6).Put(63, 6).Put(63, 6);
  w.Put(0, 1).Put(1, 1);                           // shared p-bits of subsets 0 and 1
  for (int i = 0; i < 16; ++i) w.Put(0, i == 0 || i == 15 ? 2 : 3);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  for (int i = 0; i < 8; ++i) ExpectPixel(pixels, i, 0, 0, 0, 1);
  for (int i = 8; i < 16; ++i) ExpectPixel(pixels, i, 1, 1, 1, 1);
}

TEST(BC7Blocks, Mode2ThreeSubsetsAndTheirAnchors) {
  // Partition 8: rows 0 and 1 are subset 0, row 2 subset 1 (anchor 8), row 3 subset 2 (anchor 15).
  BlockWriter w;
  w.Put(1 << 2, 3).Put(8, 6);
  int first[3][3] = {{0, 0, 0}, {31, 0, 0}, {0, 31, 0}};  // endpoint 0 of each subset, by channel
  for (int c = 0; c < 3; ++c) {
    for (int s = 0; s < 3; ++s) w.Put(first[s][c], 5).Put(31, 5);
  }
  for (int i = 0; i < 16; ++i) w.Put(0, i == 0 || i == 8 || i == 15 ? 1 : 2);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  for (int i = 0; i < 8; ++i) ExpectPixel(pixels, i, 0, 0, 0, 1);
  for (int i = 8; i < 12; ++i) ExpectPixel(pixels, i, 1, 0, 0, 1);
  for (int i = 12; i < 16; ++i) ExpectPixel(pixels, i, 0, 1, 0, 1);
}

TEST(BC7Blocks, Mode7AlphaPerSubsetWithPBits) {
  // Partition 0: columns 0 and 1 are subset 0 (white, opaque), 2 and 3 subset 1 (clear black).
  BlockWriter w;
  w.Put(1 << 7, 8).Put(0, 6);
  for (int c = 0; c < 3; ++c) w.Put(31, 5).Put(31, 5).Put(0, 5).Put(0, 5);
  w.Put(31, 5).Put(31, 5).Put(0, 5).Put(0, 5);
  w.Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1);
  for (int i = 0; i < 16; ++i) w.Put(0, i == 0 || i == 15 ? 1 : 2);
  ASSERT_EQ(w.position, 128);
  Pixels pixels;
  DecodeBC7Block(w.bytes, pixels);
  for (int i = 0; i < 16; ++i) {
    float v = i % 4 < 2 ? 1.0f : 0.0f;
    ExpectPixel(pixels, i, v, v, v, v);
  }
}

TEST(BC7Blocks, PartitionTablesAgreeWithTheirAnchors) {
  for (int p = 0; p < 64; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(kBCPartitions2[p][0], 0);
    EXPECT_EQ(kBCPartitions3[p][0], 0);
    EXPECT_EQ(kBCPartitions2[p][BCAnchorIndex(2, p, 1)], 1);
    EXPECT_EQ(kBCPartitions3[p][BCAnchorIndex(3, p, 1)], 1);
    EXPECT_EQ(kBCPartitions3[p][BCAnchorIndex(3, p, 2)], 2);
  }
}

TEST(BC6HBlocks, ReservedModesAreOpaqueBlack) {
  for (int mode : {0x13, 0x17, 0x1B, 0x1F}) {
    SCOPED_TRACE(mode);
    uint8_t block[16];
    std::memset(block, 0xA5, 16);
    block[0] = static_cast<uint8_t>((0xA5 & 0xE0) | mode);
    for (bool isSigned : {false, true}) {
      Pixels pixels;
      DecodeBC6HBlock(block, isSigned, pixels);
      ExpectAll(pixels, 0, 0, 0, 1);
    }
  }
}

// Mode 3: one region, untransformed 10-bit endpoints r0 g0 b0 r1 g1 b1, 4-bit indices.
BlockWriter Mode3Block(int e0, int e1) {
  BlockWriter w;
  w.Put(0x03, 5);
  for (int c = 0; c < 3; ++c) w.Put(static_cast<uint32_t>(e0) & 1023, 10);
  for (int c = 0; c < 3; ++c) w.Put(static_cast<uint32_t>(e1) & 1023, 10);
  w.Put(0, 3);
  for (int i = 1; i < 16; ++i) w.Put(i == 15 ? 15 : 0, 4);
  return w;
}

TEST(BC6HBlocks, UnquantisedExtremesReachTheLargestHalf) {
  Pixels pixels;
  DecodeBC6HBlock(Mode3Block(0, 1023).bytes, false, pixels);
  ExpectPixel(pixels, 0, 0, 0, 0, 1, 0);
  ExpectPixel(pixels, 15, 65504.0f, 65504.0f, 65504.0f, 1, 0);

  // Signed: 511 is the largest positive 10-bit value, -512 the most negative.
  DecodeBC6HBlock(Mode3Block(511, -512).bytes, true, pixels);
  ExpectPixel(pixels, 0, 65504.0f, 65504.0f, 65504.0f, 1, 0);
  ExpectPixel(pixels, 15, -65504.0f, -65504.0f, -65504.0f, 1, 0);
}

// Mode 7: one region, an 11-bit base (bit 10 stored after each delta) and 9-bit deltas.
BlockWriter Mode7Block(int base, int delta) {
  BlockWriter w;
  w.Put(0x07, 5);
  for (int c = 0; c < 3; ++c) w.Put(static_cast<uint32_t>(base) & 1023, 10);
  for (int c = 0; c < 3; ++c) w.Put(static_cast<uint32_t>(delta) & 511, 9).Put((base >> 10) & 1, 1);
  w.Put(0, 3);
  for (int i = 1; i < 16; ++i) w.Put(i == 15 ? 15 : 0, 4);
  return w;
}

TEST(BC6HBlocks, TransformedEndpointsWrapAndSignExtend) {
  Pixels pixels;
  // 2047 + 1 wraps to 0 in 11 bits.
  DecodeBC6HBlock(Mode7Block(2047, 1).bytes, false, pixels);
  ExpectPixel(pixels, 0, 65504.0f, 65504.0f, 65504.0f, 1, 0);
  ExpectPixel(pixels, 15, 0, 0, 0, 1, 0);

  // Signed: 0 + (-1) is -1, which unquantises to -48 and ends as the subnormal half -46.
  DecodeBC6HBlock(Mode7Block(0, -1).bytes, true, pixels);
  ExpectPixel(pixels, 0, 0, 0, 0, 1, 0);
  float expected = -46.0f * std::ldexp(1.0f, -24);
  ExpectPixel(pixels, 15, expected, expected, expected, 1, 0);
}

TEST(BC6HBlocks, TwoRegionModeUsesThePartition) {
  // Mode 30 (0x1E): 6-bit untransformed endpoints; r2 and r3 sit at bits 65 and 71 and the
  // partition at 77. Partition 0 puts the two right-hand columns in region 1.
  BlockWriter w;
  w.Put(0x1E, 5);
  w.Put(0, 60);
  w.Put(63, 6).Put(63, 6);
  w.Put(0, 5);
  ASSERT_EQ(w.position, 82);
  Pixels pixels;
  DecodeBC6HBlock(w.bytes, false, pixels);
  for (int i = 0; i < 16; ++i) {
    float red = (i % 4) >= 2 ? 65504.0f : 0.0f;
    ExpectPixel(pixels, i, red, 0, 0, 1, 0);
  }
}

TEST(BlockDecoders, ArbitraryBytesDecodeToFiniteValues) {
  uint32_t seed = 7;
  for (int round = 0; round < 2000; ++round) {
    uint8_t block[16];
    for (uint8_t& byte : block) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(seed >> 24);
    }
    Pixels pixels;
    auto check = [&](const char* name, float low, float high) {
      for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 4; ++c) {
          ASSERT_TRUE(std::isfinite(pixels[i][c])) << name;
          ASSERT_GE(pixels[i][c], low) << name;
          ASSERT_LE(pixels[i][c], high) << name;
        }
      }
    };
    DecodeBC1Block(block, pixels);
    check("BC1", 0, 1);
    DecodeBC2Block(block, pixels);
    check("BC2", 0, 1);
    DecodeBC3Block(block, pixels);
    check("BC3", 0, 1);
    DecodeBC4Block(block, true, pixels);
    check("BC4", -1, 1);
    DecodeBC5Block(block, false, pixels);
    check("BC5", 0, 1);
    DecodeBC6HBlock(block, false, pixels);
    check("BC6H", 0, 65504.0f);
    DecodeBC6HBlock(block, true, pixels);
    check("BC6H signed", -65504.0f, 65504.0f);
    DecodeBC7Block(block, pixels);
    check("BC7", 0, 1);
  }
}

}  // namespace
