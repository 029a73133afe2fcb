// The edits of the whole node selection that the objects manager offers: copy, delete,
// selection, transform and pivot resets, folding and grouping.
#include <new>

#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/WindowNodeResetXForm.h"
#include "library/core/Array.h"
#include "library/core/Messages.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace QEL {

namespace {

// Given together to SelectTree and ToggleSelectTree. Under the mask, ids 0x1000 to 0x1FFF reduce
// to the class value: 0x1523 & 0xF000 is 0x1000, while 0x2523 gives 0x2000.
constexpr std::int32_t kNodeClass = 0x1000;
constexpr std::int32_t kNodeMask = 0xF000;
// An attribute id of the document, set to 0 after a delete. ResetXFormSelected uses the same
// number as a class id, which is a different number space.
constexpr std::int32_t kEditingKindId = 0x1500;

// Both ends belong to the range: 0x15FF lies in 0x1500 to 0x15FF, 0x1600 does not.
bool IsInRange(std::int32_t classId, std::int32_t first, std::int32_t last) {
  return classId >= first && classId <= last;
}

// The step is pushed before any change so that every change records into it; null when it
// cannot be made, and then nothing is changed.
HistoryCommand* PushStep(ManagerHistory& history, const char16_t* label) {
  // The nothrow form yields null instead of an exception, and the callers test for that. They go
  // on using the pointer after the push and do not delete it.
  auto* command = new (std::nothrow) HistoryCommand(label);
  if (command) history.PushUndo(command);
  return command;
}

// Not a tag, not the root, and no selected ancestor.
bool IsEligible(Node* node) { return node && !node->IsTag() && !node->IsRoot() && !node->IsAncestorSelected(false); }

// Weaker than IsEligible: ancestors are not looked at, so a node below another selected node still
// counts.
bool IsChangeable(const Node* node) { return node && !node->IsRoot() && !node->IsTag(); }

// The selection as it was when the command began: the edits change it as they go.
void CollectSelection(ClassLibrary& objects, Array<Node*>& nodes) {
  for (std::int32_t i = 0; i < objects.GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    if (Node* node = Node::FromObject(objects.GetSelected(ClassLibrary::kSelectionNodes, i))) nodes.Add(node);
  }
}

// The eligible objects among the counted ones, in selection order.
void CollectEligible(const DocumentScene& document, Array<Node*>& nodes) {
  // With a node and its child both selected, only the upper one is collected; the child then
  // travels inside it and keeps its place there.
  for (std::int32_t i = 0; i < document.CountSelectedObjects(); ++i) {
    Node* node = Node::FromObject(document.GetSelectedObject(i));
    if (IsEligible(node)) nodes.Add(node);
  }
}

// Leaves the old parent's child list before joining the new one, so that the node is not listed
// under two parents. A node without a parent is simply added.
void MoveUnder(Node* node, Node* parent, HistoryCommand* command) {
  if (Node* previous = node->GetParent()) {
    const std::int32_t index = previous->GetChildIndex(node);
    if (index >= 0) previous->DetachChild(index, command);
  }
  Node::AddChild(parent, node, command);
}

// The common end of the commands here. It runs once per command after the last change, not once
// per node.
void FinishEdit(DocumentScene& document) {
  document.FinishSceneEdit();
  CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
}

}  // namespace

// Walks a copy of the selection taken up front and puts each duplicate under the parent of its
// original, as a sibling. Only the topmost selected node of a branch is duplicated in its own
// right.
void DocumentScene::CopySelectedObjects() {
  HistoryCommand* step = PushStep(history, u"Object Copy");
  if (!step) return;
  Array<Node*> selected;
  CollectSelection(*objects, selected);
  for (std::int32_t i = 0; i < selected.GetCount(); ++i) {
    Node* node = selected[i];
    if (node->IsRoot() || node->IsAncestorSelected(false)) continue;
    Node* copy = Node::FromObject(node->Duplicate(this, step, true));
    Node* parent = node->GetParent();
    if (!copy || !parent) continue;
    // A copied modifier or constraint works on the same owner as a tag of its own.
    if (node->IsTag()) {
      Node::AddTag(parent, copy, step);
    } else {
      Node::AddChild(parent, copy, step);
    }
  }
  FinishEdit(*this);
}

