/*
 * Turns the actions of a list control into changes of an array attribute and keeps the selected
 * index and the selected-item reference in step with it. OnListAction is the entry point: it
 * changes the array, updates index and reference, then tells the host's controls to reload. The
 * attributes in the container hold all the list's state, so nothing about the selection is cached
 * here.
 */
#include "library/gui/Collection.h"

#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ListRow.h"

namespace QEL {

Collection::Collection(DataContainer* container, DataContainer* itemTemplate, WindowHost* host, std::int32_t baseId)
    : container(container), itemTemplate(itemTemplate), host(host), baseId(baseId) {}

Collection::~Collection() { delete itemTemplate; }

std::int32_t Collection::GetItemCount() const { return container ? container->GetArrayCount(baseId) : 0; }

// Makes sure the reference attribute exists, then points it at the item, or at nothing for null.
// The item's owner is read before SetContainer and put back afterwards.
void Collection::SetSelected(DataContainer* item) {
  if (!container || !container->SetExternal(baseId + kSelectedOffset)) return;
  Data* reference = container->FindAny(baseId + kSelectedOffset);
  if (!reference) return;
  // The reference does not own the item, which keeps its place in the array.
  Data* owner = item ? item->GetOwner() : nullptr;
  reference->SetContainer(item);
  if (item) item->SetOwner(owner);
}

void Collection::SetIndex(std::int32_t index) {
  if (container) container->SetInt32(baseId + kIndexOffset, index);
}

DataContainer* Collection::AddItem() {
  if (!container || !itemTemplate) return nullptr;
  DataContainer* item = itemTemplate->Clone();
  if (!item) return nullptr;
  // The current count is the first free index, so the clone is appended.
  const std::int32_t index = GetItemCount();
  if (!container->SetArrayItemContainer(baseId, index, item)) return nullptr;
  SetSelected(item);
  SetIndex(GetItemCount() - 1);
  return item;
}

DataContainer* Collection::GetSelectedItem() const {
  if (!container) return nullptr;
  const Data* item = container->GetArrayItem(baseId, GetSelectedIndex());
  return item && item->GetKind() == DataKindContainer ? item->GetContainer() : nullptr;
}

// The fallback of 0 makes the first item the selected one until an index is stored; a removal
// stores -1.
std::int32_t Collection::GetSelectedIndex() const {
  const Data* index = container ? container->Find(baseId + kIndexOffset) : nullptr;
  return index && index->GetKind() == DataKindInt32 ? index->GetInt32() : 0;
}

void Collection::SendToControl(std::int32_t id, const ListNotification* record) {
  // The record travels as a pointer in an integer. The records sent from here are locals of the
  // caller, so the receiver may use them only during the call.
  if (host) host->SetControlValue(id, reinterpret_cast<std::int64_t>(record));
}

void Collection::SendRebuild() {
  ListNotification rebuild;
  rebuild.code = ListNotification::kRebuild;
  SendToControl(baseId + kListOffset, &rebuild);
}

bool Collection::OnListAction(std::int32_t controlId, const ListNotification& notification) {
  if (controlId != baseId + kListOffset) return false;
  const std::int32_t row = notification.row;
  // True also implies a container, since the count is 0 without one; the cases below dereference
  // it on that basis.
  const bool inArray = row >= 0 && row < GetItemCount();
  switch (notification.code) {
    case ListNotification::kClick:
      // The index comes first because GetSelectedItem reads it back.
      SetIndex(row);
      SetSelected(GetSelectedItem());
      SendToControl(baseId + kSelectedOffset, nullptr);
      if (host) host->SendControlRedraw();
      return true;
    case ListNotification::kMoveUp:
    case ListNotification::kMoveDown: {
      // Moving row 2 up gives 1; moving row 0 up gives -1, which ends the action as handled with
      // nothing changed.
      const std::int32_t other = row + (notification.code == ListNotification::kMoveUp ? -1 : 1);
      if (!inArray || other < 0 || other >= GetItemCount()) return true;
      container->SwapArrayItems(baseId, row, other);
      // The moved item now sits at the other row, so the selection follows the item and not the
      // row.
      SetIndex(other);
      ListNotification select;
      select.code = ListNotification::kClick;
      select.row = other;
      SendToControl(baseId + kListOffset, &select);
      SendRebuild();
      SetSelected(GetSelectedItem());
      SendToControl(baseId + kSelectedOffset, nullptr);
      return true;
    }
    case ListNotification::kAdd:
      AddItem();
      SendToControl(baseId + kSelectedOffset, nullptr);
      SendRebuild();
      return true;
    case ListNotification::kRemove: {
      if (!inArray) return true;
      // The reference goes before the item it points to.
      SetSelected(nullptr);
      SetIndex(-1);
      // Clearing the index as well as the reference leaves no selection after a removal; the next
      // row is not selected in its place.
      if (ArrayPtr<Data>* items = container->GetArray(baseId)) RemoveDataArrayItem(*items, row);
      SendToControl(baseId + kSelectedOffset, nullptr);
      SendRebuild();
      return true;
    }
    default:
      return true;
  }
}

}  // namespace QEL
