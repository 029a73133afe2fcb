/*
 * Paints a drop-down field and opens a list for it, with the bound integer as the source of what
 * is shown. Paint runs Update first, which rebuilds the items and reads the bound value again, so
 * a choice becomes visible by way of the bound value and the next paint. A left press creates the
 * list with this control as its host, and OnSelect closes it and writes the choice. While popup is
 * set, Update leaves the items alone.
 */
#include "library/gui/ControlCombo.h"

#include <new>

#include "library/core/Color.h"
#include "library/core/StringTable.h"
#include "library/data/Data.h"
#include "library/gui/DrawContext.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

// What GetItem answers out of range: nothing may change it for long.
ComboItem& OutOfRange() {
  static ComboItem empty;
  // Callers share this one object, so a write through an earlier reference lasts until the next
  // out-of-range call.
  empty = ComboItem{};
  return empty;
}

Data* BoundInt32(const Control& control) {
  Data* bound = control.GetData(0);
  return bound && bound->GetKind() == DataKindInt32 ? bound : nullptr;
}

}  // namespace

ControlCombo::ControlCombo(Window* owner) : Control(owner) {}

ControlCombo::~ControlCombo() {
  ClosePopup();
  items.Clear();
}

std::int32_t ControlCombo::GetHeight() const {
  const std::int32_t height = Control::GetHeight();
  return height > 0 ? height : 18;
}

void ControlCombo::SetValue(std::int32_t newValue) {
  value = newValue;
  for (auto* node = items.GetHead(); node; node = node->next) {
    if (node->item->value != newValue) continue;
    text = node->item->text;
    iconId = node->item->iconId;
  }
}

void ControlCombo::SetColors(const Color& background, const Color& foreground) {
  backColor = PackColorRef(background);
  textColor = PackColorRef(foreground);
  customColors = true;
}

void ControlCombo::Update() {
  // The open list was given this control as its host, so the items it can reach through GetItem
  // must not be cleared under it.
  if (popup) return;
  text = u"---";
  value = -1;
  iconId = -1;
  items.Clear();
  const bool filledByHost = GetListColumns();
  Data* bound = BoundInt32(*this);
  if (bound && !filledByHost) {
    value = bound->GetInt32();
    if (StringEntry* entry = GetStringEntry()) {
      for (std::int32_t i = 0; i < entry->GetChildCount(); ++i) {
        StringNode* child = entry->GetChild(i);
        if (!child || child->GetKind() != StringNodeEntry) continue;
        auto* choice = static_cast<StringEntry*>(child);
        AddItem(choice->GetText(0), choice->GetId(), choice->GetExtra1());
      }
    }
  }
  // Text and icon come from the items, so this has to follow the filling. A bound value of 3 with
  // no item 3 keeps the "---" set above.
  SetValue(value);
}

// The member value is left as it was; the next Update reads the new number back from the bound
// data.
void ControlCombo::SelectValue(std::int32_t newValue) {
  Data* bound = BoundInt32(*this);
  if (!bound || bound->GetInt32() == newValue) return;
  WriteBoundValue(Data(newValue));
}

void ControlCombo::AddItem(String itemText, std::int32_t itemValue, std::int32_t itemIconId) {
  auto* item = new (std::nothrow) ComboItem;
  // Without memory the item is left out and the caller gets no sign of it.
  if (!item) return;
  item->text = static_cast<String&&>(itemText);
  item->value = itemValue;
  item->iconId = itemIconId;
  items.Add(item);
}

void ControlCombo::RemoveItemAt(std::int32_t index) {
  if (index < 0 || index >= items.GetCount()) return;
  auto* node = items.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  items.RemoveAndDelete(node->item);
}

void ControlCombo::RemoveItemByValue(std::int32_t itemValue) {
  for (auto* node = items.GetHead(); node; node = node->next) {
    if (node->item->value != itemValue) continue;
    items.RemoveAndDelete(node->item);
    // The node is gone after the removal, so the walk cannot go on. With duplicate values the
    // first one goes, while SetValue shows the last.
    return;
  }
}

void ControlCombo::ClearItems() { items.Clear(); }

ComboItem* ControlCombo::GetItem(std::int32_t index) {
  if (index < 0 || index >= items.GetCount()) return &OutOfRange();
  auto* node = items.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  return node->item;
}

