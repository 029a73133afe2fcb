/*
 * Shows a bound Bool as a check box and writes it back on a click. The checked field is only a
 * working copy: Paint and Refresh reload it from the data first, so outside changes win. A left
 * press arms the box, and the release flips the copy, stores it and reads it back.
 */
#include "library/gui/ControlCheckBox.h"

#include "library/data/Data.h"
#include "library/gui/AutoKey.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

void ControlCheckBox::ReadValue() {
  const Data* value = GetData(0);
  checked = value && value->GetKind() == DataKindBool && value->GetBool();
}

void ControlCheckBox::WriteValue() {
  const Data* value = GetData(0);
  // An equal value stops here, so no notification and no key result from a write that changes
  // nothing.
  if (!value || value->GetKind() != DataKindBool || value->GetBool() == checked) return;
  NotifyValue();
  // The typed setter keeps the attribute's tracks, which a whole copy would replace.
  Data* target = GetData(0);
  // The data is fetched again after NotifyValue, so it needs its own null test.
  if (!target) return;
  target->SetBool(checked);
  KeyAtCurrentFrame(*target);
  NotifyChange();
}

void ControlCheckBox::Paint(DrawContext& context) {
  ReadValue();
  painted = true;
  paintedChecked = checked;
  paintedEnabled = IsEnabled(false);
  const RectInt rect = GetRect();
  // The 13 pixel box starts 3 down in the 18 pixel row, which leaves 2 below it.
  const RectInt box{rect.left, rect.top + 3, rect.left + 13, rect.top + 16};
  context.FillRectangle(box, paintedEnabled ? GetKeyStateColor() : context.GetSchemeColorRef(0x1100));
  context.DrawBorder(box, 1, 1);
  if (checked) context.DrawCheckGlyph(box, context.GetSchemeColorRef(paintedEnabled ? 0x1110 : 0x1120));
}

bool ControlCheckBox::Refresh() {
  ReadValue();
  if (painted && checked == paintedChecked && IsEnabled(false) == paintedEnabled) return false;
  Redraw();
  return true;
}

void ControlCheckBox::OnMouseLButtonDown(std::int32_t, const PointInt&) {
  Window* owner = GetWindow();
  // Must be read before TakeFocus, which would make this control the focused one.
  const Control* previousFocus = owner ? owner->GetFocusControl() : nullptr;
  TakeFocus();
  if (!IsEnabled(false)) return;
  // The first click on an inner control only selects it; a further click, with focus already here,
  // toggles.
  if (GetInner() && previousFocus != this) {
    NotifySelected(true);
    return;
  }
  pressed = hot = true;
  SetCapture();
  TakeFocus();
}

void ControlCheckBox::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  if (pressed) {
    checked = !checked;
    WriteValue();
    // If nothing could be written, as with a value of another kind, this puts the box back to
    // unchecked.
    ReadValue();
    Redraw();
  }
  pressed = false;
  ReleaseCapture();
}

void ControlCheckBox::OnMouseMove(std::int32_t, const PointInt& point) {
  if (!pressed) return;
  const bool inside = ContainsWithEdges(GetLocalRect(), point);
  if (inside == hot) return;
  hot = inside;
  Redraw();
}

void ControlCheckBox::OnMouseRButtonDown(std::int32_t, const PointInt&) {
  pressed = true;
  TakeFocus();
  if (GetInner()) NotifySelected(true);
}

void ControlCheckBox::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if (pressed && IsEnabled(false)) NotifyContextMenu(PointInt{GetScreenX() + point.x, GetScreenY() + point.y});
  pressed = false;
}

void ControlCheckBox::OnKillFocus(Control*) {
  pressed = false;
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
