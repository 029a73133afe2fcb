// The block decoders against plain reference decoders that read every field bit by bit and
// interpolate in integers, on random blocks: every bit of every output must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "library/image/texture/BlockDecoders.h"
#include "platform/bc7/BlockTables.h"

namespace QEL {
namespace {

using Pixels = float[16][4];

// A cursor that takes bits from the lowest bit of each byte upward. The position carries over
// between calls, so fields must be read in stored order. From position 6, Read(3) takes bits 6 and
// 7 of byte 0, then bit 0 of byte 1 as the result's bit 2. Read(0) returns 0 and moves nothing,
// which the BC7 reader needs for fields a mode lacks.
struct Bits {
  const uint8_t* block;
  int position = 0;
  int Read(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++position) value |= ((block[position / 8] >> (position % 8)) & 1) << i;
    return value;
  }
};

// Writes all four channels, so callers with separate alpha must store it after this call.
void ReferenceColour(const uint8_t* block, bool threeColour, Pixels out) {
  int c0 = block[0] | (block[1] << 8);
  int c1 = block[2] | (block[3] << 8);
  float palette[4][4];
  for (int e = 0; e < 2; ++e) {
    int c = e ? c1 : c0;
    palette[e][0] = static_cast<float>((c >> 11) & 31) / 31.0f;
    palette[e][1] = static_cast<float>((c >> 5) & 63) / 63.0f;
    palette[e][2] = static_cast<float>(c & 31) / 31.0f;
    palette[e][3] = 1.0f;
  }
  // Compares the packed 16-bit values, not single channels. Equal endpoints count as three
  // colours, and BC2 and BC3 pass false to keep four.
  bool three = threeColour && c0 <= c1;
  for (int c = 0; c < 3; ++c) {
    float p0 = palette[0][c];
    float p1 = palette[1][c];
    // Results are compared bit for bit, so the form of the float arithmetic matters: (2 * p0 + p1)
    // / 3 may round differently.
    palette[2][c] = three ? (p0 + p1) * 0.5f : p0 * (2.0f / 3.0f) + p1 * (1.0f / 3.0f);
    palette[3][c] = three ? 0.0f : p0 * (1.0f / 3.0f) + p1 * (2.0f / 3.0f);
  }
  palette[2][3] = 1.0f;
  palette[3][3] = three ? 0.0f : 1.0f;
  Bits bits{block + 4};
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[bits.Read(2)], sizeof out[i]);
}

// The eight-step ramp of BC3 alpha and BC4/BC5 channels.
void ReferenceRamp(const uint8_t* half, bool isSigned, Pixels out, int channel) {
  float r0, r1, low, high;
  bool eightSteps;
  if (isSigned) {
    // -128 is raised to -127 so that both give exactly -1.0.
    int s0 = std::max(-127, static_cast<int>(static_cast<int8_t>(half[0])));
    int s1 = std::max(-127, static_cast<int>(static_cast<int8_t>(half[1])));
    r0 = static_cast<float>(s0) / 127.0f;
    r1 = static_cast<float>(s1) / 127.0f;
    // Tests the raw bytes, before the clamp: -127 against -128 picks eight steps although both
    // endpoints are -1.0.
    eightSteps = static_cast<int8_t>(half[0]) > static_cast<int8_t>(half[1]);
    low = -1.0f;
    high = 1.0f;
  } else {
    r0 = static_cast<float>(half[0]) / 255.0f;
    r1 = static_cast<float>(half[1]) / 255.0f;
    eightSteps = half[0] > half[1];
    low = 0.0f;
    high = 1.0f;
  }
  Bits bits{half + 2};
  for (int i = 0; i < 16; ++i) {
    int k = bits.Read(3);
    float value;
    if (k < 2) {
      value = k ? r1 : r0;
    } else if (eightSteps) {
      // Index 2 gives (6 * r0 + r1) / 7 and index 7 gives (r0 + 6 * r1) / 7.
      value = (static_cast<float>(8 - k) * r0 + static_cast<float>(k - 1) * r1) / 7.0f;
    } else if (k < 6) {
      // Index 2 gives (4 * r0 + r1) / 5 and index 5 gives (r0 + 4 * r1) / 5; indices 6 and 7 are
      // left for the fixed ends of the range.
      value = (static_cast<float>(6 - k) * r0 + static_cast<float>(k - 1) * r1) / 5.0f;
    } else {
      value = k == 6 ? low : high;
    }
    // Only the one channel is stored; the caller fills in the others.
    out[i][channel] = value;
  }
}

