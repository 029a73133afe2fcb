/*
 * Checks that generators refuse a mesh that would pass a size budget before they allocate it, and
 * that they build again once the settings come down. The tally test covers the budget's arithmetic
 * alone. The fixture tests then run a text, a lathe and an extrusion under a memory ceiling, so an
 * attempt to build first and refuse afterwards would show. A refusal leaves an empty mesh and one
 * error event under the builder's label. Each of these tests ends by lowering the settings on the
 * same node and checking that the event count has not moved.
 */
#include <cstdint>
#include <memory>
#include <string>

#include "../InstalledFonts.h"
#include "../MemoryCeiling.h"
#include "SweepFixture.h"
#include "library/geometry/Caps.h"
#include "library/geometry/MeshBudget.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"

namespace QEL::test {
namespace {

// Far less than any of the refused meshes below would take.
constexpr std::int64_t kHeadroom = std::int64_t{1} << 30;

class MeshBudgetTest : public SweepTest {
 protected:
  // Only the text generator is registered here; the lathe and extrude classes that the tests also
  // add have to come from the base set-up.
  void SetUp() override {
    SweepTest::SetUp();
    RegisterGenerator(u"NodeSurfacePolyText", u"Poly Text", NodeSurfacePolyText::kClassId, 0x1237,
                      NodeSurfacePolyText::New, NodeSurfacePolyText::RegisterTemplate);
    InstalledFonts();
  }

  // A curve node of one linear fragment of n samples zigzagging up the y axis, closed or not.
  Node* AddLongPolyline(std::int32_t n, bool closed) {
    Node* node = document.Add(NodeCurve::kClassId);
    auto* curve = new CustomDataCurve;
    auto* fragment = new CurveFragment;
    fragment->interpolation = CurveFragment::Linear;
    fragment->subdivision = CurveFragment::ControlPoints;
    fragment->closed = closed;
    for (std::int32_t i = 0; i < n; ++i) {
      CurveControlPoint point;
      // x alternates between 1.0 and 1.5, so neighbouring samples never fall on one line and the
      // profile stays clear of the y axis. At 0.001 a step, 40,000 samples reach y = 39.999.
      point.position = Vector{1.0 + 0.5 * (i % 2), i * 0.001, 0.0, 1.0};
      fragment->points.Add(point);
    }
    // Spans and samples are derived from the points, so both calls must follow the last Add.
    // Subdividing by control points yields one sample per point, which the face counts in the
    // tests rely on.
    fragment->RebuildSpans();
    fragment->Tessellate(CurveNodeSettings{});
    curve->GetFragments().Add(fragment);
    node->SetGeometry(curve);
    Evaluate(node);
    return node;
  }

  // The error events since first whose source is the builder's label.
  std::int32_t Refusals(std::int32_t first, const char16_t* source) const {
    std::int32_t count = 0;
    for (const EventRecord& record : EventsSince(first))
      if (record.type == EventError && record.source == String(source)) ++count;
    return count;
  }
};

TEST(MeshBudgetTallyTest, CountsPartsUntilTheBudgetIsPassedAndHoldsHugeProducts) {
  MeshBudget budget;
  // The two arguments feed separate tallies. After the next call both stand at exactly kMaximum,
  // which is still allowed; one more in the second tally passes the budget.
  EXPECT_TRUE(budget.Take(MeshBudget::kMaximum - 1, 10));
  EXPECT_TRUE(budget.Take(1, MeshBudget::kMaximum - 10));
  EXPECT_FALSE(budget.IsExceeded());
  EXPECT_FALSE(budget.Take(0, 1));
  EXPECT_TRUE(budget.IsExceeded());
  EXPECT_FALSE(budget.Take(0, 0)) << "a passed budget stays passed";

  EXPECT_EQ(MeshBudget::Product(3, 4), 12);
  // A negative factor counts as nothing, so it cannot lower a tally.
  EXPECT_EQ(MeshBudget::Product(-3, 4), 0);
  // The true product, about 4.6e18, still fits in 64 bits, but its square would not. Product(huge,
  // huge) can equal huge only because the result is clamped to a limit already reached here.
  const std::int64_t huge = MeshBudget::Product(INT32_MAX, INT32_MAX);
  EXPECT_GT(huge, MeshBudget::kMaximum);
  EXPECT_EQ(MeshBudget::Product(huge, huge), huge) << "held, not overflowed";
  MeshBudget held;
  EXPECT_FALSE(held.Take(huge, huge));
  // A clamped count is only a lower bound, so the message has to say "more than".
  EXPECT_NE(held.Describe().ToUtf8().find("more than"), std::string::npos);
}

TEST_F(MeshBudgetTest, ALongTextAtHighSettingsIsRefusedBeforeItIsBuilt) {
  auto* text = Add<NodeSurfacePolyText>();
  std::u16string longText(100000, u'W');
  DataContainer& values = Values(text);
  values.SetString(NodeSurfacePolyText::kTextId, longText.c_str());
  values.SetInt32(NodeSurfacePolyText::kExtrudeSegmentsId, 64);
  values.SetInt32(NodeSurfacePolyText::kCapSegmentsId, 64);
  values.SetFloat64(NodeSurfacePolyText::kToleranceId, 0.1);
  values.SetFloat64(NodeSurfacePolyText::kMinLengthId, 0.001);
  {
    MemoryCeiling ceiling(kHeadroom);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(text);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0);
    EXPECT_EQ(mesh->GetVertices().GetCount(), 0);
  }
  ASSERT_EQ(Refusals(0, u"Surface Poly Text"), 1);
  EXPECT_EQ(EventsSince(0).back().data, text->GetName());
  EXPECT_EQ(values.GetString(NodeSurfacePolyText::kTextId), String(longText.c_str())) << "the text is kept";
  EXPECT_EQ(values.GetInt32(NodeSurfacePolyText::kCapSegmentsId), 64);

