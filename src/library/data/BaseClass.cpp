/*
 * Implements the common behaviour of document objects on top of their attribute tree. Name, object
 * id and state flags are read from and written to that tree, and most methods do nothing or return
 * a neutral value while there is none. SetDocument must link the object before Init can fill a new
 * tree. Changes are passed on to the document's class library, which is told of renames, order
 * changes and updates. Dependencies are kept as two parallel lists, objects and flags, which
 * DependsOn walks in step.
 */
#include "library/data/BaseClass.h"

#include <new>

#include "library/core/Array.h"
#include "library/core/Messages.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"

namespace QEL {

namespace {

// The objects a dependency walk has reached: open addressing over pointers, so that a walk
// over a large graph stays linear.
class VisitedSet {
 public:
  // Copying is disabled because the set owns its slot array; two copies would delete it twice.
  VisitedSet(const VisitedSet&) = delete;
  VisitedSet& operator=(const VisitedSet&) = delete;
  VisitedSet() = default;
  ~VisitedSet() { delete[] slots; }

  // True when the object was not in the set yet; false also when the set cannot grow.
  bool Add(const BaseClass* object) {
    // Growing before the table is more than half full keeps an empty slot available, which is what
    // ends the probe loop below. With 64 slots the 32nd object still fits (32 * 2 = 64), while the
    // next call gives 66 and doubles the table. The first call grows from 0 to 64.
    if ((count + 1) * 2 > capacity && !Grow()) return false;
    // The mask replaces a modulo and works only because the capacity is a power of two: 64,
    // doubled on each growth. A null slot means empty, so objects passed in must not be null.
    std::uint64_t index = Hash(object) & (capacity - 1);
    while (slots[index]) {
      if (slots[index] == object) return false;
      index = (index + 1) & (capacity - 1);
    }
    slots[index] = object;
    ++count;
    return true;
  }

