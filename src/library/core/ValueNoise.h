#pragma once
// Lattice value noise in two, three and four dimensions: a hashed value per integer lattice
// point, optionally smoothed over its neighbours, interpolated by a four-point cubic, and a
// fractal sum of octaves. The lattice cell of a coordinate is its floor, so the noise is
// continuous across zero and every negative integer.
#include <cstdint>

namespace QEL {

struct NoiseParameters {
  double amplitude = 0.0;
  double amplitudeRatio = 0.0;
  double frequency = 0.0;
  double frequencyRatio = 0.0;
  double threshold = 0.0;
  double time = 0.0;
  std::int32_t depth = 0;
  bool smooth = false;
  bool timeAnimatable = false;
};

// The value of a reduced lattice point, in (-1, 1].
double NoiseLatticeValue(std::uint32_t n);
// Through (0, q1) and (1, q2) with q0 and q3 at -1 and 2.
double NoiseCubic(double q0, double q1, double q2, double q3, double t);

// One octave, about [-1, 1]; each added dimension can widen the cubic's overshoot by at
// most 1.5 times.
double ValueNoise2D(double x, double y, bool smooth);
double ValueNoise3D(double x, double y, double z, bool smooth);
double ValueNoise4D(double x, double y, double z, double w, bool smooth);

// 0.5 plus the octaves and the threshold, clamped to [0, 1].
double ValueNoiseFractal2D(const NoiseParameters& parameters, double offset, double x, double y);
double ValueNoiseFractal4D(const NoiseParameters& parameters, double offset, double x, double y, double z, double w);

}  // namespace QEL
