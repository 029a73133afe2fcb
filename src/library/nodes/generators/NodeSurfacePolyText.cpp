/*
 * Turns a string in a chosen font into a solid mesh of front caps, back caps and side walls.
 * BuildGeometry reads the attributes into one settings record, flattens the curves of the laid-out
 * glyphs into polylines and counts the expected size against a budget before it builds a part.
 * Repeated glyphs share one flattened shape and one cap triangulation, and a placement differs
 * from the next by its pen offset along x. The parts travel as lists of owned meshes, welded
 * letter by letter when the weld is on, and AppendParts joins them into the result. The shared
 * shapes must outlive the placed glyphs that point to them.
 */
#include "library/nodes/generators/NodeSurfacePolyText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/Triangulate.h"
#include "library/gui/Dialog.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/GlyphLayout.h"
#include "library/nodes/generators/EdgeProfile.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

namespace {

// The limits for tilt, tolerance and minimum length serve twice: the template declares them and
// BuildGeometry clamps to them, so the flattening does not rely on the stored attribute being in
// range.
constexpr double kMaximumTilt = 60.0;
constexpr double kMinimumTolerance = 0.1;
constexpr double kMaximumTolerance = 100.0;
constexpr double kMinimumLength = 0.001;
constexpr double kMaximumLength = 100.0;
// Turns sharper than these break a smooth run of side faces: the first where a neighbour
// is an outline point too, the second anywhere.
constexpr double kCornerCosine = 0.866;
// This is the cosine of 60 degrees, and 0.866 is that of about 30. A sharper turn has a smaller
// cosine, hence the less-than tests in BuildWall.
constexpr double kSharpCosine = 0.5;

// Fold states of the panel's group and its sections, held once for the program and so shared by
// the panels of different text nodes.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSurfaces = 0;
std::uint8_t collapsedSpacing = 0;
std::uint8_t collapsedShape = 0;
std::uint8_t collapsedFlattening = 0;
std::uint8_t collapsedMapping = 0;

double Length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

double Distance(const Vector& a, const Vector& b) { return Length3(b.x - a.x, b.y - a.y, b.z - a.z); }

Vector Midpoint(const Vector& a, const Vector& b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, (a.w + b.w) * 0.5};
}

// The unit vector along (x, y, z); the zero vector for a length of 0.
Vector Unit(double x, double y, double z) {
  const double length = Length3(x, y, z);
  // Besides avoiding a division by zero, this gives coincident neighbours in a contour a zero
  // normal, so BuildWall adds no sideways offset there.
  if (length == 0.0) return {};
  return {x / length, y / length, z / length, 0.0};
}

