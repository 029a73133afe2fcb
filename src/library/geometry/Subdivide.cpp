#include "library/geometry/Subdivide.h"

#include <cstdint>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/EditMesh.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {

// Corner names of the re-cut tables: old corners 0..3, then the edge points of sides 0..3
// (m01, m12, m23 or m20, m30).
constexpr std::int8_t C0 = 0, C1 = 1, C2 = 2, C3 = 3, M01 = 4, M12 = 5, M23 = 6, M20 = 6, M30 = 7;

struct Cut {
  std::int8_t polygons[5][4];
  std::int8_t count;
};

// Triangles by split sides (bit 0 m01, bit 1 m12, bit 2 m20); -1 ends a triangle.
constexpr Cut kTriangleCuts[8] = {
    {{{C0, C1, C2, -1}}, 1},
    {{{C2, C0, M01, -1}, {M01, C1, C2, -1}}, 2},
    {{{C0, C1, M12, -1}, {M12, C2, C0, -1}}, 2},
    {{{M01, C1, M12, -1}, {M01, M12, C2, -1}, {C2, C0, M01, -1}}, 3},
    {{{C1, C2, M20, -1}, {M20, C0, C1, -1}}, 2},
    {{{M20, C0, M01, -1}, {M20, M01, C1, -1}, {C1, C2, M20, -1}}, 3},
    {{{M12, C2, M20, -1}, {M12, M20, C0, -1}, {C0, C1, M12, -1}}, 3},
    {{{M20, C0, M01, -1}, {M01, C1, M12, -1}, {M12, C2, M20, -1}, {M01, M12, M20, -1}}, 4},
};

// Quads by split sides (bit 0 m01, bit 1 m12, bit 2 m23, bit 3 m30).
constexpr Cut kQuadCuts[16] = {
    {{{C0, C1, C2, C3}}, 1},
    {{{C3, M01, C2, -1}, {C3, C0, M01, -1}, {M01, C1, C2, -1}}, 3},
    {{{C0, M12, C3, -1}, {C0, C1, M12, -1}, {M12, C2, C3, -1}}, 3},
    {{{M01, C1, M12, -1}, {M12, C2, C3, -1}, {C3, C0, M01, -1}, {M01, M12, C3, -1}}, 4},
    {{{C1, M23, C0, -1}, {C1, C2, M23, -1}, {M23, C3, C0, -1}}, 3},
    {{{C0, M01, M23, C3}, {M01, C1, C2, M23}}, 2},
    {{{M12, C2, M23, -1}, {M23, C3, C0, -1}, {C0, C1, M12, -1}, {M12, M23, C0, -1}}, 4},
    {{{M01, C1, M12, -1}, {M12, C2, M23, -1}, {M01, M12, M23, -1}, {C0, M01, M23, C3}}, 4},
    {{{C2, M30, C1, -1}, {C2, C3, M30, -1}, {M30, C0, C1, -1}}, 3},
    {{{M30, C0, M01, -1}, {M01, C1, C2, -1}, {C2, C3, M30, -1}, {M30, M01, C2, -1}}, 4},
    {{{M30, C0, C1, M12}, {C3, M30, M12, C2}}, 2},
    {{{M30, C0, M01, -1}, {M01, C1, M12, -1}, {M30, M01, M12, -1}, {C3, M30, M12, C2}}, 4},
    {{{M23, C3, M30, -1}, {M30, C0, C1, -1}, {C1, C2, M23, -1}, {M23, M30, C1, -1}}, 4},
    {{{M23, C3, M30, -1}, {M30, C0, M01, -1}, {M23, M30, M01, -1}, {M01, C1, C2, M23}}, 4},
    {{{M12, C2, M23, -1}, {M23, C3, M30, -1}, {M12, M23, M30, -1}, {C0, C1, M12, M30}}, 4},
    {{{M01, C1, M12, -1}, {M12, C2, M23, -1}, {M23, C3, M30, -1}, {M30, C0, M01, -1}, {M01, M12, M23, M30}}, 5},
};

struct PointSums {
  std::int32_t edges = 0;
  std::int32_t borderEdges = 0;
  std::int32_t polygons = 0;
  std::int32_t idlePolygons = 0;
  Vector midpoints;
  Vector borderMidpoints;
  Vector facePoints;
};

struct FacePoint {
  std::int32_t point = -1;
  Vector position;
};

const Vector kZeroValues[EditMeshCornerBlock::kMaxCarried] = {};

