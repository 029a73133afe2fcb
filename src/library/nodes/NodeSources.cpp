// The source entries through which a node takes other nodes as inputs, bound to its
// children in definition order.
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/Control.h"
#include "library/gui/ControlSource.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kSourceGroupCaption = 0x2A80;
// What the source-list control is told when its rows must be built again.
constexpr std::int32_t kSourceListRebuild = 4;

// An unknown kind yields null. AddSourceEntry then stores the entry without a link, and
// HasValidLink counts such an entry as not valid.
Link* CreateSourceLink(std::int32_t kind, std::int32_t ownerId) {
  switch (kind) {
    case SourceDefinition::kAnyNode:
      return LinkNode::CreateForObject(ownerId);
    case SourceDefinition::kCurveNode:
      return LinkNodeCurve::CreateForObject(ownerId);
    case SourceDefinition::kSurfaceNode:
      return LinkNodeSurface::CreateForObject(ownerId);
    default:
      return nullptr;
  }
}

}  // namespace

// Null means the node takes no sources. A list that is returned belongs to the caller, who clears
// and deletes it, so an override has to build a new one for each call.
SourceDefinitionList* Node::GetSourceDefinitions() { return nullptr; }

// Writes one entry per definition that is not a heading. AddSourceEntry copies what it needs out
// of the definition, so the list can be freed at the end.
void Node::CreateSources() {
  SourceDefinitionList* definitions = GetSourceDefinitions();
  if (!definitions) return;
  for (std::int32_t i = 0; i < definitions->GetCount(); ++i) {
    const SourceDefinition* definition = (*definitions)[i];
    if (definition && !(definition->flags & SourceDefinition::kHeading)) AddSourceEntry(*definition);
  }
  definitions->Clear();
  delete definitions;
}

// Appends at the end of the one array that all definitions of the node share, so entries of one
// source id need not lie together. With ids 5 and 7 stored, growing 5 gives the order 5, 7, 5,
// which is why the lookups go by id.
void Node::AddSourceEntry(const SourceDefinition& definition) {
  DataContainer* group = GetNodeGroup();
  if (!group) return;
  auto* entry = new (std::nothrow) DataContainer(String(), -1);
  if (!entry) return;
  entry->SetInt32(kSourceIdId, definition.sourceId);
  if (Link* link = CreateSourceLink(definition.kind, GetObjectId())) entry->SetLink(kSourceLinkId, link);
  entry->SetFloat64(kSourceWeightId, (definition.flags & SourceDefinition::kUnitWeight) ? 1.0 : 0.0);
  entry->SetBool(kSourceOptionId, false);
  entry->SetBool(kSourceBoundId, false);
  group->SetArrayItemContainer(kSourceEntriesId, group->GetArrayCount(kSourceEntriesId), entry);
}

std::int32_t Node::GetSourceEntryCount(std::int32_t sourceId) {
  const DataContainer* group = GetNodeGroup();
  const std::int32_t count = group ? group->GetArrayCount(kSourceEntriesId) : 0;
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const Data* item = group->GetArrayItem(kSourceEntriesId, i);
    const DataContainer* entry = item ? item->GetContainer() : nullptr;
    if (entry && entry->GetInt32(kSourceIdId) == sourceId) ++found;
  }
  return found;
}

// The index counts only entries with this source id, in array order: with ids 5, 7, 5 the call (5,
// 1) passes slot 1 and returns slot 2. A negative index or one past the last match gives null.
DataContainer* Node::GetSourceEntry(std::int32_t sourceId, std::int32_t index) {
  const DataContainer* group = GetNodeGroup();
  const std::int32_t count = group ? group->GetArrayCount(kSourceEntriesId) : 0;
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < count && index >= 0; ++i) {
    const Data* item = group->GetArrayItem(kSourceEntriesId, i);
    DataContainer* entry = item ? item->GetContainer() : nullptr;
    if (!entry || entry->GetInt32(kSourceIdId) != sourceId) continue;
    if (found++ == index) return entry;
  }
  return nullptr;
}

Node* Node::GetSourceNode(std::int32_t sourceId, std::int32_t index) {
  const DataContainer* entry = GetSourceEntry(sourceId, index);
  const Link* link = entry ? entry->GetLink(kSourceLinkId) : nullptr;
  return link ? FromObject(link->GetTarget(GetDocument())) : nullptr;
}

double Node::GetSourceWeight(std::int32_t sourceId, std::int32_t index) {
  const DataContainer* entry = GetSourceEntry(sourceId, index);
  return entry ? entry->GetFloat64(kSourceWeightId) : 0.0;
}

