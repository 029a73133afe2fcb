/*
 * Runs contours through TriangulateContours and checks the counts, index ranges and winding that
 * come back. A helper flattens nested contour lists into the counts and the single run of points
 * the function takes. The vertex and triangle arrays in the result belong to the caller, so each
 * test deletes them.
 */
#include "library/geometry/Triangulate.h"

#include <gtest/gtest.h>

#include <vector>

namespace QEL {
namespace {

struct Outcome {
  int triangles;
  TessResult result;
};

// For a square with a hole this passes the counts {4, 4} and eight points; a contour's start
// follows only from the counts before it.
Outcome Triangulate(TessContext& context, const std::vector<std::vector<Vector>>& contours) {
  std::vector<std::int32_t> counts;
  std::vector<Vector> points;
  for (const auto& c : contours) {
    counts.push_back(static_cast<std::int32_t>(c.size()));
    points.insert(points.end(), c.begin(), c.end());
  }
  Outcome out{0, {}};
  out.triangles = TriangulateContours(context, static_cast<std::int32_t>(counts.size()), counts.data(), points.data(),
                                      out.result);
  return out;
}

// Gives twice the area in the xy plane, positive for counter-clockwise corners: (0,0), (4,0),
// (4,4) yields 4 * 4 - 4 * 0 = 16.
double SignedArea(const Vector* v, const std::int32_t* t) {
  return (v[t[1]].x - v[t[0]].x) * (v[t[2]].y - v[t[0]].y) - (v[t[2]].x - v[t[0]].x) * (v[t[1]].y - v[t[0]].y);
}

TEST(TriangulateContours, OutlinesHolesAndFailures) {
  const std::vector<Vector> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  const std::vector<Vector> hole = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
  const std::vector<Vector> pair = {{10, 10, 0}, {11, 10, 0}};
  const std::vector<Vector> figureEight = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}};
  struct Case {
    const char* name;
    std::vector<std::vector<Vector>> contours;
    int triangles;
    int vertices;
  };
  // One hole needs 8 + 2 * 1 - 2 = 8 triangles. The two-point contour adds neither triangles nor
  // vertices, even when it comes first.
  const Case cases[] = {
      {"square", {square}, 2, 4},
      {"square with a hole", {square, hole}, 8, 8},
      {"two points beside a square", {pair, square}, 2, 4},
      {"figure eight", {figureEight}, 0, 0},
      {"nothing of three points", {pair}, 0, 0},
  };
  // The context is shared by the cases, so nothing left in it by one may show in the next.
  TessContext context;
  for (const Case& c : cases) {
    Outcome out = Triangulate(context, c.contours);
    EXPECT_EQ(out.triangles, c.triangles) << c.name;
    EXPECT_EQ(out.result.triangleCount, c.triangles) << c.name;
    EXPECT_EQ(out.result.vertexCount, c.vertices) << c.name;
    for (int t = 0; t < out.result.triangleCount; ++t) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(out.result.triangles[t][k], 0);
        EXPECT_LT(out.result.triangles[t][k], out.result.vertexCount);
      }
    }
    delete[] out.result.vertices;
    delete[] out.result.triangles;
  }
}

// Every triangle comes back with its first and third corners exchanged against the order
// the tessellator emitted them in.
TEST(TriangulateContours, TrianglesAreReversedAgainstTheEmittedOrder) {
  TessContext context;
  Outcome out = Triangulate(context, {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {-1, 2, 0}}});
  ASSERT_EQ(out.triangles, 3);
  ASSERT_EQ(context.indices.GetCount(), 9);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(out.result.triangles[t][0], context.indices[3 * t + 2]);
    EXPECT_EQ(out.result.triangles[t][1], context.indices[3 * t + 1]);
    EXPECT_EQ(out.result.triangles[t][2], context.indices[3 * t]);
  }
  // Only agreement is asked for, not a particular sign; a triangle without area would fail too.
  const double first = SignedArea(out.result.vertices, out.result.triangles[0]);
  for (int t = 1; t < 3; ++t) EXPECT_GT(SignedArea(out.result.vertices, out.result.triangles[t]) * first, 0.0);
  delete[] out.result.vertices;
  delete[] out.result.triangles;
}

}  // namespace
}  // namespace QEL
