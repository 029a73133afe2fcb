// The source entries through which a node takes other nodes as inputs, bound to its
// children in definition order.
#include <new>

#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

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

SourceDefinitionList* Node::GetSourceDefinitions() { return nullptr; }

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
  for (std::int32_t i = 0; i < entries; ++i) {
    const Data* item = group->GetArrayItem(kSourceEntriesId, i);
    DataContainer* entry = item ? item->GetContainer() : nullptr;
    if (!entry || !entry->GetBool(kSourceBoundId)) continue;
    if (Link* link = entry->GetLink(kSourceLinkId)) link->SetTarget(GetDocument(), -1);
    entry->SetBool(kSourceBoundId, false);
  }
  SourceDefinitionList* definitions = GetSourceDefinitions();
  if (!definitions) return;
  std::int32_t next = 0;
  auto bind = [this](DataContainer* entry, const Node* child) {
    if (!entry) return;
    if (Link* link = entry->GetLink(kSourceLinkId)) link->SetTarget(GetDocument(), child ? child->GetObjectId() : -1);
    entry->SetBool(kSourceBoundId, true);
  };
  const std::int32_t children = GetChildCount();
  for (std::int32_t d = 0; d < definitions->GetCount() && next < children; ++d) {
    const SourceDefinition* definition = (*definitions)[d];
    if (!definition || (definition->flags & SourceDefinition::kHeading)) continue;
    if (definition->flags & SourceDefinition::kSingle) {
      const bool last = d + 1 == definitions->GetCount();
      if (!(definition->flags & SourceDefinition::kOptional) || last) {
        bind(GetSourceEntry(definition->sourceId, 0), GetChild(next));
        ++next;
      }
      continue;
    }
    for (std::int32_t k = 0; next < children; ++next) {
      bind(GetSourceEntry(definition->sourceId, k), GetChild(next));
      ++k;
      if (k == GetSourceEntryCount(definition->sourceId)) AddSourceEntry(*definition);
    }
  }
  definitions->Clear();
  delete definitions;
}

void Node::OnSourceLinkChanged(std::int32_t) {}
void Node::OnSourceListAction(const SourceListAction&) {}

}  // namespace QEL
