/*
 * Checks how a direction constraint shows itself in a 3D view: one straight line from its owner to
 * its target, the colour of that line, and a point pick against it. The fixture links a fixed
 * owner and target and evaluates the document once, so drawing and picking start from settled
 * positions. Draw leaves batches in the view and Pick leaves hits in the result, and the tests
 * judge by those, since the calls return false even when they drew or hit something.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ConstraintTestFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

class DirectionDrawTest : public ConstraintTest {
 protected:
  void SetUp() override {
    ConstraintTest::SetUp();
    view.SetSchemeColor(0x2320, 0x00FF00);
    // The low byte is red: 0x3399FF is read back below as red 0xFF, green 0x99 and blue 0x33. This
    // entry colours the line when selected, 0x2320 otherwise.
    view.SetSchemeColor(0x2500, 0x3399FF);
    owner = NodeAt(-2, 1, 0);
    target = NodeAt(3, 1, 0);
    direction = Tag<NodeConstraintNodeDirection>(owner);
    direction->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
    Evaluate();
  }

  // A point pick in the front view at the world point, with a radius of 0.1.
  bool PickAt(double x, double y, PickResult& result) {
    PickRequest request;
    request.point = Vector{x, y, 0, 1};
    request.radius = 0.1;
    return direction->Pick(&view, &result, &request);
  }

  // GoogleTest builds a new fixture for each test, so no batches carry over from one test to the
  // next.
  TestView view;
  Node* owner = nullptr;
  Node* target = nullptr;
  NodeConstraintNodeDirection* direction = nullptr;
};

TEST_F(DirectionDrawTest, DrawsOneLineFromTheOwnerToTheTarget) {
  EXPECT_FALSE(direction->Draw(&view));
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& line = *view.GetLineBatches()[0];
  EXPECT_EQ(line.kind, ViewLineBatch::kLines);
  EXPECT_FALSE(line.styled);
  EXPECT_EQ(line.size, 1.0);
  ASSERT_EQ(line.segments.GetCount(), 1);
  EXPECT_VECTOR_NEAR(line.segments[0].first, -2, 1, 0);
  EXPECT_VECTOR_NEAR(line.segments[0].second, 3, 1, 0);
  // With an identity matrix the segment's ends are world positions as they stand.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(line.matrix.m[r][c], r == c ? 1.0 : 0.0);
  EXPECT_EQ(line.color.red, 0.0);
  EXPECT_EQ(line.color.green, 1.0);
  EXPECT_EQ(line.color.blue, 0.0);
  EXPECT_EQ(line.color.alpha, 1.0);
}

TEST_F(DirectionDrawTest, TheLineTakesTheSelectedColourWhenTheOwnerOrTheConstraintIsSelected) {
  for (Node* selected : {owner, static_cast<Node*>(direction)}) {
    Library().SelectOnly(ClassLibrary::kSelectionNodes, selected, nullptr);
    // A new view per pass keeps index 0 the batch of this pass.
    TestView fresh;
    fresh.SetSchemeColor(0x2500, 0x3399FF);
    direction->Draw(&fresh);
    ASSERT_EQ(fresh.GetLineBatches().GetCount(), 1);
    const Color& color = fresh.GetLineBatches()[0]->color;
    EXPECT_NEAR(color.red, 0xFF / 255.0, 1e-12);
    EXPECT_NEAR(color.green, 0x99 / 255.0, 1e-12);
    EXPECT_NEAR(color.blue, 0x33 / 255.0, 1e-12);
  }
  // The target's selection does not count.
  Library().SelectOnly(ClassLibrary::kSelectionNodes, target, nullptr);
  direction->Draw(&view);
  // Green 1.0 comes from 0x00FF00; the selected colour would give 0x99 / 255 = 0.6.
  EXPECT_EQ(view.GetLineBatches()[0]->color.green, 1.0);
}

TEST_F(DirectionDrawTest, NothingIsDrawnOrPickedWithoutTargetOrWhenDisabled) {
  Flags(direction)->SetBool(NodeConstraint::kEnableId, false);
  direction->Draw(&view);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
  // Enabled again, so that the missing target alone accounts for the empty view.
  Flags(direction)->SetBool(NodeConstraint::kEnableId, true);
  direction->SetLinkTarget(NodeConstraint::kTargetLinkId, nullptr);
  direction->Draw(&view);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
  PickResult result;
  EXPECT_FALSE(PickAt(0, 1, result));
  EXPECT_EQ(result.GetHits().GetCount(), 0);
  EXPECT_FALSE(direction->Draw(nullptr));
  EXPECT_FALSE(direction->Pick(nullptr, &result, nullptr));
}

TEST_F(DirectionDrawTest, PicksTheLineWithinItsTolerance) {
  struct Case {
    double x, y;
    bool hit;
  };
  // The line runs from x = -2 to 3 at y = 1. With radius 0.1, a point 0.05 above it hits and one
  // 0.2 above misses; (4, 1) is in line with it but 1 past the end, so the segment is not
  // extended.
  const Case cases[] = {{0, 1, true}, {2.9, 1.05, true}, {0, 1.2, false}, {4, 1, false}};
  for (const Case& c : cases) {
    PickResult result;
    EXPECT_FALSE(PickAt(c.x, c.y, result));
    ASSERT_EQ(result.GetHits().GetCount(), c.hit ? 1 : 0) << c.x << " " << c.y;
    if (!c.hit) continue;
    // The hit names the constraint, not the owner it is tagged to.
    EXPECT_EQ(result.GetHits()[0]->node, direction);
    EXPECT_NEAR(result.GetHits()[0]->distance, std::fabs(c.y - 1), 1e-12);
  }
}

}  // namespace
}  // namespace QEL::test
