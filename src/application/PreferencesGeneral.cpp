/*
 * Keeps the general settings in the page's attribute container and hands them out through typed
 * getters. RegisterTemplate supplies the ids, defaults and ranges, and must run before the base
 * class can create a container from them. BuildDialog binds a panel to that container, and
 * OnAttributesChanged turns a change into user interface messages. Recent files and custom colours
 * live in the same container as arrays without a template entry, so they start empty and grow when
 * a path is added or a colour is read.
 */
#include "application/PreferencesGeneral.h"

#include <initializer_list>
#include <new>

#include "application/AttributeReads.h"
#include "library/core/Array.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

// The panel receives the addresses of these flags, so they must outlive every dialog. Static
// storage does that, and it makes the collapsed state common to all panels of this page.
std::uint8_t undoSectionCollapsed = 0;
std::uint8_t editingSectionCollapsed = 0;
std::uint8_t displaySectionCollapsed = 0;

void AddCheckBoxRows(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) dialog.AddCheckBox(parent, id);
}

}  // namespace

PreferencesGeneral::PreferencesGeneral() : PreferencesPage(kClassId, u"PreferencesGeneral") {}

bool PreferencesGeneral::RegisterTemplate() {
  // Without memory the function still returns true and nothing is registered;
  // CreateAttributesFromTemplate then reports the missing template by returning false.
  auto* general = new (std::nothrow) AttributeTemplate(u"Preferences General", kClassId);
  if (!general) return true;
  general->AddInt(0x1000, 0, 0, 3);
  // The integers after the id are the default, the lowest and the highest value: the undo depth
  // starts at 8 and its range is 0 to 32.
  general->AddInt(kUndoDepthId, 8, 0, 32);
  general->AddInt(kRecentShownId, 6, 1, 12);
  general->AddInt(0x1020, 80, 0, 100);
  general->AddInt(kDragSensitivityId, 5, 1, 10);
  general->AddBool(0x1110, true);
  general->AddBool(0x1120, true);
  general->AddBool(kSelectionToggleId, true);
  general->AddBool(kHoverHighlightId, true);
  general->AddFloat(kGeometryDisplaySizeId, 0.1, 0.0, 1.0, 0.01, 0.01);
  general->AddFloat(kPickRadiusId, 12.0, 1.0, 32.0, 1.0, 1.0);
  general->AddInt(kCreationModeId, 0, 0, 1);
  general->AddBool(kFlatBordersId, false);
  general->AddBool(kCompactToolBarsId, false);
  general->AddBool(kAntiAliasingId, true);
  general->AddBool(kHelperObjectsId, true);
  general->AddBool(kHiddenLinesId, true);
  general->AddFloat(kGeometryDisplayOffsetId, 0.001, 0.0, 1.0, 0.001, 0.001);
  general->AddFloat(0x1300, 10000.0, 1.0, 1000000.0, 1.0, 1.0);
  general->AddBool(kShowWelcomeId, true);
  // The qualified name is needed: inside the class, plain RegisterTemplate finds this static
  // member, which takes no argument, and hides the namespace function.
  QEL::RegisterTemplate(general);
  return true;
}

Dialog* PreferencesGeneral::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  Control* page = dialog->AddGroup(parent, 0x1A00, Dialog::kGroupOuter);
  // Sections and rows are added in reading order, so moving a call moves its row. The attributes
  // 0x1000, 0x1300 and kShowWelcomeId are in the template but get no row here.
  Control* undo = dialog->AddSection(page, 0x1A10, &undoSectionCollapsed);
  AddNumericRows(*dialog, undo, {kUndoDepthId, kRecentShownId, 0x1020});
  Control* editing = dialog->AddSection(page, 0x1A20, &editingSectionCollapsed);
  AddNumericRows(*dialog, editing, {kDragSensitivityId});
  AddCheckBoxRows(*dialog, editing,
                  {kFlatBordersId, kCompactToolBarsId, 0x1110, 0x1120, kSelectionToggleId, kHoverHighlightId});
  AddNumericRows(*dialog, editing, {kGeometryDisplaySizeId, kPickRadiusId});
  // This page does not override FillCombo, so the base version returns false and the combo takes
  // its items from its label's entries.
  dialog->AddCombo(editing, kCreationModeId);
  Control* display = dialog->AddSection(page, 0x1A30, &displaySectionCollapsed);
  AddCheckBoxRows(*dialog, display, {kAntiAliasingId, kHelperObjectsId, kHiddenLinesId});
  AddNumericRows(*dialog, display, {kGeometryDisplayOffsetId});
  return dialog;
}

