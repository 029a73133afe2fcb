/*
 * Builds a symmetric mesh by mirroring a clone of the input and appending the input itself to it.
 * Only points flagged near the mirror plane may weld, and edges are derived afterwards from the
 * welded corner indices.
 */
#include "library/geometry/MeshMirrorOps.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

namespace {

constexpr double kHardEdgeAngle = 60.0;

}  // namespace

CustomDataSurfacePoly* BuildMirroredMesh(const CustomDataSurfacePoly& mesh, std::int32_t axis, double tolerance) {
  std::unique_ptr<CustomDataSurfacePoly> result(static_cast<CustomDataSurfacePoly*>(mesh.Clone()));
  if (!result) return nullptr;
  result->Mirror(axis, false);
  // Appending only reads the mesh it is given when it is not asked to delete it.
  result->AppendMesh(const_cast<CustomDataSurfacePoly*>(&mesh), false);
  SurfaceChannel* positions = result->GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return result.release();
  if (axis >= 0 && axis <= 2) {
    VertexArray& vertices = result->GetVertices();
    const std::int32_t count = std::min(vertices.GetCount(), positions->values.GetCount());
    for (std::int32_t i = 0; i < count; ++i) {
      const Vector& p = positions->values[i];
      const double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
      // With a tolerance of 0.5, twins at 0.2 and -0.2 are 0.4 apart and join, while twins at 0.4
      // and -0.4 are both flagged but stay apart.
      if (std::fabs(c) < tolerance) vertices[i].flags |= MeshFlags::kWeldCandidate;
    }
  }
  result->WeldVertices(tolerance, false);
  // Linking must come before flagging, because an edge without two faces is flagged as a border,
  // not as hard.
  result->BuildEdges();
  result->LinkEdgesToFaces();
  result->FlagHardEdges(kHardEdgeAngle);
  return result.release();
}

}  // namespace QEL
