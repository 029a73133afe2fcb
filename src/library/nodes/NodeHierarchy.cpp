// Relations between nodes: the parent id and the id lists of children, generated nodes
// and tags, their undoable edits, deletion, duplication, the merge remap and the
// selection queries that walk the tree.
#include <initializer_list>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/MergeOptions.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeWalk.h"

namespace QEL {

namespace {

// A null document gives a null library, so callers test one pointer only. The const_cast lets
// const queries such as NodeOfId reach the store.
ClassLibrary* LibraryOf(const Document* document) {
  return document ? const_cast<Document*>(document)->GetClassLibrary() : nullptr;
}

// Hands out the node's live list, not a copy: removals and moves made through it change the node
// at once. Null stands for a missing node, a missing group or a missing list alike.
ArrayPtr<Data>* ListOf(const Node* node, std::int32_t listId) {
  const DataContainer* group = node ? node->GetNodeGroup() : nullptr;
  return group ? group->GetArray(listId) : nullptr;
}

// Appends the id, making the list when it is missing.
void AppendId(Node* node, std::int32_t listId, std::int32_t objectId) {
  DataContainer* group = node ? node->GetNodeGroup() : nullptr;
  if (!group) return;
  const std::int32_t count = group->GetArrayCount(listId);
  // Asking for the item one past the end is what makes the append: with two ids present the count
  // is 2, and slot 2 is created and then filled.
  if (Data* item = group->GetOrAddArrayItem(listId, count)) item->SetInt32(objectId);
}

void RemoveItem(Node* node, std::int32_t listId, std::int32_t index) {
  if (ArrayPtr<Data>* items = ListOf(node, listId)) RemoveDataArrayItem(*items, index);
}

void SetParentId(Node* node, std::int32_t parentId) {
  if (DataContainer* group = node ? node->GetNodeGroup() : nullptr) group->SetInt32(Node::kParentId, parentId);
}

// A link has two halves, the parent id in the item and the item's id in the owner's list, and
// OwnsListItem holds only when they agree. With a null owner the item gets parent -1 and is listed
// nowhere. A former owner's list is not touched here, so an item that moves has to be detached
// from it separately.
void AddToList(Node* owner, Node* item, std::int32_t listId, HistoryCommand* command) {
  if (!item) return;
  if (command) {
    // Both snapshots come before the ids change, because they have to hold the state that undo
    // returns to. That is also why the label names the reverse of the edit.
    Node::RecordSnapshot(command, owner, String(u"Remove Child Node - ") + item->GetName());
    Node::RecordSnapshot(command, item, String(u"Child Parent Change - ") + item->GetName());
  }
  SetParentId(item, owner ? owner->GetObjectId() : -1);
  AppendId(owner, listId, item->GetObjectId());
}

// Duplicates every item of the list and gives the copy a list of the duplicates, each
// pointing at the copy; ids without object are not carried over.
void DuplicateList(Node* source, Node* copy, std::int32_t listId, Document* target, HistoryCommand* command,
                   bool rename) {
  // The copy's list is replaced by an empty one before anything is appended, so that it ends up
  // naming only duplicates and none of the source's nodes. If the new list cannot be set, nothing
  // is duplicated.
  DataContainer* copyGroup = copy->GetNodeGroup();
  if (!copyGroup || !Node::SetEmptyList(copyGroup, listId)) return;
  const std::int32_t count = source->GetNodeGroup() ? source->GetNodeGroup()->GetArrayCount(listId) : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Items are resolved through the source's own document; target may be a different one, in
    // which the same id can belong to another object.
    Node* original = listId == Node::kChildrenId    ? source->GetChild(i)
                     : listId == Node::kTagsId      ? source->GetTag(i)
                                                    : source->GetGenerated(i);
    if (!original) continue;
    // This recurses, since Node::Duplicate calls back here for the item's own lists. It returns
    // null for a node that the running walk has already copied, and such an item is left out.
    Node* duplicate = Node::FromObject(original->Duplicate(target, command, rename));
    if (!duplicate) continue;
    SetParentId(duplicate, copy->GetObjectId());
    AppendId(copy, listId, duplicate->GetObjectId());
  }
}

// Translates the ids of one list; items that were not merged leave it.
void RemapList(Node* node, std::int32_t listId, const MergeOptions& options) {
  ArrayPtr<Data>* items = ListOf(node, listId);
  if (!items) return;
  // The index moves on only when an item is kept, because a removal pulls the next one into the
  // same slot. With ids 5, 6, 7 and 6 not merged, slot 1 is removed, 7 slides into it and is
  // examined next.
  for (std::int32_t i = 0; i < items->GetCount();) {
    Data* item = (*items)[i];
    const std::int32_t oldId = Node::ListItemId(item);
    const std::int32_t newId = oldId == -1 ? -1 : options.MapId(oldId);
    if (newId == -1) {
      RemoveDataArrayItem(*items, i);
      continue;
    }
    item->SetInt32(newId);
    ++i;
  }
}

// Duplicating the prototype for the last copy would clone the largest tree of the regeneration
// only for the prototype to be discarded right after: its own tree goes to that copy instead.
// Only a prototype outside the store with empty lists qualifies, since its duplicate is then
// that very tree under the next object id and the copy's name.
Node* TakeOverPrototype(Node& prototype, Document* document, ClassLibrary* library) {
  DataContainer* tree = prototype.GetAttributeTree();
  DataContainer* group = prototype.GetNodeGroup();
  if (!library || !tree || !group || library->FindObject(prototype.GetObjectId()) == &prototype) return nullptr;
  for (std::int32_t listId : {Node::kChildrenId, Node::kGeneratedNodesId, Node::kTagsId}) {
    if (group->GetArrayCount(listId) > 0) return nullptr;
  }
  // Read while the prototype still has its attribute tree, which holds the name.
  const String name = prototype.GetName() + String(u" Copy");
  BaseClass* object = CreateObjectOfClass(document, tree, prototype.GetClassId());
  Node* copy = Node::FromObject(object);
  if (!copy) {
    // The prototype still owns the tree at this point, and the caller goes on to duplicate it. The
    // failed object must let go of the tree before it is deleted, or the tree would go with it.
    if (object) object->SetAttributeTree(nullptr);
    delete object;
    return nullptr;
  }
  // From here the tree belongs to the copy alone; the prototype is discarded later and must not
  // take it along. The group pointer fetched earlier stays usable, as it points into that same
  // tree.
  prototype.SetAttributeTree(nullptr);
  copy->OnDuplicated();
  // The tree still carries the prototype's id. The copy needs a fresh one before it enters the
  // store, where objects are found by id.
  tree->SetInt32(Node::kObjectIdId, library->TakeNextObjectId());
  copy->SetName(name);
  library->AddObject(copy, nullptr);
  for (std::int32_t listId : {Node::kChildrenId, Node::kGeneratedNodesId, Node::kTagsId}) Node::SetEmptyList(group, listId);
  return copy;
}

}  // namespace

