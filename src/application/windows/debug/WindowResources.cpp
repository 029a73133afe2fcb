/*
 * Edits a package's manifest in place and shows the resources built from it. The cells of the
 * manifest list hold edits bound straight to the entries' values, while row actions change the
 * manifest array and then refill the list. Rebuild has the package build its resources anew and
 * refills the second list. The package is borrowed: the window saves its manifest on destruction
 * but does not delete it, and without a package both lists stay empty.
 */
#include "application/windows/debug/WindowResources.h"

#include <new>

#include "application/Library.h"
#include "application/ResourcePackage.h"
#include "library/core/Messages.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ListRow.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0xF000;

// Null when the program has no library; the window then opens with empty lists and saves nothing.
ResourcePackage* ProgramPackage() {
  const Library* library = GetProgramLibrary();
  return library ? library->resources : nullptr;
}

// Binds a new edit to the entry's value with that id, so the cell works on the manifest itself and
// not on a text copy. The caller must have checked that the cell exists. With path set, the edit
// also gets a button for choosing a file.
void AttachEdit(ListRow* row, std::int32_t cell, DataContainer* entry, std::int32_t id, ControlList* list,
                Window* window, bool path) {
  auto* edit = new (std::nothrow) ControlEdit(window);
  if (!edit) return;
  if (path) edit->SetButtonKind(ControlEdit::kButtonOpenFile);
  row->cells[cell].AttachControl(nullptr, entry->Find(id), edit, list, 0, id);
}

}  // namespace

WindowResources::WindowResources() : WindowResources(ProgramPackage()) {}

WindowResources::WindowResources(ResourcePackage* resources)
    : WindowDeveloper(kTitleString, 320, 240, 800, -1), package(resources) {
  BuildControls(false);
  Open(760, 900);
}

WindowResources::~WindowResources() {
  // The cells' edits are bound to the manifest entries: they go before the manifest is read.
  RemoveControls(true);
  if (package) package->SaveManifest(package->GetFolder() + String(ResourcePackage::kManifestFileName));
}

// Makes the whole control tree, at first or again on MESSAGE_UI_REBUILD. The frames are rows of
// the root group, and the lists and the button are rows of the frames. The first build uses a
// provisional 256 by 256 area, which gives a root of 254 by 254 until OnSize sets the real size.
void WindowResources::BuildControls(bool rebuild) {
  RectInt area{0, 0, 256, 256};
  if (rebuild && root) area = GetClientRect();
  // The member pointers refer to the old controls until they are assigned below, so nothing in
  // between may use the lists or frames.
  RemoveControls(true);
  root = new ControlGroup(this);
  root->SetGroupKind(ControlGroup::kKindPlain);
  Place(root, kRootId, area.right - area.left - 2, area.bottom - area.top - 2, 0);
  root->SetX(area.left + 2);
  root->SetY(area.top + 2);

  manifestFrame = AddFrame(kManifestFrameId);
  AddSingleRow(root, manifestFrame);
  manifestList = AddList(manifestFrame, kManifestListId, false);
  manifestList->SetRowButtonMode(ControlList::kMoveAndRemoveButtons);
  rebuildButton = new ControlButton(this, nullptr);
  Place(rebuildButton, kRebuildId, 100, 20, 2);
  AddSingleRow(manifestFrame, rebuildButton);

  resourcesFrame = AddFrame(kResourcesFrameId);
  AddSingleRow(root, resourcesFrame);
  resourcesList = AddList(resourcesFrame, kResourcesListId, false);
  SetFocusControl(root);
  // On the first build the constructor calls Open next; a rebuild has no such step and initialises
  // the new controls here.
  if (rebuild) InitControls();
}

// The manifest is only read for this, so its list keeps its rows and just the resources list is
// refilled.
void WindowResources::Rebuild() {
  if (package) package->BuildResources();
  Refill(resourcesList);
  ControlNotifyGroupToggled(nullptr);
  Redraw(u"WindowResources::ControlNotifyCommand", kRedrawAll);
}

