/*
 * Lets the user walk through folders and hands back the path left in the edit. A move by button,
 * list or typed path records the place it leaves and ends in GoTo, which rewrites the path value,
 * reads the folder again and rebuilds its list. ListPlaces and ListFolder only fill arrays;
 * GetListRows turns these into rows in the same order, so a row number is also an array index. The
 * bound path value changes as soon as the user edits it, while `current` keeps the last folder
 * listed.
 */
#include "library/gui/WindowFolderSelect.h"

#include <new>

#include "library/core/Folders.h"
#include "library/core/QuickSort.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "platform/win32/Drives.h"
#include "platform/win32/Files.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0x1030;
constexpr std::int32_t kCaptionGroup = 4;
constexpr std::int32_t kIconButton = 2;
constexpr std::int32_t kIconBack = 0x2A2;
constexpr std::int32_t kIconForward = 0x2A3;
constexpr std::int32_t kIconUp = 0x2A0;
// A volume name this short says nothing about the volume.
constexpr std::int32_t kShortestLabel = 3;

String WithoutLastUnit(const String& text) { return text.Mid(0, text.GetLength() - 1); }

bool StartsWith(const String& text, char16_t unit) { return text.GetLength() > 0 && text[0] == unit; }

void AddTextRow(ControlList* list, const String& text) {
  ListRow* row = list->NewRow();
  if (row && row->cells.GetCount() > 0) row->cells[0].text = text;
}

}  // namespace

bool WindowFolderSelect::PathExists(const String& path) {
  const String normal = String::NormalizePath(path, false);
  return !normal.IsEmpty() && GetFileAttributesW(normal.GetText()) != INVALID_FILE_ATTRIBUTES;
}

void WindowFolderSelect::ListFolder(const String& folder, Array<FolderEntry>& out) {
  out.Clear();
  // The trailing separator makes the pattern match the folder's contents and not the folder
  // itself: `C:\Data` becomes `C:\Data\*`.
  const String pattern = String::NormalizePath(folder, true) + String(u"*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.GetText(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    FolderEntry entry;
    entry.name = String::FromWide(found.cFileName);
    // Names that start with a dollar sign, such as `$Recycle.Bin`, are left out, as is the
    // folder's entry for itself.
    if (entry.name.IsEmpty() || entry.name == String(u".") || StartsWith(entry.name, u'$')) continue;
    entry.isParent = entry.name == String(u"..");
    out.Add(entry);
  } while (FindNextFileW(search, &found));
  FindClose(search);

  const String::CompareFlags folded{true, false};
  QuickSort(out.GetItems(), out.GetCount(), [&folded](const FolderEntry& a, const FolderEntry& b) {
    return String::CompareLess(a.name, b.name, &folded);
  });
}

