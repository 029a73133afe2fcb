// Scene object records, merges and presets records from damaged or crafted input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../StoreTestFixture.h"
#include "library/core/MemoryStream.h"
#include "library/data/Preset.h"

namespace QEL::test {
namespace {

// The program services hold a plain pointer to the current document. The fixture sets it to
// source, and a test that loads into another document must point it there first.
class StoreReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandIns();
    TestProgram().currentDocument = &source;
  }
  // By now the pointer may refer to a test's local target, which is gone, and source is about to
  // be destroyed with the fixture, so it is cleared.
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  // A scene whose objects hold links, node groups and nested values.
  std::vector<std::uint8_t> Scene() {
    // Builds root > node > child plus a texture, with links from child to node and from node to
    // texture. The links cross both objects and classes, so damaged ids reach the code that
    // resolves them.
    BaseClass* root = AddNew(source, kRootClass);
    // The root's id is stored in the document's attributes as well as in the object itself.
    source.GetAttributes()->SetInt32(Document::kRootObjectId, root->GetObjectId());
    BaseClass* node = AddNew(source, kNodeClass);
    BaseClass* child = AddNew(source, kNodeClass);
    BaseClass* texture = AddNew(source, kTextureClass);
    SetParent(node, root);
    SetParent(child, node);
    LinkTo(child, node);
    LinkTo(node, texture);
    MemoryStream stream;
    EXPECT_TRUE(source.GetClassLibrary()->Write(stream));
    return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  // Makes the stream hold exactly the first count bytes, ready to read from the start. Clearing
  // matters because the tests reuse one stream: bytes of a longer earlier record would otherwise
  // follow a shorter one.
  static void Fill(MemoryStream& stream, const std::vector<std::uint8_t>& bytes, std::size_t count) {
    stream.Clear();
    if (count) stream.Write(bytes.data(), static_cast<std::int64_t>(count));
    stream.SetPosition(0);
  }

  StoreDocument source;
};

TEST_F(StoreReaderTest, EveryCutOfASceneFailsAndLoadsNothing) {
  const std::vector<std::uint8_t> scene = Scene();
  MemoryStream stream;
  for (std::size_t cut = 0; cut < scene.size(); ++cut) {
    // A new target for each cut keeps objects from an earlier round out of the count.
    StoreDocument target;
    TestProgram().currentDocument = &target;
    Fill(stream, scene, cut);
    EXPECT_FALSE(target.GetClassLibrary()->Read(stream)) << cut;
    EXPECT_EQ(target.GetClassLibrary()->GetObjectCount(), 0) << cut;
    MergeOptions options;
    options.optionBits = MergeOptions::kNodes | MergeOptions::kGroupUnderNode;
    // The failed read has moved the stream's position, so it is filled again before the merge. The
    // merge runs on the document that just refused a scene and must also leave it with no objects.
    Fill(stream, scene, cut);
    EXPECT_FALSE(target.GetClassLibrary()->Merge(stream, options)) << cut;
    EXPECT_EQ(target.GetClassLibrary()->GetObjectCount(), 0) << cut;
  }
}

// Damage can go unnoticed by a reader, for instance in a number that is still in range, so
// acceptance is allowed. A store that accepted the bytes must then pass Update().
TEST_F(StoreReaderTest, DamagedBytesNeitherCrashNorCorruptTheStore) {
  std::vector<std::uint8_t> scene = Scene();
  MemoryStream stream;
  for (std::size_t at = 0; at < scene.size(); ++at) {
    for (std::uint8_t flip : {std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x01}}) {
      std::vector<std::uint8_t> damaged = scene;
      damaged[at] ^= flip;
      StoreDocument target;
      TestProgram().currentDocument = &target;
      Fill(stream, damaged, damaged.size());
      if (target.GetClassLibrary()->Read(stream)) {
        EXPECT_TRUE(target.GetClassLibrary()->Update());
      }
      // Options are built anew for each merge, since Merge reports back through them, as
      // idTableCount shows further down. If the read above succeeded, this merge goes into a store
      // that already has objects.
      MergeOptions options;
      options.optionBits = 0x101F;
      Fill(stream, damaged, damaged.size());
      if (target.GetClassLibrary()->Merge(stream, options)) {
        EXPECT_TRUE(target.GetClassLibrary()->Update());
      }
    }
  }
}