void DocumentScene::DeleteSelectedObjects() {
  const std::int32_t list = ClassLibrary::kSelectionNodes;
  // Tested before the push, so that an empty selection leaves no step in the history.
  if (objects->GetSelectedCount(list) == 0) return;
  HistoryCommand* step = PushStep(history, u"Object Delete");
  if (!step) return;
  // Must come before the first removal, because the removals below shrink the very list that is
  // recorded here.
  objects->RecordSelectionChange(list, step);
  // The header has no increment, since the last line of the body sets the index. With root, A and
  // B selected: the root is passed over, A goes and the count falls from 3 to 2, the scan restarts
  // at 0, passes the root again, removes B, and then ends after the root.
  for (std::int32_t i = 0; i < objects->GetSelectedCount(list);) {
    const std::int32_t before = objects->GetSelectedCount(list);
    Node* node = Node::FromObject(objects->GetSelected(list, i));
    // A null parent doubles as the mark for "leave alone": not a node, the root, or a node below
    // another selected one.
    Node* parent = node && !node->IsRoot() && !node->IsAncestorSelected(false) ? node->GetParent() : nullptr;
    if (parent) {
      if (!parent->IsGroup() && !parent->IsJoint()) parent->SetChangeFlags(BaseClass::kAllChanged);
      if (node->IsTag()) {
        // Tags and children are indexed separately, so the index has to come from the list that
        // the matching delete call works on.
        const std::int32_t index = parent->GetTagIndex(node);
        if (index >= 0) parent->DeleteTag(index, step);
      } else {
        const std::int32_t index = parent->GetChildIndex(node);
        if (index >= 0) parent->DeleteChild(index, step);
      }
    }
    // A deleted node has left the selection, and with it maybe others: start again. A
    // node that could not go is passed over, so the scan ends.
    i = objects->GetSelectedCount(list) < before ? 0 : i + 1;
  }
  // Runs whether or not the loop removed anything.
  if (attributes) {
    attributes->SetBool(kElementEditingId, false);
    attributes->SetInt32(kEditingKindId, 0);
  }
  FinishEdit(*this);
}

void DocumentScene::SelectAll() {
  HistoryCommand* step = PushStep(history, u"Select All");
  if (!step) return;
  Node::SelectTree(Node::FromObject(GetRootNode()), kNodeClass, kNodeMask, step);
  FinishEdit(*this);
}

void DocumentScene::DeselectAll() {
  HistoryCommand* step = PushStep(history, u"Deselect All");
  if (!step) return;
  objects->DeselectAll(ClassLibrary::kSelectionNodes, step);
  FinishEdit(*this);
}

void DocumentScene::InvertSelection() {
  HistoryCommand* step = PushStep(history, u"Invert Selection");
  if (!step) return;
  // ToggleSelectTree is called on the root itself, so a missing root has to be ruled out first.
  if (Node* root = Node::FromObject(GetRootNode())) root->ToggleSelectTree(kNodeClass, kNodeMask, step);
  FinishEdit(*this);
}

