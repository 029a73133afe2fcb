#pragma once
// Which cached frames a document frame plays, the positions it gives, and the figures the
// vertex cache shows about its frames.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class CustomDataVertexCache;
struct VertexCacheFrame;

struct VertexCacheSpan {
  const VertexCacheFrame* lower = nullptr;
  const VertexCacheFrame* upper = nullptr;
  // 0 at lower, 1 at upper.
  double fraction = 0.0;
};

// The cached frames around frame: the first consecutive pair that brackets it; outside the
// cached range the nearest end holds. Empty slots are passed over. False for a cache without
// frames.
bool FindVertexCacheSpan(const CustomDataVertexCache& cache, std::int32_t frame, VertexCacheSpan& span);

// Replaces x, y and z of points by the positions at frame, w by the lower frame's. False,
// with the points as they came, without a span or when its frames do not hold count
// positions each. A point whose played position would not be finite stays.
bool PlayVertexCache(const CustomDataVertexCache& cache, std::int32_t frame, Vector* points, std::int32_t count);

struct VertexCacheInfo {
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t frameCount = 0;
  // Of the first frame.
  std::int32_t pointCount = 0;
  // frames x points x 32, held at the int32 maximum so that large caches never read negative.
  std::int32_t byteSize = 0;
};

// All zero for a cache without frames.
VertexCacheInfo ComputeVertexCacheInfo(const CustomDataVertexCache& cache);

}  // namespace QEL
