#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "MeshFixtures.h"
#include "library/core/MemoryStream.h"
#include "library/geometry/EditMesh.h"
#include "library/geometry/Subdivide.h"

namespace QEL {
namespace {

using MeshFixtures::Cube;
using MeshFixtures::Finish;
using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

int CountCorners(const CustomDataSurfacePoly& mesh, int corners) {
  int n = 0;
  for (int f = 0; f < mesh.GetFaces().GetCount(); ++f) n += mesh.GetChannel(0)->corners[f].CornerCount() == corners;
  return n;
}

bool HasPoint(const CustomDataSurfacePoly& mesh, const Vector& p, double tolerance = 1e-12) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  for (int i = 0; i < positions->values.GetCount(); ++i) {
    const Vector& v = positions->values[i];
    if (std::fabs(v.x - p.x) < tolerance && std::fabs(v.y - p.y) < tolerance && std::fabs(v.z - p.z) < tolerance)
      return true;
  }
  return false;
}

// Every corner of every channel points at a value of that channel.
void ExpectConsistent(const CustomDataSurfacePoly& mesh) {
  for (int slot = 0; slot < 8; ++slot) {
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    if (!channel) continue;
    ASSERT_EQ(channel->corners.GetCount(), mesh.GetFaces().GetCount()) << slot;
    for (int f = 0; f < channel->corners.GetCount(); ++f)
      for (int k = 0; k < 4; ++k) {
        ASSERT_GE(channel->corners[f][k], 0);
        ASSERT_LT(channel->corners[f][k], channel->values.GetCount());
      }
  }
}

void SelectFaces(CustomDataSurfacePoly& mesh, std::initializer_list<int> faces) {
  for (int f : faces) mesh.GetFaces()[f].flags |= MeshFlags::kSelected;
}

TEST(EditMesh, RoundTripSplitsSharedValuesPerCornerAndDropsDeletedOnes) {
  Mesh cube(Cube(true));
  Finish(*cube);
  EditMesh edit(*cube);
  EXPECT_EQ(edit.points.GetCount(), 8);
  EXPECT_EQ(edit.polygons.GetCount(), 6);
  EXPECT_EQ(edit.polygons[0].cornerCount, 4);
  EXPECT_TRUE(edit.present[5]);
  EXPECT_FALSE(edit.present[4]);
  Mesh back(edit.ToMesh());
  ExpectConsistent(*back);
  EXPECT_EQ(back->GetChannel(5)->values.GetCount(), 24);
  EXPECT_EQ(back->GetEdges().GetCount(), 12);
  EXPECT_EQ(back->GetChannel(1)->values.GetCount(), 24);

  edit.polygons[1].editFlags |= EditFlags::kDeleted;
  EditMeshPoint lonely;
  lonely.position = {5, 5, 5, 1};
  edit.AddPoint(lonely);
  Mesh less(edit.ToMesh());
  EXPECT_EQ(less->GetFaces().GetCount(), 5);
  EXPECT_EQ(less->GetVertices().GetCount(), 9);
  EXPECT_EQ(edit.GetPolygon(6), nullptr);
}

// Catmull-Clark on the unit cube: corners move to (F/n + 2R + (n - 3) P) / n with n = 3.
TEST(SubdivideMesh, OneStepOnTheCubeGivesCatmullClarkPositions) {
  Mesh cube(Cube(true));
  Finish(*cube);
  Mesh once(SubdivideMesh(*cube, 1.0, true, false, true));
  EXPECT_EQ(once->GetVertices().GetCount(), 26);
  EXPECT_EQ(once->GetFaces().GetCount(), 24);
  EXPECT_EQ(CountCorners(*once, 4), 24);
  ExpectConsistent(*once);
  // Corner (0, 0, 0): per axis the three face points average 1/3 and the three edge
  // midpoints 1/6, so the corner moves to (1/3 + 2/6) / 3 = 2/9.
  const double c = 2.0 / 9.0;
  EXPECT_TRUE(HasPoint(*once, {c, c, c, 1}, 1e-12));
  // Edge points average their ends and the two face points: (0.5, 0, 0) becomes (0.5, 0.125, 0.125).
  EXPECT_TRUE(HasPoint(*once, {0.5, 0.125, 0.125, 1}, 1e-12));
  EXPECT_TRUE(HasPoint(*once, {0.5, 0.5, 0, 1}, 1e-12));
  // Texture values are split per corner.
  EXPECT_EQ(once->GetChannel(5)->values.GetCount(), 96);
}

// The grid's corner has two border edges: with weight 1 it moves to 3/4 of itself and 1/8
// of each neighbour.
TEST(SubdivideMesh, WeightBordersLocksAndGroups) {
  Mesh grid(MeshFixtures::Grid2x2());
  Finish(*grid);
  struct Case {
    const char* name;
    double weight;
    bool freeze;
    bool lockCorner;
    Vector corner;
    Vector centre;
  };
  const Case cases[] = {
      {"linear split", 0.0, false, false, {0, 0, 0, 1}, {1, 1, 0, 1}},
      {"smoothed border", 1.0, false, false, {0.125, 0.125, 0, 1}, {1, 1, 0, 1}},
      {"frozen contour", 1.0, true, false, {0, 0, 0, 1}, {1, 1, 0, 1}},
      {"locked corner", 1.0, false, true, {0, 0, 0, 1}, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    Mesh source(static_cast<CustomDataSurfacePoly*>(grid->Clone()));
    if (c.lockCorner) source->GetVertices()[0].flags |= MeshFlags::kLocked;
    Mesh result(SubdivideMesh(*source, c.weight, false, c.freeze, true));
    EXPECT_EQ(result->GetFaces().GetCount(), 16) << c.name;
    EXPECT_EQ(result->GetVertices().GetCount(), 25) << c.name;
    EXPECT_TRUE(HasPoint(*result, c.corner)) << c.name;
    EXPECT_TRUE(HasPoint(*result, c.centre)) << c.name;
    for (int f = 0; f < 16; ++f) EXPECT_EQ(result->GetFaces()[f].shadingGroup, 1);
  }
}

TEST(SubdivideMesh, OnlyTheSelectedQuadIsSplitAndItsNeighboursAreRecut) {
  // A 3 x 3 grid with the middle quad selected.
  std::vector<Vector> points;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) points.push_back({double(x), double(y), 0, 1});
  std::vector<MeshFixtures::Quad> quads;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const int a = y * 4 + x;
      quads.push_back({a, a + 1, a + 5, a + 4});
    }
  Mesh grid(MeshFixtures::Make(points, quads));
  Finish(*grid);
  SelectFaces(*grid, {4});
  Mesh result(SubdivideMesh(*grid, 1.0, true, false, false));
  ExpectConsistent(*result);
  // 4 corner neighbours unchanged, 4 side neighbours as 3 triangles each, 4 new quads.
  EXPECT_EQ(CountCorners(*result, 4), 4 + 4);
  EXPECT_EQ(CountCorners(*result, 3), 12);
  EXPECT_EQ(result->GetVertices().GetCount(), 16 + 4 + 1);
  // The selected quad's corners sit on its rim and keep their places.
  EXPECT_TRUE(HasPoint(*result, {1, 1, 0, 1}));
  EXPECT_TRUE(HasPoint(*result, {1.5, 1.5, 0, 1}));
  for (int e = 0; e < result->GetEdges().GetCount(); ++e) {
    const MeshEdge& edge = result->GetEdges()[e];
    const bool outer = edge.face1 < 0;
    if (outer) {
      const Vector& a = result->GetChannel(0)->values[edge.vertex0];
      const Vector& b = result->GetChannel(0)->values[edge.vertex1];
      // Only the grid's outline is open: no T-junction opened a crack.
      EXPECT_TRUE(a.x == 0 || a.x == 3 || a.y == 0 || a.y == 3);
      EXPECT_TRUE(b.x == 0 || b.x == 3 || b.y == 0 || b.y == 3);
    }
  }
}

