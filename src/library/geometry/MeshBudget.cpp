/*
 * Keeps a saturating count of what a build is about to make and turns an overrun into a logged
 * event and an empty mesh. Take feeds the tally that Describe prints, and Refuse goes through
 * Report to reach it.
 */
#include "library/geometry/MeshBudget.h"

#include <new>
#include <string>

#include "library/core/ManagerEvent.h"
#include "library/core/ProgramServices.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

namespace {

// Any count past this is reported as it: the tally is held here rather than overflowing.
constexpr std::int64_t kHeld = MeshBudget::kMaximum * 1024;

std::int64_t Held(std::int64_t n) { return n < 0 ? 0 : n > kHeld ? kHeld : n; }

String CountText(std::int64_t n) {
  const std::string digits = std::to_string(n);
  // A value at kHeld has lost its true size, so it reads as "more than 4294967296".
  return String::FromAnsi((n >= kHeld ? "more than " + digits : digits).c_str());
}

}  // namespace

std::int64_t MeshBudget::Product(std::int64_t a, std::int64_t b) {
  a = Held(a);
  b = Held(b);
  if (a == 0 || b == 0) return 0;
  // Dividing first avoids the overflow: for a = b = 100000, kHeld / b is 42949, which a exceeds,
  // so the product is held at 4294967296.
  return a > kHeld / b ? kHeld : a * b;
}

bool MeshBudget::Take(std::int64_t partPoints, std::int64_t partFaces) {
  points = Held(points + Held(partPoints));
  faces = Held(faces + Held(partFaces));
  if (!Fits(points, faces)) exceeded = true;
  return !exceeded;
}

String MeshBudget::Describe() const {
  String text = u"Not built: the mesh would hold ";
  text.Append(CountText(points));
  text.Append(u" points and ");
  text.Append(CountText(faces));
  text.Append(u" faces, more than the ");
  text.Append(CountText(kMaximum));
  text.Append(u" of each a mesh may hold");
  return text;
}

void MeshBudget::Report(const String& source, const String& name) const {
  if (ManagerEvent* log = Services().GetEventLog()) log->AddEvent(EventError, 0, source, Describe(), name);
}

CustomDataSurfacePoly* MeshBudget::Refuse(const String& source, const String& name) const {
  Report(source, name);
  auto* empty = new (std::nothrow) CustomDataSurfacePoly;
  if (empty) empty->SetDirty(true);
  return empty;
}

}  // namespace QEL
