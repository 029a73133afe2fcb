/*
 * Runs the skin, blend and vertex cache modifiers on a real owner and compares the evaluated
 * geometry with the geometry the owner builds alone. The first fixture supplies rest positions,
 * joints, links and bones; the blend and cache fixtures derive from it and add ready-made data. A
 * typical test fills a modifier's data, attaches it, updates the library and then reads positions,
 * colors or the event list. A later change is reported to the node before the next update.
 * Expected numbers are offsets from the rest positions, so no cube coordinates are spelled out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ImportedModifierFixture.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/nodes/curves/NodeCurveCircle.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"

namespace QEL::test {
namespace {

// The bone and joint helpers are used before Attach, whose change flags then make the next update
// evaluate the finished data.
class ImportedModifiersTest : public ImportedModifierTest {
 protected:
  // Copies the points out one by one, because the built mesh and its channel are freed when the
  // unique_ptr goes out of scope. Channel 0 holds the positions.
  std::vector<Vector> BasePositions() {
    std::unique_ptr<CustomDataSurfacePoly> base = Build(cube);
    std::vector<Vector> out;
    const SurfaceChannel* positions = base->GetChannel(0);
    for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) out.push_back(positions->values[i]);
    return out;
  }

  // dx and dy are offsets from the rest point. z has to stay put and w has to be exactly 1, so a
  // result that lost its homogeneous weight fails here. The index is not checked against either
  // vector, which makes a valid index a precondition.
  static void ExpectMovedBy(const std::vector<Vector>& moved, const std::vector<Vector>& base, std::int32_t index,
                            double dx, double dy) {
    SCOPED_TRACE(index);
    EXPECT_NEAR(moved[index].x, base[index].x + dx, 1e-12);
    EXPECT_NEAR(moved[index].y, base[index].y + dy, 1e-12);
    EXPECT_NEAR(moved[index].z, base[index].z, 1e-12);
    EXPECT_EQ(moved[index].w, 1.0);
  }

  // The height y is the joint's whole pose. With the bone matrices left at their defaults, a
  // vertex of full weight is expected to rise by y.
  Node* AddJoint(double y) {
    Node* joint = document.Add(ClassId::Node);
    SetVector(joint, Node::kTranslationId, 0, y, 0);
    return joint;
  }

  // Stores the link as element index of the joint array, the number that a SkinBone's joint field
  // refers to. ASSERT_NE needs a function returning void, and when it fails it leaves this helper
  // but not the calling test.
  static void LinkJoint(NodeModifierSkin* skin, std::int32_t index, Node* joint) {
    Link* link = LinkNode::CreateForObject(skin->GetObjectId());
    ASSERT_NE(link, nullptr);
    link->SetTarget(skin->GetDocument(), joint->GetObjectId());
    skin->GetLevel3Attributes()->GetOrAddArrayItem(NodeModifierSkin::kJointLinksId, index)->SetLink(link);
  }

  // The joint number is stored as given, so a bone may name a joint that has no link; some tests
  // below depend on that. Bones keep the order of the calls, and that order is the cluster index.
  static SkinBone* AddBone(NodeModifierSkin* skin, std::int32_t joint, std::vector<SkinInfluence> influences) {
    auto* bone = new SkinBone;
    bone->joint = joint;
    for (const SkinInfluence& influence : influences) bone->influences.Add(influence);
    skin->GetSkin()->GetBones().Add(bone);
    return bone;
  }
};

// An import adds to these arrays and data objects directly, so Create has to leave them present
// and empty. The null checks come first so that a count of 0 is known to come from an array that
// exists.
TEST_F(ImportedModifiersTest, CreateLeavesEmptyDataForTheImportToFill) {
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
  NodeModifierVertexCache* cache = NodeModifierVertexCache::Create(&document);
  ASSERT_TRUE(skin && blend && cache);

  const DataContainer* skinGroup = skin->GetLevel3Attributes();
  ASSERT_NE(skinGroup->GetArray(NodeModifierSkin::kJointLinksId), nullptr);
  EXPECT_EQ(skinGroup->GetArrayCount(NodeModifierSkin::kJointLinksId), 0);
  ASSERT_NE(skin->GetSkin(), nullptr);
  EXPECT_EQ(skin->GetSkin()->GetBones().GetCount(), 0);
  // -1 means that no bone is selected; 0 would already name the first one.
  EXPECT_EQ(skin->GetSelectedCluster(), -1);

  const DataContainer* blendGroup = blend->GetLevel3Attributes();
  ASSERT_NE(blendGroup->GetArray(NodeModifierBlend::kChannelsId), nullptr);
  EXPECT_EQ(blendGroup->GetArrayCount(NodeModifierBlend::kChannelsId), 0);
  ASSERT_NE(blend->GetBlend(), nullptr);
  EXPECT_EQ(blend->GetBlend()->GetChannels().GetCount(), 0);

  ASSERT_NE(cache->GetCache(), nullptr);
  EXPECT_EQ(cache->GetCache()->GetFrames().GetCount(), 0);

  // None of the three was given to the library or attached, so the loop destroys them itself after
  // asking whether the cube would accept them.
  for (Node* node : std::initializer_list<Node*>{skin, blend, cache}) {
    EXPECT_EQ(node->GetClassLevel(), 0x300);
    EXPECT_EQ(node->GetClassIdMask(), 0xFFFF);
    EXPECT_TRUE(node->CanAttachTo(cube));
    node->Destroy(nullptr);
  }
}

// All three modifiers carry data that would shift points if it were applied: a joint raised by 5,
// a shape at 9 and a cached frame at 7. The circle must still come out with the points it is built
// with.
TEST_F(ImportedModifiersTest, OnACurveTheirDataMovesNoPoint) {
  Node* circle = document.Add(NodeCurveCircle::kClassId);
  ASSERT_NE(circle, nullptr);
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
  NodeModifierVertexCache* cache = NodeModifierVertexCache::Create(&document);
  ASSERT_TRUE(skin && blend && cache);
  Node* joint = AddJoint(5.0);
  LinkJoint(skin, 0, joint);
  AddBone(skin, 0, {{1.0, 0}, {1.0, 1}});
  auto* channel = new BlendChannel;
  auto* shape = new BlendTarget;
  shape->fullWeight = 100;
  // Four points match the circle's own count, asserted further down, so a difference in size
  // cannot be the reason why the shape has no effect.
  for (std::int32_t i = 0; i < 4; ++i) shape->positions.Add(Vector{9, 9, 9, 1});
  channel->targets.Add(shape);
  blend->GetBlend()->GetChannels().Add(channel);
  ASSERT_TRUE(blend->AddChannel(0, u"Shape", 100));
  auto* frame = new VertexCacheFrame;
  for (std::int32_t i = 0; i < 4; ++i) frame->positions.Add(Vector{7, 7, 7, 1});
  cache->GetCache()->GetFrames().Add(frame);
  // Attach works on the cube, so for the circle the steps are done by hand: into the library, onto
  // the owner, then the change flags.
  for (Node* modifier : std::initializer_list<Node*>{skin, blend, cache}) {
    Library().AddObject(modifier, nullptr);
    Node::AddTag(circle, modifier, nullptr);
  }
  circle->SetChangeFlags(0xFFFF);
  Library().Update();
  const auto* curve = static_cast<const CustomDataCurve*>(circle->GetEvaluatedGeometry());
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->GetClassId(), CustomDataCurve::kClassId);
  // The reference is a second circle built directly and owned by the unique_ptr. The evaluated
  // curve is borrowed from the node and must not be deleted here.
  std::unique_ptr<CustomData> built(circle->BuildGeometry(true));
  ASSERT_NE(built, nullptr);
  const CurveFragment& base = *static_cast<const CustomDataCurve*>(built.get())->GetFragments()[0];
  const CurveFragment& fragment = *curve->GetFragments()[0];
  ASSERT_EQ(fragment.points.GetCount(), 4);
  ASSERT_EQ(base.points.GetCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(fragment.points[i].position.x, base.points[i].position.x, 1e-12);
    EXPECT_NEAR(fragment.points[i].position.y, base.points[i].position.y, 1e-12);
    EXPECT_NEAR(fragment.points[i].position.z, base.points[i].position.z, 1e-12);
  }
}

// Vertex 1 shares its weight between a linked and an unlinked bone. With the joint at 1 it moves
// by 0.5 * 1 + 0.5 * 0 = 0.5, with the joint at 3 by 1.5. Vertex 2 has no influence and stays at
// rest.
TEST_F(ImportedModifiersTest, SkinFollowsItsJointAndAMovedJointRerunsOnlyTheSkin) {
  const std::vector<Vector> base = BasePositions();
  Node* joint = AddJoint(1.0);
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  ASSERT_NE(skin, nullptr);
  LinkJoint(skin, 0, joint);
  AddBone(skin, 0, {{1.0, 0}, {0.5, 1}});
  AddBone(skin, 1, {{0.5, 1}});
  Attach(skin);
  // The count taken before the update is where CountEvents starts reading, so events of the setup
  // are left out.
  const std::int32_t first = events.GetListedCount();
  Library().Update();
  std::vector<Vector> moved = Positions();
  ASSERT_EQ(moved.size(), base.size());
  ExpectMovedBy(moved, base, 0, 0, 1);
  // The second bone has no joint: it holds its half of the weight at rest.
  ExpectMovedBy(moved, base, 1, 0, 0.5);
  ExpectMovedBy(moved, base, 2, 0, 0);
  EXPECT_EQ(CountEvents(u"NodeModifierSkin", first), 1);

  const std::int32_t second = events.GetListedCount();
  SetVector(joint, Node::kTranslationId, 0, 3, 0);
  // Reports the new translation so that the change reaches the skin, which depends on the joint.
  // The cube logs no event in this second update, so the skin must start again from the rest
  // points and not from its own last result: 3 is expected, not 1 + 3.
  joint->InvalidateAttribute(Node::kTranslationId);
  Library().Update();
  moved = Positions();
  ExpectMovedBy(moved, base, 0, 0, 3);
  ExpectMovedBy(moved, base, 1, 0, 1.5);
  EXPECT_EQ(CountEvents(u"NodeModifierSkin", second), 1);
  EXPECT_EQ(CountEvents(u"Surface Poly Cube", second), 0);
}

// Of the flags sent, 0x4 is the one that gets through, and it leaves 0x5 on the skin. So 0x1 is
// set as a consequence, although it is ignored when it arrives from the dependency.
TEST_F(ImportedModifiersTest, SkinDependencyFlagsOtherThanAMoveAreIgnored) {
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  ASSERT_NE(skin, nullptr);
  // A new node may already carry flags, and the comparison with 0 below needs a zeroed start.
  skin->ClearChangeFlags();
  skin->OnDependencyChanged(0x8 | 0x10 | 0x2 | 0x1);
  EXPECT_EQ(skin->GetChangeFlags(), 0);
  skin->OnDependencyChanged(0x4);
  EXPECT_EQ(skin->GetChangeFlags(), 0x5);
  skin->Destroy(nullptr);
}

// The color follows the weight: 0 gives (0, 0, 1), 0.25 gives (0.5, 0.5, 0.75), 0.5 gives (1, 1,
// 0.5) and 1 gives (1, 0, 0). In these cases blue is 1 minus the weight, and red is already full
// at half weight.
TEST_F(ImportedModifiersTest, SkinPaintsTheSelectedBonesWeights) {
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  ASSERT_NE(skin, nullptr);
  // The indexes -1 and 100000 name no vertex of the cube. Painting has to pass over them, not
  // write outside the color channel.
  AddBone(skin, 0, {{1.0, 0}, {0.5, 1}, {0.25, 2}, {1.0, -1}, {1.0, 100000}});
  Attach(skin);
  skin->GetLevel3Attributes()->SetInt32(NodeModifierSkin::kSelectedClusterId, 0);
  Library().Update();
  const SurfaceChannel* colors = Evaluated()->GetChannel(4);
  ASSERT_NE(colors, nullptr);
  // Channel 4 holds one color per position, so the same vertex index addresses both channels.
  ASSERT_EQ(colors->values.GetCount(), Evaluated()->GetChannel(0)->values.GetCount());
  const struct {
    std::int32_t vertex;
    Vector color;
  } cases[] = {{0, {1, 0, 0, 0}}, {1, {1, 1, 0.5, 0}}, {2, {0.5, 0.5, 0.75, 0}}, {3, {0, 0, 1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertex);
    const Vector& v = colors->values[c.vertex];
    EXPECT_DOUBLE_EQ(v.x, c.color.x);
    EXPECT_DOUBLE_EQ(v.y, c.color.y);
    EXPECT_DOUBLE_EQ(v.z, c.color.z);
    EXPECT_DOUBLE_EQ(v.w, c.color.w);
  }

  // With -1 there is no bone to paint, so the vertices fall back to the color of weight 0, whose
  // blue is 1. The channel itself stays present.
  skin->GetLevel3Attributes()->SetInt32(NodeModifierSkin::kSelectedClusterId, -1);
  skin->InvalidateAttribute(NodeModifierSkin::kSelectedClusterId);
  Library().Update();
  // Fetched again because the update may have replaced the evaluated mesh that the earlier pointer
  // belongs to.
  colors = Evaluated()->GetChannel(4);
  ASSERT_NE(colors, nullptr);
  for (std::int32_t i = 0; i < colors->values.GetCount(); ++i) EXPECT_EQ(colors->values[i].z, 1.0) << i;
}

// The flag sits on the owner but is switched by the modifier's window callbacks, so the skin has
// to be attached to the cube before they are called.
TEST_F(ImportedModifiersTest, SkinShowsWeightsOnlyWhileItsPanelIsOpen) {
  NodeModifierSkin* skin = Attach(NodeModifierSkin::Create(&document));
  ASSERT_NE(skin, nullptr);
  EXPECT_FALSE(cube->GetShowPolyWeights());
  skin->OnWindowAttached(nullptr);
  EXPECT_TRUE(cube->GetShowPolyWeights());
  skin->OnWindowDetached(nullptr);
  EXPECT_FALSE(cube->GetShowPolyWeights());
}

// The columns are bone index, number of influences, joint number and joint name. Bone 1 refers to
// joint 3, which has no link, so its name cell shows the unknown text while the number 3 is still
// listed.
TEST_F(ImportedModifiersTest, SkinListsItsBonesWithTheirJoints) {
  Node* joint = AddJoint(0.0);
  joint->SetName(u"Elbow");
  NodeModifierSkin* skin = NodeModifierSkin::Create(&document);
  ASSERT_NE(skin, nullptr);
  LinkJoint(skin, 0, joint);
  AddBone(skin, 0, {{1.0, 0}, {0.5, 1}});
  AddBone(skin, 3, {{1.0, 2}});
  skin->GetLevel3Attributes()->SetInt32(NodeModifierSkin::kSelectedClusterId, 1);

  ControlList list(nullptr);
  list.Bind(nullptr, nullptr, NodeModifierSkin::kClusterListId, 0, NodeModifierSkin::kClassId);
  ASSERT_TRUE(skin->GetListColumns(&list));
  ASSERT_EQ(list.GetColumnCount(), 4);
  const std::int32_t widths[] = {80, 80, 80, 200};
  for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(list.GetColumn(c)->width, widths[c]);
  EXPECT_EQ(list.GetColumn(3)->caption, String(u"Joint Name"));

  ASSERT_TRUE(skin->GetListRows(&list));
  ASSERT_EQ(list.GetRowCount(), 2);
  const char16_t* expected[2][4] = {{u"0", u"2", u"0", u"Elbow"}, {u"1", u"1", u"3", u" - Unknown -"}};
  for (std::int32_t r = 0; r < 2; ++r)
    for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(list.GetRow(r)->cells[c].text, String(expected[r][c])) << r << c;
  EXPECT_EQ(list.GetSelectedRow(), 1);

  // Writes the number of bones, 2 here, into the attribute container.
  skin->UpdateClusterCount();
  EXPECT_EQ(skin->GetLevel3Attributes()->GetInt32(NodeModifierSkin::kClusterCountId), 2);
  // The row number serves as the cluster index unchanged, so selecting row 0 moves the selection
  // from bone 1 to bone 0.
  ListAction select;
  select.code = ListAction::kSelect;
  select.row = 0;
  skin->OnControlAction(NodeModifierSkin::kClusterListId, select);
  EXPECT_EQ(skin->GetSelectedCluster(), 0);
  skin->Destroy(nullptr);
}

// All tests but the one with 300 channels start from one shape that moves the cube by 2 along x at
// full value, so the expected offset is 2 * value / 100 * strength / 100.
class BlendModifierTest : public ImportedModifiersTest {
 protected:
  // One channel of one shape: the base moved by (2, 0, 0), reached at 100.
  NodeModifierBlend* AttachWideBlend(double value) {
    NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
    EXPECT_NE(blend, nullptr);
    auto* channel = new BlendChannel;
    channel->name = u"Wide";
    auto* shape = new BlendTarget;
    shape->fullWeight = 100;
    // A shape stores absolute positions, not offsets, so the rest points go into it together with
    // the shift of 2.
    for (const Vector& p : BasePositions()) shape->positions.Add(Vector{p.x + 2, p.y, p.z, p.w});
    channel->targets.Add(shape);
    blend->GetBlend()->GetChannels().Add(channel);
    // The shape data and the container with value and switch are stored apart and matched by
    // index, so both must be index 0.
    EXPECT_TRUE(blend->AddChannel(0, u"Wide", value));
    return Attach(blend);
  }
};

// Value 50 at a full weight of 100 gives half of 2, which is 1. Strength 50 halves that to 0.5,
// and with the channel switched off the rest position remains.
TEST_F(BlendModifierTest, ChannelValueAndStrengthScaleTheOffset) {
  const std::vector<Vector> base = BasePositions();
  NodeModifierBlend* blend = AttachWideBlend(50);
  Library().Update();
  // Counting from 0 takes in the whole event list, so creating and attaching must not have caused
  // a run of their own.
  EXPECT_EQ(CountEvents(u"NodeModifierBlend", 0), 1);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(base.size()); ++i) ExpectMovedBy(Positions(), base, i, 1, 0);

  blend->GetLevel3Attributes()->SetFloat64(NodeModifierBlend::kStrengthId, 50);
  blend->InvalidateAttribute(NodeModifierBlend::kStrengthId);
  Library().Update();
  ExpectMovedBy(Positions(), base, 0, 0.5, 0);

  blend->GetChannelContainer(0)->SetBool(NodeModifierBlend::kChannelEnabledId, false);
  // The switch lies inside the channel's container, not in the modifier's own group, so the change
  // is reported through the id of the channel's row.
  blend->InvalidateAttribute(NodeModifierBlend::kChannelRowId);
  Library().Update();
  ExpectMovedBy(Positions(), base, 0, 0, 0);
}

// Two more channels must leave the first one's offset of 2 as it is. One has a container but a
// shape of a single point, the other has no container at all.
TEST_F(BlendModifierTest, AChannelWithoutContainerOrOfTheWrongSizeAddsNothing) {
  const std::vector<Vector> base = BasePositions();
  NodeModifierBlend* blend = AttachWideBlend(100);
  auto* wrong = new BlendChannel;
  auto* shape = new BlendTarget;
  shape->fullWeight = 100;
  shape->positions.Add(Vector{50, 50, 50, 1});
  wrong->targets.Add(shape);
  blend->GetBlend()->GetChannels().Add(wrong);
  ASSERT_TRUE(blend->AddChannel(1, u"Broken", 100));
  // AddChannel is not called for index 2, so this channel has neither a value nor a switch to
  // read.
  auto* orphan = new BlendChannel;
  orphan->targets.Add(new BlendTarget);
  blend->GetBlend()->GetChannels().Add(orphan);
  Library().Update();
  ExpectMovedBy(Positions(), base, 0, 2, 0);
}

// A row id is a base id plus the channel index. Channel 0 loses its value row together with its
// switch, while its channel row stays enabled so that it can be switched on again. Index 1 has no
// container, and its value row counts as disabled.
TEST_F(BlendModifierTest, AChannelsValueRowFollowsItsSwitch) {
  NodeModifierBlend* blend = AttachWideBlend(50);
  EXPECT_TRUE(blend->IsAttributeEnabled(NodeModifierBlend::kChannelValueRowId));
  blend->GetChannelContainer(0)->SetBool(NodeModifierBlend::kChannelEnabledId, false);
  EXPECT_FALSE(blend->IsAttributeEnabled(NodeModifierBlend::kChannelValueRowId));
  EXPECT_FALSE(blend->IsAttributeEnabled(NodeModifierBlend::kChannelValueRowId + 1));
  EXPECT_TRUE(blend->IsAttributeEnabled(NodeModifierBlend::kChannelRowId));
  EXPECT_TRUE(blend->IsAttributeEnabled(NodeModifierBlend::kStrengthId));
}

// A second call with the same index replaces name and value and leaves the channel switched on.
// The array count stays 1, so the call neither appends nor shifts other channels.
TEST_F(BlendModifierTest, AddChannelReplacesTheContainerOfItsIndex) {
  NodeModifierBlend* blend = AttachWideBlend(50);
  ASSERT_TRUE(blend->AddChannel(0, u"Again", 20));
  const DataContainer* channel = blend->GetChannelContainer(0);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetName(), String(u"Again"));
  EXPECT_EQ(channel->GetClassId(), NodeModifierBlend::kChannelClassId);
  EXPECT_TRUE(channel->GetBool(NodeModifierBlend::kChannelEnabledId));
  EXPECT_EQ(channel->GetFloat64(NodeModifierBlend::kChannelValueId), 20.0);
  EXPECT_EQ(blend->GetLevel3Attributes()->GetArrayCount(NodeModifierBlend::kChannelsId), 1);
}

// The dialog stops adding rows at kMaximumChannelRows channels, with two rows for each, but the
// deformation goes through all 300. At 0.01 per channel the first point rises by 3.
TEST_F(BlendModifierTest, PanelRowsStopAtTheChannelRowIdsWhileEveryChannelStillApplies) {
  const std::vector<Vector> base = BasePositions();
  NodeModifierBlend* blend = NodeModifierBlend::Create(&document);
  ASSERT_NE(blend, nullptr);
  const std::int32_t channels = 300;
  for (std::int32_t i = 0; i < channels; ++i) {
    auto* channel = new BlendChannel;
    auto* shape = new BlendTarget;
    shape->fullWeight = 100;
    for (const Vector& p : base) shape->positions.Add(Vector{p.x, p.y + 0.01, p.z, p.w});
    channel->targets.Add(shape);
    blend->GetBlend()->GetChannels().Add(channel);
    ASSERT_TRUE(blend->AddChannel(i, u"Channel", 100));
  }
  std::unique_ptr<Dialog> dialog(blend->BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  std::set<std::int32_t> rowIds;
  std::int32_t channelRows = 0;
  for (std::int32_t r = 0; r < dialog->GetRowCount(); ++r) {
    const std::int32_t id = dialog->GetRow(r)->GetAttributeId();
    // Keeps both kinds of channel row and passes over the rows of other attributes, which lie
    // outside this id range.
    if (id < NodeModifierBlend::kChannelRowId || id >= NodeModifierBlend::kChannelValueRowId + 0x100) continue;
    ++channelRows;
    // insert reports false for an id already seen, which would mean that two rows edit the same
    // attribute.
    EXPECT_TRUE(rowIds.insert(id).second) << std::hex << id;
  }
  EXPECT_EQ(channelRows, 2 * NodeModifierBlend::kMaximumChannelRows);

  Attach(blend);
  Library().Update();
  // The tolerance is wider than in ExpectMovedBy because 300 additions of 0.01 pile up rounding
  // errors.
  EXPECT_NEAR(Positions()[0].y, base[0].y + channels * 0.01, 1e-9);
}

// The cache has frames 10, 20 and 30 with x offsets 0, 1 and 3. The uneven steps tell
// interpolation between neighbours from a straight line over the whole range: frame 25 gives 2,
// where the line would give 2.25.
class VertexCacheModifierTest : public ImportedModifiersTest {
 protected:
  NodeModifierVertexCache* AttachCache() {
    NodeModifierVertexCache* cache = NodeModifierVertexCache::Create(&document);
    EXPECT_NE(cache, nullptr);
    const std::vector<Vector> base = BasePositions();
    const struct {
      std::int32_t frame;
      double x;
    } frames[] = {{10, 0}, {20, 1}, {30, 3}};
    for (const auto& f : frames) {
      auto* frame = new VertexCacheFrame;
      frame->frame = f.frame;
      for (const Vector& p : base) frame->positions.Add(Vector{p.x + f.x, p.y, p.z, p.w});
      cache->GetCache()->GetFrames().Add(frame);
    }
    return Attach(cache);
  }

  // Sets the frame in the document and also passes it to the cube and the modifier before the
  // update. The test must have set the member modifier by then, since it is dereferenced here.
  void GoToFrame(std::int32_t frame) {
    document.GetAttributes()->SetInt32(Document::kCurrentFrameId, frame);
    for (BaseClass* object : std::initializer_list<BaseClass*>{cube, modifier}) object->SetTime(frame);
    Library().Update();
  }

  NodeModifierVertexCache* modifier = nullptr;
};

// The frames jump forwards and backwards. Frame 25 lies halfway between the offsets 1 and 3 and
// gives 2, frame 5 holds the first offset 0, and frame 40 holds the last offset 3.
TEST_F(VertexCacheModifierTest, EveryTimeChangeReplaysTheCacheWithoutRebuildingTheOwner) {
  const std::vector<Vector> base = BasePositions();
  modifier = AttachCache();
  const struct {
    std::int32_t frame;
    double x;
  } cases[] = {{25, 2}, {5, 0}, {20, 1}, {40, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::int32_t before = events.GetListedCount();
    GoToFrame(c.frame);
    ExpectMovedBy(Positions(), base, 0, c.x, 0);
    EXPECT_EQ(CountEvents(u"NodeModifierVertexCache", before), 1);
  }
  // Keys sit at stored frames. 21 can be played by interpolation but has no key.
  EXPECT_TRUE(modifier->HasKeyAt(20));
  EXPECT_FALSE(modifier->HasKeyAt(21));
}

// UpdateInfo fills the attributes without a library update. The byte size is frames times points
// times 32 bytes for a point.
TEST_F(VertexCacheModifierTest, InfoDescribesTheCache) {
  modifier = AttachCache();
  modifier->UpdateInfo();
  const DataContainer* group = modifier->GetLevel3Attributes();
  const std::int32_t points = static_cast<std::int32_t>(BasePositions().size());
  EXPECT_EQ(group->GetInt32(NodeModifierVertexCache::kFirstFrameId), 10);
  EXPECT_EQ(group->GetInt32(NodeModifierVertexCache::kLastFrameId), 30);
  EXPECT_EQ(group->GetInt32(NodeModifierVertexCache::kFrameCountId), 3);
  EXPECT_EQ(group->GetInt32(NodeModifierVertexCache::kPointCountId), points);
  EXPECT_EQ(group->GetInt32(NodeModifierVertexCache::kByteSizeId), 3 * points * 32);
}

// GetCache checks the class of what it finds, so skin data under the id reads as null. Playback
// then leaves the rest positions, and the info reports zero frames.
TEST_F(VertexCacheModifierTest, DataOfAnotherClassUnderTheCacheIdCountsAsNoCache) {
  const std::vector<Vector> base = BasePositions();
  modifier = AttachCache();
  modifier->GetLevel3Attributes()->SetCustomData(NodeModifierVertexCache::kCacheDataId, CustomDataSkin::Create());
  EXPECT_EQ(modifier->GetCache(), nullptr);
  GoToFrame(25);
  ExpectMovedBy(Positions(), base, 0, 0, 0);
  modifier->UpdateInfo();
  EXPECT_EQ(modifier->GetLevel3Attributes()->GetInt32(NodeModifierVertexCache::kFrameCountId), 0);
}

}  // namespace
}  // namespace QEL::test