double Clamped(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

// The halving of one Bezier segment; scratch holds a left and a right half per depth.
class Halving {
 public:
  Halving(std::int32_t count, double tolerance, double minLength, std::vector<Vector>& out)
      : count(count), tolerance(tolerance), minLength(minLength), out(out) {
    // Sized once for depths 0 to kMaximumDepth. It must not be resized during Run, which holds
    // pointers into it across the recursion.
    scratch.resize(static_cast<std::size_t>(NodeSurfacePolyText::kMaximumDepth + 1) * 2 * count);
  }

  // Appends the polyline of q without its first point.
  void Run(const Vector* q, std::int32_t depth) {
    const Vector& first = q[0];
    const Vector& last = q[count - 1];
    const double chord = Distance(first, last);
    // A short chord or the depth limit ends the halving, and the depth test also keeps the scratch
    // index in range. The last test protects the division by chord below.
    if (minLength > chord || depth > NodeSurfacePolyText::kMaximumDepth || !(chord > 0.0)) {
      out.push_back(last);
      return;
    }
    // A call writes its halves at its own depth, and its children write one level deeper, so the
    // right half is still intact when the left one has been finished.
    Vector* left = &scratch[static_cast<std::size_t>(depth) * 2 * count];
    Vector* right = left + count;
    for (std::int32_t i = 0; i < count; ++i) right[i] = q[i];
    left[0] = right[0];
    // De Casteljau's scheme at the middle of the curve: a round replaces neighbours by their
    // midpoints, and the first point of the round goes to the left half. What remains in right is
    // the second half. Controls 0, 4, 8 give 2, 6 and then 4, so left ends as 0, 2, 4 and right as
    // 4, 6, 8.
    for (std::int32_t r = 1; r < count; ++r) {
      for (std::int32_t i = 0; i + r < count; ++i) right[i] = Midpoint(right[i], right[i + 1]);
      left[r] = right[0];
    }
    const Vector& middle = right[0];
    // The tolerance is a percentage: how much longer the way through the middle is than the chord.
    // For a chord of 10 and two halves of 5.1 the excess is 2, so a tolerance of 3 stops here and
    // a tolerance of 1 goes on halving.
    if (tolerance > (Distance(first, middle) + Distance(middle, last)) / chord * 100.0 - 100.0) {
      out.push_back(middle);
      out.push_back(last);
      return;
    }
    // Left goes before right to keep the points in curve order. The shared middle point comes out
    // once, as the last point of the left half.
    Run(left, depth + 1);
    Run(right, depth + 1);
  }

 private:
  std::int32_t count;
  double tolerance;
  // Measured in the units of the control points, which for glyphs are font units and not those of
  // the finished text.
  double minLength;
  std::vector<Vector>& out;
  std::vector<Vector> scratch;
};

struct TextSettings {
  bool weld = true;
  bool front = true;
  bool back = true;
  bool sides = true;
  double kerning = 0.0;
  double tilt = 0.0;
  std::int32_t extrudeSegments = 0;
  std::int32_t capSegments = 0;
  // How far the middle band of the wall stands off the outline; a positive value moves it to the
  // left of the direction in which the contour runs.
  double width = 0.0;
  // The height along z of one edge band. It counts twice in the thickness, with extrudeDepth as
  // the straight part between.
  double depth = 0.0;
  double extrudeDepth = 0.0;
  std::int32_t capEdges = EdgeConvex;
  double tolerance = 1.0;
  double minLength = 0.01;
  double mapScaleSurface = 4.0;
  double mapScaleSides = 4.0;
  bool mapCharacters = false;
  // Half the thickness: the solid runs from -halfDepth to +halfDepth.
  double halfDepth = 0.0;
};

// The extent of a glyph's cap points before the pen offset, and the factors that bring it to a
// range of about 0 to 1 when the mapping is per character.
struct CapBox {
  double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
  double su = 0.0, sv = 0.0;
};

// Faces that the weld left with a repeated corner. Faces of no area between distinct points
// stay: the tessellator joins collinear outline points by such slivers, and without them
// the wall's edges along a stem that a crossbar meets would open.
void FlagCollapsedFaces(CustomDataSurfacePoly& mesh) {
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount() && f < positions->corners.GetCount(); ++f) {
    const CornerQuad& q = positions->corners[f];
    // The fourth corner is not compared because the caps store a triangle by repeating its last
    // corner, which would make them all look collapsed.
    if (q[0] == q[1] || q[1] == q[2] || q[0] == q[2]) faces[f].flags |= MeshFlags::kDeleted;
  }
}

// One cap of a glyph's triangulation at z, cleaned up; null when out of memory. The weld of
// the caps and walls is left to the glyph's when the text is welded: it joins the same points.
CustomDataSurfacePoly* BuildCap(const TessResult& tess, const TextSettings& s, const CapBox& box, double pen, bool back) {
  GeneratorMesh cap(tess.vertexCount, tess.triangleCount);
  if (!cap.IsValid()) return nullptr;
  const double z = back ? s.halfDepth : -s.halfDepth;
  for (std::int32_t i = 0; i < tess.vertexCount; ++i) {
    const Vector& p = tess.vertices[i];
    // The box knows nothing of the pen, so the mapping per character uses the bare x. The other
    // mapping adds the pen, which lets the texture run on from letter to letter. With a scale of
    // 4, y = 0.25 gives v = 0.
    double u = s.mapCharacters ? (p.x - box.xMin) * box.su : (p.x + pen) * s.mapScaleSurface;
    const double v = s.mapCharacters ? 1.0 - (p.y - box.yMin) * box.sv : 1.0 - p.y * s.mapScaleSurface;
    // Mirrored so that the texture is not reversed when the text is seen from behind.
    if (back) u = 1.0 - u;
    cap.SetPoint(i, p.x + pen, p.y, z, u, v, 0.0);
  }
  for (std::int32_t t = 0; t < tess.triangleCount; ++t) {
    const std::int32_t a = tess.triangles[t][0], b = tess.triangles[t][1], c = tess.triangles[t][2];
    if (back) {
      // The reversed corner order turns the back cap to face away from the front one.
      cap.SetFace(t, c, b, a, a);
    } else {
      cap.SetFace(t, a, b, c, c);
    }
  }
  CustomDataSurfacePoly* mesh = cap.Take();
  if (!mesh) return nullptr;
  if (!s.weld) mesh->WeldVertices(NodeSurfaceGenerator::kWeldTolerance, true);
  mesh->FlagUnusedVertices();
  FlagCollapsedFaces(*mesh);
  mesh->PropagateDeleted();
  // The steps above only mark what is to go. Removing it here, before the loop below, means that
  // the flag and group are set on faces that stay.
  mesh->Compact();
  FaceArray& faces = mesh->GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    faces[f].flags |= NodeSurfacePolyText::kCapFaceFlag;
    faces[f].shadingGroup = back ? NodeSurfacePolyText::kBackGroup : NodeSurfacePolyText::kFrontGroup;
  }
  return mesh;
}

