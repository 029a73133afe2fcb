#pragma once
// A list of 2-D points of doubles. Record: int32 version 1, int32 count, then count pairs
// of doubles (x, y).
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"

namespace QEL {

class MemoryStream;

class Poly {
 public:
  Poly() = default;
  // Appends each point of other in order; a point that cannot be stored is left out.
  Poly(const Poly& other);
  Poly& operator=(const Poly&) = delete;
  ~Poly() = default;

  // False, and nothing added, when the storage cannot grow.
  bool AddPoint(const PointFloat& point);

  bool Write(MemoryStream& stream) const;
  // Appends the points read; false when the version or count is missing, or at the first
  // point the stream does not hold whole (the points before it stay).
  bool Read(MemoryStream& stream);

  const Array<PointFloat>& GetPoints() const { return points; }
  std::int32_t GetCount() const { return points.GetCount(); }
  const PointFloat& operator[](std::int32_t index) const { return points[index]; }

 private:
  Array<PointFloat> points;
};

}  // namespace QEL