TEST(SubdivideMesh, ATriangleSplitsIntoFour) {
  Mesh tri(MeshFixtures::Make({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 2, 1, 1}}));
  Finish(*tri);
  Mesh result(SubdivideMesh(*tri, 0.0, true, false, true));
  EXPECT_EQ(result->GetFaces().GetCount(), 4);
  EXPECT_EQ(CountCorners(*result, 3), 4);
  EXPECT_EQ(result->GetVertices().GetCount(), 6);
  EXPECT_TRUE(HasPoint(*result, {1, 1, 0, 1}));
  CustomDataSurfacePoly empty;
  Mesh copy(SubdivideMesh(empty, 1.0, true, false, true));
  EXPECT_EQ(copy->GetFaces().GetCount(), 0);
}

// The whole mesh as it is stored: every record, channel and capacity.
std::vector<std::uint8_t> Stored(const CustomDataSurfacePoly& mesh) {
  MemoryStream stream;
  EXPECT_TRUE(mesh.Write(stream));
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Meshes of quads, whose edges the split makes as it goes, and meshes the edge pass links
// afterwards: with triangles, or with only a selection split.
struct SplitCase {
  const char* name;
  CustomDataSurfacePoly* mesh;
  bool allPolygons;
};

std::vector<SplitCase> SplitCases(std::vector<Mesh>& keep) {
  keep.emplace_back(Cube(true));
  keep.emplace_back(MeshFixtures::Grid(7, 5, true));
  keep.emplace_back(MeshFixtures::NoisySphere(6, 0.2));
  // Three quads on the edge 0-1, then with a triangle beside them.
  const std::vector<Vector> fin = {{0, 0, 0},  {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, -1, 0},
                                   {0, -1, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}};
  keep.emplace_back(MeshFixtures::Make(fin, {{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}}, true));
  keep.emplace_back(MeshFixtures::Make(fin, {{0, 1, 2, 3}, {1, 0, 5, 4}, {0, 1, 6, 7}, {1, 4, 8, 8}}, true));
  for (Mesh& mesh : keep) {
    Finish(*mesh);
    mesh->GetVertices()[1].flags |= MeshFlags::kLocked;
  }
  SelectFaces(*keep[1], {3, 4, 12});
  return {{"cube", keep[0].get(), true},         {"grid", keep[1].get(), true},
          {"grid selection", keep[1].get(), false}, {"sphere", keep[2].get(), true},
          {"three on an edge", keep[3].get(), true}, {"with a triangle", keep[4].get(), true}};
}

// The edges made with the pieces are the ones the edge pass finds on the result, in its
// order, with its faces on each side, and with the same links from the faces.
TEST(SubdivideMesh, TheEdgesOfTheSplitAreThoseTheEdgePassFinds) {
  std::vector<Mesh> keep;
  for (const SplitCase& c : SplitCases(keep)) {
    Mesh once(SubdivideMesh(*c.mesh, 1.0, true, false, c.allPolygons));
    ASSERT_TRUE(once) << c.name;
    Mesh again(static_cast<CustomDataSurfacePoly*>(once->Clone()));
    again->BuildLinkedEdges();
    again->ComputeNormals(60.0);
    EXPECT_GT(once->GetEdges().GetCount(), c.mesh->GetEdges().GetCount()) << c.name;
    EXPECT_EQ(Stored(*once), Stored(*again)) << c.name;
    ExpectConsistent(*once);
  }
}

// A pass that is to be split again leaves the normal channels out, and is otherwise the
// same mesh: building its normals gives the full pass, and the next pass is the same.
TEST(SubdivideMesh, APassWithoutNormalsDiffersOnlyInTheNormals) {
  std::vector<Mesh> keep;
  for (const SplitCase& c : SplitCases(keep)) {
    Mesh full(SubdivideMesh(*c.mesh, 0.75, false, false, c.allPolygons));
    Mesh bare(SubdivideMesh(*c.mesh, 0.75, false, false, c.allPolygons, false));
    ASSERT_TRUE(full && bare) << c.name;
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(bare->GetChannel(slot), nullptr) << c.name;
    Mesh next(SubdivideMesh(*full, 0.75, false, false, c.allPolygons));
    Mesh nextOfBare(SubdivideMesh(*bare, 0.75, false, false, c.allPolygons));
    EXPECT_EQ(Stored(*next), Stored(*nextOfBare)) << c.name;
    bare->ComputeNormals(60.0);
    EXPECT_EQ(Stored(*full), Stored(*bare)) << c.name;
  }
}

// Channels 4 and 7 hold different linear functions of the position at every corner. The
// kernels place new corners at averages or copies of old ones without moving a point (weight
// 0), so every corner of the result must still hold the functions of its own position, in
// its own channel.
TEST(EditMeshKernels, EachCarriedChannelKeepsItsOwnValuesAtEveryCorner) {
  auto colour = [](const Vector& p) { return Vector{p.x, p.y, 0, 0}; };
  auto mapping = [](const Vector& p) { return Vector{2 * p.y + 1, 3 * p.x, p.x + p.y, 0}; };
  Mesh source(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0.5, 0}},
                                 {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 6, 5, 5}}));
  Finish(*source);
  const int faces = source->GetFaces().GetCount();
  for (int slot : {4, 7}) {
    SurfaceChannel* channel = source->CreateChannel(slot, 4 * faces, faces);
    for (int f = 0; f < faces; ++f) {
      const CornerQuad& q = source->GetChannel(0)->corners[f];
      for (int k = 0; k < 4; ++k) {
        const Vector& p = source->GetChannel(0)->values[q[k]];
        channel->values[4 * f + k] = slot == 4 ? colour(p) : mapping(p);
        channel->corners[f][k] = 4 * f + k;
      }
      if (q.IsTriangle()) channel->corners[f][3] = channel->corners[f][2];
    }
  }
  SelectFaces(*source, {1});
  struct Case {
    const char* name;
    CustomDataSurfacePoly* (*run)(const CustomDataSurfacePoly&);
  };
  const Case cases[] = {
      {"subdivide", [](const CustomDataSurfacePoly& m) { return SubdivideMesh(m, 0.0, true, false, true); }},
      {"subdivide selected", [](const CustomDataSurfacePoly& m) { return SubdivideMesh(m, 0.0, true, false, false); }},
      {"extrude", [](const CustomDataSurfacePoly& m) { return m.ExtrudeFaces(true, false); }},
      {"bevel", [](const CustomDataSurfacePoly& m) { return m.BevelFaces(true, false); }},
  };
  for (const Case& c : cases) {
    Mesh result(c.run(*source));
    ASSERT_TRUE(result) << c.name;
    ExpectConsistent(*result);
    EXPECT_GT(result->GetFaces().GetCount(), faces) << c.name;
    EXPECT_EQ(result->GetChannel(5), nullptr) << c.name;
    for (int slot : {4, 7}) {
      const SurfaceChannel* channel = result->GetChannel(slot);
      ASSERT_NE(channel, nullptr) << c.name;
      for (int f = 0; f < result->GetFaces().GetCount(); ++f) {
        const CornerQuad& q = result->GetChannel(0)->corners[f];
        for (int k = 0; k < q.CornerCount(); ++k) {
          const Vector& p = result->GetChannel(0)->values[q[k]];
          const Vector expected = slot == 4 ? colour(p) : mapping(p);
          const Vector& v = channel->values[channel->corners[f][k]];
          EXPECT_NEAR(v.x, expected.x, 1e-12) << c.name << " slot " << slot << " face " << f << " corner " << k;
          EXPECT_NEAR(v.y, expected.y, 1e-12) << c.name << " slot " << slot << " face " << f << " corner " << k;
          EXPECT_NEAR(v.z, expected.z, 1e-12) << c.name << " slot " << slot << " face " << f << " corner " << k;
        }
      }
    }
  }
}

