// The round primitives and the flat ones: counts of the defaults, the closed-solid
// invariant with and without sweeps and negative heights, the texture rules, handles and
// couplings, panels' dependent rows and the generator event.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "GeneratorFixture.h"
#include "library/core/MemoryStream.h"

namespace QEL::test {
namespace {

// Registering comes before the shared set-up so that the classes are known by the time a test
// calls document.Add with a class id. The tests then follow one pattern: add a node, change its
// attributes through Values, build the mesh and compare it with numbers worked out from the
// segment counts.
class PrimitivesTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
  }
};

// One primitive as it is with untouched attributes. The kind is the word that ends the source of
// its generator event, so the event test walks this table too. The plane and the disc have solid
// set to false because they are open sheets that enclose no volume.
struct DefaultRow {
  std::int32_t classId;
  const char16_t* kind;
  MeshCounts counts;
  bool solid;
};

// The counts follow from the default segments. The sphere's 19 rings of 20 points and 2 poles make
// 382, and its 20 rows of 20 faces include a fan of 20 triangles at each pole. The cylinder's two
// rims of 18 and two cap centres make 38, the rims being shared by side and caps. The cone's 12
// rings of 36, apex and cap centre make 434, and the capsule's 19 rings of 16 and 2 poles make
// 306.
const DefaultRow kDefaults[] = {
    {NodeSurfacePolyCube::kClassId, u"Cube", {8, 6, 0}, true},
    {NodeSurfacePolyPlane::kClassId, u"Plane", {4, 1, 0}, false},
    {NodeSurfacePolySphere::kClassId, u"Sphere", {382, 400, 40}, true},
    {NodeSurfacePolyCylinder::kClassId, u"Cylinder", {38, 18 + 2 * 18, 2 * 18}, true},
    {NodeSurfacePolyCone::kClassId, u"Cone", {434, 36 + 396 + 36, 36 + 36}, true},
    {NodeSurfacePolyCapsule::kClassId, u"Capsule", {306, 16 + 288 + 16, 32}, true},
    {NodeSurfacePolyDisc::kClassId, u"Disc", {37, 36, 18}, false},
};

TEST_F(PrimitivesTest, DefaultPrimitivesHaveTheirCountsAndEveryClosedOneIsAnOutwardSolid) {
  for (const DefaultRow& row : kDefaults) {
    Node* node = document.Add(row.classId);
    ASSERT_NE(node, nullptr) << std::hex << row.classId;
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    // A mesh that fails here ends the test, since the counts and the solid check below would say
    // little about a broken one.
    ASSERT_TRUE(IsSound(*mesh)) << std::hex << row.classId;
    const MeshCounts counts = CountsOf(*mesh);
    EXPECT_EQ(counts.vertices, row.counts.vertices) << std::hex << row.classId;
    EXPECT_EQ(counts.faces, row.counts.faces) << std::hex << row.classId;
    EXPECT_EQ(counts.triangles, row.counts.triangles) << std::hex << row.classId;
    if (row.solid) {
      EXPECT_TRUE(IsClosedOutwardSolid(*mesh)) << std::hex << row.classId;
    }
    ASSERT_NE(mesh->GetChannel(1), nullptr) << "normals";
  }
}

// Without the weld, each cap brings its own points instead of sharing the rim: its segment count
// plus 2, so 18 + 2 = 20 for each cylinder cap and 36 + 2 = 38 for the cone's. The bodies keep 36
// and 433 points. The sphere and the capsule have no caps when unswept, so their counts equal the
// welded defaults.
TEST_F(PrimitivesTest, WeldSeamsOffLeavesThePartsApartButEachBodyWelded) {
  struct Row {
    std::int32_t classId, weldId, vertices;
  };
  const Row rows[] = {
      {NodeSurfacePolySphere::kClassId, NodeSurfacePolySphere::kWeldSeamsId, 382},
      {NodeSurfacePolyCylinder::kClassId, NodeSurfacePolyCylinder::kWeldSeamsId, 36 + 2 * 20},
      {NodeSurfacePolyCone::kClassId, NodeSurfacePolyCone::kWeldSeamsId, 433 + 38},
      {NodeSurfacePolyCapsule::kClassId, NodeSurfacePolyCapsule::kWeldSeamsId, 306},
  };
  for (const Row& row : rows) {
    Node* node = document.Add(row.classId);
    Values(node).SetBool(row.weldId, false);
    EXPECT_EQ(CountsOf(*Build(node)).vertices, row.vertices) << std::hex << row.classId;
  }
}

