#include "library/data/ClassLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "StoreTestFixture.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/data/HistoryData.h"
#include "library/data/NodeQueries.h"

namespace QEL::test {
namespace {

class ClassLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandIns();
    TestProgram().currentDocument = &document;
  }
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }

  // Turns the evaluation order into ids, so that a whole order can be compared in one expectation.
  std::vector<std::int32_t> OrderIds() {
    std::vector<std::int32_t> ids;
    const ArrayPtr<BaseClass>& order = Library().GetEvaluationOrder();
    for (std::int32_t i = 0; i < order.GetCount(); ++i) ids.push_back(order[i]->GetObjectId());
    return ids;
  }

  StoreDocument document;
};

TEST_F(ClassLibraryTest, SceneFileRoundTripKeepsIdsNamesAndValues) {
  BaseClass* a = AddNew(document, kPlainClass);
  BaseClass* b = AddNew(document, kNodeClass);
  BaseClass* c = AddNew(document, kTextureClass);
  ASSERT_TRUE(a && b && c);
  // A value set by the test shows that the stored data is loaded, not just the defaults of a new
  // instance.
  c->GetAttributeTree()->SetInt32(kPayloadId, 99);
  MemoryStream payload;
  ASSERT_TRUE(Library().Write(payload));
  const std::string path = ::testing::TempDir() + "store_round_trip.vnt";
  ASSERT_TRUE(WritePackedFile(String::FromUtf8(path.c_str()), &payload, PackedMagic("vntf")));

  MemoryStream* read = ReadPackedFile(String::FromUtf8(path.c_str()), PackedMagic("vntf"));
  ASSERT_NE(read, nullptr);
  StoreDocument other;
  // The target must be current before Read starts creating objects in it.
  TestProgram().currentDocument = &other;
  ClassLibrary& copy = *other.GetClassLibrary();
  ASSERT_TRUE(copy.Read(*read));
  // The stream came from ReadPackedFile and is released with Destroy. The scene has been read by
  // now, so the file can go as well.
  read->Destroy();
  std::remove(path.c_str());

  ASSERT_EQ(copy.GetObjectCount(), 3);
  for (const BaseClass* original : {a, b, c}) {
    const BaseClass* loaded = copy.FindObject(original->GetObjectId());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassId(), original->GetClassId());
    EXPECT_TRUE(loaded->GetName() == original->GetName());
  }
  EXPECT_EQ(copy.FindObject(c->GetObjectId())->GetAttributeTree()->GetInt32(kPayloadId), 99);
  // The temporary default instance of each record takes an id too.
  EXPECT_EQ(copy.GetNextObjectId(), Library().GetNextObjectId() + 3);
}

TEST_F(ClassLibraryTest, ReadOfEmptyOrUnknownRecordsSucceeds) {
  MemoryStream stream;
  // The scene begins with the next free id and the number of records, followed by a class id and a
  // container for each record.
  stream.WriteInt32(12);
  stream.WriteInt32(1);
  stream.WriteInt32(0x4FF0);  // not registered: skipped
  DataContainer(u"Other", 0x4FF0).Write(stream);
  stream.SetPosition(0);
  ASSERT_TRUE(Library().Read(stream));
  EXPECT_EQ(Library().GetObjectCount(), 0);
  // The stored 12 is taken over unchanged, because the skipped record created no instance that
  // would use up an id.
  EXPECT_EQ(Library().GetNextObjectId(), 12);
}

TEST_F(ClassLibraryTest, TruncatedSceneFailsAndLeavesTheStoreEmpty) {
  StoreDocument source;
  TestProgram().currentDocument = &source;
  AddNew(source, kPlainClass);
  AddNew(source, kNodeClass);
  MemoryStream full;
  ASSERT_TRUE(source.GetClassLibrary()->Write(full));
  TestProgram().currentDocument = &document;
  // The cuts fall inside the first 32-bit number, inside the second (bytes 4 to 7), halfway
  // through, and one byte before the end.
  for (std::int64_t cut : {std::int64_t{3}, std::int64_t{6}, full.GetSize() / 2, full.GetSize() - 1}) {
    // Each cut gets its own target, so a count of zero shows that this very read dropped the
    // objects it had already made.
    StoreDocument target;
    MemoryStream part;
    part.Write(full.GetData(), cut);
    part.SetPosition(0);
    EXPECT_FALSE(target.GetClassLibrary()->Read(part)) << cut;
    EXPECT_EQ(target.GetClassLibrary()->GetObjectCount(), 0) << cut;
  }
}

