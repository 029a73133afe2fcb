/*
 * Checks the caps that close a swept or extruded outline, by building them from small squares
 * whose face counts can be worked out by hand. Square() makes a contour, Fill() puts contours into
 * a list, and BuildCaps() turns the list and the settings into a mesh that the caller owns. The
 * tests look at face and vertex counts, shading groups, normals and positions. The later ones call
 * the underlying steps directly: the points of a fillet profile, the corner offsets of a contour,
 * and the frame that maps an outline to its plane and back.
 */
#include "library/geometry/Caps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

#include "library/geometry/Contour.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// The corners run counter-clockwise seen from +z, with sides of 2 * half. Positions have w = 1 and
// the normals w = 0, which marks them as directions. The closed flag is set once the points are
// in.
std::unique_ptr<Contour> Square(double half, double z, bool closed = true) {
  auto contour = std::make_unique<Contour>();
  const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (const auto& c : corners) {
    ContourPoint p;
    p.position = {c[0], c[1], z, 1};
    p.normal = {0, 0, 1, 0};
    contour->AddPoint(p);
  }
  contour->SetClosed(closed);
  return contour;
}

void Fill(ContourList& list, std::initializer_list<const Contour*> contours) {
  for (const Contour* c : contours) list.AddContour(*c);
}

// In these tests type 0 builds nothing, 1 a flat cap, 2 a fillet ring and 3 both. shape and steps
// concern the fillet.
CapsSettings Settings(std::int32_t type, std::int32_t shape = 0, std::int32_t steps = 4) {
  CapsSettings s;
  s.type = type;
  s.shape = shape;
  s.steps = steps;
  return s;
}

TEST(Caps, AFlatCapOfASquareIsTwoTrianglesInTheCallersGroup) {
  const auto square = Square(1, 2);
  ContourList list;
  Fill(list, {square.get()});
  Mesh cap(BuildCaps(Settings(1), list, false, false, false, 7));
  ASSERT_EQ(cap->GetFaces().GetCount(), 2);
  const SurfaceChannel* uv = cap->GetChannel(5);
  ASSERT_NE(uv, nullptr);
  // The limits start the wrong way round, so a channel without values would fail both checks
  // below.
  double low = 1, high = 0;
  for (int i = 0; i < uv->values.GetCount(); ++i) {
    low = std::fmin(low, uv->values[i].x);
    high = std::fmax(high, uv->values[i].x);
  }
  EXPECT_NEAR(low, 0.0, 1e-9);
  EXPECT_NEAR(high, 1.0, 1e-9);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(cap->GetFaces()[f].shadingGroup, 7);
    EXPECT_TRUE(cap->GetChannel(0)->corners[f].IsTriangle());
    EXPECT_NEAR(cap->GetChannel(0)->values[cap->GetChannel(0)->corners[f][0]].z, 2.0, 1e-12);
  }
  // Type 0 still returns a mesh, but one without faces or a position channel, so callers need no
  // null check for it.
  Mesh none(BuildCaps(Settings(0), list, false, false, false, 7));
  EXPECT_EQ(none->GetFaces().GetCount(), 0);
  EXPECT_EQ(none->GetChannel(0), nullptr);
}

TEST(Caps, FilletRingsHaveFourQuadsPerPointAndWeldTheirSeam) {
  const auto square = Square(1, 0);
  ContourList list;
  Fill(list, {square.get()});
  Mesh ring(BuildCaps(Settings(2, 1, 4), list, false, false, false, 2));
  // Four points times four steps give 16 quads. They need five rows of four vertices, 20 in all;
  // an open seam would repeat a point in each row and give 25. The ring takes group 3, one above
  // the caller's 2.
  EXPECT_EQ(ring->GetFaces().GetCount(), 16);
  EXPECT_EQ(ring->GetVertices().GetCount(), 20);
  for (int f = 0; f < 16; ++f) EXPECT_EQ(ring->GetFaces()[f].shadingGroup, 3);

  // Shape 4 is the stepped profile. Its four steps get a group each, 3 to 6, so shading is not
  // smoothed across the edges between them.
  Mesh stepped(BuildCaps(Settings(2, 4, 4), list, false, false, false, 2));
  std::set<int> groups;
  for (int f = 0; f < stepped->GetFaces().GetCount(); ++f) groups.insert(stepped->GetFaces()[f].shadingGroup);
  EXPECT_EQ(groups, (std::set<int>{3, 4, 5, 6}));

  // Fillet and flat: the cap closes the ring at its far end.
  Mesh both(BuildCaps(Settings(3, 0, 2), list, false, false, false, 2));
  // Two triangles for the flat part, and four points times two steps for the ring.
  EXPECT_EQ(both->GetFaces().GetCount(), 2 + 8);
}

