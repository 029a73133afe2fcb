#pragma once
// Which two shapes of a blend channel a channel value falls between, and the offset the
// channel adds to a mesh.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

struct BlendChannel;
struct BlendTarget;

struct BlendBracket {
  // Null for the base mesh.
  const BlendTarget* lower = nullptr;
  const BlendTarget* upper = nullptr;
  // 0 at lower, 1 at upper.
  double fraction = 0.0;
};

// The shapes around value (percent): the base and the first shape up to its full weight,
// then consecutive shapes; above the last shape's full weight that shape holds. False for a
// channel without shapes, and for a value at or below 0 or not a number.
bool FindBlendBracket(const BlendChannel& channel, double value, BlendBracket& bracket);

// Adds strength x the channel's offset at value, measured from base, to the x, y and z of
// points. False, with nothing added, without a bracket or when a shape used holds a number
// of positions other than count. A point whose result would not be finite stays.
bool AddBlendChannel(const BlendChannel& channel, double value, double strength, const Vector* base, Vector* points,
                     std::int32_t count);

}  // namespace QEL