 private:
  static std::uint64_t Hash(const BaseClass* object) {
    // The low four address bits are dropped because alignment tends to make them equal. The shift
    // after the multiplication brings better mixed, higher bits down to where the mask picks them.
    return (reinterpret_cast<std::uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ull >> 17;
  }

  bool Grow() {
    const std::int64_t grown = capacity ? capacity * 2 : 64;
    const BaseClass** fresh = new (std::nothrow) const BaseClass*[grown]();
    if (!fresh) return false;
    const BaseClass** old = slots;
    const std::int64_t oldCapacity = capacity;
    slots = fresh;
    capacity = grown;
    count = 0;
    for (std::int64_t i = 0; i < oldCapacity; ++i) {
      // Slots depend on the capacity, so every entry is placed anew. Add cannot call Grow again
      // here: at most half the old capacity is re-added, a quarter of the new one.
      if (old[i]) Add(old[i]);
    }
    delete[] old;
    return true;
  }

  const BaseClass** slots = nullptr;
  std::int64_t capacity = 0;
  std::int64_t count = 0;
};

ClassLibrary* LibraryOf(Document* document) { return document ? document->GetClassLibrary() : nullptr; }

}  // namespace

BaseClass::BaseClass() { referenceCount = 1; }

// The attribute tree is not freed here. Destroy decides that, because a history record may still
// use it.
BaseClass::~BaseClass() { ClearDependencies(); }

String BaseClass::GetClassName() const { return u"BaseClass"; }

// Only the pointers are replaced; a tree held before is not deleted.
void BaseClass::SetDocument(Document* owningDocument, DataContainer* tree) {
  document = owningDocument;
  attributes = tree;
}

// Needs a document with a class library and a registered class id. All checks and the allocation
// come before the old tree is deleted, so on failure the object keeps its attributes, though an
// object id may already have been taken.
bool BaseClass::Init() {
  if (!document) return false;
  ClassInfo* info = FindClassInfo(GetClassId());
  ClassLibrary* library = LibraryOf(document);
  if (!info || !library) return false;
  const std::int32_t objectId = library->TakeNextObjectId();
  String name = info->MakeUniqueName(document);
  auto* tree = new (std::nothrow) DataContainer(String(), -1);
  if (!tree) return false;
  delete attributes;
  attributes = tree;
  attributes->SetString(kNameId, name);
  attributes->SetInt32(kObjectIdId, objectId);
  attributes->SetBool(kSelectedId, false);
  attributes->SetBool(kState96Id, true);
  attributes->SetBool(kState112Id, false);
  return true;
}

// Clones the tree and creates an object of the same class around it. With rename, the copy gets a
// fresh object id and a name such as "Cube Copy" for "Cube"; without it, both stay those of the
// source. With a null target the copy is still returned but joins no library.
BaseClass* BaseClass::Duplicate(Document* target, HistoryCommand* command, bool rename) {
  if (!attributes) return nullptr;
  DataContainer* tree = attributes->Clone();
  if (!tree) return nullptr;
  BaseClass* copy = CreateObjectOfClass(target, tree, GetClassId());
  if (!copy) {
    // A failed creation leaves the clone with this method, so it has to be freed here.
    delete tree;
    return nullptr;
  }
  // Runs before the new id and name are written and before the copy is added to the target's
  // library, so an override still sees the source's values in the tree.
  copy->OnDuplicated();
  if (rename) {
    if (ClassLibrary* library = LibraryOf(document)) tree->SetInt32(kObjectIdId, library->TakeNextObjectId());
    copy->SetName(GetName() + String(u" Copy"));
  }
  if (ClassLibrary* library = LibraryOf(target)) library->AddObject(copy, command);
  return copy;
}

void BaseClass::Destroy(HistoryCommand* command) {
  if (!command) {
    delete attributes;
    attributes = nullptr;
  }
  // The object is gone after this call, so the caller must drop its pointer.
  delete this;
}

void BaseClass::OnAttributesRestored(std::int32_t) {}
void BaseClass::OnPresetApplied() {}

void BaseClass::CollectDependencies() {
  if (attributes) attributes->UpdateLinks(this, nullptr);
}

void BaseClass::OnDependencyChanged(std::int32_t) {}

// Walks the graph depth first with its own stack, so long dependency chains do not use up the call
// stack. For A to B with flag 0 and B to C with flag 1, A depends on B but not on C, because the
// second edge is skipped.
bool BaseClass::DependsOn(const BaseClass* object) const {
  if (object == this) return true;
  if (!object) return false;
  VisitedSet visited;
  visited.Add(this);
  Array<const BaseClass*> pending;
  if (!pending.Add(this)) return false;
  while (pending.GetCount() > 0) {
    const BaseClass* current = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    const List<int>::Node* flag = current->dependencyFlags.GetHead();
    for (const ListPtr<BaseClass>::Node* node = current->dependencies.GetHead(); node; node = node->next) {
      // The flag belongs to the dependency at the same position, so it must advance even when the
      // edge is skipped. A dependency without a flag entry counts as flag 0.
      const bool counts = !flag || flag->value == 0;
      if (flag) flag = flag->next;
      if (!counts) continue;
      if (node->item == object) return true;
      if (visited.Add(node->item) && !pending.Add(node->item)) return false;
    }
  }
  return false;
}

bool BaseClass::HasKeyAt(std::int32_t frame) const { return attributes && attributes->HasKeyAt(frame); }

bool BaseClass::IsAnimated() { return attributes && attributes->IsAnimated(); }

// Asks the tree and not the virtual IsAnimated, so overriding that method does not change when
// evaluation happens. OnTimeChanged runs after the values are evaluated, and not at all for an
// object without animation.
void BaseClass::SetTime(double time) {
  if (!attributes || !attributes->IsAnimated()) return;
  attributes->Evaluate(time);
  OnTimeChanged();
}

void BaseClass::OnTimeChanged() {}
void BaseClass::OnLoaded() {}
void BaseClass::OnDocumentLoaded(std::int32_t) {}

void BaseClass::InvalidateAttribute(std::int32_t) { UpdateDocument(); }

void BaseClass::OnDuplicated() {}
void BaseClass::RemapObjectIds(const MergeOptions*) {}
void BaseClass::Evaluate(std::int32_t) {}

// Marks the order dirty and sorts at once, so the new order does not wait for the next update.
void BaseClass::InvalidateOrder() {
  ClassLibrary* library = LibraryOf(document);
  if (!library) return;
  library->SetOrderDirty();
  library->SortByDependencies();
}

void BaseClass::UpdateDocument() {
  if (ClassLibrary* library = LibraryOf(document)) library->Update();
}

void BaseClass::CacheValues() {}
void BaseClass::PrepareData() {}
void BaseClass::ReleaseValues() {}

// True when at least one bit of the mask is set, not all of them: flags 0x4 match mask 0x6. A new
// object starts with the low 16 bits set, so it reports changes until ClearChangeFlags is called.
bool BaseClass::HasChangeFlags(std::int32_t mask) const { return (changeFlags & mask) != 0; }
void BaseClass::SetChangeFlags(std::int32_t mask) { changeFlags |= mask; }
std::int32_t BaseClass::GetChangeFlags() const { return changeFlags; }
void BaseClass::ClearChangeFlags() { changeFlags = 0; }
std::int32_t BaseClass::GetIconId() const { return -1; }

void BaseClass::SetSelectedState(bool selected) {
  if (attributes) attributes->SetBool(kSelectedId, selected);
}

bool BaseClass::GetSelectedState() const { return attributes && attributes->GetBool(kSelectedId); }

// Marks the object and its attributes, whereas SetSelectedState touches the object's own flag
// only.
void BaseClass::Select() {
  SetSelectedState(true);
  if (attributes) attributes->SelectAll();
}

void BaseClass::Deselect() {
  SetSelectedState(false);
  if (attributes) attributes->DeselectAll();
}

void BaseClass::SetState96(bool value) {
  if (attributes) attributes->SetBool(kState96Id, value);
}

bool BaseClass::GetState96() const { return attributes && attributes->GetBool(kState96Id); }

void BaseClass::SetState96Off() {
  SetState96(false);
  if (attributes) attributes->ClearState96Flags();
}

void BaseClass::SetState96On() {
  SetState96(true);
  if (attributes) attributes->SetState96Flags();
}

void BaseClass::SetState112(bool value) {
  if (attributes) attributes->SetBool(kState112Id, value);
}

bool BaseClass::GetState112() const { return attributes && attributes->GetBool(kState112Id); }

// Sets only the object's own flag. Switching off also clears the flags of the attributes, so the
// two are not mirror images.
void BaseClass::SetState112On() { SetState112(true); }

void BaseClass::SetState112Off() {
  SetState112(false);
  if (attributes) attributes->ClearState112Flags();
}

// Saves a clone of the whole tree whichever attribute id is given, so it has to be called before
// the edit that undo should take back. The history is that of the current document, not of the
// document stored in this object. An empty label falls back to the object's name, giving for
// example "Cube Change".
void BaseClass::RecordAttributesChange(std::int32_t, String label) {
  Document* current = Services().GetCurrentDocument();
  ManagerHistory* history = current ? current->GetHistory() : nullptr;
  if (!history || !attributes) return;
  String text = (label.IsEmpty() ? GetName() : label) + String(u" Change");
  auto* command = new (std::nothrow) HistoryCommand(text);
  if (!command) return;
  DataContainer* saved = attributes->Clone();
  auto* record = saved ? new (std::nothrow) HistoryData(u"Attributes Changed", attributes, saved, GetObjectId(),
                                                        GetClassId(), HistoryData::kSnapshot)
                       : nullptr;
  // Reached when either the clone or the record could not be allocated. Nothing has been handed to
  // the history yet, so both pieces are freed here.
  if (!record) {
    delete saved;
    delete command;
    return;
  }
  command->AddData(record);
  history->PushUndo(command);
}

void BaseClass::OnAttributesChanged(std::int32_t attributeId) {
  InvalidateAttribute(attributeId);
  // The base InvalidateAttribute already updates the document; this call keeps the update in place
  // for overrides that do not. The messages follow, so they are sent only after the update.
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void BaseClass::OnControlValueWritten(std::int32_t attributeId) {
  // Only the name row renames; every other row, a slider's drag step among them, leaves the
  // name index alone.
  if (attributeId != kNameId) return;
  if (ClassLibrary* library = LibraryOf(document)) library->OnObjectRenamed(this);
}

// The name is written first so that the library finds the new one when it is told of the rename.
void BaseClass::SetName(String name) {
  if (attributes) attributes->SetString(kNameId, name);
  if (ClassLibrary* library = LibraryOf(document)) library->OnObjectRenamed(this);
}

// The name lives in the tree, so swapping trees can change it and the library is told as for a
// rename. The previous tree is not deleted; its owner must see to it.
void BaseClass::SetAttributeTree(DataContainer* tree) {
  attributes = tree;
  if (ClassLibrary* library = LibraryOf(document)) library->OnObjectRenamed(this);
}

String BaseClass::GetName() const { return attributes ? attributes->GetString(kNameId) : String(); }

std::int32_t BaseClass::GetObjectId() const { return attributes ? attributes->GetInt32(kObjectIdId) : 0; }

void BaseClass::AddDependency(BaseClass* object, std::uint8_t flag) {
  if (!object) return;
  for (const ListPtr<BaseClass>::Node* node = dependencies.GetHead(); node; node = node->next) {
    // The first entry wins: adding the same object again with another flag leaves the stored flag
    // as it was.
    if (node->item == object) return;
  }
  dependencies.Add(object);
  // Both lists grow together, since DependsOn matches a flag to its object by position alone.
  dependencyFlags.Add(flag);
}

void BaseClass::ClearDependencies() {
  // The list only borrows its objects: unlink them, never delete.
  while (dependencies.GetHead()) dependencies.Remove(dependencies.GetHead()->item);
  // Has to be emptied along with the objects, or old flags would be matched to dependencies added
  // later.
  dependencyFlags.Clear();
}

DataContainer* BaseClass::GetAttributeGroup(std::int32_t key) const {
  return attributes ? attributes->GetContainer(key) : nullptr;
}

DataContainer* BaseClass::GetAttributes() const { return GetAttributeGroup(0x100); }
DataContainer* BaseClass::GetLevel2Attributes() const { return GetAttributeGroup(0x200); }
DataContainer* BaseClass::GetLevel3Attributes() const { return GetAttributeGroup(0x300); }
DataContainer* BaseClass::GetLevel4Attributes() const { return GetAttributeGroup(0x400); }

}  // namespace QEL
