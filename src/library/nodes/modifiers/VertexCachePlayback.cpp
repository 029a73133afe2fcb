/*
 * Finds the two cached frames around a document frame, blends their positions into a point array,
 * and sums up the cache's size for display. PlayVertexCache depends on FindVertexCacheSpan for
 * both frames and the blend fraction, and checks their point counts before it writes anything. The
 * span only points into the cache, so it must not outlive the cache's frames. First and last mean
 * list order, so frames are expected in ascending order.
 */
#include "library/nodes/modifiers/VertexCachePlayback.h"

#include <cmath>
#include <limits>

#include "library/data/CustomDataVertexCache.h"

namespace QEL {

bool FindVertexCacheSpan(const CustomDataVertexCache& cache, std::int32_t frame, VertexCacheSpan& span) {
  span = VertexCacheSpan{};
  const OwnedList<VertexCacheFrame>& frames = cache.GetFrames();
  const VertexCacheFrame* first = nullptr;
  const VertexCacheFrame* last = nullptr;
  for (std::int32_t k = 0; k < frames.GetCount(); ++k) {
    if (!frames[k]) continue;
    if (!first) first = frames[k];
    last = frames[k];
  }
  if (!first) return false;
  if (frame < first->frame) {
    span = VertexCacheSpan{first, first, 0.0};
    return true;
  }
  // A single cached frame is held for every document frame, as there is no pair to blend.
  if (frame > last->frame || first == last) {
    span = VertexCacheSpan{last, last, 0.0};
    return true;
  }
  const VertexCacheFrame* previous = nullptr;
  for (std::int32_t k = 0; k < frames.GetCount(); ++k) {
    const VertexCacheFrame* next = frames[k];
    if (!next) continue;
    // previous moves on only at filled slots, so a pair can bridge an empty one. Both ends are
    // inclusive: a frame shared by two pairs goes to the earlier pair with fraction 1.
    if (previous && previous->frame <= frame && frame <= next->frame) {
      const std::int64_t gap = static_cast<std::int64_t>(next->frame) - previous->frame;
      // Frame 11 between cached frames 10 and 14 gives 1 / 4 = 0.25. Neighbours with equal frame
      // numbers give 0 instead of a division by zero. The 64-bit differences cannot overflow.
      const double t = gap >= 1 ? static_cast<double>(frame - static_cast<std::int64_t>(previous->frame)) / gap : 0.0;
      span = VertexCacheSpan{previous, next, t};
      return true;
    }
    previous = next;
  }
  return false;
}

bool PlayVertexCache(const CustomDataVertexCache& cache, std::int32_t frame, Vector* points, std::int32_t count) {
  VertexCacheSpan span;
  if (count <= 0 || !FindVertexCacheSpan(cache, frame, span)) return false;
  const PositionArray& lower = span.lower->positions;
  const PositionArray& upper = span.upper->positions;
  // Both arrays are indexed up to count below, so both must match exactly.
  if (lower.GetCount() != count || upper.GetCount() != count) return false;
  const double t = span.fraction;
  for (std::int32_t p = 0; p < count; ++p) {
    const Vector played{(1.0 - t) * lower[p].x + t * upper[p].x, (1.0 - t) * lower[p].y + t * upper[p].y,
                        (1.0 - t) * lower[p].z + t * upper[p].z, lower[p].w};
    // A cached point that is not finite, as a damaged file may hold, leaves the point alone.
    if (std::isfinite(played.x) && std::isfinite(played.y) && std::isfinite(played.z) && std::isfinite(played.w))
      points[p] = played;
  }
  return true;
}

VertexCacheInfo ComputeVertexCacheInfo(const CustomDataVertexCache& cache) {
  VertexCacheInfo info;
  const OwnedList<VertexCacheFrame>& frames = cache.GetFrames();
  const VertexCacheFrame* first = nullptr;
  const VertexCacheFrame* last = nullptr;
  for (std::int32_t k = 0; k < frames.GetCount(); ++k) {
    if (!frames[k]) continue;
    if (!first) first = frames[k];
    last = frames[k];
    ++info.frameCount;
  }
  if (!first) return VertexCacheInfo{};
  info.firstFrame = first->frame;
  info.lastFrame = last->frame;
  info.pointCount = first->positions.GetCount();
  // Widened before multiplying: 1000 frames of 100000 points make 3200000000 bytes, which is past
  // the int32 maximum and is shown as 2147483647.
  const std::int64_t bytes = static_cast<std::int64_t>(info.frameCount) * info.pointCount * 32;
  const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  info.byteSize = static_cast<std::int32_t>(bytes < limit ? bytes : limit);
  return info;
}

}  // namespace QEL
