/*
 * Builds one table of sample points, with the sets for sides 2 to 16 laid end to end, and copies
 * it out as float32. Side 2 comes from constants, the larger sides from a seeded generator.
 * PoissonDiscOffset places the sets here and also gives the light records their pattern starts, so
 * a change to it moves both.
 */
#include "library/d3d/d3d11/D3D11Noise.h"

#include <cmath>
#include <cstring>

namespace QEL {

namespace {

constexpr float kFirstSet[4][2] = {{-0.8585f, 0.3569f}, {0.4114f, -0.5715f}, {0.3179f, 0.5088f}, {-0.5783f, -0.5673f}};
constexpr std::int32_t kCandidates = 24;

// A fixed generator, so that every run lays out the same points.
struct Sequence {
  std::uint32_t state;
  double Next() {
    // Unsigned wraparound serves as the modulus, and the top 24 bits give a value in [0, 1).
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  }
};

// Best-candidate sampling inside the unit disc: each new point is the candidate farthest
// from the points placed so far, which spreads the set like a Poisson-disc pattern.
void FillSet(Vector* points, std::int32_t count, std::uint32_t seed) {
  Sequence sequence{seed};
  for (std::int32_t i = 0; i < count; ++i) {
    double bestX = 0.0;
    double bestY = 0.0;
    double bestDistance = -1.0;
    for (std::int32_t c = 0; c < kCandidates; ++c) {
      double x = 0.0;
      double y = 0.0;
      do {
        x = sequence.Next() * 2.0 - 1.0;
        y = sequence.Next() * 2.0 - 1.0;
      } while (x * x + y * y > 1.0);
      double nearest = 1e30;
      for (std::int32_t j = 0; j < i; ++j) {
        const double dx = points[j].x - x;
        const double dy = points[j].y - y;
        nearest = std::fmin(nearest, dx * dx + dy * dy);
      }
      // Distances are squared. The first point has no neighbours, so its candidates all tie at
      // 1e30 and the strict comparison keeps the first one.
      if (nearest > bestDistance) {
        bestDistance = nearest;
        bestX = x;
        bestY = y;
      }
    }
    points[i] = Vector{bestX, bestY, 0.0, 0.0};
  }
}

}  // namespace

std::int32_t D3D11Noise::PoissonDiscOffset(std::int32_t side) {
  std::int32_t offset = 0;
  for (std::int32_t k = kMinimumSide; k < side; ++k) offset += k * k;
  return offset;
}

D3D11Noise::D3D11Noise() {
  for (Vector& entry : entries) entry = Vector{0.0, 0.0, 0.0, 0.0};
  for (std::int32_t i = 0; i < 4; ++i)
    entries[i] = Vector{static_cast<double>(kFirstSet[i][0]), static_cast<double>(kFirstSet[i][1]), 0.0, 0.0};
  // Each side has its own seed, so no set depends on another. The last set ends at 1,239 + 256 =
  // 1,495; later entries stay zero.
  for (std::int32_t side = 3; side <= kMaximumSide; ++side)
    FillSet(&entries[PoissonDiscOffset(side)], side * side, 0x9E3779B9u + static_cast<std::uint32_t>(side));
}

void D3D11Noise::FillPatternBlock(std::uint8_t* block) const {
  for (std::int32_t i = 0; i < kEntryCount; ++i) {
    const float xy[2] = {static_cast<float>(entries[i].x), static_cast<float>(entries[i].y)};
    // Writes the first 8 of every 16 bytes; the other 8 keep what the caller had there.
    std::memcpy(block + 16 * i, xy, sizeof(xy));
  }
}

}  // namespace QEL
