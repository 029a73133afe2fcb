/*
 * Extrudes or bevels the selected faces of a mesh and returns the result as a new mesh, leaving
 * the source as it was. The work happens in an EditMesh: points of selected faces are duplicated,
 * side quads join old and new points, and the faces then move onto the duplicates. The duplicates
 * lie exactly on the originals, so the added faces have no area until something moves the points.
 * Extruding a region shares one duplicate per point, while bevelling gives each face its own and
 * fills the gaps between them. Counts, groups and inner-edge flags must be taken before the first
 * polygon is added or moved.
 */
#include <array>
#include <cstdint>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/EditMesh.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {

// The range check lets callers pass the -1 of a missing neighbour, which counts as unselected; a
// border edge is therefore never inner.
bool IsSelected(const EditMesh& mesh, std::int32_t f) {
  return f >= 0 && f < mesh.polygons.GetCount() && (mesh.polygons[f].editFlags & EditFlags::kSelected);
}

// Edges whose two faces are both selected: no side quad is built on them.
void FlagInnerEdges(EditMesh& mesh) {
  for (std::int32_t e = 0; e < mesh.edges.GetCount(); ++e) {
    EditMeshEdge& edge = mesh.edges[e];
    if (IsSelected(mesh, edge.face0) && IsSelected(mesh, edge.face1)) edge.editFlags |= EditFlags::kInnerEdge;
  }
}

bool IsInner(const EditMesh& mesh, std::int32_t e) {
  return e >= 0 && e < mesh.edges.GetCount() && (mesh.edges[e].editFlags & EditFlags::kInnerEdge);
}

// Shading groups from the result upwards are unused: groups 0 and 3 give 4, and a mesh without
// polygons gives 0.
std::int32_t FirstNewGroup(const EditMesh& mesh) {
  std::int32_t largest = -1;
  for (std::int32_t f = 0; f < mesh.polygons.GetCount(); ++f) {
    if (mesh.polygons[f].face.shadingGroup > largest) largest = mesh.polygons[f].face.shadingGroup;
  }
  return largest + 1;
}

std::int32_t CopyPoint(EditMesh& mesh, std::int32_t point) {
  // Copied by value first, because AddPoint may grow the array that a reference would point into.
  const EditMeshPoint copy = mesh.points[point];
  mesh.AddPoint(copy);
  return mesh.points.GetCount() - 1;
}

// Side quads on the polygon's sides that need one, then the polygon moves onto the new points.
void JoinToNewPoints(EditMesh& mesh, std::int32_t f, const std::int32_t* newPoints, bool allSides, bool newGroups,
                     std::int32_t group) {
  const std::int32_t n = mesh.polygons[f].cornerCount;
  for (std::int32_t j = 0; j < n; ++j) {
    // Fetched anew on every pass, since AddQuadFromPolygon adds to the polygon array and may move
    // it.
    const EditMeshPolygon& polygon = mesh.polygons[f];
    if (!allSides && IsInner(mesh, polygon.edges[j])) continue;
    const std::int32_t k = (j + 1) % n;
    const std::int32_t pj = polygon.points[j];
    const std::int32_t pk = polygon.points[k];
    // The quad runs along the old side and back along the new one. Corners j, k, k, j name the
    // polygon's corners that go with its four points, and with newGroups side j gets group + j, so
    // up to four groups are used.
    mesh.AddQuadFromPolygon(f, pj, pk, newPoints[k], newPoints[j], j, k, k, j, newGroups ? group + j : -1);
  }
  EditMeshPolygon& polygon = mesh.polygons[f];
  // Only after the loop, because the quads above still read the old points.
  for (std::int32_t j = 0; j < n; ++j) polygon.points[j] = newPoints[j];
  // A triangle repeats its third point in the fourth place, so both have to move together.
  if (n == 3) polygon.points[3] = polygon.points[2];
}

void ExtrudeEachFace(EditMesh& mesh, std::int32_t polygonCount, bool newGroups, std::int32_t group) {
  // polygonCount was taken before any quad was added, so the new side quads are not visited.
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!IsSelected(mesh, f)) continue;
    std::int32_t q[4] = {-1, -1, -1, -1};
    for (std::int32_t j = 0; j < mesh.polygons[f].cornerCount; ++j) q[j] = CopyPoint(mesh, mesh.polygons[f].points[j]);
    JoinToNewPoints(mesh, f, q, true, newGroups, group);
  }
}

// The points and polygons an extrusion adds, counted on the source so that the edit mesh is
// loaded with room for them: arrays grown while the points are copied would be copied again.
struct ExtrudeRoom {
  std::int64_t points = 0;
  std::int64_t polygons = 0;
};

