/*
 * Checks the camera node's defaults, frustum symbol, picking, bounds, colour and matrices against
 * numbers worked out by hand. Each test adds nodes to the fixture's scene, writes attributes or
 * positions, then calls Draw, Pick or a getter directly. What Draw produces is read from two
 * recorders: plain lines arrive as batches in the view, while Direct3D events arrive in the
 * renderer. Loops that count results clear the renderer or make a new view per case, so output of
 * an earlier case is not counted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectsFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/data/AttributeTemplate.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

using NodeCameraTest = ObjectsTest;

TEST_F(NodeCameraTest, NewCameraHasTheTemplateValues) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetFieldOfView(), 30.0);
  EXPECT_EQ(camera->GetNearPlane(), 0.01);
  EXPECT_EQ(camera->GetFarPlane(), 1000.0);
  EXPECT_EQ(camera->GetViewDepth(), 7.0);
  EXPECT_EQ(camera->GetIconId(), 88);
  EXPECT_EQ(Own(camera)->Find(0x3010), nullptr);
  // The descriptor comes from the class template, not from the node, so the name, limit and
  // animation flag are checked apart from any value stored on this camera.
  const AttributeDescriptor* fov = NodeCamera::GetTemplate()->FindDescriptor(NodeCamera::kFieldOfViewId);
  ASSERT_NE(fov, nullptr);
  EXPECT_EQ(fov->GetName(), String(u"Field of View"));
  EXPECT_EQ(fov->GetMaximum(), 180.0);
  EXPECT_TRUE(fov->IsAnimatable());
}

// The order of the batch is part of the contract here: entry 0 is a ray from the eye, entry 4 the
// up tick and entry 5 the top edge. Four rays, one tick and four frame edges make the nine.
// Reordering them in Draw breaks the indexes below even if the picture stays the same.
TEST_F(NodeCameraTest, FrustumHasNineSegmentsAtTheDepthsHalfSize) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  Place(camera, Vector{1, 2, 3});
  camera->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& list = *view.GetLineBatches()[0];
  ASSERT_EQ(list.segments.GetCount(), 9);
  EXPECT_EQ(list.kind, ViewLineBatch::kLines);
  EXPECT_EQ(list.size, 1.0);
  EXPECT_FALSE(list.styled);
  // Half the frame's edge is tan(field of view / 2) times the depth. The default 30 degrees and
  // depth 7 give tan(15) * 7 = 1.8756; acos(-1) supplies pi for the conversion to radians.
  const double half = std::tan(15.0 * std::acos(-1.0) / 180.0) * 7.0;
  EXPECT_NEAR(half, 1.8756, 1e-4);
  // P-K1 starts at the eye; K1-K2 is the top edge, 2s long, at z = 3 + 7.
  EXPECT_VECTOR_NEAR(list.segments[0].first, 1, 2, 3);
  EXPECT_NEAR(Length(list.segments[5]), 2.0 * half, 1e-9);
  EXPECT_NEAR(list.segments[5].first.z, 10.0, 1e-9);
  // The up tick from the middle of the top edge to 1.5 s above the centre.
  EXPECT_VECTOR_NEAR(list.segments[4].first, 1, 2 + half, 10);
  EXPECT_VECTOR_NEAR(list.segments[4].second, 1, 2 + 1.5 * half, 10);
  EXPECT_EQ(renderer.GetCollections().GetCount(), 0) << "no eye symbol without Direct3D";
}

// The eye symbol needs both a Direct3D view and helper display. The two cases that switch off one
// condition each show that neither is enough alone.
TEST_F(NodeCameraTest, EyeSymbolIsAGizmoOfTheOverlayPassOnlyWithHelpers) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  Place(camera, Vector{0, 0, -5});
  struct Case {
    bool direct3d;
    bool helpers;
    std::int32_t gizmos;
  } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
  for (const Case& c : cases) {
    // The renderer is shared by the cases, so without this the gizmo of the first case would still
    // be counted in the second and third.
    renderer.Clear();
    view.SetD3DView(c.direct3d ? &renderer : nullptr);
    view.SetShowHelperObjects(c.helpers);
    camera->Draw(&view);
    const auto gizmos = Events(D3DRenderEvent::KindGizmo);
    ASSERT_EQ(static_cast<std::int32_t>(gizmos.size()), c.gizmos) << c.direct3d << c.helpers;
    if (gizmos.empty()) continue;
    ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
    EXPECT_EQ(renderer.GetCollections()[0]->GetSortKey(), 8);
    EXPECT_EQ(renderer.GetCollections()[0]->GetEvents()[0]->kind, D3DRenderEvent::KindMatrix);
    EXPECT_EQ(gizmos[0]->shape, 3);
    EXPECT_EQ(gizmos[0]->matrix.m[0][0], 0.04);
    EXPECT_VECTOR_NEAR(gizmos[0]->direction, 0, 0, 1);
    // The joint tests read this same flag as see-through; the camera's gizmo must not carry it.
    EXPECT_FALSE(gizmos[0]->flags[1]);
  }
}

// A camera must not show or offer its own symbol in the view that looks through it, yet the walk
// down to its children has to go on. Both Draw and Pick are called on the parent, so a result for
// the child proves the recursion.
TEST_F(NodeCameraTest, ItsOwnViewDrawsAndPicksOnlyTheChildren) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  auto* child = AddUnder<NodeCamera>(camera, NodeCamera::kClassId);
  const Vector ahead = camera->GetViewDirection();
  // Five units along the parent's own view direction puts the child in front of the eye, where the
  // camera projection can map its pivot to a pixel.
  Place(child, Vector{5 * ahead.x, 5 * ahead.y, 5 * ahead.z});
  view.SetProjection(ControlView3D::kCamera, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  // The projection type alone does not say whose view this is; the node id makes it this camera's
  // own view.
  view.SetCameraNodeId(camera->GetObjectId());
  camera->Draw(&view);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 1) << "the child's frustum only";

  // A click on the child's pivot, which both symbols reach.
  PickResult result;
  PickRequest request;
  const Vector pixel = view.WorldToPixel(child->GetWorldPosition());
  request.pixel[0] = static_cast<std::int32_t>(pixel.x);
  request.pixel[1] = static_cast<std::int32_t>(pixel.y);
  // The casts above drop the fraction of the pixel position, up to one pixel per axis, and a
  // radius of 4 leaves room for that.
  request.radius = 4.0;
  camera->Pick(&view, &result, &request);
  ASSERT_GE(result.GetHits().GetCount(), 1);
  for (std::int32_t i = 0; i < result.GetHits().GetCount(); ++i) EXPECT_EQ(result.GetHits()[i]->node, child);
}

// The eye, the rays and the rim count as three groups with at most one hit each. That is why a
// pick on the eye, where four rays meet, gives 2 hits and not 5.
TEST_F(NodeCameraTest, PickAddsUpToThreeHitsAndHonoursTheDocumentToggle) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  Own(camera)->SetFloat64(NodeCamera::kDepthId, 0.0);
  Update();
  // At depth 0 the whole frame collapses on the eye: the point, one ray and one rim edge
  // would hit, but the rays and edges have no length there.
  PickRequest request;
  request.point = Vector{0, 0, 0, 1};
  request.radius = 0.5;
  {
    PickResult result;
    camera->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 1);
  }
  // Looking down from Top, the frame at depth 7 is seen edge on: the eye, a ray and the
  // rim all pass under the pick point.
  Own(camera)->SetFloat64(NodeCamera::kDepthId, 7.0);
  // No Update follows the new depth, so Pick has to work from the stored value as it stands at the
  // call.
  view.SetProjection(ControlView3D::kTop, Vector{0, 0, 0, 1}, 20.0, 200, 200);
  request.point = Vector{0, 0, 0, 1};
  {
    PickResult result;
    camera->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 2) << "eye and rays";
  }
  // Now the centre of the frame at depth 7. The top edge runs from x = -1.88 to 1.88 at z = 7 and
  // passes under the point, while the rays end at the corners, well outside the radius of 0.5.
  request.point = Vector{0, 0, 7, 1};
  {
    PickResult result;
    camera->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 1) << "the rim's top edge; the rays pass s away";
  }
  // The request stays the one that has just given a hit, so a count of zero can only come from the
  // document setting.
  document.GetAttributes()->SetBool(0x1640, false);
  {
    PickResult result;
    camera->Pick(&view, &result, &request);
    EXPECT_EQ(result.GetHits().GetCount(), 0);
  }
}

TEST_F(NodeCameraTest, BoundsCoverTheEightFramePoints) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  Place(camera, Vector{0, 0, 0});
  const BoundingBox box = camera->GetBounds(Matrix::Identity());
  // s is the same half edge of about 1.876 as in the frustum test. The box starts at the eye (z =
  // 0) and ends at the frame (z = 7). It is not symmetric in y, because the up tick reaches 1.5 *
  // s, about 2.81, and the lower side stops at -s.
  const double s = std::tan(15.0 * std::acos(-1.0) / 180.0) * 7.0;
  EXPECT_VECTOR_NEAR(box.minimum, -s, -s, 0);
  EXPECT_VECTOR_NEAR(box.maximum, s, 1.5 * s, 7);
}

// With the middle of three nested cameras selected, each one takes a different colour: the
// selected node its own, the parent the one for a selected descendant, and the child the one for a
// selected ancestor.
TEST_F(NodeCameraTest, SymbolColourFollowsTheSelectionState) {
  auto* parent = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  auto* middle = AddUnder<NodeCamera>(parent, NodeCamera::kClassId);
  auto* child = AddUnder<NodeCamera>(middle, NodeCamera::kClassId);
  Update();
  Library().AddToSelection(ClassLibrary::kSelectionNodes, middle, nullptr);
  struct Case {
    NodeCamera* camera;
    std::uint32_t colour;
  } cases[] = {{middle, kSelected}, {parent, kDescendant}, {child, kAncestor}};
  for (const Case& c : cases) {
    // Drawing a node also draws its children, so each case gets a new view and reads batch 0, the
    // node's own symbol. The scheme colours are copied over from the fixture's view because a new
    // view does not share them.
    TestView own;
    for (std::int32_t key : {0x2500, 0x2520, 0x2510, 0x2340}) own.SetSchemeColor(key, view.GetColorSchemeColorRef(key));
    c.camera->Draw(&own);
    ASSERT_GE(own.GetLineBatches().GetCount(), 1);
    const Color expected = own.GetSchemeColor(c.colour == kSelected ? 0x2500 : c.colour == kDescendant ? 0x2520 : 0x2510);
    EXPECT_EQ(own.GetLineBatches()[0]->color.red, expected.red) << std::hex << c.colour;
    EXPECT_EQ(own.GetLineBatches()[0]->color.green, expected.green) << std::hex << c.colour;
    EXPECT_EQ(own.GetLineBatches()[0]->color.blue, expected.blue) << std::hex << c.colour;
  }
  // With nothing selected the colour falls back to scheme entry 0x2340, whose red part is 0x40,
  // about 0.251.
  Library().RemoveFromSelection(ClassLibrary::kSelectionNodes, middle);
  TestView plain;
  plain.SetSchemeColor(0x2340, kCameraColor);
  child->Draw(&plain);
  EXPECT_NEAR(plain.GetLineBatches()[0]->color.red, 0x40 / 255.0, 1e-12);
}

TEST_F(NodeCameraTest, DegenerateStoredValuesGiveFiniteMatrices) {
  auto* camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  // Each row aims at one division that could fail: a field of view of 0 or 180 degrees makes the
  // tangent zero or huge, equal planes make far - near zero, 10 and 0 put the planes in reverse
  // order, and a scale of 0 leaves a world matrix without an inverse.
  struct Case {
    double fov, nearPlane, farPlane, scale;
  } cases[] = {{0.0, 0.01, 1000, 1}, {180.0, 0.01, 1000, 1}, {30, 5, 5, 1}, {30, 10, 0, 1}, {30, 0, 0, 1},
               {30, 0.01, 1000, 0}};
  for (const Case& c : cases) {
    Own(camera)->SetFloat64(NodeCamera::kFieldOfViewId, c.fov);
    Own(camera)->SetFloat64(NodeCamera::kNearPlaneId, c.nearPlane);
    Own(camera)->SetFloat64(NodeCamera::kFarPlaneId, c.farPlane);
    SetVector(camera, Node::kScaleId, c.scale, c.scale, c.scale, 0.0);
    Update();
    EXPECT_TRUE(IsFinite(camera->GetProjectionMatrix())) << c.fov << " " << c.nearPlane << " " << c.farPlane;
    EXPECT_TRUE(IsFinite(camera->GetViewMatrix(nullptr))) << c.scale;
    // Nothing is asserted on the result; the call is there to show that Draw gets through these
    // values too.
    camera->Draw(&view);
  }
}

TEST_F(NodeCameraTest, ViewValuesComeFromTheWorldMatrix) {
  auto* group = AddUnder<Node>(nullptr, ClassId::NodeGroup);
  auto* camera = AddUnder<NodeCamera>(group, NodeCamera::kClassId);
  // The turn is put on the group and not on the camera, so a getter that used the camera's local
  // matrix would miss it. The camera's local (0, 0, 2) ends up on the world x axis.
  Place(group, Vector{0, 0, 0}, Vector{0, 90, 0});
  Place(camera, Vector{0, 0, 2});
  const Vector d = camera->GetViewDirection();
  const Vector eye = camera->GetWorldPosition();
  // The view matrix takes the eye to the origin and the view direction to +z.
  const Matrix v = camera->GetViewMatrix(nullptr);
  EXPECT_VECTOR_NEAR(Transformed(v, eye.x, eye.y, eye.z), 0, 0, 0);
  // The fourth argument 0 keeps the matrix's translation out, as a direction has to be turned but
  // not moved.
  EXPECT_VECTOR_NEAR(Transformed(v, d.x, d.y, d.z, 0.0), 0, 0, 1);
  // The absolute value leaves the sense of the 90-degree turn open; what counts is that the view
  // now runs along x.
  EXPECT_NEAR(std::fabs(d.x), 1.0, 1e-12) << "the parent's 90-degree turn carries the view";
}

}  // namespace
}  // namespace QEL::test
