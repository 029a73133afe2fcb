/*
 * Pins down a table of Poisson-disc points: patterns of 4 to 256 points packed end to end from
 * entry 0, with zeros after them. The offset formula is checked first, then used to walk each
 * pattern, and last comes the byte block filled from the same table.
 */
#include "library/d3d/d3d11/D3D11Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace QEL {
namespace {

TEST(D3D11Noise, PatternsStartAtTheSumOfTheSmallerSquares) {
  // Side 4 starts behind the 2 x 2 and 3 x 3 patterns, so at 4 + 9 = 13.
  const std::int32_t cases[][2] = {{2, 0}, {3, 4}, {4, 13}, {5, 29}, {16, 1239}};
  for (const auto& row : cases) EXPECT_EQ(D3D11Noise::PoissonDiscOffset(row[0]), row[1]) << row[0];
}

TEST(D3D11Noise, EveryPatternIsSpreadInsideTheUnitDiscAndTheRestIsEmpty) {
  const D3D11Noise noise;
  EXPECT_FLOAT_EQ(static_cast<float>(noise.GetEntry(0).x), -0.8585f);
  EXPECT_FLOAT_EQ(static_cast<float>(noise.GetEntry(3).y), -0.5673f);
  for (std::int32_t side = 2; side <= 16; ++side) {
    const std::int32_t first = D3D11Noise::PoissonDiscOffset(side);
    const std::int32_t count = side * side;
    double spacing = 1e30;
    for (std::int32_t i = first; i < first + count; ++i) {
      const Vector& p = noise.GetEntry(i);
      EXPECT_LE(p.x * p.x + p.y * p.y, 1.0) << side;
      EXPECT_EQ(p.z, 0.0);
      EXPECT_EQ(p.w, 0.0);
      for (std::int32_t j = first; j < i; ++j) {
        const Vector& q = noise.GetEntry(j);
        spacing = std::fmin(spacing, std::hypot(p.x - q.x, p.y - q.y));
      }
    }
    // Evenly spread: a pattern of n points in the unit disc keeps them about 1 / sqrt(n) apart.
    EXPECT_GT(spacing, 0.5 / side) << side;
  }
  EXPECT_EQ(D3D11Noise::PoissonDiscOffset(16) + 256, 1495);
  for (std::int32_t i = 1495; i < D3D11Noise::kEntryCount; ++i) EXPECT_EQ(noise.GetEntry(i).x, 0.0) << i;

  // The same points in every engine.
  const D3D11Noise again;
  for (std::int32_t i = 0; i < 1495; ++i) ASSERT_EQ(again.GetEntry(i).x, noise.GetEntry(i).x);
}

TEST(D3D11Noise, ThePatternBlockHoldsXAndYAtSixteenByteSteps) {
  const D3D11Noise noise;
  // The 0xAB fill makes an unwritten slot show, even slot 2047 past the last pattern, where zeros
  // are expected.
  std::vector<std::uint8_t> block(32768, 0xAB);
  noise.FillPatternBlock(block.data());
  for (std::int32_t i : {0, 5, 1494, 2047}) {
    float xy[2];
    std::memcpy(xy, block.data() + 16 * i, sizeof(xy));
    EXPECT_EQ(xy[0], static_cast<float>(noise.GetEntry(i).x)) << i;
    EXPECT_EQ(xy[1], static_cast<float>(noise.GetEntry(i).y)) << i;
  }
}

}  // namespace
}  // namespace QEL
