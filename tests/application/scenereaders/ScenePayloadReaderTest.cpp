// Scene payloads come from files: damaged ones must read without faults, keep the document
// usable for the operations that follow a load, and never hang.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../document/DocumentFixture.h"
#include "library/data/Data.h"

namespace QEL {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests build a payload as bytes, either by writing a real document or through Compose, and pass
// it to UseAfterLoad. Much of the proof is simply that the run comes to an end; the explicit
// expectations cover what must still hold after a bad read.
class ScenePayloadReaderTest : public test::DocumentFixture {
 protected:
  // Root, two groups and a child of the first.
  static std::unique_ptr<DocumentScene> NewGroups() {
    auto document = NewScene();
    Node* root = Node::FromObject(document->GetRootNode());
    // StaleAndOutOfRangeIds addresses this group by object id 1, so it has to stay the first
    // object added after the root.
    Node* first = AddGroup(*document, root, Vector{0.0, 0.0, 0.0, 0.0});
    AddGroup(*document, root, Vector{1.0, 0.0, 0.0, 0.0});
    AddGroup(*document, first, Vector{2.0, 0.0, 0.0, 0.0});
    document->FinishSceneEdit();
    return document;
  }

  static Bytes PayloadOf(const DocumentScene& document) {
    MemoryStream stream;
    EXPECT_TRUE(document.Write(stream));
    // The bytes are copied out because the stream's buffer goes away with the stream.
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  static bool Load(DocumentScene& document, const Bytes& payload) {
    MemoryStream stream;
    // TruncatedPayloads starts at length 0, and data() of an empty vector may be null, so nothing
    // is written then and Read meets an empty stream.
    if (!payload.empty()) {
      EXPECT_TRUE(stream.Write(payload.data(), static_cast<std::int64_t>(payload.size())));
    }
    // Writing leaves the position behind the last byte; without the rewind Read would find
    // nothing.
    stream.SetPosition(0);
    return document.Read(stream);
  }

  // What a load is followed by: evaluation, selection, a private copy, closing.
  static void UseAfterLoad(const Bytes& payload) {
    auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
    // The result is dropped on purpose: a payload may fail to read, and the steps below must work
    // on whatever the document holds then.
    Load(*document, payload);
    ClassLibrary* objects = document->GetClassLibrary();
    objects->SelectAll(0, nullptr);
    document->UpdateSelectionCenter(true);
    document->FinishSceneEdit();
    std::unique_ptr<DocumentScene> privateCopy(document->CreateCopy(DocumentScene::kOfflineRenderer, false));
    // A failed ASSERT leaves only this helper; the calling test goes on with its next payload.
    ASSERT_NE(privateCopy, nullptr);
    privateCopy->FinishSceneEdit();
    // Holds even when the attributes that store the rate were lost or damaged.
    EXPECT_GE(document->GetFramesPerSecond(), 1);
    for (std::int32_t i = 0; i < document->GetViewCount(); ++i) document->GetView(i);
    // A damaged payload can leave the document without a usable root, so a null here is an
    // accepted outcome and not a failure.
    if (Node* root = Node::FromObject(document->GetRootNode())) {
      for (std::int32_t i = 0; i < root->GetChildCount(); ++i) root->GetChild(i);
    }
  }

  // A payload written by hand: next id, the records, then the attribute container.
  struct Record {
    std::int32_t classId;
    // Borrowed: Compose only writes the tree. StaleAndOutOfRangeIds passes clones and deletes them
    // itself, while the skipped-records test passes trees that live objects own.
    DataContainer* tree;
  };
  // The count is separate from the number of records so that a test can make the two disagree.
  // Null attributes end the payload after the records.
  static Bytes Compose(std::int32_t nextId, std::int32_t count, const std::vector<Record>& records,
                       const DataContainer* attributes) {
    MemoryStream stream;
    stream.WriteInt32(nextId);
    stream.WriteInt32(count);
    for (const Record& record : records) {
      stream.WriteInt32(record.classId);
      record.tree->Write(stream);
    }
    if (attributes) attributes->Write(stream);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
  }
};

TEST_F(ScenePayloadReaderTest, TruncatedPayloads) {
  auto scene = NewGroups();
  const Bytes payload = PayloadOf(*scene);
  ASSERT_GT(payload.size(), 1000u);
  // Lengths below 512 are tried one by one, where the cuts fall into the first fields; after that
  // the step is 211, giving 512, 723, 934 and so on. The size check above makes sure that both
  // ranges are reached.
  for (std::size_t length = 0; length < payload.size(); length += length < 512 ? 1 : 211) {
    UseAfterLoad(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  // Without even the next object id the read fails, and the document keeps what it read.
  DocumentScene partial(DocumentScene::kUser);
  // Three bytes are one short of the 32-bit next id that opens a payload.
  EXPECT_FALSE(Load(partial, Bytes(payload.begin(), payload.begin() + 3)));
  EXPECT_NE(partial.GetAttributes(), nullptr);
  // The object part alone lacks the document's own record: the read fails, so that such a
  // scene is never opened, though the objects it read are there.
  MemoryStream objectsOnly;
  ASSERT_TRUE(scene->GetClassLibrary()->Write(objectsOnly));
  DocumentScene objectsRead(DocumentScene::kUser);
  EXPECT_FALSE(Load(objectsRead, Bytes(objectsOnly.GetData(), objectsOnly.GetData() + objectsOnly.GetSize())));
  EXPECT_EQ(objectsRead.GetClassLibrary()->GetObjectCount(), scene->GetClassLibrary()->GetObjectCount());
}

TEST_F(ScenePayloadReaderTest, AbsurdCounts) {
  auto scene = NewGroups();
  // The last value is the smallest 32-bit int, which stays negative when its sign is flipped.
  for (std::int32_t count : {-1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
    // The bad number is first the record count, with no record behind it, and then the next object
    // id.
    UseAfterLoad(Compose(5, count, {}, scene->GetAttributes()));
    UseAfterLoad(Compose(count, 0, {}, scene->GetAttributes()));
  }
  // An attribute container claiming more values than the payload holds.
  MemoryStream stream;
  // Next id 0 and a record count of 0 take the reader straight on to the attribute container,
  // whose opening ints follow.
  stream.WriteInt32(0);
  stream.WriteInt32(0);
  stream.WriteInt32(1);
  stream.WriteInt32(0x7FFFFFFF);
  UseAfterLoad(Bytes(stream.GetData(), stream.GetData() + stream.GetSize()));
}

TEST_F(ScenePayloadReaderTest, StaleAndOutOfRangeIds) {
  auto scene = NewGroups();
  ClassLibrary* objects = scene->GetClassLibrary();
  const std::int32_t rootId = scene->GetRootNodeId();
  struct Case {
    const char* what;
    std::int32_t childOfRoot;
    std::int32_t parentOfFirstGroup;
    std::int32_t rootAttribute;
  };
  // The intact links are 1, rootId, rootId; each case changes just one of them, so a fault can be
  // traced to that link.
  const Case cases[] = {
      {"stale child id", 999, rootId, rootId},
      {"negative child id", -7, rootId, rootId},
      {"parent out of range", 1, 0x7FFFFFFF, rootId},
      {"root attribute names a group", 1, rootId, 1},
      {"root attribute out of range", 1, rootId, -123456},
      {"a node its own parent", 1, 1, rootId},
  };
  for (const Case& c : cases) {
    std::vector<Record> records;
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      BaseClass* object = objects->GetObject(i);
      // Cloned so that the scene stays intact for the next case.
      DataContainer* tree = object->GetAttributeTree()->Clone();
      ASSERT_NE(tree, nullptr);
      DataContainer* group = tree->GetContainer(Node::kNodeGroupKey);
      if (object->GetObjectId() == rootId) {
        tree->GetContainer(Node::kNodeGroupKey)->GetOrAddArrayItem(Node::kChildrenId, 0)->SetInt32(c.childOfRoot);
      } else if (object->GetObjectId() == 1 && group) {
        group->SetInt32(Node::kParentId, c.parentOfFirstGroup);
      }
      records.push_back({object->GetClassId(), tree});
    }
    DataContainer* attributes = scene->GetAttributes()->Clone();
    attributes->SetInt32(DocumentScene::kRootNodeId, c.rootAttribute);
    SCOPED_TRACE(c.what);
    // The next id and the record count are the true ones, leaving the changed link as the only
    // damage.
    UseAfterLoad(Compose(objects->GetNextObjectId(), static_cast<std::int32_t>(records.size()), records, attributes));
    // Compose returned a copy of the bytes, so the clones are no longer needed.
    delete attributes;
    for (Record& record : records) delete record.tree;
  }
}

TEST_F(ScenePayloadReaderTest, RecordsOfClassesThatCannotBeMadeAreSkipped) {
  auto scene = NewGroups();
  ClassLibrary* objects = scene->GetClassLibrary();
  std::vector<Record> records;
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    // These trees still belong to the scene's objects, so this test deletes none of them.
    records.push_back({objects->GetObject(i)->GetClassId(), objects->GetObject(i)->GetAttributeTree()});
  }
  DataContainer deformerTool(u"", -1);
  deformerTool.SetInt32(0x20, 40);
  // One container on the stack serves both extra records; it only has to outlive the call to
  // Compose.
  records.push_back({0x4400, &deformerTool});
  records.push_back({0x1819, &deformerTool});
  const Bytes payload = Compose(50, static_cast<std::int32_t>(records.size()), records, scene->GetAttributes());
  DocumentScene read(DocumentScene::kUser);
  EXPECT_TRUE(Load(read, payload));
  // The payload holds two records more than the scene has objects. Equal counts show that both
  // were passed over, and that the attributes behind them were still found.
  EXPECT_EQ(read.GetClassLibrary()->GetObjectCount(), objects->GetObjectCount());
  EXPECT_EQ(read.GetRootNode()->GetObjectId(), scene->GetRootNodeId());
  UseAfterLoad(payload);
}

}  // namespace
}  // namespace QEL