TEST_F(ClassLibraryTest, DependencyOrderFollowsLinksAndLeavesCyclesOut) {
  BaseClass* a = AddNew(document, kPlainClass);
  BaseClass* b = AddNew(document, kPlainClass);
  BaseClass* c = AddNew(document, kPlainClass);
  // The owner depends on the target, so c has to be evaluated before a. The unlinked b keeps its
  // place at the front, giving b, c, a.
  LinkTo(a, c);
  Library().Update();
  EXPECT_EQ(OrderIds(), (std::vector<std::int32_t>{b->GetObjectId(), c->GetObjectId(), a->GetObjectId()}));
  // Update has just sorted, and a sort requested again straight away reports false.
  EXPECT_FALSE(Library().SortByDependencies());

  auto* d = static_cast<PlainObject*>(AddNew(document, kPlainClass));
  auto* e = static_cast<PlainObject*>(AddNew(document, kPlainClass));
  BaseClass* f = AddNew(document, kPlainClass);
  d->forcedDependency = e;
  e->forcedDependency = d;
  // f is not part of the loop between d and e, but it waits for d, which never becomes ready, so
  // all three stay out of the order.
  LinkTo(f, d);
  // forcedDependency is a plain field and writing it notifies nobody, so the order is marked dirty
  // by hand.
  Library().SetOrderDirty();
  Library().Update();
  EXPECT_EQ(OrderIds(), (std::vector<std::int32_t>{b->GetObjectId(), c->GetObjectId(), a->GetObjectId()}));
  EXPECT_EQ(d->evaluations, 0);
}

TEST_F(ClassLibraryTest, LinkThatWouldCloseACycleTurnsInvalid) {
  BaseClass* a = AddNew(document, kPlainClass);
  BaseClass* c = AddNew(document, kPlainClass);
  LinkTo(a, c);
  // The link from a to c is accepted first, so this one would close the loop. It is marked invalid
  // and no longer counts, which keeps both objects in the order, c before a.
  LinkTo(c, a);
  Library().Update();
  EXPECT_EQ(OrderIds(), (std::vector<std::int32_t>{c->GetObjectId(), a->GetObjectId()}));
  EXPECT_TRUE(a->GetAttributeTree()->GetLink(kLinkId)->GetOption4144());
  EXPECT_FALSE(c->GetAttributeTree()->GetLink(kLinkId)->GetOption4144());
}

