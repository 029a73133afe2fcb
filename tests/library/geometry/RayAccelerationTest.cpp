#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "MeshFixtures.h"
#include "library/geometry/BlockPool.h"
#include "library/geometry/KdPointTree.h"
#include "library/geometry/MeshAccelerator.h"
#include "library/renderer/EmbreeTriangleScene.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

TEST(KdPointTree, RadiusIsStrictAndCoincidentPointsAreAllFound) {
  KdPointTree one;
  one.Add({1, 2, 3, 1}, 7);
  ASSERT_TRUE(one.Build());
  KdQuery query;
  query.point = {1, 2, 3, 1};
  query.radiusSquared = 0.01;
  one.Query(query);
  ASSERT_EQ(query.results.GetCount(), 1);
  EXPECT_EQ(query.results[0]->index, 7);
  query.results.Resize(0);
  query.radiusSquared = 0.0;
  one.Query(query);
  EXPECT_EQ(query.results.GetCount(), 0);

  KdPointTree empty;
  EXPECT_TRUE(empty.Build());
  EXPECT_EQ(empty.GetRoot(), nullptr);
}

TEST(KdPointTree, QueriesMatchABruteForceSearch) {
  KdPointTree tree;
  std::vector<Vector> points;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1 << 24);
  };
  for (int i = 0; i < 500; ++i) {
    // Points on a coarse lattice, so that many lie exactly on splitting planes.
    Vector p{std::floor(next() * 8), std::floor(next() * 8), std::floor(next() * 8), 1};
    points.push_back(p);
    tree.Add(p, i);
  }
  tree.Add(points[3], 500);
  points.push_back(points[3]);
  ASSERT_TRUE(tree.Build());
  for (int q = 0; q < 200; ++q) {
    KdQuery query;
    query.point = q < 100 ? points[q] : Vector{next() * 8, next() * 8, next() * 8, 1};
    query.radiusSquared = (q % 4) * 1.0 + 0.5;
    tree.Query(query);
    int expected = 0;
    for (const Vector& p : points) {
      const double dx = p.x - query.point.x, dy = p.y - query.point.y, dz = p.z - query.point.z;
      expected += dx * dx + dy * dy + dz * dz < query.radiusSquared ? 1 : 0;
    }
    EXPECT_EQ(query.results.GetCount(), expected) << q;
  }
}

class RayCastTest : public ::testing::Test {
 protected:
  // One unit quad in the z = 0 plane and a triangle beside it.
  void SetUp() override {
    mesh.reset(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}},
                                  {{0, 1, 2, 3}, {4, 5, 6, 6}}));
    mesh->BuildAccelerator();
    ASSERT_NE(mesh->GetAccelerator(), nullptr);
    ASSERT_TRUE(mesh->GetAccelerator()->HasIntersector());
  }
  Mesh mesh;
  Matrix identity = Matrix::Identity();
};

