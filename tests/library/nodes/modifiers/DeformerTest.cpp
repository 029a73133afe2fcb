#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "ModifierFixture.h"

namespace QEL::test {
namespace {

class DeformerTest : public ModifierTest {};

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
  using Twist = NodeModifierTwist;
  using Taper = NodeModifierTaper;
  using Stretch = NodeModifierStretch;
  using Skew = NodeModifierSkew;
  using Squeeze = NodeModifierSqueeze;
  const std::int32_t bounding = NodeModifierAxis::kBoundingId;
  const std::int32_t upper = NodeModifierAxis::kUpperBoundId;
  const std::int32_t lower = NodeModifierAxis::kLowerBoundId;
  const double r = 2.0 / M_PI;
  const double h = std::sqrt(0.5);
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

      {"twist above the upper bound turns on", Twist::kClassId, {{Twist::kStartAngleId, 90}}, {1, 2, 0, 1},
       {-h, 2, -h, 1}},
      {"twist at the upper bound", Twist::kClassId, {{Twist::kStartAngleId, 90}}, {1, 1, 0, 1}, {0, 1, -1, 1}},
      {"twist at the lower bound", Twist::kClassId, {{Twist::kStartAngleId, 90}}, {1, -1, 0, 1}, {1, -1, 0, 1}},
      {"twist with Bounding holds the angle", Twist::kClassId, {{Twist::kStartAngleId, 90}, {bounding, 1}},
       {1, 2, 0, 1}, {0, 2, -1, 1}},
      {"twist about Z", Twist::kClassId, {{NodeModifierAxis::kAxisId, 2}, {Twist::kStartAngleId, 90}},
       {1, 0, 1, 1}, {0, -1, 1, 1}},
      {"twist weight 0.5", Twist::kClassId, {{Twist::kStartAngleId, 90}, {NodeModifierAxis::kWeightId, 0.5}},
       {1, 1, 0, 1}, {0.5, 1, -0.5, 1}},

      {"taper ratio 1 widens above", Taper::kClassId, {{Taper::kRatioId, 1}}, {1, 1, 1, 1}, {2, 1, 2, 1}},
      {"taper ratio 1 closes below", Taper::kClassId, {{Taper::kRatioId, 1}}, {1, -1, 1, 1}, {0, -1, 0, 1}},
      {"taper with Symmetry", Taper::kClassId, {{Taper::kRatioId, 1}, {Taper::kSymmetryId, 1}}, {1, -1, 1, 1},
       {2, -1, 2, 1}},
      {"taper without Apply X", Taper::kClassId, {{Taper::kRatioId, 1}, {Taper::kApplyXId, 0}}, {1, 1, 1, 1},
       {1, 1, 2, 1}},
      {"taper without Apply Y on its own axis", Taper::kClassId, {{Taper::kRatioId, 1}, {Taper::kApplyYId, 0}},
       {1, 1, 1, 1}, {2, 1, 2, 1}},
      {"taper 5e-8", Taper::kClassId, {{Taper::kRatioId, 5e-8}}, {1, 1, 1, 1}, {1, 1, 1, 1}},

      {"stretch halves the middle", Stretch::kClassId, {{Stretch::kRatioId, 1}}, {1, 0, 1, 1}, {0.5, 0, 0.5, 1}},
      {"stretch doubles the axis", Stretch::kClassId, {{Stretch::kRatioId, 1}}, {1, 1, 1, 1}, {1, 2, 1, 1}},
      {"stretch of a negative ratio", Stretch::kClassId, {{Stretch::kRatioId, -1}}, {1, 0, 1, 1}, {2, 0, 2, 1}},
      {"stretch of a negative multiplier", Stretch::kClassId, {{Stretch::kRatioId, 1}, {Stretch::kMultiplierId, -2}},
       {1, 0, 1, 1}, {0.75, 0, 0.75, 1}},
      {"stretch 5e-8", Stretch::kClassId, {{Stretch::kRatioId, 5e-8}}, {1, 0, 1, 1}, {1, 0, 1, 1}},

