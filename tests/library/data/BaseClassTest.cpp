/*
 * Tests what an object does from creation to destruction: its names and ids, duplication,
 * dependencies, history records and attribute groups. Most tests create cubes through the class
 * registry inside a short-lived document, so that names and ids are given out as in normal use.
 * The dependency and attribute group tests use bare objects that belong to no document and are
 * deleted by the fixture. Class registrations and their name counters outlast a single test, so
 * the naming tests count from whatever number they find.
 */
#include "library/data/BaseClass.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/data/ClassRegistry.h"
#include "library/data/HistoryCommand.h"
#include "StoreTestFixture.h"

namespace QEL {
namespace {

using test::StoreDocument;

// The smallest concrete class the tests need: a name, an id and a factory function that the
// registry calls to make instances.
class Cube : public BaseClass {
 public:
  String GetClassName() const override { return u"Cube"; }
  std::int32_t GetClassId() const override { return kId; }
  static constexpr std::int32_t kId = 0x1537;
  static BaseClass* Create() { return new Cube; }
};

class BaseClassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::RegisterStandIns();
    // The registry outlives the suite, so the check keeps a repeated run in one process from
    // registering the id twice.
    if (!FindClassInfo(Cube::kId)) RegisterClass(u"Cube", u"Poly Cube", Cube::kId, 7, Cube::Create, nullptr);
  }
  void TearDown() override {
    // Some tests point this at a document on their own stack, which is already gone when TearDown
    // runs.
    TestProgram().currentDocument = nullptr;
    for (BaseClass* object : loose) delete object;
  }
  BaseClass* Loose() {
    loose.push_back(new Cube);
    return loose.back();
  }
  // Creation alone does not put the object into the document's library, so a second step adds it.
  // A failed creation is passed on as null.
  BaseClass* NewCube(StoreDocument& document) {
    BaseClass* cube = CreateObjectOfClass(&document, nullptr, Cube::kId);
    if (cube) document.GetClassLibrary()->AddObject(cube, nullptr);
    return cube;
  }
  std::vector<BaseClass*> loose;
};

TEST_F(BaseClassTest, NewObjectHasItsBaseAttributes) {
  StoreDocument document;
  BaseClass* cube = NewCube(document);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetReferenceCount(), 1);
  EXPECT_EQ(cube->GetChangeFlags(), 0xFFFF);
  // The name is built from the registered display name, not from GetClassName; "Poly Cube " with
  // its trailing space is 10 characters, and a number follows.
  EXPECT_EQ(cube->GetName().Mid(0, 10), String(u"Poly Cube "));
  // The id came from the library's counter, which now stands one past it.
  EXPECT_EQ(cube->GetObjectId(), document.GetClassLibrary()->GetNextObjectId() - 1);
  EXPECT_FALSE(cube->GetSelectedState());
  EXPECT_TRUE(cube->GetState96());
  EXPECT_FALSE(cube->GetState112());
  cube->Select();
  EXPECT_TRUE(cube->GetSelectedState());
  // The selected state is also kept as a flag on values in the tree, here seen on the name.
  EXPECT_TRUE(cube->GetAttributeTree()->Find(BaseClass::kNameId)->GetFlags() & Data::kFlagSelected);
  cube->SetState96Off();
  EXPECT_FALSE(cube->GetState96());
  cube->SetState96On();
  EXPECT_TRUE(cube->GetAttributeTree()->Find(BaseClass::kObjectIdId)->GetFlags() & Data::kFlagState96);
}

TEST_F(BaseClassTest, UniqueNamesSkipTakenOnesAndKeepCountingAcrossDocuments) {
  ClassInfo* info = FindClassInfo(Cube::kId);
  ASSERT_NE(info, nullptr);
  StoreDocument document;
  const std::int32_t base = info->nextNumber;
  auto nameOf = [](std::int32_t n) { return String(u"Poly Cube ") + String::FromIntDefault(n); };
  NewCube(document)->SetName(nameOf(base));
  NewCube(document)->SetName(nameOf(base + 2));
  // Winding the counter back makes the next creations run into taken names. With base 10, the
  // names 10 and 12 are in use, so the three new cubes become 11, 13 and 14.
  info->nextNumber = base;
  std::vector<String> names;
  for (int i = 0; i < 3; ++i) names.push_back(NewCube(document)->GetName());
  EXPECT_EQ(names[0], nameOf(base + 1));
  EXPECT_EQ(names[1], nameOf(base + 3));
  EXPECT_EQ(names[2], nameOf(base + 4));
  StoreDocument second;
  // Nothing in the second document has such a name, yet numbering goes on, because the counter
  // belongs to the class and not to the document.
  EXPECT_EQ(NewCube(second)->GetName(), nameOf(base + 5));
}

