/*
 * Checks the arithmetic behind the gizmo tools: scale factors from pixel travel, snapping of
 * turns, moves and scales, the angle around a ring, and the pick of a handle. The snap tests store
 * a mode in the document's values, then call the tool with a remainder or ratio that the caller
 * keeps between steps. The picking tests work on the tool's handle list: DrawGizmo starts it
 * afresh, RegisterHandle appends, and HitTestHandles answers with an id or 0. A handle must
 * therefore be registered after the draw and before the hit test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolFixture.h"

namespace QEL::test {
namespace {

class GizmoMath : public ToolTest {
 protected:
  Tool& Move() { return *document.tools.FindTool(0x4120); }
  void SetSnap(std::int32_t id, std::int32_t mode) { DocumentValues().SetInt32(id, mode); }
};

TEST_F(GizmoMath, ScaleFactorFromPixels) {
  // Opposite travel gives the reciprocal, so 100 pixels out and 100 back end at 1.3 * (1 / 1.3) =
  // 1. The last two rows share 0.1 because the factor has a floor there.
  const struct {
    double pixels, factor;
  } rows[] = {{100, 1.3}, {-100, 1.0 / 1.3}, {0, 1.0}, {-3000, 0.1}, {-4000, 0.1}};
  for (const auto& row : rows) EXPECT_NEAR(Tool::ScaleFactorFromPixels(row.pixels), row.factor, 1e-12) << row.pixels;
}

TEST_F(GizmoMath, RotationSnapsTowardsZeroAndCarriesTheRest) {
  struct Step {
    double angle, out, remainder;
  };
  // Mode 4 steps by 15 degrees: 20 gives 15 and leaves 5, then 12 + 5 = 17 gives 15 and leaves 2.
  // Cutting towards zero turns -20 into -15, where rounding down would give -30. Mode 2 steps by
  // 5, so turns of 2 give nothing until their sum reaches 6. Mode 0 passes the angle through.
  const struct {
    std::int32_t mode;
    std::vector<Step> steps;
  } cases[] = {{4, {{20, 15, 5}, {12, 15, 2}}}, {4, {{-20, -15, -5}}}, {2, {{2, 0, 2}, {2, 0, 4}, {2, 5, 1}}},
               {0, {{7.3, 7.3, 0}}}};
  for (const auto& c : cases) {
    SetSnap(Tool::kRotateSnapId, c.mode);
    double remainder = 0.0;
    for (const Step& step : c.steps) {
      EXPECT_NEAR(Move().SnapRotation(step.angle, remainder), step.out, 1e-9) << c.mode << " " << step.angle;
      EXPECT_NEAR(remainder, step.remainder, 1e-9);
    }
  }
}

TEST_F(GizmoMath, MoveSnapsToTheGridWithTiesToTheLowerMultiple) {
  TestView::Program().grid.spacing = 1.0;
  TestView::Program().grid.subdivisions = 10;
  SetSnap(Tool::kMoveSnapId, 2);
  // Mode 2 snaps to spacing / subdivisions, here 1 / 10 = 0.1. The ties go down: 0.25 gives 0.2,
  // and -0.25 gives -0.3.
  const struct {
    double target, snapped;
  } rows[] = {{0.26, 0.3}, {-0.25, -0.3}, {0.25, 0.2}};
  for (const auto& row : rows) {
    Vector remainder;
    const Vector out = Move().SnapMove(&view, Vector{0, 0, 0, 1}, Vector{row.target, 0.7, 0, 0}, remainder, true,
                                       false, true, nullptr);
    EXPECT_NEAR(out.x, row.snapped, 1e-12) << row.target;
    EXPECT_NEAR(out.y, 0.7, 1e-12) << "an axis whose flag is off keeps its target";
  }
  SetSnap(Tool::kMoveSnapId, 1);
  // Mode 1 snaps base + remainder + 0.3 to the whole spacing. The four steps see 0.3, 0.6, 0.9 and
  // 1.2, which round to 0, 1, 1 and 1; the result is the change from the base, hence 0, 1, 0, 0.
  // The remainder is what rounding took away, such as 0.6 - 1 = -0.4.
  const double outs[] = {0, 1, 0, 0}, remainders[] = {0.3, -0.4, -0.1, 0.2};
  Vector base{0, 0, 0, 1}, remainder;
  for (int i = 0; i < 4; ++i) {
    const Vector out = Move().SnapMove(&view, base, Vector{0.3, 0, 0, 0}, remainder, true, true, true, nullptr);
    EXPECT_NEAR(out.x, outs[i], 1e-9) << i;
    EXPECT_NEAR(remainder.x, remainders[i], 1e-9) << i;
    base.x += out.x;
  }
}

TEST_F(GizmoMath, ScaleSnapsTheRunningFactorAndNeverReturnsZero) {
  SetSnap(Tool::kScaleSnapId, 1);
  DocumentValues().SetFloat64(Tool::kDragScaleId, 1.0);
  double ratio = 1.0;
  // The running scale is what snaps, here to hundredths: 1.3 * 1.004 = 1.3052 goes to 1.31, so the
  // step is 1.31 / 1.3. The ratio carries 1.3052 / 1.31 on, and the third step reaches only
  // 1.3104, which is still 1.31.
  const double factors[] = {1.3, 1.004, 1.004}, outs[] = {1.3, 1.31 / 1.3, 1.0};
  for (int i = 0; i < 3; ++i) {
    const double out = Move().SnapScale(factors[i], ratio);
    EXPECT_NEAR(out, outs[i], 1e-9) << i;
    // SnapScale reads the running scale but leaves storing it to the caller.
    DocumentValues().SetFloat64(Tool::kDragScaleId, DocumentValues().GetFloat64(Tool::kDragScaleId) * out);
  }
  EXPECT_NEAR(DocumentValues().GetFloat64(Tool::kDragScaleId), 1.31, 1e-9);

  SetSnap(Tool::kScaleSnapId, 3);
  DocumentValues().SetFloat64(Tool::kDragScaleId, 0.1);
  ratio = 1.0;
  // The scale stays at 0.1 instead of going to 0.05, and the ratio holds the 0.5 not yet applied.
  // A factor of zero could not be undone by any later one.
  EXPECT_NEAR(Move().SnapScale(0.5, ratio), 1.0, 1e-12);
  EXPECT_NEAR(ratio, 0.5, 1e-12);
  DocumentValues().SetFloat64(Tool::kDragScaleId, 1e-8);
  EXPECT_EQ(Move().SnapScale(0.5, ratio), 1.0);
}

TEST_F(GizmoMath, StoredSnapModesOutsideTheirRangesGiveFiniteSteps) {
  for (std::int32_t mode : {7, -1}) {
    SetSnap(Tool::kRotateSnapId, mode);
    SetSnap(Tool::kScaleSnapId, mode);
    SetSnap(Tool::kMoveSnapId, mode);
    double remainder = 0.0, ratio = 1.0;
    EXPECT_EQ(Move().SnapRotation(12.5, remainder), 12.5);
    EXPECT_EQ(Move().SnapScale(1.2, ratio), 1.2);
    Vector carried;
    EXPECT_EQ(Move().SnapMove(&view, Vector{0, 0, 0, 1}, Vector{0.3, 0, 0, 0}, carried, true, true, true, nullptr).x,
              0.3);
  }
  // Mode 2 divides the spacing by the subdivisions, and 0 / 0 would put a NaN into the position.
  TestView::Program().grid.spacing = 0.0;
  TestView::Program().grid.subdivisions = 0;
  SetSnap(Tool::kMoveSnapId, 2);
  Vector carried;
  const Vector out = Move().SnapMove(&view, Vector{0, 0, 0, 1}, Vector{0.3, 0.2, 0.1, 0}, carried, true, true, true,
                                     nullptr);
  EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z));
}

TEST_F(GizmoMath, AngleAroundTheGizmoCentre) {
  Node* cube = AddCube(Vector{0, 0, 0, 1});
  Select({cube});
  Move().DrawGizmo(&view);
  Vector c;
  Move().GetGizmoCenter(c, &view);
  ToolRingState& ring = document.tools.GetRingState();
  ring.ringAxisU = Vector{1, 0, 0, 0};
  ring.ringAxisV = Vector{0, 1, 0, 0};
  // Angles run from U towards V. The direction of U itself reads as 360, not 0, and so does the
  // centre, which has no direction.
  const struct {
    Vector offset;
    double angle;
  } rows[] = {{{0, 0, 0, 0}, 360}, {{1, 0, 0, 0}, 360}, {{0, 1, 0, 0}, 90}, {{-1, 0, 0, 0}, 180}, {{0, -1, 0, 0}, 270}};
  for (const auto& row : rows) {
    const Vector at{c.x + row.offset.x, c.y + row.offset.y, c.z, 1};
    EXPECT_NEAR(Move().AngleAroundGizmo(&view, at), row.angle, 0.3) << row.angle;
  }
}

TEST_F(GizmoMath, HandlesHitWithinTheirTolerances) {
  Tool& tool = Move();
  // The base tolerance in world units: a point is hit within 2 * t, a segment within 1 * t. The
  // cursor offsets below are rounded to whole pixels.
  const double t = view.GetPickPixelSize() * 1.5 * TestView::Program().pickRadius;
  const Vector centre = view.PixelToWorld(100, 100);
  const double perPixel = std::fabs(view.PixelToWorld(100, 110).y - centre.y) / 10.0;
  auto hits = [&](const GizmoHandle& handle, double distance) {
    // With nothing selected the draw leaves the list empty, so only the handle under test can
    // answer.
    tool.DrawGizmo(&view);
    tool.RegisterHandle(handle);
    const double pixels = distance / perPixel;
    return tool.HitTestHandles(&view, PointInt{100, 100 - static_cast<std::int32_t>(std::lround(pixels))}) != 0;
  };
  GizmoHandle point;
  point.id = 5;
  point.p0 = centre;
  point.testP0 = true;
  EXPECT_TRUE(hits(point, 1.9 * t));
  EXPECT_FALSE(hits(point, 2.1 * t));
  GizmoHandle segment;
  segment.id = 6;
  segment.p0 = Vector{centre.x - 1, centre.y, centre.z, 1};
  segment.p1 = Vector{centre.x + 1, centre.y, centre.z, 1};
  segment.testSegment = true;
  EXPECT_TRUE(hits(segment, 0.9 * t));
  EXPECT_FALSE(hits(segment, 1.1 * t));

  // A nearer axis of lower priority loses to the centre box registered before it.
  tool.DrawGizmo(&view);
  GizmoHandle box = point;
  box.id = 7;
  box.priority = 2;
  box.p0 = Vector{centre.x, centre.y + 0.5 * t, centre.z, 1};
  tool.RegisterHandle(box);
  GizmoHandle axis = segment;
  axis.id = 1;
  axis.priority = 1;
  tool.RegisterHandle(axis);
  EXPECT_EQ(tool.HitTestHandles(&view, PointInt{100, 100}), 7);
}

// The handles' own tests, each asked of the view as the pick radius and ties decide.
std::int32_t HandleUnderPixelByViewTests(const Tool& tool, ControlView3D& view, const PointInt& pixel) {
  PickRequest request;
  request.point = view.PixelToWorld(pixel.x, pixel.y);
  request.pixel[0] = pixel.x;
  request.pixel[1] = pixel.y;
  request.radius = view.GetPickPixelSize() * 1.5 * TestView::Program().pickRadius;
  const Vector v = view.GetViewDirection();
  std::int32_t bestId = 0, bestPriority = 0;
  double bestDistance = 1e14;
  auto consider = [&](const GizmoHandle& handle, bool hit) {
    // The view has just written the hit's distance into the request. A later handle wins only if
    // it is strictly nearer and of no lower priority, so ties keep the earlier one and the order
    // of the list matters.
    if (hit && request.distance < bestDistance && handle.priority >= bestPriority) {
      bestId = handle.id;
      bestPriority = handle.priority;
      bestDistance = request.distance;
    }
  };
  for (std::int32_t i = 0; i < tool.GetHandleCount(); ++i) {
    const GizmoHandle& h = tool.GetHandle(i);
    // A positive dot product means the handle faces along the view direction, away from the
    // viewer.
    if (h.testFacing && v.x * h.facing.x + v.y * h.facing.y + v.z * h.facing.z > 0.0) continue;
    if (h.testP0) consider(h, view.HitTestPoint(request, h.p0, 2.0));
    if (h.testP1) consider(h, view.HitTestPoint(request, h.p1, 2.0));
    if (h.testSegment) consider(h, view.HitTestSegment(request, h.p0, h.p1, 1.0));
    if (h.testTriangle) consider(h, view.HitTestTriangle(request, h.p0, h.p1, h.p2, 1.0));
  }
  return bestId;
}

TEST_F(GizmoMath, TheHandleHitTestAnswersAsTheViewsTestsOfEveryHandle) {
  Node* cube = AddCube(Vector{0.5, -0.5, 0.25, 1});
  Select({cube});
  const struct {
    std::int32_t kind;
    Vector centre, direction;
    double extent;
  } views[] = {{ControlView3D::kFront, {0, 0, 0, 1}, {0, 0, 1, 0}, 10.0},
               {ControlView3D::kTop, {0, 0, 0, 1}, {0, 0, 1, 0}, 10.0},
               {ControlView3D::kSide, {0, 0, 0, 1}, {0, 0, 1, 0}, 10.0},
               {ControlView3D::kOrthoBall, {0, 0, 0, 1}, {1, -2, 3, 0}, 10.0},
               {ControlView3D::kOrbit, {12, 0, 0, 1}, {-1, -1, 2, 0}, 10.0}};
  const std::int32_t toolIds[] = {0x4120, 0x4130, 0x4140};
  for (const auto& shown : views) {
    view.SetProjection(shown.kind, shown.centre, shown.extent, 200, 200);
    view.SetStoredDirection(shown.direction, Vector{0, 1, 0, 0});
    for (const std::int32_t id : toolIds) {
      Tool& tool = *document.tools.FindTool(id);
      document.tools.SetCurrentTool(&tool, false);
      tool.DrawGizmo(&view);
      // Ends and segments of one handle, a point on a segment's end and a triangle meet the
      // gizmo's own handles in the ties.
      GizmoHandle mixed;
      mixed.id = 90;
      mixed.priority = 1;
      mixed.p0 = view.PixelToWorld(100, 100);
      mixed.p1 = view.PixelToWorld(160, 70);
      mixed.p2 = view.PixelToWorld(130, 140);
      mixed.testP0 = mixed.testP1 = mixed.testSegment = true;
      tool.RegisterHandle(mixed);
      GizmoHandle triangle = mixed;
      triangle.id = 91;
      triangle.testP0 = triangle.testP1 = triangle.testSegment = false;
      triangle.testTriangle = true;
      tool.RegisterHandle(triangle);
      std::int32_t hits = 0;
      for (std::int32_t y = 0; y < 200; y += 6) {
        for (std::int32_t x = 0; x < 200; x += 6) {
          const std::int32_t expected = HandleUnderPixelByViewTests(tool, view, PointInt{x, y});
          ASSERT_EQ(tool.HitTestHandles(&view, PointInt{x, y}), expected)
              << "view " << shown.kind << " tool " << id << " at " << x << ", " << y;
          // Counts pixels that find the gizmo's own handles, whose ids lie below 90. Without this,
          // two searches of an empty gizmo would agree and prove nothing.
          hits += expected != 0 && expected < 90 ? 1 : 0;
        }
      }
      EXPECT_GT(hits, 5) << "the gizmo of " << id << " is in view " << shown.kind;
    }
  }
}

TEST_F(GizmoMath, AnEdgeOnRingRegistersOnlyTheHalfFacingTheViewer) {
  Tool& tool = Move();
  tool.DrawGizmo(&view);
  tool.AddRingX(&view, 1, Color{1, 0, 0, 1}, Matrix::Identity(), Vector{0, 0, 0, 1}, 1.0, false);
  const std::int32_t count = tool.GetHandleCount();
  // Seen edge-on, the near and far halves cover the same pixels, so the far one must not take the
  // pick. Half of the 64 segments is 32, and up to two may fall out where the ring turns away.
  EXPECT_GE(count, 30);
  EXPECT_LE(count, 32);
  for (std::int32_t i = 0; i < count; ++i) {
    EXPECT_LE(tool.GetHandle(i).p0.z, 1e-9);
    EXPECT_LE(tool.GetHandle(i).p1.z, 1e-9);
  }
  tool.DrawGizmo(&view);
  tool.AddRingX(&view, 1, Color{1, 0, 0, 1}, Matrix::Identity(), Vector{0, 0, 0, 1}, 1.0, true);
  EXPECT_EQ(tool.GetHandleCount(), 64);
}

TEST_F(GizmoMath, TheHandleListDropsWhatDoesNotFit) {
  Tool& tool = Move();
  tool.DrawGizmo(&view);
  GizmoHandle handle;
  handle.id = 1;
  // Equal handles are not merged, so each takes a slot until the list is full.
  for (std::int32_t i = 0; i < Tool::kMaxHandles; ++i) ASSERT_TRUE(tool.RegisterHandle(handle));
  EXPECT_FALSE(tool.RegisterHandle(handle));
  EXPECT_EQ(tool.GetHandleCount(), Tool::kMaxHandles);
}

}  // namespace
}  // namespace QEL::test
