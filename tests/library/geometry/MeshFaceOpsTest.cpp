/*
 * Runs the selection-driven face and edge operations on small grids, a cube and hand-made meshes,
 * and compares the results with counts and corner lists worked out by hand. A test builds a mesh,
 * finishes it so that edges, links and normals exist, sets selection flags on its faces or edges,
 * calls the operation and reads the same mesh again, since the operations change it in place. The
 * order matters: edges can be looked up by their ends only after finishing, and indices taken
 * before a deletion or split may name something else afterwards. Where an operation rebuilds
 * topology, ExpectSound checks that vertices, edges and faces still agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "MeshFixtures.h"
#include "library/geometry/MeshFaceOps.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// The fixture returns a raw owning pointer, which the unique_ptr takes over at once. Finish must
// run before a test selects edges or reads links, because the fixture itself fills in just
// positions, corners and faces.
Mesh FinishedGrid(int nx, int ny, bool mapping = false) {
  Mesh mesh(MeshFixtures::Grid(nx, ny, mapping));
  MeshFixtures::Finish(*mesh);
  return mesh;
}

Mesh FinishedCube() {
  Mesh mesh(MeshFixtures::Cube());
  MeshFixtures::Finish(*mesh);
  return mesh;
}

// Adds to the flags already set and clears none, so calls accumulate. The indices must be valid
// for the mesh as it is now.
void SelectFaces(CustomDataSurfacePoly& mesh, std::initializer_list<int> faces) {
  for (int f : faces) mesh.GetFaces()[f].flags |= MeshFlags::kSelected;
}

// Finds the edge by its end vertices in either order, so a test needn't know which way it is
// stored or its index. A missing edge fails the test without stopping it.
void SelectEdge(CustomDataSurfacePoly& mesh, int a, int b) {
  EdgeArray& edges = mesh.GetEdges();
  for (int e = 0; e < edges.GetCount(); ++e)
    if ((edges[e].vertex0 == a && edges[e].vertex1 == b) || (edges[e].vertex0 == b && edges[e].vertex1 == a)) {
      edges[e].flags |= MeshFlags::kSelected;
      return;
    }
  ADD_FAILURE() << "no edge " << a << "-" << b;
}

// Every index in range, every edge on a live face, every side of a face on its listed edge.
void ExpectSound(const CustomDataSurfacePoly& mesh) {
  // Channel 0 has to be there even when the mesh has lost all its faces, as the deletion cases
  // that end with zero counts still come through here.
  const SurfaceChannel* p = mesh.GetChannel(0);
  const int n = p->values.GetCount();
  // A fatal assertion leaves just this helper, not the calling test. It keeps the loops below from
  // indexing past the end when the arrays disagree in length.
  ASSERT_EQ(mesh.GetVertices().GetCount(), n);
  ASSERT_EQ(p->corners.GetCount(), mesh.GetFaces().GetCount());
  const EdgeArray& edges = mesh.GetEdges();
  for (int e = 0; e < edges.GetCount(); ++e) {
    EXPECT_TRUE(edges[e].vertex0 >= 0 && edges[e].vertex0 < n && edges[e].vertex1 >= 0 && edges[e].vertex1 < n) << e;
    EXPECT_GE(edges[e].face0, 0) << "edge " << e << " has no face";
  }
  // Marks the vertices some face corner refers to; those still unmarked at the end were left
  // behind by the operation.
  std::vector<bool> used(n, false);
  for (int f = 0; f < mesh.GetFaces().GetCount(); ++f) {
    const CornerQuad& q = p->corners[f];
    // Three for a triangle, whose fourth corner repeats the third; going to four would test a side
    // of no length.
    const int corners = q.CornerCount();
    for (int k = 0; k < corners; ++k) {
      ASSERT_TRUE(q[k] >= 0 && q[k] < n) << f;
      used[q[k]] = true;
      const int e = mesh.GetFaces()[f].edges[k];
      ASSERT_TRUE(e >= 0 && e < edges.GetCount()) << "face " << f << " side " << k;
      // Side k runs from corner k to the next, wrapping at the end: in a quad side 3 joins corners
      // 3 and 0. Either direction is accepted, since two faces sharing an edge usually run along
      // it in opposite ways.
      const int a = q[k], b = q[(k + 1) % corners];
      EXPECT_TRUE((edges[e].vertex0 == a && edges[e].vertex1 == b) || (edges[e].vertex0 == b && edges[e].vertex1 == a))
          << "face " << f << " side " << k;
    }
  }
  for (int i = 0; i < n; ++i) EXPECT_TRUE(used[i]) << "vertex " << i << " has no face";
}

TEST(DeleteSelectedEdgesTest, RemovesBothEndsWithTheirFacesAndLeavesNothingDangling) {
  struct Case {
    const char* name;
    int nx, ny;
    std::vector<std::pair<int, int>> edges;
    int vertices, edges_, faces;
  };
  // Counts follow from the faces touching either end. In the 2 x 2 grid, vertices 0 and 1 touch
  // faces 0 and 1, so the upper two quads remain with 6 vertices and 7 edges. Edge 1-2 adds no
  // further face, hence the same numbers; vertex 4 touches all four.
  const Case cases[] = {
      // Both ends are inner vertices: the six faces around them go, the top row stays.
      {"inner edge of 3 x 3", 3, 3, {{5, 6}}, 8, 10, 3},
      {"border edge of 2 x 2", 2, 2, {{0, 1}}, 6, 7, 2},
      {"two edges sharing an end", 2, 2, {{0, 1}, {1, 2}}, 6, 7, 2},
      {"nothing selected", 2, 2, {}, 9, 12, 4},
      {"every face goes", 2, 2, {{4, 5}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = FinishedGrid(c.nx, c.ny);
    // All edges are selected before the one deletion, because vertex numbers may shift once it has
    // run.
    for (auto [a, b] : c.edges) SelectEdge(*mesh, a, b);
    DeleteSelectedEdges(*mesh);
    EXPECT_EQ(mesh->GetVertices().GetCount(), c.vertices);
    EXPECT_EQ(mesh->GetEdges().GetCount(), c.edges_);
    EXPECT_EQ(mesh->GetFaces().GetCount(), c.faces);
    ExpectSound(*mesh);
  }
}

TEST(DeleteSelectedFacesTest, KeepsSharedVerticesAndDropsEdgesLeftWithoutAFace) {
  struct Case {
    const char* name;
    int nx, ny;
    std::initializer_list<int> faces;
    int vertices, edges, faces_;
  };
  // A vertex goes only with its last face. Removing quad 0 of the 2 x 2 grid drops vertex 0 and
  // the two border edges meeting there: 9 - 1 = 8 vertices, 12 - 2 = 10 edges.
  const Case cases[] = {
      // The middle quad's top and bottom sides were its own; its two sides shared with the
      // outer quads stay, linked to those.
      {"middle of a strip of three", 3, 1, {1}, 8, 8, 2},
      {"corner quad of 2 x 2", 2, 2, {0}, 8, 10, 3},
      {"two opposite quads of 2 x 2", 2, 2, {0, 3}, 7, 8, 2},
      {"all", 2, 2, {0, 1, 2, 3}, 0, 0, 0},
      {"none", 2, 2, {}, 9, 12, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = FinishedGrid(c.nx, c.ny);
    SelectFaces(*mesh, c.faces);
    DeleteSelectedFaces(*mesh);
    EXPECT_EQ(mesh->GetVertices().GetCount(), c.vertices);
    EXPECT_EQ(mesh->GetEdges().GetCount(), c.edges);
    EXPECT_EQ(mesh->GetFaces().GetCount(), c.faces_);
    ExpectSound(*mesh);
    // The survivors must be the unselected faces, not merely the right number of them.
    for (int f = 0; f < mesh->GetFaces().GetCount(); ++f) EXPECT_FALSE(mesh->GetFaces()[f].flags & MeshFlags::kSelected);
  }
}

TEST(DeleteSelectedFacesTest, AStripKeepsItsPositionsAndUnselectedFacesInOrder) {
  Mesh mesh = FinishedGrid(3, 1);
  // Tags the last face so it can be recognised after moving from index 2 to 1.
  mesh->GetFaces()[2].shadingGroup = 5;
  SelectFaces(*mesh, {1});
  DeleteSelectedFaces(*mesh);
  ASSERT_EQ(mesh->GetFaces().GetCount(), 2);
  EXPECT_EQ(mesh->GetFaces()[1].shadingGroup, 5);
  const SurfaceChannel* p = mesh->GetChannel(0);
  // The strip's vertices are 0 to 3 at y = 0 and 4 to 7 at y = 1. Each still belongs to an outer
  // quad, so none may go or change places.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p->values[i].x, i);
    EXPECT_EQ(p->values[4 + i].y, 1);
  }
}

// Absolute tolerance, suited to the coordinates of about unit size compared here.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-12; }

TEST(FlattenSelectedFacesTest, TwoNeighboursOfACubeMeetOnTheirMeanPlane) {
  Mesh mesh = FinishedCube();
  // Faces 0 (z = 0) and 2 (y = 0) share the edge 0-1, whose two ends count twice.
  SelectFaces(*mesh, {0, 2});
  FlattenPlane plane;
  ASSERT_TRUE(FindFlattenPlane(*mesh, plane));
  // The outward normals (0, 0, -1) and (0, -1, 0) average to (0, -r, -r). Of the eight corners,
  // four lie at -r along it and four at 0, giving height -4r / 8 = -0.5r; counting the six
  // vertices once each would give -2r / 3.
  const double r = 1 / std::sqrt(2.0);
  EXPECT_TRUE(Near(plane.normal.x, 0) && Near(plane.normal.y, -r) && Near(plane.normal.z, -r));
  EXPECT_TRUE(Near(plane.height, -0.5 * r)) << plane.height;

  // A w other than the fixture's 1 shows whether flattening leaves that component alone.
  mesh->GetChannel(0)->values[2].w = 0.5;
  FlattenSelectedFaces(*mesh, plane);
  const SurfaceChannel* p = mesh->GetChannel(0);
  // The x values of the cube's vertices. The plane's normal has no x part, so projection must keep
  // them exactly.
  const double xs[8] = {0, 1, 1, 0, 0, 1, 1, 0};
  for (int v : {0, 1, 2, 3, 4, 5}) {
    EXPECT_TRUE(Near(p->values[v].y + p->values[v].z, 0.5)) << v;
    EXPECT_EQ(p->values[v].x, xs[v]) << v;
  }
  // Vertex 2 starts at (1, 1, 0), where y + z = 1. Reaching y + z = 0.5 along the normal takes
  // 0.25 from both y and z.
  EXPECT_TRUE(Near(p->values[2].y, 0.75) && Near(p->values[2].z, -0.25));
  EXPECT_EQ(p->values[2].w, 0.5);
  // Vertices 6 and 7 belong to neither selected face and must stay put.
  EXPECT_EQ(p->values[6].y, 1);
  EXPECT_EQ(p->values[6].z, 1);
  EXPECT_EQ(p->values[7].y, 1);
  for (int v = 0; v < 8; ++v) EXPECT_FALSE(mesh->GetVertices()[v].flags & MeshFlags::kEditScratch) << v;
}

TEST(FlattenSelectedFacesTest, NoPlaneWithoutASelectionOrWhenNormalsCancel) {
  struct Case {
    const char* name;
    std::initializer_list<int> faces;
    bool positions;
  };
  const Case cases[] = {{"opposite faces", {0, 1}, true}, {"nothing selected", {}, true}, {"no positions", {0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh = FinishedCube();
    SelectFaces(*mesh, c.faces);
    // The selection lives on the faces and outlasts the channel, so this case fails for want of
    // positions alone.
    if (!c.positions) mesh->DeleteChannel(0);
    FlattenPlane plane;
    // A marker value: a failed search must leave the caller's plane as it was.
    plane.height = 3;
    EXPECT_FALSE(FindFlattenPlane(*mesh, plane));
    EXPECT_EQ(plane.height, 3);
  }
}

// Face 2 is unselected but shares sides 0-1 and 3-0 with face 0, so relinking must also hold for a
// neighbour that isn't flipped.
TEST(FlipSelectedFacesTest, ReversesCornersInEveryChannelAndRelinksTheSides) {
  Mesh mesh(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                               {{0, 1, 2, 3}, {1, 4, 2, 2}, {0, 1, 3, 3}}, true));
  MeshFixtures::Finish(*mesh);
  SelectFaces(*mesh, {0, 1});
  const Vector before = mesh->GetFaceNormal(0);
  FlipSelectedFaces(*mesh);
  struct Expect {
    int face;
    CornerQuad quad;
  };
  // A quad keeps its first corner and reverses the rest. A triangle swaps its first and third, and
  // the repeated fourth follows the third: 1, 4, 2, 2 becomes 2, 4, 1, 1.
  const Expect expected[] = {{0, {{0, 3, 2, 1}}}, {1, {{2, 4, 1, 1}}}, {2, {{0, 1, 3, 3}}}};
  for (int slot : {0, 5})
    for (const Expect& e : expected)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mesh->GetChannel(slot)->corners[e.face][k], e.quad[k]) << "slot " << slot << " face " << e.face;
  EXPECT_EQ(mesh->GetFaceNormal(0).z, -before.z);
  EXPECT_EQ(mesh->GetEdges().GetCount(), 7);
  ExpectSound(*mesh);

  // Flipping twice must restore the exact corner order, not just the facing.
  FlipSelectedFaces(*mesh);
  const CornerQuad original[] = {{{0, 1, 2, 3}}, {{1, 4, 2, 2}}};
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh->GetChannel(0)->corners[f][k], original[f][k]) << f;
}

TEST(SplitSelectedFacesTest, SelectedQuadsBecomeTwoTrianglesInTheirPlace) {
  Mesh mesh = FinishedGrid(2, 2, true);
  mesh->GetFaces()[1].shadingGroup = 7;
  mesh->GetFaces()[1].frontMaterialId = 3;
  mesh->GetFaces()[3].shadingGroup = 9;
  SelectFaces(*mesh, {1});
  const Vector normal = mesh->GetFaceNormal(1);
  ASSERT_TRUE(SplitSelectedFaces(*mesh));
  ASSERT_EQ(mesh->GetFaces().GetCount(), 5);
  ASSERT_EQ(mesh->GetEdges().GetCount(), 13);
  // Quad 1, 2, 5, 4 is cut along 1-5 into 1, 2, 5 and 5, 4, 1, both turning the same way as the
  // quad. The second half takes index 2, pushing the old faces 2 and 3 to 3 and 4.
  const CornerQuad expected[] = {{{0, 1, 4, 3}}, {{1, 2, 5, 5}}, {{5, 4, 1, 1}}, {{3, 4, 7, 6}}, {{4, 5, 8, 7}}};
  for (int slot : {0, 5})
    for (int f = 0; f < 5; ++f)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(mesh->GetChannel(slot)->corners[f][k], expected[f][k]) << "slot " << slot << " face " << f;
  for (int f : {1, 2}) {
    const MeshFace& face = mesh->GetFaces()[f];
    EXPECT_EQ(face.shadingGroup, 7);
    EXPECT_EQ(face.frontMaterialId, 3);
    EXPECT_TRUE(face.flags & MeshFlags::kSelected);
    EXPECT_EQ(mesh->GetFaceNormal(f).z, normal.z) << f;
  }
  EXPECT_EQ(mesh->GetFaces()[4].shadingGroup, 9);
  // The cut adds one edge to the grid's 12, expected at the end of the list, with the two halves
  // on its sides.
  const MeshEdge& diagonal = mesh->GetEdges()[12];
  EXPECT_EQ(diagonal.vertex0, 1);
  EXPECT_EQ(diagonal.vertex1, 5);
  EXPECT_EQ(diagonal.face0, 1);
  EXPECT_EQ(diagonal.face1, 2);
  ExpectSound(*mesh);
}

TEST(SplitSelectedFacesTest, TrianglesAndMeshesWithoutPositionsStayAsTheyAre) {
  Mesh mesh(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}}));
  MeshFixtures::Finish(*mesh);
  SelectFaces(*mesh, {0});
  // Nothing to split still counts as success; false is for a mesh without positions, as below.
  EXPECT_TRUE(SplitSelectedFaces(*mesh));
  EXPECT_EQ(mesh->GetFaces().GetCount(), 1);
  EXPECT_EQ(mesh->GetEdges().GetCount(), 3);

  Mesh bare = FinishedGrid(1, 1);
  SelectFaces(*bare, {0});
  bare->DeleteChannel(0);
  EXPECT_FALSE(SplitSelectedFaces(*bare));
  EXPECT_EQ(bare->GetFaces().GetCount(), 1);
}

TEST(FaceGroupsAndMaterialsTest, GroupsSelectAndAssign) {
  Mesh mesh = FinishedGrid(2, 2);
  FaceArray& faces = mesh->GetFaces();
  faces[0].shadingGroup = 2;
  faces[2].shadingGroup = 2;
  // Face 3 isn't in group 2, so its earlier selection must be cleared: selecting by group replaces
  // the selection.
  faces[3].flags |= MeshFlags::kSelected;
  SelectFacesOfShadingGroup(*mesh, 2);
  const bool selected[] = {true, false, true, false};
  for (int f = 0; f < 4; ++f) EXPECT_EQ((faces[f].flags & MeshFlags::kSelected) != 0, selected[f]) << f;

  SetSelectedFacesShadingGroup(*mesh, 4);
  const int groups[] = {4, 0, 4, 0};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(faces[f].shadingGroup, groups[f]) << f;
}

TEST(FaceGroupsAndMaterialsTest, MaterialIdsFollowTheFacesInOrderOfFirstUse) {
  Mesh mesh = FinishedGrid(2, 2);
  FaceArray& faces = mesh->GetFaces();
  faces[2].flags |= MeshFlags::kSelected;
  SetSelectedFacesMaterial(*mesh, 9, false, true);
  // Clears the selection so that the next assignment leaves face 2 alone.
  faces[2].flags = 0;
  faces[1].flags |= MeshFlags::kSelected;
  faces[3].flags |= MeshFlags::kSelected;
  SetSelectedFacesMaterial(*mesh, 7, true, false);
  EXPECT_EQ(faces[1].frontMaterialId, 7);
  EXPECT_EQ(faces[1].backMaterialId, -1);
  EXPECT_EQ(faces[2].backMaterialId, 9);
  // Id 9 was assigned first, but face 1 carries 7 and comes before face 2, so face order decides.
  // Sides holding -1 have no material and add nothing.
  EXPECT_EQ(CollectFaceMaterialIds(*mesh), (std::vector<std::int32_t>{7, 9}));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < mesh->GetObjectIdCount(); ++i) ids.push_back(mesh->GetObjectId(i));
  // Assigned ids must also appear among the mesh's object ids; their order there is left open.
  EXPECT_NE(std::find(ids.begin(), ids.end(), 7), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), 9), ids.end());

  // A face's front comes before its back.
  faces[0].frontMaterialId = 4;
  faces[0].backMaterialId = 9;
  EXPECT_EQ(CollectFaceMaterialIds(*mesh), (std::vector<std::int32_t>{4, 9, 7}));

  // Faces 1 and 3 are still selected, and they alone used 7, so clearing both sides takes it out
  // of the list.
  SetSelectedFacesMaterial(*mesh, -1, true, true);
  EXPECT_EQ(faces[1].frontMaterialId, -1);
  EXPECT_EQ(faces[3].frontMaterialId, -1);
  EXPECT_EQ(CollectFaceMaterialIds(*mesh), (std::vector<std::int32_t>{4, 9}));
}

}  // namespace
}  // namespace QEL
