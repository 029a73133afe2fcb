/*
 * Checks the weight each control point gets from the soft selection, then the direction and pivot
 * of the selection. A test marks seed points or spans, writes the shared settings and calls
 * UpdateAfterEdit, which computes the weights from both. Line fragments have points one unit
 * apart, so distances are index differences and the expected weights can be worked out by hand.
 * Irregular curves are compared with a slower, independent search for the distances.
 */
#include <cmath>
#include <random>

#include "CurveEditFixture.h"

namespace QEL::test {
namespace {

class CurveEditSoftSelection : public CurveEditTest {
 protected:
  // Changes the shared settings alone. The weights of a curve follow only after UpdateAfterEdit
  // with kRefreshSoftSelection.
  static void Set(bool enabled, std::int32_t distance, std::int32_t falloff, double radius) {
    DataContainer* settings = SoftSelectionSettings::Get();
    settings->SetBool(SoftSelectionSettings::kEnabledId, enabled);
    settings->SetInt32(SoftSelectionSettings::kDistanceId, distance);
    settings->SetInt32(SoftSelectionSettings::kFalloffId, falloff);
    settings->SetFloat64(SoftSelectionSettings::kRadiusId, radius);
  }

  static std::vector<double> Weights(const CurveFragment& fragment) {
    std::vector<double> out;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) out.push_back(fragment.points[i].selectionWeight);
    return out;
  }

  static CurveFragment* Pentagon() {
    // Unit sides: circumradius 1 / (2 sin 36°).
    const double radius = 1.0 / (2.0 * std::sin(M_PI / 5.0));
    CurveFragment* fragment = StraightFragment({}, true);
    for (int i = 0; i < 5; ++i) {
      const double a = 2.0 * M_PI * i / 5.0;
      NodeCurve::AddControlPoint(*fragment, Vector{radius * std::cos(a), radius * std::sin(a), 0.0, 1.0});
    }
    // StraightFragment built the spans while the fragment was still empty, so they have to be
    // rebuilt once the points are in.
    fragment->RebuildSpans();
    return fragment;
  }

  // The distances as repeated relaxation passes find them, for comparison.
  static std::vector<double> RelaxedDistances(const CurveFragment& fragment, const std::vector<bool>& seeds) {
    const std::int32_t n = fragment.points.GetCount();
    // -1 marks a point that no seed has reached yet. The tests against -0.5 tell it from a real
    // distance, which is never negative, without comparing doubles for equality.
    std::vector<double> d(n, -1.0);
    for (std::int32_t i = 0; i < n; ++i)
      if (seeds[i]) d[i] = 0.0;
    auto chord = [&](std::int32_t a, std::int32_t b) {
      const Vector& p = fragment.points[a].position;
      const Vector& q = fragment.points[b].position;
      return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };
    // Passes repeat until one changes nothing. An offer is taken only if it is the first or
    // strictly shorter, so the loop ends; with no seeds it ends after one pass and every entry
    // stays -1.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::int32_t p = 0; p < n; ++p) {
        std::int32_t previous = p - 1, next = p + 1;
        if (fragment.closed) {
          previous = (p + n - 1) % n;
          next = (p + 1) % n;
        } else {
          // An end of an open fragment becomes its own neighbour. The chord is then zero and the
          // offer equals the present distance, so it is never taken.
          previous = previous < 0 ? 0 : previous;
          next = next >= n ? n - 1 : next;
        }
        for (std::int32_t q : {previous, next}) {
          if (d[q] < -0.5) continue;
          const double offer = d[q] + chord(p, q);
          if (d[p] < -0.5 || offer < d[p]) {
            d[p] = offer;
            changed = true;
          }
        }
      }
    }
    return d;
  }
};

void ExpectWeights(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
  // A size mismatch leaves only this helper, which keeps the loop from reading past the shorter
  // list; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " point " << i;
}

