/*
 * Covers the wire box that a bend draws for its owner: its geometry, its colour and its response
 * to clicks. The fixture prepares a front view with four distinct scheme colours, and BendOnCube()
 * puts a bend with default settings on a cube. Drawing leaves line batches in the view for the
 * tests to read back, while picking fills a PickResult from a request and needs no earlier draw.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ModifierFixture.h"
#include "library/core/PickHitList.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewLineBatch.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

class GizmoTest : public ModifierTest {
 protected:
  // Scheme colours hold red in the lowest byte: kOwn reads back as red 0x30 and green 0x20.
  // kSelected is thus pure red and kAncestor pure green, so those two components tell the checked
  // states apart.
  static constexpr std::uint32_t kOwn = 0x102030;
  static constexpr std::uint32_t kSelected = 0x0000FF;
  static constexpr std::uint32_t kAncestor = 0x00FF00;
  static constexpr std::uint32_t kDescendant = 0xFF0000;

  void SetUp() override {
    ModifierTest::SetUp();
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 20.0, 200, 200);
    view.SetDocument(&document);
    view.Values().SetBool(0x1512, true);
    view.SetSchemeColor(0x2310, kOwn);
    view.SetSchemeColor(0x2700, kSelected);
    view.SetSchemeColor(0x2710, kAncestor);
    view.SetSchemeColor(0x2720, kDescendant);
  }

  // Keeps the cube in the fixture so that a test can move or select the owner; cube is null until
  // this has run.
  NodeModifierBend* BendOnCube() {
    cube = AddCube();
    auto* bend = Attach<NodeModifierBend>(cube);
    Update();
    return bend;
  }

  // Reads the last batch, so a test can draw several times into one view. At least one batch must
  // exist, or the index is -1.
  double Red() const { return view.GetLineBatches()[view.GetLineBatches().GetCount() - 1]->color.red; }

  Node* cube = nullptr;
  TestView view;
};

TEST_F(GizmoTest, AnUnbentBoxIsTheCubeOfEdgeTwoInTheOwnersWorld) {
  NodeModifierBend* bend = BendOnCube();
  SetVector(cube, Node::kTranslationId, 3, 0, 0);
  cube->InvalidateAttribute(Node::kTranslationId);
  bend->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& lines = *view.GetLineBatches()[0];
  EXPECT_EQ(lines.kind, ViewLineBatch::kLines);
  EXPECT_TRUE(lines.seeThrough);
  // Twelve edges of length 2 in steps of 1/16 give 12 * 32 = 384 segments.
  ASSERT_EQ(lines.segments.GetCount(), 384);
  for (std::int32_t i = 0; i < lines.segments.GetCount(); ++i) {
    for (const Vector& p : {lines.segments[i].first, lines.segments[i].second}) {
      // The owner's move by 3 along x puts the box between 3 - 1 and 3 + 1.
      EXPECT_GE(p.x, 2.0 - 1e-12);
      EXPECT_LE(p.x, 4.0 + 1e-12);
      EXPECT_LE(std::fabs(p.y), 1.0 + 1e-12);
      EXPECT_LE(std::fabs(p.z), 1.0 + 1e-12);
    }
  }
  // The first edge runs along x on top at the back, in steps of 1/16.
  EXPECT_VECTOR_NEAR(lines.segments[0].first, 2, 1, -1);
  EXPECT_VECTOR_NEAR(lines.segments[0].second, 2 + 1.0 / 16, 1, -1);
  EXPECT_VECTOR_NEAR(lines.segments[383].second, 4, 1, 1);
  EXPECT_NEAR(lines.color.red, 0x30 / 255.0, 1e-12);
}

TEST_F(GizmoTest, TheColourFollowsTheSelectionAndTheViewOptionsHideIt) {
  NodeModifierBend* bend = BendOnCube();
  // No selection gives the own colour, a selected bend the selected one, and a selected owner the
  // ancestor one.
  struct Case {
    Node* selected;
    double red;
  } cases[] = {{nullptr, 0x30 / 255.0}, {bend, 1.0}, {cube, 0.0}};
  for (const Case& c : cases) {
    if (c.selected) Library().AddToSelection(ClassLibrary::kSelectionNodes, c.selected, nullptr);
    bend->Draw(&view);
    EXPECT_NEAR(Red(), c.red, 1e-12);
    EXPECT_NEAR(view.GetLineBatches()[view.GetLineBatches().GetCount() - 1]->color.green,
                c.selected == cube ? 1.0 : c.selected == bend ? 0.0 : 0x20 / 255.0, 1e-12);
    // Deselecting keeps the cases apart, so the next one starts from an empty selection.
    if (c.selected) Library().RemoveFromSelection(ClassLibrary::kSelectionNodes, c.selected);
  }
  TestView hidden;
  hidden.SetDocument(&document);
  hidden.Values().SetBool(0x1512, false);
  // Either option is enough to hide the box: 0x1512 off, or 0x1620 at 1 with 0x1512 back on.
  EXPECT_FALSE(bend->DrawDeformerGizmo(&hidden));
  hidden.Values().SetBool(0x1512, true);
  hidden.Values().SetInt32(0x1620, 1);
  EXPECT_FALSE(bend->DrawDeformerGizmo(&hidden));
  EXPECT_EQ(hidden.GetLineBatches().GetCount(), 0);
}

TEST_F(GizmoTest, AClickOnAnEdgePicksOnlyWhileGizmoPickingIsOn) {
  NodeModifierBend* bend = BendOnCube();
  PickRequest request;
  // Seen from the front, the top edges lie on y = 1.
  request.point = Vector{0.5, 1, 0, 1};
  request.radius = 0.01;
  document.GetAttributes()->SetBool(NodeModifier::kModifierPickingId, false);
  {
    PickResult result;
    EXPECT_FALSE(bend->PickDeformerGizmo(&view, &result, &request));
    EXPECT_EQ(result.GetHits().GetCount(), 0);
  }
  document.GetAttributes()->SetBool(NodeModifier::kModifierPickingId, true);
  {
    PickResult result;
    EXPECT_TRUE(bend->Pick(&view, &result, &request));
    // The front and back top edges coincide in this view, so more than one hit is allowed.
    ASSERT_GE(result.GetHits().GetCount(), 1);
    for (std::int32_t i = 0; i < result.GetHits().GetCount(); ++i) {
      EXPECT_EQ(result.GetHits()[i]->node, bend);
      EXPECT_EQ(result.GetHits()[i]->element, -1);
      EXPECT_EQ(result.GetHits()[i]->subElement, -1);
    }
  }
  // Half a unit from the nearest edges, far beyond the radius of 0.01: the wires catch a click,
  // the faces between them do not.
  request.point = Vector{0.5, 0.5, 0, 1};
  {
    PickResult result;
    EXPECT_FALSE(bend->PickDeformerGizmo(&view, &result, &request)) << "inside the box";
  }
}

}  // namespace
}  // namespace QEL::test
