/*
 * Drives the editable curve through its commands and reads the outcome back from the curve, the
 * attribute counters and the undo history. The line fragments have x coordinates equal to their
 * point indices, so a list of x values shows which points a command kept and in what order.
 * Selection flags are written straight into the fragments, which records no undo step, and the
 * undo count read after that serves as the baseline. Where a test works through several curves it
 * ends editing on one before making the next, because they share one document, mode and history.
 */
#include <cmath>

#include "CurveEditFixture.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

using Line = std::vector<double>;

class CurveEditCommands : public CurveEditTest {
 protected:
  // True from ExecuteCommand means that the id was handled, not that anything changed: a split
  // that finds nothing to cut also returns true. The caller has to check the effect itself.
  void Run(NodeCurveEdit* node, std::int32_t command) { EXPECT_TRUE(node->ExecuteCommand(command)) << command; }
};

TEST_F(CurveEditCommands, PointsSplitAndItsUndoKeepCurveCountersAndWorldCopyInStep) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(5)});
  // The offset makes the world copy differ from the base curve: base x 2, 3, 4 must appear as 7,
  // 8, 9, so a world copy left behind by the split or by the undo shows up.
  Place(node, Vector{5.0, 0.0, 0.0, 1.0}, Vector{0.0, 0.0, 0.0, 0.0});
  SelectPoints(Fragment(node, 0), {2});
  node->UpdateAfterEdit(NodeCurveEdit::kRefreshPivot);
  ASSERT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 1);
  ASSERT_EQ(Counter(node, NodeCurveEdit::kElementCountId), 5);
  const std::int32_t steps = History().GetUndoCount();

  Run(node, NodeCurveEdit::kSplit);
  ASSERT_EQ(FragmentCount(node), 2);
  // A split at a point duplicates it. Point 2 ends the first piece and starts the second, so 5
  // points become 3 + 3.
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 1, 2}));
  EXPECT_EQ(Xs(Fragment(node, 1)), (Line{2, 3, 4}));
  // The later piece becomes the active fragment, and the counters describe that piece alone: 3
  // points, 1 of them selected.
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{1}));
  EXPECT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 1);
  EXPECT_EQ(Counter(node, NodeCurveEdit::kElementCountId), 3);
  // 0x500 is 0x100 together with 0x400. The piece that is no longer selected keeps 0x100 but must
  // lose 0x400; likewise the twin of the cut point in that piece carries only 0x100 of the 0x700
  // bits.
  EXPECT_EQ(Fragment(node, 1).flags & 0x500, 0x500);
  EXPECT_EQ(Fragment(node, 0).flags & 0x500, 0x100);
  EXPECT_EQ(Fragment(node, 1).points[0].flags & 0x700, 0x700) << "selected point of the active fragment";
  EXPECT_EQ(Fragment(node, 0).points[2].flags & 0x700, 0x100);
  EXPECT_EQ(NewestLabel(), String(u"Points Split"));
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  const CustomDataCurve* world = node->GetWorldCurve();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->GetFragments().GetCount(), 2);
  EXPECT_EQ(Xs(*world->GetFragments()[1]), (Line{7, 8, 9}));

  History().Undo();
  ASSERT_EQ(FragmentCount(node), 1);
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 1, 2, 3, 4}));
  EXPECT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 1);
  EXPECT_EQ(Counter(node, NodeCurveEdit::kElementCountId), 5);
  // Fetched again so that the check does not depend on the earlier world curve object surviving
  // the undo.
  world = node->GetWorldCurve();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->GetFragments().GetCount(), 1);
  EXPECT_EQ(Xs(*world->GetFragments()[0]), (Line{5, 6, 7, 8, 9}));
  EXPECT_EQ(Fragment(node, 0).points[2].flags & 0x700, 0x700);
}

