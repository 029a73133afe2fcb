/*
 * Checks that undo and redo bring a document's objects, attributes and selections back exactly. A
 * command is pushed first, the library calls that receive it then add their records to it, and
 * Undo and Redo move it between two lists while applying those records. Trees are compared by
 * their written bytes and selections by their ordered object ids. Because undoing can remove an
 * object, tests note its id beforehand and look it up again afterwards.
 */
#include "library/data/ManagerHistory.h"

#include <gtest/gtest.h>

#include <vector>

#include "StoreTestFixture.h"
#include "library/core/MemoryStream.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"

namespace QEL::test {
namespace {

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandIns();
    TestProgram().currentDocument = &document;
  }
  // The document is a member of the fixture and is destroyed after this call, so the global
  // pointer must be cleared first or it would dangle between tests.
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }
  ManagerHistory& History() { return *document.GetHistory(); }

  // The tree's record: equal bytes mean an equal tree.
  static std::vector<std::uint8_t> Bytes(const DataContainer* tree) {
    MemoryStream stream;
    // EXPECT is needed here because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(tree->Write(stream));
    return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  // The ids come in selection order, so comparing two lists checks the order as well as the
  // members.
  std::vector<std::int32_t> SelectionIds(std::int32_t list) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < Library().GetSelectedCount(list); ++i)
      ids.push_back(Library().GetSelected(list, i)->GetObjectId());
    return ids;
  }

  StoreDocument document;
};

TEST_F(HistoryTest, UndoAndRedoOfCreationGiveBackTheSameObject) {
  HistoryCommand* command = new HistoryCommand(u"New Object");
  History().PushUndo(command);
  BaseClass* object = AddNew(document, kNodeClass, command);
  object->GetAttributeTree()->SetInt32(kPayloadId, 41);
  Library().Update();
  // Id, name and bytes are copied now because Undo takes the object out of the library; the old
  // pointer is not used after that.
  const std::int32_t id = object->GetObjectId();
  const String name = object->GetName();
  const std::vector<std::uint8_t> tree = Bytes(object->GetAttributeTree());

  History().Undo();
  EXPECT_EQ(Library().FindObject(id), nullptr);
  EXPECT_EQ(Library().GetObjectCount(), 0);
  ASSERT_EQ(History().GetRedoCount(), 1);
  EXPECT_TRUE(History().GetRedo(0)->GetLabel() == String(u"New Object"));

  History().Redo();
  BaseClass* again = Library().FindObject(id);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->GetName() == name);
  // The payload 41 was set after the creation had been recorded. Equal bytes therefore show that
  // the tree was kept as it stood when it was undone, not as it was first created.
  EXPECT_EQ(Bytes(again->GetAttributeTree()), tree);
  EXPECT_EQ(History().GetUndoCount(), 1);
  EXPECT_EQ(History().GetRedoCount(), 0);
}

TEST_F(HistoryTest, UndoOfDeletionRestoresTheObjectAndItsSelection) {
  BaseClass* keep = AddNew(document, kNodeClass);
  BaseClass* doomed = AddNew(document, kNodeClass);
  Library().SelectAll(0, nullptr);
  Library().Update();
  const std::int32_t id = doomed->GetObjectId();
  const std::vector<std::uint8_t> tree = Bytes(doomed->GetAttributeTree());

  HistoryCommand* command = new HistoryCommand(u"Delete");
  History().PushUndo(command);
  // The selection must be recorded before the removal, because removing the object also takes it
  // out of the selection. Recorded later, the list would already lack the id that Undo has to
  // bring back.
  Library().RecordSelectionChange(0, command);
  Library().RemoveObject(doomed, command);
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{keep->GetObjectId()}));

  History().Undo();
  BaseClass* back = Library().FindObject(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bytes(back->GetAttributeTree()), tree);
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{keep->GetObjectId(), id}));

  History().Redo();
  EXPECT_EQ(Library().FindObject(id), nullptr);
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{keep->GetObjectId()}));
}