// The side wall along one flattened contour of n >= 3 points (its last repeating its
// first); counter is the glyph's side group counter. Null when out of memory.
CustomDataSurfacePoly* BuildWall(const NodeSurfacePolyText::FlatContour& contour, const TextSettings& s, double pen,
                                 std::int32_t& counter) {
  // The number of edges, and of distinct points, since the last point repeats the first.
  const std::int32_t J = static_cast<std::int32_t>(contour.size()) - 1;
  // The points in one column of the wall: capSegments + 1 for the first edge band, extrudeSegments
  // + 2 for the straight part and capSegments + 1 for the last band. With no segments that is 4.
  // CountGlyph uses the same formula and must change with it.
  const std::int32_t G = 2 * s.capSegments + s.extrudeSegments + 4;
  // The product is taken in 64 bits because many segments on a long contour can exceed an int. The
  // face count is smaller, so this test covers it too.
  if (static_cast<std::int64_t>(J + 1) * G > INT32_MAX) return nullptr;
  // The closing column is a copy of the first in position but not in u, which lets the texture
  // reach the full contour length there and not jump back to 0.
  GeneratorMesh wall((J + 1) * G, J * (G - 1));
  if (!wall.IsValid()) return nullptr;
  const double H = s.halfDepth;
  // A solid of no thickness gets a v of 0.5 throughout; otherwise v runs from 1 at z = -H to 0 at
  // z = H.
  const double vScale = H != 0.0 ? 1.0 / (2.0 * H) : 0.0;
  auto at = [&contour, J](std::int32_t k) -> const NodeSurfacePolyText::FlatPoint& {
    // The second remainder handles negative indexes: with J = 4, index -1 gives 3, and index 4
    // gives 0.
    return contour[static_cast<std::size_t>(((k % J) + J) % J)];
  };
  const Vector Z{0.0, 0.0, 1.0, 0.0};
  const double capSteps = s.capSegments + 1, middleSteps = s.extrudeSegments + 1;
  double L = 0.0;
  for (std::int32_t m = 0; m <= J; ++m) {
    const NodeSurfacePolyText::FlatPoint& here = at(m);
    const NodeSurfacePolyText::FlatPoint& before = at(m - 1);
    const NodeSurfacePolyText::FlatPoint& after = at(m + 1);
    // The direction is taken across both neighbours, so at a corner the offset points between the
    // two walls that meet there, and they stay joined.
    const Vector T = Unit(after.x - before.x, after.y - before.y, 0.0);
    const Vector N = Unit(T.y, -T.x, 0.0);
    const Vector minusN{-N.x, -N.y, -N.z, 0.0};
    const Vector P{here.x, here.y, -H, 1.0};
    // P, B0, B1 and B2 are the corners of the profile. B0 lies one depth up and off the outline by
    // the width, B1 is extrudeDepth above it, and B2 comes back over P at z = +H.
    const Vector B0{P.x - s.width * N.x, P.y - s.width * N.y, P.z + s.depth, 1.0};
    const Vector B1{B0.x, B0.y, B0.z + s.extrudeDepth, 1.0};
    const Vector B2{B1.x + s.width * N.x, B1.y + s.width * N.y, B1.z + s.depth, 1.0};
    std::int32_t row = m * G;
    const double u = L * s.mapScaleSides;
    auto put = [&](const Vector& q) { wall.SetPoint(row++, q.x + pen, q.y, q.z, u, 0.5 - q.z * vScale); };
    // Stops one step short of B0, which the straight part below supplies.
    for (std::int32_t i = 0; i <= s.capSegments; ++i) put(BlendEdgePoint(P, N, B0, Z, i / capSteps, s.capEdges));
    for (std::int32_t i = 0; i <= s.extrudeSegments + 1; ++i) {
      const double t = i / middleSteps;
      put({B0.x, B0.y, B0.z + (B1.z - B0.z) * t, 1.0});
    }
    // Starts at 1 because the straight part has already put B1.
    for (std::int32_t i = 1; i <= s.capSegments + 1; ++i)
      put(BlendEdgePoint(B1, Z, B2, minusN, i / capSteps, s.capEdges));
    L += Length3(after.x - here.x, after.y - here.y, 0.0);
  }
  std::vector<std::int32_t> groups(static_cast<std::size_t>(J));
  // The counter holds the last number used in this glyph, so the increment comes first, and the
  // contours of one glyph do not share a group.
  const std::int32_t first = ++counter;
  bool startsWithBreak = false;
  std::int32_t lastBreak = 0;
  for (std::int32_t m = 0; m < J; ++m) {
    const NodeSurfacePolyText::FlatPoint& here = at(m);
    if (!here.smooth) {
      const NodeSurfacePolyText::FlatPoint& before = at(m - 1);
      const NodeSurfacePolyText::FlatPoint& after = at(m + 1);
      const Vector in = Unit(here.x - before.x, here.y - before.y, 0.0);
      const Vector out = Unit(after.x - here.x, after.y - here.y, 0.0);
      // The dot product of two unit directions is the cosine of the turn. A right angle gives 0
      // and breaks the run; a turn of 45 degrees gives 0.707 and breaks it only where a neighbour
      // is an outline point too.
      const double turn = in.x * out.x + in.y * out.y;
      const bool cornerNeighbour = !before.smooth || !after.smooth;
      if ((cornerNeighbour && turn < kCornerCosine) || turn < kSharpCosine) {
        // A break at point 0 needs no new number, as the first run starts there anyway, but it
        // must be remembered for the closing step below.
        if (m > 0) {
          ++counter;
          lastBreak = m;
        } else {
          startsWithBreak = true;
        }
      }
    }
    groups[static_cast<std::size_t>(m)] = counter;
  }
  // With no break at point 0 the last run continues through the closing point into the first, so
  // it takes the first number. For 8 edges with breaks at 3 and 6, edges 6 and 7 join the group of
  // edges 0 to 2.
  if (!startsWithBreak)
    for (std::int32_t m = lastBreak; m < J; ++m) groups[static_cast<std::size_t>(m)] = first;
  for (std::int32_t m = 0; m < J; ++m) {
    for (std::int32_t r = 0; r + 1 < G; ++r) {
      const std::int32_t c = m * G + r;
      // c + G is the same height in the next column. The face index must match the one used for
      // the shading groups below.
      wall.SetFace(m * (G - 1) + r, c + 1, c, c + G, c + G + 1);
    }
  }
  CustomDataSurfacePoly* mesh = wall.Take();
  if (!mesh) return nullptr;
  FaceArray& faces = mesh->GetFaces();
  for (std::int32_t m = 0; m < J; ++m)
    for (std::int32_t r = 0; r + 1 < G; ++r) faces[m * (G - 1) + r].shadingGroup = groups[static_cast<std::size_t>(m)];
  if (!s.weld) mesh->WeldVertices(NodeSurfaceGenerator::kWeldTolerance, true);
  return mesh;
}

