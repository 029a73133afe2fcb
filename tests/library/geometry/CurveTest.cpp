/*
 * Checks curve fragments from their control points through evaluation and sampling to their stored
 * form. Fragment() fills in the points and derives the spans; Prepare() then gets a fragment ready
 * for GetPointAt() and GetTangentAt(), while Tessellate() fills the sample list with positions,
 * tangents, normals and parameters. Expected values are small cases worked out by hand, or come
 * from two slow, direct calculations in this file: EveryBasisPoint() for B-splines and
 * NearestBendNormals() for normals. The last test takes a CustomDataCurve with its fragments
 * through writing, reading, cloning and editing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "library/core/MemoryStream.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/VectorOps.h"

namespace QEL {
namespace {

// Builds a fragment whose points have w = 1 whatever the caller gave. RebuildSpans() comes last
// because spans depend on the number of points and on closed: three open points make two spans.
// Code that changes either afterwards must rebuild them again.
std::unique_ptr<CurveFragment> Fragment(const std::vector<Vector>& positions, std::int32_t kind, bool closed = false) {
  auto fragment = std::make_unique<CurveFragment>();
  for (const Vector& p : positions) {
    CurveControlPoint point;
    point.position = {p.x, p.y, p.z, 1};
    fragment->points.Add(point);
  }
  fragment->interpolation = kind;
  fragment->closed = closed;
  fragment->RebuildSpans();
  return fragment;
}

// Compares x, y and z but not w. With a tolerance of 0 it demands equal results, not merely close
// ones.
void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

CurveNodeSettings Method(std::int32_t method, std::int32_t count = 8) {
  CurveNodeSettings node;
  node.subdivision = method;
  node.count = count;
  return node;
}

TEST(CurveFragment, SpansAndReversal) {
  auto one = Fragment({{1, 1, 1}}, CurveFragment::Linear);
  EXPECT_EQ(one->spans.GetCount(), 0);
  one->Prepare({});
  // A lone open point has no span, so the fragment does not become prepared and evaluation gives
  // the origin instead of the point (1, 1, 1).
  EXPECT_FALSE(one->IsPrepared());
  ExpectNear(one->GetPointAt(0.5), {0, 0, 0});
  one->closed = true;
  one->RebuildSpans();
  // Closing the curve gives the same point one span, leading back to itself.
  EXPECT_EQ(one->spans.GetCount(), 1);

  auto line = Fragment({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, CurveFragment::Linear);
  EXPECT_EQ(line->spans.GetCount(), 2);
  // The flag and the tangent mark the first point, which shows that Reverse() moves a point's data
  // along with its position. The second Reverse() must bring both back to where they were.
  line->points[0].flags = 4;
  line->points[0].outTangent = {0.5, 0, 0, 1};
  line->Reverse();
  EXPECT_EQ(line->points[2].flags, 4);
  EXPECT_EQ(line->points[0].position.y, 2.0);
  line->Reverse();
  EXPECT_EQ(line->points[0].flags, 4);
  EXPECT_EQ(line->points[0].outTangent.x, 0.5);
  line->Prepare({});
  ExpectNear(line->GetPointAt(1.0), {1, 2, 0});
  // The parameter is shared equally among spans, not by length. With two spans 0.25 is the middle
  // of the first, x = 0.5; by length along the total of 3 it would be x = 0.75.
  ExpectNear(line->GetPointAt(0.25), {0.5, 0, 0});
  ExpectNear(line->GetTangentAt(1.0), {0, 1, 0}, 1e-6);
}

TEST(CurveFragment, EvaluationKinds) {
  auto bezier = Fragment({{0, 0, 0}, {2, 4, 0}}, CurveFragment::Bezier);
  for (double t : {0.0, 0.3, 0.5, 1.0}) {
    // Without tangents set, a Bezier span is a straight line whose speed falls to zero at both
    // ends, following 3t^2 - 2t^3. At t = 0.3 that is 0.27 - 0.054 = 0.216, so x = 0.432.
    const double h = 3 * t * t - 2 * t * t * t;
    ExpectNear(bezier->EvaluateSpan(CurveFragment::Bezier, 0, t), {2 * h, 4 * h, 0});
  }
  // With tension 1, the corner rule makes each span a straight line at constant speed.
  auto corner = Fragment({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, CurveFragment::Bezier);
  corner->UpdateTangents(1.0, false, true, true, -1);
  // Constant speed puts t = 0.25 at a quarter of the span's length of 4. The eased motion of the
  // previous case would give 0.625.
  ExpectNear(corner->EvaluateSpan(CurveFragment::Bezier, 0, 0.25), {1, 0, 0});
  EXPECT_EQ(corner->points[1].inTangent.w, 1.0);
  // The smooth kind passes through its points.
  auto smooth = Fragment({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 1}}, CurveFragment::Smooth);
  smooth->Prepare({});
  for (int i = 0; i < 3; ++i) {
    ExpectNear(smooth->EvaluateSpan(CurveFragment::Smooth, i, 0.0), smooth->points[i].position);
    ExpectNear(smooth->EvaluateSpan(CurveFragment::Smooth, i, 1.0), smooth->points[i + 1].position);
  }
  // The first point of an open curve has nothing before it, so its automatic tangent is zero on
  // the incoming side alone.
  EXPECT_EQ(smooth->points[0].autoInTangent.x, 0.0);
  EXPECT_NE(smooth->points[0].autoOutTangent.x, 0.0);
}

TEST(CurveFragment, OpenCubicBSplineKnotsAndEnds) {
  auto spline = Fragment({{0, 0, 0}, {1, 3, 0}, {3, 3, 0}, {4, 0, 2}}, CurveFragment::BSpline);
  spline->degree = 3;
  spline->Prepare({});
  ASSERT_TRUE(spline->IsPrepared());
  const std::vector<double> knots(spline->GetKnots(), spline->GetKnots() + spline->GetKnotCount());
  // Four points of degree 3 need 4 + 3 + 1 = 8 knots. The end values are repeated degree + 1
  // times, which makes the curve start and end exactly on its outer control points.
  EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 0, 3, 3, 3, 3}));
  ExpectNear(spline->GetPointAt(0.0), {0, 0, 0});
  ExpectNear(spline->GetPointAt(1.0), {4, 0, 2}, 1e-9);
  // Degree 1 follows the control polygon; a degree below 1 is not evaluated.
  auto linear = Fragment({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, CurveFragment::BSpline);
  linear->Prepare({});
  // Two spans again share the parameter equally, so 0.75 is the middle of the second one.
  ExpectNear(linear->GetPointAt(0.75), {2, 1, 0});
  linear->degree = 0;
  linear->Prepare({});
  EXPECT_FALSE(linear->IsPrepared());
  auto closed = Fragment({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, CurveFragment::BSpline, true);
  closed->degree = 2;
  closed->Prepare({});
  ASSERT_TRUE(closed->IsPrepared());
  // A closed curve uses its first degree points a second time to join up. That makes 4 + 2 = 6
  // control points, and 6 + 2 + 1 = 9 knots.
  EXPECT_EQ(closed->GetKnotCount(), 4 + 2 * 2 + 1);
  ExpectNear(closed->GetPointAt(0.0), closed->GetPointAt(1.0), 1e-9);
}

// The rational B-spline point with every basis function of the knot vector evaluated.
Vector EveryBasisPoint(const CurveFragment& f, std::int32_t span, double t) {
  // n is the number of points, p the degree, m the control points in use with the p repeated ones
  // of a closed curve, and s the number of spans. These must agree with how the fragment lays out
  // its knots.
  const int n = f.points.GetCount(), p = f.degree, m = f.closed ? n + p : n, s = f.closed ? n : n - 1;
  const double* knots = f.GetKnots();
  const double low = f.closed ? p : 0.0, high = f.closed ? n + p : n - 1.0;
  // Maps the span and t to a knot value. In the open curve of four points and degree 3, span 1 at
  // t = 0.5 gives 1.5 / 3 * 3 = 1.5.
  double u = low + (span + t) / s * (high - low);
  // The knot intervals below exclude their upper end. At exactly high no function of an open curve
  // would be nonzero, and the weight sum would be 0.
  if (u > high - 1e-14) u = high - 1e-14;
  std::vector<double> N(m + p, 0.0);
  // Degree 0: a function is 1 on the interval that holds u and 0 elsewhere.
  for (int k = 0; k < m + p; ++k) N[k] = knots[k] <= u && u < knots[k + 1] ? 1.0 : 0.0;
  for (int d = 1; d <= p; ++d) {
    // Raises the degree by one in place. Going upward is required, since N[k] needs N[k + 1] as it
    // was for the lower degree.
    for (int k = 0; k + d < m + p; ++k) {
      double value = 0.0;
      // Skipping zero terms avoids 0 / 0 where knots repeat and the interval has no width.
      if (N[k] != 0.0) value += (u - knots[k]) / (knots[k + d] - knots[k]) * N[k];
      if (N[k + 1] != 0.0) value += (knots[k + d + 1] - u) / (knots[k + d + 1] - knots[k + 1]) * N[k + 1];
      N[k] = value;
    }
  }
  // With weights the functions no longer add up to 1, so the points are divided by the weighted
  // sum.
  double sum = 0.0;
  for (int k = 0; k < m; ++k) sum += f.points[k % n].weight * N[k];
  Vector r{0, 0, 0, 1};
  for (int k = 0; k < m; ++k) {
    r = VectorOps::Add(r, VectorOps::Scale(f.points[k % n].position, f.points[k % n].weight * N[k] / sum));
  }
  r.w = 1.0;
  return r;
}

TEST(CurveFragment, BSplinePointsDependOnlyOnTheirOwnKnotInterval) {
  std::vector<Vector> positions;
  // Irregular positions in three dimensions, so that taking a wrong neighbour shows in the result.
  // Thirty points are plenty for each degree tried.
  for (int i = 0; i < 30; ++i) positions.push_back({std::cos(i * 0.7) * i, std::sin(i * 1.3), 0.1 * i * i});
  for (bool closed : {false, true}) {
    for (int degree = 1; degree <= CurveFragment::kMaximumDegree; ++degree) {
      auto spline = Fragment(positions, CurveFragment::BSpline, closed);
      spline->degree = degree;
      // Weights run from 0.5 to 2.0 in a cycle of seven, so a calculation that left them out would
      // not match.
      for (int i = 0; i < 30; ++i) spline->points[i].weight = 0.5 + (i % 7) * 0.25;
      spline->Prepare({});
      ASSERT_TRUE(spline->IsPrepared()) << closed << " " << degree;
      for (int span = 0; span < spline->GetSpanCount(); ++span) {
        for (double t : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
          // The tolerance is 0: leaving out functions that are zero may not change even the last
          // bit. Changing the order of additions in either calculation can break this without
          // being wrong.
          ExpectNear(spline->EvaluateSpan(CurveFragment::BSpline, span, t), EveryBasisPoint(*spline, span, t), 0.0);
        }
      }
    }
  }
}

TEST(CurveTessellation, SampleCountsByMethod) {
  struct Case {
    // With a fixed count, a span gives its start plus count samples inside it, and one sample ends
    // the curve: 3 * (8 + 1) + 1 = 28. The closed square has four spans, 4 * (2 + 1) + 1 = 13, its
    // last sample repeating the first. With a threshold of 0.3, a span of length 1 gets floor(1 /
    // 0.3) = 3 samples between its ends. An unknown method leaves the list empty.
    const char* name;
    int points;
    bool closed;
    int method;
    int count;
    double length;
    int samples;
  };
  const Case cases[] = {
      {"control points", 3, false, 0, 8, 0.1, 3},
      {"fixed count", 4, false, 1, 8, 0.1, 28},
      {"fixed count closed", 4, true, 1, 2, 0.1, 13},
      {"by arc length", 4, false, 2, 3, 0.1, 13},
      {"by length, long threshold", 4, false, 4, 8, 100.0, 4},
      {"by length, short threshold", 2, false, 4, 8, 0.3, 1 + 3 + 1},
      {"unknown method", 4, false, 9, 8, 0.1, 0},
  };
  const std::vector<Vector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    auto fragment = Fragment(std::vector<Vector>(square.begin(), square.begin() + c.points), CurveFragment::Linear,
                             c.closed);
    CurveNodeSettings node = Method(c.method, c.count);
    node.length = c.length;
    fragment->Tessellate(node);
    EXPECT_EQ(fragment->samples.GetCount(), c.samples) << c.name;
  }
}

TEST(CurveTessellation, TangentsNormalsParametersAndClosure) {
  auto open = Fragment({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, CurveFragment::Linear);
  open->Tessellate(Method(0));
  ASSERT_EQ(open->samples.GetCount(), 3);
  ExpectNear(open->samples[1].position, {1, 0, 0});
  ExpectNear(open->samples[1].tangent, {1, 0, 0});
  // A straight line has no bend to define a normal, so the normal stays zero.
  ExpectNear(open->samples[1].normal, {0, 0, 0});
  EXPECT_DOUBLE_EQ(open->samples[1].parameter, 0.5);
  EXPECT_DOUBLE_EQ(open->samples[2].parameter, 1.0);

  auto ring = Fragment({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, CurveFragment::Linear, true);
  ring->Tessellate(Method(1, 1));
  const int n = ring->samples.GetCount();
  // Four spans of two samples plus the closing one.
  ASSERT_EQ(n, 9);
  ExpectNear(ring->samples[n - 1].position, ring->samples[0].position);
  ExpectNear(ring->samples[n - 1].tangent, ring->samples[0].tangent);
  // The ring lies in the xy plane, so its normals point along z. The sign depends on the direction
  // of travel and is left open.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(std::fabs(ring->samples[i].normal.z), 1.0, 1e-9) << i;
  ExpectNear(ring->GetAverageNormal(Matrix::Identity()), ring->samples[2].normal);

  auto cut = Fragment({{0, 0, 0}, {4, 0, 0}}, CurveFragment::Linear);
  CurveNodeSettings region = Method(1, 3);
  // The full span would have samples at 0, 0.25, 0.5, 0.75 and 1. Of these only 0.5 lies between
  // 0.3 and 0.6, and new samples are made at the two limits: x = 0.3 * 4 = 1.2 and 0.6 * 4 = 2.4.
  region.visibleStart = 0.3;
  region.visibleEnd = 0.6;
  cut->Tessellate(region);
  ASSERT_EQ(cut->samples.GetCount(), 3);
  EXPECT_DOUBLE_EQ(cut->samples[0].parameter, 0.3);
  ExpectNear(cut->samples[0].position, {1.2, 0, 0});
  ExpectNear(cut->samples[1].position, {2, 0, 0});
  EXPECT_DOUBLE_EQ(cut->samples[2].parameter, 0.6);
  ExpectNear(cut->samples[2].position, {2.4, 0, 0});
  // The start now lies beyond the end of 0.6. Nothing is visible, and the samples of the previous
  // call must be gone too.
  region.visibleStart = 1.0;
  cut->Tessellate(region);
  EXPECT_EQ(cut->samples.GetCount(), 0);
}

TEST(CurveTessellation, AdaptiveAngleSplitsOnlyWhereTheCurveBends) {
  auto straight = Fragment({{0, 0, 0}, {4, 0, 0}}, CurveFragment::Linear);
  straight->Tessellate(Method(3));
  // Even a straight span gets a sample between its ends, giving 3.
  EXPECT_EQ(straight->samples.GetCount(), 3);
  auto bent = Fragment({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, CurveFragment::Smooth);
  bent->Tessellate(Method(3));
  // Two spans split as little as the straight one would have 5 samples, so more than 5 shows that
  // the bend was noticed. The upper limit allows 256 per span and the closing sample.
  EXPECT_GT(bent->samples.GetCount(), 2 * 1 + 3);
  EXPECT_LE(bent->samples.GetCount(), 2 * 256 + 1);
}

// The normal of sample j is decided by the nearest samples either side whose tangents
// bend away from its own. Computed after the visible region was cut, which renormalises
// the first sample, so it agrees to rounding.
std::vector<Vector> NearestBendNormals(const CurveFragment& fragment) {
  // Direct version of the rule above, with a full search for each sample. e is the last index; on
  // a closed curve that sample repeats the first, so neighbours are counted modulo e.
  const CurvePointArray& s = fragment.samples;
  const int n = s.GetCount(), e = n - 1;
  std::vector<Vector> normals(n);
  for (int j = 0; j < n; ++j) {
    Vector c;
    for (int d = 1; d <= n; ++d) {
      // The remainder of a negative number is negative in C++, hence the added e: with e = 8, j =
      // 0 and d = 1, -1 becomes 7. On an open curve the search stops at the ends instead of
      // wrapping.
      const int f = fragment.closed ? ((j - d) % e + e) % e : std::max(j - d, 0);
      const int k = fragment.closed ? (j + d) % e : std::min(j + d, e);
      const Vector& t = s[j].tangent;
      // Parallel tangents have a cross product of zero, so a straight surrounding adds nothing and
      // the search widens by one sample on both sides until the sum is longer than 0.001.
      c = VectorOps::Add(VectorOps::Cross(s[f].tangent, t), VectorOps::Cross(t, s[k].tangent));
      if (VectorOps::Length(c) > 0.001) break;
    }
    normals[j] = VectorOps::UnitDirection(c);
  }
  // The closing sample takes the normal of the one before it, not that of the first sample it
  // coincides with.
  if (fragment.closed) normals[e] = normals[e - 1];
  return normals;
}

TEST(CurveTessellation, NormalsOfBendingCurvesFollowTheNearestBend) {
  std::vector<Vector> helix;
  // A helix bends everywhere and its normal turns all the time, so a normal taken from the wrong
  // neighbour would be noticed.
  for (int i = 0; i < 40; ++i) helix.push_back({std::cos(i * 0.4), std::sin(i * 0.4), i * 0.05});
  struct Case {
    const char* name;
    std::vector<Vector> points;
    std::int32_t kind;
    bool closed;
  } cases[] = {{"smooth helix", helix, CurveFragment::Smooth, false},
               {"linear helix", helix, CurveFragment::Linear, false},
               {"closed helix", helix, CurveFragment::Smooth, true}};
  for (const Case& c : cases) {
    auto fragment = Fragment(c.points, c.kind, c.closed);
    fragment->Tessellate(Method(1, 3));
    // The open helix gives 39 * (3 + 1) + 1 = 157 samples, the closed one 161. The check keeps the
    // comparison from running over a short list.
    ASSERT_GT(fragment->samples.GetCount(), 100) << c.name;
    const std::vector<Vector> expected = NearestBendNormals(*fragment);
    for (int j = 0; j < fragment->samples.GetCount(); ++j) {
      ExpectNear(fragment->samples[j].normal, expected[j], 1e-12);
    }
  }
}

// Deep inside a straight run the normal is the one last found before it, so that a long
// straight run costs no search per sample.
TEST(CurveTessellation, StraightRunsCarryTheLastNormal) {
  // One point off the axis, 201 points along x, then one more off the axis in another plane: 203
  // in all. The bends are at samples 1 and 201.
  std::vector<Vector> points = {{0, 1, 0}};
  for (int i = 0; i <= 200; ++i) points.push_back({double(i + 1), 0, 0});
  points.push_back({201, 0, 1});
  auto fragment = Fragment(points, CurveFragment::Linear);
  fragment->Tessellate(Method(0));
  const CurvePointArray& s = fragment->samples;
  ASSERT_EQ(s.GetCount(), 203);
  // The bend at the start lies in the xy plane, the one at the end in the xz plane.
  EXPECT_NEAR(std::fabs(s[1].normal.z), 1.0, 1e-9);
  EXPECT_NEAR(std::fabs(s[201].normal.y), 1.0, 1e-9);
  // Samples 150 and 160 are nearer to the bend at 201, yet must carry the normal from the start.
  // Sample 160 is 41 away from the far bend, so the search may not reach that far. The tolerance
  // of 0 requires a plain copy.
  for (int j : {2, 100, 150, 160}) ExpectNear(s[j].normal, s[1].normal, 0.0);
}

TEST(CustomDataCurve, RecordsCopiesAndBounds) {
  CustomDataCurve empty;
  MemoryStream stream;
  ASSERT_TRUE(empty.Write(stream));
  // Pins the size of a record without fragments, so a change to the stored layout is noticed here.
  EXPECT_EQ(stream.GetSize(), 69);

  CustomDataCurve curve;
  curve.SetResourceId(-1);
  auto fragment = Fragment({{0, 0, 0}, {1, 2, 3}, {4, 0, 0}}, CurveFragment::Smooth);
  // Room for 40 with just three points in use shows that the record stores the capacity separately
  // from the count.
  fragment->points.Reserve(40);
  fragment->Tessellate(Method(1, 2));
  fragment->material = 17;
  // The list takes over the fragment, which is why the pointer is released.
  curve.GetFragments().Add(fragment.release());
  MemoryStream record;
  ASSERT_TRUE(curve.Write(record));
  record.SetPosition(0);
  CustomDataCurve copy;
  ASSERT_TRUE(copy.Read(record));
  // The reader must use up exactly what the writer produced; bytes left over would put whatever
  // follows out of step.
  EXPECT_EQ(record.GetRemaining(), 0);
  ASSERT_EQ(copy.GetFragments().GetCount(), 1);
  const CurveFragment& a = *curve.GetFragments()[0];
  const CurveFragment& b = *copy.GetFragments()[0];
  EXPECT_EQ(b.points.GetCapacity(), 40);
  EXPECT_EQ(b.samples.GetCount(), a.samples.GetCount());
  EXPECT_EQ(b.material, 17);
  EXPECT_EQ(b.interpolation, CurveFragment::Smooth);
  // Two spans with count 2 give 7 samples, so sample 3 exists. Equality without tolerance shows
  // that samples are stored and not worked out anew.
  ExpectNear(b.samples[3].normal, a.samples[3].normal, 0);
  record.SetPosition(0);
  ASSERT_TRUE(copy.Read(record));
  // Reading adds to the fragments already there and does not replace them, so the same record read
  // twice gives two. Code that wants a fresh curve must start from an empty one.
  EXPECT_EQ(copy.GetFragments().GetCount(), 2);

  copy.SetResourceId(-1);
  // Clone() returns a base pointer that the caller owns, hence the cast and the unique_ptr.
  std::unique_ptr<CustomDataCurve> clone(static_cast<CustomDataCurve*>(copy.Clone()));
  EXPECT_EQ(clone->GetResourceId(), -1);
  EXPECT_EQ(clone->GetFragments().GetCount(), 2);
  const BoundingBox box = clone->GetBounds(Matrix::Identity());
  EXPECT_TRUE(box.valid);
  EXPECT_EQ(box.maximum.x, 4.0);
  // Moves the clone itself. Its largest x goes from 4 to 5, so the bounds must follow the moved
  // data.
  clone->Translate({1, 0, 0, 0});
  EXPECT_EQ(clone->GetBounds(Matrix::Identity()).maximum.x, 5.0);
  EXPECT_TRUE(clone->GetFragments().RemoveAndDelete(clone->GetFragments()[0]));
  EXPECT_EQ(clone->GetFragments().GetCount(), 1);
  // The size is a fixed 112 plus that of the fragment left, so the removed one must no longer be
  // counted.
  EXPECT_EQ(clone->GetMemorySize(), 112 + clone->GetFragments()[0]->GetMemorySize());
}

}  // namespace
}  // namespace QEL