TEST_F(HistoryTest, UndoOfAttributeChangeRestoresValuesInTheSameTree) {
  BaseClass* object = AddNew(document, kPlainClass);
  DataContainer* tree = object->GetAttributeTree();
  // Takes the snapshot, so it must come before the change. It also pushes a command of its own,
  // with " Change" added to the given label.
  object->RecordAttributesChange(kPayloadId, u"Payload");
  ASSERT_EQ(History().GetUndoCount(), 1);
  EXPECT_TRUE(History().GetUndo(0)->GetLabel() == String(u"Payload Change"));
  tree->SetInt32(kPayloadId, 500);

  History().Undo();
  EXPECT_EQ(object->GetAttributeTree(), tree);
  EXPECT_EQ(tree->GetInt32(kPayloadId), 7);
  // The test never recorded 500, so Undo itself must have saved the current values before putting
  // back 7.
  History().Redo();
  EXPECT_EQ(tree->GetInt32(kPayloadId), 500);
  History().Undo();
  EXPECT_EQ(tree->GetInt32(kPayloadId), 7);
}

// Open panels keep pointers to the values: Undo and Redo of a value change must restore
// them in place, nested containers included.
TEST_F(HistoryTest, UndoOfAttributeChangeKeepsTheValueObjects) {
  BaseClass* object = AddNew(document, kPlainClass);
  DataContainer* tree = object->GetAttributeTree();
  auto* nested = new DataContainer(u"Nested", 9);
  nested->SetFloat64(0x10, 1.0);
  ASSERT_TRUE(tree->SetContainer(0x7000, nested));
  Data* payload = tree->Find(kPayloadId);
  Data* inner = nested->Find(0x10);
  ASSERT_NE(payload, nullptr);
  ASSERT_NE(inner, nullptr);

  // The call names only the payload, yet the nested value changed below must be restored too, so
  // the snapshot has to cover the whole tree.
  object->RecordAttributesChange(kPayloadId, u"Payload");
  tree->SetInt32(kPayloadId, 500);
  nested->SetFloat64(0x10, 2.5);
  History().Undo();
  EXPECT_EQ(tree->Find(kPayloadId), payload);
  EXPECT_EQ(tree->Find(0x7000)->GetContainer(), nested);
  EXPECT_EQ(nested->Find(0x10), inner);
  EXPECT_EQ(payload->GetInt32(), 7);
  EXPECT_EQ(inner->GetFloat64(), 1.0);
  History().Redo();
  EXPECT_EQ(tree->Find(kPayloadId), payload);
  EXPECT_EQ(payload->GetInt32(), 500);
  EXPECT_EQ(inner->GetFloat64(), 2.5);
}

// With the same ids and kinds, RestoreFrom writes into the existing values and returns true. With
// an added value or a changed kind it copies everything and returns false, and pointers into the
// old tree can no longer be relied on.
TEST_F(HistoryTest, RestoreOfAnotherShapeCopiesWholeAndSaysSo) {
  struct Case {
    const char* name;
    void (*change)(DataContainer&);
  };
  const Case cases[] = {
      {"added", [](DataContainer& tree) { tree.SetInt32(0x7100, 1); }},
      {"kind changed", [](DataContainer& tree) { tree.SetFloat64(kPayloadId, 1.5); }},
  };
  for (const Case& c : cases) {
    DataContainer live(u"Live", 1);
    live.SetInt32(kPayloadId, 7);
    DataContainer saved(u"Saved", 1);
    saved.SetInt32(kPayloadId, 9);
    // The two containers have different names and different numbers, and neither counts as part of
    // the shape.
    EXPECT_TRUE(live.HasSameShape(saved)) << c.name;
    Data* kept = live.Find(kPayloadId);
    EXPECT_TRUE(live.RestoreFrom(saved)) << c.name;
    EXPECT_EQ(live.Find(kPayloadId), kept) << c.name;
    EXPECT_EQ(kept->GetInt32(), 9) << c.name;
    c.change(saved);
    EXPECT_FALSE(live.HasSameShape(saved)) << c.name;
    EXPECT_FALSE(live.RestoreFrom(saved)) << c.name;
    EXPECT_EQ(Bytes(&live).size(), Bytes(&saved).size()) << c.name;
  }
}