// Reads a list entry defensively: a null entry or one of another kind gives -1, the value used
// throughout for "no object".
std::int32_t Node::ListItemId(const Data* item) {
  return item && item->GetKind() == DataKindInt32 ? item->GetInt32() : -1;
}

// Replaces the whole list rather than clearing it in place, so pointers to the previous list must
// not be used afterwards. False means that the list could not be allocated or set.
bool Node::SetEmptyList(DataContainer* group, std::int32_t listId) {
  auto* items = new (std::nothrow) ArrayPtr<Data>;
  return items && group->SetArray(listId, items);
}

// Relations are kept as ids and looked up on each call, so an object that has left the store shows
// up as null instead of a dangling pointer. Negative ids never reach the store.
Node* Node::NodeOfId(const Document* document, std::int32_t objectId) {
  ClassLibrary* library = LibraryOf(document);
  return library && objectId >= 0 ? FromObject(library->FindObject(objectId)) : nullptr;
}

// Being listed is not enough to be owned; the item must also point back. If node 12 lists node 40
// but 40 names 7 as its parent, 12 does not own it, and the deletion loops that ask here leave it
// alone.
bool Node::OwnsListItem(const Node* item) const { return item && item->GetParentId() == GetObjectId(); }

Node* Node::ListItem(std::int32_t listId, std::int32_t index) const {
  const DataContainer* group = GetNodeGroup();
  if (!group || index < 0 || index >= group->GetArrayCount(listId)) return nullptr;
  return NodeOfId(GetDocument(), Node::ListItemId(group->GetArrayItem(listId, index)));
}

