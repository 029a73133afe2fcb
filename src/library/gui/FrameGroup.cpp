/*
 * Lays out frames side by side in a row or stacked in a column, with a bar after each, and carries
 * out docking drops into that layout. Each item holds its share of the length as a fraction;
 * UpdateLimits refreshes the pixel limits from the frames, and Layout turns fractions and limits
 * into rectangles that it hands to the children. InsertWindow, SplitWithWindow and ReplaceChild
 * therefore run UpdateLimits before Relayout. During a docking drag AddDockTargets registers
 * screen rectangles and Paint shows previews on the bars. CompleteDockDrop then puts a copy of the
 * dragged window into the layout, not that window itself.
 */
#include "library/gui/FrameGroup.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "library/gui/CWinFrameGroup.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr RectInt kNoRect{0, 0, 0, 0};

// Red goes into the lowest byte, so (128, 64, 240) gives 0xF04080. Nothing is masked: each
// component must lie in 0 to 255, or it spills into its neighbours.
std::uint32_t PackRgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16;
}

void AddTarget(FrameGroup* group, Window* target, std::int32_t kind, const RectInt& rect, std::int32_t index) {
  auto* item = new (std::nothrow) DockItem{group, target, kind, rect.left, rect.top, rect.right, rect.bottom, index};
  // When the allocation fails this one target is left out and the drag goes on without it.
  if (item) GetWindowServices().AddDockItem(item);
}

}  // namespace