// The caller must have checked that positions exist. Two selected quads sharing an edge need 8
// points and 8 quads when extruded singly, but as a region 6 points, the shared two counted once,
// and 6 quads, as the shared edge drops out of both faces.
ExtrudeRoom RoomToExtrude(const CustomDataSurfacePoly& source, bool regions) {
  ExtrudeRoom room;
  const SurfaceChannel* positions = source.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const FaceArray& faces = source.GetFaces();
  const EdgeArray& edges = source.GetEdges();
  const std::int32_t faceCount =
      positions->corners.GetCount() < faces.GetCount() ? positions->corners.GetCount() : faces.GetCount();
  const std::int32_t pointCount = source.GetVertices().GetCount();
  auto selected = [&](std::int32_t f) {
    return f >= 0 && f < faceCount && (faces[f].flags & static_cast<std::uint32_t>(EditFlags::kSelected));
  };
  std::vector<std::uint8_t> copied(regions ? static_cast<std::size_t>(pointCount) : 0, 0);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    if (!selected(f)) continue;
    const CornerQuad& q = positions->corners[f];
    const std::int32_t n = q.CornerCount();
    if (!regions) {
      room.points += n;
      room.polygons += n;
      continue;
    }
    for (std::int32_t j = 0; j < n; ++j) {
      const std::int32_t p = q[j];
      if (p >= 0 && p < pointCount && !copied[static_cast<std::size_t>(p)]) {
        copied[static_cast<std::size_t>(p)] = 1;
        ++room.points;
      }
      const std::int32_t e = faces[f].edges[j];
      const bool inner = e >= 0 && e < edges.GetCount() && selected(edges[e].face0) && selected(edges[e].face1);
      if (!inner) ++room.polygons;
    }
  }
  return room;
}

// Frees the edit mesh once the result is built, so it must be the last use of it.
CustomDataSurfacePoly* Finish(EditMesh& mesh) {
  CustomDataSurfacePoly* result = mesh.ToMesh();
  mesh.Free();
  return result;
}

// What a bevel remembers of one inner edge. The first index of newAt and newBlock is the side, 0
// for face0 and 1 for face1; the last is the end, 0 for point0 and 1 for point1. oldBlock holds
// face0's corners at the two ends.
struct BevelEdge {
  std::int32_t newAt[2][2] = {{-1, -1}, {-1, -1}};
  EditMeshCornerBlock newBlock[2][2];
  EditMeshCornerBlock oldBlock[2];
};

// A new point at a bevelled corner, with the normal of the face it belongs to and that face's
// corner data.
struct Registered {
  std::int32_t point = -1;
  Vector normal;
  EditMeshCornerBlock block;
};

// Collects what surrounds an original point and decides how its gap is closed: by one triangle at
// a corner, otherwise by wedges that keep using the point.
struct BevelPoint {
  std::int32_t selectedFaces = 0;
  std::int32_t otherFaces = 0;
  std::int32_t face = -1;
  bool border = false;
  bool corner = false;
  Registered registered[3];
  std::int32_t registeredCount = 0;

  // Three inner edges meet at a corner and each reports two new points, so every point arrives
  // twice; dropping repeats leaves one per face.
  void Register(std::int32_t point, const Vector& normal, const EditMeshCornerBlock& block) {
    for (std::int32_t i = 0; i < registeredCount; ++i) {
      if (registered[i].point == point) return;
    }
    if (registeredCount < 3) registered[registeredCount++] = {point, normal, block};
  }
};

// New points coincide with their originals, so a triangle of them has no direction. A tiny step
// along each face's normal separates them for the orientation test; the stored position is not
// changed.
Vector Pushed(const EditMesh& mesh, std::int32_t point, const Vector& normal) {
  return Add(mesh.points[point].position, Scale(normal, 1e-7));
}

// Whether the triangle a, b, c of the pushed points faces along the given direction, in
// the face-normal convention of the mesh, so that new faces turn the way their neighbours do.
bool FacesAlong(const Vector& a, const Vector& b, const Vector& c, const Vector& direction) {
  // With (c - b) x (b - a), the points (0,0,0), (1,0,0), (1,1,0) face along -z.
  return Dot(UnitDirection(Cross(Sub(c, b), Sub(b, a))), direction) >= 0.0;
}

}  // namespace