std::int32_t Node::ListIndexOf(std::int32_t listId, const Node* node) const {
  // A stale entry resolves to null, so without this test a null argument would match the first
  // such entry and return its index. For a node listed twice the lower index is returned.
  if (!node) return -1;
  const DataContainer* group = GetNodeGroup();
  const std::int32_t count = group ? group->GetArrayCount(listId) : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (ListItem(listId, i) == node) return i;
  }
  return -1;
}

Node* Node::FindListItemById(std::int32_t listId, std::int32_t objectId) const {
  const DataContainer* group = GetNodeGroup();
  // Unreadable entries read as -1, so a negative id would match them if it were let through.
  if (!group || objectId < 0) return nullptr;
  const std::int32_t count = group->GetArrayCount(listId);
  for (std::int32_t i = 0; i < count; ++i) {
    // The raw ids are compared and only the match is looked up. The result can still be null when
    // the id is listed but its object is gone.
    if (Node::ListItemId(group->GetArrayItem(listId, i)) == objectId) return NodeOfId(GetDocument(), objectId);
  }
  return nullptr;
}

std::int32_t Node::GetParentId() const {
  const DataContainer* group = GetNodeGroup();
  const Data* value = group ? group->Find(kParentId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : -1;
}

Node* Node::GetParent() const { return NodeOfId(GetDocument(), GetParentId()); }

// Counts entries, stale ids included, so GetChild can return null for an index below this count
// and loops have to test each result.
std::int32_t Node::GetChildCount() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetArrayCount(kChildrenId) : 0;
}

Node* Node::GetChild(std::int32_t index) const { return ListItem(kChildrenId, index); }
std::int32_t Node::GetChildIndex(const Node* node) const { return ListIndexOf(kChildrenId, node); }
Node* Node::FindChildById(std::int32_t objectId) const { return FindListItemById(kChildrenId, objectId); }

std::int32_t Node::GetTagCount() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetArrayCount(kTagsId) : 0;
}

Node* Node::GetTag(std::int32_t index) const { return ListItem(kTagsId, index); }
std::int32_t Node::GetTagIndex(const Node* node) const { return ListIndexOf(kTagsId, node); }
Node* Node::FindTagById(std::int32_t objectId) const { return FindListItemById(kTagsId, objectId); }

std::int32_t Node::GetGeneratedCount() const {
  const DataContainer* group = GetNodeGroup();
  return group ? group->GetArrayCount(kGeneratedNodesId) : 0;
}

Node* Node::GetGenerated(std::int32_t index) const { return ListItem(kGeneratedNodesId, index); }

// A null command means an edit without undo, so callers pass theirs on untested. The cast moves
// the label into the snapshot.
void Node::RecordSnapshot(HistoryCommand* command, Node* node, String label) {
  if (command) command->AddSnapshot(node, static_cast<String&&>(label));
}

void Node::AddChild(Node* parent, Node* child, HistoryCommand* command) {
  AddToList(parent, child, kChildrenId, command);
}

void Node::AddTag(Node* owner, Node* tag, HistoryCommand* command) { AddToList(owner, tag, kTagsId, command); }