      {"skew above the bound", Skew::kClassId, {{Skew::kRatioId, 1}, {bounding, 1}}, {0, 3, 0, 1}, {1, 3, 0, 1}},
      {"skew below the bound", Skew::kClassId, {{Skew::kRatioId, 1}, {bounding, 1}}, {0, -3, 0, 1},
       {-1, -3, 0, 1}},
      {"skew about X shifts y", Skew::kClassId, {{NodeModifierAxis::kAxisId, 0}, {Skew::kRatioId, 1}},
       {2, 0, 0, 1}, {2, 2, 0, 1}},
      {"skew direction 90", Skew::kClassId, {{Skew::kRatioId, 1}, {Skew::kDirectionId, 90}}, {0, 1, 0, 1},
       {0, 1, -1, 1}},
      {"skew 5e-8", Skew::kClassId, {{Skew::kRatioId, 5e-8}}, {0, 3, 0, 1}, {0, 3, 0, 1}},

      {"squeeze bulge", Squeeze::kClassId, {{Squeeze::kBulgeRatioId, 1}, {Squeeze::kBulgeCurvatureId, 1}},
       {0.25, 0.5, 0, 1}, {0.25, 4.25, 0, 1}},
      {"squeeze taper above the origin", Squeeze::kClassId,
       {{Squeeze::kTaperRatioId, 1}, {Squeeze::kModifyLowerPartId, 0}}, {1, 0.5, 0, 1}, {1.245074, 0.5, 0, 1}},
      {"squeeze leaves the lower part", Squeeze::kClassId,
       {{Squeeze::kTaperRatioId, 1}, {Squeeze::kModifyLowerPartId, 0}}, {1, -0.5, 0, 1}, {1, -0.5, 0, 1}},
      {"squeeze bulge of a small curvature", Squeeze::kClassId,
       {{Squeeze::kBulgeRatioId, 1}, {Squeeze::kBulgeCurvatureId, 0.25}}, {0.25, 0.5, 0, 1},
       {0.25, 1.5 * 2 * 1.25 - 1, 0, 1}},
      {"squeeze bulge of a negative curvature", Squeeze::kClassId,
       {{Squeeze::kBulgeRatioId, 1}, {Squeeze::kBulgeCurvatureId, -1}}, {0.25, 0.5, 0, 1},
       {0.25, 1.5 * 2 * 0.25 - 1, 0, 1}},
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
    EXPECT_EQ(q.w, c.expected.w) << c.what;
    EXPECT_EQ(modifier->DeformPoint(nullptr, c.point).x, c.point.x) << c.what << ": a null snapshot";
  }
}

