#include <cmath>
#include <vector>

#include "CurveFixture.h"

namespace QEL::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-6;

class CurveGeneratorTest : public CurveTest {};

TEST_F(CurveGeneratorTest, TheDefaultCircleHasFourPointsThirtySevenSamplesAndTangentsOfTheTension) {
  auto* circle = AddCurve<NodeCurveCircle>();
  Evaluate(circle);
  const CurveFragment& fragment = FirstFragment(circle);
  ASSERT_EQ(fragment.points.GetCount(), 4);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 1, 0, 0);
  EXPECT_VECTOR_NEAR(fragment.points[1].position, 0, 0, -1);
  EXPECT_VECTOR_NEAR(fragment.points[2].position, -1, 0, 0);
  EXPECT_VECTOR_NEAR(fragment.points[3].position, 0, 0, 1);
  EXPECT_TRUE(fragment.closed);
  EXPECT_EQ(fragment.degree, 3);
  EXPECT_EQ(fragment.spans.GetCount(), 4);
  EXPECT_EQ(fragment.samples.GetCount(), 37);
  for (std::int32_t i = 0; i < 4; ++i) {
    const CurveControlPoint& point = fragment.points[i];
    EXPECT_NEAR(Length3(point.outTangent), 0.420375, 1e-6);
    EXPECT_NEAR(Length3(point.inTangent), 0.420375, 1e-6);
    EXPECT_DOUBLE_EQ(point.position.w, 1.0);
    EXPECT_DOUBLE_EQ(point.weight, 1.0);
    EXPECT_EQ(point.flags, 0);
  }
  // The samples stay close to the unit circle between the control points.
  for (std::int32_t i = 0; i < fragment.samples.GetCount(); ++i)
    EXPECT_NEAR(Length3(fragment.samples[i].position), 1.0, 0.01) << i;
}

TEST_F(CurveGeneratorTest, ReverseGivesTheCirclePointsInTheOppositeOrder) {
  auto* circle = AddCurve<NodeCurveCircle>();
  circle->GetLevel3Attributes()->SetBool(NodeCurveCircle::kReverseId, true);
  Evaluate(circle);
  const CurveFragment& fragment = FirstFragment(circle);
  ASSERT_EQ(fragment.points.GetCount(), 4);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 0, 0, 1);
  EXPECT_VECTOR_NEAR(fragment.points[1].position, -1, 0, 0);
  EXPECT_VECTOR_NEAR(fragment.points[2].position, 0, 0, -1);
  EXPECT_VECTOR_NEAR(fragment.points[3].position, 1, 0, 0);
}

TEST_F(CurveGeneratorTest, ThePlaneChoosesTheAxesAndAnUnknownPlanePutsEveryPointAtTheOrigin) {
  struct Case {
    std::int32_t plane;
    Vector second;
  };
  const Case cases[] = {{0, {0, -1, 0, 1}}, {1, {0, 0, -1, 1}}, {2, {0, -1, 0, 1}}, {9, {0, 0, 0, 1}}};
  for (const Case& c : cases) {
    CustomDataCurve* curve = NodeCurveCircle::BuildCircleCurve(1.0, c.plane, false);
    const CurveFragment& fragment = *curve->GetFragments()[0];
    EXPECT_VECTOR_NEAR(fragment.points[1].position, c.second.x, c.second.y, c.second.z);
    if (c.plane == 9) {
      for (std::int32_t i = 0; i < 4; ++i) EXPECT_VECTOR_NEAR(fragment.points[i].position, 0, 0, 0);
    }
    delete curve;
  }
}

TEST_F(CurveGeneratorTest, TheDefaultNGonHasItsCornersAsSamples) {
  auto* ngon = AddCurve<NodeCurveNGon>();
  EXPECT_EQ(ngon->GetLevel2Attributes()->GetInt32(NodeCurve::kInterpolationId), 0);
  EXPECT_EQ(ngon->GetLevel2Attributes()->GetInt32(NodeCurve::kSubdivisionId), 0);
  Evaluate(ngon);
  const CurveFragment& fragment = FirstFragment(ngon);
  ASSERT_EQ(fragment.points.GetCount(), 6);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 1, 0, 0);
  EXPECT_NEAR(fragment.points[1].position.x, 0.5, 1e-9);
  EXPECT_NEAR(fragment.points[1].position.y, 0.0, 1e-9);
  EXPECT_NEAR(fragment.points[1].position.z, -0.866025, 1e-6);
  EXPECT_TRUE(fragment.closed);
  EXPECT_EQ(fragment.degree, 2);
  ASSERT_EQ(fragment.samples.GetCount(), 7);
  for (std::int32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(fragment.samples[i].position.x, fragment.points[i].position.x, 1e-12);
    EXPECT_NEAR(fragment.samples[i].position.z, fragment.points[i].position.z, 1e-12);
  }
}