// Works from the bottom up: the child's own subtree goes first, then the id leaves this list, and
// the child leaves the store last, since its lists and name are still read before that.
void Node::DeleteChild(std::int32_t index, HistoryCommand* command) {
  Node* child = GetChild(index);
  // Whoever reaches a node first deletes its subtree; a node reached again, through a
  // loop or a second listing, is already on its way.
  const NodeWalk walk(kWalkDelete);
  // The result is ignored on purpose: an enclosing DeleteChildren may have marked this node
  // already. What counts is that it is marked, so a loop in the tree cannot come back and delete
  // it from below.
  walk.Enter(*this);
  if (!child || !walk.Enter(*child)) return;
  child->DeleteChildren(command);
  RecordSnapshot(command, this, String(u"Insert Child Node - ") + child->GetName());
  RemoveItem(this, kChildrenId, index);
  if (ClassLibrary* library = LibraryOf(GetDocument())) library->RemoveObject(child, command);
}

void Node::DeleteChildren(HistoryCommand* command) {
  const NodeWalk walk(kWalkDelete);
  walk.Enter(*this);
  // Ids whose object is gone, children that cannot go and nodes that name another parent
  // (a damaged list must not take the rest of the scene with it) are passed over.
  for (std::int32_t i = 0; i < GetChildCount();) {
    const std::int32_t count = GetChildCount();
    if (OwnsListItem(GetChild(i))) DeleteChild(i, command);
    // The count tells whether the deletion happened. For A, a stale id and C, deleting A leaves
    // the index at 0, the stale id then moves it to 1, where C is deleted; the stale id alone
    // remains.
    if (GetChildCount() == count) ++i;
  }
}

// Follows the steps of DeleteChild on the tag list. A tag entry that names this very node is
// already marked, so it is refused and stays listed; CollapseTags allows for that.
void Node::DeleteTag(std::int32_t index, HistoryCommand* command) {
  Node* tag = GetTag(index);
  const NodeWalk walk(kWalkDelete);
  walk.Enter(*this);
  if (!tag || !walk.Enter(*tag)) return;
  tag->DeleteChildren(command);
  RecordSnapshot(command, this, String(u"Insert Tag Node - ") + tag->GetName());
  RemoveItem(this, kTagsId, index);
  if (ClassLibrary* library = LibraryOf(GetDocument())) library->RemoveObject(tag, command);
}

// Only the list entry goes. The child stays in the store and keeps its old parent id until
// something such as AddChild writes a new one.
void Node::DetachChild(std::int32_t index, HistoryCommand* command) {
  RecordSnapshot(command, this, u"Attach Child Node");
  RemoveItem(this, kChildrenId, index);
}

void Node::DetachChildNode(Node* node, HistoryCommand* command) { DetachChild(GetChildIndex(node), command); }

void Node::MoveChild(Node* node, std::int32_t newIndex, HistoryCommand* command) {
  RecordSnapshot(command, this, u"Move Child Node");
  ArrayPtr<Data>* items = ListOf(this, kChildrenId);
  const std::int32_t from = GetChildIndex(node);
  if (!items || from < 0 || newIndex < 0 || newIndex >= items->GetCount()) return;
  Data* moving = (*items)[from];
  const std::int32_t step = newIndex > from ? 1 : -1;
  // The items between the two places each shift one slot towards the gap, and the moved one fills
  // the last slot. Moving A from 0 to 2 in A, B, C, D gives B, C, A, D, so newIndex is the final
  // position. Only pointers change places; no item is created or freed.
  for (std::int32_t i = from; i != newIndex; i += step) (*items)[i] = (*items)[i + step];
  (*items)[newIndex] = moving;
}

