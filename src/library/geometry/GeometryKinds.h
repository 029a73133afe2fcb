#pragma once
// Registration of the geometry custom-data kinds at start-up, after the object model's own.
namespace QEL {

// CustomDataSurface (0x2300), CustomDataSurfacePoly (0x2310) and CustomDataCurve (0x2400),
// in that order; false when one registration fails.
bool RegisterGeometryCustomData();

}  // namespace QEL
