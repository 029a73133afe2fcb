/*
 * Checks how texture coordinates are projected onto a mesh, at two levels. The first tests call
 * Project and ReadSettings directly, on a one-triangle mesh or a bare container, and compare the
 * results with hand-worked numbers. The fixture tests attach the tag to a cube, run the library's
 * Update and read positions and texture coordinates from the resulting mesh, or draw the tag into
 * a test view and count what it added. A changed setting reaches the cube's mesh there only
 * through the change flags, the dirty order and a new Update, in that order.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "../../generators/GeneratorFixture.h"
#include "library/core/Matrix.h"
#include "library/data/DataContainer.h"
#include "library/data/ClassLibrary.h"
#include "library/nodes/generators/GeneratorMesh.h"
#include "library/nodes/modifiers/NodeShadingAdjustUVW.h"
#include "library/view/ViewLineBatch.h"
#include "support/TestView.h"

namespace QEL::test {

namespace {

using Settings = NodeShadingAdjustUVW::Settings;

// One triangle with the point as its first corner, facing +z, texture (0.3, 0.6, 0.2, 0).
std::unique_ptr<CustomDataSurfacePoly> PointMesh(const Vector& p) {
  GeneratorMesh mesh(3, 1);
  mesh.SetPoint(0, p.x, p.y, p.z, 0.3, 0.6, 0.2);
  mesh.SetPoint(1, p.x + 1.0, p.y, p.z, 0.0, 0.0);
  mesh.SetPoint(2, p.x, p.y + 1.0, p.z, 0.0, 0.0);
  // The last corner is given twice because a face has four corner slots; this is how a triangle is
  // stored.
  mesh.SetFace(0, 0, 1, 2, 2);
  // Take hands the finished mesh over, and the unique_ptr deletes it at the end of the caller's
  // scope.
  return std::unique_ptr<CustomDataSurfacePoly>(mesh.Take());
}

// Reads value 0 of channel 5 without going through the corner table. That works because PointMesh
// puts the point under test first, so its coordinate has to stay at index 0.
Vector FirstTexture(const Vector& p, const Settings& settings, const Matrix& toGizmo = Matrix::Identity()) {
  auto mesh = PointMesh(p);
  NodeShadingAdjustUVW::Project(*mesh, toGizmo, settings);
  return mesh->GetChannel(5)->values[0];
}

Settings Kind(std::int32_t projection) {
  Settings settings;
  settings.projection = projection;
  return settings;
}

// Planar mapping shows the pattern: u = 0.5 + 0.5x and v = 0.5 - 0.5y, so (-1, 1) gives (0, 0) and
// (1, -1) gives (1, 1). Scale comes before offset: 1.0 * 2.0 + 0.1 = 2.1, where the other order
// would give 2.2. On the sphere's pole and origin and on the cylinder's axis the angle has no
// direction to start from, and u is 0. An unknown kind gives zeros and does not keep the old
// coordinates.
TEST(AdjustUVWProjection, EachKindMapsItsGizmoShapeOntoTheUnitSquare) {
  Settings flipped = Kind(NodeShadingAdjustUVW::kKeep);
  flipped.flipU = true;
  Settings scaled = Kind(NodeShadingAdjustUVW::kPlanar);
  scaled.scaleU = 2.0;
  scaled.offsetU = 0.1;
  const struct {
    const char* what;
    Settings settings;
    Vector point;
    double u, v, w;
  } cases[] = {
      {"none keeps", Kind(NodeShadingAdjustUVW::kKeep), {5, 5, 5, 1}, 0.3, 0.6, 0.2},
      {"none flipped", flipped, {5, 5, 5, 1}, 0.7, 0.6, 0.2},
      {"planar corner", Kind(NodeShadingAdjustUVW::kPlanar), {-1, 1, 1, 1}, 0.0, 0.0, 0.5},
      {"planar opposite", Kind(NodeShadingAdjustUVW::kPlanar), {1, -1, 1, 1}, 1.0, 1.0, 0.5},
      {"planar scaled", scaled, {1, -1, 1, 1}, 2.1, 1.0, 0.5},
      {"sphere pole", Kind(NodeShadingAdjustUVW::kSpherical), {0, 1, 0, 1}, 0.0, 0.0, 0.5},
      {"sphere front", Kind(NodeShadingAdjustUVW::kSpherical), {0, 0, 1, 1}, 0.25, 0.5, 0.5},
      {"sphere origin", Kind(NodeShadingAdjustUVW::kSpherical), {0, 0, 0, 1}, 0.0, 0.5, 0.5},
      {"cylinder", Kind(NodeShadingAdjustUVW::kCylindrical), {0, 0.5, 1, 1}, 0.25, 0.25, 0.5},
      {"cylinder axis", Kind(NodeShadingAdjustUVW::kCylindrical), {0, 0.5, 0, 1}, 0.0, 0.25, 0.5},
      {"volume", Kind(NodeShadingAdjustUVW::kVolume), {1, 1, -1, 1}, 1.0, 0.0, 1.0},
      {"unknown kind", Kind(9), {1, 1, 1, 1}, 0.0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector t = FirstTexture(c.point, c.settings);
    EXPECT_NEAR(t.x, c.u, 1e-12);
    EXPECT_NEAR(t.y, c.v, 1e-12);
    EXPECT_NEAR(t.z, c.w, 1e-12);
  }
  // The gizmo's frame: the projection follows the inverse of the tag's transform.
  Matrix toGizmo = Matrix::Identity();
  // Element [0][3] is the x translation, so the point at x = 1 arrives at x = 0 in the gizmo's
  // frame and u is 0.5; with the identity it would be 1.0.
  toGizmo.m[0][3] = -1.0;
  EXPECT_NEAR(FirstTexture({1, 0, 0, 1}, Kind(NodeShadingAdjustUVW::kPlanar), toGizmo).x, 0.5, 1e-12);
}

// Out-of-range or non-finite values are replaced one by one: wrap 7 becomes 0 while the valid 2
// stays. NaN as a scale becomes 1.0 and infinity as an offset becomes 0.0, the two values that
// leave a coordinate unchanged. The projection was not stored at all and reads as kKeep.
TEST(AdjustUVWProjection, StoredValuesOutsideTheirRangesReadSafely) {
  DataContainer stored(u"", -1);
  stored.SetInt32(NodeShadingAdjustUVW::kWrapUId, 7);
  stored.SetInt32(NodeShadingAdjustUVW::kWrapVId, 2);
  stored.SetFloat64(NodeShadingAdjustUVW::kScaleUId, std::nan(""));
  stored.SetFloat64(NodeShadingAdjustUVW::kOffsetVId, std::numeric_limits<double>::infinity());
  const Settings settings = NodeShadingAdjustUVW::ReadSettings(&stored);
  EXPECT_EQ(settings.wrapU, 0);
  EXPECT_EQ(settings.wrapV, 2);
  EXPECT_EQ(settings.scaleU, 1.0);
  EXPECT_EQ(settings.offsetV, 0.0);
  EXPECT_EQ(settings.projection, NodeShadingAdjustUVW::kKeep);
}

// Project must neither fail on a mesh without channel 5 nor add the channel.
TEST(AdjustUVWProjection, AMeshWithoutTextureCoordinatesStaysAsItIs) {
  auto bare = std::make_unique<CustomDataSurfacePoly>();
  NodeShadingAdjustUVW::Project(*bare, Matrix::Identity(), Kind(NodeShadingAdjustUVW::kPlanar));
  EXPECT_EQ(bare->GetChannel(5), nullptr);
}

class AdjustUVWTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    RegisterSurfacePrimitives();
    // The lookup before each registration lets SetUp run once per test in the same process without
    // registering a class twice. Both classes have to be known before a test creates a tag.
    if (!FindClassInfo(NodeModifier::kClassId))
      RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                    NodeModifier::BuildAttributeTemplate);
    if (!FindClassInfo(NodeShadingAdjustUVW::kClassId))
      RegisterClass(u"NodeShadingAdjustUVW", u"Shading Adjust UVW", NodeShadingAdjustUVW::kClassId, 0x4401,
                    NodeShadingAdjustUVW::New, NodeShadingAdjustUVW::RegisterTemplate);
    cube = Add<NodeSurfacePolyCube>();
  }

  Node* cube = nullptr;
};

// The cube's top is the group with shadingGroup 1. Its faces must carry the tag's wrap mode and
// box coordinates taken from x and z, while the other faces keep wrap mode 0.
TEST_F(AdjustUVWTest, OnACubeTheTagTouchesTheSelectedGroupAndMapsTheTopByBox) {
  NodeShadingAdjustUVW* tag = NodeShadingAdjustUVW::Create(&document);
  ASSERT_NE(tag, nullptr);
  Library().AddObject(tag, nullptr);
  DataContainer& own = *tag->GetLevel3Attributes();
  own.SetInt32(NodeShadingAdjustUVW::kProjectionId, NodeShadingAdjustUVW::kBox);
  own.SetInt32(NodeShadingAdjustUVW::kSelectorId, 1);
  own.SetInt32(NodeShadingAdjustUVW::kWrapUId, 2);
  Node::AddTag(cube, tag, nullptr);
  cube->SetChangeFlags(BaseClass::kAllChanged);
  Library().SetOrderDirty();
  Library().Update();
  const CustomDataSurfacePoly& mesh = *static_cast<NodeSurfacePoly*>(cube)->GetMesh();
  const SurfaceChannel& positions = *mesh.GetChannel(0);
  const SurfaceChannel& texture = *mesh.GetChannel(5);
  // Guards against an empty pass: without a top face, or without a corner at exactly x = 1 and z =
  // -1, the checks inside the loop would not run and the test would still succeed.
  bool sawTopCorner = false;
  for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f) {
    const bool top = mesh.GetFaces()[f].shadingGroup == 1;
    EXPECT_EQ(mesh.GetFaces()[f].wrapU, top ? 2 : 0) << f;
    if (!top) continue;
    for (std::int32_t c = 0; c < 4; ++c) {
      // Each channel has its own corner table, so the same face corner can point to different
      // value indices in positions and texture.
      const Vector& p = positions.values[positions.corners[f][c]];
      const Vector& t = texture.values[texture.corners[f][c]];
      EXPECT_NEAR(t.x, 0.5 + 0.5 * p.x, 1e-12);
      // At the corner x = 1, z = -1 this gives u = 0.5 + 0.5 = 1 and v = 0.5 + 0.5 = 1.
      EXPECT_NEAR(t.y, 0.5 - 0.5 * p.z, 1e-12);
      if (p.x == 1.0 && p.z == -1.0) {
        sawTopCorner = true;
        EXPECT_NEAR(t.x, 1.0, 1e-12);
        EXPECT_NEAR(t.y, 1.0, 1e-12);
      }
    }
  }
  EXPECT_TRUE(sawTopCorner);
  EXPECT_FALSE(tag->Pick(nullptr, nullptr, nullptr));
}

TEST_F(AdjustUVWTest, TheTagsFrameMovesTheProjectionAndTheOwnersDoesNot) {
  NodeShadingAdjustUVW* tag = NodeShadingAdjustUVW::Create(&document);
  ASSERT_NE(tag, nullptr);
  Library().AddObject(tag, nullptr);
  tag->GetLevel3Attributes()->SetInt32(NodeShadingAdjustUVW::kProjectionId, NodeShadingAdjustUVW::kPlanar);
  Node::AddTag(cube, tag, nullptr);
  // Re-evaluates the cube and returns how far u at the first corner of face 0 lies from the planar
  // value for an unmoved tag. Zero means that the tag's frame had no effect.
  auto firstU = [&]() {
    cube->SetChangeFlags(BaseClass::kAllChanged);
    Library().SetOrderDirty();
    Library().Update();
    const CustomDataSurfacePoly& mesh = *static_cast<NodeSurfacePoly*>(cube)->GetMesh();
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    const SurfaceChannel& texture = *mesh.GetChannel(5);
    return texture.values[texture.corners[0][0]].x - (0.5 + 0.5 * positions.values[positions.corners[0][0]].x);
  };
  EXPECT_NEAR(firstU(), 0.0, 1e-12);
  // Moving the owner carries mesh and tag along together, so the difference stays zero.
  SetVector(cube, Node::kTranslationId, 5.0, 0.0, 0.0);
  EXPECT_NEAR(firstU(), 0.0, 1e-12);
  // With the tag 1 to the right, each point lies 1 further left in its frame, and u drops by 0.5 *
  // 1. The cube is still at x = 5 here, which must not matter.
  SetVector(tag, Node::kTranslationId, 1.0, 0.0, 0.0);
  EXPECT_NEAR(firstU(), -0.5, 1e-12);
}

TEST_F(AdjustUVWTest, TheGizmoShowsTheProjectionsShapeWhileTheViewShowsShadingGizmos) {
  NodeShadingAdjustUVW* tag = NodeShadingAdjustUVW::Create(&document);
  ASSERT_NE(tag, nullptr);
  Library().AddObject(tag, nullptr);
  Node::AddTag(cube, tag, nullptr);
  DataContainer& own = *tag->GetLevel3Attributes();
  // kKeep draws nothing although gizmos are shown, whereas the kVolume row is empty because its
  // view hides them. The counts are exact, so a finer or coarser gizmo shape needs new numbers
  // here.
  const struct {
    std::int32_t projection;
    bool shown;
    std::int32_t segments;
    std::int32_t dots;
  } cases[] = {
      {NodeShadingAdjustUVW::kKeep, true, 0, 0},
      {NodeShadingAdjustUVW::kPlanar, true, 8, 3},
      {NodeShadingAdjustUVW::kSpherical, true, 486, 0},
      {NodeShadingAdjustUVW::kCylindrical, true, 107, 0},
      {NodeShadingAdjustUVW::kBox, true, 15, 0},
      {NodeShadingAdjustUVW::kVolume, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.projection);
    own.SetInt32(NodeShadingAdjustUVW::kProjectionId, c.projection);
    // A new view for each case, so the batches of earlier shapes are not counted again.
    TestView view;
    view.SetDocument(&document);
    view.Values().SetBool(0x1513, c.shown);
    tag->Draw(&view);
    std::int32_t segments = 0, dots = 0;
    for (std::int32_t i = 0; i < view.GetLineBatches().GetCount(); ++i) {
      const ViewLineBatch& batch = *view.GetLineBatches()[i];
      if (batch.kind == ViewLineBatch::kLines) {
        EXPECT_TRUE(batch.seeThrough);
        segments += batch.segments.GetCount();
      } else {
        // Any batch that is not of the line kind is counted as dots and must have size 7.
        EXPECT_EQ(batch.size, 7.0);
        dots += batch.segments.GetCount();
      }
    }
    EXPECT_EQ(segments, c.segments);
    EXPECT_EQ(dots, c.dots);
  }
}

}  // namespace

}  // namespace QEL::test