bool Node::GetSourceOption(std::int32_t sourceId, std::int32_t index) {
  const DataContainer* entry = GetSourceEntry(sourceId, index);
  return entry && entry->GetBool(kSourceOptionId);
}

// Matches by address and returns the slot in the shared array, not the per-id index that
// GetSourceEntry takes; the two must not be mixed. A null entry gives -1.
std::int32_t Node::GetSourceEntryIndex(const DataContainer* entry) {
  const DataContainer* group = GetNodeGroup();
  const std::int32_t count = group && entry ? group->GetArrayCount(kSourceEntriesId) : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const Data* item = group->GetArrayItem(kSourceEntriesId, i);
    if (item && item->GetContainer() == entry) return i;
  }
  return -1;
}

void Node::BindSourcesToChildren() {
  DataContainer* group = GetNodeGroup();
  if (!group) return;
  const std::int32_t entries = group->GetArrayCount(kSourceEntriesId);
  // Releases first what an earlier binding set. Entries without the bound flag keep their targets
  // in this pass, and it runs even when the node has no definitions.
  for (std::int32_t i = 0; i < entries; ++i) {
    const Data* item = group->GetArrayItem(kSourceEntriesId, i);
    DataContainer* entry = item ? item->GetContainer() : nullptr;
    if (!entry || !entry->GetBool(kSourceBoundId)) continue;
    if (Link* link = entry->GetLink(kSourceLinkId)) link->SetTarget(GetDocument(), -1);
    entry->SetBool(kSourceBoundId, false);
  }
  SourceDefinitionList* definitions = GetSourceDefinitions();
  if (!definitions) return;
  // A file may lack the entries of a definition; binding needs one to write into.
  for (std::int32_t d = 0; d < definitions->GetCount(); ++d) {
    const SourceDefinition* definition = (*definitions)[d];
    if (definition && !(definition->flags & SourceDefinition::kHeading) &&
        GetSourceEntryCount(definition->sourceId) == 0) {
      AddSourceEntry(*definition);
    }
  }
  // Index of the next child to hand out, shared by all definitions, so children are used up in
  // definition order and the loops end when they run out.
  std::int32_t next = 0;
  auto bind = [this](DataContainer* entry, const Node* child) {
    if (!entry || !child) return;
    if (Link* link = entry->GetLink(kSourceLinkId)) link->SetTarget(GetDocument(), child->GetObjectId());
    entry->SetBool(kSourceBoundId, true);
  };
  const std::int32_t children = GetChildCount();
  for (std::int32_t d = 0; d < definitions->GetCount() && next < children; ++d) {
    const SourceDefinition* definition = (*definitions)[d];
    if (!definition || (definition->flags & SourceDefinition::kHeading)) continue;
    if (definition->flags & SourceDefinition::kSingle) {
      // An optional single source takes a child only when it is the last definition; elsewhere it
      // is passed over and uses up none. With required A, optional B, required C and two children,
      // A gets child 0 and C gets child 1.
      const bool last = d + 1 == definitions->GetCount();
      if (!(definition->flags & SourceDefinition::kOptional) || last) {
        bind(GetSourceEntry(definition->sourceId, 0), GetChild(next));
        ++next;
      }
      continue;
    }
    // A list takes all children that are left, so definitions after it get none. An entry is
    // appended as soon as the last one is used, which leaves a free one at the end: one entry and
    // three children end with four entries, three of them bound. If an entry cannot be allocated,
    // the lookup gives null and bind skips that child.
    for (std::int32_t k = 0; next < children; ++next) {
      bind(GetSourceEntry(definition->sourceId, k), GetChild(next));
      ++k;
      if (k >= GetSourceEntryCount(definition->sourceId)) AddSourceEntry(*definition);
    }
  }
  definitions->Clear();
  delete definitions;
}

namespace {

bool IsListDefinition(const SourceDefinition* definition) {
  return definition && !(definition->flags & (SourceDefinition::kHeading | SourceDefinition::kSingle));
}

bool HasValidLink(const DataContainer* entry) {
  const Link* link = entry ? entry->GetLink(Node::kSourceLinkId) : nullptr;
  return link && link->GetOption4144();
}

// The definitions of a node, freed with the holder.
class DefinitionsOf {
 public:
  // The holder owns the list it is given. Copying is deleted because two holders would free the
  // same list, and definitions read through a holder must not be used after it is gone.
  explicit DefinitionsOf(Node& node) : list(node.GetSourceDefinitions()) {}
  DefinitionsOf(const DefinitionsOf&) = delete;
  DefinitionsOf& operator=(const DefinitionsOf&) = delete;
  ~DefinitionsOf() {
    if (!list) return;
    list->Clear();
    delete list;
  }
  std::int32_t GetCount() const { return list ? list->GetCount() : 0; }
  const SourceDefinition* operator[](std::int32_t i) const { return (*list)[i]; }
  const SourceDefinition* FindById(std::int32_t sourceId) const {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
      const SourceDefinition* definition = (*list)[i];
      if (definition && !(definition->flags & SourceDefinition::kHeading) && definition->sourceId == sourceId)
        return definition;
    }
    return nullptr;
  }
  bool IsNull() const { return list == nullptr; }

