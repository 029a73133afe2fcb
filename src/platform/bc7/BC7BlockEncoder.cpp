#include "platform/bc7/BC7BlockEncoder.h"

#include <algorithm>
#include <cstring>

#include "platform/bc7/BC7Compressor.h"
#include "platform/bc7/BlockTables.h"

namespace {

__extension__ typedef unsigned __int128 Bits128;

constexpr uint32_t kNoError = 0xFFFFFFFFu;
// Modes 0 and 2 have no setting of their own for how many partitions they encode fully.
constexpr int kThreeSubsetCandidates = 4;
// A block decoded this close to its source gains too little from the slower modes to pay
// for them: a squared error of two thirds per channel and pixel when opaque, of one with
// alpha, where every mode costs more.
constexpr uint32_t kGoodEnoughOpaque = 32;
constexpr uint32_t kGoodEnoughWithAlpha = 64;
// Polishing of the chosen endpoints: rounds at most (a few more than blocks need) and the
// most promising steps scored in each.
constexpr int kPolishRounds = 8;
constexpr int kPolishTries = 4;
// Rotations and index choices of modes 4 and 5 encoded at most.
constexpr int kModes45Candidates = 3;

int Expand(int value, int bits) {
  if (bits >= 8) return value;
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// For every byte, the stored endpoint value of `bits` bits (plus an optional p-bit of a
// given value) whose expansion comes closest, and that expansion.
struct QuantTable {
  uint8_t stored[256];
  uint8_t value[256];
};

class QuantTables {
 public:
  QuantTables() {
    for (int bits = 4; bits <= 8; ++bits) {
      for (int pMode = 0; pMode < 3; ++pMode) {
        QuantTable& table = tables_[bits][pMode];
        for (int target = 0; target < 256; ++target) {
          int bestError = 1 << 20;
          for (int q = 0; q < (1 << bits); ++q) {
            int value = pMode == 0 ? Expand(q, bits) : (bits < 8 ? Expand((q << 1) | (pMode - 1), bits + 1) : q);
            int error = (value - target) * (value - target);
            if (error < bestError) {
              bestError = error;
              table.stored[target] = static_cast<uint8_t>(q);
              table.value[target] = static_cast<uint8_t>(value);
            }
          }
        }
      }
    }
  }

  // pMode 0: no p-bit; 1 and 2: a p-bit of 0 or 1.
  const QuantTable& Get(int bits, int pMode) const { return tables_[bits][pMode]; }

 private:
  QuantTable tables_[9][3];
};

const QuantTables& Quant() {
  static const QuantTables tables;
  return tables;
}

// For a position 0..63 along the endpoints (out of 64), the index of `bits` bits whose
// weight is the last at or below it.
const uint8_t* IndexBelow(int bits) {
  struct Tables {
    uint8_t below[3][64];
    Tables() {
      for (int b = 2; b <= 4; ++b) {
        for (int t = 0; t < 64; ++t) {
          int k = 0;
          while (kBCWeights[b - 2][k + 1] <= t) ++k;
          below[b - 2][t] = static_cast<uint8_t>(k);
        }
      }
    }
  };
  static const Tables tables;
  return tables.below[bits - 2];
}

int RoundToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 254.5f) return 255;
  return static_cast<int>(value + 0.5f);
}

struct Source {
  int pixels[16][4];
  float values[16][4];
};

enum class PBits { None, PerEndpoint, Shared };

// How one subset's endpoints and indices are stored.
struct LineSpec {
  int dims;  // 3: red, green, blue; 4: and alpha
  int colorBits;
  int alphaBits;
  PBits pBits;
  int indexBits;
  int iterations;
  bool opaque;  // alpha must decode as 255 exactly: p-bits of 1 with alpha at its largest
};

struct LineResult {
  uint32_t error;
  uint8_t stored[2][4];
  uint8_t pBit[2];
  uint8_t index[16];  // by member
};

struct Candidate {
  uint32_t error = kNoError;
  int mode = 6;
  int partition = 0;
  int rotation = 0;
  int indexSelection = 0;
  uint8_t stored[3][2][4] = {};
  uint8_t pBit[3][2] = {};
  uint8_t index[16] = {};
  uint8_t index2[16] = {};
};

// The principal axis of the points by power iteration; false when they are all one point.
template <int dims>
bool PrincipalAxis(const float (*points)[4], int count, float mean[4], float axis[4]) {
  for (int c = 0; c < 4; ++c) mean[c] = 0.0f;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < dims; ++c) mean[c] += points[i][c];
  }
  for (int c = 0; c < dims; ++c) mean[c] /= static_cast<float>(count);
  float cov[4][4] = {};
  for (int i = 0; i < count; ++i) {
    float d[4];
    for (int c = 0; c < dims; ++c) d[c] = points[i][c] - mean[c];
    for (int a = 0; a < dims; ++a) {
      for (int b = 0; b < dims; ++b) cov[a][b] += d[a] * d[b];
    }
  }
  int widest = 0;
  for (int c = 1; c < dims; ++c) {
    if (cov[c][c] > cov[widest][widest]) widest = c;
  }
  if (cov[widest][widest] < 1e-4f) return false;
  float v[4] = {};
  for (int c = 0; c < dims; ++c) v[c] = cov[widest][c];
  for (int iteration = 0; iteration < 6; ++iteration) {
    float next[4] = {};
    float length = 0.0f;
    for (int a = 0; a < dims; ++a) {
      for (int b = 0; b < dims; ++b) next[a] += cov[a][b] * v[b];
      length += next[a] * next[a];
    }
    if (length < 1e-20f) break;
    float scale = 1.0f / __builtin_sqrtf(length);
    for (int c = 0; c < dims; ++c) v[c] = next[c] * scale;
  }
  float length = 0.0f;
  for (int c = 0; c < dims; ++c) length += v[c] * v[c];
  if (length < 1e-20f) return false;
  float scale = 1.0f / __builtin_sqrtf(length);
  for (int c = 0; c < 4; ++c) axis[c] = c < dims ? v[c] * scale : 0.0f;
  return true;
}

