/*
 * Shows a scrolling grid of thumbnail tiles, each with its object's name below, and lets the user
 * drag objects out of it. Drawing and hit tests read rectangles stored in the items, so
 * LayoutContent must first work out the columns and ArrangeContent then place the tiles;
 * SetValue(1) runs both. A press asks the host, through NotifyAction, to fill the shared drag
 * list. Mouse movement turns that press into a drag, and the release hands the list to the drop
 * clients. Items hold an object id and look the object up again at each use.
 */
#include "library/gui/ControlBrowser.h"

#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// The position in this table is the ColorSlot value, so both must keep the same order:
// kFrameHovered is 3 and takes 0x1D30.
constexpr std::int32_t kColorKeys[7] = {0x1D00, 0x1D10, 0x1D20, 0x1D30, 0x1D40, 0x1D50, 0x1D60};
enum ColorSlot { kBackground, kFrame, kFrameSelected, kFrameHovered, kFrameHoveredSelected, kLabelText, kLabelBack };

constexpr std::int32_t kCursorDrag = 0xD0;
constexpr std::int32_t kCursorDragTarget = 0xD1;

// Null without a current document, without a class library or when the id is not found, so callers
// check the result.
BaseClass* FindInCurrentDocument(std::int32_t objectId) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library ? library->FindObject(objectId) : nullptr;
}

}  // namespace

String BrowserItem::GetName() const {
  BaseClass* object = FindInCurrentDocument(objectId);
  return object ? object->GetName() : String();
}

bool BrowserItem::IsObjectSelected() const {
  BaseClass* object = FindInCurrentDocument(objectId);
  if (!object) return false;
  ClassLibrary* library = object->GetDocument() ? object->GetDocument()->GetClassLibrary() : nullptr;
  if (!library) return false;
  // The mask keeps the family digit of the class id: 0x3010 gives 0x3000 and is looked up among
  // the selected materials. Other families count as not selected.
  const std::int32_t family = object->GetClassId() & 0xF000;
  if (family == 0x3000) return library->IsSelected(ClassLibrary::kSelectionMaterials, object);
  if (family == 0x2000) return library->IsSelected(ClassLibrary::kSelectionTextures, object);
  return false;
}

ControlBrowser::ControlBrowser(Window* owner) : ControlScroll(owner), dropClient(owner, this) {
  SetHorizontalScroll(false);
  dragList.client = &dropClient;
  ReloadColors();
  if (DragDropClientList* list = GetWindowServices().GetDropClients()) list->Add(&dropClient);
}

ControlBrowser::~ControlBrowser() {
  dragList.objects.Clear();
  items.Clear();
}

void ControlBrowser::ReloadColors() {
  for (std::int32_t i = 0; i < 7; ++i) {
    if (!GetWindowServices().GetSchemeColor(kColorKeys[i], colors[i])) colors[i] = 0x0000FFu;
  }
}

// The new item has no place in the grid until the next SetValue(1).
void ControlBrowser::AddItem(BrowserItem* item) { items.Add(item); }

// Walks the linked list, so the cost grows with the index; the range check guarantees that the
// walk never runs off the end.
BrowserItem* ControlBrowser::GetItem(std::int32_t index) const {
  if (index < 0 || index >= items.GetCount()) return nullptr;
  auto* node = items.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  return node->item;
}

bool ControlBrowser::DeleteItem(BrowserItem* item) {
  if (!item) return false;
  // The hover state is dropped before the removal so that hoveredItem does not outlive the item's
  // place in the list.
  if (item == hoveredItem) {
    hoveredItem = nullptr;
    hoveredIndex = -1;
  }
  return items.RemoveAndDelete(item);
}

bool ControlBrowser::DeleteItemAt(std::int32_t index) { return DeleteItem(GetItem(index)); }

void ControlBrowser::DeleteItems() {
  hoveredItem = nullptr;
  hoveredIndex = -1;
  items.Clear();
}

