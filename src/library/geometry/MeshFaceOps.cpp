/*
 * Edits the selected faces or edges of a mesh in place: deletion, flattening, flipping, splitting,
 * shading groups and materials. The selected bit in the element flags chooses what is touched, and
 * the deleted and scratch bits serve as temporary marks within an operation. Changes to corner
 * order or face count are carried through each channel present, so that corner k keeps meaning the
 * same corner everywhere. Those operations end by relinking edges and faces, because the stored
 * links no longer fit.
 */
#include "library/geometry/MeshFaceOps.h"

#include <algorithm>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshCleanup.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {

bool IsSelected(std::uint32_t flags) { return (flags & MeshFlags::kSelected) != 0; }

// Faces that have a quad in the position channel.
std::int32_t PositionedFaces(const CustomDataSurfacePoly& mesh, const SurfaceChannel& positions) {
  return std::min(mesh.GetFaces().GetCount(), positions.corners.GetCount());
}

}  // namespace

void DeleteSelectedEdges(CustomDataSurfacePoly& mesh) {
  // Marks left from earlier work would otherwise take unselected elements along.
  mesh.ClearDeletedFlags();
  VertexArray& vertices = mesh.GetVertices();
  const EdgeArray& edges = mesh.GetEdges();
  auto remove = [&](std::int32_t v) {
    // An edge is deleted through its end vertices; an end outside the vertex array is ignored.
    if (v >= 0 && v < vertices.GetCount()) vertices[v].flags |= MeshFlags::kDeleted;
  };
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    if (!IsSelected(edges[e].flags)) continue;
    remove(edges[e].vertex0);
    remove(edges[e].vertex1);
  }
  RemoveDeletedAndOrphans(mesh);
}

void DeleteSelectedFaces(CustomDataSurfacePoly& mesh) {
  // Here just the faces are marked; vertices are left to the clean-up at the end.
  mesh.ClearDeletedFlags();
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f)
    if (IsSelected(faces[f].flags)) faces[f].flags |= MeshFlags::kDeleted;
  RemoveDeletedAndOrphans(mesh);
}

// The plane's normal is the direction of the summed face normals and its height the mean of the
// selected corners along it. The output is written only on success.
bool FindFlattenPlane(const CustomDataSurfacePoly& mesh, FlattenPlane& plane) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return false;
  const FaceArray& faces = mesh.GetFaces();
  const std::int32_t faceCount = PositionedFaces(mesh, *positions);
  Vector sum{0, 0, 0, 0};
  for (std::int32_t f = 0; f < faceCount; ++f)
    if (IsSelected(faces[f].flags)) sum = Add(sum, mesh.GetFaceNormal(f));
  // Rejects an empty selection and normals that cancel out: two opposite unit normals sum to 0,
  // two at right angles to about 1.41. Passing also means that at least one face is selected, so
  // the division below has corners to count.
  if (Length(sum) < 0.5) return false;
  const Vector n = UnitDirection(sum);
  double heights = 0.0;
  std::int64_t corners = 0;
  for (std::int32_t f = 0; f < faceCount; ++f) {
    if (!IsSelected(faces[f].flags)) continue;
    const CornerQuad& q = positions->corners[f];
    // Counted per face, so a vertex shared by two selected faces weighs twice.
    for (std::int32_t k = 0; k < q.CornerCount(); ++k) heights += Dot(positions->values[q[k]], n);
    corners += q.CornerCount();
  }
  plane.normal = n;
  plane.height = heights / static_cast<double>(corners);
  return true;
}

void FlattenSelectedFaces(CustomDataSurfacePoly& mesh, const FlattenPlane& plane) {
  SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return;
  VertexArray& vertices = mesh.GetVertices();
  const FaceArray& faces = mesh.GetFaces();
  const std::int32_t reachable = std::min(vertices.GetCount(), positions->values.GetCount());
  const std::int32_t faceCount = PositionedFaces(mesh, *positions);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    if (!IsSelected(faces[f].flags)) continue;
    const CornerQuad& q = positions->corners[f];
    for (std::int32_t k = 0; k < q.CornerCount(); ++k) {
      const std::int32_t v = q[k];
      // The scratch bit marks vertices already moved, so a shared one is projected once. It has to
      // be clear on entry, or the vertex is skipped.
      if (v < 0 || v >= reachable || (vertices[v].flags & MeshFlags::kEditScratch)) continue;
      Vector& p = positions->values[v];
      const double w = p.w;
      // Removes the distance to the plane along its normal: with normal (0,0,1) and height 2, a
      // point at z 5 moves by -3 to z 2. The old w is put back afterwards.
      p = Sub(p, Scale(plane.normal, Dot(p, plane.normal) - plane.height));
      p.w = w;
      vertices[v].flags |= MeshFlags::kEditScratch;
    }
  }
  // A bit left set would make the next flattening pass over that vertex.
  for (std::int32_t i = 0; i < vertices.GetCount(); ++i) vertices[i].flags &= ~MeshFlags::kEditScratch;
}

