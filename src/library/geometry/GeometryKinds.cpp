/*
 * Announces the geometry custom-data classes by name, class id and creation function.
 */
#include "library/geometry/GeometryKinds.h"

#include "library/data/CustomData.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

bool RegisterGeometryCustomData() {
  bool ok = RegisterCustomData(u"CustomDataSurface", CustomDataSurface::kClassId, CustomDataSurface::Create);
  // The call stands left of && so that it runs even after an earlier failure.
  ok = RegisterCustomData(u"CustomDataSurfacePoly", CustomDataSurfacePoly::kClassId, CustomDataSurfacePoly::Create) &&
       ok;
  return RegisterCustomData(u"CustomDataCurve", CustomDataCurve::kClassId, CustomDataCurve::Create) && ok;
}

}  // namespace QEL