// Appends every part to the mesh with room made once, and deletes the parts.
void AppendParts(CustomDataSurfacePoly& mesh, std::vector<CustomDataSurfacePoly*>& parts) {
  std::int64_t vertexTotal = 0, faceTotal = 0, positionTotal = 0, textureTotal = 0;
  for (const CustomDataSurfacePoly* part : parts) {
    // A null entry is a cap or wall that could not be built; the rest of the text is joined
    // without it.
    if (!part) continue;
    vertexTotal += part->GetVertices().GetCount();
    faceTotal += part->GetFaces().GetCount();
    if (const SurfaceChannel* channel = part->GetChannel(CustomDataSurfacePoly::SlotPositions))
      positionTotal += channel->values.GetCount();
    if (const SurfaceChannel* channel = part->GetChannel(CustomDataSurfacePoly::SlotMapping0))
      textureTotal += channel->values.GetCount();
  }
  // The totals only serve to reserve room. Outside these limits the reserve is skipped and the
  // parts are still appended.
  if (faceTotal > 0 && vertexTotal < INT32_MAX && faceTotal < INT32_MAX && positionTotal < INT32_MAX &&
      textureTotal < INT32_MAX) {
    const auto faces = static_cast<std::int32_t>(faceTotal);
    mesh.GetVertices().Reserve(static_cast<std::int32_t>(vertexTotal));
    mesh.GetFaces().Reserve(faces);
    for (auto [slot, values] : {std::pair{CustomDataSurfacePoly::SlotPositions, positionTotal},
                                std::pair{CustomDataSurfacePoly::SlotMapping0, textureTotal}}) {
      if (SurfaceChannel* channel = mesh.CreateChannel(slot, 0, 0)) {
        channel->values.Reserve(static_cast<std::int32_t>(values));
        channel->corners.Reserve(faces);
      }
    }
  }
  for (CustomDataSurfacePoly*& part : parts) {
    // The part is given up with this call, so no delete follows, and the entry is cleared to leave
    // no stale pointer.
    if (part) mesh.AppendMesh(part, true);
    part = nullptr;
  }
  parts.clear();
}

