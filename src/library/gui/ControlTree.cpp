/*
 * Keeps a hierarchy of items together with a flat list of its visible rows, and handles selection,
 * hit testing and dragging on them. GetListRows clears the tree, calls the base class to fill it,
 * and RebuildRows then walks the expanded items into rows and parentRows. These lists point into
 * the hierarchy, so they must be rebuilt when items or their expanded states change. SelectItem
 * and SendDragStart report through Send with a TreeSelection.
 */
#include "library/gui/ControlTree.h"

#include <new>

#include "library/core/Profiler.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/DrawContext.h"
#include "library/gui/TreeSelection.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kCounterRebuild = 370;

// The position here is the index into colors, so the order matters even though the keys are not
// sorted.
constexpr std::int32_t kColorKeys[ControlTree::kColorCount] = {
    0x1C00, 0x1C10, 0x1C20, 0x1C30, 0x1C40, 0x1C50, 0x1C60, 0x1CB0, 0x1CC0, 0x1C70, 0x1C80, 0x1C90, 0x1CA0, 0x1CD0,
};

// Visits the item and every descendant, expanded or not, without recursing: a hierarchy from
// a scene file can be thousands of levels deep.
template <typename Visit>
void ForSubtree(TreeItem* item, Visit visit) {
  if (!item) return;
  Array<TreeItem*> pending;
  pending.Add(item);
  while (pending.GetCount() > 0) {
    TreeItem* next = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    visit(next);
    // Pushed last to first, so the first child is popped first and items are visited from top to
    // bottom.
    for (std::int32_t i = next->GetChildCount() - 1; i >= 0; --i) {
      if (TreeItem* child = next->GetChild(i)) pending.Add(child);
    }
  }
}

template <typename Visit>
void ForCells(TreeItem* item, Visit visit) {
  for (std::int32_t i = 0; i < item->GetCellCount(); ++i) {
    if (TreeListItem* cell = item->GetCell(i)) visit(cell);
  }
}

// Keeps the storage so that a rebuild reuses it.
template <typename T>
void Empty(Array<T>& array) {
  const std::int32_t previous = array.GetCount();
  array.Clear();
  array.Reserve(previous);
}

}  // namespace

ControlTree::ControlTree(Window* window, std::int32_t layoutMode, bool dragEnabled)
    : ControlScroll(window),
      dropClient(window, this),
      layoutMode(layoutMode),
      dragEnabled(dragEnabled),
      root(String(), -1, false, true) {
  headerHeight = kHeaderHeight;
  dragList.client = &dropClient;
  ReloadColors();
  if (DragDropClientList* clients = GetWindowServices().GetDropClients()) clients->Add(&dropClient);
}

ControlTree::~ControlTree() { Clear(); }

bool ControlTree::DropPart::CanDrop(void* source, const PointInt& screenPoint) {
  return tree->CanDrop(DragSource::From(source), screenPoint);
}

void ControlTree::DropPart::Drop(void* source, const PointInt& screenPoint) {
  tree->Drop(DragSource::From(source), screenPoint);
}

bool ControlTree::CanDrop(DragSource*, const PointInt&) { return false; }

void ControlTree::Drop(DragSource*, const PointInt&) {}

// The colours are cached, so a changed colour scheme needs another call.
void ControlTree::ReloadColors() {
  for (std::int32_t i = 0; i < kColorCount; ++i) colors[i] = GetColorSchemeColorRef(kColorKeys[i]);
}

void ControlTree::AddColumn(ColumnInfo* column) {
  // Takes the column over and deletes it when it cannot be stored.
  if (column && !columns.Add(column)) delete column;
}

ColumnInfo* ControlTree::GetColumn(std::int32_t index) const {
  return index >= 0 && index < columns.GetCount() ? columns[index] : nullptr;
}

bool ControlTree::DeleteColumn(ColumnInfo* column) {
  if (!column || !columns.DeleteItem(column)) return false;
  // Compares the address only, since the column is already gone. Without this a resize in progress
  // would go on with a deleted column.
  if (resizeColumn == column) {
    resizeColumn = nullptr;
    resizing = false;
  }
  return true;
}

bool ControlTree::DeleteColumnAt(std::int32_t index) { return DeleteColumn(GetColumn(index)); }