// A solid with its attributes changed; every one must still be closed and outward.
struct SolidCase {
  const char* what;
  std::int32_t classId;
  // Runs on the new node's values before the build; whatever it leaves alone keeps its default.
  std::function<void(DataContainer&)> change;
};

TEST_F(PrimitivesTest, SweepsNegativeHeightsAndOffsetsKeepTheSolidsClosedAndOutward) {
  // Makes a change that switches the sweep on between two angles in degrees, with one optional
  // integer attribute on top; an extraId of -1 means there is none. The inner lambda captures by
  // value because it is called after this one has returned and its parameters are gone.
  auto sweep = [](double start, double end, std::int32_t extraId = -1, std::int32_t extra = 0) {
    return [=](DataContainer& v) {
      v.SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
      // The sphere, cylinder, cone and capsule keep their start and end angles under the same two
      // ids, which lets one helper serve all four.
      v.SetFloat64(0x5120, start);
      v.SetFloat64(0x5130, end);
      if (extraId >= 0) v.SetInt32(extraId, extra);
    };
  };
  using Cyl = NodeSurfacePolyCylinder;
  using Cone = NodeSurfacePolyCone;
  using Sph = NodeSurfacePolySphere;
  using Cap = NodeSurfacePolyCapsule;
  const SolidCase cases[] = {
      {"sphere half", Sph::kClassId, sweep(0, 180)},
      {"sphere quarter, caps in rings", Sph::kClassId, sweep(30, 120, Sph::kSweepCapsSegmentsId, 3)},
      {"cylinder three quarters", Cyl::kClassId, sweep(90, 360)},
      {"cylinder height -2", Cyl::kClassId, [](DataContainer& v) { v.SetFloat64(Cyl::kHeightId, -2); }},
      {"cylinder height -2 swept, off centre", Cyl::kClassId,
       [&](DataContainer& v) {
         // The sweep change is made and applied on the spot, and the other attributes are set
         // after it. The capture by reference holds because the table is used up inside this test,
         // while sweep still exists.
         sweep(45, 300, Cyl::kCapSegmentsId, 3)(v);
         v.SetFloat64(Cyl::kHeightId, -2);
         v.SetBool(Cyl::kOriginCenterId, false);
         v.SetInt32(Cyl::kHeightSegmentsId, 3);
       }},
      {"truncated cone", Cyl::kClassId,
       [](DataContainer& v) {
         v.SetFloat64(Cyl::kRadiusTopId, 0.4);
         v.SetInt32(Cyl::kCapSegmentsId, 3);
       }},
      {"cone swept", Cone::kClassId, sweep(0, 270, Cone::kCapSegmentsId, 2)},
      {"cone height -2", Cone::kClassId, [](DataContainer& v) { v.SetFloat64(Cone::kHeightId, -2); }},
      {"cone height -2 swept", Cone::kClassId,
       [&](DataContainer& v) {
         sweep(10, 200)(v);
         v.SetFloat64(Cone::kHeightId, -2);
       }},
      {"capsule half", Cap::kClassId, sweep(0, 180, Cap::kSweepCapsSegmentsId, 2)},
      {"capsule one height segment, off centre", Cap::kClassId,
       [](DataContainer& v) {
         v.SetInt32(Cap::kHeightSegmentsId, 1);
         v.SetBool(Cap::kOriginCenterId, false);
       }},
  };
  // Every case gets a fresh node, so no change leaks into the next one. The expectations do not
  // stop the loop, and the name printed with a failure tells which case it was.
  for (const SolidCase& c : cases) {
    Node* node = document.Add(c.classId);
    c.change(Values(node));
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << c.what;
    EXPECT_TRUE(IsClosedOutwardSolid(*mesh)) << c.what;
  }
}

