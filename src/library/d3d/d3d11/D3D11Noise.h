#pragma once
// The Poisson-disc sample patterns of soft-shadow filtering: for each side n = 2 .. 16 a set of
// n x n points inside the unit disc, stored as (x, y, 0, 0) from entry PoissonDiscOffset(n) of a
// 2,048-entry table. The sets are fixed: every run and every engine has the same points.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class D3D11Noise {
 public:
  static constexpr std::int32_t kEntryCount = 2048;
  static constexpr std::int32_t kMinimumSide = 2;
  static constexpr std::int32_t kMaximumSide = 16;

  // 2^2 + 3^2 + ... + (n - 1)^2: 0 for 2, 4 for 3, 1,239 for 16.
  static std::int32_t PoissonDiscOffset(std::int32_t side);

  D3D11Noise();

  const Vector& GetEntry(std::int32_t index) const { return entries[index]; }
  // x and y of every entry as float32 at 16-byte steps: the 32,768-byte pattern block.
  void FillPatternBlock(std::uint8_t* block) const;

 private:
  Vector entries[kEntryCount];
};

}  // namespace QEL