// Weights run up to 64, and adding 32 rounds to nearest: 0 and 255 at weight 21 give (5355 + 32)
// >> 6 = 84.
int Interpolate(int e0, int e1, int weight) { return ((64 - weight) * e0 + weight * e1 + 32) >> 6; }

void ReferenceBC7(const uint8_t* block, Pixels out) {
  // Without a set bit in the first byte the mode search below would find no end.
  if (block[0] == 0) {
    for (int i = 0; i < 16; ++i) out[i][0] = out[i][1] = out[i][2] = out[i][3] = 0.0f;
    return;
  }
  // The mode is the number of zero bits below the lowest set bit: 0x40 is mode 6, and its fields
  // begin at bit 7.
  int m = 0;
  while (!((block[0] >> m) & 1)) ++m;
  const BC7ModeInfo& mode = kBC7Modes[m];
  Bits bits{block, m + 1};
  int partition = bits.Read(mode.partitionBits);
  int rotation = bits.Read(mode.rotationBits);
  int selection = bits.Read(mode.indexSelectionBits);
  int e[3][2][4];
  // The nesting follows the stored order: channel first, then subset, then endpoint. Swapping the
  // loops would assign the bits to the wrong endpoints.
  for (int c = 0; c < 4; ++c) {
    for (int s = 0; s < mode.subsets; ++s) {
      for (int k = 0; k < 2; ++k) e[s][k][c] = bits.Read(c < 3 ? mode.colorBits : mode.alphaBits);
    }
  }
  // The p-bits lie after all endpoint fields and before the indices, so they are read here, subset
  // by subset.
  for (int s = 0; s < mode.subsets; ++s) {
    int p[2] = {0, 0};
    if (mode.endpointPBits) {
      p[0] = bits.Read(1);
      p[1] = bits.Read(1);
    } else if (mode.sharedPBits) {
      p[0] = p[1] = bits.Read(1);
    }
    for (int k = 0; k < 2; ++k) {
      for (int c = 0; c < 4; ++c) {
        int n = c < 3 ? mode.colorBits : mode.alphaBits;
        // Modes without alpha bits are opaque. This has to come before the p-bit is appended, or
        // that bit would become a one-bit alpha.
        if (n == 0) {
          e[s][k][c] = 255;
          continue;
        }
        int value = e[s][k][c];
        if (mode.endpointPBits || mode.sharedPBits) {
          // The p-bit becomes the new lowest bit, so the value is one bit wider when it is
          // expanded.
          value = (value << 1) | p[k];
          ++n;
        }
        // Replicate the top bits into the low ones.
        e[s][k][c] = n >= 8 ? value : (value << (8 - n)) | (value >> (2 * n - 8));
      }
    }
  }
  int subsetOf[16];
  for (int i = 0; i < 16; ++i) {
    subsetOf[i] = mode.subsets == 1   ? 0
                  : mode.subsets == 2 ? kBCPartitions2[partition][i]
                                      : kBCPartitions3[partition][i];
  }
  // Each subset has one anchor pixel whose index is stored without its top bit, which is taken as
  // 0.
  auto isAnchor = [&](int i) {
    for (int s = 0; s < mode.subsets; ++s) {
      if (BCAnchorIndex(mode.subsets, partition, s) == i) return true;
    }
    return false;
  };
  int primary[16];
  int secondary[16] = {};
  for (int i = 0; i < 16; ++i) primary[i] = bits.Read(mode.indexBits - (isAnchor(i) ? 1 : 0));
  if (mode.index2Bits) {
    // The second index set shortens pixel 0 only, as the modes that have one use a single subset.
    for (int i = 0; i < 16; ++i) secondary[i] = bits.Read(mode.index2Bits - (i == 0 ? 1 : 0));
  }
  for (int i = 0; i < 16; ++i) {
    const int* a = e[subsetOf[i]][0];
    const int* b = e[subsetOf[i]][1];
    int colourIndex = primary[i];
    int colourBits = mode.indexBits;
    int alphaIndex = primary[i];
    int alphaBits = mode.indexBits;
    if (mode.index2Bits) {
      alphaIndex = secondary[i];
      alphaBits = mode.index2Bits;
      // The width must move with the index, because it selects the weight table used below.
      if (selection) {
        std::swap(colourIndex, alphaIndex);
        std::swap(colourBits, alphaBits);
      }
    }
    int value[4];
    for (int c = 0; c < 3; ++c) value[c] = Interpolate(a[c], b[c], kBCWeights[colourBits - 2][colourIndex]);
    value[3] = Interpolate(a[3], b[3], kBCWeights[alphaBits - 2][alphaIndex]);
    // Rotation 1, 2 or 3 exchanges alpha with red, green or blue. It comes after interpolation
    // because the stored alpha uses its own indices and endpoints.
    if (rotation) std::swap(value[rotation - 1], value[3]);
    for (int c = 0; c < 4; ++c) out[i][c] = static_cast<float>(value[c]) / 255.0f;
  }
}

