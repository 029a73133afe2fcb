/*
 * Checks the gizmo meshes at three levels: the static builders Lathe and MakeMesh, the vertex
 * buffers the engine keeps for kinds 0 to 7, and a cube drawn into a render target. The geometry
 * tests share one winding rule, that the cross product of a triangle's edges points into the body
 * while the stored normal points out. The drawing test relies on the same rule, because the cube
 * is seen only if its front face survives culling. P and its helpers do the vector arithmetic in
 * double precision.
 */
#include "library/d3d/d3d11/D3D11Gizmo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EngineTargetFixture.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"

namespace QEL {
namespace {

using Gizmos = test::EngineTarget;

struct P {
  double x, y, z;
};

P Of(const float* f) { return {f[0], f[1], f[2]}; }
P Minus(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST_F(Gizmos, EveryKindHasItsVertexCountAndAnEngineHoldsKindsZeroToSeven) {
  // The lathed kinds follow 3 * segments * (2 * steps - 2), as each pole row needs one triangle
  // per segment and the other rows two. Kind 1 with 12 steps and 16 segments gives 3 * 16 * 22 =
  // 1056.
  const std::int32_t counts[8] = {36, 1056, 96, 456, 1008, 1008, 24, 36};
  for (std::int32_t kind = 0; kind < 8; ++kind) {
    D3D11Gizmo* gizmo = engine->GetGizmo(kind);
    ASSERT_NE(gizmo, nullptr) << kind;
    EXPECT_EQ(gizmo->GetGizmoKind(), kind);
    EXPECT_EQ(gizmo->GetVertexCount(), counts[kind]) << "kind " << kind;
    ASSERT_NE(gizmo->GetVertexBuffer(), nullptr);
    EXPECT_EQ(gizmo->GetVertexBuffer()->GetVertexCount(), counts[kind]);
    EXPECT_NE(gizmo->GetVertexBuffer()->GetVertexBuffer(), nullptr) << "kind " << kind << " is uploaded";
    // Six floats of position and normal make 24 bytes.
    EXPECT_EQ(gizmo->GetVertexBuffer()->GetStride(), 24);
  }
  EXPECT_EQ(engine->GetGizmo(8), nullptr);
  EXPECT_EQ(engine->GetGizmo(-1), nullptr);
  // Built directly, past the engine's range check, an unknown kind stays empty and has no buffer.
  D3D11Gizmo unknown(engine, 9);
  EXPECT_EQ(unknown.GetVertexCount(), 0);
  EXPECT_EQ(unknown.GetVertexBuffer(), nullptr);
}

TEST_F(Gizmos, LatheCountsPolesAndWinding) {
  struct Case {
    const char* what;
    // Each profile point holds the distance from the axis in x and the height along it in y; axis
    // 0, 1 or 2 selects x, y or z.
    std::vector<Vector> profile;
    std::int32_t segments, axis, vertices;
    P firstPole, firstNormal;
    bool convex;
  };
  std::vector<Vector> sphere;
  // 13 points make 12 steps, running from the top pole down to the bottom one.
  for (int i = 0; i <= 12; ++i) sphere.push_back({std::sin(i * M_PI / 12), std::cos(i * M_PI / 12), 0, 0});
  const std::vector<Vector> lamp = {{0, -4, 0, 0}, {1.2, -4, 0, 0}, {1.6, -3.2, 0, 0}, {1.6, 0.8, 0, 0}, {3.6, 2.4, 0, 0},
                                    {4, 3.2, 0, 0}, {3.6, 4, 0, 0},  {0.4, 4, 0, 0},    {0, 4, 0, 0}};
  const std::vector<Case> cases = {
      {"unit sphere about y", sphere, 16, 1, 1056, {0, 1, 0}, {0, 1, 0}, true},
      {"lamp about z, its profile running upwards", lamp, 24, 2, 1008, {0, 0, -4}, {0, 0, 1}, false},
      {"sphere about x", sphere, 6, 0, 396, {1, 0, 0}, {1, 0, 0}, true},
      {"sphere about z", sphere, 5, 2, 330, {0, 0, 1}, {0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    std::int32_t count = 0;
    GizmoVertex* vertices = nullptr;
    const std::int32_t steps = static_cast<std::int32_t>(c.profile.size()) - 1;
    // On success Lathe hands over an array that the caller frees with delete[], as at the end of
    // this loop.
    ASSERT_TRUE(D3D11Gizmo::Lathe(&count, &vertices, c.profile.data(), steps, c.segments, c.axis)) << c.what;
    EXPECT_EQ(count, c.vertices) << c.what;
    // The first corner of the first triangle is the first pole.
    const P pole = Of(vertices[0].position), normal = Of(vertices[0].normal);
    EXPECT_NEAR(pole.x, c.firstPole.x, 1e-6) << c.what;
    EXPECT_NEAR(pole.y, c.firstPole.y, 1e-6) << c.what;
    EXPECT_NEAR(pole.z, c.firstPole.z, 1e-6) << c.what;
    EXPECT_NEAR(Dot(normal, c.firstNormal), 1.0, 1e-6) << c.what;
    if (c.convex) {
      // On a sphere every triangle turns clockwise about the outward direction.
      for (std::int32_t t = 0; t < count; t += 3) {
        const P a = Of(vertices[t].position), b = Of(vertices[t + 1].position), d = Of(vertices[t + 2].position);
        const P centre = {(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, (a.z + b.z + d.z) / 3};
        // For corners (0, 0, 1), (0, 1, 1), (1, 0, 1) the edges are +y and +x, their cross product
        // is -z and the centre has z = 1, so the dot product is -1 and passes.
        const P n = Cross(Minus(b, a), Minus(d, a));
        // A triangle of almost no area has no dependable direction, so its sign would be noise.
        if (Dot(n, n) < 1e-12) continue;
        ASSERT_LT(Dot(n, centre), 0) << c.what << " triangle " << t / 3;
      }
    }
    delete[] vertices;
  }
  // Starting from 7 shows that a refused call resets the count. A single step leaves no room
  // between the poles: 2 * 1 - 2 = 0 triangles.
  std::int32_t count = 7;
  GizmoVertex* vertices = nullptr;
  EXPECT_FALSE(D3D11Gizmo::Lathe(&count, &vertices, sphere.data(), 1, 16, 1));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vertices, nullptr);
}

// The convex kinds wind like the lathe about their insides, and the camera looks along +z with
// its reels on top.
TEST(GizmoMeshes, HandBuiltKindsWindLikeTheLatheAndTheCameraFacesForward) {
  struct Case {
    std::int32_t kind;
    // A point within the body; the vector from it to a triangle's centre serves as the outward
    // direction, so shapes away from the origin can be tested too.
    P inside;
  };
  // Kinds 3 and 5 are left out; the camera, kind 3, is checked below by its extents and unit
  // normals instead.
  for (const Case& c : std::vector<Case>{{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {0.5, 0, 0}}, {4, {0, 0, 0}},
                                         {6, {0, 0, 0.15}}, {7, {0, 0, 0.5}}}) {
    Array<GizmoVertex> mesh;
    ASSERT_TRUE(D3D11Gizmo::MakeMesh(c.kind, mesh));
    for (std::int32_t t = 0; t < mesh.GetCount(); t += 3) {
      const P a = Of(mesh[t].position), b = Of(mesh[t + 1].position), d = Of(mesh[t + 2].position);
      const P centre = Minus({(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, (a.z + b.z + d.z) / 3}, c.inside);
      const P n = Cross(Minus(b, a), Minus(d, a));
      if (Dot(n, n) < 1e-12) continue;
      ASSERT_LT(Dot(n, centre), 0) << "kind " << c.kind << " triangle " << t / 3;
      // Normal and winding must agree: the stored normal points outwards where the cross product
      // points inwards. The first corner stands for its triangle.
      ASSERT_GT(Dot(Of(mesh[t].normal), centre), 0) << "kind " << c.kind << " triangle " << t / 3 << " normal";
    }
  }
  Array<GizmoVertex> camera;
  ASSERT_TRUE(D3D11Gizmo::MakeMesh(3, camera));
  ASSERT_EQ(camera.GetCount(), 456);
  // The limits start inverted, so the first vertex replaces both.
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
  for (std::int32_t i = 0; i < camera.GetCount(); ++i) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::fmin(low[k], camera[i].position[k]);
      high[k] = std::fmax(high[k], camera[i].position[k]);
    }
    const P n = Of(camera[i].normal);
    ASSERT_NEAR(Dot(n, n), 1.0, 1e-5) << "normal " << i;
  }
  EXPECT_NEAR(high[2], 6, 1e-5) << "the lens front";
  EXPECT_NEAR(low[2], -4, 1e-5) << "the body's back";
  EXPECT_NEAR(high[1], 6, 1e-5) << "the reels' tops";
  EXPECT_NEAR(low[1], -2, 1e-5) << "the body's bottom";
  Array<GizmoVertex> none;
  // Kinds end at 7, and a refused kind must leave the array empty.
  EXPECT_FALSE(D3D11Gizmo::MakeMesh(8, none));
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(Gizmos, DrawShowsTheObjectColourWhereTheCubeIs) {
  Matrix world;
  world.SetIdentity();
  world.m[0][0] = world.m[1][1] = world.m[2][2] = 0.25;
  // The back face lies past the far plane: only a front face that survives culling shows.
  world.m[2][3] = 0.9;
  // The raster state and constants are set before Draw, since the pixels depend on both.
  engine->GetContext()->RSSetState(engine->GetRasterState(D3D11Engine::RasterDefault));
  UploadConstants();
  D3D11Gizmo* cube = engine->GetGizmo(0);
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(cube->Draw(context, world, Color{0.8, 0.4, 0.2, 1}, false));
  const auto pixels = Read();
  const auto inside = At(pixels, 32, 32);
  EXPECT_NEAR(inside[0], 0.8, 1e-3) << "the face towards the eye in full colour";
  EXPECT_NEAR(inside[1], 0.4, 1e-3);
  EXPECT_NEAR(inside[3], 1.0, 1e-3);
  // Zero red here shows that the cube covers the middle and not the whole target.
  EXPECT_EQ(At(pixels, 4, 4)[0], 0.0f) << "outside the cube";
}

}  // namespace
}  // namespace QEL
