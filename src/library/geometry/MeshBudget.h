#pragma once
// The most points and faces one built mesh may hold. Every builder whose output grows with
// its settings or its input (text, the sweeps, curve sampling, subdivision) counts what it
// is about to make and asks here before it allocates: a scene file, a paste or a few
// values in a panel can otherwise ask for more memory than the machine has. A refused build
// leaves the node's attributes as they are, gives it an empty mesh and says why in the
// event log.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class CustomDataSurfacePoly;

class MeshBudget {
 public:
  // Points and faces each: a mesh of this size with its normals, tangents, edges and GPU
  // copies takes about 4 GB.
  static constexpr std::int64_t kMaximum = std::int64_t{1} << 22;

  static bool Fits(std::int64_t points, std::int64_t faces) {
    return points >= 0 && faces >= 0 && points <= kMaximum && faces <= kMaximum;
  }
  // a x b, held at a value past the budget instead of overflowing; negatives count as 0.
  static std::int64_t Product(std::int64_t a, std::int64_t b);

  // Adds a part about to be built to the tally of one build; false once the tally passes
  // the budget, which then stays exceeded.
  bool Take(std::int64_t points, std::int64_t faces);
  bool IsExceeded() const { return exceeded; }
  std::int64_t GetPoints() const { return points; }
  std::int64_t GetFaces() const { return faces; }

  // Adds the error event of the refused build to the program's log: source is the
  // builder's label ("Surface Poly Text"), name the node's.
  void Report(const String& source, const String& name) const;
  // The same report, then the empty mesh the node shows instead; null when out of memory.
  CustomDataSurfacePoly* Refuse(const String& source, const String& name) const;
  // The text of the event: what was asked for and the budget.
  String Describe() const;

 private:
  std::int64_t points = 0;
  std::int64_t faces = 0;
  bool exceeded = false;
};

}  // namespace QEL