// Mirroring in y alone would turn each face inside out, because a reflection reverses the winding.
// The generator has to reverse the corner order as well, and this test sees that through the
// normal of the same side face on both cylinders.
TEST_F(PrimitivesTest, ANegativeHeightMirrorsTheCylinderAndReversesItsCorners) {
  auto* up = Add<NodeSurfacePolyCylinder>();
  auto* down = Add<NodeSurfacePolyCylinder>();
  Values(down).SetFloat64(NodeSurfacePolyCylinder::kHeightId, -2);
  std::unique_ptr<CustomDataSurfacePoly> a = Build(up);
  std::unique_ptr<CustomDataSurfacePoly> b = Build(down);
  ASSERT_EQ(CountsOf(*a).faces, CountsOf(*b).faces);
  // Face 0 of the side: the same points, mirrored in y, in the other order.
  const Vector na = FaceNormal(*a, 0);
  const Vector nb = FaceNormal(*b, 0);
  EXPECT_GT(DotOf(na, nb), 0.0) << "both face out of the side";
  // Both cylinders are centred on the origin, so heights of 2 and -2 cover the same range from -1
  // to 1 and the maximum is 1 for each. A negative height must not shift the body.
  EXPECT_NEAR(a->GetBounds(Matrix::Identity()).maximum.y, 1.0, 1e-12);
  EXPECT_NEAR(b->GetBounds(Matrix::Identity()).maximum.y, 1.0, 1e-12);
}

TEST_F(PrimitivesTest, ThePlaneIsAGridFacingUpThatOneNegativeExtentTurns) {
  auto* plane = Add<NodeSurfacePolyPlane>();
  EXPECT_TRUE(plane->GetDoubleSided());
  EXPECT_EQ(plane->GetShadingGroupCount(), 1);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(plane);
  EXPECT_GT(FaceNormal(*mesh, 0).y, 0.0);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  // The four corners lie at x of -1 or 1 in the plane y = 0. The texture's second coordinate runs
  // against z: it is 1 on the edge with negative z and 0 on the opposite one.
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::fabs(positions.values[i].x), 1.0);
    EXPECT_EQ(positions.values[i].y, 0.0);
    EXPECT_EQ(texture.values[i].y, positions.values[i].z < 0 ? 1.0 : 0.0);
  }
  // Shading group ids count from 1, so the single group of the plane is 1 and not 0.
  EXPECT_EQ(mesh->GetFaces()[0].shadingGroup, 1);

  DataContainer& values = Values(plane);
  // Four by two segments need 5 * 3 = 15 points and give 8 quads. With centring off the grid
  // starts at the origin, so the box runs from 0 to 2 in x and z.
  values.SetInt32(NodeSurfacePolyPlane::kWidthSegmentsId, 4);
  values.SetInt32(NodeSurfacePolyPlane::kDepthSegmentsId, 2);
  values.SetBool(NodeSurfacePolyPlane::kOriginCenterId, false);
  mesh = Build(plane);
  EXPECT_EQ(CountsOf(*mesh).vertices, 15);
  EXPECT_EQ(CountsOf(*mesh).faces, 8);
  const BoundingBox box = mesh->GetBounds(Matrix::Identity());
  EXPECT_VECTOR_NEAR(box.minimum, 0, 0, 0);
  EXPECT_VECTOR_NEAR(box.maximum, 2, 0, 2);
  // Column by column: the two quads of the first column come first.
  EXPECT_EQ(mesh->GetChannel(0)->corners[0][0], 0);
  // The points are numbered row by row with 5 to a row, while the faces go down a column first.
  // The second face therefore starts one row further on, at point 5; faces laid along the row
  // would put point 1 here.
  EXPECT_EQ(mesh->GetChannel(0)->corners[1][0], 5);
  for (std::int32_t f = 0; f < 8; ++f) EXPECT_GT(FaceNormal(*mesh, f).y, 0.0);

  // A mirrored extent turns the corner order, so the mirrored grid still faces up.
  const CornerQuad unmirrored = mesh->GetChannel(0)->corners[0];
  // One negative extent is a reflection and must swap the corners. Two of them make a half turn,
  // which keeps the winding, so the corners must then stay as they were.
  struct Extents {
    double width, depth;
    bool turned;
  };
  for (const Extents& e : {Extents{-2.0, 2.0, true}, Extents{2.0, -2.0, true}, Extents{-2.0, -2.0, false}}) {
    values.SetFloat64(NodeSurfacePolyPlane::kWidthId, e.width);
    values.SetFloat64(NodeSurfacePolyPlane::kDepthId, e.depth);
    // Assigning the new mesh destroys the old one, which is why the unmirrored corners were copied
    // rather than held by reference.
    mesh = Build(plane);
    const CornerQuad& corners = mesh->GetChannel(0)->corners[0];
    // A turned quad has its first two corners exchanged: what was corner 1 now comes first. The
    // normals checked next prove that the exchange matches the mirroring.
    EXPECT_EQ(corners[0] == unmirrored[1] && corners[1] == unmirrored[0], e.turned) << e.width << " " << e.depth;
    for (std::int32_t f = 0; f < 8; ++f) EXPECT_GT(FaceNormal(*mesh, f).y, 0.0) << e.width << " " << e.depth;
  }
}