CustomDataSurfacePoly* CustomDataSurfacePoly::ExtrudeFaces(bool regions, bool newGroups) const {
  if (!GetChannel(SlotPositions)) return nullptr;
  const ExtrudeRoom room = RoomToExtrude(*this, regions);
  EditMesh mesh(*this, room.points, room.polygons);
  mesh.PropagateFlag(EditFlags::kSelected);
  if (regions) FlagInnerEdges(mesh);
  const std::int32_t group = FirstNewGroup(mesh);
  const std::int32_t polygonCount = mesh.polygons.GetCount();
  if (!regions) {
    ExtrudeEachFace(mesh, polygonCount, newGroups, group);
    return Finish(mesh);
  }
  // Old point index to its single duplicate, -1 while it has none; sized before duplicates are
  // added, so it can be indexed by old points only.
  std::vector<std::int32_t> map(mesh.points.GetCount(), -1);
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!IsSelected(mesh, f)) continue;
    for (std::int32_t j = 0; j < mesh.polygons[f].cornerCount; ++j) {
      const std::int32_t p = mesh.polygons[f].points[j];
      if (map[p] < 0) map[p] = CopyPoint(mesh, p);
    }
  }
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!IsSelected(mesh, f)) continue;
    std::int32_t q[4] = {-1, -1, -1, -1};
    // Must read the points before JoinToNewPoints replaces them with indices beyond the map.
    for (std::int32_t j = 0; j < mesh.polygons[f].cornerCount; ++j) q[j] = map[mesh.polygons[f].points[j]];
    JoinToNewPoints(mesh, f, q, false, newGroups, group);
  }
  return Finish(mesh);
}