 private:
  SourceDefinitionList* list;
};

}  // namespace

// Gives a list definition a new entry when all its entries have valid links, so there is a row to
// fill next. Three entries with three valid links get a fourth; with two valid ones nothing is
// added. A list without entries also qualifies, as 0 equals 0.
void Node::AddFreeSourceRows() {
  const DefinitionsOf definitions(*this);
  for (std::int32_t d = 0; d < definitions.GetCount(); ++d) {
    const SourceDefinition* definition = definitions[d];
    if (!IsListDefinition(definition)) continue;
    const std::int32_t count = GetSourceEntryCount(definition->sourceId);
    std::int32_t valid = 0;
    for (std::int32_t e = 0; e < count; ++e) {
      if (HasValidLink(GetSourceEntry(definition->sourceId, e))) ++valid;
    }
    if (valid == count) AddSourceEntry(*definition);
  }
}

void Node::AnnounceSourceChange() {
  InvalidateAttribute(kSourceLinkId);
  UpdateDocument();
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

// The first round publishes the changed link. AddFreeSourceRows may then append entries, so the
// announcement and the dependencies are repeated for them, and the list control is told last so
// that its rebuilt rows include the new entry.
void Node::OnSourceLinkChanged(std::int32_t attributeId) {
  if (attributeId != kSourceLinkId) return;
  AnnounceSourceChange();
  CollectDependencies();
  AddFreeSourceRows();
  AnnounceSourceChange();
  CollectDependencies();
  SetControlValue(kSourceListControlId, kSourceListRebuild);
}

void Node::OnSourceListAction(const SourceListAction& action) {
  DataContainer* group = GetNodeGroup();
  // Also checks the request: a null entry or one that is not in the array gives -1, so
  // action.entry is read only after this test.
  const std::int32_t d = GetSourceEntryIndex(action.entry);
  if (!group || d < 0) return;
  const std::int32_t sourceId = action.entry->GetInt32(kSourceIdId);
  // The neighbour within the same definition: entries of several definitions share one
  // array, and a list that grew has its new entries after those of later definitions.
  auto neighbour = [&](std::int32_t step) {
    const std::int32_t count = group->GetArrayCount(kSourceEntriesId);
    // With ids 1, 2, 1 and d at slot 2, a step of -1 passes slot 1 and returns 0.
    for (std::int32_t i = d + step; i >= 0 && i < count; i += step) {
      const Data* item = group->GetArrayItem(kSourceEntriesId, i);
      const DataContainer* entry = item ? item->GetContainer() : nullptr;
      if (entry && entry->GetInt32(kSourceIdId) == sourceId) return i;
    }
    return -1;
  };
  std::int32_t other = -1;
  switch (action.action) {
    case SourceListAction::kMoveUp:
      other = neighbour(-1);
      break;
    case SourceListAction::kMoveDown:
      other = neighbour(1);
      break;
    case SourceListAction::kRemove: {
      // Every definition keeps at least one entry; one of no definition may go.
      const DefinitionsOf definitions(*this);
      // Refused requests return before the history is touched, so they leave no empty undo step.
      if (definitions.FindById(sourceId) && GetSourceEntryCount(sourceId) <= 1) return;
      break;
    }
    default:
      return;
  }
  if (action.action != SourceListAction::kRemove && other < 0) return;

  Document* document = Services().GetCurrentDocument();
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  const String label = String(u"Source change - ") + GetName();
  auto* command = history ? new (std::nothrow) HistoryCommand(label) : nullptr;
  if (command) {
    history->PushUndo(command);
    // The snapshot has to be taken before the array changes, otherwise it would hold the new
    // state.
    RecordSnapshot(command, this, label);
  }
  if (action.action == SourceListAction::kRemove) {
    if (ArrayPtr<Data>* items = group->GetArray(kSourceEntriesId)) RemoveDataArrayItem(*items, d);
  } else {
    group->SwapArrayItems(kSourceEntriesId, d, other);
  }
  // Removing may take away the free row. A list with one valid and one free entry that loses the
  // free one has 1 valid of 1, so a new free entry is appended at once.
  AddFreeSourceRows();
  CollectDependencies();
  SetControlValue(kSourceListControlId, kSourceListRebuild);
  AnnounceSourceChange();
}

// Returns false only when the control is not this node's source list; a node without definitions
// gives true and no rows.
bool Node::FillListRows(const Control* control, SourceListRows& rows) {
  if (!control || control->GetAttributeId() != kSourceListControlId) return false;
  const DefinitionsOf definitions(*this);
  for (std::int32_t d = 0; d < definitions.GetCount(); ++d) {
    const SourceDefinition* definition = definitions[d];
    if (!definition) continue;
    if (definition->flags & SourceDefinition::kHeading) {
      SourceListRow row;
      row.flags = SourceDefinition::kHeading;
      rows.Add(row);
      continue;
    }
    auto rowOf = [&](DataContainer* entry, String text) {
      SourceListRow row;
      row.entry = entry;
      row.kind = definition->kind;
      row.text = static_cast<String&&>(text);
      row.flags = definition->flags;
      if (HasValidLink(entry)) row.flags |= SourceListRow::kValid;
      if (entry && entry->GetBool(kSourceBoundId)) row.flags |= SourceListRow::kBound;
      return row;
    };
    if (definition->flags & SourceDefinition::kSingle) {
      SourceListRow row = rowOf(GetSourceEntry(definition->sourceId, 0), definition->label);
      // Missing marks a required source without a valid link; an optional one may stay empty
      // without the mark.
      if (!(row.flags & SourceListRow::kValid) && !(definition->flags & SourceDefinition::kOptional))
        row.flags |= SourceListRow::kMissing;
      rows.Add(row);
      continue;
    }
    const std::int32_t count = GetSourceEntryCount(definition->sourceId);
    bool previousBound = false;
    for (std::int32_t e = 0; e < count; ++e) {
      SourceListRow row =
          rowOf(GetSourceEntry(definition->sourceId, e), definition->label + String(u" ") + String::FromIntDefault(e + 1));
      // A bound row offers no move, and the row right after one cannot move up, as that would swap
      // it with the bound entry. For bound, free, free the second row can only move down and the
      // third only up.
      const bool bound = (row.flags & SourceListRow::kBound) != 0;
      row.canMoveDown = e + 1 < count && !bound;
      row.canMoveUp = e > 0 && !bound && !previousBound;
      previousBound = bound;
      rows.Add(row);
    }
  }
  return true;
}

bool Node::GetListRows(Control* control) {
  if (!control || control->GetControlType() != Control::kTypeSource) return BaseClass::GetListRows(control);
  SourceListRows rows;
  if (!FillListRows(control, rows)) return false;
  auto* list = static_cast<ControlSource*>(control);
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    SourceEntry* entry = list->NewEntry();
    if (!entry) break;
    const SourceListRow& row = rows[i];
    entry->Set(row.entry, row.kind, row.text, row.flags, row.canMoveDown, row.canMoveUp);
  }
  return true;
}