TEST_F(PrimitivesTest, PolesAndApexTakeTheMiddleOfTheirSegmentInTexture) {
  auto* cone = Add<NodeSurfacePolyCone>();
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cone);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  // The first 36 faces are the triangles at the apex, with the apex as corner 0. They share one
  // position, yet each needs its own texture value in the middle of its segment: 0.5 / 36 for the
  // first and 35.5 / 36 for the last. A single shared value would skew the texture in all the
  // others.
  for (std::int32_t k = 0; k < 36; ++k) {
    const Vector& tip = texture.values[texture.corners[k][0]];
    EXPECT_NEAR(tip.x, (k + 0.5) / 36, 1e-12) << k;
    EXPECT_EQ(tip.y, 0.0) << k;
  }
  // The separate texture values must not split the point itself, so exactly one vertex carries the
  // sharp flag although 36 triangles meet in it.
  std::int32_t apex = 0;
  for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i)
    if (mesh->GetVertices()[i].flags & MeshFlags::kSharp) ++apex;
  EXPECT_EQ(apex, 1);

  auto* sphere = Add<NodeSurfacePolySphere>();
  mesh = Build(sphere);
  const SurfaceChannel& sphereTexture = *mesh->GetChannel(5);
  // The top fan is faces 0 to 19 with the pole as corner 0. The bottom fan is the last of the 20
  // rows, so it starts at face 19 * 20 = 380, and there the pole is corner 2.
  for (std::int32_t k = 0; k < 20; ++k) {
    EXPECT_NEAR(sphereTexture.values[sphereTexture.corners[k][0]].x, (k + 0.5) / 20, 1e-12) << "top " << k;
    EXPECT_NEAR(sphereTexture.values[sphereTexture.corners[380 + k][2]].x, (k + 0.5) / 20, 1e-12) << "bottom " << k;
  }
}