Vector Mean(const Vector& a, const Vector& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1}; }

// The edge of the polygon that joins the two points, in either direction; -1 when none.
std::int32_t FindEdge(const EditMesh& mesh, const EditMeshPolygon& polygon, std::int32_t a, std::int32_t b) {
  for (std::int32_t e : polygon.edges) {
    if (e < 0 || e >= mesh.edges.GetCount()) continue;
    const EditMeshEdge& edge = mesh.edges[e];
    if ((edge.point0 == a && edge.point1 == b) || (edge.point0 == b && edge.point1 == a)) return e;
  }
  return -1;
}

}  // namespace

CustomDataSurfacePoly* SubdivideMesh(const CustomDataSurfacePoly& source, double weight, bool preserveShadingGroups,
                                     bool freezeContour, bool allPolygons) {
  const SurfaceChannel* positions = source.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions || positions->corners.GetCount() == 0 || source.GetFaces().GetCount() == 0) {
    return static_cast<CustomDataSurfacePoly*>(source.Clone());
  }
  const double w = weight;
  const double d = w / 4.0;
  // Every edge and quad gains a point, every polygon splits into at most four.
  const std::int64_t faceTotal = source.GetFaces().GetCount();
  EditMesh mesh(source, source.GetEdges().GetCount() + faceTotal, 4 * faceTotal);
  mesh.PropagateFlag(EditFlags::kSelected | EditFlags::kLocked);
  const std::int32_t pointCount = mesh.points.GetCount();
  const std::int32_t edgeCount = mesh.edges.GetCount();
  const std::int32_t polygonCount = mesh.polygons.GetCount();
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    EditMeshPolygon& polygon = mesh.polygons[f];
    if (!allPolygons && !(polygon.editFlags & EditFlags::kSelected)) continue;
    polygon.editFlags |= EditFlags::kSubdivided;
    for (std::int32_t k = 0; k < polygon.cornerCount; ++k) mesh.points[polygon.points[k]].editFlags |= EditFlags::kSubdivided;
  }
  mesh.Reserve(5 * polygonCount);
  mesh.points.Reserve(pointCount + edgeCount + polygonCount);
  // The sums start from zero storage, which costs no writes of its own.
  MeshArray<PointSums> sums;
  if (!sums.Resize(pointCount)) return nullptr;
  std::vector<std::int32_t> edgePoints(edgeCount, -1);
  std::vector<FacePoint> facePoints(polygonCount);
  // The corner values of new points, width values each, kept only when the mesh carries
  // any: two sides per edge point, one average per face point.
  const bool carries = mesh.CarriesCorners();
  const std::int32_t width = mesh.GetCarriedCount();
  MeshArray<Vector> edgeSides;
  MeshArray<Vector> faceAverages;
  const std::int64_t sideValues = 2LL * width * edgeCount;
  const std::int64_t averageValues = static_cast<std::int64_t>(width) * polygonCount;
  if (carries && (sideValues > INT32_MAX || averageValues > INT32_MAX ||
                  !edgeSides.Resize(static_cast<std::int32_t>(sideValues)) ||
                  !faceAverages.Resize(static_cast<std::int32_t>(averageValues)))) {
    return nullptr;
  }
  auto edgeSide = [&](std::int32_t e, std::int32_t side) { return edgeSides.GetItems() + (2LL * e + side) * width; };
  auto takesPart = [&](std::int32_t f) {
    return f >= 0 && f < polygonCount && (mesh.polygons[f].editFlags & EditFlags::kSubdivided);
  };

  for (std::int32_t f = 0; f < polygonCount; ++f) {
    const EditMeshPolygon& polygon = mesh.polygons[f];
    const std::int32_t n = polygon.cornerCount;
    FacePoint& fp = facePoints[f];
    Vector position;
    Color color;
    double selection = 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
      const EditMeshPoint& p = mesh.points[polygon.points[k]];
      position = Add(position, p.position);
      color.red += p.vertex.color.red;
      color.green += p.vertex.color.green;
      color.blue += p.vertex.color.blue;
      selection += p.vertex.weight;
      if (!carries) continue;
      const Vector* corner = mesh.GetCornerValues(polygon, k);
      Vector* average = faceAverages.GetItems() + static_cast<std::int64_t>(width) * f;
      for (std::int32_t i = 0; i < width; ++i) average[i] = Add(average[i], corner[i]);
    }
    fp.position = Scale(position, 1.0 / n);
    fp.position.w = 1.0;
    for (std::int32_t i = 0; carries && i < width; ++i) {
      Vector& average = faceAverages[width * f + i];
      average = Scale(average, 1.0 / n);
      average.w = 0.0;
    }
    for (std::int32_t k = 0; k < n; ++k) {
      PointSums& s = sums[polygon.points[k]];
      ++s.polygons;
      if (!takesPart(f)) ++s.idlePolygons;
      s.facePoints = Add(s.facePoints, fp.position);
    }
    if (takesPart(f) && n == 4) {
      EditMeshPoint point = mesh.points[polygon.points[0]];
      point.position = fp.position;
      point.vertex.color = {color.red / n, color.green / n, color.blue / n, 1.0};
      point.vertex.weight = static_cast<float>(selection / n);
      fp.point = mesh.points.GetCount();
      mesh.AddPoint(point);
    }
  }

  for (std::int32_t e = 0; e < edgeCount; ++e) {
    const EditMeshEdge& edge = mesh.edges[e];
    if (edge.point0 < 0 || edge.point0 >= pointCount || edge.point1 < 0 || edge.point1 >= pointCount) continue;
    PointSums& s0 = sums[edge.point0];
    PointSums& s1 = sums[edge.point1];
    ++s0.edges;
    ++s1.edges;
    if (!takesPart(edge.face0) && !takesPart(edge.face1)) continue;
    const EditMeshPoint& a = mesh.points[edge.point0];
    const EditMeshPoint& b = mesh.points[edge.point1];
    const bool both = edge.face0 >= 0 && edge.face0 < polygonCount && edge.face1 >= 0 && edge.face1 < polygonCount;
    const Vector mid = Mean(a.position, b.position);
    EditMeshPoint point = a;
    if (both) {
      point.position = Add(Scale(Add(a.position, b.position), 0.5 - d),
                           Scale(Add(facePoints[edge.face0].position, facePoints[edge.face1].position), d));
      point.position.w = 1.0;
    } else {
      point.position = mid;
    }
    point.vertex.color = {(a.vertex.color.red + b.vertex.color.red) / 2, (a.vertex.color.green + b.vertex.color.green) / 2,
                          (a.vertex.color.blue + b.vertex.color.blue) / 2, 1.0};
    point.vertex.weight = (a.vertex.weight + b.vertex.weight) / 2;
    const std::int32_t faces[2] = {edge.face0, edge.face1};
    for (int side = 0; carries && side < 2; ++side) {
      if (faces[side] < 0 || faces[side] >= polygonCount) continue;
      const EditMeshPolygon& polygon = mesh.polygons[faces[side]];
      for (std::int32_t k = 0; k < polygon.cornerCount; ++k) {
        if (polygon.points[k] != edge.point0 && polygon.points[k] != edge.point1) continue;
        const Vector* corner = mesh.GetCornerValues(polygon, k);
        Vector* block = edgeSide(e, side);
        for (std::int32_t i = 0; i < width; ++i) {
          block[i] = Add(block[i], Scale(corner[i], 0.5));
          block[i].w = 0.0;
        }
      }
    }
    edgePoints[e] = mesh.points.GetCount();
    mesh.AddPoint(point);
    s0.midpoints = Add(s0.midpoints, mid);
    s1.midpoints = Add(s1.midpoints, mid);
    if (!both) {
      s0.borderMidpoints = Add(s0.borderMidpoints, mid);
      s1.borderMidpoints = Add(s1.borderMidpoints, mid);
      ++s0.borderEdges;
      ++s1.borderEdges;
    }
  }

  for (std::int32_t i = 0; i < pointCount; ++i) {
    EditMeshPoint& point = mesh.points[i];
    const PointSums& s = sums[i];
    if (!(point.editFlags & EditFlags::kSubdivided) || (point.editFlags & EditFlags::kLocked)) continue;
    // A point on the rim of a selected region keeps its place, so that the polygons left
    // as they were still meet the split ones.
    if (s.idlePolygons > 0 || s.polygons == 0) continue;
    const Vector P = point.position;
    const double n = s.polygons;
    Vector moved;
    if (s.edges == s.polygons) {
      const Vector rule = Add(Add(Scale(s.midpoints, 2.0 / n), Scale(s.facePoints, 1.0 / n)), Scale(P, n - 3));
      moved = Add(Scale(P, 1 - w), Scale(rule, w / n));
    } else {
      if (freezeContour || s.borderEdges == 0) continue;
      moved = Add(Scale(P, 1 - 2 * d), Scale(s.borderMidpoints, d / (s.borderEdges / 2.0)));
    }
    point.position = {moved.x, moved.y, moved.z, P.w};
  }

  const FaceArray& sourceFaces = source.GetFaces();
  // The polygon's own values move when new polygons are added, so they are copied here.
  Vector own[4][EditMeshCornerBlock::kMaxCarried];
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    mesh.polygons[f].editFlags |= EditFlags::kDeleted;
    const EditMeshPolygon polygon = mesh.polygons[f];
    // Every old polygon is dropped, so only the new ones need the shading group.
    MeshFace face = sourceFaces[f];
    if (!preserveShadingGroups) face.shadingGroup = 1;
    const std::int32_t n = polygon.cornerCount;
    std::int32_t ids[8];
    const Vector* blocks[8];
    std::int32_t mask = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      ids[k] = polygon.points[k];
      if (carries) {
        const Vector* values = mesh.GetCornerValues(polygon, k);
        for (std::int32_t i = 0; i < width; ++i) own[k][i] = values[i];
        blocks[k] = own[k];
      } else {
        blocks[k] = kZeroValues;
      }
      const std::int32_t e = FindEdge(mesh, polygon, polygon.points[k], polygon.points[(k + 1) % n]);
      ids[4 + k] = -1;
      if (e >= 0 && edgePoints[e] >= 0) {
        ids[4 + k] = edgePoints[e];
        blocks[4 + k] = carries ? edgeSide(e, mesh.edges[e].face0 == f ? 0 : 1) : kZeroValues;
        mask |= 1 << k;
      }
    }
    const bool split = takesPart(f) && mask == (1 << n) - 1 && (n == 3 || facePoints[f].point >= 0);
    auto triangle = [&](std::int32_t p0, std::int32_t p1, std::int32_t p2, const Vector* v0, const Vector* v1,
                        const Vector* v2) {
      const std::int32_t indices[4] = {p0, p1, p2, p2};
      const Vector* corners[4] = {v0, v1, v2, v2};
      mesh.AddPolygon(face, 3, indices, corners);
    };
    auto quad = [&](std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3, const Vector* v0,
                    const Vector* v1, const Vector* v2, const Vector* v3) {
      const std::int32_t indices[4] = {p0, p1, p2, p3};
      const Vector* corners[4] = {v0, v1, v2, v3};
      mesh.AddPolygon(face, 4, indices, corners);
    };
    if (split && n == 4) {
      const std::int32_t q = facePoints[f].point;
      const Vector* qb = carries ? faceAverages.GetItems() + static_cast<std::int64_t>(width) * f : kZeroValues;
      quad(ids[C0], ids[M01], q, ids[M30], blocks[C0], blocks[M01], qb, blocks[M30]);
      quad(ids[M01], ids[C1], ids[M12], q, blocks[M01], blocks[C1], blocks[M12], qb);
      quad(ids[M30], q, ids[M23], ids[C3], blocks[M30], qb, blocks[M23], blocks[C3]);
      quad(q, ids[M12], ids[C2], ids[M23], qb, blocks[M12], blocks[C2], blocks[M23]);
      continue;
    }
    if (split) {
      triangle(ids[C0], ids[M01], ids[M20], blocks[C0], blocks[M01], blocks[M20]);
      triangle(ids[M01], ids[C1], ids[M12], blocks[M01], blocks[C1], blocks[M12]);
      triangle(ids[M20], ids[M12], ids[C2], blocks[M20], blocks[M12], blocks[C2]);
      triangle(ids[M20], ids[M01], ids[M12], blocks[M20], blocks[M01], blocks[M12]);
      continue;
    }
    const Cut& cut = n == 3 ? kTriangleCuts[mask] : kQuadCuts[mask];
    for (std::int8_t c = 0; c < cut.count; ++c) {
      const std::int8_t* p = cut.polygons[c];
      if (p[3] < 0) {
        triangle(ids[p[0]], ids[p[1]], ids[p[2]], blocks[p[0]], blocks[p[1]], blocks[p[2]]);
      } else {
        quad(ids[p[0]], ids[p[1]], ids[p[2]], ids[p[3]], blocks[p[0]], blocks[p[1]], blocks[p[2]], blocks[p[3]]);
      }
    }
  }
  CustomDataSurfacePoly* result = mesh.ToMesh();
  mesh.Free();
  return result;
}

}  // namespace QEL
