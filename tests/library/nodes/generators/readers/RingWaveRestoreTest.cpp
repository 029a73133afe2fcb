// Undo and redo give a node back a saved attribute tree; when a wave component was added or
// removed the tree has another shape and is replaced whole, as a file's would be. The ring
// wave's list must then edit the new tree: run in the sanitizer build, which sees any use of
// the one undo dropped.
#include <gtest/gtest.h>

#include <memory>

#include "../GeneratorFixture.h"
#include "library/data/Data.h"
#include "library/gui/ListRow.h"

namespace QEL::test {
namespace {

class RingWaveRestoreTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
  }

  static DataContainer* Component(Node* ring, std::int32_t index) {
    const Data* item = Values(ring).GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, index);
    return item ? item->GetContainer() : nullptr;
  }
};

TEST_F(RingWaveRestoreTest, ComponentListSurvivesUndoOfAnAddedComponent) {
  auto* ring = Add<NodeSurfacePolyRingWave>();
  EXPECT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 2);
  EXPECT_EQ(Values(ring).GetInt32(NodeSurfacePolyRingWave::kSelectedIndexId), 1);
  EXPECT_EQ(Values(ring).GetContainer(NodeSurfacePolyRingWave::kCurrentComponentId), Component(ring, 1));
  EXPECT_EQ(Component(ring, 0)->GetInt32(NodeSurfacePolyRingWave::kFrequencyId), 15);
  EXPECT_EQ(Component(ring, 1)->GetFloat64(NodeSurfacePolyRingWave::kTimeCycleId), 45.0);
  EXPECT_TRUE(ring->IsAttributeEnabled(NodeSurfacePolyRingWave::kAmplitudeId));

  ListNotification add;
  add.code = ListNotification::kAdd;
  ring->RecordAttributesChange(NodeSurfacePolyRingWave::kComponentListId, u"Add Component");
  ring->OnControlAction(NodeSurfacePolyRingWave::kComponentListId, add);
  EXPECT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 3);
  History().Undo();
  EXPECT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 2);
  EXPECT_EQ(Values(ring).GetContainer(NodeSurfacePolyRingWave::kCurrentComponentId), Component(ring, 1));

  // The list edits the restored attributes, not the ones undo dropped.
  ListNotification remove;
  remove.code = ListNotification::kRemove;
  remove.row = 0;
  ring->OnControlAction(NodeSurfacePolyRingWave::kComponentListId, remove);
  ASSERT_EQ(Values(ring).GetArrayCount(NodeSurfacePolyRingWave::kComponentsId), 1);
  EXPECT_FALSE(ring->IsAttributeEnabled(NodeSurfacePolyRingWave::kAmplitudeId));
  ring->OnControlAction(NodeSurfacePolyRingWave::kComponentListId, add);
  DataContainer* added = Component(ring, 1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetInt32(NodeSurfacePolyRingWave::kFrequencyId), 20);
  added->SetInt32(NodeSurfacePolyRingWave::kFormId, 3);
  std::unique_ptr<CustomDataSurfacePoly> mesh = Build(ring);
  EXPECT_TRUE(IsSound(*mesh));
}

}  // namespace
}  // namespace QEL::test