// The order of tags has an effect: CollapseTags applies them from index 0 upwards, so a move
// changes which one acts first. Moving C from 2 to 0 in A, B, C gives C, A, B.
void Node::MoveTag(Node* tag, std::int32_t newIndex, HistoryCommand* command) {
  RecordSnapshot(command, this, u"Move Tag");
  ArrayPtr<Data>* items = ListOf(this, kTagsId);
  const std::int32_t from = GetTagIndex(tag);
  if (!items || from < 0 || newIndex < 0 || newIndex >= items->GetCount()) return;
  Data* moving = (*items)[from];
  const std::int32_t step = newIndex > from ? 1 : -1;
  for (std::int32_t i = from; i != newIndex; i += step) (*items)[i] = (*items)[i + step];
  (*items)[newIndex] = moving;
}

void Node::Destroy(HistoryCommand* command) {
  ClassLibrary* library = LibraryOf(GetDocument());
  // A closing store deletes every object itself.
  if (library && !library->IsClosing()) {
    const NodeWalk walk(kWalkDelete);
    // When a running walk has already reached this node, whoever marked it deletes its children,
    // and they are not started on a second time.
    if (walk.Enter(*this)) DeleteChildren(command);
    // The tag list stays as it is: a command's re-creation record of this node holds it,
    // and undo brings the tags back before the node.
    for (std::int32_t i = 0; i < GetTagCount(); ++i) {
      Node* tag = GetTag(i);
      if (!OwnsListItem(tag) || !walk.Enter(*tag)) continue;
      tag->DeleteChildren(command);
      library->RemoveObject(tag, command);
    }
    // Generated nodes go without the command, so undo does not bring them back as it does children
    // and tags.
    ClearGenerated();
  }
  // Comes last because the steps above still need this node's lists and its document.
  BaseClass::Destroy(command);
}

// The base class copies the object itself, and DuplicateList then rebuilds the three lists with
// duplicates that name the new object as parent. Null means that the copy failed or that this walk
// has been here before; DuplicateList skips both.
BaseClass* Node::Duplicate(Document* target, HistoryCommand* command, bool rename) {
  // Each node is copied once, however often the lists name it.
  const NodeWalk walk(kWalkDuplicate);
  if (!walk.Enter(*this)) return nullptr;
  Node* copy = FromObject(BaseClass::Duplicate(target, command, rename));
  if (!copy) return nullptr;
  DuplicateList(this, copy, kChildrenId, target, command, rename);
  DuplicateList(this, copy, kGeneratedNodesId, target, command, rename);
  DuplicateList(this, copy, kTagsId, target, command, rename);
  return copy;
}

void Node::RemapObjectIds(const MergeOptions* options) {
  DataContainer* group = GetNodeGroup();
  if (!options || !group) return;
  const Data* value = group->Find(kParentId);
  // A missing or non-integer parent id counts as 0 here, not -1, so it goes through MapId and is
  // not taken for a node without a parent.
  const std::int32_t oldParent = value && value->GetKind() == DataKindInt32 ? value->GetInt32() : 0;
  const std::int32_t newParent = oldParent == -1 ? -1 : options->MapId(oldParent);
  group->SetInt32(kParentId, newParent);
  // Nodes of a file without a root would hang nowhere in the scene: they join this root.
  const bool hasRoot = options->oldRootId >= 0;
  if (hasRoot ? oldParent == options->oldRootId : oldParent == -1) {
    Document* document = GetDocument();
    // If the file's root had id 5, a node with parent 5 joins whatever 5 now maps to; if the file
    // had no root, a node with parent -1 joins the document's root. Nodes below other parents need
    // no such step, since those parents' own lists are translated by RemapList.
    Node* parent = hasRoot ? NodeOfId(document, newParent) : FromObject(document ? document->GetRootNode() : nullptr);
    // A root must not become its own child. AddChild is needed because the root's list does not
    // gain this node by the id translation alone.
    if (parent && parent != this) AddChild(parent, this, nullptr);
  }
  RemapList(this, kChildrenId, *options);
  RemapList(this, kGeneratedNodesId, *options);
  RemapList(this, kTagsId, *options);
}

