#include "library/image/texture/BlockDecoders.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/bc7/BlockTables.h"

namespace QEL {

namespace {

__extension__ typedef unsigned __int128 Bits128;

Bits128 LoadBits(const uint8_t* block) {
  uint64_t low;
  uint64_t high;
  std::memcpy(&low, block, 8);
  std::memcpy(&high, block + 8, 8);
  return (static_cast<Bits128>(high) << 64) | low;
}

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

// One BC4 ramp of an 8-byte half block into one channel of the pixels.
void DecodeRamp(const uint8_t* half, bool isSigned, float pixels[16][4], int channel) {
  float ramp[8];
  if (isSigned) {
    int stored0 = static_cast<int8_t>(half[0]);
    int stored1 = static_cast<int8_t>(half[1]);
    float r0 = static_cast<float>(stored0 == -128 ? -127 : stored0) / 127.0f;
    float r1 = static_cast<float>(stored1 == -128 ? -127 : stored1) / 127.0f;
    ramp[0] = r0;
    ramp[1] = r1;
    if (stored1 < stored0) {
      for (int k = 2; k < 8; ++k) ramp[k] = (static_cast<float>(8 - k) * r0 + static_cast<float>(k - 1) * r1) / 7.0f;
    } else {
      for (int k = 2; k < 6; ++k) ramp[k] = (static_cast<float>(6 - k) * r0 + static_cast<float>(k - 1) * r1) / 5.0f;
      ramp[6] = -1.0f;
      ramp[7] = 1.0f;
    }
  } else {
    float r0 = kQuotients.by255[half[0]];
    float r1 = kQuotients.by255[half[1]];
    ramp[0] = r0;
    ramp[1] = r1;
    if (half[1] < half[0]) {
      for (int k = 2; k < 8; ++k) ramp[k] = (static_cast<float>(8 - k) * r0 + static_cast<float>(k - 1) * r1) / 7.0f;
    } else {
      for (int k = 2; k < 6; ++k) ramp[k] = (static_cast<float>(6 - k) * r0 + static_cast<float>(k - 1) * r1) / 5.0f;
      ramp[6] = 0.0f;
      ramp[7] = 1.0f;
    }
  }
  uint64_t bits;
  std::memcpy(&bits, half, 8);
  bits >>= 16;
  for (int i = 0; i < 16; ++i) pixels[i][channel] = ramp[(bits >> (3 * i)) & 7];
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

int SignExtend(int value, int bits) {
  int top = 1 << (bits - 1);
  return ((value & ((1 << bits) - 1)) ^ top) - top;
}

__attribute__((always_inline)) inline int UnquantizeBC6H(int value, int bits, bool isSigned) {
  if (!isSigned) {
    if (bits >= 15 || value == 0) return value;
    if (value == (1 << bits) - 1) return 0xFFFF;
    return ((value << 16) + 0x8000) >> bits;
  }
  if (bits >= 16) return value < -0x7FFF ? -0x7FFF : value;
  int magnitude = value < 0 ? -value : value;
  int result;
  if (magnitude == 0) {
    result = 0;
  } else if (magnitude >= (1 << (bits - 1)) - 1) {
    result = 0x7FFF;
  } else {
    result = ((magnitude << 15) + 0x4000) >> (bits - 1);
  }
  return value < 0 ? -result : result;
}

typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint32_t UInt4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));

// ((64 - w) e0 + w e1 + 32) >> 6 with one multiplication, which SSE2 lacks for 32-bit lanes.
Int4 Lerp(Int4 e0, Int4 e1, int weight) { return ((e0 << 6) + weight * (e1 - e0) + 32) >> 6; }

typedef int16_t Short8 __attribute__((vector_size(16)));

// v / 255 for bytes in every lane.
Float4 Unorm8(Int4 value) { return __builtin_convertvector(value, Float4) / 255.0f; }

int16_t Short(int value) { return static_cast<int16_t>(value); }

// The weights of two neighbouring indices, each repeated for four channels: 64 - w and w.
struct WeightPair {
  Short8 first;
  Short8 second;
};

struct WeightPairs {
  WeightPair pairs[3][8];
  WeightPairs() {
    for (int bits = 2; bits <= 4; ++bits) {
      for (int k = 0; k < (1 << bits); ++k) {
        for (int c = 0; c < 4; ++c) {
          pairs[bits - 2][k / 2].first[(k & 1) * 4 + c] = Short(64 - kBCWeights[bits - 2][k]);
          pairs[bits - 2][k / 2].second[(k & 1) * 4 + c] = Short(kBCWeights[bits - 2][k]);
        }
      }
    }
  }
};

const WeightPairs kWeightPairs;

// The final scaling to half floats, widened to float32 in every lane; the results never
// reach the half infinities.
Float4 FinishBC6H(Int4 value, bool isSigned) {
  Int4 half;
  if (isSigned) {
    Int4 negative = value < 0;
    Int4 magnitude = (value ^ negative) - negative;
    half = (((magnitude << 5) - magnitude) >> 5) | (negative & 0x8000);
  } else {
    half = ((value << 5) - value) >> 6;
  }
  // Normal halves only need the exponent rebiased; subnormal ones are their mantissa times
  // 2^-24, computed on normal floats (arithmetic on subnormal floats is slow).
  Int4 magnitude = half & 0x7FFF;
  Int4 normal = (magnitude << 13) + (112 << 23);
  Float4 small = __builtin_convertvector(magnitude, Float4) * 5.9604644775390625e-8f;
  Int4 smallBits;
  std::memcpy(&smallBits, &small, sizeof smallBits);
  Int4 isSmall = magnitude < 0x400;
  UInt4 sign = reinterpret_cast<UInt4>(half & 0x8000) << 16;
  UInt4 bits = reinterpret_cast<UInt4>((isSmall & smallBits) | (~isSmall & normal)) | sign;
  Float4 result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

int ExpandBC7(int value, int bits) {
  if (bits >= 8) return value;
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

__attribute__((always_inline)) inline void ReadRun(BitReader& reader, const BC6HRun& run, int fields[12]) {
  if (run.high >= run.low) {
    fields[run.field] |= reader.Read(run.high - run.low + 1) << run.low;
  } else {
    for (int bit = run.low; bit >= run.high; --bit) fields[run.field] |= reader.Read(1) << bit;
  }
}

// One decoder per layout, so that every field's position is a constant.
template <int Layout>
void DecodeBC6HLayout(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  constexpr const BC6HMode& mode = kBC6HModes[Layout];
  BitReader reader{LoadBits(block), mode.modeBits};
  int fields[12] = {};
  [&]<size_t... Run>(std::index_sequence<Run...>) {
    (ReadRun(reader, kBC6HModes[Layout].runs[Run], fields), ...);
  }(std::make_index_sequence<kBC6HModes[Layout].runCount>{});
  int partition = reader.Read(mode.partitionBits);
  int subsets = mode.partitionBits ? 2 : 1;
  int bits = mode.endpointBits;
  int endpoints[4][3];
  for (int c = 0; c < 3; ++c) {
    endpoints[0][c] = isSigned ? SignExtend(fields[c], bits) : fields[c];
    for (int e = 1; e < 2 * subsets; ++e) {
      int value = fields[e * 3 + c];
      if (mode.transformed || isSigned) value = SignExtend(value, mode.deltaBits[c]);
      if (mode.transformed) {
        value = (fields[c] + value) & ((1 << bits) - 1);
        if (isSigned) value = SignExtend(value, bits);
      }
      endpoints[e][c] = value;
    }
    for (int e = 0; e < 2 * subsets; ++e) endpoints[e][c] = UnquantizeBC6H(endpoints[e][c], bits, isSigned);
  }

  int indexBits = subsets == 2 ? 3 : 4;
  const uint8_t* weights = kBCWeights[indexBits - 2];
  Float4 palette[2][16];
  for (int s = 0; s < subsets; ++s) {
    Int4 e0 = {endpoints[2 * s][0], endpoints[2 * s][1], endpoints[2 * s][2], 0};
    Int4 e1 = {endpoints[2 * s + 1][0], endpoints[2 * s + 1][1], endpoints[2 * s + 1][2], 0};
    for (int k = 0; k < (1 << indexBits); ++k) {
      palette[s][k] = FinishBC6H(Lerp(e0, e1, weights[k]), isSigned);
      palette[s][k][3] = 1.0f;
    }
  }
  // The indices fill the block's top bits; one bit less at each region's anchor pixel.
  uint64_t indices = static_cast<uint64_t>(reader.bits >> reader.position);
  const uint8_t* regionOf = kBCPartitions2[partition];
  int anchor = subsets == 2 ? kBCAnchors2[partition] : 0;
  for (int i = 0; i < 16; ++i) {
    int bits = indexBits - (i == 0 || i == anchor ? 1 : 0);
    int index = static_cast<int>(indices & ((1u << bits) - 1));
    indices >>= bits;
    std::memcpy(pixels[i], &palette[subsets == 2 ? regionOf[i] : 0][index], sizeof pixels[i]);
  }
}

using BC6HDecoder = void (*)(const uint8_t*, bool, float[16][4]);

template <size_t... Layout>
constexpr std::array<BC6HDecoder, sizeof...(Layout)> BC6HDecoders(std::index_sequence<Layout...>) {
  return {DecodeBC6HLayout<Layout>...};
}

constexpr std::array<BC6HDecoder, 14> kBC6HDecoders = BC6HDecoders(std::make_index_sequence<14>{});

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
  // Palettes of whole pixels; with a second index set, alpha comes from its own palette.
  Float4 palette[3][16];
  float alphas[16];
  for (int s = 0; s < subsets; ++s) {
    const int* a = endpoints[s][0];
    const int* b = endpoints[s][1];
    Short8 e0 = {Short(a[0]), Short(a[1]), Short(a[2]), Short(a[3]),
                 Short(a[0]), Short(a[1]), Short(a[2]), Short(a[3])};
    Short8 e1 = {Short(b[0]), Short(b[1]), Short(b[2]), Short(b[3]),
                 Short(b[0]), Short(b[1]), Short(b[2]), Short(b[3])};
    const WeightPair* pairs = kWeightPairs.pairs[colourBits - 2];
    for (int k = 0; k < (1 << colourBits); k += 2) {
      Short8 mixed = (pairs[k / 2].first * e0 + pairs[k / 2].second * e1 + 32) >> 6;
      Int4 low = {mixed[0], mixed[1], mixed[2], mixed[3]};
      Int4 high = {mixed[4], mixed[5], mixed[6], mixed[7]};
      palette[s][k] = Unorm8(low);
      palette[s][k + 1] = Unorm8(high);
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
  for (int i = 0; i < 16; ++i) {
    int bits = mode.indexBits - (i == 0 || i == anchor1 || i == anchor2 ? 1 : 0);
    int index = static_cast<int>(primary & ((1u << bits) - 1));
    primary >>= bits;
    std::memcpy(pixels[i], &palette[subsets == 1 ? 0 : subsetOf[i]][index], 16);
  }
}

using BC7Decoder = void (*)(const uint8_t*, float[16][4]);

template <size_t... Mode>
constexpr std::array<BC7Decoder, sizeof...(Mode)> BC7Decoders(std::index_sequence<Mode...>) {
  return {DecodeBC7Mode<Mode>...};
}

constexpr std::array<BC7Decoder, 8> kBC7Decoders = BC7Decoders(std::make_index_sequence<8>{});

}  // namespace

void DecodeColorBlock(const uint8_t* block, bool threeColour, float pixels[16][4]) {
  int c0 = block[0] | (block[1] << 8);
  int c1 = block[2] | (block[3] << 8);
  float palette[4][4];
  palette[0][0] = kQuotients.by31[(c0 >> 11) & 31];
  palette[0][1] = kQuotients.by63[(c0 >> 5) & 63];
  palette[0][2] = kQuotients.by31[c0 & 31];
  palette[1][0] = kQuotients.by31[(c1 >> 11) & 31];
  palette[1][1] = kQuotients.by63[(c1 >> 5) & 63];
  palette[1][2] = kQuotients.by31[c1 & 31];
  if (threeColour && c0 <= c1) {
    for (int c = 0; c < 3; ++c) {
      palette[2][c] = (palette[0][c] + palette[1][c]) * 0.5f;
      palette[3][c] = 0.0f;
    }
    palette[3][3] = 0.0f;
  } else {
    for (int c = 0; c < 3; ++c) {
      palette[2][c] = palette[0][c] * (2.0f / 3.0f) + palette[1][c] * (1.0f / 3.0f);
      palette[3][c] = palette[0][c] * (1.0f / 3.0f) + palette[1][c] * (2.0f / 3.0f);
    }
    palette[3][3] = 1.0f;
  }
  palette[0][3] = 1.0f;
  palette[1][3] = 1.0f;
  palette[2][3] = 1.0f;
  uint32_t indices = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                     (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
  for (int i = 0; i < 16; ++i) {
    std::memcpy(pixels[i], palette[(indices >> (2 * i)) & 3], sizeof pixels[i]);
  }
}

void DecodeBC1Block(const uint8_t* block, float pixels[16][4]) { DecodeColorBlock(block, true, pixels); }

void DecodeBC2Block(const uint8_t* block, float pixels[16][4]) {
  DecodeColorBlock(block + 8, false, pixels);
  for (int i = 0; i < 16; ++i) {
    int alpha = (block[i >> 1] >> ((i & 1) * 4)) & 15;
    pixels[i][3] = kQuotients.by15[alpha];
  }
}

void DecodeBC3Block(const uint8_t* block, float pixels[16][4]) {
  DecodeColorBlock(block + 8, false, pixels);
  float a0 = kQuotients.by255[block[0]];
  float a1 = kQuotients.by255[block[1]];
  float ramp[8] = {a0, a1};
  if (block[0] > block[1]) {
    for (int k = 2; k < 8; ++k) ramp[k] = (static_cast<float>(8 - k) * a0 + static_cast<float>(k - 1) * a1) / 7.0f;
  } else {
    for (int k = 2; k < 6; ++k) ramp[k] = (static_cast<float>(6 - k) * a0 + static_cast<float>(k - 1) * a1) / 5.0f;
    ramp[6] = 0.0f;
    ramp[7] = 1.0f;
  }
  uint64_t bits;
  std::memcpy(&bits, block, 8);
  bits >>= 16;
  for (int i = 0; i < 16; ++i) pixels[i][3] = ramp[(bits >> (3 * i)) & 7];
}

void DecodeBC4Block(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  DecodeRamp(block, isSigned, pixels, 0);
  for (int i = 0; i < 16; ++i) {
    pixels[i][1] = 0.0f;
    pixels[i][2] = 0.0f;
    pixels[i][3] = 1.0f;
  }
}

void DecodeBC5Block(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  DecodeRamp(block, isSigned, pixels, 0);
  DecodeRamp(block + 8, isSigned, pixels, 1);
  for (int i = 0; i < 16; ++i) {
    pixels[i][2] = 0.0f;
    pixels[i][3] = 1.0f;
  }
}

void DecodeBC6HBlock(const uint8_t* block, bool isSigned, float pixels[16][4]) {
  int modeValue = (block[0] & 3) < 2 ? (block[0] & 3) : (block[0] & 31);
  int layout = kBC6HModeOfValue[modeValue];
  if (layout < 0) {
    FillBlock(pixels, 0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  kBC6HDecoders[layout](block, isSigned, pixels);
}

void DecodeBC7Block(const uint8_t* block, float pixels[16][4]) {
  if (block[0] == 0) {
    FillBlock(pixels, 0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  kBC7Decoders[__builtin_ctz(block[0])](block, pixels);
}

}  // namespace QEL
