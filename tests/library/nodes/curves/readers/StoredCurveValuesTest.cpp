// Values a scene file, a merged scene or a preset may hold whatever the templates' ranges:
// every build stays bounded and finite, and the wave list survives undo of its edits.
#include <climits>
#include <cmath>

#include "../CurveFixture.h"
#include "library/gui/Collection.h"
#include "library/gui/ListRow.h"

namespace QEL::test {
namespace {

// The helpers serve two checks: that a built curve holds no NaN or infinity, and that the wave
// node keeps its component list straight when the list control reports an action.
class StoredCurveValuesTest : public CurveTest {
 protected:
  // Reads the curve the node holds from its last evaluation, so call Evaluate first. Control
  // points and samples are both checked, because samples are derived values and can go bad while
  // the points are fine. A failing ASSERT leaves this helper only; the calling test carries on.
  static void ExpectFinite(const NodeCurve* node) {
    const CustomDataCurve* curve = node->GetCurve();
    ASSERT_NE(curve, nullptr);
    const CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      const CurveFragment& fragment = *fragments[f];
      for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) {
        const Vector& p = fragment.points[i].position;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
      }
      for (std::int32_t i = 0; i < fragment.samples.GetCount(); ++i) {
        const Vector& p = fragment.samples[i].position;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
      }
    }
  }

  // Calls the node's handler directly with the notification a list control would send, so no
  // window is needed. The tests pass row -1 with kAdd, where no existing row is meant.
  static void SendList(NodeCurveWave* wave, std::int32_t code, std::int32_t row) {
    ListNotification notification;
    notification.code = code;
    notification.row = row;
    wave->OnControlAction(NodeCurveWave::kListId, notification);
  }
};

TEST_F(StoredCurveValuesTest, CountsOutOfRangeAreClampedWhereTheBuildReadsThem) {
  struct Case {
    std::int32_t classId;
    std::int32_t id;
    std::int32_t stored;
    std::int32_t points;
  };
  // The last column is the number of control points in the built fragment. For one setting, 0 and
  // -5 must end at the same lower bound: a polygon stored with 0 or -5 sides builds 3 points.
  // INT_MAX must end at a fixed upper bound, so no loop or allocation grows with the raw number.
  const Case cases[] = {
      {NodeCurveNGon::kClassId, NodeCurveNGon::kSidesId, 0, 3},
      {NodeCurveNGon::kClassId, NodeCurveNGon::kSidesId, -5, 3},
      {NodeCurveNGon::kClassId, NodeCurveNGon::kSidesId, INT_MAX, 128},
      {NodeCurveSpiral::kClassId, NodeCurveSpiral::kSegmentsId, 0, 4},
      {NodeCurveSpiral::kClassId, NodeCurveSpiral::kSegmentsId, -5, 4},
      {NodeCurveSpiral::kClassId, NodeCurveSpiral::kSegmentsId, INT_MAX, 1025},
      {NodeCurveGear::kClassId, NodeCurveGear::kTeethCountId, 0, 24},
      {NodeCurveGear::kClassId, NodeCurveGear::kTeethCountId, -5, 24},
      {NodeCurveGear::kClassId, NodeCurveGear::kTeethCountId, INT_MAX, 1024},
      {NodeCurveWave::kClassId, NodeCurveWave::kSegmentsId, -5, 8},
      {NodeCurveWave::kClassId, NodeCurveWave::kSegmentsId, INT_MAX, 1024},
  };
  for (const Case& c : cases) {
    auto* node = static_cast<NodeCurve*>(document.Add(c.classId));
    // Written straight into the container, which keeps the number as given; the bound has to come
    // from the build.
    node->GetLevel3Attributes()->SetInt32(c.id, c.stored);
    Evaluate(node);
    ASSERT_NE(node->GetCurve(), nullptr);
    EXPECT_EQ(FirstFragment(node).points.GetCount(), c.points) << c.classId << " " << c.stored;
    ExpectFinite(node);
    // Evaluation must not write the clamped count back, or merely opening a scene would change its
    // data.
    EXPECT_EQ(node->GetLevel3Attributes()->GetInt32(c.id), c.stored) << "the stored value is kept";
  }
}

TEST_F(StoredCurveValuesTest, CurveSettingsOutOfRangeBuildBoundedCurves) {
  // For INT_MAX the count becomes 64 and gives 4 * 65 + 1 = 261 samples; for -5 it becomes 0 and
  // gives 4 * 1 + 1 = 5. Subdivisions 9 and -1 must give no samples at all.
  struct Case {
    std::int32_t subdivision;
    std::int32_t count;
    std::int32_t samples;
  };
  // Four spans: (count + 1) per span and the closing sample, the count clamped to 0..64.
  const Case cases[] = {{1, INT_MAX, 4 * 65 + 1}, {1, -5, 5}, {2, INT_MAX, 4 * 65 + 1}, {9, 8, 0}, {-1, 8, 0}};
  for (const Case& c : cases) {
    auto* circle = AddCurve<NodeCurveCircle>();
    circle->GetLevel2Attributes()->SetInt32(NodeCurve::kSubdivisionId, c.subdivision);
    circle->GetLevel2Attributes()->SetInt32(NodeCurve::kInterpolationCountId, c.count);
    // The row with subdivision 2 stores interpolation 9 as well, so both settings are tried
    // together; the other rows use 2.
    circle->GetLevel2Attributes()->SetInt32(NodeCurve::kInterpolationId, c.subdivision == 2 ? 9 : 2);
    Evaluate(circle);
    // This is an upper limit, since subdivision 2 may stop below it. For subdivision 1 the count
    // is known exactly and is checked below, and a limit of 0 is exact by itself.
    EXPECT_LE(FirstFragment(circle).samples.GetCount(), c.samples) << c.subdivision << " " << c.count;
    if (c.subdivision == 1) {
      EXPECT_EQ(FirstFragment(circle).samples.GetCount(), c.samples);
    }
    ExpectFinite(circle);
  }
}

