#include "library/gui/ListRow.h"

#include "library/gui/ControlList.h"
#include "library/gui/Window.h"

namespace QEL {

void ListCell::AttachControl(AttributeDescriptor* descriptor, Data* bound, Control* control, ControlList* list,
                             std::int32_t inset, std::int32_t attributeId) {
  if (!control || !list) return;
  editor = control;
  editorInsetX = inset;
  value = bound;
  control->SetParent(list);
  control->SetFrameStyle(Control::kFrameNone);
  control->SetCellStyle(true);
  control->SetInner(true);
  if (Window* window = list->GetWindow()) window->AddControl(control);
  control->Create(0, 0, 0, 0, list->GetLayer() + 1);
  control->Bind(descriptor, bound, attributeId, -1, list->GetStringClassId());
}

ListRow::~ListRow() {
  for (std::int32_t i = 0; i < cells.GetCount(); ++i) {
    Control* editor = cells[i].editor;
    cells[i].editor = nullptr;
    if (!editor) continue;
    // An editor no window took is the row's own.
    Window* window = editor->GetWindow();
    bool held = false;
    for (std::int32_t k = 0; window && k < window->GetControlCount() && !held; ++k) held = window->GetControl(k) == editor;
    if (held) {
      window->RemoveControl(editor);
    } else {
      delete editor;
    }
  }
}

}  // namespace QEL
