#pragma once
// One step of smooth subdivision: quads split Catmull-Clark style around a face point,
// triangles into four, positions smoothed by the vertex and edge rules blended by weight;
// the other channels are interpolated linearly. With allPolygons false only the selected
// polygons are split and their untouched neighbours are re-cut onto the new edge points.
#include <cstdint>

namespace QEL {

class CustomDataSurfacePoly;

// A new mesh the caller owns, null when memory runs out; the source is not changed. A source without positions or
// faces gives an unchanged copy. Points on the rim of a selected region, and border points
// of the region that have no border edge of their own, keep their positions. Its edges are
// linked and its normals built at 60 degrees; without normals, for a result that is only
// subdivided again, the normal and tangent channels are left out and no edge is flagged.
CustomDataSurfacePoly* SubdivideMesh(const CustomDataSurfacePoly& source, double weight, bool preserveShadingGroups,
                                     bool freezeContour, bool allPolygons, bool normals = true);

// The points and faces that passes of SubdivideMesh over all polygons make of the source,
// counted from its counts alone so that a caller can refuse a result too large before
// any of it is built: every polygon gives at most four, every edge at most one new point and
// every quad one more. An upper bound, exact for a mesh whose edges are all linked.
struct SubdividedSize {
  std::int64_t points = 0;
  std::int64_t faces = 0;
};
SubdividedSize PredictSubdivision(const CustomDataSurfacePoly& source, std::int32_t passes);

}  // namespace QEL
