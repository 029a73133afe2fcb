/*
 * Shows a bound colour as a swatch and edits it through the colour picker. The color field is a
 * working copy that Paint and the left release reload from the data. A confirmed pick goes through
 * StoreColor, which announces the change, writes it and sets a key where needed.
 */
#include "library/gui/ControlColor.h"

#include "library/data/Data.h"
#include "library/gui/AutoKey.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/ColorPicker.h"

namespace QEL {

namespace {

double Unit(double channel) {
  // The negated comparison also catches NaN, for which every ordered comparison is false.
  if (!(channel > 0.0)) return 0.0;
  return channel < 1.0 ? channel : 1.0;
}

}  // namespace

std::uint32_t ClampedColorRef(const Color& color) {
  Color clamped = color;
  clamped.red = Unit(color.red);
  clamped.green = Unit(color.green);
  clamped.blue = Unit(color.blue);
  return PackColorRef(clamped);
}

void ControlColor::LoadColor() {
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindColor) return;
  if (const Color* stored = value->GetColor()) color = *stored;
}

void ControlColor::StoreColor() {
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindColor) return;
  const Color* stored = value->GetColor();
  // The comparison is exact and includes alpha, so even a tiny difference is written.
  if (stored && stored->red == color.red && stored->green == color.green && stored->blue == color.blue &&
      stored->alpha == color.alpha) {
    return;
  }
  NotifyValue();
  // The typed setter keeps the attribute's tracks, which a whole copy would replace.
  Data* target = GetData(0);
  if (!target) return;
  target->SetColor(color);
  KeyAtCurrentFrame(*target);
  NotifyChange();
}

void ControlColor::Paint(DrawContext& context) {
  LoadColor();
  const RectInt rect = GetRect();
  const RectInt inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  // Clamping affects the display only: a stored red of 2.5 shows as 1.0 and stays 2.5 in the data.
  context.FillRectangle(inner, IsEnabled(false) ? ClampedColorRef(color) : context.GetSchemeColorRef(0x1100));
  context.DrawBorder(rect, 1, 1);
}

void ControlColor::OnMouseLButtonDown(std::int32_t, const PointInt&) {
  Window* owner = GetWindow();
  const Control* previousFocus = owner ? owner->GetFocusControl() : nullptr;
  TakeFocus();
  if (!IsEnabled(false) || GetReadOnly()) return;
  // On an inner control the first click only selects; the picker needs a click with the focus
  // already here.
  if (GetInner() && previousFocus != this) {
    NotifySelected(true);
    return;
  }
  pressed = true;
  SetCapture();
  TakeFocus();
  Redraw();
}

void ControlColor::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  if (!pressed) return;
  ReleaseCapture();
  pressed = false;
  // Reloaded so the picker starts from the current value, not from the one last painted.
  LoadColor();
  {
    if (ColorPicker::Run(color, color) == ColorPicker::kResultOk) StoreColor();
  }
  Redraw();
}

void ControlColor::OnMouseRButtonDown(std::int32_t, const PointInt&) {
  // Set before the read-only test, so a read-only swatch that is enabled still gets its context
  // menu on release.
  pressed = true;
  TakeFocus();
  if (!IsEnabled(false) || GetReadOnly()) return;
  if (GetInner()) NotifySelected(true);
  Redraw();
}

void ControlColor::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if (pressed && IsEnabled(false)) NotifyContextMenu(PointInt{GetScreenX() + point.x, GetScreenY() + point.y});
  pressed = false;
  Redraw();
}

void ControlColor::OnKillFocus(Control*) {
  // Losing focus cancels the press, so a later left release does not open the picker.
  pressed = false;
  ReleaseCapture();
  ReleasePreviousFocus();
}

}  // namespace QEL
