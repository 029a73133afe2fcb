/*
 * Checks how a handle node sizes, draws and picks its cross. The fixture places one handle and a
 * front view; a test then changes the handle's attributes or the view and reads back line batches,
 * Direct3D events or pick hits. Without a Direct3D view the cross goes to the view's line batches.
 * With one, the style decides which events are recorded, unless helper objects are switched off.
 */
#include "CompoundFixture.h"
#include "support/TestView.h"
#include "library/d3d/d3d11/D3DView.h"
#include "support/D3DViewRecorder.h"

namespace QEL::test {
namespace {

class HandleTest : public CompoundTest {
 protected:
  // The base set-up comes first because AddNode needs its document and root. The matrices are
  // computed by hand, as these tests draw and pick without a library update.
  void SetUp() override {
    CompoundTest::SetUp();
    handle = static_cast<NodeCompoundHandle*>(AddNode(NodeCompoundHandle::kClassId));
    SetVector(handle, Node::kTranslationId, 1, 2, 3);
    handle->UpdateLocalMatrices();
    handle->UpdateWorldMatrices();
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 10.0, 100, 100);
  }
  // Hides the base class's Values(Node*), which reads group 0x300; the handle's own values are in
  // group 0x200.
  DataContainer* Values() { return handle->GetAttributeGroup(0x200); }

  NodeCompoundHandle* handle = nullptr;
  TestView view;
};

TEST_F(HandleTest, ScreenSizeKeepsTheCrossAtThirtyPixels) {
  for (double width : {10.0, 40.0}) {
    // The two views differ in width by a factor of four. The handle's size follows the pixel size,
    // so their ratio stays at 30.
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, width, 200, 100);
    EXPECT_NEAR(handle->GetSize(view) / view.GetPixelSize(), 30.0, 1e-9);
  }
  EXPECT_FALSE(handle->IsAttributeEnabled(NodeCompoundHandle::kSizeId));
  Values()->SetBool(NodeCompoundHandle::kScreenSizeId, false);
  EXPECT_TRUE(handle->IsAttributeEnabled(NodeCompoundHandle::kSizeId));
  // With screen size off the size attribute itself counts, here its untouched value 0.1.
  EXPECT_DOUBLE_EQ(handle->GetSize(view), 0.1);
}

TEST_F(HandleTest, InACameraViewTheSizeGrowsWithTheDistance) {
  Node* camera = AddNode(ClassId::Node);
  // The camera stands 10 from the handle along Z (13 - 3), so the expected size is 0.03 * 10 =
  // 0.3.
  SetVector(camera, Node::kTranslationId, 1, 2, 13);
  camera->UpdateLocalMatrices();
  camera->UpdateWorldMatrices();
  view.SetProjection(ControlView3D::kCamera, Vector{0, 0, 0, 1}, 10.0, 100, 100);
  // The camera is given as an id, so the view needs the document in which to look it up.
  view.SetDocument(&document);
  view.SetCameraNodeId(camera->GetObjectId());
  EXPECT_NEAR(handle->GetSize(view), 0.03 * 10.0, 1e-9);
}

TEST_F(HandleTest, WithoutDirect3DEveryStyleDrawsTheCross) {
  Values()->SetBool(NodeCompoundHandle::kScreenSizeId, false);
  Values()->SetFloat64(NodeCompoundHandle::kSizeId, 0.5);
  Values()->SetInt32(NodeCompoundHandle::kStyleId, NodeCompoundHandle::kHidden);
  handle->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& cross = *view.GetLineBatches()[0];
  EXPECT_EQ(cross.kind, ViewLineBatch::kLines);
  ASSERT_EQ(cross.segments.GetCount(), 3);
  // Each arm runs from its plus end to its minus end around (1, 2, 3). With size 0.5 that gives x
  // = 1 + 0.5, y = 2 - 0.5 and z = 3 + 0.5 in these three checks.
  EXPECT_VECTOR_NEAR(cross.segments[0].first, 1.5, 2, 3);
  EXPECT_VECTOR_NEAR(cross.segments[1].second, 1, 1.5, 3);
  EXPECT_VECTOR_NEAR(cross.segments[2].first, 1, 2, 3.5);
}

