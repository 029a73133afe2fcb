/*
 * Exercises the curve node base class through plain, circle, gear and editable curve nodes, from
 * default attributes to drawing, picking and conversion. A test adds a node, sets attributes,
 * usually evaluates it, and then reads the result from the node, the event log, or the view and
 * recorder. Drawing has two outputs: with a Direct3D view attached the node hands collections to
 * the recorder, otherwise it adds line batches to the view. Event records and recorder collections
 * pile up within a test, so checks compare counts, clear the recorder or take the newest
 * collection.
 */
#include <vector>

#include "../MemoryCeiling.h"
#include "CurveFixture.h"
#include "library/core/PickHitList.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/view/PickRequest.h"
#include "support/D3DViewRecorder.h"
#include "support/TestView.h"

namespace QEL::test {
namespace {

// Counts what its owner asks of it.
class CountingTag : public Node {
 public:
  // Used both to register the class in SetUp and to create instances through document.Add.
  static constexpr std::int32_t kClassId = 0x18F2;
  static BaseClass* Make() { return new CountingTag; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool IsTag() const override { return true; }
  bool Draw(ControlView3D*) override {
    ++draws;
    return false;
  }
  bool Pick(ControlView3D*, PickResult*, PickRequest*) override {
    ++picks;
    return false;
  }
  // Nothing resets these counters, so a test that draws twice has to expect running totals, such
  // as 1 and then 2.
  int draws = 0;
  int picks = 0;
};

// Shares one view and one recorder between the steps of a test; the recorder gets nothing until
// the test attaches it to the view.
class NodeCurveBaseTest : public CurveTest {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but the classes are registered once per process, so the flag
    // has to outlive the fixture object.
    static bool done = false;
    if (!done) {
      done = true;
      RegisterCurveClasses();
      RegisterClass(u"CountingTag", u"Counting Tag", CountingTag::kClassId, -1, CountingTag::Make, nullptr);
      RegisterClass(u"NodeCurveEdit", u"Editable Curve", NodeCurveEdit::kClassId, 0x1270, NodeCurveEdit::New,
                    NodeCurveEdit::RegisterTemplate);
    }
    // Stays outside the guard, because the base fixture has to be set up again for every test.
    CurveTest::SetUp();
  }

  // A circle in the XY plane, seen whole by the front view.
  NodeCurveCircle* AddFrontCircle() {
    auto* circle = AddCurve<NodeCurveCircle>();
    // Plane 0 has to be chosen before evaluating: by default the circle lies at y = 0 and reaches
    // along z, as the bounds test below shows.
    circle->GetLevel3Attributes()->SetInt32(NodeCurveCircle::kPlaneId, 0);
    Evaluate(circle);
    return circle;
  }

  // Builds a request aimed at a world point by projecting it through the current view, so the
  // pixel and the point describe the same place. The casts drop the fraction: a projected x of
  // 120.7 becomes pixel 120.
  PickRequest RequestAt(const Vector& world) {
    PickRequest request;
    const Vector pixel = view.WorldToPixel(world);
    request.point = world;
    request.pixel[0] = static_cast<std::int32_t>(pixel.x);
    request.pixel[1] = static_cast<std::int32_t>(pixel.y);
    request.radius = view.GetPickRadius();
    return request;
  }

  TestView view;
  D3DViewRecorder renderer;
};

TEST_F(NodeCurveBaseTest, ANewCurveNodeHasTheCurveGroupWithEmptyGeometryAndEditedTangents) {
  Node* node = document.Add(NodeCurve::kClassId);
  ASSERT_NE(node, nullptr);
  const DataContainer* group = node->GetLevel2Attributes();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetInt32(NodeCurve::kInterpolationId), 2);
  EXPECT_EQ(group->GetInt32(NodeCurve::kSubdivisionId), 1);
  EXPECT_EQ(group->GetInt32(NodeCurve::kInterpolationCountId), 8);
  EXPECT_DOUBLE_EQ(group->GetFloat64(NodeCurve::kVisibleEndId), 1.0);
  // Both geometry slots have to exist with the custom kind while holding no object, which differs
  // from a missing entry, where Find itself would give null.
  for (std::int32_t id : {NodeCurve::kBaseGeometryId, NodeCurve::kGeometryId}) {
    const Data* value = group->Find(id);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetKind(), DataKindCustom);
    EXPECT_EQ(value->GetCustomData(), nullptr);
  }
  EXPECT_FALSE(FindTemplate(NodeCurve::kClassId)->FindDescriptor(NodeCurve::kTangentWhiskersId)->IsAnimatable());
  // Without geometry the bounds come back marked invalid, not as a valid box of zero size.
  EXPECT_EQ(node->GetBounds(Matrix::Identity()).valid, false);
  EXPECT_EQ(node->GetVertexCount(), 0);
  // A plain curve node builds nothing.
  Evaluate(node);
  EXPECT_EQ(node->GetEvaluatedGeometry(), nullptr);
}

