/*
 * Turns a mesh into separate arrays of points, edges and polygons, lets callers append to them,
 * and builds a fresh mesh from the result. LoadFromMesh fills the arrays and settles which channel
 * slots are carried; carriedCount then fixes the stride of cornerValues, which the corner readers
 * and AddPolygon share. AddTriangle, AddQuad and AddQuadFromPolygon just gather indices and value
 * pointers for AddPolygon. ToMesh renumbers what is not deleted, copies it in bands, then derives
 * edges and normals, so loading comes first and conversion last.
 */
#include "library/geometry/EditMesh.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBands.h"

namespace QEL {

namespace {

// Stands in for missing corner values. It has kMaxCarried entries, so a caller that reads
// carriedCount values from it stays inside.
const Vector kZeroValues[EditMeshCornerBlock::kMaxCarried] = {};

// Caps an oversized count at INT32_MAX, where a plain cast would wrap it to a wrong or negative
// size.
std::int32_t Clamped(std::int64_t n) { return static_cast<std::int32_t>(n < INT32_MAX ? n : INT32_MAX); }

}  // namespace

void EditMesh::Free() {
  points.Clear();
  edges.Clear();
  polygons.Clear();
  cornerValues.Clear();
}

// Finds the values by corner number times stride: with blocks 8, k 2 and three carried slots,
// corner 10 starts at value 30 and needs at least 33 values stored. The sum is widened to 64 bits
// before the multiplication so that the range check itself cannot overflow.
const Vector* EditMesh::GetCornerValues(const EditMeshPolygon& polygon, std::int32_t k) const {
  const std::int64_t corner = static_cast<std::int64_t>(polygon.blocks) + k;
  if (polygon.blocks < 0 || carriedCount == 0 || (corner + 1) * carriedCount > cornerValues.GetCount()) {
    return kZeroValues;
  }
  return cornerValues.GetItems() + corner * carriedCount;
}

// Returns a copy, which stays usable after later additions move cornerValues, unlike the pointer
// from GetCornerValues.
EditMeshCornerBlock EditMesh::GetCorner(const EditMeshPolygon& polygon, std::int32_t k) const {
  EditMeshCornerBlock block;
  const Vector* values = GetCornerValues(polygon, k);
  for (std::int32_t i = 0; i < carriedCount; ++i) block.values[i] = values[i];
  return block;
}

// A polygon takes four corners even when it is a triangle, so 1000 polygons with three carried
// slots need 12000 values.
bool EditMesh::Reserve(std::int32_t n) {
  return polygons.Reserve(n) && (carriedCount == 0 || cornerValues.Reserve(Clamped(4LL * carriedCount * n)));
}

// Failure is not reported: a step that gets no storage leaves its array unfilled, and callers see
// that from the counts. Points and edges are loaded even when the mesh has no positions channel;
// polygons are not.
void EditMesh::LoadFromMesh(const CustomDataSurfacePoly& mesh, std::int64_t extraPoints, std::int64_t extraPolygons) {
  Free();
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const VertexArray& vertices = mesh.GetVertices();
  // Adds the headroom in 64 bits and saturates; a negative extra counts as none.
  auto room = [](std::int64_t count, std::int64_t extra) {
    const std::int64_t total = count + (extra > 0 ? extra : 0);
    return static_cast<std::int32_t>(total < INT32_MAX ? total : INT32_MAX);
  };
  // The records are copied in bands into storage that each band writes once.
  if ((points.Reserve(room(vertices.GetCount(), extraPoints)) || points.Reserve(vertices.GetCount())) &&
      points.ResizeUnfilled(vertices.GetCount())) {
    // The positions channel may be shorter than the vertex array; points beyond its end keep their
    // default position.
    const std::int32_t positionCount = positions ? positions->values.GetCount() : 0;
    auto pointBand = [&](std::int32_t first, std::int32_t end) {
      for (std::int32_t i = first; i < end; ++i) {
        EditMeshPoint point;
        point.vertex = vertices[i];
        if (i < positionCount) point.position = positions->values[i];
        points[i] = point;
      }
    };
    RunMeshBands(vertices.GetCount(), pointBand);
  }
  const EdgeArray& meshEdges = mesh.GetEdges();
  if (edges.ResizeUnfilled(meshEdges.GetCount())) {
    auto edgeBand = [&](std::int32_t first, std::int32_t end) {
      for (std::int32_t i = first; i < end; ++i) {
        const MeshEdge& e = meshEdges[i];
        // The end points and faces are copied out beside the record, so they can be edited while
        // the record keeps the source's values.
        edges[i] = {e, e.vertex0, e.vertex1, e.face0, e.face1, 0};
      }
    };
    RunMeshBands(meshEdges.GetCount(), edgeBand);
  }
  const FaceArray& faces = mesh.GetFaces();
  // A polygon needs both a face record and a corner quad, so the shorter of the two arrays sets
  // the count.
  const std::int32_t faceCount =
      positions && positions->corners.GetCount() < faces.GetCount() ? positions->corners.GetCount() : faces.GetCount();
  if (!positions) return;
  // The result is ignored because this is headroom only; the resize below decides whether loading
  // goes on.
  polygons.Reserve(room(faceCount, extraPolygons));
  if (!polygons.ResizeUnfilled(faceCount)) return;
  auto polygonBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      EditMeshPolygon& polygon = polygons[f];
      // The storage is unfilled, so the defaults must be set first: blocks stays -1 if the values
      // are not loaded later, and the edit flags start at 0.
      polygon.Init();
      polygon.face = faces[f];
      const CornerQuad& q = positions->corners[f];
      polygon.cornerCount = q.CornerCount();
      for (std::int32_t k = 0; k < 4; ++k) {
        polygon.points[k] = q[k];
        polygon.edges[k] = faces[f].edges[k];
      }
    }
  };
  RunMeshBands(faceCount, polygonBand);
  carriedCount = 0;
  // Presence is noted for slots 1 to 7, but only slots from 4 on are carried. A mesh with slots 2,
  // 4 and 6 gets carriedSlots {4, 6} and carriedCount 2.
  for (std::int32_t slot = 1; slot < 8; ++slot) {
    present[slot] = mesh.GetChannel(slot) != nullptr;
    if (present[slot] && slot >= EditMeshCornerBlock::kFirstCarriedSlot) carriedSlots[carriedCount++] = slot;
  }
  if (carriedCount == 0) return;
  const std::int64_t valueCount = 4LL * carriedCount * faceCount;
  // Leaving here or at the failed resize below keeps blocks at -1, so GetCornerValues yields zeros
  // for these polygons.
  if (valueCount > INT32_MAX) return;
  cornerValues.Reserve(room(valueCount, 4LL * carriedCount * extraPolygons));
  if (!cornerValues.ResizeUnfilled(static_cast<std::int32_t>(valueCount))) return;
  const SurfaceChannel* carried[EditMeshCornerBlock::kMaxCarried] = {};
  for (std::int32_t i = 0; i < carriedCount; ++i) carried[i] = mesh.GetChannel(carriedSlots[i]);
  // Every value is written once: corners a channel does not reach are zero.
  auto valueBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      EditMeshPolygon& polygon = polygons[f];
      // Cannot overflow, since 4 * carriedCount * faceCount was checked above. Polygon 5 with two
      // carried slots gets blocks 20 and writes from value 40, the place GetCornerValues computes
      // as 20 * 2.
      polygon.blocks = 4 * f;
      Vector* out = cornerValues.GetItems() + 4LL * carriedCount * f;
      for (std::int32_t k = 0; k < 4; ++k) {
        for (std::int32_t i = 0; i < carriedCount; ++i) {
          const SurfaceChannel* channel = carried[i];
          // The fourth corner of a loaded triangle is therefore zero, whereas AddTriangle stores
          // its third corner again.
          const bool reached = k < polygon.cornerCount && f < channel->corners.GetCount();
          out[k * carriedCount + i] = reached ? channel->values[channel->corners[f][k]] : Vector{};
        }
      }
    }
  };
  RunMeshBands(faceCount, valueBand);
}

