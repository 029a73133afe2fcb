// The text curve and the text surface with attributes from files, merges and presets: any
// value of the right kind whatever the template's range, non-finite numbers, long texts of
// code units without glyphs, and outlines no font reader delivers. Each must build a sound,
// bounded result; run in the sanitizer build.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../../InstalledFonts.h"
#include "../SweepFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/NodeCurveText.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"

namespace QEL::test {
namespace {

// "Text" at the largest segment counts: about 300 columns of 2 x 64 + 64 + 4 rows.
constexpr std::int32_t kMostFaces = 200000;

// Adds the text surface and text curve classes to the sweep fixture, with helpers that select
// attributes by kind and check both kinds of result. The surface is built through Build and gives
// a mesh; the curve is built by calling BuildGeometry directly and gives fragments of samples,
// hence the two overloads of AllFinite.
class TextStoredValuesTest : public SweepTest {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    RegisterGenerator(u"NodeSurfacePolyText", u"Poly Text", NodeSurfacePolyText::kClassId, 0x1237,
                      NodeSurfacePolyText::New, NodeSurfacePolyText::RegisterTemplate);
    // Set-up runs again for every test in the process, so the class is registered only when it is
    // not known yet.
    if (!FindClassInfo(NodeCurveText::kClassId))
      RegisterClass(u"NodeCurveText", u"Text Curves", NodeCurveText::kClassId, 0x1276, NodeCurveText::New,
                    NodeCurveText::RegisterTemplate);
    // Called for its effect, as the result is dropped. It comes before any text node is built,
    // because the tests below expect real glyphs.
    InstalledFonts();
  }

  static std::vector<std::int32_t> IdsOfKind(std::int32_t classId, std::int32_t kind) {
    std::vector<std::int32_t> ids;
    Array<AttributeDescriptor*> all;
    FindTemplate(classId)->GetDescriptors().Collect(all);
    for (std::int32_t i = 0; i < all.GetCount(); ++i) {
      const Data* value = all[i]->Find(AttributeDescriptor::kKeyDefault);
      // The default value decides the kind, and a descriptor without one is left out.
      if (value && value->GetKind() == kind) ids.push_back(all[i]->GetId());
    }
    return ids;
  }