void RedrawMainFrameNow() {
  CWnd* mainFrame = GetWindowServices().GetMainFrameWindow();
  if (mainFrame && mainFrame->m_hWnd) {
    // RDW_UPDATENOW paints before the call returns, and RDW_ALLCHILDREN takes in the windows
    // inside the main frame.
    mainFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void RedrawDraggedFrameNow(Frame* frame) {
  if (!frame) return;
  // The windows inside repainted themselves when their sizes changed; only what is still
  // waiting there is painted with the frame's own bars.
  if (CWnd* own = frame->GetNativeWindow(); own && own->m_hWnd) {
    // RDW_ALLCHILDREN is left out on purpose here: it would invalidate the windows inside and
    // paint them a second time.
    own->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  for (Frame* outer = frame->GetParentFrame(); outer; outer = outer->GetParentFrame()) {
    CWnd* bars = outer->GetNativeWindow();
    if (bars && bars->m_hWnd) bars->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

bool CompleteDockDrop(const DockItem& target, Window* dragged) {
  // The layouts of the drop end the drag, which frees the target list.
  const DockItem item = target;
  if (!item.group || !dragged) return false;
  switch (item.kind) {
    case DockItem::kAbove:
    case DockItem::kBelow:
    case DockItem::kLeft:
    case DockItem::kRight:
      // The first four kinds have the same numbers as the sides that SplitWithWindow takes, so the
      // kind is passed on as it is.
      return item.target && item.group->SplitWithWindow(item.kind, item.target, dragged);
    case DockItem::kInsert:
      return item.group->InsertWindow(item.index, dragged);
    case DockItem::kReplace: {
      // The target may have left the group since the drag began; then nothing is copied or
      // replaced.
      if (!item.target || item.target->GetParentFrame() != item.group) return false;
      Window* copy = dragged->CreateCopy(item.group);
      if (!copy) return false;
      // The copy exists before the target is touched, so a failed copy leaves the layout as it
      // was. The target is deleted only after ReplaceChild has taken it out of its item.
      item.group->ReplaceChild(item.target, copy);
      Frame::DeleteFrame(item.target);
      return true;
    }
    default:
      return false;
  }
}

FrameGroup::FrameGroup(Frame* parentFrame, std::int32_t direction) : Frame(parentFrame, direction) {
  // The splitter pointer may stay null when memory runs out, so the other methods test it. GetSize
  // then reports an empty size, for which Layout only clears the rectangles.
  splitter = new (std::nothrow) CWinFrameGroup(this);
  if (splitter) SetNativeWindow(splitter);
}

FrameGroup::~FrameGroup() {
  // Windows still linked go through their deferred deletion before the splitter window takes
  // their native windows along, so that none is deleted twice.
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    Frame* child = items[i]->frame;
    // The link is cleared before the deletion, so no item points to a frame that is being deleted.
    items[i]->frame = nullptr;
    DeleteFrame(child);
  }
  items.DeleteAll();
  if (splitter) {
    // The splitter window must let go of the group first, because DestroyWindow sends its messages
    // synchronously, while this destructor is still running.
    splitter->ForgetGroup();
    if (splitter->m_hWnd) splitter->DestroyWindow();
    delete splitter;
    splitter = nullptr;
  }
  SetNativeWindow(nullptr);
}

FrameGroup::Item* FrameGroup::AddItem(Frame* frame, double fraction) {
  auto* item = new (std::nothrow) Item;
  if (!item) return nullptr;
  item->frame = frame;
  item->fraction = fraction;
  if (frame) frame->SetParentFrame(this);
  // On failure only the item is freed. The frame is not deleted, although its parent is already
  // this group.
  if (!items.Add(item)) {
    delete item;
    return nullptr;
  }
  return item;
}

// Takes over the item in either case: it ends up in the array or is deleted when the array can't
// grow. Callers must not use the pointer afterwards.
void FrameGroup::InsertItem(std::int32_t index, Item* item) {
  if (!items.Add(item)) {
    delete item;
    return;
  }
  if (index < 0) index = 0;
  // The item was appended at the end; the entries from the index on move up by one to open its
  // place. Inserting X at 1 into A, B, C goes through A, B, C, X to A, X, B, C. With an index past
  // the end the loop does not run and X stays last.
  for (std::int32_t i = items.GetCount() - 1; i > index; --i) items[i] = items[i - 1];
  if (index < items.GetCount()) items[index] = item;
}

std::int32_t FrameGroup::FindItem(const Frame* frame) const {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    // A null frame never matches, not even an item whose own frame is null.
    if (frame && items[i]->frame == frame) return i;
  }
  return -1;
}

// Unlinks the windows at every depth but leaves nested groups and quads linked. The destructor
// deletes the frames it still finds in the items, so detached windows are not deleted with the
// group.
void FrameGroup::DetachWindows() {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    Frame* child = items[i]->frame;
    if (!child) continue;
    if (child->GetKind() != kWindow) {
      child->DetachWindows();
    } else {
      child->SetParentFrame(nullptr);
      items[i]->frame = nullptr;
    }
  }
}

SizeInt FrameGroup::GetSize() const { return splitter ? splitter->GetClientSize() : SizeInt{}; }

// Children of 100, no value and 50 give 6 + 100 + 50 = 156. One bar width is added whatever the
// number of children, so the result is never -1.
std::int32_t FrameGroup::SumOfMinimums(LimitGetter limit) const {
  std::int32_t result = kBarWidth;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const std::int32_t value = items[i]->frame ? (items[i]->frame->*limit)() : -1;
    if (value != -1) result += value;
  }
  return result;
}

std::int32_t FrameGroup::SumOfMaximums(LimitGetter limit) const {
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const std::int32_t value = items[i]->frame ? (items[i]->frame->*limit)() : -1;
    // A child without a maximum can take any length, so the whole group has none. An empty item
    // counts as such a child.
    if (value == -1) return -1;
    sum += value;
  }
  // Maximums of 200 and 300 give 506. A group without items sums to 0 and reports no maximum.
  return sum == 0 ? -1 : static_cast<std::int32_t>(sum + kBarWidth);
}

// Starting from -1 makes children without a value drop out: 300 and -1 give 300, and -1 comes back
// only when no child has a value.
std::int32_t FrameGroup::Largest(LimitGetter limit) const {
  std::int32_t result = -1;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i]->frame && (items[i]->frame->*limit)() > result) result = (items[i]->frame->*limit)();
  }
  return result;
}

std::int32_t FrameGroup::GetMinWidth() const {
  // The getters are virtual, so a call through the member pointer still reaches the override of
  // each child's own class, nested groups included.
  return IsRow() ? SumOfMinimums(&Frame::GetMinWidth) : Largest(&Frame::GetMinWidth);
}

std::int32_t FrameGroup::GetMinHeight() const {
  return IsRow() ? Largest(&Frame::GetMinHeight) : SumOfMinimums(&Frame::GetMinHeight);
}

std::int32_t FrameGroup::GetMaxWidth() const {
  return IsRow() ? SumOfMaximums(&Frame::GetMaxWidth) : Largest(&Frame::GetMaxWidth);
}