// A run of a BC6H layout: bits high..low of a field, lowest block bit first; high < low
// stores them reversed.
struct Run {
  int field, high, low;
};

// The runs start right after the mode bits and must list every endpoint bit in block order, since
// the partition and indices are read from wherever they stop. In the first layout 5 + 6 * 10 = 65
// bits leave 63 for the indices.
struct BC6HLayout {
  int modeValue;
  int modeBits;
  bool transformed;
  bool twoRegions;
  int endpointBits;
  int deltaBits[3];
  std::vector<Run> runs;
};

// The order matters: a field's number is 3 * endpoint + channel, and ReferenceBC6H computes it
// that way.
enum { R0, G0, B0, R1, G1, B1, R2, G2, B2, R3, G3, B3 };

// Raw and transformed endpoints, one and two regions, reversed runs, 16-bit endpoints.
const BC6HLayout kBC6HLayouts[] = {
    {3, 5, false, false, 10, {10, 10, 10}, {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 9, 0}, {G1, 9, 0}, {B1, 9, 0}}},
    {7, 5, true, false, 11, {9, 9, 9},
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0},
      {R1, 8, 0}, {R0, 10, 10}, {G1, 8, 0}, {G0, 10, 10}, {B1, 8, 0}, {B0, 10, 10}}},
    {15, 5, true, false, 16, {4, 4, 4},
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0},
      {R1, 3, 0}, {R0, 10, 15}, {G1, 3, 0}, {G0, 10, 15}, {B1, 3, 0}, {B0, 10, 15}}},
    {30, 5, false, true, 6, {6, 6, 6},
     {{R0, 5, 0}, {G3, 4, 4}, {B3, 0, 0}, {B3, 1, 1}, {B2, 4, 4}, {G0, 5, 0}, {G2, 5, 5}, {B2, 5, 5}, {B3, 2, 2},
      {G2, 4, 4}, {B0, 5, 0}, {G3, 5, 5}, {B3, 3, 3}, {B3, 5, 5}, {B3, 4, 4}, {R1, 5, 0}, {G2, 3, 0}, {G1, 5, 0},
      {G3, 3, 0}, {B1, 5, 0}, {B2, 3, 0}, {R2, 5, 0}, {R3, 5, 0}}},
    {0, 2, true, true, 10, {5, 5, 5},
     {{G2, 4, 4}, {B2, 4, 4}, {B3, 4, 4}, {R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 4, 0}, {G3, 4, 4}, {G2, 3, 0},
      {G1, 4, 0}, {B3, 0, 0}, {G3, 3, 0}, {B1, 4, 0}, {B3, 1, 1}, {B2, 3, 0}, {R2, 4, 0}, {B3, 2, 2}, {R3, 4, 0},
      {B3, 3, 3}}},
};

// Expects no bits set above the given width: 511 in 9 bits becomes 511 - 512 = -1.
int SignExtend(int value, int bits) { return (value & (1 << (bits - 1))) ? value - (1 << bits) : value; }

// Widens an endpoint to the 16-bit scale used for interpolation. Zero and the largest value are
// set apart so that they reach the exact ends; in between, unsigned 10-bit 512 gives 32800.
int Unquantize(int value, int bits, bool isSigned) {
  if (!isSigned) {
    if (bits >= 15 || value == 0) return value;
    if (value == (1 << bits) - 1) return 0xFFFF;
    return ((value << 16) + 0x8000) >> bits;
  }
  // Raises -0x8000 to -0x7FFF, keeping the range symmetric.
  if (bits >= 16) return std::max(value, -0x7FFF);
  int magnitude = std::abs(value);
  // Works on the magnitude and restores the sign afterwards, so 10-bit 511 and -512 give 0x7FFF
  // and -0x7FFF.
  int result = magnitude == 0                       ? 0
               : magnitude >= (1 << (bits - 1)) - 1 ? 0x7FFF
                                                    : ((magnitude << 15) + 0x4000) >> (bits - 1);
  return value < 0 ? -result : result;
}