// One glyph of the font at one scale, flattened and its caps triangulated once however
// often the text repeats it: neither depends on where the glyph is placed.
struct GlyphShape {
  GlyphShape() = default;
  // Copying is forbidden because the destructor frees the cap arrays, and two copies would free
  // them twice.
  GlyphShape(const GlyphShape&) = delete;
  GlyphShape& operator=(const GlyphShape&) = delete;
  ~GlyphShape() {
    delete[] caps.vertices;
    delete[] caps.triangles;
  }

  std::vector<NodeSurfacePolyText::FlatContour> contours;
  bool triangulated = false;
  // False when the glyph has no outline of three points or the tessellator failed: such a
  // glyph adds nothing, walls neither.
  bool usable = false;
  TessResult caps;
  CapBox box;
};

// The shape is borrowed from the map in BuildGeometry, not owned.
struct PlacedGlyph {
  double pen = 0.0;
  GlyphShape* shape = nullptr;
};

// What one placement of the glyph will hold: the walls exactly, each cap as one point and
// one triangle per outline point, which its triangulation gives but for the holes.
void CountGlyph(const GlyphShape& glyph, const TextSettings& s, MeshBudget& budget) {
  const std::int64_t G = 2LL * s.capSegments + s.extrudeSegments + 4;
  const std::int64_t caps = (s.front ? 1 : 0) + (s.back ? 1 : 0);
  std::int64_t points = 0, faces = 0;
  for (const NodeSurfacePolyText::FlatContour& contour : glyph.contours) {
    if (contour.size() < 3) continue;
    const auto J = static_cast<std::int64_t>(contour.size()) - 1;
    // A square has 5 stored points. With both caps, walls and no segments, the caps count 10
    // points and 10 faces, and the wall 5 * 4 = 20 points and 4 * 3 = 12 faces.
    points += caps * (J + 1);
    faces += caps * (J + 1);
    if (s.sides) {
      points += (J + 1) * G;
      faces += J * (G - 1);
    }
  }
  budget.Take(points, faces);
}

void Triangulate(GlyphShape& glyph, TessContext& tess, std::vector<Vector>& points, std::vector<std::int32_t>& counts) {
  // Set before the work, so a glyph that is blank or fails is not tried again at its next
  // placement.
  glyph.triangulated = true;
  points.clear();
  counts.clear();
  for (const NodeSurfacePolyText::FlatContour& contour : glyph.contours) {
    if (contour.size() < 3) {
      // A zero keeps one count per contour, in step with the number of contours passed on.
      counts.push_back(0);
      continue;
    }
    counts.push_back(static_cast<std::int32_t>(contour.size()));
    for (const NodeSurfacePolyText::FlatPoint& p : contour) points.push_back({p.x, p.y, 0.0, 0.0});
  }
  if (points.empty()) return;
  TessResult& result = glyph.caps;
  if (TriangulateContours(tess, static_cast<std::int32_t>(counts.size()), counts.data(), points.data(), result) <= 0)
    return;
  glyph.usable = true;
  CapBox& box = glyph.box;
  box.xMin = box.xMax = result.vertices[0].x;
  box.yMin = box.yMax = result.vertices[0].y;
  for (std::int32_t i = 1; i < result.vertexCount; ++i) {
    box.xMin = std::min(box.xMin, result.vertices[i].x);
    box.xMax = std::max(box.xMax, result.vertices[i].x);
    box.yMin = std::min(box.yMin, result.vertices[i].y);
    box.yMax = std::max(box.yMax, result.vertices[i].y);
  }
  // The small addend avoids a division by zero for a glyph without width; the next line does the
  // same for height.
  box.su = 1.0 / (box.xMax - box.xMin + 1e-7);
  box.sv = 1.0 / (box.yMax - box.yMin + 1e-7);
}

