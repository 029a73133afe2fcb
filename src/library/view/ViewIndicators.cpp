/*
 * Builds the line overlays of a view: boxes and corner brackets round bounds, a cross on a point,
 * a small axis tripod near the lower left corner and arrows at the world origin. The bounds shapes
 * are laid out in the space of the bounds and then put through the caller's matrix, while the
 * others take their size from the view geometry. The box, bracket and cross builders return one
 * batch, or null when none could be made; the tripod and the arrows append one batch per axis to
 * the caller's list.
 */
#include "library/view/ViewIndicators.h"

#include <cmath>
#include <initializer_list>

#include "library/view/ViewGeometry.h"

namespace QEL {

namespace {


Vector Transformed(const Matrix& matrix, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, matrix, point);
  return out;
}

const Color kAxisColors[3] = {Color{1.0, 0.0, 0.0, 1.0}, Color{0.0, 1.0, 0.0, 1.0}, Color{0.0, 0.0, 1.0, 1.0}};

// A 2-D point of the tripod in normalised view coordinates.
struct Flat {
  double x, y;
};

// How far along each edge of the box a corner's bracket reaches.
constexpr double kBracketShare = 0.25;

// The corners of the box 5 % larger than the bounds, untransformed; corner k has the
// maximum on x for bit 0, on y for bit 1 and on z for bit 2.
void GrownCorners(const Vector& minimum, const Vector& maximum, Vector (&corners)[8]) {
  const Vector c{(minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0, (minimum.z + maximum.z) / 2.0, 0.0};
  // Half the size times 1.05: bounds from 0 to 2 give a half size of 1.05 and corners at -0.05 and
  // 2.05. An axis on which the bounds have no thickness stays flat.
  const Vector h{(maximum.x - minimum.x) * 0.525, (maximum.y - minimum.y) * 0.525, (maximum.z - minimum.z) * 0.525,
                 0.0};
  for (std::int32_t k = 0; k < 8; ++k) {
    // All corners take w from the minimum, so that value goes into the matrix transform with them.
    corners[k] = Vector{c.x + (k & 1 ? h.x : -h.x), c.y + (k & 2 ? h.y : -h.y), c.z + (k & 4 ? h.z : -h.z), minimum.w};
  }
}

}  // namespace

ViewLineBatch* BuildBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color) {
  ViewLineBatch* batch = NewLineBatch(color);
  if (!batch) return nullptr;
  Vector corners[8];
  GrownCorners(minimum, maximum, corners);
  // Growing comes before the transform, so the margin is measured along the box's own axes and
  // turns with it.
  for (Vector& corner : corners) corner = Transformed(matrix, corner);
  // The ends of an edge differ in exactly one bit of the corner number: four edges round the
  // minimum z face, four round the maximum z face, then the four that join them.
  static constexpr std::int32_t edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                                {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& edge : edges) batch->segments.Add(VectorPair{corners[edge[0]], corners[edge[1]]});
  return batch;
}

ViewLineBatch* BuildBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                   const Color& color) {
  ViewLineBatch* batch = NewLineBatch(color);
  if (!batch) return nullptr;
  Vector corners[8];
  GrownCorners(minimum, maximum, corners);
  for (std::int32_t k = 0; k < 8; ++k) {
    const Vector& from = corners[k];
    for (std::int32_t axis = 0; axis < 3; ++axis) {
      // Flipping one bit gives the neighbour along that axis; corner 5 with axis 1 leads to corner
      // 7. Each edge is visited from both ends, so its middle half stays open and the batch holds
      // 24 segments.
      const Vector& to = corners[k ^ (1 << axis)];
      const Vector end{from.x + (to.x - from.x) * kBracketShare, from.y + (to.y - from.y) * kBracketShare,
                       from.z + (to.z - from.z) * kBracketShare, from.w};
      batch->segments.Add(VectorPair{Transformed(matrix, from), Transformed(matrix, end)});
    }
  }
  return batch;
}

