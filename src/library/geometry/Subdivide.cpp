#include "library/geometry/Subdivide.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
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

// The sides of the four quads a quad is split into, in the order they are made, by the
// names of their corners: C0..C3, the edge points M01..M30 as 4..7 and the face point as 8.
constexpr std::int8_t kFacePoint = 8;
constexpr std::int8_t kSplitQuadSides[4][4][2] = {
    {{C0, M01}, {M01, kFacePoint}, {kFacePoint, M30}, {M30, C0}},
    {{M01, C1}, {C1, M12}, {M12, kFacePoint}, {kFacePoint, M01}},
    {{M30, kFacePoint}, {kFacePoint, M23}, {M23, C3}, {C3, M30}},
    {{kFacePoint, M12}, {M12, C2}, {C2, M23}, {M23, kFacePoint}},
};

// A sum of points, of which the rules read only x, y and z.
struct PointSum {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  void Add(const Vector& p) {
    x += p.x;
    y += p.y;
    z += p.z;
  }
  Vector Scaled(double s) const { return {x * s, y * s, z * s, 0.0}; }
};

// Per old point the sums of the smoothing rules.
struct PointSums {
  std::int32_t edges = 0;
  std::int32_t borderEdges = 0;
  std::int32_t polygons = 0;
  std::int32_t idlePolygons = 0;
  PointSum midpoints;
  PointSum borderMidpoints;
  PointSum facePoints;
};

struct FacePoint {
  std::int32_t point = -1;
  Vector position;
};

// A corner carries values of the channels from kFirstCarried on, at most kMaxCarried.
constexpr std::int32_t kFirstCarried = 4;
constexpr std::int32_t kMaxCarried = CustomDataSurfacePoly::kChannelCount - kFirstCarried;

const Vector kZeroValues[kMaxCarried] = {};

Vector Mean(const Vector& a, const Vector& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1}; }

// The edge of the face that joins the two points, in either direction; -1 when none.
std::int32_t FindEdge(const EdgeArray& edges, const MeshFace& face, std::int32_t a, std::int32_t b) {
  for (std::int32_t e : face.edges) {
    if (e < 0 || e >= edges.GetCount()) continue;
    const MeshEdge& edge = edges[e];
    if ((edge.vertex0 == a && edge.vertex1 == b) || (edge.vertex0 == b && edge.vertex1 == a)) return e;
  }
  return -1;
}

std::int32_t Clamped(std::int64_t n) { return static_cast<std::int32_t>(n < INT32_MAX ? n : INT32_MAX); }

}  // namespace

SubdividedSize PredictSubdivision(const CustomDataSurfacePoly& source, std::int32_t passes) {
  const SurfaceChannel* positions = source.GetChannel(CustomDataSurfacePoly::SlotPositions);
  const std::int32_t polygonCount = positions && positions->corners.GetCount() < source.GetFaces().GetCount()
                                        ? positions->corners.GetCount()
                                        : source.GetFaces().GetCount();
  std::int64_t points = source.GetVertices().GetCount();
  std::int64_t edges = source.GetEdges().GetCount();
  std::int64_t quads = 0;
  std::int64_t triangles = 0;
  for (std::int32_t f = 0; positions && f < polygonCount; ++f) {
    if (positions->corners[f].IsTriangle()) {
      ++triangles;
    } else {
      ++quads;
    }
  }
  for (std::int32_t pass = 0; pass < passes && quads + triangles > 0; ++pass) {
    points = MeshBudget::Product(1, points + edges + quads);
    edges = MeshBudget::Product(1, 2 * edges + 4 * quads + 3 * triangles);
    quads = MeshBudget::Product(4, quads);
    triangles = MeshBudget::Product(4, triangles);
  }
  const std::int64_t faces = MeshBudget::Product(1, quads + triangles);
  return {points, faces};
}