// As the export thread adds a group to its copy while the user adds objects to the document:
// the class's numbers are shared by both and none is taken twice.
TEST_F(BaseClassTest, DocumentsOnTwoThreadsTakeTheNumbersOfTheirNamesApart) {
  ClassInfo* info = FindClassInfo(Cube::kId);
  ASSERT_NE(info, nullptr);
  const std::int32_t base = info->nextNumber;
  constexpr int kCount = 2000;
  std::vector<String> names[2];
  // Each side has its own document and its own vector, so the class's counter is what the two
  // threads contend for.
  auto create = [this, &names](int side) {
    StoreDocument document;
    for (int i = 0; i < kCount; ++i) names[side].push_back(NewCube(document)->GetName());
  };
  std::thread other(create, 1);
  create(0);
  other.join();
  std::set<std::string> distinct;
  for (const std::vector<String>& side : names) {
    for (const String& name : side) distinct.insert(name.ToUtf8());
  }
  EXPECT_EQ(distinct.size(), 2u * kCount);
  // The counter moved by exactly one for each object, 4000 in all, so no number was skipped
  // either.
  EXPECT_EQ(info->nextNumber, base + 2 * kCount);
}

TEST_F(BaseClassTest, CreationWithAttributesSkipsInitAndUnknownClassesGiveNull) {
  StoreDocument document;
  // A tree handed in at creation already holds name and id. Both must survive, and the library's
  // id counter must stay where it was.
  auto* tree = new DataContainer(u"", -1);
  tree->SetString(BaseClass::kNameId, u"Loaded");
  tree->SetInt32(BaseClass::kObjectIdId, 77);
  const std::int32_t nextId = document.GetClassLibrary()->GetNextObjectId();
  BaseClass* object = CreateObjectOfClass(&document, tree, Cube::kId);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName(), String(u"Loaded"));
  EXPECT_EQ(object->GetObjectId(), 77);
  EXPECT_EQ(document.GetClassLibrary()->GetNextObjectId(), nextId);
  object->Destroy(nullptr);
  EXPECT_EQ(CreateObjectOfClass(&document, nullptr, 0x1FFE), nullptr);
  EXPECT_EQ(CreateObjectOfClass(nullptr, nullptr, Cube::kId), nullptr);
  // The callback returns false, which makes the registration fail and leaves no entry behind.
  EXPECT_FALSE(RegisterClass(u"Refused", u"Refused", 0x1FFD, -1, Cube::Create, [] { return false; }));
  EXPECT_EQ(FindClassInfo(0x1FFD), nullptr);
}

TEST_F(BaseClassTest, DuplicateWithAndWithoutRename) {
  StoreDocument document;
  BaseClass* cube = NewCube(document);
  cube->SetName(u"Box");
  // Without renaming, the copy shares name and id but has a tree of its own. It was made for no
  // document, so the test destroys it itself.
  BaseClass* same = cube->Duplicate(nullptr, nullptr, false);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetName(), String(u"Box"));
  EXPECT_EQ(same->GetObjectId(), cube->GetObjectId());
  EXPECT_NE(same->GetAttributeTree(), cube->GetAttributeTree());
  same->Destroy(nullptr);
  BaseClass* renamed = cube->Duplicate(&document, nullptr, true);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->GetName(), String(u"Box Copy"));
  EXPECT_NE(renamed->GetObjectId(), cube->GetObjectId());
  // Given a document, Duplicate also adds the copy to that document's library.
  EXPECT_EQ(document.GetClassLibrary()->FindObject(renamed->GetObjectId()), renamed);
}