// Scales the integer to the bit pattern of a half float, then expands that. Both 0xFFFF unsigned
// and 0x7FFF signed become 0x7BFF, which is 65504, so infinity and NaN are not reached.
float HalfValue(int value, bool isSigned) {
  int half;
  if (isSigned) {
    // Halves store sign and magnitude. A value of -1 scales to 0 with the sign bit set and comes
    // out as -0.0, which SameBits tells apart from 0.0.
    half = value < 0 ? ((-value * 31) >> 5) | 0x8000 : (value * 31) >> 5;
  } else {
    half = (value * 31) >> 6;
  }
  int exponent = (half >> 10) & 31;
  int mantissa = half & 1023;
  // Exponent 0 marks a subnormal, without the implied leading 1024.
  float magnitude = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                  : std::ldexp(static_cast<float>(1024 + mantissa), exponent - 25);
  return (half & 0x8000) ? -magnitude : magnitude;
}

void ReferenceBC6H(const uint8_t* block, const BC6HLayout& layout, bool isSigned, Pixels out) {
  Bits bits{block, layout.modeBits};
  int fields[12] = {};
  for (const Run& run : layout.runs) {
    // A reversed run such as {R0, 10, 15} fills bit 15 first and steps down to 10. The end test
    // follows the read, so a run of one bit is still read once.
    int step = run.high >= run.low ? 1 : -1;
    for (int bit = run.low;; bit += step) {
      fields[run.field] |= bits.Read(1) << bit;
      if (bit == run.high) break;
    }
  }
  int partition = layout.twoRegions ? bits.Read(5) : 0;
  int regions = layout.twoRegions ? 2 : 1;
  int n = layout.endpointBits;
  int e[4][3];
  for (int c = 0; c < 3; ++c) {
    e[0][c] = isSigned ? SignExtend(fields[c], n) : fields[c];
    for (int k = 1; k < 2 * regions; ++k) {
      int value = fields[3 * k + c];
      if (layout.transformed || isSigned) value = SignExtend(value, layout.deltaBits[c]);
      if (layout.transformed) {
        // Adds the delta to the raw base and wraps to n bits: 2047 + 1 is 0 in 11 bits. The sign
        // is extended again only after the wrap.
        value = (fields[c] + value) & ((1 << n) - 1);
        if (isSigned) value = SignExtend(value, n);
      }
      e[k][c] = value;
    }
    // Runs after the deltas are added, because they are given on the quantized scale.
    for (int k = 0; k < 2 * regions; ++k) e[k][c] = Unquantize(e[k][c], n, isSigned);
  }
  int indexBits = layout.twoRegions ? 3 : 4;
  int anchor = layout.twoRegions ? kBCAnchors2[partition] : 0;
  for (int i = 0; i < 16; ++i) {
    int region = layout.twoRegions ? kBCPartitions2[partition][i] : 0;
    // Pixel 0 is the anchor of region 0. With one region both tests name the same pixel, so just
    // one bit is saved.
    int index = bits.Read(indexBits - (i == 0 || i == anchor ? 1 : 0));
    for (int c = 0; c < 3; ++c) {
      int value = Interpolate(e[2 * region][c], e[2 * region + 1][c], kBCWeights[indexBits - 2][index]);
      out[i][c] = HalfValue(value, isSigned);
    }
    out[i][3] = 1.0f;
  }
}

::testing::AssertionResult SameBits(const Pixels expected, const Pixels actual, const uint8_t* block, int size) {
  // Stricter than comparing floats, since 0.0 and -0.0 differ here. The size comes from the type
  // because the array parameters are really pointers.
  if (std::memcmp(expected, actual, sizeof(Pixels)) == 0) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "block";
  for (int i = 0; i < size; ++i) failure << ' ' << static_cast<int>(block[i]);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 4; ++c) {
      if (std::memcmp(&expected[i][c], &actual[i][c], sizeof(float)) != 0) {
        return failure << ": pixel " << i << " channel " << c << " is " << actual[i][c] << ", expected "
                       << expected[i][c];
      }
    }
  }
  return failure;
}

// Random bytes, with the first endpoints sometimes made equal to the second to reach the
// ramps chosen by equal endpoints.
struct RandomBlocks {
  // The fixed seed makes failures repeatable, and each test starts the same sequence anew.
  std::mt19937 random{12345};
  void Next(uint8_t block[16]) {
    for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(random());
    // About one block in eight gets equal 16-bit colour endpoints in both halves, which
    // independent random bytes would hardly ever give.
    if (random() % 8 == 0) {
      std::memcpy(block, block + 2, 2);
      std::memcpy(block + 8, block + 10, 2);
    }
  }
};

constexpr int kRounds = 20000;