ViewLineBatch* BuildPointCross(const ViewGeometry& view, const Vector& point, const Color& color) {
  ViewLineBatch* batch = NewLineBatch(color);
  if (!batch) return nullptr;
  // Measures how far 10 pixels reach in world units at the point, so the cross keeps its scale on
  // screen as the view zooms. Only the length is used: the arms follow the world axes, and one
  // that points towards the viewer looks shorter.
  const Vector offset = view.CenteredDeltaToWorld(point, 10.0, 0.0);
  const double d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
  const Vector axes[3] = {Vector{d, 0.0, 0.0, 0.0}, Vector{0.0, d, 0.0, 0.0}, Vector{0.0, 0.0, d, 0.0}};
  for (const Vector& a : axes) {
    batch->segments.Add(VectorPair{Vector{point.x - a.x, point.y - a.y, point.z - a.z, point.w},
                                   Vector{point.x + a.x, point.y + a.y, point.z + a.z, point.w}});
  }
  return batch;
}

void BuildCornerTripod(const ViewGeometry& view, ArrayPtr<ViewLineBatch>& batches) {
  const double w = view.width > 0 ? view.width : 1.0, h = view.height > 0 ? view.height : 1.0;
  // Normalised coordinates span two units across the control, so 80 / w - 1 lies 40 pixels in from
  // the left edge (-0.9 at a width of 800) and the arms, 40 / w, are 20 pixels long.
  const Flat o{80.0 / w - 1.0, 80.0 / h - 1.0};
  const double ax = 40.0 / w, ay = 40.0 / h;
  // Half sizes of a letter, 5 by 6 pixels before scaling. The negative height makes letter
  // coordinates run downwards.
  const double lx = 0.25 * ax, ly = -0.3 * ay;
  // The starting values suit the Front view: x to the right, y up and z along the depth without
  // length on screen. The other kinds replace what differs.
  Flat screen[3] = {{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}};
  double depth[3] = {0.0, 0.0, 0.0};
  switch (view.kind) {
    case ViewGeometry::kFront:
      depth[2] = 1.0;
      break;
    case ViewGeometry::kTop:
      screen[1] = {0.0, 0.0};
      screen[2] = {0.0, 1.0};
      depth[1] = -1.0;
      break;
    case ViewGeometry::kSide:
      screen[0] = {0.0, 0.0};
      screen[2] = {1.0, 0.0};
      depth[0] = 1.0;
      break;
    case ViewGeometry::kOrthoBall:
    case ViewGeometry::kCamera:
    case ViewGeometry::kSpotlight:
    case ViewGeometry::kOrbit:
      // Entries i of the first two matrix rows are the screen x and y of world axis i, so the
      // tripod turns with the view.
      for (std::int32_t i = 0; i < 3; ++i) screen[i] = {view.viewMatrix.m[0][i], view.viewMatrix.m[1][i]};
      depth[0] = view.direction.x;
      depth[1] = view.direction.y;
      depth[2] = view.direction.z;
      break;
    default: break;
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    ViewLineBatch* batch = NewLineBatch(kAxisColors[i]);
    if (!batch) return;
    // Letters shrink and move inwards on axes pointing away and grow on those pointing at the
    // viewer: depth 1 gives s = 0.67, 0 gives 1 and -1 gives 1.5. The reciprocal branch keeps the
    // scale positive.
    const double e = -0.5 * depth[i];
    const double s = e < 0.0 ? 1.0 / (1.0 - e) : e + 1.0;
    const Flat tip{o.x + screen[i].x * ax, o.y + screen[i].y * ay};
    // The letter sits beyond the tip, at 1.45 arm lengths when s is 1. An axis without length on
    // screen has its letter on the tripod's origin.
    const Flat a{o.x + screen[i].x * ax * s * 1.45, o.y + screen[i].y * ay * s * 1.45};
    const double sx = s * lx, sy = s * ly;
    auto at = [&](double fx, double fy) { return view.NormalizedToWorld(a.x + fx * sx, a.y + fy * sy); };
    auto add = [&](const Vector& p, const Vector& q) { batch->segments.Add(VectorPair{p, q}); };
    add(view.NormalizedToWorld(o.x, o.y), view.NormalizedToWorld(tip.x, tip.y));
    if (i == 0) {
      add(at(-1, -1), at(1, 1));
      add(at(1, -1), at(-1, 1));
    } else if (i == 1) {
      add(at(-1, -1), at(0, 0));
      add(at(1, -1), at(0, 0));
      add(at(0, 0), at(0, 1));
    } else {
      add(at(-1, -1), at(1, -1));
      add(at(1, -1), at(-1, 1));
      add(at(-1, 1), at(1, 1));
    }
    AppendLineBatch(batches, batch);
  }
}

