#pragma once
// Two vectors; lists of them carry the lines and points that nodes, tools and views draw
// and pick.
#include "library/core/Array.h"
#include "library/core/Vector.h"

namespace QEL {

struct VectorPair {
  Vector first;
  Vector second;
};

// Appends copies of both; false when the array cannot grow.
inline bool AddVectorPair(Array<VectorPair>& pairs, const Vector& first, const Vector& second) {
  return pairs.Add(VectorPair{first, second});
}

}  // namespace QEL
