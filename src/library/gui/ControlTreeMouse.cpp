/*
 * Turns mouse input on the tree into selection changes, column resizing, drags and cursor shapes,
 * and reports the results to the host as TreeSelection records. A left press is offered to the
 * scroll bars, the header, the expand box and then the rows; on a row it moves mouseState from
 * idle to pressed, and motion beyond the dead zone moves it on to dragging. The release reads that
 * state to finish a click or deliver a drop, and ResetPress returns it to idle. Column resizing
 * runs beside this under its own flag, which the move and release handlers check before
 * mouseState.
 */
#include <cstdlib>

#include "library/core/Profiler.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeSelection.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kCounterMove = 377;
constexpr std::int32_t kCounterLeftButton = 378;
constexpr std::int32_t kCounterRightButton = 379;
constexpr std::int32_t kCounterMiddleButton = 380;
constexpr std::int32_t kFlagCtrl = 0x10;
constexpr std::int32_t kFlagShift = 0x20;

// The row's item or cell under a point.
struct Hit {
  TreeItem* item = nullptr;
  TreeListItem* cell = nullptr;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t column = -1;
  bool margin = false;

  // The cell wins, since a hit on a cell comes with its row's item as well. Null when the point is
  // past the rows.
  TreeNode* Node() const { return cell ? static_cast<TreeNode*>(cell) : item; }
};

Hit HitAt(ControlTree& tree, const PointInt& point) {
  Hit hit;
  hit.item = tree.HitTest(point, &hit.x, &hit.y, &hit.column, &hit.cell, &hit.margin);
  return hit;
}

// The drag record of a target under the point: the hit item and cell, the drag list and margin.
void FillTarget(TreeSelection& selection, const Hit& hit, DragSource* dragList) {
  if (hit.item) selection.items.Add(hit.item);
  if (hit.cell) selection.cells.Add(hit.cell);
  selection.dragList = dragList;
  selection.column = hit.column;
  selection.margin = hit.margin;
}

// One axis is enough: with a distance of 3, a move of (3, 3) is still inside and (4, 0) is beyond.
bool Beyond(const PointInt& point, const PointInt& press, std::int32_t distance) {
  return std::abs(point.x - press.x) > distance || std::abs(point.y - press.y) > distance;
}

}  // namespace

bool ControlTree::InRowsArea(const PointInt& point) const {
  return point.y > kHeaderHeight && point.y < GetHeight() - kBarWidth && point.x <= GetWidth() - kBarWidth;
}

// Decides whether a drag is still the tree's own. UpdateCursor and the release both ask it, so the
// cursor shown and the receiver of the drop agree.
bool ControlTree::InInsideArea(const PointInt& point) const {
  return point.x >= 2 && point.x <= GetWidth() - 14 && point.y >= kHeaderHeight && point.y <= GetHeight() - 14;
}

// The sums are content coordinates, so scrollX is taken off before the comparison. With widths 100
// and 50 and no scrolling, the borders answer for x from 95 to 105 and from 145 to 155. In the
// icon layout the first column's border alone can be dragged.
ColumnInfo* ControlTree::ColumnBorderAt(const PointInt& point) const {
  const std::int32_t count = layoutMode == kLayoutIcons && columns.GetCount() > 0 ? 1 : columns.GetCount();
  std::int32_t sum = 0;
  for (std::int32_t c = 0; c < count; ++c) {
    sum += columns[c]->width;
    if (sum - scrollX - 6 < point.x && point.x < sum - scrollX + 6) return columns[c];
  }
  return nullptr;
}

// x and y are relative to the row's indentation end and top, as HitTest returns them. The range
// starts at the corner where DrawExpandedBox paints its 9-pixel box and reaches one pixel past it.
bool ControlTree::OnExpandBox(TreeItem* item, TreeListItem*, std::int32_t x, std::int32_t y) const {
  return item && item->GetChildCount() > 0 && x >= 4 && x <= 13 && y >= 5 && y <= 14;
}

PointInt ControlTree::ToScreen(const PointInt& point) const {
  const RectInt screen = GetScreenRect();
  return PointInt{screen.left + point.x, screen.top + point.y};
}

void ControlTree::ResetPress() {
  mouseState = kMouseIdle;
  ClearDragFlags();
  ReleaseCapture();
}

