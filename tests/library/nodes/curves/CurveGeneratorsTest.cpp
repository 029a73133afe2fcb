/*
 * Checks the curve generators from control points to samples, and then the events, handles,
 * panels, lists and stored form of the same nodes. Values are set in a node's attribute
 * containers, level 2 for the curve settings and level 3 for the generator's own values, and a new
 * Evaluate carries them into the fragment that is compared. The sample counts follow one rule:
 * spans times steps per span, plus one last sample. The default circle has 4 spans of 9 steps, so
 * 4 x 9 + 1 = 37.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "CurveFixture.h"
#include "library/gui/Collection.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/WaveComponent.h"

namespace QEL::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-6;

class CurveGeneratorTest : public CurveTest {};

// The points start at +x and go round through -z, so a point at angle phi lies at (cos phi, 0,
// -sin phi). The spiral and gear tests below count on the same direction.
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
    // Both tangents have the same length at all four points, as the symmetry of the circle
    // requires.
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

// The order is exactly turned round: the former last point at +z comes first and the former first
// point at +x comes last.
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

// The second point is enough to tell the axes apart: it lies at -y for planes 0 and 2 and at -z
// for plane 1. Plane 9 stands for any value without axes and must still give four points.
TEST_F(CurveGeneratorTest, ThePlaneChoosesTheAxesAndAnUnknownPlanePutsEveryPointAtTheOrigin) {
  struct Case {
    std::int32_t plane;
    Vector second;
  };
  const Case cases[] = {{0, {0, -1, 0, 1}}, {1, {0, 0, -1, 1}}, {2, {0, -1, 0, 1}}, {9, {0, 0, 0, 1}}};
  for (const Case& c : cases) {
    // Builds the curve without a node or a document. The caller owns the result and deletes it at
    // the end of the round.
    CustomDataCurve* curve = NodeCurveCircle::BuildCircleCurve(1.0, c.plane, false);
    const CurveFragment& fragment = *curve->GetFragments()[0];
    EXPECT_VECTOR_NEAR(fragment.points[1].position, c.second.x, c.second.y, c.second.z);
    if (c.plane == 9) {
      for (std::int32_t i = 0; i < 4; ++i) EXPECT_VECTOR_NEAR(fragment.points[i].position, 0, 0, 0);
    }
    delete curve;
  }
}

// With interpolation and subdivision at 0 nothing is added between the corners, so the six corners
// are repeated as samples and a seventh closes the polygon.
TEST_F(CurveGeneratorTest, TheDefaultNGonHasItsCornersAsSamples) {
  auto* ngon = AddCurve<NodeCurveNGon>();
  EXPECT_EQ(ngon->GetLevel2Attributes()->GetInt32(NodeCurve::kInterpolationId), 0);
  EXPECT_EQ(ngon->GetLevel2Attributes()->GetInt32(NodeCurve::kSubdivisionId), 0);
  Evaluate(ngon);
  const CurveFragment& fragment = FirstFragment(ngon);
  ASSERT_EQ(fragment.points.GetCount(), 6);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 1, 0, 0);
  // Corner 1 lies at 360 / 6 = 60 degrees: x = cos 60 = 0.5 and z = -sin 60 = -0.866025.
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

// One turn is cut into 24 steps of 15 degrees, which needs 25 points because the curve stays open.
// Point 6 is therefore at 90 degrees and at 6 / 24 = 0.25 of the height.
TEST_F(CurveGeneratorTest, TheDefaultSpiralRisesThroughOneTurn) {
  auto* spiral = AddCurve<NodeCurveSpiral>();
  Evaluate(spiral);
  const CurveFragment& fragment = FirstFragment(spiral);
  ASSERT_EQ(fragment.points.GetCount(), 25);
  EXPECT_FALSE(fragment.closed);
  EXPECT_VECTOR_NEAR(fragment.points[0].position, 1, 0, 0);
  // After a whole turn x and z are back at the start, and only the height differs.
  EXPECT_NEAR(fragment.points[24].position.x, 1.0, 1e-9);
  EXPECT_NEAR(fragment.points[24].position.y, 1.0, 1e-9);
  EXPECT_NEAR(fragment.points[24].position.z, 0.0, 1e-9);
  // A quarter turn lies at -z, as the circle's second point.
  EXPECT_NEAR(fragment.points[6].position.z, -1.0, 1e-9);
  EXPECT_NEAR(fragment.points[6].position.y, 0.25, 1e-9);
  // 24 spans x 9 steps + 1 = 217.
  EXPECT_EQ(fragment.samples.GetCount(), 217);

  // Reversing swaps the ends: the top at height 1 becomes point 0 and the start at (1, 0, 0)
  // becomes point 24.
  spiral->GetLevel3Attributes()->SetBool(NodeCurveSpiral::kReverseId, true);
  Evaluate(spiral);
  EXPECT_NEAR(FirstFragment(spiral).points[0].position.y, 1.0, 1e-9);
  EXPECT_VECTOR_NEAR(FirstFragment(spiral).points[24].position, 1, 0, 0);
}

// 80 points at 8 per tooth make 10 teeth, so a tooth takes 36 degrees. Corners 0 to 3 lie on the
// wheel radius 1, corners 5 and 6 on the outer radius 1.5, and corners 4 and 7 halfway up the
// flanks at 1.25.
TEST_F(CurveGeneratorTest, TheDefaultGearHasEightCornersPerToothAtTheirAnglesAndRadii) {
  auto* gear = AddCurve<NodeCurveGear>();
  Evaluate(gear);
  const CurveFragment& fragment = FirstFragment(gear);
  ASSERT_EQ(fragment.points.GetCount(), 80);
  EXPECT_TRUE(fragment.closed);
  const double degrees[] = {0, 3.6, 10.8, 14.4, 17.64, 19.8, 30.6, 32.76};
  const double radii[] = {1, 1, 1, 1, 1.25, 1.5, 1.5, 1.25};
  // Tooth 0 checks the corner angles themselves and tooth 3 the turn between teeth: its points 24
  // to 31 start at 3 x 36 = 108 degrees.
  for (std::int32_t tooth : {0, 3}) {
    for (std::int32_t j = 0; j < 8; ++j) {
      const double phi = (degrees[j] + 36.0 * tooth) * kPi / 180.0;
      const Vector& p = fragment.points[tooth * 8 + j].position;
      EXPECT_NEAR(p.x, radii[j] * std::cos(phi), kTolerance) << tooth << " " << j;
      EXPECT_NEAR(p.y, 0.0, kTolerance);
      EXPECT_NEAR(p.z, -radii[j] * std::sin(phi), kTolerance) << tooth << " " << j;
    }
  }
  // The same corner as fixed numbers, independent of the formula above: 1.5 x cos 19.8 degrees =
  // 1.411321 and -1.5 x sin 19.8 degrees = -0.508107.
  EXPECT_NEAR(fragment.points[5].position.x, 1.411321, 1e-6);
  EXPECT_NEAR(fragment.points[5].position.z, -0.508107, 1e-6);
  // A polygon through its corners.
  EXPECT_EQ(fragment.samples.GetCount(), 81);
}

// The wave changes the radius of a circle of 90 points. Time shifts the phase, so the test
// compares the start with a whole period later, half a period later, a frozen wave and a disabled
// component.
TEST_F(CurveGeneratorTest, TheWaveCurveFollowsItsComponentThroughTime) {
  auto* wave = AddCurve<NodeCurveWave>();
  Evaluate(wave);
  // The positions are copied, because the later calls of Evaluate work on the same node.
  std::vector<Vector> start;
  for (std::int32_t i = 0; i < FirstFragment(wave).points.GetCount(); ++i)
    start.push_back(FirstFragment(wave).points[i].position);
  ASSERT_EQ(start.size(), 90u);
  // Point 1: 1 + 0.2 x 0.2 x sin(2 pi x 15 / 90).
  EXPECT_NEAR(Length3(start[1]), 1.034641, 1e-6);
  // A frequency of 15 over 90 points repeats every 6 points: point 6 has the phase 15 x 6 / 90 = 1
  // and is back at radius 1.
  for (std::int32_t i = 0; i < 90; ++i)
    EXPECT_NEAR(Length3(start[i]), 1.0 + 0.04 * std::sin(2 * kPi * 15 * i / 90.0), 1e-9) << i;

  DataContainer* values = wave->GetLevel3Attributes();
  // At time 30 the wave must be back where it began.
  values->SetFloat64(NodeCurveWave::kTimeId, 30.0);
  Evaluate(wave);
  for (std::int32_t i = 0; i < 90; ++i) {
    const Vector& p = FirstFragment(wave).points[i].position;
    EXPECT_NEAR(p.x, start[i].x, 1e-9) << i;
    EXPECT_NEAR(p.z, start[i].z, 1e-9) << i;
  }
  // Half of that time turns the sine over, so the bulge of 0.034641 at point 1 becomes a dent of
  // the same depth.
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
  // Without its one component the wave is a plain circle of radius 1.
  component->SetBool(NodeCurveWave::kEnabledId, false);
  Evaluate(wave);
  for (std::int32_t i = 0; i < 90; ++i) EXPECT_NEAR(Length3(FirstFragment(wave).points[i].position), 1.0, 1e-12);
}

// The phase is q reduced to one period, but the ends matter: 0 and -1 give phase 1, while 1 gives
// phase 0. Form 2 shows it best, since it reads as 1 - 2 x phase: q = 0 gives -1, q = 1 gives 1,
// 0.25 gives 0.5, and -0.25 has the phase 0.75 and gives -0.5. For form 0 at 0.75 the sine is -1,
// which inverter 1 turns into 0 and inverter 2 into 1. The unknown form 7 contributes 0.
TEST_F(CurveGeneratorTest, ThePhaseRuleGivesOneAtZeroAndNegativeIntegersAndZeroAtPositiveOnes) {
  struct Case {
    std::int32_t form;
    std::int32_t inverter;
    double u;
    double expected;
  };
  // Frequency 1, no travel: q = u.
  const Case cases[] = {
      {1, 0, 0.0, -1.0}, {1, 0, 1.0, 1.0},  {1, 0, -1.0, -1.0},  {1, 0, 0.25, 1.0}, {2, 0, 0.0, -1.0},
      {2, 0, 1.0, 1.0},  {2, 0, 0.25, 0.5}, {2, 0, -0.25, -0.5}, {3, 0, 0.0, -1.0}, {3, 0, 0.5, 1.0},
      {0, 0, 0.25, 1.0}, {0, 1, 0.75, 0.0}, {0, 2, 0.75, 1.0},   {7, 0, 0.3, 0.0},
  };
  // Components of amplitude 1.
  const auto wave = [](std::int32_t form, std::int32_t inverter, std::int32_t frequency, double offset, double cycle) {
    WaveComponent component;
    component.form = form;
    component.inverter = inverter;
    component.amplitude = 1.0;
    component.frequency = frequency;
    component.timeOffset = offset;
    component.timeCycle = cycle;
    return component;
  };
  for (const Case& c : cases) {
    // At time 0 and with offset 0 the cycle of 60 has no influence, so the result depends on u
    // alone.
    EXPECT_NEAR(wave(c.form, c.inverter, 1, 0.0, 60.0).Evaluate(c.u, 0.0), c.expected, 1e-12)
        << c.form << " " << c.inverter << " " << c.u;
  }
  // Time 30 over the cycle -30 is one whole period: the same as time 0.
  EXPECT_NEAR(wave(0, 0, 15, 0.0, -30.0).Evaluate(0.1, 30.0), wave(0, 0, 15, 0.0, -30.0).Evaluate(0.1, 0.0), 1e-9);
  // Values too large to make a phase of contribute nothing.
  EXPECT_EQ(wave(0, 0, 512, -1e308, 1e-6).Evaluate(0.5, 1e308), 0.0);
}

TEST_F(CurveGeneratorTest, EveryTimedGeneratorLogsOneGeneratorEventAndTheWaveNone) {
  struct Case {
    std::int32_t classId;
    // Null marks the class that must not log a generator event.
    const char16_t* source;
  };
  const Case cases[] = {{NodeCurveCircle::kClassId, u"Curve Circle"},
                        {NodeCurveNGon::kClassId, u"Curve NGon"},
                        {NodeCurveSpiral::kClassId, u"Curve Spiral"},
                        {NodeCurveGear::kClassId, u"Curve Gear"},
                        {NodeCurveWave::kClassId, nullptr}};
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    // The log keeps growing over the rounds, so each round compares with the count taken just
    // before its own Evaluate.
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
    // The source names the generator and the description names the node. The duration is checked
    // just for being there, because its value depends on the machine.
    EXPECT_EQ(event.description, node->GetName());
    EXPECT_EQ(event.id, 0);
    EXPECT_TRUE(event.data.IsEmpty());
    EXPECT_FALSE(event.duration.IsEmpty());
  }
}

// Start values set the listed attributes to 0 before a drag, so radius-like values grow from
// nothing. A value without a start value, such as the sides of the polygon, keeps its default and
// the drag counts from there.
TEST_F(CurveGeneratorTest, HandlesStartFromTheirStartValuesAndDragFromTheCurrentValue) {
  struct Expected {
    const char16_t* label;
    std::int32_t attributeId;
    std::int32_t phase;
    bool reanchor;
    std::int32_t measure;
    // The value read after a drag of 0, which is the offset, and after a drag of 100. For Degrees
    // these are 360 and 860, so the scale is 5 per unit of drag; for Sides they are 6 and 16, a
    // scale of 0.1.
    double afterZero;
    double afterDrag;
  };
  struct Case {
    std::int32_t classId;
    std::vector<std::int32_t> startIds;
    std::vector<Expected> handles;
  };
  // A drag of 100 is one unit along the plane: offset + scale x 100.
  const Case cases[] = {
      {NodeCurveCircle::kClassId,
       {NodeCurveCircle::kRadiusId},
       {{u"Radius", NodeCurveCircle::kRadiusId, 0, false, 0, 0.0, 1.0}}},
      {NodeCurveNGon::kClassId,
       {NodeCurveNGon::kRadiusId},
       {{u"Radius", NodeCurveNGon::kRadiusId, 0, false, 0, 0.0, 1.0},
        {u"Sides", NodeCurveNGon::kSidesId, 1, true, 2, 6.0, 16.0}}},
      {NodeCurveSpiral::kClassId,
       {NodeCurveSpiral::kRadiusId, NodeCurveSpiral::kHeightId},
       {{u"Radius", NodeCurveSpiral::kRadiusId, 0, false, 0, 0.0, 1.0},
        {u"Height", NodeCurveSpiral::kHeightId, 1, true, 2, 0.0, 1.0},
        {u"Degrees", NodeCurveSpiral::kDegreesId, 2, true, 2, 360.0, 860.0}}},
      {NodeCurveGear::kClassId,
       {NodeCurveGear::kWheelRadiusId},
       {{u"Radius", NodeCurveGear::kWheelRadiusId, 0, false, 0, 0.0, 1.0},
        {u"Teeths", NodeCurveGear::kTeethCountId, 1, true, 2, 10.0, 20.0},
        {u"Height", NodeCurveGear::kTeethHeightId, 2, true, 2, 0.5, 1.5}}},
      {NodeCurveWave::kClassId,
       {NodeCurveWave::kRadiusId, NodeCurveWave::kWidthId},
       {{u"Wave Radius", NodeCurveWave::kRadiusId, 0, false, 0, 0.0, 1.0},
        {u"Width", NodeCurveWave::kWidthId, 1, false, 0, 0.0, 1.0}}},
  };
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    DataContainer* values = node->GetLevel3Attributes();
    // The caller owns the handle list and deletes it after the checks.
    HandleList* list = node->GetHandles(nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->flags, 0);
    ASSERT_EQ(list->GetStartValueCount(), static_cast<std::int32_t>(c.startIds.size()));
    // Must come before the handles are applied, since the expected values for a drag of 0 assume
    // that the start values are already in place.
    list->ApplyStartValues();
    for (std::size_t i = 0; i < c.startIds.size(); ++i) {
      // Compares addresses, not contents: the list must write to the very data the node reads.
      EXPECT_EQ(list->GetStartValue(static_cast<std::int32_t>(i))->target, values->Find(c.startIds[i]));
      EXPECT_DOUBLE_EQ(values->GetFloat64(c.startIds[i]), 0.0);
    }
    ASSERT_EQ(list->GetCount(), static_cast<std::int32_t>(c.handles.size()));
    for (std::size_t i = 0; i < c.handles.size(); ++i) {
      const Expected& e = c.handles[i];
      const CreationDragValue& handle = *list->GetHandle(static_cast<std::int32_t>(i));
      EXPECT_EQ(handle.label, String(e.label));
      EXPECT_EQ(handle.target, values->Find(e.attributeId));
      EXPECT_EQ(handle.phase, e.phase);
      EXPECT_EQ(handle.reanchor, e.reanchor);
      EXPECT_EQ(handle.dragKind, e.measure);
      EXPECT_DOUBLE_EQ(handle.upper, 1e14);
      const Data* value = values->Find(e.attributeId);
      // Counts are stored as integers and lengths as floating point numbers. Both come out as
      // double, so one comparison serves for the two kinds.
      auto read = [value] { return value->GetKind() == DataKindInt32 ? value->GetInt32() : value->GetFloat64(); };
      handle.Apply(0.0);
      EXPECT_DOUBLE_EQ(read(), e.afterZero) << String(e.label).ToUtf8();
      handle.Apply(100.0);
      EXPECT_DOUBLE_EQ(read(), e.afterDrag) << String(e.label).ToUtf8();
    }
    delete list;
  }
  // A count dragged below its least value stops there.
  auto* gear = AddCurve<NodeCurveGear>();
  HandleList* list = gear->GetHandles(nullptr);
  // Handle 1 is the tooth count. 10 - 1000 x 0.1 would be -90, and the result must stop at 3.
  list->GetHandle(1)->Apply(-1000.0);
  EXPECT_EQ(gear->GetLevel3Attributes()->GetInt32(NodeCurveGear::kTeethCountId), 3);
  delete list;
}

TEST_F(CurveGeneratorTest, ASceneOfCurvesSavedAndLoadedRebuildsTheSameCurves) {
  document.MakeRoot();
  std::vector<Node*> nodes;
  for (std::int32_t classId : {NodeCurveCircle::kClassId, NodeCurveNGon::kClassId, NodeCurveSpiral::kClassId,
                               NodeCurveGear::kClassId, NodeCurveWave::kClassId})
    nodes.push_back(document.Add(classId));
  // Each of the first four nodes gets one value that differs from its default, so a value lost in
  // storing would change the rebuilt curve.
  nodes[0]->GetLevel3Attributes()->SetFloat64(NodeCurveCircle::kRadiusId, 2.5);
  nodes[1]->GetLevel3Attributes()->SetInt32(NodeCurveNGon::kSidesId, 9);
  nodes[2]->GetLevel2Attributes()->SetInt32(NodeCurve::kInterpolationCountId, 3);
  nodes[3]->GetLevel3Attributes()->SetFloat64(NodeCurveGear::kTeethWidthId, 80.0);
  auto* wave = static_cast<NodeCurveWave*>(nodes[4]);
  ASSERT_NE(wave->GetCollection(), nullptr);
  // The two added components join the one a new wave starts with, which makes three.
  for (std::int32_t form : {1, 2}) {
    DataContainer* component = wave->GetCollection()->AddItem();
    ASSERT_NE(component, nullptr);
    component->SetInt32(NodeCurveWave::kFormId, form);
  }
  ASSERT_EQ(wave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 3);
  for (Node* node : nodes) Evaluate(node);
  const std::vector<std::uint8_t> bytes = StoreRecord(document);

  SceneDocument loaded;
  TestProgram().currentDocument = &loaded;
  ASSERT_TRUE(ReadStore(loaded, bytes, 0));
  for (Node* node : nodes) {
    // Objects are matched by id, so the ids have to survive the round trip. The class id is
    // compared right after, before the copy is evaluated.
    auto* copy = static_cast<NodeCurve*>(Node::FromObject(loaded.GetClassLibrary()->FindObject(node->GetObjectId())));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetClassId(), node->GetClassId());
    // The copy is evaluated on its own, so its fragment is rebuilt from the stored attributes
    // before it is compared.
    Evaluate(copy);
    const CurveFragment& original = FirstFragment(static_cast<NodeCurve*>(node));
    const CurveFragment& rebuilt = FirstFragment(copy);
    // The counts must agree before the loop below, which uses one index for both sample arrays.
    ASSERT_EQ(rebuilt.points.GetCount(), original.points.GetCount()) << copy->GetClassName().ToUtf8();
    ASSERT_EQ(rebuilt.samples.GetCount(), original.samples.GetCount());
    for (std::int32_t i = 0; i < rebuilt.samples.GetCount(); ++i) {
      EXPECT_DOUBLE_EQ(rebuilt.samples[i].position.x, original.samples[i].position.x);
      EXPECT_DOUBLE_EQ(rebuilt.samples[i].position.z, original.samples[i].position.z);
    }
  }
  auto* loadedWave =
      static_cast<NodeCurveWave*>(Node::FromObject(loaded.GetClassLibrary()->FindObject(wave->GetObjectId())));
  ASSERT_NE(loadedWave->GetCollection(), nullptr);
  // Compares the containers by address: after loading, the current component must be the list
  // entry itself and not a copy with equal values.
  EXPECT_EQ(loadedWave->GetLevel3Attributes()->FindAny(NodeCurveWave::kCurrentComponentId)->GetContainer(),
            loadedWave->GetLevel3Attributes()->GetArrayItem(NodeCurveWave::kComponentsId, 2)->GetContainer())
      << "the last added component stays the current one";
  // Adding once more shows that the collection of the loaded node works on the loaded array, which
  // goes from 3 to 4.
  ASSERT_NE(loadedWave->GetCollection()->AddItem(), nullptr);
  EXPECT_EQ(loadedWave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 4);
  // The loaded document is local and about to be destroyed, so the program must not keep pointing
  // at it.
  TestProgram().currentDocument = &document;
}

// A NaN radius reads as 1 and an infinite visible end still gives the full 37 samples. For the
// wave, the amplitude falls back to 0.25 rather than the 0.2 a new component holds, so the
// expected radius 1 + 0.2 x 0.25 x sin 60 degrees = 1.0433 proves that the fallback was used.
TEST_F(CurveGeneratorTest, NonFiniteStoredValuesReadAsTheirDefaults) {
  auto* circle = AddCurve<NodeCurveCircle>();
  circle->GetLevel3Attributes()->SetFloat64(NodeCurveCircle::kRadiusId, std::nan(""));
  circle->GetLevel2Attributes()->SetFloat64(NodeCurve::kVisibleEndId, INFINITY);
  Evaluate(circle);
  EXPECT_VECTOR_NEAR(FirstFragment(circle).points[0].position, 1, 0, 0);
  EXPECT_EQ(FirstFragment(circle).samples.GetCount(), 37);
  auto* wave = AddCurve<NodeCurveWave>();
  DataContainer* component = wave->GetLevel3Attributes()->GetArrayItem(NodeCurveWave::kComponentsId, 0)->GetContainer();
  component->SetFloat64(NodeCurveWave::kAmplitudeId, std::nan(""));
  wave->GetLevel3Attributes()->SetFloat64(NodeCurveWave::kTimeId, -INFINITY);
  Evaluate(wave);
  // The default amplitude 0.25 at time 0.
  EXPECT_NEAR(Length3(FirstFragment(wave).points[1].position), 1.0 + 0.2 * 0.25 * std::sin(kPi / 3), 1e-9);
}

TEST_F(CurveGeneratorTest, TheWaveListShowsOneRowPerComponentAndTheComponentRowsFollowTheSelection) {
  auto* wave = AddCurve<NodeCurveWave>();
  // A new wave already has its component selected, so the component rows start out enabled.
  EXPECT_TRUE(wave->IsAttributeEnabled(NodeCurveWave::kAmplitudeId));
  ControlList list(nullptr);
  // The node decides by this id whether the list is its own, as the second list with another id
  // shows below.
  list.SetId(NodeCurveWave::kListId);
  ASSERT_TRUE(wave->GetListColumns(&list));
  ASSERT_EQ(list.GetColumnCount(), 7);
  EXPECT_EQ(list.GetColumn(0)->width, 28);
  EXPECT_TRUE(list.GetColumn(0)->caption.IsEmpty());
  EXPECT_EQ(list.GetColumn(1)->caption, String(u"Form"));
  EXPECT_EQ(list.GetColumn(6)->caption, String(u"Cycle"));
  EXPECT_EQ(list.GetColumn(6)->width, 60);
  wave->GetCollection()->AddItem();
  // An entry that is no container gets no row.
  wave->GetLevel3Attributes()->GetOrAddArrayItem(NodeCurveWave::kComponentsId, 2)->SetInt32(5);
  ASSERT_TRUE(wave->GetListRows(&list));
  // The array has three entries, two components and the integer, but just two rows.
  EXPECT_EQ(list.GetRowCount(), 2);
  ControlList other(nullptr);
  other.SetId(0x26B0);
  EXPECT_FALSE(wave->GetListColumns(&other));

  // Entry 2 exists but is the integer, so there is no component to edit and its rows are disabled.
  wave->GetLevel3Attributes()->SetInt32(NodeCurveWave::kSelectedIndexId, 2);
  EXPECT_FALSE(wave->IsAttributeEnabled(NodeCurveWave::kAmplitudeId));
  // An index of -1 selects nothing. The radius belongs to the curve as a whole and stays enabled.
  wave->GetLevel3Attributes()->SetInt32(NodeCurveWave::kSelectedIndexId, -1);
  EXPECT_FALSE(wave->IsAttributeEnabled(NodeCurveWave::kFormId));
  EXPECT_TRUE(wave->IsAttributeEnabled(NodeCurveWave::kRadiusId));
}

// The first case is the plain curve class with no rows of its own. It must stay first, because its
// row count tells where the class rows begin in the other panels.
TEST_F(CurveGeneratorTest, EveryPanelStartsWithTheCurveRowsAndEndsWithTheClassRows) {
  struct Case {
    std::int32_t classId;
    std::vector<std::int32_t> ids;
  };
  const Case cases[] = {
      {NodeCurve::kClassId, {}},
      {NodeCurveCircle::kClassId, {0x4A00, 0x4000, 0x4B00, 0x4100, 0x4110}},
      {NodeCurveNGon::kClassId, {0x4A00, 0x4000, 0x4010, 0x4B00, 0x4100, 0x4110}},
      {NodeCurveSpiral::kClassId, {0x4A00, 0x4000, 0x4010, 0x4020, 0x4030, 0x4B00, 0x4100, 0x4110}},
      {NodeCurveGear::kClassId, {0x4A00, 0x4000, 0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4B00, 0x4100, 0x4110}},
      {NodeCurveWave::kClassId, {0x4A00, 0x4000, 0x4010, 0x4B00, 0x4020, 0x4B10, 0x4300, 0x4310, 0x4A10, 0x4100,
                                 0x4A20, 0x4210, 0x4230, 0x4F60, 0x4F00, 0x4F10, 0x4F20, 0x4F30, 0x4F40, 0x4F50}},
  };
  std::int32_t curveRows = -1;
  for (const Case& c : cases) {
    Node* node = document.Add(c.classId);
    Dialog* dialog = node->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) ids.push_back(dialog->GetRow(i)->GetId());
    if (curveRows < 0) curveRows = static_cast<std::int32_t>(ids.size());
    // Stops the test on a wrong count before the slices below, which would run past the end of a
    // list that is too short.
    ASSERT_EQ(ids.size(), curveRows + c.ids.size()) << std::hex << c.classId;
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin() + curveRows, ids.end()), c.ids) << std::hex << c.classId;
    const std::vector<std::int32_t> head(ids.begin(), ids.begin() + curveRows);
    // Looks for the shared rows anywhere in the head, so their order among themselves is not
    // checked.
    for (std::int32_t id :
         {0x3A00, 0x3100, 0x3200, 0x3210, 0x3220, 0x3230, 0x3300, 0x3310, 0x3320, 0x3A10, 0x3400, 0x3410})
      EXPECT_NE(std::find(head.begin(), head.end(), id), head.end()) << std::hex << id;
    delete dialog;
  }
}

// The settings change the samples and leave the generator alone. On four evenly spaced points the
// parameter 0.25 falls on the second point at z = -1 and 0.75 on the fourth at z = 1.
TEST_F(CurveGeneratorTest, TheNodesCurveSettingsSampleTheGeneratedFragments) {
  auto* circle = AddCurve<NodeCurveCircle>();
  DataContainer* curve = circle->GetLevel2Attributes();
  curve->SetFloat64(NodeCurve::kVisibleStartId, 0.25);
  curve->SetFloat64(NodeCurve::kVisibleEndId, 0.75);
  Evaluate(circle);
  const CurvePointArray& samples = FirstFragment(circle).samples;
  ASSERT_GE(samples.GetCount(), 2);
  EXPECT_NEAR(samples[0].parameter, 0.25, 1e-9);
  EXPECT_NEAR(samples[samples.GetCount() - 1].parameter, 0.75, 1e-9);
  // Halfway round: the visible half runs from the second point to the fourth.
  EXPECT_NEAR(samples[0].position.z, -1.0, 1e-3);
  EXPECT_NEAR(samples[samples.GetCount() - 1].position.z, 1.0, 1e-3);

  curve->SetFloat64(NodeCurve::kVisibleStartId, 0.0);
  curve->SetFloat64(NodeCurve::kVisibleEndId, 1.0);
  // Subdivision 0 samples just the control points: 4 spans x 1 step + 1 = 5.
  curve->SetInt32(NodeCurve::kSubdivisionId, 0);
  Evaluate(circle);
  EXPECT_EQ(FirstFragment(circle).samples.GetCount(), 5);
  curve->SetInt32(NodeCurve::kSubdivisionId, 1);
  // Two points between neighbours make 3 steps per span, so 4 x 3 + 1 = 13.
  curve->SetInt32(NodeCurve::kInterpolationCountId, 2);
  Evaluate(circle);
  EXPECT_EQ(FirstFragment(circle).samples.GetCount(), 13);
}

// The collection of the copy has to work on the copy's own array. If it still led to the
// original's, the added item would show up there and the counts 2 and 1 would be swapped.
TEST_F(CurveGeneratorTest, ADuplicatedWaveCurveEditsItsOwnList) {
  document.MakeRoot();
  auto* wave = AddCurve<NodeCurveWave>();
  auto* copy = static_cast<NodeCurveWave*>(Node::FromObject(wave->Duplicate(&document, nullptr, true)));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetCollection(), nullptr);
  ASSERT_NE(copy->GetCollection()->AddItem(), nullptr);
  EXPECT_EQ(copy->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 2);
  EXPECT_EQ(wave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 1);
}

}  // namespace
}  // namespace QEL::test
