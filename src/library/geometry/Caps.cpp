/*
 * Builds cap meshes from contours. BuildCaps first computes the offsets of the contour points and
 * one plane frame per contour, and the later steps read both. The flat part collects points into
 * an outline, triangulates it in its plane and lifts the result back, while the fillet part lays a
 * strip of quads along each contour. With both parts present, FilletPoint supplies the outline of
 * the flat part and the last row of the strip from the same arguments. BuildPlanarCap takes only
 * the flat path and needs no offsets.
 */
#include "library/geometry/Caps.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "library/geometry/Contour.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/Triangulate.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {


// Contours laid end to end: contours of 4 and 3 points give 7 points and counts {4, 3}. The summed
// point normals decide the plane in which the outline is triangulated.
struct FlatOutline {
  std::vector<Vector> points;
  std::vector<std::int32_t> counts;
  Vector normalSum;
};

// Triangulates the points in the plane of their normals and places the cap at their mean
// depth; mapping coordinates span the box given, or the box of the output when null.
CustomDataSurfacePoly* TriangulateFlat(const FlatOutline& outline, const BoundingBox* mappingBox, bool flip,
                                       std::int32_t group) {
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  // An outline without points gives an empty mesh; null means only that the allocation failed.
  if (!mesh || outline.points.empty()) return mesh;
  const ContourFrame frame = ContourFrame::FromNormalSum(outline.normalSum);
  std::vector<Vector> planar;
  planar.reserve(outline.points.size());
  double depth = 0.0;
  for (const Vector& p : outline.points) {
    const Vector q = frame.ToPlane(p);
    planar.push_back({q.x, q.y, 0, 0});
    depth += q.z;
  }
  // An outline need not be flat: points at depths 1, 2 and 6 all end up at 3. The divisor is at
  // least 1 because the empty outline has already returned.
  depth /= static_cast<double>(outline.points.size());
  TessContext context;
  TessResult result;
  const std::int32_t triangles = TriangulateContours(context, static_cast<std::int32_t>(outline.counts.size()),
                                                     outline.counts.data(), planar.data(), result);
  if (triangles <= 0) return mesh;
  BoundingBox box;
  if (mappingBox) {
    box = *mappingBox;
  } else {
    for (std::int32_t i = 0; i < result.vertexCount; ++i) box.AddPoint({result.vertices[i].x, result.vertices[i].y, 0, 1});
  }
  SurfaceChannel* positions = mesh->CreateChannel(0, result.vertexCount, triangles);
  SurfaceChannel* mapping = mesh->CreateChannel(5, result.vertexCount, triangles);
  if (positions && mapping && mesh->GetVertices().Resize(result.vertexCount) && mesh->GetFaces().Resize(triangles)) {
    for (std::int32_t i = 0; i < result.vertexCount; ++i) {
      const Vector& v = result.vertices[i];
      positions->values[i] = frame.ToWorld({v.x, v.y, depth, 1});
      positions->values[i].w = 1.0;
      // The tiny term prevents division by zero when the box has no width or height. In a box from
      // 10 to 20, x = 15 maps to 0.5, and a point outside a given box maps outside 0 to 1.
      mapping->values[i] = {(v.x - box.minimum.x) / (box.maximum.x - box.minimum.x + 1e-14),
                            (v.y - box.minimum.y) / (box.maximum.y - box.minimum.y + 1e-14), 0, 0};
    }
    for (std::int32_t t = 0; t < triangles; ++t) {
      const std::int32_t a = result.triangles[t][0], b = result.triangles[t][1], c = result.triangles[t][2];
      // A triangle is stored as a quad whose last corner is repeated. Flipping reverses the corner
      // order, which turns the face round.
      const CornerQuad quad = flip ? CornerQuad{{c, b, a, a}} : CornerQuad{{a, b, c, c}};
      positions->corners[t] = quad;
      mapping->corners[t] = quad;
      mesh->GetFaces()[t].shadingGroup = group;
    }
  }
  delete[] result.vertices;
  delete[] result.triangles;
  return mesh;
}

// The plane frame of one contour with the box of its projected points.
ContourFrame FrameOf(const Contour& contour) {
  Vector sum;
  for (std::int32_t i = 0; i < contour.GetCount(); ++i) sum = Add(sum, contour.GetPoints()[i].normal);
  ContourFrame frame = ContourFrame::FromNormalSum(sum);
  for (std::int32_t i = 0; i < contour.GetCount(); ++i) {
    const Vector q = frame.ToPlane(contour.GetPoints()[i].position);
    // The box covers the contour positions before any fillet, whatever the radius.
    frame.bounds.AddPoint({q.x, q.y, 0, 1});
  }
  return frame;
}

