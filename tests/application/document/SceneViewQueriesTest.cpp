/*
 * Checks how a document view builds its projection and view matrices while the scene view queries
 * are installed. The fixture gives the document a root object and a default camera, makes it the
 * current document and then installs the queries. Each test changes camera, light or view values,
 * calls UpdateProjection with a viewport size and reads the outcome back from the view's
 * attributes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DocumentFixture.h"
#include "application/SceneViewQueries.h"
#include "library/nodes/objects/NodeCamera.h"
#include "library/nodes/objects/NodeLight.h"

namespace QEL::test {
namespace {

class SceneViewQueriesTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(document.InitDefaults());
    BaseClass* root = CreateObjectOfClass(&document, nullptr, 0x1F00);
    ASSERT_NE(root, nullptr);
    document.GetClassLibrary()->AddObject(root, nullptr);
    // The root is recorded by object id, not by pointer, so it has to be in the class library for
    // the id to lead back to it.
    document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
    document.CreateDefaultCamera();
    services.currentDocument = &document;
    InstallSceneViewQueries();
  }

  void TearDown() override {
    // The document is a fixture member and is destroyed after TearDown, so the queries and the
    // current document pointer are cleared while it still exists.
    ClearSceneViewQueries();
    services.currentDocument = nullptr;
    DocumentFixture::TearDown();
  }

  CustomDataView& View() { return *document.GetView(0); }
  const Matrix& Projection() { return View().GetAttributes()->GetMatrix(CustomDataView::kProjectionMatrixId); }

  DocumentScene document{DocumentScene::kUser};
};

// 200 x 100 pixels against the default 640 x 480 output: the wider viewport scales x by 2.
TEST_F(SceneViewQueriesTest, CameraViewTakesTheCamerasValues) {
  Node* camera = Node::FromObject(document.GetClassLibrary()->FindObject(View().GetCameraNodeId()));
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(View().GetViewType(), CustomDataView::kCamera);
  View().UpdateProjection(200, 100);
  const DataContainer* view = View().GetAttributes();
  const Vector d = camera->GetViewDirection();
  EXPECT_EQ(view->GetVector(CustomDataView::kDirectionId).z, d.z);
  EXPECT_EQ(view->GetVector(CustomDataView::kDirectionId).y, d.y);
  EXPECT_EQ(view->GetFloat64(CustomDataView::kNearPlaneId), 0.01);
  EXPECT_EQ(view->GetFloat64(CustomDataView::kFarPlaneId), 1000.0);
  // The matrix entry is 90 divided by the angle, not a cotangent: 90 / 30 = 3 down the view and 90
  // / (30 * 2) = 1.5 across it.
  EXPECT_DOUBLE_EQ(Projection().m[0][0], 90.0 / (30.0 * 2.0));
  EXPECT_DOUBLE_EQ(Projection().m[1][1], 90.0 / 30.0);
  // The view matrix takes the camera's eye to the origin.
  Vector eye;
  Matrix::TransformVector(eye, view->GetMatrix(CustomDataView::kViewMatrixId), camera->GetWorldPosition());
  EXPECT_NEAR(eye.x, 0.0, 1e-12);
  EXPECT_NEAR(eye.y, 0.0, 1e-12);
  EXPECT_NEAR(eye.z, 0.0, 1e-12);
}

TEST_F(SceneViewQueriesTest, DegenerateCameraValuesKeepTheProjectionFinite) {
  Node* camera = Node::FromObject(document.GetClassLibrary()->FindObject(View().GetCameraNodeId()));
  DataContainer* own = camera->GetAttributeTree()->GetContainer(0x200);
  // An angle of 0 would divide by zero in 90 / angle, and near and far planes both at 4 leave a
  // depth range of zero. 180 tries the other end of the angle.
  const double cases[][3] = {{0.0, 0.01, 1000}, {180.0, 0.01, 1000}, {30, 4, 4}};
  for (const auto& c : cases) {
    own->SetFloat64(NodeCamera::kFieldOfViewId, c[0]);
    own->SetFloat64(NodeCamera::kNearPlaneId, c[1]);
    own->SetFloat64(NodeCamera::kFarPlaneId, c[2]);
    View().UpdateProjection(200, 100);
    for (const auto& row : Projection().m)
      for (double value : row) EXPECT_TRUE(std::isfinite(value)) << c[0] << " " << c[1] << " " << c[2];
  }
}

TEST_F(SceneViewQueriesTest, SpotlightViewUsesThePenumbraAndFixedPlanes) {
  BaseClass* object = CreateObjectOfClass(&document, nullptr, NodeLight::kClassId);
  ASSERT_NE(object, nullptr);
  document.GetClassLibrary()->AddObject(object, nullptr);
  auto* light = static_cast<NodeLight*>(Node::FromObject(object));
  light->GetAttributeTree()->GetContainer(0x200)->SetInt32(NodeLight::kTypeId, NodeLight::kSpot);
  DataContainer* view = View().GetAttributes();
  view->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kSpotlight);
  // The view refers to its light by object id, which is why the light was added to the class
  // library first.
  view->SetInt32(CustomDataView::kLightId, light->GetObjectId());
  View().UpdateProjection(200, 100);
  EXPECT_EQ(view->GetFloat64(CustomDataView::kNearPlaneId), 0.1);
  EXPECT_EQ(view->GetFloat64(CustomDataView::kFarPlaneId), 1000.0);
  // Here the angle is 45, so the entry is 90 / 90 = 1. The near plane of 0.1 also differs from the
  // camera view's 0.01, which shows that the values no longer come from the camera.
  EXPECT_DOUBLE_EQ(Projection().m[0][0], 90.0 / (45.0 * 2.0));
  EXPECT_EQ(view->GetVector(CustomDataView::kDirectionId).z, 1.0);
  EXPECT_EQ(View().GetEyePosition().x, light->GetWorldPosition().x);
}

TEST_F(SceneViewQueriesTest, WithoutTheQueriesTheViewKeepsItsProjection) {
  ClearSceneViewQueries();
  // Taken as a copy, because Projection() returns a reference and the comparison needs the state
  // from before the update.
  const Matrix before = Projection();
  View().UpdateProjection(200, 100);
  EXPECT_EQ(Projection().m[0][0], before.m[0][0]);
  EXPECT_EQ(Projection().m[2][3], before.m[2][3]);
}

}  // namespace
}  // namespace QEL::test