TEST_F(HistoryTest, UndoOfSelectionRestoresTheExactOrder) {
  BaseClass* a = AddNew(document, kNodeClass);
  BaseClass* b = AddNew(document, kNodeClass);
  BaseClass* c = AddNew(document, kNodeClass);
  // Selects b before a, the reverse of their creation, so an undo that rebuilt the list in object
  // order would be caught.
  Library().AddToSelection(0, b, nullptr);
  Library().AddToSelection(0, a, nullptr);
  HistoryCommand* command = new HistoryCommand(u"Select");
  History().PushUndo(command);
  Library().SelectOnly(0, c, command);
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{c->GetObjectId()}));

  History().Undo();
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{b->GetObjectId(), a->GetObjectId()}));
  History().Redo();
  EXPECT_EQ(SelectionIds(0), (std::vector<std::int32_t>{c->GetObjectId()}));
}

TEST_F(HistoryTest, ReplaceIsUndoneWithTheOldTree) {
  BaseClass* old = AddNew(document, kPlainClass);
  old->GetAttributeTree()->SetInt32(kPayloadId, 1);
  const std::int32_t id = old->GetObjectId();
  // The clone carries the old object's id along, so the replacement is found under the same id.
  DataContainer* copy = old->GetAttributeTree()->Clone();
  copy->SetInt32(kPayloadId, 2);
  BaseClass* replacement = CreateObjectOfClass(&document, copy, kPlainClass);
  HistoryCommand* command = new HistoryCommand(u"Replace");
  History().PushUndo(command);
  Library().ReplaceObject(old, replacement, command);
  EXPECT_EQ(Library().FindObject(id)->GetAttributeTree()->GetInt32(kPayloadId), 2);

  History().Undo();
  // The count must stay at 1 throughout: the old and new objects take each other's place and are
  // never both in the library.
  EXPECT_EQ(Library().GetObjectCount(), 1);
  EXPECT_EQ(Library().FindObject(id)->GetAttributeTree()->GetInt32(kPayloadId), 1);
  History().Redo();
  EXPECT_EQ(Library().GetObjectCount(), 1);
  EXPECT_EQ(Library().FindObject(id)->GetAttributeTree()->GetInt32(kPayloadId), 2);
}

TEST_F(HistoryTest, NinthPushTrimsTheOldestCommand) {
  // Labels run from 0 to 8 under a limit of 8, so "0" is dropped. Index 0 is the newest command,
  // "8", index 7 is "1", and index 8 is out of range and gives null.
  for (int i = 0; i < 9; ++i) History().PushUndo(new HistoryCommand(String::FromIntDefault(i)));
  ASSERT_EQ(History().GetUndoCount(), 8);
  EXPECT_TRUE(History().GetUndo(0)->GetLabel() == String(u"8"));
  EXPECT_TRUE(History().GetUndo(7)->GetLabel() == String(u"1"));
  EXPECT_EQ(History().GetUndo(8), nullptr);
  // One more Undo than there are commands; the ninth call finds an empty list and changes nothing.
  for (int i = 0; i < 9; ++i) History().Undo();
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(History().GetRedoCount(), 8);
}