TEST_F(CurveEditCommands, SpansSplitCutsAtEverySelectedSpan) {
  struct Case {
    std::initializer_list<int> spans;
    std::vector<Line> pieces;
  };
  // Span i joins points i and i + 1, and splitting removes the span without duplicating points.
  // Cutting span 1 parts points 1 and 2; cutting spans 1 and 2 leaves point 2 as a fragment of its
  // own.
  const Case cases[] = {
      {{1}, {{0, 1}, {2, 3, 4}}},
      {{1, 2}, {{0, 1}, {2}, {3, 4}}},
  };
  for (const Case& c : cases) {
    NodeCurveEdit* node = EditCurve(2, {LineFragment(5)});
    SelectSpans(Fragment(node, 0), c.spans);
    Run(node, NodeCurveEdit::kSplit);
    ASSERT_EQ(FragmentCount(node), static_cast<std::int32_t>(c.pieces.size()));
    for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(Xs(Fragment(node, i)), c.pieces[i]) << i;
    // The last piece ends up as the selected one, index 1 after one cut and index 2 after two.
    EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{static_cast<std::int32_t>(c.pieces.size()) - 1}));
    EXPECT_EQ(NewestLabel(), String(u"Spans Split"));
    node->EndEditing();
  }
}

// Span 1 joins points 1 and 2, so both go. The outer points 0 and 3 are then joined by the one
// span left from three.
TEST_F(CurveEditCommands, DeleteSpansRemovesBothEndsOfTheSpan) {
  NodeCurveEdit* node = EditCurve(2, {LineFragment(4)});
  SelectSpans(Fragment(node, 0), {1});
  Run(node, NodeCurveEdit::kDelete);
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 3}));
  EXPECT_EQ(Fragment(node, 0).spans.GetCount(), 1);
  EXPECT_EQ(NewestLabel(), String(u"Delete Spans"));
}

TEST_F(CurveEditCommands, InsertCenterPointOnTheClosingSpanGoesAfterTheLastPoint) {
  // Four points in a closed fragment give four spans, and span 3 runs from (0, 4, 0) back to (0,
  // 0, 0). Its middle is (0, 2, 0), and the new point takes index 4 so that the existing points
  // keep their indices.
  NodeCurveEdit* node = EditCurve(2, {StraightFragment({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 4, 0}}, true)});
  SelectSpans(Fragment(node, 0), {3});
  Run(node, NodeCurveEdit::kInsertCenter);
  const CurveFragment& fragment = Fragment(node, 0);
  ASSERT_EQ(fragment.points.GetCount(), 5);
  EXPECT_VECTOR_NEAR(fragment.points[4].position, 0, 2, 0);
  EXPECT_EQ(fragment.points[4].flags & NodeCurveEdit::kPointSelected, NodeCurveEdit::kPointSelected);
  for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) EXPECT_EQ(fragment.spans[s].flags & 4, 0) << s;
  EXPECT_EQ(NewestLabel(), String(u"Insert Center Point"));
}

TEST_F(CurveEditCommands, MergeAppendsTheMergedFragmentSelectedAlone) {
  // The y coordinate identifies each fragment after the list is rearranged. Merging fragments 1
  // and 3 joins 2 + 3 points into one fragment of 5 at the end of the list, while the untouched
  // fragments 0 and 2 move up to indices 0 and 1.
  NodeCurveEdit* node = EditCurve(3, {LineFragment(2, 0), LineFragment(2, 1), LineFragment(2, 2), LineFragment(3, 3)});
  // EditCurve selects fragment 0 by default, which would otherwise take part in the merge.
  Fragment(node, 0).flags &= ~NodeCurveEdit::kFragmentSelected;
  Fragment(node, 1).flags |= NodeCurveEdit::kFragmentSelected;
  Fragment(node, 3).flags |= NodeCurveEdit::kFragmentSelected;
  Run(node, NodeCurveEdit::kMerge);
  ASSERT_EQ(FragmentCount(node), 3);
  EXPECT_EQ(Fragment(node, 0).points[0].position.y, 0.0);
  EXPECT_EQ(Fragment(node, 1).points[0].position.y, 2.0);
  const CurveFragment& merged = Fragment(node, 2);
  ASSERT_EQ(merged.points.GetCount(), 5);
  EXPECT_EQ(merged.points[0].position.y, 1.0);
  EXPECT_EQ(merged.points[4].position.y, 3.0);
  EXPECT_EQ(SelectedFragments(node), (std::set<std::int32_t>{2}));
  EXPECT_EQ(NewestLabel(), String(u"Merge Fragments"));
}