  static bool AllFinite(const CustomDataSurfacePoly& mesh) {
    for (std::int32_t slot : {0, 1, 5}) {
      // A channel the mesh does not have is passed over, so finite here does not mean that the
      // mesh has any points.
      const SurfaceChannel* channel = mesh.GetChannel(slot);
      for (std::int32_t i = 0; channel && i < channel->values.GetCount(); ++i) {
        const Vector& v = channel->values[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
      }
    }
    return true;
  }

  static bool AllFinite(const CustomDataCurve& curve) {
    // Only sample positions are looked at, and a curve without fragments passes; the callers that
    // need outlines check the fragment count.
    for (std::int32_t f = 0; f < curve.GetFragments().GetCount(); ++f) {
      const CurveFragment& fragment = *curve.GetFragments()[f];
      for (std::int32_t i = 0; i < fragment.samples.GetCount(); ++i) {
        const Vector& p = fragment.samples[i].position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      }
    }
    return true;
  }

  // Spaces with the given units among them, count units in all.
  static String LongText(std::int32_t count, std::initializer_list<char16_t> among) {
    String text;
    std::int32_t i = 0;
    // The length ends the loop, not i, because a round can append several units. With seven units
    // in the group, 997 rounds add 7 + 996 = 1,003 units, so a text of 100,000 holds the group 100
    // times. A group that starts just before the end could run past count.
    while (text.GetLength() < count) {
      if (i % 997 == 0) {
        for (char16_t unit : among) text.AppendChar(unit);
      } else {
        text.AppendChar(u' ');
      }
      ++i;
    }
    return text;
  }
};

TEST_F(TextStoredValuesTest, StoredCountsAndEnumerationsOutsideTheTemplateBuildBoundedMeshes) {
  for (std::int32_t value : {INT_MIN, -1, 0, 1, 2, 3, 7, 1000000, INT_MAX}) {
    Node* node = document.Add(NodeSurfacePolyText::kClassId);
    // All Int32 attributes take the same number at once, so the segment counts reach their limits
    // together, which is the case kMostFaces is worked out for.
    for (std::int32_t id : IdsOfKind(NodeSurfacePolyText::kClassId, DataKindInt32)) Values(node).SetInt32(id, value);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << value;
    EXPECT_TRUE(AllFinite(*mesh)) << value;
    // However wrong the numbers, the letters must still appear, so an empty mesh is a failure
    // here.
    EXPECT_GT(CountsOf(*mesh).faces, 0) << value;
    EXPECT_LE(CountsOf(*mesh).faces, kMostFaces) << value;

    auto* curve = static_cast<NodeCurveText*>(document.Add(NodeCurveText::kClassId));
    curve->GetLevel3Attributes()->SetInt32(NodeCurveText::kPlaneId, value);
    // BuildGeometry hands over a raw pointer that the caller has to delete, so it goes straight
    // into a unique_ptr.
    std::unique_ptr<CustomData> built(curve->BuildGeometry(true));
    const auto& text = static_cast<const CustomDataCurve&>(*built);
    // Each closed outline is one fragment. In "Text" the T, x and t have one each and the e has a
    // second for its hole: 1 + 2 + 1 + 1 = 5. The plane turns the outlines but must not lose any.
    EXPECT_EQ(text.GetFragments().GetCount(), 5) << value;
    EXPECT_TRUE(AllFinite(text)) << value;
  }
}

TEST_F(TextStoredValuesTest, NonFiniteAndHugeNumbersBuildFiniteResults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.0 and -1.0 are ordinary numbers but poor sizes, and a step or scale divided by them can
  // become infinite or change sign.
  for (double bad : {nan, inf, -inf, 1e300, -1e300, 0.0, -1.0}) {
    Node* node = document.Add(NodeSurfacePolyText::kClassId);
    for (std::int32_t id : IdsOfKind(NodeSurfacePolyText::kClassId, DataKindFloat64)) Values(node).SetFloat64(id, bad);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << bad;
    EXPECT_TRUE(AllFinite(*mesh)) << bad;
    // Only the upper limit is checked, since a text of size 0 may rightly have no faces.
    EXPECT_LE(CountsOf(*mesh).faces, kMostFaces) << bad;

    auto* curve = static_cast<NodeCurveText*>(document.Add(NodeCurveText::kClassId));
    for (std::int32_t id : IdsOfKind(NodeCurveText::kClassId, DataKindFloat64))
      curve->GetLevel3Attributes()->SetFloat64(id, bad);
    std::unique_ptr<CustomData> built(curve->BuildGeometry(true));
    EXPECT_TRUE(AllFinite(static_cast<const CustomDataCurve&>(*built))) << bad;
  }
}

// D83D and DE00 form a pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, a character beyond 16 bits.
// The DC00 after them has no first half. The zero unit at the end of the group must not end the
// text, so its length has to be counted and not searched for.
TEST_F(TextStoredValuesTest, AHundredThousandCodeUnitsWithoutGlyphsOrOfOtherPlanesLayOut) {
  // Lone and paired surrogates, controls, a non-character and letters among spaces.
  const String text = LongText(100000, {u'\xD83D', u'\xDE00', u'\xDC00', u'\x0001', u'\xFFFF', u'A', u'\x0000'});
  Node* node = document.Add(NodeSurfacePolyText::kClassId);
  Values(node).SetString(NodeSurfacePolyText::kTextId, text);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
  EXPECT_TRUE(IsSound(*mesh));
  EXPECT_TRUE(AllFinite(*mesh));
  // The group contains a letter A, so there must be faces however the units around it are treated.
  EXPECT_GT(CountsOf(*mesh).faces, 0);

  auto* curve = static_cast<NodeCurveText*>(document.Add(NodeCurveText::kClassId));
  curve->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, text);
  std::unique_ptr<CustomData> built(curve->BuildGeometry(true));
  const auto& outlines = static_cast<const CustomDataCurve&>(*built);
  EXPECT_GT(outlines.GetFragments().GetCount(), 0);
  EXPECT_TRUE(AllFinite(outlines));
}

TEST_F(TextStoredValuesTest, OutlinesNoFontDeliversFlattenToBoundedPolylines) {
  GlyphOutline glyph;
  // The number has to match the contours table below, which the loop indexes by the same c.
  ASSERT_TRUE(glyph.SetContourCount(5));
  // Control points only; one point; on-curve points only with repeats; a long run of
  // control points; coordinates at the int16 limits.
  const struct {
    std::vector<std::array<double, 2>> points;
    std::vector<bool> onCurve;
  } contours[] = {
      {{{0, 0}, {100, 0}, {100, 100}}, {false, false, false}},
      {{{5, 5}}, {true}},
      {{{0, 0}, {0, 0}, {10, 0}, {10, 0}, {0, 10}}, {true, true, true, true, true}},
      {{{0, 0}, {1, 50}, {2, -50}, {3, 50}, {4, -50}, {5, 0}}, {true, false, false, false, false, true}},
      {{{-32768, -32768}, {32767, -32768}, {32767, 32767}}, {true, false, true}},
  };
  for (std::int32_t c = 0; c < 5; ++c) {
    GlyphContour& contour = glyph[c];
    // The point count is set before any point is written, since the loop below fills the contour
    // by index.
    ASSERT_TRUE(contour.SetPointCount(static_cast<std::int32_t>(contours[c].points.size())));
    for (std::int32_t k = 0; k < contour.GetPointCount(); ++k) {
      contour[k].x = contours[c].points[static_cast<std::size_t>(k)][0];
      contour[k].y = contours[c].points[static_cast<std::size_t>(k)][1];
      contour[k].onCurve = contours[c].onCurve[static_cast<std::size_t>(k)];
    }
  }
  std::vector<NodeSurfacePolyText::FlatContour> flat;
  // The flattening is called directly, because these outlines cannot be reached through a font and
  // a text attribute.
  NodeSurfacePolyText::FlattenGlyph(glyph, 60.0, 0.1, 0.001, 1.0 / 2048, flat);
  ASSERT_EQ(flat.size(), 5u);
  // A contour that gives nothing still keeps its place, so flat[c] belongs to glyph[c]. The single
  // point of the second contour comes out twice, as its own start and end.
  EXPECT_TRUE(flat[0].empty());
  EXPECT_EQ(flat[1].size(), 2u);
  for (const NodeSurfacePolyText::FlatContour& contour : flat) {
    // Halving a curve to the maximum depth at most doubles its pieces at each level, so the limit
    // grows as a power of two. The factor 4 fits the longest run in the table, four control points
    // between two on-curve points, which makes four curves.
    EXPECT_LE(contour.size(), (1u << (NodeSurfacePolyText::kMaximumDepth + 1)) * 4 + 8);
    for (const NodeSurfacePolyText::FlatPoint& p : contour) {
      EXPECT_TRUE(std::isfinite(p.x));
      EXPECT_TRUE(std::isfinite(p.y));
    }
    if (!contour.empty()) {
      // Closing has to be exact: the last point repeats the first, without a rounding difference
      // between them.
      EXPECT_EQ(contour.front().x, contour.back().x);
      EXPECT_EQ(contour.front().y, contour.back().y);
    }
  }
}

}  // namespace
}  // namespace QEL::test