// The parts of one glyph, appended to parts in the order caps, walls.
void BuildGlyphParts(GlyphShape& glyph, double pen, const TextSettings& s, TessContext& tess,
                     std::vector<Vector>& points, std::vector<std::int32_t>& counts,
                     std::vector<CustomDataSurfacePoly*>& parts) {
  if (!glyph.triangulated) Triangulate(glyph, tess, points, counts);
  if (!glyph.usable) return;
  if (s.front) parts.push_back(BuildCap(glyph.caps, s, glyph.box, pen, false));
  if (s.back) parts.push_back(BuildCap(glyph.caps, s, glyph.box, pen, true));
  if (!s.sides) return;
  // The count starts afresh for each placement, so different letters reuse the same side group
  // numbers.
  std::int32_t counter = NodeSurfacePolyText::kSideGroup;
  for (const NodeSurfacePolyText::FlatContour& contour : glyph.contours)
    if (contour.size() >= 3) parts.push_back(BuildWall(contour, s, pen, counter));
}

// The parts of one glyph in the order caps, walls; with the weld on, one part of them all,
// welded. Letters are welded each on their own: two that touch stay two solids, and the
// weld's search stays within the extent of one letter however long the text.
void BuildGlyph(const PlacedGlyph& glyph, const TextSettings& s, TessContext& tess, std::vector<Vector>& points,
                std::vector<std::int32_t>& counts, std::vector<CustomDataSurfacePoly*>& parts) {
  std::vector<CustomDataSurfacePoly*> own;
  BuildGlyphParts(*glyph.shape, glyph.pen, s, tess, points, counts, s.weld ? own : parts);
  // The list is empty when the weld is off, since the parts then went straight to the caller's
  // list, and also when the glyph gave no parts.
  if (own.empty()) return;
  auto* welded = new (std::nothrow) CustomDataSurfacePoly;
  if (!welded) {
    for (CustomDataSurfacePoly* part : own) delete part;
    return;
  }
  AppendParts(*welded, own);
  // The weld has to follow the joining, because it is what closes the seams between caps and
  // walls.
  welded->WeldVertices(NodeSurfaceGenerator::kWeldTolerance, true);
  parts.push_back(welded);
}

}  // namespace