TEST_F(CurveEditCommands, ReverseTwiceRestoresTheOrder) {
  // No point is selected here: reversing works on the whole selected fragment. The x values are
  // all different, so each position in the order can be checked.
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 0}})});
  Run(node, NodeCurveEdit::kReverse);
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{4, 3, 1, 0}));
  Run(node, NodeCurveEdit::kReverse);
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 1, 3, 4}));
  EXPECT_EQ(NewestLabel(), String(u"Reverse Curves"));
}

TEST_F(CurveEditCommands, AddPointWithAnInnerPointSelectedIsRefusedWithoutAStep) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(5)});
  // Point 2 has neighbours on both sides, so there is no end from which a new point could continue
  // the curve. The refusal shows as a status text, with the points and the history unchanged.
  SelectPoints(Fragment(node, 0), {2});
  TestView view;
  const std::int32_t steps = History().GetUndoCount();
  node->AddPoint(nullptr, &view, PointInt{10, 10});
  EXPECT_EQ(History().GetUndoCount(), steps);
  EXPECT_EQ(Fragment(node, 0).points.GetCount(), 5);
  ASSERT_EQ(log.statusTexts.size(), 1u);
  EXPECT_EQ(log.statusTexts[0], String(u"Only a single end point can be selected!"));
}

TEST_F(CurveEditCommands, PointCommandsKeepTheirPreconditions) {
  // A split at the end points only, or a duplicate without selection, records nothing.
  NodeCurveEdit* node = EditCurve(1, {LineFragment(5)});
  SelectPoints(Fragment(node, 0), {0, 4});
  const std::int32_t steps = History().GetUndoCount();
  Run(node, NodeCurveEdit::kSplit);
  EXPECT_EQ(FragmentCount(node), 1);
  EXPECT_EQ(History().GetUndoCount(), steps);

  Run(node, NodeCurveEdit::kDuplicate);
  // Each selected point gets a twin beside it, 5 + 2 = 7 points. One of each pair stays selected:
  // index 0 of the pair 0, 1, and index 5 of the pair 5, 6, where the former point 4 has moved up
  // by one.
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 0, 1, 2, 3, 4, 4}));
  EXPECT_EQ(SelectedPoints(Fragment(node, 0)), (std::set<std::int32_t>{0, 5}));

  // Deleting the selected half of each pair brings back the original row, so duplicate and delete
  // cancel out.
  Run(node, NodeCurveEdit::kDelete);
  EXPECT_EQ(Xs(Fragment(node, 0)), (Line{0, 1, 2, 3, 4}));
  EXPECT_EQ(NewestLabel(), String(u"Delete Points"));
}

