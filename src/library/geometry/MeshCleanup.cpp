#include "library/geometry/MeshCleanup.h"

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

void RemoveDeletedAndOrphans(CustomDataSurfacePoly& mesh) {
  mesh.FlagUnusedVertices();
  mesh.FlagDegenerateFaces();
  mesh.PropagateDeleted();
  // The corners of the removed faces only lose their faces now; a second pass removes those
  // left without any, and the edges between them with them.
  mesh.FlagUnusedVertices();
  mesh.PropagateDeleted();
  if (!mesh.Compact()) return;
  // Compact has linked the edges to the faces that remain: an edge with no face was a side
  // of removed faces only.
  EdgeArray& edges = mesh.GetEdges();
  bool faceless = false;
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    if (edges[e].face0 == -1 && edges[e].face1 == -1) {
      edges[e].flags |= MeshFlags::kDeleted;
      faceless = true;
    }
  }
  if (faceless) mesh.Compact();
}

}  // namespace QEL