std::int32_t FrameGroup::GetMaxHeight() const {
  return IsRow() ? Largest(&Frame::GetMaxHeight) : SumOfMaximums(&Frame::GetMaxHeight);
}

void FrameGroup::SetBorderSides(std::uint32_t sides) {
  const std::int32_t count = items.GetCount();
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t childSides = sides;
    if (IsRow()) {
      // Only sides on the group's outer edge are passed on. In a row of three, the first child
      // loses its right side, the middle one both left and right, and the last its left; top and
      // bottom reach all three.
      if (i != 0) childSides &= ~kSideLeft;
      if (i != count - 1) childSides &= ~kSideRight;
    } else {
      if (i != 0) childSides &= ~kSideTop;
      if (i != count - 1) childSides &= ~kSideBottom;
    }
    if (items[i]->frame) items[i]->frame->SetBorderSides(childSides);
  }
  // The last item's bar lies outside the group and adds no junctions. The points sit one pixel
  // beyond each end of a bar and come from the rectangles of the last Layout.
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const RectInt& bar = items[i]->splitter;
    if (IsRow()) {
      AddJunction(PointInt{bar.left, bar.top - 1});
      AddJunction(PointInt{bar.left, bar.bottom + 1});
    } else {
      AddJunction(PointInt{bar.left - 1, bar.top});
      AddJunction(PointInt{bar.right + 1, bar.top});
    }
  }
}

// Moves only the splitter window. The children's rectangles are computed by Layout, which
// SetPlacement and Relayout call.
void FrameGroup::SetRect(const RectInt& rect) {
  if (splitter) splitter->MoveTo(rect);
}

void FrameGroup::Redraw(String, std::int32_t) {
  if (splitter) splitter->RedrawNow();
}

void FrameGroup::AddDockTargets(Frame*, std::int32_t top, std::int32_t bottom, std::int32_t left,
                                std::int32_t right, bool withSides) {
  const SizeInt size = GetSize();
  const RectInt g{screenPosition.x, screenPosition.y, screenPosition.x + size.cx, screenPosition.y + size.cy};
  const std::int32_t count = items.GetCount();
  if (IsRow()) {
    // The depths count the strips that enclosing groups have already placed along an edge. Each
    // moves this group's strip inward by one bar width, so with left at 2 it starts 12 pixels in
    // and does not cover the outer ones.
    const std::int32_t x = g.left + kBarWidth * left;
    AddTarget(this, nullptr, DockItem::kInsert, RectInt{x, g.top + kBarWidth * top, x + kBarWidth, g.bottom - kBarWidth * bottom}, 0);
    const std::int32_t r = g.right - kBarWidth * right;
    AddTarget(this, nullptr, DockItem::kInsert, RectInt{r - kBarWidth, g.top + kBarWidth * top, r, g.bottom - kBarWidth * bottom},
              count);
  } else {
    const std::int32_t y = g.top + kBarWidth * top;
    AddTarget(this, nullptr, DockItem::kInsert, RectInt{g.left + kBarWidth * left, y, g.right - kBarWidth * right, y + kBarWidth}, 0);
    const std::int32_t b = g.bottom - kBarWidth * bottom;
    AddTarget(this, nullptr, DockItem::kInsert, RectInt{g.left + kBarWidth * left, b - kBarWidth, g.right - kBarWidth * right, b},
              count);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const RectInt& bar = items[i]->splitter;
    // Bars are stored relative to the group, while targets are in screen coordinates, hence the
    // offset by the position that SetPlacement stored. A drop on the bar after child i makes the
    // new child number i + 1.
    AddTarget(this, nullptr, DockItem::kInsert,
              RectInt{bar.left + screenPosition.x, bar.top + screenPosition.y, bar.right + screenPosition.x,
                      bar.bottom + screenPosition.y},
              i + 1);
    Frame* child = items[i]->frame;
    if (!child) continue;
    const bool first = i == 0;
    const bool last = i == count - 1;
    if (IsRow()) {
      // In a row only the first and last child touch the group's left and right strips, so only
      // they get a depth one higher there. Every child touches the top and bottom edge, where this
      // group placed no strip, so those depths pass unchanged.
      child->AddDockTargets(this, top, bottom, first ? left + 1 : 0, last ? right + 1 : 0, withSides);
    } else {
      child->AddDockTargets(this, first ? top + 1 : 0, last ? bottom + 1 : 0, left, right, withSides);
    }
  }
}

