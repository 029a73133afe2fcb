/*
 * Edits a polygon mesh in place through the flag bits of its vertices: the selection flag says
 * what to change, and short-lived flags carry the choice from one pass to the next. Lock and
 * colour edits touch the vertex records alone, while delete, combine and separate also change the
 * topology. Those three end with clean-up that drops unused parts and can renumber the rest, so
 * indices held from before the call must not be reused.
 */
#include "library/geometry/MeshVertexOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshCleanup.h"

namespace QEL {

namespace {

constexpr double kCombineTolerance = 10000.0;

bool IsSelected(const MeshVertex& v) { return (v.flags & MeshFlags::kSelected) != 0; }

}  // namespace

void DeleteSelectedVertices(CustomDataSurfacePoly& mesh) {
  // Deleted marks left by an earlier operation would otherwise take unselected vertices away too.
  mesh.ClearDeletedFlags();
  VertexArray& vertices = mesh.GetVertices();
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i)
    if (IsSelected(vertices[i])) vertices[i].flags |= MeshFlags::kDeleted;
  RemoveDeletedAndOrphans(mesh);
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
  // Clearing first means that the marks compacted away come from the degenerate faces and what
  // propagation adds to them. Edges are built last because compacting can renumber the vertices
  // they refer to.
  mesh.ClearDeletedFlags();
  mesh.FlagDegenerateFaces();
  mesh.PropagateDeleted();
  mesh.Compact();
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
}

namespace {

// Moves the ends of an edge from the old corners of a face to the corners it has now.
void RepointEdge(MeshEdge& edge, const CornerQuad& before, const CornerQuad& now) {
  // Both old ends are read before either is written, so a new index that happens to equal an old
  // one is not matched again.
  const std::int32_t a = edge.vertex0, b = edge.vertex1;
  for (std::int32_t k = 0; k < 4; ++k) {
    if (before[k] == a) edge.vertex0 = now[k];
    if (before[k] == b) edge.vertex1 = now[k];
  }
}

}  // namespace

bool SeparateSelectedVertices(CustomDataSurfacePoly& mesh) {
  SurfaceChannel* positions = mesh.GetChannel(0);
  if (!positions) return false;
  VertexArray& vertices = mesh.GetVertices();
  const std::int32_t n = positions->values.GetCount();
  if (vertices.GetCount() != n) return false;
  // Slot 0 is rewritten first, but the later channels and the edges must still be matched by the
  // old position corners.
  const std::unique_ptr<SurfaceChannel> before(positions->Clone());
  if (!before) return false;
  const std::int32_t faceCount = std::min(mesh.GetFaces().GetCount(), positions->corners.GetCount());

  std::vector<std::int32_t> uses(n, 0);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& q = positions->corners[f];
    for (std::int32_t k = 0; k < q.CornerCount(); ++k)
      if (q[k] >= 0 && q[k] < n) ++uses[q[k]];
  }
  std::int32_t total = 0;
  // A vertex with one use is already separate. Otherwise every use gets a new value: two quads
  // sharing selected vertices 0 and 1 of 6 give a total of 4 and new indices 6 to 9, and 8
  // vertices stay once the unused 0 and 1 are dropped.
  for (std::int32_t i = 0; i < n; ++i)
    if (IsSelected(vertices[i]) && uses[i] > 1) {
      vertices[i].flags |= MeshFlags::kEditScratch;
      total += uses[i];
    }
  // The bound n keeps out the appended vertices, whose copied records carry the scratch flag too.
  auto flagged = [&](std::int32_t v) { return v >= 0 && v < n && (vertices[v].flags & MeshFlags::kEditScratch); };

  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount && total > 0; ++slot) {
    SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    std::int32_t m = channel->values.GetCount();
    const std::int32_t end = m + total;
    if (!channel->ResizeValues(end) || (slot == 0 && !vertices.Resize(end))) return false;
    const std::int32_t quads = std::min(faceCount, channel->corners.GetCount());
    for (std::int32_t f = 0; f < quads; ++f) {
      CornerQuad& q = channel->corners[f];
      const bool triangle = q.IsTriangle();
      for (std::int32_t k = 0; k < q.CornerCount() && m < end; ++k) {
        // The old position corners decide for every channel, so all channels split at the same
        // face corners even where their own indices differ.
        if (!flagged(before->corners[f][k])) continue;
        channel->values[m] = channel->values[q[k]];
        if (slot == 0) vertices[m] = vertices[q[k]];
        q[k] = m++;
      }
      // A triangle repeats its third corner in the fourth slot, which must follow the new index.
      if (triangle) q[3] = q[2];
    }
  }

  EdgeArray& edges = mesh.GetEdges();
  // The count is taken before the loop because copies appended below are already repointed.
  const std::int32_t edgeCount = edges.GetCount();
  auto face = [&](std::int32_t f) { return f >= 0 && f < faceCount; };
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    if (!flagged(edges[e].vertex0) && !flagged(edges[e].vertex1)) continue;
    const std::int32_t f0 = edges[e].face0, f1 = edges[e].face1;
    if (face(f0) && face(f1)) {
      MeshEdge copy = edges[e];
      RepointEdge(copy, before->corners[f1], positions->corners[f1]);
      if (!edges.Add(copy)) return false;
    }
    if (face(f0))
      RepointEdge(edges[e], before->corners[f0], positions->corners[f0]);
    else if (face(f1))
      RepointEdge(edges[e], before->corners[f1], positions->corners[f1]);
  }

  for (std::int32_t i = 0; i < vertices.GetCount(); ++i) vertices[i].flags &= ~MeshFlags::kEditScratch;
  mesh.ClearDeletedFlags();
  mesh.FlagUnusedVertices();
  mesh.FlagDegenerateFaces();
  mesh.PropagateDeleted();
  mesh.Compact();
  mesh.LinkEdgesToFaces();
  return true;
}

}  // namespace QEL
