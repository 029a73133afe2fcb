/*
 * Implements the life of a page's container and the filling of its panel. The container is created
 * from the registered template or handed in through SetAttributes, and the page deletes it when it
 * is replaced or the page ends. CreatePanel lends it to a dialog; when a list or combo of that
 * dialog asks for content, GetListColumns and GetListRows call the virtual FillList and FillCombo
 * and turn the answer into columns, cell editors and items. A derived page thus describes its
 * content without creating controls.
 */
#include "application/PreferencesPage.h"

#include "application/ListContent.h"

#include <new>

#include "library/core/Array.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"

namespace QEL {

PreferencesPage::PreferencesPage(std::int32_t classId, String className)
    : classId(classId), className(static_cast<String&&>(className)) {}

PreferencesPage::~PreferencesPage() {
  delete attributes;
  attributes = nullptr;
}

// Passing the current container again must do nothing, otherwise it would be deleted and then
// kept. After a real replacement, pointers obtained earlier from GetAttributes are no longer
// valid.
void PreferencesPage::SetAttributes(DataContainer* container) {
  if (container == attributes) return;
  delete attributes;
  attributes = container;
}

AttributeTemplate* PreferencesPage::GetTemplate() const { return FindTemplate(classId); }

// On failure the page keeps the container it had.
bool PreferencesPage::CreateAttributesFromTemplate() {
  const AttributeTemplate* pageTemplate = GetTemplate();
  DataContainer* container = pageTemplate ? pageTemplate->CreateContainer() : nullptr;
  if (!container) return false;
  SetAttributes(container);
  return true;
}

// Replaces a value that is missing or whose kind differs from the default's. A value of the right
// kind stays even when it is outside the template's range, so a stored spacing of 0.0 survives
// this and readers must still check for it.
void PreferencesPage::RestoreTemplateDefaults() {
  const AttributeTemplate* pageTemplate = GetTemplate();
  if (!pageTemplate || !attributes) return;
  Array<AttributeDescriptor*> descriptors;
  pageTemplate->GetDescriptors().Collect(descriptors);
  for (std::int32_t i = 0; i < descriptors.GetCount(); ++i) {
    // The loop owns the returned default and deletes it at the end of the pass; descriptors
    // without one are skipped.
    Data* fallback = descriptors[i]->GetDefault();
    if (!fallback) continue;
    const Data* stored = attributes->Find(descriptors[i]->GetId());
    if (!stored || stored->GetKind() != fallback->GetKind()) attributes->SetData(descriptors[i]->GetId(), *fallback);
    delete fallback;
  }
}

void PreferencesPage::AddNumericRows(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) dialog.AddEdit(parent, id, Dialog::kEditNumeric, 0, true, false);
}

Dialog* PreferencesPage::CreatePanel(Window* window) const {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  // The panel only borrows the container, which stays the page's to delete.
  dialog->SetData(attributes, GetTemplate(), classId);
  // The page's values reach its controls by the page's class id (SetControlValue).
  dialog->SetTemplateClassId(classId);
  return dialog;
}

bool PreferencesPage::FillList(std::int32_t, ListContent&) { return false; }

bool PreferencesPage::FillCombo(std::int32_t, const DataContainer*, ComboItems& combo) {
  // Cleared even though nothing is offered, so the caller is not left with old items.
  combo.Clear();
  return false;
}

namespace {

// The editor of one cell, by the kind the page gives it.
Control* MakeCellEditor(const ListContentCell& cell, Window* window) {
  switch (cell.kind) {
    case ControlKind::CheckBox:
      return new (std::nothrow) ControlCheckBox(window);
    case ControlKind::Combo:
      return new (std::nothrow) ControlCombo(window);
    // Every other kind gets an edit field, the one editor that uses the cell's button kind.
    default: {
      auto* edit = new (std::nothrow) ControlEdit(window);
      if (edit) edit->SetButtonKind(cell.buttonKind);
      return edit;
    }
  }
}

// The type is checked before the cast, so null and controls that are not lists both give null.
ControlList* AsList(Control* control) {
  return control && control->GetControlType() == Control::kTypeList ? static_cast<ControlList*>(control) : nullptr;
}

}  // namespace

// Serves combos as well as lists, and the combo is tried first. False means the page offers
// nothing for this control, which is then left as it was.
bool PreferencesPage::GetListColumns(Control* control) {
  if (ControlCombo* combo = AsComboControl(control)) {
    // The combo edits a value of one container: the page's own, a font slot of a list row,
    // or the slot the editor group shows.
    const Data* bound = combo->GetData(0);
    // The owner of the bound value tells apart combos that share an attribute id, such as the
    // weight combos of different font slots. It is null for a combo bound to nothing.
    ComboItems items;
    if (!FillCombo(combo->GetId(), bound ? bound->GetOwner() : nullptr, items)) return false;
    items.ShowIn(*combo);
    return true;
  }
  ControlList* list = AsList(control);
  ListContent content;
  if (!list || !FillList(list->GetId(), content)) return false;
  for (std::int32_t i = 0; i < content.columns.GetCount(); ++i) {
    list->AddColumn(new (std::nothrow) ListColumn(content.columns[i].header, content.columns[i].width));
  }
  return true;
}

// Asks FillList afresh rather than keeping the content from GetListColumns, so the rows show the
// current state. If a row cannot be made, the earlier rows stay and no selection is set.
bool PreferencesPage::GetListRows(Control* control) {
  ControlList* list = AsList(control);
  ListContent content;
  if (!list || !FillList(list->GetId(), content)) return false;
  for (std::int32_t r = 0; r < content.GetRowCount(); ++r) {
    ListRow* row = list->NewRow();
    if (!row) return false;
    // The row's own cell count sets the limit, so content beyond it is ignored.
    for (std::int32_t c = 0; c < row->cells.GetCount(); ++c) {
      const ListContentCell* cell = content.GetCell(r, c);
      // A cell without a container stays empty and gets no editor.
      if (!cell || !cell->data) continue;
      Control* editor = MakeCellEditor(*cell, list->GetWindow());
      if (!editor) continue;
      // Editors only read the range.
      row->cells[c].AttachControl(const_cast<AttributeDescriptor*>(cell->range), cell->data->Find(cell->attributeId),
                                  editor, list, 0, cell->attributeId);
    }
  }
  // Done last, once the row to select exists; a negative index means no selection.
  if (content.selectedRow >= 0) list->SetSelectedRow(content.selectedRow);
  return true;
}

}  // namespace QEL