// Makes the same two-sided link as AddToList but takes no command, so the edit leaves no undo
// record.
void Node::AddGenerated(Node* owner, Node* node) {
  if (!node) return;
  SetParentId(node, owner ? owner->GetObjectId() : -1);
  AppendId(owner, kGeneratedNodesId, node->GetObjectId());
}

void Node::ClearGenerated() {
  ClassLibrary* library = LibraryOf(GetDocument());
  const NodeWalk walk(kWalkDelete);
  walk.Enter(*this);
  // The list is fetched again on each round, as the deletions below run in between. Taking the
  // front entry out before looking at its node guarantees an end, even when the id is stale or the
  // node belongs to another owner.
  while (ArrayPtr<Data>* items = ListOf(this, kGeneratedNodesId)) {
    if (items->GetCount() == 0) break;
    Node* generated = GetGenerated(0);
    RemoveDataArrayItem(*items, 0);
    if (!OwnsListItem(generated) || !library || !walk.Enter(*generated)) continue;
    generated->DeleteChildren(nullptr);
    library->RemoveObject(generated, nullptr);
  }
  if (library) library->SetOrderDirty();
}

// Works on a duplicate so that the source keeps its tags: the duplicate's tags are collapsed, an
// instance is made from the result, and that prototype is copied count times. The old generated
// nodes are gone even when this returns false. True means that a prototype was made, so a count of
// 0 can also return true.
bool Node::CreateGeneratedCopies(std::int32_t count, Node* source) {
  ClearGenerated();
  if (!source) return false;
  Document* document = GetDocument();
  ClassLibrary* library = LibraryOf(document);
  Node* duplicate = FromObject(source->Duplicate(document, nullptr, true));
  if (!duplicate) return false;
  Node* editable = duplicate->CollapseTags(nullptr, nullptr);
  if (!editable) editable = duplicate;
  Node* prototype = editable->CreateInstance(source, nullptr);
  if (prototype) {
    for (std::int32_t i = 0; i < count; ++i) {
      // Only the last round may take the prototype's tree, as the earlier ones still copy from it:
      // with a count of 3, rounds 0 and 1 duplicate and round 2 takes over. If the takeover is
      // refused, the last copy is duplicated as well.
      Node* copy = i == count - 1 && prototype != editable ? TakeOverPrototype(*prototype, document, library) : nullptr;
      if (!copy) copy = FromObject(prototype->Duplicate(document, nullptr, true));
      if (!copy) continue;
      SetParentId(copy, -1);
      copy->SetGenerated(true);
      copy->SetName(String(u"Generated Node - ") + source->GetName());
      AddGenerated(this, copy);
    }
    // When the instance is the editable node itself, its removal below covers both; discarding it
    // here too would remove it twice.
    if (prototype != editable) DiscardOutsideStore(prototype, library);
  }
  // The editable copy only served to make the prototype: left in the store, every
  // regeneration would add one more object.
  if (library) {
    library->RemoveObject(editable, nullptr);
    library->SetOrderDirty();
  }
  return prototype != nullptr;
}

void Node::DiscardOutsideStore(Node* node, ClassLibrary* library) {
  // The pointer is compared as well as the id, because the store may hold a different object under
  // the same id, and that one must not be removed.
  if (library && library->FindObject(node->GetObjectId()) == node) {
    library->RemoveObject(node, nullptr);
    return;
  }
  // A node made outside the store carries the lists of the node it was made from, whose
  // items name that node's id as their owner: emptied, its deletion leaves them alone.
  if (DataContainer* group = node->GetNodeGroup()) {
    for (std::int32_t listId : {kChildrenId, kGeneratedNodesId, kTagsId}) SetEmptyList(group, listId);
  }
  node->Destroy(nullptr);
}

