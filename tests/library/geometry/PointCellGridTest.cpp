/*
 * Checks a point grid's radius search, and the mesh weld, against slower reference answers
 * computed here. The grid is queried for every point of a deliberately difficult set and compared
 * with a scan of all pairs. The weld is compared with a map from old to new vertex numbers, built
 * by a greedy pass over tree queries. The random generator keeps its state in one shared variable,
 * which the point builder resets so that its output depends on the radius alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "MeshFixtures.h"
#include "library/geometry/KdPointTree.h"
#include "library/geometry/PointCellGrid.h"
#include "library/geometry/VectorOps.h"

namespace QEL {
namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

std::uint32_t state = 1;
double Random() {
  // The unsigned product wraps modulo 2^32. Dropping the low 8 bits leaves 24, so dividing by 2^24
  // gives a value from 0 up to but not including 1.
  state = state * 1664525u + 1013904223u;
  return static_cast<double>(state >> 8) / (1 << 24);
}

// Clusters of near points, exact repeats, points spaced exactly one radius apart along the
// axes (so on cell faces and at the tolerance itself), a far stray and non-finite points.
std::vector<Vector> AwkwardPoints(double radius) {
  state = 3;
  std::vector<Vector> points;
  for (int c = 0; c < 60; ++c) {
    const Vector centre{Random() * 10 - 5, Random() * 10 - 5, Random() * 10 - 5, 1};
    for (int k = 0; k < 8; ++k) {
      // Each coordinate lies within 1.5 radii of the centre, so a cluster holds pairs on both
      // sides of the limit.
      points.push_back({centre.x + (Random() - 0.5) * 3 * radius, centre.y + (Random() - 0.5) * 3 * radius,
                        centre.z + (Random() - 0.5) * 3 * radius, 1});
    }
    points.push_back(centre);
    points.push_back(centre);
  }
  for (int k = -6; k <= 6; ++k) {
    points.push_back({k * radius, 0, 0, 1});
    // Neighbours on this diagonal are about 0.707 radius apart and so within reach, while every
    // second one is about 1.414 away and out of reach. At k = 0 both lines add the origin, giving
    // one more exact repeat.
    points.push_back({0, k * radius * 0.5, k * radius * 0.5, 1});
  }
  points.push_back({1e6, -1e6, 3, 1});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  points.push_back({nan, 0, 0, 1});
  points.push_back({inf, 0, 0, 1});
  points.push_back({inf, 0, 0, 1});
  return points;
}

std::vector<std::int32_t> BruteForce(const std::vector<Vector>& points, std::int32_t i, double radius) {
  std::vector<std::int32_t> near;
  for (std::int32_t j = 0; j < static_cast<std::int32_t>(points.size()); ++j) {
    // Squaring makes a negative radius act like its magnitude. A NaN distance fails the
    // comparison, so such a pair is never near, while an exact repeat under another index is.
    if (j != i && VectorOps::DistanceSquared(points[i], points[j]) < radius * radius) near.push_back(j);
  }
  return near;
}

TEST(PointCellGrid, FindsExactlyThePointsStrictlyWithinTheRadius) {
  for (double radius : {1e-3, 0.05, 0.4, 3.0, -0.05}) {
    const std::vector<Vector> points = AwkwardPoints(std::fabs(radius));
    const auto n = static_cast<std::int32_t>(points.size());
    PointCellGrid grid;
    ASSERT_TRUE(grid.Build(points.data(), n, radius)) << radius;
    MeshArray<std::int32_t> results;
    int withNeighbours = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      grid.Query(i, results);
      std::vector<std::int32_t> found(results.GetItems(), results.GetItems() + results.GetCount());
      // The scan lists indices in ascending order, so sorting makes the comparison independent of
      // the order in which the grid reports them.
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, BruteForce(points, i, radius)) << radius << " point " << i;
      withNeighbours += found.empty() ? 0 : 1;
    }
    // Guards against passing on empty results: the repeated centres alone give 120 points a
    // neighbour at distance zero.
    EXPECT_GT(withNeighbours, 100) << radius;
  }
}

TEST(PointCellGrid, RefusesRadiiItCannotServe) {
  const std::vector<Vector> points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1e6, 0, 0, 1}};
  const double inf = std::numeric_limits<double>::infinity();
  // The square of 1e-200 underflows to zero and that of 1e300 overflows to infinity. At 1e-9 the
  // far point lies 1e15 radii from the origin.
  for (double radius : {0.0, std::numeric_limits<double>::quiet_NaN(), inf, 1e-200, 1e-9, 1e300}) {
    PointCellGrid grid;
    EXPECT_FALSE(grid.Build(points.data(), 3, radius)) << radius;
  }
  PointCellGrid empty;
  EXPECT_TRUE(empty.Build(nullptr, 0, 1.0));
}

// The weld taken the way it always was: points in order, each still standing candidate
// takes every other standing candidate strictly within the tolerance, found by the tree.
std::vector<std::int32_t> TreeWeldMap(const CustomDataSurfacePoly& mesh, double tolerance) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  const std::int32_t n = positions->values.GetCount();
  KdPointTree tree;
  tree.Reserve(n);
  for (std::int32_t i = 0; i < n; ++i) tree.Add(positions->values[i], i);
  tree.Build();
  std::vector<std::int32_t> map(n, -1);
  std::vector<bool> taken(n, false);
  std::int32_t next = 0;
  KdQuery query;
  query.radiusSquared = tolerance * tolerance;
  // With tolerance 1 and points at 0, 0.8 and 1.6 on a line, the first takes the second, and the
  // third stands because it is 1.6 from the first, giving the map 0, 0, 1. A standing point needs
  // no taken mark: any later point near enough to find it was already taken by it.
  for (std::int32_t i = 0; i < n; ++i) {
    if (taken[i]) continue;
    map[i] = next++;
    query.point = positions->values[i];
    query.results.Resize(0);
    tree.Query(query);
    for (std::int32_t r = 0; r < query.results.GetCount(); ++r) {
      const std::int32_t j = query.results[r]->index;
      if (j == i || taken[j]) continue;
      taken[j] = true;
      map[j] = map[i];
    }
  }
  return map;
}

TEST(PointCellGrid, WeldGivesTheTreeWeldOnANoisySphere) {
  struct Case {
    double noise;
    double tolerance;
  };
  // Seams that weld exactly, noise at the size of the tolerance (chains that must not
  // merge through), and a tolerance that swallows whole patches.
  for (const Case& c : {Case{0.0, 1e-10}, Case{2e-3, 1e-3}, Case{2e-3, 3e-2}, Case{0.0, 1e-13}}) {
    Mesh mesh(MeshFixtures::NoisySphere(24, c.noise));
    const std::vector<std::int32_t> map = TreeWeldMap(*mesh, c.tolerance);
    const SurfaceChannel* positions = mesh->GetChannel(0);
    // The weld changes the channel in place, so the old positions and corners are copied first.
    std::vector<Vector> before(positions->values.GetItems(), positions->values.GetItems() + positions->values.GetCount());
    std::vector<CornerQuad> quads(positions->corners.GetItems(),
                                  positions->corners.GetItems() + positions->corners.GetCount());
    mesh->WeldVertices(c.tolerance, true);
    // New numbers run from 0 without gaps, so the largest plus one is the count of standing
    // points.
    const std::int32_t kept = *std::max_element(map.begin(), map.end()) + 1;
    ASSERT_EQ(positions->values.GetCount(), kept) << c.tolerance;
    EXPECT_LT(kept, static_cast<std::int32_t>(before.size()));
    // The first point of each welded set is the one that stands.
    std::vector<bool> seen(kept, false);
    // A standing point only takes points of higher index, so the first old index seen for each new
    // number is the one that stood. Its coordinates must match exactly, which an averaged position
    // would fail.
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (seen[map[i]]) continue;
      seen[map[i]] = true;
      const Vector& p = positions->values[map[i]];
      EXPECT_TRUE(p.x == before[i].x && p.y == before[i].y && p.z == before[i].z) << c.tolerance << " point " << i;
    }
    for (std::size_t f = 0; f < quads.size(); ++f) {
      const CornerQuad& q = positions->corners[static_cast<std::int32_t>(f)];
      const CornerQuad expected{{map[quads[f][0]], map[quads[f][1]], map[quads[f][2]], map[quads[f][3]]}};
      // A quad that lost a corner to the weld is re-cut by the degenerate-quad pass.
      const bool whole = std::set<std::int32_t>(expected.c, expected.c + 4).size() == 4;
      // Corners mapped to 5, 5, 6, 7 form a set of three, so that face is not compared.
      if (whole) {
        EXPECT_TRUE(std::equal(q.c, q.c + 4, expected.c)) << c.tolerance << " face " << f;
      }
    }
  }
}

}  // namespace
}  // namespace QEL
