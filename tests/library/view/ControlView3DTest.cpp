/*
 * Checks the geometry of a view control against numbers that can be worked out by hand: world
 * points to pixels and back to pick rays, hit tests, scheme colours, bounds shapes, view
 * directions and scales. Most tests set a kind, centre, world height and pixel size through
 * SetProjection and then ask one question of the view. Wire shapes are read from the control's
 * line batches; with a renderer attached the bounds box becomes recorded events, while the
 * brackets remain line batches.
 */
#include "library/view/ControlView3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/view/PickRequest.h"
#include "support/D3DViewRecorder.h"
#include "support/TestView.h"

namespace QEL {
using test::TestView;

namespace {

struct ProjectionCase {
  std::int32_t type;
  Vector point;
  double x, y;
};

// A view 10 world units high over 100 x 100 pixels around the origin: 0.1 world units per
// pixel, and a pixel size of half that.
void Project(TestView& view, std::int32_t type) { view.SetProjection(type, Vector{0, 0, 0, 1}, 10.0, 100, 100); }

TEST(ControlView3D, EachOrthographicViewProjectsAndPicksAlongItsOwnAxis) {
  // One world unit is ten pixels around pixel (50, 50), and pixel y grows downwards: 1 right and 2
  // up gives 50 + 10 and 50 - 20. The 7 lies along each view's own axis and has no effect. Screen
  // right is +z in the side view, so z = -1 gives 40.
  const ProjectionCase cases[] = {
      {ControlView3D::kFront, {1, 2, 7, 1}, 60, 30},
      {ControlView3D::kTop, {1, 7, 2, 1}, 60, 30},
      {ControlView3D::kSide, {7, 2, -1, 1}, 40, 30},
  };
  for (const ProjectionCase& c : cases) {
    TestView view;
    Project(view, c.type);
    const Vector pixel = view.WorldToPixel(c.point);
    EXPECT_NEAR(pixel.x, c.x, 1e-9) << c.type;
    EXPECT_NEAR(pixel.y, c.y, 1e-9) << c.type;
    Vector start, second;
    view.GetPickRay(pixel.x, pixel.y, start, second);
    // The second output is another point on the ray and not a direction, hence the subtraction.
    // The w of 0 marks the result as a direction.
    const Vector d = Vector::Normalized(Vector{second.x - start.x, second.y - start.y, second.z - start.z, 0.0});
    // The ray runs along the view direction through the point, from far in front of it.
    const double along = (c.point.x - start.x) * d.x + (c.point.y - start.y) * d.y + (c.point.z - start.z) * d.z;
    // A positive length means the point lies ahead of the ray's start. Going that far along the
    // ray gives its nearest place to the point, which equals the point only if the ray passes
    // through it.
    EXPECT_GT(along, 0.0) << c.type;
    EXPECT_NEAR(start.x + d.x * along, c.point.x, 1e-6) << c.type;
    EXPECT_NEAR(start.y + d.y * along, c.point.y, 1e-6) << c.type;
    EXPECT_NEAR(start.z + d.z * along, c.point.z, 1e-6) << c.type;
  }
}

TEST(ControlView3D, PointTestsCompareViewPlaneDistancesAndRectangles) {
  TestView view;
  Project(view, ControlView3D::kFront);
  PickRequest request;
  request.point = Vector{1, 1, 0, 1};
  request.radius = 0.5;
  EXPECT_TRUE(view.HitTestPoint(request, Vector{1.3, 1, 4, 1}, 1.0));
  EXPECT_NEAR(request.distance, 0.3, 1e-12);
  EXPECT_NEAR(request.depth, 4.0, 1e-12);
  // The same point, 0.3 away, is refused with 0.5 as the last argument, which fits a radius scaled
  // to 0.5 x 0.5 = 0.25.
  EXPECT_FALSE(view.HitTestPoint(request, Vector{1.3, 1, 4, 1}, 0.5));

  request.rectangle = true;
  // The larger corner comes first, so the test has to order the corners itself. The point (2, 0)
  // lies on the border and counts as inside, 2.1 does not, and the depth of -9 plays no part.
  request.corners[0] = Vector{2, 2, 0, 1};
  request.corners[1] = Vector{0, 0, 0, 1};
  EXPECT_TRUE(view.HitTestPoint(request, Vector{2, 0, -9, 1}, 1.0));
  EXPECT_FALSE(view.HitTestPoint(request, Vector{2.1, 0, 0, 1}, 1.0));
}

TEST(ControlView3D, SegmentTestsNeedTheFootOnTheSegment) {
  TestView view;
  Project(view, ControlView3D::kFront);
  PickRequest request;
  request.point = Vector{1, 0.2, 0, 1};
  request.radius = 0.5;
  // The foot of the point falls at (1, 0), halfway along the segment. The distance is therefore
  // 0.2, and the depth is halfway between the ends' 0 and 2.
  EXPECT_TRUE(view.HitTestSegment(request, Vector{0, 0, 0, 1}, Vector{2, 0, 2, 1}, 1.0));
  EXPECT_NEAR(request.distance, 0.2, 1e-12);
  EXPECT_NEAR(request.depth, 1.0, 1e-12);
  // Only 0.4 past the end and so within the radius of 0.5, but the foot lies beyond the segment,
  // and the end point does not count as a hit by itself.
  request.point = Vector{2.4, 0, 0, 1};
  EXPECT_FALSE(view.HitTestSegment(request, Vector{0, 0, 0, 1}, Vector{2, 0, 0, 1}, 1.0));
  // The point sits right on the start, yet a segment of length 1e-8 is too short to give a
  // direction and is refused.
  request.point = Vector{0, 0, 0, 1};
  EXPECT_FALSE(view.HitTestSegment(request, Vector{0, 0, 0, 1}, Vector{1e-8, 0, 0, 1}, 1.0));

  // A segment that crosses the rectangle with both ends outside it.
  request.rectangle = true;
  request.corners[0] = Vector{-1, -1, 0, 1};
  request.corners[1] = Vector{1, 1, 0, 1};
  EXPECT_TRUE(view.HitTestSegment(request, Vector{-5, 0, 0, 1}, Vector{5, 0, 0, 1}, 1.0));
  EXPECT_FALSE(view.HitTestSegment(request, Vector{-5, 3, 0, 1}, Vector{5, 3, 0, 1}, 1.0));
}

TEST(ControlView3D, SchemeColoursArePackedBytesAndRedWhenMissing) {
  TestView view;
  // Red is the low byte: 0x99 is red, 0x66 green and 0x33 blue. The answer for the id that was not
  // set, 0x0000FF, is full red in the same order.
  view.SetSchemeColor(0x2600, 0x00336699);
  const Color c = view.GetSchemeColor(0x2600);
  EXPECT_DOUBLE_EQ(c.red, 0x99 / 255.0);
  EXPECT_DOUBLE_EQ(c.green, 0x66 / 255.0);
  EXPECT_DOUBLE_EQ(c.blue, 0x33 / 255.0);
  EXPECT_DOUBLE_EQ(c.alpha, 1.0);
  EXPECT_EQ(view.GetColorSchemeColorRef(0x2500), 0x0000FFu);
}

TEST(ControlView3D, WithoutDirect3DTheBoundsBoxIsTheGrownWireBox) {
  TestView view;
  Matrix moved = Matrix::Identity();
  // The translation sits in the last column, so this moves the box 10 along x.
  moved.m[0][3] = 10.0;
  view.AddBoundsBox(Vector{0, 0, 0, 1}, Vector{2, 2, 2, 1}, moved, Color{1, 0, 0, 1});
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& box = *view.GetLineBatches()[0];
  ASSERT_EQ(box.segments.GetCount(), 12);
  // Each side grows by a fortieth of its edge: an edge of 2 gains 0.05 at both ends, so the box
  // runs from -0.05 to 2.05 before the move.
  EXPECT_NEAR(box.segments[0].first.x, 10.0 - 0.05, 1e-12);
  EXPECT_NEAR(box.segments[0].first.y, -0.05, 1e-12);
  EXPECT_NEAR(box.segments[11].second.z, 2.05, 1e-12);
  EXPECT_EQ(box.color.red, 1.0);
}

TEST(ControlView3D, TheBoundsBracketsMarkEachCornerOfTheGrownBoxWithOrWithoutDirect3D) {
  // Declared outside the loop, so it outlives the views that are pointed at it.
  D3DViewRecorder renderer;
  for (const bool direct3D : {false, true}) {
    SCOPED_TRACE(direct3D);
    TestView view;
    if (direct3D) view.SetD3DView(&renderer);
    Matrix moved = Matrix::Identity();
    moved.m[0][3] = 10.0;
    view.AddBoundsBrackets(Vector{0, 0, 0, 1}, Vector{2, 4, 2, 1}, moved, Color{1, 0, 0, 1});
    // An attached renderer gets no event from this call. The brackets go into the line batches in
    // both rounds, unlike the bounds box.
    EXPECT_EQ(renderer.GetCollections().GetCount(), 0);
    ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
    const ViewLineBatch& brackets = *view.GetLineBatches()[0];
    // Three lines at each of the eight corners.
    ASSERT_EQ(brackets.segments.GetCount(), 24);
    // The first corner's brackets start at the grown minimum and reach a quarter of each edge.
    EXPECT_NEAR(brackets.segments[0].first.x, 10.0 - 0.05, 1e-12);
    EXPECT_NEAR(brackets.segments[0].first.y, -0.1, 1e-12);
    // The margin is a fortieth of each edge at both ends, so the edges of 2 and 4 have grown to
    // 2.1 and 4.2 before they are quartered.
    EXPECT_NEAR(brackets.segments[0].second.x, 10.0 - 0.05 + 2.1 / 4, 1e-12);
    EXPECT_NEAR(brackets.segments[1].second.y, -0.1 + 4.2 / 4, 1e-12);
    EXPECT_NEAR(brackets.segments[2].second.z, -0.05 + 2.1 / 4, 1e-12);
    EXPECT_EQ(brackets.color.red, 1.0);
  }
}

// The renderer draws the box gizmo's cube of corners (+-1, +-1, +-1) through the event's world
// matrix; with a turned and moved node those corners must be the node's bounds corners in the
// world, each once transformed.
TEST(ControlView3D, WithDirect3DTheBoundsBoxGizmoCoversTheBoundsInTheWorld) {
  D3DViewRecorder renderer;
  TestView view;
  view.SetD3DView(&renderer);
  Matrix world;
  world.SetRotationZ(30.0);
  world.m[0][3] = 10.0;
  world.m[1][3] = -4.0;
  world.m[2][3] = 2.0;
  // The edges of 2, 4 and 1 differ and the box lies off the origin, so a swapped axis or a
  // forgotten centre would fail. The corners are expected without the margin that the wire box
  // adds.
  const Vector minimum{1, 2, 3, 1}, maximum{3, 6, 4, 1};
  view.AddBoundsBox(minimum, maximum, world, Color{1, 0, 0, 1});
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  const RecordedList<RecordedRenderEvent>& events = renderer.GetCollections()[0]->GetEvents();
  ASSERT_EQ(events.GetCount(), 2);
  const RecordedRenderEvent& box = *events[1];
  ASSERT_EQ(box.kind, D3DRenderEvent::KindGizmo);
  EXPECT_EQ(box.shape, 0);
  // Builds the renderer's own gizmo event from the recorded arguments, so the matrix checked is
  // the one that event works out from them.
  const Matrix drawn =
      D3DRenderEventGizmo(box.shape, box.position, box.direction, box.matrix, box.color, false).GetWorldMatrix();
  for (std::int32_t corner = 0; corner < 8; ++corner) {
    // The three bits of the index choose maximum or minimum per axis: corner 5 has the maximum x,
    // the minimum y and the maximum z.
    const bool x = corner & 1, y = corner & 2, z = corner & 4;
    Vector expected, actual;
    Matrix::TransformVector(expected, world,
                            Vector{x ? maximum.x : minimum.x, y ? maximum.y : minimum.y, z ? maximum.z : minimum.z, 1});
    Matrix::TransformVector(actual, drawn, Vector{x ? 1.0 : -1.0, y ? 1.0 : -1.0, z ? 1.0 : -1.0, 1});
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << corner;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << corner;
    EXPECT_NEAR(actual.z, expected.z, 1e-9) << corner;
  }
}

TEST(ControlView3D, ViewDirectionFollowsTheViewType) {
  struct Case {
    std::int32_t type;
    Vector direction;
  } cases[] = {
      {ControlView3D::kFront, {0, 0, 1, 0}},      {ControlView3D::kTop, {0, -1, 0, 0}},
      {ControlView3D::kSide, {-1, 0, 0, 0}},      {ControlView3D::kOrthoBall, {0.6, 0, 0.8, 0}},
      // Without the node they look through, Camera and Spotlight views are Front views.
      {ControlView3D::kCamera, {0, 0, 1, 0}},     {ControlView3D::kSpotlight, {0, 0, 1, 0}},
      {ControlView3D::kOrbit, {0.6, 0, 0.8, 0}},  {0, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    TestView view;
    view.SetProjection(c.type, Vector{0, 0, 0, 1}, 10.0, 100, 100);
    // Every kind is given this stored direction, but only Ortho-Ball and Orbit answer with it. The
    // others keep their fixed axis.
    view.SetStoredDirection(Vector{0.6, 0, 0.8, 0}, Vector{0, 1, 0, 0});
    const Vector d = view.GetViewDirection();
    EXPECT_EQ(d.x, c.direction.x) << c.type;
    EXPECT_EQ(d.y, c.direction.y) << c.type;
    EXPECT_EQ(d.z, c.direction.z) << c.type;
    EXPECT_EQ(d.w, 0.0) << c.type;
  }
}

// A view 10 high over 100 x 50 pixels: the smaller side counts, a pixel size of 0.1. The
// orbit without a target circles the origin at the distance in its centre's x, 5 here, and
// its projection centre sits one unit further back.
TEST(ControlView3D, ScreenScaleAndWorldSizeByViewType) {
  struct Case {
    std::int32_t type;
    double scale;
  } cases[] = {{ControlView3D::kFront, 20.0}, {ControlView3D::kTop, 20.0},
               {ControlView3D::kSide, 20.0},  {ControlView3D::kOrthoBall, 20.0},
               {ControlView3D::kOrbit, 0.2 * 6.0}, {0, 20.0},
               {ControlView3D::kCamera, 20.0}, {9, 20.0}};
  for (const Case& c : cases) {
    TestView view;
    view.SetProjection(c.type, Vector{5, 0, 0, 1}, 10.0, 100, 50);
    // The point is the orbit's centre, so its distance to the projection centre is 5 + 1 = 6 and
    // the orbit case expects 0.2 x 6 = 1.2.
    const Vector point{0, 0, 0, 1};
    EXPECT_NEAR(view.GetGizmoSizeAt(point), c.scale, 1e-12) << c.type << " (a camera view without its node and an unknown kind read as Front and empty)";
    // Asked a second time, because the first answer must not change what the view says afterwards.
    EXPECT_NEAR(view.GetGizmoSizeAt(point), c.scale, 1e-12) << c.type;
  }
}

TEST(ControlView3D, WorldOffsetOfPixelsAtAPoint) {
  TestView view;
  view.SetProjection(ControlView3D::kSide, Vector{0, 0, 0, 1}, 10.0, 100, 100);
  // Ten world units over 100 pixels make 0.1 per pixel, so 16 pixels to the right are 1.6 along z
  // and 10 pixels down are 1 along -y.
  const Vector right = view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 16.0, 0.0);
  EXPECT_NEAR(right.z, 16 * 0.1, 1e-12) << "screen right is +z in a Side view, which looks along its depth +x";
  // The offset comes back with w = 1, like a point. Adding all four components to another point
  // would give w = 2.
  EXPECT_EQ(right.w, 1.0);
  const Vector down = view.PixelDeltaToWorld(Vector{0, 0, 0, 1}, 0.0, 10.0);
  EXPECT_NEAR(down.y, -1.0, 1e-12) << "screen y grows downwards";
}

}  // namespace
}  // namespace QEL