// Carries over translation, rotation, scale, shear and rotation order, but not the pivots. The
// order has to go with the angles, since the same angles applied in another order give another
// orientation.
void Node::CopyTransformToGenerated(Node* source) {
  const DataContainer* from = source ? source->GetXFormAttributes() : nullptr;
  if (!from) return;
  const Vector translation = from->GetVector(kTranslationId);
  const Vector rotation = from->GetVector(kRotationId);
  const Vector scale = from->GetVector(kScaleId);
  const Vector shear = from->GetVector(kShearId);
  const std::int32_t order = from->GetInt32(kRotationOrderId);
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    Node* generated = GetGenerated(i);
    DataContainer* to = generated ? generated->GetXFormAttributes() : nullptr;
    if (!to) continue;
    to->SetVector(kTranslationId, translation);
    to->SetVector(kRotationId, rotation);
    to->SetVector(kScaleId, scale);
    to->SetVector(kShearId, shear);
    to->SetInt32(kRotationOrderId, order);
  }
}

// Applies the tags to the geometry one by one and deletes each afterwards. The result may be a
// different node from this one when it first had to be made editable, so callers continue with the
// returned node. Without editable geometry, or if the conversion fails, this node comes back with
// its tags untouched.
Node* Node::CollapseTags(Node* lastTag, HistoryCommand* command) {
  Node* node = this;
  if (!node->IsEditable()) {
    if (!node->HasEditableGeometry()) return this;
    node = node->MakeEditable(command);
    if (!node) return this;
  }
  CustomData* geometry = node->GetGeometry();
  bool unchanged = false;
  while (node->GetTagCount() > 0) {
    Node* tag = node->GetTag(0);
    if (!tag || tag == node) {
      // A stale id holds no modifier to apply; a list naming its own node (a damaged file)
      // cannot delete that entry as a tag.
      RemoveItem(node, kTagsId, 0);
      continue;
    }
    if (geometry) tag->ApplyToGeometry(node, geometry, 0, unchanged);
    const std::int32_t count = node->GetTagCount();
    node->DeleteTag(0, command);
    // The last tag is included: with T0, T1, T2 and lastTag T1, the first two are applied and T2
    // stays. A null lastTag matches no tag, so the whole list is worked off. The tag is only
    // compared here, not read, as it may have been deleted.
    if (tag == lastTag) break;
    // An entry that deletion leaves in place would be met again for ever.
    if (node->GetTagCount() == count) RemoveItem(node, kTagsId, 0);
  }
  node->SetGeometry(geometry);
  return node;
}

void Node::SetExpanded(bool expanded) {
  if (DataContainer* group = GetNodeGroup()) group->SetBool(kExpandedId, expanded);
}

bool Node::IsExpanded() {
  const DataContainer* group = GetNodeGroup();
  return group && group->GetBool(kExpandedId);
}

// Recurses through FoldTree and UnfoldTree, which lead back here, and the walk mark stops a loop.
// Each node gets its own snapshot before its flag changes.
void Node::FoldSubtree(HistoryCommand* command, bool expand) {
  const NodeWalk walk(kWalkFold);
  if (!walk.Enter(*this)) return;
  RecordSnapshot(command, this, expand ? u"Unfold Tree" : u"Fold Tree");
  SetExpanded(expand);
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    Node* child = GetChild(i);
    if (!child) continue;
    if (expand) {
      child->UnfoldTree(command);
    } else {
      child->FoldTree(command);
    }
  }
}

void Node::FoldTree(HistoryCommand* command) { FoldSubtree(command, false); }
void Node::UnfoldTree(HistoryCommand* command) { FoldSubtree(command, true); }

// Passes the flag down through the children; tags and generated nodes in the other lists are not
// followed.
void Node::SetGenerated(bool generated) {
  const NodeWalk walk(kWalkGenerated);
  if (!walk.Enter(*this)) return;
  // Makes the next IsGenerated read the stored flag again; without it the old answer would
  // persist.
  generatedCache = -1;
  if (DataContainer* group = GetNodeGroup()) group->SetBool(kGeneratedId, generated);
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    if (Node* child = GetChild(i)) child->SetGenerated(generated);
  }
}

