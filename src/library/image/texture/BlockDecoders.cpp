#include "library/image/texture/BlockDecoders.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/bc7/BlockTables.h"

namespace QEL {

namespace {

__extension__ typedef unsigned __int128 Bits128;
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));

uint64_t Load64(const uint8_t* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, 8);
  return value;
}

Bits128 LoadBits(const uint8_t* block) { return (static_cast<Bits128>(Load64(block + 8)) << 64) | Load64(block); }

// Reads fields least significant bit first, as the BC6H and BC7 layouts store them.
struct BitReader {
  Bits128 bits;
  int position;

  int Read(int count) {
    int value = static_cast<int>(static_cast<uint32_t>(bits >> position) & ((1u << count) - 1));
    position += count;
    return value;
  }
};

// Exact quotients v / 255, v / 31 and v / 63 and the 4-bit alpha steps, looked up rather
// than divided per block.
struct Quotients {
  float by255[256];
  float by31[32];
  float by63[64];
  float by15[16];
  Quotients() {
    for (int i = 0; i < 16; ++i) by15[i] = static_cast<float>(i) * (1.0f / 15.0f);
    for (int i = 0; i < 256; ++i) by255[i] = static_cast<float>(i) / 255.0f;
    for (int i = 0; i < 32; ++i) by31[i] = static_cast<float>(i) / 31.0f;
    for (int i = 0; i < 64; ++i) by63[i] = static_cast<float>(i) / 63.0f;
  }
};

const Quotients kQuotients;

void FillBlock(float pixels[16][4], float red, float green, float blue, float alpha) {
  for (int i = 0; i < 16; ++i) {
    pixels[i][0] = red;
    pixels[i][1] = green;
    pixels[i][2] = blue;
    pixels[i][3] = alpha;
  }
}

// The eight values of a BC4 ramp from an 8-byte half block; both kinds of ramp are built
// and one is kept, which costs less than guessing wrong about a branch.
void BuildRamp(const uint8_t* half, bool isSigned, float ramp[8]) {
  float r0;
  float r1;
  bool eightSteps;
  float low = 0.0f;
  if (isSigned) {
    int stored0 = static_cast<int8_t>(half[0]);
    int stored1 = static_cast<int8_t>(half[1]);
    r0 = static_cast<float>(stored0 == -128 ? -127 : stored0) / 127.0f;
    r1 = static_cast<float>(stored1 == -128 ? -127 : stored1) / 127.0f;
    eightSteps = stored1 < stored0;
    low = -1.0f;
  } else {
    r0 = kQuotients.by255[half[0]];
    r1 = kQuotients.by255[half[1]];
    eightSteps = half[1] < half[0];
  }
  Float4 first = {r0, r0, r0, r0};
  Float4 second = {r1, r1, r1, r1};
  Float4 eightLow = (Float4{6, 5, 4, 3} * first + Float4{1, 2, 3, 4} * second) / 7.0f;
  Float4 eightHigh = (Float4{2, 1, 0, 0} * first + Float4{5, 6, 0, 0} * second) / 7.0f;
  Float4 fiveLow = (Float4{4, 3, 2, 1} * first + Float4{1, 2, 3, 4} * second) / 5.0f;
  Float4 fiveHigh = {low, 1.0f, 0.0f, 0.0f};
  Int4 choose = eightSteps ? Int4{-1, -1, -1, -1} : Int4{};
  Float4 steps[2] = {choose ? eightLow : fiveLow, choose ? eightHigh : fiveHigh};
  ramp[0] = r0;
  ramp[1] = r1;
  std::memcpy(ramp + 2, steps, 6 * sizeof(float));
}

// BC6H layouts: which bits of which endpoint component each run of block bits holds.
enum BC6HField : uint8_t { R0, G0, B0, R1, G1, B1, R2, G2, B2, R3, G3, B3 };

// Bits high..low of a field, taken from the block lowest bit first; high < low stores
// them reversed (the block's first bit is the field's bit `low`).
struct BC6HRun {
  uint8_t field;
  uint8_t high;
  uint8_t low;
};

struct BC6HMode {
  int modeBits;
  bool transformed;
  int partitionBits;
  int endpointBits;
  int deltaBits[3];
  int runCount;
  BC6HRun runs[24];
};

