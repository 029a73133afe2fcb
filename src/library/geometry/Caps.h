#pragma once
// Caps that close the open ends of sweeps: a flat cap triangulated from the end contours,
// a fillet ring that bevels the edge, or both.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class ContourList;
class CustomDataSurfacePoly;

// The "Caps" attributes of one end (start or end) and the two hull switches.
struct CapsSettings {
  enum Type : std::int32_t { TypeNone = 0, TypeFlat = 1, TypeFillet = 2, TypeFilletAndFlat = 3 };
  enum Shape : std::int32_t { ShapeLinear = 0, ShapeNormalArc = 1, ShapeOffsetArc = 2, ShapeHalfArc = 3, ShapeStepped = 4 };
  // Steps of a fillet; BuildCaps reads steps outside 1 to this as the nearer end.
  static constexpr std::int32_t kMaximumSteps = 128;

  std::int32_t type = TypeFlat;
  std::int32_t shape = ShapeLinear;
  double radius = 0.5;
  std::int32_t steps = 4;
  bool hullInwards = true;
  bool hullInside = false;
};

// position + a normal + b offset, with a and b from the shape at step of steps; w 1.
Vector FilletPoint(std::int32_t shape, const Vector& position, const Vector& normal, const Vector& offset,
                   double radius, std::int32_t step, std::int32_t steps, bool inside);

// A new mesh (empty for type 0 or when nothing could be built). isEnd reverses the
// hull-inwards switch for the offsets; flip reverses every face; perContour triangulates
// each contour alone; group is the flat cap's shading group, fillet faces take group + 1
// (stepped: group + 1 + step). Offsets of the contours are recomputed.
CustomDataSurfacePoly* BuildCaps(const CapsSettings& settings, ContourList& contours, bool isEnd, bool flip,
                                 bool perContour, std::int32_t group);

// A flat cap of all contours triangulated together, without fillets.
CustomDataSurfacePoly* BuildPlanarCap(const ContourList& contours, bool flip, std::int32_t group);

}  // namespace QEL