// One record of a crafted scene: a node with the given id, parent and link target.
void WriteNode(MemoryStream& stream, std::int32_t classId, std::int32_t id, std::int32_t parent,
               std::int32_t linkTarget) {
  // Writes the class id followed by the attribute tree, the form in which the scene lists its
  // objects. The ids go straight into the attributes and no object is created, so values that a
  // live store would not hand out can be written.
  DataContainer tree(u"", classId);
  tree.SetInt32(BaseClass::kObjectIdId, id);
  tree.SetString(BaseClass::kNameId, u"Crafted");
  DataContainer* group = new DataContainer(u"Node", 0x1000);
  group->SetInt32(kParentId, parent);
  tree.SetContainer(kNodeGroup, group);
  Link* link = CreateLink(nullptr, id, 0x7000);
  // The target id is set as a bare attribute, with no object looked up, which allows ids that
  // match nothing.
  link->GetAttributes()->SetInt32(Link::kTargetId, linkTarget);
  tree.SetLink(kLinkId, link);
  stream.WriteInt32(classId);
  // A failed ASSERT leaves just this helper; the calling test carries on.
  ASSERT_TRUE(tree.Write(stream));
}

TEST_F(StoreReaderTest, MergeOfIdsOutsideTheTableResolvesToNone) {
  // nextId is what the scene header claims, and the other ids belong to its one or two records.
  // The rows set that claim against the ids really present: too low, zero, negative or near the
  // top of int32.
  struct Case {
    std::int32_t nextId;
    bool withRoot;
    std::int32_t rootId;
    std::int32_t nodeId;
    std::int32_t parent;
    std::int32_t target;
  };
  const Case cases[] = {
      {4, true, 0, 1, 0, 1},               // well-formed
      {4, true, 0, 9, 0, 1000},            // node id and target at or above the stored next id
      {4, true, -5, -3, -5, -7},           // negative ids
      {4, false, 0, 2, 0, 2},              // no root record
      {0x7FFFFFFF, true, 0, 1, 0, 0x7FFFFFF0},  // absurd next id
      {0, true, 0, 1, 0, 1},               // table of no entries
      {0x7FFFFFFF, true, 0, 500000000, 0, 500000000},  // a large id: still one entry
      {0x7FFFFFFF, true, 0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFF},  // the largest ids
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    stream.WriteInt32(c.nextId);
    stream.WriteInt32(c.withRoot ? 2 : 1);
    // -1 stands for no parent and no link target.
    if (c.withRoot) WriteNode(stream, kRootClass, c.rootId, -1, -1);
    WriteNode(stream, kNodeClass, c.nodeId, c.parent, c.target);
    stream.SetPosition(0);

    StoreDocument target;
    TestProgram().currentDocument = &target;
    MergeOptions options;
    options.optionBits = MergeOptions::kNodes | MergeOptions::kGroupUnderNode;
    ASSERT_TRUE(target.GetClassLibrary()->Merge(stream, options)) << c.nodeId;
    // The table of ids has to grow with the records, of which there are at most two, and not with
    // nextId or the ids themselves. Sized by 0x7FFFFFFF it would need billions of bytes.
    EXPECT_LE(options.idTableCount, 16) << c.nodeId;
    ArrayPtr<BaseClass>* merged = target.GetClassLibrary()->GetObjectsOfClass(kNodeClass, 0xFFFF);
    ASSERT_EQ(merged->GetCount(), 1) << c.nodeId;
    const Link* link = (*merged)[0]->GetAttributeTree()->GetLink(kLinkId);
    ASSERT_NE(link, nullptr);
    // A link survives the merge only if its target is in the scene and its id lies in 0 to nextId
    // - 1. Node 1 with target 1 and nextId 4 qualifies. The same node with nextId 0 does not, nor
    // does node 0x7FFFFFFF with that same number as nextId, so both must end at -1 although target
    // and node match.
    const bool selfLink = c.target == c.nodeId && c.nodeId >= 0 && c.nodeId < c.nextId;
    if (!selfLink) {
      EXPECT_EQ(link->GetTargetId(), -1) << c.nodeId;
    }
    // The array came from GetObjectsOfClass and is this caller's to delete.
    merged->ReleaseStorage();
    delete merged;
  }
}