void WindowFolderSelect::ListPlaces(Array<PlaceEntry>& out) {
  out.Clear();
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  auto* roots = new (std::nothrow) WCHAR[needed + 1];
  if (!roots) return;
  // On success the returned count leaves out the final null, so a value this large means the
  // buffer was too small, as when a drive appeared between the two calls.
  if (GetLogicalDriveStringsW(needed + 1, roots) >= needed + 1) {
    delete[] roots;
    return;
  }
  // The buffer holds null-terminated roots one after another, and an empty one ends it. The
  // pointer moves past a root before the checks below, so `continue` cannot repeat the same drive.
  for (const WCHAR* root = roots; *root;) {
    const String rootText = String::FromWide(root);
    while (*root) ++root;
    ++root;
    WCHAR volumeName[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(rootText.GetText(), volumeName, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
      continue;
    if (GetDriveTypeW(rootText.GetText()) != DRIVE_FIXED) continue;
    const String name = String::FromWide(volumeName);
    const String label = name.GetLength() < kShortestLabel ? String(u"Local Disk") : name;
    // For `C:\` with the volume name `OS`, two characters and so below kShortestLabel, the text is
    // `Local Disk (C:)`; the path gets its separator back.
    const String folder = WithoutLastUnit(rootText);
    PlaceEntry place;
    // The root folder is all separator: without it the text would show nothing.
    place.text = label + String(u" (") + (folder.IsEmpty() ? rootText : folder) + String(u")");
    place.path = folder;
    place.path.AppendChar(PATH_SEPARATOR);
    out.Add(place);
  }
  delete[] roots;
}

bool WindowFolderSelect::SelectFolder(String& path) {
  const FocusReturn focus;
  // Stays at cancel when the picker cannot be allocated, so the caller's path is left as it was.
  std::int32_t result = kResultCancel;
  String chosen;
  if (auto* picker = new (std::nothrow) WindowFolderSelect(path)) {
    result = picker->RunModalLoop();
    // Copied before Delete, since the value belongs to the picker.
    chosen = picker->GetPath();
    picker->Delete();
  }
  focus.Restore(u"WindowFolderSelect::SelectFolder");
  if (result != kResultOk) return false;
  path = chosen;
  return true;
}

WindowFolderSelect::WindowFolderSelect(String folder) : WindowPicker(SizeInt{600, 500}, 800) {
  SetTitle(GetString(kTitleString));
  // The value must exist before the edit binds to it, and SetPath needs both. The arrays are
  // filled last; the rows follow when the lists ask for them.
  CreateValues();
  BuildControls();
  if (!PathExists(folder)) folder = String::NormalizePath(GetCurrentFolder(), true);
  SetPath(folder);
  current = folder;
  ListPlaces(places);
  ListFolder(folder, folders);
}

WindowFolderSelect::~WindowFolderSelect() {
  // The controls are bound to the values: they go first.
  RemoveControls(true);
  delete values;
  delete attributes;
}

void WindowFolderSelect::CreateValues() {
  // If this fails, `values` stays null, and GetPath then answers with an empty path.
  attributes = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributes) return;
  attributes->AddString(kPathId, String());
  values = attributes->CreateContainer();
}

void WindowFolderSelect::BuildControls() {
  root = AddRoot(kCaptionGroup);
  pathEdit = new ControlEdit(this);
  Data* path = values ? values->Find(kPathId) : nullptr;
  pathEdit->Bind(attributes ? const_cast<AttributeDescriptor*>(attributes->FindDescriptor(kPathId)) : nullptr, path,
                 kPathId, -1, kClassId);
  // The sizes given in this method do not last: OnSize gives every control its rectangle.
  pathEdit->Create(0, 0, -1, -1, 1);
  Window::AddControl(pathEdit);

  const struct {
    ControlButton** button;
    std::int32_t id;
    std::int32_t icon;
  } arrows[] = {{&backButton, kBackId, kIconBack}, {&forwardButton, kForwardId, kIconForward}, {&upButton, kUpId, kIconUp}};
  for (const auto& arrow : arrows) {
    *arrow.button = new ControlButton(this, nullptr);
    AddControl(*arrow.button, 0, 0, nullptr, arrow.id);
    (*arrow.button)->SetIconStyled(kIconButton, arrow.icon, 2, 2);
  }

  for (ControlList** list : {&placesList, &folderList}) {
    *list = new ControlList(this);
    (*list)->SetFullRowSelect(true);
    AddControl(*list, -1, -1, nullptr, list == &placesList ? kPlacesId : kFoldersId);
  }
  okButton = new ControlButton(this, nullptr);
  AddControl(okButton, -1, -1, nullptr, kOkId);
  cancelButton = new ControlButton(this, nullptr);
  AddControl(cancelButton, -1, -1, nullptr, kCancelId);
}

String WindowFolderSelect::GetPath() const {
  const Data* path = values ? values->Find(kPathId) : nullptr;
  const String* text = path ? path->GetString() : nullptr;
  return text ? *text : String();
}

void WindowFolderSelect::SetPath(const String& path) {
  // The value is written first, because the edit then reloads its text from it.
  if (Data* value = values ? values->Find(kPathId) : nullptr) value->SetString(path);
  if (pathEdit) pathEdit->LoadText();
}

// Leaves both histories alone, so callers record the old place first. `folders` must be refilled
// before SendRebuild, because GetListRows reads it.
void WindowFolderSelect::GoTo(const String& folder) {
  const String normal = String::NormalizePath(folder, true);
  SetPath(normal);
  ListFolder(normal, folders);
  current = normal;
  folderList->SetSelectedRow(0);
  SendRebuild(folderList);
  Redraw(u"WindowFolderSelect::ControlNotifyChange", kRedrawAll);
}

void WindowFolderSelect::PushHistory(const String& folder) {
  backHistory.Add(folder);
  // A new move drops the folders that the forward button would have returned to.
  forwardHistory.Clear();
}

// With A and B in the back history and C shown, the back button moves C to the forward history and
// shows B, leaving A. The shown path is saved before GoTo overwrites it; the forward button only
// swaps the arguments.
void WindowFolderSelect::StepHistory(Array<String>& from, Array<String>& to) {
  if (from.GetCount() == 0) return;
  const String target = from[from.GetCount() - 1];
  from.RemoveAt(from.GetCount() - 1);
  to.Add(GetPath());
  GoTo(target);
}

bool WindowFolderSelect::IsControlEnabled(Control* control) {
  if (control == backButton) return backHistory.GetCount() > 0;
  if (control == forwardButton) return forwardHistory.GetCount() > 0;
  // A path without a parent folder turns the button off; the command handler makes the same test
  // again.
  if (control == upButton) return !String::GetParentFolder(GetPath()).IsEmpty();
  if (control == okButton) return PathExists(GetPath());
  return true;
}

bool WindowFolderSelect::GetListColumns(Control* control) {
  ControlList* list = control == placesList ? placesList : control == folderList ? folderList : nullptr;
  if (!list) return Window::GetListColumns(control);
  // Clearing first keeps a repeated call from doubling the column.
  list->RemoveAllColumns();
  if (list == placesList)
    AddListColumn(list, u"Places", 205);
  else
    AddListColumn(list, u"Folder Name", 320);
  return true;
}

bool WindowFolderSelect::GetListRows(Control* control) {
  if (control == placesList) {
    for (std::int32_t i = 0; i < places.GetCount(); ++i) AddTextRow(placesList, places[i].text);
  } else if (control == folderList) {
    for (std::int32_t i = 0; i < folders.GetCount(); ++i) AddTextRow(folderList, folders[i].name);
  } else {
    return Window::GetListRows(control);
  }
  control->Relayout();
  return true;
}

void WindowFolderSelect::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control == backButton) {
    StepHistory(backHistory, forwardHistory);
  } else if (control == forwardButton) {
    StepHistory(forwardHistory, backHistory);
  } else if (control == upButton) {
    const String parent = String::GetParentFolder(GetPath());
    if (!parent.IsEmpty()) {
      PushHistory(GetPath());
      GoTo(parent);
    }
  } else if (control == okButton) {
    EndModalLoop(kResultOk);
  } else if (control == cancelButton) {
    EndModalLoop(kResultCancel);
  }
  Window::ControlNotifyCommand(control, argument);
}

