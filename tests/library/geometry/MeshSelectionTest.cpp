/*
 * Checks how a selection spreads over a mesh as vertex weights, where its centre lies, and how it
 * is changed and counted. The tests mark elements with kSelected, by hand or through
 * ChangeSelection, then call one of the free functions and read the result from the vertices or
 * the return value. The grid mesh gets its edges from BuildEdges and LinkEdgesToFaces before use,
 * because distances along edges and the centre of selected edges need them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "MeshFixtures.h"
#include "library/geometry/MeshSelection.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

TEST(SoftSelectionWeightTest, FalloffsAtTheKeyDistances) {
  struct Case {
    SoftFalloff falloff;
    double atZero, atHalf, atRadius;
  };
  // With t = distance / radius, the middle column is 1 - t * t, 1 - t, 1 - sqrt(t) and 1 - cbrt(t)
  // at t = 0.5, while Constant holds 1 up to and including the radius.
  const Case cases[] = {
      {SoftFalloff::Constant, 1, 1, 1},
      {SoftFalloff::Quadratic, 1, 0.75, 0},
      {SoftFalloff::Linear, 1, 0.5, 0},
      {SoftFalloff::SquareRoot, 1, 1 - std::sqrt(0.5), 0},
      {SoftFalloff::CubeRoot, 1, 1 - std::cbrt(0.5), 0},
  };
  const double r = 4.0;
  for (const Case& c : cases) {
    const auto f = static_cast<std::int32_t>(c.falloff);
    SCOPED_TRACE(f);
    EXPECT_DOUBLE_EQ(SoftSelectionWeight(0, r, f), c.atZero);
    EXPECT_NEAR(SoftSelectionWeight(r / 2, r, f), c.atHalf, 1e-12);
    EXPECT_NEAR(SoftSelectionWeight(r, r, f), c.atRadius, 1e-12);
    // Outside the range from 0 to the radius even Constant gives 0: 4.04 is just past the radius
    // of 4.
    EXPECT_EQ(SoftSelectionWeight(r * 1.01, r, f), 0.0);
    EXPECT_EQ(SoftSelectionWeight(-1, r, f), 0.0);
  }
  // An index that stands for no falloff gives 0 even at distance 0, where the five above give 1.
  EXPECT_EQ(SoftSelectionWeight(0, r, 5), 0.0);
}

// The 2 x 2 grid and, close above its corner 0 but unconnected, a lone triangle.
Mesh GridAndShell() {
  std::vector<Vector> points;
  // Points run row by row, so (x, y) has index 3 * y + x: the centre is 4 and the far corner 8.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) points.push_back({double(x), double(y), 0, 1});
  points.push_back({0, 0, 0.5, 1});
  points.push_back({1, 0, 0.5, 1});
  points.push_back({0, 1, 0.5, 1});
  Mesh mesh(MeshFixtures::Make(points, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}, {9, 10, 11, 11}}));
  mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  return mesh;
}

TEST(UpdateSelectionWeightsTest, DistanceModesAndHardSelection) {
  Mesh mesh = GridAndShell();
  mesh->GetVertices()[0].flags |= MeshFlags::kSelected;
  SoftSelection soft;
  soft.enabled = true;
  soft.radius = 2.0;

  // The weight comes out as 1 - distance / 2: 0.5 for vertex 1, one unit away, and 0.75 for vertex
  // 9, half a unit above. Vertex 8 is about 2.83 away, past the radius.
  soft.distance = SoftDistance::Straight;
  UpdateSelectionWeights(*mesh, ComponentMode::Vertices, soft);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[0].weight, 1.0f);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[1].weight, 0.5f);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[9].weight, 0.75f);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[8].weight, 0.0f);

  // Vertex 4 is only 1.41 away in a straight line but 2 along the edges. The triangle is half a
  // unit away, yet no edge leads to it, so its weights must fall back to 0.
  soft.distance = SoftDistance::AlongEdges;
  UpdateSelectionWeights(*mesh, ComponentMode::Vertices, soft);
  EXPECT_FLOAT_EQ(mesh->GetVertices()[4].weight, 0.0f);  // two edges away, at the radius
  EXPECT_FLOAT_EQ(mesh->GetVertices()[1].weight, 0.5f);
  for (int i = 9; i < 12; ++i) EXPECT_EQ(mesh->GetVertices()[i].weight, 0.0f) << i;

  soft.enabled = false;
  UpdateSelectionWeights(*mesh, ComponentMode::Vertices, soft);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mesh->GetVertices()[i].weight, i == 0 ? 1.0f : 0.0f) << i;
}

TEST(UpdateSelectionWeightsTest, FaceModeTouchesCornersAndReportsTheLastGroup) {
  Mesh mesh = GridAndShell();
  FaceArray& faces = mesh->GetFaces();
  faces[0].shadingGroup = 3;
  faces[4].shadingGroup = 7;
  faces[0].flags |= MeshFlags::kSelected;
  faces[4].flags |= MeshFlags::kSelected;
  SoftSelection soft;
  // Faces 0 and 4 are both selected, and the later one supplies the returned group.
  EXPECT_EQ(UpdateSelectionWeights(*mesh, ComponentMode::Faces, soft), 7);
  for (int i : {0, 1, 4, 3, 9, 10, 11}) EXPECT_EQ(mesh->GetVertices()[i].weight, 1.0f) << i;
  for (int i : {2, 5, 6, 7, 8}) EXPECT_EQ(mesh->GetVertices()[i].weight, 0.0f) << i;
  EXPECT_EQ(UpdateSelectionWeights(*mesh, ComponentMode::Vertices, soft), 0);
}

TEST(SelectionCenterTest, MeanOfCornersPerElement) {
  Mesh mesh = GridAndShell();
  EXPECT_EQ(ComputeSelectionCenter(*mesh, ComponentMode::Faces).w, 1.0);
  mesh->GetFaces()[0].flags |= MeshFlags::kSelected;
  mesh->GetFaces()[3].flags |= MeshFlags::kSelected;
  const Vector c = ComputeSelectionCenter(*mesh, ComponentMode::Faces);
  EXPECT_DOUBLE_EQ(c.x, 1.0);
  EXPECT_DOUBLE_EQ(c.y, 1.0);
  EXPECT_DOUBLE_EQ(c.w, 1.0);

  // The shared vertex counts once per selected edge.
  EdgeArray& edges = mesh->GetEdges();
  int picked = 0;
  // The test relies on an edge holding its smaller index in vertex0; the count of two below guards
  // that.
  for (int i = 0; i < edges.GetCount(); ++i)
    if ((edges[i].vertex0 == 0 && (edges[i].vertex1 == 1 || edges[i].vertex1 == 3))) {
      edges[i].flags |= MeshFlags::kSelected;
      ++picked;
    }
  ASSERT_EQ(picked, 2);
  const Vector e = ComputeSelectionCenter(*mesh, ComponentMode::Edges);
  // The ends are (0,0), (1,0), (0,0) and (0,1), so x is 1/4; counting vertex 0 once would give
  // 1/3.
  EXPECT_DOUBLE_EQ(e.x, 0.25);
  EXPECT_DOUBLE_EQ(e.y, 0.25);

  ChangeSelection(*mesh, ComponentMode::Faces, SelectionChange::Deselect);
  const Vector none = ComputeSelectionCenter(*mesh, ComponentMode::Faces);
  EXPECT_EQ(none.x, 0.0);
  EXPECT_EQ(none.w, 1.0);
  EXPECT_EQ(ComputeSelectionCenter(*mesh, ComponentMode::None).w, 1.0);
}

TEST(ChangeSelectionTest, SelectToggleAndCountIncludeDeletedEntries) {
  Mesh mesh(MeshFixtures::Cube());
  MeshFixtures::Finish(*mesh);
  mesh->GetFaces()[2].flags |= MeshFlags::kDeleted | MeshFlags::kSelected;
  // Face 2 starts selected and loses its bit, the other five gain theirs, so a toggle that skipped
  // the deleted face would count six.
  ChangeSelection(*mesh, ComponentMode::Faces, SelectionChange::Toggle);
  EXPECT_EQ(CountSelection(*mesh, ComponentMode::Faces).selected, 5);
  EXPECT_FALSE(mesh->GetFaces()[2].flags & MeshFlags::kSelected);
  ChangeSelection(*mesh, ComponentMode::Edges, SelectionChange::Select);
  const SelectionCounts edges = CountSelection(*mesh, ComponentMode::Edges);
  EXPECT_EQ(edges.selected, 12);
  EXPECT_EQ(edges.total, 12);
  ChangeSelection(*mesh, ComponentMode::Edges, SelectionChange::Deselect);
  EXPECT_EQ(CountSelection(*mesh, ComponentMode::Edges).selected, 0);
  const SelectionCounts none = CountSelection(*mesh, ComponentMode::None);
  EXPECT_EQ(none.selected + none.total, 0);
}

}  // namespace
}  // namespace QEL