constexpr BC6HMode kBC6HModes[14] = {
    {2, true, 5, 10, {5, 5, 5}, 19,
     {{G2, 4, 4}, {B2, 4, 4}, {B3, 4, 4}, {R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 4, 0}, {G3, 4, 4}, {G2, 3, 0},
      {G1, 4, 0}, {B3, 0, 0}, {G3, 3, 0}, {B1, 4, 0}, {B3, 1, 1}, {B2, 3, 0}, {R2, 4, 0}, {B3, 2, 2}, {R3, 4, 0},
      {B3, 3, 3}}},
    {2, true, 5, 7, {6, 6, 6}, 23,
     {{G2, 5, 5}, {G3, 4, 4}, {G3, 5, 5}, {R0, 6, 0}, {B3, 0, 0}, {B3, 1, 1}, {B2, 4, 4}, {G0, 6, 0}, {B2, 5, 5},
      {B3, 2, 2}, {G2, 4, 4}, {B0, 6, 0}, {B3, 3, 3}, {B3, 5, 5}, {B3, 4, 4}, {R1, 5, 0}, {G2, 3, 0}, {G1, 5, 0},
      {G3, 3, 0}, {B1, 5, 0}, {B2, 3, 0}, {R2, 5, 0}, {R3, 5, 0}}},
    {5, true, 5, 11, {5, 4, 4}, 18,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 4, 0}, {R0, 10, 10}, {G2, 3, 0}, {G1, 3, 0}, {G0, 10, 10},
      {B3, 0, 0}, {G3, 3, 0}, {B1, 3, 0}, {B0, 10, 10}, {B3, 1, 1}, {B2, 3, 0}, {R2, 4, 0}, {B3, 2, 2}, {R3, 4, 0},
      {B3, 3, 3}}},
    {5, true, 5, 11, {4, 5, 4}, 20,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 3, 0}, {R0, 10, 10}, {G3, 4, 4}, {G2, 3, 0}, {G1, 4, 0},
      {G0, 10, 10}, {G3, 3, 0}, {B1, 3, 0}, {B0, 10, 10}, {B3, 1, 1}, {B2, 3, 0}, {R2, 3, 0}, {B3, 0, 0},
      {B3, 2, 2}, {R3, 3, 0}, {G2, 4, 4}, {B3, 3, 3}}},
    {5, true, 5, 11, {4, 4, 5}, 20,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 3, 0}, {R0, 10, 10}, {B2, 4, 4}, {G2, 3, 0}, {G1, 3, 0},
      {G0, 10, 10}, {B3, 0, 0}, {G3, 3, 0}, {B1, 4, 0}, {B0, 10, 10}, {B2, 3, 0}, {R2, 3, 0}, {B3, 1, 1},
      {B3, 2, 2}, {R3, 3, 0}, {B3, 4, 4}, {B3, 3, 3}}},
    {5, true, 5, 9, {5, 5, 5}, 19,
     {{R0, 8, 0}, {B2, 4, 4}, {G0, 8, 0}, {G2, 4, 4}, {B0, 8, 0}, {B3, 4, 4}, {R1, 4, 0}, {G3, 4, 4}, {G2, 3, 0},
      {G1, 4, 0}, {B3, 0, 0}, {G3, 3, 0}, {B1, 4, 0}, {B3, 1, 1}, {B2, 3, 0}, {R2, 4, 0}, {B3, 2, 2}, {R3, 4, 0},
      {B3, 3, 3}}},
    {5, true, 5, 8, {6, 5, 5}, 19,
     {{R0, 7, 0}, {G3, 4, 4}, {B2, 4, 4}, {G0, 7, 0}, {B3, 2, 2}, {G2, 4, 4}, {B0, 7, 0}, {B3, 3, 3}, {B3, 4, 4},
      {R1, 5, 0}, {G2, 3, 0}, {G1, 4, 0}, {B3, 0, 0}, {G3, 3, 0}, {B1, 4, 0}, {B3, 1, 1}, {B2, 3, 0}, {R2, 5, 0},
      {R3, 5, 0}}},
    {5, true, 5, 8, {5, 6, 5}, 21,
     {{R0, 7, 0}, {B3, 0, 0}, {B2, 4, 4}, {G0, 7, 0}, {G2, 5, 5}, {G2, 4, 4}, {B0, 7, 0}, {G3, 5, 5}, {B3, 4, 4},
      {R1, 4, 0}, {G3, 4, 4}, {G2, 3, 0}, {G1, 5, 0}, {G3, 3, 0}, {B1, 4, 0}, {B3, 1, 1}, {B2, 3, 0}, {R2, 4, 0},
      {B3, 2, 2}, {R3, 4, 0}, {B3, 3, 3}}},
    {5, true, 5, 8, {5, 5, 6}, 21,
     {{R0, 7, 0}, {B3, 1, 1}, {B2, 4, 4}, {G0, 7, 0}, {B2, 5, 5}, {G2, 4, 4}, {B0, 7, 0}, {B3, 5, 5}, {B3, 4, 4},
      {R1, 4, 0}, {G3, 4, 4}, {G2, 3, 0}, {G1, 4, 0}, {B3, 0, 0}, {G3, 3, 0}, {B1, 5, 0}, {B2, 3, 0}, {R2, 4, 0},
      {B3, 2, 2}, {R3, 4, 0}, {B3, 3, 3}}},
    {5, false, 5, 6, {6, 6, 6}, 23,
     {{R0, 5, 0}, {G3, 4, 4}, {B3, 0, 0}, {B3, 1, 1}, {B2, 4, 4}, {G0, 5, 0}, {G2, 5, 5}, {B2, 5, 5}, {B3, 2, 2},
      {G2, 4, 4}, {B0, 5, 0}, {G3, 5, 5}, {B3, 3, 3}, {B3, 5, 5}, {B3, 4, 4}, {R1, 5, 0}, {G2, 3, 0}, {G1, 5, 0},
      {G3, 3, 0}, {B1, 5, 0}, {B2, 3, 0}, {R2, 5, 0}, {R3, 5, 0}}},
    {5, false, 0, 10, {10, 10, 10}, 6, {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 9, 0}, {G1, 9, 0}, {B1, 9, 0}}},
    {5, true, 0, 11, {9, 9, 9}, 9,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 8, 0}, {R0, 10, 10}, {G1, 8, 0}, {G0, 10, 10}, {B1, 8, 0},
      {B0, 10, 10}}},
    {5, true, 0, 12, {8, 8, 8}, 9,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 7, 0}, {R0, 10, 11}, {G1, 7, 0}, {G0, 10, 11}, {B1, 7, 0},
      {B0, 10, 11}}},
    {5, true, 0, 16, {4, 4, 4}, 9,
     {{R0, 9, 0}, {G0, 9, 0}, {B0, 9, 0}, {R1, 3, 0}, {R0, 10, 15}, {G1, 3, 0}, {G0, 10, 15}, {B1, 3, 0},
      {B0, 10, 15}}},
};