TEST_F(CurveEditSoftSelection, WeightsFollowDistanceModeAndFalloff) {
  struct Case {
    const char* what;
    bool closed;
    std::int32_t distance;
    std::int32_t falloff;
    std::vector<double> expected;
  };
  // The radius is 2 and point 0 the seed, so point 1 is at half the radius. Falloff 2 is linear, 1
  // - 1/2 = 0.5; falloff 1 gives 1 - 1/4 = 0.75; falloff 0 keeps full weight up to and including
  // the radius. On the pentagon the straight distance to points 2 and 3 is the diagonal 1.61803,
  // so 1 - 0.80902 = 0.19098, whereas along the sides they are 2 away and get 0.
  const Case cases[] = {
      {"open, along", false, 1, 2, {1, 0.5, 0, 0, 0}},
      {"open, straight", false, 0, 2, {1, 0.5, 0, 0, 0}},
      {"falloff 0", false, 1, 0, {1, 1, 1, 0, 0}},
      {"falloff 1", false, 1, 1, {1, 0.75, 0, 0, 0}},
      {"falloff 3", false, 1, 3, {1, 0.29289, 0, 0, 0}},
      {"falloff 4", false, 1, 4, {1, 0.20630, 0, 0, 0}},
      {"falloff 9", false, 1, 9, {0, 0, 0, 0, 0}},
      {"pentagon, along", true, 1, 2, {1, 0.5, 0, 0, 0.5}},
      {"pentagon, straight", true, 0, 2, {1, 0.5, 0.19098, 0.19098, 0.5}},
  };
  for (const Case& c : cases) {
    NodeCurveEdit* node = EditCurve(1, {c.closed ? Pentagon() : LineFragment(5)});
    SelectPoints(Fragment(node, 0), {0});
    Set(true, c.distance, c.falloff, 2.0);
    node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
    ExpectWeights(Weights(Fragment(node, 0)), c.expected, c.what);
    EXPECT_EQ(Fragment(node, 0).flags & NodeCurveEdit::kFragmentInfluences, NodeCurveEdit::kFragmentInfluences);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(Fragment(node, 0).points[i].flags & 0x20, 0) << i;
    node->EndEditing();
  }
}

TEST_F(CurveEditSoftSelection, ManySeedsGiveTheSameStraightWeights) {
  struct Case {
    std::int32_t falloff;
    double radius;
    std::vector<double> expected;  // points 99 to 103
  };
  // The nearest seed counts, here point 99. With radius 2.5, point 100 gets 1 - 1/2.5 = 0.6 and
  // point 101 gets 1 - 2/2.5 = 0.2; point 102 is 3 away and gets 0. With falloff 0, point 101 lies
  // exactly on the radius 2 and keeps 1.
  const Case cases[] = {{2, 2.5, {1, 0.6, 0.2, 0, 0}}, {0, 2.0, {1, 1, 1, 0, 0}}};
  for (const Case& c : cases) {
    NodeCurveEdit* node = EditCurve(1, {LineFragment(200)});
    for (std::int32_t i = 0; i < 100; ++i) Fragment(node, 0).points[i].flags |= NodeCurveEdit::kPointSelected;
    Set(true, 0, c.falloff, c.radius);
    node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
    const std::vector<double> all = Weights(Fragment(node, 0));
    ExpectWeights(std::vector<double>(all.begin() + 99, all.begin() + 104), c.expected, "100 seeds");
    node->EndEditing();
  }
}

TEST_F(CurveEditSoftSelection, OffOrOutsideTheActiveFragmentOnlySeedsWeigh) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(5), LineFragment(3, 0.5)});
  SelectPoints(Fragment(node, 0), {1, 3});
  SelectPoints(Fragment(node, 1), {0});
  // The radius would cover both fragments, so the zeros come from the disabled setting and, in the
  // second fragment, from its not being the active one, although its point 0 is flagged.
  Set(false, 1, 0, 100.0);
  SoftSelectionSettings::Get()->SetBool(SoftSelectionSettings::kShowWeightsId, true);
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
  ExpectWeights(Weights(Fragment(node, 0)), {0, 1, 0, 1, 0}, "soft selection off");
  ExpectWeights(Weights(Fragment(node, 1)), {0, 0, 0}, "other fragment");
  EXPECT_EQ(Fragment(node, 0).flags & NodeCurveEdit::kFragmentInfluences, 0);

  SetMode(2);
  Set(true, 1, 0, 1.5);
  // Span 0 seeds points 0 and 1. Point 2 is 1 away from the nearer seed, inside the radius 1.5,
  // and point 3 is 2 away. Point 3 was flagged earlier, but point selection does not seed in span
  // mode.
  SelectSpans(Fragment(node, 0), {0});
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
  ExpectWeights(Weights(Fragment(node, 0)), {1, 1, 1, 0, 0}, "both ends of a span seed");
  ExpectWeights(Weights(Fragment(node, 1)), {0, 0, 0}, "other fragment in span mode");
}

