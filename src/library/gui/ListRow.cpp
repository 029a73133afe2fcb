/*
 * Attaches editor controls to list cells and takes them out of their window when the row is
 * destroyed. AttachControl hands the editor to the list's window, which owns it; the cell keeps a
 * plain pointer, from which the row's destructor finds the editor again.
 */
#include "library/gui/ListRow.h"

#include "library/gui/ControlList.h"
#include "library/gui/Window.h"

namespace QEL {

bool WindowHolds(const Window* window, const Control* control) {
  for (std::int32_t i = 0; window && i < window->GetControlCount(); ++i) {
    if (window->GetControl(i) == control) return true;
  }
  return false;
}

void ListCell::AttachControl(AttributeDescriptor* descriptor, Data* bound, Control* control, ControlList* list,
                             std::int32_t inset, std::int32_t attributeId) {
  if (!control) return;
  Window* window = list ? list->GetWindow() : nullptr;
  // Only a window owns controls: without one the editor is not kept.
  if (!window) {
    delete control;
    return;
  }
  control->SetParent(list);
  control->SetFrameStyle(Control::kFrameNone);
  control->SetCellStyle(true);
  control->SetInner(true);
  window->AddControl(control);
  // A window out of memory has deleted the control.
  if (!WindowHolds(window, control)) return;
  // Set only once the window holds the editor, so a failed attach leaves the cell as it was.
  editor = control;
  editorInsetX = inset;
  value = bound;
  control->Create(0, 0, 0, 0, list->GetLayer() + 1);
  control->Bind(descriptor, bound, attributeId, -1, list->GetStringClassId());
}

ListRow::~ListRow() {
  for (std::int32_t i = 0; i < cells.GetCount(); ++i) {
    Control* editor = cells[i].editor;
    // Cleared before RemoveControl, so the cell does not point at an editor that is being removed.
    cells[i].editor = nullptr;
    if (!editor) continue;
    Window* window = editor->GetWindow();
    if (WindowHolds(window, editor)) window->RemoveControl(editor);
  }
}

}  // namespace QEL