// Mode value (2 bits when below 2, else 5 bits) to its layout; -1 for the reserved modes.
constexpr int8_t kBC6HModeOfValue[32] = {0,  1, 2,  10, -1, -1, 3,  11, -1, -1, 4,  12, -1, -1, 5,  13,
                                         -1, -1, 6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, 9, -1};

constexpr int BC6HLayoutBits(const BC6HMode& mode) {
  int bits = mode.modeBits + mode.partitionBits;
  for (int i = 0; i < mode.runCount; ++i) {
    int high = mode.runs[i].high;
    int low = mode.runs[i].low;
    bits += (high >= low ? high - low : low - high) + 1;
  }
  return bits + (mode.partitionBits ? 16 * 3 - 2 : 16 * 4 - 1);
}

constexpr bool BC6HLayoutsFillBlocks() {
  for (const BC6HMode& mode : kBC6HModes) {
    if (BC6HLayoutBits(mode) != 128) return false;
  }
  return true;
}
// Every layout fills exactly 128 bits, so no block's fields can run past its end.
static_assert(BC6HLayoutsFillBlocks());

constexpr bool BC6HReversedRunsFitAByte() {
  for (const BC6HMode& mode : kBC6HModes) {
    for (int i = 0; i < mode.runCount; ++i) {
      if (mode.runs[i].low - mode.runs[i].high >= 8) return false;
    }
  }
  return true;
}
static_assert(BC6HReversedRunsFitAByte());

constexpr bool BC7LayoutsFillBlocks() {
  for (int m = 0; m < 8; ++m) {
    const BC7ModeInfo& mode = kBC7Modes[m];
    int endpoints = 2 * mode.subsets;
    int bits = m + 1 + mode.partitionBits + mode.rotationBits + mode.indexSelectionBits +
               endpoints * (3 * mode.colorBits + mode.alphaBits) + endpoints * mode.endpointPBits +
               mode.subsets * mode.sharedPBits + 16 * mode.indexBits - mode.subsets +
               (mode.index2Bits ? 16 * mode.index2Bits - 1 : 0);
    if (bits != 128) return false;
  }
  return true;
}
// As for BC6H: no BC7 mode's fields can run past the block.
static_assert(BC7LayoutsFillBlocks());

// Sign extension of the low bits of each lane; top holds 1 << (bits - 1) of each lane.
Int4 SignExtend(Int4 value, Int4 top) { return ((value & ((top << 1) - 1)) ^ top) - top; }

Int4 SignBits(int bits) { return Int4{1, 1, 1, 1} << (bits - 1); }

// Endpoints of `bits` bits to the 16-bit range, in every lane.
template <bool isSigned>
Int4 UnquantizeBC6H(Int4 value, int bits) {
  if constexpr (!isSigned) {
    if (bits >= 15) return value;
    Int4 scaled = ((value << 16) + 0x8000) >> bits;
    // The largest value gives 0xFFFF; scaled values are all below it.
    return (scaled & ~(value == 0)) | ((value == (1 << bits) - 1) & 0xFFFF);
  } else {
    if (bits >= 16) return value < -0x7FFF ? -0x7FFF : value;
    Int4 negative = value < 0;
    Int4 magnitude = (value ^ negative) - negative;
    Int4 scaled = (((magnitude << 15) + 0x4000) >> (bits - 1)) & ~(magnitude == 0);
    Int4 largest = magnitude >= (1 << (bits - 1)) - 1;
    Int4 result = (scaled & ~largest) | (largest & 0x7FFF);
    return (result ^ negative) - negative;
  }
}