TEST_F(CurveGeneratorTest, TheDefaultSpiralRisesThroughOneTurn) {
  auto* spiral = AddCurve<NodeCurveSpiral>();
  Evaluate(spiral);
  const CurveFragment& fragment = FirstFragment(spiral);
  ASSERT_EQ(fragment.points.GetCount(), 25);
  EXPECT_FALSE(fragment.closed);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 1, 0, 0);
  EXPECT_NEAR(fragment.points[24].position.x, 1.0, 1e-9);
  EXPECT_NEAR(fragment.points[24].position.y, 1.0, 1e-9);
  EXPECT_NEAR(fragment.points[24].position.z, 0.0, 1e-9);
  // A quarter turn lies at -z, as the circle's second point.
  EXPECT_NEAR(fragment.points[6].position.z, -1.0, 1e-9);
  EXPECT_NEAR(fragment.points[6].position.y, 0.25, 1e-9);
  EXPECT_EQ(fragment.samples.GetCount(), 217);

  spiral->GetLevel3Attributes()->SetBool(NodeCurveSpiral::kReverseId, true);
  Evaluate(spiral);
  EXPECT_NEAR(FirstFragment(spiral).points[0].position.y, 1.0, 1e-9);
  EXPECT_VECTOR_NEAR(FirstFragment(spiral).points[24].position, 1, 0, 0);
}

TEST_F(CurveGeneratorTest, TheDefaultGearHasEightCornersPerToothAtTheirAnglesAndRadii) {
  auto* gear = AddCurve<NodeCurveGear>();
  Evaluate(gear);
  const CurveFragment& fragment = FirstFragment(gear);
  ASSERT_EQ(fragment.points.GetCount(), 80);
  EXPECT_TRUE(fragment.closed);
  const double degrees[] = {0, 3.6, 10.8, 14.4, 17.64, 19.8, 30.6, 32.76};
  const double radii[] = {1, 1, 1, 1, 1.25, 1.5, 1.5, 1.25};
  for (std::int32_t tooth : {0, 3}) {
    for (std::int32_t j = 0; j < 8; ++j) {
      const double phi = (degrees[j] + 36.0 * tooth) * kPi / 180.0;
      const Vector& p = fragment.points[tooth * 8 + j].position;
      EXPECT_NEAR(p.x, radii[j] * std::cos(phi), kTolerance) << tooth << " " << j;
      EXPECT_NEAR(p.y, 0.0, kTolerance);
      EXPECT_NEAR(p.z, -radii[j] * std::sin(phi), kTolerance) << tooth << " " << j;
    }
  }
  EXPECT_NEAR(fragment.points[5].position.x, 1.411321, 1e-6);
  EXPECT_NEAR(fragment.points[5].position.z, -0.508107, 1e-6);
  // A polygon through its corners.
  EXPECT_EQ(fragment.samples.GetCount(), 81);
}