void ControlTree::DeleteColumns() {
  columns.DeleteAll();
  resizeColumn = nullptr;
  resizing = false;
}

TreeItem* ControlTree::GetRow(std::int32_t index) const {
  return index >= 0 && index < rows.GetCount() ? rows[index] : nullptr;
}

void ControlTree::Clear() {
  // The list points into the hierarchy, so it is emptied before the items go. The content size
  // stays as it was until RebuildRows.
  rows.Clear();
  parentRows.Clear();
  deepestRow = -1;
  hoveredNode = nullptr;
  // The rows of an action still being handled may be the ones cleared: they go once the
  // message has returned.
  if (CQELWinWindow::IsHandlingMessage()) {
    auto* retired = new (std::nothrow) TreeItem(String(), -1, false, false);
    if (retired) root.MoveContentTo(*retired);
    CQELWinWindow::DeleteRowsLater(retired);
  }
  root.DeleteChildren();
  root.DeleteCells();
}

// Depth -1 marks the root, which gets no row; its children start at depth 0 with parent row -1.
// For a root holding an expanded A with child A1, and then B, rows becomes A, A1, B, with depths
// 0, 1, 0 and parentRows -1, 0, -1.
void ControlTree::AddRows(TreeItem* item, std::int32_t depth) {
  if (!item) return;
  struct Pending {
    TreeItem* item;
    std::int32_t depth;
    std::int32_t parentRow;
  };
  Array<Pending> pending;
  pending.Add(Pending{item, depth, -1});
  while (pending.GetCount() > 0) {
    const Pending next = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    std::int32_t row = next.parentRow;
    if (next.depth >= 0) {
      if (!rows.Add(next.item) || !parentRows.Add(next.parentRow)) return;
      next.item->SetDepth(next.depth);
      row = rows.GetCount() - 1;
      if (next.depth > deepestRow) deepestRow = next.depth;
    }
    // A collapsed item has its own row, but its descendants get none and keep their old depth.
    if (!next.item->IsExpanded()) continue;
    const std::int32_t count = next.item->GetChildCount();
    for (std::int32_t i = count - 1; i >= 0; --i) {
      TreeItem* child = next.item->GetChild(i);
      if (!child) continue;
      child->SetLast(i == count - 1);
      pending.Add(Pending{child, next.depth + 1, row});
    }
  }
}

void ControlTree::RebuildRows() {
  ProfilerScope scope(kCounterRebuild);
  Empty(rows);
  Empty(parentRows);
  deepestRow = -1;
  AddRows(&root, -1);
  UpdateLastFlags();
  continuation.Clear();
  // One entry per depth: deepestRow 1 gives two, and an empty tree with -1 gives none.
  if (continuation.Reserve(deepestRow + 1)) {
    for (std::int32_t i = 0; i <= deepestRow; ++i) continuation.Add(false);
  }
  UpdateContentSize();
}

void ControlTree::UpdateLastFlags() {
  // Walking up from the end, the stack holds the depths of the nearest following rows that
  // are no deeper than each depth met so far.
  Array<std::int32_t> following;
  for (std::int32_t i = rows.GetCount() - 1; i >= 0; --i) {
    TreeItem* row = rows[i];
    const std::int32_t depth = row->GetDepth();
    while (following.GetCount() > 0 && following[following.GetCount() - 1] > depth) {
      following.RemoveAt(following.GetCount() - 1);
    }
    // A row is last when no row of its depth follows before a shallower one. For depths 0, 1, 1,
    // 0, taken from the end, the final 0 and the second 1 are flagged; the other two find an equal
    // depth on top. Nothing is cleared here, as AddRows has already set the flag either way.
    if (following.GetCount() == 0 || following[following.GetCount() - 1] < depth) row->SetLast(true);
    following.Add(depth);
  }
}

void ControlTree::ClearCurrent(TreeItem* item) {
  ForSubtree(item, [](TreeItem* next) {
    next->SetCurrent(false);
    ForCells(next, [](TreeListItem* cell) { cell->SetCurrent(false); });
  });
}

void ControlTree::ClearSelected(TreeItem* item) {
  // Goes through collapsed branches too, so a hidden item does not stay selected.
  ForSubtree(item, [](TreeItem* next) {
    next->SetSelected(false);
    ForCells(next, [](TreeListItem* cell) { cell->SetSelected(false); });
  });
}