// Does not delete the old frame and does not set the new frame's parent; both are left to the
// caller.
void FrameGroup::ReplaceChild(Frame* oldFrame, Frame* newFrame) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i]->frame == oldFrame) items[i]->frame = newFrame;
  }
  UpdateLimits();
  Relayout();
}

void FrameGroup::BuildDragPreview() {
  const SizeInt size = GetSize();
  const std::int32_t width = IsRow() ? kBarWidth : size.cx;
  const std::int32_t height = IsRow() ? size.cy : kBarWidth;
  Bitmap* preview = width > 0 && height > 0 ? Bitmap::CreateNew(RGBA8, width, height) : nullptr;
  if (preview && preview->GetPixels()) {
    std::uint8_t* pixels = preview->GetPixels();
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        // Distance in pixels to the nearest edge of the bitmap. Across a 6-pixel bar it runs 0, 1,
        // 2, 2, 1, 0, so the two middle lines are the brightest.
        const std::int32_t d = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
        const double v = 1.0 - std::min(d / 6.0, 1.0);
        // The shade rises from 0 at the edge towards 1 at a distance of 6. At distance 2, v is 2/3
        // and the shade 5/9, which gives the bytes 24, 90, 90; the edge itself has 16, 64, 64.
        const double shade = 1.0 - v * v;
        std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
        pixel[0] = static_cast<std::uint8_t>(16 + static_cast<std::int32_t>(shade * 16));
        pixel[1] = static_cast<std::uint8_t>(64 + static_cast<std::int32_t>(shade * 48));
        pixel[2] = pixel[1];
        pixel[3] = 255;
      }
    }
  }
  // The old preview goes even when no new one could be made, so dragPreview may be null
  // afterwards. The base class is called only once the new pointer is in place.
  delete dragPreview;
  dragPreview = preview;
  Frame::BuildDragPreview();
}

bool FrameGroup::InsertWindow(std::int32_t index, Window* window) {
  if (!window) return false;
  Window* copy = window->CreateCopy(this);
  if (!copy) return false;
  auto* item = new (std::nothrow) Item;
  if (!item) {
    DeleteFrame(copy);
    return false;
  }
  const RectInt client = copy->GetClientRect();
  const SizeInt size = GetSize();
  const std::int32_t along = Along(size);
  item->frame = copy;
  copy->SetParentFrame(this);
  // The new child asks for the share its client area has of the group: 300 pixels in a row of 1200
  // give 0.25. The fractions then sum to more than 1 until the layout below evens them out.
  item->fraction = along > 0 ? static_cast<double>(IsRow() ? client.right - client.left : client.bottom - client.top) / along
                             : 0.5;
  // Only the upper bound is clamped here; InsertItem raises a negative index to 0.
  InsertItem(index > items.GetCount() ? items.GetCount() : index, item);
  UpdateLimits();
  Relayout();
  RedrawMainFrameNow();
  return true;
}

bool FrameGroup::SplitWithWindow(std::int32_t side, Window* target, Window* dragged) {
  const std::int32_t at = FindItem(target);
  if (at < 0 || !dragged || side < 0 || side > 3) return false;
  // Sides 0 and 1, above and below, need a stacked column; 2 and 3 need a row.
  auto* group = new (std::nothrow) FrameGroup(this, side < 2 ? kColumn : kRow);
  if (!group) return false;
  Window* draggedCopy = dragged->CreateCopy(group);
  // Both windows are copied into the new group before the old target is touched, so up to this
  // point a failure can still leave the layout unchanged.
  Window* targetCopy = draggedCopy ? target->CreateCopy(group) : nullptr;
  if (!draggedCopy || !targetCopy) {
    // The copies made so far are children of the new group's splitter window and go with it.
    delete group;
    return false;
  }
  const RectInt client = draggedCopy->GetClientRect();
  const std::int32_t along = Along(GetSize());
  const double draggedFraction =
      along > 0 ? static_cast<double>(group->IsRow() ? client.right - client.left : client.bottom - client.top) / along
                : 0.5;
  // Items run from top to bottom or left to right, so a window dropped above or to the left comes
  // first.
  const bool draggedFirst = side == DockItem::kAbove || side == DockItem::kLeft;
  Item* first = group->AddItem(draggedFirst ? static_cast<Frame*>(draggedCopy) : targetCopy, 0.5);
  Item* second = group->AddItem(draggedFirst ? static_cast<Frame*>(targetCopy) : draggedCopy, 0.5);
  if (first && second) (draggedFirst ? first : second)->fraction = draggedFraction;
  group->UpdateLimits();
  group->Relayout();
  group->SetParentFrame(this);
  // The new group moves into the target's item and so inherits the target's fraction; the other
  // children keep their shares. The target is deleted only once the item no longer refers to it.
  items[at]->frame = group;
  DeleteFrame(target);
  UpdateLimits();
  Relayout();
  return true;
}