// The contour's cap points: its positions, or with a fillet below the cap the fillet's
// last step.
void AddContour(FlatOutline& outline, const Contour& contour, const CapsSettings* settings) {
  const bool filleted = settings && settings->type == CapsSettings::TypeFilletAndFlat;
  for (std::int32_t i = 0; i < contour.GetCount(); ++i) {
    const ContourPoint& point = contour.GetPoints()[i];
    // Passing steps as the step too gives t = 1, the same point BuildRing computes for its last
    // row.
    outline.points.push_back(filleted ? FilletPoint(settings->shape, point.position, point.normal, point.offset,
                                                  settings->radius, settings->steps, settings->steps,
                                                  settings->hullInside)
                                    : point.position);
    outline.normalSum = Add(outline.normalSum, point.normal);
  }
  outline.counts.push_back(contour.GetCount());
}

// Each contour point becomes a column of steps + 1 vertices, and neighbouring columns are joined
// by steps quads. All contours share one set of arrays. A column has one mapping coordinate
// throughout, taken from the unfilleted position.
CustomDataSurfacePoly* BuildRing(const CapsSettings& settings, const ContourList& contours,
                                 const std::vector<ContourFrame>& frames, bool flip, std::int32_t group) {
  auto* ring = new (std::nothrow) CustomDataSurfacePoly;
  if (!ring) return nullptr;
  const std::int32_t steps = settings.steps;
  std::vector<Vector> positions, uvs;
  std::vector<CornerQuad> quads;
  std::vector<std::int32_t> groups;
  for (std::int32_t c = 0; c < contours.GetCount(); ++c) {
    const Contour& contour = contours[c];
    const std::int32_t n = contour.GetCount();
    if (n < 2) continue;
    // A closed contour repeats its first point as an extra column, so the quad loop needs no
    // wrap-around: 4 points give 5 columns and 4 spans.
    const std::int32_t ringPoints = contour.IsClosed() ? n + 1 : n;
    const std::int32_t base = static_cast<std::int32_t>(positions.size());
    const BoundingBox& box = frames[c].bounds;
    for (std::int32_t i = 0; i < ringPoints; ++i) {
      const ContourPoint& p = contour.GetPoints()[i % n];
      const Vector planar = frames[c].ToPlane(p.position);
      const Vector uv{(planar.x - box.minimum.x) / (box.maximum.x - box.minimum.x + 1e-14),
                      (planar.y - box.minimum.y) / (box.maximum.y - box.minimum.y + 1e-14), 0, 0};
      for (std::int32_t k = 0; k <= steps; ++k) {
        positions.push_back(FilletPoint(settings.shape, p.position, p.normal, p.offset, settings.radius, k, steps,
                                        settings.hullInside));
        uvs.push_back(uv);
      }
    }
    for (std::int32_t i = 0; i + 1 < ringPoints; ++i) {
      for (std::int32_t k = 0; k < steps; ++k) {
        // With base 0 and 3 steps, i = 2 and k = 1 give a = 9 and b = 13, hence the quad 9, 10,
        // 14, 13. The base skips the vertices of earlier contours.
        const std::int32_t a = base + i * (steps + 1) + k;
        const std::int32_t b = base + (i + 1) * (steps + 1) + k;
        quads.push_back(flip ? CornerQuad{{a + 1, a, b, b + 1}} : CornerQuad{{a, a + 1, b + 1, b}});
        // The flat part uses group itself, so the fillet starts at group + 1. A stepped fillet
        // gives each strip its own group: with group 10 and 3 steps, 11 to 13.
        groups.push_back(settings.shape == CapsSettings::ShapeStepped ? group + 1 + k : group + 1);
      }
    }
  }
  if (quads.empty()) return ring;
  const auto vertexCount = static_cast<std::int32_t>(positions.size());
  const auto faceCount = static_cast<std::int32_t>(quads.size());
  SurfaceChannel* position = ring->CreateChannel(0, vertexCount, faceCount);
  SurfaceChannel* mapping = ring->CreateChannel(5, vertexCount, faceCount);
  if (!position || !mapping || !ring->GetVertices().Resize(vertexCount) || !ring->GetFaces().Resize(faceCount)) {
    return ring;
  }
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    position->values[i] = positions[i];
    mapping->values[i] = uvs[i];
  }
  for (std::int32_t f = 0; f < faceCount; ++f) {
    position->corners[f] = quads[f];
    mapping->corners[f] = quads[f];
    ring->GetFaces()[f].shadingGroup = groups[f];
  }
  // The extra column of a closed contour coincides with its first column, so the seam stays double
  // until this weld.
  ring->WeldVertices(1e-10, true);
  return ring;
}

}  // namespace