// With a top radius of 0 the 18 points of the top rim fall together. They must become one vertex
// flagged sharp, and each of the 18 side quads must lose a corner and become a triangle, or faces
// with repeated points would remain.
TEST_F(PrimitivesTest, AZeroRadiusRowCollapsesIntoOneSharpVertex) {
  auto* cylinder = Add<NodeSurfacePolyCylinder>();
  Values(cylinder).SetFloat64(NodeSurfacePolyCylinder::kRadiusTopId, 0.0);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(cylinder);
  ASSERT_TRUE(IsSound(*mesh));
  std::int32_t sharp = 0;
  for (std::int32_t i = 0; i < mesh->GetVertices().GetCount(); ++i)
    if (mesh->GetVertices()[i].flags & MeshFlags::kSharp) ++sharp;
  EXPECT_EQ(sharp, 1);
  std::int32_t sideTriangles = 0;
  for (std::int32_t f = 0; f < 18; ++f)
    if (mesh->GetChannel(0)->corners[f].IsTriangle()) ++sideTriangles;
  EXPECT_EQ(sideTriangles, 18);
  // The top cap has no area: its texture falls back to the middle instead of dividing by 0.
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  // The faces are stored side first, then top cap, then bottom cap, so the top cap's 18 triangles
  // are faces 18 to 35.
  for (std::int32_t f = 18; f < 36; ++f)
    for (std::int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(texture.values[texture.corners[f][c]].x, 0.5);
      EXPECT_EQ(texture.values[texture.corners[f][c]].y, 0.5);
    }
}

TEST_F(PrimitivesTest, CreationStartValuesOfZeroGiveFiniteTextures) {
  // Every interactive creation starts from the handles' start values, radii of 0 included.
  struct Row {
    std::int32_t classId;
    // -1 without a sweep.
    std::int32_t endAngleId;
  };
  const Row rows[] = {{NodeSurfacePolyCube::kClassId, -1},
                      {NodeSurfacePolyPlane::kClassId, -1},
                      {NodeSurfacePolySphere::kClassId, NodeSurfacePolySphere::kEndSweepAngleId},
                      {NodeSurfacePolyCylinder::kClassId, NodeSurfacePolyCylinder::kEndSweepAngleId},
                      {NodeSurfacePolyCone::kClassId, NodeSurfacePolyCone::kEndSweepAngleId},
                      {NodeSurfacePolyDisc::kClassId, NodeSurfacePolyDisc::kEndSweepAngleId},
                      {NodeSurfacePolyCapsule::kClassId, NodeSurfacePolyCapsule::kEndSweepAngleId}};
  for (const Row& row : rows) {
    const std::int32_t classId = row.classId;
    Node* node = document.Add(classId);
    DataContainer& values = Values(node);
    // A partial sweep is set where the primitive has one, so that the zero sizes go through the
    // swept construction as well as the full one.
    if (row.endAngleId >= 0) {
      values.SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
      values.SetFloat64(row.endAngleId, 270.0);
    }
    // The caller owns the list that GetHandles returns, hence the unique_ptr.
    std::unique_ptr<HandleList> handles(node->GetHandles(nullptr));
    ASSERT_NE(handles, nullptr);
    ASSERT_GT(handles->GetStartValueCount(), 0);
    // The start values are written straight into the node's attributes, so this has to come before
    // the build for the mesh to see them.
    handles->ApplyStartValues();
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId;
  }
}