  // A shorter text at the same settings builds again.
  values.SetString(NodeSurfacePolyText::kTextId, u"W");
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(text);
  EXPECT_GT(mesh->GetFaces().GetCount(), 0);
  EXPECT_TRUE(IsSound(*mesh));
  // Refusals counts from the first event, so an unchanged 1 means the second build logged no
  // refusal.
  EXPECT_EQ(Refusals(0, u"Surface Poly Text"), 1);
}

TEST_F(MeshBudgetTest, ALatheOfAFinelySampledProfileIsRefusedAndShowsNoGeometry) {
  // 40,000 samples turned in 128 segments: 5.16M points.
  Node* profile = AddLongPolyline(40000, false);
  ASSERT_EQ(FirstFragment(profile).samples.GetCount(), 40000);
  Node* lathe = document.Add(NodeSurfacePolyLathe::kClassId);
  Link(lathe, SweepSources::kProfileId, profile);
  Values(lathe).SetInt32(NodeSurfacePolyLathe::kSweepSegmentsId, 128);
  {
    MemoryCeiling ceiling(kHeadroom);
    Evaluate(lathe);
  }
  const auto* shown = static_cast<const CustomDataSurfacePoly*>(lathe->GetEvaluatedGeometry());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetFaces().GetCount(), 0);
  EXPECT_EQ(Refusals(0, u"Surface Poly Lathe"), 1);
  EXPECT_EQ(Values(lathe).GetInt32(NodeSurfacePolyLathe::kSweepSegmentsId), 128);

  // Fewer segments bring it within the budget: 40,000 x 17 points.
  Values(lathe).SetInt32(NodeSurfacePolyLathe::kSweepSegmentsId, 16);
  Evaluate(lathe);
  shown = static_cast<const CustomDataSurfacePoly*>(lathe->GetEvaluatedGeometry());
  // An open profile of 40,000 samples has 39,999 gaps, each giving one quad per segment.
  EXPECT_EQ(shown->GetFaces().GetCount(), 39999 * 16);
  EXPECT_EQ(Refusals(0, u"Surface Poly Lathe"), 1);
}

// The caps count too: a fillet of 128 steps on each end of a 40,000-point profile would make
// 10.3M points where the extrusion itself makes 80,000.
TEST_F(MeshBudgetTest, AnExtrudeWhoseFilletedCapsPassTheBudgetIsRefused) {
  Node* profile = AddLongPolyline(40000, true);
  Node* extrude = document.Add(NodeSurfacePolyExtrude::kClassId);
  Link(extrude, SweepSources::kProfileId, profile);
  // The end cap's attributes lie 0x40 above the start cap's, so one loop sets both.
  for (std::int32_t offset : {0, 0x40}) {
    Caps(extrude).SetInt32(NodeSurfacePoly::kCapsStartTypeId + offset, CapsSettings::TypeFillet);
    Caps(extrude).SetInt32(NodeSurfacePoly::kCapsStartStepsId + offset, CapsSettings::kMaximumSteps);
  }
  {
    MemoryCeiling ceiling(kHeadroom);
    Evaluate(extrude);
  }
  const auto* shown = static_cast<const CustomDataSurfacePoly*>(extrude->GetEvaluatedGeometry());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetFaces().GetCount(), 0);
  EXPECT_EQ(Refusals(0, u"Surface Poly Extrude"), 1);

  // Without caps the extrusion alone is built.
  for (std::int32_t offset : {0, 0x40}) Caps(extrude).SetInt32(NodeSurfacePoly::kCapsStartTypeId + offset, 0);
  Evaluate(extrude);
  shown = static_cast<const CustomDataSurfacePoly*>(extrude->GetEvaluatedGeometry());
  // The closed profile has as many sides as samples; an open one would give 39,999 faces.
  EXPECT_EQ(shown->GetFaces().GetCount(), 40000);
  EXPECT_EQ(Refusals(0, u"Surface Poly Extrude"), 1);
}

}  // namespace
}  // namespace QEL::test