TEST(Caps, StoredStepsOutsideTheirRangeAreReadAsTheNearerEnd) {
  const auto square = Square(1, 0);
  struct Case {
    // Steps are held to 1..128, so the square gives 4 faces at the low end and 512 at the high
    // end. A stored count of 1 << 20 thus builds no more than 128 does.
    std::int32_t shape, steps, faces;
  } cases[] = {{0, 0, 4},          {1, -5, 4},          {1, 128, 4 * 128},   {1, 129, 4 * 128},
               {4, 1 << 20, 4 * 128}, {1, INT32_MAX, 4 * 128}, {4, INT32_MIN, 4}};
  for (const Case& c : cases) {
    ContourList list;
    Fill(list, {square.get()});
    Mesh ring(BuildCaps(Settings(2, c.shape, c.steps), list, false, false, false, 2));
    EXPECT_EQ(ring->GetFaces().GetCount(), c.faces) << c.shape << " " << c.steps;
  }
}

TEST(Caps, FlipReversesEveryFace) {
  const auto square = Square(1, 0);
  for (int type : {1, 2}) {
    ContourList a;
  Fill(a, {square.get()});
    ContourList b;
  Fill(b, {square.get()});
    Mesh plain(BuildCaps(Settings(type), a, false, false, false, 2));
    Mesh flipped(BuildCaps(Settings(type), b, false, true, false, 2));
    ASSERT_EQ(plain->GetFaces().GetCount(), flipped->GetFaces().GetCount());
    for (int f = 0; f < plain->GetFaces().GetCount(); ++f) {
      const Vector n = plain->GetFaceNormal(f);
      const Vector m = flipped->GetFaceNormal(f);
      // For unit normals a dot product of -1 means exactly opposite directions. Comparing face by
      // face also requires flipping to keep the order of the faces.
      EXPECT_NEAR(n.x * m.x + n.y * m.y + n.z * m.z, -1.0, 1e-9) << type << " " << f;
    }
  }
}

TEST(Caps, AHoleInsideTheOutlineStaysOpen) {
  const auto outer = Square(2, 0);
  const auto inner = Square(1, 0);
  ContourList list;
  Fill(list, {outer.get(), inner.get()});
  Mesh cap(BuildCaps(Settings(1), list, false, false, false, 1));
  // A polygon with 8 corners and one hole splits into 8 + 2 - 2 = 8 triangles. Had the hole been
  // ignored, the outer square alone would give 2.
  EXPECT_EQ(cap->GetFaces().GetCount(), 8);
  Mesh planar(BuildPlanarCap(list, false, 4));
  EXPECT_EQ(planar->GetFaces().GetCount(), 8);
  EXPECT_EQ(planar->GetFaces()[0].shadingGroup, 4);
  // Each contour alone: the inner square is filled as well.
  ContourList again;
  Fill(again, {outer.get(), inner.get()});
  // The last flag treats the contours separately, so each square gives its own 2 triangles.
  Mesh each(BuildCaps(Settings(1), again, false, false, true, 1));
  EXPECT_EQ(each->GetFaces().GetCount(), 4);
}