// A damaged next id never lets new objects take the ids of loaded ones; one that cannot
// grow refuses the scene.
TEST_F(StoreReaderTest, StoredNextIdIsRaisedPastTheLoadedIds) {
  // The next id becomes the largest of zero, the stored value and the highest loaded id plus one:
  // stored 2 with ids 0 and 5 gives 6, and stored -7 with no ids gives 0. Rows at the top of the
  // range are refused, 0x7FFFFFFD among them, because too few ids would be left to hand out.
  struct Case {
    std::int32_t storedNextId;
    std::vector<std::int32_t> ids;
    bool accepted;
    std::int32_t firstFreeId;  // before the class defaults of the records take theirs
  };
  const Case cases[] = {
      {12, {3, 7}, true, 12},
      {2, {0, 5}, true, 6},
      {5, {5}, true, 6},
      {-7, {}, true, 0},
      {-7, {4}, true, 5},
      {0x7FFFFFFF, {1}, false, 0},
      {3, {0x7FFFFFFF}, false, 0},
      {3, {0x7FFFFFFD}, false, 0},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    stream.WriteInt32(c.storedNextId);
    stream.WriteInt32(static_cast<std::int32_t>(c.ids.size()));
    for (std::int32_t id : c.ids) WriteNode(stream, kNodeClass, id, -1, -1);
    stream.SetPosition(0);
    StoreDocument target;
    TestProgram().currentDocument = &target;
    ClassLibrary& library = *target.GetClassLibrary();
    ASSERT_EQ(library.Read(stream), c.accepted) << c.storedNextId;
    if (!c.accepted) {
      // Refusal must leave the store empty, including records read before the fault was found.
      EXPECT_EQ(library.GetObjectCount(), 0) << c.storedNextId;
      continue;
    }
    // The read makes one default instance per class, which takes an id of its own.
    EXPECT_EQ(library.GetNextObjectId(), c.firstFreeId + (c.ids.empty() ? 0 : 1)) << c.storedNextId;
    // A new object is the real proof. It must be found under its own id, and none of the loaded
    // ids may lead to it, which would mean that it had displaced a loaded node.
    BaseClass* added = AddNew(target, kNodeClass);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(library.FindObject(added->GetObjectId()), added) << c.storedNextId;
    for (std::int32_t id : c.ids) EXPECT_NE(library.FindObject(id), added) << id;
  }
}

TEST_F(StoreReaderTest, PresetRecordsFromDamagedBytes) {
  PresetStore store;
  MemoryStream empty;
  // Two zero ints are a complete record without groups. Reading it first puts the store in the
  // state that follows a successful load.
  empty.WriteInt32(0);
  empty.WriteInt32(0);
  empty.SetPosition(0);
  ASSERT_TRUE(store.Read(empty));
  DataContainer values(u"", 0);
  values.SetInt32(0x10, 5);
  values.SetString(0x11, u"text");
  // Two groups, each with an int, a string and one user preset, give the cuts and flips nested
  // lists to land in.
  for (std::int32_t classId : {0x6100, 0x6200}) {
    PresetGroup* group = store.GetGroup(classId, u"Group");
    group->AddAttribute(0x10, &values);
    group->AddAttribute(0x11, &values);
    group->CaptureValues(group->AddPreset(u"User"), &values);
  }
  MemoryStream full;
  ASSERT_TRUE(store.Write(full));
  const std::vector<std::uint8_t> bytes(full.GetData(), full.GetData() + full.GetSize());

  MemoryStream stream;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    PresetStore copy;
    Fill(stream, bytes, cut);
    EXPECT_FALSE(copy.Read(stream)) << cut;
    // A store cut short must not count as loaded, even if some groups had been read by then.
    EXPECT_FALSE(copy.IsLoaded()) << cut;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[at] ^= 0xFF;
    PresetStore copy;
    Fill(stream, damaged, damaged.size());
    // Either verdict is allowed for a changed byte, but success has to go together with
    // IsLoaded().
    if (copy.Read(stream)) {
      EXPECT_TRUE(copy.IsLoaded());
    }
  }
  // Counts far beyond the data are refused before anything is allocated for them.
  MemoryStream absurd;
  absurd.WriteInt32(0);
  // These eight bytes are the entire record, so the largest int32 as a count cannot be backed by
  // data.
  absurd.WriteInt32(0x7FFFFFFF);
  absurd.SetPosition(0);
  PresetStore copy;
  EXPECT_FALSE(copy.Read(absurd));
}

}  // namespace
}  // namespace QEL::test
