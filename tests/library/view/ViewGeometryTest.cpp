/*
 * Tests the mapping between pixels, centred coordinates and world points for each kind of view,
 * and the pick tests built on it. Two builders supply the geometry: an axis view around a fixed
 * centre, and a camera at the origin whose matrices are derived from its rays. Picks in axis views
 * are given as world points and picks in camera views as pixels, each with a radius or a
 * rectangle. The final test feeds in degenerate sizes and directions, where answers must stay
 * finite and nothing may be hit.
 */
#include "library/view/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "library/view/PickRequest.h"

namespace QEL {
namespace {

// An 800 x 600 view of render aspect 4/3 and extent 8 around (1, 2, 3).
ViewGeometry Make(std::int32_t kind) {
  ViewGeometry g;
  g.kind = kind;
  g.width = 800;
  g.height = 600;
  g.SetAspectScales(4.0 / 3.0);
  g.centre = Vector{1.0, 2.0, 3.0, 1.0};
  g.extent = Vector{8.0, 8.0, 8.0, 0.0};
  return g;
}

// A camera at the origin looking along +z, fov 90 through a view angle of 90.
ViewGeometry MakeCamera(std::int32_t kind = ViewGeometry::kCamera) {
  ViewGeometry g = Make(kind);
  g.hasViewNode = true;
  g.nodePosition = Vector{0.0, 0.0, 0.0, 1.0};
  g.nodeDirection = Vector{0.0, 0.0, 1.0, 0.0};
  g.nodeUp = Vector{0.0, 1.0, 0.0, 0.0};
  g.fov = 90.0;
  g.viewAngle = 90.0;
  g.nodeDepth = 6.0;
  // Derives the matrices from the fields above, so it has to run after they are all set; a later
  // change to the node needs another call.
  g.SetMatricesFromRays();
  return g;
}

// Fills x and y, the plane a Front view shows. A Top view works in x and z, so the test for it
// replaces the point.
PickRequest PointPick(double u, double v, double radius) {
  PickRequest request;
  request.point = Vector{u, v, 0.0, 1.0};
  request.radius = radius;
  return request;
}

PickRequest PixelPick(const ViewGeometry& g, const Vector& world, double radius) {
  PickRequest request;
  const Vector pixel = g.WorldToPixel(world);
  // The cast drops the fraction, which moves the pick by less than a pixel; the radius of 3 used
  // by the callers covers that.
  request.pixel[0] = static_cast<std::int32_t>(pixel.x);
  request.pixel[1] = static_cast<std::int32_t>(pixel.y);
  request.radius = radius;
  return request;
}

TEST(ViewGeometry, FrontViewScalesSizesAndCentreRay) {
  const ViewGeometry g = Make(ViewGeometry::kFront);
  EXPECT_DOUBLE_EQ(g.scaleX, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(g.scaleY, 1.0);
  // Half the extent spans the 600 pixel height, so a pixel is 4 / 600 = 8 / 1200 world units.
  // Twelve pick pixels are then 0.08.
  EXPECT_DOUBLE_EQ(g.GetPixelSize(), 8.0 / 1200.0);
  EXPECT_NEAR(12.0 * g.GetPickPixelSize(), 0.08, 1e-15);
  Vector nearPoint, farPoint;
  g.GetPickRay(400, 300, nearPoint, farPoint);
  EXPECT_DOUBLE_EQ(nearPoint.x, 1.0);
  EXPECT_DOUBLE_EQ(nearPoint.y, 2.0);
  // A front ray runs along +z through the view centre, from -10000 to 10000, whatever the z of the
  // centre.
  EXPECT_DOUBLE_EQ(nearPoint.z, -10000.0);
  EXPECT_DOUBLE_EQ(farPoint.z, 10000.0);
  EXPECT_EQ(farPoint.w, 1.0);
  const Vector centred = g.WorldToCentered(g.centre);
  EXPECT_DOUBLE_EQ(centred.x, 0.0);
  EXPECT_DOUBLE_EQ(centred.y, 0.0);
}

TEST(ViewGeometry, CentredAndWorldRoundTripInEveryKindThatMapsBothWays) {
  ViewGeometry orthoBall = Make(ViewGeometry::kOrthoBall);
  // The directions and up vectors here are unit length and perpendicular, for example -0.6 x 0.8 +
  // 0.8 x 0.6 = 0 for the orbit view.
  orthoBall.direction = Vector{0.6, 0.0, 0.8, 0.0};
  orthoBall.up = Vector{0.0, 1.0, 0.0, 0.0};
  orthoBall.SetMatricesFromRays();
  ViewGeometry orbit = Make(ViewGeometry::kOrbit);
  orbit.centre = Vector{5.0, 0.0, 0.0, 1.0};
  orbit.direction = Vector{0.0, -0.6, 0.8, 0.0};
  orbit.up = Vector{0.0, 0.8, 0.6, 0.0};
  orbit.SetMatricesFromRays();
  const ViewGeometry views[] = {Make(ViewGeometry::kFront), Make(ViewGeometry::kTop), Make(ViewGeometry::kSide),
                                orthoBall, MakeCamera(), MakeCamera(ViewGeometry::kSpotlight), orbit};
  for (const ViewGeometry& g : views) {
    // The middle, a fractional position, and a point just inside a corner, as the half size is 400
    // x 300.
    for (const Vector& c : {Vector{0.0, 0.0, 0.0, 0.0}, Vector{-120.5, 33.0, 0.0, 0.0}, Vector{390.0, -290.0, 0.0, 0.0}}) {
      const Vector back = g.WorldToCentered(g.CenteredToWorld(c.x, c.y));
      EXPECT_NEAR(back.x, c.x, 1e-6) << g.kind;
      EXPECT_NEAR(back.y, c.y, 1e-6) << g.kind;
      EXPECT_EQ(back.w, 1.0) << g.kind;
    }
  }
}

TEST(ViewGeometry, OddWidthsCentreOnTheLowerHalfPixel) {
  ViewGeometry g = Make(ViewGeometry::kFront);
  g.width = 7;
  g.height = 7;
  g.SetAspectScales(1.0);
  // 7 >> 1 = 3, so pixel 3 is centred 0 and has to come back as 3 and not 3.5.
  const Vector pixel = g.WorldToPixel(g.PixelToWorld(3.0, 3.0));
  EXPECT_NEAR(pixel.x, 3.0, 1e-12);
  EXPECT_NEAR(g.WorldToCentered(g.PixelToWorld(3.0, 3.0)).x, 0.0, 1e-12);
}

TEST(ViewGeometry, CameraRaysSpreadLinearlyWithFieldOfViewOverViewAngle) {
  const ViewGeometry g = MakeCamera();
  // Frame coordinate R = scaleX / 2 is the right edge, pixel 800.
  Vector nearPoint, farPoint;
  g.GetPickRay(800, 300, nearPoint, farPoint);
  const double dx = farPoint.x - nearPoint.x, dz = farPoint.z - nearPoint.z;
  // At the right edge R is 2/3, and with field of view and view angle both 90 the slope is 2 x R =
  // 4/3.
  EXPECT_NEAR(dx / dz, 4.0 / 3.0, 1e-9);
  EXPECT_NEAR(farPoint.y - nearPoint.y, 0.0, 1e-9);

  // Without its node the ray is left exactly as the caller set it.
  ViewGeometry orphan = g;
  orphan.hasViewNode = false;
  Vector a{7.0, 7.0, 7.0, 0.0}, b{8.0, 8.0, 8.0, 0.0};
  orphan.GetPickRay(10, 10, a, b);
  // The w of 0 shows that the points were not touched, since a computed ray sets it to 1.
  EXPECT_EQ(a.x, 7.0);
  EXPECT_EQ(a.w, 0.0);
  EXPECT_EQ(b.z, 8.0);
}

// The ray runs along +z, so the z of each unit normal is the cosine between the two. With the flag
// set, 0.15 is refused and 0.25 accepted; without it 0.15 is enough, and a plane parallel to the
// ray fails either way.
TEST(ViewGeometry, PlaneIntersectionNeedsEnoughAngleAndAPlaneAhead) {
  const ViewGeometry g = Make(ViewGeometry::kFront);
  struct Case {
    Vector normal;
    bool loose;
    bool ok;
  } cases[] = {
      {{1.0, 0.0, 0.0, 0.0}, false, false},
      {{std::sqrt(1.0 - 0.15 * 0.15), 0.0, 0.15, 0.0}, true, false},
      {{std::sqrt(1.0 - 0.25 * 0.25), 0.0, 0.25, 0.0}, true, true},
      {{std::sqrt(1.0 - 0.15 * 0.15), 0.0, 0.15, 0.0}, false, true},
  };
  const Vector plane{1.0, 2.0, 5.0, 1.0};
  for (const Case& c : cases) {
    // Starts with the opposite of the expected result, so the call has to write the flag itself.
    bool ok = !c.ok;
    const Vector hit = g.IntersectPickRayPlane(400, 300, plane, c.normal, c.loose, ok);
    EXPECT_EQ(ok, c.ok) << c.normal.z << " " << c.loose;
    if (ok) {
      EXPECT_NEAR(hit.z, 5.0, 1e-6);
    } else {
      // On failure the given plane point comes back instead of an intersection.
      EXPECT_EQ(hit.z, plane.z);
    }
  }
}

TEST(ViewGeometry, HitTestsInTheAxisViews) {
  const ViewGeometry front = Make(ViewGeometry::kFront);
  const Vector a{1.0, 1.0, 0.0, 1.0};

  PickRequest zero = PointPick(1.0, 1.0, 0.5);
  // The pick lies exactly on the point, yet a segment without length is not hit in point mode.
  // Rectangle mode accepts it because its end lies inside.
  EXPECT_FALSE(front.HitTestSegment(zero, a, a, 1.0)) << "a zero-length segment in point mode";
  zero.rectangle = true;
  zero.corners[0] = Vector{0.0, 0.0, 0.0, 1.0};
  zero.corners[1] = Vector{2.0, 2.0, 0.0, 1.0};
  EXPECT_TRUE(front.HitTestSegment(zero, a, a, 1.0)) << "through its end in rectangle mode";
  EXPECT_TRUE(front.HitTestPoint(zero, Vector{2.0, 1.0, 0.0, 1.0}, 1.0)) << "on the rectangle's edge";
  // The rectangle includes its edge but has no tolerance: 1e-9 beyond it is already a miss.
  EXPECT_FALSE(front.HitTestPoint(zero, Vector{2.0 + 1e-9, 1.0, 0.0, 1.0}, 1.0));
  EXPECT_TRUE(front.HitTestSegment(zero, Vector{-1.0, 1.0, 0.0, 1.0}, Vector{3.0, 1.5, 0.0, 1.0}, 1.0))
      << "crossing with both ends outside";

  struct Foot {
    double u, v;
    bool hit;
  } feet[] = {{0.5, 0.2, true}, {1.02, 0.01, true}, {1.03, 0.0, false}, {0.5, 0.6, false}};
  // The segment covers u from 0 to 1 and accepts a pick slightly past its end: 0.02 hits and 0.03
  // misses. The last pick is 0.6 away and fails the radius of 0.5.
  for (const Foot& f : feet) {
    PickRequest request = PointPick(f.u, f.v, 0.5);
    EXPECT_EQ(front.HitTestSegment(request, Vector{0.0, 0.0, 2.0, 1.0}, Vector{1.0, 0.0, 4.0, 1.0}, 1.0), f.hit)
        << f.u << "," << f.v;
    // Depth is interpolated along the segment, so u = 0.5 gives 2 + 2 x 0.5 = 3. The hit past the
    // end is left out, as its nearest point does not follow this formula.
    if (f.hit && f.u < 1.0) {
      EXPECT_NEAR(request.distance, f.v, 1e-9);
      EXPECT_NEAR(request.depth, 2.0 + 2.0 * f.u, 1e-9);
    }
  }

  const ViewGeometry top = Make(ViewGeometry::kTop);
  PickRequest inside = PointPick(0.2, 0.0, 0.5);
  // In x and z the triangle has corners (0, 0), (1, 0) and (0, 1). The point (0.2, 0.2) lies
  // inside, while (0.8, 0.8) sums to 1.6 and lies outside.
  inside.point = Vector{0.2, 0.0, 0.2, 1.0};
  ASSERT_TRUE(top.HitTestTriangle(inside, Vector{0.0, 1.0, 0.0, 1.0}, Vector{1.0, 3.0, 0.0, 1.0},
                                  Vector{0.0, 2.0, 1.0, 1.0}, 1.0));
  // Depth in a Top view is -y, so the corner heights 1, 3 and 2 give a smallest depth of -3.
  EXPECT_EQ(inside.depth, -3.0) << "the highest corner is the nearest in a Top view";
  EXPECT_EQ(inside.distance, 0.0);
  inside.point = Vector{0.8, 0.0, 0.8, 1.0};
  EXPECT_FALSE(top.HitTestTriangle(inside, Vector{0.0, 1.0, 0.0, 1.0}, Vector{1.0, 3.0, 0.0, 1.0},
                                   Vector{0.0, 2.0, 1.0, 1.0}, 1.0));
}

TEST(ViewGeometry, HitTestsInACameraView) {
  const ViewGeometry g = MakeCamera();
  const Vector visible{-1.0, 0.0, 5.0, 1.0};

  PickRequest behind = PixelPick(g, visible, 3.0);
  // The pick sits on the visible end, but one end behind the camera is enough to refuse the whole
  // segment.
  EXPECT_FALSE(g.HitTestSegment(behind, visible, Vector{-1.0, 0.0, -5.0, 1.0}, 1.0)) << "an end behind the camera";

  // Its far end projects well off the left edge; where it is visible it still picks.
  const Vector offLeft{-20.0, 0.0, 5.0, 1.0};
  ASSERT_LT(g.WorldToPixel(offLeft).x, 0.0);
  // The picked point projects to about x = 280, between the visible end near 340 and the far end
  // near -800.
  PickRequest partly = PixelPick(g, Vector{-2.0, 0.0, 5.0, 1.0}, 3.0);
  EXPECT_TRUE(g.HitTestSegment(partly, visible, offLeft, 1.0));

  PickRequest rectangle;
  rectangle.rectangle = true;
  const Vector pixel = g.WorldToPixel(visible);
  const std::int32_t px = static_cast<std::int32_t>(pixel.x), py = static_cast<std::int32_t>(pixel.y);
  // The rectangle starts at the point's own column and ends at its own row, so the point is
  // exactly a corner. Moving the left side one pixel to the right excludes it.
  rectangle.pixelCorners[0][0] = px;
  rectangle.pixelCorners[0][1] = py - 5;
  rectangle.pixelCorners[1][0] = px + 5;
  rectangle.pixelCorners[1][1] = py;
  EXPECT_TRUE(g.HitTestPoint(rectangle, visible, 1.0)) << "on the pixel rectangle's corner";
  rectangle.pixelCorners[0][0] = px + 1;
  EXPECT_FALSE(g.HitTestPoint(rectangle, visible, 1.0));

  // Just in front of the eye plane the position leaves the int32 range.
  const Vector edge{10.0, 0.0, 2e-7, 1.0};
  ASSERT_GT(g.WorldToPixel(edge).x, 3e9);
  PickRequest far = PixelPick(g, visible, 3.0);
  EXPECT_FALSE(g.HitTestPoint(far, edge, 1.0));
}

TEST(ViewGeometry, BrokenViewValuesGiveFiniteAnswersAndNoHits) {
  ViewGeometry flat = Make(ViewGeometry::kFront);
  // A zero extent makes the size of a pixel zero, which the world to centred mapping would
  // otherwise divide by.
  flat.extent = Vector{0.0, 0.0, 0.0, 0.0};
  const Vector c = flat.WorldToCentered(Vector{3.0, 4.0, 5.0, 1.0});
  EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));