// The checks are independent and the redraw follows for every attribute. A new recent count only
// rebuilds the toolbar menus, while the two border and toolbar switches need the whole interface
// rebuilt.
void PreferencesGeneral::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kRecentShownId) SendMessage(MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0);
  if (attributeId == kFlatBordersId || attributeId == kCompactToolBarsId) SendMessage(MESSAGE_UI_REBUILD, 0);
  SendControlRedraw();
}

// Rebuilds the list instead of shifting it: the surviving entries are copied out, the array is
// emptied, then the new path is written at 0 and the others follow. The path is taken by value, so
// it stays valid when the stored strings are deleted.
void PreferencesGeneral::AddRecentFile(String path) {
  DataContainer* a = GetAttributes();
  if (!a) return;
  Array<String> kept;
  bool matched = false;
  for (std::int32_t i = 0; i < a->GetArrayCount(kRecentFilesId); ++i) {
    const Data* item = a->GetArrayItem(kRecentFilesId, i);
    const String* entry = item ? item->GetString() : nullptr;
    // Items that hold no string are dropped from the rebuilt list.
    if (!entry) continue;
    if (!matched && *entry == path) {
      matched = true;
      continue;
    }
    kept.Add(*entry);
  }
  if (ArrayPtr<Data>* list = a->GetArray(kRecentFilesId)) list->DeleteAll();
  if (Data* first = a->GetOrAddArrayItem(kRecentFilesId, 0)) first->SetString(path);
  // Kept entry i goes to slot i + 1, and the bound leaves room for the new path. With 16 other
  // paths stored, entries 0 to 14 land in slots 1 to 15 and the oldest falls off.
  for (std::int32_t i = 0; i < kept.GetCount() && i + 1 < kMaxRecentFiles; ++i) {
    if (Data* item = a->GetOrAddArrayItem(kRecentFilesId, i + 1)) item->SetString(kept[i]);
  }
}

std::int32_t PreferencesGeneral::GetRecentFileCount() const {
  const DataContainer* a = GetAttributes();
  const std::int32_t shown = ReadInt32(a, kRecentShownId);
  const std::int32_t stored = a ? a->GetArrayCount(kRecentFilesId) : 0;
  // The smaller number wins: with 6 to show and 3 stored the result is 3, so a caller counting up
  // to it stays inside the stored list.
  return shown < stored ? shown : stored;
}

String PreferencesGeneral::GetRecentFile(std::int32_t index) const {
  const DataContainer* a = GetAttributes();
  return a ? a->GetListString(index) : String();
}

// Not const, because reading past the end adds an entry. With 2 colours stored, index 5 makes
// entry 5 white; no colour is set for 2 to 4, which then read as kNoColor.
Color PreferencesGeneral::GetCustomColor(std::int32_t index) {
  static constexpr Color kWhite{1.0, 1.0, 1.0, 1.0};
  static constexpr Color kNoColor{0.0, 0.0, 0.0, 1.0};
  DataContainer* a = GetAttributes();
  if (!a || index < 0) return kNoColor;
  if (index >= a->GetArrayCount(kCustomColorsId)) {
    if (Data* added = a->GetOrAddArrayItem(kCustomColorsId, index)) added->SetColor(kWhite);
  }
  // Read again after the possible growth, so a failed add shows up as a null item and ends in
  // kNoColor.
  const Data* item = a->GetArrayItem(kCustomColorsId, index);
  if (!item || item->GetKind() == DataKindNull) return kNoColor;
  const Color* color = item->GetColor();
  return color ? *color : Color{};
}

std::int32_t PreferencesGeneral::GetDragSensitivity() const { return ReadInt32(GetAttributes(), kDragSensitivityId); }

bool PreferencesGeneral::GetSelectionToggleOption() const { return ReadBool(GetAttributes(), kSelectionToggleId); }

bool PreferencesGeneral::GetFlatBordersOption() const { return ReadBool(GetAttributes(), kFlatBordersId); }

double PreferencesGeneral::GetGeometryDisplaySize() const {
  return ReadFloat64(GetAttributes(), kGeometryDisplaySizeId);
}

std::int32_t PreferencesGeneral::GetCreationMode() const { return ReadInt32(GetAttributes(), kCreationModeId); }

bool PreferencesGeneral::ShowHelperObjects() const { return ReadBool(GetAttributes(), kHelperObjectsId); }

double PreferencesGeneral::GetGeometryDisplayOffset() const {
  return ReadFloat64(GetAttributes(), kGeometryDisplayOffsetId);
}

}  // namespace QEL
