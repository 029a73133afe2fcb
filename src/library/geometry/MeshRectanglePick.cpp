/*
 * Decides whether a mesh reaches into a pick rectangle by trying three tests in turn: points, then
 * edges, then one ray through the rectangle's centre. The first test that succeeds ends the search
 * and supplies the depth, so the result belongs to the first part found, which need not be the
 * nearest. Points are placed in the world before the view tests them.
 */
#include "library/geometry/MeshRectanglePick.h"

#include <algorithm>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

// The w of 1 makes the matrix's translation apply, whatever w the stored position carries.
Vector Placed(const Matrix& world, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, world, Vector{point.x, point.y, point.z, 1.0});
  return out;
}

bool ValidIndex(const SurfaceChannel& positions, std::int32_t i) { return i >= 0 && i < positions.values.GetCount(); }

}  // namespace

bool MeshReachesIntoRectangle(const ControlView3D& view, CustomDataSurfacePoly& mesh, const Matrix& world,
                              const Matrix& inverse, PickRequest& request, double& depth) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return false;
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
    const Vector point = Placed(world, positions->values[i]);
    if (view.HitTestPoint(request, point, 1.0)) {
      depth = ViewDepthOf(view, point);
      return true;
    }
  }
  const EdgeArray& edges = mesh.GetEdges();
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    const MeshEdge& edge = edges[e];
    // An edge may name a position the channel lacks; it is skipped before either end is read.
    if (!ValidIndex(*positions, edge.vertex0) || !ValidIndex(*positions, edge.vertex1)) continue;
    const Vector a = Placed(world, positions->values[edge.vertex0]);
    const Vector b = Placed(world, positions->values[edge.vertex1]);
    if (view.HitTestSegment(request, a, b, 1.0)) {
      // The smaller depth of the two ends stands for the whole edge, even where the crossing lies
      // between them.
      depth = std::min(ViewDepthOf(view, a), ViewDepthOf(view, b));
      return true;
    }
  }
  // No point inside and no edge across: a face that still reaches in holds the whole
  // rectangle, its centre among it.
  const double cx = (request.pixelCorners[0][0] + request.pixelCorners[1][0]) / 2.0;
  const double cy = (request.pixelCorners[0][1] + request.pixelCorners[1][1]) / 2.0;
  if (!mesh.GetAccelerator()) mesh.BuildAccelerator();
  Vector start, second;
  view.GetPickRay(cx, cy, start, second);
  double distance = 1e14;
  std::int32_t face = -1;
  if (!mesh.RayCast(world, inverse, start, second, &distance, &face)) return false;
  // The hit point is rebuilt by walking the distance along a unit direction: from z = 10 towards z
  // = 8, a distance of 4 gives z = 6.
  const Vector d = Vector::Normalized(Vector{second.x - start.x, second.y - start.y, second.z - start.z, 0.0});
  depth = ViewDepthOf(view, Vector{start.x + distance * d.x, start.y + distance * d.y, start.z + distance * d.z, 1.0});
  return true;
}

}  // namespace QEL