template <int Dims>
class LineEncoder {
 public:
  LineEncoder(const Source& source, const uint8_t* members, int count, const LineSpec& spec)
      : count_(count), spec_(spec) {
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < 4; ++c) {
        points_[i][c] = source.values[members[i]][c];
        pixels_[i][c] = source.pixels[members[i]][c];
      }
    }
  }

  void Encode(LineResult& result) {
    result.error = kNoError;
    float ends[2][4];
    InitialEndpoints(ends);
    uint8_t index[16] = {};
    for (int iteration = 0;; ++iteration) {
      uint8_t stored[2][4];
      uint8_t pBit[2];
      int decoded[2][4];
      QuantizeEndpoints(ends, stored, pBit, decoded);
      uint32_t error = AssignIndices(decoded, index);
      if (error < result.error) {
        result.error = error;
        std::memcpy(result.stored, stored, sizeof stored);
        result.pBit[0] = pBit[0];
        result.pBit[1] = pBit[1];
        std::memcpy(result.index, index, static_cast<size_t>(count_));
      }
      if (error == 0 || iteration >= spec_.iterations || !FitEndpoints(index, ends)) break;
    }
  }

  // The error and indices of the result's stored endpoints, as the decoder sees them.
  void Rescore(LineResult& result) const {
    int decoded[2][4];
    Decode(result.stored, result.pBit, decoded);
    result.error = AssignIndices(decoded, result.index);
  }

  int BitsOf(int channel) const { return channel < 3 ? spec_.colorBits : spec_.alphaBits; }

  // The byte a stored endpoint value decodes to, with the endpoint's p-bit.
  int DecodedValue(int stored, int channel, int pBit) const {
    const int bits = BitsOf(channel);
    if (spec_.pBits == PBits::None) return Expand(stored, bits);
    return bits < 8 ? Expand((stored << 1) | pBit, bits + 1) : stored;
  }

  void Decode(const uint8_t stored[2][4], const uint8_t pBit[2], int decoded[2][4]) const {
    for (int e = 0; e < 2; ++e) {
      for (int c = 0; c < 4; ++c) decoded[e][c] = c < Dims ? DecodedValue(stored[e][c], c, pBit[e]) : 255;
    }
  }

  // Rounding each endpoint to its nearest stored value is not the best pair for the
  // pixels, and the indices fitted to one pair are not those of its neighbours. The pairs
  // one stored unit away in one channel (either endpoint or both, together or apart: a
  // move, a stretch or a turn of the line) and the other choices of p-bits are ranked by
  // the change of the error their indices held would make, known from sums over the
  // pixels; each round scores the most promising with indices chosen anew and keeps the
  // best, until none lowers the error.
  void Polish(LineResult& result) const {
    const uint8_t* weights = kBCWeights[spec_.indexBits - 2];
    struct Move {
      float change;
      uint8_t stored[2][4];
      uint8_t pBit[2];
    };
    Move moves[4 * 8 + 3];
    uint8_t index[16];
    int decoded[2][4];
    Decode(result.stored, result.pBit, decoded);
    for (int round = 0; round < kPolishRounds && result.error > 0; ++round) {
      // Per channel the residual summed against each endpoint's share of the pixels'
      // values; the shares' products summed, alike in every channel.
      float gradient[2][4] = {};
      float shares[3] = {};
      for (int i = 0; i < count_; ++i) {
        const int w = weights[result.index[i]];
        const float share1 = static_cast<float>(w) * (1.0f / 64.0f);
        const float share0 = 1.0f - share1;
        shares[0] += share0 * share0;
        shares[1] += share0 * share1;
        shares[2] += share1 * share1;
        for (int c = 0; c < Dims; ++c) {
          const int value = ((64 - w) * decoded[0][c] + w * decoded[1][c] + 32) >> 6;
          const float residual = static_cast<float>(value - pixels_[i][c]);
          gradient[0][c] += residual * share0;
          gradient[1][c] += residual * share1;
        }
      }
      int moveCount = 0;
      auto consider = [&](const uint8_t stored[2][4], const uint8_t pBit[2]) {
        Move& move = moves[moveCount++];
        std::memcpy(move.stored, stored, sizeof move.stored);
        move.pBit[0] = pBit[0];
        move.pBit[1] = pBit[1];
        move.change = 0.0f;
        for (int c = 0; c < Dims; ++c) {
          const float d0 = static_cast<float>(DecodedValue(stored[0][c], c, pBit[0]) - decoded[0][c]);
          const float d1 = static_cast<float>(DecodedValue(stored[1][c], c, pBit[1]) - decoded[1][c]);
          move.change += 2.0f * (d0 * gradient[0][c] + d1 * gradient[1][c]) + d0 * d0 * shares[0] +
                         2.0f * d0 * d1 * shares[1] + d1 * d1 * shares[2];
        }
      };
      for (int c = 0; c < Dims; ++c) {
        if (c == 3 && spec_.opaque) continue;
        const int top = (1 << BitsOf(c)) - 1;
        for (int step0 = -1; step0 <= 1; ++step0) {
          for (int step1 = -1; step1 <= 1; ++step1) {
            const int value0 = result.stored[0][c] + step0;
            const int value1 = result.stored[1][c] + step1;
            if ((step0 == 0 && step1 == 0) || value0 < 0 || value1 < 0 || value0 > top || value1 > top) continue;
            uint8_t stored[2][4];
            std::memcpy(stored, result.stored, sizeof stored);
            stored[0][c] = static_cast<uint8_t>(value0);
            stored[1][c] = static_cast<uint8_t>(value1);
            consider(stored, result.pBit);
          }
        }
      }
      // An opaque block keeps the p-bits that decode its alpha as 255.
      if (spec_.pBits != PBits::None && !spec_.opaque) {
        for (int flip = 1; flip < 4; ++flip) {
          const uint8_t pBit[2] = {static_cast<uint8_t>(result.pBit[0] ^ (flip & 1)),
                                   static_cast<uint8_t>(result.pBit[1] ^ (flip >> 1))};
          if (spec_.pBits == PBits::Shared && pBit[0] != pBit[1]) continue;
          consider(result.stored, pBit);
        }
      }
      const int tries = std::min(moveCount, kPolishTries);
      std::partial_sort(moves, moves + tries, moves + moveCount,
                        [](const Move& x, const Move& y) { return x.change < y.change; });
      const Move* best = nullptr;
      uint32_t bestError = result.error;
      for (int m = 0; m < tries; ++m) {
        int trial[2][4];
        Decode(moves[m].stored, moves[m].pBit, trial);
        const uint32_t error = AssignIndices(trial, index);
        if (error < bestError) {
          bestError = error;
          best = &moves[m];
        }
      }
      if (!best) break;
      std::memcpy(result.stored, best->stored, sizeof result.stored);
      result.pBit[0] = best->pBit[0];
      result.pBit[1] = best->pBit[1];
      Decode(result.stored, result.pBit, decoded);
      result.error = AssignIndices(decoded, result.index);
    }
  }

 private:
  void InitialEndpoints(float ends[2][4]) const {
    float mean[4];
    float axis[4];
    constexpr int dims = Dims;
    if (!PrincipalAxis<Dims>(points_, count_, mean, axis)) {
      for (int c = 0; c < 4; ++c) ends[0][c] = ends[1][c] = mean[c];
      return;
    }
    float low = 1e30f;
    float high = -1e30f;
    for (int i = 0; i < count_; ++i) {
      float t = 0.0f;
      for (int c = 0; c < dims; ++c) t += (points_[i][c] - mean[c]) * axis[c];
      low = std::min(low, t);
      high = std::max(high, t);
    }
    for (int c = 0; c < 4; ++c) {
      ends[0][c] = std::clamp(mean[c] + low * axis[c], 0.0f, 255.0f);
      ends[1][c] = std::clamp(mean[c] + high * axis[c], 0.0f, 255.0f);
    }
  }

  // Squared error of one endpoint quantised with a p-bit mode.
  int QuantizeOne(const float end[4], int pMode, uint8_t stored[4], int decoded[4]) const {
    const QuantTables& tables = Quant();
    int error = 0;
    for (int c = 0; c < Dims; ++c) {
      const QuantTable& table = tables.Get(BitsOf(c), pMode);
      int target = RoundToByte(end[c]);
      stored[c] = table.stored[target];
      decoded[c] = table.value[target];
      int d = decoded[c] - target;
      error += d * d;
    }
    return error;
  }

  void QuantizeEndpoints(const float ends[2][4], uint8_t stored[2][4], uint8_t pBit[2], int decoded[2][4]) const {
    // Channels left out: alpha of modes without it, and that of an opaque block, which is
    // not searched but stored at its largest, decoding as 255 with p-bits of 1.
    const uint8_t left = spec_.opaque ? static_cast<uint8_t>((1 << spec_.alphaBits) - 1) : 0;
    for (int c = Dims; c < 4; ++c) {
      stored[0][c] = stored[1][c] = left;
      decoded[0][c] = decoded[1][c] = 255;
    }
    if (spec_.pBits == PBits::None) {
      QuantizeOne(ends[0], 0, stored[0], decoded[0]);
      QuantizeOne(ends[1], 0, stored[1], decoded[1]);
      pBit[0] = pBit[1] = 0;
      return;
    }
    uint8_t tryStored[2][2][4];
    int tryDecoded[2][2][4];
    int error[2][2];
    for (int e = 0; e < 2; ++e) {
      for (int p = 0; p < 2; ++p) error[e][p] = QuantizeOne(ends[e], p + 1, tryStored[e][p], tryDecoded[e][p]);
    }
    int choice[2];
    if (spec_.opaque) {
      choice[0] = choice[1] = 1;
    } else if (spec_.pBits == PBits::Shared) {
      choice[0] = choice[1] = error[0][1] + error[1][1] < error[0][0] + error[1][0] ? 1 : 0;
    } else {
      choice[0] = error[0][1] < error[0][0] ? 1 : 0;
      choice[1] = error[1][1] < error[1][0] ? 1 : 0;
    }
    for (int e = 0; e < 2; ++e) {
      pBit[e] = static_cast<uint8_t>(choice[e]);
      for (int c = 0; c < Dims; ++c) {
        stored[e][c] = tryStored[e][choice[e]][c];
        decoded[e][c] = tryDecoded[e][choice[e]][c];
      }
    }
  }

  uint32_t AssignIndices(const int decoded[2][4], uint8_t index[16]) const {
    int levels = 1 << spec_.indexBits;
    const uint8_t* weights = kBCWeights[spec_.indexBits - 2];
    constexpr int dims = Dims;
    int palette[16][4];
    for (int k = 0; k < levels; ++k) {
      for (int c = 0; c < 4; ++c) {
        palette[k][c] = ((64 - weights[k]) * decoded[0][c] + weights[k] * decoded[1][c] + 32) >> 6;
      }
    }
    int direction[4] = {};
    int length = 0;
    for (int c = 0; c < dims; ++c) {
      direction[c] = decoded[1][c] - decoded[0][c];
      length += direction[c] * direction[c];
    }
    const uint8_t* below = IndexBelow(spec_.indexBits);
    float scale = length ? 64.0f / static_cast<float>(length) : 0.0f;
    uint32_t total = 0;
    for (int i = 0; i < count_; ++i) {
      const int* pixel = pixels_[i];
      // The palette lies along a line: the pixel's nearest entry is one of the two around its projection.
      int along = 0;
      for (int c = 0; c < dims; ++c) along += (pixel[c] - decoded[0][c]) * direction[c];
      int t = static_cast<int>(static_cast<float>(along) * scale);
      int low = below[t < 0 ? 0 : (t > 63 ? 63 : t)];
      int errorLow = 0;
      int errorHigh = 0;
      for (int c = 0; c < dims; ++c) {
        int dLow = palette[low][c] - pixel[c];
        int dHigh = palette[low + 1][c] - pixel[c];
        errorLow += dLow * dLow;
        errorHigh += dHigh * dHigh;
      }
      bool high = errorHigh < errorLow;
      index[i] = static_cast<uint8_t>(low + (high ? 1 : 0));
      total += static_cast<uint32_t>(high ? errorHigh : errorLow);
    }
    return total;
  }

  // Least-squares endpoints for the chosen indices; false when they do not determine a line.
  bool FitEndpoints(const uint8_t index[16], float ends[2][4]) const {
    const uint8_t* weights = kBCWeights[spec_.indexBits - 2];
    float aa = 0.0f;
    float ab = 0.0f;
    float bb = 0.0f;
    float xa[4] = {};
    float xb[4] = {};
    for (int i = 0; i < count_; ++i) {
      float b = static_cast<float>(weights[index[i]]) * (1.0f / 64.0f);
      float a = 1.0f - b;
      aa += a * a;
      ab += a * b;
      bb += b * b;
      for (int c = 0; c < Dims; ++c) {
        xa[c] += a * points_[i][c];
        xb[c] += b * points_[i][c];
      }
    }
    float det = aa * bb - ab * ab;
    if (det < 1e-6f) return false;
    float inverse = 1.0f / det;
    for (int c = 0; c < Dims; ++c) {
      ends[0][c] = std::clamp((bb * xa[c] - ab * xb[c]) * inverse, 0.0f, 255.0f);
      ends[1][c] = std::clamp((aa * xb[c] - ab * xa[c]) * inverse, 0.0f, 255.0f);
    }
    return true;
  }

  int count_;
  LineSpec spec_;
  float points_[16][4];
  int pixels_[16][4];
};

