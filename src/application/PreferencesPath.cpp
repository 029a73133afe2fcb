/*
 * Keeps an ordered array of folder containers in the page's attributes and shows it as an editable
 * list. Readers walk from the attributes to the array, then to an entry's container and its
 * string. Button actions from the list edit the array in place, and a successful edit is followed
 * by a list rebuild and the page's change and redraw calls. The list rows have the same numbers as
 * the array entries, which the edits depend on.
 */
#include "application/PreferencesPath.h"

#include <new>

#include "application/PreferencePages.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"

namespace QEL {

PreferencesPath::PreferencesPath() : PreferencesPage(kClassId, u"PreferencesPath") {
  // When this allocation fails no attributes are set here, so the methods below test GetAttributes
  // for null.
  auto* container = new (std::nothrow) DataContainer(String(), -1);
  if (!container) return;
  container->SetArray(kFoldersId, new (std::nothrow) ArrayPtr<Data>);
  SetAttributes(container);
}

bool PreferencesPath::RegisterTemplate() { return RegisterEmptyTemplate(u"Paths", kClassId); }

std::int32_t PreferencesPath::GetPathCount() const {
  const DataContainer* a = GetAttributes();
  return a ? a->GetArrayCount(kFoldersId) : 0;
}

// Each lookup runs only if the one before it gave something, so a break anywhere in the chain ends
// in the empty string.
String PreferencesPath::GetPath(std::int32_t index) const {
  const DataContainer* a = GetAttributes();
  const Data* entry = a && index >= 0 ? a->GetArrayItem(kFoldersId, index) : nullptr;
  const DataContainer* folder = entry ? entry->GetContainer() : nullptr;
  return folder ? folder->GetString(kFolderId) : String();
}

Dialog* PreferencesPath::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  Control* page = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  dialog->AddList(page, kListId, kListHeight, kListOption);
  return dialog;
}

bool PreferencesPath::FillList(std::int32_t attributeId, ListContent& list) {
  // Clearing comes before the id test, so a refused list is left empty and without a selected row.
  list.columns.Clear();
  list.cells.Clear();
  list.selectedRow = -1;
  if (attributeId != kListId) return false;
  list.columns.Add(ListContentColumn{GetString(kFolderId), kColumnWidth});
  const DataContainer* a = GetAttributes();
  // Without attributes the count is 0, so the body is not entered and a needs no test of its own.
  for (std::int32_t i = 0; i < GetPathCount(); ++i) {
    const Data* entry = a->GetArrayItem(kFoldersId, i);
    ListContentCell cell;
    // An entry that is no container still gets a row, with null data; skipping it would shift the
    // later rows against their array indices.
    cell.data = entry ? entry->GetContainer() : nullptr;
    cell.attributeId = kFolderId;
    cell.buttonKind = Dialog::kEditFolder;
    list.cells.Add(cell);
  }
  return true;
}

void PreferencesPath::SendToList(std::int32_t action, std::int32_t row) {
  ListNotification record;
  record.code = action;
  record.row = row;
  SetControlValue(kListId, reinterpret_cast<std::int64_t>(&record));
}

void PreferencesPath::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  DataContainer* a = GetAttributes();
  if (attributeId != kListId || !a) return;
  const std::int32_t count = GetPathCount();
  const std::int32_t r = action.row;
  switch (action.code) {
    case ListAction::kMoveUp:
    case ListAction::kMoveDown: {
      // With three folders, moving row 2 down gives target 3 and moving row 0 up gives -1; both
      // are refused.
      const std::int32_t target = action.code == ListAction::kMoveUp ? r - 1 : r + 1;
      if (r < 0 || r >= count || target < 0 || target >= count) return;
      a->SwapArrayItems(kFoldersId, r, target);
      SendToList(ListNotification::kClick, target);
      break;
    }
    case ListAction::kAdd: {
      auto* folder = new (std::nothrow) DataContainer(String(), -1);
      if (!folder) return;
      folder->SetString(kFolderId, String());
      // Writing at index count appends: with two folders the new one becomes entry 2.
      if (!a->SetArrayItemContainer(kFoldersId, count, folder)) return;
      break;
    }
    case ListAction::kRemove: {
      ArrayPtr<Data>* folders = a->GetArray(kFoldersId);
      if (!folders || !RemoveDataArrayItem(*folders, r)) return;
      break;
    }
    default:
      return;
  }
  // Reached only after the array has changed; the refused cases return above and send nothing.
  SendToList(ListNotification::kRebuild, 0);
  SendGroupsChanged();
  SendControlRedraw();
}

}  // namespace QEL