TEST(BlockDecodersReference, ColourAndRampFormats) {
  RandomBlocks blocks;
  for (int round = 0; round < kRounds; ++round) {
    uint8_t block[16];
    blocks.Next(block);
    Pixels expected;
    Pixels actual;
    ReferenceColour(block, true, expected);
    DecodeBC1Block(block, actual);
    ASSERT_TRUE(SameBits(expected, actual, block, 8)) << "BC1";

    ReferenceColour(block + 8, false, expected);
    Bits alpha{block};
    // Replaces the opaque alpha just written by ReferenceColour, four bits per pixel.
    for (int i = 0; i < 16; ++i) expected[i][3] = static_cast<float>(alpha.Read(4)) * (1.0f / 15.0f);
    DecodeBC2Block(block, actual);
    ASSERT_TRUE(SameBits(expected, actual, block, 16)) << "BC2";

    ReferenceColour(block + 8, false, expected);
    ReferenceRamp(block, false, expected, 3);
    DecodeBC3Block(block, actual);
    ASSERT_TRUE(SameBits(expected, actual, block, 16)) << "BC3";

    for (bool isSigned : {false, true}) {
      // Resets the constant channels on each pass, because the BC5 step below leaves its ramp in
      // green.
      for (int i = 0; i < 16; ++i) {
        expected[i][1] = expected[i][2] = 0.0f;
        expected[i][3] = 1.0f;
      }
      ReferenceRamp(block, isSigned, expected, 0);
      DecodeBC4Block(block, isSigned, actual);
      ASSERT_TRUE(SameBits(expected, actual, block, 8)) << "BC4 signed " << isSigned;

      // BC5 keeps its red ramp in the first eight bytes, so the red left from the BC4 check still
      // holds and only green is added.
      ReferenceRamp(block + 8, isSigned, expected, 1);
      DecodeBC5Block(block, isSigned, actual);
      ASSERT_TRUE(SameBits(expected, actual, block, 16)) << "BC5 signed " << isSigned;
    }
  }
}

TEST(BlockDecodersReference, BC7EveryMode) {
  RandomBlocks blocks;
  for (int round = 0; round < kRounds; ++round) {
    uint8_t block[16];
    blocks.Next(block);
    // Mostly one chosen mode each, sometimes no mode at all.
    int mode = round % 9;
    // Clears the bits below the mode's marker and keeps random bits above it: mode 2 ends in 100.
    // Mode 8 stands for a first byte of 0.
    block[0] = mode == 8 ? 0 : static_cast<uint8_t>(((block[0] << (mode + 1)) | (1 << mode)) & 0xFF);
    Pixels expected;
    Pixels actual;
    ReferenceBC7(block, expected);
    DecodeBC7Block(block, actual);
    ASSERT_TRUE(SameBits(expected, actual, block, 16)) << "mode " << mode;
  }
}

TEST(BlockDecodersReference, BC6HLayoutsAndReservedModes) {
  RandomBlocks blocks;
  constexpr int kReserved[] = {19, 23, 27, 31};
  int layouts = static_cast<int>(std::size(kBC6HLayouts));
  for (int round = 0; round < kRounds; ++round) {
    uint8_t block[16];
    blocks.Next(block);
    int pick = round % (layouts + 1);
    // The sign flips after each full pass over the picks, so every layout is tried both unsigned
    // and signed.
    bool isSigned = (round / (layouts + 1)) % 2 != 0;
    Pixels expected;
    if (pick < layouts) {
      const BC6HLayout& layout = kBC6HLayouts[pick];
      int mask = (1 << layout.modeBits) - 1;
      // Replaces only the mode bits; in the two-bit mode the other six bits stay random endpoint
      // data.
      block[0] = static_cast<uint8_t>((block[0] & ~mask) | layout.modeValue);
      ReferenceBC6H(block, layout, isSigned, expected);
    } else {
      block[0] = static_cast<uint8_t>((block[0] & ~31) | kReserved[round % 4]);
      // Reserved modes are expected to be opaque black, unlike a BC7 block without a mode, which
      // is transparent.
      for (int i = 0; i < 16; ++i) {
        expected[i][0] = expected[i][1] = expected[i][2] = 0.0f;
        expected[i][3] = 1.0f;
      }
    }
    Pixels actual;
    DecodeBC6HBlock(block, isSigned, actual);
    // For the two-bit mode 0 the printed number also contains three endpoint bits, so 12 still
    // means mode 0.
    ASSERT_TRUE(SameBits(expected, actual, block, 16)) << "mode " << (block[0] & 31) << " signed " << isSigned;
  }
}

}  // namespace
}  // namespace QEL
