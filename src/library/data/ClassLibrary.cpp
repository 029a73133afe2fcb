/*
 * Holds a document's objects in one owning array and keeps an id map, a name index, the selection
 * lists and the evaluation order as borrowed views of it. Adding, removing or replacing an object
 * must bring these views along and marks the order dirty. Update then sorts the objects by their
 * dependencies, evaluates them in that order and starts over when an evaluation dirties it again.
 * Read and Merge parse all records into temporary trees before they create an object, add the new
 * objects to the store and finish with Update.
 */
#include "library/data/ClassLibrary.h"

#include <new>
#include <unordered_map>

#include "library/core/Assert.h"
#include "library/core/ClassIds.h"
#include "library/core/MemoryStream.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/MergeOptions.h"
#include "library/data/NodeQueries.h"

namespace QEL {

// One parsed object waiting to be created. The struct has no destructor, so its tree must be freed
// through DeleteTrees unless CreateFromRecord has handed it to an object.
struct ClassLibrary::Record {
  std::int32_t classId = 0;
  DataContainer* tree = nullptr;
};

namespace {


// A record holds at least its class id and the fixed fields of an empty attribute tree.
constexpr std::int64_t kMinimumRecordBytes = 4 + 16;

// Each object may dirty the order once by its evaluation (new relations); beyond that the
// restarts are cut off, so that one misbehaving class cannot hang the program.
constexpr std::int64_t kExtraRestarts = 8;

constexpr std::int32_t kMergeGroupOption = 0x2300;

// Takes the item out of a non-owning array without deleting it: the slot is emptied first,
// so that the removal deletes nothing.
bool Unlink(ArrayPtr<BaseClass>& array, BaseClass* item) {
  for (std::int32_t i = 0; i < array.GetCount(); ++i) {
    if (array[i] != item) continue;
    array[i] = nullptr;
    // DeleteItem is asked for the null just written, so these arrays must hold no other null.
    // InvertSelection relies on the result to learn whether the object was in the list.
    return array.DeleteItem(nullptr);
  }
  return false;
}

bool Contains(const ArrayPtr<BaseClass>& array, const BaseClass* item) {
  for (std::int32_t i = 0; i < array.GetCount(); ++i) {
    if (array[i] == item) return true;
  }
  return false;
}

struct SelectionFamily {
  std::int32_t classId;
  std::int32_t mask;
};

// Gives the class family that a selection list collects: list 0 takes 0x1000, list 1 takes 0x3000
// and list 2 takes 0x2000. The remaining lists have no family, so SelectAll and InvertSelection
// leave them as they are.
bool GetFamily(std::int32_t list, SelectionFamily& family) {
  static constexpr SelectionFamily kFamilies[] = {{0x1000, 0xF000}, {0x3000, 0xF000}, {0x2000, 0xF000}};
  if (list < 0 || list > 2) return false;
  family = kFamilies[list];
  return true;
}

// Decides by class id range whether Merge accepts a record. For example, 0x1234 masked with 0xFF00
// gives 0x1200 and needs the camera bit, while 0x1401 falls through to the node bit. Ids outside
// the three ranges are refused whatever the bits say.
bool IsMergedFamily(std::int32_t classId, std::int32_t bits) {
  if (classId >= 0x1000 && classId <= 0x1FFF) {
    if ((classId & 0xFF00) == 0x1200) return (bits & MergeOptions::kCameras) != 0;
    if ((classId & 0xFF00) == 0x1300) return (bits & MergeOptions::kLights) != 0;
    return (bits & MergeOptions::kNodes) != 0;
  }
  if (classId >= 0x2000 && classId <= 0x2FFF) return (bits & MergeOptions::kTextures) != 0;
  if (classId >= 0x3000 && classId <= 0x3FFF) return (bits & MergeOptions::kMaterials) != 0;
  return false;
}

// These ids also lie inside the node range of IsMergedFamily, so Merge has to test for a root
// record first; otherwise it would create a second root.
bool IsRootRecord(std::int32_t classId) { return classId >= 0x1F00 && classId <= 0x1FFF; }

}  // namespace

// A list that cannot be allocated stays null, which is why every use of a selection list checks
// the pointer first.
ClassLibrary::ClassLibrary(Document* owner) : document(owner) {
  for (auto*& list : selectionLists) list = new (std::nothrow) ArrayPtr<BaseClass>;
}

ClassLibrary::~ClassLibrary() {
  closing = true;
  DropNameIndex();
  // The lists that only borrow objects are emptied first; the objects then go in order
  // without shifting the array once per object.
  evaluationOrder.ReleaseStorage();
  for (auto* list : selectionLists) {
    if (list) list->ReleaseStorage();
  }
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    BaseClass* object = objects[i];
    // The entry goes before the object does, so a lookup made during its destruction cannot return
    // it. The comparison spares the entry of another object stored under the same id.
    if (byId.Find(object->GetObjectId()) == object) byId.Remove(object->GetObjectId());
    object->DecrementReferenceCount();
    object->Destroy(nullptr);
  }
  // The array now holds pointers to destroyed objects, so its storage is released without touching
  // the items.
  objects.ReleaseStorage();
  for (auto*& list : selectionLists) {
    delete list;
    list = nullptr;
  }
}