TEST_F(CurveEditCommands, TheElementCommandTableFollowsModeAndSelectedFragments) {
  // Ids in the order of the expectation strings.
  const std::int32_t ids[] = {0x1500, 0x1501, 0x1502, 0x1510, 0x1511, 0x1513, 0x1514, 0x1515, 0x1516,
                              0x1517, 0x1518, 0x1520, 0x1521, 0x1522, 0x1523, 0x1524, 0x1525};
  struct Case {
    std::int32_t mode;
    std::int32_t selected;
    const char* enabled;
  };
  // Character k of a string belongs to ids[k]. In mode 1 with two fragments, for example,
  // characters 0 to 2, 11 and 12 are set, which enables 0x1500 to 0x1502, 0x1520 and 0x1521. Mode
  // 0 disables the whole table, and 0x1515 is enabled only in mode 3 with two fragments.
  const Case cases[] = {
      {0, 0, "00000000000000000"}, {0, 1, "00000000000000000"}, {0, 2, "00000000000000000"},
      {1, 0, "11100000000000000"}, {1, 1, "11111010011111111"}, {1, 2, "11100000000110000"},
      {2, 0, "11100000000000000"}, {2, 1, "11110010111111000"}, {2, 2, "11100000000110000"},
      {3, 0, "11100000000000000"}, {3, 1, "11111000011111000"}, {3, 2, "11111001011110000"},
  };
  for (const Case& c : cases) {
    // Index -1 matches no fragment, so none starts selected and the loop below picks the first
    // c.selected of them.
    NodeCurveEdit* node = EditCurve(c.mode, {LineFragment(3), LineFragment(3, 1)}, -1);
    ASSERT_TRUE(node->IsBeingEdited());
    for (std::int32_t f = 0; f < 2; ++f) {
      if (f < c.selected) Fragment(node, f).flags |= NodeCurveEdit::kFragmentSelected;
      else Fragment(node, f).flags &= ~NodeCurveEdit::kFragmentSelected;
    }
    for (std::int32_t k = 0; k < 17; ++k) {
      bool enabled = true;
      ASSERT_TRUE(node->IsCommandEnabled(ids[k], &enabled));
      EXPECT_EQ(enabled, c.enabled[k] == '1') << "mode " << c.mode << " fragments " << c.selected << " id " << std::hex
                                              << ids[k];
    }
    // Every id is run whatever its enabled state, since a disabled command still has to be
    // accepted as handled.
    for (std::int32_t id : ids) EXPECT_TRUE(node->ExecuteCommand(id)) << std::hex << id;
    bool unused = false;
    // 0x1512 falls in the gap between 0x1511 and 0x1513. Both calls return false for an id the
    // node does not know, which differs from a known but disabled one.
    EXPECT_FALSE(node->IsCommandEnabled(0x1512, &unused));
    EXPECT_FALSE(node->ExecuteCommand(0x1512));
    node->EndEditing();
  }
}

TEST_F(CurveEditCommands, TicksShowTheClosedFlagAndTheFirstSelectedPointsLock) {
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, true)});
  bool checked = false;
  ASSERT_TRUE(node->IsCommandChecked(NodeCurveEdit::kClosedToggle, &checked));
  EXPECT_TRUE(checked);
  SelectPoints(Fragment(node, 0), {1, 2});
  // Only the first of the two selected points is locked, so a set tick shows that the first one
  // decides.
  Fragment(node, 0).points[1].flags |= NodeCurveEdit::kPointLocked;
  ASSERT_TRUE(node->IsCommandChecked(NodeCurveEdit::kTangentsLock, &checked));
  EXPECT_TRUE(checked);
  // The toggle gives all selected points the opposite of the displayed state. Flipping each point
  // by itself would leave point 2 locked.
  Run(node, NodeCurveEdit::kTangentsLock);
  EXPECT_EQ(Fragment(node, 0).points[1].flags & NodeCurveEdit::kPointLocked, 0);
  EXPECT_EQ(Fragment(node, 0).points[2].flags & NodeCurveEdit::kPointLocked, 0);
  ASSERT_TRUE(node->IsCommandChecked(NodeCurveEdit::kTangentsLock, &checked));
  EXPECT_FALSE(checked);
  Run(node, NodeCurveEdit::kClosedToggle);
  EXPECT_FALSE(Fragment(node, 0).closed);
  EXPECT_EQ(NewestLabel(), String(u"Closed flag"));
}

TEST_F(CurveEditCommands, SelectAllOfPointsNeedsAnActiveFragmentAndOfFragmentsAlwaysRecords) {
  // Without fragments there is no active one, so selecting all points in mode 1 leaves no undo
  // step. Mode 3 records a step even though the list is empty.
  NodeCurveEdit* node = EditCurve(1, {});
  EXPECT_EQ(Counter(node, NodeCurveEdit::kSelectedCountId), 0);
  EXPECT_EQ(Counter(node, NodeCurveEdit::kElementCountId), 0);
  const std::int32_t steps = History().GetUndoCount();
  Run(node, NodeCurveEdit::kSelectAll);
  EXPECT_EQ(History().GetUndoCount(), steps);
  SetMode(3);
  Run(node, NodeCurveEdit::kSelectAll);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  EXPECT_EQ(NewestLabel(), String(u"Select All Fragments"));
}