// v / 255 for bytes in every lane.
Float4 Unorm8(Int4 value) { return __builtin_convertvector(value, Float4) / 255.0f; }

// The weights of each index width as floats in every lane.
struct WeightVectors {
  Float4 weights[3][16];
  WeightVectors() {
    for (int bits = 2; bits <= 4; ++bits) {
      for (int k = 0; k < (1 << bits); ++k) {
        float w = static_cast<float>(kBCWeights[bits - 2][k]);
        weights[bits - 2][k] = Float4{w, w, w, w};
      }
    }
  }
};

const WeightVectors kWeightVectors;

// The final scaling to half floats, widened to float32 in every lane; the results never
// reach the half infinities. Without `subnormals` the caller knows no lane is subnormal.
template <bool isSigned, bool subnormals>
__attribute__((always_inline)) inline Float4 FinishBC6H(Int4 value) {
  Int4 magnitude;
  Int4 sign = {};
  if constexpr (isSigned) {
    Int4 negative = value < 0;
    Int4 size = (value ^ negative) - negative;
    magnitude = ((size << 5) - size) >> 5;
    sign = negative & INT32_MIN;
  } else {
    magnitude = ((value << 5) - value) >> 6;
  }
  // Normal halves only need the exponent rebiased; subnormal ones are their mantissa times
  // 2^-24, computed on normal floats (arithmetic on subnormal floats is slow).
  Int4 bits = (magnitude << 13) + (112 << 23);
  if constexpr (subnormals) {
    Float4 small = __builtin_convertvector(magnitude, Float4) * 5.9604644775390625e-8f;
    Int4 smallBits;
    std::memcpy(&smallBits, &small, sizeof smallBits);
    Int4 isSmall = magnitude < 0x400;
    bits = (isSmall & smallBits) | (~isSmall & bits);
  }
  bits |= sign;
  Float4 result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

// ((64 - w) e0 + w e1 + 32) >> 6 is computed as e0 + 1/2 + w (e1 - e0) / 64 in floats:
// every term and sum is a multiple of 1/64 below 2^16, so all of it is exact, and the
// truncation is the shift once signed endpoints are lifted to be positive by `lift`.
template <bool isSigned, bool subnormals>
Float4 MixBC6H(Float4 start, Float4 step, Float4 weight) {
  constexpr int lift = isSigned ? 0x8000 : 0;
  return FinishBC6H<isSigned, subnormals>(__builtin_convertvector(start + weight * step, Int4) - lift);
}

template <bool isSigned, bool subnormals, int entries>
void BuildBC6HPalette(Float4 start, Float4 step, const Float4* weights, Float4* palette) {
#pragma GCC unroll 16
  for (int k = 0; k < entries; ++k) palette[k] = MixBC6H<isSigned, subnormals>(start, step, weights[k]);
}

// A one-region block has as many palette entries as pixels: each pixel is interpolated on
// its own, its 4-bit index taken as the byte offset of its weight.
template <bool isSigned, bool subnormals>
void MixBC6HPixels(Float4 start, Float4 step, const Float4 weights[16], uint64_t nibbles, float pixels[16][4]) {
  const char* base = reinterpret_cast<const char*>(weights);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    size_t offset = i == 0 ? (nibbles << 4) & 0xF0 : (nibbles >> (4 * i - 4)) & 0xF0;
    Float4 weight;
    std::memcpy(&weight, base + offset, sizeof weight);
    Float4 colour = MixBC6H<isSigned, subnormals>(start, step, weight);
    std::memcpy(pixels[i], &colour, sizeof colour);
  }
}

bool AllLanes(Int4 mask) {
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] & halves[1]) == ~uint64_t{0};
}