// A sort remembers where each tree keeps its link values; every way a link can enter a tree
// afterwards must still reach the next sort, and a link that leaves must leave it too.
TEST_F(ClassLibraryTest, LinksThatEnterATreeAfterASortReachTheNext) {
  constexpr std::int32_t kListId = 0x4430;
  constexpr std::int32_t kNewId = 0x4420;
  // Makes a link that carries its owner's id. A null target becomes id -1, a link that leads
  // nowhere.
  auto linkTo = [this](const BaseClass* owner, const BaseClass* target) {
    Link* link = CreateLink(nullptr, owner->GetObjectId(), 0x7000);
    link->SetTarget(&document, target ? target->GetObjectId() : -1);
    return link;
  };
  // One way of getting a link into a tree: give must leave owner with a link to target.
  struct Case {
    const char* name;
    std::function<void(BaseClass* owner, BaseClass* target)> give;
  };
  const Case cases[] = {
      {"new value", [&](BaseClass* o, BaseClass* t) { o->GetAttributeTree()->SetLink(kNewId, linkTo(o, t)); }},
      {"plain value turned link",
       [&](BaseClass* o, BaseClass* t) { o->GetAttributeTree()->SetLink(kPayloadId, linkTo(o, t)); }},
      {"existing link retargeted",
       [&](BaseClass* o, BaseClass* t) { o->GetAttributeTree()->GetLink(kLinkId)->SetTarget(&document, t->GetObjectId()); }},
      {"value copied over a plain one",
       [&](BaseClass* o, BaseClass* t) {
         Data source;
         source.SetLink(linkTo(o, t));
         // source is gone when the lambda ends, so the tree has to hold a link of its own.
         o->GetAttributeTree()->SetData(kPayloadId, source);
       }},
      {"nested container", [&](BaseClass* o, BaseClass* t) { o->GetAttributeGroup(kNodeGroup)->SetLink(kNewId, linkTo(o, t)); }},
      {"nested container replaced",
       [&](BaseClass* o, BaseClass* t) {
         auto* group = new DataContainer(u"Node", 0x1000);
         group->SetLink(kNewId, linkTo(o, t));
         // The whole group is exchanged, so any place remembered inside the former one no longer
         // belongs to the tree.
         o->GetAttributeTree()->SetContainer(kNodeGroup, group);
       }},
      {"array item", [&](BaseClass* o, BaseClass* t) { o->GetAttributeTree()->GetOrAddArrayItem(kListId, 1)->SetLink(linkTo(o, t)); }},
      {"nested container read anew",
       [&](BaseClass* o, BaseClass* t) {
         DataContainer record(u"Node", 0x1000);
         record.SetInt32(kParentId, -1);
         record.SetLink(kNewId, linkTo(o, t));
         MemoryStream stream;
         ASSERT_TRUE(record.Write(stream));
         stream.SetPosition(0);
         // The container object stays the same while its contents are replaced from the stream.
         // The assertion leaves only this lambda, so the checks after give still run.
         ASSERT_TRUE(o->GetAttributeGroup(kNodeGroup)->Read(stream));
       }},
      {"many link values",
       [&](BaseClass* o, BaseClass* t) {
         // Eight links without a target come first, so the sort must go through all nine to find
         // the one that matters.
         for (std::int32_t i = 0; i < 8; ++i) o->GetAttributeTree()->SetLink(0x5000 + i, linkTo(o, nullptr));
         o->GetAttributeTree()->SetLink(0x5100, linkTo(o, t));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseClass* owner = AddNew(document, kNodeClass);
    BaseClass* target = AddNew(document, kPlainClass);
    // The list exists before the first sort, so the array case extends an array already seen
    // instead of creating one.
    owner->GetAttributeTree()->GetOrAddArrayItem(kListId, 0)->SetInt32(3);
    Library().SetOrderDirty();
    // This sort records where the owner keeps its links while none leads to target; the assertion
    // after it confirms that starting point.
    Library().SortByDependencies();
    ASSERT_FALSE(owner->DependsOn(target));
    c.give(owner, target);
    // Marked by hand in every case, so the test depends on the links being found and not on who
    // marks the order.
    Library().SetOrderDirty();
    Library().SortByDependencies();
    EXPECT_TRUE(owner->DependsOn(target));

    // A duplicate has a new tree, so its links must be found there without help from what was
    // remembered for the owner.
    BaseClass* copy = owner->Duplicate(&document, nullptr, true);
    ASSERT_NE(copy, nullptr);
    Library().SetOrderDirty();
    Library().SortByDependencies();
    EXPECT_TRUE(copy->DependsOn(target));

    Array<Data*> values;
    owner->GetAttributeTree()->Collect(values);
    for (std::int32_t i = 0; i < values.GetCount(); ++i) {
      // The value object stays in the tree and only its kind changes, so a remembered place now
      // holds a number and must not be read as a link.
      if (values[i]->GetKind() == DataKindLink) values[i]->SetInt32(0);
      // Written to every nested container, whether or not this case put a link there; where the id
      // was unused it merely adds a number.
      if (DataContainer* nested = values[i]->GetContainer()) nested->SetInt32(kNewId, 0);
      ArrayPtr<Data>* items = values[i]->GetArray();
      // GetArray gives null for values that are not arrays, so items is tested before the count is
      // read.
      for (std::int32_t k = 0; items && k < items->GetCount(); ++k) (*items)[k]->SetInt32(0);
    }
    Library().SetOrderDirty();
    Library().SortByDependencies();
    EXPECT_FALSE(owner->DependsOn(target));
  }
}

TEST_F(ClassLibraryTest, EvaluationThatAlwaysDirtiesTheOrderEnds) {
  auto* restless = static_cast<PlainObject*>(AddNew(document, kPlainClass));
  auto* calm = static_cast<PlainObject*>(AddNew(document, kPlainClass));
  // Evaluating this object makes the order dirty again, so Update has to go round more than once
  // and still give up at some point. The bounds leave the exact number of rounds open.
  restless->dirtiesOrder = true;
  EXPECT_TRUE(Library().Update());
  EXPECT_GT(restless->evaluations, 1);
  EXPECT_LT(restless->evaluations, 100);
  EXPECT_LE(calm->evaluations, restless->evaluations);
}

TEST_F(ClassLibraryTest, RemovedAndReplacedObjectsLeaveTheSelection) {
  BaseClass* material = AddNew(document, kMaterialClass);
  BaseClass* texture = AddNew(document, kTextureClass);
  BaseClass* node = AddNew(document, kNodeClass);
  // Selections are kept by number: 0 for nodes, 1 for materials and 2 for textures.
  Library().SelectAll(1, nullptr);
  Library().SelectAll(2, nullptr);
  Library().SelectAll(0, nullptr);
  ASSERT_TRUE(Library().IsSelected(1, material) && Library().IsSelected(2, texture) && Library().IsSelected(0, node));
  Library().RemoveObject(material, nullptr);
  BaseClass* replacement = CreateObjectOfClass(&document, nullptr, kTextureClass);
  EXPECT_EQ(Library().ReplaceObject(texture, replacement, nullptr), replacement);
  EXPECT_EQ(Library().GetSelectedCount(1), 0);
  // The replacement has the same class as the selected texture but does not inherit its selection.
  EXPECT_EQ(Library().GetSelectedCount(2), 0);
  EXPECT_EQ(Library().GetSelectedCount(0), 1);
  EXPECT_EQ(Library().GetObjectCount(), 2);
  EXPECT_EQ(Library().FindObject(replacement->GetObjectId()), replacement);
  // Running the store once more shows that the order copes with one object removed and another
  // replaced.
  EXPECT_TRUE(Library().Update());
}

TEST_F(ClassLibraryTest, SelectionOperationsKeepFamiliesAndOrder) {
  BaseClass* n1 = AddNew(document, kNodeClass);
  BaseClass* m1 = AddNew(document, kMaterialClass);
  BaseClass* n2 = AddNew(document, kCameraClass);
  BaseClass* n3 = AddNew(document, kNodeClass);
  Library().AddToSelection(0, n2, nullptr);
  // Adding an object twice counts once, and adding null does nothing.
  Library().AddToSelection(0, n2, nullptr);
  Library().AddToSelection(0, nullptr, nullptr);
  EXPECT_EQ(Library().GetSelectedCount(0), 1);
  // Inverting covers all objects of the node family, cameras included. n2 drops out, and n1 and n3
  // come in following the store's order; the material is left alone.
  Library().InvertSelection(0, nullptr);
  ASSERT_EQ(Library().GetSelectedCount(0), 2);
  EXPECT_EQ(Library().GetSelected(0, 0), n1);
  EXPECT_EQ(Library().GetSelected(0, 1), n3);
  EXPECT_EQ(Library().GetSelected(0, 2), nullptr);
  EXPECT_FALSE(Library().IsSelected(0, m1));
  Library().SelectOnly(5, m1, nullptr);
  EXPECT_EQ(Library().GetSelected(5, 0), m1);
  // An unknown selection number gives null, just like a position past the end.
  EXPECT_EQ(Library().GetSelected(16, 0), nullptr);
  Library().DeselectAll(0, nullptr);
  EXPECT_EQ(Library().GetSelectedCount(0), 0);
}

TEST_F(ClassLibraryTest, LookupsByIdNameAndClass) {
  BaseClass* n1 = AddNew(document, kNodeClass);
  BaseClass* cam = AddNew(document, kCameraClass);
  AddNew(document, kMaterialClass);
  EXPECT_EQ(Library().FindObject(-1), nullptr);
  EXPECT_EQ(Library().FindObject(cam->GetObjectId()), cam);
  EXPECT_EQ(Library().FindObjectByName(n1->GetName()), n1);
  EXPECT_EQ(Library().FindObjectByName(u"nothing"), nullptr);
  // There are three objects, so index 3 is the first one past the end.
  EXPECT_EQ(Library().GetObject(3), nullptr);
  // The mask keeps the top hex digit: 0x1100 & 0xF000 is 0x1000. The node and the camera therefore
  // match, and the material does not.
  ArrayPtr<BaseClass>* nodes = Library().GetObjectsOfClass(0x1000, 0xF000);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->GetCount(), 2);
  // The caller deletes the list but not the objects, which still belong to the library, so the
  // list must let go of its pointers first.
  nodes->ReleaseStorage();
  delete nodes;
}

TEST_F(ClassLibraryTest, RepeatedIdKeepsTheFirstObjectFindable) {
  BaseClass* first = AddNew(document, kPlainClass);
  // The cloned tree brings the first object's id along, so two objects in the store now answer to
  // the same id.
  BaseClass* second = CreateObjectOfClass(&document, first->GetAttributeTree()->Clone(), kPlainClass);
  Library().AddObject(second, nullptr);
  EXPECT_EQ(Library().FindObject(first->GetObjectId()), first);
  Library().RemoveObject(second, nullptr);
  // Removing the later object must not take the id's entry away from the earlier one.
  EXPECT_EQ(Library().FindObject(first->GetObjectId()), first);
  EXPECT_EQ(Library().GetObjectCount(), 1);
}

// Adds a hook to the fixture that decides where a merge puts its group node, and restores the
// former hook afterwards.
class MergeTest : public ClassLibraryTest {
 protected:
  // The object model's own reading, with the merge group put under the root.
  struct UnderRoot final : NodeQueries {
    void AttachMergeGroup(BaseClass* root, BaseClass* group) const override { SetParent(group, root); }
  };

  void SetUp() override {
    ClassLibraryTest::SetUp();
    // The call returns the hook that was active before. It has to be put back in TearDown, because
    // underRoot is a member and goes away with the fixture.
    previous = AttachNodeQueries(&underRoot);
  }
  void TearDown() override {
    AttachNodeQueries(previous);
    ClassLibraryTest::TearDown();
  }

  UnderRoot underRoot;
  const NodeQueries* previous = nullptr;

  // Makes a root node in the document and records it as the document's root.
  static BaseClass* AddRoot(StoreDocument& target) {
    BaseClass* root = AddNew(target, kRootClass);
    target.GetAttributes()->SetInt32(Document::kRootObjectId, root->GetObjectId());
    return root;
  }
};

TEST_F(MergeTest, GroupsMergedNodesAndRetargetsTheirLinks) {
  StoreDocument source;
  TestProgram().currentDocument = &source;
  BaseClass* sourceRoot = AddRoot(source);
  BaseClass* top = AddNew(source, kNodeClass);
  BaseClass* child = AddNew(source, kNodeClass);
  BaseClass* camera = AddNew(source, kCameraClass);
  BaseClass* texture = AddNew(source, kTextureClass);
  // The source tree is root with top and camera below it, and child below top. One link stays
  // among the nodes to be merged, and the other leads to a texture that is not.
  SetParent(top, sourceRoot);
  SetParent(child, top);
  SetParent(camera, sourceRoot);
  LinkTo(child, top);
  LinkTo(top, texture);
  MemoryStream payload;
  ASSERT_TRUE(source.GetClassLibrary()->Write(payload));
  payload.SetPosition(0);

  TestProgram().currentDocument = &document;
  BaseClass* root = AddRoot(document);
  AddNew(document, kPlainClass);
  // Ids from here on were handed out during the merge, which tells merged objects from those
  // already in the target.
  const std::int32_t firstNewId = Library().GetNextObjectId();
  MergeOptions options;
  // Cameras and textures are not asked for, so their ids must have no counterpart after the merge.
  options.optionBits = MergeOptions::kNodes | MergeOptions::kGroupUnderNode;
  ASSERT_TRUE(Library().Merge(payload, options));

  // Merge writes its results back into the options: the source's root id and the mapping from old
  // ids to new ones.
  EXPECT_EQ(options.oldRootId, sourceRoot->GetObjectId());
  BaseClass* group = Library().FindObjectByName(u"Merge");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetClassId(), 0x1100);
  EXPECT_EQ(ParentOf(group), root->GetObjectId());
  EXPECT_TRUE(group->GetAttributeGroup(kNodeGroup)->GetBool(0x2300));

  const std::int32_t newTop = options.MapId(top->GetObjectId());
  const std::int32_t newChild = options.MapId(child->GetObjectId());
  EXPECT_GE(newTop, firstNewId);
  EXPECT_GE(newChild, firstNewId);
  EXPECT_NE(newTop, newChild);
  EXPECT_EQ(options.MapId(camera->GetObjectId()), -1);
  EXPECT_EQ(options.MapId(texture->GetObjectId()), -1);
  EXPECT_EQ(options.MapId(-1), -1);
  // An id far beyond those in the source maps to -1 as well, so callers can pass any id without
  // checking it first.
  EXPECT_EQ(options.MapId(1 << 30), -1);

  BaseClass* mergedTop = Library().FindObject(newTop);
  BaseClass* mergedChild = Library().FindObject(newChild);
  ASSERT_TRUE(mergedTop && mergedChild);
  EXPECT_TRUE(mergedTop->GetName() == top->GetName());
  // The former parent, the source's root, is replaced by the group, while child stays below top
  // under top's new id.
  EXPECT_EQ(ParentOf(mergedTop), group->GetObjectId());
  EXPECT_EQ(ParentOf(mergedChild), newTop);
  const Link* childLink = mergedChild->GetAttributeTree()->GetLink(kLinkId);
  EXPECT_EQ(childLink->GetTargetId(), newTop);
  // A link stores its owner's id too, so that has to be translated along with the target.
  EXPECT_EQ(childLink->GetOwner(&document), mergedChild);
  EXPECT_TRUE(childLink->GetOption4144());
  const Link* topLink = mergedTop->GetAttributeTree()->GetLink(kLinkId);
  // The texture was not merged, so the link loses its target and becomes invalid instead of
  // keeping an id that could mean another object here.
  EXPECT_EQ(topLink->GetTargetId(), -1);
  EXPECT_FALSE(topLink->GetOption4144());
}