String ClassLibrary::GetClassName() const { return u"ClassLibrary"; }

// Writes the next object id and the object count, then a class id and an attribute tree for each
// object. ReadRecords depends on this order. Writing goes on after a failure, and the result is
// true when every single write succeeded.
bool ClassLibrary::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(nextObjectId);
  ok = stream.WriteInt32(objects.GetCount()) && ok;
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    const BaseClass* object = objects[i];
    ok = stream.WriteInt32(object->GetClassId()) && ok;
    if (const DataContainer* tree = object->GetAttributeTree()) {
      ok = tree->Write(stream) && ok;
    } else {
      // An object without attributes still writes an empty tree, because the reader expects one
      // after each class id.
      ok = DataContainer(String(), -1).Write(stream) && ok;
    }
  }
  return ok;
}

// Frees the trees that no object took over. Slots handed over by CreateFromRecord are null, so
// deleting them does nothing, and a second call is harmless.
void ClassLibrary::DeleteTrees(Array<Record>& records) {
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    delete records[i].tree;
    records[i].tree = nullptr;
  }
}

// Parses count records without touching the store. On failure the trees read so far stay in the
// array, and the caller must free them with DeleteTrees.
bool ClassLibrary::ReadRecords(MemoryStream& stream, std::int32_t count, Array<Record>& records) {
  // The count comes from the stream, so it is checked against the bytes left before memory is
  // reserved: 1000 records need at least 20000 bytes. The 64-bit product cannot overflow.
  if (count < 0 || static_cast<std::int64_t>(count) * kMinimumRecordBytes > stream.GetRemaining()) return false;
  if (!records.Reserve(count > 0 ? count : 1)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    Record record;
    if (!stream.ReadInt32(record.classId)) return false;
    record.tree = new (std::nothrow) DataContainer(String(), -1);
    if (!record.tree) return false;
    // The record enters the array before its tree is read, so that DeleteTrees also finds the tree
    // of a record that breaks off halfway.
    records.Add(record);
    if (!record.tree->Read(stream)) return false;
  }
  return true;
}

// Conforms a loaded tree to the attributes a fresh instance of its class has. The first record of
// a class builds such an instance and caches a copy of its tree; later records of that class use
// the copy. The tree stays unchanged when no instance can be made.
void ClassLibrary::ConformToDefaults(std::int32_t classId, DataContainer* tree) {
  for (std::int32_t i = 0; i < defaultTrees.GetCount(); ++i) {
    if (defaultTrees[i].classId == classId) {
      tree->ConformTo(defaultTrees[i].tree);
      return;
    }
  }
  ClassInfo* info = FindClassInfo(classId);
  if (!info || !info->factory) return;
  BaseClass* instance = info->factory();
  if (!instance) return;
  // The document is set before Init runs, so that Init can already reach it.
  instance->SetDocument(document, nullptr);
  if (!instance->Init()) {
    delete instance;
    return;
  }
  tree->ConformTo(instance->GetAttributeTree());
  // The cache needs its own copy because the instance is destroyed below. If the copy cannot be
  // stored it is dropped, and the next record of this class builds an instance again.
  DataContainer* defaults = instance->GetAttributeTree() ? instance->GetAttributeTree()->Clone() : nullptr;
  if (defaults && !defaultTrees.Add(DefaultTree{classId, defaults})) delete defaults;
  instance->DecrementReferenceCount();
  instance->Destroy(nullptr);
}