int ExpandBC7(int value, int bits) {
  if (bits >= 8) return value;
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

__attribute__((always_inline)) inline void ReadRun(BitReader& reader, const BC6HRun& run, int fields[12]) {
  if (run.high >= run.low) {
    fields[run.field] |= reader.Read(run.high - run.low + 1) << run.low;
  } else {
    // The first bit read is the field's bit `low`: the run reversed, at most 8 bits.
    int count = run.low - run.high + 1;
    int value = reader.Read(count);
    value = ((value & 0xF0) >> 4) | ((value & 0x0F) << 4);
    value = ((value & 0xCC) >> 2) | ((value & 0x33) << 2);
    value = ((value & 0xAA) >> 1) | ((value & 0x55) << 1);
    fields[run.field] |= (value >> (8 - count)) << run.high;
  }
}

// Sixteen 3-bit fields moved to 4-bit ones whose top bits are zero.
uint64_t SpreadTriples(uint64_t x) {
  x = (x & 0xFFFFFF) | ((x & 0xFFFFFF000000) << 8);
  x = (x & 0x00000FFF00000FFF) | ((x & 0x00FFF00000FFF000) << 4);
  x = (x & 0x003F003F003F003F) | ((x & 0x0FC00FC00FC00FC0) << 2);
  return (x & 0x0707070707070707) | ((x & 0x3838383838383838) << 1);
}

// For each two-region partition, the top bit of each pixel's 4-bit field set in region 1.
constexpr std::array<uint64_t, 64> kRegionNibbles = [] {
  std::array<uint64_t, 64> nibbles = {};
  for (int p = 0; p < 64; ++p) {
    for (int i = 0; i < 16; ++i) nibbles[p] |= static_cast<uint64_t>(kBCPartitions2[p][i]) << (4 * i + 3);
  }
  return nibbles;
}();

// Pixels copied from a palette of 16 entries by sixteen 4-bit indices, lowest first; the
// indices are taken as byte offsets so no pixel needs more than a shift and a mask.
void CopyByNibbles(const Float4 palette[16], uint64_t nibbles, float pixels[16][4]) {
  const char* base = reinterpret_cast<const char*>(palette);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    size_t offset = i == 0 ? (nibbles << 4) & 0xF0 : (nibbles >> (4 * i - 4)) & 0xF0;
    std::memcpy(pixels[i], base + offset, sizeof pixels[i]);
  }
}

// A zero bit inserted at `position`, moving the bits above it up by one.
uint64_t InsertZeroBit(uint64_t bits, int position) {
  uint64_t below = (uint64_t{1} << position) - 1;
  return ((bits & ~below) << 1) | (bits & below);
}

// The palettes and pixels of a BC6H block from its unquantised endpoints, shared by the
// layouts of each kind so that the code run for a mix of layouts stays small.
template <bool isSigned, int subsets>
__attribute__((noinline)) void PaintBC6H(const Int4 endpoints[4], int partition, uint64_t indices,
                                         float pixels[16][4]) {
  // The fourth lane holds a constant endpoint whose half is 1.0, the opaque alpha. The
  // interpolated values lie between their endpoints, so endpoints far enough from zero on
  // the same side rule out subnormal halves for the whole block.
  constexpr int lift = isSigned ? 0x8000 : 0;
  constexpr int indexBits = subsets == 2 ? 3 : 4;
  constexpr int normalFrom = isSigned ? 1058 : 2115;
  const Float4* weights = kWeightVectors.weights[indexBits - 2];
  const Int4 colour = {-1, -1, -1, 0};
  const Int4 alpha = {0, 0, 0, isSigned ? 15856 : 31711};
  Float4 starts[2];
  Float4 steps[2];
  Int4 normal = {-1, -1, -1, -1};
#pragma GCC unroll 2
  for (int s = 0; s < subsets; ++s) {
    Int4 a = (endpoints[2 * s] & colour) | alpha;
    Int4 b = (endpoints[2 * s + 1] & colour) | alpha;
    starts[s] = __builtin_convertvector(a + lift, Float4) + 0.5f;
    steps[s] = __builtin_convertvector(b - a, Float4) * (1.0f / 64.0f);
    Int4 above = (a >= normalFrom) & (b >= normalFrom);
    normal &= isSigned ? above | ((a <= -normalFrom) & (b <= -normalFrom)) : above;
  }
  // The indices fill the block's top bits with one bit less at each region's anchor pixel;
  // zero bits put back there give every pixel the same width.
  indices = InsertZeroBit(indices, indexBits - 1);
  if constexpr (subsets == 1) {
    if (AllLanes(normal)) {
      MixBC6HPixels<isSigned, false>(starts[0], steps[0], weights, indices, pixels);
    } else {
      MixBC6HPixels<isSigned, true>(starts[0], steps[0], weights, indices, pixels);
    }
  } else {
    Float4 palette[16];
    for (int s = 0; s < 2; ++s) {
      if (AllLanes(normal)) {
        BuildBC6HPalette<isSigned, false, 8>(starts[s], steps[s], weights, palette + 8 * s);
      } else {
        BuildBC6HPalette<isSigned, true, 8>(starts[s], steps[s], weights, palette + 8 * s);
      }
    }
    indices = InsertZeroBit(indices, 3 * kBCAnchors2[partition] + 2);
    CopyByNibbles(palette, SpreadTriples(indices) | kRegionNibbles[partition], pixels);
  }
}

