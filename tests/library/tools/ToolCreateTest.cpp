/*
 * Drives the create tool through presses, moves and releases in a view and checks the cube that
 * results. A press runs the program's create command, here CreateCube; moves then write the sizes
 * of the current stage, and a release leads to the next stage. The second press and release finish
 * the cube. The tool, the view and the program share one InteractiveCreation, which records the
 * object, its steps, its document and the view that has the mouse. EndCreation clears it, and
 * undo, a change of tool or document, and closing the document must all lead there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolFixture.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassRegistry.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"

namespace QEL::test {
namespace {

// The scene document's create command for the test: the command's object under the root of
// the current document, selected alone, in one undo step of its own.
BaseClass* CreateCube(std::int32_t commandId, std::int32_t, bool) {
  // Another id makes nothing and returns null, which the test of a command without a result relies
  // on.
  if (commandId != 0x1211) return nullptr;
  Document* document = Services().GetCurrentDocument();
  if (!document) return nullptr;
  BaseClass* object = CreateObjectOfClass(document, nullptr, NodeSurfacePolyCube::kClassId);
  if (!object) return nullptr;
  auto* step = new HistoryCommand(String(u"Creating ") + object->GetName());
  // Pushed only once the object exists, so a failure leaves no empty step in the history. The
  // changes below record themselves into this step, and one undo takes them all back.
  document->GetHistory()->PushUndo(step);
  document->GetClassLibrary()->AddObject(object, step);
  Node::AddChild(Node::FromObject(document->GetRootNode()), Node::FromObject(object), step);
  document->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, object, step);
  object->InvalidateOrder();
  object->UpdateDocument();
  return object;
}

// The history hook captures nothing, so it reaches the fixture's creation through this pointer. It
// is set in SetUp and null between tests.
InteractiveCreation* running = nullptr;

// Provides a current create tool, set to make cubes, and a top view of 200 by 200 pixels centred
// on the origin. The program's creation pointer leads to a member of this fixture.
class CreateToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // The class registry outlives a single test, so the class is registered only if it is not
    // there yet.
    if (!FindClassInfo(NodeSurfacePolyCube::kClassId)) {
      RegisterClass(u"NodeSurfacePolyCube", u"Poly Cube", NodeSurfacePolyCube::kClassId, 0x1211,
                    NodeSurfacePolyCube::New, NodeSurfacePolyCube::RegisterTemplate);
    }
    running = &creation;
    TestProgram().creation = &creation;
    TestProgram().createByCommand = CreateCube;
    // Lets a step in the history end the running creation, whose object may be gone afterwards.
    TestProgram().historyStep = [] { ToolCreate::EndCreation(*running); };
    DocumentValues().SetInt32(ToolCreate::kCreateCommandId, 0x1211);
    tool = Use<ToolCreate>(ToolCreate::kClassId);
    view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 100.0, 200, 200);
  }

  void TearDown() override {
    // A creation that a test left running is ended first, while its document, tool and view still
    // exist and the hooks are still set.
    ToolCreate::EndCreation(creation);
    TestProgram().creation = nullptr;
    TestProgram().createByCommand = nullptr;
    TestProgram().historyStep = nullptr;
    running = nullptr;
    ToolTest::TearDown();
  }

  // The cube made by the last creation, or null.
  NodeSurfacePolyCube* NewestCube() {
    ClassLibrary& library = *document.GetClassLibrary();
    // Objects are appended to the library, so searching from the end finds the latest cube first.
    for (std::int32_t i = library.GetObjectCount() - 1; i >= 0; --i) {
      if (library.GetObject(i)->GetClassId() == NodeSurfacePolyCube::kClassId) {
        return static_cast<NodeSurfacePolyCube*>(library.GetObject(i));
      }
    }
    return nullptr;
  }
  double Size(Node* cube, std::int32_t id) { return cube->GetLevel4Attributes()->GetFloat64(id); }
  Vector Rotation(Node* node) { return node->GetXFormAttributes()->GetVector(Node::kRotationId); }
  PointInt Offset(const PointInt& p, std::int32_t dx, std::int32_t dy) { return PointInt{p.x + dx, p.y + dy}; }
  // The task rows of a freshly built panel.
  void ReadTasks(std::int32_t& count, std::int32_t& current) {
    // A new control each time, so the rows and the current task come from the tool's present state
    // alone. With no creation running the count is 0.
    ControlTasks tasks(nullptr);
    tasks.SetId(ToolCreate::kTasksId);
    tool->FillTasks(tasks);
    count = tasks.GetTaskCount();
    current = tasks.GetCurrentTask();
  }

  InteractiveCreation creation;
  ToolCreate* tool = nullptr;
};

TEST_F(CreateToolTest, CubeIsSizedStageByStageAndIsOneUndoStep) {
  const Vector press{1.0, 0.0, -2.0, 1.0};
  // World points are turned into pixels, so the drag ends where the expected sizes are exact
  // numbers.
  const PointInt at = PixelOf(press);
  const PointInt corner = PixelOf(Vector{3.0, 0.0, 1.0, 1.0});
  const std::int32_t before = History().GetUndoCount();
  const std::int32_t objects = document.GetClassLibrary()->GetObjectCount();
  const std::int32_t children = root->GetChildCount();
  view.OnMouseMove(0, at);
  view.OnMouseLButtonDown(0, at);
  NodeSurfacePolyCube* cube = NewestCube();
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(creation.object, cube);
  EXPECT_TRUE(tool->IsDragging());
  view.OnMouseMove(0, Offset(at, 3, 1));
  view.OnMouseMove(0, corner);
  // The drag goes from (1, -2) to (3, 1) in x and z: width 3 - 1 = 2 and depth 1 - (-2) = 3.
  EXPECT_NEAR(Size(cube, NodeSurfacePolyCube::kWidthId), 2.0, 1e-9);
  EXPECT_NEAR(Size(cube, NodeSurfacePolyCube::kDepthId), 3.0, 1e-9);
  std::int32_t count = 0, current = -1;
  ReadTasks(count, current);
  // A cube has two stages: the base, sized with the button held, and then the height.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(current, 0);
  view.OnMouseLButtonUp(0, corner);
  EXPECT_EQ(creation.capture, &view) << "the next stage follows the mouse without a button";
  ReadTasks(count, current);
  EXPECT_EQ(current, 1);
  // 1.5 from the release point, measured in the plane.
  const PointInt high = PixelOf(Vector{3.0 + 1.5, 0.0, 1.0, 1.0});
  view.OnMouseMove(0, high);
  EXPECT_NEAR(Size(cube, NodeSurfacePolyCube::kHeightId), 1.5, 1e-9);
  EXPECT_NEAR(Size(cube, NodeSurfacePolyCube::kWidthId), 2.0, 1e-9) << "the finished stage stays";
  // This press and release end the last stage and with it the creation.
  view.OnMouseLButtonDown(0, high);
  view.OnMouseLButtonUp(0, high);
  EXPECT_EQ(creation.object, nullptr);
  EXPECT_EQ(creation.steps, nullptr);
  EXPECT_FALSE(tool->IsDragging());
  EXPECT_EQ(creation.capture, nullptr);
  ReadTasks(count, current);
  EXPECT_EQ(count, 0);
  // Creating the cube and sizing it in both stages share a single undo step.
  EXPECT_EQ(History().GetUndoCount(), before + 1);
  // The pivot sits at the centre of the box, which keeps its place.
  cube->UpdateWorldMatrices();
  const BoundingBox bounds = cube->GetCachedBounds();
  ASSERT_TRUE(bounds.valid);
  const Matrix& world = cube->GetWorldMatrix();
  Vector lo, hi;
  // The cached bounds are in the cube's own space, while the pivot is compared in world space.
  Matrix::TransformVector(lo, world, bounds.minimum);
  Matrix::TransformVector(hi, world, bounds.maximum);
  const Vector pivot = cube->GetXFormAttributes()->GetVector(Node::kWorldPivotId);
  EXPECT_NEAR(pivot.x, (lo.x + hi.x) / 2, 1e-9);
  EXPECT_NEAR(pivot.y, (lo.y + hi.y) / 2, 1e-9);
  EXPECT_NEAR(pivot.z, (lo.z + hi.z) / 2, 1e-9);
  // The transformed corners may have changed places, so the smaller one is taken. It must lie at
  // the press point, x = 1 and z = -2, which shows that centring the pivot did not move the box.
  EXPECT_NEAR(std::min(lo.x, hi.x), 1.0, 1e-9);
  EXPECT_NEAR(std::min(lo.z, hi.z), -2.0, 1e-9);
  // One undo takes away the object and its place under the root, back to the counts from before
  // the press.
  History().Undo();
  EXPECT_EQ(document.GetClassLibrary()->GetObjectCount(), objects);
  EXPECT_EQ(root->GetChildCount(), children);
}

// The base is drawn in the plane the view looks at: a top or orbit view needs no rotation, a front
// view turns the cube by 90 degrees about x, and a side view also by 90 about y.
TEST_F(CreateToolTest, TheObjectTurnsTowardsFrontAndSideViewers) {
  struct Case {
    std::int32_t kind;
    bool keepOrientation;
    Vector rotation;
  } cases[] = {
      {ControlView3D::kTop, false, Vector{0, 0, 0, 0}},
      {ControlView3D::kFront, false, Vector{90, 0, 0, 0}},
      {ControlView3D::kSide, false, Vector{90, 90, 0, 0}},
      {ControlView3D::kOrbit, false, Vector{0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    view.SetProjection(c.kind, Vector{0, 0, 0, 1}, 100.0, 200, 200);
    view.OnMouseLButtonDown(0, PointInt{100, 100});
    Node* cube = NewestCube();
    ASSERT_NE(cube, nullptr);
    const Vector r = Rotation(cube);
    EXPECT_NEAR(r.x, c.rotation.x, 1e-9) << c.kind;
    EXPECT_NEAR(r.y, c.rotation.y, 1e-9) << c.kind;
    EXPECT_NEAR(r.z, c.rotation.z, 1e-9) << c.kind;
    view.OnMouseLButtonUp(0, PointInt{100, 100});
    // The first release only ended the base; this second click ends the height stage, so the next
    // view starts with no creation running.
    view.OnMouseLButtonDown(0, PointInt{100, 100});
    view.OnMouseLButtonUp(0, PointInt{100, 100});
    EXPECT_EQ(creation.object, nullptr);
  }
}

TEST_F(CreateToolTest, OrbitViewsGrowPastTheEdgeByTheEdgePixelStep) {
  view.SetProjection(ControlView3D::kOrthoBall, Vector{0, 0, 0, 1}, 100.0, 200, 200);
  view.SetStoredDirection(Vector{1, -2, 3, 0}, Vector{0, 1, 0, 0});
  const PointInt anchor{150, 120};
  double h0 = 0, l0 = 0, h1 = 0, l1 = 0;
  // Pixel (200, 200) is the edge of the 200 by 200 view. The second measurement lies 10 pixels
  // further right and 7 further down.
  ToolCreate::MeasureDrag(view, anchor, PointInt{200, 200}, h0, l0);
  ToolCreate::MeasureDrag(view, anchor, PointInt{210, 207}, h1, l1);
  const Vector corner = view.PixelToWorld(200, 200);
  // The world distance of one pixel at the corner. Past the edge the sizes grow by this fixed
  // step: 10 times in one direction and 7 times in the other.
  const Vector right = view.PixelToWorld(201, 200), below = view.PixelToWorld(200, 201);
  EXPECT_NEAR(h1 - h0, 10.0 * (right.x - corner.x), 1e-9);
  EXPECT_NEAR(l1 - l0, 7.0 * (below.z - corner.z), 1e-9);
  // Were the steps zero, the two comparisons above would hold without any growth.
  EXPECT_NE(right.x - corner.x, 0.0);
  EXPECT_NE(below.z - corner.z, 0.0);
}

TEST_F(CreateToolTest, UndoBetweenStagesEndsTheCreation) {
  const PointInt at{100, 100};
  view.OnMouseLButtonDown(0, at);
  view.OnMouseMove(0, PointInt{120, 90});
  view.OnMouseLButtonUp(0, PointInt{120, 90});
  Node* cube = NewestCube();
  ASSERT_NE(cube, nullptr);
  // After the first release the view still has the capture, so the undo comes in the middle of a
  // creation.
  ASSERT_EQ(creation.capture, &view);
  History().Undo();
  EXPECT_EQ(creation.object, nullptr);
  EXPECT_EQ(creation.steps, nullptr);
  EXPECT_EQ(creation.capture, nullptr);
  EXPECT_FALSE(tool->IsDragging());
  // The next move finds nothing to write through.
  view.OnMouseMove(0, PointInt{140, 60});
  EXPECT_EQ(creation.object, nullptr);
}

TEST_F(CreateToolTest, TheCreationEndsWhenItsToolOrObjectGoes) {
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  view.OnMouseLButtonUp(0, PointInt{110, 110});
  ASSERT_NE(creation.object, nullptr);
  // Choosing another tool in the middle of a creation ends it and frees the mouse.
  document.tools.SetCurrentTool(document.tools.FindTool(ToolMove::kClassId), false);
  EXPECT_EQ(creation.object, nullptr);
  EXPECT_EQ(creation.capture, nullptr);

  tool = Use<ToolCreate>(ToolCreate::kClassId);
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  view.OnMouseLButtonUp(0, PointInt{110, 110});
  Node* cube = NewestCube();
  ASSERT_EQ(creation.object, cube);
  const double width = Size(cube, NodeSurfacePolyCube::kWidthId);
  // The scene's current document changes: the creation may not follow it.
  TestProgram().currentDocument = nullptr;
  ToolDocument other;
  TestProgram().currentDocument = &other;
  // The move arrives while another document is current. It must end the creation instead of
  // writing a size, which the unchanged width confirms below.
  view.OnMouseMove(0, PointInt{160, 160});
  EXPECT_EQ(creation.object, nullptr);
  TestProgram().currentDocument = &document;
  EXPECT_EQ(Size(cube, NodeSurfacePolyCube::kWidthId), width);
}

TEST_F(CreateToolTest, ASecondDocumentIgnoresPressesDuringACreation) {
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  ASSERT_NE(creation.object, nullptr);
  ToolDocument second;
  second.MakeRoot();
  second.tools.CreateTools(&second);
  auto* secondTool = static_cast<ToolCreate*>(second.tools.FindTool(ToolCreate::kClassId));
  second.tools.SetCurrentTool(secondTool, false);
  TestView secondView;
  secondView.SetDocument(&second);
  secondView.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 100.0, 200, 200);
  const std::int32_t objects = second.GetClassLibrary()->GetObjectCount();
  // Calls the tool directly, without the mouse handling of the view, so the tool itself has to
  // turn the press away.
  secondTool->OnLButtonDown(&secondView, 0, PointInt{50, 50});
  secondTool->OnMouseMove(&secondView, 0, PointInt{70, 70}, PointInt{20, 20}, PointInt{20, 20});
  EXPECT_EQ(second.GetClassLibrary()->GetObjectCount(), objects);
  // The creation still belongs to the first tool; the press in the other document neither took it
  // over nor ended it.
  EXPECT_EQ(creation.tool, tool);
  EXPECT_FALSE(secondTool->IsDragging());
  second.tools.CollectTools(nullptr);
}

TEST_F(CreateToolTest, ClosingTheDocumentOfTheCreationEndsIt) {
  {
    ToolDocument closing;
    closing.MakeRoot();
    closing.tools.CreateTools(&closing);
    closing.GetAttributes()->SetInt32(ToolCreate::kCreateCommandId, 0x1211);
    Tool* own = closing.tools.FindTool(ToolCreate::kClassId);
    closing.tools.SetCurrentTool(own, false);
    TestView closingView;
    closingView.SetDocument(&closing);
    closingView.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 100.0, 200, 200);
    // The create command works on the current document, so the closing one must be current for the
    // press.
    TestProgram().currentDocument = &closing;
    own->OnLButtonDown(&closingView, 0, PointInt{100, 100});
    own->OnLButtonUp(&closingView, 0, PointInt{110, 100});
    ASSERT_EQ(creation.document, &closing);
    ASSERT_EQ(creation.capture, &closingView);
    TestProgram().currentDocument = &document;
    // Gives up the tools while the document and the view still exist. Both are destroyed at the
    // end of this block, and the creation may not keep a pointer to either.
    closing.tools.CollectTools(nullptr);
  }
  EXPECT_EQ(creation.object, nullptr);
  EXPECT_EQ(creation.steps, nullptr);
  EXPECT_EQ(creation.capture, nullptr);
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  EXPECT_NE(creation.object, nullptr) << "a new creation can start";
}

TEST_F(CreateToolTest, PanelListsTheStagesInATaskGroup) {
  Dialog* dialog = tool->BuildDialog(nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->GetRowCount(), 2);
  EXPECT_EQ(dialog->GetRow(0)->GetKind(), ControlKind::Group);
  EXPECT_EQ(dialog->GetRow(0)->GetAttributeId(), ToolCreate::kGroupCaptionId);
  EXPECT_EQ(dialog->GetRow(1)->GetAttributeId(), ToolCreate::kTasksId);
  // The task row is a child of the group row, not a second row beside it.
  EXPECT_EQ(dialog->GetRow(1)->GetParent(), dialog->GetRow(0));
  EXPECT_EQ(dialog->GetRow(1)->GetBinding().classId, ToolCreate::kClassId);
  // The dialog belongs to the caller of BuildDialog.
  delete dialog;
  std::int32_t count = -1, current = -1;
  ReadTasks(count, current);
  EXPECT_EQ(count, 0);
}

TEST_F(CreateToolTest, AViewWithoutFinitePointsCreatesAndSizesNothing) {
  // A zoom of NaN makes the world points non-finite, so the press has no place for an object and
  // creates none.
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, std::nan(""), 200, 200);
  const std::int32_t objects = document.GetClassLibrary()->GetObjectCount();
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  EXPECT_EQ(document.GetClassLibrary()->GetObjectCount(), objects);
  EXPECT_EQ(creation.object, nullptr);
  view.OnMouseLButtonUp(0, PointInt{100, 100});
  // A zoom that turns non-finite during the creation leaves the sizes as they were.
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 100.0, 200, 200);
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  view.OnMouseMove(0, PointInt{110, 120});
  NodeSurfacePolyCube* cube = NewestCube();
  ASSERT_NE(cube, nullptr);
  // Taken after a move with a finite zoom, so it is a real size that the next move must leave
  // alone.
  const double width = Size(cube, NodeSurfacePolyCube::kWidthId);
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, std::nan(""), 200, 200);
  view.OnMouseMove(0, PointInt{150, 160});
  EXPECT_EQ(Size(cube, NodeSurfacePolyCube::kWidthId), width);
  EXPECT_TRUE(std::isfinite(Size(cube, NodeSurfacePolyCube::kDepthId)));
}

TEST_F(CreateToolTest, ACommandThatMakesNothingLeavesTheToolIdle) {
  // CreateCube knows only 0x1211 and returns null for this id before it touches the history, so
  // the undo count stays as it was.
  DocumentValues().SetInt32(ToolCreate::kCreateCommandId, 0x12FF);
  const std::int32_t before = History().GetUndoCount();
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  view.OnMouseMove(0, PointInt{120, 120});
  view.OnMouseLButtonUp(0, PointInt{120, 120});
  EXPECT_EQ(creation.object, nullptr);
  EXPECT_FALSE(tool->IsDragging());
  EXPECT_EQ(History().GetUndoCount(), before);
}

}  // namespace
}  // namespace QEL::test
