/*
 * Lays out child controls in a row or a stack, and passes painting, refreshing and visibility
 * updates on to them. Sizes are computed from the children on request, while positions change only
 * in LayoutItems, which SetRect calls. After adding or removing items, one of these two has to run
 * before the children sit in their right places.
 */
#include "library/gui/ControlCollection.h"

#include <algorithm>

#include "library/gui/DrawContext.h"

namespace QEL {

ControlCollection::ControlCollection(Window* window) : Control(window) { SetText(u"Collection"); }

ControlCollection::~ControlCollection() = default;

bool ControlCollection::IsExpanded() const { return collapsedFlag ? !*collapsedFlag : expanded; }

void ControlCollection::SetExpanded(bool value) {
  // The own field is kept in step with the external flag, so the state survives when the flag is
  // later set to null.
  expanded = value;
  if (collapsedFlag) *collapsedFlag = !value;
}

std::int32_t ControlCollection::GetBorderInset() const {
  const std::int32_t style = GetFrameStyle();
  if (style == kFrameSingle) return 2;
  if (style == kFrameDouble) return 3;
  return 0;
}

std::int32_t ControlCollection::GetContentLength() const {
  if (!IsExpanded()) return 0;
  std::int32_t length = 0;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const Control* control = items[i]->control;
    if (control) length += orientation == kSideBySide ? control->GetWidth() : control->GetHeight();
  }
  // An offset moves its own item without pushing the next, so only the last one extends the row.
  // Widths 50 and 30 with a last offset of 4 give 84: LayoutItems puts the second child at 54, and
  // it ends at 84.
  if (orientation == kSideBySide && items.GetCount() > 0) length += items[items.GetCount() - 1]->offsetX;
  return length;
}

std::int32_t ControlCollection::GetWidth() const {
  std::int32_t width = 0;
  if (orientation == kSideBySide) {
    width = GetContentLength() + GetGap();
  } else {
    // The size across the orientation ignores the collapsed state; only the length along it drops
    // to 0.
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      if (const Control* control = items[i]->control) width = std::max(width, control->GetWidth());
    }
  }
  return width + 2 * GetBorderInset();
}

std::int32_t ControlCollection::GetHeight() const {
  std::int32_t height = 0;
  if (orientation == kSideBySide) {
    for (std::int32_t i = 0; i < items.GetCount(); ++i) {
      if (const Control* control = items[i]->control) height = std::max(height, control->GetHeight());
    }
  } else {
    height = GetContentLength() + GetGap();
  }
  return height + 2 * GetBorderInset();
}

void ControlCollection::LayoutItems() {
  const std::int32_t inset = GetBorderInset();
  std::int32_t x = GetX() + inset;
  std::int32_t y = GetY() + inset;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const CollectionItem* item = items[i];
    Control* control = item->control;
    // An item without a control takes no room in the row or stack.
    if (!control) continue;
    control->SetRect(x + item->offsetX, y + item->offsetY, -1, -1);
    if (orientation == kSideBySide) {
      x += control->GetWidth();
    } else {
      y += control->GetHeight();
    }
  }
}

bool ControlCollection::AddItem(CollectionItem* item) {
  if (!item) return false;
  // Ownership passes with the call, so the caller must not touch the item after a failed add.
  if (!items.Add(item)) {
    delete item;
    return false;
  }
  if (item->control) item->control->SetParent(this);
  return true;
}

CollectionItem* ControlCollection::GetItem(std::int32_t index) const {
  return index >= 0 && index < items.GetCount() ? items[index] : nullptr;
}

bool ControlCollection::RemoveItem(Control* control) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    // Only the first item holding the control is removed.
    if (items[i]->control == control) return items.RemoveAt(i);
  }
  return false;
}

bool ControlCollection::RemoveItemAt(std::int32_t index) { return items.RemoveAt(index); }

void ControlCollection::RemoveAllItems() { items.DeleteAll(); }

void ControlCollection::DrawItem(DrawContext& context, const RectInt& clip, CollectionItem& item) {
  Control* control = item.control;
  if (!control || !control->IsVisible(false)) return;
  const RectInt rect = control->GetRect();
  // Rectangles that merely touch count as outside: a child starting at y 100 is skipped when the
  // clip ends at 100.
  if (rect.right <= clip.left || rect.left >= clip.right || rect.bottom <= clip.top || rect.top >= clip.bottom) return;
  context.PushClip(rect);
  control->Paint(context);
  context.PopClip();
}

void ControlCollection::RefreshVisibility() {
  Control::RefreshVisibility();
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (Control* control = items[i]->control) control->RefreshVisibility();
  }
}

void ControlCollection::Paint(DrawContext& context) {
  // Children may change the font and text colours while painting, as ControlButton does, so the
  // state is restored for whoever paints next.
  const DrawContext::TextState saved = context.GetTextState();
  const RectInt rect = GetRect();
  if (IsExpanded()) {
    for (std::int32_t i = 0; i < items.GetCount(); ++i) DrawItem(context, rect, *items[i]);
  }
  // Drawn after the children so that the frame lies on top; a collapsed collection still gets its
  // frame.
  DrawFrame(context, rect, GetFrameStyle(), false, false);
  context.SetTextState(saved);
}

bool ControlCollection::Refresh() {
  if (!IsExpanded()) return false;
  bool asked = false;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    Control* control = items[i]->control;
    // Refresh must stand on the left of the or: the other way round, the first child that asks for
    // a redraw would keep the later ones from being refreshed.
    if (control && control->IsVisible(false)) asked = control->Refresh() || asked;
  }
  return asked;
}

void ControlCollection::OnKillFocus(Control*) { ReleasePreviousFocus(); }

void ControlCollection::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth,
                                std::int32_t newHeight) {
  // The base has to store the new position first, because LayoutItems starts from GetX and GetY.
  Control::SetRect(newX, newY, newWidth, newHeight);
  LayoutItems();
}

}  // namespace QEL
