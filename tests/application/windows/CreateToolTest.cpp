#include <gtest/gtest.h>

#include <cmath>

#include "../files/RunningLibrary.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/ManagerHistory.h"
#include "library/nodes/Node.h"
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
  for (std::int32_t i = 0; i < 4; ++i) {
    CustomDataView* record = scene->GetView(i);
    if (record && record->GetAttributes()->GetInt32(CustomDataView::kViewTypeId) == CustomDataView::kTop) top = i;
  }
  ASSERT_GE(top, 0);
  ManagerTool& tools = *scene->GetToolManager();
  tools.SetCurrentTool(tools.FindTool(ToolCreate::kClassId), true);
  ControlView3D view;
  view.SetViewIndex(top);
  view.SetRect(0, 0, 400, 300);
  const std::int32_t objectCount = objects.GetObjectCount();
  const std::int32_t steps = scene->GetHistory()->GetUndoCount();
  view.OnMouseMove(0, PointInt{100, 100});
  view.OnMouseLButtonDown(0, PointInt{100, 100});
  view.OnMouseMove(0, PointInt{120, 115});
  view.OnMouseMove(0, PointInt{140, 130});
  view.OnMouseLButtonUp(0, PointInt{140, 130});
  ASSERT_EQ(objects.GetObjectCount(), objectCount + 1);
  Node* plane = Node::FromObject(objects.GetObject(objects.GetObjectCount() - 1));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetName(), String(u"Poly Plane 1"));
  EXPECT_EQ(scene->GetHistory()->GetUndoCount(), steps + 1);
  EXPECT_EQ(Services().GetInteractiveCreation()->object, nullptr);
  EXPECT_FALSE(tools.GetCurrentTool()->IsDragging());
  plane->UpdateWorldMatrices();
  const BoundingBox bounds = plane->GetCachedBounds();
  ASSERT_TRUE(bounds.valid);
  Vector lo, hi;
  Matrix::TransformVector(lo, plane->GetWorldMatrix(), bounds.minimum);
  Matrix::TransformVector(hi, plane->GetWorldMatrix(), bounds.maximum);
  const Vector pivot = plane->GetXFormAttributes()->GetVector(Node::kWorldPivotId);
  EXPECT_NEAR(pivot.x, (lo.x + hi.x) / 2, 1e-9);
  EXPECT_NEAR(pivot.z, (lo.z + hi.z) / 2, 1e-9);
  const Vector a = view.PixelToWorld(100, 100), b = view.PixelToWorld(140, 130);
  EXPECT_NEAR(std::fabs(hi.x - lo.x), std::fabs(b.x - a.x), 1e-9);
  EXPECT_NEAR(std::fabs(hi.z - lo.z), std::fabs(b.z - a.z), 1e-9);
  scene->GetHistory()->Undo();
  EXPECT_EQ(objects.GetObjectCount(), objectCount);
}

}  // namespace
}  // namespace QEL::test