// Bits are only added: an edit flag set earlier stays, even if the record lacks it.
void EditMesh::PropagateFlag(std::int32_t mask) {
  const auto bits = static_cast<std::uint32_t>(mask);
  for (std::int32_t i = 0; i < points.GetCount(); ++i) {
    points[i].editFlags |= static_cast<std::int32_t>(points[i].vertex.flags & bits);
  }
  for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
    edges[i].editFlags |= static_cast<std::int32_t>(edges[i].edge.flags & bits);
  }
  for (std::int32_t i = 0; i < polygons.GetCount(); ++i) {
    polygons[i].editFlags |= static_cast<std::int32_t>(polygons[i].face.flags & bits);
  }
}

// Reads four indices and four corner pointers even for a triangle. The indices are not checked
// against the points here; ToMesh leaves out a polygon whose index is out of range.
bool EditMesh::AddPolygon(const MeshFace& face, std::int32_t cornerCount, const std::int32_t* indices,
                          const Vector* const* corners) {
  // The edges stay at -1, which is enough because ToMesh derives the edges anew.
  EditMeshPolygon polygon;
  polygon.face = face;
  polygon.cornerCount = cornerCount;
  for (std::int32_t k = 0; k < 4; ++k) polygon.points[k] = indices[k];
  if (carriedCount > 0) {
    const std::int32_t start = cornerValues.GetCount();
    const std::int32_t need = 4 * carriedCount;
    const std::size_t bytes = sizeof(Vector) * static_cast<std::size_t>(carriedCount);
    // Compares with the free room instead of adding first, so the sum is not formed before the
    // overflow check below.
    if (need > cornerValues.GetAllocated() - start) {
      if (start > INT32_MAX - need) return false;
      // The corners may lie in the storage about to move.
      Vector copies[4 * EditMeshCornerBlock::kMaxCarried];
      for (std::int32_t k = 0; k < 4; ++k) std::memcpy(copies + k * carriedCount, corners[k], bytes);
      // Takes the larger of the usual growth step and the exact need, so that repeated additions
      // do not reallocate each time.
      const std::int32_t grown = ArrayGrowth::Next(cornerValues.GetAllocated());
      if (!cornerValues.Reserve(grown > start + need ? grown : start + need)) return false;
      cornerValues.ResizeUnfilled(start + need);
      std::memcpy(cornerValues.GetItems() + start, copies, bytes * 4);
    } else {
      // The storage suffices and does not move, so corners that point into it can be copied
      // directly.
      cornerValues.ResizeUnfilled(start + need);
      Vector* out = cornerValues.GetItems() + start;
      for (std::int32_t k = 0; k < 4; ++k) std::memcpy(out + k * carriedCount, corners[k], bytes);
    }
    // Values are appended in groups of 4 * carriedCount, so the division is exact: start 40 with
    // two carried slots gives corner 20.
    polygon.blocks = start / carriedCount;
  }
  return polygons.Add(polygon);
}

