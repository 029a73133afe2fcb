#pragma once
// A drawing the viewport defers until its renderer view collects the frame's events.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/VectorPair.h"

namespace QEL {

struct ViewOverlayPrimitive {
  enum Kind : std::int32_t { KindPoints = 1, KindLines = 2 };

  std::int32_t kind = KindLines;
  // Each pair holds the two ends of one segment.
  Array<VectorPair> segments;
  Matrix world = Matrix::Identity();
  Color color;
  double size = 1.0;
  bool firstFlag = false;
  bool onTop = false;
  bool seeThrough = false;
};

}  // namespace QEL