void FlipSelectedFaces(CustomDataSurfacePoly& mesh) {
  const FaceArray& faces = mesh.GetFaces();
  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    const std::int32_t quads = std::min(faces.GetCount(), channel->corners.GetCount());
    for (std::int32_t f = 0; f < quads; ++f) {
      if (!IsSelected(faces[f].flags)) continue;
      CornerQuad& q = channel->corners[f];
      // A triangle 7, 8, 9, 9 becomes 9, 8, 7, 7, keeping the repeated last corner; a quad 7, 8,
      // 9, 10 becomes 7, 10, 9, 8, keeping its first corner.
      if (q.IsTriangle())
        q = CornerQuad{{q[2], q[1], q[0], q[0]}};
      else
        q = CornerQuad{{q[0], q[3], q[2], q[1]}};
    }
  }
  // Side k of a face is named by its edge list; the sides now run the other way round.
  mesh.LinkEdgesToFaces();
}

// Cuts each selected quad along the diagonal from corner 0 to corner 2. Having nothing to cut
// counts as success; false means no positions or a failed reservation.
bool SplitSelectedFaces(CustomDataSurfacePoly& mesh) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return false;
  FaceArray& faces = mesh.GetFaces();
  const std::int32_t faceCount = faces.GetCount();
  std::vector<bool> split(faceCount, false);
  std::int32_t added = 0;
  for (std::int32_t f = 0; f < PositionedFaces(mesh, *positions); ++f) {
    // The position channel alone decides, and the other channels follow it, so that their quads
    // stay in step with the faces.
    split[f] = IsSelected(faces[f].flags) && !positions->corners[f].IsTriangle();
    added += split[f] ? 1 : 0;
  }
  if (added == 0) return true;
  const std::int32_t newCount = faceCount + added;
  std::vector<MeshEdge> diagonals;
  diagonals.reserve(added);
  for (std::int32_t f = 0; f < faceCount; ++f)
    if (split[f]) diagonals.push_back(MeshEdge{positions->corners[f][0], positions->corners[f][2], -1, -1, 0, 0});

  // Everything is built aside first, so that running out of memory leaves the mesh as it was.
  std::vector<MeshFace> newFaces;
  newFaces.reserve(newCount);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    newFaces.push_back(faces[f]);
    // Both halves keep the face's flags, group and materials. The second half goes right behind
    // the first, so later faces move up: if only face 1 is split, face 2 becomes face 3.
    if (split[f]) newFaces.push_back(faces[f]);
  }
  std::vector<std::vector<CornerQuad>> newQuads(CustomDataSurfacePoly::kChannelCount);
  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    std::vector<CornerQuad>& quads = newQuads[slot];
    quads.reserve(channel->corners.GetCount() + added);
    for (std::int32_t f = 0; f < channel->corners.GetCount(); ++f) {
      const CornerQuad& q = channel->corners[f];
      if (f < faceCount && split[f]) {
        // Both halves keep the winding: 4, 5, 6, 7 gives 4, 5, 6, 6 and 6, 7, 4, 4.
        quads.push_back(CornerQuad{{q[0], q[1], q[2], q[2]}});
        quads.push_back(CornerQuad{{q[2], q[3], q[0], q[0]}});
      } else {
        quads.push_back(q);
      }
    }
  }
  EdgeArray& edges = mesh.GetEdges();
  const std::int32_t edgeCount = edges.GetCount();
  // All room is reserved before any content changes, so a failure here returns with the old faces,
  // edges and corners intact.
  if (!faces.Reserve(newCount) || !edges.Reserve(edgeCount + added)) return false;
  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    SurfaceChannel* channel = mesh.GetChannel(slot);
    if (channel && !channel->corners.Reserve(static_cast<std::int32_t>(newQuads[slot].size()))) return false;
  }

  for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    channel->corners.Resize(static_cast<std::int32_t>(newQuads[slot].size()));
    std::copy(newQuads[slot].begin(), newQuads[slot].end(), channel->corners.GetItems());
  }
  faces.Resize(newCount);
  std::copy(newFaces.begin(), newFaces.end(), faces.GetItems());
  // Appended at the end, so existing edges keep their indices; relinking then has to connect the
  // diagonals to their new faces.
  for (const MeshEdge& diagonal : diagonals) edges.Add(diagonal);
  mesh.LinkEdgesToFaces();
  return true;
}

// Replaces the face selection: faces of other groups are deselected, and a group that no face has
// clears it.
void SelectFacesOfShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group) {
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    if (faces[f].shadingGroup == group)
      faces[f].flags |= MeshFlags::kSelected;
    else
      faces[f].flags &= ~MeshFlags::kSelected;
  }
}

void SetSelectedFacesShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group) {
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f)
    if (IsSelected(faces[f].flags)) faces[f].shadingGroup = group;
}

// With both switches off no face changes, but the object ids are still rebuilt.
void SetSelectedFacesMaterial(CustomDataSurfacePoly& mesh, std::int32_t materialId, bool setFront, bool setBack) {
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    if (!IsSelected(faces[f].flags)) continue;
    if (setFront) faces[f].frontMaterialId = materialId;
    if (setBack) faces[f].backMaterialId = materialId;
  }
  mesh.RebuildObjectIds();
}

// Lists each id once in order of first appearance, front before back, leaving out -1: faces (3,
// -1) and (5, 3) give 3, 5.
std::vector<std::int32_t> CollectFaceMaterialIds(const CustomDataSurfacePoly& mesh) {
  std::vector<std::int32_t> ids;
  const FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    for (std::int32_t id : {faces[f].frontMaterialId, faces[f].backMaterialId}) {
      if (id != -1 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace QEL
