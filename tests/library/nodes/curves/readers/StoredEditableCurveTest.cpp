// An editable curve from a file, a merge or an undo: its curve is the attribute value it
// holds at that moment, and every build and edit reads it from there.
#include "../edit/CurveEditFixture.h"

namespace QEL::test {
namespace {

class StoredEditableCurve : public CurveEditTest {};

TEST_F(StoredEditableCurve, ANodeReadBackAndNeverEditedKeepsItsCurveThroughEvaluation) {
  NodeCurveEdit* node = AddEditCurve({LineFragment(5)});
  // Flags are set on the curve data directly, so they reach the copy only if the stored record
  // carries them for fragments and points.
  Fragment(node, 0).flags |= NodeCurveEdit::kFragmentSelected;
  Fragment(node, 0).points[3].flags |= NodeCurveEdit::kPointSelected;
  const std::vector<std::uint8_t> bytes = StoreRecord(document);

  CurveEditDocument loaded;
  // The copy is evaluated with its own document as the current one.
  TestProgram().currentDocument = &loaded;
  ASSERT_TRUE(ReadStore(loaded, bytes, 0));
  NodeCurveEdit* copy = NodeCurveEdit::FromObject(loaded.GetClassLibrary()->FindObject(node->GetObjectId()));
  ASSERT_NE(copy, nullptr);
  // The second pass shows that evaluating leaves the stored curve in place rather than using it
  // up.
  for (int pass = 0; pass < 2; ++pass) {
    copy->UpdateTransform();
    copy->EvaluateGeometry(true);
    ASSERT_NE(copy->GetCurve(), nullptr);
    ASSERT_EQ(copy->GetCurve()->GetFragments().GetCount(), 1);
    EXPECT_EQ(copy->GetCurve()->GetFragments()[0]->points.GetCount(), 5);
    // An open line of 5 points has 5 - 1 = 4 spans.
    EXPECT_EQ(copy->GetCurve()->GetFragments()[0]->spans.GetCount(), 4);
  }
  EXPECT_EQ(SelectedPoints(Fragment(copy, 0)), (std::set<std::int32_t>{3})) << "selections are stored";
  EXPECT_EQ(copy->GetSelectedFragmentIndex(), 0);
  // Put back before the local document is destroyed, or the program would be left pointing at it.
  TestProgram().currentDocument = &document;
}

TEST_F(StoredEditableCurve, ANodeWithoutCurveEvaluatesEmptyAndCanBeEdited) {
  auto* node = NodeCurveEdit::FromObject(document.Add(NodeCurveEdit::kClassId));
  node->GetLevel2Attributes()->SetInt32(NodeCurve::kBaseGeometryId, 7);
  node->EvaluateParts(7);
  ASSERT_NE(node->GetCurve(), nullptr);
  // A node without a curve still yields a curve object, with no fragments in it, so callers get no
  // null.
  EXPECT_EQ(node->GetCurve()->GetFragments().GetCount(), 0);
  SetMode(1);
  node->BeginEditing();
  // Selecting and deleting must cope with having no fragment to work on.
  node->ExecuteCommand(NodeCurveEdit::kSelectAll);
  node->ExecuteCommand(NodeCurveEdit::kDelete);
  EXPECT_EQ(node->GetLevel3Attributes()->GetInt32(NodeCurveEdit::kElementCountId), 0);
  node->EndEditing();
}

TEST_F(StoredEditableCurve, UndoAndRedoWhileNotEditingLeaveNoStaleCurve) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(5)});
  // Splitting at the middle one of five points turns one fragment into two.
  SelectPoints(Fragment(node, 0), {2});
  node->ExecuteCommand(NodeCurveEdit::kSplit);
  // Editing ends before the undo, so what follows depends on the attribute value and not on an
  // open edit.
  node->EndEditing();
  ASSERT_EQ(FragmentCount(node), 2);
  History().Undo();
  // The built curve follows an undo or redo at the next evaluation, so the stored and the built
  // fragments are both checked after it.
  node->EvaluateParts(7);
  ASSERT_EQ(FragmentCount(node), 1);
  EXPECT_EQ(node->GetCurve()->GetFragments()[0]->points.GetCount(), 5);
  History().Redo();
  node->EvaluateParts(7);
  EXPECT_EQ(FragmentCount(node), 2);
  EXPECT_EQ(node->GetCurve()->GetFragments().GetCount(), 2);
}

TEST_F(StoredEditableCurve, PanelValuesOutsideTheirRangeReachTheFragmentClamped) {
  NodeCurveEdit* node = EditCurve(1, {LineFragment(4)});
  // These are the panel's fields, not the fragment's own; evaluation carries them over and bounds
  // them. The angle -1.0 arrives as 0.0 and the subdivision -3 as 0, while the count and degree
  // stop at their maximum.
  DataContainer* group = node->GetLevel3Attributes();
  group->SetInt32(NodeCurveEdit::kFragmentInterpolationId, 1024);
  group->SetInt32(NodeCurveEdit::kFragmentSubdivisionId, -3);
  group->SetInt32(NodeCurveEdit::kMidpointsId, 1 << 30);
  group->SetInt32(NodeCurveEdit::kFragmentDegreeId, 1000);
  group->SetFloat64(NodeCurveEdit::kFragmentAngleId, -1.0);
  node->EvaluateParts(7);
  const CurveFragment& fragment = Fragment(node, 0);
  EXPECT_EQ(fragment.interpolation, CurveFragment::FromNode);
  EXPECT_EQ(fragment.subdivision, 0);
  EXPECT_EQ(fragment.count, CurveFragment::kMaximumCount);
  EXPECT_EQ(fragment.degree, CurveFragment::kMaximumDegree);
  EXPECT_EQ(fragment.angle, 0.0);
  // The huge count must not multiply the samples: four points give four.
  EXPECT_EQ(fragment.samples.GetCount(), 4);
}

}  // namespace
}  // namespace QEL::test