TEST_F(PrimitivesTest, HandlesFollowTheirTablesThroughApply) {
  // What one creation handle must look like. Handles with the same phase are set by the same drag,
  // and the second of such a pair has an empty label. The measure is 0 for a radius, 1 for the
  // width and 2 for the depth or a height. A lower limit of 0 forbids negative values; the limit
  // -big allows them, as for the cylinder's height but not the capsule's.
  struct Step {
    const char16_t* label;
    std::int32_t attributeId, phase, measure;
    bool reanchor;
    double lower;
  };
  struct Row {
    std::int32_t classId;
    // Attributes that are reset when creation starts, in order. The list can be longer than the
    // handles: the plane resets 0x5040 although no handle drags it.
    std::vector<std::pair<std::int32_t, double>> starts;
    std::vector<Step> steps;
  };
  const double big = NodeSurfaceGenerator::kHandleLimit;
  const Row rows[] = {
      {NodeSurfacePolyPlane::kClassId,
       {{0x5000, 0}, {0x5010, 0}, {0x5040, 0}},
       {{u"Width and Depth", 0x5000, 0, 1, false, -big}, {u"", 0x5010, 0, 2, false, -big}}},
      {NodeSurfacePolySphere::kClassId, {{0x5000, 0}}, {{u"Radius", 0x5000, 0, 0, false, 0}}},
      {NodeSurfacePolyCylinder::kClassId,
       {{0x5000, 0}, {0x5010, 0}, {0x5020, 0}, {0x5090, 0}},
       {{u"Radius", 0x5000, 0, 0, false, 0}, {u"", 0x5010, 0, 0, false, 0}, {u"Height", 0x5020, 1, 2, true, -big}}},
      {NodeSurfacePolyCone::kClassId,
       {{0x5000, 0}, {0x5010, 0}, {0x5070, 0}},
       {{u"Radius", 0x5000, 0, 0, false, 0}, {u"Height", 0x5010, 1, 2, true, -big}}},
      {NodeSurfacePolyDisc::kClassId,
       {{0x5010, 0}, {0x5000, 0}},
       {{u"Outer Radius", 0x5010, 0, 0, false, 0}, {u"Inner Radius", 0x5000, 1, 0, false, 0}}},
      {NodeSurfacePolyCapsule::kClassId,
       {{0x5000, 0}, {0x5010, 0}, {0x5060, 0}},
       {{u"Radius", 0x5000, 0, 0, false, 0}, {u"Height", 0x5010, 1, 2, false, 0}}},
  };
  for (const Row& row : rows) {
    Node* node = document.Add(row.classId);
    std::unique_ptr<HandleList> handles(node->GetHandles(nullptr));
    ASSERT_NE(handles, nullptr);
    const DataContainer& values = Values(node);
    EXPECT_EQ(handles->flags, 0);
    ASSERT_EQ(handles->GetStartValueCount(), static_cast<std::int32_t>(row.starts.size())) << std::hex << row.classId;
    for (std::size_t i = 0; i < row.starts.size(); ++i)
      EXPECT_EQ(handles->GetStartValue(static_cast<std::int32_t>(i))->target, values.Find(row.starts[i].first));
    ASSERT_EQ(handles->GetCount(), static_cast<std::int32_t>(row.steps.size())) << std::hex << row.classId;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      const CreationDragValue& handle = *handles->GetHandle(static_cast<std::int32_t>(i));
      EXPECT_EQ(handle.label, String(step.label)) << std::hex << row.classId << " " << i;
      EXPECT_EQ(handle.target, values.Find(step.attributeId));
      EXPECT_EQ(handle.phase, step.phase);
      EXPECT_EQ(handle.dragKind, step.measure);
      EXPECT_EQ(handle.reanchor, step.reanchor);
      EXPECT_EQ(handle.lower, step.lower);
      EXPECT_EQ(handle.upper, big);
      EXPECT_EQ(handle.scale, 0.01);
      EXPECT_EQ(handle.offset, 0.0);
    }
    handles->ApplyStartValues();
    for (const auto& [id, value] : row.starts) EXPECT_EQ(values.Find(id)->GetFloat64(), value);
  }
}