TEST_F(MergeTest, OptionBitsChooseTheFamilies) {
  struct Case {
    std::int32_t bits;
    std::int32_t nodes, cameras, textures, materials;
  };
  // The source holds one object of each class, so every count is 1 if its family was asked for and
  // 0 if not. The plain object is expected in none of the cases.
  const Case cases[] = {
      {MergeOptions::kNodes, 1, 0, 0, 0},
      {MergeOptions::kCameras, 0, 1, 0, 0},
      {MergeOptions::kTextures | MergeOptions::kMaterials, 0, 0, 1, 1},
      {0, 0, 0, 0, 0},
  };
  StoreDocument source;
  TestProgram().currentDocument = &source;
  for (std::int32_t classId : {kNodeClass, kCameraClass, kTextureClass, kMaterialClass, kPlainClass})
    AddNew(source, classId);
  MemoryStream payload;
  ASSERT_TRUE(source.GetClassLibrary()->Write(payload));
  for (const Case& c : cases) {
    StoreDocument target;
    TestProgram().currentDocument = &target;
    // The same stream serves every case, so each merge has to start from its beginning.
    payload.SetPosition(0);
    MergeOptions options;
    options.optionBits = c.bits;
    ASSERT_TRUE(target.GetClassLibrary()->Merge(payload, options));
    // The full mask compares whole class ids, which is needed to tell cameras from other nodes.
    auto count = [&](std::int32_t classId) {
      ArrayPtr<BaseClass>* found = target.GetClassLibrary()->GetObjectsOfClass(classId, 0xFFFF);
      const std::int32_t n = found->GetCount();
      found->ReleaseStorage();
      delete found;
      return n;
    };
    EXPECT_EQ(count(kNodeClass), c.nodes) << c.bits;
    EXPECT_EQ(count(kCameraClass), c.cameras) << c.bits;
    EXPECT_EQ(count(kTextureClass), c.textures) << c.bits;
    EXPECT_EQ(count(kMaterialClass), c.materials) << c.bits;
    EXPECT_EQ(count(kPlainClass), 0) << c.bits;
  }
}