TEST_F(DeformerTest, EqualBoundsNeverGiveANaN) {
  const std::int32_t bounding = NodeModifierAxis::kBoundingId;
  struct Case {
    std::int32_t classId;
    std::int32_t upper, lower;
    std::vector<Setting> settings;
    bool unchanged;
  } cases[] = {
      {NodeModifierTwist::kClassId, NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId,
       {{NodeModifierTwist::kStartAngleId, 90}}, true},
      {NodeModifierStretch::kClassId, NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId,
       {{NodeModifierStretch::kRatioId, 1}}, true},
      {NodeModifierSqueeze::kClassId, NodeModifierSqueeze::kSqueezeUpperBoundId,
       NodeModifierSqueeze::kSqueezeLowerBoundId, {{NodeModifierSqueeze::kBulgeRatioId, 1}}, true},
      {NodeModifierSqueeze::kClassId, NodeModifierSqueeze::kSqueezeUpperBoundId,
       NodeModifierSqueeze::kSqueezeLowerBoundId,
       {{NodeModifierSqueeze::kTaperRatioId, 1}, {NodeModifierSqueeze::kModifyLowerPartId, 0}}, false},
      {NodeModifierBend::kClassId, NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId,
       {{NodeModifierBend::kAngleId, 90}}, false},
      {NodeModifierTaper::kClassId, NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId,
       {{NodeModifierTaper::kRatioId, 1}}, false},
      {NodeModifierSkew::kClassId, NodeModifierAxis::kUpperBoundId, NodeModifierAxis::kLowerBoundId,
       {{NodeModifierSkew::kRatioId, 1}}, false},
  };
  for (const Case& c : cases) {
    auto* modifier = NodeModifier::FromNode(document.Add(c.classId));
    for (bool on : {false, true}) {
      DataContainer& values = *modifier->GetLevel3Attributes();
      Apply(values, {{c.upper, 0}, {c.lower, 0}, {bounding, on ? 1.0 : 0.0}});
      for (const Setting& s : c.settings) Apply(values, {s});
      for (const Vector& p : {Vector{0.5, 0, 0.5, 1}, Vector{0.5, 2, 0.5, 1}, Vector{0.5, -2, 0.5, 1}}) {
        const Vector q = Deform(modifier, p);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << std::hex << c.classId;
        if (c.unchanged) EXPECT_VECTOR_NEAR(q, p.x, p.y, p.z);
      }
    }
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
  const std::int32_t start = events.GetListedCount();
  Update();
  const std::vector<EventRecord> logged = EventsSince(start);
  std::int32_t bends = 0;
  for (const EventRecord& record : logged) {
    if (record.source != String(u"Modifier Bend")) continue;
    ++bends;
    EXPECT_EQ(record.type, 5);
    EXPECT_EQ(record.id, 0);
    EXPECT_EQ(record.description, String(u"Box"));
    EXPECT_FALSE(record.duration.IsEmpty());
  }
  EXPECT_EQ(bends, 1);
}

TEST_F(DeformerTest, EachClassLogsItsOwnSourceText) {
  struct Case {
    std::int32_t classId;
    const char16_t* source;
    std::int32_t icon;
  } cases[] = {{NodeModifierBend::kClassId, u"Modifier Bend", 112},
               {NodeModifierTwist::kClassId, u"NodeModifierTwist", 117},
               {NodeModifierSkew::kClassId, u"NodeModifierSkew", 113},
               {NodeModifierSqueeze::kClassId, u"NodeModifierSqueeze", 114},
               {NodeModifierStretch::kClassId, u"NodeModifierStretch", 115},
               {NodeModifierTaper::kClassId, u"NodeModifierTaper", 116}};
  for (const Case& c : cases) {
    Node* cube = AddCube();
    Node* modifier = Attach<Node>(cube, c.classId);
    const std::int32_t start = events.GetListedCount();
    Update();
    EXPECT_EQ(CountEvents(start, c.source), 1) << std::hex << c.classId;
    EXPECT_EQ(modifier->GetIconId(), c.icon);
    EXPECT_TRUE(IsSound(Mesh(cube)));
  }
}

TEST_F(DeformerTest, BoundRowsAreEnabledOnlyWhileBoundingIsOn) {
  auto* bend = static_cast<NodeModifierBend*>(document.Add(NodeModifierBend::kClassId));
  for (bool on : {false, true}) {
    bend->GetLevel3Attributes()->SetBool(NodeModifierAxis::kBoundingId, on);
    EXPECT_EQ(bend->IsAttributeEnabled(NodeModifierAxis::kUpperBoundId), on);
    EXPECT_EQ(bend->IsAttributeEnabled(NodeModifierAxis::kLowerBoundId), on);
    EXPECT_TRUE(bend->IsAttributeEnabled(NodeModifierBend::kAngleId));
  }
  auto* squeeze = static_cast<NodeModifierSqueeze*>(document.Add(NodeModifierSqueeze::kClassId));
  for (bool on : {false, true}) {
    squeeze->GetLevel3Attributes()->SetBool(NodeModifierAxis::kBoundingId, on);
    EXPECT_EQ(squeeze->IsAttributeEnabled(NodeModifierSqueeze::kSqueezeUpperBoundId), on);
    EXPECT_EQ(squeeze->IsAttributeEnabled(NodeModifierSqueeze::kSqueezeLowerBoundId), on);
    EXPECT_TRUE(squeeze->IsAttributeEnabled(NodeModifierSqueeze::kModifyLowerPartId));
  }
  EXPECT_EQ(bend->GetIconId(), 112);
  EXPECT_EQ(bend->GetClassName(), String(u"NodeModifierBend"));
  EXPECT_EQ(bend->GetClassLevel(), 0x300);
  EXPECT_EQ(bend->GetClassIdMask(), 0xFFFF);
}

}  // namespace
}  // namespace QEL::test