bool EditMesh::AddTriangle(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                           const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1,
                           const EditMeshCornerBlock& b2) {
  // The third point and its values fill the fourth place too, since AddPolygon copies four corners
  // and ToMesh tests four points.
  const std::int32_t indices[4] = {p0, p1, p2, p2};
  const Vector* corners[4] = {b0.values, b1.values, b2.values, b2.values};
  return AddPolygon(face, 3, indices, corners);
}

bool EditMesh::AddQuad(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                       const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1, const EditMeshCornerBlock& b2,
                       const EditMeshCornerBlock& b3) {
  const std::int32_t indices[4] = {p0, p1, p2, p3};
  const Vector* corners[4] = {b0.values, b1.values, b2.values, b3.values};
  return AddPolygon(face, 4, indices, corners);
}

// Corner ci of the source supplies the values for point pi, and a corner may be repeated: 0, 1, 1,
// 0 gives a side quad whose two far corners reuse the values of the near ones.
bool EditMesh::AddQuadFromPolygon(std::int32_t source, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                                  std::int32_t p3, std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3,
                                  std::int32_t group) {
  if (source < 0 || source >= polygons.GetCount()) return false;
  const EditMeshPolygon& from = polygons[source];
  // A copy, so clearing the selection and changing the group leave the source polygon as it is.
  MeshFace face = from.face;
  face.flags &= ~MeshFlags::kSelected;
  if (group != -1) face.shadingGroup = group;
  const std::int32_t indices[4] = {p0, p1, p2, p3};
  const Vector* corners[4] = {GetCornerValues(from, c0), GetCornerValues(from, c1), GetCornerValues(from, c2),
                              GetCornerValues(from, c3)};
  return AddPolygon(face, 4, indices, corners);
}

