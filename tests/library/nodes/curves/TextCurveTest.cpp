/*
 * Checks how a text node turns font glyphs into closed curve fragments, covering pen movement,
 * kerning, tangents, planes, tilt, reversal and empty results. Some tests run a full evaluation
 * and read the node's curve, while others build the geometry directly and own the result. Expected
 * positions come from font units divided by the em size, from a separate glyph layout, or from an
 * earlier build of the same node. Fonts are set up by the fixture before any text is built.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "../InstalledFonts.h"
#include "CurveFixture.h"
#include "library/image/fonts/GlyphOutline.h"
#include "library/nodes/curves/GlyphLayout.h"
#include "library/nodes/curves/NodeCurveText.h"

namespace QEL::test {
namespace {

// Liberation Serif Regular, which the system gives for the default face.
constexpr double kEm = 2048.0;

// Helpers for making text nodes and building their curves; the font set-up in SetUp has to come
// before either is used.
class TextCurveTest : public CurveTest {
 protected:
  void SetUp() override {
    CurveTest::SetUp();
    // The static runs the registration once per process and keeps its result, so the assertion
    // below holds or fails alike for every test.
    static const bool registered = RegisterClass(u"NodeCurveText", u"Text Curves", NodeCurveText::kClassId, 0x1276,
                                                 NodeCurveText::New, NodeCurveText::RegisterTemplate);
    ASSERT_TRUE(registered);
    InstalledFonts();
  }

  // Sets nothing but the text and does not evaluate; the face, kerning, plane and tilt keep their
  // defaults until a test changes them.
  NodeCurveText* AddText(const char16_t* text) {
    auto* node = AddCurve<NodeCurveText>();
    node->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, text);
    return node;
  }

  // Calls the builder directly, without an evaluation. The caller owns the returned curve, and
  // fragment references taken from it end with the pointer.
  static std::unique_ptr<CustomDataCurve> Built(NodeCurveText* node) {
    return std::unique_ptr<CustomDataCurve>(static_cast<CustomDataCurve*>(node->BuildGeometry(true)));
  }

  // The member pointer picks the axis, so one loop serves x, y and z. Points at x = 0.4, 0.1 and
  // 0.7 give 0.1; a fragment without points gives infinity.
  static double Smallest(const CurveFragment& fragment, double Vector::*axis) {
    double least = std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      least = std::min(least, fragment.points[i].position.*axis);
    return least;
  }
};

TEST_F(TextCurveTest, TheDefaultTextIsFiveClosedOutlinesStartingAtTheOrigin) {
  NodeCurveText* node = AddText(u"Text");
  Evaluate(node);
  const CustomDataCurve* curve = node->GetCurve();
  ASSERT_NE(curve, nullptr);
  const CurveFragmentList& fragments = curve->GetFragments();
  ASSERT_EQ(fragments.GetCount(), 5);
  // T, x and t have one outline each and e has two because of its hole: 1 + 2 + 1 + 1 = 5
  // fragments, in text order.
  const std::int32_t points[] = {19, 16, 5, 28, 19};
  for (std::int32_t f = 0; f < 5; ++f) {
    const CurveFragment& fragment = *fragments[f];
    EXPECT_EQ(fragment.points.GetCount(), points[f]) << f;
    EXPECT_TRUE(fragment.closed) << f;
    EXPECT_EQ(fragment.degree, NodeCurveText::kOutlineDegree) << f;
    EXPECT_EQ(fragment.interpolation, CurveFragment::FromNode) << f;
    // More samples than control points means that evaluation has subdivided the outline.
    EXPECT_GT(fragment.samples.GetCount(), fragment.points.GetCount()) << f;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) {
      EXPECT_DOUBLE_EQ(fragment.points[i].position.z, 0.0);
      EXPECT_DOUBLE_EQ(fragment.points[i].position.w, 1.0);
    }
  }
  // The leftmost point of the first glyph is at 0, so any space the font leaves before it does not
  // shift the text.
  EXPECT_NEAR(Smallest(*fragments[0], &Vector::x), 0.0, 1e-12);
  EXPECT_TRUE(EventsOfType(4).empty()) << "text is not timed";
}

TEST_F(TextCurveTest, ASpaceMovesThePenLikeAColonAndKerningComesBetweenGlyphs) {
  NodeCurveText* node = AddText(u"T T");
  std::unique_ptr<CustomDataCurve> curve = Built(node);
  // The space moves the pen but adds no fragment, leaving the two T outlines.
  ASSERT_EQ(curve->GetFragments().GetCount(), 2);
  EXPECT_NEAR(Smallest(*curve->GetFragments()[0], &Vector::x), 0.0, 1e-12);
  // The second T starts at 1621 / 2048 = 0.7915 plus the default kerning of 0.1, about 0.8915.
  EXPECT_NEAR(Smallest(*curve->GetFragments()[1], &Vector::x), 1621.0 / kEm + 0.1, 1e-9);

  node->GetLevel3Attributes()->SetFloat64(NodeCurveText::kKerningId, 0.0);
  // Assigning the new curve deletes the previous one, so the fragment is fetched again and no
  // reference is kept across builds.
  curve = Built(node);
  EXPECT_NEAR(Smallest(*curve->GetFragments()[1], &Vector::x), 1621.0 / kEm, 1e-9);
}

TEST_F(TextCurveTest, OnlyOnCurvePointsBecomeControlPointsWithTangentsHalfWayToTheirControls) {
  FontLibrary& fonts = InstalledFonts();
  // A second layout with the same face supplies the raw glyph points, pen and scale from which the
  // expected values are worked out.
  GlyphLayout layout(&fonts, u"Times New Roman", false, false);
  ASSERT_TRUE(layout.HasFont());
  layout.Start(u"o", 0.0);
  const GlyphOutline* glyph = nullptr;
  double pen = 0.0, scale = 0.0;
  ASSERT_TRUE(layout.Next(glyph, pen, scale));
  const GlyphContour& outer = (*glyph)[0];
  // The points are copied because the layout is started again below, and the comparison should not
  // depend on the glyph pointer after that.
  std::vector<GlyphPoint> points;
  for (std::int32_t i = 0; i < outer.GetPointCount(); ++i) points.push_back(outer[i]);
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  layout.Start(u"", 0.0);

  std::unique_ptr<CustomDataCurve> curve = Built(AddText(u"o"));
  const CurveFragment& fragment = *curve->GetFragments()[0];
  // Advances for on-curve points alone, while k walks all glyph points, so the two indices drift
  // apart at each off-curve point.
  std::int32_t control = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (!points[static_cast<std::size_t>(k)].onCurve) continue;
    ASSERT_LT(control, fragment.points.GetCount());
    const CurveControlPoint& point = fragment.points[control++];
    const GlyphPoint& p = points[static_cast<std::size_t>(k)];
    const double x = (p.x * scale + pen), y = p.y * scale;
    EXPECT_NEAR(point.position.x, x, 1e-12);
    EXPECT_NEAR(point.position.y, y, 1e-12);
    // Adding n - 1 before the modulo avoids a negative index: with n = 10, k = 0 gives 9, the last
    // point of the closed contour.
    const GlyphPoint& before = points[static_cast<std::size_t>((k + n - 1) % n)];
    const GlyphPoint& after = points[static_cast<std::size_t>((k + 1) % n)];
    // A tangent is half the way to a neighbouring off-curve point and zero beside an on-curve one.
    // A point at 0.2 with a control at 0.6 gets 0.5 * 0.4 = 0.2. The pen enters x alone, so the y
    // line below has no such term.
    const double inX = before.onCurve ? 0.0 : 0.5 * (before.x * scale + pen - x);
    const double outY = after.onCurve ? 0.0 : 0.5 * (after.y * scale - y);
    EXPECT_NEAR(point.inTangent.x, inX, 1e-12) << k;
    EXPECT_NEAR(point.outTangent.y, outY, 1e-12) << k;
    EXPECT_DOUBLE_EQ(point.autoInTangent.x, point.inTangent.x);
    EXPECT_DOUBLE_EQ(point.autoOutTangent.y, point.outTangent.y);
    EXPECT_DOUBLE_EQ(point.weight, 1.0);
    EXPECT_DOUBLE_EQ(point.selectionWeight, 1.0);
  }
  // Equal totals show that the node made no control points beyond the on-curve ones.
  EXPECT_EQ(control, fragment.points.GetCount());
}

TEST_F(TextCurveTest, PlanesTiltAndReverse) {
  NodeCurveText* node = AddText(u"T");
  std::unique_ptr<CustomDataCurve> flat = Built(node);
  // Refers into flat, which has to stay alive while the planes and the tilt are compared with it.
  const CurveFragment& t = *flat->GetFragments()[0];

  // Names the axes that take the flat x and y and the one left at 0. Plane 1 turns (x, y) into (x,
  // 0, y), and plane 2 turns it into (0, y, x).
  struct Case {
    std::int32_t plane;
    double Vector::*along;
    double Vector::*up;
    double Vector::*zero;
  } cases[] = {{1, &Vector::x, &Vector::z, &Vector::y}, {2, &Vector::z, &Vector::y, &Vector::x}};
  for (const Case& c : cases) {
    node->GetLevel3Attributes()->SetInt32(NodeCurveText::kPlaneId, c.plane);
    std::unique_ptr<CustomDataCurve> curve = Built(node);
    const CurveFragment& turned = *curve->GetFragments()[0];
    ASSERT_EQ(turned.points.GetCount(), t.points.GetCount());
    for (std::int32_t i = 0; i < t.points.GetCount(); ++i) {
      EXPECT_DOUBLE_EQ(turned.points[i].position.*c.along, t.points[i].position.x) << c.plane;
      EXPECT_DOUBLE_EQ(turned.points[i].position.*c.up, t.points[i].position.y) << c.plane;
      EXPECT_DOUBLE_EQ(turned.points[i].position.*c.zero, 0.0) << c.plane;
    }
  }
  // Each option is put back before the next is tried, so the tilt is measured in the flat plane.
  node->GetLevel3Attributes()->SetInt32(NodeCurveText::kPlaneId, 0);

  node->GetLevel3Attributes()->SetFloat64(NodeCurveText::kTiltId, 45.0);
  std::unique_ptr<CustomDataCurve> tilted = Built(node);
  for (std::int32_t i = 0; i < t.points.GetCount(); ++i) {
    const Vector& p = t.points[i].position;
    // The tangent of 45 degrees is 1, so x grows by the full height: (0.3, 0.6) becomes (0.9,
    // 0.6), and y stays as it was.
    EXPECT_NEAR(tilted->GetFragments()[0]->points[i].position.x, p.x + p.y, 1e-12);
    EXPECT_DOUBLE_EQ(tilted->GetFragments()[0]->points[i].position.y, p.y);
  }
  node->GetLevel3Attributes()->SetFloat64(NodeCurveText::kTiltId, 0.0);

  node->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, u"Text");
  std::unique_ptr<CustomDataCurve> forward = Built(node);
  node->GetLevel3Attributes()->SetBool(NodeCurveText::kReverseId, true);
  std::unique_ptr<CustomDataCurve> reversed = Built(node);
  ASSERT_EQ(reversed->GetFragments().GetCount(), forward->GetFragments().GetCount());
  for (std::int32_t f = 0; f < forward->GetFragments().GetCount(); ++f) {
    const CurveFragment& a = *forward->GetFragments()[f];
    const CurveFragment& b = *reversed->GetFragments()[f];
    ASSERT_EQ(a.points.GetCount(), b.points.GetCount()) << f;
    const std::int32_t n = a.points.GetCount();
    // Multisets compare the points whatever their order or starting point, and still count
    // duplicates.
    std::multiset<std::pair<double, double>> sa, sb;
    for (std::int32_t i = 0; i < n; ++i) {
      sa.insert({a.points[i].position.x, a.points[i].position.y});
      sb.insert({b.points[i].position.x, b.points[i].position.y});
    }
    EXPECT_EQ(sa, sb) << f;
    // The walk turns: the point after another comes before it once reversed.
    std::int32_t at = 0;
    // The reversed outline may start elsewhere, so the forward outline's first point is looked up;
    // at = n means it was not found.
    while (at < n && !(b.points[at].position.x == a.points[0].position.x &&
                       b.points[at].position.y == a.points[0].position.y))
      ++at;
    ASSERT_LT(at, n) << f;
    // The forward successor has to be the reversed predecessor. With n = 5 and at = 0 the index
    // wraps to 4.
    EXPECT_DOUBLE_EQ(b.points[(at + n - 1) % n].position.x, a.points[1].position.x) << f;
    EXPECT_DOUBLE_EQ(b.points[(at + n - 1) % n].position.y, a.points[1].position.y) << f;
  }
}

TEST_F(TextCurveTest, NoFontNoTextOrOnlySpacesGiveACurveWithoutFragments) {
  // The four cases are an unknown face, an empty face, an empty text and a text of spaces alone.
  struct Case {
    const char16_t* face;
    const char16_t* text;
  } cases[] = {{u"No Such Face", u"Text"}, {u"", u"Text"}, {u"Times New Roman", u""}, {u"Times New Roman", u"   "}};
  for (const Case& c : cases) {
    NodeCurveText* node = AddText(c.text);
    // Setting a face succeeds even when no such font exists, and the name is stored as given.
    EXPECT_TRUE(node->SetFont(c.face, false, false));
    EXPECT_EQ(node->GetLevel3Attributes()->GetString(NodeCurveText::kFaceId), String(c.face));
    Evaluate(node);
    // The result has to be an existing curve with an empty fragment list, not a null curve.
    ASSERT_NE(node->GetCurve(), nullptr);
    EXPECT_EQ(node->GetCurve()->GetFragments().GetCount(), 0);
  }
}

}  // namespace
}  // namespace QEL::test