void ControlTree::CollectSelected(TreeItem* item, TreeSelection* selection) {
  if (!selection) return;
  ForSubtree(item, [selection](TreeItem* next) {
    if (next->IsSelected()) selection->items.Add(next);
    ForCells(next, [selection](TreeListItem* cell) {
      if (cell->IsSelected()) selection->cells.Add(cell);
    });
  });
}

// A cell takes precedence over the item. The message goes out even when no flag was changed, so
// receivers must accept empty lists.
void ControlTree::SelectItem(TreeItem* item, TreeListItem* cell) {
  TreeSelection selection(TreeSelection::kSelectionChanged);
  if (cell) {
    if (modifier == kModifierNone) {
      ClearSelected(&root);
      ClearCurrent(&root);
      cell->SetSelected(true);
      cell->SetCurrent(true);
      selection.cells.Add(cell);
    }
  } else if (item) {
    switch (modifier) {
      case kModifierNone:
        ClearSelected(&root);
        ClearCurrent(&root);
        item->SetSelected(true);
        item->SetCurrent(true);
        selection.items.Add(item);
        break;
      case kModifierCtrl:
        ClearCurrent(&root);
        // An item switched on becomes the anchor for Shift; one switched off leaves the tree
        // without an anchor.
        item->SetSelected(!item->IsSelected());
        if (item->IsSelected()) item->SetCurrent(true);
        CollectSelected(&root, &selection);
        break;
      case kModifierShift: {
        ClearSelected(&root);
        bool anchorReached = false;
        bool clickedReached = false;
        // Selects from the current row to the clicked one, whichever comes first. With the anchor
        // at row 1 and a click on row 4, rows 4 to 1 are selected and the loop stops. Without an
        // anchor among the rows it runs on to row 0. The anchor stays, so the next Shift click
        // starts from it again.
        for (std::int32_t i = rows.GetCount() - 1; i >= 0; --i) {
          TreeItem* row = rows[i];
          if (row->IsCurrent()) anchorReached = true;
          if (row == item) clickedReached = true;
          if (anchorReached || clickedReached) row->SetSelected(true);
          if (anchorReached && clickedReached) break;
        }
        CollectSelected(&root, &selection);
        break;
      }
      default:
        break;
    }
  }
  Send(selection);
}

TreeItem* ControlTree::HitTest(const PointInt& point, std::int32_t* x, std::int32_t* y, std::int32_t* column,
                               TreeListItem** cell, bool* margin) {
  // The output pointers may be null. When no row is hit, x and y are left untouched.
  if (column) *column = -1;
  if (cell) *cell = nullptr;
  if (margin) *margin = false;
  const std::int32_t xc = point.x - 2 + scrollX;
  const std::int32_t yc = point.y - kHeaderHeight + scrollY;
  const std::int32_t row = yc / kRowPitch;
  if (row < 0 || row >= rows.GetCount()) return nullptr;
  TreeItem* item = rows[row];
  const std::int32_t depth = item->GetDepth();
  if (x) *x = xc - kIndent * depth;
  if (y) *y = yc - kRowPitch * row;
  if (margin) *margin = xc < kIndent * (depth + 3);
  if (layoutMode == kLayoutColumns) {
    // Column 0 is the tree itself, so cell i - 1 belongs to column i. With widths 100, 50 and 60,
    // an xc of 120 falls in column 1: *column becomes 0 and *x becomes 20.
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < columns.GetCount(); ++i) {
      const std::int32_t width = columns[i]->width;
      if (i > 0 && start <= xc && xc < start + width) {
        if (column) *column = i - 1;
        if (x) *x = xc - start;
        if (cell) *cell = item->GetCell(i - 1);
        break;
      }
      start += width;
    }
  } else if (layoutMode == kLayoutIcons) {
    const std::int32_t w0 = columns.GetCount() > 0 ? columns[0]->width : 0;
    if (xc > w0 + 1) {
      // Icon cells share one fixed width, so the index is a plain division; x stays relative to
      // the row's indent.
      const std::int32_t k = (xc - w0 - 1) / kIconCellWidth;
      if (k >= 0 && k < item->GetCellCount()) {
        if (column) *column = k;
        if (cell) *cell = item->GetCell(k);
      }
    }
  }
  return item;
}