struct ScalarResult {
  uint32_t error;
  uint8_t stored[2];
  uint8_t index[16];
};

// One channel of all 16 pixels as two endpoints of `bits` bits and its own indices.
void EncodeScalar(const Source& source, int channel, int bits, int indexBits, int iterations, ScalarResult& result) {
  const QuantTable& table = Quant().Get(bits, 0);
  const uint8_t* weights = kBCWeights[indexBits - 2];
  int levels = 1 << indexBits;
  float ends[2];
  int low = 255;
  int high = 0;
  for (int i = 0; i < 16; ++i) {
    low = std::min(low, source.pixels[i][channel]);
    high = std::max(high, source.pixels[i][channel]);
  }
  ends[0] = static_cast<float>(low);
  ends[1] = static_cast<float>(high);
  result.error = kNoError;
  for (int iteration = 0;; ++iteration) {
    int t0 = RoundToByte(ends[0]);
    int t1 = RoundToByte(ends[1]);
    int d0 = table.value[t0];
    int d1 = table.value[t1];
    int palette[16];
    for (int k = 0; k < levels; ++k) palette[k] = ((64 - weights[k]) * d0 + weights[k] * d1 + 32) >> 6;
    uint32_t error = 0;
    uint8_t index[16] = {};
    for (int i = 0; i < 16; ++i) {
      int value = source.pixels[i][channel];
      int best = 1 << 30;
      for (int k = 0; k < levels; ++k) {
        int d = (palette[k] - value) * (palette[k] - value);
        if (d < best) {
          best = d;
          index[i] = static_cast<uint8_t>(k);
        }
      }
      error += static_cast<uint32_t>(best);
    }
    if (error < result.error) {
      result.error = error;
      result.stored[0] = table.stored[t0];
      result.stored[1] = table.stored[t1];
      std::memcpy(result.index, index, 16);
    }
    if (error == 0 || iteration >= iterations) break;
    float aa = 0.0f, ab = 0.0f, bb = 0.0f, xa = 0.0f, xb = 0.0f;
    for (int i = 0; i < 16; ++i) {
      float b = static_cast<float>(weights[index[i]]) * (1.0f / 64.0f);
      float a = 1.0f - b;
      float value = source.values[i][channel];
      aa += a * a;
      ab += a * b;
      bb += b * b;
      xa += a * value;
      xb += b * value;
    }
    float det = aa * bb - ab * ab;
    if (det < 1e-6f) break;
    ends[0] = std::clamp((bb * xa - ab * xb) / det, 0.0f, 255.0f);
    ends[1] = std::clamp((aa * xb - ab * xa) / det, 0.0f, 255.0f);
  }
}

