/*
 * Computes value noise by hashing the integer lattice points around a position and interpolating
 * between them. Sample splits each coordinate into cell and fraction, gathers four lattice values
 * per dimension, smoothed on request, and collapses them one dimension at a time with NoiseCubic.
 * The fractal functions sum such samples over octaves. Nothing is stored between calls, so equal
 * arguments give equal results.
 */
#include "library/core/ValueNoise.h"

#include <cmath>

namespace QEL {

namespace {

// Lattice coordinates wrap in 32 bits, as the hash does.
void Split(double coordinate, std::uint32_t& cell, double& fraction) {
  // The negated test also catches NaN. The limit lies below 2^63, so the conversion to a signed
  // 64-bit integer further down stays in range.
  if (!(std::fabs(coordinate) < 9.0e18)) {
    cell = 0;
    fraction = 0.0;
    return;
  }
  const double floor = std::floor(coordinate);
  // Coordinate -0.25 has floor -1, giving cell 0xFFFFFFFF and fraction 0.75; adding 1 to that cell
  // wraps to 0, the next lattice point.
  cell = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(floor)));
  fraction = coordinate - floor;
}

template <int D>
std::uint32_t Reduce(const std::uint32_t* c) {
  if constexpr (D == 2) return c[0] + c[1] * 1075927u;
  if constexpr (D == 3) return c[0] + c[1] * 125471u + c[2] * 1467537u;
  if constexpr (D == 4) return c[0] + c[1] * 1075927u + c[2] * 102943853u + c[3] * 1132382387u;
}

// Weights are 1/2 for the centre and 1/4 for each side per dimension, multiplied together. In 2D
// that is 1/4 for the centre, 1/8 for four edges and 1/16 for four corners, which sum to 1.
template <int D>
double Smoothed(const std::uint32_t* c) {
  constexpr int kNeighbours = D == 2 ? 9 : (D == 3 ? 27 : 81);
  double sum = 0.0;
  for (int index = 0; index < kNeighbours; ++index) {
    std::uint32_t point[D];
    int differing = 0;
    int rest = index;
    for (int k = 0; k < D; ++k) {
      const int offset = rest % 3 - 1;
      rest /= 3;
      differing += offset != 0;
      point[k] = c[k] + static_cast<std::uint32_t>(offset);
    }
    sum += std::ldexp(NoiseLatticeValue(Reduce<D>(point)), -(D + differing));
  }
  return sum;
}

template <int D>
double Sample(const double* coordinates, bool smooth) {
  constexpr int kPoints = D == 2 ? 16 : (D == 3 ? 64 : 256);
  std::uint32_t cell[D];
  double fraction[D];
  for (int k = 0; k < D; ++k) Split(coordinates[k], cell[k], fraction[k]);
  // Base-4 digits of the index are the offsets -1..2 per dimension, x fastest.
  double values[kPoints];
  for (int index = 0; index < kPoints; ++index) {
    std::uint32_t point[D];
    int rest = index;
    for (int k = 0; k < D; ++k) {
      point[k] = cell[k] + static_cast<std::uint32_t>(rest % 4 - 1);
      rest /= 4;
    }
    values[index] = smooth ? Smoothed<D>(point) : NoiseLatticeValue(Reduce<D>(point));
  }
  int count = kPoints;
  // Each pass removes the fastest remaining dimension, so 3D goes 64, 16, 4, 1. Working in place
  // is possible because slot g is written only after group g, starting at 4g, has been read.
  for (int k = 0; k < D; ++k) {
    count /= 4;
    for (int g = 0; g < count; ++g) {
      values[g] = NoiseCubic(values[4 * g], values[4 * g + 1], values[4 * g + 2], values[4 * g + 3], fraction[k]);
    }
  }
  return values[0];
}

double Clamp01(double s) { return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s); }

}  // namespace

double NoiseLatticeValue(std::uint32_t n) {
  const std::uint32_t m = n ^ (n << 13);
  const std::uint32_t k = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  // The factor is 2^-30 and k is below 2^31, so the product stays below 2. For n = 0, k is
  // 1376312589 and the result about -0.2818.
  return 1.0 - k * 9.313225746154785e-10;
}

double NoiseCubic(double q0, double q1, double q2, double q3, double t) {
  const double a = q0 - q1;
  const double p = (q3 - q2) - a;
  // The slope is q2 - q0 at t = 0 and q3 - q1 at t = 1, so neighbouring cells meet with equal
  // slopes as well as equal values.
  return ((a - p + p * t) * t + (q2 - q0)) * t + q1;
}

double ValueNoise2D(double x, double y, bool smooth) {
  const double p[2] = {x, y};
  return Sample<2>(p, smooth);
}

double ValueNoise3D(double x, double y, double z, bool smooth) {
  const double p[3] = {x, y, z};
  return Sample<3>(p, smooth);
}

double ValueNoise4D(double x, double y, double z, double w, bool smooth) {
  const double p[4] = {x, y, z, w};
  return Sample<4>(p, smooth);
}

double ValueNoiseFractal2D(const NoiseParameters& parameters, double offset, double x, double y) {
  double s = 0.5;
  double f = parameters.frequency;
  double a = parameters.amplitude;
  for (std::int32_t octave = 0; octave < parameters.depth; ++octave) {
    if (parameters.timeAnimatable) {
      // Time is the third coordinate as it stands; neither the octave's frequency nor the offset
      // changes it.
      s += a * ValueNoise3D(f * x + offset, f * y + offset, parameters.time, parameters.smooth);
    } else {
      s += a * ValueNoise2D(f * x + offset, f * y + offset, parameters.smooth);
    }
    f *= parameters.frequencyRatio;
    a *= parameters.amplitudeRatio;
  }
  return Clamp01(s + parameters.threshold);
}

double ValueNoiseFractal4D(const NoiseParameters& parameters, double offset, double x, double y, double z, double w) {
  double s = 0.5;
  double f = parameters.frequency;
  double a = parameters.amplitude;
  for (std::int32_t octave = 0; octave < parameters.depth; ++octave) {
    s += a * ValueNoise4D(f * x + offset, f * y + offset, f * z + offset, f * w + offset, parameters.smooth);
    f *= parameters.frequencyRatio;
    a *= parameters.amplitudeRatio;
  }
  return Clamp01(s + parameters.threshold);
}

}  // namespace QEL