// An editable curve whose samples would pass the mesh budget keeps its points and spans but
// has no samples, and the log says so; fewer samples a span bring it back.
TEST_F(NodeCurveBaseTest, SamplesPastTheMeshBudgetAreRefusedBeforeTheyAreMade) {
  auto* node = AddCurve<NodeCurveEdit>();
  auto* curve = new CustomDataCurve;
  auto* fragment = new CurveFragment;
  fragment->interpolation = CurveFragment::Linear;
  fragment->subdivision = CurveFragment::FixedCount;
  // The largest fixed count gives the most samples a span, so the total passes the budget with a
  // point list that is itself still accepted.
  fragment->count = CurveFragment::kMaximumCount;
  // 69,999 spans of 65 samples: 4.55M.
  for (std::int32_t i = 0; i < 70000; ++i) NodeCurve::AddControlPoint(*fragment, Vector{i * 0.01, 0.0, 0.0, 1.0});
  curve->GetFragments().Add(fragment);
  // The curve and its fragment are handed on and not deleted here; later lines reach them again
  // through the node.
  node->SetGeometry(curve);
  {
    // The braces confine the ceiling of 2^30 bytes, 1 GiB, to the evaluation that has to refuse
    // the samples.
    MemoryCeiling ceiling(std::int64_t{1} << 30);
    Evaluate(node);
  }
  const CurveFragment& refused = FirstFragment(node);
  EXPECT_EQ(refused.samples.GetCount(), 0);
  EXPECT_EQ(refused.points.GetCount(), 70000);
  EXPECT_EQ(refused.spans.GetCount(), 69999);
  const std::vector<EventRecord> errors = EventsOfType(EventError);
  // Asserted, not just expected, because the next lines index the first record.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].source, String(u"Curve"));
  EXPECT_EQ(errors[0].data, node->GetName());

  // The count is changed in the base curve, from which the evaluated one is made. Writing the
  // field directly tells the node nothing, so the change flags are raised by hand before
  // evaluating again.
  node->GetBaseCurve()->GetFragments()[0]->count = 1;
  node->SetChangeFlags(0xFFFF);
  Evaluate(node);
  // Each span gives count + 1 samples and the open end adds one more: with a count of 1 that is
  // 69,999 * 2 + 1 = 139,999.
  EXPECT_EQ(FirstFragment(node).samples.GetCount(), 69999 * 2 + 1);
  // The log still holds the first error, so a total of 1 means the second evaluation added none.
  EXPECT_EQ(EventsOfType(EventError).size(), 1u);
}

TEST_F(NodeCurveBaseTest, TheSubdivisionEnablesItsOwnInterpolationRows) {
  Node* node = document.Add(NodeCurve::kClassId);
  struct Case {
    std::int32_t subdivision;
    bool count, angle, length;
  };
  // Modes 1 and 2 share the count row, 3 uses the angle, 4 the length, and 0 enables none of the
  // three.
  const Case cases[] = {{0, false, false, false},
                        {1, true, false, false},
                        {2, true, false, false},
                        {3, false, true, false},
                        {4, false, false, true}};
  for (const Case& c : cases) {
    node->GetLevel2Attributes()->SetInt32(NodeCurve::kSubdivisionId, c.subdivision);
    EXPECT_EQ(node->IsAttributeEnabled(NodeCurve::kInterpolationCountId), c.count) << c.subdivision;
    EXPECT_EQ(node->IsAttributeEnabled(NodeCurve::kInterpolationAngleId), c.angle) << c.subdivision;
    EXPECT_EQ(node->IsAttributeEnabled(NodeCurve::kInterpolationLengthId), c.length) << c.subdivision;
    EXPECT_TRUE(node->IsAttributeEnabled(NodeCurve::kVisibleStartId));
  }
  // Stores the mode as a float where an integer is read. Were it converted to 3, the angle row
  // would be enabled as in the table above.
  node->GetLevel2Attributes()->SetFloat64(NodeCurve::kSubdivisionId, 3.0);
  EXPECT_FALSE(node->IsAttributeEnabled(NodeCurve::kInterpolationAngleId)) << "another kind reads as 0";
}