// Works in two ways. With bake it resets everything at once, on nodes of two class ranges; without
// it a modal window asks which parts to reset, and every selected node but the root and tags is
// taken.
void DocumentScene::ResetXFormSelected(bool bake) {
  if (CountSelectedObjects() == 0) return;
  if (bake) {
    HistoryCommand* step = PushStep(history, u"Apply and Reset XForm");
    if (!step) return;
    for (std::int32_t i = 0; i < CountSelectedObjects(); ++i) {
      Node* node = Node::FromObject(GetSelectedObject(i));
      if (!IsChangeable(node)) continue;
      const std::int32_t classId = node->GetClassId();
      // Ids 0x1500 to 0x15FF and 0x1700 to 0x17FF pass; 0x1600 lies between the two ranges and is
      // skipped.
      if (!IsInRange(classId, 0x1500, 0x15FF) && !IsInRange(classId, 0x1700, 0x17FF)) continue;
      // The first flag is the bake switch, the other four are translation, rotation, scale and
      // shear, in the order of the call further down.
      Node::ResetXForm(node, true, true, true, true, true, step);
    }
    FinishEdit(*this);
    return;
  }
  auto* window = new (std::nothrow) WindowNodeResetXForm;
  if (!window) return;
  if (window->RunModalLoop() == WindowNodeResetXForm::kConfirmed) {
    const bool translation = window->GetOption(WindowNodeResetXForm::kTranslationId);
    const bool rotation = window->GetOption(WindowNodeResetXForm::kRotationId);
    const bool scale = window->GetOption(WindowNodeResetXForm::kScaleId);
    const bool shear = window->GetOption(WindowNodeResetXForm::kShearId);
    // Confirming with no option ticked gives null just as a failed allocation does, so no empty
    // step reaches the history.
    HistoryCommand* step =
        translation || rotation || scale || shear ? PushStep(history, u"Reset XForm") : nullptr;
    if (step) {
      for (std::int32_t i = 0; i < CountSelectedObjects(); ++i) {
        Node* node = Node::FromObject(GetSelectedObject(i));
        if (IsChangeable(node)) Node::ResetXForm(node, false, translation, rotation, scale, shear, step);
      }
    }
  }
  // Reached after confirming and after cancelling alike. The options were copied into locals
  // before, so nothing reads the window any more.
  delete window;
  FinishEdit(*this);
}

namespace {

// The pivot commands work on exactly one node, outside pivot mode; otherwise the views
// are only redrawn.
template <typename Edit>
void RunPivotEdit(DocumentScene& document, const char16_t* label, Edit edit) {
  if (document.CountSelectedObjects() != 1 || document.IsPivotModeOn()) {
    document.RedrawViews();
    document.SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
    return;
  }
  HistoryCommand* step = PushStep(*document.GetHistory(), label);
  if (!step) return;
  Node* node = Node::FromObject(document.GetSelectedObject(0));
  if (IsChangeable(node)) edit(*node, step);
  FinishEdit(document);
}

// Every selected node but the root and the tags, in selection order.
template <typename Edit>
void RunOnSelected(DocumentScene& document, const char16_t* label, Edit edit) {
  HistoryCommand* step = PushStep(*document.GetHistory(), label);
  if (!step) return;
  // Reads the live selection, not a copy as CopySelectedObjects does. An edit passed in must
  // therefore keep the selection and its order: if it dropped the current node, the next would
  // move into its index and be skipped.
  for (std::int32_t i = 0; i < document.CountSelectedObjects(); ++i) {
    Node* node = Node::FromObject(document.GetSelectedObject(i));
    if (IsChangeable(node)) edit(*node, step);
  }
  FinishEdit(document);
}

}  // namespace

// This and the next three commands supply only the label and the call on the node; the selection
// checks, the step and the finish lie in the two templates above.
void DocumentScene::ResetPivotSelected() {
  RunPivotEdit(*this, u"Reset Pivot", [](Node& node, HistoryCommand* step) { node.ResetPivot(step); });
}

void DocumentScene::CenterPivotSelected() {
  RunPivotEdit(*this, u"Center Pivot", [](Node& node, HistoryCommand* step) { node.CenterPivot(step); });
}

// Takes any number of nodes, and since ancestors are not checked, a selected parent and its
// selected child are each folded.
void DocumentScene::FoldTreeSelected() {
  RunOnSelected(*this, u"Fold Tree", [](Node& node, HistoryCommand* step) { node.FoldTree(step); });
}

void DocumentScene::UnfoldTreeSelected() {
  RunOnSelected(*this, u"Unfold Tree", [](Node& node, HistoryCommand* step) { node.UnfoldTree(step); });
}

void DocumentScene::NewGroup() {
  HistoryCommand* step = PushStep(history, u"New Group");
  if (!step) return;
  Node* group = NodeGroup::Create(this);
  if (!group) return;
  objects->AddObject(group, step);
  if (Node* root = Node::FromObject(GetRootNode())) Node::AddChild(root, group, step);
  // The new group replaces the previous selection. It has been added to the object store and the
  // tree by then.
  objects->SelectOnly(ClassLibrary::kSelectionNodes, group, step);
  group->SetExpanded(true);
  RedrawViews();
  FinishEdit(*this);
}