TEST_F(HistoryTest, NewPushClearsRedoButRedoKeepsIt) {
  for (int i = 0; i < 3; ++i) History().PushUndo(new HistoryCommand(u"Step"));
  History().Undo();
  History().Undo();
  ASSERT_EQ(History().GetRedoCount(), 2);
  // Undo and redo counts go from 3 and 0 to 1 and 2 after two undos, then to 2 and 1 here. The
  // push that follows makes them 3 and 0.
  History().Redo();
  EXPECT_EQ(History().GetRedoCount(), 1);
  EXPECT_EQ(History().GetUndoCount(), 2);
  History().PushUndo(new HistoryCommand(u"Other"));
  EXPECT_EQ(History().GetRedoCount(), 0);
  History().RemoveLatestUndo();
  EXPECT_EQ(History().GetUndoCount(), 2);
  EXPECT_EQ(History().GetMode(), ManagerHistory::kIdle);
}

// Limits are held between 1 and 32, so 0 and -3 become 1 and 40 becomes 32. Each list is cut to
// the limit separately: a limit of 4 leaves 4 of the 6 undo commands and both redo commands.
TEST_F(HistoryTest, DepthLimitIsHonouredWithinItsRangeAndKeepsRedo) {
  struct Case {
    std::int32_t value;
    std::int32_t limit;
    std::int32_t undoKept;
    std::int32_t redoKept;
  };
  // Starting from 6 undo and 2 redo commands under the limit 8.
  const Case cases[] = {{16, 16, 6, 2}, {8, 8, 6, 2}, {4, 4, 4, 2}, {1, 1, 1, 1}, {0, 1, 1, 1}, {-3, 1, 1, 1}, {40, 32, 6, 2}};
  for (const Case& c : cases) {
    // A fresh history for each case, so that each starts from the default limit of 8 and not from
    // the one set before.
    ManagerHistory history;
    for (int i = 0; i < 8; ++i) history.PushUndo(new HistoryCommand(String::FromIntDefault(i)));
    history.Undo();
    history.Undo();
    history.SetDepthLimit(c.value);
    // Labels 0 to 7 were pushed and 7 and 6 undone, which leaves "5" as the newest undo command at
    // any limit.
    EXPECT_EQ(history.GetDepthLimit(), c.limit) << c.value;
    EXPECT_EQ(history.GetUndoCount(), c.undoKept) << c.value;
    EXPECT_EQ(history.GetRedoCount(), c.redoKept) << c.value;
    // The newest commands are the ones kept.
    EXPECT_TRUE(history.GetUndo(0)->GetLabel() == String(u"5")) << c.value;
    history.PushUndo(new HistoryCommand(u"After"));
    EXPECT_LE(history.GetUndoCount(), c.limit) << c.value;
    EXPECT_TRUE(history.GetUndo(0)->GetLabel() == String(u"After")) << c.value;
  }
}

TEST_F(HistoryTest, EmptyListsAndMissingObjectsChangeNothing) {
  History().Undo();
  History().Redo();
  EXPECT_EQ(History().GetRedoCount(), 0);
  // Records of objects that are gone by the time they run.
  HistoryCommand* command = new HistoryCommand(u"Stale");
  command->AddData(new HistoryData(u"Delete Class", nullptr, nullptr, 1234, kPlainClass, HistoryData::kDelete));
  command->AddData(new HistoryData(u"Attributes Changed", nullptr, new DataContainer(u"", -1), 1234, kPlainClass,
                                   HistoryData::kSnapshot));
  HistoryData* selection = new HistoryData(u"Selection change", nullptr, nullptr, 0, -1, HistoryData::kSelection);
  selection->ids.Add(1234);
  command->AddData(selection);
  command->AddData(nullptr);
  // Four records were added but the null one is not kept.
  EXPECT_EQ(command->GetDataCount(), 3);
  EXPECT_GT(command->GetMemorySize(), 0);
  History().PushUndo(command);
  // No object has the id 1234, so each record must pass over its missing object without creating
  // or selecting anything.
  History().Undo();
  EXPECT_EQ(Library().GetObjectCount(), 0);
  EXPECT_EQ(Library().GetSelectedCount(0), 0);
}

}  // namespace
}  // namespace QEL::test
