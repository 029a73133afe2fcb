/*
 * Checks the value noise from its lattice values up to the fractal sums. The tests first fix the
 * value at a lattice point and the cubic between samples, then that the noise meets the lattice at
 * whole coordinates, has no seams there and stays within bounds. The last test covers the clamped
 * sum over several layers and its dependence on time.
 */
#include "library/core/ValueNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace QEL {
namespace {

TEST(ValueNoise, LatticeValueOfZeroAndRange) {
  // This is 1 - 1376312589 / 2^30, about -0.2818.
  EXPECT_NEAR(NoiseLatticeValue(0), 1.0 - (2147483648.0 - 771171059.0) / 1073741824.0, 1e-15);
  EXPECT_NEAR(NoiseLatticeValue(0), -0.2818, 1e-4);
  // The inputs include both sides of the sign bit and the largest value. The upper bound 1 may be
  // reached, but -1 may not.
  for (std::uint32_t n : {1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u}) {
    const double v = NoiseLatticeValue(n);
    EXPECT_GT(v, -1.0) << n;
    EXPECT_LE(v, 1.0) << n;
  }
}

TEST(ValueNoise, CubicPassesThroughTheInnerSamples) {
  // Of the four samples the middle two are the ends of the interval: position 0 gives the second
  // and 1 the third.
  EXPECT_DOUBLE_EQ(NoiseCubic(0.3, -0.7, 0.9, 0.1, 0.0), -0.7);
  EXPECT_DOUBLE_EQ(NoiseCubic(0.3, -0.7, 0.9, 0.1, 1.0), 0.9);
}

TEST(ValueNoise, IntegerPointsGiveTheirLatticeValue) {
  for (int x = -3; x <= 3; ++x) {
    for (int y = -3; y <= 3; ++y) {
      // Negative coordinates wrap modulo 2^32, so -1 becomes 0xFFFFFFFF; in unsigned arithmetic
      // this is well defined.
      const std::uint32_t n = static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y) * 1075927u;
      EXPECT_DOUBLE_EQ(ValueNoise2D(x, y, false), NoiseLatticeValue(n)) << x << "," << y;
    }
  }
}

// Seams at negative integers show up as a jump between both sides of the coordinate.
TEST(ValueNoise, ContinuousAcrossEveryIntegerIncludingNegativeOnes) {
  // The two samples lie 2e-9 apart, so continuous noise stays well within 1e-6, while a seam would
  // mix different lattice values.
  const double e = 1e-9;
  for (double c : {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0}) {
    for (bool smooth : {false, true}) {
      const double y = 0.37, z = -1.61, w = 2.2;
      EXPECT_NEAR(ValueNoise2D(c - e, y, smooth), ValueNoise2D(c + e, y, smooth), 1e-6) << c;
      EXPECT_NEAR(ValueNoise2D(y, c - e, smooth), ValueNoise2D(y, c + e, smooth), 1e-6) << c;
      EXPECT_NEAR(ValueNoise3D(z, y, c - e, smooth), ValueNoise3D(z, y, c + e, smooth), 1e-6) << c;
      EXPECT_NEAR(ValueNoise4D(c - e, z, y, w, smooth), ValueNoise4D(c + e, z, y, w, smooth), 1e-6) << c;
    }
  }
}

TEST(ValueNoise, SamplesStayWithinTheCubicBound) {
  double low = 0.0, high = 0.0;
  for (int i = 0; i < 4000; ++i) {
    const double x = -50.0 + i * 0.0271, y = 17.3 - i * 0.0133, z = i * -0.0071;
    const double v2 = ValueNoise2D(x, y, false);
    const double v3 = ValueNoise3D(x, y, z, i % 2 == 0);
    // The cubic may overshoot its samples; the bound allows a factor of 1.5 per axis, 2.25 in two
    // dimensions and 3.375 in three.
    EXPECT_LE(std::fabs(v2), 1.5 * 1.5) << x << "," << y;
    EXPECT_LE(std::fabs(v3), 1.5 * 1.5 * 1.5) << x << "," << y << "," << z;
    low = std::fmin(low, v2);
    high = std::fmax(high, v2);
  }
  // Noise that is constant or nearly so would pass the bounds above, so both signs must really
  // occur.
  EXPECT_LT(low, -0.5);
  EXPECT_GT(high, 0.5);
  // 1e300 fits no integer type and NaN has no lattice cell; converting either directly to an
  // integer is undefined, yet the result must be finite.
  EXPECT_TRUE(std::isfinite(ValueNoise2D(1e300, -1e300, false)));
  EXPECT_TRUE(std::isfinite(ValueNoise2D(NAN, 0.5, true)));
}

TEST(ValueNoise, FractalSumIsClampedAroundOneHalf) {
  NoiseParameters p;
  p.depth = 0;
  // With no layers to add, just the middle value 0.5 is left; a threshold of 1 then takes it to
  // the upper limit.
  EXPECT_EQ(ValueNoiseFractal2D(p, 0.0, 0.3, 0.4), 0.5);
  p.threshold = 1.0;
  EXPECT_EQ(ValueNoiseFractal2D(p, 0.0, 0.3, 0.4), 1.0);
  p.threshold = 0.0;
  p.depth = 8;
  p.amplitude = 0.5;
  p.amplitudeRatio = 0.5;
  p.frequency = 1.0;
  p.frequencyRatio = 2.0;
  for (int i = 0; i < 200; ++i) {
    const double v = ValueNoiseFractal4D(p, 1.0, i * 0.13 - 9.0, i * 0.07, -i * 0.05, 0.5);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
  // So large an amplitude drives the sum far past both ends, so exact 0 and exact 1 must both
  // appear.
  p.amplitude = 100.0;
  bool sawZero = false, sawOne = false;
  for (int i = 0; i < 200; ++i) {
    const double v = ValueNoiseFractal2D(p, 0.0, i * 0.31, -i * 0.17);
    sawZero = sawZero || v == 0.0;
    sawOne = sawOne || v == 1.0;
  }
  EXPECT_TRUE(sawZero && sawOne);
  // The time channel makes the sum change with time.
  p.amplitude = 0.5;
  p.timeAnimatable = true;
  p.time = 0.0;
  // Both samples use the same point and differ only in p.time.
  const double before = ValueNoiseFractal2D(p, 0.0, 0.3, 0.4);
  p.time = 0.5;
  EXPECT_NE(ValueNoiseFractal2D(p, 0.0, 0.3, 0.4), before);
}

}  // namespace
}  // namespace QEL