TEST_F(PrimitivesTest, TheDiscsInnerRadiusStopsAtTheOuterOneAndTheRadiiStayOrdered) {
  auto* disc = Add<NodeSurfacePolyDisc>();
  EXPECT_TRUE(disc->GetDoubleSided());
  DataContainer& values = Values(disc);
  std::unique_ptr<HandleList> handles(disc->GetHandles(nullptr));
  ASSERT_NE(handles, nullptr);
  // The upper bound of the inner radius is a pointer to the outer radius and not a copied number,
  // so it follows the outer radius while that is being dragged.
  EXPECT_EQ(handles->GetHandle(1)->maximum, values.Find(NodeSurfacePolyDisc::kRadiusOuterId));
  // The first drag sets the outer radius to 1.5. The second asks for an inner radius of 4.0 and is
  // held at 1.5.
  Drag(*handles, {1.5, 4.0});
  EXPECT_DOUBLE_EQ(values.GetFloat64(NodeSurfacePolyDisc::kRadiusOuterId), 1.5);
  EXPECT_DOUBLE_EQ(values.GetFloat64(NodeSurfacePolyDisc::kRadiusInnerId), 1.5);

  struct Coupling {
    double inner, outer;
    std::int32_t edited;
    double expectedInner, expectedOuter;
  };
  // The radius that was edited wins and the other gives way. Lowering the outer one to 0.5 pulls
  // an inner 0.8 down to 0.5, raising the inner one to 3.0 pushes the outer up to 3.0, and a pair
  // already in order is left alone.
  const Coupling couplings[] = {
      {0.8, 0.5, NodeSurfacePolyDisc::kRadiusOuterId, 0.5, 0.5},
      {3.0, 1.0, NodeSurfacePolyDisc::kRadiusInnerId, 3.0, 3.0},
      {0.2, 1.0, NodeSurfacePolyDisc::kRadiusInnerId, 0.2, 1.0},
  };
  for (const Coupling& c : couplings) {
    values.SetFloat64(NodeSurfacePolyDisc::kRadiusInnerId, c.inner);
    values.SetFloat64(NodeSurfacePolyDisc::kRadiusOuterId, c.outer);
    disc->OnAttributesChanged(c.edited);
    EXPECT_EQ(values.GetFloat64(NodeSurfacePolyDisc::kRadiusInnerId), c.expectedInner);
    EXPECT_EQ(values.GetFloat64(NodeSurfacePolyDisc::kRadiusOuterId), c.expectedOuter);
  }

  values.SetFloat64(NodeSurfacePolyDisc::kRadiusInnerId, 0.5);
  values.SetFloat64(NodeSurfacePolyDisc::kRadiusOuterId, 1.0);
  values.SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
  values.SetFloat64(NodeSurfacePolyDisc::kEndSweepAngleId, 90.0);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(disc);
  // An open sweep does not close on itself, so 18 segments need 19 points in each row, and two
  // ring segments need 3 rows. The inner radius of 0.5 leaves a hole, so there is no centre point
  // and no triangle.
  EXPECT_EQ(CountsOf(*mesh).vertices, 19 * 3);
  EXPECT_EQ(CountsOf(*mesh).triangles, 0);
  for (std::int32_t f = 0; f < CountsOf(*mesh).faces; ++f) EXPECT_GT(FaceNormal(*mesh, f).y, 0.0);
}

TEST_F(PrimitivesTest, SweepRowsAreEnabledOnlyWithTheSweep) {
  // The dependent rows follow the sweep switch. The independent one stays enabled either way,
  // which catches a rule that disables too much.
  struct Row {
    std::int32_t classId;
    std::vector<std::int32_t> dependent;
    std::int32_t independent;
  };
  const Row rows[] = {
      {NodeSurfacePolySphere::kClassId, {0x5110, 0x5120, 0x5130, 0x5140}, 0x5030},
      {NodeSurfacePolyCapsule::kClassId, {0x5110, 0x5120, 0x5130, 0x5140}, 0x5050},
      {NodeSurfacePolyCylinder::kClassId, {0x5110, 0x5120, 0x5130}, 0x5090},
      {NodeSurfacePolyCone::kClassId, {0x5110, 0x5120, 0x5130}, 0x5070},
      {NodeSurfacePolyDisc::kClassId, {0x5110, 0x5120}, 0x5030},
  };
  for (const Row& row : rows) {
    Node* node = document.Add(row.classId);
    // Both states are tried on the same node, so the answer has to follow the current value of the
    // switch.
    for (bool on : {false, true}) {
      Values(node).SetBool(NodeSurfaceGenerator::kEnableSweepId, on);
      for (std::int32_t id : row.dependent) EXPECT_EQ(node->IsAttributeEnabled(id), on) << std::hex << id;
      EXPECT_TRUE(node->IsAttributeEnabled(NodeSurfaceGenerator::kEnableSweepId));
      EXPECT_TRUE(node->IsAttributeEnabled(row.independent));
    }
    // The generators' own rule must still pass other ids on to the polygon surface, which disables
    // the angle value when its limit is off.
    node->GetLevel3Attributes()->SetBool(NodeSurfacePoly::kAngleLimitId, false);
    EXPECT_FALSE(node->IsAttributeEnabled(NodeSurfacePoly::kAngleValueId)) << "the polygon surface's rule";
  }
}