void FrameGroup::Relayout() {
  const SizeInt size = GetSize();
  Layout(size.cx, size.cy, -1, 0);
}

void FrameGroup::UpdateLimits() {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) UpdateItemLimits(*items[i]);
}

void FrameGroup::UpdateItemLimits(Item& item) {
  if (!item.frame) return;
  // This must come before the getters: a nested quad answers them from values that this call
  // stores.
  item.frame->UpdateLimits();
  item.minimum = IsRow() ? item.frame->GetMinWidth() : item.frame->GetMinHeight();
  item.maximum = IsRow() ? item.frame->GetMaxWidth() : item.frame->GetMaxHeight();
  // A missing (-1) or zero minimum becomes 8 pixels, so a linked child keeps some length when its
  // neighbours are dragged against it.
  if (item.minimum < 1) item.minimum = 8;
}

void FrameGroup::ReplaceGroup(Frame* oldFrame, Frame* newFrame) {
  const std::int32_t at = FindItem(oldFrame);
  if (at >= 0 && newFrame) {
    items[at]->frame = newFrame;
    CWnd* native = newFrame->GetNativeWindow();
    // The native window must move under this group's splitter before the old frame is deleted.
    // Destroying a window also destroys its child windows, so the remaining frame would lose its
    // native window with the old group.
    if (native && native->m_hWnd && splitter && splitter->m_hWnd) ::SetParent(native->m_hWnd, splitter->m_hWnd);
    newFrame->SetParentFrame(this);
    DeleteFrame(oldFrame);
  }
  Relayout();
}

void FrameGroup::RemoveItem(Item* item) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i] != item) continue;
    Frame* child = item->frame;
    item->frame = nullptr;
    DeleteFrame(child);
    items.RemoveAt(i);
    // The array has shifted, so the loop must not go on with the old index.
    return;
  }
}

// Removes from the back so that no remaining entry has to move, and does no layout.
void FrameGroup::DeleteItems() {
  while (items.GetCount() > 0) RemoveItem(items[items.GetCount() - 1]);
}

void FrameGroup::RemoveChild(Frame* frame) {
  const std::int32_t at = FindItem(frame);
  if (at >= 0) RemoveItem(items[at]);
  // A nested group with one child left has nothing to divide, so that child takes the group's
  // place in the parent. A group without a parent stays, even with a single child.
  if (at >= 0 && parent && items.GetCount() == 1) {
    Frame* child = items[0]->frame;
    // Unlinking the child first keeps this group's destructor from deleting the frame that the
    // parent now uses.
    items[0]->frame = nullptr;
    // This group is deleted by its parent here.
    parent->ReplaceGroup(this, child);
    // No member may be used after the call above, so the relayout below must be skipped.
    return;
  }
  Relayout();
}

void FrameGroup::PaintSplitterVertical(DrawContext& context, const RectInt& bar) {
  Frame::PaintSplitterVertical(context, bar);
}

void FrameGroup::PaintSplitterHorizontal(DrawContext& context, const RectInt& bar) {
  Frame::PaintSplitterHorizontal(context, bar);
}

