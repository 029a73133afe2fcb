/*
 * Checks the bend deformer at three depths: its point formula, its pass over a cube's mesh, and
 * what it reports to the event log and through its attribute rows. The formula cases run a table
 * through modifiers without an owner, one snapshot per point. The cube test then takes its
 * expected vertices from that same single-point path, so it relies on the formula cases holding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "ModifierFixture.h"

namespace QEL::test {
namespace {

class DeformerTest : public ModifierTest {};

// Settings go on top of a newly added modifier's defaults, so a case lists only what differs from
// them.
struct MappingCase {
  const char* what;
  std::int32_t classId;
  std::vector<Setting> settings;
  Vector point;
  Vector expected;
};

// Axis Y, no bounds and the identity frame unless a case says otherwise.
std::vector<MappingCase> MappingCases() {
  using Bend = NodeModifierBend;
  const std::int32_t bounding = NodeModifierAxis::kBoundingId;
  const std::int32_t upper = NodeModifierAxis::kUpperBoundId;
  const std::int32_t lower = NodeModifierAxis::kLowerBoundId;
  // With R 1 a 90 degree bend turns a length of 1 into a quarter circle, whose radius is 1 / (pi /
  // 2) = 2 / pi. The point (0, 1, 0) therefore ends at (r, r, 0), and one unit more past an upper
  // bound of 1 runs on along +X to 1 + r. Weight 0.5 takes the midpoint of (0, 1) and (r, r).
  const double r = 2.0 / M_PI;
  // A stored radius of 0 bends like 0.01: a point at height 0.01 already takes the full 90 degrees
  // and lands at 0.01 * r on both axes. At 5e-8 degrees the true shift is only about 4e-10, so the
  // point has to come back unchanged within the tolerance.
  return {
      {"bend 90, R 1", Bend::kClassId, {{Bend::kAngleId, 90}}, {0, 1, 0, 1}, {r, r, 0, 1}},
      {"bend keeps the origin", Bend::kClassId, {{Bend::kAngleId, 90}}, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"bend beyond the upper bound goes straight on", Bend::kClassId,
       {{Bend::kAngleId, 90}, {bounding, 1}, {upper, 1}}, {0, 2, 0, 1}, {1 + r, r, 0, 1}},
      {"bend below the lower bound", Bend::kClassId, {{Bend::kAngleId, 90}, {bounding, 1}, {lower, 0}},
       {0, -1, 0, 1}, {0, -1, 0, 1}},
      {"bend direction 90", Bend::kClassId, {{Bend::kAngleId, 90}, {Bend::kDirectionId, 90}}, {0, 1, 0, 1},
       {0, r, -r, 1}},
      {"bend weight 0.5", Bend::kClassId, {{Bend::kAngleId, 90}, {NodeModifierAxis::kWeightId, 0.5}}, {0, 1, 0, 1},
       {r / 2, 0.5 + r / 2, 0, 1}},
      {"bend 5e-8 degrees", Bend::kClassId, {{Bend::kAngleId, 5e-8}}, {0.3, 1, 0.2, 1}, {0.3, 1, 0.2, 1}},
      {"bend about X bends towards +Y", Bend::kClassId, {{NodeModifierAxis::kAxisId, 0}, {Bend::kAngleId, 90}},
       {1, 0, 0, 1}, {r, r, 0, 1}},
      {"bend about Z bends towards +X", Bend::kClassId, {{NodeModifierAxis::kAxisId, 2}, {Bend::kAngleId, 90}},
       {0, 0, 1, 1}, {r, 0, r, 1}},
      {"bend keeps w", Bend::kClassId, {{Bend::kAngleId, 90}}, {0, 0, 0, 0.5}, {0, 0, 0, 0.5}},
      {"bend with an axis out of range", Bend::kClassId, {{NodeModifierAxis::kAxisId, 7}, {Bend::kAngleId, 90}},
       {0, 1, 0, 1}, {0, 1, 0, 1}},
      {"bend with a stored radius 0 reads the least radius", Bend::kClassId,
       {{Bend::kAngleId, 90}, {Bend::kRadiusId, 0}}, {0, 0.01, 0, 1}, {0.01 * r, 0.01 * r, 0, 1}},
  };
}

TEST_F(DeformerTest, MappingsOfThePointFormulas) {
  for (const MappingCase& c : MappingCases()) {
    auto* modifier = NodeModifier::FromNode(document.Add(c.classId));
    ASSERT_NE(modifier, nullptr) << c.what;
    for (const Setting& s : c.settings) Apply(*modifier->GetLevel3Attributes(), {s});
    const Vector q = Deform(modifier, c.point);
    EXPECT_NEAR(q.x, c.expected.x, 1e-6) << c.what;
    EXPECT_NEAR(q.y, c.expected.y, 1e-6) << c.what;
    EXPECT_NEAR(q.z, c.expected.z, 1e-6) << c.what;
    // w is compared exactly, since the bend has to pass it through untouched, also where it is
    // 0.5.
    EXPECT_EQ(q.w, c.expected.w) << c.what;
    EXPECT_EQ(modifier->DeformPoint(nullptr, c.point).x, c.point.x) << c.what << ": a null snapshot";
  }
}

TEST_F(DeformerTest, ABendOnACubeThroughTheStack) {
  Node* cube = AddCube();
  auto* bend = Attach<NodeModifierBend>(cube);
  Edit(bend, {{NodeModifierBend::kAngleId, 90}});
  const auto& mesh = Mesh(cube);
  const auto& base = *static_cast<const CustomDataSurfacePoly*>(cube->GetGeometry());
  for (std::int32_t i = 0; i < base.GetChannel(0)->values.GetCount(); ++i) {
    const Vector expected = Deform(bend, base.GetChannel(0)->values[i]);
    EXPECT_VECTOR_NEAR(mesh.GetChannel(0)->values[i], expected.x, expected.y, expected.z);
  }
  EXPECT_TRUE(IsSound(mesh));
}

TEST_F(DeformerTest, TheBendTimesItsSurfacePassAsModifierBend) {
  Node* cube = AddCube();
  cube->SetName(u"Box");
  Attach<NodeModifierBend>(cube);
  // The log's length before the update marks where this test's records begin.
  const std::int32_t start = events.GetListedCount();
  Update();
  const std::vector<EventRecord> logged = EventsSince(start);
  std::int32_t bends = 0;
  for (const EventRecord& record : logged) {
    // The same update also logs the cube's own build, so records from other sources are skipped.
    if (record.source != String(u"Modifier Bend")) continue;
    ++bends;
    EXPECT_EQ(record.type, 5);
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.description, String(u"Box"));
    EXPECT_FALSE(record.duration.IsEmpty());
  }
  EXPECT_EQ(bends, 1);
}

TEST_F(DeformerTest, BoundRowsAreEnabledOnlyWhileBoundingIsOn) {
  auto* bend = static_cast<NodeModifierBend*>(document.Add(NodeModifierBend::kClassId));
  // Both states are written explicitly, so the result does not hang on the default of the bounding
  // switch.
  for (bool on : {false, true}) {
    bend->GetLevel3Attributes()->SetBool(NodeModifierAxis::kBoundingId, on);
    EXPECT_EQ(bend->IsAttributeEnabled(NodeModifierAxis::kUpperBoundId), on);
    EXPECT_EQ(bend->IsAttributeEnabled(NodeModifierAxis::kLowerBoundId), on);
    EXPECT_TRUE(bend->IsAttributeEnabled(NodeModifierBend::kAngleId));
  }
  EXPECT_EQ(bend->GetIconId(), 112);
  EXPECT_EQ(bend->GetClassName(), String(u"NodeModifierBend"));
  EXPECT_EQ(bend->GetClassLevel(), 0x300);
  EXPECT_EQ(bend->GetClassIdMask(), 0xFFFF);
}

}  // namespace
}  // namespace QEL::test