TEST_F(NodeCurveBaseTest, ACurveUnderANodeThatIsNoGroupIsRebuiltOnEveryChangeAndTimeStep) {
  Node* root = document.MakeRoot();
  Node* plain = document.Add(ClassId::Node);
  auto* top = AddCurve<NodeCurveCircle>();
  auto* under = AddCurve<NodeCurveCircle>();
  // Gives the two circles different parents: top hangs directly below the root, under hangs below
  // the plain node.
  Node::AddChild(root, plain, nullptr);
  Node::AddChild(root, top, nullptr);
  Node::AddChild(plain, under, nullptr);
  // Building the tree may leave flags set, so they are cleared to let the checks see just what
  // OnTimeChanged raises.
  for (Node* node : {root, plain, static_cast<Node*>(top), static_cast<Node*>(under)}) node->ClearChangeFlags();
  top->OnTimeChanged();
  under->OnTimeChanged();
  EXPECT_EQ(top->GetChangeFlags(), 0);
  EXPECT_EQ(under->GetChangeFlags(), 7);
  // A moved curve is rebuilt only under a node that is no group; the update runs at once.
  for (NodeCurve* curve : {static_cast<NodeCurve*>(top), static_cast<NodeCurve*>(under)}) {
    // Cleared again on each pass, so that flags left by the time change or by the previous move
    // cannot cause the build being counted.
    for (Node* node : {root, plain, static_cast<Node*>(top), static_cast<Node*>(under)}) node->ClearChangeFlags();
    // Earlier builds stay in the log, so the check compares against this starting count: one more
    // for under, no more for top.
    const std::size_t builds = EventsOfType(EventGenerator).size();
    curve->InvalidateAttribute(Node::kTranslationId);
    EXPECT_EQ(EventsOfType(EventGenerator).size(), builds + (curve == under ? 1 : 0));
  }
}

TEST_F(NodeCurveBaseTest, AnAnimatedVisibleRegionAnimatesTheGeometry) {
  auto* circle = AddCurve<NodeCurveCircle>();
  EXPECT_FALSE(circle->IsGeometryAnimated());
  // The key goes on an attribute of the shared curve group, not on one of the circle's own, and
  // still makes the geometry count as animated.
  circle->GetLevel2Attributes()->Find(NodeCurve::kVisibleEndId)->AddKey(0, false);
  EXPECT_TRUE(circle->IsGeometryAnimated());
}

TEST_F(NodeCurveBaseTest, CountsAndBoundsComeFromTheEvaluatedCurve) {
  auto* circle = AddCurve<NodeCurveCircle>();
  Evaluate(circle);
  EXPECT_EQ(circle->GetVertexCount(), 4);
  // Edges are points less one, 4 - 1 = 3; the span that closes the circle is left out.
  EXPECT_EQ(circle->GetEdgeCount(), 3) << "a closed fragment counts as an open one";
  const BoundingBox box = circle->GetBounds(Matrix::Identity());
  ASSERT_TRUE(box.valid);
  EXPECT_NEAR(box.minimum.x, -1.0, 1e-9);
  EXPECT_NEAR(box.maximum.z, 1.0, 1e-9);
  // The default circle has no extent along y, so the box is flat there while still being valid.
  EXPECT_NEAR(box.minimum.y, 0.0, 1e-9);
  EXPECT_TRUE(circle->GetCachedBounds().valid);
}