void ControlCombo::ClosePopup() {
  if (!popup) return;
  WindowCombo* closing = popup;
  // Cleared before Delete, so that a nested call finds no popup and returns at once.
  popup = nullptr;
  ForgetOpenPopupOwner(this);
  closing->Delete();
}

void ControlCombo::OnSelect(std::int32_t selected) {
  pressed = false;
  // Closing comes before the write, because Update does nothing while popup is set. A selected of
  // -1 means that no choice was made, so an item with the value -1 cannot be written from here.
  ClosePopup();
  if (selected != -1) {
    SelectValue(selected);
    if (GetClassOption()) return;
  }
  Redraw();
}

void ControlCombo::Paint(DrawContext& context) {
  Update();
  const RectInt r = GetRect();
  const bool enabled = IsEnabled(false);
  std::uint32_t c = context.GetSchemeColorRef(0x1100);
  if (enabled) c = customColors ? backColor : GetKeyStateColor();
  if (!GetCellStyle()) context.FillRectangle(r, c);
  context.SetFont(0x2500);
  context.DrawBorder(r, 1, 1);
  // With a rectangle from 0 to 100 and a button width of 16, the text ends at 84, the button spans
  // 85 to 98 and the arrow 86 to 96.
  RectInt t{r.left + 4, r.top + 2, r.right - buttonWidth, r.bottom - 2};
  const RectInt b{r.right - buttonWidth + 1, r.top + 2, r.right - 2, r.bottom - 2};
  const RectInt a{r.right - buttonWidth + 2, r.top + 6, r.right - 4, r.bottom - 6};
  context.FillRectangle(b, context.GetSchemeColorRef(0x1100));
  if (!pressed) context.DrawBorderSides(b, 0xF0, context.GetSchemeColorRef(0x1210), context.GetSchemeColorRef(0x1230));
  context.DrawArrowDown(a, context.GetSchemeColorRef(enabled ? 0x1110 : 0x1120));
  std::uint32_t foreground = context.GetSchemeColorRef(0x1630);
  if (enabled) foreground = customColors ? textColor : context.GetSchemeColorRef(0x1620);
  context.SetTextColor(foreground);
  if (showIcons) {
    // In a cell the background was not filled above, so the icon is blended instead of being drawn
    // against the colour c.
    if (GetCellStyle()) {
      context.DrawIconBlended(r.left + 4, r.top + 4, iconId, 3, 0);
    } else {
      context.DrawIcon(r.left + 4, r.top + 4, iconId, 3, 0, c);
    }
    t.left += 22;
  }
  context.SetBackgroundColor(c);
  context.DrawText(t, DrawContext::kTextVerticalCentre, text);
}

void ControlCombo::OnMouseLButtonDown(std::int32_t, const PointInt&) {
  Window* window = GetWindow();
  // Read before TakeFocus, which would change the answer.
  const bool wasFocus = window && window->GetFocusControl() == this;
  TakeFocus();
  if (!IsEnabled(false)) return;
  if (GetInner() && !wasFocus) NotifySelected(true);
  pressed = true;
  Redraw();
  ClosePopup();
  OnBeforeDropDown();
  popup = new (std::nothrow) WindowCombo(this, GetScreenRect(), value, showIcons);
  if (popup) SetOpenPopupOwner(this);
}

void ControlCombo::OnMouseLButtonUp(std::int32_t, const PointInt&) {
  pressed = false;
  Redraw();
}

void ControlCombo::OnMouseRButtonDown(std::int32_t, const PointInt&) {
  pressed = true;
  TakeFocus();
  if (GetInner()) NotifySelected(true);
  Redraw();
}

void ControlCombo::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if (pressed && IsEnabled(false)) {
    const RectInt screen = GetScreenRect();
    NotifyContextMenu(PointInt{screen.left + point.x, screen.top + point.y});
  }
  pressed = false;
  Redraw();
}

void ControlCombo::OnKillFocus(Control*) {
  if (!popup) return;
  ClosePopup();
  ReleaseCapture();
  RedrawWindow();
  ReleasePreviousFocus();
}

void ControlCombo::ClosePopupWithoutChoice() {
  // Goes through OnSelect rather than ClosePopup so that pressed is reset and the field is redrawn
  // too.
  if (popup) OnSelect(-1);
}

}  // namespace QEL
