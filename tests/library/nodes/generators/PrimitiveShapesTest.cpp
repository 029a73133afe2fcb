/*
 * Builds the primitive shapes from their nodes and measures the results: counts, bounds,
 * closedness, shading groups, handles and logged events. Many tests are tables in which a row
 * names a class and the stored values to change, and one loop adds a fresh node, applies the row,
 * builds and checks, so covering another shape is often one more row. Values written to a node's
 * container take effect at the next Build, but the pull between paired radii needs
 * OnAttributesChanged as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "GeneratorFixture.h"
#include "library/data/Data.h"
#include "library/nodes/generators/NodeSurfacePolyHedra.h"
#include "library/nodes/generators/NodeSurfacePolyOilTank.h"
#include "library/nodes/generators/NodeSurfacePolyPyramid.h"
#include "library/nodes/generators/NodeSurfacePolyRingWave.h"
#include "library/nodes/generators/NodeSurfacePolyTeapot.h"
#include "library/nodes/generators/NodeSurfacePolyTorus.h"
#include "library/nodes/generators/NodeSurfacePolyTube.h"
#include "library/nodes/generators/TeapotTables.h"

// Torus, tube, oil tank, pyramid, polyhedra, teapot and ring wave: their default meshes,
// closed outward solids, mirrored extents, the couplings of edited values, the creation
// handles, and stored values no template allows.

namespace QEL::test {
namespace {

class PrimitiveShapesTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
  }

  // Faces without area are not an error in themselves: the oil tank is expected to have 24 of them
  // and still pass IsSound.
  static std::int32_t ZeroAreaFaces(const CustomDataSurfacePoly& mesh) {
    std::int32_t count = 0;
    for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f)
      if (!HasArea(mesh, f)) ++count;
    return count;
  }

  // The set drops duplicates, so tests compare which groups occur and not how many faces each one
  // has.
  static std::set<std::int32_t> Groups(const CustomDataSurfacePoly& mesh) {
    std::set<std::int32_t> groups;
    for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f) groups.insert(mesh.GetFaces()[f].shadingGroup);
    return groups;
  }

  static void SetComponent(DataContainer& component, std::int32_t type, std::int32_t form, std::int32_t frequency) {
    component.SetInt32(NodeSurfacePolyRingWave::kTypeId, type);
    component.SetInt32(NodeSurfacePolyRingWave::kFormId, form);
    component.SetInt32(NodeSurfacePolyRingWave::kFrequencyId, frequency);
  }

  // The container returned is the one inside the ring's attributes, so writing to it changes the
  // next build. It is null when the array has no such item; callers that dereference the result
  // must pass an index that exists.
  static DataContainer* Component(Node* ring, std::int32_t index) {
    const Data* item = Values(ring).GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, index);
    return item ? item->GetContainer() : nullptr;
  }
};

TEST_F(PrimitiveShapesTest, DefaultMeshesHaveTheirCountsBeforeAndAfterTheWeld) {
  struct Case {
    const char* name;
    std::int32_t classId;
    // An id of -1 marks a class without a weld switch; its second build is skipped and the
    // unwelded count is not used.
    std::int32_t weldId;
    // For the torus this is a grid of 25 x 13 = 325 points, which falls to 24 x 12 = 288 once both
    // seams merge. The ring wave goes from 2 x 161 = 322 to 2 x 160 = 320 in the same way. The
    // pyramid's five faces bring four points each, 20 in all, and share 5 after the weld.
    std::int32_t unwelded;
    std::int32_t vertices;
    std::int32_t faces;
    // A value of -1 leaves the triangle count unchecked.
    std::int32_t triangles;
    std::int32_t zeroArea;
  };
  // Tube walls and the oil tank's body weld themselves, so switching the weld off leaves
  // them closed around their own seams; the oil tank's dome rims keep their faces without
  // area.
  const Case cases[] = {
      {"torus", NodeSurfacePolyTorus::kClassId, NodeSurfacePolyTorus::kWeldSeamsId, 325, 288, 288, 0, 0},
      {"tube", NodeSurfacePolyTube::kClassId, NodeSurfacePolyTube::kWeldSeamsId, 36 + 36 + 38 + 38, 72, 72, 0, 0},
      {"oil tank", NodeSurfacePolyOilTank::kClassId, NodeSurfacePolyOilTank::kWeldSeamsId, 146, 146, 180, -1, 24},
      {"pyramid", NodeSurfacePolyPyramid::kClassId, NodeSurfacePolyPyramid::kWeldSeamsId, 20, 5, 5, 4, 0},
      {"ring wave", NodeSurfacePolyRingWave::kClassId, NodeSurfacePolyRingWave::kWeldSeamsId, 322, 320, 160, 0, 0},
      {"hedra", NodeSurfacePolyHedra::kClassId, -1, 4, 4, 4, 4, 0},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    ASSERT_NE(node, nullptr) << c.name;
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    ASSERT_TRUE(IsSound(*mesh)) << c.name;
    const MeshCounts counts = CountsOf(*mesh);
    EXPECT_EQ(counts.vertices, c.vertices) << c.name;
    EXPECT_EQ(counts.faces, c.faces) << c.name;
    if (c.triangles >= 0) {
      EXPECT_EQ(counts.triangles, c.triangles) << c.name;
    }
    EXPECT_EQ(ZeroAreaFaces(*mesh), c.zeroArea) << c.name;
    if (c.weldId >= 0) {
      // The same node is built a second time with only the weld switched off, so any difference in
      // vertices comes from the weld alone. The tube's unwelded sum is two walls of 2 x 18 points,
      // already closed, and two caps of 2 x 19 that still repeat their seam.
      Values(node).SetBool(c.weldId, false);
      EXPECT_EQ(CountsOf(*Build(node)).vertices, c.unwelded) << c.name;
    }
  }
}

TEST_F(PrimitiveShapesTest, DefaultShapesSitWhereTheirAttributesPutThem) {
  std::unique_ptr<CustomDataSurfacePoly> torus = Build(Add<NodeSurfacePolyTorus>());
  BoundingBox box = torus->GetBounds(Matrix::Identity());
  // Across, the torus reaches the major radius plus the minor one, 1 + 0.25; in height it reaches
  // the minor radius alone.
  EXPECT_VECTOR_NEAR(box.maximum, 1.25, 0.25, 1.25);

  std::unique_ptr<CustomDataSurfacePoly> tank = Build(Add<NodeSurfacePolyOilTank>());
  box = tank->GetBounds(Matrix::Identity());
  EXPECT_VECTOR_NEAR(box.minimum, -1, -0.7, -1);
  EXPECT_VECTOR_NEAR(box.maximum, 1, 0.7, 1);
  EXPECT_EQ(Groups(*tank), (std::set<std::int32_t>{1, 2, 3}));

  auto* ring = Add<NodeSurfacePolyRingWave>();
  std::unique_ptr<CustomDataSurfacePoly> flat = Build(ring);
  // A ring of height 0 is a single flat sheet in one group. Given a height further down, it gains
  // the remaining sides and all four groups appear.
  EXPECT_EQ(Groups(*flat), (std::set<std::int32_t>{3}));
  // The outer edge is the plain circle; the inner one waves by the two inner components.
  const SurfaceChannel& positions = *flat->GetChannel(0);
  double outer = 0.0;
  for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
    const Vector& p = positions.values[i];
    EXPECT_EQ(p.y, 0.0);
    // The largest distance from the axis is the outer edge, because the waves of the inner edge
    // stay well inside it.
    outer = std::max(outer, std::hypot(p.x, p.z));
  }
  EXPECT_NEAR(outer, 1.0, 1e-12);
  // The third of 160 steps round the ring. The first component has turned 15 x 3/160 = 0.28125
  // times and the second 50 x 3/160 = 0.9375 times, so the wave is about 0.2 x 0.981 - 0.1 x 0.383
  // = 0.158.
  const double u = 3.0 / 160.0;
  const double wave = 0.2 * std::sin(2 * std::numbers::pi * 15 * u) + 0.1 * std::sin(2 * std::numbers::pi * 50 * u);
  // The second argument picks the edge: 1 is the inner one, 0 the outer one, which has no wave by
  // default.
  EXPECT_NEAR(ring->EvaluateWave(u, 1), wave, 1e-12);
  EXPECT_EQ(ring->EvaluateWave(u, 0), 0.0);

  Values(ring).SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
  std::unique_ptr<CustomDataSurfacePoly> solid = Build(ring);
  EXPECT_EQ(Groups(*solid), (std::set<std::int32_t>{1, 2, 3, 4}));
  box = solid->GetBounds(Matrix::Identity());
  EXPECT_NEAR(box.minimum.y, -0.5, 1e-12);
  EXPECT_NEAR(box.maximum.y, 0.5, 1e-12);
}

// With centring off, each shape starts at y = 0. The round shapes keep their axis at x = 0 and
// still span -1 to 1, while the pyramid puts a corner of its base on the origin and spans 0 to 2.
TEST_F(PrimitiveShapesTest, OriginCenterOffStandsTheShapeOnTheOrigin) {
  struct Case {
    const char* name;
    std::int32_t classId;
    std::int32_t originId;
    Vector minimum, maximum;
  };
  const Case cases[] = {
      {"tube", NodeSurfacePolyTube::kClassId, NodeSurfacePolyTube::kOriginCenterId, {-1, 0, -1}, {1, 2, 1}},
      {"oil tank", NodeSurfacePolyOilTank::kClassId, NodeSurfacePolyOilTank::kOriginCenterId, {-1, 0, -1},
       {1, 1.4, 1}},
      {"pyramid", NodeSurfacePolyPyramid::kClassId, NodeSurfacePolyPyramid::kOriginCenterId, {0, 0, 0}, {2, 2, 2}},
      {"ring wave", NodeSurfacePolyRingWave::kClassId, NodeSurfacePolyRingWave::kOriginCenterId, {-1, 0, -1},
       {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    Values(node).SetBool(c.originId, false);
    // The ring wave is flat by default and needs a height before its lower and upper bounds can
    // differ.
    if (c.classId == NodeSurfacePolyRingWave::kClassId)
      Values(node).SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    const BoundingBox box = mesh->GetBounds(Matrix::Identity());
    EXPECT_NEAR(box.minimum.y, c.minimum.y, 1e-9) << c.name;
    EXPECT_NEAR(box.maximum.y, c.maximum.y, 1e-9) << c.name;
    EXPECT_NEAR(box.minimum.x, c.minimum.x, 1e-9) << c.name;
    EXPECT_NEAR(box.maximum.x, c.maximum.x, 1e-9) << c.name;
  }
  // The pyramid's apex sits above the middle of its base.
  auto* pyramid = Add<NodeSurfacePolyPyramid>();
  Values(pyramid).SetBool(NodeSurfacePolyPyramid::kOriginCenterId, false);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(pyramid);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  std::int32_t apexes = 0;
  for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
    const Vector& p = positions.values[i];
    // The base lies at y = 0 and the apex at y = 2, so this limit singles out the apex. The four
    // side faces each bring a copy of it, and the weld must leave exactly one.
    if (p.y > 1.5) {
      EXPECT_VECTOR_NEAR(p, 1, 2, 1);
      ++apexes;
    }
  }
  EXPECT_EQ(apexes, 1);
}

TEST_F(PrimitiveShapesTest, ClosedDefaultSolidsUseEverySideOnceEachWayAndFaceOutward) {
  struct Case {
    std::string name;
    std::int32_t classId;
    // Applied to the fresh node's values before the build; an empty function keeps the defaults.
    std::function<void(DataContainer&)> setup;
  };
  std::vector<Case> cases = {
      {"torus", NodeSurfacePolyTorus::kClassId, [](DataContainer&) {}},
      {"tube", NodeSurfacePolyTube::kClassId, [](DataContainer&) {}},
      {"oil tank", NodeSurfacePolyOilTank::kClassId, [](DataContainer&) {}},
      {"pyramid", NodeSurfacePolyPyramid::kClassId, [](DataContainer&) {}},
      {"ring wave", NodeSurfacePolyRingWave::kClassId,
       [](DataContainer& v) { v.SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0); }},
      {"torus sweep", NodeSurfacePolyTorus::kClassId,
       [](DataContainer& v) {
         // A partial sweep cuts the ring open, so the mesh is closed only if the end caps meet the
         // cut edges. Giving the caps several segments also makes their inner points line up with
         // each other.
         v.SetBool(NodeSurfacePolyTorus::kEnableSweepId, true);
         v.SetFloat64(NodeSurfacePolyTorus::kEndSweepAngleId, 180.0);
         v.SetInt32(NodeSurfacePolyTorus::kSweepCapsSegmentsId, 3);
       }},
      {"tube sweep", NodeSurfacePolyTube::kClassId,
       [](DataContainer& v) {
         v.SetBool(NodeSurfacePolyTube::kEnableSweepId, true);
         v.SetFloat64(NodeSurfacePolyTube::kEndSweepAngleId, 270.0);
         v.SetInt32(NodeSurfacePolyTube::kCapSegmentsId, 3);
         // Extra height segments put more points on the cut edge of the wall, and the sweep caps
         // must match every one of them.
         v.SetInt32(NodeSurfacePolyTube::kHeightSegmentsId, 2);
       }},
      {"oil tank sweep", NodeSurfacePolyOilTank::kClassId,
       [](DataContainer& v) {
         v.SetBool(NodeSurfacePolyOilTank::kEnableSweepId, true);
         v.SetFloat64(NodeSurfacePolyOilTank::kEndSweepAngleId, 180.0);
         v.SetInt32(NodeSurfacePolyOilTank::kSweepCapsSegmentsId, 2);
         v.SetInt32(NodeSurfacePolyOilTank::kHeightSegmentsId, 3);
       }},
      {"pyramid segments", NodeSurfacePolyPyramid::kClassId,
       [](DataContainer& v) {
         v.SetInt32(NodeSurfacePolyPyramid::kWidthSegmentsId, 2);
         v.SetInt32(NodeSurfacePolyPyramid::kHeightSegmentsId, 3);
       }},
  };
  for (std::int32_t family = 0; family <= 5; ++family) {
    // The family is captured by value because the function runs after this loop has ended.
    cases.push_back({"hedra family " + std::to_string(family), NodeSurfacePolyHedra::kClassId,
                     [family](DataContainer& v) { v.SetInt32(NodeSurfacePolyHedra::kFamilyId, family); }});
  }
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    c.setup(Values(node));
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << c.name;
    EXPECT_TRUE(IsClosedOutwardSolid(*mesh)) << c.name;
  }
}

// Mirroring along one axis turns every face inside out, so the builder has to reverse the winding.
// Mirroring along two axes is a rotation and leaves the winding right, which is what the pyramid
// row with both width and height negative covers.
TEST_F(PrimitiveShapesTest, NegativeExtentsMirrorTheSolidAndKeepItOutward) {
  struct Case {
    const char* name;
    std::int32_t classId;
    std::int32_t first;
    // A second attribute to negate, or -1 for none.
    std::int32_t second;
  };
  const Case cases[] = {
      {"pyramid height", NodeSurfacePolyPyramid::kClassId, NodeSurfacePolyPyramid::kHeightId, -1},
      {"pyramid width and height", NodeSurfacePolyPyramid::kClassId, NodeSurfacePolyPyramid::kWidthId,
       NodeSurfacePolyPyramid::kHeightId},
      {"tube", NodeSurfacePolyTube::kClassId, NodeSurfacePolyTube::kHeightId, -1},
      {"ring wave", NodeSurfacePolyRingWave::kClassId, NodeSurfacePolyRingWave::kRingHeightId, -1},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    Values(node).SetFloat64(c.first, -2.0);
    if (c.second >= 0) Values(node).SetFloat64(c.second, -2.0);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsClosedOutwardSolid(*mesh)) << c.name;
  }
  // The apex of the height -2 pyramid points down; built without the flip it is inside out.
  std::unique_ptr<CustomDataSurfacePoly> unflipped(
      NodeSurfacePolyPyramid::BuildPyramid(2.0, 2.0, -2.0, 1, 1, 1, true, true, false));
  // The direct call returns faces that do not share points yet. Without this weld the mesh would
  // fail as not closed, and the check would say nothing about the winding.
  unflipped->WeldVertices(1e-10, true);
  EXPECT_FALSE(IsClosedOutwardSolid(*unflipped));
  std::unique_ptr<CustomDataSurfacePoly> flipped(
      NodeSurfacePolyPyramid::BuildPyramid(2.0, 2.0, -2.0, 1, 1, 1, true, true, true));
  flipped->WeldVertices(1e-10, true);
  EXPECT_TRUE(IsClosedOutwardSolid(*flipped));
  // A centred height of 2 spans -1 to 1 whichever way the apex points.
  EXPECT_NEAR(flipped->GetBounds(Matrix::Identity()).minimum.y, -1.0, 1e-12);
}

// Storing a value changes nothing else. OnAttributesChanged takes the id that was edited, keeps
// that value and moves its partner when the pair would otherwise cross: an outside radius may not
// be less than its inside one, nor a ring's radius less than its width.
TEST_F(PrimitiveShapesTest, EditedRadiiPullTheirPartners) {
  auto* tube = Add<NodeSurfacePolyTube>();
  DataContainer& t = Values(tube);
  t.SetFloat64(NodeSurfacePolyTube::kRadiusTopOutsideId, 0.3);
  // The outside radius was lowered to 0.3, beneath the inside one, so the inside one comes down to
  // 0.3.
  tube->OnAttributesChanged(NodeSurfacePolyTube::kRadiusTopOutsideId);
  EXPECT_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusTopInsideId), 0.3);
  t.SetFloat64(NodeSurfacePolyTube::kRadiusBottomOutsideId, 0.6);
  t.SetFloat64(NodeSurfacePolyTube::kRadiusBottomInsideId, 0.8);
  // Here the inside radius is the edited one: 0.8 is more than the outside 0.6, so the outside one
  // rises to 0.8.
  tube->OnAttributesChanged(NodeSurfacePolyTube::kRadiusBottomInsideId);
  EXPECT_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusBottomOutsideId), 0.8);
  // An outside radius raised above its inside one pulls nothing.
  t.SetFloat64(NodeSurfacePolyTube::kRadiusTopOutsideId, 2.0);
  tube->OnAttributesChanged(NodeSurfacePolyTube::kRadiusTopOutsideId);
  EXPECT_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusTopInsideId), 0.3);

  auto* ring = Add<NodeSurfacePolyRingWave>();
  DataContainer& r = Values(ring);
  r.SetFloat64(NodeSurfacePolyRingWave::kRingWidthId, 3.0);
  // A width of 3 does not fit the radius, which grows to 3. Lowering the radius to 1.5 afterwards
  // pulls the width down with it.
  ring->OnAttributesChanged(NodeSurfacePolyRingWave::kRingWidthId);
  EXPECT_EQ(r.GetFloat64(NodeSurfacePolyRingWave::kRingRadiusId), 3.0);
  r.SetFloat64(NodeSurfacePolyRingWave::kRingRadiusId, 1.5);
  ring->OnAttributesChanged(NodeSurfacePolyRingWave::kRingRadiusId);
  EXPECT_EQ(r.GetFloat64(NodeSurfacePolyRingWave::kRingWidthId), 1.5);
}

TEST_F(PrimitiveShapesTest, CreationHandlesSizeTheShapeInTheirPhases) {
  auto* tube = Add<NodeSurfacePolyTube>();
  // The caller owns the list, so it is held in a unique_ptr, and each later reset frees the
  // previous list before the next shape is examined.
  std::unique_ptr<HandleList> handles(tube->GetHandles(nullptr));
  ASSERT_NE(handles, nullptr);
  // Handles 0 and 1 set the top and bottom outside radii, 2 and 3 the matching inside radii, and 4
  // the height.
  ASSERT_EQ(handles->GetCount(), 5);
  EXPECT_EQ(handles->GetHandle(2)->phase, 1);
  EXPECT_EQ(handles->GetHandle(3)->phase, 1);
  EXPECT_TRUE(handles->GetHandle(4)->reanchor);
  // The second phase moves both inside radii, never past the outside ones.
  Drag(*handles, {1.0, 0.8, 0.4, 2.0, -1.5});
  const DataContainer& t = Values(tube);
  EXPECT_DOUBLE_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusTopOutsideId), 1.0);
  EXPECT_DOUBLE_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusBottomOutsideId), 0.8);
  EXPECT_DOUBLE_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusTopInsideId), 0.4);
  // The drag asked for 2.0, but the bottom outside radius had just been set to 0.8, so the inside
  // one stops there. The top one, at 0.4, is within its limit of 1.0 and is taken as given.
  EXPECT_DOUBLE_EQ(t.GetFloat64(NodeSurfacePolyTube::kRadiusBottomInsideId), 0.8);
  // The height keeps its sign, so a downward drag is stored as a negative height.
  EXPECT_DOUBLE_EQ(t.GetFloat64(NodeSurfacePolyTube::kHeightId), -1.5);
  EXPECT_FALSE(t.GetBool(NodeSurfacePolyTube::kOriginCenterId));

  // The torus's second drag starts from the minor radius as it stands.
  auto* torus = Add<NodeSurfacePolyTorus>();
  Values(torus).SetFloat64(NodeSurfacePolyTorus::kMinorRadiusId, 0.3);
  handles.reset(torus->GetHandles(nullptr));
  ASSERT_EQ(handles->GetCount(), 2);
  Drag(*handles, {2.0, 0.0});
  EXPECT_DOUBLE_EQ(Values(torus).GetFloat64(NodeSurfacePolyTorus::kMajorRadiusId), 2.0);
  // A drag of 0 leaves 0.3 in place, which shows that the distance is added to the stored radius
  // instead of replacing it.
  EXPECT_DOUBLE_EQ(Values(torus).GetFloat64(NodeSurfacePolyTorus::kMinorRadiusId), 0.3);

  // A teapot stands upright whatever the view it is made in.
  handles.reset(Add<NodeSurfacePolyTeapot>()->GetHandles(nullptr));
  EXPECT_EQ(handles->flags, HandleList::kKeepOrientation);
  handles.reset(Add<NodeSurfacePolyPyramid>()->GetHandles(nullptr));
  EXPECT_EQ(handles->flags, 0);
  EXPECT_EQ(handles->GetHandle(2)->dragKind, 2);
}

// The body's vertices and faces come first in the mesh and the lid's follow, so the body's table
// counts serve as the dividing indices throughout this test.
TEST_F(PrimitiveShapesTest, TheTeapotCopiesItsTablesAndKeepsTheLidApart) {
  auto* teapot = Add<NodeSurfacePolyTeapot>();
  EXPECT_EQ(teapot->GetLevel3Attributes()->GetFloat64(NodeSurfacePoly::kAngleValueId), 40.0);
  ASSERT_EQ(teapot->GetShadingGroupCount(), 2);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(teapot);
  ASSERT_TRUE(IsSound(*mesh));
  const std::int32_t bodyVertices = TeapotBodyTable.positionCount;
  const std::int32_t bodyFaces = TeapotBodyTable.faceCount;
  EXPECT_EQ(CountsOf(*mesh).vertices, bodyVertices + TeapotLidTable.positionCount);
  EXPECT_EQ(CountsOf(*mesh).faces, bodyFaces + TeapotLidTable.faceCount);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const bool lid = f >= bodyFaces;
    ASSERT_EQ(mesh->GetFaces()[f].shadingGroup, lid ? 2 : 1);
    // The lid's corner indices must have been shifted by the number of body vertices: a lid face
    // may use only lid vertices and a body face only body ones. All four corners are checked,
    // including the repeated one of a triangle.
    for (std::int32_t c = 0; c < 4; ++c) ASSERT_EQ(positions.corners[f][c] >= bodyVertices, lid) << f;
  }
  const BoundingBox box = mesh->GetBounds(Matrix::Identity());
  EXPECT_NEAR(box.minimum.y, 0.0, 1e-9);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  EXPECT_EQ(texture.values.GetCount(), TeapotBodyTable.textureCount + TeapotLidTable.textureCount);
  // The second texture coordinate is turned over when copied: a table value v becomes 1 - v. The
  // other two components are filled with 0 and 1.
  EXPECT_DOUBLE_EQ(texture.values[1].y, 1.0 - TeapotBodyTable.textureValues[1][1]);
  EXPECT_EQ(texture.values[1].z, 0.0);
  EXPECT_EQ(texture.values[1].w, 1.0);

  Values(teapot).SetFloat64(NodeSurfacePolyTeapot::kSizeScaleId, 2.0);
  // Switching this attribute off leaves the lid out, so only the body's vertices remain.
  Values(teapot).SetBool(NodeSurfacePolyTeapot::kTopOrientationId, false);
  mesh = Build(teapot);
  EXPECT_EQ(CountsOf(*mesh).vertices, bodyVertices);
  // The scale is linear: the body's top at 1.19746 moves to 2.39492 for a scale of 2.
  EXPECT_NEAR(mesh->GetBounds(Matrix::Identity()).maximum.y, 2 * 1.19746, 1e-9);
}

TEST_F(PrimitiveShapesTest, TheTeapotTablesHoldOneOutwardPieceEachWithoutEqualPositions) {
  for (const TeapotTable* table : {&TeapotBodyTable, &TeapotLidTable}) {
    std::set<std::tuple<double, double, double>> seen;
    for (std::int32_t i = 0; i < table->positionCount; ++i) {
      const double* p = table->positions[i];
      // The insertion fails when the same three coordinates were seen before. With no equal
      // positions, two faces that touch must share an index, so the side count below can work on
      // indices alone.
      EXPECT_TRUE(seen.insert({p[0], p[1], p[2]}).second) << i;
    }
    // Keys are directed: (a, b) and (b, a) count separately. Two neighbours wound the same way run
    // along their common side in opposite directions, so each key should occur once.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> sides;
    std::int32_t triangles = 0;
    for (std::int32_t f = 0; f < table->faceCount; ++f) {
      const std::int32_t* q = table->faceCorners[f];
      // A triangle is stored as four corners with the third repeated. Only its three real sides
      // are counted, since the repeated corner would add a side from a point to itself.
      const std::int32_t n = q[3] == q[2] ? 3 : 4;
      triangles += n == 3;
      for (std::int32_t k = 0; k < n; ++k) {
        ASSERT_NE(q[k], q[(k + 1) % n]) << f;
        ++sides[{q[k], q[(k + 1) % n]}];
      }
      for (std::int32_t k = 0; k < 4; ++k) ASSERT_LT(table->textureCorners[f][k], table->textureCount);
    }
    // Makes sure that the tables do contain triangles, so the three-corner case above is really
    // exercised.
    EXPECT_GT(triangles, 0);
    // A surface wound one way uses each side at most once in each direction.
    for (const auto& [side, count] : sides) ASSERT_EQ(count, 1) << side.first << "-" << side.second;
    // Having more texture values than positions leaves room for a point on a texture seam to carry
    // one value for each side of the cut.
    EXPECT_GT(table->textureCount, table->positionCount);
  }
}

TEST_F(PrimitiveShapesTest, PolyhedraAreFlatDoubleSidedAndShareOneTextureTriangle) {
  auto* hedra = Add<NodeSurfacePolyHedra>();
  const DataContainer& poly = *hedra->GetLevel3Attributes();
  EXPECT_TRUE(poly.GetBool(NodeSurfacePoly::kDoubleSidedId));
  EXPECT_FALSE(poly.GetBool(NodeSurfacePoly::kAngleLimitId));
  EXPECT_EQ(poly.GetFloat64(NodeSurfacePoly::kAngleValueId), 120.0);
  EXPECT_EQ(hedra->GetSmoothingAngle(), 0.0);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(hedra);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  // Each of the four faces has three texture values of its own, 4 x 3 = 12. Face 2 therefore
  // starts at index 6, and its fourth corner repeats the third at index 8.
  ASSERT_EQ(texture.values.GetCount(), 12);
  EXPECT_EQ(texture.corners[2][0], 6);
  EXPECT_EQ(texture.corners[2][3], 8);
  EXPECT_EQ(texture.values[7].x, 1.0);
  EXPECT_EQ(texture.values[8].y, 1.0);
  EXPECT_VECTOR_NEAR(mesh->GetChannel(0)->values[0], 1, 1, 1);

  struct Family {
    std::int32_t family;
    std::int32_t vertices;
    std::int32_t faces;
    // Distance from the centre to the outermost vertex at radius 2. It is not the radius for every
    // family: family 5 reaches 1.2 x 2 = 2.4, and family 3 reaches 1.2 x 1.732, about 2.078.
    double farthest;
  };
  // The counts agree with Euler's formula, by which a closed solid of F triangles has 2 + F/2
  // vertices: 36 faces give 20, and 60 give 32.
  const Family families[] = {{1, 6, 8, 2.0}, {2, 12, 20, 2.0}, {3, 20, 36, 1.2 * std::sqrt(3.0)},
                             {4, 32, 60, 2.0}, {5, 32, 60, 2.4}};
  Values(hedra).SetFloat64(NodeSurfacePolyHedra::kRadiusId, 2.0);
  for (const Family& f : families) {
    Values(hedra).SetInt32(NodeSurfacePolyHedra::kFamilyId, f.family);
    mesh = Build(hedra);
    EXPECT_EQ(CountsOf(*mesh).vertices, f.vertices) << f.family;
    EXPECT_EQ(CountsOf(*mesh).triangles, f.faces) << f.family;
    double farthest = 0.0;
    const SurfaceChannel& p = *mesh->GetChannel(0);
    for (std::int32_t i = 0; i < p.values.GetCount(); ++i)
      farthest = std::max(farthest, std::sqrt(DotOf(p.values[i], p.values[i])));
    EXPECT_NEAR(farthest, f.farthest, 1e-6) << f.family;
  }
}

// Values written straight to the container bypass the template's limits, so the builders
// themselves must bring them into range. These rows store zero, negative, huge and non-finite
// values and expect a usable mesh each time, not a refusal.
TEST_F(PrimitiveShapesTest, StoredValuesOutsideTheTemplatesBuildFiniteBoundedMeshes) {
  constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::int32_t classId;
    std::function<void(DataContainer&)> store;
  };
  std::vector<Case> cases;
  struct Counts {
    std::int32_t classId;
    // Every listed segment count receives the same bad value at once, so the product of several
    // huge counts is covered too.
    std::vector<std::int32_t> ids;
  };
  const Counts counts[] = {
      {NodeSurfacePolyTorus::kClassId,
       {NodeSurfacePolyTorus::kMajorSegmentsId, NodeSurfacePolyTorus::kMinorSegmentsId,
        NodeSurfacePolyTorus::kSweepCapsSegmentsId}},
      {NodeSurfacePolyTube::kClassId,
       {NodeSurfacePolyTube::kRadiusSegmentsId, NodeSurfacePolyTube::kHeightSegmentsId,
        NodeSurfacePolyTube::kCapSegmentsId}},
      {NodeSurfacePolyOilTank::kClassId,
       {NodeSurfacePolyOilTank::kRotationSegmentsId, NodeSurfacePolyOilTank::kHeightSegmentsId,
        NodeSurfacePolyOilTank::kCapSegmentsId, NodeSurfacePolyOilTank::kSweepCapsSegmentsId}},
      {NodeSurfacePolyPyramid::kClassId,
       {NodeSurfacePolyPyramid::kWidthSegmentsId, NodeSurfacePolyPyramid::kDepthSegmentsId,
        NodeSurfacePolyPyramid::kHeightSegmentsId}},
      {NodeSurfacePolyRingWave::kClassId,
       {NodeSurfacePolyRingWave::kRotationSegmentsId, NodeSurfacePolyRingWave::kRingSegmentsId,
        NodeSurfacePolyRingWave::kHeightSegmentsId}},
  };
  for (const Counts& c : counts) {
    // Zero and a negative number test the lower limit, the largest integer the upper one, where an
    // unlimited count would also overflow as soon as 1 is added.
    for (std::int32_t stored : {0, -5, kHuge}) {
      cases.push_back({"class " + std::to_string(c.classId) + " segments " + std::to_string(stored), c.classId,
                       [&c, stored](DataContainer& v) {
                         // The row is captured by reference, which holds because the counts array
                         // outlives the cases; the stored value is a loop variable and is copied.
                         for (std::int32_t id : c.ids) v.SetInt32(id, stored);
                         // Sweeps and heights switched on so that every part builds.
                         v.SetBool(0x5100, c.classId != NodeSurfacePolyRingWave::kClassId);
                         if (c.classId == NodeSurfacePolyRingWave::kClassId)
                           v.SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
                       }});
    }
  }
  for (std::int32_t family : {7, -1, kHuge}) {
    cases.push_back({"family " + std::to_string(family), NodeSurfacePolyHedra::kClassId,
                     [family](DataContainer& v) { v.SetInt32(NodeSurfacePolyHedra::kFamilyId, family); }});
  }
  cases.push_back({"tube radii 0 with caps", NodeSurfacePolyTube::kClassId, [](DataContainer& v) {
                     // This walk relies on the four radius ids lying 0x10 apart between these two.
                     // A radius placed outside that range would keep its default.
                     for (std::int32_t id = NodeSurfacePolyTube::kRadiusTopOutsideId;
                          id <= NodeSurfacePolyTube::kRadiusBottomInsideId; id += 0x10)
                       v.SetFloat64(id, 0.0);
                     v.SetBool(NodeSurfacePolyTube::kEnableSweepId, true);
                   }});
  cases.push_back({"oil tank radius, height and cap 0", NodeSurfacePolyOilTank::kClassId, [](DataContainer& v) {
                     v.SetFloat64(NodeSurfacePolyOilTank::kRadiusId, 0.0);
                     v.SetFloat64(NodeSurfacePolyOilTank::kHeightId, 0.0);
                     v.SetFloat64(NodeSurfacePolyOilTank::kCapId, -0.0005);
                     v.SetBool(NodeSurfacePolyOilTank::kEnableSweepId, true);
                   }});
  cases.push_back({"ring radius and width 0 with caps", NodeSurfacePolyRingWave::kClassId, [](DataContainer& v) {
                     v.SetFloat64(NodeSurfacePolyRingWave::kRingRadiusId, 0.0);
                     v.SetFloat64(NodeSurfacePolyRingWave::kRingWidthId, 0.0);
                     v.SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
                   }});
  cases.push_back({"flat ring radius and width 0", NodeSurfacePolyRingWave::kClassId, [](DataContainer& v) {
                     v.SetFloat64(NodeSurfacePolyRingWave::kRingRadiusId, 0.0);
                     v.SetFloat64(NodeSurfacePolyRingWave::kRingWidthId, 0.0);
                   }});
  // Comparisons with NaN are false, so a plain check against a lower and an upper limit can let it
  // through. The infinite twist would likewise turn into NaN inside a sine or cosine.
  cases.push_back({"not finite", NodeSurfacePolyTorus::kClassId, [nan](DataContainer& v) {
                     v.SetFloat64(NodeSurfacePolyTorus::kMajorRadiusId, nan);
                     v.SetFloat64(NodeSurfacePolyTorus::kTwistId, std::numeric_limits<double>::infinity());
                   }});
  cases.push_back({"teapot scale not finite", NodeSurfacePolyTeapot::kClassId, [nan](DataContainer& v) {
                     v.SetFloat64(NodeSurfacePolyTeapot::kSizeScaleId, nan);
                   }});
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    c.store(Values(node));
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_TRUE(IsSound(*mesh)) << c.name;
    // Bad input is brought into range and still gives faces. The upper bound of 2,000,000 keeps
    // the huge counts from being taken literally.
    EXPECT_GT(CountsOf(*mesh).faces, 0) << c.name;
    EXPECT_LE(CountsOf(*mesh).faces, 2000000) << c.name;
  }
  // A stored family above 5 builds the last solid; below 0 the first.
  auto* hedra = Add<NodeSurfacePolyHedra>();
  // Family 9 is held at 5, which has 32 vertices, and -3 at 0, the default solid with 4.
  Values(hedra).SetInt32(NodeSurfacePolyHedra::kFamilyId, 9);
  EXPECT_EQ(CountsOf(*Build(hedra)).vertices, 32);
  Values(hedra).SetInt32(NodeSurfacePolyHedra::kFamilyId, -3);
  EXPECT_EQ(CountsOf(*Build(hedra)).vertices, 4);
}

// A sine with a whole number of waves ends where it began, but these forms jump at that point. The
// last column must therefore reuse the first one, or the ring would be left open at the seam.
TEST_F(PrimitiveShapesTest, SquareAndSawtoothWavesStillCloseTheRing) {
  auto* ring = Add<NodeSurfacePolyRingWave>();
  Values(ring).SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
  // Components 0 and 1 shape the outer edge, which is a plain circle until they are set. Both
  // frequencies are whole numbers, so the start and the end of the ring fall on the same phase.
  SetComponent(*Component(ring, 0), 0, 1, 15);
  SetComponent(*Component(ring, 1), 1, 2, 50);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(ring);
  EXPECT_TRUE(IsSound(*mesh));
  EXPECT_TRUE(IsClosedOutwardSolid(*mesh));
  // At a whole phase the start and the end of the ring disagree; the mesh takes the start.
  EXPECT_NE(ring->EvaluateWave(0.0, 0), ring->EvaluateWave(1.0, 0));
}

TEST_F(PrimitiveShapesTest, EachBuildLogsOneGeneratorEventOfItsKind) {
  struct Case {
    std::int32_t classId;
    const char16_t* source;
  };
  const Case cases[] = {
      {NodeSurfacePolyTorus::kClassId, u"Surface Poly Torus"},
      {NodeSurfacePolyTube::kClassId, u"Surface Poly Tube"},
      {NodeSurfacePolyOilTank::kClassId, u"Surface Poly Oil Tank"},
      {NodeSurfacePolyPyramid::kClassId, u"Surface Poly Pyramid"},
      {NodeSurfacePolyHedra::kClassId, u"Surface Poly Hedra"},
      {NodeSurfacePolyTeapot::kClassId, u"Surface Poly Teapot"},
      {NodeSurfacePolyRingWave::kClassId, u"Surface Poly Ring Wave"},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    // Taken after the node is added, so that events logged by adding it are not counted and only
    // those of the build remain.
    const std::int32_t first = events.GetListedCount();
    Build(node);
    const std::vector<EventRecord> logged = EventsSince(first);
    // An assertion and not an expectation, because the lines below index the first record.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, 4);
    EXPECT_EQ(logged[0].source, String(c.source));
    // A build event carries the node's name as its description.
    EXPECT_EQ(logged[0].description, node->GetName());
  }
}

// The enabled state follows the stored switch directly: after SetBool the rows change with no
// notification in between.
TEST_F(PrimitiveShapesTest, SweepRowsFollowEnableSweep) {
  struct Case {
    std::int32_t classId;
    // The tube has one sweep row fewer than the torus and the oil tank, so 0x5140 is not listed
    // for it.
    std::vector<std::int32_t> rows;
  };
  const Case cases[] = {
      {NodeSurfacePolyTorus::kClassId, {0x5110, 0x5120, 0x5130, 0x5140}},
      {NodeSurfacePolyOilTank::kClassId, {0x5110, 0x5120, 0x5130, 0x5140}},
      {NodeSurfacePolyTube::kClassId, {0x5110, 0x5120, 0x5130}},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    for (std::int32_t id : c.rows) EXPECT_FALSE(node->IsAttributeEnabled(id)) << std::hex << c.classId << " " << id;
    // An attribute outside the sweep rows stays enabled, which shows that the switch disables
    // those rows and not the whole node.
    EXPECT_TRUE(node->IsAttributeEnabled(0x5000));
    Values(node).SetBool(0x5100, true);
    for (std::int32_t id : c.rows) EXPECT_TRUE(node->IsAttributeEnabled(id)) << std::hex << c.classId << " " << id;
  }
}

}  // namespace
}  // namespace QEL::test
