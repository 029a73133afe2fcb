/*
 * Drives the rotate and scale tools through simulated mouse input and typed panel values, then
 * checks the resulting node matrices, scales, vertex positions and running totals. Each object
 * test gets one selected cube with snapping off; the element tests work on a mesh with one fully
 * and one half weighted vertex. Mouse tests paint first, turn a world point near the gizmo into a
 * pixel and press there. Values that exist only during a drag are read before the button is
 * released. Typed values are written to the tool's attributes and take effect through
 * OnAttributesChanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolFixture.h"

namespace QEL::test {
namespace {

constexpr double kPi = 3.141592653589793;

class ToolRotateTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    rotate = Use<ToolRotate>(0x4130);
    cube = AddCube(Vector{0, 0, 0, 1});
    Select({cube});
    DocumentValues().SetInt32(Tool::kRotateSnapId, 0);
  }
  // Pixels on the ring of the frame's radius around the gizmo centre, at degrees in the
  // screen's own sense (0 right, 90 up).
  PointInt OnRing(double degrees, double scale = 1.0) {
    // The centre is read from the document at each call, so a test should paint before it asks for
    // a point. With scale 1 the point lies on the ring itself.
    const Vector c = DocumentValues().GetVector(0x1550);
    const double r = view.GetGizmoSizeAt(c) * scale;
    return PixelOf(Vector{c.x + r * std::cos(degrees * kPi / 180), c.y + r * std::sin(degrees * kPi / 180), c.z, 1});
  }
  // A drag around the ring from one angle to another in steps, without a paint after the
  // press.
  void TurnAlongRing(double from, double to, double step) {
    Paint();
    const PointInt start = OnRing(from);
    view.OnMouseMove(0, start);
    view.OnMouseLButtonDown(0, start);
    // The 1e-9 slack keeps the end angle when repeated addition drifts past it: 135 to 225 by 10
    // gives nine moves, 145 up to 225. The step must be non-zero and lead from the first angle
    // towards the second. The button stays down afterwards, so the caller reads the live values
    // and then releases.
    for (double a = from + step; step > 0 ? a <= to + 1e-9 : a >= to - 1e-9; a += step) {
      view.OnMouseMove(0, OnRing(a));
    }
  }
  Vector XAxisOfCube() { return ToolMath::Column(cube->GetWorldRotationMatrix(), 0); }

  ToolRotate* rotate = nullptr;
  Node* cube = nullptr;
};

TEST_F(ToolRotateTest, DraggingTheZRingAQuarterTurnTurnsTheCubeAboutZ) {
  TurnAlongRing(135, 225, 10);
  DataContainer& values = *rotate->GetLevel2Attributes();
  // The pointer goes from 135 to 225 degrees, so the total is 90 and the cube's X axis ends up on
  // Y. Starting at 135 keeps the press away from the top of the ring, where the X ring crosses it.
  EXPECT_NEAR(values.GetFloat64(ToolRotate::kAngleZId), 90.0, 1e-6);
  const Vector x = XAxisOfCube();
  EXPECT_NEAR(x.x, 0.0, 1e-6);
  EXPECT_NEAR(x.y, 1.0, 1e-6);
  view.OnMouseLButtonUp(0, OnRing(225));
  // Releasing clears the drag's own total and the label, while the angle shown in the panel stays.
  EXPECT_EQ(values.GetFloat64(Tool::kTotalId), 0.0);
  EXPECT_TRUE(view.valueLabel.IsEmpty());
  EXPECT_NEAR(values.GetFloat64(ToolRotate::kAngleZId), 90.0, 1e-6) << "the totals outlive the drag";
}

TEST_F(ToolRotateTest, SnappedStepsAreWholeStepsAndCarryTheRest) {
  DocumentValues().SetInt32(Tool::kRotateSnapId, 4);
  TurnAlongRing(135, 225, 10);
  DataContainer& values = *rotate->GetLevel2Attributes();
  // The pointer moves 10 degrees at a time but the snap step is 15, so single moves do not fill a
  // step. What has not been applied yet waits in the live value, and the two together must equal
  // the 90 degrees travelled. A total just below a multiple of 15 would leave a remainder near 15
  // and fail.
  const double applied = values.GetFloat64(Tool::kTotalId);
  EXPECT_NEAR(std::fmod(applied, 15.0), 0.0, 1e-9);
  EXPECT_NEAR(applied + values.GetFloat64(Tool::kLiveValueId), 90.0, 1e-9);
  view.OnMouseLButtonUp(0, OnRing(225));
}

TEST_F(ToolRotateTest, ADragRightAfterAnotherUsesItsOwnRingPlane) {
  // The X ring first records its plane; the Z ring's drag that follows has no paint between
  // its press and its moves.
  Paint();
  Drag(OnRing(90, 1.0), {{0, 10}});
  // Takes back the turn about X, so the Z drag starts again from the unturned cube.
  History().Undo();
  TurnAlongRing(135, 225, 10);
  EXPECT_NEAR(rotate->GetLevel2Attributes()->GetFloat64(ToolRotate::kAngleZId), 90.0, 1e-6);
  view.OnMouseLButtonUp(0, OnRing(225));
}

TEST_F(ToolRotateTest, TheEdgeOnXRingTurnsByThePointersSteps) {
  Paint();
  const Vector c = DocumentValues().GetVector(0x1550);
  // Half the radius straight above the centre lies on the X ring, which is seen as a vertical line
  // in this view, and well inside the Z ring.
  const PointInt at = PixelOf(Vector{c.x, c.y + 0.5 * view.GetGizmoSizeAt(c), c.z, 1});
  Drag(at, {{10, -10}});
  // An edge-on ring offers no usable angle around its centre, so the pointer's movement is used
  // instead: the step of 10 right and 10 up gives 10 degrees. An unchanged m[0][0] shows that the
  // axis was X.
  EXPECT_FALSE(rotate->IsRingHit());
  EXPECT_NEAR(rotate->GetLevel2Attributes()->GetFloat64(ToolRotate::kAngleXId), 10.0, 1e-9);
  const Matrix m = cube->GetWorldRotationMatrix();
  EXPECT_NEAR(m.m[0][0], 1.0, 1e-9);
  EXPECT_NEAR(m.m[1][1], std::cos(10 * kPi / 180), 1e-9);
}

TEST_F(ToolRotateTest, TypedAnglesTurnOnceAboutTheCombinedDirection) {
  rotate->GetLevel2Attributes()->SetFloat64(ToolRotate::kAngleXId, 30.0);
  rotate->GetLevel2Attributes()->SetFloat64(ToolRotate::kAngleYId, 40.0);
  // Both angles are stored before the single notification, so they act as one turn. Its axis is
  // (30, 40, 0) divided by its length 50, which is (0.6, 0.8, 0), and its angle is 50 degrees. A
  // vector along that axis must stay put, and the trace of a rotation is 1 + 2 cos(angle).
  rotate->OnAttributesChanged(ToolRotate::kAngleYId);
  const Matrix m = cube->GetWorldRotationMatrix();
  const Vector fixed = ToolMath::Transform(m, Vector{0.6, 0.8, 0, 0});
  EXPECT_NEAR(fixed.x, 0.6, 1e-9);
  EXPECT_NEAR(fixed.y, 0.8, 1e-9);
  EXPECT_NEAR(fixed.z, 0.0, 1e-9);
  EXPECT_NEAR(m.m[0][0] + m.m[1][1] + m.m[2][2], 1 + 2 * std::cos(50 * kPi / 180), 1e-9);
}

TEST_F(ToolRotateTest, AMiddleDragMostlySidewaysTurnsAboutTheViewsVerticalAxis) {
  Drag(PixelOf(Vector{3, 3, 0, 1}), {{10, 1}, {10, 1}}, true);
  // Turning about the vertical axis keeps the cube's Y axis and moves its X axis off X.
  const Matrix m = cube->GetWorldRotationMatrix();
  EXPECT_NEAR(m.m[1][1], 1.0, 1e-9);
  // Only the fact of a turn is checked here, not its size.
  EXPECT_LT(m.m[0][0], 1.0 - 1e-6);
}

class ToolScaleTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    scale = Use<ToolScale>(0x4140);
    cube = AddCube(Vector{0, 0, 0, 1});
    Select({cube});
    DocumentValues().SetInt32(Tool::kScaleSnapId, 0);
  }
  Vector ScaleOf(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kScaleId); }
  // Paints before reading the centre, so the pixel fits the cube as the test has just left it.
  PointInt OnCentre() {
    Paint();
    return PixelOf(DocumentValues().GetVector(0x1550));
  }
  // Stands in for an entry in the panel: the value is stored first, because the tool reads it when
  // it is told of the change.
  void Type(std::int32_t id, double value) {
    scale->GetLevel3Attributes()->SetFloat64(id, value);
    scale->OnAttributesChanged(id);
  }

  ToolScale* scale = nullptr;
  Node* cube = nullptr;
};

TEST_F(ToolScaleTest, TheCentreBoxScalesUniformlyByThePointersStep) {
  const struct {
    PointInt step;
    // Each pixel counts 0.003, so 100 pixels to the right or up give 1 + 0.3 = 1.3. The same
    // distance to the left gives the reciprocal, about 0.769, so equal steps there and back cancel
    // out.
    double factor;
  } rows[] = {{{100, 0}, 1.3}, {{-100, 0}, 1 / 1.3}, {{0, -100}, 1.3}};
  for (const auto& row : rows) {
    // The rows share one cube, so its scale is put back to 1 first. The change flags and the
    // update make the directly written value take effect before the next paint.
    cube->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{1, 1, 1, 0});
    cube->SetChangeFlags(0xFFFF);
    Update();
    const PointInt at = OnCentre();
    view.OnMouseMove(0, at);
    view.OnMouseLButtonDown(0, at);
    view.OnMouseMove(0, PointInt{at.x + row.step.x, at.y + row.step.y});
    EXPECT_NEAR(ScaleOf(cube).x, row.factor, 1e-9);
    EXPECT_NEAR(ScaleOf(cube).y, row.factor, 1e-9);
    EXPECT_NEAR(ScaleOf(cube).z, row.factor, 1e-9);
    if (row.factor > 1) {
      // The label is filled while the gizmo is drawn, so it has to be drawn once before the
      // release.
      scale->DrawGizmo(&view);
      EXPECT_EQ(view.valueLabel, String(u"130.00 %"));
    }
    view.OnMouseLButtonUp(0, PointInt{at.x + row.step.x, at.y + row.step.y});
  }
}

TEST_F(ToolScaleTest, ADragWithoutAHandleIsUniformAndLeavesTheRunningFactor) {
  // A cube large enough to be pressed on clear of every handle.
  cube->GetXFormAttributes()->SetVector(Node::kScaleId, Vector{4, 4, 4, 0});
  cube->SetChangeFlags(0xFFFF);
  Update();
  // At scale 4 the cube reaches from 0 to 4 on each axis, so this point is inside it but far from
  // the gizmo at its origin.
  const PointInt away = PixelOf(Vector{3.5, 3.5, 2, 1});
  Paint();
  view.OnMouseMove(0, away);
  view.OnMouseLButtonDown(0, away);
  view.OnMouseMove(0, PointInt{away.x + 100, away.y});
  EXPECT_NEAR(ScaleOf(cube).x, 4 * 1.3, 1e-9);
  EXPECT_NEAR(ScaleOf(cube).y, 4 * 1.3, 1e-9);
  // The cube grows from 4 to 5.2, yet the running factor stays 1, and the label, which shows that
  // factor, stays at 100 %.
  EXPECT_EQ(DocumentValues().GetFloat64(Tool::kDragScaleId), 1.0);
  scale->DrawGizmo(&view);
  EXPECT_EQ(view.valueLabel, String(u"100.00 %"));
  view.OnMouseLButtonUp(0, PointInt{away.x + 100, away.y});
}

TEST_F(ToolScaleTest, TypedFactorsScaleByTheRatioToTheTotal) {
  Type(ToolScale::kFactorXId, 2.0);
  EXPECT_NEAR(ScaleOf(cube).x, 2.0, 1e-9);
  // The field holds a total, so going from 2 to 3 applies 3 / 2 = 1.5 to a scale of 2 and gives 3.
  // Multiplying by the typed value itself would give 6.
  Type(ToolScale::kFactorXId, 3.0);
  EXPECT_NEAR(ScaleOf(cube).x, 3.0, 1e-9);
  Type(ToolScale::kFactorXId, 0.0);
  EXPECT_NEAR(ScaleOf(cube).x, 1.0, 1e-9) << "0 is taken as 1";
  // The replacement for 0 is also written back to the field, so the next ratio has a total of 1 to
  // divide by.
  EXPECT_EQ(scale->GetLevel3Attributes()->GetFloat64(ToolScale::kFactorXId), 1.0);
  EXPECT_NEAR(ScaleOf(cube).y, 1.0, 1e-9);
}

TEST_F(ToolScaleTest, TheRootAndChildrenOfSelectedNodesAreNotScaled) {
  Node* group = AddGroup(Vector{0, 0, 0, 1});
  Node* child = AddCube(Vector{1, 0, 0, 1}, group);
  Select({group, child, root});
  Type(ToolScale::kFactorXId, 2.0);
  EXPECT_NEAR(ScaleOf(group).x, 2.0, 1e-9);
  // The child already grows with its selected parent; scaling it as well would make it four times
  // as large in the world.
  EXPECT_NEAR(ScaleOf(child).x, 1.0, 1e-9);
  EXPECT_NEAR(ScaleOf(root).x, 1.0, 1e-9);
}

TEST_F(ToolScaleTest, ObjectsScaleInTheirOwnFrameOnly) {
  ControlCombo combo(nullptr);
  scale->FillListControl(&combo);
  ASSERT_EQ(combo.GetItemCount(), 1);
  EXPECT_EQ(combo.GetItem(0)->value, Tool::kLocal);
  EXPECT_EQ(scale->GetCoordinateSystem(), Tool::kLocal);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

class SoftElementTest : public EditedMeshTest {
 protected:
  void SetUp() override {
    EditedMeshTest::SetUp();
    ASSERT_NE(mesh, nullptr);
    // Vertex 4 follows a tool fully and vertex 0 by half. The centre is recomputed afterwards
    // because the tests pivot on it.
    Weigh({{4, 1.0f}, {0, 0.5f}});
    node->UpdateSelectionCenter();
  }
};

TEST_F(SoftElementTest, AHalfWeightVertexTurnsHalfTheAngle) {
  auto* rotate = Use<ToolRotate>(0x4130);
  const Vector c = node->GetSelectionCenter(true);
  ASSERT_NEAR(c.x, 1.0, 1e-9);
  rotate->GetLevel2Attributes()->SetFloat64(ToolRotate::kAngleZId, 90.0);
  rotate->OnAttributesChanged(ToolRotate::kAngleZId);
  EXPECT_NEAR(Position(4).x, 1.0, 1e-9);
  EXPECT_NEAR(Position(4).y, 1.0, 1e-9);
  EXPECT_NEAR(Position(0).x, 1.0, 1e-9);
  // The centre is vertex 4 at (1, 1), so that vertex stays. Vertex 0 lies at (-1, -1) from it and
  // turns 45 of the 90 degrees to (0, -sqrt 2), which keeps its distance; blending the two end
  // positions would shorten it.
  EXPECT_NEAR(Position(0).y, 1.0 - std::sqrt(2.0), 1e-9);
}

TEST_F(SoftElementTest, AHalfWeightVertexScalesByHalfTheStep) {
  auto* scale = Use<ToolScale>(0x4140);
  scale->GetLevel3Attributes()->SetFloat64(ToolScale::kFactorXId, 2.0);
  scale->OnAttributesChanged(ToolScale::kFactorXId);
  // Half of the step from 1 to 2 is a factor of 1.5, so the offset of -1 from the centre becomes
  // -1.5. Y is untouched because only the X factor was typed.
  EXPECT_NEAR(Position(0).x, 1.0 - 1.5, 1e-9);
  EXPECT_NEAR(Position(0).y, 0.0, 1e-9);
}

TEST_F(SoftElementTest, AStepAlongTheXAxisScalesByItsPixels) {
  auto* scale = Use<ToolScale>(0x4140);
  // In the world frame the X handle runs along world X, which is where the press point below is
  // placed.
  scale->GetAttributes()->SetInt32(Tool::kCoordinateSystemId, Tool::kWorld);
  Paint();
  Vector c;
  scale->GetGizmoCenter(c, &view);
  const PointInt at = PixelOf(Vector{c.x + 0.8 * view.GetGizmoSizeAt(c), c.y, c.z, 1});
  view.OnMouseMove(0, at);
  view.OnMouseLButtonDown(0, at);
  view.OnMouseMove(0, PointInt{at.x + 10, at.y});
  // Ten pixels at 0.003 each give 1.03, on X alone. The totals are read before the release.
  EXPECT_NEAR(scale->GetTotals().x, 1.03, 1e-9);
  EXPECT_NEAR(scale->GetTotals().y, 1.0, 1e-12);
  view.OnMouseLButtonUp(0, PointInt{at.x + 10, at.y});
}

}  // namespace
}  // namespace QEL::test
