#include "library/geometry/MeshVertexOps.h"

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

namespace {

constexpr double kCombineTolerance = 10000.0;

bool IsSelected(const MeshVertex& v) { return (v.flags & MeshFlags::kSelected) != 0; }

}  // namespace

void DeleteSelectedVertices(CustomDataSurfacePoly& mesh) {
  mesh.ClearDeletedFlags();
  VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
    if (IsSelected(vertices[i])) vertices[i].flags |= MeshFlags::kDeleted;
  mesh.FlagUnusedVertices();
  mesh.FlagDegenerateFaces();
  mesh.PropagateDeleted();
  // The corners of the removed faces only lose their faces now; a second pass removes those
  // left without any, and the edges between them with them.
  mesh.FlagUnusedVertices();
  mesh.PropagateDeleted();
  mesh.Compact();
}

void LockSelectedVertices(CustomDataSurfacePoly& mesh, bool unlock) {
  VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i) {
    if (!IsSelected(vertices[i])) continue;
    if (unlock)
      vertices[i].flags &= ~MeshFlags::kLocked;
    else
      vertices[i].flags |= MeshFlags::kLocked;
  }
}

Color FirstSelectedVertexColor(const CustomDataSurfacePoly& mesh) {
  const VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
    if (IsSelected(vertices[i])) return vertices[i].color;
  return Color{1, 1, 1, 1};
}

void ColorSelectedVertices(CustomDataSurfacePoly& mesh, const Color& color) {
  VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
    if (IsSelected(vertices[i])) vertices[i].color = color;
}

void CombineSelectedVertices(CustomDataSurfacePoly& mesh) {
  VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
    if (IsSelected(vertices[i])) vertices[i].flags |= MeshFlags::kWeldCandidate;
  mesh.WeldVertices(kCombineTolerance, false);
  // Merged corners collapse sides: quads that keep three corners become triangles, faces
  // that keep fewer go, and the edges follow the faces that remain.
  mesh.FixDegenerateQuads();
  mesh.ClearDeletedFlags();
  mesh.FlagDegenerateFaces();
  mesh.PropagateDeleted();
  mesh.Compact();
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
}

}  // namespace QEL
