/*
 * Presents a set of generated copies as one node. Changes to the source, the children or the
 * attributes become change flags, and evaluation runs Regenerate, which a class such as the
 * circular array supplies, before the base evaluation. Drawing, picking and the statistics then
 * work through the generated list. Ownership rests on the generated mark together with the parent
 * id: the destructor removes what still carries both, so MakeEditable has to clear the mark before
 * the compound is replaced by a group.
 */
#include "library/nodes/compounds/NodeCompound.h"

#include <new>

#include "library/core/Array.h"
#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/gui/Dialog.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/NodeWalk.h"

namespace QEL {

namespace {

constexpr char16_t kGeneratedPrefix[] = u"Generated Node - ";

// The name a copy had before it was generated.
String WithoutGeneratedPrefix(const String& name) {
  // "Generated Node - Cube" becomes "Cube". A name shorter than the prefix is turned away before
  // Mid is called, and one prefix at most comes off, so a copy of a copy keeps the inner one.
  const String prefix(kGeneratedPrefix);
  const std::int32_t length = prefix.GetLength();
  if (name.GetLength() < length || !(name.Mid(0, length) == prefix)) return name;
  return name.Mid(length, name.GetLength() - length);
}

}  // namespace

BaseClass* NodeCompound::NewObject() { return new (std::nothrow) NodeCompound; }
bool NodeCompound::BuildAttributeTemplate() { return true; }

NodeCompound::~NodeCompound() {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library || library->IsClosing()) return;
  // Undo and redo restore the generated list as it was, which may name older copies than
  // those the compound made since: the store's own record of who owns them is what counts.
  const std::int32_t id = GetObjectId();
  // Gathered first and removed in a second loop, so the walk by index never runs while objects are
  // leaving the store.
  Array<Node*> copies;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    Node* node = FromObject(library->GetObject(i));
    // Children dropped in by the user carry the same parent id; the generated mark is what tells
    // the copies from them.
    if (node && node != this && node->IsGenerated() && node->GetParentId() == id) copies.Add(node);
  }
  for (std::int32_t i = 0; i < copies.GetCount(); ++i) {
    copies[i]->DeleteChildren(nullptr);
    library->RemoveObject(copies[i], nullptr);
  }
}

String NodeCompound::GetClassName() const { return u"NodeCompound"; }
std::int32_t NodeCompound::GetClassId() const { return kClassId; }
std::int32_t NodeCompound::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeCompound::GetClassLevel() const { return ClassLevel::Second; }

void NodeCompound::CollectDependencies() {
  AddSourceDependencies(GetSourceObject());
  // The direction turns round here: the compound depends on its source, but each copy depends on
  // the compound, which gives the chain source, compound, copy.
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    if (Node* generated = GetGenerated(i)) generated->AddDependency(this, 0);
  }
  Node::CollectDependencies();
}

void NodeCompound::AddSourceDependencies(Node* node) {
  // A node the walk refuses is left out with its whole subtree. A null source, which the base
  // GetSourceObject returns, adds nothing.
  const NodeWalk walk(kWalkDescendants);
  if (!node || !walk.Enter(*node)) return;
  AddDependency(node, 0);
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) AddSourceDependencies(node->GetChild(i));
}

Node* NodeCompound::GetSourceObject() { return nullptr; }

void NodeCompound::OnDependencyChanged(std::int32_t changeFlags) {
  std::int32_t flags = changeFlags;
  // The order of the two tests matters. A moved source arrives as 4 and leaves as 5; the geometry
  // test has already run, so 2 is not added and the copies are only placed again. Swapped, every
  // move of the source would rebuild them.
  if (flags & kChangeGeometry) flags |= kChangeRebuild;
  if (flags & kChangeTransform) flags |= kChangeGeometry;
  SetChangeFlags(flags);
}

