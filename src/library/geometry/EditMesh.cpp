#include "library/geometry/EditMesh.h"

#include <cstdint>
#include <new>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBands.h"

namespace QEL {

namespace {

const EditMeshCornerBlock kZeroBlock{};

}  // namespace

void EditMesh::Free() {
  points.Clear();
  edges.Clear();
  polygons.Clear();
  cornerBlocks.Clear();
}

const EditMeshCornerBlock& EditMesh::GetCorner(const EditMeshPolygon& polygon, std::int32_t k) const {
  if (polygon.blocks < 0 || polygon.blocks + k >= cornerBlocks.GetCount()) return kZeroBlock;
  return cornerBlocks[polygon.blocks + k];
}

bool EditMesh::Reserve(std::int32_t n) {
  return polygons.Reserve(n) && (!carriesCorners || cornerBlocks.Reserve(4 * n));
}

void EditMesh::LoadFromMesh(const CustomDataSurfacePoly& mesh, std::int64_t extraPoints, std::int64_t extraPolygons) {
  Free();
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const VertexArray& vertices = mesh.GetVertices();
  auto room = [](std::int64_t count, std::int64_t extra) {
    const std::int64_t total = count + (extra > 0 ? extra : 0);
    return static_cast<std::int32_t>(total < INT32_MAX ? total : INT32_MAX);
  };
  // The records are copied in bands into storage that each band writes once.
  if ((points.Reserve(room(vertices.GetCount(), extraPoints)) || points.Reserve(vertices.GetCount())) &&
      points.ResizeUnfilled(vertices.GetCount())) {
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
        edges[i] = {e, e.vertex0, e.vertex1, e.face0, e.face1, 0};
      }
    };
    RunMeshBands(meshEdges.GetCount(), edgeBand);
  }
  const FaceArray& faces = mesh.GetFaces();
  const std::int32_t faceCount =
      positions && positions->corners.GetCount() < faces.GetCount() ? positions->corners.GetCount() : faces.GetCount();
  if (!positions) return;
  polygons.Reserve(room(faceCount, extraPolygons));
  if (!polygons.ResizeUnfilled(faceCount)) return;
  auto polygonBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t f = first; f < end; ++f) {
      EditMeshPolygon& polygon = polygons[f];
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
  carriesCorners = false;
  for (std::int32_t slot = 1; slot < 8; ++slot) {
    present[slot] = mesh.GetChannel(slot) != nullptr;
    if (present[slot] && slot >= EditMeshCornerBlock::kFirstCarriedSlot) carriesCorners = true;
  }
  if (!carriesCorners) return;
  cornerBlocks.Reserve(room(4LL * faceCount, 4 * extraPolygons));
  if (!cornerBlocks.Resize(4 * faceCount)) return;
  for (std::int32_t f = 0; f < faceCount; ++f) polygons[f].blocks = 4 * f;
  for (std::int32_t slot = EditMeshCornerBlock::kFirstCarriedSlot; slot < 8; ++slot) {
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    for (std::int32_t f = 0; f < faceCount && f < channel->corners.GetCount(); ++f) {
      for (std::int32_t k = 0; k < polygons[f].cornerCount; ++k) {
        cornerBlocks[4 * f + k].values[slot] = channel->values[channel->corners[f][k]];
      }
    }
  }
}

void EditMesh::PropagateFlag(std::int32_t mask) {
  const auto bits = static_cast<std::uint32_t>(mask);
  for (std::int32_t i = 0; i < points.GetCount(); ++i) {
    if (points[i].vertex.flags & bits) points[i].editFlags |= mask;
  }
  for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
    if (edges[i].edge.flags & bits) edges[i].editFlags |= mask;
  }
  for (std::int32_t i = 0; i < polygons.GetCount(); ++i) {
    if (polygons[i].face.flags & bits) polygons[i].editFlags |= mask;
  }
}

bool EditMesh::AddPolygon(const MeshFace& face, std::int32_t cornerCount, const std::int32_t* indices,
                          const EditMeshCornerBlock* const* blocks) {
  EditMeshPolygon polygon;
  polygon.face = face;
  polygon.cornerCount = cornerCount;
  for (std::int32_t k = 0; k < 4; ++k) polygon.points[k] = indices[k];
  if (carriesCorners) {
    const EditMeshCornerBlock copies[4] = {*blocks[0], *blocks[1], *blocks[2], *blocks[3]};
    polygon.blocks = cornerBlocks.GetCount();
    for (const EditMeshCornerBlock& block : copies) {
      if (!cornerBlocks.Add(block)) return false;
    }
  }
  return polygons.Add(polygon);
}