TEST_F(NodeCurveBaseTest, WithDirect3DACircleHandsOverOneCollectionOfMatrixMaterialAndCurve) {
  NodeCurveCircle* circle = AddFrontCircle();
  circle->GetNodeGroup()->SetColor(Node::kColorId, Color{0.25, 0.5, 0.75, 1.0});
  // Attaching the recorder is what switches Draw to collections; the last check of this part
  // confirms that no line batch is made as well.
  view.SetD3DView(&renderer);
  circle->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  const RecordedCollection& collection = *renderer.GetCollections()[0];
  EXPECT_EQ(collection.GetSortKey(), 8);
  // The order matters as well as the number: matrix, material, then the curve, and the checks
  // below index them so.
  ASSERT_EQ(collection.GetEvents().GetCount(), 3);
  EXPECT_EQ(collection.GetEvents()[0]->kind, D3DRenderEvent::KindMatrix);
  EXPECT_EQ(collection.GetEvents()[0]->index, -1);
  EXPECT_EQ(collection.GetEvents()[1]->kind, D3DRenderEvent::KindMaterial);
  EXPECT_DOUBLE_EQ(collection.GetEvents()[1]->color.green, 0.5);
  const RecordedRenderEvent& curve = *collection.GetEvents()[2];
  EXPECT_EQ(curve.kind, D3DRenderEvent::KindCurve);
  EXPECT_EQ(curve.object, circle);
  EXPECT_EQ(curve.selectionState, 0);
  EXPECT_FALSE(curve.flags[0]);
  EXPECT_FALSE(curve.flags[1]);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0);

  renderer.Clear();
  view.SetSchemeColor(0x2500, 0x00FF0080);
  Library().SelectOnly(ClassLibrary::kSelectionNodes, circle, nullptr);
  circle->Draw(&view);
  // Takes the last collection, so anything a selected node hands over before its curve does not
  // shift the check.
  const RecordedCollection& selected = *renderer.GetCollections()[renderer.GetCollections().GetCount() - 1];
  EXPECT_EQ(selected.GetEvents()[2]->selectionState, 1);
  // Red sits in the low byte of the scheme colour: 0x00FF0080 gives red 0x80 = 128, about 0.502,
  // green 0 and blue 0xFF.
  EXPECT_NEAR(selected.GetEvents()[1]->color.red, 0x80 * 0.0039215686, 1e-12);
  // Looser than the red check because the rounded factor gives 255 * 0.0039215686 = 0.999999993,
  // about 7e-9 short of 1.
  EXPECT_NEAR(selected.GetEvents()[1]->color.blue, 1.0, 1e-8);
  EXPECT_DOUBLE_EQ(selected.GetEvents()[1]->color.green, 0.0);
}

TEST_F(NodeCurveBaseTest, WithoutDirect3DTheSamplesBecomeOneLineBatchInWorldSpace) {
  NodeCurveCircle* circle = AddFrontCircle();
  circle->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{2.0, 0.0, 0.0, 1.0});
  // The helper evaluated the circle before it was moved, so it is evaluated again before drawing.
  Evaluate(circle);
  circle->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  const ViewLineBatch& lines = *view.GetLineBatches()[0];
  EXPECT_EQ(lines.kind, ViewLineBatch::kLines);
  EXPECT_DOUBLE_EQ(lines.size, 1.0);
  // With the default count of 8 each span gives 9 segments, and the closed circle has 4 spans: 4 *
  // 9 = 36.
  ASSERT_EQ(lines.segments.GetCount(), 36);
  // The circle's point (1, 0, 0) moved by 2 along x is (3, 0, 0). The first segment starts there
  // and the last ends there, so the loop is closed.
  EXPECT_VECTOR_NEAR(lines.segments[0].first, 3, 0, 0);
  EXPECT_VECTOR_NEAR(lines.segments[35].second, 3, 0, 0);
}

TEST_F(NodeCurveBaseTest, ASelectedCurveDrawsItsBoundsBrackets) {
  NodeCurveCircle* circle = AddFrontCircle();
  Library().SelectOnly(ClassLibrary::kSelectionNodes, circle, nullptr);
  circle->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 2);
  // A box has 8 corners, so 8 * 3 = 24 segments. The brackets come first, which makes the curve
  // the second batch.
  EXPECT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 24) << "three brackets at each corner of the bounds";
  EXPECT_EQ(view.GetLineBatches()[1]->segments.GetCount(), 36);
}