void NodeCompound::InvalidateAttribute(std::int32_t attributeId) {
  // The high byte of the id picks the flags: 0x1A10 masks to 0x1A00 and raises the transform flag
  // alone, while 0x2601 masks to 0x2600 and raises geometry and rebuild. An id of -1 does not
  // return early; it masks to 0xFF00 and takes the geometry branch as well.
  if (attributeId == -1) SetChangeFlags(kAllChanged);
  SetChangeFlags((attributeId & 0xFF00) == 0x1A00 ? kChangeTransform : kChangeGeometry);
  if ((attributeId & 0xFF00) == 0x2600) SetChangeFlags(kChangeRebuild);
  // The flags are set before the store updates, so that the update finds them. Without a document
  // they simply stay on the node.
  if (Document* document = GetDocument()) {
    if (ClassLibrary* library = document->GetClassLibrary()) library->Update();
  }
}

void NodeCompound::SetChangeFlags(std::int32_t mask) {
  Node::SetChangeFlags(mask);
  // Geometry and rebuild flags stop at the compound, since Regenerate remakes or places the copies
  // itself; only a move is passed on to them.
  if (!(mask & kChangeTransform)) return;
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    if (Node* generated = GetGenerated(i)) generated->SetChangeFlags(kChangeTransform);
  }
}

bool NodeCompound::IsGeometryAnimated() { return false; }

void NodeCompound::OnChildAdded(Node* child) {
  Node::OnChildAdded(child);
  SetChangeFlags(kChangeGeometry | kChangeRebuild);
}

void NodeCompound::OnChildRemoved(Node* child) {
  Node::OnChildRemoved(child);
  SetChangeFlags(kChangeGeometry | kChangeRebuild);
}

void NodeCompound::OnChildMoved(Node* child) {
  Node::OnChildMoved(child);
  SetChangeFlags(kChangeGeometry | kChangeRebuild);
}

void NodeCompound::EvaluateGeometry(bool rebuild) {
  // Regeneration goes first, so whatever the base evaluation reads of the generated list is
  // already current.
  Regenerate(rebuild);
  Node::EvaluateGeometry(rebuild);
}

void NodeCompound::RequestRegenerate(bool rebuild) { Regenerate(rebuild); }
bool NodeCompound::IsCompound() const { return true; }

bool NodeCompound::AcceptsChild(Node* node) {
  // Only one hexadecimal digit is compared: 0x1B00 counts as 0x1000, so a class is accepted by its
  // family, whatever its lower digits.
  return node && (node->GetClassId() & 0xF000) == (ClassId::Node & 0xF000);
}

namespace {

// Empty slots are skipped and an empty list gives 0. A copy that is itself a compound answers with
// the sum over its own copies, so nested compounds add up.
template <typename Count>
std::int32_t SumOverGenerated(const Node& node, Count count) {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < node.GetGeneratedCount(); ++i) {
    if (Node* generated = node.GetGenerated(i)) total += count(*generated);
  }
  return total;
}

}  // namespace

std::int32_t NodeCompound::GetStatisticCount() {
  return SumOverGenerated(*this, [](Node& n) { return n.GetStatisticCount(); });
}
std::int32_t NodeCompound::GetVertexCount() {
  return SumOverGenerated(*this, [](Node& n) { return n.GetVertexCount(); });
}
std::int32_t NodeCompound::GetFaceCount() {
  return SumOverGenerated(*this, [](Node& n) { return n.GetFaceCount(); });
}
std::int32_t NodeCompound::GetEdgeCount() {
  return SumOverGenerated(*this, [](Node& n) { return n.GetEdgeCount(); });
}

bool NodeCompound::Draw(ControlView3D* view) {
  const NodeWalk walk(kWalkDraw);
  if (!walk.Enter(*this)) return false;
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    if (Node* generated = GetGenerated(i)) generated->Draw(view);
  }
  return false;
}

bool NodeCompound::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  const NodeWalk walk(kWalkPick);
  if (!result || !walk.Enter(*this)) return false;
  // The copies report into a separate result, so that their own node pointers never reach the
  // caller's list.
  PickResult own;
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    if (Node* generated = GetGenerated(i)) generated->Pick(view, &own, request);
  }
  const ArrayPtr<PickHit>& hits = own.GetHits();
  for (std::int32_t i = 0; i < hits.GetCount(); ++i) {
    const PickHit& hit = *hits[i];
    // AddHit may decline a hit. Nothing was appended then, and going on would overwrite the
    // details of the hit that was last in the list before. A hit without a node stays without one.
    if (!result->AddHit(hit.node ? this : nullptr, hit.depth, hit.distance)) continue;
    PickHit& added = *result->GetHits()[result->GetHits().GetCount() - 1];
    added.element = hit.element;
    added.subElement = hit.subElement;
    added.flag = hit.flag;
  }
  return false;
}

