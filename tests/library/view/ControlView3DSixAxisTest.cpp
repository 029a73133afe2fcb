/*
 * Sends six-axis values to a view control and checks how far the view record, or the camera it
 * looks through, moves. Set-up gives the control its document and then the record; each round
 * clears the modified flag and the message list, sends one motion and compares the result. Front
 * and top views change their own centre and extent, while a camera view moves its camera node
 * under whatever parent it has. The lock flag holds neither back.
 */
#include <gtest/gtest.h>

#include "ViewNavigationFixture.h"
#include "library/view/ViewMotion.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

// The six-axis values as the settings page hands them to the view window's control.
class ControlSixAxis : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    control.SetDocument(&document);
    control.SetViewRecord(view.get());
  }

  void Move(std::int32_t mode, const SixAxisValues& v) {
    // The handler takes a bare array, so the order matters: three translations, then three
    // rotations.
    const double six[6] = {v.tx, v.ty, v.tz, v.rx, v.ry, v.rz};
    control.OnSpaceMouseMotion(mode, six);
  }

  TestView control;
};

TEST_F(ControlSixAxis, ViewsPanAndZoomTheirRecordAndTheGridSizeEvenWhenLocked) {
  struct Case {
    const char* name;
    std::int32_t kind;
    bool locked;
    SixAxisValues values;
    Vector centre;
    double extent;
  };
  // Extent 8: tx 0.1 pans 0.8; tz 2 gives the factor 1 / (1 + 1).
  const Case cases[] = {
      {"front", ViewGeometry::kFront, false, {0.1, 0, 0, 0, 0, 0}, {0.8, 0, 0, 1}, 8.0},
      {"locked front", ViewGeometry::kFront, true, {0.1, 0, 0, 0, 0, 0}, {0.8, 0, 0, 1}, 8.0},
      {"locked top zooms", ViewGeometry::kTop, true, {0, 0.1, 2, 0, 0, 0}, {0, 0, 0.8, 1}, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record()->SetInt32(CustomDataView::kViewTypeId, c.kind);
    Record()->SetBool(0x1040, c.locked);
    Record()->SetVector(CustomDataView::kCenterId, Vector{0, 0, 0, 1});
    Record()->SetVector(CustomDataView::kExtentId, Vector{8, 8, 8, 0});
    document.GetAttributes()->SetFloat64(kGridSizeId, 1.0);
    SetModified(&document, false);
    recorder->ids.clear();
    Move(0, c.values);
    // In the top case the pan uses the extent from before the zoom: 0.1 x 8 moves the centre 0.8
    // along z, where the zoomed extent of 4 would give only 0.4. The grid size falls with the
    // extent, from 1 to 4 / 8 = 0.5.
    EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kCenterId), c.centre, 1e-12);
    EXPECT_DOUBLE_EQ(Record()->GetVector(CustomDataView::kExtentId).x, c.extent);
    EXPECT_DOUBLE_EQ(GridSize(), c.extent / 8.0) << "the grid size follows the extent";
    EXPECT_EQ(recorder->Count(MESSAGE_UI_VIEW_UPDATE), 1);
    EXPECT_EQ(recorder->Count(MESSAGE_DOCUMENT_CHANGED), 1);
    EXPECT_TRUE(IsModified(&document));
  }
}

TEST_F(ControlSixAxis, CameraViewsMoveTheirCameraByTheWorldOffsetUnderAnyParent) {
  SixAxisValues values;
  // Chosen against half the extent: 4 x 0.25 = 1, so the expected offset is exactly the unit up
  // vector.
  values.ty = 0.25;
  for (const ParentPlacement& parent : kParents) {
    SCOPED_TRACE(parent.name);
    Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{15, -40, 5, 0});
    Record()->SetInt32(CustomDataView::kViewTypeId, ViewGeometry::kCamera);
    Record()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
    Record()->SetBool(0x1040, true);
    SetModified(&document, false);
    recorder->ids.clear();
    const Vector d = camera->GetViewDirection();
    // Takes the up vector square to the direction through two cross products, since the camera's
    // own view up may lean towards it. It is worked out before the move, together with the start
    // position.
    const Vector up = UnitOf(CrossOf(UnitOf(CrossOf(d, camera->GetViewUp())), d));
    const Vector start = camera->GetWorldPosition();
    Move(0, values);
    // Half the extent of 8 per unit along the camera's up.
    EXPECT_NEAR_VECTOR(Minus(camera->GetWorldPosition(), start), (Vector{up.x, up.y, up.z, 0}), 1e-9);
    EXPECT_GE(recorder->Count(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE), 1);
    EXPECT_TRUE(IsModified(&document));
  }
}

}  // namespace
}  // namespace QEL::test
