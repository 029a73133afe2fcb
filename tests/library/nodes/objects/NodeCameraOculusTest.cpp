/*
 * Checks a camera node that stands for a headset: its projection, the device texts in its panel,
 * its eye poses and view matrices, and its drawing, picking and bounds. Poses are written straight
 * into the node's attributes, so these tests need no device; only the panel test attaches a
 * simulated one and starts the runtime. Expected matrices are rebuilt step by step from
 * quaternions and translations and compared element by element.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectsFixture.h"
#include "support/TestView.h"
#include "library/core/Quaternion.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/data/CustomDataView.h"
#include "library/gui/Dialog.h"
#include "library/core/PickHitList.h"
#include "library/view/PickRequest.h"
#include "platform/hmd/OVRSimulation.h"

namespace QEL::test {
namespace {

using NodeCameraOculusTest = ObjectsTest;

// Compares with an absolute tolerance per element. The default suits matrices reached by nearly
// the same steps; chained products need a looser one.
bool SameMatrix(const Matrix& a, const Matrix& b, double tolerance = 1e-12) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
  return true;
}

TEST_F(NodeCameraOculusTest, WithoutAHeadsetTheProjectionIsTheSixtyDegreeFallback) {
  auto* headset = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  // Both values are stored first to show that they have no influence: the fallback still runs from
  // 0.1 to 1000 at 60 degrees. Eye 7, which does not exist, gets it as well.
  Own(headset)->SetMatrix(NodeCameraOculus::kEyeProjectionId, Matrix{});
  Own(headset)->SetFloat64(NodeCameraOculus::kNearPlaneId, 5.0);
  Matrix fallback;
  fallback.SetPerspective(0.1, 1000.0, 60.0, 60.0);
  for (std::int32_t eye : {0, 1, 2, 7}) EXPECT_TRUE(SameMatrix(headset->GetEyeProjection(eye), fallback)) << eye;
  EXPECT_TRUE(SameMatrix(headset->GetProjectionMatrix(), fallback));
  EXPECT_EQ(headset->GetFieldOfView(), 55.0);
  EXPECT_EQ(headset->GetViewDepth(), 3.5);
}

TEST_F(NodeCameraOculusTest, PanelRowsReadTheHeadsetsTexts) {
  auto* headset = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  const struct {
    bool attached;
    const char16_t* product;
    const char16_t* manufacturer;
    const char16_t* firmware;
  } cases[] = {
      {false, u"Not Found", u" ---", u" ---"},
      {true, u"Simulated Headset", u"Vantor Test Rig", u"1.23"},
  };
  for (const auto& c : cases) {
    if (c.attached) OVRSimulation::Attach(OVRSimulation::DefaultDescription());
    // The simulated device has to be attached before Init, which reports whether a headset was
    // found. The end of the loop undoes this in reverse, Shutdown before Detach, so that the next
    // case starts clean.
    EXPECT_EQ(GetOculus().Init(), c.attached);
    Own(headset)->SetString(NodeCameraOculus::kProductNameId, u"stale");
    // Building the dialog is what refreshes the three texts, and it must replace the stale one
    // even with no headset. The caller owns the dialog, so it is deleted at once.
    delete headset->BuildDialog(nullptr, nullptr);
    EXPECT_EQ(Own(headset)->GetString(NodeCameraOculus::kProductNameId), String(c.product));
    EXPECT_EQ(Own(headset)->GetString(NodeCameraOculus::kManufacturerId), String(c.manufacturer));
    EXPECT_EQ(Own(headset)->GetString(NodeCameraOculus::kFirmwareId), String(c.firmware));
    GetOculus().Shutdown();
    OVRSimulation::Detach();
  }
}

TEST_F(NodeCameraOculusTest, EyeValuesFromTheStoredPose) {
  auto* headset = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  Own(headset)->SetVector(0x3200, Vector{-0.03, 0, 0, 0.5});
  Own(headset)->SetVector(0x3300, Vector{0.03, 0.02, 0, 0});
  // Eye 0 lies midway between the two stored positions: x = (-0.03 + 0.03) / 2 = 0 and y = (0 +
  // 0.02) / 2 = 0.01. Its w is not averaged, which would give 0.25, but comes from the first eye.
  EXPECT_VECTOR_NEAR(headset->GetEyePosition(0), 0, 0.01, 0);
  EXPECT_EQ(headset->GetEyePosition(0).w, 0.5);
  EXPECT_VECTOR_NEAR(headset->GetEyePosition(2), 0.03, 0.02, 0);
  // An index beyond the two eyes gives the zero position.
  EXPECT_VECTOR_NEAR(headset->GetEyePosition(3), 0, 0, 0);

  const double s = std::sin(0.3), c = std::cos(0.3);
  // The attribute stores x, y, z, w, while Quaternion takes w first. The half angle 0.3 makes this
  // a turn of 0.6 radians about z.
  Own(headset)->SetVector(0x3210, Vector{0, 0, s, c});
  Matrix expected;
  Quaternion{c, 0, 0, s}.ToMatrix(expected);
  EXPECT_TRUE(SameMatrix(headset->GetEyeRotation(1, true), expected));
  // Passing false gives the inverse turn, hence the negated z part. Eye 0 uses the rotation stored
  // for eye 1.
  Quaternion{c, 0, 0, -s}.ToMatrix(expected);
  EXPECT_TRUE(SameMatrix(headset->GetEyeRotation(0, false), expected));
  EXPECT_TRUE(SameMatrix(headset->GetEyeRotation(2, false), Matrix::Identity())) << "a new pose reads as none";
}

TEST_F(NodeCameraOculusTest, NewNodeDrawsNearAndFarFramesFromTheDefaultTangents) {
  auto* headset = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  Place(headset, Vector{1, 0, 0});
  headset->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& list = *view.GetLineBatches()[0];
  // The checks below pick segments by index, so the order in which Draw adds them matters as much
  // as their number.
  ASSERT_EQ(list.segments.GetCount(), 13);
  // Connecting edge near TL to far TL: up tangent 1.3, left 1.0 at 0.75 and 3.5.
  EXPECT_VECTOR_NEAR(list.segments[0].first, 1 - 0.75, 1.3 * 0.75, 0.75);
  EXPECT_VECTOR_NEAR(list.segments[0].second, 1 - 3.5, 1.3 * 3.5, 3.5);
  // Far frame's top edge is 2 x 3.5 wide.
  EXPECT_NEAR(Length(list.segments[9]), 7.0, 1e-12);
  // This end point sits above the middle of the far frame, at 1.5 times its top height: 1.5 * 4.55
  // = 6.825.
  EXPECT_VECTOR_NEAR(list.segments[4].second, 1, 1.5 * 1.3 * 3.5, 3.5);

  // A headset pass does not hide the node; its own Camera view does.
  TestView pass;
  pass.SetHeadsetPass(true);
  headset->Draw(&pass);
  EXPECT_EQ(pass.GetLineBatches().GetCount(), 1);
  TestView through;
  // The second view looks through this very node, so the node draws nothing into it.
  through.SetProjection(ControlView3D::kCamera, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  through.SetCameraNodeId(headset->GetObjectId());
  headset->Draw(&through);
  EXPECT_EQ(through.GetLineBatches().GetCount(), 0);
}

// The view looks through the node with the matrix the headset renderer draws the eye with,
// also under a rotated parent, so the eye point lands at the origin and the eye's forward
// axis on +z.
TEST_F(NodeCameraOculusTest, ViewMatrixMatchesTheHeadsetRendererUnderARotatedParent) {
  auto* group = AddUnder<Node>(nullptr, ClassId::NodeGroup);
  auto* headset = AddUnder<NodeCameraOculus>(group, NodeCameraOculus::kClassId);
  // Parent and node are both moved and turned, so a product taken in the wrong order does not
  // cancel out by chance.
  Place(group, Vector{2, 0, 0}, Vector{0, 90, 0});
  Place(headset, Vector{0, 1, 3}, Vector{20, 0, 0});
  Own(headset)->SetVector(0x3200, Vector{-0.03, 0, 0, 0});
  Own(headset)->SetVector(0x3300, Vector{0.03, 0, 0, 0});
  const double s = std::sin(0.2), c = std::cos(0.2);
  Own(headset)->SetVector(0x3210, Vector{0, s, 0, c});
  Own(headset)->SetVector(0x3310, Vector{0, s, 0, c});

  CustomDataView record;
  ASSERT_TRUE(record.InitDefaultAttributes());
  for (std::int32_t eye : {1, 2}) {
    // The attribute is not the eye's index: 1 selects eye 1, and 0 selects eye 2.
    record.GetAttributes()->SetInt32(NodeCameraOculus::kViewEyeId, eye == 1 ? 1 : 0);
    const Matrix v = headset->GetViewMatrix(&record);
    EXPECT_TRUE(SameMatrix(v, headset->GetEyeViewMatrix(eye)));
    // The renderer's eye frame: the node's world matrix, moved to the eye, turned by it.
    Matrix shifted = Matrix::Identity();
    const Vector e = headset->GetEyePosition(eye);
    shifted.m[0][3] = e.x;
    shifted.m[1][3] = e.y;
    shifted.m[2][3] = e.z;
    Matrix moved;
    MultiplyMatrix(moved, headset->GetWorldMatrix(), shifted);
    Matrix eyeWorld;
    // The turn is multiplied on the right, after the shift, so the eye rotates about its own
    // position and not about the node's origin.
    MultiplyMatrix(eyeWorld, moved, headset->GetEyeRotation(eye, true));
    Matrix product;
    // The view matrix must be the inverse of the eye's world frame, so their product is the
    // identity.
    MultiplyMatrix(product, v, eyeWorld);
    EXPECT_TRUE(SameMatrix(product, Matrix::Identity(), 1e-9)) << eye;
  }
}

TEST_F(NodeCameraOculusTest, PickAddsOneHitPerGroupAndBoundsCoverTheFarFrame) {
  auto* headset = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  Place(headset, Vector{0, 0, 0});
  PickRequest request;
  request.point = Vector{0, 0, 0, 1};
  request.radius = 0.1;
  PickResult result;
  headset->Pick(&view, &result, &request);
  EXPECT_EQ(result.GetHits().GetCount(), 1) << "the centre eye only";
  const BoundingBox box = headset->GetBounds(Matrix::Identity());
  // The box starts at z = 0 because it includes the eye point, and reaches y = 6.825 because of
  // the mark above the far frame, whose own top edge is at 4.55.
  EXPECT_VECTOR_NEAR(box.minimum, -3.5, -1.3 * 3.5, 0);
  EXPECT_VECTOR_NEAR(box.maximum, 3.5, 1.5 * 1.3 * 3.5, 3.5);
}

}  // namespace
}  // namespace QEL::test