struct LineFit {
  float residual;  // squared distance of the points from the line
  float along;     // their spread along it
};

// The expected squared error per channel and pixel of endpoints of `bits` bits.
float EndpointNoise(int bits) {
  float step = 255.0f / static_cast<float>((1 << bits) - 1);
  return step * step / 24.0f;
}

// The error a mode is expected to reach on pixels whose line fit is known: the distance
// from the line, the rounding of positions along it to indices and of the endpoints.
float ExpectedError(const LineFit& fit, int indexBits, int endpointBits, float samples) {
  float levels = static_cast<float>((1 << indexBits) - 1);
  return fit.residual + fit.along / (levels * levels) + samples * EndpointNoise(endpointBits);
}

// Sums of values and products of the pixels of one subset, for estimating how well a
// straight line fits them before encoding: r g b a, rr rg rb ra gg gb ga bb ba aa, count.
struct Moments {
  typedef float Lanes __attribute__((vector_size(64)));
  Lanes v;

  void Add(const Moments& other) { v += other.v; }
  void Subtract(const Moments& other) { v -= other.v; }

  static Moments OfPixel(const float* p) {
    return Moments{Lanes{p[0], p[1], p[2], p[3], p[0] * p[0], p[0] * p[1], p[0] * p[2], p[0] * p[3], p[1] * p[1],
                         p[1] * p[2], p[1] * p[3], p[2] * p[2], p[2] * p[3], p[3] * p[3], 1.0f, 0.0f}};
  }

