// Skin, blend and cache data come from imports and scene files: any mode, any index, any
// weight, links to missing or foreign targets, and values of the wrong kind under the data
// ids. None of it may crash or put a value that is not finite into the owner's mesh, and
// the stored values stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "../ImportedModifierFixture.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"

namespace QEL::test {
namespace {

// Comparisons such as value < limit are false for NaN, so it slips through plain range checks. The
// tests use it as weight, channel value, strength and coordinate.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// EvaluatesSoundly updates the library and passes the mesh to IsSound; a missing mesh is a failure
// too. Data changed after Attach has to be reported, by InvalidateAttribute or SetTime, before it
// is called again.
class StoredImportDataTest : public ImportedModifierTest {
 protected:
  ::testing::AssertionResult EvaluatesSoundly() {
    Library().Update();
    const CustomDataSurfacePoly* mesh = Evaluated();
    if (!mesh) return ::testing::AssertionFailure() << "no evaluated mesh";
    return IsSound(*mesh);
  }
};

TEST_F(StoredImportDataTest, SkinWithDamagedModeWeightsAndLinks) {
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  ASSERT_NE(skin, nullptr);
  DataContainer* group = skin->GetLevel3Attributes();
  // A link to an object that does not exist, and an element that is no link at all.
  Link* missing = LinkNode::CreateForObject(skin->GetObjectId());
  ASSERT_NE(missing, nullptr);
  missing->SetTarget(&document, 987654);
  group->GetOrAddArrayItem(NodeModifierSkin::kJointLinksId, 0)->SetLink(missing);
  group->GetOrAddArrayItem(NodeModifierSkin::kJointLinksId, 1)->SetInt32(5);
  // These joint numbers cover a link without a target, an element that is no link, an element that
  // does not exist and a negative index.
  for (std::int32_t joint : {0, 1, 2, -7}) {
    auto* bone = new SkinBone;
    bone->joint = joint;
    // All four bones repeat these weights, so vertex 1 collects 1e308 four times, and that sum
    // exceeds the largest double, about 1.8e308.
    const std::vector<SkinInfluence> stored = {{kNaN, 0}, {1e308, 1}, {-1.0, 2}, {0.5, -3}, {1.0, 1 << 30}};
    for (const SkinInfluence& influence : stored) bone->influences.Add(influence);
    bone->matrices[1].m[0][0] = std::numeric_limits<double>::infinity();
    skin->GetSkin()->GetBones().Add(bone);
  }
  // The null lands in slot 4, the cluster selected next, so painting the weights meets an empty
  // slot as well.
  skin->GetSkin()->GetBones().Add(nullptr);
  group->SetInt32(NodeModifierSkin::kSelectedClusterId, 4);
  Attach(skin);
  for (std::int32_t mode : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(mode);
    skin->GetSkin()->SetMode(mode);
    // The mode is written straight into the skin data, so this call is what reports a change
    // before the next update.
    skin->InvalidateAttribute(NodeModifierSkin::kShowWeightsId);
    EXPECT_TRUE(skin->GetJoint(0) == nullptr && skin->GetJoint(1) == nullptr && skin->GetJoint(9) == nullptr);
    EXPECT_TRUE(EvaluatesSoundly());
  }
  // Evaluation has to cope with the unusable selection without correcting the stored number.
  EXPECT_EQ(group->GetInt32(NodeModifierSkin::kSelectedClusterId), 4);
}

TEST_F(StoredImportDataTest, BlendWithValuesOutOfRangeAndDamagedChannels) {
  NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
  ASSERT_NE(blend, nullptr);
  std::unique_ptr<CustomDataSurfacePoly> base = Build(cube);
  // The shapes need the cube's point count. With another size they would be passed over, and their
  // weights and coordinates would not be tried.
  const std::int32_t n = base->GetChannel(0)->values.GetCount();
  // These become the full weights at which a shape is reached. 0 and NaN cannot serve as a
  // divisor, and -50 turns the sign around.
  const double weights[] = {kNaN, 0.0, -50.0, 1e308};
  for (double weight : weights) {
    auto* channel = new BlendChannel;
    auto* shape = new BlendTarget;
    shape->fullWeight = weight;
    for (std::int32_t i = 0; i < n; ++i) shape->positions.Add(Vector{1, 1, 1, 1});
    channel->targets.Add(shape);
    channel->targets.Add(nullptr);
    blend->GetBlend()->GetChannels().Add(channel);
  }
  auto* broken = new BlendChannel;
  auto* shape = new BlendTarget;
  shape->fullWeight = 100;
  for (std::int32_t i = 0; i < n; ++i) shape->positions.Add(Vector{kNaN, 1e308, 1, 1});
  broken->targets.Add(shape);
  blend->GetBlend()->GetChannels().Add(broken);
  blend->GetBlend()->GetChannels().Add(nullptr);
  // Containers match channels by index: 4 belongs to the channel with NaN positions, 0 to 3 to the
  // four weights above. Adding 4 first also tries an index past the end of the still empty array.
  ASSERT_TRUE(blend->AddChannel(4, u"Broken", 100));
  for (std::int32_t i = 0; i < 4; ++i) ASSERT_TRUE(blend->AddChannel(i, u"Stored", i == 0 ? kNaN : 1e9));
  // A channel value is otherwise a double, so this puts the wrong kind of value under its id.
  blend->GetChannelContainer(1)->SetInt32(NodeModifierBlend::kChannelValueId, 3);
  blend->GetLevel3Attributes()->SetFloat64(NodeModifierBlend::kStrengthId, kNaN);
  Attach(blend);
  EXPECT_TRUE(EvaluatesSoundly());
  // NaN does not equal itself, so isnan is needed to show that the stored strength survived the
  // evaluation.
  EXPECT_TRUE(std::isnan(blend->GetLevel3Attributes()->GetFloat64(NodeModifierBlend::kStrengthId)));
}

// Frame 0 has NaN in x and frame 10 has 1, so frame 5 has to mix NaN with a finite number. -5 and
// 1 << 30 fall on the held ends of the range.
TEST_F(StoredImportDataTest, CacheFramesWithPointsThatAreNotFinite) {
  NodeModifierVertexCache* cache = NodeModifierVertexCache::Create(&document);
  ASSERT_NE(cache, nullptr);
  const std::int32_t n = Build(cube)->GetChannel(0)->values.GetCount();
  for (std::int32_t f : {0, 10}) {
    auto* frame = new VertexCacheFrame;
    frame->frame = f;
    for (std::int32_t i = 0; i < n; ++i) frame->positions.Add(Vector{f == 0 ? kNaN : 1.0, 1e308, -1e308, 1});
    cache->GetCache()->GetFrames().Add(frame);
  }
  Attach(cache);
  for (std::int32_t frame : {-5, 0, 5, 10, 1 << 30}) {
    SCOPED_TRACE(frame);
    document.GetAttributes()->SetInt32(Document::kCurrentFrameId, frame);
    cache->SetTime(frame);
    EXPECT_TRUE(EvaluatesSoundly());
  }
}

// The skin id holds blend data, the blend id cache data, and the cache id and the channel array
// plain numbers. The getters give null for each, and the cube must still evaluate with all three
// modifiers attached.
TEST_F(StoredImportDataTest, DataOfAnotherKindUnderTheDataIdsCountsAsAbsent) {
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
  NodeModifierVertexCache* cache = NodeModifierVertexCache::Create(&document);
  ASSERT_TRUE(skin && blend && cache);
  skin->GetLevel3Attributes()->SetCustomData(NodeModifierSkin::kSkinDataId, CustomDataBlend::Create());
  blend->GetLevel3Attributes()->SetCustomData(NodeModifierBlend::kBlendDataId, CustomDataVertexCache::Create());
  cache->GetLevel3Attributes()->SetInt32(NodeModifierVertexCache::kCacheDataId, 12);
  blend->GetLevel3Attributes()->SetInt32(NodeModifierBlend::kChannelsId, 3);
  EXPECT_EQ(skin->GetSkin(), nullptr);
  EXPECT_EQ(blend->GetBlend(), nullptr);
  EXPECT_EQ(cache->GetCache(), nullptr);
  EXPECT_EQ(blend->GetChannelContainer(0), nullptr);
  Attach(skin);
  Attach(blend);
  Attach(cache);
  // From here on the modifiers are used as a scene would use them, with nothing behind their
  // getters, so playback, count and info have to accept a null result.
  cache->SetTime(3);
  skin->UpdateClusterCount();
  cache->UpdateInfo();
  EXPECT_TRUE(EvaluatesSoundly());
}

}  // namespace
}  // namespace QEL::test