namespace {

// Copies join the store outside any command, as every regeneration's do. Recorded as added,
// owners before children and tags, undo takes each subtree away from the bottom up, so every node's
// re-creation record still lists its children, and redo brings the copies back whole under
// the group in place of those the restored compound makes anew.
void RecordAdded(Node& node, HistoryCommand* command) {
  const NodeWalk walk(Node::kWalkGenerated);
  if (!command || !walk.Enter(node)) return;
  // The entry names the node by id and class, not by pointer, and its kind is what undo has to do
  // with an added node: delete it.
  command->AddData(new (std::nothrow) HistoryData(u"Delete Class", nullptr, nullptr, node.GetObjectId(),
                                                  node.GetClassId(), HistoryData::kDelete));
  for (std::int32_t i = 0; i < node.GetChildCount(); ++i) {
    if (Node* child = node.GetChild(i)) RecordAdded(*child, command);
  }
  for (std::int32_t i = 0; i < node.GetTagCount(); ++i) {
    if (Node* tag = node.GetTag(i)) RecordAdded(*tag, command);
  }
}

}  // namespace

Node* NodeCompound::MakeEditable(HistoryCommand* command) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  Node* group = library && GetNodeGroup() ? NodeGroup::Create(document) : nullptr;
  // Nothing has been changed up to here, so the compound stays whole when no group can be made.
  if (!group) return this;
  DataContainer* groupTree = group->GetAttributeTree();
  DataContainer* groupNode = group->GetNodeGroup();
  groupTree->SetString(kNameId, GetName());
  groupTree->SetInt32(kObjectIdId, GetObjectId());
  // The group takes the compound's place: under its parent, which lists the shared id,
  // where it stood, so that no copy moves, and with its tags, which name the shared id.
  groupNode->SetInt32(kParentId, GetParentId());
  if (const DataContainer* xform = GetXFormAttributes()) {
    if (DataContainer* copy = xform->Clone()) groupNode->SetContainer(kXFormId, copy);
  }
  if (const ArrayPtr<Data>* tags = GetNodeGroup()->GetArray(kTagsId)) {
    for (std::int32_t i = 0; i < tags->GetCount(); ++i) {
      if (Data* item = groupNode->GetOrAddArrayItem(kTagsId, i)) item->SetInt32(ListItemId((*tags)[i]));
    }
  }

  // The generated list goes away with the compound, but the copies are still needed after the
  // replacement, so their pointers are held here.
  Array<Node*> copies;
  for (std::int32_t i = 0; i < GetGeneratedCount(); ++i) {
    if (Node* generated = GetGenerated(i)) copies.Add(generated);
  }
  // The sources under the compound were its inputs; the copies stand for them now. Going
  // with the command, undo brings them back.
  for (std::int32_t i = GetChildCount() - 1; i >= 0; --i) {
    // Runs from the last index down because a deletion shortens the list: taking out child 2
    // leaves 0 and 1 where they were. Listed children whose parent id names another node are
    // spared.
    if (GetChild(i) && GetChild(i)->GetParentId() == GetObjectId()) DeleteChild(i, command);
  }
  // Editable before the replacement deletes the compound, which takes its generated copies
  // with it.
  for (std::int32_t i = 0; i < copies.GetCount(); ++i) {
    copies[i]->SetGenerated(false);
    copies[i]->SetName(WithoutGeneratedPrefix(copies[i]->GetName()));
  }
  // Recorded ahead of the copies' entries, so undo, which runs backwards, takes the copies away
  // before it brings the compound back.
  library->ReplaceObject(this, group, command);
  for (std::int32_t i = 0; i < copies.GetCount(); ++i) {
    AddChild(group, copies[i], command);
    RecordAdded(*copies[i], command);
  }
  library->SetOrderDirty();
  return group;
}

// A derived BuildDialog starts with this, checks for null and appends its own groups, which
// therefore follow the source list.
Dialog* NodeCompound::BuildPanelHead(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, false);
  dialog->AddSource(parent, kSourceListControlId);
  return dialog;
}

}  // namespace QEL