TEST(ExtrudeFaces, RegionsShareTheirInnerEdgesFacesDoNot) {
  struct Case {
    bool regions;
    int sideQuads;
    int newPoints;
  };
  for (const Case& c : {Case{true, 6, 6}, Case{false, 8, 8}}) {
    Mesh grid(MeshFixtures::Grid2x2());
    Finish(*grid);
    SelectFaces(*grid, {0, 1});
    Mesh result(grid->ExtrudeFaces(c.regions, false));
    ASSERT_NE(result, nullptr);
    ExpectConsistent(*result);
    EXPECT_EQ(result->GetFaces().GetCount(), 4 + c.sideQuads) << c.regions;
    EXPECT_EQ(result->GetVertices().GetCount(), 9 + c.newPoints) << c.regions;
    int selected = 0;
    for (int f = 0; f < result->GetFaces().GetCount(); ++f) selected += (result->GetFaces()[f].flags & MeshFlags::kSelected) != 0;
    EXPECT_EQ(selected, 2);
  }
  Mesh plain(MeshFixtures::Grid2x2());
  Finish(*plain);
  Mesh none(plain->ExtrudeFaces(true, false));
  EXPECT_EQ(none->GetFaces().GetCount(), 4);
  CustomDataSurfacePoly empty;
  EXPECT_EQ(empty.ExtrudeFaces(true, false), nullptr);
}

