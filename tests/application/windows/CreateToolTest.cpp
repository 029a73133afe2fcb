/*
 * Makes objects by mouse in the top view and checks the result against the pixels that were
 * dragged. The first test calls the mouse methods of a ControlView3D it builds itself; the second
 * sends pointer and button events through VirtualScreen to open windows and pumps messages after
 * each one. Both look up the top view's index, note the object and undo counts, run the gesture,
 * and compare the new object's size and pivot with PixelToWorld at the same pixels. Both finish
 * with one undo that must bring the object count back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "../files/RunningLibrary.h"
#include "WindowsFixture.h"
#include "application/CommandHandler.h"
#include "application/KeyboardManager.h"
#include "application/windows/WindowManagerAttributes.h"
#include "application/windows/WindowManagerTools.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/WindowView.h"
#include "library/nodes/Node.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/tools/Tool.h"
#include "library/tools/ToolCreate.h"
#include "library/view/ControlView3D.h"

namespace QEL::test {
namespace {

using CreateToolInTheProgram = RunningLibrary;

// A new document's create command is the plane's, one stage: a drag in the top view makes
// it, centres its pivot and leaves one undo step that removes it.
TEST_F(CreateToolInTheProgram, ADragInTheTopViewMakesAPlaneWithItsPivotAtItsCentre) {
  Start();
  DocumentScene* scene = Current();
  ClassLibrary& objects = *scene->GetClassLibrary();
  std::int32_t top = -1;
  // The loop does not stop at a match, so the last top view of the four slots wins. With no match
  // top stays -1, which the assertion after the loop catches before the index is used.
  for (std::int32_t i = 0; i < 4; ++i) {
    CustomDataView* record = scene->GetView(i);
    if (record && record->GetAttributes()->GetInt32(CustomDataView::kViewTypeId) == CustomDataView::kTop) top = i;
  }
  ASSERT_GE(top, 0);
  ManagerTool& tools = *scene->GetToolManager();
  tools.SetCurrentTool(tools.FindTool(ToolCreate::kClassId), true);
  ControlView3D view;
  view.SetViewIndex(top);
  // The rectangle is set before the drag and not changed afterwards, so the PixelToWorld calls
  // further down see the same view size as the mouse events did.
  view.SetRect(0, 0, 400, 300);
  const std::int32_t objectCount = objects.GetObjectCount();
  const std::int32_t steps = scene->GetHistory()->GetUndoCount();
  view.OnMouseMove(0, PointInt{100, 100});
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  // The stop at (120, 115) shows that intermediate moves do not add up: only the press at (100,
  // 100) and the last point (140, 130) enter the expected size.
  view.OnMouseMove(0, PointInt{120, 115});
  view.OnMouseMove(0, PointInt{140, 130});
  view.OnMouseLButtonUp(0, PointInt{140, 130});
  ASSERT_EQ(objects.GetObjectCount(), objectCount + 1);
  // A new object is expected at the end of the class library, so its index is the count minus one.
  Node* plane = Node::FromObject(objects.GetObject(objects.GetObjectCount() - 1));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetName(), String(u"Poly Plane 1"));
  EXPECT_EQ(scene->GetHistory()->GetUndoCount(), steps + 1);
  // After the release no creation may be pending: the shared record holds no object and the tool
  // is no longer dragging.
  EXPECT_EQ(Services().GetInteractiveCreation()->object, nullptr);
  EXPECT_FALSE(tools.GetCurrentTool()->IsDragging());
  plane->UpdateWorldMatrices();
  const BoundingBox bounds = plane->GetCachedBounds();
  ASSERT_TRUE(bounds.valid);
  // These are the local bounds' two corners in world space. The transform may swap which one is
  // larger on an axis, so the size checks take absolute differences; the midpoint is the same
  // either way.
  Vector lo, hi;
  Matrix::TransformVector(lo, plane->GetWorldMatrix(), bounds.minimum);
  Matrix::TransformVector(hi, plane->GetWorldMatrix(), bounds.maximum);
  const Vector pivot = plane->GetXFormAttributes()->GetVector(Node::kWorldPivotId);
  EXPECT_NEAR(pivot.x, (lo.x + hi.x) / 2, 1e-9);
  EXPECT_NEAR(pivot.z, (lo.z + hi.z) / 2, 1e-9);
  const Vector a = view.PixelToWorld(100, 100), b = view.PixelToWorld(140, 130);
  // The drag spans 40 by 30 pixels, so the plane's x and z sizes must equal the world distance of
  // those pixels.
  EXPECT_NEAR(std::fabs(hi.x - lo.x), std::fabs(b.x - a.x), 1e-9);
  EXPECT_NEAR(std::fabs(hi.z - lo.z), std::fabs(b.z - a.z), 1e-9);
  scene->GetHistory()->Undo();
  EXPECT_EQ(objects.GetObjectCount(), objectCount);
}

using CreateToolByMouse = WindowsFixture;

// The mouse as the system delivers it to a view window, with the attribute and tools
// managers open: the press makes the new object current, which rebuilds both panels, and
// the release of the first stage rebuilds the tools panel again. Neither rebuild may take
// the keyboard focus from the view, since the creation ends when the view loses it.
TEST_F(CreateToolByMouse, TheCubeFollowsTheDragThenTheMoveWhileTheManagersRebuild) {
  // These two commands must leave the create tool current, which the assertion checks before a
  // window is opened.
  CommandHandler::ExecuteCommand(0x1201);
  CommandHandler::ExecuteCommand(0x1211);
  ASSERT_EQ(Scene().GetToolManager()->GetCurrentTool()->GetClassId(), ToolCreate::kClassId);
  std::int32_t top = -1;
  for (std::int32_t i = 0; i < 4; ++i) {
    CustomDataView* record = Scene().GetView(i);
    if (record && record->GetAttributes()->GetInt32(CustomDataView::kViewTypeId) == CustomDataView::kTop) top = i;
  }
  ASSERT_GE(top, 0);
  WindowView window(nullptr, top, true);
  WindowManagerAttributes attributes(nullptr);
  WindowManagerTools toolPanel(nullptr, false);
  // The view window ends at x = 600 and the panels start at 700 and 1100, so they do not cover the
  // view that gets the mouse.
  window.MoveTo(0, 0);
  window.SetSize(600, 450);
  attributes.MoveTo(700, 0);
  toolPanel.MoveTo(1100, 0);
  for (Window* each : std::initializer_list<Window*>{&window, &attributes, &toolPanel}) each->Show(true);
  VirtualScreen::Pump();
  auto* view = dynamic_cast<ControlView3D*>(window.GetViewControl());
  ASSERT_NE(view, nullptr);
  // Taken only after the windows were shown and pumped, as the pointer positions below are offsets
  // from this rectangle.
  const RectInt screen = view->GetScreenRect();
  const std::int32_t objectCount = Objects().GetObjectCount();
  const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
  // The drag from press to release covers 70 by 50 pixels and sets the base. The move from release
  // to end, 50 pixels up with the button let go, sets the height.
  const PointInt press{200, 150}, release{270, 200}, end{270, 150};
  // Walks the pointer in five pumped steps. Multiplying before the integer division makes the last
  // step exact: from (200, 150) to (270, 200), x goes 214, 228, 242, 256, 270.
  auto moveTo = [&screen](const PointInt& from, const PointInt& to) {
    for (int i = 1; i <= 5; ++i) {
      VirtualScreen::MouseMove(screen.left + from.x + (to.x - from.x) * i / 5,
                               screen.top + from.y + (to.y - from.y) * i / 5);
      VirtualScreen::Pump();
    }
  };
  VirtualScreen::MouseMove(screen.left + press.x, screen.top + press.y);
  VirtualScreen::Pump();
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  moveTo(press, release);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  moveTo(release, end);
  // This click closes the height stage. Its press lands in the same view with the create tool
  // still at work, so the object count below proves that it did not start another cube.
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();

  ASSERT_EQ(Objects().GetObjectCount(), objectCount + 1) << "the closing click makes no second cube";
  Node* cube = Node::FromObject(Objects().GetObject(Objects().GetObjectCount() - 1));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetName(), String(u"Poly Cube 1"));
  EXPECT_EQ(library.keyboard->GetFocusWindow(), &window);
  EXPECT_EQ(Services().GetInteractiveCreation()->object, nullptr);
  // Base and height together are one undo step, although the button was pressed twice.
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
  const DataContainer* sizes = cube->GetAttributeGroup(cube->GetClassLevel());
  const Vector a = view->PixelToWorld(press.x, press.y), b = view->PixelToWorld(release.x, release.y);
  const Vector c = view->PixelToWorld(end.x, end.y);
  // Width and depth are compared with their sign, unlike the plane's sizes. The height is a
  // length, so the direction of the second move does not matter.
  EXPECT_NEAR(sizes->GetFloat64(NodeSurfacePolyCube::kWidthId), b.x - a.x, 1e-9);
  EXPECT_NEAR(sizes->GetFloat64(NodeSurfacePolyCube::kDepthId), b.z - a.z, 1e-9);
  EXPECT_NEAR(sizes->GetFloat64(NodeSurfacePolyCube::kHeightId), std::hypot(c.x - b.x, c.z - b.z), 1e-9);
  // Without this check the height comparison would also pass if the second move had no effect and
  // both sides were zero.
  EXPECT_NE(sizes->GetFloat64(NodeSurfacePolyCube::kHeightId), 0.0);
  cube->UpdateWorldMatrices();
  const BoundingBox bounds = cube->GetCachedBounds();
  ASSERT_TRUE(bounds.valid);
  Vector lo, hi;
  Matrix::TransformVector(lo, cube->GetWorldMatrix(), bounds.minimum);
  Matrix::TransformVector(hi, cube->GetWorldMatrix(), bounds.maximum);
  const Vector pivot = cube->GetXFormAttributes()->GetVector(Node::kWorldPivotId);
  EXPECT_NEAR(pivot.x, (lo.x + hi.x) / 2, 1e-9);
  EXPECT_NEAR(pivot.y, (lo.y + hi.y) / 2, 1e-9);
  EXPECT_NEAR(pivot.z, (lo.z + hi.z) / 2, 1e-9);
  Scene().GetHistory()->Undo();
  EXPECT_EQ(Objects().GetObjectCount(), objectCount);
}

}  // namespace
}  // namespace QEL::test