TEST_F(HandleTest, Direct3DEventsFollowTheStyle) {
  struct Case {
    std::int32_t style;
    bool lines;
    std::int32_t gizmo;
  };
  // A gizmo of -1 means that no shape is expected. Styles 1 and 2 join the cross with a shape, 3
  // and 4 show the shape alone, and 5 leaves just the matrix event.
  const Case cases[] = {{0, true, -1}, {1, true, 1}, {2, true, 0}, {3, false, 1}, {4, false, 0}, {5, false, -1}};
  for (const Case& c : cases) {
    D3DViewRecorder renderer;
    view.SetD3DView(&renderer);
    Values()->SetInt32(NodeCompoundHandle::kStyleId, c.style);
    handle->Draw(&view);
    ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
    const RecordedCollection& collection = *renderer.GetCollections()[0];
    EXPECT_EQ(collection.GetSortKey(), 8);
    const RecordedList<RecordedRenderEvent>& events = collection.GetEvents();
    ASSERT_GE(events.GetCount(), 1);
    EXPECT_EQ(events[0]->kind, D3DRenderEvent::KindMatrix);
    // Steps past each expected event, so at the end it equals their number and the count check
    // catches extra ones.
    std::int32_t at = 1;
    if (c.lines) {
      ASSERT_GT(events.GetCount(), at);
      EXPECT_EQ(events[at]->kind, D3DRenderEvent::KindLines);
      EXPECT_EQ(events[at++]->points.GetCount(), 3);
    }
    if (c.gizmo >= 0) {
      ASSERT_GT(events.GetCount(), at);
      EXPECT_EQ(events[at]->kind, D3DRenderEvent::KindGizmo);
      EXPECT_EQ(events[at]->shape, c.gizmo);
      EXPECT_NEAR(events[at++]->matrix.m[0][0], handle->GetSize(view) / 2, 1e-12);
    }
    EXPECT_EQ(events.GetCount(), at) << "style " << c.style;
    EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
    // The recorder lives for one pass and the view for the whole test, so it is detached before it
    // is destroyed.
    view.SetD3DView(nullptr);
  }
}

TEST_F(HandleTest, SelectionStateColoursTheCross) {
  // The full byte of 0x0000FF00 is the green one, hence green 1.0 and red 0.0 for the selected
  // handle.
  view.SetSchemeColor(0x2500, 0x0000FF00);
  Library().SelectOnly(ClassLibrary::kSelectionNodes, handle, nullptr);
  handle->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  EXPECT_DOUBLE_EQ(view.GetLineBatches()[0]->color.green, 1.0);
  EXPECT_DOUBLE_EQ(view.GetLineBatches()[0]->color.red, 0.0);
}

TEST_F(HandleTest, WithHelperObjectsOffADirect3DViewGetsTheCross) {
  D3DViewRecorder renderer;
  view.SetD3DView(&renderer);
  view.SetShowHelperObjects(false);
  // Even the hidden style must give way to the plain cross in this view.
  Values()->SetInt32(NodeCompoundHandle::kStyleId, NodeCompoundHandle::kHidden);
  handle->Draw(&view);
  EXPECT_EQ(renderer.GetCollections().GetCount(), 0);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 1);
  view.SetD3DView(nullptr);
}

TEST_F(HandleTest, WithNodeAxesShownTheHandlePicksItselfOncePerTest) {
  view.SetShowNodeAxes(true);
  AddNode(PickableNode::kClassId, handle);
  const Vector handlePixel = view.WorldToPixel(handle->GetWorldPosition());
  const double hx = handlePixel.x, hy = handlePixel.y;
  struct Case {
    double dx, dy;
    std::int32_t hits;
  };
  // Pixels from the handle: its cross reaches 30 pixel sizes (15 pixels) each way and the
  // pick radius is 3 pixel sizes (1.5 pixels). The child is never picked.
  for (const Case c : {Case{0, 0, 2}, Case{10, 0, 1}, Case{0, -12, 1}, Case{10, 10, 0}, Case{17, 0, 0}}) {
    // An offset of (17, 0) lies beyond 15 + 1.5 = 16.5 pixels and misses, (10, 10) is 10 pixels
    // from either arm and misses too, and the centre is hit twice.
    PickRequest request;
    request.pixel[0] = static_cast<std::int32_t>(hx + c.dx);
    request.pixel[1] = static_cast<std::int32_t>(hy + c.dy);
    request.point = view.PixelToWorld(hx + c.dx, hy + c.dy);
    request.radius = 3.0 * view.GetPixelSize();
    PickResult result;
    handle->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), c.hits) << c.dx << "," << c.dy;
    for (std::int32_t i = 0; i < result.GetHits().GetCount(); ++i) EXPECT_EQ(result.GetHits()[i]->node, handle);
  }
}

// Nothing placed under a handle is drawn, so picking cannot reach it either.
TEST_F(HandleTest, ChildrenOfAHandleAreNeitherDrawnNorPicked) {
  // PickableNode reports a hit for any pick that reaches it, so zero hits show that it was not
  // asked.
  AddNode(PickableNode::kClassId, handle);
  PickRequest request;
  PickResult result;
  root->Pick(&view, &result, &request);
  EXPECT_EQ(result.GetHits().GetCount(), 0);
  root->Draw(&view);
  // The single batch is the handle's own cross.
  EXPECT_EQ(view.GetLineBatches().GetCount(), 1);
}

}  // namespace
}  // namespace QEL::test
