/*
 * Checks how the move, scale and rotate tools act on a curve through the ToolCurveEditing
 * interface, using a small curve that does the point arithmetic itself. The fixture adds the curve
 * to the document, selects it and turns on curve point mode. The tests then type attribute values
 * or drag, and read the results from the curve's public fields, its counters and its list of
 * update flags. The weights 0, 1 and 0.5 show an unmoved point, a full step and a partial one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ToolFixture.h"

namespace QEL::test {
namespace {

// An editable curve of three points as the tools see it: positions with weights, one
// selected point whose in-tangent handle may be selected, and a log of the updates asked.
class ThreePointCurve : public Node, public ToolCurveEditing {
 public:
  static constexpr std::int32_t kClassId = 0x171F;
  static BaseClass* Make() { return new ThreePointCurve; }
  String GetClassName() const override { return u"ThreePointCurve"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool HasSelectedComponents() override { return true; }

  Vector GetSelectionReference() const override { return reference; }
  void SetSelectionReference(const Vector& point) override { reference = point; }
  Vector GetSelectionDirection() const override { return Vector{0, 1, 0, 0}; }
  bool HasCurvePoints() const override { return true; }
  bool GetSingleSelectedPoint(Vector& position) const override {
    // Point 1 counts as the selected one: its weight is 1 and the reference starts on it.
    position = points[1];
    return true;
  }
  bool MoveSelectedTangents(const Vector& step) override {
    // False tells the tool that no handle took the step, so the weighted points move instead.
    if (!inTangentSelected) return false;
    inTangent = Vector{inTangent.x + step.x, inTangent.y + step.y, inTangent.z + step.z, inTangent.w};
    return true;
  }
  void MoveWeightedPoints(const Vector& step) override {
    for (int i = 0; i < 3; ++i) {
      // The step is scaled per point: a step of 2 in y moves the three points by 0, 2 and 1.
      // Writing w as 1 keeps the results positions.
      points[i] = Vector{points[i].x + step.x * weights[i], points[i].y + step.y * weights[i],
                         points[i].z + step.z * weights[i], 1};
    }
  }
  void TransformWeightedPoints(WeightMatrix matrixOfWeight, const void* context) override {
    for (int i = 0; i < 3; ++i) {
      // The callback gives a matrix for one weight, so a half weight gets half the angle and not a
      // blend of the old and the fully turned position. Weight 0 is skipped, which keeps that
      // point's coordinates exact.
      if (weights[i] > 0) points[i] = ToolMath::Transform(matrixOfWeight(weights[i], context), points[i]);
    }
  }
  void UpdateWeightedTangents() override { ++tangentUpdates; }
  void ClearPointSelection() override { ++cleared; }
  void UpdateAfterEdit(std::int32_t flags) override { updates.push_back(flags); }

  Vector points[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
  double weights[3] = {0, 1, 0.5};
  Vector reference{1, 0, 0, 1};
  Vector inTangent{0, 1, 0, 1};
  bool inTangentSelected = false;
  std::int32_t tangentUpdates = 0;
  std::int32_t cleared = 0;
  std::vector<std::int32_t> updates;
};

class ToolCurveTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    static bool registered = false;
    // The registry is shared by the tests of a process, so the class is registered once, before
    // the first Add by its id.
    if (!registered) {
      registered = true;
      RegisterClass(u"ThreePointCurve", u"Curve", ThreePointCurve::kClassId, -1, ThreePointCurve::Make, nullptr);
    }
    curve = dynamic_cast<ThreePointCurve*>(document.Add(ThreePointCurve::kClassId));
    Node::AddChild(root, curve, nullptr);
    curve->SetChangeFlags(0xFFFF);
    Update();
    Select({curve});
    DocumentValues().SetInt32(Tool::kEditModeId, Tool::kEditCurvePoints);
  }
  ThreePointCurve* curve = nullptr;
};

TEST_F(ToolCurveTest, PointsMoveByWeightAndASelectedTangentHandleAloneTakesTheStep) {
  auto* move = Use<ToolMove>(0x4120);
  Vector c;
  move->GetGizmoCenter(c, &view);
  EXPECT_NEAR(c.x, 1.0, 1e-12) << "the gizmo sits on the curve's reference point";
  move->GetLevel2Attributes()->SetFloat64(ToolMove::kOffsetYId, 2.0);
  move->OnAttributesChanged(ToolMove::kOffsetYId);
  EXPECT_NEAR(curve->points[1].y, 2.0, 1e-12);
  EXPECT_NEAR(curve->points[2].y, 1.0, 1e-12);
  EXPECT_EQ(curve->points[0].y, 0.0);
  // The reference takes the full step, like a point of weight 1, and so stays on the selected
  // point.
  EXPECT_NEAR(curve->reference.y, 2.0, 1e-12);
  EXPECT_EQ(curve->updates.back(), 2);

  curve->inTangentSelected = true;
  const Vector before = curve->points[1];
  Paint();
  Drag(PixelOf(Vector{1, 2, 0, 1}), {{10, 0}}, true);
  EXPECT_EQ(curve->points[1].x, before.x) << "the point stays";
  EXPECT_GT(curve->inTangent.x, 0.0);
  EXPECT_NEAR(move->GetTotalOffset().y, 2.0, 1e-12) << "a tangent step adds nothing to the total";
  // The counter runs from the start of the test, so 1 also shows that the typed offset left the
  // selection alone.
  EXPECT_EQ(curve->cleared, 1) << "the end of a drag clears the point selection";
  EXPECT_EQ(curve->updates.back(), 8);
}

TEST_F(ToolCurveTest, RotateAndScaleMapTheWeightedPointsAboutTheReference) {
  auto* scale = Use<ToolScale>(0x4140);
  scale->GetLevel3Attributes()->SetFloat64(ToolScale::kFactorXId, 3.0);
  scale->OnAttributesChanged(ToolScale::kFactorXId);
  // The weight acts on the change of the factor: 1 + 0.5 * (3 - 1) = 2. The distance 1 from the
  // reference at x = 1 becomes 2, and the point lands at x = 3.
  EXPECT_NEAR(curve->points[2].x, 1.0 + 1.0 * (0.5 * 2 + 1), 1e-9) << "weight 0.5 under a factor 3 scales by 2";
  EXPECT_EQ(curve->points[0].x, 0.0);
  auto* rotate = Use<ToolRotate>(0x4130);
  rotate->GetLevel2Attributes()->SetFloat64(ToolRotate::kAngleZId, 180.0);
  rotate->OnAttributesChanged(ToolRotate::kAngleZId);
  // The turn starts from the scaled point (3, 0). Weight 0.5 takes 90 of the 180 degrees, which
  // maps the offset (2, 0) to (0, 2) and the point to (1, 2).
  EXPECT_NEAR(curve->points[2].x, 1.0, 1e-9);
  EXPECT_NEAR(curve->points[2].y, 2.0, 1e-9) << "half of a half turn about the reference";
  EXPECT_GE(curve->tangentUpdates, 2);
}

}  // namespace
}  // namespace QEL::test
