#pragma once
// One pick in a 3-D view, read and written by the hit tests: the point or rectangle asked
// about, and the depth and distance a successful point or segment test leaves.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class PickRequest {
 public:
  Vector point;
  std::int32_t pixel[2] = {0, 0};
  Vector corners[2];
  std::int32_t pixelCorners[2][2] = {{0, 0}, {0, 0}};
  bool rectangle = false;
  double radius = 0.0;
  double depth = 0.0;
  double distance = 0.0;
};

}  // namespace QEL