// The cache lasts for one load: Read and Merge both empty it after creating their objects.
void ClassLibrary::ClearDefaultTrees() {
  for (std::int32_t i = 0; i < defaultTrees.GetCount(); ++i) delete defaultTrees[i].tree;
  defaultTrees.Clear();
}

// Creates an object from a record, or returns null for an unregistered class or a failed creation.
// Ownership of the tree follows the result: on success the object has it and the caller's pointer
// becomes null, otherwise the record keeps it.
BaseClass* ClassLibrary::CreateFromRecord(std::int32_t classId, DataContainer*& tree) {
  if (!FindClassInfo(classId)) return nullptr;
  ConformToDefaults(classId, tree);
  BaseClass* object = CreateObjectOfClass(document, tree, classId);
  if (object) tree = nullptr;
  return object;
}

bool ClassLibrary::Read(MemoryStream& stream) {
  std::int32_t storedNextId = 0;
  std::int32_t count = 0;
  if (!stream.ReadInt32(storedNextId) || !stream.ReadInt32(count)) return false;
  // The whole object part is read before anything enters the store, so that a damaged
  // scene leaves the store as it was instead of opening with objects missing.
  Array<Record> records;
  if (!ReadRecords(stream, count, records)) {
    DeleteTrees(records);
    return false;
  }
  // New objects must never take an id a loaded one holds: a damaged next id at or below
  // the highest loaded id is raised past it. Loading takes one id per record for the
  // class defaults, so a next id that cannot grow by that many refuses the scene.
  std::int64_t nextId = storedNextId > 0 ? storedNextId : 0;
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    // The id is widened to 64 bits so that adding one to the largest 32-bit id cannot overflow.
    // With a stored next id of 5 and a loaded id of 9, the next id becomes 10.
    const std::int64_t id = records[i].tree->GetInt32(BaseClass::kObjectIdId);
    if (id + 1 > nextId) nextId = id + 1;
  }
  if (nextId + records.GetCount() >= INT32_MAX) {
    DeleteTrees(records);
    return false;
  }
  // This must be set before the first object is created, because the default instances made on the
  // way draw their ids from it.
  nextObjectId = static_cast<std::int32_t>(nextId);
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    BaseClass* object = CreateFromRecord(records[i].classId, records[i].tree);
    // A record that yields no object is skipped; its tree is still in the record and goes with
    // DeleteTrees below.
    if (!object) continue;
    object->OnLoaded();
    AddObject(object, nullptr);
  }
  ClearDefaultTrees();
  DeleteTrees(records);
  // Set here as well because a scene without a usable record adds no object that would mark the
  // order.
  orderDirty = true;
  Update();
  return true;
}