// Takes window client coordinates, the same as tileRect. A miss gives null, index -1 and zero
// offsets; -1 is also the "nothing hovered" value OnMouseMove compares with.
BrowserItem* ControlBrowser::HitTest(const PointInt& point, std::int32_t& offsetX, std::int32_t& offsetY,
                                     std::int32_t& index) const {
  std::int32_t i = 0;
  for (auto* node = items.GetHead(); node; node = node->next, ++i) {
    const RectInt& tile = node->item->tileRect;
    if (!ContainsWithEdges(tile, point)) continue;
    offsetX = point.x - tile.left;
    offsetY = point.y - tile.top;
    index = i;
    return node->item;
  }
  offsetX = 0;
  offsetY = 0;
  index = -1;
  return nullptr;
}

void ControlBrowser::LayoutContent() {
  contentWidth = GetWidth() - 17;
  const std::int32_t pitch = thumbnailWidth + 6;
  // With a width of 417 and thumbnails of 90 by 90, contentWidth is 400, the pitch 96 and the
  // columns 394 / 96 = 4. Ten items then need 13 / 4 = 3 rows and a height of 3 * 111 + 6 = 339.
  columns = pitch > 0 ? (contentWidth - 6) / pitch : 1;
  // A control narrower than one tile still gets a column, because the row count and ArrangeContent
  // divide by this value.
  if (columns < 1) columns = 1;
  const std::int32_t rows = (items.GetCount() + columns - 1) / columns;
  contentHeight = rows * (thumbnailHeight + 21) + 6;
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

void ControlBrowser::ArrangeContent() {
  const RectInt rect = GetRect();
  std::int32_t x = rect.left + 8;
  // Subtracting the scroll position puts the tiles where they appear in the window, so painting
  // and hit tests need no scroll correction.
  std::int32_t y = rect.top - scrollY + 8;
  std::int32_t i = 0;
  for (auto* node = items.GetHead(); node; node = node->next, ++i) {
    BrowserItem& item = *node->item;
    item.tileRect = RectInt{x, y, x + thumbnailWidth, y + thumbnailHeight + 16};
    item.labelRect = RectInt{x + 1, y + thumbnailHeight + 2, x + thumbnailWidth - 1, y + thumbnailHeight + 15};
    // With 4 columns the item at index 3 ends its row, as 4 % 4 is 0, and the next starts at the
    // left edge one row lower.
    if ((i + 1) % columns != 0) {
      x += thumbnailWidth + 6;
    } else {
      x = rect.left + 8;
      y += thumbnailHeight + 21;
    }
  }
}

void ControlBrowser::SetValue(std::int64_t value) {
  if (value != 1) return;
  LayoutContent();
  ArrangeContent();
}

// The point is ignored because OnMouseMove has already stored the text; reading it marks the
// change as taken.
String ControlBrowser::GetToolTip(const PointInt&) const {
  toolTipChanged = false;
  return toolTipText;
}

void ControlBrowser::DrawItem(DrawContext& context, const RectInt&, const BrowserItem& item) {
  context.DrawBitmap(PointInt{item.tileRect.left, item.tileRect.top}, &item);
  const RectInt& label = item.labelRect;
  // One pixel more on each side fills the strip out to the tile's left, right and bottom edges.
  context.FillRectangle(RectInt{label.left - 1, label.top - 1, label.right + 1, label.bottom + 1},
                        colors[kLabelBack]);
  context.SetTextColor(colors[kLabelText]);
  context.SetBackgroundColor(colors[kLabelBack]);
  context.DrawText(RectInt{label.left + 2, label.top, label.right - 2, label.bottom}, DrawContext::kTextVerticalCentre,
                   item.GetName());
}

void ControlBrowser::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  context.SetFont(0x2570);
  context.FillRectangle(rect, colors[kBackground]);
  std::int32_t i = 0;
  for (auto* node = items.GetHead(); node; node = node->next, ++i) {
    const BrowserItem& item = *node->item;
    DrawItem(context, rect, item);
    const bool hovered = i == hoveredIndex;
    const bool selected = item.IsObjectSelected();
    const std::uint32_t frame = hovered ? (selected ? colors[kFrameHoveredSelected] : colors[kFrameHovered])
                                        : (selected ? colors[kFrameSelected] : colors[kFrame]);
    const RectInt& tile = item.tileRect;
    // Drawn after the item and one pixel outside the tile, so that the bitmap and label do not
    // cover the frame.
    context.DrawRectangle(RectInt{tile.left - 1, tile.top - 1, tile.right + 1, tile.bottom + 1}, frame);
    context.DrawLineHorizontal(tile.left, item.labelRect.top - 2, tile.right, frame);
  }
  // The bars come last so that tiles reaching under them are painted over.
  PaintScrollBars(context);
}