NodeSurfacePolyText* NodeSurfacePolyText::Create(Document* document) {
  return static_cast<NodeSurfacePolyText*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyText::New() { return new (std::nothrow) NodeSurfacePolyText; }

bool NodeSurfacePolyText::RegisterTemplate() {
  auto* text = new (std::nothrow) AttributeTemplate(u"Text", kClassId);
  if (!text) return false;
  // Font, style and text are added without animation, and BuildGeometry reads them from the
  // attribute group itself and not through ReadValues.
  text->AddString(kFaceId, u"Times New Roman");
  text->AddBool(kBoldId, false);
  text->AddBool(kItalicId, false);
  text->AddString(kTextId, u"Text");
  text->AddAnimatedBool(u"Weld", kWeldId, true);
  text->AddAnimatedBool(u"Front Surface", kFrontId, true);
  text->AddAnimatedBool(u"Back Surface", kBackId, true);
  text->AddAnimatedBool(u"Sides Surface", kSidesId, true);
  text->AddAnimatedFloat(u"Kerning", kKerningId, 0.05, -0.1, 10.0, 0.01, 0.01);
  text->AddAnimatedFloat(u"Tilt", kTiltId, 0.0, -kMaximumTilt, kMaximumTilt, 0.1, 0.1);
  text->AddAnimatedInt(u"Extrude Segments", kExtrudeSegmentsId, 0, 0, 64);
  text->AddAnimatedInt(u"Cap Segments", kCapSegmentsId, 0, 0, 64);
  text->AddAnimatedFloat(u"Width", kWidthId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  text->AddAnimatedFloat(u"Depth", kDepthId, 0.05, -10000.0, 10000.0, 0.01, 0.01);
  text->AddAnimatedFloat(u"Extrude Depth", kExtrudeDepthId, 0.01, -10000.0, 10000.0, 0.01, 0.01);
  // The limits are enumerators, so the edge kinds must keep EdgeStraight lowest and EdgeHollow
  // highest.
  text->AddAnimatedInt(u"Cap Edges", kCapEdgesId, EdgeConvex, EdgeStraight, EdgeHollow);
  text->AddAnimatedFloat(u"Tolerance", kToleranceId, 1.0, kMinimumTolerance, kMaximumTolerance, 0.01, 0.01);
  text->AddAnimatedFloat(u"Min Length", kMinLengthId, 0.01, kMinimumLength, kMaximumLength, 0.001, 0.001);
  text->AddAnimatedFloat(u"Map Scale Surface", kMapScaleSurfaceId, 4.0, 0.01, 100.0, 0.01, 0.01);
  text->AddAnimatedFloat(u"Map Scale Sides", kMapScaleSidesId, 4.0, 0.01, 100.0, 0.01, 0.01);
  text->AddAnimatedBool(u"Map Characters", kMapCharactersId, false);
  QEL::RegisterTemplate(text);
  return true;
}

AttributeTemplate* NodeSurfacePolyText::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyText::GetClassName() const { return u"NodeSurfacePolyText"; }
std::int32_t NodeSurfacePolyText::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyText::GetIconId() const { return kIconId; }

bool NodeSurfacePolyText::Init() {
  if (!InitGenerator(kClassId, u"Text", {u"Front Surface", u"Back Surface"})) return false;
  AddShadingGroup(kSideGroup, u"Side Surface");
  return true;
}

Dialog* NodeSurfacePolyText::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyText::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  dialog.AddEdit(group, kFaceId, Dialog::kEditFont, 0, true, true);
  dialog.AddEdit(group, kTextId, Dialog::kEditPlain, 0, true, false);
  AddCheckBoxes(dialog, dialog.AddSection(group, kSurfacesSectionId, &collapsedSurfaces),
                {kWeldId, kFrontId, kBackId, kSidesId});
  Control* spacing = dialog.AddSection(group, kSpacingSectionId, &collapsedSpacing);
  AddEdits(dialog, spacing, {kKerningId});
  // Tilt gets its own call because the angle style applies to the whole list passed with it.
  AddEdits(dialog, spacing, {kTiltId}, kAngleEdit);
  Control* shape = dialog.AddSection(group, kShapeSectionId, &collapsedShape);
  AddEdits(dialog, shape, {kExtrudeSegmentsId, kCapSegmentsId, kWidthId, kDepthId, kExtrudeDepthId});
  dialog.AddCombo(shape, kCapEdgesId);
  AddEdits(dialog, dialog.AddSection(group, kFlatteningSectionId, &collapsedFlattening), {kToleranceId, kMinLengthId});
  Control* mapping = dialog.AddSection(group, kMappingSectionId, &collapsedMapping);
  AddEdits(dialog, mapping, {kMapScaleSurfaceId, kMapScaleSidesId});
  dialog.AddCheckBox(mapping, kMapCharactersId);
}

void NodeSurfacePolyText::SubdivideBezier(const Vector* control, std::int32_t count, std::vector<Vector>& points,
                                          double tolerance, double minLength) {
  if (count <= 0) return;
  // Run leaves out the first point, so it is added here. Points are appended, and clearing the
  // vector is left to the caller.
  points.push_back(control[0]);
  if (count == 1) return;
  Halving halving(count, tolerance, minLength, points);
  halving.Run(control, 0);
}

void NodeSurfacePolyText::FlattenGlyph(const GlyphOutline& glyph, double tiltDegrees, double tolerance,
                                       double minLength, double scale, std::vector<FlatContour>& contours) {
  const double tanTilt = GlyphLayout::TiltTangent(tiltDegrees);
  // The halving works in font units, so the minimum length is converted back: 0.01 at a scale of
  // 0.001 is 10 font units. The tolerance is a ratio and needs no conversion.
  const double fontMinLength = scale != 0.0 ? minLength / scale : minLength;
  contours.resize(static_cast<std::size_t>(glyph.GetContourCount()));
  std::vector<Vector> segment;
  std::vector<Vector> polyline;
  for (std::int32_t c = 0; c < glyph.GetContourCount(); ++c) {
    const GlyphContour& contour = glyph[c];
    FlatContour& flat = contours[static_cast<std::size_t>(c)];
    flat.clear();
    const std::int32_t n = contour.GetPointCount();
    // A curve segment has to begin on the outline, so the walk starts at the first on-curve point.
    // A contour without one stays empty and is skipped later for having fewer than three points.
    std::int32_t start = -1;
    for (std::int32_t k = 0; k < n && start < 0; ++k)
      if (contour[k].onCurve) start = k;
    if (start < 0) continue;
    auto output = [&flat, tanTilt, scale](const Vector& p, bool smooth) {
      double x = 0.0, y = 0.0;
      // Placed at pen 0, so one shape serves all placements; BuildCap and BuildWall add the pen.
      GlyphLayout::Place(p.x, p.y, tanTilt, scale, 0.0, x, y);
      flat.push_back({x, y, smooth});
    };
    auto pointAt = [&contour](std::int32_t k) { return Vector{contour[k].x, contour[k].y, 0.0, 1.0}; };
    segment.assign(1, pointAt(start));
    // Running to n inclusive brings the walk back to the start and closes the last segment. With n
    // = 4 and start = 1 the indexes are 2, 3, 0, 1.
    for (std::int32_t k = 1; k <= n; ++k) {
      const std::int32_t index = (start + k) % n;
      const Vector p = pointAt(index);
      if (!contour[index].onCurve) {
        // Off-curve points in a row collect in one segment, so one of them makes a quadratic curve
        // and two make a cubic.
        segment.push_back(p);
        continue;
      }
      if (segment.size() == 1) {
        output(segment[0], false);
      } else {
        segment.push_back(p);
        polyline.clear();
        SubdivideBezier(segment.data(), static_cast<std::int32_t>(segment.size()), polyline, tolerance,
                        fontMinLength);
        // The last point is left out because the next segment begins with it. Points inside the
        // curve are marked smooth; its starting point is not.
        for (std::size_t i = 0; i + 1 < polyline.size(); ++i) output(polyline[i], i > 0);
      }
      segment.assign(1, p);
    }
    // The first point is repeated at the end, which BuildWall and CountGlyph rely on when they
    // take the size less one as the number of edges.
    output(pointAt(start), false);
  }
}

CustomData* NodeSurfacePolyText::BuildGeometry(bool) {
  // Made first, so that a text without glyphs gives an empty mesh and not null.
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const DataContainer* group = GetLevel4Attributes();
  TextSettings s;
  s.weld = values.GetBool(kWeldId);
  s.front = values.GetBool(kFrontId);
  s.back = values.GetBool(kBackId);
  s.sides = values.GetBool(kSidesId);
  s.kerning = values.GetFloat(kKerningId);
  s.tilt = Clamped(values.GetFloat(kTiltId), -kMaximumTilt, kMaximumTilt);
  s.extrudeSegments = values.GetCount(kExtrudeSegmentsId);
  s.capSegments = values.GetCount(kCapSegmentsId);
  s.width = values.GetFloat(kWidthId);
  s.depth = values.GetFloat(kDepthId);
  s.extrudeDepth = values.GetFloat(kExtrudeDepthId);
  s.capEdges = values.GetCount(kCapEdgesId);
  s.tolerance = Clamped(values.GetFloat(kToleranceId), kMinimumTolerance, kMaximumTolerance);
  s.minLength = Clamped(values.GetFloat(kMinLengthId), kMinimumLength, kMaximumLength);
  s.mapScaleSurface = values.GetFloat(kMapScaleSurfaceId);
  s.mapScaleSides = values.GetFloat(kMapScaleSidesId);
  s.mapCharacters = values.GetBool(kMapCharactersId);
  // With a depth of 0.05 and an extrude depth of 0.01 the thickness is 0.11, so the solid runs
  // from -0.055 to 0.055.
  s.halfDepth = (2.0 * s.depth + s.extrudeDepth) / 2.0;
  // Every glyph is flattened and counted before any part is made, so that a text past the
  // mesh budget is refused having built nothing.
  std::map<std::pair<const GlyphOutline*, double>, std::unique_ptr<GlyphShape>> shapes;
  std::vector<PlacedGlyph> placed;
  MeshBudget budget;
  if (group) {
    GlyphLayout layout(group->GetString(kFaceId), group->GetBool(kBoldId), group->GetBool(kItalicId));
    layout.Start(group->GetString(kTextId), s.kerning);
    const GlyphOutline* glyph = nullptr;
    double pen = 0.0, scale = 0.0;
    while (!budget.IsExceeded() && layout.Next(glyph, pen, scale)) {
      // The scale is part of the key because the minimum length in font units depends on it, so
      // the same glyph at another size may flatten to other points.
      std::unique_ptr<GlyphShape>& shape = shapes[{glyph, scale}];
      if (!shape) {
        shape = std::make_unique<GlyphShape>();
        FlattenGlyph(*glyph, s.tilt, s.tolerance, s.minLength, scale, shape->contours);
      }
      placed.push_back({pen, shape.get()});
      // Counted at each placement although the shape is shared, since each placement gets its own
      // geometry.
      CountGlyph(*shape, s, budget);
    }
  }
  if (budget.IsExceeded()) {
    delete result;
    return budget.Refuse(u"Surface Poly Text", GetName());
  }
  std::vector<CustomDataSurfacePoly*> parts;
  TessContext tess;
  std::vector<Vector> points;
  std::vector<std::int32_t> counts;
  for (const PlacedGlyph& glyph : placed) BuildGlyph(glyph, s, tess, points, counts, parts);
  // The swap gives the memory back, which clear would not, before the join needs room for a second
  // copy of the parts. The borrowed pointers also go before the shapes they point to.
  std::vector<PlacedGlyph>().swap(placed);
  shapes.clear();
  // No weld follows, so neighbouring letters that touch stay separate.
  AppendParts(*result, parts);
  FinishMesh(*result, false);
  return result;
}

}  // namespace QEL