void BuildOriginArrows(const ViewGeometry& view, ArrayPtr<ViewLineBatch>& batches) {
  const bool empty = view.kind < ViewGeometry::kFront || view.kind > ViewGeometry::kOrbit;
  // In the empty kind all strokes collapse onto the origin, though the three batches are still
  // appended.
  const double s = empty ? 0.0 : 1.5 * view.GetOrthoGizmoSize();
  const bool side = view.kind == ViewGeometry::kSide;
  const bool xSpreadsAlongY = view.kind == ViewGeometry::kFront || view.kind == ViewGeometry::kOrthoBall;
  // The axis each arrow runs along and the one its head and letter spread along.
  const std::int32_t along[3] = {0, 1, 2};
  // Heads and letters need a direction other than their arrow's, and one that the view doesn't
  // look along: the Side view, whose depth is x, spreads them over z, z and y.
  const std::int32_t spread[3] = {xSpreadsAlongY ? 1 : 2, side ? 2 : 0, side ? 1 : 0};
  struct Stroke {
    double a0, s0, a1, s1;
  };
  // Strokes in arrow lengths, first along the arrow, then across it; they run from 1.1 to 1.2,
  // just past the tip. The first letter has two strokes, and its zero entry is skipped through
  // strokeCount.
  const Stroke letters[3][3] = {{{1.1, 0.05, 1.2, -0.05}, {1.1, -0.05, 1.2, 0.05}, {0, 0, 0, 0}},
                                {{1.1, 0.0, 1.15, 0.0}, {1.15, 0.0, 1.2, 0.05}, {1.15, 0.0, 1.2, -0.05}},
                                {{1.1, 0.05, 1.1, -0.05}, {1.1, -0.05, 1.2, 0.05}, {1.2, 0.05, 1.2, -0.05}}};
  const std::int32_t strokeCount[3] = {2, 3, 3};
  for (std::int32_t i = 0; i < 3; ++i) {
    ViewLineBatch* batch = NewLineBatch(kAxisColors[i]);
    if (!batch) return;
    auto at = [&](double a, double b) {
      double v[3] = {0.0, 0.0, 0.0};
      v[along[i]] += a * s;
      v[spread[i]] += b * s;
      return Vector{v[0], v[1], v[2], 1.0};
    };
    auto add = [&](const Vector& p, const Vector& q) { batch->segments.Add(VectorPair{p, q}); };
    add(at(0.0, 0.0), at(1.0, 0.0));
    // The head goes back 5 % of the arrow's length and as far to each side, which makes 45 degree
    // barbs.
    add(at(1.0, 0.0), at(0.95, 0.05));
    add(at(1.0, 0.0), at(0.95, -0.05));
    for (std::int32_t k = 0; k < strokeCount[i]; ++k) {
      const Stroke& t = letters[i][k];
      add(at(t.a0, t.s0), at(t.a1, t.s1));
    }
    AppendLineBatch(batches, batch);
  }
}

}  // namespace QEL