bool EditMesh::AddTriangle(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                           const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1,
                           const EditMeshCornerBlock& b2) {
  const std::int32_t indices[4] = {p0, p1, p2, p2};
  const EditMeshCornerBlock* blocks[4] = {&b0, &b1, &b2, &b2};
  return AddPolygon(face, 3, indices, blocks);
}

bool EditMesh::AddQuad(const MeshFace& face, std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3,
                       const EditMeshCornerBlock& b0, const EditMeshCornerBlock& b1, const EditMeshCornerBlock& b2,
                       const EditMeshCornerBlock& b3) {
  const std::int32_t indices[4] = {p0, p1, p2, p3};
  const EditMeshCornerBlock* blocks[4] = {&b0, &b1, &b2, &b3};
  return AddPolygon(face, 4, indices, blocks);
}

bool EditMesh::AddQuadFromPolygon(std::int32_t source, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                                  std::int32_t p3, std::int32_t c0, std::int32_t c1, std::int32_t c2, std::int32_t c3,
                                  std::int32_t group) {
  if (source < 0 || source >= polygons.GetCount()) return false;
  const EditMeshPolygon& from = polygons[source];
  MeshFace face = from.face;
  face.flags &= ~MeshFlags::kSelected;
  if (group != -1) face.shadingGroup = group;
  const std::int32_t indices[4] = {p0, p1, p2, p3};
  const EditMeshCornerBlock* blocks[4] = {&GetCorner(from, c0), &GetCorner(from, c1), &GetCorner(from, c2),
                                          &GetCorner(from, c3)};
  return AddPolygon(face, 4, indices, blocks);
}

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
  for (std::int32_t i = 0; i < pointCount; ++i) pointMap.Add(points[i].editFlags & EditFlags::kDeleted ? -1 : keptPoints++);
  auto kept = [&](const EditMeshPolygon& polygon) {
    if (polygon.editFlags & EditFlags::kDeleted) return false;
    for (std::int32_t k = 0; k < 4; ++k) {
      const std::int32_t p = polygon.points[k];
      if (p < 0 || p >= pointCount || pointMap[p] < 0) return false;
    }
    return true;
  };
  // Each polygon's place in the new mesh, -1 for one left out, so that the copies run in
  // bands.
  std::int32_t keptPolygons = 0;
  std::int64_t cornerTotal = 0;
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!kept(polygons[f])) {
      polygonMap.Add(-1);
      continue;
    }
    polygonMap.Add(keptPolygons++);
    cornerTotal += polygons[f].cornerCount;
  }
  SurfaceChannel* positions = mesh->CreateChannel(0, keptPoints, keptPolygons);
  VertexArray& vertices = mesh->GetVertices();
  FaceArray& faces = mesh->GetFaces();
  if (!positions || cornerTotal > INT32_MAX || !vertices.ResizeUnfilled(keptPoints)) return mesh;
  auto pointBand = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t i = first; i < end; ++i) {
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
      if (polygon.cornerCount == 3) q[3] = q[2];
    }
  };
  RunMeshBands(polygonCount, polygonBand);
  // Every kept corner gets values of its own; normals and tangent frames come from the
  // normal pass below.
  for (std::int32_t slot = EditMeshCornerBlock::kFirstCarriedSlot; slot < 8; ++slot) {
    if (!present[slot]) continue;
    SurfaceChannel* channel = mesh->CreateChannel(slot, static_cast<std::int32_t>(cornerTotal), keptPolygons);
    if (!channel) continue;
    std::int32_t next = 0;
    for (std::int32_t f = 0; f < polygonCount; ++f) {
      if (polygonMap[f] < 0) continue;
      const EditMeshPolygon& polygon = polygons[f];
      CornerQuad& q = channel->corners[polygonMap[f]];
      for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
        channel->values[next] = GetCorner(polygon, k).values[slot];
        q[k] = next++;
      }
      if (polygon.cornerCount == 3) q[3] = q[2];
    }
  }
  mesh->BuildLinkedEdges();
  // The normal pass flags the hard edges itself.
  mesh->ComputeNormals(60.0);
  return mesh;
}

}  // namespace QEL
