#pragma once
// The profiles of a bevelled edge that the text and bevel surfaces share: a straight
// chamfer, or a quarter ellipse that is convex or hollow.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

enum EdgeProfile : std::int32_t { EdgeStraight = 0, EdgeConvex = 1, EdgeHollow = 2 };

// The point at t in [0, 1] on the edge from p0 to p1. The convex profile leaves p0 along d1
// and reaches p1 along d2, the hollow one the other way round; with d1 and d2 perpendicular
// unit vectors spanning p1 - p0 every profile ends at p1. A profile outside the three is
// straight. The fourth component is p0's.
Vector BlendEdgePoint(const Vector& p0, const Vector& d1, const Vector& p1, const Vector& d2, double t,
                      std::int32_t profile);

}  // namespace QEL