// One decoder per layout and signedness, so that every field's position is a constant.
template <int Layout, bool isSigned>
void DecodeBC6HLayout(const uint8_t* block, float pixels[16][4]) {
  constexpr const BC6HMode& mode = kBC6HModes[Layout];
  BitReader reader{LoadBits(block), mode.modeBits};
  int fields[12] = {};
  [&]<size_t... Run>(std::index_sequence<Run...>) {
    (ReadRun(reader, kBC6HModes[Layout].runs[Run], fields), ...);
  }(std::make_index_sequence<kBC6HModes[Layout].runCount>{});
  int partition = reader.Read(mode.partitionBits);
  constexpr int subsets = mode.partitionBits ? 2 : 1;
  constexpr int bits = mode.endpointBits;
  const Int4 deltaTop = {1 << (mode.deltaBits[0] - 1), 1 << (mode.deltaBits[1] - 1), 1 << (mode.deltaBits[2] - 1),
                        0};
  Int4 base = {fields[0], fields[1], fields[2], 0};
  Int4 endpoints[4];
  endpoints[0] = isSigned ? SignExtend(base, SignBits(bits)) : base;
#pragma GCC unroll 4
  for (int e = 1; e < 2 * subsets; ++e) {
    Int4 value = {fields[e * 3], fields[e * 3 + 1], fields[e * 3 + 2], 0};
    if (mode.transformed || isSigned) value = SignExtend(value, deltaTop);
    if (mode.transformed) {
      value = (base + value) & ((1 << bits) - 1);
      if (isSigned) value = SignExtend(value, SignBits(bits));
    }
    endpoints[e] = value;
  }
#pragma GCC unroll 4
  for (int e = 0; e < 2 * subsets; ++e) endpoints[e] = UnquantizeBC6H<isSigned>(endpoints[e], bits);
  PaintBC6H<isSigned, subsets>(endpoints, partition, static_cast<uint64_t>(reader.bits >> reader.position), pixels);
}

using BC6HDecoder = void (*)(const uint8_t*, float[16][4]);

template <size_t... Layout>
constexpr std::array<BC6HDecoder, 2 * sizeof...(Layout)> BC6HDecoders(std::index_sequence<Layout...>) {
  return {DecodeBC6HLayout<Layout, false>..., DecodeBC6HLayout<Layout, true>...};
}

// Unsigned decoders first, then the signed ones.
constexpr std::array<BC6HDecoder, 28> kBC6HDecoders = BC6HDecoders(std::make_index_sequence<14>{});