// Worked through for a closed cube with all faces selected: 24 new points, no side quads, 12 edge
// quads and 8 corner triangles, so 26 polygons, with the 8 old points marked deleted.
CustomDataSurfacePoly* CustomDataSurfacePoly::BevelFaces(bool regions, bool newGroups) const {
  if (!GetChannel(SlotPositions)) return nullptr;
  // Single faces already get points of their own there, so no inner edge is left to bevel.
  if (!regions) return ExtrudeFaces(false, newGroups);
  EditMesh mesh(*this);
  mesh.PropagateFlag(EditFlags::kSelected);
  const std::int32_t group = FirstNewGroup(mesh);
  const std::int32_t pointCount = mesh.points.GetCount();
  const std::int32_t edgeCount = mesh.edges.GetCount();
  const std::int32_t polygonCount = mesh.polygons.GetCount();
  std::vector<BevelPoint> points(pointCount);
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    const EditMeshPolygon& polygon = mesh.polygons[f];
    for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
      BevelPoint& point = points[polygon.points[k]];
      if (IsSelected(mesh, f)) {
        ++point.selectedFaces;
      } else {
        ++point.otherFaces;
      }
    }
  }
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    const EditMeshEdge& edge = mesh.edges[e];
    if (edge.face0 >= 0 && edge.face1 >= 0) continue;
    if (edge.point0 >= 0 && edge.point0 < pointCount) points[edge.point0].border = true;
    if (edge.point1 >= 0 && edge.point1 < pointCount) points[edge.point1].border = true;
  }
  // A point on an open border keeps its place and takes wedges: the side quads of its
  // border edges still use it.
  for (BevelPoint& point : points) point.corner = point.selectedFaces == 3 && point.otherFaces == 0 && !point.border;
  FlagInnerEdges(mesh);
  std::vector<BevelEdge> bevelEdges(edgeCount);
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    const EditMeshEdge& edge = mesh.edges[e];
    if (!IsInner(mesh, e)) continue;
    // Read now, while face0 still refers to the original points; after the join no corner would
    // match the edge's ends.
    const EditMeshPolygon& face0 = mesh.polygons[edge.face0];
    for (std::int32_t k = 0; k < face0.cornerCount; ++k) {
      if (face0.points[k] == edge.point0) bevelEdges[e].oldBlock[0] = mesh.GetCorner(face0, k);
      if (face0.points[k] == edge.point1) bevelEdges[e].oldBlock[1] = mesh.GetCorner(face0, k);
    }
  }
  std::vector<std::array<std::int32_t, 4>> newPoints(polygonCount, {-1, -1, -1, -1});
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!IsSelected(mesh, f)) continue;
    for (std::int32_t k = 0; k < mesh.polygons[f].cornerCount; ++k) newPoints[f][k] = CopyPoint(mesh, mesh.polygons[f].points[k]);
    const EditMeshPolygon& polygon = mesh.polygons[f];
    for (std::int32_t j = 0; j < polygon.cornerCount; ++j) {
      const std::int32_t e = polygon.edges[j];
      if (!IsInner(mesh, e)) continue;
      const EditMeshEdge& edge = mesh.edges[e];
      // Each of the two faces fills its own side of the entry, so both are complete only after all
      // selected faces have been visited.
      const int side = edge.face0 == f ? 0 : 1;
      for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
        for (int end = 0; end < 2; ++end) {
          if (polygon.points[k] != (end == 0 ? edge.point0 : edge.point1)) continue;
          bevelEdges[e].newAt[side][end] = newPoints[f][k];
          bevelEdges[e].newBlock[side][end] = mesh.GetCorner(polygon, k);
        }
      }
    }
  }
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    // Inner edges get no side quad here; the loop below bridges them with a quad between the two
    // faces' duplicates.
    if (IsSelected(mesh, f)) JoinToNewPoints(mesh, f, newPoints[f].data(), false, newGroups, group);
  }
  for (std::int32_t e = 0; e < edgeCount; ++e) {
    if (!IsInner(mesh, e)) continue;
    // A copy, which stays valid if AddQuad grows the mesh's arrays.
    const EditMeshEdge edge = mesh.edges[e];
    const BevelEdge& b = bevelEdges[e];
    const std::int32_t a0 = b.newAt[0][0], a1 = b.newAt[0][1], b0 = b.newAt[1][0], b1 = b.newAt[1][1];
    if (a0 < 0 || a1 < 0 || b0 < 0 || b1 < 0) continue;
    // Normals come from the source mesh, so this relies on both meshes numbering their faces
    // alike.
    const Vector Na = GetFaceNormal(edge.face0);
    const Vector Nb = GetFaceNormal(edge.face1);
    const bool forward = FacesAlong(Pushed(mesh, a0, Na), Pushed(mesh, b0, Nb), Pushed(mesh, b1, Nb), Add(Na, Nb));
    MeshFace face = mesh.polygons[edge.face0].face;
    face.flags &= ~MeshFlags::kSelected;
    const std::int32_t ownGroup = face.shadingGroup;
    // Sides took group to group + 3, so bevel quads take + 4, wedges + 5 and + 6, corner triangles
    // + 7. With 2 as the largest old group these are 3 to 6, 7, 8 and 9, and 10.
    face.shadingGroup = newGroups ? group + 4 : ownGroup;
    if (forward) {
      mesh.AddQuad(face, a0, b0, b1, a1, b.newBlock[0][0], b.newBlock[1][0], b.newBlock[1][1], b.newBlock[0][1]);
    } else {
      mesh.AddQuad(face, a1, b1, b0, a0, b.newBlock[0][1], b.newBlock[1][1], b.newBlock[1][0], b.newBlock[0][0]);
    }
    const std::int32_t ends[2] = {edge.point0, edge.point1};
    for (int end = 0; end < 2; ++end) {
      BevelPoint& point = points[ends[end]];
      const std::int32_t mine = b.newAt[0][end];
      const std::int32_t theirs = b.newAt[1][end];
      if (point.corner) {
        // A corner gets no wedges; its points are gathered from all its edges and closed after
        // this loop.
        point.Register(mine, Na, b.newBlock[0][end]);
        point.Register(theirs, Nb, b.newBlock[1][end]);
        point.face = edge.face0;
        continue;
      }
      face.shadingGroup = newGroups ? group + 5 + end : ownGroup;
      // At the first end the wedge runs a0, P, b0; at the second b1, Q, a1.
      const std::int32_t x = end == 0 ? mine : theirs;
      const std::int32_t z = end == 0 ? theirs : mine;
      const EditMeshCornerBlock& xb = end == 0 ? b.newBlock[0][end] : b.newBlock[1][end];
      const EditMeshCornerBlock& zb = end == 0 ? b.newBlock[1][end] : b.newBlock[0][end];
      // The wedge passes the edge it shares with the quad in the opposite direction, so both must
      // be turned by the same test.
      if (forward) {
        mesh.AddTriangle(face, x, ends[end], z, xb, b.oldBlock[end], zb);
      } else {
        mesh.AddTriangle(face, z, ends[end], x, zb, b.oldBlock[end], xb);
      }
    }
  }
  for (std::int32_t p = 0; p < pointCount; ++p) {
    BevelPoint& point = points[p];
    if (!point.corner || point.registeredCount < 3 || point.face < 0) continue;
    // Its three faces have moved to their duplicates and no wedge was built on it.
    mesh.points[p].editFlags |= EditFlags::kDeleted;
    const Registered* r = point.registered;
    const Vector normals = Add(Add(r[0].normal, r[1].normal), r[2].normal);
    // Registration order follows the edge order and says nothing about winding, so the direction
    // is tested against the summed normals.
    const bool forward = FacesAlong(Pushed(mesh, r[0].point, r[0].normal), Pushed(mesh, r[1].point, r[1].normal),
                                    Pushed(mesh, r[2].point, r[2].normal), normals);
    MeshFace face = mesh.polygons[point.face].face;
    face.flags &= ~MeshFlags::kSelected;
    if (newGroups) face.shadingGroup = group + 7;
    if (forward) {
      mesh.AddTriangle(face, r[0].point, r[1].point, r[2].point, r[0].block, r[1].block, r[2].block);
    } else {
      mesh.AddTriangle(face, r[2].point, r[1].point, r[0].point, r[2].block, r[1].block, r[0].block);
    }
  }
  return Finish(mesh);
}

}  // namespace QEL
