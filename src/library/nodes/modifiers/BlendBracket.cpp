/*
 * Finds the shapes a blend value lies between and adds their interpolated offset to a mesh. The
 * search walks the targets in stored order, skips null entries and compares neighbouring full
 * weights. AddBlendChannel checks the position counts of the shapes found before it writes a
 * point.
 */
#include "library/nodes/modifiers/BlendBracket.h"

#include <cmath>

#include "library/data/CustomDataBlend.h"

namespace QEL {

bool FindBlendBracket(const BlendChannel& channel, double value, BlendBracket& bracket) {
  bracket = BlendBracket{};
  if (!(value > 0.0)) return false;
  const BlendTarget* previous = nullptr;
  for (std::int32_t k = 0; k < channel.targets.GetCount(); ++k) {
    const BlendTarget* shape = channel.targets[k];
    if (!shape) continue;
    if (!previous) {
      if (value <= shape->fullWeight) {
        // The divisor is above 0, since value is and does not exceed it. A first shape at 50 and a
        // value of 25 give 0.5.
        bracket = BlendBracket{nullptr, shape, value / shape->fullWeight};
        return true;
      }
    } else if (previous->fullWeight < value && value <= shape->fullWeight) {
      // The test above keeps the span above 0: weights 50 and 100 with value 75 give 25 / 50 =
      // 0.5.
      const double span = shape->fullWeight - previous->fullWeight;
      bracket = BlendBracket{previous, shape, (value - previous->fullWeight) / span};
      return true;
    }
    previous = shape;
  }
  // A value past the last in-between keeps its shape instead of snapping back to the base.
  if (!previous || !(value > previous->fullWeight)) return false;
  bracket = BlendBracket{previous, previous, 1.0};
  return true;
}

bool AddBlendChannel(const BlendChannel& channel, double value, double strength, const Vector* base, Vector* points,
                     std::int32_t count) {
  BlendBracket bracket;
  if (!FindBlendBracket(channel, value, bracket)) return false;
  if (bracket.upper->positions.GetCount() != count) return false;
  if (bracket.lower && bracket.lower->positions.GetCount() != count) return false;
  const double f = bracket.fraction;
  for (std::int32_t p = 0; p < count; ++p) {
    const Vector& upper = bracket.upper->positions[p];
    const Vector& lower = bracket.lower ? bracket.lower->positions[p] : base[p];
    // Offsets are measured from base, not from points, so what points already holds does not alter
    // them. Base 1, lower 2, upper 4 and f = 0.5 add 1 + 1 = 2 times strength.
    const double x = points[p].x + strength * ((lower.x - base[p].x) + f * (upper.x - lower.x));
    const double y = points[p].y + strength * ((lower.y - base[p].y) + f * (upper.y - lower.y));
    const double z = points[p].z + strength * ((lower.z - base[p].z) + f * (upper.z - lower.z));
    // A shape point that is not finite, as a damaged file may hold, leaves the point alone.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) continue;
    points[p].x = x;
    points[p].y = y;
    points[p].z = z;
  }
  return true;
}

}  // namespace QEL
