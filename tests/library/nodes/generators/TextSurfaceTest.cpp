/*
 * Checks the generator that turns a string into an extruded mesh, along with the edge blending and
 * curve flattening it relies on. Most tests add a text node, change its stored values, build a
 * mesh and then inspect faces, shading groups, positions and mapping. The fixture registers the
 * node classes first, since a node can only be added once its class is known. Two tests also call
 * the blending and subdivision functions directly with hand-made points, and the last one sends
 * the text's curves through a planar surface instead.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../InstalledFonts.h"
#include "SweepFixture.h"
#include "library/nodes/curves/NodeCurveText.h"
#include "library/nodes/generators/EdgeProfile.h"
#include "library/nodes/generators/NodeSurfacePolyText.h"

namespace QEL::test {
namespace {

// Registration has to follow the base class's set-up. The static helpers read only the mesh they
// are given, so they work on a result from any node or setting.
class TextSurfaceTest : public SweepTest {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    RegisterGenerator(u"NodeSurfacePolyText", u"Poly Text", NodeSurfacePolyText::kClassId, 0x1237,
                      NodeSurfacePolyText::New, NodeSurfacePolyText::RegisterTemplate);
    // The lookup keeps the text curve class from being registered a second time when it is already
    // known.
    if (!FindClassInfo(NodeCurveText::kClassId))
      RegisterClass(u"NodeCurveText", u"Text Curves", NodeCurveText::kClassId, 0x1276, NodeCurveText::New,
                    NodeCurveText::RegisterTemplate);
    InstalledFonts();
  }

  NodeSurfacePolyText* AddText(const char16_t* text) {
    auto* node = Add<NodeSurfacePolyText>();
    Values(node).SetString(NodeSurfacePolyText::kTextId, text);
    return node;
  }

  // The side groups of the mesh's faces.
  static std::set<std::int32_t> SideGroups(const CustomDataSurfacePoly& mesh) {
    std::set<std::int32_t> groups;
    for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f)
      if (mesh.GetFaces()[f].shadingGroup > NodeSurfacePolyText::kSideGroup) groups.insert(mesh.GetFaces()[f].shadingGroup);
    return groups;
  }

  // Whether every side is used by exactly two faces. The tessellator joins collinear outline
  // points by slivers of no area in either winding, so every face counts and sides are not
  // directed.
  static ::testing::AssertionResult IsWatertight(const CustomDataSurfacePoly& mesh) {
    // Sides are keyed by position index, not by coordinates, so two faces count as joined only if
    // they share the same stored points. Two points at the same place with different indices would
    // show up as an open seam.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> sides;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t f = 0; f < positions.corners.GetCount(); ++f) {
      const CornerQuad& q = positions.corners[f];
      const std::int32_t n = q.CornerCount();
      for (std::int32_t k = 0; k < n; ++k) {
        // The modulo closes the loop from the last corner to the first. Sorting the pair makes
        // both directions one key: triangles (0,1,2) and (2,1,3) each add one to side 1-2, giving
        // 2. A side whose ends are the same index is no side and is skipped.
        const std::int32_t a = q[k], b = q[(k + 1) % n];
        if (a != b) ++sides[{std::min(a, b), std::max(a, b)}];
      }
    }
    // Without this check a mesh with no faces would pass, because the loop below would have
    // nothing to reject.
    if (sides.empty()) return ::testing::AssertionFailure() << "no faces";
    for (const auto& [side, count] : sides)
      if (count != 2) return ::testing::AssertionFailure() << "side " << side.first << "-" << side.second << " used " << count;
    return ::testing::AssertionSuccess();
  }

  // The distinct z values of the positions, rounded to 1e-12.
  static std::set<double> Heights(const CustomDataSurfacePoly& mesh) {
    std::set<double> heights;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) heights.insert(Round(positions.values[i].z));
    return heights;
  }
  // Heights are compared as exact sets, so measured and expected values must go through the same
  // rounding. Otherwise a last-bit difference, for instance in -0.005 + 0.01 / 3, would make two
  // heights out of one.
  static double Round(double value) { return std::round(value * 1e12) / 1e12; }
  static std::set<double> Rounded(std::initializer_list<double> values) {
    std::set<double> out;
    for (double value : values) out.insert(Round(value));
    return out;
  }
};

TEST_F(TextSurfaceTest, TheDefaultTextIsAClosedSolidWithFourVerticesPerWallColumn) {
  NodeSurfacePolyText* node = AddText(u"Text");
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
  ASSERT_GT(mesh->GetFaces().GetCount(), 0);
  EXPECT_TRUE(IsSound(*mesh));
  EXPECT_TRUE(IsWatertight(*mesh));
  // The middle part runs from -0.005 to 0.005 and a bevel 0.05 deep sits on either end, which
  // gives the four rows of a wall column.
  EXPECT_EQ(Heights(*mesh), Rounded({-0.055, -0.005, 0.005, 0.055}));
  EXPECT_TRUE(EventsSince(0).empty()) << "text is not timed";
  std::map<std::int32_t, MeshCounts> groups = CountsByGroup(*mesh);
  // Both caps consist of triangles alone and have equal face counts. Indexing the map creates a
  // zero entry for an absent group, so the check for more than zero faces is what rules out 0 ==
  // 0.
  EXPECT_EQ(groups[1].faces, groups[1].triangles);
  EXPECT_EQ(groups[2].faces, groups[1].faces);
  EXPECT_GT(groups[1].faces, 0);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const MeshFace& face = mesh->GetFaces()[f];
    const bool cap = face.shadingGroup == 1 || face.shadingGroup == 2;
    EXPECT_EQ((face.flags & NodeSurfacePolyText::kCapFaceFlag) != 0, cap) << f;
    if (!cap) {
      EXPECT_GT(face.shadingGroup, NodeSurfacePolyText::kSideGroup) << f;
    }
  }

  // A segment count of n inserts n rings and so makes n + 1 steps: 2 cuts the 0.01 middle part
  // into thirds, and 1 puts a ring at (-0.055 - 0.005) / 2 = -0.03.
  Values(node).SetInt32(NodeSurfacePolyText::kExtrudeSegmentsId, 2);
  Values(node).SetInt32(NodeSurfacePolyText::kCapSegmentsId, 1);
  Values(node).SetInt32(NodeSurfacePolyText::kCapEdgesId, EdgeStraight);
  mesh = Build(node);
  EXPECT_TRUE(IsWatertight(*mesh));
  // Two rings more in the middle part and one in each bevel: half way up each chamfer.
  EXPECT_EQ(Heights(*mesh), Rounded({-0.055, -0.03, -0.005, -0.005 + 0.01 / 3, 0.005 - 0.01 / 3, 0.005, 0.03, 0.055}));

  // Convex and hollow bevels standing off the outline, slanted letters.
  for (std::int32_t edges : {EdgeConvex, EdgeHollow}) {
    Values(node).SetInt32(NodeSurfacePolyText::kCapEdgesId, edges);
    Values(node).SetInt32(NodeSurfacePolyText::kCapSegmentsId, 3);
    Values(node).SetFloat64(NodeSurfacePolyText::kWidthId, 0.01);
    Values(node).SetFloat64(NodeSurfacePolyText::kTiltId, 20.0);
    mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << edges;
    EXPECT_TRUE(IsWatertight(*mesh)) << edges;
    // Three rings in each of two bevels, two in the middle part and the four original rows make
    // 12. The middle two come from the extrude segments set earlier, which still apply to this
    // node.
    EXPECT_EQ(Heights(*mesh).size(), 2u * 3 + 2 + 4) << edges;  // one height per row of a column
  }
}

TEST_F(TextSurfaceTest, SideGroupsStartAt17ForEveryGlyph) {
  std::unique_ptr<CustomDataSurfacePoly> one = Build(AddText(u"o"));
  std::unique_ptr<CustomDataSurfacePoly> two = Build(AddText(u"oo"));
  const std::set<std::int32_t> groups = SideGroups(*one);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(*groups.begin(), 17);
  // Group numbers restart with each glyph, so a second o adds no new groups although it doubles
  // the faces.
  EXPECT_EQ(SideGroups(*two), groups);
  EXPECT_EQ(CountsOf(*two).faces, 2 * CountsOf(*one).faces);

  // The outer contour of a T breaks at each of its corners; an o's contours are one run each.
  EXPECT_EQ(groups.size(), 2u);
  EXPECT_GT(SideGroups(*Build(AddText(u"T"))).size(), 4u);
}

TEST_F(TextSurfaceTest, CapsMapEachGlyphOrTheWholeText) {
  NodeSurfacePolyText* node = AddText(u"To");
  // With the sides off only the triangular caps remain, which is why the loops below can read
  // exactly three corners per face.
  Values(node).SetBool(NodeSurfacePolyText::kSidesId, false);
  Values(node).SetBool(NodeSurfacePolyText::kMapCharactersId, true);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& mapping = *mesh->GetChannel(5);
  // Per glyph (left or right of x = 0.6) and cap: the range of u and v.
  struct Range {
    // Starting from inverted infinities lets the first value added set both ends of the range.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Add(double value) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  };
  std::map<std::pair<bool, std::int32_t>, std::pair<Range, Range>> ranges;
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    for (std::int32_t c = 0; c < 3; ++c) {
      // Positions and mapping each have their own corner indices, so the same face and corner must
      // be looked up separately in each channel.
      const Vector& p = positions.values[positions.corners[f][c]];
      const Vector& t = mapping.values[mapping.corners[f][c]];
      auto& range = ranges[{p.x > 0.6, mesh->GetFaces()[f].shadingGroup}];
      range.first.Add(t.x);
      range.second.Add(t.y);
      EXPECT_DOUBLE_EQ(t.z, 0.0);
    }
  }
  // Two letters times two caps. Each pair must fill 0 to 1 in both directions by itself.
  ASSERT_EQ(ranges.size(), 4u);
  for (const auto& [key, range] : ranges) {
    EXPECT_NEAR(range.first.low, 0.0, 1e-6);
    EXPECT_NEAR(range.first.high, 1.0, 1e-6);
    EXPECT_NEAR(range.second.low, 0.0, 1e-6);
    EXPECT_NEAR(range.second.high, 1.0, 1e-6);
  }

  Values(node).SetBool(NodeSurfacePolyText::kMapCharactersId, false);
  // Assigning the new mesh destroys the first one, so the channels are fetched again and the
  // earlier references must not be used from here on.
  mesh = Build(node);
  const SurfaceChannel& planar = *mesh->GetChannel(5);
  const SurfaceChannel& at = *mesh->GetChannel(0);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const bool back = mesh->GetFaces()[f].shadingGroup == NodeSurfacePolyText::kBackGroup;
    for (std::int32_t c = 0; c < 3; ++c) {
      const Vector& p = at.values[at.corners[f][c]];
      const Vector& t = planar.values[planar.corners[f][c]];
      // One mapping unit covers 0.25 of length, and u is mirrored on the back. A point at x = 0.1,
      // y = 0.05 gets u = 0.4 in front, 0.6 on the back and v = 0.8 on both.
      EXPECT_NEAR(t.x, back ? 1.0 - 4.0 * p.x : 4.0 * p.x, 1e-12);
      EXPECT_NEAR(t.y, 1.0 - 4.0 * p.y, 1e-12);
    }
  }
}

TEST_F(TextSurfaceTest, FrontFacesFaceForwardAndBackFacesBack) {
  NodeSurfacePolyText* node = AddText(u"e");
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const std::int32_t group = mesh->GetFaces()[f].shadingGroup;
    // Slivers without area have no meaningful normal, so they are left out.
    if ((group != 1 && group != 2) || !HasArea(*mesh, f)) continue;
    // Group 1 must face towards negative z and group 2 towards positive z. The factor flips the
    // second case so that one comparison serves both: a normal z of 1 in group 2 becomes -1.
    EXPECT_LT(FaceNormal(*mesh, f).z * (group == 1 ? 1.0 : -1.0), 0.0) << f;
  }
}

TEST_F(TextSurfaceTest, EmptyTextNoFontAndSwitchedOffPartsGiveEmptyMeshes) {
  struct Case {
    const char16_t* face;
    const char16_t* text;
    bool parts;
  } cases[] = {
      {u"Times New Roman", u"", true}, {u"Times New Roman", u"  ", true}, {u"No Such Face", u"Text", true},
      {u"", u"Text", true},            {u"Times New Roman", u"Text", false},
  };
  for (const Case& c : cases) {
    NodeSurfacePolyText* node = AddText(c.text);
    Values(node).SetString(NodeSurfacePolyText::kFaceId, c.face);
    // One flag drives front, back and sides together, so the last case has a usable font and text
    // but nothing left to build.
    for (std::int32_t id : {NodeSurfacePolyText::kFrontId, NodeSurfacePolyText::kBackId, NodeSurfacePolyText::kSidesId})
      Values(node).SetBool(id, c.parts);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    // Having nothing to show is not a failure: a mesh object is still expected, and the next line
    // dereferences it.
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0);
  }
}

TEST_F(TextSurfaceTest, EdgeProfilesRunFromTheFirstPointToTheSecond) {
  // The points differ by 2 in y and 1 in z, with one direction along each axis. Half way, the
  // straight profile gives (3, 3.5) in y and z. The convex one follows a quarter ellipse that
  // leaves along y, about (3.414, 3.293), and the hollow one bends the other way, about (2.586,
  // 3.707). Profile 7 matches none of these and must blend like the straight one.
  const Vector p0{1, 2, 3, 1}, p1{1, 4, 4, 1}, d1{0, 1, 0, 0}, d2{0, 0, 1, 0};
  struct Case {
    std::int32_t profile;
    double t;
    Vector expected;
  } cases[] = {
      {EdgeStraight, 0.5, {1, 3, 3.5, 1}},
      {EdgeConvex, 0.5, {1, 2 + 2 * std::sqrt(0.5), 3 + (1 - std::sqrt(0.5)), 1}},
      {EdgeHollow, 0.5, {1, 2 + 2 * (1 - std::sqrt(0.5)), 3 + std::sqrt(0.5), 1}},
      {7, 0.5, {1, 3, 3.5, 1}},
  };
  for (const Case& c : cases) {
    const Vector mid = BlendEdgePoint(p0, d1, p1, d2, c.t, c.profile);
    EXPECT_NEAR(mid.x, c.expected.x, 1e-12) << c.profile;
    EXPECT_NEAR(mid.y, c.expected.y, 1e-12) << c.profile;
    EXPECT_NEAR(mid.z, c.expected.z, 1e-12) << c.profile;
    EXPECT_DOUBLE_EQ(mid.w, 1.0);
    // Whatever the profile, the ends must meet the given points, or neighbouring rings would not
    // join.
    for (double t : {0.0, 1.0}) {
      const Vector end = BlendEdgePoint(p0, d1, p1, d2, t, c.profile);
      const Vector& want = t == 0.0 ? p0 : p1;
      EXPECT_NEAR(end.y, want.y, 1e-12) << c.profile << " " << t;
      EXPECT_NEAR(end.z, want.z, 1e-12) << c.profile << " " << t;
    }
  }
}

TEST_F(TextSurfaceTest, FlatteningGrowsPastAnyFixedSize) {
  const Vector arc[] = {{0, 0, 0, 1}, {1000, 1000, 0, 1}, {2000, 0, 0, 1}};
  std::vector<Vector> points;
  // With both limits at zero, flatness never ends the recursion and only the depth does. A maximum
  // depth of 3, for example, would give 16 pieces and 17 points.
  NodeSurfacePolyText::SubdivideBezier(arc, 3, points, 0.0, 0.0);
  ASSERT_EQ(points.size(), (1u << (NodeSurfacePolyText::kMaximumDepth + 1)) + 1);
  EXPECT_DOUBLE_EQ(points.front().x, 0.0);
  EXPECT_DOUBLE_EQ(points.back().x, 2000.0);
  // The control points are evenly spaced in x, so x grows steadily along the curve. A joint stored
  // twice or out of order would break the strict increase.
  for (std::size_t i = 1; i < points.size(); ++i) ASSERT_LT(points[i - 1].x, points[i].x);

  points.clear();
  const Vector line[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
  NodeSurfacePolyText::SubdivideBezier(line, 3, points, 1.0, 0.0);
  // Even a straight line is halved once, leaving start, middle and end.
  EXPECT_EQ(points.size(), 3u);

  // Stored values below the template's minima flatten at those minima.
  NodeSurfacePolyText* node = AddText(u"o");
  // This mesh, built with the default values, is replaced below; the comparison uses the one built
  // at tolerance 0.1 and length 0.001.
  std::unique_ptr<CustomDataSurfacePoly> least = Build(node);
  Values(node).SetFloat64(NodeSurfacePolyText::kToleranceId, 0.1);
  Values(node).SetFloat64(NodeSurfacePolyText::kMinLengthId, 0.001);
  least = Build(node);
  // Zero and -1 must act like 0.1 and 0.001, hence the equal face counts. Taken literally, they
  // could subdivide far deeper, as the arc above does.
  Values(node).SetFloat64(NodeSurfacePolyText::kToleranceId, 0.0);
  Values(node).SetFloat64(NodeSurfacePolyText::kMinLengthId, -1.0);
  std::unique_ptr<CustomDataSurfacePoly> stored = Build(node);
  EXPECT_EQ(stored->GetFaces().GetCount(), least->GetFaces().GetCount());
  EXPECT_TRUE(IsWatertight(*stored));
}

TEST_F(TextSurfaceTest, APlanarSurfaceOfTheTextCurveOfAnOIsARing) {
  auto* text = static_cast<NodeCurveText*>(document.Add(NodeCurveText::kClassId));
  text->GetLevel3Attributes()->SetString(NodeCurveText::kTextId, u"o");
  Evaluate(text);
  auto* planar = Add<NodeSurfacePolyPlanar>();
  Link(planar, SweepSources::kProfileId, text);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(planar);
  ASSERT_GT(mesh->GetFaces().GetCount(), 0);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  // This point is meant to lie in the hole of the o at the node's own font and size settings, so
  // it has to move if those change.
  const double cx = 0.2119, cy = 0.2307;
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const CornerQuad& q = positions.corners[f];
    ASSERT_TRUE(q.IsTriangle());
    const Vector& a = positions.values[q[0]];
    const Vector& b = positions.values[q[1]];
    const Vector& c = positions.values[q[2]];
    EXPECT_DOUBLE_EQ(a.z, 0.0);
    // The result is twice the signed area of the triangle p, r and the centre, and its sign tells
    // on which side of the line the centre lies. From (0,0) to (1,0) it is 0.2307, which is
    // positive.
    auto side = [cx, cy](const Vector& p, const Vector& r) { return (r.x - p.x) * (cy - p.y) - (r.y - p.y) * (cx - p.x); };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    // Accepting all positive or all negative makes the test independent of winding. A filled o
    // would have a triangle around the centre and fail here.
    const bool inside = (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
    EXPECT_FALSE(inside) << f;
  }
}

}  // namespace
}  // namespace QEL::test