void ControlTree::ScrollToItem(TreeItem* item) {
  std::int32_t index = 0;
  while (index < rows.GetCount() && rows[index] != item) ++index;
  // The distance from the current position that leaves one row above the item: row 5 with scrollY
  // 0 gives four row pitches.
  ScrollVertical(kRowPitch * index - scrollY - kRowPitch, true);
}

// Takes the topmost selected row; a selected cell alone does not count.
void ControlTree::ScrollToSelection() {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    if (rows[i]->IsSelected()) {
      ScrollToItem(rows[i]);
      return;
    }
  }
}

void ControlTree::ClearDragFlags() {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    rows[i]->SetDragFlag(false);
    ForCells(rows[i], [](TreeListItem* cell) { cell->SetDragFlag(false); });
  }
}

// Works on the visible rows, so selected items inside collapsed branches are not flagged and
// SendDragStart leaves them out.
void ControlTree::FlagSelectionForDrag() {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    if (rows[i]->IsSelected()) rows[i]->SetDragFlag(true);
    ForCells(rows[i], [](TreeListItem* cell) {
      if (cell->IsSelected()) cell->SetDragFlag(true);
    });
  }
}

bool ControlTree::IsSelectionDragged() {
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    TreeItem* row = rows[i];
    if (row->IsDragFlagged() && row->IsSelected()) return true;
    for (std::int32_t c = 0; c < row->GetCellCount(); ++c) {
      const TreeListItem* cell = row->GetCell(c);
      if (cell && cell->IsDragFlagged() && cell->IsSelected()) return true;
    }
  }
  return false;
}

void ControlTree::SendDragStart() {
  TreeSelection selection(TreeSelection::kDragStart);
  for (std::int32_t i = 0; i < rows.GetCount(); ++i) {
    TreeItem* row = rows[i];
    if (row->IsDragFlagged()) {
      selection.items.Add(row);
      row->OnDragged(&dragList.objects);
    }
    ForCells(row, [&selection](TreeListItem* cell) {
      if (cell->IsDragFlagged()) selection.cells.Add(cell);
    });
  }
  // Points to the member, not a copy, and is set before sending so that the receiver finds the
  // objects there.
  selection.dragList = &dragList;
  Send(selection);
}

// The callers here keep the selection on the stack, so a receiver must not hold on to the pointer.
void ControlTree::Send(TreeSelection& selection) { NotifyAction(&selection); }

void ControlTree::SendKind(std::int32_t kind) {
  TreeSelection selection(kind);
  Send(selection);
}

// Widths 100, 50 and 60 with count 2 give 150. A count that is too large stops at the last column.
std::int32_t ControlTree::ColumnEnd(std::int32_t count) const {
  std::int32_t end = 0;
  for (std::int32_t i = 0; i < count && i < columns.GetCount(); ++i) end += columns[i]->width;
  return end;
}

std::int32_t ControlTree::FirstColumnWidth() const {
  return columns.GetCount() > 0 ? columns[0]->width : GetWidth();
}

void ControlTree::UpdateContentSize() {
  std::int32_t width = 16;
  // Columns of 100 and 50 give 16 + 101 + 51 = 168 before the minimum is applied.
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) width += columns[i]->width + 1;
  contentWidth = width < kMinimumContentWidth ? kMinimumContentWidth : width;
  contentHeight = kRowPitch * rows.GetCount() + 20;
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

String ControlTree::GetToolTip(const PointInt&) const {
  // Reading the text clears the mark that IsToolTipChangedAt reports.
  toolTipChanged = false;
  return toolTipText;
}

bool ControlTree::HasToolTip(const PointInt&) const { return true; }

bool ControlTree::IsToolTipChangedAt(const PointInt&) const { return toolTipChanged; }

bool ControlTree::GetListRows() {
  Clear();
  const bool filled = Control::GetListRows();
  // Runs even when the fill reports failure, so that the rows match what root then holds.
  RebuildRows();
  return filled;
}

void ControlTree::OnWindowCreated(Window*) {
  // Columns come first because rebuilding the rows adds up their widths.
  GetListColumns();
  GetListRows();
}

void ControlTree::SetValue(std::int64_t value) {
  if (value != kValueRefill) return;
  GetListRows();
  Redraw();
}

}  // namespace QEL
