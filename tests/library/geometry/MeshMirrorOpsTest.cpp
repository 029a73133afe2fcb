/*
 * Exercises BuildMirroredMesh, which returns a new mesh holding the mirror image of a source mesh
 * followed by the source faces, with points that meet at the plane welded. Each test builds a
 * small mesh from MeshFixtures, mirrors it and reads back positions from channel 0, faces, edges
 * and normals. The checks lean on that order: with n source faces, faces 0 to n-1 are the image
 * and the rest are the original.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MeshFixtures.h"
#include "library/geometry/MeshMirrorOps.h"
#include "library/geometry/VectorOps.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;
using namespace VectorOps;

double Coordinate(const Vector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Averages only the corners in use, so the repeated last corner of a triangle does not pull the
// result towards itself. The face index is not checked.
Vector Centroid(const CustomDataSurfacePoly& mesh, int f) {
  const SurfaceChannel* p = mesh.GetChannel(0);
  const CornerQuad& q = p->corners[f];
  Vector sum{0, 0, 0, 0};
  for (int k = 0; k < q.CornerCount(); ++k) sum = Add(sum, p->values[q[k]]);
  return Scale(sum, 1.0 / q.CornerCount());
}

Mesh HalfCube(int axis) {
  Mesh half(MeshFixtures::HalfCube(axis));
  MeshFixtures::Finish(*half);
  return half;
}

TEST(BuildMirroredMeshTest, AHalfCubeOpenOnThePlaneBecomesAClosedBox) {
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Mesh half = HalfCube(axis);
    Mesh box(BuildMirroredMesh(*half, axis, 0.01));
    ASSERT_TRUE(box);
    // The source must come through unchanged, since the mirrored mesh is a separate object.
    EXPECT_EQ(half->GetChannel(0)->values.GetCount(), 8);
    EXPECT_EQ(half->GetFaces().GetCount(), 5);

    // 2n - k vertices: the four points on the plane weld with their twins.
    const SurfaceChannel* p = box->GetChannel(0);
    ASSERT_EQ(p->values.GetCount(), 12);
    ASSERT_EQ(box->GetVertices().GetCount(), 12);
    ASSERT_EQ(box->GetFaces().GetCount(), 10);
    const EdgeArray& edges = box->GetEdges();
    // Ten quads have 40 sides, and in a closed mesh two faces share each edge, which leaves 20.
    ASSERT_EQ(edges.GetCount(), 20);
    int hard = 0;
    for (int e = 0; e < edges.GetCount(); ++e) {
      EXPECT_TRUE(edges[e].face0 >= 0 && edges[e].face1 >= 0) << "open edge " << e;
      if (edges[e].flags & MeshFlags::kHardEdge) ++hard;
    }
    // The box's twelve edges, four of them cut in two at the seam; the four seam edges lie
    // between coplanar faces.
    EXPECT_EQ(hard, 16);

    // The half reaches from 0 to 1 along the mirrored axis and the whole from -1 to 1, so the
    // centre moves to 0 on that axis alone.
    Vector centre{0.5, 0.5, 0.5, 1};
    if (axis == 0) centre.x = 0;
    if (axis == 1) centre.y = 0;
    if (axis == 2) centre.z = 0;
    for (int f = 0; f < 10; ++f) {
      const Vector c = Centroid(*box, f);
      // The mirror image comes first, then the faces as they were.
      if (f < 5) {
        EXPECT_LE(Coordinate(c, axis), 0.0) << f;
      } else {
        EXPECT_GE(Coordinate(c, axis), 0.0) << f;
      }
      // The box is convex, so an outward normal points the same way as the line from the centre to
      // the face's centroid.
      EXPECT_GT(Dot(box->GetFaceNormal(f), Sub(c, centre)), 0.0) << "face " << f << " faces inwards";
    }
  }
}

TEST(BuildMirroredMeshTest, OnlyPointsCloserThanTheToleranceToThePlaneWeld) {
  struct Case {
    const char* name;
    double x;
    int axis;
    int vertices;
  };
  // What counts is the distance between a point and its twin, twice the distance to the plane:
  // 0.004 gives 0.008, under 0.01, and welds to 5 points, while 0.0099 gives 0.0198 and keeps all
  // 6.
  const Case cases[] = {
      {"twin within the tolerance", 0.004, 0, 5},
      {"twin farther than the tolerance", 0.0099, 0, 6},
      {"point beyond the tolerance", 0.011, 0, 6},
      {"two planes weld nothing", 0.0, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh(MeshFixtures::Make({{c.x, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 2}}));
    MeshFixtures::Finish(*mesh);
    Mesh whole(BuildMirroredMesh(*mesh, c.axis, 0.01));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetChannel(0)->values.GetCount(), c.vertices);
    EXPECT_EQ(whole->GetFaces().GetCount(), 2);
    for (int i = 0; i < whole->GetVertices().GetCount(); ++i)
      EXPECT_FALSE(whole->GetVertices()[i].flags & MeshFlags::kWeldCandidate) << i;
  }
  // The weld keeps the mirror image's point, which comes first.
  Mesh mesh(MeshFixtures::Make({{0.004, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 2}}));
  Mesh whole(BuildMirroredMesh(*mesh, 0, 0.01));
  // Exact comparison is right here: the survivor is the negated source value, not an average of
  // the pair, which would be 0.
  EXPECT_EQ(whole->GetChannel(0)->values[0].x, -0.004);
  EXPECT_EQ(whole->GetChannel(0)->corners[1][0], 0);
}

TEST(BuildMirroredMeshTest, AxisOneReflectsYAndLeavesXAndZ) {
  Mesh mesh(MeshFixtures::Make({{1, 2, 3}, {2, 3, 3}, {1, 3, 4}}, {{0, 1, 2, 2}}));
  Mesh whole(BuildMirroredMesh(*mesh, 1, 0.01));
  const SurfaceChannel* p = whole->GetChannel(0);
  // No y lies near 0, so nothing welds and image point i pairs with original point 3 + i.
  ASSERT_EQ(p->values.GetCount(), 6);
  for (int i = 0; i < 3; ++i) {
    const Vector& m = p->values[i];
    const Vector& o = p->values[3 + i];
    EXPECT_EQ(m.x, o.x);
    EXPECT_EQ(m.y, -o.y);
    EXPECT_EQ(m.z, o.z);
  }
  // The winding is reversed with the positions, so the normal is reflected too.
  const Vector mirrored = whole->GetFaceNormal(0), original = whole->GetFaceNormal(1);
  EXPECT_NEAR(mirrored.x, original.x, 1e-12);
  EXPECT_NEAR(mirrored.y, -original.y, 1e-12);
  EXPECT_NEAR(mirrored.z, original.z, 1e-12);
}

}  // namespace
}  // namespace QEL
