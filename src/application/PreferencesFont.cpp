/*
 * Keeps the interface fonts as slots, one container per key, each holding the font's values and a
 * font object with the GDI handle made from them. The values are what is edited; RebuildFont turns
 * them into a new handle and has to follow any change to them. The list shows all slots, and
 * choosing a row stores its index and points an external reference at the slot, through which the
 * editor controls work. Pages read from a file are completed by OnAttributesRead.
 */
#include "application/PreferencesFont.h"

#include <algorithm>
#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataFont.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "platform/gdi/Gdi.h"

namespace QEL {

namespace {

// Tests the stored kind as well as presence, so a value of the wrong kind is repaired like a
// missing one.
bool HasKind(const DataContainer& container, std::int32_t id, std::int32_t kind) {
  const Data* value = container.Find(id);
  return value && value->GetKind() == kind;
}

struct ColumnSpec {
  std::int32_t attributeId;
  std::int32_t width;
  ControlKind kind;
  std::int32_t option;
};

// Sets both the headings and the order of the cells: FillList adds six cells per slot in this
// order, so the two stay aligned.
constexpr ColumnSpec kColumns[] = {
    {PreferencesFont::kNameId, 120, ControlKind::Edit, 0},
    {PreferencesFont::kFaceId, 120, ControlKind::Edit, 0},
    {PreferencesFont::kWeightId, 76, ControlKind::Combo, 0},
    {PreferencesFont::kHeightId, 56, ControlKind::Edit, 0},
    {PreferencesFont::kItalicId, 56, ControlKind::CheckBox, 2},
    {PreferencesFont::kUnderlineId, 64, ControlKind::CheckBox, 2},
};

}  // namespace

// Key, face, weight, height and italic. The position in this table is the slot index used by
// FindSlot and the stored selection, so reordering rows changes which slot an index means.
const PreferencesFont::SlotDefault PreferencesFont::kDefaults[kSlotCount] = {
    {0x2400, u"MS Sans Serif", 400, 8, false}, {0x2410, u"MS Sans Serif", 700, 8, false},
    {0x2420, u"Arial", 700, 16, false},        {0x2500, u"Tahoma", 400, 13, false},
    {0x2510, u"Tahoma", 400, 13, false},       {0x2520, u"Tahoma", 400, 13, true},
    {0x2530, u"Tahoma", 700, 13, false},       {0x2540, u"Tahoma", 700, 13, true},
    {0x2550, u"Tahoma", 400, 13, false},       {0x2560, u"MS Sans Serif", 700, 16, false},
    {0x2570, u"MS Sans Serif", 400, 8, false}, {0x2600, u"Tahoma", 700, 13, false},
    {0x2610, u"Tahoma", 400, 13, false},       {0x2620, u"Tahoma", 400, 13, false},
    {0x2700, u"MS Sans Serif", 700, 13, false}, {0x2800, u"Tahoma", 400, 13, false},
};

// Only weight and height get descriptors, which FillList later attaches to their cells. The result
// is true even when the template cannot be allocated.
bool PreferencesFont::RegisterTemplate() {
  auto* font = new (std::nothrow) AttributeTemplate(u"Font", kClassId);
  if (!font) return true;
  font->AddInt(kWeightId, 400, 0, 1000);
  font->AddInt(kHeightId, 13, 4, 32);
  // Qualified, because the member of the same name hides the registry function here.
  QEL::RegisterTemplate(font);
  return true;
}

// Makes no slots; SetDefaultFonts or OnAttributesRead adds them. Index -1 means no selection, as
// FindSlot returns null for it. If the allocation fails, the page's attributes are left untouched.
bool PreferencesFont::CreateAttributes() {
  auto* container = new (std::nothrow) DataContainer(String(), -1);
  if (!container) return true;
  container->SetInt32(kSelectedIndexId, -1);
  container->SetExternal(kSelectedSlotId);
  if (Data* reference = container->FindAny(kSelectedSlotId)) reference->SetContainer(nullptr);
  SetAttributes(container);
  return true;
}

void PreferencesFont::SetDefaultFonts() {
  for (const SlotDefault& slot : kDefaults) SetFontSlot(slot.key, slot.face, slot.weight, slot.height, slot.italic);
}

// Puts a fresh container under the key in place of any earlier slot. The display name is looked up
// with the key itself as string id, and underline starts off.
void PreferencesFont::SetFontSlot(std::int32_t key, const String& face, std::int32_t weight, std::int32_t height,
                                  bool italic) {
  DataContainer* a = GetAttributes();
  if (!a) return;
  auto* slot = new (std::nothrow) DataContainer(String(), -1);
  if (!slot || !a->SetContainer(key, slot)) return;
  slot->SetString(kNameId, GetString(key));
  slot->SetString(kFaceId, face);
  slot->SetInt32(kWeightId, weight);
  slot->SetInt32(kHeightId, height);
  slot->SetBool(kItalicId, italic);
  slot->SetBool(kUnderlineId, false);
  // Has to precede RebuildFont, which does nothing for a slot without a font object.
  slot->SetCustomData(kFontObjectId, CustomDataFont::Create());
  RebuildFont(slot);
}

DataContainer* PreferencesFont::FindSlot(std::int32_t index) const {
  const DataContainer* a = GetAttributes();
  if (!a || index < 0 || index >= kSlotCount) return nullptr;
  return a->GetContainer(kDefaults[index].key);
}

std::int32_t PreferencesFont::GetSelectedIndex() const {
  const DataContainer* a = GetAttributes();
  return a ? a->GetInt32(kSelectedIndexId) : 0;
}

DataContainer* PreferencesFont::GetSelectedSlot() const { return FindSlot(GetSelectedIndex()); }

void PreferencesFont::RebuildFont(DataContainer* slot) {
  if (!slot) return;
  auto* font = dynamic_cast<CustomDataFont*>(slot->GetCustomData(kFontObjectId));
  if (!font) return;
  // Zeroed, so the copied face needs no terminator of its own and the fields not set below keep
  // GDI's defaults.
  LOGFONTW record{};
  // A longer face from a file is cut to what the record holds rather than overrun it; an
  // empty one leaves the choice of face to the font mapper.
  const String& face = slot->GetString(kFaceId);
  const std::int32_t length = std::min(face.GetLength(), kMaxFaceLength);
  for (std::int32_t i = 0; i < length; ++i) record.lfFaceName[i] = static_cast<WCHAR>(face.GetText()[i]);
  record.lfWeight = slot->GetInt32(kWeightId);
  // GDI matches a positive height against the cell height, a negative one against the character
  // height; the defaults are positive.
  record.lfHeight = slot->GetInt32(kHeightId);
  record.lfItalic = slot->GetBool(kItalicId) ? 1 : 0;
  record.lfUnderline = slot->GetBool(kUnderlineId) ? 1 : 0;
  font->SetHandle(CreateFontIndirectW(&record));
}

// Takes a slot key such as 0x2500, not an index. Null when the slot or its font object is absent.
CustomDataFont* PreferencesFont::GetFont(std::int32_t key) const {
  const DataContainer* a = GetAttributes();
  const DataContainer* slot = a && key >= 0 ? a->GetContainer(key) : nullptr;
  return slot ? dynamic_cast<CustomDataFont*>(slot->GetCustomData(kFontObjectId)) : nullptr;
}

bool PreferencesFont::FillCombo(std::int32_t attributeId, const DataContainer* slot, ComboItems& combo) {
  combo.Clear();
  if (attributeId != kWeightId) return false;
  // Nine weights whose names follow kWeightId in the string ids: i = 3 gives string kWeightId + 4
  // and value 400.
  for (std::int32_t i = 0; i < 9; ++i) combo.Add(GetString(kWeightId + 1 + i), (i + 1) * 100);
  if (slot) combo.Select(slot->GetInt32(kWeightId));
  return true;
}

bool PreferencesFont::FillList(std::int32_t attributeId, ListContent& list) {
  list.columns.Clear();
  list.cells.Clear();
  list.selectedRow = -1;
  if (attributeId != kListId) return false;
  for (const ColumnSpec& column : kColumns) list.columns.Add(ListContentColumn{GetString(column.attributeId), column.width});
  const AttributeTemplate* font = GetTemplate();
  for (std::int32_t i = 0; i < kSlotCount; ++i) {
    DataContainer* slot = FindSlot(i);
    // A skipped slot would shift the rows after it, while OnControlAction takes a row number as a
    // slot index; the two agree as long as every slot exists.
    if (!slot) continue;
    for (const ColumnSpec& column : kColumns) {
      ListContentCell cell;
      cell.data = slot;
      cell.attributeId = column.attributeId;
      cell.kind = column.kind;
      cell.option = column.option;
      const bool ranged = column.attributeId == kWeightId || column.attributeId == kHeightId;
      cell.range = ranged && font ? font->FindDescriptor(column.attributeId) : nullptr;
      list.cells.Add(cell);
    }
  }
  list.selectedRow = GetSelectedIndex();
  return true;
}

Dialog* PreferencesFont::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = CreatePanel(window);
  if (!dialog) return nullptr;
  Control* page = dialog->AddGroup(parent, 0x2A00, Dialog::kGroupOuter);
  dialog->AddList(page, kListId, 280, 0);
  // A sub-container group on the selection reference: the ids below are those of a slot, not of
  // the page.
  Control* editor = dialog->AddGroup(page, kSelectedSlotId, Dialog::kGroupSubContainer);
  dialog->AddEdit(editor, kFaceId, Dialog::kEditFont, 0, true, false);
  dialog->AddCombo(editor, kWeightId);
  dialog->AddEdit(editor, kHeightId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCheckBox(editor, kItalicId);
  dialog->AddCheckBox(editor, kUnderlineId);
  if (Control* preview = dialog->AddFont(editor)) preview->SetKindNumber(0, 48);
  return dialog;
}

void PreferencesFont::SetSelectedReference(DataContainer* slot) {
  DataContainer* a = GetAttributes();
  if (!a || !a->SetExternal(kSelectedSlotId)) return;
  Data* reference = a->FindAny(kSelectedSlotId);
  if (!reference) return;
  // The reference does not own the slot: the slot keeps its place in the page's tree.
  Data* owner = slot ? slot->GetOwner() : nullptr;
  reference->SetContainer(slot);
  // The owner is read before SetContainer and put back after it.
  if (slot) slot->SetOwner(owner);
}

void PreferencesFont::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  DataContainer* a = GetAttributes();
  if (attributeId != kListId || !a) return;
  // Stored first, because GetSelectedSlot reads it back. A row outside the table gives a null slot
  // and so clears the reference.
  a->SetInt32(kSelectedIndexId, action.row);
  SetSelectedReference(GetSelectedSlot());
  SetControlValue(kSelectedSlotId, 0);
  SendControlRedraw();
}

