/*
 * Checks edits on selected vertices: deleting, locking, colouring, combining and separating them.
 * The tests mostly start from a finished 2 x 2 grid of nine vertices, twelve edges and four quads,
 * set kSelected on chosen vertices and run one operation. They then check that vertices,
 * positions, edges and faces still agree, since an edit that changes one of these arrays has to
 * renumber the references held in the others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "MeshFixtures.h"
#include "library/geometry/MeshVertexOps.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

Mesh FinishedGrid() {
  Mesh mesh(MeshFixtures::Grid2x2());
  MeshFixtures::Finish(*mesh);
  return mesh;
}

void Select(CustomDataSurfacePoly& mesh, std::initializer_list<int> indices) {
  for (int i : indices) mesh.GetVertices()[i].flags |= MeshFlags::kSelected;
}

TEST(DeleteSelectedVerticesTest, RemovesFacesAndWhatTheyLeaveWithoutFaces) {
  struct Case {
    const char* name;
    Mesh mesh;
    std::initializer_list<int> selected;
    int vertices, edges, faces;
  };
  // Corner 0 takes one face and two edges with it. The centre is a corner of all four quads, so
  // nothing is left, just as with a triangle that loses one corner.
  Case cases[] = {
      {"grid corner", FinishedGrid(), {0}, 8, 10, 3},
      {"grid centre", FinishedGrid(), {4}, 0, 0, 0},
      {"triangle corner", Mesh(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}})), {0}, 0, 0, 0},
      {"nothing selected", FinishedGrid(), {}, 9, 12, 4},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The triangle comes from Make without edges, unlike the finished grids, so its edges are
    // built here first.
    if (c.mesh->GetEdges().GetCount() == 0) {
      c.mesh->BuildEdges();
      c.mesh->LinkEdgesToFaces();
    }
    Select(*c.mesh, c.selected);
    DeleteSelectedVertices(*c.mesh);
    EXPECT_EQ(c.mesh->GetVertices().GetCount(), c.vertices);
    EXPECT_EQ(c.mesh->GetEdges().GetCount(), c.edges);
    EXPECT_EQ(c.mesh->GetFaces().GetCount(), c.faces);
    EXPECT_EQ(c.mesh->GetChannel(0)->values.GetCount(), c.vertices);
    for (int i = 0; i < c.mesh->GetEdges().GetCount(); ++i) {
      // Once vertices are removed, the edges must use the new, smaller index range.
      EXPECT_LT(c.mesh->GetEdges()[i].vertex0, c.vertices);
      EXPECT_LT(c.mesh->GetEdges()[i].vertex1, c.vertices);
    }
  }
}

TEST(LockAndColorSelectedVerticesTest, OnlySelectedVerticesChange) {
  Mesh mesh = FinishedGrid();
  // Without a selection the colour answered is opaque white.
  EXPECT_EQ(FirstSelectedVertexColor(*mesh).alpha, 1.0);
  EXPECT_EQ(FirstSelectedVertexColor(*mesh).red, 1.0);
  Select(*mesh, {2, 5});
  // The second argument asks for unlocking: false sets kLocked, and true, further down, clears it.
  LockSelectedVertices(*mesh, false);
  ColorSelectedVertices(*mesh, Color{0.25, 0.5, 0.75, 0.5});
  for (int i = 0; i < 9; ++i) {
    const bool chosen = i == 2 || i == 5;
    EXPECT_EQ((mesh->GetVertices()[i].flags & MeshFlags::kLocked) != 0, chosen) << i;
    EXPECT_EQ(mesh->GetVertices()[i].color.green == 0.5, chosen) << i;
  }
  EXPECT_EQ(FirstSelectedVertexColor(*mesh).blue, 0.75);
  LockSelectedVertices(*mesh, true);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(mesh->GetVertices()[i].flags & MeshFlags::kLocked) << i;
}

TEST(CombineSelectedVerticesTest, MergesIntoTheFirstAndLeavesNoCollapsedOrRepeatedEdge) {
  Mesh mesh = FinishedGrid();
  Select(*mesh, {1, 3, 4});
  CombineSelectedVertices(*mesh);
  EXPECT_EQ(mesh->GetFaces().GetCount(), 3);  // the quad of all three is gone, two became triangles
  const SurfaceChannel* p = mesh->GetChannel(0);
  std::set<std::pair<int, int>> pairs;
  const EdgeArray& edges = mesh->GetEdges();
  for (int i = 0; i < edges.GetCount(); ++i) {
    // Deleted edges may remain in the array, so only live ones must have two different ends and a
    // pair of their own. Edges 0-1 and 0-3 fall on the same pair once 3 merges into 1.
    if (edges[i].flags & MeshFlags::kDeleted) continue;
    EXPECT_NE(edges[i].vertex0, edges[i].vertex1) << i;
    EXPECT_TRUE(pairs.insert({edges[i].vertex0, edges[i].vertex1}).second) << i;
  }
  for (int f = 0; f < mesh->GetFaces().GetCount(); ++f)
    for (int k = 0; k < 4; ++k) {
      const Vector& v = p->values[p->corners[f][k]];
      // No corner may still use the old position (0, 1), nor (1, 1) through an index other than 1.
      EXPECT_FALSE((v.x == 0 && v.y == 1) || (v.x == 1 && v.y == 1 && p->corners[f][k] != 1)) << f;
    }

  // Two selected vertices 20000 units apart are not merged: the triangle keeps its three positions
  // and edges.
  Mesh far(MeshFixtures::Make({{0, 0, 0}, {20000, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}}));
  MeshFixtures::Finish(*far);
  Select(*far, {0, 1});
  CombineSelectedVertices(*far);
  EXPECT_EQ(far->GetChannel(0)->values.GetCount(), 3);
  EXPECT_EQ(far->GetEdges().GetCount(), 3);
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

TEST(SeparateSelectedVerticesTest, SplitsSharedCornersAndTheirEdges) {
  struct Case {
    const char* name;
    int vertex;
    int vertices, edges;
  };
  // The centre splits its four interior edges; the border middle keeps both its border edges.
  const Case cases[] = {{"centre", 4, 12, 16}, {"border", 1, 10, 13}, {"corner of one face", 0, 9, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = FinishedGrid();
    Select(*mesh, {c.vertex});
    ASSERT_TRUE(SeparateSelectedVertices(*mesh));
    const VertexArray& vertices = mesh->GetVertices();
    const SurfaceChannel* p = mesh->GetChannel(0);
    ASSERT_EQ(vertices.GetCount(), c.vertices);
    ASSERT_EQ(p->values.GetCount(), c.vertices);
    EXPECT_EQ(mesh->GetEdges().GetCount(), c.edges);
    int selected = 0;
    for (int i = 0; i < vertices.GetCount(); ++i) {
      EXPECT_FALSE(vertices[i].flags & (MeshFlags::kEditScratch | MeshFlags::kDeleted)) << i;
      if (vertices[i].flags & MeshFlags::kSelected) ++selected;
    }
    // The copies are selected along with the original: splitting the centre gives 12 - 9 = 3
    // copies and 4 selected vertices.
    EXPECT_EQ(selected, 1 + c.vertices - 9);
    std::vector<int> uses(c.vertices, 0);
    // Counts how many face corners use each position; after the split a selected one belongs to a
    // single corner. This works because the grid has only quads, as a triangle would count its
    // last corner twice.
    for (int f = 0; f < mesh->GetFaces().GetCount(); ++f)
      for (int k = 0; k < 4; ++k) ++uses[p->corners[f][k]];
    for (int i = 0; i < c.vertices; ++i) {
      if (vertices[i].flags & MeshFlags::kSelected) {
        EXPECT_EQ(uses[i], 1) << i;
      }
    }
    const EdgeArray& edges = mesh->GetEdges();
    for (int e = 0; e < edges.GetCount(); ++e) {
      EXPECT_NE(edges[e].vertex0, edges[e].vertex1) << e;
      EXPECT_GE(edges[e].face0, 0) << e;
      // Each end of an edge is a corner of its face.
      bool a = false, b = false;
      // A split edge has to name the copy its own face uses, not the vertex that it was split
      // from.
      for (int k = 0; k < 4; ++k) {
        a |= p->corners[edges[e].face0][k] == edges[e].vertex0;
        b |= p->corners[edges[e].face0][k] == edges[e].vertex1;
      }
      EXPECT_TRUE(a && b) << e;
    }
  }

  Mesh empty(new CustomDataSurfacePoly);
  // With nothing to separate, the call reports false.
  EXPECT_FALSE(SeparateSelectedVertices(*empty));
}

}  // namespace
}  // namespace QEL