void FrameGroup::Paint(DrawContext& context) {
  RebuildJunctions();
  const WindowServices& services = GetWindowServices();
  // Previews count only when they were built for the current docking drag; with an older
  // generation the bars are painted as usual.
  const bool previewing = services.IsDockingActive() && previewGeneration == services.GetDockingGeneration();
  const DockItem* current = previewing ? services.GetCurrentDockItem() : nullptr;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const Item& item = *items[i];
    if (!item.frame) {
      // An item without a frame is filled with a colour computed from its index, so neighbouring
      // gaps differ: item 0 gets (128, 64, 240), item 1 (173, 128, 156).
      context.FillRectangle(item.rect, PackRgb((i * 300 + 128) % 255, (i * 64 + 64) % 255, (i * 171 + 240) % 255));
    }
    if (!previewing) {
      if (IsRow()) {
        PaintSplitterVertical(context, item.splitter);
      } else {
        PaintSplitterHorizontal(context, item.splitter);
      }
      continue;
    }
    // The bar's own target is the one after this child.
    const bool highlighted = current && current->group == this && current->kind == DockItem::kInsert &&
                             current->index == i + 1;
    // Target 0, the group's leading edge, belongs to no bar and highlights none.
    context.DrawBitmap(PointInt{item.splitter.left, item.splitter.top},
                       highlighted ? highlightedDragPreview : dragPreview);
  }
}

void FrameGroup::SetPlacement(const PointInt& position, const RectInt& clientRect) {
  screenPosition = position;
  Layout(clientRect.right - clientRect.left, clientRect.bottom - clientRect.top, -1, 0);
}