TEST_F(CurveGeneratorTest, TheWaveCurveFollowsItsComponentThroughTime) {
  auto* wave = AddCurve<NodeCurveWave>();
  Evaluate(wave);
  std::vector<Vector> start;
  for (std::int32_t i = 0; i < FirstFragment(wave).points.GetCount(); ++i)
    start.push_back(FirstFragment(wave).points[i].position);
  ASSERT_EQ(start.size(), 90u);
  // Point 1: 1 + 0.2 x 0.2 x sin(2 pi x 15 / 90).
  EXPECT_NEAR(Length3(start[1]), 1.034641, 1e-6);
  for (std::int32_t i = 0; i < 90; ++i)
    EXPECT_NEAR(Length3(start[i]), 1.0 + 0.04 * std::sin(2 * kPi * 15 * i / 90.0), 1e-9) << i;

  DataContainer* values = wave->GetLevel3Attributes();
  values->SetFloat64(NodeCurveWave::kTimeId, 30.0);
  Evaluate(wave);
  for (std::int32_t i = 0; i < 90; ++i) {
    const Vector& p = FirstFragment(wave).points[i].position;
    EXPECT_NEAR(p.x, start[i].x, 1e-9) << i;
    EXPECT_NEAR(p.z, start[i].z, 1e-9) << i;
  }
  values->SetFloat64(NodeCurveWave::kTimeId, 15.0);
  Evaluate(wave);
  EXPECT_NEAR(Length3(FirstFragment(wave).points[1].position), 1.0 - 0.034641, 1e-6);

  // A cycle of 0 freezes the wave whatever the time.
  DataContainer* component = values->GetArrayItem(NodeCurveWave::kComponentsId, 0)->GetContainer();
  component->SetFloat64(NodeCurveWave::kTimeCycleId, 0.0);
  for (double time : {0.0, 7.0, 15.0}) {
    values->SetFloat64(NodeCurveWave::kTimeId, time);
    Evaluate(wave);
    EXPECT_NEAR(Length3(FirstFragment(wave).points[1].position), 1.034641, 1e-6) << time;
  }
  component->SetBool(NodeCurveWave::kEnabledId, false);
  Evaluate(wave);
  for (std::int32_t i = 0; i < 90; ++i) EXPECT_NEAR(Length3(FirstFragment(wave).points[i].position), 1.0, 1e-12);
}

TEST_F(CurveGeneratorTest, ThePhaseRuleGivesOneAtZeroAndNegativeIntegersAndZeroAtPositiveOnes) {
  struct Case {
    std::int32_t form;
    std::int32_t inverter;
    double u;
    double expected;
  };
  // Frequency 1, no travel: q = u.
  const Case cases[] = {
      {1, 0, 0.0, -1.0},  {1, 0, 1.0, 1.0},   {1, 0, -1.0, -1.0}, {1, 0, 0.25, 1.0}, {2, 0, 0.0, -1.0},
      {2, 0, 1.0, 1.0},   {2, 0, 0.25, 0.5},  {2, 0, -0.25, -0.5}, {3, 0, 0.0, -1.0}, {3, 0, 0.5, 1.0},
      {0, 0, 0.25, 1.0},  {0, 1, 0.75, 0.0},  {0, 2, 0.75, 1.0},  {7, 0, 0.3, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(NodeCurveWave::EvaluateComponent(c.form, c.inverter, 1.0, 1, 0.0, 60.0, c.u, 0.0), c.expected, 1e-12)
        << c.form << " " << c.inverter << " " << c.u;
  }
  // Time 30 over the cycle -30 is one whole period: the same as time 0.
  EXPECT_NEAR(NodeCurveWave::EvaluateComponent(0, 0, 1.0, 15, 0.0, -30.0, 0.1, 30.0),
              NodeCurveWave::EvaluateComponent(0, 0, 1.0, 15, 0.0, -30.0, 0.1, 0.0), 1e-9);
  // Values too large to make a phase of contribute nothing.
  EXPECT_EQ(NodeCurveWave::EvaluateComponent(0, 0, 1.0, 512, -1e308, 1e-6, 0.5, 1e308), 0.0);
}

TEST_F(CurveGeneratorTest, EveryTimedGeneratorLogsOneGeneratorEventAndTheWaveNone) {
  struct Case {
    std::int32_t classId;
    const char16_t* source;
  };
  const Case cases[] = {{NodeCurveCircle::kClassId, u"Curve Circle"},
                        {NodeCurveNGon::kClassId, u"Curve NGon"},
                        {NodeCurveSpiral::kClassId, u"Curve Spiral"},
                        {NodeCurveGear::kClassId, u"Curve Gear"},
                        {NodeCurveWave::kClassId, nullptr}};
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    const std::size_t before = EventsOfType(EventGenerator).size();
    Evaluate(node);
    const std::vector<EventRecord> events = EventsOfType(EventGenerator);
    if (!c.source) {
      EXPECT_EQ(events.size(), before);
      continue;
    }
    ASSERT_EQ(events.size(), before + 1) << String(c.source).ToUtf8();
    const EventRecord& event = events.back();
    EXPECT_EQ(event.source, String(c.source));
    EXPECT_EQ(event.description, node->GetName());
    EXPECT_EQ(event.id, 0);
    EXPECT_TRUE(event.data.IsEmpty());
    EXPECT_FALSE(event.duration.IsEmpty());
  }
}

}  // namespace
}  // namespace QEL::test