// Works in three stages: create the accepted objects under new ids, optionally make a group for
// them, then rewrite the ids they hold. The refusals come before the first object is created, so a
// failed merge leaves the store unchanged.
bool ClassLibrary::Merge(MemoryStream& stream, MergeOptions& options) {
  std::int32_t storedNextId = 0;
  std::int32_t count = 0;
  if (!stream.ReadInt32(storedNextId) || !stream.ReadInt32(count) || storedNextId < 0) return false;
  // Each merged record takes an id for its class defaults and one for itself, the group one.
  if (count < 0 || nextObjectId + 2 * static_cast<std::int64_t>(count) + 1 >= INT32_MAX) return false;
  Array<Record> records;
  if (!ReadRecords(stream, count, records)) {
    DeleteTrees(records);
    return false;
  }
  // The ids the file may use are those below its next id; only the records' own ones can
  // be mapped, so the table holds those, however large they are.
  Array<std::int32_t> oldIds;
  bool ok = oldIds.Reserve(records.GetCount() > 0 ? records.GetCount() : 1);
  for (std::int32_t i = 0; ok && i < records.GetCount(); ++i) {
    const std::int32_t id = records[i].tree->GetInt32(BaseClass::kObjectIdId);
    if (id >= 0 && id < storedNextId) ok = oldIds.Add(id);
  }
  if (!ok || !options.AllocateIdTable(oldIds.GetItems(), oldIds.GetCount())) {
    DeleteTrees(records);
    return false;
  }
  options.oldRootId = -1;
  const std::int32_t rootId =
      document && document->GetAttributes() ? document->GetAttributes()->GetInt32(Document::kRootObjectId) : 0;

  ArrayPtr<BaseClass> created;
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    Record& record = records[i];
    const std::int32_t oldId = record.tree->GetInt32(BaseClass::kObjectIdId);
    if (IsRootRecord(record.classId)) {
      options.oldRootId = oldId;
      // The other scene's root is not created. Its id is mapped to this document's root, so that
      // objects which referred to the old root end up at the present one.
      options.SetMapping(oldId, rootId);
      continue;
    }
    if (!IsMergedFamily(record.classId, options.optionBits)) continue;
    BaseClass* object = CreateFromRecord(record.classId, record.tree);
    if (!object) continue;
    const std::int32_t newId = TakeNextObjectId();
    // The new id must be in the tree before AddObject, which files the object in the id map under
    // the id it then has.
    object->GetAttributeTree()->SetInt32(BaseClass::kObjectIdId, newId);
    options.SetMapping(oldId, newId);
    object->OnLoaded();
    object->OnDocumentLoaded(0xFFFF);
    AddObject(object, nullptr);
    // This array borrows the new objects, so that the remapping below reaches these and leaves the
    // objects already in the store alone.
    if (!created.Add(object)) ShouldNotHappen();
  }
  ClearDefaultTrees();
  DeleteTrees(records);

  if (options.optionBits & MergeOptions::kGroupUnderNode) {
    BaseClass* group = CreateObjectOfClass(document, nullptr, ClassId::NodeGroup);
    if (group) {
      group->SetName(u"Merge");
      AddObject(group, nullptr);
      if (DataContainer* nodeGroup = group->GetAttributeGroup(0x100)) nodeGroup->SetBool(kMergeGroupOption, true);
      GetNodeQueries().AttachMergeGroup(FindObject(rootId), group);
      // Replaces the earlier mapping of the old root, so references to it now lead to the group.
      // It has to happen before the remapping loops read the table.
      options.SetMapping(options.oldRootId, group->GetObjectId());
    }
  }

  // Remapping waits until all objects exist, since an object may refer to one whose record came
  // later and had no new id yet. The ids the objects keep themselves go first, then the links in
  // their trees.
  for (std::int32_t i = 0; i < created.GetCount(); ++i) created[i]->RemapObjectIds(&options);
  for (std::int32_t i = 0; i < created.GetCount(); ++i) {
    if (DataContainer* tree = created[i]->GetAttributeTree())
      tree->UpdateLinks(created[i], &options);
  }
  // The store owns these objects, so the array lets go of them without deleting any.
  created.ReleaseStorage();
  orderDirty = true;
  Update();
  return true;
}

// Takes ownership of the object and enters it in the id map, the array and the name index. Its id
// must be final by then. The history entry is a deletion, the step that undoes an addition, and
// needs the ids alone. Loading passes no command and records nothing.
void ClassLibrary::AddObject(BaseClass* object, HistoryCommand* command) {
  if (!object) return;
  byId.Insert(object->GetObjectId(), object);
  if (!objects.Add(object)) ShouldNotHappen();
  IndexName(object);
  orderDirty = true;
  if (command) {
    command->AddData(new (std::nothrow) HistoryData(u"Delete Class", nullptr, nullptr, object->GetObjectId(),
                                                    object->GetClassId(), HistoryData::kDelete));
  }
}

// Takes the object out of every view of the store but does not delete it. RemoveObject and
// ReplaceObject call this before the object dies, so that no list is left with a dangling pointer.
void ClassLibrary::Unregister(BaseClass* object) {
  const std::int32_t id = object->GetObjectId();
  // Another object under the same id keeps its entry.
  if (byId.Find(id) == object) byId.Remove(id);
  Unlink(objects, object);
  byName.Remove(object);
  Unlink(evaluationOrder, object);
  for (auto* list : selectionLists) {
    if (list) Unlink(*list, object);
  }
  orderDirty = true;
}