bool WindowResources::GetListColumns(Control* control) {
  if (control == manifestList) {
    manifestList->RemoveAllColumns();
    AddListColumn(manifestList, u"Name", 240);
    AddListColumn(manifestList, u"Filename", 300);
  } else if (control == resourcesList) {
    resourcesList->RemoveAllColumns();
    AddListColumn(resourcesList, u"Resource Name", 240);
    AddListColumn(resourcesList, u"Resource Size", 300);
  } else {
    return Window::GetListColumns(control);
  }
  return true;
}

bool WindowResources::GetListRows(Control* control) {
  if (control == manifestList) {
    const std::int32_t count = package ? package->GetManifest().GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
      DataContainerHolder* entry = package->GetManifest()[i];
      // The row is made before the entry is checked, so a null entry leaves a blank row. Row n
      // thus stays manifest entry n, which ControlNotifyAction relies on when it uses the row as
      // an index.
      ListRow* row = manifestList->NewRow();
      if (!row || row->cells.GetCount() < 2 || !entry || !entry->container) continue;
      AttachEdit(row, 0, entry->container, ResourcePackage::kEntryNameId, manifestList, this, false);
      AttachEdit(row, 1, entry->container, ResourcePackage::kSourcePathId, manifestList, this, true);
    }
  } else if (control == resourcesList) {
    const std::int32_t count = package ? package->GetResources().GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
      const ResourceEntry* resource = package->GetResources()[i];
      // No action maps these rows back to the package, so a null resource can be left out
      // entirely.
      if (!resource) continue;
      ListRow* row = resourcesList->NewRow();
      if (!row || row->cells.GetCount() < 2) continue;
      row->cells[0].text = resource->name;
      row->cells[1].text = String::FromIntDefault(resource->data.GetCount());
    }
  } else {
    return Window::GetListRows(control);
  }
  control->Relayout();
  return true;
}

void WindowResources::ControlNotifyCommand(Control* control, std::int32_t) {
  if (control && control->GetId() == kRebuildId) Rebuild();
}

void WindowResources::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control != manifestList || !package) return;
  ArrayPtr<DataContainerHolder>& manifest = package->GetManifest();
  const std::int32_t row = action.row;
  const bool inside = row >= 0 && row < manifest.GetCount();
  switch (action.code) {
    case kMoveUp:
    case kMoveDown: {
      // Moving row 2 up swaps it with row 1. Moving row 0 up gives -1, which fails the range
      // check, so nothing is swapped.
      const std::int32_t other = action.code == kMoveUp ? row - 1 : row + 1;
      const bool moved = inside && other >= 0 && other < manifest.GetCount();
      if (moved) package->SwapManifestEntries(row, other);
      Refill(manifestList);
      // The refill made new rows, so the selection is set again: on the entry's new row if it
      // moved, otherwise on the old one.
      ListNotification select;
      select.code = ListNotification::kClick;
      select.row = moved ? other : row;
      manifestList->SetValue(reinterpret_cast<std::int64_t>(&select));
      break;
    }
    case kAdd:
      // The manifest owns the entry only once Add accepts it; a refused entry is deleted here.
      if (DataContainerHolder* entry = CreateManifestEntry(); entry && !manifest.Add(entry)) delete entry;
      Refill(manifestList);
      break;
    case kRemove:
      if (inside) package->RemoveManifestEntry(row);
      Refill(manifestList);
      break;
    default:
      return;
  }
  ControlNotifyGroupToggled(nullptr);
  Redraw(u"WindowResources::ControlNotifyAction", kRedrawAll);
}

void WindowResources::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) {
    BuildControls(true);
    Relayout();
  }
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowResources::MessageHandler", 16);
}

void WindowResources::OnSize(std::int32_t width, std::int32_t height) {
  // The second half is rounded up, so an odd height loses nothing: 901 splits into 450 and 451. At
  // 900 the lists become 420 and 400 high.
  if (manifestList) manifestList->SetHeight(height / 2 - 30);
  if (resourcesList) resourcesList->SetHeight((height + 1) / 2 - 50);
  if (root) root->SetRect(2, 2, width - 2, height - 2);
  Window::OnSize(width, height);
}

}  // namespace QEL
