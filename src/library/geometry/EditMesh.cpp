#include "library/geometry/EditMesh.h"

#include <new>

#include "library/geometry/CustomDataSurfacePoly.h"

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

void EditMesh::LoadFromMesh(const CustomDataSurfacePoly& mesh) {
  Free();
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const VertexArray& vertices = mesh.GetVertices();
  if (points.Reserve(vertices.GetCount())) {
    for (std::int32_t i = 0; i < vertices.GetCount(); ++i) {
      EditMeshPoint point;
      point.vertex = vertices[i];
      if (positions && i < positions->values.GetCount()) point.position = positions->values[i];
      points.Add(point);
    }
  }
  const EdgeArray& meshEdges = mesh.GetEdges();
  if (edges.Reserve(meshEdges.GetCount())) {
    for (std::int32_t i = 0; i < meshEdges.GetCount(); ++i) {
      const MeshEdge& e = meshEdges[i];
      edges.Add({e, e.vertex0, e.vertex1, e.face0, e.face1, 0});
    }
  }
  const FaceArray& faces = mesh.GetFaces();
  const std::int32_t faceCount =
      positions && positions->corners.GetCount() < faces.GetCount() ? positions->corners.GetCount() : faces.GetCount();
  if (!positions || !polygons.Resize(faceCount)) return;
  for (std::int32_t f = 0; f < faceCount; ++f) {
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
  carriesCorners = false;
  for (std::int32_t slot = 1; slot < 8; ++slot) {
    present[slot] = mesh.GetChannel(slot) != nullptr;
    if (present[slot] && slot >= EditMeshCornerBlock::kFirstCarriedSlot) carriesCorners = true;
  }
  if (!carriesCorners || !cornerBlocks.Resize(4 * faceCount)) return;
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
  const std::int32_t pointCount = points.GetCount();
  const std::int32_t polygonCount = polygons.GetCount();
  SurfaceChannel* positions = mesh->CreateChannel(0, pointCount, polygonCount);
  if (!positions || !mesh->GetVertices().Resize(pointCount) || !mesh->GetFaces().Resize(polygonCount)) return mesh;
  for (std::int32_t i = 0; i < pointCount; ++i) {
    MeshVertex& vertex = mesh->GetVertices()[i];
    vertex = points[i].vertex;
    positions->values[i] = points[i].position;
    if (points[i].editFlags & EditFlags::kDeleted) vertex.flags |= MeshFlags::kDeleted;
  }
  // Deleted polygons take no values of their own: their corners share value 0 until they
  // are dropped, so the result holds exactly one value per kept corner.
  std::int32_t cornerTotal = 0;
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    const EditMeshPolygon& polygon = polygons[f];
    MeshFace& face = mesh->GetFaces()[f];
    face = polygon.face;
    if (polygon.editFlags & EditFlags::kDeleted) face.flags |= MeshFlags::kDeleted;
    CornerQuad& q = positions->corners[f];
    for (std::int32_t k = 0; k < 4; ++k) q[k] = polygon.points[k];
    if (polygon.cornerCount == 3) q[3] = q[2];
    if (!(polygon.editFlags & EditFlags::kDeleted)) cornerTotal += polygon.cornerCount;
  }
  if (cornerTotal == 0) cornerTotal = 1;
  // Normals and tangent frames come from the normal pass below.
  for (std::int32_t slot = EditMeshCornerBlock::kFirstCarriedSlot; slot < 8; ++slot) {
    if (!present[slot]) continue;
    SurfaceChannel* channel = mesh->CreateChannel(slot, cornerTotal, polygonCount);
    if (!channel) continue;
    std::int32_t next = 0;
    for (std::int32_t f = 0; f < polygonCount; ++f) {
      const EditMeshPolygon& polygon = polygons[f];
      CornerQuad& q = channel->corners[f];
      if (polygon.editFlags & EditFlags::kDeleted) continue;
      for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
        channel->values[next] = GetCorner(polygon, k).values[slot];
        q[k] = next++;
      }
      if (polygon.cornerCount == 3) q[3] = q[2];
    }
  }
  // A kept polygon on a dropped point would be left with a corner outside the positions.
  mesh->PropagateDeleted();
  mesh->Compact();
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->FlagHardEdges(60.0);
  mesh->ComputeNormals(60.0);
  return mesh;
}

}  // namespace QEL