TEST_F(StoredCurveValuesTest, APlaneOutsideTheThreePutsEveryPointAtTheOrigin) {
  for (std::int32_t classId : {NodeCurveCircle::kClassId, NodeCurveNGon::kClassId, NodeCurveSpiral::kClassId,
                               NodeCurveGear::kClassId, NodeCurveWave::kClassId}) {
    auto* node = static_cast<NodeCurve*>(document.Add(classId));
    // The wave keeps its plane under an id of its own; the other four classes share 0x4100.
    const std::int32_t planeId = classId == NodeCurveWave::kClassId ? NodeCurveWave::kPlaneId : 0x4100;
    node->GetLevel3Attributes()->SetInt32(planeId, 9);
    Evaluate(node);
    const CurveFragment& fragment = FirstFragment(node);
    // Without this check a curve with no points would pass the loop below unnoticed.
    ASSERT_GT(fragment.points.GetCount(), 0);
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      EXPECT_VECTOR_NEAR(fragment.points[i].position, 0, 0, 0);
    ExpectFinite(node);
  }
}

TEST_F(StoredCurveValuesTest, AWaveComponentAddedUndoneThenEditedRunsClean) {
  auto* wave = AddCurve<NodeCurveWave>();
  DataContainer* values = wave->GetLevel3Attributes();
  ASSERT_EQ(values->GetArrayCount(NodeCurveWave::kComponentsId), 1);
  const std::int32_t steps = History().GetUndoCount();
  // Adding takes the list from one component to two and must record a single undo step.
  SendList(wave, ListNotification::kAdd, -1);
  ASSERT_EQ(History().GetUndoCount(), steps + 1) << "the list's edits are undone as one step each";
  SendList(wave, ListNotification::kClick, 0);
  EXPECT_EQ(History().GetUndoCount(), steps + 1) << "a selection is no edit";
  // Selects the component just added, so the undo below removes the very one that is current.
  SendList(wave, ListNotification::kClick, 1);
  EXPECT_EQ(wave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 2);
  EXPECT_EQ(wave->GetLevel3Attributes()->GetInt32(NodeCurveWave::kSelectedIndexId), 1);

  History().Undo();
  // Fetched again because undo puts a restored tree in place; the pointer taken at the start of
  // the test must not be used from here on.
  DataContainer* restored = wave->GetLevel3Attributes();
  ASSERT_EQ(restored->GetArrayCount(NodeCurveWave::kComponentsId), 1);
  // The current component names the restored tree's component, not a freed one.
  const Data* current = restored->FindAny(NodeCurveWave::kCurrentComponentId);
  ASSERT_NE(current, nullptr);
  // Compares container addresses, not contents: an equal copy elsewhere would not do, since edits
  // to it would never reach the component list.
  EXPECT_EQ(current->GetContainer(), restored->GetArrayItem(NodeCurveWave::kComponentsId, 0)->GetContainer());

  SendList(wave, ListNotification::kClick, 0);
  DataContainer* selected = wave->GetCollection()->GetSelectedItem();
  ASSERT_NE(selected, nullptr);
  selected->SetInt32(NodeCurveWave::kFormId, 1);
  // From one component, adding makes two, the new one moves from row 1 to row 0, and removing row
  // 0 leaves one.
  SendList(wave, ListNotification::kAdd, -1);
  SendList(wave, ListNotification::kMoveUp, 1);
  SendList(wave, ListNotification::kRemove, 0);
  EXPECT_EQ(wave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 1);
  // Removal leaves nothing selected, so the index is -1 and the amplitude, which belongs to a
  // selected component, is disabled.
  EXPECT_EQ(wave->GetLevel3Attributes()->GetInt32(NodeCurveWave::kSelectedIndexId), -1);
  EXPECT_FALSE(wave->IsAttributeEnabled(NodeCurveWave::kAmplitudeId));
  Evaluate(wave);
  ExpectFinite(wave);

  // Undoing the removal brings the component back; the list edits the restored tree.
  History().Undo();
  // Two, not one: a single undo takes back the removal alone, while the add before it stays.
  EXPECT_EQ(wave->GetLevel3Attributes()->GetArrayCount(NodeCurveWave::kComponentsId), 2);
  SendList(wave, ListNotification::kClick, 1);
  ASSERT_NE(wave->GetCollection()->GetSelectedItem(), nullptr);
  EXPECT_TRUE(wave->IsAttributeEnabled(NodeCurveWave::kAmplitudeId));
  // Goes through the collection again, since the item selected before the removal and its undo may
  // no longer exist.
  wave->GetCollection()->GetSelectedItem()->SetFloat64(NodeCurveWave::kAmplitudeId, 0.5);
  Evaluate(wave);
  ExpectFinite(wave);
}

}  // namespace
}  // namespace QEL::test