void ClassLibrary::RemoveObject(BaseClass* object, HistoryCommand* command) {
  if (!object) return;
  Unregister(object);
  // Destroy receives the command only if a record with the object's attribute tree was added to
  // it. Without a command, or when the record could not be allocated, it receives null.
  HistoryCommand* keeper = nullptr;
  if (command) {
    HistoryData* record = new (std::nothrow) HistoryData(u"Create Class", nullptr, object->GetAttributeTree(),
                                                         object->GetObjectId(), object->GetClassId(),
                                                         HistoryData::kCreate);
    if (record) {
      command->AddData(record);
      keeper = command;
    }
  }
  object->DecrementReferenceCount();
  object->Destroy(keeper);
}

// Swaps one object for another; either may be null. The old one is unregistered first, so both may
// carry the same id without the new entry being removed again. The new object goes to the end of
// the array, not to the old position.
BaseClass* ClassLibrary::ReplaceObject(BaseClass* oldObject, BaseClass* newObject, HistoryCommand* command) {
  if (oldObject) {
    Unregister(oldObject);
    DataContainer* oldTree = oldObject->GetAttributeTree();
    if (command) {
      HistoryData* record =
          new (std::nothrow) HistoryData(u"Replace Class", newObject ? newObject->GetAttributeTree() : nullptr,
                                         oldTree, oldObject->GetObjectId(), oldObject->GetClassId(),
                                         HistoryData::kReplace);
      if (record) {
        command->AddData(record);
        // The record holds the tree from here on, so the delete below must not reach it.
        oldTree = nullptr;
      }
    }
    oldObject->DecrementReferenceCount();
    delete oldObject;
    // No record holds the old tree: it goes with its object.
    delete oldTree;
  }
  if (newObject) {
    byId.Insert(newObject->GetObjectId(), newObject);
    if (!objects.Add(newObject)) ShouldNotHappen();
    IndexName(newObject);
    orderDirty = true;
  }
  return newObject;
}

BaseClass* ClassLibrary::GetObject(std::int32_t index) const {
  return index >= 0 && index < objects.GetCount() ? objects[index] : nullptr;
}

BaseClass* ClassLibrary::FindObject(std::int32_t objectId) const {
  return objectId < 0 ? nullptr : byId.Find(objectId);
}

void ClassLibrary::IndexName(BaseClass* object) {
  // An index that misses one object would give wrong answers, so a failed addition drops the whole
  // index and lookups fall back to scanning.
  if (byNameValid && !byName.Add(object)) DropNameIndex();
}

void ClassLibrary::DropNameIndex() {
  byNameValid = false;
  byName.Clear();
}

void ClassLibrary::OnObjectRenamed(BaseClass* object) {
  if (byNameValid && object && !byName.Refresh(object)) DropNameIndex();
}

BaseClass* ClassLibrary::FindObjectByName(String name) const {
  BaseClass* found = nullptr;
  // A true result is final even when the object found is null: no stored object has that name.
  // Only an index that cannot answer leads to the scan, which returns the first match in array
  // order, as the index does.
  if (byNameValid && byName.Find(name, found)) return found;
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    if (objects[i]->GetName() == name) return objects[i];
  }
  return nullptr;
}

// Compares only the bits in the mask: class 0x1000 with mask 0xF000 matches 0x1234 but not 0x2000.
// Without a match the result is an empty array; null means that memory ran out.
ArrayPtr<BaseClass>* ClassLibrary::GetObjectsOfClass(std::int32_t classId, std::int32_t mask) const {
  ArrayPtr<BaseClass>* result = new (std::nothrow) ArrayPtr<BaseClass>;
  if (!result) return nullptr;
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    if ((objects[i]->GetClassId() & mask) == (classId & mask) && !result->Add(objects[i])) {
      // The storage is released before the delete so that the objects, which the store owns, are
      // not deleted with the array.
      result->ReleaseStorage();
      delete result;
      return nullptr;
    }
  }
  return result;
}