TEST(ExtrudeFaces, NewGroupsNumberTheSidesAfterTheLargestGroup) {
  Mesh cube(Cube());
  Finish(*cube);
  cube->GetFaces()[3].shadingGroup = 2;
  SelectFaces(*cube, {0});
  Mesh result(cube->ExtrudeFaces(true, true));
  std::multiset<int> groups;
  for (int f = 0; f < result->GetFaces().GetCount(); ++f) groups.insert(result->GetFaces()[f].shadingGroup);
  for (int g : {3, 4, 5, 6}) EXPECT_EQ(groups.count(g), 1u) << g;
}

TEST(BevelFaces, ACubeBeveledOnAllFaces) {
  Mesh cube(Cube());
  Finish(*cube);
  SelectFaces(*cube, {0, 1, 2, 3, 4, 5});
  Mesh result(cube->BevelFaces(true, true));
  ASSERT_NE(result, nullptr);
  ExpectConsistent(*result);
  EXPECT_EQ(result->GetVertices().GetCount(), 24);
  EXPECT_EQ(CountCorners(*result, 4), 6 + 12);
  EXPECT_EQ(CountCorners(*result, 3), 8);
  // Closed: every edge has two faces.
  for (int e = 0; e < result->GetEdges().GetCount(); ++e) EXPECT_GE(result->GetEdges()[e].face1, 0);
  // Pushed apart, every new face faces outwards like the cube.
  Mesh apart(static_cast<CustomDataSurfacePoly*>(result->Clone()));
  for (int f = 0; f < 6; ++f) {
    const Vector n = cube->GetFaceNormal(f);
    for (int k = 0; k < 4; ++k) {
      Vector& p = apart->GetChannel(0)->values[apart->GetChannel(0)->corners[f][k]];
      p = {p.x + 0.1 * n.x, p.y + 0.1 * n.y, p.z + 0.1 * n.z, 1};
    }
  }
  for (int f = 0; f < apart->GetFaces().GetCount(); ++f) {
    const Vector n = apart->GetFaceNormal(f);
    const CornerQuad& q = apart->GetChannel(0)->corners[f];
    const Vector& p = apart->GetChannel(0)->values[q[0]];
    EXPECT_GT(n.x * (p.x - 0.5) + n.y * (p.y - 0.5) + n.z * (p.z - 0.5), 0.0) << f;
  }
  Mesh separate(cube->BevelFaces(false, false));
  EXPECT_EQ(separate->GetFaces().GetCount(), 6 + 24);
}

