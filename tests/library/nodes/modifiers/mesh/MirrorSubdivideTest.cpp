/*
 * Checks the mirror and subdivision modifiers on cubes, grids, a sphere and a curve, from point
 * positions and face direction to element counts, memory limits and drawing. Most tests attach a
 * modifier, write its settings, update the document and compare the evaluated mesh with the
 * unmodified one or with direct calls to the subdivision kernel. Subdivision is also tested at its
 * limits: iterations outside the range, and results too large to build. The last test stacks four
 * modifiers, stores the document, loads it again and expects the same points.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../../MemoryCeiling.h"
#include "MeshModifierFixture.h"
#include "library/core/MemoryStream.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/Subdivide.h"
#include "library/view/ViewLineBatch.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

using MirrorModifierTest = MeshModifierTest;
using SubdivideModifierTest = MeshModifierTest;

// The signed volume of faces first..last - 1 under the mesh's face-normal rule.
double VolumeOf(const CustomDataSurfacePoly& mesh, std::int32_t first, std::int32_t last) {
  // Sums the signed pyramids between the origin and the faces. Dividing by 6 suits a face normal
  // as long as twice the face's area. For the cube on the floor each normal has length 8 and the
  // face distances from the origin are 1, 1, 1, 1, 2 and 0, so the sum is 6 * 8 / 6 = 8. Faces
  // turned inwards make the result negative.
  const SurfaceChannel& positions = *mesh.GetChannel(0);
  double volume = 0.0;
  for (std::int32_t f = first; f < last; ++f)
    volume += DotOf(positions.values[positions.corners[f][0]], FaceNormal(mesh, f)) / 6.0;
  return volume;
}

// A cube of edge 2 standing on the XZ plane.
Node* AddCubeAboveTheFloor(SceneDocument& document) {
  Node* cube = document.Add(NodeSurfacePolyCube::kClassId);
  // With the origin off centre the cube reaches from y = 0 to y = 2, so its mirror image in the
  // floor plane touches it without overlapping.
  cube->GetLevel4Attributes()->SetBool(NodeSurfacePolyCube::kOriginCenterId, false);
  return cube;
}

// No axis is set, so this also fixes the default, which negates y. The kept source doubles the
// cube's 8 points and 6 faces, and the order matters: points 0 to 7 and faces 0 to 5 are the
// mirrored copy, the rest the source.
TEST_F(MirrorModifierTest, KeepSourcePutsTheMirroredCubeFirstAndBothFaceOutwards) {
  Node* cube = AddCubeAboveTheFloor(document);
  Node* mirror = Attach<NodeModifierMirror>(cube);
  mirror->GetLevel3Attributes()->SetBool(NodeModifierMirror::kKeepSourceId, true);
  const CustomDataSurfacePoly& mesh = Evaluated(cube);
  ASSERT_TRUE(IsSound(mesh));
  EXPECT_EQ(mesh.GetChannel(0)->values.GetCount(), 16);
  EXPECT_EQ(mesh.GetFaces().GetCount(), 12);
  const std::vector<Vector> points = Positions(mesh);
  for (std::int32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    if (i < 8) {
      EXPECT_GE(points[i].y, -2.0);
      EXPECT_LE(points[i].y, 0.0);
    } else {
      EXPECT_GE(points[i].y, 0.0);
      EXPECT_LE(points[i].y, 2.0);
    }
  }
  // Negating one coordinate turns a solid inside out, so the copy's corner order has to be
  // reversed. Without that the first volume would be -8.
  EXPECT_NEAR(VolumeOf(mesh, 0, 6), 8.0, 1e-9);
  EXPECT_NEAR(VolumeOf(mesh, 6, 12), 8.0, 1e-9);
  EXPECT_EQ(CountEvents(0, u"NodeModifierMirror"), 1);
}

// Axes 0 to 2 negate one coordinate and 3 to 5 negate two. Two negations amount to a half turn,
// which keeps the faces outward, so corner order may be reversed for single negations only. The
// closed-solid check at the end catches a mistake either way.
TEST_F(MirrorModifierTest, EveryAxisMapsThePointsAndKeepsTheCubeOutward) {
  const struct {
    std::int32_t axis;
    double x, y, z;
  } cases[] = {
      {0, -1, 1, 1}, {1, 1, -1, 1}, {2, 1, 1, -1}, {3, -1, -1, 1}, {4, 1, -1, -1}, {5, -1, 1, -1},
      // An axis outside the items leaves the mesh as it is, without a copy of the source.
      {6, 1, 1, 1}, {-1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis);
    Node* cube = AddCubeAboveTheFloor(document);
    std::unique_ptr<CustomDataSurfacePoly> base = Build(cube);
    Node* mirror = Attach<NodeModifierMirror>(cube);
    DataContainer& values = *mirror->GetLevel3Attributes();
    values.SetInt32(NodeModifierMirror::kAxisId, c.axis);
    // The source is kept only for the axes outside the items. The count of 8 points below then
    // shows that no second copy was added for them.
    values.SetBool(NodeModifierMirror::kKeepSourceId, c.axis >= 6 || c.axis < 0);
    // Its own X-Form does not move the mirror plane.
    mirror->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{5.0, 5.0, 5.0, 1.0});
    // Evaluated raises the flags of the owner only, so the modifier's own are raised here after
    // its settings and X-Form are written.
    mirror->SetChangeFlags(0xFFFF);
    const CustomDataSurfacePoly& mesh = Evaluated(cube);
    ASSERT_EQ(mesh.GetChannel(0)->values.GetCount(), 8);
    for (std::int32_t i = 0; i < 8; ++i) {
      const Vector& from = base->GetChannel(0)->values[i];
      const Vector& to = mesh.GetChannel(0)->values[i];
      EXPECT_DOUBLE_EQ(to.x, c.x * from.x);
      EXPECT_DOUBLE_EQ(to.y, c.y * from.y);
      EXPECT_DOUBLE_EQ(to.z, c.z * from.z);
    }
    EXPECT_TRUE(IsClosedOutwardSolid(mesh));
  }
}

TEST_F(MirrorModifierTest, ACurvePassesUnchanged) {
  RegisterCurveClasses();
  auto* circle = static_cast<NodeCurve*>(document.Add(NodeCurveCircle::kClassId));
  // Attach also raises the circle's flags, so a plain update is enough. Evaluated does not fit
  // here, as it expects a polygon mesh.
  Attach<NodeModifierMirror>(circle);
  Library().Update();
  const CurveFragment& base = *circle->GetBaseCurve()->GetFragments()[0];
  const CurveFragment& mirrored = *circle->GetCurve()->GetFragments()[0];
  ASSERT_EQ(base.points.GetCount(), mirrored.points.GetCount());
  for (std::int32_t i = 0; i < base.points.GetCount(); ++i) {
    EXPECT_EQ(base.points[i].position.x, mirrored.points[i].position.x);
    EXPECT_EQ(base.points[i].position.y, mirrored.points[i].position.y);
    EXPECT_EQ(base.points[i].position.z, mirrored.points[i].position.z);
  }
}

// A pass splits each quad into four and adds a point per edge and per face: the cube's 8 points,
// 12 edges and 6 faces give 26 points and 24 faces. The limits are 0 and 5, so -4 leaves the cube
// as it is and 30 builds 6 * 4^5 = 6144 faces. Even with no iterations the modifier still records
// one event.
TEST_F(SubdivideModifierTest, IterationsSplitTheWeldedCubeWithinTheirRange) {
  const struct {
    std::int32_t iterations;
    std::int32_t points;
    std::int32_t faces;
  } cases[] = {
      {0, 8, 6}, {1, 26, 24}, {2, 98, 96},
      // Stored values beyond the template's range build at its nearest limit.
      {-4, 8, 6}, {30, 6146, 6144},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iterations);
    Node* cube = Add<NodeSurfacePolyCube>();
    Node* subdivide = Attach<NodeModifierSubdivide>(cube);
    subdivide->GetLevel3Attributes()->SetInt32(NodeModifierSubdivide::kIterationsId, c.iterations);
    const std::int32_t first = events.GetListedCount();
    const CustomDataSurfacePoly& mesh = Evaluated(cube);
    EXPECT_TRUE(IsSound(mesh));
    EXPECT_EQ(mesh.GetChannel(0)->values.GetCount(), c.points);
    EXPECT_EQ(mesh.GetFaces().GetCount(), c.faces);
    EXPECT_EQ(CountsOf(mesh).triangles, 0);
    EXPECT_EQ(CountEvents(first, u"ModifierSubdivide"), 1);
  }
}

// Only the last pass builds normals, and the result is still that of passes which each
// build them, record for record.
TEST_F(SubdivideModifierTest, SeveralPassesGiveTheKernelsPassesExactly) {
  for (const std::int32_t iterations : {1, 2, 3}) {
    SCOPED_TRACE(iterations);
    Node* grid = AddFlatGrid();
    DataContainer& values = *Attach<NodeModifierSubdivide>(grid)->GetLevel3Attributes();
    values.SetInt32(NodeModifierSubdivide::kIterationsId, iterations);
    values.SetFloat64(NodeModifierSubdivide::kWeightId, 0.6);
    values.SetBool(NodeModifierSubdivide::kPreserveShadingGroupsId, true);
    const CustomDataSurfacePoly& mesh = Evaluated(grid);
    // Confirms the class before the cast below. GetGeometry gives the grid without its modifiers,
    // which is the right start for the kernel's own passes.
    ASSERT_EQ(grid->GetGeometry()->GetClassId(), CustomDataSurfacePoly::kClassId);
    std::unique_ptr<CustomDataSurfacePoly> expected(static_cast<CustomDataSurfacePoly*>(grid->GetGeometry()->Clone()));
    // The new mesh is made from the old one before reset deletes the old one. The weight of 0.6
    // and the first true repeat the settings written above.
    for (std::int32_t i = 0; i < iterations; ++i) expected.reset(SubdivideMesh(*expected, 0.6, true, false, true));
    ASSERT_NE(mesh.GetChannel(CustomDataSurfacePoly::SlotNormals), nullptr);
    MemoryStream ours, theirs;
    ASSERT_TRUE(mesh.Write(ours));
    ASSERT_TRUE(expected->Write(theirs));
    // The sizes must agree first, or memcmp could read past the end of the shorter stream.
    ASSERT_EQ(ours.GetSize(), theirs.GetSize());
    EXPECT_EQ(std::memcmp(ours.GetData(), theirs.GetData(), static_cast<std::size_t>(ours.GetSize())), 0);
  }
}

// The counts the modifier refuses by are those the kernel makes, on closed and open meshes
// of quads and of triangles.
TEST_F(SubdivideModifierTest, ThePredictedCountsAreTheKernelsOwn) {
  Node* cube = Add<NodeSurfacePolyCube>();
  Node* grid = AddFlatGrid();
  auto* sphere = Add<NodeSurfacePolySphere>();
  Values(sphere).SetInt32(NodeSurfacePolySphere::kVerticalSegmentsId, 5);
  // The cast gives the three list entries one common type, which the braced list needs.
  for (Node* owner : {cube, grid, static_cast<Node*>(sphere)}) {
    const CustomDataSurfacePoly& base = Evaluated(owner);
    std::unique_ptr<CustomDataSurfacePoly> mesh(static_cast<CustomDataSurfacePoly*>(base.Clone()));
    for (std::int32_t passes = 1; passes <= 3; ++passes) {
      SCOPED_TRACE(passes);
      mesh.reset(SubdivideMesh(*mesh, 1.0, false, false, true, false));
      // The prediction goes from the unsplit mesh through all passes at once, while the kernel's
      // mesh advances one pass per round. For the grid, one pass gives 289 points + 544 edges +
      // 256 faces = 1089 points, and 1024 faces.
      const SubdividedSize predicted = PredictSubdivision(base, passes);
      EXPECT_EQ(predicted.points, mesh->GetVertices().GetCount());
      EXPECT_EQ(predicted.faces, mesh->GetFaces().GetCount());
    }
  }
}

// Past the budget the modifier builds nothing, says so, and keeps its settings; each case
// would take many gigabytes built.
TEST_F(SubdivideModifierTest, AResultPastTheBudgetIsRefusedBeforeItIsBuilt) {
  struct Case {
    const char* name;
    std::int32_t segments;
    std::vector<std::int32_t> stack;
    std::int32_t refusals;
  };
  // The cube of 100 segments has 6 * 100 * 100 = 60000 faces, and 60000 * 4^5 is about 61 million.
  // In the stacks the first modifier still builds 6144 faces and the second is refused. A third
  // gets the empty mesh and adds no error, so the count stays at 1.
  const Case cases[] = {
      {"100^3 cube, one Subdivide of 5 (61M faces)", 100, {5}, 1},
      {"default cube, two Subdivides of 5 (6.3M faces)", 1, {5, 5}, 1},
      {"default cube, three Subdivides of 5", 1, {5, 5, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t first = events.GetListedCount();
    auto* cube = Add<NodeSurfacePolyCube>();
    for (std::int32_t id : {NodeSurfacePolyCube::kWidthSegmentsId, NodeSurfacePolyCube::kHeightSegmentsId,
                            NodeSurfacePolyCube::kDepthSegmentsId})
      Values(cube).SetInt32(id, c.segments);
    std::vector<NodeModifierSubdivide*> stack;
    for (std::int32_t iterations : c.stack) {
      stack.push_back(Attach<NodeModifierSubdivide>(cube));
      stack.back()->GetLevel3Attributes()->SetInt32(NodeModifierSubdivide::kIterationsId, iterations);
    }
    {
      // The inner block limits the ceiling of 2^30 bytes to the evaluation. A refusal leaves an
      // empty mesh rather than none, since Evaluated expects a mesh that is not null.
      MemoryCeiling ceiling(std::int64_t{1} << 30);
      const CustomDataSurfacePoly& mesh = Evaluated(cube);
      EXPECT_EQ(mesh.GetFaces().GetCount(), 0);
      EXPECT_EQ(mesh.GetVertices().GetCount(), 0);
    }
    std::int32_t refusals = 0;
    for (const EventRecord& record : EventsSince(first)) {
      if (record.type != EventError) continue;
      ++refusals;
      EXPECT_EQ(record.source, String(u"ModifierSubdivide"));
      EXPECT_EQ(record.data, cube->GetName());
    }
    EXPECT_EQ(refusals, c.refusals);
    // Refusal must not lower the stored iterations, so each modifier still holds the number it was
    // given.
    for (std::size_t i = 0; i < stack.size(); ++i)
      EXPECT_EQ(stack[i]->GetLevel3Attributes()->GetInt32(NodeModifierSubdivide::kIterationsId), c.stack[i]);
  }

  // Under the budget the same stack builds: the default cube's 6 faces, 4^5 times.
  auto* cube = Add<NodeSurfacePolyCube>();
  Attach<NodeModifierSubdivide>(cube)->GetLevel3Attributes()->SetInt32(NodeModifierSubdivide::kIterationsId, 5);
  EXPECT_EQ(Evaluated(cube).GetFaces().GetCount(), 6 * 1024);
}

// The cage shows the 12 edges of the unsplit cube whatever the iterations. It is drawn where the
// owner stands: edge 2 around y = 3 puts its ends at y = 2 or 4, with x and z at -1 or 1.
TEST_F(SubdivideModifierTest, TheCageIsTheOwnersBaseMeshInCyanAndHiddenWithoutIterations) {
  Node* cube = Add<NodeSurfacePolyCube>();
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.0, 3.0, 0.0, 1.0});
  auto* subdivide = Attach<NodeModifierSubdivide>(cube);
  DataContainer& values = *subdivide->GetLevel3Attributes();
  // The cube is evaluated once, before the loop. The cases then change settings and draw without
  // an update, so Draw has to read the settings as they stand at that moment.
  Evaluated(cube);
  const struct {
    const char* name;
    std::int32_t iterations;
    bool display;
    bool showModifiers;
    std::int32_t batches;
  } cases[] = {
      {"shown", 1, true, true, 1},
      {"no iterations", 0, true, true, 0},
      {"input not asked for", 2, false, true, 0},
      {"modifiers hidden in the view", 2, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestView view;
    view.Record().GetAttributes()->SetBool(0x1512, c.showModifiers);
    values.SetInt32(NodeModifierSubdivide::kIterationsId, c.iterations);
    values.SetBool(NodeModifierSubdivide::kDisplayInputId, c.display);
    subdivide->Draw(&view);
    ASSERT_EQ(view.GetLineBatches().GetCount(), c.batches);
    if (!c.batches) continue;
    const ViewLineBatch& cage = *view.GetLineBatches()[0];
    EXPECT_EQ(cage.kind, ViewLineBatch::kLines);
    EXPECT_TRUE(cage.seeThrough);
    EXPECT_EQ(cage.color.red, 0.0);
    EXPECT_EQ(cage.color.green, 1.0);
    EXPECT_EQ(cage.color.blue, 1.0);
    EXPECT_EQ(cage.color.alpha, 1.0);
    ASSERT_EQ(cage.segments.GetCount(), 12);
    for (std::int32_t i = 0; i < 12; ++i) {
      for (const Vector& end : {cage.segments[i].first, cage.segments[i].second}) {
        EXPECT_DOUBLE_EQ(std::fabs(end.x), 1.0);
        EXPECT_TRUE(end.y == 2.0 || end.y == 4.0) << end.y;
        EXPECT_DOUBLE_EQ(std::fabs(end.z), 1.0);
      }
    }
  }
}

// The tags keep the order of attachment: noise, displacement, mirror, subdivision. Each works on
// the result of the one before, so a changed order or a lost setting would show in the final
// points.
TEST_F(SubdivideModifierTest, AStackOfMeshModifiersRebuildsTheSameMeshFromItsFile) {
  Node* grid = AddFlatGrid();
  Attach<NodeModifierNoise>(grid)->GetLevel3Attributes()->SetInt32(NodeModifierNoise::kNoiseTypeId, 1);
  auto* displace = Attach<NodeModifierDisplace>(grid);
  ColorTexture* texture = AddTexture({1.0, 1.0, 1.0, 1.0});
  displace->GetTextureLink()->SetTarget(&document, texture->GetObjectId());
  Attach<NodeModifierMirror>(grid)->GetLevel3Attributes()->SetBool(NodeModifierMirror::kKeepSourceId, true);
  Attach<NodeModifierSubdivide>(grid);

  SceneDocument loaded;
  ASSERT_TRUE(ReadStore(loaded, StoreRecord(document), -1));
  Node* copy = Node::FromObject(loaded.GetClassLibrary()->FindObject(grid->GetObjectId()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetTagCount(), 4);
  auto* loadedDisplace = dynamic_cast<NodeModifierDisplace*>(copy->GetTag(1));
  // The cast proves that the tag at index 1 came back as its own class. The checks after it prove
  // that the texture link was resolved again inside the loaded document.
  ASSERT_NE(loadedDisplace, nullptr);
  ASSERT_NE(loadedDisplace->GetTexture(), nullptr);
  EXPECT_EQ(loadedDisplace->GetTexture()->GetObjectId(), texture->GetObjectId());
  // The loaded texture is the plain base, which samples black: only the displacement differs.
  texture->color = Color{0.0, 0.0, 0.0, 1.0};
  const std::vector<Vector> black = Positions(Evaluated(grid));
  copy->SetChangeFlags(0xFFFF);
  // The loaded document has its own class library, which Evaluated does not update, so the flags
  // are raised and the update is run by hand.
  loaded.GetClassLibrary()->Update();
  const auto* mesh = static_cast<const CustomDataSurfacePoly*>(copy->GetEvaluatedGeometry());
  ASSERT_NE(mesh, nullptr);
  const std::vector<Vector> after = Positions(*mesh);
  ASSERT_EQ(after.size(), black.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Exact equality holds because the noise sequence repeats from its start on each build and the
    // settings come back from the store unchanged.
    EXPECT_EQ(after[i].x, black[i].x);
    EXPECT_EQ(after[i].y, black[i].y);
    EXPECT_EQ(after[i].z, black[i].z);
  }
}

}  // namespace
}  // namespace QEL::test