// Rebuilds the evaluation order so that an object comes after those it depends on, and returns
// false at once when the order is still clean. Each object counts its unplaced dependencies, and
// placing one lowers the count of its dependants. If C depends on A and B, its count goes from 2
// to 1 to 0 and the order is A, B, C. Objects in a cycle never reach 0 and stay out of the order.
bool ClassLibrary::SortByDependencies() {
  if (!orderDirty) return false;
  // Cleared before the dependencies are collected, so a mark set during the collection survives
  // and leads to another sort.
  orderDirty = false;
  const std::int32_t count = objects.GetCount();
  // An object may add itself to the dependencies of another (a compound to its copies):
  // every list is emptied before any is collected, so that no later clearing drops it.
  for (std::int32_t i = 0; i < count; ++i) objects[i]->ClearDependencies();
  for (std::int32_t i = 0; i < count; ++i) objects[i]->CollectDependencies();
  for (std::int32_t i = 0; i < count; ++i) objects[i]->SetPendingCount(objects[i]->GetDependencies().GetCount());
  evaluationOrder.ReleaseStorage();

  // Each object's dependants in array order: visiting them in that order when the object
  // is placed moves them to the ready queue exactly as a scan of the waiting list would.
  std::unordered_map<const BaseClass*, std::int32_t> index;
  try {
    index.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) index.emplace(objects[i], i);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Array<Array<std::int32_t>*> dependants;
  if (!dependants.Reserve(count > 0 ? count : 1)) return true;
  for (std::int32_t i = 0; i < count; ++i) dependants.Add(nullptr);
  for (std::int32_t i = 0; i < count; ++i) {
    for (auto* node = objects[i]->GetDependencies().GetHead(); node; node = node->next) {
      auto found = index.find(node->item);
      // A dependency that is not in this store has no slot in the table.
      if (found == index.end()) continue;
      Array<std::int32_t>*& list = dependants[found->second];
      if (!list) list = new (std::nothrow) Array<std::int32_t>;
      if (list) list->Add(i);
    }
  }

  Array<std::int32_t> ready;
  ready.Reserve(count > 0 ? count : 1);
  for (std::int32_t i = 0; i < count; ++i) {
    if (objects[i]->GetPendingCount() == 0) ready.Add(i);
  }
  // The queue grows while it is walked, so it is read by index and its count is checked anew each
  // time.
  for (std::int32_t head = 0; head < ready.GetCount(); ++head) {
    const std::int32_t r = ready[head];
    evaluationOrder.Add(objects[r]);
    if (!dependants[r]) continue;
    const Array<std::int32_t>& list = *dependants[r];
    for (std::int32_t k = 0; k < list.GetCount(); ++k) {
      BaseClass* s = objects[list[k]];
      s->SetPendingCount(s->GetPendingCount() - 1);
      if (s->GetPendingCount() == 0) ready.Add(list[k]);
    }
  }
  for (std::int32_t i = 0; i < count; ++i) delete dependants[i];
  return true;
}

// Returns false as soon as an evaluation dirties the order. The list being walked may no longer
// fit the objects then, so Update has to sort again before going on.
bool ClassLibrary::EvaluateInOrder() {
  for (std::int32_t i = 0; i < evaluationOrder.GetCount(); ++i) {
    evaluationOrder[i]->Evaluate(2);
    if (orderDirty) return false;
  }
  return true;
}

// Brings the document up to date: sort, pass each dependency's change flags on, then evaluate
// until a pass completes with a clean order.
bool ClassLibrary::Update() {
  bool sorted = SortByDependencies();
  for (std::int32_t i = 0; i < evaluationOrder.GetCount(); ++i) {
    BaseClass* object = evaluationOrder[i];
    for (auto* node = object->GetDependencies().GetHead(); node; node = node->next) {
      object->OnDependencyChanged(node->item->GetChangeFlags());
    }
  }
  // Taken once from the count at the start, so objects added during evaluation do not extend it.
  // With 3 objects the limit is 11, which allows passes 0 to 11, twelve in all.
  const std::int64_t restartLimit = objects.GetCount() + kExtraRestarts;
  for (std::int64_t pass = 0;; ++pass) {
    // The call stands on the left of the operator so that it runs in each pass, even when an
    // earlier one has already sorted.
    sorted = SortByDependencies() || sorted;
    if (EvaluateInOrder()) break;
    if (pass >= restartLimit) {
      DebugOutput(u"Evaluation keeps changing the evaluation order; the update stops here\n", false);
      break;
    }
  }
  // Private copies run on worker threads while the user interface walks its own state.
  if (document && document->IsPrivate()) return true;
  if (document && sorted && Services().KeepsSelectionCenter()) {
    if (Document* current = Services().GetCurrentDocument()) current->UpdateSelectionCenter(true);
  }
  SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
  return true;
}