TEST_F(CurveEditCommands, FlattenKeepsAFlatCurveInPlaceAndFlattensOntoTheMeanPlane) {
  // The flat curve lies at z = 3, so flattening onto a plane through the origin would visibly move
  // it.
  NodeCurveEdit* node = EditCurve(1, {StraightFragment({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}})});
  Run(node, NodeCurveEdit::kFlatten);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_NEAR(Fragment(node, 0).points[i].position.z, 3.0, 1e-12) << i;
  node->EndEditing();

  node = EditCurve(1, {StraightFragment({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.2}, {0, 1, 0}})});
  Run(node, NodeCurveEdit::kFlatten);
  const CurveFragment& fragment = Fragment(node, 0);
  // Every point now lies in one plane: the fourth point on the plane of the first three.
  const Vector& a = fragment.points[0].position;
  const Vector& b = fragment.points[1].position;
  const Vector& c = fragment.points[2].position;
  const Vector& d = fragment.points[3].position;
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  // (nx, ny, nz) is the cross product of the edges a-b and a-c. Its dot product with a-d is zero
  // exactly when d lies in their plane.
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  EXPECT_NEAR(nx * (d.x - a.x) + ny * (d.y - a.y) + nz * (d.z - a.z), 0.0, 1e-12);
  // The heights 0, 0, 0.2 and 0 average 0.05 before flattening, and moving points onto the mean
  // plane must not shift that average.
  EXPECT_NEAR((a.z + b.z + c.z + d.z) / 4.0, 0.05, 1e-12) << "the mean stays";
}

TEST_F(CurveEditCommands, PanelRowsFollowTheActiveFragmentsStoredSettings) {
  // Rows 0x4000, 0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4060.
  struct Case {
    std::int32_t interpolation;
    std::int32_t subdivision;
    const char* enabled;
  };
  // Rows 0x4000, 0x4010 and 0x4060 are on in every case. Subdivisions 1 and 2 add 0x4020, 3 adds
  // 0x4030, 4 adds 0x4040, 5 adds nothing, and interpolation 3 with subdivision 0 adds 0x4050.
  const Case cases[] = {
      {2, 1, "1110001"}, {2, 2, "1110001"}, {2, 3, "1101001"},
      {2, 4, "1100101"}, {2, 5, "1100001"}, {3, 0, "1100011"},
  };
  const std::int32_t rows[] = {0x4000, 0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4060};
  NodeCurveEdit* node = EditCurve(1, {LineFragment(3), LineFragment(3, 1)});
  for (const Case& c : cases) {
    // Written straight to the fragment with no reload of the panel values, so the answer has to
    // come from the fragment.
    Fragment(node, 0).interpolation = c.interpolation;
    Fragment(node, 0).subdivision = c.subdivision;
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(node->IsAttributeEnabled(rows[k]), c.enabled[k] == '1') << c.interpolation << c.subdivision << k;
  }
  // Two selected fragments leave no single active one, which disables even the rows that were on
  // in every case above.
  Fragment(node, 1).flags |= NodeCurveEdit::kFragmentSelected;
  for (std::int32_t row : rows) EXPECT_FALSE(node->IsAttributeEnabled(row)) << "no active fragment";
}

TEST_F(CurveEditCommands, MidpointsActOnTheFragmentOrOnTheNodeWhenItInherits) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(3)});
  EXPECT_EQ(node->GetMidpointsCount(), 1);
  Run(node, NodeCurveEdit::kMidpointsMore);
  EXPECT_EQ(Fragment(node, 0).count, 2);
  EXPECT_EQ(Counter(node, NodeCurveEdit::kMidpointsId), 2);
  // The fragment now takes its subdivision from the node, so the next command has to lower the
  // node's own count. The reload brings the attributes in line with this direct write.
  Fragment(node, 0).subdivision = CurveFragment::SubdivisionFromNode;
  node->LoadFragmentAttributes();
  const std::int32_t nodeCount = node->GetLevel2Attributes()->GetInt32(NodeCurve::kInterpolationCountId);
  Run(node, NodeCurveEdit::kMidpointsLess);
  EXPECT_EQ(node->GetLevel2Attributes()->GetInt32(NodeCurve::kInterpolationCountId), nodeCount - 1);
  EXPECT_EQ(NewestLabel(), String(u"Midpoints Count"));
}

}  // namespace
}  // namespace QEL::test
