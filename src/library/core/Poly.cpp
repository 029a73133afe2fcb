/*
 * Stores points and moves them to and from a stream as a counted record. Write and Read must keep
 * the same field order; three points take 8 + 3 * 16 = 56 bytes.
 */
#include "library/core/Poly.h"

#include "library/core/MemoryStream.h"

namespace QEL {

Poly::Poly(const Poly& other) {
  for (std::int32_t i = 0; i < other.points.GetCount(); ++i) points.Add(other.points[i]);
}

bool Poly::AddPoint(const PointFloat& point) { return points.Add(point); }

bool Poly::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(1);
  ok &= stream.WriteInt32(points.GetCount());
  for (std::int32_t i = 0; i < points.GetCount(); ++i) {
    ok &= stream.WriteFloat64(points[i].x);
    ok &= stream.WriteFloat64(points[i].y);
  }
  return ok;
}

bool Poly::Read(MemoryStream& stream) {
  std::int32_t version = 0, count = 0;
  bool ok = stream.ReadInt32(version);
  ok &= stream.ReadInt32(count);
  if (!ok || count < 0) return false;
  // The count only steers the loop: storage grows with the points actually present.
  for (std::int32_t i = 0; i < count; ++i) {
    // Two doubles are tested for together, so no half point is consumed. A count of 1000 with 40
    // bytes left adds two points and leaves 8 bytes unread.
    if (stream.GetRemaining() < 16) return false;
    PointFloat point;
    stream.ReadFloat64(point.x);
    stream.ReadFloat64(point.y);
    if (!points.Add(point)) return false;
  }
  return true;
}

}  // namespace QEL
