#include "library/geometry/GeometryKinds.h"

#include "library/data/CustomData.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

bool RegisterGeometryCustomData() {
  bool ok = RegisterCustomData(u"CustomDataSurface", CustomDataSurface::kClassId, CustomDataSurface::Create);
  return RegisterCustomData(u"CustomDataSurfacePoly", CustomDataSurfacePoly::kClassId, CustomDataSurfacePoly::Create) &&
         ok;
}

}  // namespace QEL