PointInt ControlBrowser::ToWindow(const PointInt& point) const { return PointInt{point.x + GetX(), point.y + GetY()}; }

PointInt ControlBrowser::ToScreen(const PointInt& point) const {
  return PointInt{point.x + GetScreenX(), point.y + GetScreenY()};
}

void ControlBrowser::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (OnScrollButtonDown(point)) return;
  dragList.objects.Clear();
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  BrowserAction action;
  action.code = BrowserAction::kPress;
  action.item = HitTest(ToWindow(point), offsetX, offsetY, action.row);
  action.dragList = &dragList;
  // The host adds the dragged objects during this call; the action lives on the stack and must not
  // be kept. A press beside the tiles is reported too, with a null item and row -1.
  NotifyAction(&action);
  if (dragList.objects.GetCount() > 0) {
    pressed = true;
    pressPoint = ToWindow(point);
  }
  SetCapture();
  Redraw();
}

void ControlBrowser::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) { OnMouseLButtonDown(flags, point); }

void ControlBrowser::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  if (OnScrollButtonUp(point)) return;
  // The drop uses screen coordinates, which do not depend on this control's position. It comes
  // before the flags are reset, and a plain click skips it.
  if (dragging) {
    if (DragDropClientList* list = GetWindowServices().GetDropClients()) list->DropAt(&dragList, ToScreen(point));
  }
  pressed = false;
  dragging = false;
  ReleaseCapture();
}

void ControlBrowser::OnMouseMButtonDown(std::int32_t, const PointInt& point) { OnScrollPanStart(point); }

void ControlBrowser::OnMouseMButtonUp(std::int32_t, const PointInt& point) { OnScrollPanEnd(point); }

bool ControlBrowser::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  return OnScrollWheel(flags, point, delta);
}

void ControlBrowser::OnMouseMove(std::int32_t, const PointInt& point) {
  if (OnScrollMouseMove(point)) return;
  const PointInt at = ToWindow(point);
  if (pressed && !dragging) {
    const std::int32_t dx = at.x - pressPoint.x;
    const std::int32_t dy = at.y - pressPoint.y;
    // Either axis alone can start the drag, but a move of exactly kDragDistance does not. Moving
    // back afterwards does not cancel it.
    if (dx > kDragDistance || dx < -kDragDistance || dy > kDragDistance || dy < -kDragDistance) dragging = true;
  }
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  std::int32_t index = -1;
  BrowserItem* hit = HitTest(at, offsetX, offsetY, index);
  if (index != hoveredIndex) {
    hoveredIndex = index;
    Redraw();
  }
  if (!hit) {
    toolTipChanged = true;
    hoveredItem = nullptr;
    toolTipText = String();
  } else if (hit != hoveredItem) {
    hoveredItem = hit;
    toolTipText = hit->GetName();
    toolTipChanged = true;
  }
}

void ControlBrowser::UpdateCursor(std::int32_t, const PointInt& point) {
  if (!dragging) {
    if (!UpdateScrollCursor(point)) SetCursorId(0);
    return;
  }
  DragDropClientList* list = GetWindowServices().GetDropClients();
  // Without a drop client list the target counts as refusing, and the plain drag cursor shows.
  const bool accepted = list && list->CanDropAt(&dragList, ToScreen(point));
  SetCursorId(accepted ? kCursorDragTarget : kCursorDrag);
}

}  // namespace QEL