// The caller owns the result. Null means the mesh object itself could not be allocated; if later
// storage runs out, the mesh comes back as far as it was built.
CustomDataSurfacePoly* EditMesh::ToMesh() const {
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  // Deleted points are left out, and with them every polygon that is deleted or would keep a
  // corner on a deleted point; the rest is numbered in order.
  const std::int32_t pointCount = points.GetCount();
  const std::int32_t polygonCount = polygons.GetCount();
  Array<std::int32_t> pointMap;
  Array<std::int32_t> polygonMap;
  if (!pointMap.Reserve(pointCount + 1) || !polygonMap.Reserve(polygonCount + 1)) return mesh;
  std::int32_t keptPoints = 0;
  // With point 1 of four deleted the map reads 0, -1, 1, 2.
  for (std::int32_t i = 0; i < pointCount; ++i) pointMap.Add(points[i].editFlags & EditFlags::kDeleted ? -1 : keptPoints++);
  auto kept = [&](const EditMeshPolygon& polygon) {
    if (polygon.editFlags & EditFlags::kDeleted) return false;
    for (std::int32_t k = 0; k < 4; ++k) {
      const std::int32_t p = polygon.points[k];
      if (p < 0 || p >= pointCount || pointMap[p] < 0) return false;
    }
    return true;
  };
  // Each polygon's place in the new mesh, -1 for one left out, and the first of its
  // corners' values in the new channels, so that the copies run in bands.
  Array<std::int32_t> cornerStart;
  if (carriedCount > 0 && !cornerStart.Reserve(polygonCount + 1)) return mesh;
  std::int32_t keptPolygons = 0;
  std::int64_t cornerTotal = 0;
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    // Added before the test so that the entries stay aligned with f. A quad, a deleted quad and a
    // triangle give starts 0, 4, 4 and a total of 7. The 0 for an oversized total is never used,
    // because the function returns before the values are copied.
    if (carriedCount > 0) cornerStart.Add(static_cast<std::int32_t>(cornerTotal < INT32_MAX ? cornerTotal : 0));
    if (!kept(polygons[f])) {
      polygonMap.Add(-1);
      continue;
    }
    polygonMap.Add(keptPolygons++);
    cornerTotal += polygons[f].cornerCount;
  }
  // The channels' values and quads are all written below: they are not cleared first.
  auto unfilledChannel = [&](std::int32_t slot, std::int32_t valueCount) {
    SurfaceChannel* channel = mesh->CreateChannel(slot, 0, 0);
    if (channel && channel->values.ResizeUnfilled(valueCount) && channel->corners.ResizeUnfilled(keptPolygons)) {
      return channel;
    }
    // Removes the slot again, so that no channel with only one of its arrays sized stays in the
    // mesh.
    mesh->DeleteChannel(slot);
    return static_cast<SurfaceChannel*>(nullptr);
  };
  SurfaceChannel* positions = unfilledChannel(0, keptPoints);
  VertexArray& vertices = mesh->GetVertices();
  FaceArray& faces = mesh->GetFaces();
  if (!positions || cornerTotal > INT32_MAX || !vertices.ResizeUnfilled(keptPoints)) return mesh;
  auto pointBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t i = first; i < end; ++i) {
      // Kept points have distinct targets, so bands running side by side do not write the same
      // element.
      if (pointMap[i] < 0) continue;
      vertices[pointMap[i]] = points[i].vertex;
      positions->values[pointMap[i]] = points[i].position;
    }
  };
  RunMeshBands(pointCount, pointBand);
  if (!faces.ResizeUnfilled(keptPolygons)) return mesh;
  auto polygonBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      const std::int32_t out = polygonMap[f];
      if (out < 0) continue;
      const EditMeshPolygon& polygon = polygons[f];
      faces[out] = polygon.face;
      CornerQuad& q = positions->corners[out];
      for (std::int32_t k = 0; k < 4; ++k) q[k] = pointMap[polygon.points[k]];
      // A repeated third index is how a corner quad marks a triangle.
      if (polygon.cornerCount == 3) q[3] = q[2];
    }
  };
  RunMeshBands(polygonCount, polygonBand);
  // Every kept corner gets values of its own; normals and tangent frames come from the
  // normal pass below.
  SurfaceChannel* carried[EditMeshCornerBlock::kMaxCarried] = {};
  std::int32_t carriedAt[EditMeshCornerBlock::kMaxCarried] = {};
  std::int32_t made = 0;
  // Channels that could not be made are skipped and the rest close up. If the second of three
  // fails, carriedAt becomes {0, 2}, which still picks the right value within a corner.
  for (std::int32_t i = 0; i < carriedCount; ++i) {
    carried[made] = unfilledChannel(carriedSlots[i], static_cast<std::int32_t>(cornerTotal));
    if (carried[made]) carriedAt[made++] = i;
  }
  auto valueBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      if (polygonMap[f] < 0) continue;
      const EditMeshPolygon& polygon = polygons[f];
      for (std::int32_t c = 0; c < made; ++c) {
        SurfaceChannel* channel = carried[c];
        CornerQuad& q = channel->corners[polygonMap[f]];
        // The start was computed beforehand, so a band needs nothing from the polygons before its
        // own, and the channels share one numbering.
        std::int32_t next = cornerStart[f];
        for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
          channel->values[next] = GetCornerValues(polygon, k)[carriedAt[c]];
          q[k] = next++;
        }
        if (polygon.cornerCount == 3) q[3] = q[2];
      }
    }
  };
  if (made > 0) RunMeshBands(polygonCount, valueBand);
  // Must precede the normal pass, which flags edges. The edges array of this class is not read
  // here, so changes made to it do not reach the new mesh.
  mesh->BuildLinkedEdges();
  // The normal pass flags the hard edges itself.
  mesh->ComputeNormals(60.0);
  return mesh;
}

}  // namespace QEL