CustomDataSurfacePoly* SubdivideMesh(const CustomDataSurfacePoly& source, double weight, bool preserveShadingGroups,
                                     bool freezeContour, bool allPolygons, bool normals) {
  const SurfaceChannel* positions = source.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions || positions->corners.GetCount() == 0 || source.GetFaces().GetCount() == 0) {
    return static_cast<CustomDataSurfacePoly*>(source.Clone());
  }
  const double w = weight;
  const double d = w / 4.0;
  const VertexArray& vertices = source.GetVertices();
  const EdgeArray& edges = source.GetEdges();
  const FaceArray& faces = source.GetFaces();
  const MeshArray<Vector>& sourcePositions = positions->values;
  const std::int32_t pointCount = vertices.GetCount();
  const std::int32_t edgeCount = edges.GetCount();
  const std::int32_t polygonCount =
      positions->corners.GetCount() < faces.GetCount() ? positions->corners.GetCount() : faces.GetCount();
  const CornerQuad* quads = positions->corners.GetItems();
  auto takesPart = [&](std::int32_t f) {
    return f >= 0 && f < polygonCount && (allPolygons || (faces[f].flags & MeshFlags::kSelected));
  };

  // The result is written straight into its own arrays, old points first and the new ones in
  // the order they are made; every old polygon gives way to the pieces it is cut into. Room
  // for the most the cuts can make is taken, which touches no memory, and trimmed at the end.
  std::unique_ptr<CustomDataSurfacePoly> result(new (std::nothrow) CustomDataSurfacePoly);
  if (!result) return nullptr;
  MeshArray<MeshVertex> outVertices;
  MeshArray<Vector> outPositions;
  const std::int32_t pointRoom = Clamped(static_cast<std::int64_t>(pointCount) + edgeCount + polygonCount);
  if (!outVertices.Reserve(pointRoom) || !outPositions.Reserve(pointRoom) || !outVertices.ResizeUnfilled(pointCount) ||
      !outPositions.ResizeUnfilled(pointCount)) {
    return nullptr;
  }
  if (pointCount > 0) std::memcpy(outVertices.GetItems(), vertices.GetItems(), sizeof(MeshVertex) * pointCount);
  for (std::int32_t i = 0; i < pointCount; ++i) {
    outPositions[i] = i < sourcePositions.GetCount() ? sourcePositions[i] : Vector{};
  }

  // The channels from kFirstCarried on give every new corner values of its own.
  const SurfaceChannel* carried[kMaxCarried] = {};
  std::int32_t carriedSlots[kMaxCarried] = {};
  std::int32_t width = 0;
  for (std::int32_t slot = kFirstCarried; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
    if (const SurfaceChannel* channel = source.GetChannel(slot)) {
      carriedSlots[width] = slot;
      carried[width++] = channel;
    }
  }
  const bool carries = width > 0;
  // The values of an old corner, zero where its channel does not reach it.
  auto cornerValues = [&](std::int32_t f, std::int32_t k, Vector* out) {
    const bool real = k < quads[f].CornerCount();
    for (std::int32_t i = 0; i < width; ++i) {
      const SurfaceChannel* channel = carried[i];
      out[i] = real && f < channel->corners.GetCount() ? channel->values[channel->corners[f][k]] : Vector{};
    }
  };

  // Points of split polygons, and of them the locked ones.
  constexpr std::uint8_t kSplit = 1, kLocked = 2;
  MeshArray<std::uint8_t> pointFlags;
  // The sums start from zero storage, which costs no writes of its own.
  MeshArray<PointSums> sums;
  if (!pointFlags.Resize(pointCount) || !sums.Resize(pointCount)) return nullptr;
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    if (!takesPart(f)) continue;
    const CornerQuad& q = quads[f];
    for (std::int32_t k = 0; k < q.CornerCount(); ++k) pointFlags[q[k]] = kSplit;
  }
  for (std::int32_t i = 0; i < pointCount; ++i) {
    if (vertices[i].flags & MeshFlags::kLocked) pointFlags[i] |= kLocked;
  }
  std::vector<std::int32_t> edgePoints(edgeCount, -1);
  std::vector<FacePoint> facePoints(polygonCount);
  // The values of an edge point on one side of edge e: half of each corner of that side's
  // face on either end. Made where a piece needs them rather than stored for every edge; the
  // side's face is the polygon being cut in all but non-manifold cases, whose values are at
  // hand.
  Vector corner[kMaxCarried];
  auto edgeSide = [&](std::int32_t e, std::int32_t side, std::int32_t cutting, const Vector (*cuttingValues)[kMaxCarried],
                      Vector* block) {
    for (std::int32_t i = 0; i < width; ++i) block[i] = Vector{};
    const MeshEdge& edge = edges[e];
    const std::int32_t f = side == 0 ? edge.face0 : edge.face1;
    if (f < 0 || f >= polygonCount) return;
    const CornerQuad& q = quads[f];
    for (std::int32_t k = 0; k < q.CornerCount(); ++k) {
      if (q[k] != edge.vertex0 && q[k] != edge.vertex1) continue;
      const Vector* values = corner;
      if (f == cutting) {
        values = cuttingValues[k];
      } else {
        cornerValues(f, k, corner);
      }
      for (std::int32_t i = 0; i < width; ++i) {
        block[i] = Add(block[i], Scale(values[i], 0.5));
        block[i].w = 0.0;
      }
    }
  };

  for (std::int32_t f = 0; f < polygonCount; ++f) {
    const CornerQuad& q = quads[f];
    const std::int32_t n = q.CornerCount();
    FacePoint& fp = facePoints[f];
    Vector position;
    Color color;
    double selection = 0.0;
    for (std::int32_t k = 0; k < n; ++k) {
      const MeshVertex& v = vertices[q[k]];
      position = Add(position, outPositions[q[k]]);
      color.red += v.color.red;
      color.green += v.color.green;
      color.blue += v.color.blue;
      selection += v.weight;
    }
    fp.position = Scale(position, 1.0 / n);
    fp.position.w = 1.0;
    const bool split = takesPart(f);
    for (std::int32_t k = 0; k < n; ++k) {
      PointSums& s = sums[q[k]];
      ++s.polygons;
      if (!split) ++s.idlePolygons;
      s.facePoints.Add(fp.position);
    }
    if (split && n == 4) {
      MeshVertex point = vertices[q[0]];
      point.color = {color.red / n, color.green / n, color.blue / n, 1.0};
      point.weight = static_cast<float>(selection / n);
      fp.point = outVertices.GetCount();
      if (!outVertices.Add(point) || !outPositions.Add(fp.position)) return nullptr;
    }
  }

  for (std::int32_t e = 0; e < edgeCount; ++e) {
    const MeshEdge& edge = edges[e];
    if (edge.vertex0 < 0 || edge.vertex0 >= pointCount || edge.vertex1 < 0 || edge.vertex1 >= pointCount) continue;
    PointSums& s0 = sums[edge.vertex0];
    PointSums& s1 = sums[edge.vertex1];
    ++s0.edges;
    ++s1.edges;
    if (!takesPart(edge.face0) && !takesPart(edge.face1)) continue;
    const MeshVertex& a = vertices[edge.vertex0];
    const MeshVertex& b = vertices[edge.vertex1];
    const Vector& pa = outPositions[edge.vertex0];
    const Vector& pb = outPositions[edge.vertex1];
    const bool both = edge.face0 >= 0 && edge.face0 < polygonCount && edge.face1 >= 0 && edge.face1 < polygonCount;
    const Vector mid = Mean(pa, pb);
    Vector position;
    if (both) {
      position = Add(Scale(Add(pa, pb), 0.5 - d),
                     Scale(Add(facePoints[edge.face0].position, facePoints[edge.face1].position), d));
      position.w = 1.0;
    } else {
      position = mid;
    }
    MeshVertex point = a;
    point.color = {(a.color.red + b.color.red) / 2, (a.color.green + b.color.green) / 2,
                   (a.color.blue + b.color.blue) / 2, 1.0};
    point.weight = (a.weight + b.weight) / 2;
    edgePoints[e] = outVertices.GetCount();
    if (!outVertices.Add(point) || !outPositions.Add(position)) return nullptr;
    s0.midpoints.Add(mid);
    s1.midpoints.Add(mid);
    if (!both) {
      s0.borderMidpoints.Add(mid);
      s1.borderMidpoints.Add(mid);
      ++s0.borderEdges;
      ++s1.borderEdges;
    }
  }

  for (std::int32_t i = 0; i < pointCount; ++i) {
    const PointSums& s = sums[i];
    if (pointFlags[i] != kSplit) continue;
    // A point on the rim of a selected region keeps its place, so that the polygons left
    // as they were still meet the split ones.
    if (s.idlePolygons > 0 || s.polygons == 0) continue;
    const Vector P = outPositions[i];
    const double n = s.polygons;
    Vector moved;
    if (s.edges == s.polygons) {
      const Vector rule = Add(Add(s.midpoints.Scaled(2.0 / n), s.facePoints.Scaled(1.0 / n)), Scale(P, n - 3));
      moved = Add(Scale(P, 1 - w), Scale(rule, w / n));
    } else {
      if (freezeContour || s.borderEdges == 0) continue;
      moved = Add(Scale(P, 1 - 2 * d), s.borderMidpoints.Scaled(d / (s.borderEdges / 2.0)));
    }
    outPositions[i] = {moved.x, moved.y, moved.z, P.w};
  }

  MeshArray<MeshFace> outFaces;
  MeshArray<CornerQuad> outQuads;
  MeshArray<Vector> outValues[kMaxCarried];
  MeshArray<CornerQuad> outCorners[kMaxCarried];
  const std::int32_t polygonRoom = Clamped(5LL * polygonCount);
  const std::int32_t valueRoom = Clamped(4LL * polygonRoom);
  if (!outFaces.ResizeUnfilled(polygonRoom) || !outQuads.ResizeUnfilled(polygonRoom)) return nullptr;
  for (std::int32_t i = 0; i < width; ++i) {
    if (!outValues[i].ResizeUnfilled(valueRoom) || !outCorners[i].ResizeUnfilled(polygonRoom)) return nullptr;
  }
  MeshFace face;
  std::int32_t made = 0;
  std::int32_t valuesMade = 0;
  // Each piece takes its corners' values in order, a triangle's last corner repeated in the
  // index tables only.
  auto piece = [&](std::int32_t cornerCount, const std::int32_t (&points)[4], const Vector* const (&values)[4]) {
    if (made == polygonRoom || valuesMade > valueRoom - cornerCount) return false;
    outFaces[made] = face;
    outQuads[made] = CornerQuad{{points[0], points[1], points[2], points[3]}};
    CornerQuad q{{valuesMade, valuesMade + 1, valuesMade + 2, valuesMade + 3}};
    if (cornerCount == 3) q[3] = q[2];
    for (std::int32_t i = 0; i < width; ++i) {
      Vector* out = outValues[i].GetItems() + valuesMade;
      for (std::int32_t k = 0; k < cornerCount; ++k) out[k] = values[k][i];
      outCorners[i][made] = q;
    }
    ++made;
    valuesMade += cornerCount;
    return true;
  };
  auto triangle = [&](std::int32_t p0, std::int32_t p1, std::int32_t p2, const Vector* v0, const Vector* v1,
                      const Vector* v2) { return piece(3, {p0, p1, p2, p2}, {v0, v1, v2, v2}); };
  auto quad = [&](std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3, const Vector* v0,
                  const Vector* v1, const Vector* v2, const Vector* v3) {
    return piece(4, {p0, p1, p2, p3}, {v0, v1, v2, v3});
  };
  // While every polygon is a quad with four distinct corners split around its face point,
  // each edge of the pieces is known without a search: a half of an old edge at one of its
  // ends, or the join of an edge point to the face point. They are numbered and linked as
  // the faces' own edge pass would, met in face and side order; a vertex pair belongs to one
  // such edge only, so the pass has nothing to add. Anything else leaves them to that pass.
  bool linked = true;
  MeshArray<MeshEdge> outEdges;
  // One past the new edge of each half of every old edge, 0 while it is not made.
  MeshArray<std::int32_t> halves;
  const std::int64_t halfCount = 2LL * edgeCount;
  if (halfCount > INT32_MAX || !halves.Resize(static_cast<std::int32_t>(halfCount)) ||
      !outEdges.Reserve(Clamped(halfCount + 4LL * polygonCount))) {
    return nullptr;
  }
  auto linkSplitQuad = [&](const std::int32_t (&ids)[8], const std::int32_t (&sideEdges)[4], std::int32_t facePoint,
                           std::int32_t firstPiece) {
    std::int32_t inner[4] = {0, 0, 0, 0};
    auto point = [&](std::int8_t name) { return name == kFacePoint ? facePoint : ids[name]; };
    for (std::int32_t piece = 0; piece < 4; ++piece) {
      const std::int32_t f = firstPiece + piece;
      MeshFace& outFace = outFaces[f];
      for (std::int32_t k = 0; k < 4; ++k) {
        const std::int8_t a = kSplitQuadSides[piece][k][0];
        const std::int8_t b = kSplitQuadSides[piece][k][1];
        const std::int8_t low = a < b ? a : b;
        const std::int8_t high = a < b ? b : a;
        std::int32_t* made = nullptr;
        if (low < M01) {
          const std::int32_t e = sideEdges[high - M01];
          made = &halves[2 * e + (edges[e].vertex0 == ids[low] ? 0 : 1)];
        } else {
          made = &inner[low - M01];
        }
        if (*made == 0) {
          const std::int32_t p = point(a);
          const std::int32_t q = point(b);
          if (!outEdges.Add(MeshEdge{p < q ? p : q, p < q ? q : p, -1, -1, 0, 0})) return false;
          *made = outEdges.GetCount();
        }
        const std::int32_t e = *made - 1;
        outFace.edges[k] = e;
        MeshEdge& edge = outEdges[e];
        if (edge.face0 == -1) {
          edge.face0 = f;
        } else if (edge.face1 == -1 && edge.face0 != f) {
          edge.face1 = f;
        }
      }
    }
    return true;
  };
  Vector own[4][kMaxCarried];
  Vector sideValues[4][kMaxCarried];
  Vector average[kMaxCarried];
  for (std::int32_t f = 0; f < polygonCount; ++f) {
    face = faces[f];
    if (!preserveShadingGroups) face.shadingGroup = 1;
    const CornerQuad& q = quads[f];
    const std::int32_t n = q.CornerCount();
    std::int32_t ids[8];
    std::int32_t sideEdges[4];
    const Vector* blocks[8];
    std::int32_t mask = 0;
    for (std::int32_t k = 0; carries && k < n; ++k) cornerValues(f, k, own[k]);
    for (std::int32_t k = 0; k < n; ++k) {
      ids[k] = q[k];
      blocks[k] = carries ? own[k] : kZeroValues;
      const std::int32_t e = FindEdge(edges, faces[f], q[k], q[(k + 1) % n]);
      sideEdges[k] = e;
      ids[4 + k] = -1;
      if (e >= 0 && edgePoints[e] >= 0) {
        ids[4 + k] = edgePoints[e];
        blocks[4 + k] = kZeroValues;
        if (carries) {
          edgeSide(e, edges[e].face0 == f ? 0 : 1, f, own, sideValues[k]);
          blocks[4 + k] = sideValues[k];
        }
        mask |= 1 << k;
      }
    }
    const bool split = takesPart(f) && mask == (1 << n) - 1 && (n == 3 || facePoints[f].point >= 0);
    bool added = true;
    if (split && n == 4) {
      const std::int32_t c = facePoints[f].point;
      // The face point's values are the mean of the corners'.
      for (std::int32_t i = 0; i < width; ++i) {
        Vector sum;
        for (std::int32_t k = 0; k < 4; ++k) sum = Add(sum, own[k][i]);
        average[i] = Scale(sum, 1.0 / 4);
        average[i].w = 0.0;
      }
      const Vector* cb = carries ? average : kZeroValues;
      added = quad(ids[C0], ids[M01], c, ids[M30], blocks[C0], blocks[M01], cb, blocks[M30]) &&
              quad(ids[M01], ids[C1], ids[M12], c, blocks[M01], blocks[C1], blocks[M12], cb) &&
              quad(ids[M30], c, ids[M23], ids[C3], blocks[M30], cb, blocks[M23], blocks[C3]) &&
              quad(c, ids[M12], ids[C2], ids[M23], cb, blocks[M12], blocks[C2], blocks[M23]);
      linked = linked && q[0] != q[1] && q[0] != q[2] && q[0] != q[3] && q[1] != q[2] && q[1] != q[3] && q[2] != q[3];
      if (added && linked && !linkSplitQuad(ids, sideEdges, c, made - 4)) return nullptr;
    } else if (split) {
      linked = false;
      added = triangle(ids[C0], ids[M01], ids[M20], blocks[C0], blocks[M01], blocks[M20]) &&
              triangle(ids[M01], ids[C1], ids[M12], blocks[M01], blocks[C1], blocks[M12]) &&
              triangle(ids[M20], ids[M12], ids[C2], blocks[M20], blocks[M12], blocks[C2]) &&
              triangle(ids[M20], ids[M01], ids[M12], blocks[M20], blocks[M01], blocks[M12]);
    } else {
      linked = false;
      const Cut& cut = n == 3 ? kTriangleCuts[mask] : kQuadCuts[mask];
      for (std::int8_t c = 0; added && c < cut.count; ++c) {
        const std::int8_t* p = cut.polygons[c];
        added = p[3] < 0 ? triangle(ids[p[0]], ids[p[1]], ids[p[2]], blocks[p[0]], blocks[p[1]], blocks[p[2]])
                         : quad(ids[p[0]], ids[p[1]], ids[p[2]], ids[p[3]], blocks[p[0]], blocks[p[1]], blocks[p[2]],
                                blocks[p[3]]);
      }
    }
    if (!added) return nullptr;
  }
  // The scratch is given back before the edges and normals need memory of their own.
  sums.Clear();
  pointFlags.Clear();
  halves.Clear();
  if (!linked) outEdges.Clear();
  std::vector<std::int32_t>().swap(edgePoints);
  std::vector<FacePoint>().swap(facePoints);

  outFaces.ResizeUnfilled(made);
  outQuads.ResizeUnfilled(made);
  for (std::int32_t i = 0; i < width; ++i) {
    outValues[i].ResizeUnfilled(valuesMade);
    outCorners[i].ResizeUnfilled(made);
  }
  SurfaceChannel* outChannel = result->CreateChannel(CustomDataSurfacePoly::SlotPositions, 0, 0);
  if (!outChannel || !outChannel->values.TakeTrimmed(outPositions) || !outChannel->corners.TakeTrimmed(outQuads) ||
      !result->GetVertices().TakeTrimmed(outVertices) || !result->GetFaces().TakeTrimmed(outFaces)) {
    return nullptr;
  }
  for (std::int32_t i = 0; i < width; ++i) {
    SurfaceChannel* channel = result->CreateChannel(carriedSlots[i], 0, 0);
    if (!channel || !channel->values.TakeTrimmed(outValues[i]) || !channel->corners.TakeTrimmed(outCorners[i])) {
      return nullptr;
    }
  }
  if (linked) {
    if (!result->GetEdges().TakeTrimmed(outEdges)) return nullptr;
  } else {
    result->BuildLinkedEdges();
  }
  // The normal pass flags the hard edges itself.
  if (normals) result->ComputeNormals(60.0);
  return result.release();
}

}  // namespace QEL