  float Count() const { return v[14]; }

  // Spread of one channel: its squared distance from its mean, summed.
  float ChannelSpread(int channel) const {
    static constexpr int kSquare[4] = {4, 8, 11, 13};
    return Count() > 0.5f ? std::max(0.0f, v[kSquare[channel]] - v[channel] * v[channel] / Count()) : 0.0f;
  }

  // How the red, green and blue of the pixels spread along their principal axis (estimated
  // from below, by power iteration from `start`) and how far they lie from it (so
  // estimated from above).
  LineFit FitLine(const float start[3]) const {
    float count = Count();
    if (count < 1.5f) return {0.0f, 0.0f};
    float inverseCount = 1.0f / count;
    float rr = v[4] - v[0] * v[0] * inverseCount;
    float rg = v[5] - v[0] * v[1] * inverseCount;
    float rb = v[6] - v[0] * v[2] * inverseCount;
    float gg = v[8] - v[1] * v[1] * inverseCount;
    float gb = v[9] - v[1] * v[2] * inverseCount;
    float bb = v[11] - v[2] * v[2] * inverseCount;
    float trace = rr + gg + bb;
    float x = rr * start[0] + rg * start[1] + rb * start[2];
    float y = rg * start[0] + gg * start[1] + gb * start[2];
    float z = rb * start[0] + gb * start[1] + bb * start[2];
    float sx = rr * x + rg * y + rb * z;
    float sy = rg * x + gg * y + gb * z;
    float sz = rb * x + gb * y + bb * z;
    float length = x * x + y * y + z * z;
    float along = length > 1e-20f ? std::min(trace, (x * sx + y * sy + z * sz) / length) : 0.0f;
    return {std::max(0.0f, trace - along), along};
  }
};

// Pixel masks of subset 1 (two subsets) and of subsets 1 and 2 (three subsets).
struct PartitionMasks {
  uint16_t two[64];
  uint16_t three[64][2];
  PartitionMasks() {
    for (int p = 0; p < 64; ++p) {
      two[p] = three[p][0] = three[p][1] = 0;
      for (int i = 0; i < 16; ++i) {
        if (kBCPartitions2[p][i]) two[p] = static_cast<uint16_t>(two[p] | (1 << i));
        if (kBCPartitions3[p][i]) {
          int s = kBCPartitions3[p][i] - 1;
          three[p][s] = static_cast<uint16_t>(three[p][s] | (1 << i));
        }
      }
    }
  }
};

const PartitionMasks& Masks() {
  static const PartitionMasks masks;
  return masks;
}