bool Node::IsGenerated() {
  // A negative cache means not read yet, while 0 and 1 are the answers. Code that writes the
  // stored flag by another route has to reset the cache as SetGenerated does.
  if (generatedCache < 0) {
    const DataContainer* group = GetNodeGroup();
    generatedCache = group && group->GetBool(kGeneratedId) ? 1 : 0;
  }
  return generatedCache == 1;
}

void Node::SelectTree(Node* node, std::int32_t classId, std::int32_t mask, HistoryCommand* command) {
  const NodeWalk walk(kWalkSelect);
  if (!node || !walk.Enter(*node)) return;
  ClassLibrary* library = LibraryOf(node->GetDocument());
  // A node of the wrong kind, or the root, is itself left out, but its children are still visited
  // below.
  if (library && IsClassIdOfKind(node->GetClassId(), classId, mask) && !node->IsRoot())
    library->AddToSelection(ClassLibrary::kSelectionNodes, node, command);
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) SelectTree(node->GetChild(i), classId, mask, command);
}

// Flips each matching node by itself instead of setting the tree to one state: a selected parent
// with an unselected child becomes the reverse.
void Node::ToggleSelectTree(std::int32_t classId, std::int32_t mask, HistoryCommand* command) {
  const NodeWalk walk(kWalkToggle);
  if (!walk.Enter(*this)) return;
  ClassLibrary* library = LibraryOf(GetDocument());
  if (library && IsClassIdOfKind(GetClassId(), classId, mask) && !IsRoot()) {
    if (library->IsSelected(ClassLibrary::kSelectionNodes, this)) {
      // Recorded before the removal, so that the command holds the selection as it was.
      // AddToSelection in the other branch is given the command directly.
      library->RecordSelectionChange(ClassLibrary::kSelectionNodes, command);
      library->RemoveFromSelection(ClassLibrary::kSelectionNodes, this);
    } else {
      library->AddToSelection(ClassLibrary::kSelectionNodes, this, command);
    }
  }
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    if (Node* child = GetChild(i)) child->ToggleSelectTree(classId, mask, command);
  }
}

bool Node::IsSelectedInDocument() const {
  ClassLibrary* library = LibraryOf(GetDocument());
  return library && library->IsSelected(ClassLibrary::kSelectionNodes, const_cast<Node*>(this));
}

// A generated node has the answer of its parent, and so on up to the first node that is not
// generated. Past the depth limit, which ends a loop of parents, the node's own selection entry
// decides.
bool Node::IsSelected() {
  const WalkDepth depth;
  if (IsGenerated() && !depth.Exceeded()) {
    Node* parent = GetParent();
    return parent && parent->IsSelected();
  }
  return IsSelectedInDocument();
}

bool Node::IsAncestorSelected(bool includeSelf) {
  const WalkDepth depth;
  if (depth.Exceeded()) return false;
  if (includeSelf && IsSelected()) return true;
  Node* parent = GetParent();
  // Upwards, each parent counts itself, so includeSelf only matters for the node first asked.
  return parent && parent->IsAncestorSelected(true);
}

bool Node::IsDescendantSelected(bool includeSelf) {
  // A node reached again has already answered no.
  const NodeWalk walk(kWalkDescendants);
  if (!walk.Enter(*this)) return false;
  if (includeSelf && IsSelected()) return true;
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    Node* child = GetChild(i);
    if (child && child->IsDescendantSelected(true)) return true;
  }
  return false;
}

bool Node::IsHighlighted() {
  const WalkDepth depth;
  if (!IsGenerated() || depth.Exceeded()) return false;
  Node* parent = GetParent();
  return parent && parent->IsHighlighted();
}

bool Node::IsOnlySelected() {
  ClassLibrary* library = LibraryOf(GetDocument());
  // For a generated node IsSelected answers for its parent, so this is also true when that parent
  // is the single selected entry.
  return IsSelected() && library && library->GetSelectedCount(ClassLibrary::kSelectionNodes) == 1;
}

}  // namespace QEL