TEST_F(CurveEditSoftSelection, TheSweepsFindThePassesDistances) {
  // The fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
  for (bool closed : {false, true}) {
    CurveFragment* fragment = StraightFragment({}, closed);
    for (int i = 0; i < 40; ++i)
      NodeCurve::AddControlPoint(*fragment, Vector{coordinate(random), coordinate(random), coordinate(random), 1.0});
    fragment->RebuildSpans();
    NodeCurveEdit* node = EditCurve(1, {fragment});
    std::vector<bool> seeds(40, false);
    for (int i : {3, 17, 31}) seeds[i] = true;
    for (int i : {3, 17, 31}) Fragment(node, 0).points[i].flags |= NodeCurveEdit::kPointSelected;
    // Falloff 2 over a radius beyond every distance gives back d = radius (1 - weight).
    const double radius = 1e4;
    Set(true, 1, 2, radius);
    node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
    const std::vector<double> expected = RelaxedDistances(Fragment(node, 0), seeds);
    for (int i = 0; i < 40; ++i)
      EXPECT_NEAR(radius * (1.0 - Fragment(node, 0).points[i].selectionWeight), expected[i], 1e-7) << closed << i;
    node->EndEditing();
  }

  // A seed at the last of 100,000 points: every distance is the chord sum back to it.
  CurveFragment* line = StraightFragment({});
  const std::int32_t n = 100000;
  for (std::int32_t i = 0; i < n; ++i) NodeCurve::AddControlPoint(*line, Vector{double(i), (i % 2) * 0.5, 0.0, 1.0});
  line->RebuildSpans();
  NodeCurveEdit* node = EditCurve(1, {line});
  // With the seed at the far end, passes in index order would carry its distance back by one point
  // per pass, about 100,000 passes. The expected values are therefore calculated directly.
  Fragment(node, 0).points[n - 1].flags |= NodeCurveEdit::kPointSelected;
  // Neighbours differ by 1 in x and 0.5 in y, a chord of about 1.118. The longest distance is
  // about 111,802, so it stays below this radius and no weight is cut off at zero.
  const double radius = 2e5;
  Set(true, 1, 2, radius);
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshSoftSelection);
  const double chord = std::sqrt(1.25);
  for (std::int32_t i : {0, 1, 50000, n - 2, n - 1})
    EXPECT_NEAR(radius * (1.0 - Fragment(node, 0).points[i].selectionWeight), (n - 1 - i) * chord, 1e-4) << i;
}

TEST_F(CurveEditSoftSelection, DirectionAndPivotOfTheSelection) {
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 0}, {2, 1, 0}, {3, 3, 0}, {0, 4, 0}})});
  SelectPoints(Fragment(node, 0), {0});
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshPivot);
  const double s = 1.0 / std::sqrt(5.0);
  // The direction at an end point leads away from its neighbour: from (2, 1, 0) to (0, 0, 0) is
  // (-2, -1, 0), divided by its length, the root of 5.
  EXPECT_VECTOR_NEAR(node->GetSelectionDirection(), -2 * s, -s, 0);
  EXPECT_VECTOR_NEAR(node->GetSelectionPivot(), 0, 0, 0);

  Place(node, Vector{5.0, 0.0, 0.0, 1.0}, Vector{0.0, 90.0, 0.0, 0.0});
  const Vector world = node->GetSelectionDirection();
  EXPECT_NEAR(std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z), 1.0, 1e-12)
      << "no translation in a direction";
  // Turning about the y axis leaves the y component as it was.
  EXPECT_NEAR(world.y, -s, 1e-12);

  SelectPoints(Fragment(node, 0), {2});
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshPivot);
  // A w of 1 marks the absence of a direction, so callers have to look at w before using the
  // vector.
  EXPECT_EQ(node->GetSelectionDirection().w, 1.0) << "two points have no direction";
  // The mean of (0, 0, 0) and (3, 3, 0), without the node's offset of 5: the pivot is in the
  // node's own space.
  EXPECT_VECTOR_NEAR(node->GetSelectionPivot(), 1.5, 1.5, 0);
}

TEST_F(CurveEditSoftSelection, TheFragmentModePivotIsTheCentreOfTheSelectedFragments) {
  // Only the second fragment is selected. Its points run from x = 0 to 2 at y = 4, giving (1, 4,
  // 0); counting the first fragment too would pull y down to 2.
  NodeCurveEdit* node = EditCurve(3, {LineFragment(3, 0.0), LineFragment(3, 4.0)}, 1);
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshPivot);
  EXPECT_VECTOR_NEAR(node->GetSelectionPivot(), 1, 4, 0);
}

}  // namespace
}  // namespace QEL::test