class BlockEncoder {
 public:
  BlockEncoder(const uint8_t pixels[16][4], const bc7_enc_settings& settings) : settings_(settings) {
    alphaError_ = 0;
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 4; ++c) {
        int value = c == 3 && settings.channels == 3 ? 255 : pixels[i][c];
        source_.pixels[i][c] = value;
        source_.values[i][c] = static_cast<float>(value);
      }
      int d = 255 - source_.pixels[i][3];
      alphaError_ += static_cast<uint32_t>(d * d);
    }
  }

  void Encode(uint8_t block[16]) {
    if (settings_.mode_selection[3]) TryMode6();
    const uint32_t goodEnough = settings_.channels == 3 ? kGoodEnoughOpaque : kGoodEnoughWithAlpha;
    if (settings_.mode_selection[2] && best_.error > goodEnough) TryModes45();
    if (best_.error <= goodEnough) {
      PolishBest();
      Write(best_, block);
      return;
    }
    if (settings_.mode_selection[1] || settings_.mode_selection[0]) PrepareMoments();
    if (settings_.mode_selection[1]) {
      TryPartitioned(3, settings_.fastSkipTreshold_mode3);
      TryPartitioned(1, settings_.fastSkipTreshold_mode1);
      TryPartitioned(7, settings_.fastSkipTreshold_mode7);
    }
    if (settings_.mode_selection[0]) {
      TryPartitioned(0, kThreeSubsetCandidates);
      if (!settings_.skip_mode2) TryPartitioned(2, kThreeSubsetCandidates);
    }
    // Families whose every mode the settings switched off leave mode 6 to stand in.
    if (best_.error == kNoError) TryMode6();
    PolishBest();
    Write(best_, block);
  }

 private:
  int Iterations(int mode) const { return std::max(0, settings_.refineIterations[mode]); }

  void Offer(const Candidate& candidate) {
    if (candidate.error < best_.error) best_ = candidate;
  }

  // The endpoints of the chosen encoding polished subset by subset; only ever lowers its
  // error.
  void PolishBest() {
    Candidate& c = best_;
    // Opaque blocks are all polished; with alpha, where every step also moves alpha and the
    // p-bits, only those that missed the bound.
    const uint32_t polishAbove = settings_.channels == 3 ? 0 : kGoodEnoughWithAlpha;
    if (c.error <= polishAbove || c.error == kNoError) return;
    const BC7ModeInfo& info = kBC7Modes[c.mode];
    uint8_t members[16];
    if (c.mode == 4 || c.mode == 5) {
      const int colourIndexBits = c.indexSelection ? info.index2Bits : info.indexBits;
      uint8_t* colourIndex = c.indexSelection ? c.index2 : c.index;
      for (int i = 0; i < 16; ++i) members[i] = static_cast<uint8_t>(i);
      LineSpec spec{3, info.colorBits, 0, PBits::None, colourIndexBits, 0, false};
      LineEncoder<3> encoder(Rotated(c.rotation), members, 16, spec);
      LineResult result = {};
      for (int e = 0; e < 2; ++e) {
        for (int ch = 0; ch < 4; ++ch) result.stored[e][ch] = ch < 3 ? c.stored[0][e][ch] : 0;
      }
      encoder.Rescore(result);
      const uint32_t rest = c.error - result.error;
      encoder.Polish(result);
      c.error = rest + result.error;
      for (int e = 0; e < 2; ++e) {
        for (int ch = 0; ch < 3; ++ch) c.stored[0][e][ch] = result.stored[e][ch];
      }
      std::memcpy(colourIndex, result.index, 16);
      return;
    }
    const bool withAlpha = info.alphaBits > 0;
    const bool opaque = withAlpha && settings_.channels == 3;
    const LineSpec spec{withAlpha && !opaque ? 4 : 3,
                        info.colorBits,
                        info.alphaBits,
                        info.endpointPBits ? PBits::PerEndpoint : (info.sharedPBits ? PBits::Shared : PBits::None),
                        info.indexBits,
                        0,
                        opaque};
    const uint8_t* subsetOf = info.subsets == 3   ? kBCPartitions3[c.partition]
                              : info.subsets == 2 ? kBCPartitions2[c.partition]
                                                  : nullptr;
    uint32_t total = withAlpha ? 0 : alphaError_;
    for (int s = 0; s < info.subsets; ++s) {
      int count = 0;
      for (int i = 0; i < 16; ++i) {
        if (!subsetOf || subsetOf[i] == s) members[count++] = static_cast<uint8_t>(i);
      }
      LineResult result = {};
      std::memcpy(result.stored, c.stored[s], sizeof result.stored);
      result.pBit[0] = c.pBit[s][0];
      result.pBit[1] = c.pBit[s][1];
      // A single subset's error and indices are the candidate's own.
      const bool known = info.subsets == 1;
      if (known) {
        result.error = c.error - (withAlpha ? 0 : alphaError_);
        std::memcpy(result.index, c.index, 16);
      }
      if (spec.dims == 4) {
        LineEncoder<4> encoder(source_, members, count, spec);
        if (!known) encoder.Rescore(result);
        encoder.Polish(result);
      } else {
        LineEncoder<3> encoder(source_, members, count, spec);
        if (!known) encoder.Rescore(result);
        encoder.Polish(result);
      }
      total += result.error;
      std::memcpy(c.stored[s], result.stored, sizeof result.stored);
      c.pBit[s][0] = result.pBit[0];
      c.pBit[s][1] = result.pBit[1];
      for (int m = 0; m < count; ++m) c.index[members[m]] = result.index[m];
    }
    c.error = total;
  }

  void TryMode6() {
    Candidate candidate;
    candidate.mode = 6;
    uint8_t members[16];
    for (int i = 0; i < 16; ++i) members[i] = static_cast<uint8_t>(i);
    const bool opaque = settings_.channels == 3;
    LineSpec spec{opaque ? 3 : 4, 7, 7, PBits::PerEndpoint, 4, Iterations(6), opaque};
    LineResult result = {};
    if (opaque) {
      LineEncoder<3>(source_, members, 16, spec).Encode(result);
    } else {
      LineEncoder<4>(source_, members, 16, spec).Encode(result);
    }
    candidate.error = result.error;
    std::memcpy(candidate.stored[0], result.stored, sizeof result.stored);
    candidate.pBit[0][0] = result.pBit[0];
    candidate.pBit[0][1] = result.pBit[1];
    std::memcpy(candidate.index, result.index, 16);
    Offer(candidate);
  }

  // Ranks every allowed rotation and index choice of modes 4 and 5 by the error expected
  // of it and encodes the most promising ones.
  void TryModes45() {
    struct Variant {
      float estimate;
      int rotation;
      int mode;
      int indexSelection;
    };
    Variant variants[12];
    int count = 0;
    static constexpr float kStart[3] = {1.0f, 1.0f, 1.0f};
    for (int rotation = std::clamp(settings_.mode45_channel0, 0, 3); rotation < 4; ++rotation) {
      Moments moments = {};
      for (int i = 0; i < 16; ++i) {
        float pixel[4] = {source_.values[i][0], source_.values[i][1], source_.values[i][2], source_.values[i][3]};
        if (rotation) std::swap(pixel[rotation - 1], pixel[3]);
        moments.Add(Moments::OfPixel(pixel));
      }
      LineFit colour = moments.FitLine(kStart);
      LineFit alpha{0.0f, moments.ChannelSpread(3)};
      for (int variant = 0; variant < 3; ++variant) {
        int mode = variant == 0 ? 5 : 4;
        int indexSelection = variant == 2 ? 1 : 0;
        const BC7ModeInfo& info = kBC7Modes[mode];
        int colourIndexBits = indexSelection ? info.index2Bits : info.indexBits;
        int alphaIndexBits = indexSelection ? info.indexBits : info.index2Bits;
        float estimate = ExpectedError(colour, colourIndexBits, info.colorBits, 48.0f) +
                         ExpectedError(alpha, alphaIndexBits, info.alphaBits, 16.0f);
        variants[count++] = {estimate, rotation, mode, indexSelection};
      }
    }
    for (int i = 1; i < count; ++i) {
      for (int j = i; j > 0 && variants[j].estimate < variants[j - 1].estimate; --j) {
        std::swap(variants[j], variants[j - 1]);
      }
    }
    for (int n = 0; n < count && n < kModes45Candidates; ++n) {
      const Variant& variant = variants[n];
      if (variant.estimate >= static_cast<float>(best_.error)) break;
      TryMode45(Rotated(variant.rotation), variant.rotation, variant.mode, variant.indexSelection);
    }
  }

  Source Rotated(int rotation) const {
    Source rotated = source_;
    if (rotation) {
      for (int i = 0; i < 16; ++i) {
        std::swap(rotated.pixels[i][rotation - 1], rotated.pixels[i][3]);
        std::swap(rotated.values[i][rotation - 1], rotated.values[i][3]);
      }
    }
    return rotated;
  }

  void TryMode45(const Source& rotated, int rotation, int mode, int indexSelection) {
    const BC7ModeInfo& info = kBC7Modes[mode];
    int colourIndexBits = indexSelection ? info.index2Bits : info.indexBits;
    int alphaIndexBits = indexSelection ? info.indexBits : info.index2Bits;
    uint8_t members[16];
    for (int i = 0; i < 16; ++i) members[i] = static_cast<uint8_t>(i);
    LineSpec spec{3, info.colorBits, 0, PBits::None, colourIndexBits, Iterations(mode), false};
    LineResult colour = {};
    LineEncoder<3>(rotated, members, 16, spec).Encode(colour);
    if (colour.error >= best_.error) return;
    ScalarResult alpha = {};
    EncodeScalar(rotated, 3, info.alphaBits, alphaIndexBits, std::max(0, settings_.refineIterations_channel), alpha);
    Candidate candidate;
    candidate.error = colour.error + alpha.error;
    if (candidate.error >= best_.error) return;
    candidate.mode = mode;
    candidate.rotation = rotation;
    candidate.indexSelection = indexSelection;
    for (int e = 0; e < 2; ++e) {
      for (int c = 0; c < 3; ++c) candidate.stored[0][e][c] = colour.stored[e][c];
      candidate.stored[0][e][3] = alpha.stored[e];
    }
    std::memcpy(indexSelection ? candidate.index2 : candidate.index, colour.index, 16);
    std::memcpy(indexSelection ? candidate.index : candidate.index2, alpha.index, 16);
    Offer(candidate);
  }

  static LineFit Sum(const LineFit& a, const LineFit& b) { return {a.residual + b.residual, a.along + b.along}; }

  Moments SumOf(uint16_t mask) const {
    Moments sum = {};
    for (; mask; mask = static_cast<uint16_t>(mask & (mask - 1))) sum.Add(pixelMoments_[__builtin_ctz(mask)]);
    return sum;
  }

  void PrepareMoments() {
    Moments total = {};
    for (int i = 0; i < 16; ++i) {
      pixelMoments_[i] = Moments::OfPixel(source_.values[i]);
      total.Add(pixelMoments_[i]);
    }
    float mean[4];
    float axis[4];
    if (!PrincipalAxis<3>(source_.values, 16, mean, axis)) axis[0] = axis[1] = axis[2] = 0.57735f;
    // A start that is not orthogonal to a subset's own axis in any common case.
    for (int c = 0; c < 3; ++c) start_[c] = axis[c] + 0.25f;
    const PartitionMasks& masks = Masks();
    if (settings_.mode_selection[1]) {
      for (int p = 0; p < 64; ++p) {
        Moments one = SumOf(masks.two[p]);
        Moments zero = total;
        zero.Subtract(one);
        fit2_[0][p] = Sum(zero.FitLine(start_), one.FitLine(start_));
        // Alpha counted as off the line: an estimate from above for mode 7.
        fit2_[1][p] = fit2_[0][p];
        fit2_[1][p].residual += zero.ChannelSpread(3) + one.ChannelSpread(3);
      }
    }
    if (settings_.mode_selection[0]) {
      int partitions = settings_.skip_mode2 ? 16 : 64;
      for (int p = 0; p < partitions; ++p) {
        Moments one = SumOf(masks.three[p][0]);
        Moments two = SumOf(masks.three[p][1]);
        Moments zero = total;
        zero.Subtract(one);
        zero.Subtract(two);
        fit3_[p] = Sum(Sum(zero.FitLine(start_), one.FitLine(start_)), two.FitLine(start_));
      }
    }
  }

  // Encodes the most promising partitions once, then refines the best of them.
  void TryPartitioned(int mode, int candidates) {
    const BC7ModeInfo& info = kBC7Modes[mode];
    int partitions = 1 << info.partitionBits;
    candidates = std::min(candidates, partitions);
    if (candidates <= 0) return;
    bool withAlpha = info.alphaBits > 0;
    int dims = withAlpha ? 4 : 3;
    const LineFit* fits = info.subsets == 3 ? fit3_ : fit2_[withAlpha ? 1 : 0];
    int endpointBits = info.colorBits + (info.endpointPBits | info.sharedPBits);
    float floor = withAlpha ? 0.0f : static_cast<float>(alphaError_);
    float estimate[64];
    int order[64];
    for (int p = 0; p < partitions; ++p) {
      estimate[p] = ExpectedError(fits[p], info.indexBits, endpointBits, 16.0f * static_cast<float>(dims)) + floor;
      order[p] = p;
    }
    std::partial_sort(order, order + candidates, order + partitions,
                      [&](int a, int b) { return estimate[a] < estimate[b]; });
    const bool opaque = withAlpha && settings_.channels == 3;
    LineSpec spec{opaque ? 3 : dims,
                  info.colorBits,
                  info.alphaBits,
                  info.endpointPBits ? PBits::PerEndpoint : (info.sharedPBits ? PBits::Shared : PBits::None),
                  info.indexBits,
                  0,
                  opaque};
    // The estimates rank the partitions but bound nothing: one above the best error so far
    // often encodes below it, so the search only stops where even half of it is above.
    int chosen = -1;
    uint32_t chosenError = kNoError;
    for (int n = 0; n < candidates; ++n) {
      int partition = order[n];
      if (0.5f * estimate[partition] >= static_cast<float>(best_.error)) break;
      uint32_t error = TryPartition(mode, partition, spec, withAlpha);
      if (error < chosenError) {
        chosenError = error;
        chosen = partition;
      }
    }
    spec.iterations = Iterations(mode);
    if (chosen >= 0 && spec.iterations > 0 && best_.error > 0) TryPartition(mode, chosen, spec, withAlpha);
  }

  // The error of the partition's encoding, or kNoError when it was given up as worse than the best.
  uint32_t TryPartition(int mode, int partition, const LineSpec& spec, bool withAlpha) {
    const BC7ModeInfo& info = kBC7Modes[mode];
    const uint8_t* subsetOf = info.subsets == 3 ? kBCPartitions3[partition] : kBCPartitions2[partition];
    Candidate candidate;
    candidate.mode = mode;
    candidate.partition = partition;
    candidate.error = withAlpha ? 0 : alphaError_;
    for (int s = 0; s < info.subsets; ++s) {
      uint8_t members[16];
      int count = 0;
      for (int i = 0; i < 16; ++i) {
        if (subsetOf[i] == s) members[count++] = static_cast<uint8_t>(i);
      }
      LineResult result;
      if (spec.dims == 4) {
        LineEncoder<4>(source_, members, count, spec).Encode(result);
      } else {
        LineEncoder<3>(source_, members, count, spec).Encode(result);
      }
      candidate.error += result.error;
      if (candidate.error >= best_.error) return kNoError;
      std::memcpy(candidate.stored[s], result.stored, sizeof result.stored);
      candidate.pBit[s][0] = result.pBit[0];
      candidate.pBit[s][1] = result.pBit[1];
      for (int m = 0; m < count; ++m) candidate.index[members[m]] = result.index[m];
    }
    Offer(candidate);
    return candidate.error;
  }

  struct BitWriter {
    Bits128 bits = 0;
    int position = 0;
    void Write(int value, int count) {
      bits |= static_cast<Bits128>(static_cast<uint32_t>(value) & ((1u << count) - 1)) << position;
      position += count;
    }
  };

  // Swapping a subset's endpoints and mirroring its indices leaves its pixels unchanged;
  // the format needs it wherever an anchor index would have its top bit set.
  static void FixAnchors(Candidate& c) {
    const BC7ModeInfo& info = kBC7Modes[c.mode];
    if (c.mode == 4 || c.mode == 5) {
      int primaryBits = info.indexBits;
      int secondaryBits = info.index2Bits;
      // Channels that follow each index set: colour with the primary unless selected otherwise.
      bool colourPrimary = c.indexSelection == 0;
      if (c.index[0] >> (primaryBits - 1)) {
        SwapChannels(c, colourPrimary ? 0 : 3, colourPrimary ? 3 : 4);
        for (int i = 0; i < 16; ++i) c.index[i] = static_cast<uint8_t>((1 << primaryBits) - 1 - c.index[i]);
      }
      if (c.index2[0] >> (secondaryBits - 1)) {
        SwapChannels(c, colourPrimary ? 3 : 0, colourPrimary ? 4 : 3);
        for (int i = 0; i < 16; ++i) c.index2[i] = static_cast<uint8_t>((1 << secondaryBits) - 1 - c.index2[i]);
      }
      return;
    }
    const uint8_t* subsetOf = info.subsets == 3 ? kBCPartitions3[c.partition] : kBCPartitions2[c.partition];
    int top = (1 << info.indexBits) - 1;
    for (int s = 0; s < info.subsets; ++s) {
      int anchor = BCAnchorIndex(info.subsets, c.partition, s);
      if (!(c.index[anchor] >> (info.indexBits - 1))) continue;
      for (int ch = 0; ch < 4; ++ch) std::swap(c.stored[s][0][ch], c.stored[s][1][ch]);
      std::swap(c.pBit[s][0], c.pBit[s][1]);
      for (int i = 0; i < 16; ++i) {
        if (info.subsets == 1 || subsetOf[i] == s) c.index[i] = static_cast<uint8_t>(top - c.index[i]);
      }
    }
  }

  static void SwapChannels(Candidate& c, int first, int end) {
    for (int ch = first; ch < end; ++ch) std::swap(c.stored[0][0][ch], c.stored[0][1][ch]);
  }

  static void Write(Candidate c, uint8_t block[16]) {
    FixAnchors(c);
    const BC7ModeInfo& info = kBC7Modes[c.mode];
    BitWriter writer;
    writer.Write(1 << c.mode, c.mode + 1);
    writer.Write(c.partition, info.partitionBits);
    writer.Write(c.rotation, info.rotationBits);
    writer.Write(c.indexSelection, info.indexSelectionBits);
    for (int ch = 0; ch < 3; ++ch) {
      for (int s = 0; s < info.subsets; ++s) {
        writer.Write(c.stored[s][0][ch], info.colorBits);
        writer.Write(c.stored[s][1][ch], info.colorBits);
      }
    }
    for (int s = 0; s < info.subsets; ++s) {
      writer.Write(c.stored[s][0][3], info.alphaBits);
      writer.Write(c.stored[s][1][3], info.alphaBits);
    }
    for (int s = 0; s < info.subsets; ++s) {
      if (info.endpointPBits) {
        writer.Write(c.pBit[s][0], 1);
        writer.Write(c.pBit[s][1], 1);
      } else if (info.sharedPBits) {
        writer.Write(c.pBit[s][0], 1);
      }
    }
    const uint8_t* subsetOf = info.subsets == 3 ? kBCPartitions3[c.partition] : kBCPartitions2[c.partition];
    for (int i = 0; i < 16; ++i) {
      int s = info.subsets == 1 ? 0 : subsetOf[i];
      bool anchor = i == BCAnchorIndex(info.subsets, c.partition, s);
      writer.Write(c.index[i], info.indexBits - (anchor ? 1 : 0));
    }
    if (info.index2Bits) {
      for (int i = 0; i < 16; ++i) writer.Write(c.index2[i], info.index2Bits - (i == 0 ? 1 : 0));
    }
    uint64_t low = static_cast<uint64_t>(writer.bits);
    uint64_t high = static_cast<uint64_t>(writer.bits >> 64);
    std::memcpy(block, &low, 8);
    std::memcpy(block + 8, &high, 8);
  }

  const bc7_enc_settings& settings_;
  Source source_;
  uint32_t alphaError_;
  Candidate best_;
  Moments pixelMoments_[16];
  float start_[3];
  LineFit fit2_[2][64];  // summed over the subsets: [without, with alpha][partition]
  LineFit fit3_[64];
};

}  // namespace

void EncodeBC7Block(const uint8_t pixels[16][4], const bc7_enc_settings& settings, uint8_t block[16]) {
  BlockEncoder(pixels, settings).Encode(block);
}