TEST_F(RayCastTest, BothHalvesOfAQuadAnswerItsFace) {
  EXPECT_EQ(mesh->GetAccelerator()->GetTriangleCount(), 3);
  struct Case {
    Vector start, end;
    bool hit;
    int face;
    double distance;
  };
  const Case cases[] = {
      {{0.8, 0.2, 5, 1}, {0.8, 0.2, -5, 1}, true, 0, 5},     // first half, along an axis
      {{0.2, 0.8, 5, 1}, {0.2, 0.8, -5, 1}, true, 0, 5},     // second half
      {{2.2, 0.2, -2, 1}, {2.2, 0.2, 2, 1}, true, 1, 2},     // the triangle, from below
      {{0.5, 0.5, 5, 1}, {0.5, 0.5, 1, 1}, false, -1, 0},    // segment ends before the surface
      {{5, 5, 5, 1}, {5, 5, -5, 1}, false, -1, 0},           // beside the mesh
      {{-1, 0.5, 1, 1}, {2, 0.5, -2, 1}, true, 0, std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    double best = 1e14;
    std::int32_t face = -1;
    EXPECT_EQ(mesh->RayCast(identity, identity, c.start, c.end, &best, &face), c.hit) << c.start.x;
    EXPECT_EQ(face, c.face);
    if (c.hit) {
      EXPECT_NEAR(best, c.distance, 1e-5);
    }
  }
}

TEST_F(RayCastTest, AFartherHitAnswersTrueButKeepsTheOutputs) {
  double best = 1.0;
  std::int32_t face = 42;
  EXPECT_TRUE(mesh->RayCast(identity, identity, {0.5, 0.5, 5, 1}, {0.5, 0.5, -5, 1}, &best, &face));
  EXPECT_EQ(best, 1.0);
  EXPECT_EQ(face, 42);
}

// The segment is limited in mesh space: a node scaled by 10 must neither accept hits past
// the end of the segment nor miss hits before it.
TEST_F(RayCastTest, ScaledNodesLimitTheSegmentToItsOwnLength) {
  Matrix toWorld = Matrix::Identity();
  Matrix toLocal = Matrix::Identity();
  for (int i = 0; i < 3; ++i) {
    toWorld.m[i][i] = 10;
    toLocal.m[i][i] = 0.1;
  }
  double best = 1e14;
  std::int32_t face = -1;
  EXPECT_FALSE(mesh->RayCast(toWorld, toLocal, {5, 5, 50, 1}, {5, 5, 2, 1}, &best, &face));
  EXPECT_TRUE(mesh->RayCast(toWorld, toLocal, {5, 5, 50, 1}, {5, 5, -2, 1}, &best, &face));
  EXPECT_NEAR(best, 50.0, 1e-4);
  EXPECT_EQ(face, 0);
  toWorld.m[0][0] = toWorld.m[1][1] = toWorld.m[2][2] = 0.1;
  toLocal.m[0][0] = toLocal.m[1][1] = toLocal.m[2][2] = 10;
  best = 1e14;
  EXPECT_TRUE(mesh->RayCast(toWorld, toLocal, {0.05, 0.05, 0.5, 1}, {0.05, 0.05, -0.1, 1}, &best, &face));
  EXPECT_NEAR(best, 0.5, 1e-5);
}

// A mesh of quads only maps hits to faces without the triangle table; every face of the
// cube is found from outside through both of its halves.
TEST(MeshAccelerator, EveryCubeFaceIsFoundThroughBothHalves) {
  Mesh cube(MeshFixtures::Cube());
  cube->BuildAccelerator();
  ASSERT_NE(cube->GetAccelerator(), nullptr);
  const Matrix identity = Matrix::Identity();
  for (int f = 0; f < 6; ++f) {
    const Vector n = cube->GetFaceNormal(f);
    for (double offset : {-0.3, 0.3}) {
      // Lines along the normal, shifted from the centre along a diagonal of the face, so
      // that each half of the face is hit once.
      const CornerQuad& q = cube->GetChannel(0)->corners[f];
      const Vector& a = cube->GetChannel(0)->values[q[0]];
      const Vector& c = cube->GetChannel(0)->values[q[2]];
      const Vector on{0.5 + offset * (c.x - a.x) * 0.9, 0.5 + offset * (c.y - a.y) * 0.9,
                      0.5 + offset * (c.z - a.z) * 0.9, 1};
      const Vector start{on.x + 3 * n.x, on.y + 3 * n.y, on.z + 3 * n.z, 1};
      double best = 1e14;
      std::int32_t face = -1;
      EXPECT_TRUE(cube->RayCast(identity, identity, start, on, &best, &face));
      EXPECT_EQ(face, f) << offset;
      EXPECT_NEAR(best, 2.5, 1e-5);
    }
  }
}

// The intersector answers in single precision and takes another code path on each
// instruction set; the hit must not follow it. Rays start as far out as the orthographic
// views start theirs, against a millimetre-sized tilted quad, and are run on every
// instruction set this processor offers.
TEST(MeshAccelerator, HitsAreExactToDoublePrecisionOnEveryInstructionSet) {
  struct Isa {
    const char* config;
    bool available;
  };
  __builtin_cpu_init();
  const Isa isas[] = {{"", true},
                      {"isa=sse4.2", __builtin_cpu_supports("sse4.2") != 0},
                      {"isa=avx", __builtin_cpu_supports("avx") != 0},
                      {"isa=avx2", __builtin_cpu_supports("avx2") != 0}};
  // z = 0.0123 + 0.25 x over a 1 mm square near (0.5, 0.5).
  auto height = [](double x) { return 0.0123 + 0.25 * x; };
  const double x0 = 0.5, x1 = 0.501, y0 = 0.5, y1 = 0.501;
  const Matrix identity = Matrix::Identity();
  for (const Isa& isa : isas) {
    if (!isa.available) continue;
    ReleaseEmbreeDevice();
    SetEmbreeDeviceConfig(isa.config);
    Mesh quad(MeshFixtures::Make(
        {{x0, y0, height(x0)}, {x1, y0, height(x1)}, {x1, y1, height(x1)}, {x0, y1, height(x0)}}, {{0, 1, 2, 3}}));
    quad->BuildAccelerator();
    ASSERT_NE(quad->GetAccelerator(), nullptr) << isa.config;
    ASSERT_TRUE(quad->GetAccelerator()->HasIntersector()) << isa.config;
    for (const double x : {0.5001, 0.50037, 0.5009}) {
      const double y = 0.5004;
      double best = 1e14;
      std::int32_t face = -1;
      ASSERT_TRUE(quad->RayCast(identity, identity, {x, y, 10000, 1}, {x, y, -10000, 1}, &best, &face))
          << isa.config << " " << x;
      EXPECT_EQ(face, 0);
      EXPECT_NEAR(best, 10000 - height(x), 1e-9) << isa.config << " " << x;
    }
  }
  ReleaseEmbreeDevice();
  SetEmbreeDeviceConfig("");
}

TEST(MeshAccelerator, AMeshWithoutFacesNeverHits) {
  Mesh empty(MeshFixtures::Make({{0, 0, 0}}, {}));
  empty->BuildAccelerator();
  ASSERT_NE(empty->GetAccelerator(), nullptr);
  EXPECT_FALSE(empty->GetAccelerator()->HasIntersector());
  double best = 1e14;
  std::int32_t face = -1;
  const Matrix identity = Matrix::Identity();
  EXPECT_FALSE(empty->RayCast(identity, identity, {0, 0, 1, 1}, {0, 0, -1, 1}, &best, &face));
  empty->ReleaseAccelerator();
  EXPECT_EQ(empty->GetAccelerator(), nullptr);
  EXPECT_FALSE(empty->RayCast(identity, identity, {0, 0, 1, 1}, {0, 0, -1, 1}, &best, &face));
}

TEST(AccelRay, ZeroComponentsGetFiniteInverses) {
  AccelRay ray;
  ray.origin = {1, 2, 3, 1};
  ray.direction = {0, 0, -2, 0};
  AccelRay::Prepare(ray);
  EXPECT_NEAR(ray.direction.z, -1.0, 1e-15);
  EXPECT_GT(ray.direction.x, 0.0);
  EXPECT_NEAR(ray.inverseDirection[0], 2e10, 1e3);
  EXPECT_EQ(ray.sign[0], 0);
  EXPECT_EQ(ray.sign[2], 1);
  EXPECT_EQ(ray.originXYZ[1], 2.0);
}

TEST(BlockPool, BlocksAreAlignedZeroedAndReusedLastReleasedFirst) {
  BlockPool pool;
  ASSERT_TRUE(pool.Reserve());
  BlockAllocator allocator(&pool);
  std::uint8_t* first = static_cast<std::uint8_t*>(allocator.AllocChunk());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
  std::int32_t offset = 0;
  std::memcpy(&offset, first - 4, 4);
  EXPECT_GE(offset, 5);
  EXPECT_LE(offset, 68);
  EXPECT_EQ(first[BlockPool::kBlockSize - 1], 0);
  // 32 chunks of 64 KiB fill one block; the 33rd starts a second.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(allocator.AllocChunk(), first + i * BlockAllocator::kChunkSize);
  std::uint8_t* second = static_cast<std::uint8_t*>(allocator.AllocChunk());
  EXPECT_EQ(allocator.GetBlockCount(), 2);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 64, 0u);
  allocator.Release();
  EXPECT_EQ(pool.GetFreeCount(), 2);
  EXPECT_EQ(pool.AllocBlock(), second);
  EXPECT_EQ(pool.AllocBlock(), first);
  pool.ReleaseBlock(first);
  pool.ReleaseBlock(second);
  pool.FreeAll();
  EXPECT_EQ(pool.GetFreeCount(), 0);
  std::uint8_t* fresh = pool.AllocBlock();
  ASSERT_NE(fresh, nullptr);
  pool.ReleaseBlock(fresh);
}

}  // namespace
}  // namespace QEL