// As for BC6H, one decoder per mode.
template <int ModeNumber>
void DecodeBC7Mode(const uint8_t* block, float pixels[16][4]) {
  constexpr const BC7ModeInfo& mode = kBC7Modes[ModeNumber];
  BitReader reader{LoadBits(block), ModeNumber + 1};
  int partition = reader.Read(mode.partitionBits);
  int rotation = reader.Read(mode.rotationBits);
  int indexSelection = reader.Read(mode.indexSelectionBits);
  int subsets = mode.subsets;
  int endpoints[3][2][4];
  for (int c = 0; c < 3; ++c) {
    for (int s = 0; s < subsets; ++s) {
      endpoints[s][0][c] = reader.Read(mode.colorBits);
      endpoints[s][1][c] = reader.Read(mode.colorBits);
    }
  }
  for (int s = 0; s < subsets; ++s) {
    endpoints[s][0][3] = reader.Read(mode.alphaBits);
    endpoints[s][1][3] = reader.Read(mode.alphaBits);
  }
  int pBits = mode.endpointPBits | mode.sharedPBits;
  for (int s = 0; s < subsets; ++s) {
    int p0 = 0;
    int p1 = 0;
    if (mode.endpointPBits) {
      p0 = reader.Read(1);
      p1 = reader.Read(1);
    } else if (mode.sharedPBits) {
      p0 = p1 = reader.Read(1);
    }
    for (int c = 0; c < 4; ++c) {
      int bits = (c < 3 ? mode.colorBits : mode.alphaBits);
      if (bits == 0) {
        endpoints[s][0][c] = endpoints[s][1][c] = 255;
        continue;
      }
      endpoints[s][0][c] = ExpandBC7((endpoints[s][0][c] << pBits) | p0, bits + pBits);
      endpoints[s][1][c] = ExpandBC7((endpoints[s][1][c] << pBits) | p1, bits + pBits);
    }
  }

  const uint8_t* subsetOf = subsets == 3 ? kBCPartitions3[partition] : kBCPartitions2[partition];
  int anchor1 = subsets > 1 ? BCAnchorIndex(subsets, partition, 1) : 0;
  int anchor2 = subsets > 2 ? BCAnchorIndex(subsets, partition, 2) : 0;
  // Both index sets fit 64 bits; one bit less at each subset's anchor pixel.
  uint64_t primary = static_cast<uint64_t>(reader.bits >> reader.position);
  uint64_t secondary =
      mode.index2Bits ? static_cast<uint64_t>(reader.bits >> (reader.position + 16 * mode.indexBits - subsets)) : 0;

  bool swapIndices = indexSelection != 0;
  int colourBits = swapIndices ? mode.index2Bits : mode.indexBits;
  int alphaBits = mode.index2Bits ? (swapIndices ? mode.indexBits : mode.index2Bits) : mode.indexBits;
  // ((64 - w) e0 + w e1 + 32) >> 6 is e0 + 1/2 + w (e1 - e0) / 64 truncated, exact in floats.
  const Float4* weights = kWeightVectors.weights[colourBits - 2];
  if constexpr (mode.subsets == 1 && mode.indexBits == 4 && !mode.index2Bits) {
    // With as many palette entries as pixels, each pixel is interpolated on its own; the
    // 4-bit indices, with a zero bit put back at pixel 0, are byte offsets of the weights.
    Int4 a = {endpoints[0][0][0], endpoints[0][0][1], endpoints[0][0][2], endpoints[0][0][3]};
    Int4 b = {endpoints[0][1][0], endpoints[0][1][1], endpoints[0][1][2], endpoints[0][1][3]};
    Float4 start = __builtin_convertvector(a, Float4) + 0.5f;
    Float4 step = __builtin_convertvector(b - a, Float4) * (1.0f / 64.0f);
    uint64_t nibbles = InsertZeroBit(primary, 3);
    const char* base = reinterpret_cast<const char*>(weights);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      size_t offset = i == 0 ? (nibbles << 4) & 0xF0 : (nibbles >> (4 * i - 4)) & 0xF0;
      Float4 weight;
      std::memcpy(&weight, base + offset, sizeof weight);
      Float4 colour = Unorm8(__builtin_convertvector(start + weight * step, Int4));
      std::memcpy(pixels[i], &colour, sizeof colour);
    }
    return;
  }
  // Palettes of whole pixels; with a second index set, alpha comes from its own palette.
  Float4 palette[3][16];
  float alphas[16];
  for (int s = 0; s < subsets; ++s) {
    Int4 a = {endpoints[s][0][0], endpoints[s][0][1], endpoints[s][0][2], endpoints[s][0][3]};
    Int4 b = {endpoints[s][1][0], endpoints[s][1][1], endpoints[s][1][2], endpoints[s][1][3]};
    Float4 start = __builtin_convertvector(a, Float4) + 0.5f;
    Float4 step = __builtin_convertvector(b - a, Float4) * (1.0f / 64.0f);
    for (int k = 0; k < (1 << colourBits); ++k) {
      palette[s][k] = Unorm8(__builtin_convertvector(start + weights[k] * step, Int4));
    }
  }
  if (mode.index2Bits) {
    const uint8_t* alphaWeights = kBCWeights[alphaBits - 2];
    int a0 = endpoints[0][0][3];
    int a1 = endpoints[0][1][3];
    for (int k = 0; k < (1 << alphaBits); ++k) {
      int w = alphaWeights[k];
      alphas[k] = kQuotients.by255[((64 - w) * a0 + w * a1 + 32) >> 6];
    }
    for (int i = 0; i < 16; ++i) {
      int primaryBits = mode.indexBits - (i == 0 ? 1 : 0);
      int secondaryBits = mode.index2Bits - (i == 0 ? 1 : 0);
      int first = static_cast<int>(primary & ((1u << primaryBits) - 1));
      int second = static_cast<int>(secondary & ((1u << secondaryBits) - 1));
      primary >>= primaryBits;
      secondary >>= secondaryBits;
      std::memcpy(pixels[i], &palette[0][swapIndices ? second : first], 16);
      pixels[i][3] = alphas[swapIndices ? first : second];
    }
    if (rotation) {
      for (int i = 0; i < 16; ++i) std::swap(pixels[i][rotation - 1], pixels[i][3]);
    }
    return;
  }
  // Zero bits put back at the anchor pixels, lowest first, give every index the same width.
  constexpr int indexBits = mode.indexBits;
  primary = InsertZeroBit(primary, indexBits - 1);
  if constexpr (mode.subsets > 1) {
    int first = subsets > 2 && anchor2 < anchor1 ? anchor2 : anchor1;
    int second = subsets > 2 ? anchor1 + anchor2 - first : 0;
    primary = InsertZeroBit(primary, indexBits * first + indexBits - 1);
    if (subsets > 2) primary = InsertZeroBit(primary, indexBits * second + indexBits - 1);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    int index = static_cast<int>((primary >> (indexBits * i)) & ((1 << indexBits) - 1));
    std::memcpy(pixels[i], &palette[subsets == 1 ? 0 : subsetOf[i]][index], 16);
  }
}

using BC7Decoder = void (*)(const uint8_t*, float[16][4]);