  ViewGeometry empty = Make(ViewGeometry::kFront);
  empty.width = 0;
  empty.height = 0;
  const Vector w = empty.PixelToWorld(10.0, 10.0);
  EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  ViewGeometry lost = Make(ViewGeometry::kOrthoBall);
  lost.direction = Vector{nan, nan, nan, 0.0};
  lost.SetMatricesFromRays();
  PickRequest request;
  // The radius is so large that any finite distance would count, so a miss here comes from the NaN
  // direction.
  request.radius = 1e9;
  EXPECT_FALSE(lost.HitTestPoint(request, Vector{1.0, 2.0, 3.0, 1.0}, 1.0));
  EXPECT_FALSE(lost.HitTestSegment(request, Vector{1.0, 2.0, 3.0, 1.0}, Vector{2.0, 2.0, 3.0, 1.0}, 1.0));

  const ViewGeometry none = Make(ViewGeometry::kEmpty);
  // The pick shares x and y with the tested point and has a huge radius, so only the empty kind
  // can cause the miss.
  PickRequest anything = PointPick(1.0, 2.0, 1e9);
  EXPECT_FALSE(none.HitTestPoint(anything, Vector{1.0, 2.0, 3.0, 1.0}, 1.0));
}

}  // namespace
}  // namespace QEL