void PreferencesFont::OnAttributesChanged(std::int32_t) {
  // The list rows edit every slot, not only the selected one, and the change names only
  // the attribute: each slot's font is made again from its values.
  for (std::int32_t i = 0; i < kSlotCount; ++i) RebuildFont(FindSlot(i));
  SendControlRedraw();
}

// A missing slot gets its full defaults. In an existing one only face, weight, height and the font
// object are repaired; name, italic and underline stay as read.
void PreferencesFont::OnAttributesRead() {
  DataContainer* a = GetAttributes();
  if (!a) return;
  for (const SlotDefault& entry : kDefaults) {
    DataContainer* slot = a->GetContainer(entry.key);
    if (!slot) {
      SetFontSlot(entry.key, entry.face, entry.weight, entry.height, entry.italic);
      continue;
    }
    if (!HasKind(*slot, kFaceId, DataKindString)) slot->SetString(kFaceId, entry.face);
    if (!HasKind(*slot, kWeightId, DataKindInt32)) slot->SetInt32(kWeightId, entry.weight);
    if (!HasKind(*slot, kHeightId, DataKindInt32)) slot->SetInt32(kHeightId, entry.height);
    if (!dynamic_cast<CustomDataFont*>(slot->GetCustomData(kFontObjectId))) {
      slot->SetCustomData(kFontObjectId, CustomDataFont::Create());
    }
    // Done for intact slots too: a GDI handle has meaning only in the process that made it, so it
    // must be created anew from the values read.
    RebuildFont(slot);
  }
  // The selection is an external reference, stored without its slot.
  SetSelectedReference(nullptr);
}

}  // namespace QEL
