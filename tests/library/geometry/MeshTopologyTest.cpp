/*
 * Checks the steps that turn loose faces into a connected mesh: welding, building and linking
 * edges, hard edges, normals, cutting bad quads, compacting and appending. A mesh is built from
 * points and corner quads, usually taken through Finish, and then read back through its vertices,
 * edges, faces and channels. Channel 0 holds the positions, channel 1 the normals and channel 2
 * the tangents, and a channel keeps one corner quad per face. A triangle is a quad whose last
 * corner repeats the third.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "MeshFixtures.h"

namespace QEL {
namespace {

using MeshFixtures::Cube;
using MeshFixtures::Finish;
using MeshFixtures::Make;
using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// Counts edges with at least one bit of the mask set; deleted edges are not left out.
int CountEdges(const CustomDataSurfacePoly& mesh, std::uint32_t flag) {
  int n = 0;
  for (int e = 0; e < mesh.GetEdges().GetCount(); ++e) n += (mesh.GetEdges()[e].flags & flag) ? 1 : 0;
  return n;
}

TEST(MeshTopology, CubeHasTwelveHardEdgesAndTwentyFourNormals) {
  // Eight corners given three times each, as a generator emits them per face, weld into one cube.
  std::vector<Vector> points;
  std::vector<MeshFixtures::Quad> quads;
  Mesh reference(Cube(true));
  const SurfaceChannel* ref = reference->GetChannel(0);
  for (int f = 0; f < 6; ++f) {
    const int base = static_cast<int>(points.size());
    // Each corner becomes a point of its own, 24 in total, so only the weld inside Finish can
    // bring the mesh back to 8 vertices and let neighbouring faces meet in shared edges.
    for (int k = 0; k < 4; ++k) points.push_back(ref->values[ref->corners[f][k]]);
    quads.push_back({base, base + 1, base + 2, base + 3});
  }
  Mesh cube(Make(points, quads, true));
  Finish(*cube);
  EXPECT_EQ(cube->GetVertices().GetCount(), 8);
  EXPECT_EQ(cube->GetEdges().GetCount(), 12);
  EXPECT_EQ(CountEdges(*cube, MeshFlags::kHardEdge), 12);
  EXPECT_EQ(CountEdges(*cube, MeshFlags::kBorderEdge), 0);
  ASSERT_NE(cube->GetChannel(1), nullptr);
  // The faces meet at right angles, so no normal is shared: 6 faces times 4 corners gives 24
  // values.
  EXPECT_EQ(cube->GetChannel(1)->values.GetCount(), 24);
  EXPECT_EQ(cube->GetChannel(2)->values.GetCount(), 24);
  for (int f = 0; f < 6; ++f) {
    const Vector n = cube->GetFaceNormal(f);
    const Vector v = cube->GetChannel(1)->values[cube->GetChannel(1)->corners[f][0]];
    // A product of 1 between unit vectors means that the stored corner normal equals the face
    // normal; the tangent must then lie in the face, with a product of 0.
    EXPECT_NEAR(n.x * v.x + n.y * v.y + n.z * v.z, 1.0, 1e-12) << f;
    EXPECT_EQ(v.w, 0.0);
    const Vector t = cube->GetChannel(2)->values[cube->GetChannel(2)->corners[f][1]];
    EXPECT_NEAR(t.x * n.x + t.y * n.y + t.z * n.z, 0.0, 1e-12);
  }
  // Normals of the bottom face point down: clockwise corners face the viewer.
  EXPECT_NEAR(cube->GetFaceNormal(0).z, -1.0, 1e-12);
  for (int e = 0; e < 12; ++e) {
    const MeshEdge& edge = cube->GetEdges()[e];
    // Vertices are stored in ascending order, and a closed cube leaves no side of an edge without
    // a face.
    EXPECT_LT(edge.vertex0, edge.vertex1);
    EXPECT_GE(edge.face0, 0);
    EXPECT_GE(edge.face1, 0);
  }
}

TEST(MeshTopology, ALoneTriangleHasThreeBorderEdgesAndRepeatsCornerTwo) {
  Mesh tri(Make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2, 2}}));
  Finish(*tri);
  EXPECT_EQ(tri->GetEdges().GetCount(), 3);
  EXPECT_EQ(CountEdges(*tri, MeshFlags::kBorderEdge), 3);
  // The side from corner 2 to its repeat is no edge, so the fourth link is -1 and the triangle has
  // three edges.
  EXPECT_EQ(tri->GetFaces()[0].edges[3], -1);
  for (int slot = 1; slot <= 3; ++slot) {
    const CornerQuad& q = tri->GetChannel(slot)->corners[0];
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 1);
    EXPECT_EQ(q[2], 2);
    EXPECT_EQ(q[3], 2);
  }
  EXPECT_EQ(tri->GetChannel(1)->values.GetCount(), 3);
  // No mapping channel: the tangent frame is zero.
  EXPECT_EQ(tri->GetChannel(2)->values[0].x, 0.0);
  // The cross product of the first two sides points to -z; these corners run clockwise seen from
  // +z, which is the side the normal takes.
  EXPECT_NEAR(tri->GetVertexNormal(1).z, 1.0, 1e-12);
}

TEST(MeshTopology, SharedNormalsFollowGroupsAnglesAndSharpVertices) {
  struct Case {
    const char* name;
    int secondGroup;
    double lift;
    bool sharp;
    int normals;
    bool hard;
  };
  // The two triangles share edge 1-2. Smooth, they need one normal per vertex, 4; split, they need
  // 3 + 3 = 6. A sharp vertex 1 doubles only its own normal, giving 5, and leaves the edge soft. A
  // lift of 2 tilts the second triangle by about 70.5 degrees, one of 0.2 by about 15.8, so the
  // angle Finish uses must lie between them.
  const Case cases[] = {
      {"coplanar", 0, 0.0, false, 4, false},
      {"other group", 1, 0.0, false, 6, true},
      {"folded past the angle", 0, 2.0, false, 6, true},
      {"gently folded", 0, 0.2, false, 4, false},
      {"sharp vertex", 0, 0.0, true, 5, false},
  };
  for (const Case& c : cases) {
    Mesh mesh(Make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, c.lift}}, {{0, 1, 2, 2}, {2, 1, 3, 3}}));
    mesh->GetFaces()[1].shadingGroup = c.secondGroup;
    if (c.sharp) mesh->GetVertices()[1].flags |= MeshFlags::kSharp;
    Finish(*mesh);
    EXPECT_EQ(mesh->GetChannel(1)->values.GetCount(), c.normals) << c.name;
    EXPECT_EQ(CountEdges(*mesh, MeshFlags::kHardEdge), c.hard ? 1 : 0) << c.name;
    // Of the five edges only 1-2 has two faces, whether it is hard or not.
    EXPECT_EQ(CountEdges(*mesh, MeshFlags::kBorderEdge), 4) << c.name;
  }
}

// A third face on an edge must not take the place of the first two; it stays apart.
TEST(MeshTopology, ANonManifoldEdgeKeepsItsFirstTwoFaces) {
  Mesh mesh(Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                 {{0, 1, 2, 2}, {1, 0, 3, 3}, {0, 1, 4, 4}}));
  // With a limit of 180 degrees the folds between these faces cannot split normals, so a split can
  // only come from the edge having a third face.
  Finish(*mesh, 180.0);
  int shared = -1;
  for (int e = 0; e < mesh->GetEdges().GetCount(); ++e) {
    const MeshEdge& edge = mesh->GetEdges()[e];
    if (edge.vertex0 == 0 && edge.vertex1 == 1) shared = e;
  }
  ASSERT_GE(shared, 0);
  EXPECT_EQ(mesh->GetEdges()[shared].face0, 0);
  EXPECT_EQ(mesh->GetEdges()[shared].face1, 1);
  // The third face still links to the shared edge, though neither face slot of that edge names it.
  for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh->GetFaces()[f].edges[0], shared);
  // Faces 0 and 1 share their two normals on the edge; face 2 keeps its own three.
  EXPECT_EQ(mesh->GetChannel(1)->values.GetCount(), 7);
}

// The one-walk build must leave edges and face links exactly as the two passes do, also
// for a face used twice on one edge, a collapsed side, a side with a missing position and
// faces that still carry links from before.
TEST(MeshTopology, LinkedEdgeBuildMatchesBuildThenLink) {
  const std::vector<Vector> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 1}};
  struct Case {
    const char* name;
    std::vector<MeshFixtures::Quad> quads;
  };
  const Case cases[] = {
      {"quads and triangles", {{0, 1, 2, 3}, {1, 4, 2, 2}, {3, 2, 5, 5}}},
      {"three faces on one edge", {{0, 1, 2, 2}, {1, 0, 3, 3}, {0, 1, 5, 5}}},
      {"face meets itself", {{0, 1, 0, 3}, {1, 0, 4, 4}}},
      {"collapsed side", {{0, 0, 1, 2}, {1, 4, 2, 2}}},
      {"missing position", {{0, 1, 9, 3}, {1, 4, 2, -1}, {0, 3, 5, 5}}},
      {"only missing positions", {{7, 8, 9, 9}}},
  };
  for (const Case& c : cases) {
    Mesh twoPasses(Make(points, c.quads));
    Mesh oneWalk(Make(points, c.quads));
    for (CustomDataSurfacePoly* mesh : {twoPasses.get(), oneWalk.get()}) {
      for (int f = 0; f < mesh->GetFaces().GetCount(); ++f) {
        // Links from 40 to 43 lie beyond the edges these meshes can have, at most 12 from three
        // quads, so a stale link left behind by one build alone shows up in the comparison.
        for (int k = 0; k < 4; ++k) mesh->GetFaces()[f].edges[k] = 40 + k;
      }
    }
    twoPasses->BuildEdges();
    twoPasses->LinkEdgesToFaces();
    oneWalk->BuildLinkedEdges();
    ASSERT_EQ(oneWalk->GetEdges().GetCount(), twoPasses->GetEdges().GetCount()) << c.name;
    for (int e = 0; e < twoPasses->GetEdges().GetCount(); ++e) {
      const MeshEdge& a = oneWalk->GetEdges()[e];
      const MeshEdge& b = twoPasses->GetEdges()[e];
      // The bytes are compared so that vertices, faces and flags must agree at the same index,
      // which also fixes the order in which edges are created.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.name << " edge " << e;
    }
    for (int f = 0; f < twoPasses->GetFaces().GetCount(); ++f) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(oneWalk->GetFaces()[f].edges[k], twoPasses->GetFaces()[f].edges[k]) << c.name << " face " << f;
      }
    }
  }
}

TEST(MeshTopology, WeldMergesOnlyCandidatesStrictlyWithinTheTolerance) {
  struct Case {
    double gap;
    bool all;
    int vertices;
  };
  // The limit is strict: a gap of exactly 1e-10 stays apart. With the last argument false only
  // marked candidates may merge, and as none is marked here, even a gap of 0 leaves four vertices.
  for (const Case& c : {Case{0.0, true, 3}, Case{1e-9, true, 4}, Case{1e-10, true, 4}, Case{0.0, false, 4}}) {
    Mesh mesh(Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {c.gap, 0, 0}}, {{0, 1, 2, 2}, {3, 2, 1, 1}}));
    mesh->WeldVertices(1e-10, c.all);
    EXPECT_EQ(mesh->GetVertices().GetCount(), c.vertices) << c.gap;
    EXPECT_EQ(mesh->GetChannel(0)->values.GetCount(), c.vertices);
    if (c.vertices == 3) {
      // The second face began with corner 3, which now has to refer to the surviving vertex 0.
      EXPECT_EQ(mesh->GetChannel(0)->corners[1][0], 0);
    }
    for (int i = 0; i < mesh->GetVertices().GetCount(); ++i)
      EXPECT_EQ(mesh->GetVertices()[i].flags & MeshFlags::kWeldCandidate, 0u);
  }
}

TEST(MeshTopology, DegenerateQuadsBecomeTriangles) {
  struct Case {
    MeshFixtures::Quad in;
    int out[4];
  };
  // The repeated corner is removed and the remaining three keep their turning direction, though
  // they may start elsewhere: 0, 0, 1, 2 becomes 1, 2, 0, 0, the same cycle as 0, 1, 2.
  const Case cases[] = {
      {{0, 0, 1, 2}, {1, 2, 0, 0}},
      {{0, 1, 2, 0}, {0, 1, 2, 2}},
      {{0, 1, 2, 3}, {0, 1, 2, 3}},
      {{0, 1, 1, 2}, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    Mesh mesh(Make({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {c.in}, true));
    mesh->FixDegenerateQuads();
    // The mapping channel must be rewritten in step with the positions, or its values would land
    // on the wrong corners.
    for (int slot : {0, 5}) {
      const CornerQuad& q = mesh->GetChannel(slot)->corners[0];
      for (int k = 0; k < 4; ++k) EXPECT_EQ(q[k], c.out[k]) << c.in.a << c.in.b << c.in.c << c.in.d << " " << k;
    }
  }
}

// Soundness is whether the sides' cross product can be normalised: a tiny quad stays a quad
// while the squares of its cross product are representable, and one whose squares underflow
// or overflow is cut like a collinear one.
TEST(MeshTopology, QuadsTooSmallOrLargeToNormaliseBecomeTriangles) {
  struct Case {
    double scale;
    int out[4];
  };
  // The cross product has length s * s and its square is s to the fourth. At 1e-80 that is 1e-320,
  // still a denormal double; at 1e-155 it underflows to 0, and at 1e140 it would be 1e560 and
  // overflows.
  const Case cases[] = {
      {1.0, {0, 1, 2, 3}},    {1e-75, {0, 1, 2, 3}}, {1e-80, {0, 1, 2, 3}},
      {1e-155, {0, 1, 2, 2}}, {1e140, {0, 1, 2, 2}}, {1e200, {0, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    const double s = c.scale;
    Mesh mesh(Make({{0, 0, 0}, {0, s, 0}, {s, s, 0}, {s, 0, 0}}, {{0, 1, 2, 3}}));
    mesh->FixDegenerateQuads();
    const CornerQuad& q = mesh->GetChannel(0)->corners[0];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q[k], c.out[k]) << s << " " << k;
  }
}

TEST(MeshTopology, CompactDropsDeletedElementsAndUnusedValues) {
  Mesh grid(MeshFixtures::Grid2x2());
  Finish(*grid);
  EXPECT_EQ(grid->GetChannel(1)->values.GetCount(), 9);
  // Adds a tenth normal that no corner refers to, so Compact has something to drop.
  grid->GetChannel(1)->values.Resize(10);
  grid->GetFaces()[3].flags |= MeshFlags::kDeleted;
  // Vertex 8 belongs to face 3 alone, so after these two calls it is flagged too. Flags only mark
  // elements; the arrays shrink in Compact.
  grid->FlagUnusedVertices();
  grid->PropagateDeleted();
  EXPECT_TRUE(grid->GetVertices()[8].flags & MeshFlags::kDeleted);
  grid->Compact();
  EXPECT_EQ(grid->GetFaces().GetCount(), 3);
  EXPECT_EQ(grid->GetVertices().GetCount(), 8);
  EXPECT_EQ(grid->GetChannel(0)->values.GetCount(), 8);
  // The grid had 12 edges, and the two that met at vertex 8 go with it.
  EXPECT_EQ(grid->GetEdges().GetCount(), 10);
  // The value no corner uses is dropped; those of the deleted face still count as used.
  EXPECT_EQ(grid->GetChannel(1)->values.GetCount(), 9);
  EXPECT_EQ(grid->GetChannel(1)->corners.GetCount(), 3);
  for (int e = 0; e < grid->GetEdges().GetCount(); ++e) {
    EXPECT_LT(grid->GetEdges()[e].vertex1, 8);
    EXPECT_LT(grid->GetEdges()[e].face0, 3);
  }

  // Points 1 and 2 coincide, so the first face has no area although its indices differ.
  Mesh tri(Make({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 2}, {0, 1, 3, 3}}));
  tri->FlagDegenerateFaces();
  EXPECT_TRUE(tri->GetFaces()[0].flags & MeshFlags::kDeleted);
  EXPECT_FALSE(tri->GetFaces()[1].flags & MeshFlags::kDeleted);
  tri->ClearDeletedFlags();
  EXPECT_FALSE(tri->GetFaces()[0].flags & MeshFlags::kDeleted);
}

TEST(MeshTopology, AppendKeepsOneQuadPerFaceInEveryChannel) {
  Mesh empty(new CustomDataSurfacePoly);
  // Appending to a mesh without channels has to bring the channels over as well. The caller gives
  // up the appended mesh here and keeps no pointer to free.
  empty->AppendMesh(Cube(true), true);
  EXPECT_EQ(empty->GetVertices().GetCount(), 8);
  EXPECT_EQ(empty->GetChannel(5)->corners.GetCount(), 6);

  Mesh plain(Cube(false));
  Finish(*plain);
  Mesh mapped(Cube(true));
  mapped->BuildEdges();
  // The first mesh has normals but no mapping, the second mapping but no normals, so both sides
  // lack a channel that the other has. The missing quads must be filled in with valid indices.
  plain->AppendMesh(mapped.release(), true);
  ASSERT_EQ(plain->GetFaces().GetCount(), 12);
  for (int slot = 0; slot < 8; ++slot) {
    const SurfaceChannel* channel = plain->GetChannel(slot);
    if (!channel) continue;
    ASSERT_EQ(channel->corners.GetCount(), 12) << slot;
    for (int f = 0; f < 12; ++f)
      for (int k = 0; k < 4; ++k) {
        EXPECT_GE(channel->corners[f][k], 0);
        EXPECT_LT(channel->corners[f][k], channel->values.GetCount());
      }
  }
  EXPECT_NE(plain->GetChannel(1), nullptr);
  EXPECT_NE(plain->GetChannel(5), nullptr);
  // Face 6 is the first appended one; its corner 1 moves up by the 8 vertices already present.
  EXPECT_EQ(plain->GetChannel(0)->corners[6][1], 8 + 1);
  ASSERT_EQ(plain->GetEdges().GetCount(), 24);
  EXPECT_GE(plain->GetEdges()[12].vertex0, 8);
}

}  // namespace
}  // namespace QEL