void WindowFolderSelect::ControlNotifyChange(Control* control) {
  if (control == pathEdit) {
    // The value already holds the typed text, so the history gets `current`, the folder being
    // left. A path that does not exist is undone by going to `current` again, with no history
    // entry.
    const String typed = String::NormalizePath(GetPath(), true);
    if (PathExists(typed)) {
      PushHistory(current);
      GoTo(typed);
    } else {
      GoTo(current);
    }
  }
  Window::ControlNotifyChange(control);
}

void WindowFolderSelect::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control == placesList) {
    if (action.code == ListNotification::kClick && action.row >= 0 && action.row < places.GetCount()) {
      PushHistory(GetPath());
      GoTo(places[action.row].path);
    }
    Redraw(u"WindowFolderSelect::ControlNotifyAction", kRedrawAll);
  } else if (control == folderList) {
    if (action.code == ListNotification::kDoubleClick && action.row >= 0 && action.row < folders.GetCount()) {
      const FolderEntry& entry = folders[action.row];
      // Built as a string of its own before GoTo, which refills `folders` while `entry` still
      // refers into it.
      const String target = entry.isParent ? String::GetParentFolder(GetPath()) : GetPath() + entry.name;
      PushHistory(GetPath());
      GoTo(target);
      Redraw(u"WindowFolderSelect::ControlNotifyAction", kRedrawAll);
    }
  }
  Window::ControlNotifyAction(control, action);
}

void WindowFolderSelect::OnSize(std::int32_t width, std::int32_t height) {
  root->SetRect(0, 0, width - 4, height - 4);
  pathEdit->SetRect(8, 20, width - 92, 22);
  backButton->SetRect(width - 80, 20, 22, 22);
  forwardButton->SetRect(width - 56, 20, 22, 22);
  upButton->SetRect(width - 32, 20, 22, 22);
  // The lists share the width 40 to 60 after 24 for margins and gap: at 600, the 576 left give 230
  // and 345, so places span 8 to 238 and folders 243 to 588.
  const std::int32_t placesWidth = static_cast<std::int32_t>((width - 24) * 0.4);
  const std::int32_t foldersWidth = static_cast<std::int32_t>((width - 24) * 0.6);
  placesList->SetRect(8, 50, placesWidth, height - 96);
  folderList->SetRect(width - foldersWidth - 12, 50, foldersWidth, height - 96);
  okButton->SetRect(width - 180, height - 36, 80, 22);
  // Ends at width - 12, in line with the right edge of the folder list.
  cancelButton->SetRect(width - 92, height - 36, 80, 22);
  Window::OnSize(width, height);
}

}  // namespace QEL