void Node::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId != kSourceListControlId) {
    BaseClass::OnControlAction(attributeId, action);
    return;
  }
  // Only the source list reports under its id, and it reports the row it holds.
  const auto& pressed = static_cast<const SourceAction&>(action);
  SourceListAction request;
  request.action = pressed.code;
  request.entry = pressed.entry ? pressed.entry->container : nullptr;
  OnListAction(attributeId, request);
}

void Node::OnListAction(std::int32_t attributeId, const SourceListAction& action) {
  if (attributeId != kSourceListControlId) return;
  OnSourceListAction(action);
  SendControlRedraw();
}

// The list is added under kSourceListControlId, the id that FillListRows, OnControlAction and
// OnListAction test; under another id it would get no rows from here.
void Node::AddSourcePanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  Control* group = dialog.AddGroup(parent, kSourceGroupCaption, Dialog::kGroupOuter);
  dialog.AddSource(group, kSourceListControlId);
}

// All or nothing: if a record cannot be allocated or added, that record and the list are freed and
// null is returned, which the code above treats as a node without sources. On success the caller
// owns the list.
SourceDefinitionList* NewSourceDefinitions(std::initializer_list<SourceDefinition> definitions) {
  auto* list = new (std::nothrow) SourceDefinitionList;
  if (!list) return nullptr;
  for (const SourceDefinition& definition : definitions) {
    auto* record = new (std::nothrow) SourceDefinition(definition);
    if (!record || !list->Add(record)) {
      delete record;
      list->Clear();
      delete list;
      return nullptr;
    }
  }
  return list;
}

}  // namespace QEL