TEST_F(NodeCurveBaseTest, AClickOnASampleAddsHitsForTheNodeAndAMissNone) {
  NodeCurveCircle* circle = AddFrontCircle();
  // This point is on the unit circle at a quarter turn, where one span ends and the next begins,
  // so a sample lies right under the click.
  PickRequest request = RequestAt(Vector{0.0, 1.0, 0.0, 1.0});
  PickResult result;
  circle->Pick(&view, &result, &request);
  ASSERT_GE(result.GetHits().GetCount(), 2) << "the sample and the segments through it";
  for (std::int32_t i = 0; i < result.GetHits().GetCount(); ++i) EXPECT_EQ(result.GetHits()[i]->node, circle);

  // About 5.7 units from the centre of a circle of radius 1, well away from the curve.
  PickRequest far = RequestAt(Vector{4.0, 4.0, 0.0, 1.0});
  PickResult miss;
  circle->Pick(&view, &miss, &far);
  EXPECT_EQ(miss.GetHits().GetCount(), 0);

  // The request that has just hit is used again, so an empty result can come from the switch
  // alone.
  document.GetAttributes()->SetBool(NodeCurve::kDocumentCurvePickId, false);
  PickResult off;
  circle->Pick(&view, &off, &request);
  EXPECT_EQ(off.GetHits().GetCount(), 0) << "the document's curve switch is off";
}

TEST_F(NodeCurveBaseTest, TagsAndChildrenDrawAndPickWhileCurvesAreShownAndHidden) {
  NodeCurveCircle* circle = AddFrontCircle();
  auto* tag = static_cast<CountingTag*>(document.Add(CountingTag::kClassId));
  auto* hiddenTag = static_cast<CountingTag*>(document.Add(CountingTag::kClassId));
  // The same class is used as a child, so one pair of counters can show visits by way of the
  // hierarchy as well as by way of the tags.
  auto* child = static_cast<CountingTag*>(document.Add(CountingTag::kClassId));
  Node::AddTag(circle, tag, nullptr);
  Node::AddTag(circle, hiddenTag, nullptr);
  hiddenTag->GetNodeGroup()->SetBool(Node::kVisibleEditorId, false);
  Node::AddChild(circle, child, nullptr);
  PickRequest request = RequestAt(Vector{0.0, 1.0, 0.0, 1.0});
  PickResult result;
  circle->Draw(&view);
  circle->Pick(&view, &result, &request);
  EXPECT_EQ(tag->draws, 1);
  EXPECT_EQ(tag->picks, 1);
  // Neither counter ever goes down, so a sum of 0 proves that both are 0.
  EXPECT_EQ(hiddenTag->draws + hiddenTag->picks, 0);
  EXPECT_EQ(child->draws, 1);
  EXPECT_EQ(child->picks, 1);

  // Hidden curves: the node is a plain node, whose children still draw and pick.
  view.Values().SetBool(0x1502, false);
  PickResult hidden;
  circle->Draw(&view);
  circle->Pick(&view, &hidden, &request);
  // The child's totals rise from 1 to 2 while the tag's draws stay at 1: with curves hidden,
  // children are still visited but tags are not.
  EXPECT_EQ(child->draws, 2);
  EXPECT_EQ(child->picks, 2);
  EXPECT_EQ(tag->draws, 1);
  EXPECT_EQ(hidden.GetHits().GetCount(), 0);
}