// Looks at the first selected object only. All conditions are checked before the push, so a wrong
// class or a missing parent leaves the history alone.
void DocumentScene::ExpandGroup() {
  Node* group = Node::FromObject(GetSelectedObject(0));
  if (!group || !IsInRange(group->GetClassId(), 0x1100, 0x11FF)) return;
  Node* parent = group->GetParent();
  if (!parent) return;
  HistoryCommand* step = PushStep(history, u"Expand Group");
  if (!step) return;
  while (group->GetChildCount() > 0) {
    const std::int32_t count = group->GetChildCount();
    // Index 0 each time, because the rest close up after a detach: a, b, c becomes b, c, then c.
    Node* child = group->GetChild(0);
    group->DetachChild(0, step);
    if (child && child != parent) Node::AddChild(parent, child, step);
    // Ends the loop when a pass did not shorten the list; without this, a child that stays put
    // would keep it running for ever.
    if (group->GetChildCount() >= count) break;
  }
  // Looked up only now, since the children have just been added to the same parent and an index
  // taken earlier might no longer fit.
  const std::int32_t index = parent->GetChildIndex(group);
  if (index >= 0) parent->DeleteChild(index, step);
  FinishEdit(*this);
}

void DocumentScene::GroupObjects() {
  Array<Node*> eligible;
  CollectEligible(*this, eligible);
  // The first eligible node decides where the group goes. With A under P and B under Q selected in
  // that order, the group is made under P and B leaves Q for it.
  Node* parent = eligible.GetCount() > 0 ? eligible[0]->GetParent() : nullptr;
  if (!parent) return;
  HistoryCommand* step = PushStep(history, u"Group Objects");
  if (!step) return;
  Node* group = NodeGroup::Create(this);
  if (!group) return;
  objects->AddObject(group, step);
  Node::AddChild(parent, group, step);
  // No eligible node has a selected ancestor, so the group's parent cannot lie inside a node being
  // moved and the tree gets no loop.
  for (std::int32_t i = 0; i < eligible.GetCount(); ++i) MoveUnder(eligible[i], group, step);
  group->SetExpanded(true);
  FinishEdit(*this);
}

void DocumentScene::ExpandSelected() {
  Array<Node*> eligible;
  CollectEligible(*this, eligible);
  Node* parent = eligible.GetCount() > 0 ? eligible[0]->GetParent() : nullptr;
  // The target is the grandparent of the first eligible node, and nodes from other parents go
  // there too. A parent that has no parent itself ends the command before the push. The old parent
  // stays, even when emptied.
  Node* target = parent ? parent->GetParent() : nullptr;
  if (!target) return;
  HistoryCommand* step = PushStep(history, u"Expand Selected");
  if (!step) return;
  for (std::int32_t i = 0; i < eligible.GetCount(); ++i) MoveUnder(eligible[i], target, step);
  FinishEdit(*this);
}

// True says that the id belongs to this table, not that anything changed: a delete with nothing
// selected also answers true.
bool DocumentScene::RunSceneCommand(std::int32_t commandId) {
  switch (commandId) {
    case 0x4000: CopySelectedObjects(); return true;
    case 0x4001: DeleteSelectedObjects(); return true;
    case 0x4010: SelectAll(); return true;
    case 0x4020: DeselectAll(); return true;
    case 0x4030: InvertSelection(); return true;
    case 0x4120: NewGroup(); return true;
    case 0x4121: ExpandGroup(); return true;
    case 0x4122: GroupObjects(); return true;
    case 0x4123: ExpandSelected(); return true;
    case 0x4130: ResetXFormSelected(true); return true;
    case 0x4131: ResetXFormSelected(false); return true;
    case 0x4138: ResetPivotSelected(); return true;
    case 0x4139: CenterPivotSelected(); return true;
    case 0x4140: FoldTreeSelected(); return true;
    case 0x4141: UnfoldTreeSelected(); return true;
    default: return false;
  }
}

}  // namespace QEL