TEST_F(BaseClassTest, DependsOnFollowsCountedEdgesAndEndsOnCycles) {
  BaseClass* a = Loose();
  BaseClass* b = Loose();
  BaseClass* c = Loose();
  BaseClass* d = Loose();
  EXPECT_TRUE(a->DependsOn(a));
  // Adding the same object twice leaves one dependency, and null is ignored.
  a->AddDependency(b, 0);
  a->AddDependency(b, 0);
  a->AddDependency(nullptr, 0);
  EXPECT_EQ(a->GetDependencies().GetCount(), 1);
  b->AddDependency(c, 0);
  // This closes the ring a, b, c, a. The search for d below would run forever if visited objects
  // were not remembered.
  c->AddDependency(a, 0);
  EXPECT_TRUE(a->DependsOn(c));
  EXPECT_TRUE(c->DependsOn(b));
  EXPECT_FALSE(a->DependsOn(d));
  // An edge added with 1 is not followed by DependsOn, so d stays out of reach although c now
  // names it.
  c->AddDependency(d, 1);
  EXPECT_FALSE(a->DependsOn(d));
  // A long chain is walked without recursion.
  std::vector<BaseClass*> chain;
  for (int i = 0; i < 20000; ++i) chain.push_back(Loose());
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->AddDependency(chain[i + 1], 0);
  // The end is tied back to the start, so the failed search for d has to go round all 20000
  // objects once and then stop.
  chain.back()->AddDependency(chain.front(), 0);
  EXPECT_TRUE(chain.front()->DependsOn(chain.back()));
  EXPECT_FALSE(chain.front()->DependsOn(d));
}

TEST_F(BaseClassTest, RecordedChangeIsLabelledAndHoldsASnapshot) {
  StoreDocument document;
  TestProgram().currentDocument = &document;
  BaseClass* cube = NewCube(document);
  cube->SetName(u"Box");
  for (const char16_t* label : {u"", u"Size"}) {
    cube->RecordAttributesChange(BaseClass::kNameId, label);
    // Index 0 is the newest command: the second pass expects its own label there, not the one from
    // the first.
    HistoryCommand* command = document.GetHistory()->GetUndo(0);
    ASSERT_NE(command, nullptr);
    // An empty label falls back to the object's name, giving "Box Change"; otherwise the label is
    // used, giving "Size Change".
    EXPECT_EQ(command->GetLabel(), String(*label ? u"Size Change" : u"Box Change"));
    HistoryData* record = command->GetData(0);
    ASSERT_NE(record, nullptr);
    // The record refers to the live tree by pointer and keeps the old values in a separate copy.
    EXPECT_EQ(record->liveTree, cube->GetAttributeTree());
    ASSERT_NE(record->savedTree, nullptr);
    EXPECT_NE(record->savedTree, cube->GetAttributeTree());
    EXPECT_EQ(record->savedTree->GetString(BaseClass::kNameId), String(u"Box"));
  }
}

TEST_F(BaseClassTest, DestroyWithACommandLeavesTheTree) {
  StoreDocument document;
  auto* tree = new DataContainer(u"", -1);
  tree->SetInt32(BaseClass::kObjectIdId, 3);
  BaseClass* object = CreateObjectOfClass(&document, tree, Cube::kId);
  HistoryCommand command(u"c");
  object->Destroy(&command);
  // With a command given, Destroy must not free the tree, so it can still be read here and the
  // test deletes it.
  EXPECT_EQ(tree->GetInt32(BaseClass::kObjectIdId), 3);
  delete tree;
}

TEST_F(BaseClassTest, AttributeGroupsByLevel) {
  BaseClass* object = Loose();
  EXPECT_EQ(object->GetAttributes(), nullptr);
  DataContainer tree(u"", -1);
  object->SetDocument(nullptr, &tree);
  auto* group = new DataContainer(u"", -1);
  tree.SetContainer(0x100, group);
  // A plain integer is not a group, so having a value at 0x200 must not make the deeper levels
  // return anything.
  tree.SetInt32(0x200, 1);
  EXPECT_EQ(object->GetAttributes(), group);
  EXPECT_EQ(object->GetLevel2Attributes(), nullptr);
  EXPECT_EQ(object->GetLevel3Attributes(), nullptr);
  // The tree lives on this test's stack while the object is deleted later in TearDown, so the
  // object has to let go of it first.
  object->SetDocument(nullptr, nullptr);
}

}  // namespace
}  // namespace QEL