TEST_F(NodeCurveBaseTest, MakeEditableKeepsTheNodeAndCurveGroupsAndStartsFromTheBaseCurve) {
  Node* root = document.MakeRoot();
  auto* circle = AddCurve<NodeCurveCircle>();
  Node::AddChild(root, circle, nullptr);
  circle->SetName(u"Ring");
  // Differs from the default of 8, so finding 3 on the new node shows that the group was carried
  // over and not created afresh.
  circle->GetLevel2Attributes()->SetInt32(NodeCurve::kInterpolationCountId, 3);
  circle->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{1.0, 2.0, 3.0, 1.0});
  Evaluate(circle);
  HistoryCommand* command = Push(u"Make Editable");
  Node* edit = circle->MakeEditable(command);
  ASSERT_NE(edit, circle);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetClassId(), NodeCurve::kEditClassId);
  EXPECT_EQ(edit->GetName(), String(u"Ring"));
  EXPECT_EQ(edit->GetLevel2Attributes()->GetInt32(NodeCurve::kInterpolationCountId), 3);
  EXPECT_VECTOR_NEAR(edit->GetXFormAttributes()->GetVector(Node::kTranslationId), 1, 2, 3);
  ASSERT_NE(edit->GetLevel3Attributes()->Find(NodeCurveCircle::kRadiusId), nullptr);
  // The same id names different attributes in the two classes. An integer here shows that the
  // circle's own group was not copied over the editable curve's.
  EXPECT_EQ(edit->GetLevel3Attributes()->Find(NodeCurveCircle::kRadiusId)->GetKind(), DataKindInt32)
      << "the fragment interpolation of the editable curve, not the circle's radius";
  EXPECT_EQ(edit->GetLevel3Attributes()->GetInt32(NodeCurveEdit::kFragmentDegreeId), 3);
  ASSERT_NE(NodeCurveEdit::FromObject(edit), nullptr);
  auto* base = static_cast<CustomDataCurve*>(edit->GetGeometry());
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->GetFragments().GetCount(), 1);
  // Four control points, not the evaluated samples, so the new node starts from the base curve.
  EXPECT_EQ(base->GetFragments()[0]->points.GetCount(), 4);
  // The editable node takes the circle's place under its parent.
  EXPECT_EQ(root->GetChild(0), edit);
}

TEST_F(NodeCurveBaseTest, MakeEditableOfANodeNeverEvaluatedStillHandsOverACurve) {
  auto* gear = AddCurve<NodeCurveGear>();
  // Works without a history command and without a parent. No evaluation has built a curve yet, so
  // the conversion has to get one itself.
  Node* edit = gear->MakeEditable(nullptr);
  ASSERT_NE(edit, gear);
  auto* base = static_cast<CustomDataCurve*>(edit->GetGeometry());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetFragments()[0]->points.GetCount(), 80);
}

TEST_F(NodeCurveBaseTest, ACurveWithoutGeometryStillDrawsAndTheRelationsChooseTheColour) {
  Node* plain = document.Add(NodeCurve::kClassId);
  view.SetD3DView(&renderer);
  plain->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetEvents().GetCount(), 3);
  // Passing null detaches the recorder, which sends the next Draw down the line batch path.
  view.SetD3DView(nullptr);
  plain->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  // A batch is still added when there are no samples; it just has no segments.
  EXPECT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 0);
  PickRequest request = RequestAt(Vector{0.0, 0.0, 0.0, 1.0});
  PickResult result;
  plain->Pick(&view, &result, &request);
  EXPECT_EQ(result.GetHits().GetCount(), 0);

  // A selected child: state 2 in 0x2520; a selected parent: state 3 in 0x2510.
  NodeCurveCircle* circle = AddFrontCircle();
  Node* child = document.Add(ClassId::Node);
  Node::AddChild(circle, child, nullptr);
  // Pure red and pure green are given to the two entries, so the material's colour shows which one
  // was looked up.
  view.SetSchemeColor(0x2520, 0x000000FF);
  view.SetSchemeColor(0x2510, 0x0000FF00);
  view.SetD3DView(&renderer);
  Library().SelectOnly(ClassLibrary::kSelectionNodes, child, nullptr);
  renderer.Clear();
  circle->Draw(&view);
  const RecordedCollection& childSelected = *renderer.GetCollections()[renderer.GetCollections().GetCount() - 1];
  EXPECT_EQ(childSelected.GetEvents()[2]->selectionState, 2);
  EXPECT_NEAR(childSelected.GetEvents()[1]->color.red, 1.0, 1e-8);
  Node::AddChild(plain, circle, nullptr);
  renderer.Clear();
  // Selecting plain alone drops the child from the selection, so state 3 comes from the parent and
  // is not mixed with state 2.
  Library().SelectOnly(ClassLibrary::kSelectionNodes, plain, nullptr);
  circle->Draw(&view);
  const RecordedCollection& underSelected = *renderer.GetCollections()[renderer.GetCollections().GetCount() - 1];
  EXPECT_EQ(underSelected.GetEvents()[2]->selectionState, 3);
  EXPECT_NEAR(underSelected.GetEvents()[1]->color.green, 1.0, 1e-8);
}

}  // namespace
}  // namespace QEL::test