// The store's answer against a scan of its objects in order: the first object of the name.
BaseClass* ScanForName(ClassLibrary& library, const String& name) {
  for (std::int32_t i = 0; i < library.GetObjectCount(); ++i) {
    if (library.GetObject(i)->GetName() == name) return library.GetObject(i);
  }
  return nullptr;
}

// Reads the number after the last space, so "Plain 12" gives 12. A name that does not end in a
// number makes stoi throw.
std::int32_t NumberOf(const BaseClass* object) {
  const std::string name = object->GetName().ToUtf8();
  return std::stoi(name.substr(name.rfind(' ') + 1));
}

String PlainName(std::int32_t number) { return String(u"Plain ") + String::FromIntDefault(number); }

TEST_F(ClassLibraryTest, NamesFollowEveryWayAnObjectIsRenamedAddedOrRemoved) {
  std::vector<BaseClass*> made;
  for (int i = 0; i < 200; ++i) made.push_back(AddNew(document, kPlainClass));
  // Consecutive numbers are what allows the names of the next creations to be predicted from last.
  for (std::size_t i = 1; i < made.size(); ++i) EXPECT_EQ(NumberOf(made[i]), NumberOf(made[i - 1]) + 1);
  const std::int32_t last = NumberOf(made.back());

  // Names the next creations would take, given to objects in every way a name changes.
  made[3]->SetName(PlainName(last + 1));
  made[5]->GetAttributeTree()->SetString(BaseClass::kNameId, PlainName(last + 2));
  // Writing the string straight into the tree bypasses SetName, so this call tells the object that
  // its name has changed.
  made[5]->OnControlValueWritten(BaseClass::kNameId);
  DataContainer* saved = made[7]->GetAttributeTree()->Clone();
  saved->SetString(BaseClass::kNameId, PlainName(last + 3));
  // A snapshot record holds the live tree and the saved values. Applying it brings back the saved
  // name, as an undo would.
  HistoryData restore(u"Attributes Changed", made[7]->GetAttributeTree(), saved, made[7]->GetObjectId(), kPlainClass,
                      HistoryData::kSnapshot);
  restore.Apply(nullptr);
  EXPECT_EQ(made[7]->GetName(), PlainName(last + 3));
  DataContainer* replacement = made[9]->GetAttributeTree()->Clone();
  replacement->SetString(BaseClass::kNameId, PlainName(last + 4));
  // The clone carries the id of the object it replaces, so only the name is new to the store.
  BaseClass* replaced = CreateObjectOfClass(&document, replacement, kPlainClass);
  Library().ReplaceObject(made[9], replaced, nullptr);
  DataContainer* swapped = made[11]->GetAttributeTree()->Clone();
  swapped->SetString(BaseClass::kNameId, PlainName(last + 5));
  DataContainer* old = made[11]->GetAttributeTree();
  made[11]->SetAttributeTree(swapped);
  // SetAttributeTree does not free the former tree, so it is kept in old and deleted after the
  // swap.
  delete old;
  // Five different routes have taken last + 1 to last + 5. If one went unnoticed, the new object
  // would get that number instead of last + 6.
  EXPECT_EQ(NumberOf(AddNew(document, kPlainClass)), last + 6);

  // Names given up again, duplicates, and the first of several in the store's order.
  const String freed = made[20]->GetName();
  Library().RemoveObject(made[20], nullptr);
  made[30]->SetName(freed);
  made[40]->SetName(freed);
  made[25]->SetName(freed);
  // The name was given to 30, then 40, then 25. Lookup goes by position in the store and not by
  // time of renaming, so 25 wins.
  EXPECT_EQ(Library().FindObjectByName(freed), made[25]);
  made[25]->SetName(u"Elsewhere");
  EXPECT_EQ(Library().FindObjectByName(freed), made[30]);
  Library().RemoveObject(made[30], nullptr);
  EXPECT_EQ(Library().FindObjectByName(freed), made[40]);
  // made[3] stands before made[40] and takes over the name. It also gives up last + 1, which must
  // then no longer be found.
  made[3]->SetName(freed);
  EXPECT_EQ(Library().FindObjectByName(freed), made[3]);
  EXPECT_EQ(Library().FindObjectByName(PlainName(last + 1)), nullptr);

  // The range starts one below the first number and ends two above the newest, last + 6, so it
  // also covers names that nobody has.
  for (std::int32_t number = NumberOf(made.front()) - 1; number <= last + 8; ++number) {
    EXPECT_EQ(Library().FindObjectByName(PlainName(number)), ScanForName(Library(), PlainName(number))) << number;
  }
  for (const String& name : {freed, String(u"Elsewhere"), String()}) {
    EXPECT_EQ(Library().FindObjectByName(name), ScanForName(Library(), name));
  }
}

}  // namespace
}  // namespace QEL::test