template <size_t... Mode>
constexpr std::array<BC7Decoder, sizeof...(Mode)> BC7Decoders(std::index_sequence<Mode...>) {
  return {DecodeBC7Mode<Mode>...};
}

constexpr std::array<BC7Decoder, 8> kBC7Decoders = BC7Decoders(std::make_index_sequence<8>{});

// The four colours of the colour half of BC1 to BC3.
void BuildColourPalette(const uint8_t* block, bool threeColour, Float4 palette[4]) {
  int c0 = block[0] | (block[1] << 8);
  int c1 = block[2] | (block[3] << 8);
  Float4 p0 = {kQuotients.by31[(c0 >> 11) & 31], kQuotients.by63[(c0 >> 5) & 63], kQuotients.by31[c0 & 31], 1.0f};
  Float4 p1 = {kQuotients.by31[(c1 >> 11) & 31], kQuotients.by63[(c1 >> 5) & 63], kQuotients.by31[c1 & 31], 1.0f};
  palette[0] = p0;
  palette[1] = p1;
  bool threeColours = threeColour && c0 <= c1;
  if (threeColours) {
    palette[2] = (p0 + p1) * 0.5f;
    palette[3] = Float4{};
  } else {
    palette[2] = p0 * (2.0f / 3.0f) + p1 * (1.0f / 3.0f);
    palette[3] = p0 * (1.0f / 3.0f) + p1 * (2.0f / 3.0f);
  }
  // Alpha is exactly 1 in every entry but the transparent one, whatever the mixes give.
  palette[2][3] = 1.0f;
  if (!threeColours) palette[3][3] = 1.0f;
}

}  // namespace

void DecodeColorBlock(const uint8_t* block, bool threeColour, float pixels[16][4]) {
  Float4 palette[4];
  BuildColourPalette(block, threeColour, palette);
  uint32_t indices = static_cast<uint32_t>(Load64(block) >> 32);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) std::memcpy(pixels[i], &palette[(indices >> (2 * i)) & 3], sizeof pixels[i]);
}

void DecodeBC1Block(const uint8_t* block, float pixels[16][4]) { DecodeColorBlock(block, true, pixels); }

void DecodeBC2Block(const uint8_t* block, float pixels[16][4]) {
  Float4 palette[4];
  BuildColourPalette(block + 8, false, palette);
  uint32_t indices = static_cast<uint32_t>(Load64(block + 8) >> 32);
  uint64_t alphas = Load64(block);
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    std::memcpy(pixels[i], &palette[(indices >> (2 * i)) & 3], sizeof pixels[i]);
    pixels[i][3] = kQuotients.by15[(alphas >> (4 * i)) & 15];
  }
}

void DecodeBC3Block(const uint8_t* block, float pixels[16][4]) {
  Float4 palette[4];
  BuildColourPalette(block + 8, false, palette);
  uint32_t indices = static_cast<uint32_t>(Load64(block + 8) >> 32);
  float ramp[8];
  BuildRamp(block, false, ramp);
  uint64_t alphas = Load64(block) >> 16;
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    std::memcpy(pixels[i], &palette[(indices >> (2 * i)) & 3], sizeof pixels[i]);
    pixels[i][3] = ramp[(alphas >> (3 * i)) & 7];
  }
}

void DecodeBC4Block(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  float ramp[8];
  BuildRamp(block, isSigned, ramp);
  uint64_t indices = Load64(block) >> 16;
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    Float4 pixel = {ramp[(indices >> (3 * i)) & 7], 0.0f, 0.0f, 1.0f};
    std::memcpy(pixels[i], &pixel, sizeof pixel);
  }
}

void DecodeBC5Block(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  float red[8];
  float green[8];
  BuildRamp(block, isSigned, red);
  BuildRamp(block + 8, isSigned, green);
  uint64_t redIndices = Load64(block) >> 16;
  uint64_t greenIndices = Load64(block + 8) >> 16;
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) {
    Float4 pixel = {red[(redIndices >> (3 * i)) & 7], green[(greenIndices >> (3 * i)) & 7], 0.0f, 1.0f};
    std::memcpy(pixels[i], &pixel, sizeof pixel);
  }
}

void DecodeBC6HBlock(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  int modeValue = (block[0] & 3) < 2 ? (block[0] & 3) : (block[0] & 31);
  int layout = kBC6HModeOfValue[modeValue];
  if (layout < 0) {
    FillBlock(pixels, 0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  kBC6HDecoders[layout + (isSigned ? 14 : 0)](block, pixels);
}

void DecodeBC7Block(const uint8_t* block, float pixels[16][4]) {
  if (block[0] == 0) {
    FillBlock(pixels, 0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  kBC7Decoders[__builtin_ctz(block[0])](block, pixels);
}

}  // namespace QEL