void ControlTree::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  ProfilerScope scope(kCounterLeftButton);
  if (OnScrollButtonDown(point)) return;
  if (point.y < kHeaderHeight) {
    if (ColumnInfo* column = ColumnBorderAt(point)) {
      resizeColumn = column;
      resizeWidth = column->width;
      resizePoint = point;
      resizing = true;
      SetCapture();
    }
    return;
  }
  if (!InRowsArea(point)) return;
  const Hit hit = HitAt(*this, point);
  if (OnExpandBox(hit.item, hit.cell, hit.x, hit.y)) {
    // The toggle comes before the notice, so the host sees the new state, and the rows are
    // flattened after it, so children that the host adds in answer are listed.
    hit.item->SetExpanded(!hit.item->IsExpanded());
    TreeSelection selection(TreeSelection::kExpandToggled);
    selection.items.Add(hit.item);
    Send(selection);
    RebuildRows();
    Redraw();
    return;
  }
  const bool ctrl = (flags & kFlagCtrl) != 0;
  const bool shift = (flags & kFlagShift) != 0;
  modifier = ctrl && shift ? kModifierBoth : ctrl ? kModifierCtrl : shift ? kModifierShift : kModifierNone;
  TreeNode* pressed = hit.Node();
  if (!pressed) {
    // A plain click on empty space clears the selection; with Ctrl or Shift held it is kept.
    // mouseState stays idle, so the click has to be ended here and not at the release.
    if (modifier == kModifierNone) {
      ClearSelected(&root);
      SendKind(TreeSelection::kSelectionChanged);
      SendKind(TreeSelection::kClickEnded);
    }
    return;
  }
  mouseState = kMousePressed;
  pressPoint = point;
  // While the state is pressed, DrawRow paints a flagged row in the selected colours, so the press
  // shows at once even if the selecting is put off.
  pressed->SetDragFlag(true);
  // Ctrl and a plain press on a selected node wait for the release, because a drag starting here
  // may still need the selection as it is. The other presses select at once.
  deferredSelect = modifier == kModifierCtrl || (modifier == kModifierNone && pressed->IsSelected());
  if (!deferredSelect) SelectItem(hit.item, hit.cell);
  SetCapture();
  Redraw();
}

void ControlTree::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  ProfilerScope scope(kCounterLeftButton);
  if (OnScrollButtonUp(point)) return;
  if (resizing) {
    resizing = false;
    ReleaseCapture();
    return;
  }
  if (mouseState == kMousePressed) {
    if (deferredSelect) {
      const Hit hit = HitAt(*this, point);
      SelectItem(hit.item, hit.cell);
    }
    ResetPress();
    SendKind(TreeSelection::kClickEnded);
    Redraw();
  } else if (mouseState == kMouseDragging) {
    // Outside, the drop goes to the drop clients, which take screen points. Inside, the host gets
    // the target in a kDragDrop record; with an empty drag list the drag just ends.
    if (!InInsideArea(point)) {
      if (DragDropClientList* clients = GetWindowServices().GetDropClients()) clients->DropAt(&dragList, ToScreen(point));
    } else if (dragList.objects.GetCount() > 0) {
      TreeSelection selection(TreeSelection::kDragDrop);
      FillTarget(selection, HitAt(*this, point), &dragList);
      Send(selection);
    }
    ResetPress();
    Redraw();
  }
}

void ControlTree::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) {
  // A double click on an expand box or on no node counts as another single press, so fast clicks
  // on a box keep toggling it. The profiler scope opens after this branch, as OnMouseLButtonDown
  // has its own.
  const Hit hit = InRowsArea(point) ? HitAt(*this, point) : Hit{};
  if (!hit.Node() || OnExpandBox(hit.item, hit.cell, hit.x, hit.y)) {
    OnMouseLButtonDown(flags, point);
    return;
  }
  ProfilerScope scope(kCounterLeftButton);
  TreeSelection selection(TreeSelection::kDoubleClick);
  FillTarget(selection, hit, nullptr);
  Send(selection);
  TakeFocus();
}

void ControlTree::OnMouseRButtonDown(std::int32_t, const PointInt& point) {
  ProfilerScope scope(kCounterRightButton);
  TakeFocus();
  if (!InRowsArea(point)) return;
  const Hit hit = HitAt(*this, point);
  // A selected node keeps the selection as it is. Another one is selected as a plain click, with
  // modifier reset so that an earlier Ctrl or Shift does not carry over.
  if (!hit.item || hit.Node()->IsSelected()) return;
  modifier = kModifierNone;
  SelectItem(hit.item, hit.cell);
  SendKind(TreeSelection::kClickEnded);
  Redraw();
}

void ControlTree::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  ProfilerScope scope(kCounterRightButton);
  TakeFocus();
  if (GetScrollPart() != kPartNone || mouseState != kMouseIdle) return;
  TreeSelection selection(TreeSelection::kRightRelease);
  selection.point = point;
  Send(selection);
}

