/*
 * Builds box meshes from a cube node's attributes and checks them as solids: element counts,
 * bounds, shading groups, corner order and closure. A test adds a cube to the fixture's document,
 * writes its attributes through Values and calls Build, which returns a new mesh the test owns; a
 * changed setting therefore shows only in the next build. The creation handles write the same
 * attributes, so a drag is checked by reading them back and building. GeneratorValues reads them
 * with bounds applied, which keeps a mesh finite while the stored value stays as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "GeneratorFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"

namespace QEL::test {
namespace {

class CubeTest : public GeneratorTest {
 protected:
  void SetUp() override {
    // Registration comes first because a node of an unregistered class cannot be created; the
    // first test shows that it yields null.
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
  }
  NodeSurfacePolyCube* AddCube() { return Add<NodeSurfacePolyCube>(); }
};

TEST_F(CubeTest, CreateMakesAnInitialisedCubeAndNothingForAnUnregisteredClass) {
  NodeSurfacePolyCube* cube = NodeSurfacePolyCube::Create(&document);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetName(), String(u"Poly Cube 1"));
  EXPECT_EQ(cube->GetClassLevel(), 0x400);
  EXPECT_EQ(cube->GetClassIdMask(), 0xFFFF);
  EXPECT_EQ(cube->GetIconId(), 18);
  ASSERT_NE(cube->GetLevel4Attributes(), nullptr);
  EXPECT_EQ(cube->GetLevel4Attributes()->GetFloat64(NodeSurfacePolyCube::kWidthId), 2.0);
  ASSERT_EQ(cube->GetShadingGroupCount(), 6);
  // Indexes start at 0 and ids at 1, so the sixth group, at index 5, has id 6.
  EXPECT_EQ(cube->GetShadingGroupId(5), 6);
  EXPECT_EQ(cube->GetShadingGroupName(0), String(u"Top Surface"));
  EXPECT_EQ(cube->GetShadingGroupName(5), String(u"Back Surface"));
  // This cube came from Create and not from the fixture's Add, so the test destroys it itself.
  cube->Destroy(nullptr);
  EXPECT_EQ(Node::CreateOfClass(&document, 0x15EE), nullptr);
}

TEST_F(CubeTest, TheDefaultCubeIsAWeldedBoxOfSixHardSides) {
  NodeSurfacePolyCube* cube = AddCube();
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cube);
  ASSERT_TRUE(IsSound(*mesh));
  // Six sides with four corners each make 24 corners; welding joins the three that meet at each
  // box corner, leaving 24 / 3 = 8 vertices.
  EXPECT_EQ(CountsOf(*mesh).vertices, 8);
  EXPECT_EQ(CountsOf(*mesh).faces, 6);
  EXPECT_EQ(CountsOf(*mesh).triangles, 0);
  EXPECT_TRUE(IsClosedOutwardSolid(*mesh));
  const BoundingBox box = mesh->GetBounds(Matrix::Identity());
  EXPECT_VECTOR_NEAR(box.minimum, -1, -1, -1);
  EXPECT_VECTOR_NEAR(box.maximum, 1, 1, 1);
  for (std::int32_t f = 0; f < 6; ++f) EXPECT_EQ(mesh->GetFaces()[f].shadingGroup, f + 1);
  std::int32_t hard = 0;
  for (std::int32_t e = 0; e < mesh->GetEdges().GetCount(); ++e)
    if (mesh->GetEdges()[e].flags & MeshFlags::kHardEdge) ++hard;
  // Each edge is shared by two sides: 6 * 4 / 2 = 12. All of them are box edges, so all must be
  // hard.
  EXPECT_EQ(mesh->GetEdges().GetCount(), 12);
  EXPECT_EQ(hard, 12);
  ASSERT_NE(mesh->GetChannel(1), nullptr);
  SurfaceChannel& positions = *mesh->GetChannel(0);
  // Swapping corners 0 and 2 turns the order 0, 1, 2, 3 into 2, 1, 0, 3, which reverses the face.
  // This proves that the solid check can fail, so its passes elsewhere mean something.
  for (std::int32_t f = 0; f < 6; ++f) std::swap(positions.corners[f][0], positions.corners[f][2]);
  EXPECT_FALSE(IsClosedOutwardSolid(*mesh)) << "turned inward";

  Values(cube).SetBool(NodeSurfacePolyCube::kWeldSeamsId, false);
  // The assignment frees the mesh turned inward above, and the positions reference into it ends
  // here.
  mesh = Build(cube);
  // With the seams left open every side keeps its own four vertices: 6 * 4 = 24.
  EXPECT_EQ(CountsOf(*mesh).vertices, 24);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  for (std::int32_t i = 0; i < texture.values.GetCount(); ++i) EXPECT_EQ(texture.values[i].z, 0.5);
  EXPECT_EQ(texture.values[0].x, 0.0);
  EXPECT_EQ(texture.values[3].x, 1.0);
  EXPECT_EQ(texture.values[3].y, 1.0);
}

TEST_F(CubeTest, SegmentsSwitchesAndOriginShapeTheBox) {
  NodeSurfacePolyCube* cube = AddCube();
  DataContainer& values = Values(cube);
  values.SetInt32(NodeSurfacePolyCube::kWidthSegmentsId, 3);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cube);
  // In the order top, bottom, left, right, front, back: the four sides that run along the width
  // split in three, while left and right stay whole, which makes 14 faces.
  EXPECT_EQ(CountsOf(*mesh).faces, 3 + 3 + 1 + 1 + 3 + 3);
  EXPECT_TRUE(IsClosedOutwardSolid(*mesh));

  values.SetInt32(NodeSurfacePolyCube::kWidthSegmentsId, 1);
  values.SetBool(NodeSurfacePolyCube::kSurfaceTopId, false);
  values.SetBool(NodeSurfacePolyCube::kOriginCenterId, false);
  mesh = Build(cube);
  ASSERT_EQ(CountsOf(*mesh).faces, 5);
  // Leaving out the top does not renumber the others: the first face now has group 2 and the last
  // has 6. The node still reports six groups, so an assignment by group id keeps its meaning.
  for (std::int32_t f = 0; f < 5; ++f) EXPECT_EQ(mesh->GetFaces()[f].shadingGroup, f + 2);
  EXPECT_EQ(cube->GetShadingGroupCount(), 6);
  const BoundingBox box = mesh->GetBounds(Matrix::Identity());
  // With the centre switch off the box starts at the origin and runs to 2, instead of from -1 to
  // 1.
  EXPECT_VECTOR_NEAR(box.minimum, 0, 0, 0);
  EXPECT_VECTOR_NEAR(box.maximum, 2, 2, 2);

  for (std::int32_t id : {NodeSurfacePolyCube::kSurfaceBottomId, NodeSurfacePolyCube::kSurfaceLeftId,
                          NodeSurfacePolyCube::kSurfaceRightId, NodeSurfacePolyCube::kSurfaceFrontId,
                          NodeSurfacePolyCube::kSurfaceBackId})
    values.SetBool(id, false);
  mesh = Build(cube);
  // With every side off the build returns an empty mesh, not null.
  EXPECT_EQ(CountsOf(*mesh).faces, 0);
  EXPECT_EQ(CountsOf(*mesh).vertices, 0);
}

TEST_F(CubeTest, NegativeExtentsMirrorTheBoxAndKeepItOutward) {
  struct Case {
    double width, height, depth;
  };
  // One or three negative extents mirror the box and would turn its faces inward unless the corner
  // order is reversed; with two, the mirrorings cancel. The cases cover one, two and three.
  for (const Case& c : {Case{-2, 2, 2}, Case{2, -2, 2}, Case{2, 2, -2}, Case{-2, -2, 2}, Case{-2, -2, -2}}) {
    NodeSurfacePolyCube* cube = AddCube();
    DataContainer& values = Values(cube);
    values.SetFloat64(NodeSurfacePolyCube::kWidthId, c.width);
    values.SetFloat64(NodeSurfacePolyCube::kHeightId, c.height);
    values.SetFloat64(NodeSurfacePolyCube::kDepthId, c.depth);
    values.SetBool(NodeSurfacePolyCube::kOriginCenterId, false);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cube);
    EXPECT_TRUE(IsClosedOutwardSolid(*mesh)) << c.width << " " << c.height << " " << c.depth;
    const BoundingBox box = mesh->GetBounds(Matrix::Identity());
    // Without centring, an extent runs from 0 to its signed value: -2 has its minimum at -2, while
    // 2 has it at 0.
    EXPECT_VECTOR_NEAR(box.minimum, std::fmin(c.width, 0), std::fmin(c.height, 0), std::fmin(c.depth, 0));
  }

  // Two negative extents keep the corner order of the positive box.
  NodeSurfacePolyCube* positive = AddCube();
  NodeSurfacePolyCube* mirrored = AddCube();
  // Unwelded sides have vertices of their own, so equal corner indexes mean equal corner order,
  // whatever positions the vertices have.
  Values(positive).SetBool(NodeSurfacePolyCube::kWeldSeamsId, false);
  Values(mirrored).SetBool(NodeSurfacePolyCube::kWeldSeamsId, false);
  Values(mirrored).SetFloat64(NodeSurfacePolyCube::kWidthId, -2);
  Values(mirrored).SetFloat64(NodeSurfacePolyCube::kHeightId, -2);
  std::unique_ptr<CustomDataSurfacePoly> a = Build(positive);
  std::unique_ptr<CustomDataSurfacePoly> b = Build(mirrored);
  for (std::int32_t f = 0; f < 6; ++f)
    for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(a->GetChannel(0)->corners[f][k], b->GetChannel(0)->corners[f][k]);
}

TEST_F(CubeTest, HandlesEmptyTheCubeThenDragWidthDepthAndHeight) {
  NodeSurfacePolyCube* cube = AddCube();
  // The caller owns the returned list.
  std::unique_ptr<HandleList> handles(cube->GetHandles(nullptr));
  ASSERT_NE(handles, nullptr);
  EXPECT_EQ(handles->flags, 0);
  // Four start values but three handles: the three extents go to 0, and the fourth value switches
  // centring off so the box grows from its starting corner.
  ASSERT_EQ(handles->GetStartValueCount(), 4);
  ASSERT_EQ(handles->GetCount(), 3);
  struct Expected {
    const char16_t* label;
    std::int32_t phase, measure;
    bool reanchor;
  };
  // Width and depth share phase 0, so one drag sets both, and the first label names the pair.
  // Height follows in phase 1 and anchors anew.
  const Expected expected[] = {{u"Width and Depth", 0, 1, false}, {u"", 0, 2, false}, {u"Height", 1, 0, true}};
  for (std::int32_t i = 0; i < 3; ++i) {
    const CreationDragValue& handle = *handles->GetHandle(i);
    EXPECT_EQ(handle.label, String(expected[i].label));
    EXPECT_EQ(handle.phase, expected[i].phase);
    EXPECT_EQ(handle.dragKind, expected[i].measure);
    EXPECT_EQ(handle.reanchor, expected[i].reanchor);
    // With no limits set, a drag may go negative, as the depth does below.
    EXPECT_EQ(handle.minimum, nullptr);
    EXPECT_EQ(handle.maximum, nullptr);
  }

  DataContainer& values = Values(cube);
  handles->ApplyStartValues();
  EXPECT_EQ(values.GetFloat64(NodeSurfacePolyCube::kWidthId), 0.0);
  EXPECT_EQ(values.GetFloat64(NodeSurfacePolyCube::kDepthId), 0.0);
  EXPECT_EQ(values.GetFloat64(NodeSurfacePolyCube::kHeightId), 0.0);
  EXPECT_FALSE(values.GetBool(NodeSurfacePolyCube::kOriginCenterId));

  // The numbers follow the handle order: width, depth, height.
  Drag(*handles, {2.0, -3.0, 1.5});
  EXPECT_DOUBLE_EQ(values.GetFloat64(NodeSurfacePolyCube::kWidthId), 2.0);
  EXPECT_DOUBLE_EQ(values.GetFloat64(NodeSurfacePolyCube::kDepthId), -3.0);
  EXPECT_DOUBLE_EQ(values.GetFloat64(NodeSurfacePolyCube::kHeightId), 1.5);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cube);
  // One extent is negative here, so this also checks the reversed corner order on a dragged cube.
  EXPECT_TRUE(IsClosedOutwardSolid(*mesh));
}

TEST_F(CubeTest, EachBuildLogsOneTimedGeneratorEvent) {
  NodeSurfacePolyCube* cube = AddCube();
  // Counted after the cube is added, so events logged by adding it do not count.
  const std::int32_t before = events.GetListedCount();
  Build(cube);
  const std::vector<EventRecord> logged = EventsSince(before);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].type, EventGenerator);
  EXPECT_EQ(logged[0].id, 0);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Cube"));
  // The source names the class and the description names the node, which tells apart several cubes
  // in the log.
  EXPECT_EQ(logged[0].description, cube->GetName());
  EXPECT_TRUE(logged[0].data.IsEmpty());
  EXPECT_FALSE(logged[0].duration.IsEmpty());
}

TEST_F(CubeTest, StoredValuesOutsideTheTemplateStillBuildASoundBoundedMesh) {
  struct Case {
    const char* what;
    std::int32_t segments;
    double width;
    std::int32_t faces;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The segment count goes to both width and depth while height keeps one. Bounded at 100, top and
  // bottom have 100 * 100 faces each and the four sides 100 each: 20400 in all.
  const Case cases[] = {
      {"zero segments", 0, 2.0, 6},
      {"negative segments", -5, 2.0, 6},
      {"overflowing segments", 2147483647, 2.0, 100 * 100 * 2 + 100 * 2 + 100 * 2},
      {"NaN width", 1, nan, 6},
      {"infinite width", 1, inf, 6},
  };
  for (const Case& c : cases) {
    NodeSurfacePolyCube* cube = AddCube();
    DataContainer& values = Values(cube);
    values.SetInt32(NodeSurfacePolyCube::kWidthSegmentsId, c.segments);
    values.SetInt32(NodeSurfacePolyCube::kDepthSegmentsId, c.segments);
    values.SetFloat64(NodeSurfacePolyCube::kWidthId, c.width);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cube);
    EXPECT_TRUE(IsSound(*mesh)) << c.what;
    EXPECT_EQ(CountsOf(*mesh).faces, c.faces) << c.what;
    EXPECT_EQ(values.GetInt32(NodeSurfacePolyCube::kWidthSegmentsId), c.segments) << c.what;
    // The bounds matter for the widths that are not finite. A centred box whose maximum is 1 is 2
    // wide, the width a new cube starts with, so NaN and infinity build as that.
    if (std::isfinite(c.width)) continue;
    const BoundingBox box = mesh->GetBounds(Matrix::Identity());
    EXPECT_VECTOR_NEAR(box.maximum, 1, 1, 1);
  }

  // A value of another kind, or none, reads as 0: a count then builds at its minimum.
  NodeSurfacePolyCube* cube = AddCube();
  // The height segments are stored as a float, so the count is the minimum 1 and not 7; the width
  // stored as a true bool likewise reads 0.0 and not 1.0.
  Values(cube).SetFloat64(NodeSurfacePolyCube::kHeightSegmentsId, 7.0);
  Values(cube).SetBool(NodeSurfacePolyCube::kWidthId, true);
  Values(cube).SetFloat64(NodeSurfacePolyCube::kDepthId, -1e300);
  // The reader looks values up when asked: the depth changed after its construction is seen by the
  // next GetFloat.
  const GeneratorValues values(cube->GetLevel4Attributes(), NodeSurfacePolyCube::kClassId);
  EXPECT_EQ(values.GetFloat(NodeSurfacePolyCube::kDepthId), -GeneratorValues::kLargestValue);
  Values(cube).SetFloat64(NodeSurfacePolyCube::kDepthId, 20000.0);
  EXPECT_EQ(values.GetFloat(NodeSurfacePolyCube::kDepthId), 20000.0) << "as a creation drag may leave it";
  EXPECT_EQ(values.GetCount(NodeSurfacePolyCube::kHeightSegmentsId), 1);
  EXPECT_EQ(values.GetFloat(NodeSurfacePolyCube::kWidthId), 0.0);
  // Nothing was stored under this id, so it reads as 0 or false, and as a count it is raised to 1.
  EXPECT_EQ(values.GetInt(0x5FF0), 0);
  EXPECT_FALSE(values.GetBool(0x5FF0));
  EXPECT_EQ(values.GetCount(0x5FF0), 1);
}

}  // namespace
}  // namespace QEL::test