// Returns null for an index outside 0 to 15 and for a list that could not be allocated, so the
// callers need one check for both.
ArrayPtr<BaseClass>* ClassLibrary::GetList(std::int32_t list) const {
  return list >= 0 && list < kSelectionListCount ? selectionLists[list] : nullptr;
}

// Must run before the list changes, since it stores the present contents. It keeps ids instead of
// pointers, so a record does not dangle when a selected object is deleted.
void ClassLibrary::RecordSelectionChange(std::int32_t list, HistoryCommand* command) {
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!command || !selection) return;
  HistoryData* record =
      new (std::nothrow) HistoryData(u"Selection change", nullptr, nullptr, 0, -1, HistoryData::kSelection);
  if (!record) return;
  record->listIndex = list;
  for (std::int32_t i = 0; i < selection->GetCount(); ++i) record->ids.Add((*selection)[i]->GetObjectId());
  command->AddData(record);
}

void ClassLibrary::RestoreSelection(std::int32_t list, const Array<int>& ids) {
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!selection) return;
  selection->ReleaseStorage();
  for (std::int32_t i = 0; i < ids.GetCount(); ++i) {
    if (BaseClass* object = FindObject(ids[i])) selection->Add(object);
  }
}

void ClassLibrary::SelectAll(std::int32_t list, HistoryCommand* command) {
  SelectionFamily family;
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!selection || !GetFamily(list, family)) return;
  // Recorded after the checks and before the list is emptied, so a call that changes nothing
  // leaves no record.
  RecordSelectionChange(list, command);
  selection->ReleaseStorage();
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    if (objects[i]->IsClassId(family.classId, family.mask)) selection->Add(objects[i]);
  }
}

void ClassLibrary::DeselectAll(std::int32_t list, HistoryCommand* command) {
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!selection) return;
  RecordSelectionChange(list, command);
  selection->ReleaseStorage();
}

// Toggles each object of the list's family: with A, B and C in the store and B selected, A and C
// end up selected. Entries of other families stay in the list.
void ClassLibrary::InvertSelection(std::int32_t list, HistoryCommand* command) {
  SelectionFamily family;
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!selection || !GetFamily(list, family)) return;
  RecordSelectionChange(list, command);
  for (std::int32_t i = 0; i < objects.GetCount(); ++i) {
    BaseClass* object = objects[i];
    if (!object->IsClassId(family.classId, family.mask)) continue;
    if (!Unlink(*selection, object)) selection->Add(object);
  }
}

void ClassLibrary::AddToSelection(std::int32_t list, BaseClass* object, HistoryCommand* command) {
  ArrayPtr<BaseClass>* selection = GetList(list);
  // An object already in the list returns before anything is recorded, which keeps the list free
  // of duplicates and the history free of empty steps.
  if (!selection || !object || Contains(*selection, object)) return;
  RecordSelectionChange(list, command);
  selection->Add(object);
}

// With a null object this just empties the list, because AddToSelection ignores null.
void ClassLibrary::SelectOnly(std::int32_t list, BaseClass* object, HistoryCommand* command) {
  ArrayPtr<BaseClass>* selection = GetList(list);
  if (!selection) return;
  RecordSelectionChange(list, command);
  selection->ReleaseStorage();
  AddToSelection(list, object, command);
}

void ClassLibrary::RemoveFromSelection(std::int32_t list, BaseClass* object) {
  if (ArrayPtr<BaseClass>* selection = GetList(list)) Unlink(*selection, object);
}

bool ClassLibrary::IsSelected(std::int32_t list, BaseClass* object) const {
  const ArrayPtr<BaseClass>* selection = GetList(list);
  return selection && object && Contains(*selection, object);
}

// Returns null for a bad list or position, so callers may probe without checking the count first.
BaseClass* ClassLibrary::GetSelected(std::int32_t list, std::int32_t i) const {
  const ArrayPtr<BaseClass>* selection = GetList(list);
  return selection && i >= 0 && i < selection->GetCount() ? (*selection)[i] : nullptr;
}

std::int32_t ClassLibrary::GetSelectedCount(std::int32_t list) const {
  const ArrayPtr<BaseClass>* selection = GetList(list);
  return selection ? selection->GetCount() : 0;
}

}  // namespace QEL