TEST(Caps, FilletShapesAndOffsets) {
  const Vector p{1, 0, 0, 1}, n{0, 0, 1, 0}, o{1, 0, 0, 0};
  // Expected points for a profile that starts at x = 1, moves outward along x and rises along z,
  // with size 1. Shape 0 is a straight slope: step 2 of 4 lands at 1.5, 0.5. Shape 1 is a quarter
  // circle, where the same step is at 45 degrees. Shape 4 moves out at step 1 and up at step 2.
  // The unknown shape 9 stays at the starting point.
  struct Case {
    int shape, step, steps;
    double x, z;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {0, 2, 4, 1.5, 0.5},  {1, 4, 4, 2, 1},       {2, 4, 4, 2, 1}, {1, 2, 4, 1 + (1 - s), s},
      {3, 2, 4, 1.5, 0.5},  {4, 1, 4, 1.5, 0.0},   {4, 2, 4, 1.5, 0.5}, {9, 3, 4, 1, 0},
  };
  for (const Case& c : cases) {
    const Vector f = FilletPoint(c.shape, p, n, o, 1.0, c.step, c.steps, false);
    EXPECT_NEAR(f.x, c.x, 1e-12) << c.shape << " " << c.step;
    EXPECT_NEAR(f.z, c.z, 1e-12) << c.shape << " " << c.step;
    EXPECT_EQ(f.w, 1.0);
  }
  // The last argument turns the profile the other way along the normal, so the full rise of 1
  // becomes -1.
  EXPECT_NEAR(FilletPoint(1, p, n, o, 1.0, 4, 4, true).z, -1.0, 1e-12);

  auto square = Square(1, 0);
  square->ComputeOffsets(false);
  const Vector offset = square->GetPoints()[0].offset;
  // Corner 0 lies at (-1, -1), so its outward direction is the diagonal, with both parts -0.7071.
  // Passing true points the offsets inward, replacing those of the first call.
  EXPECT_NEAR(offset.x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(offset.y, -std::sqrt(0.5), 1e-12);
  square->ComputeOffsets(true);
  EXPECT_NEAR(square->GetPoints()[0].offset.x, std::sqrt(0.5), 1e-12);
}

// The plane's z axis lies along the normal (a normal facing -z keeps the z plane, turned
// half round about z).
TEST(ContourFrame, PlaneAxisFollowsTheNormal) {
  for (const Vector& n : {Vector{0, 0, 1, 0}, Vector{0, 0, -1, 0}, Vector{1, 0, 0, 0}, Vector{0, 0.6, 0.8, 0}}) {
    const ContourFrame frame = ContourFrame::FromNormalSum(n);
    Vector z;
    Matrix::TransformVector(z, frame.toWorld, {0, 0, 1, 0});
    // The absolute value allows for the -z normal, whose frame keeps its z axis and so gives -1.
    EXPECT_NEAR(std::fabs(z.x * n.x + z.y * n.y + z.z * n.z), 1.0, 1e-6);
    // Going to the plane and back must return the point, for tilted frames too.
    const Vector back = frame.ToWorld(frame.ToPlane({3, 4, 5, 1}));
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.z, 5, 1e-9);
  }
}

// A cap across y of a large outline stays in the outline's plane, so that its rim welds to
// the surface it closes.
TEST(Caps, AFlatCapKeepsTheOutlinesPlane) {
  Contour square;
  // The size is what makes this strict: at a distance of 1e4, an error of 1e-9 in y corresponds to
  // a tilt of about 1e-13.
  const double corners[4][2] = {{-1e4, -1e4}, {1e4, -1e4}, {1e4, 1e4}, {-1e4, 1e4}};
  for (const auto& c : corners) {
    ContourPoint p;
    p.position = {c[0], 0, c[1], 1};
    p.normal = {0, 1, 0, 0};
    square.AddPoint(p);
  }
  square.SetClosed(true);
  ContourList list;
  list.AddContour(square);
  Mesh cap(BuildPlanarCap(list, false, 1));
  const SurfaceChannel* positions = cap->GetChannel(0);
  ASSERT_NE(positions, nullptr);
  // The two triangles share their corner positions, so there are four values and not six.
  ASSERT_EQ(positions->values.GetCount(), 4);
  for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) EXPECT_NEAR(positions->values[i].y, 0.0, 1e-9);
}

}  // namespace
}  // namespace QEL