void FrameGroup::Layout(std::int32_t width, std::int32_t height, std::int32_t splitterIndex, std::int32_t delta) {
  const WindowServices& services = GetWindowServices();
  // The targets of a running drag were computed from the old rectangles, so the drag ends before
  // these change.
  if (services.IsDockingActive()) services.EndDocking();
  InvalidateJunctions();
  const std::int32_t count = items.GetCount();
  // Only the bars between children take up length: three children in 1012 pixels share 1000.
  const std::int32_t available = (IsRow() ? width : height) - kBarWidth * (count - 1);
  if (width < 1 || height < 1 || available <= 0) {
    for (std::int32_t i = 0; i < count; ++i) {
      items[i]->rect = kNoRect;
      items[i]->splitter = kNoRect;
    }
    // The fractions are left alone, so the old proportions come back once there is room again. The
    // children are not moved.
    return;
  }
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Item& item = *items[i];
    item.minimumFraction = static_cast<double>(item.minimum) / available;
    item.maximumFraction = static_cast<double>(item.maximum) / available;
    if (item.minimum != -1) total += item.minimum;
  }
  const bool dragging = splitterIndex != -1 || delta != 0;
  // With room for all minimums the fractions decide the sizes; otherwise the fractions stay
  // untouched and the minimums are scaled down.
  if (total < available) {
    std::vector<bool> fixed(static_cast<std::size_t>(count), false);
    if (!dragging) {
      std::int32_t freeCount = 0;
      double sum = 0.0;
      for (std::int32_t i = 0; i < count; ++i) {
        Item& item = *items[i];
        // A child with equal limits, or one whose fraction is below its minimum, is pinned to the
        // minimum. Only the others take part in evening out the sum.
        if (item.minimum == item.maximum || item.minimumFraction > item.fraction) {
          item.fraction = item.minimumFraction;
          fixed[i] = true;
        } else {
          ++freeCount;
        }
        sum += item.fraction;
      }
      // Brings the sum back to 1 in equal parts: unpinned fractions of 1.0 and 0.25 each lose
      // 0.125 and become 0.875 and 0.125. If every child is pinned, all of them share the
      // difference.
      for (std::int32_t i = 0; i < count; ++i) {
        if (freeCount == 0) {
          items[i]->fraction += (1.0 - sum) / count;
        } else if (!fixed[i]) {
          items[i]->fraction += (1.0 - sum) / freeCount;
        }
      }
    } else {
      // The drag is played out in half-pixel steps so that limits can stop it midway. Moving by 10
      // in 1000 pixels means steps of 0.0005 and 20 passes.
      double step = 0.5 / available;
      if (delta < 0) step = -step;
      double remaining = static_cast<double>(delta) / available;
      for (std::int32_t i = 0; i < count; ++i) {
        Item& item = *items[i];
        // A positive step lengthens the children up to the bar and shortens those after it. A
        // child already at its minimum is pinned only if it is on the side that shrinks.
        const bool shrinks = i <= splitterIndex ? step < 0 : step > 0;
        if (item.minimum == item.maximum || (item.fraction <= item.minimumFraction && shrinks)) {
          item.fraction = item.minimumFraction;
          fixed[i] = true;
        }
      }
      // At half a pixel a pass, the limit of 1024 passes lets one call move the bar by about 512
      // pixels at most.
      for (std::int32_t pass = 0; pass < 1024; ++pass) {
        std::int32_t grower = -1;
        // The unpinned child nearest to the bar on each side gives or takes. Once it reaches its
        // minimum it is pinned, and the next one further out takes over. With a negative step the
        // two roles are reversed.
        for (std::int32_t i = std::min(splitterIndex, count - 1); i >= 0; --i) {
          if (!fixed[i]) {
            grower = i;
            break;
          }
        }
        std::int32_t shrinker = -1;
        for (std::int32_t i = splitterIndex + 1; i < count; ++i) {
          if (!fixed[i]) {
            shrinker = i;
            break;
          }
        }
        // With no child left to adjust on one side the bar stops, and the rest of the movement is
        // dropped.
        if (grower < 0 || shrinker < 0) break;
        items[grower]->fraction += step;
        items[shrinker]->fraction -= step;
        for (const std::int32_t i : {grower, shrinker}) {
          if (items[i]->fraction < items[i]->minimumFraction) {
            items[i]->fraction = items[i]->minimumFraction;
            fixed[i] = true;
          }
        }
        remaining -= step;
        // Shortening the last step to the remainder makes the drag end exactly at delta instead of
        // overshooting.
        if (std::fabs(remaining) <= std::fabs(step)) step = remaining;
        if (std::fabs(remaining) <= 1e-14) break;
      }
    }
    std::int64_t sum = 0;
    std::int32_t lastFree = -1;
    for (std::int32_t i = 0; i < count; ++i) {
      Item& item = *items[i];
      item.size = static_cast<std::int32_t>(available * item.fraction + 0.5);
      sum += item.size;
      if (item.minimum != item.maximum) lastFree = i;
    }
    // Rounding can miss the length by a few pixels, which the last flexible child absorbs. Two
    // halves of 101 both round to 51, so the last is cut to 50.
    if (lastFree >= 0) items[lastFree]->size += static_cast<std::int32_t>(available - sum);
  } else {
    for (std::int32_t i = 0; i < count; ++i) {
      Item& item = *items[i];
      // Every child shrinks in the same proportion: minimums of 300 and 100 in 200 pixels become
      // 150 and 50.
      item.size = item.minimum == -1 ? 0 : static_cast<std::int32_t>(static_cast<double>(item.minimum) * available / total);
    }
  }
  std::int32_t offset = 0;
  bool freeBefore = false;
  for (std::int32_t i = 0; i < count; ++i) {
    Item& item = *items[i];
    const std::int32_t end = offset + item.size;
    if (IsRow()) {
      item.rect = RectInt{offset, 0, end, height};
      item.splitter = RectInt{end, 0, end + kBarWidth, height};
    } else {
      item.rect = RectInt{0, offset, width, end};
      item.splitter = RectInt{0, end, width, end + kBarWidth};
    }
    // Sizes of 100 and 200 give a child at 0 to 100, its bar at 100 to 106 and the next child at
    // 106 to 306.
    offset = end + kBarWidth;
    freeBefore = freeBefore || item.minimum != item.maximum;
    bool freeAfter = false;
    for (std::int32_t j = i + 1; j < count && !freeAfter; ++j) freeAfter = items[j]->minimum != items[j]->maximum;
    // A bar can move only if a child whose limits differ lies on each side of it, not necessarily
    // next to it.
    item.draggable = i != count - 1 && freeBefore && freeAfter;
  }
  // Runs as a separate pass, so all rectangles and bars of this group are final before any child
  // reacts to its new size.
  for (std::int32_t i = 0; i < count; ++i) {
    if (items[i]->frame) items[i]->frame->SetRect(items[i]->rect);
  }
  if (dragging) RedrawDraggedFrameNow(this);
}

// Clears the link without deleting the frame or laying out again. The item keeps its place and is
// painted as a gap until it is filled or removed.
void FrameGroup::ForgetChild(Frame* child) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i]->frame == child) items[i]->frame = nullptr;
  }
}

}  // namespace QEL