// Moves a contour point by a along its normal and by b along its offset, as t runs from 0 to 1.
// Every shape starts at the position itself, and an unknown shape stays there.
Vector FilletPoint(std::int32_t shape, const Vector& position, const Vector& normal, const Vector& offset,
                   double radius, std::int32_t step, std::int32_t steps, bool inside) {
  const double t = steps > 0 ? static_cast<double>(step) / steps : 0.0;
  double a = 0.0, b = 0.0;
  switch (shape) {
    case CapsSettings::ShapeLinear:
      a = radius * t;
      b = radius * t;
      break;
    case CapsSettings::ShapeNormalArc:
      // Leaves along the normal and ends along the offset: halfway, a is about 0.71 and b about
      // 0.29 of the radius. ShapeOffsetArc swaps the two.
      a = radius * std::sin(t * std::numbers::pi / 2);
      b = radius * (1 - std::cos(t * std::numbers::pi / 2));
      break;
    case CapsSettings::ShapeOffsetArc:
      a = radius * (1 - std::cos(t * std::numbers::pi / 2));
      b = radius * std::sin(t * std::numbers::pi / 2);
      break;
    case CapsSettings::ShapeHalfArc:
      // A half circle with the radius as its diameter: a rises to half the radius midway and falls
      // back to about 0, while b reaches the full radius.
      a = radius * std::sin(t * std::numbers::pi) / 2;
      b = radius * (1 - std::cos(t * std::numbers::pi)) / 2;
      break;
    case CapsSettings::ShapeStepped: {
      // Integer division makes a and b advance in turn. Radius 10 with 4 steps gives (a, b) = (0,
      // 0), (0, 5), (5, 5), (5, 10), (10, 10).
      const double h = std::ceil(steps / 2.0);
      a = h > 0 ? radius * (step / 2) / h : 0.0;
      b = h > 0 ? radius * ((step + 1) / 2) / h : 0.0;
      break;
    }
    default:
      break;
  }
  // Only the normal is reversed; the offset keeps its direction.
  const Vector n = inside ? Scale(normal, -1.0) : normal;
  Vector p = Add(Add(position, Scale(n, a)), Scale(offset, b));
  p.w = 1.0;
  return p;
}

// Overwrites the offsets stored in the contours. The result is an empty mesh for TypeNone or when
// there are no points, and null only when its allocation fails.
CustomDataSurfacePoly* BuildCaps(const CapsSettings& stored, ContourList& contours, bool isEnd, bool flip,
                                 bool perContour, std::int32_t group) {
  CapsSettings settings = stored;
  // The clamp works on a copy, so the stored settings keep their value. At least one step is
  // needed for the ring to have quads.
  settings.steps = std::clamp(stored.steps, 1, CapsSettings::kMaximumSteps);
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result || settings.type == CapsSettings::TypeNone || contours.GetPointCount() == 0) return result;
  // The two ends get opposite signs for the same setting: with hullInwards off, the end cap
  // negates and the start cap does not.
  const bool negate = isEnd ? !settings.hullInwards : settings.hullInwards;
  std::vector<ContourFrame> frames;
  for (std::int32_t c = 0; c < contours.GetCount(); ++c) {
    // Must come before AddContour and BuildRing, which pass the offsets to FilletPoint. The frames
    // keep the order of the contours, so one index serves both.
    contours[c].ComputeOffsets(negate);
    frames.push_back(FrameOf(contours[c]));
  }
  if (settings.type == CapsSettings::TypeFlat || settings.type == CapsSettings::TypeFilletAndFlat) {
    // All contours go into one triangulation here and are mapped against the first contour's box.
    // Otherwise each contour gets its own triangulation and its own box.
    if (!perContour) {
      FlatOutline outline;
      for (std::int32_t c = 0; c < contours.GetCount(); ++c) AddContour(outline, contours[c], &settings);
      CustomDataSurfacePoly* flat = TriangulateFlat(outline, &frames[0].bounds, flip, group);
      if (flat) result->AppendMesh(flat, true);
    } else {
      for (std::int32_t c = 0; c < contours.GetCount(); ++c) {
        FlatOutline outline;
        AddContour(outline, contours[c], &settings);
        CustomDataSurfacePoly* flat = TriangulateFlat(outline, &frames[c].bounds, flip, group);
        if (flat) result->AppendMesh(flat, true);
      }
    }
  }
  if (settings.type == CapsSettings::TypeFillet || settings.type == CapsSettings::TypeFilletAndFlat) {
    CustomDataSurfacePoly* ring = BuildRing(settings, contours, frames, flip, group);
    if (ring) result->AppendMesh(ring, true);
  }
  return result;
}

// Null settings keep the points at their contour positions, and the null box makes the mapping
// span the cap itself. The contours stay unchanged.
CustomDataSurfacePoly* BuildPlanarCap(const ContourList& contours, bool flip, std::int32_t group) {
  FlatOutline outline;
  for (std::int32_t c = 0; c < contours.GetCount(); ++c) AddContour(outline, contours[c], nullptr);
  return TriangulateFlat(outline, nullptr, flip, group);
}

}  // namespace QEL