TEST_F(PrimitivesTest, EachBuildLogsOneGeneratorEventOfItsKind) {
  for (const DefaultRow& row : kDefaults) {
    Node* node = document.Add(row.classId);
    // The count is taken after the node is added, so an event from adding it would not be mistaken
    // for one from the build.
    const std::int32_t before = events.GetListedCount();
    Build(node);
    const std::vector<EventRecord> logged = EventsSince(before);
    ASSERT_EQ(logged.size(), 1u) << std::hex << row.classId;
    EXPECT_EQ(logged[0].type, EventGenerator);
    EXPECT_EQ(logged[0].source, String(u"Surface Poly ") + String(row.kind));
    EXPECT_EQ(logged[0].description, node->GetName());
  }
}

TEST_F(PrimitivesTest, ShadingGroupsAreNamedInTheOrderTheFacesUseThem) {
  struct Row {
    std::int32_t classId;
    std::vector<const char16_t*> names;
  };
  const Row rows[] = {
      {NodeSurfacePolySphere::kClassId, {u"Main Surface", u"Sweep Surface - Start", u"Sweep Surface - End"}},
      {NodeSurfacePolyCylinder::kClassId,
       {u"Main Surface", u"Top Surface", u"Bottom Surface", u"Sweep Surface - Start", u"Sweep Surface - End"}},
      {NodeSurfacePolyCone::kClassId,
       {u"Main Surface", u"Cap Surface", u"Sweep Surface - Start", u"Sweep Surface - End"}},
      {NodeSurfacePolyCapsule::kClassId, {u"Main Surface", u"Sweep Surface - Start", u"Sweep Surface - End"}},
  };
  for (const Row& row : rows) {
    auto* node = static_cast<NodeSurfacePoly*>(document.Add(row.classId));
    ASSERT_EQ(node->GetShadingGroupCount(), static_cast<std::int32_t>(row.names.size()));
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_EQ(node->GetShadingGroupId(static_cast<std::int32_t>(i)), static_cast<std::int32_t>(i) + 1);
      EXPECT_EQ(node->GetShadingGroupName(static_cast<std::int32_t>(i)), String(row.names[i]));
    }
    DataContainer& values = Values(node);
    // The two sweep surfaces exist only where the body is cut open, so a half sweep is needed for
    // every named group to have faces.
    values.SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
    values.SetFloat64(0x5130, 180.0);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    // Indexed by group id, which starts at 1, so slot 0 stays unused and the vector is one longer
    // than the names.
    std::vector<bool> used(row.names.size() + 1, false);
    for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
      const std::int32_t group = mesh->GetFaces()[f].shadingGroup;
      // These two are assertions because the group is used as an index right after them.
      ASSERT_GE(group, 1);
      ASSERT_LE(group, static_cast<std::int32_t>(row.names.size()));
      used[group] = true;
    }
    for (std::size_t g = 1; g < used.size(); ++g) EXPECT_TRUE(used[g]) << std::hex << row.classId << " " << g;
  }
}

}  // namespace
}  // namespace QEL::test
