/*
 * Checks how a view is framed on objects and reset, and how a WindowView changes that view through
 * commands, buttons and menus. The fixture starts the library, adds a box of known size and place
 * and keeps view 1. Framing tests set the view type and selection, call FrameViewObjects or
 * ResetViewAttributes and read centre, extent and direction back from the view's attributes.
 * Window tests mostly use a window with index 1, so that its commands reach those same attributes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../files/RunningLibrary.h"
#include "library/core/Messages.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowView.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/view/ViewFraming.h"

namespace QEL::test {
namespace {

// A box of 2 x 4 x 6 centred at (1, 2, 3).
class ViewFraming : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
    box = AddCube(2.0, 4.0, 6.0, Vector{1.0, 2.0, 3.0, 0.0});
    ASSERT_NE(box, nullptr);
    view = Current()->GetView(1);
    ASSERT_NE(view, nullptr);
  }

  Node* AddCube(double width, double height, double depth, const Vector& at) const {
    Node* cube = Node::FromObject(CreateObjectOfClass(Current(), nullptr, NodeSurfacePolyCube::kClassId));
    if (!cube) return nullptr;
    Current()->GetClassLibrary()->AddObject(cube, nullptr);
    Node::AddChild(Node::FromObject(Current()->GetRootNode()), cube, nullptr);
    // The sizes belong to the attribute group of the cube's own class level, while the position
    // goes into the transform attributes.
    DataContainer* values = cube->GetAttributeGroup(cube->GetClassLevel());
    values->SetFloat64(NodeSurfacePolyCube::kWidthId, width);
    values->SetFloat64(NodeSurfacePolyCube::kHeightId, height);
    values->SetFloat64(NodeSurfacePolyCube::kDepthId, depth);
    cube->GetXFormAttributes()->SetVector(Node::kTranslationId, at);
    // The values are written first, then the node is flagged as changed and the order marked
    // dirty, and Update runs last so that it sees all of this before the cube is used.
    cube->SetChangeFlags(0xFFFF);
    Current()->GetClassLibrary()->SetOrderDirty();
    Current()->GetClassLibrary()->Update();
    return cube;
  }
  void SetType(std::int32_t type) const { view->GetAttributes()->SetInt32(CustomDataView::kViewTypeId, type); }
  // Returns a reference to the stored vector, so a value needed for a later comparison has to be
  // copied first.
  const Vector& Centre() const { return view->GetAttributes()->GetVector(CustomDataView::kCenterId); }
  const Vector& Extent() const { return view->GetAttributes()->GetVector(CustomDataView::kExtentId); }
  // Null clears the selection and selects nothing new.
  void Select(Node* node) const {
    ClassLibrary* objects = Current()->GetClassLibrary();
    objects->DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
    if (node) objects->AddToSelection(ClassLibrary::kSelectionNodes, node, nullptr);
  }

  Node* box = nullptr;
  CustomDataView* view = nullptr;
};

TEST_F(ViewFraming, EachFlatViewFitsTheTwoSizesItShowsWithATenthMore) {
  struct Row {
    std::int32_t type;
    double extent;
  };
  // The larger visible size is multiplied by 1.1. The front view shows width 2 and height 4,
  // giving 4.4; the top and side views both show the depth 6, giving 6.6.
  for (const Row& row : {Row{CustomDataView::kFront, 4.4}, Row{CustomDataView::kTop, 6.6}, Row{CustomDataView::kSide, 6.6}}) {
    SetType(row.type);
    Select(box);
    // With false the framing is limited to the selection, so the box has to be selected first.
    ASSERT_TRUE(FrameViewObjects(*Current(), *view, false)) << row.type;
    EXPECT_NEAR(Centre().x, 1.0, 1e-9);
    EXPECT_NEAR(Centre().y, 2.0, 1e-9);
    EXPECT_NEAR(Centre().z, 3.0, 1e-9);
    EXPECT_NEAR(Extent().x, row.extent, 1e-9) << row.type;
    EXPECT_NEAR(Extent().z, row.extent, 1e-9) << row.type;
  }
}

TEST_F(ViewFraming, APointLikeNodeMovesOnlyTheCentreAndNothingSelectedChangesNothing) {
  SetType(CustomDataView::kFront);
  // The reset sets the extent to 8, so finding 8 after the framing shows that a node without size
  // left it alone.
  ResetViewAttributes(*Current(), *view);
  Node* point = AddCube(0.0, 0.0, 0.0, Vector{5.0, -1.0, 2.0, 0.0});
  ASSERT_NE(point, nullptr);
  Select(point);
  ASSERT_TRUE(FrameViewObjects(*Current(), *view, false));
  EXPECT_NEAR(Centre().x, 5.0, 1e-9);
  EXPECT_NEAR(Centre().y, -1.0, 1e-9);
  EXPECT_NEAR(Extent().x, 8.0, 1e-9);
  Select(nullptr);
  // A copy, so that it keeps the old centre even if the call were to change the attribute.
  const Vector before = Centre();
  EXPECT_FALSE(FrameViewObjects(*Current(), *view, false));
  EXPECT_EQ(Centre().x, before.x);
}

TEST_F(ViewFraming, ANodeWithAnInfiniteMatrixDoesNotPoisonTheBox) {
  SetType(CustomDataView::kFront);
  Node* broken = AddCube(1.0, 1.0, 1.0, Vector{INFINITY, 0.0, 0.0, 0.0});
  ASSERT_NE(broken, nullptr);
  // Nothing has been selected here; true lets the framing work without a selection, so it meets
  // both the box and the broken cube. The result has to stay finite despite the infinite x.
  ASSERT_TRUE(FrameViewObjects(*Current(), *view, true));
  EXPECT_TRUE(std::isfinite(Centre().x));
  EXPECT_TRUE(std::isfinite(Extent().x));
}

TEST_F(ViewFraming, ACameraWithAZeroFieldOfViewIsLeftWhereItIs) {
  Node* camera = Node::FromObject(CreateObjectOfClass(Current(), nullptr, NodeCamera::kClassId));
  ASSERT_NE(camera, nullptr);
  Current()->GetClassLibrary()->AddObject(camera, nullptr);
  Node::AddChild(Node::FromObject(Current()->GetRootNode()), camera, nullptr);
  camera->GetAttributeGroup(camera->GetClassLevel())->SetFloat64(NodeCamera::kFieldOfViewId, 0.0);
  SetType(CustomDataView::kCamera);
  // The view type alone does not say which camera is meant; the id ties the view to the one with
  // the zero angle.
  view->GetAttributes()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
  const Vector before = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
  // The refusal is reported as false, and the camera's translation must be the same as before the
  // call.
  EXPECT_FALSE(FrameViewObjects(*Current(), *view, true));
  const Vector after = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.z, before.z);
  EXPECT_TRUE(std::isfinite(after.z));
}

TEST_F(ViewFraming, TheResetGivesExtentEightAndTheDirectionOfTheViewType) {
  SetType(CustomDataView::kFront);
  // An extent far from 8 is written first, so that the 8 checked below can come only from the
  // reset.
  view->GetAttributes()->SetVector(CustomDataView::kExtentId, Vector{0.01, 0.01, 0.01, 0.0});
  ResetViewAttributes(*Current(), *view);
  EXPECT_EQ(Extent().x, 8.0);
  const Vector& direction = view->GetAttributes()->GetVector(CustomDataView::kDirectionId);
  EXPECT_EQ(direction.z, 1.0);
  EXPECT_EQ(direction.y, 0.0);
  SetType(CustomDataView::kOrthoBall);
  ResetViewAttributes(*Current(), *view);
  EXPECT_EQ(view->GetAttributes()->GetVector(CustomDataView::kDirectionId).y, -1.0);
}

TEST_F(ViewFraming, TheViewWindowsDisplayAndHeadsetCommandsChangeTheirViews) {
  WindowView window(nullptr, 1, false);
  // The title counts from one while the index counts from zero, so index 1 reads as 2.
  EXPECT_EQ(window.GetTitle(), String(u"View (2)"));
  EXPECT_EQ(window.GetMinWidth(), 340);
  EXPECT_EQ(window.GetMinHeight(), 120);
  EXPECT_EQ(window.GetWindowId(), 17);
  window.OnWindowCommand(0x3401);
  window.OnWindowCommand(0x3400);
  std::int32_t set = 0;
  // Adds one for each flag that is set among the 54 ids from 0x1500 to 0x1535, in the state left
  // by the second of the two commands.
  for (std::int32_t id = 0x1500; id <= 0x1535; ++id) set += view->GetAttributes()->GetBool(id);
  EXPECT_EQ(set, 19);
  EXPECT_TRUE(view->GetAttributes()->GetBool(0x1535));
  window.OnWindowCommand(0x3410);
  EXPECT_FALSE(view->GetAttributes()->GetBool(0x1500));
  EXPECT_FALSE(window.IsCommandChecked(0x3410));
  // The headset flag is on one view at most.
  Current()->GetView(0)->GetAttributes()->SetBool(0x1600, true);
  // Two other views are flagged on purpose, so the command has to clear more than the first one it
  // finds.
  Current()->GetView(3)->GetAttributes()->SetBool(0x1600, true);
  window.OnWindowCommand(0x3900);
  EXPECT_TRUE(view->GetAttributes()->GetBool(0x1600));
  EXPECT_FALSE(Current()->GetView(0)->GetAttributes()->GetBool(0x1600));
  EXPECT_FALSE(Current()->GetView(3)->GetAttributes()->GetBool(0x1600));
  window.OnWindowCommand(0x3002);
  EXPECT_EQ(view->GetAttributes()->GetInt32(CustomDataView::kViewTypeId), CustomDataView::kSide);
  EXPECT_TRUE(window.IsCommandChecked(0x3002));
}

TEST_F(ViewFraming, TheCaptionButtonsFollowTheViewTypeAndAnUnknownTypeHasNone) {
  struct Row {
    std::int32_t type;
    std::int32_t buttons;
  };
  // Type 9 stands for a value the window does not know; it must give no buttons, as the empty type
  // does. A new window is built after each change of type.
  for (const Row& row : {Row{CustomDataView::kFront, 3}, Row{CustomDataView::kOrthoBall, 4}, Row{CustomDataView::kOrbit, 4},
                         Row{CustomDataView::kCamera, 6}, Row{9, 0}, Row{CustomDataView::kEmpty, 0}}) {
    SetType(row.type);
    WindowView window(nullptr, 1, false);
    EXPECT_EQ(window.GetCaptionButtons().GetCount(), row.buttons) << row.type;
  }
  SetType(CustomDataView::kFront);
  WindowView window(nullptr, 1, false);
  EXPECT_TRUE(window.IsButtonEnabled(0x2000));
  // Locking disables button 0x2000 but leaves 0x2060 enabled.
  view->GetAttributes()->SetBool(CustomDataView::kLockedId, true);
  EXPECT_FALSE(window.IsButtonEnabled(0x2000));
  EXPECT_TRUE(window.IsButtonEnabled(0x2060));
  // The view is still locked at this point, yet the reset of this button writes the extent, to
  // 0.01 and not to the 8 of ResetViewAttributes.
  window.ResetToolButton(0x2050);
  EXPECT_EQ(Extent().x, 0.01);
}

TEST_F(ViewFraming, TheMenuBarHoldsTheViewShadingLightDisplayAndLayoutMenus) {
  SetType(CustomDataView::kFront);
  WindowView window(nullptr, 1, false);
  MenuData* bar = window.BuildMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->children.GetCount(), 5);
  MenuData::Delete(bar);
  MenuData* context = window.BuildContextMenu();
  ASSERT_NE(context, nullptr);
  EXPECT_GT(context->children.GetCount(), 10);
  MenuData::Delete(context);
  // Choosing the camera of the camera submenu makes a camera view.
  Node* camera = Node::FromObject(CreateObjectOfClass(Current(), nullptr, NodeCamera::kClassId));
  ASSERT_NE(camera, nullptr);
  Current()->GetClassLibrary()->AddObject(camera, nullptr);
  // The tree is thrown away at once. The bar is built here after the new camera has joined the
  // class library and before its command is sent.
  MenuData::Delete(window.BuildMenuBar());
  std::int32_t item = -1;
  ArrayPtr<BaseClass>* cameras = Current()->GetClassLibrary()->GetObjectsOfClass(0x1200, 0xFF00);
  for (std::int32_t i = 0; cameras && i < cameras->GetCount(); ++i) {
    // The command is 0x3101 plus the camera's place in the list, so a camera at index 2 would have
    // 0x3103.
    if ((*cameras)[i] == camera) item = 0x3101 + i;
  }
  if (cameras) {
    // The caller disposes of the returned list. The cameras themselves stay alive, and the new one
    // is used again below.
    cameras->ReleaseStorage();
    delete cameras;
  }
  ASSERT_GE(item, 0);
  window.OnWindowCommand(item);
  EXPECT_EQ(view->GetAttributes()->GetInt32(CustomDataView::kViewTypeId), CustomDataView::kCamera);
  EXPECT_EQ(view->GetAttributes()->GetInt32(CustomDataView::kCameraId), camera->GetObjectId());
  EXPECT_EQ(window.GetCaptionButtons().GetCount(), 6);
}

TEST_F(ViewFraming, DestroyingTheLastActiveViewClearsTheCoresPointer) {
  // Allocated on the heap so that the test decides when the destructor runs. The destructor has to
  // clear lastActiveView, which would otherwise point at a deleted window.
  auto* window = new WindowView(nullptr, 0, false);
  library->lastActiveView = window;
  delete window;
  EXPECT_EQ(library->lastActiveView, nullptr);
}

}  // namespace
}  // namespace QEL::test