TEST(BevelFaces, TwoNeighboursGetABevelQuadAndTwoWedges) {
  Mesh grid(MeshFixtures::Grid2x2());
  Finish(*grid);
  SelectFaces(*grid, {0, 1});
  Mesh result(grid->BevelFaces(true, false));
  ExpectConsistent(*result);
  EXPECT_EQ(result->GetVertices().GetCount(), 9 + 8);
  EXPECT_EQ(CountCorners(*result, 4), 4 + 6 + 1);
  EXPECT_EQ(CountCorners(*result, 3), 2);
  Mesh one(MeshFixtures::Grid2x2());
  Finish(*one);
  SelectFaces(*one, {3});
  Mesh single(one->BevelFaces(true, false));
  Mesh extruded(one->ExtrudeFaces(true, false));
  EXPECT_EQ(single->GetFaces().GetCount(), extruded->GetFaces().GetCount());
  EXPECT_EQ(single->GetVertices().GetCount(), extruded->GetVertices().GetCount());
  // Four faces around the inner point: it stays, with four wedges round it.
  Mesh all(MeshFixtures::Grid2x2());
  Finish(*all);
  SelectFaces(*all, {0, 1, 2, 3});
  Mesh around(all->BevelFaces(true, false));
  ExpectConsistent(*around);
  EXPECT_EQ(around->GetVertices().GetCount(), 9 + 16);
  EXPECT_EQ(CountCorners(*around, 3), 8);
}

}  // namespace
}  // namespace QEL
