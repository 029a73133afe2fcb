#pragma once
// The node classes of a scene of surfaces, registered once per test program; fixtures that
// need an edit or instance class register it after these.
#include "../nodes/NodeTestFixture.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"

namespace QEL::test {

inline void RegisterSurfaceNodes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNodeClasses();
  RegisterClass(u"NodeSurface", u"Surface", NodeSurface::kClassId, -1, NodeSurface::Create,
                NodeSurface::BuildAttributeTemplate);
  RegisterClass(u"NodeSurfacePoly", u"Poly Surface", NodeSurfacePoly::kClassId, -1, NodeSurfacePoly::Create,
                NodeSurfacePoly::BuildAttributeTemplate);
}

}  // namespace QEL::test