void ControlTree::OnMouseMButtonDown(std::int32_t, const PointInt& point) {
  ProfilerScope scope(kCounterMiddleButton);
  OnScrollPanStart(point);
}

void ControlTree::OnMouseMButtonUp(std::int32_t, const PointInt& point) {
  ProfilerScope scope(kCounterMiddleButton);
  OnScrollPanEnd(point);
}

void ControlTree::OnMouseMove(std::int32_t flags, const PointInt& point) {
  ProfilerScope scope(kCounterMove);
  if (OnScrollMouseMove(point)) return;
  if (resizing) {
    // resizeWidth follows the pointer without a limit while the column gets the limited width.
    // From 40, a move of 20 to the left gives 20 and a column of 32; 10 back gives 30 and still
    // 32, so the border waits until the pointer has caught up.
    resizeWidth += point.x - resizePoint.x;
    resizePoint = point;
    if (resizeColumn) resizeColumn->width = resizeWidth < kMinimumColumnWidth ? kMinimumColumnWidth : resizeWidth;
    UpdateContentSize();
    Redraw();
    return;
  }
  if (mouseState == kMousePressed) {
    if (!dragEnabled || !Beyond(point, pressPoint, kDragDeadZone)) return;
    mouseState = kMouseDragging;
    // The question comes before FlagSelectionForDrag adds flags of its own. The list is emptied
    // before SendDragStart, so nothing of an earlier drag is carried over; whether it holds
    // objects afterwards decides if the host is asked about targets in the tree.
    dragIncludesSelection = IsSelectionDragged();
    if (dragIncludesSelection) FlagSelectionForDrag();
    dragList.objects.Clear();
    SendDragStart();
    // The cursor was chosen before the drag began: the first move already shows the target.
    UpdateCursor(flags, point);
    Redraw();
    return;
  }
  if (mouseState != kMouseIdle) return;
  TreeNode* hovered = HitAt(*this, point).Node();
  if (!hovered) {
    hoveredNode = nullptr;
    toolTipText = String();
    toolTipChanged = true;
  } else if (hovered != hoveredNode) {
    hoveredNode = hovered;
    toolTipText = hovered->GetText();
    toolTipChanged = true;
  }
}

void ControlTree::UpdateCursor(std::int32_t, const PointInt& point) {
  if (mouseState == kMousePressed) {
    // The same test as in OnMouseMove, so the drag cursor appears at the distance at which the
    // drag starts.
    SetCursorId(dragEnabled && Beyond(point, pressPoint, kDragDeadZone) ? kCursorDrag : 0);
    return;
  }
  if (mouseState == kMouseDragging) {
    if (!InInsideArea(point)) {
      DragDropClientList* clients = GetWindowServices().GetDropClients();
      SetCursorId(clients && clients->CanDropAt(&dragList, ToScreen(point)) ? kCursorDragTarget : kCursorDrag);
      return;
    }
    if (dragList.objects.GetCount() == 0) {
      SetCursorId(kCursorDrag);
      return;
    }
    // The host answers in selection.result while Send runs; a result without a cursor of its own
    // falls back to the plain drag cursor.
    TreeSelection selection(TreeSelection::kDragOver);
    FillTarget(selection, HitAt(*this, point), &dragList);
    Send(selection);
    switch (selection.result) {
      case TreeSelection::kResultMove:
        SetCursorId(kCursorDragMove);
        break;
      case TreeSelection::kResultInsert:
        SetCursorId(kCursorDragInsert);
        break;
      case TreeSelection::kResultTarget:
        SetCursorId(kCursorDragTarget);
        break;
      default:
        SetCursorId(kCursorDrag);
        break;
    }
    return;
  }
  // The bars take the pointer only when no drag runs: a drag keeps its cursors past them.
  if (UpdateScrollCursor(point)) return;
  if (point.y < kHeaderHeight && ColumnBorderAt(point)) {
    SetCursorId(kCursorColumnSize);
    return;
  }
  const Hit hit = HitAt(*this, point);
  SetCursorId(!hit.cell && OnExpandBox(hit.item, hit.cell, hit.x, hit.y) ? kCursorHand : 0);
}

bool ControlTree::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  return OnScrollWheel(flags, point, delta);
}

void ControlTree::OnKillFocus(Control* newFocus) {
  // Losing the focus cancels a resize or a drag without a drop or a kClickEnded record. A resized
  // column keeps the width it has reached.
  resizing = false;
  ReleaseCapture();
  SetCursorId(0);
  if (mouseState != kMouseIdle) {
    mouseState = kMouseIdle;
    ClearDragFlags();
  }
  ControlScroll::OnKillFocus(newFocus);
}

}  // namespace QEL
