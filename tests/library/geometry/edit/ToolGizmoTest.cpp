/*
 * Checks the two separate results of BuildToolGizmo: the call to the current tool's DrawGizmo and
 * the cross at the selection centre, which arrives as a line batch. A counting tool records the
 * first and the view's batches show the second, so each condition can be seen to suppress one and
 * leave the other.
 */
#include <gtest/gtest.h>

#include "EditNodeFixture.h"
#include "support/TestView.h"
#include "library/tools/Tool.h"
#include "library/view/ControlView3D.h"

namespace QEL::test {
namespace {

class GizmoTool : public Tool {
 public:
  void DrawGizmo(ControlView3D* view) override {
    ++draws;
    drawnInto = view;
  }
  std::int32_t draws = 0;
  ControlView3D* drawnInto = nullptr;
};

class ToolGizmoTest : public EditNodeTest {
 protected:
  void SetUp() override {
    EditNodeTest::SetUp();
    document.tools.AddTool(&tool);
    document.tools.SetCurrentTool(&tool, false);
    view.SetDocument(&document);
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 8.0, 100, 100);
    selected = document.Add(ClassId::Node);
    Library().SelectOnly(ClassLibrary::kSelectionNodes, selected, nullptr);
    // Set by hand: the cross follows this answer of the document and not the mere presence of a
    // selected node.
    document.hasSelectionCentre = true;
  }
  ClassLibrary& Library() { return *document.GetClassLibrary(); }

  GizmoTool tool;
  TestView view;
  Node* selected = nullptr;
};

TEST_F(ToolGizmoTest, GizmoAndSelectionCross) {
  struct Case {
    const char* name;
    bool nodeAxes;
    bool throughSelected;
    bool hideFlag;
    std::int32_t draws;
    std::int32_t crosses;
  } cases[] = {
      {"axes shown", true, false, false, 1, 1},
      {"axes hidden", false, false, false, 1, 0},
      {"through the selected camera", true, true, false, 0, 1},
      {"flag 0x1310", true, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    TestView frame;
    frame.SetDocument(&document);
    frame.SetProjection(c.throughSelected ? ControlView3D::kCamera : ControlView3D::kFront, Vector{0, 0, 0, 1}, 8.0,
                        100, 100);
    // Set in every case, so the front views show that the id alone does not stop the gizmo; the
    // view must also look through that camera.
    frame.SetCameraNodeId(selected->GetObjectId());
    frame.SetShowNodeAxes(c.nodeAxes);
    document.GetAttributes()->SetBool(0x1310, c.hideFlag);
    // The tool is shared by all cases while the frame is new, so only the tool's counter needs a
    // reset.
    tool.draws = 0;
    frame.BuildToolGizmo();
    EXPECT_EQ(tool.draws, c.draws) << c.name;
    EXPECT_EQ(frame.GetLineBatches().GetCount(), c.crosses) << c.name;
    // Without a draw the pointer still refers to an earlier case's frame, which no longer exists.
    if (c.draws) {
      EXPECT_EQ(tool.drawnInto, &frame) << c.name;
    }
  }
  // Flag off and axes on: nothing but the missing centre is left to suppress the cross.
  document.GetAttributes()->SetBool(0x1310, false);

  // A selected node that the centre does not count (a tag, a node under a selected one)
  // gives no cross: the document's answer decides.
  document.hasSelectionCentre = false;
  view.SetShowNodeAxes(true);
  tool.draws = 0;
  view.BuildToolGizmo();
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0) << "a selection without a centre";
  EXPECT_EQ(tool.draws, 1) << "the tool still draws its gizmo";
}

}  // namespace
}  // namespace QEL::test
