/*
 * Implements the ownership, sorting and searching of tree rows. Children and cells sit in owning
 * arrays: an add takes the pointer over, a delete destroys it, and ReleaseStorage lets go of the
 * pointers without destroying them. The destructor and MoveContentTo rely on that last step to
 * pass items on without a double delete. Walks over descendants use a pending list instead of
 * recursion, so depth costs heap and not call stack.
 */
#include "library/gui/TreeItem.h"

#include <utility>

namespace QEL {

namespace {

constexpr std::int32_t kInsertionSortLimit = 10;

// Both bounds are included, and a range of one or no item is left alone. Equal items keep their
// order, because an item moves only past those it comes strictly before.
void InsertionSort(TreeItem** items, std::int32_t low, std::int32_t high, TreeItem::Less less) {
  for (std::int32_t i = low + 1; i <= high; ++i) {
    TreeItem* item = items[i];
    std::int32_t j = i - 1;
    while (j >= low && less(item, items[j])) {
      items[j + 1] = items[j];
      --j;
    }
    items[j + 1] = item;
  }
}

// Quicksort with a median-of-three pivot while a range spans more than ten items. The
// smaller side recurses, so the depth stays logarithmic whatever the predicate answers.
void QuickSort(TreeItem** items, std::int32_t low, std::int32_t high, TreeItem::Less less) {
  while (high - low + 1 > kInsertionSortLimit) {
    // Written as an offset from low, so the sum of two large indices cannot overflow.
    const std::int32_t middle = low + (high - low) / 2;
    if (less(items[middle], items[low])) std::swap(items[middle], items[low]);
    if (less(items[high], items[low])) std::swap(items[high], items[low]);
    if (less(items[high], items[middle])) std::swap(items[high], items[middle]);
    // The pointer is kept, not the index, since the swaps below may move the pivot. The scans test
    // their bounds as well, so an inconsistent predicate cannot run them off the range.
    TreeItem* pivot = items[middle];
    std::int32_t i = low;
    std::int32_t j = high;
    while (i <= j) {
      while (i <= high && less(items[i], pivot)) ++i;
      while (j >= low && less(pivot, items[j])) --j;
      // Equal items are swapped too, so longer lists may lose the order of equals. The step past
      // both also ends the loop when i and j meet.
      if (i <= j) std::swap(items[i++], items[j--]);
    }
    // If 0 .. 19 splits into j = 6 and i = 8, the call sorts 0 .. 6 and the loop goes on with 8 ..
    // 19.
    if (j - low < high - i) {
      QuickSort(items, low, j, less);
      low = i;
    } else {
      QuickSort(items, i, high, less);
      high = j;
    }
  }
  InsertionSort(items, low, high, less);
}

template <typename T>
T* ItemAt(const ArrayPtr<T>& items, std::int32_t index) {
  return index >= 0 && index < items.GetCount() ? items[index] : nullptr;
}

template <typename T>
bool DeleteFrom(ArrayPtr<T>& items, T* item) {
  return item && items.DeleteItem(item);
}

}  // namespace

TreeNode::TreeNode(String text, std::int32_t icon, bool selected)
    : text(static_cast<String&&>(text)), icon(icon), selected(selected) {}

TreeNode::~TreeNode() = default;

void TreeNode::OnDragged(Array<void*>*) {}

TreeListItem::TreeListItem(String text, std::int32_t icon, bool selected)
    : TreeNode(static_cast<String&&>(text), icon, selected) {}

TreeListItem::~TreeListItem() = default;

TreeItem::TreeItem(String text, std::int32_t icon, bool selected, bool expanded)
    : TreeNode(static_cast<String&&>(text), icon, selected), expanded(expanded) {}

TreeItem::~TreeItem() {
  // A hierarchy from a scene file can be thousands of levels deep: the descendants are
  // taken apart level by level here instead of by one destructor call per level.
  Array<TreeItem*> pending;
  for (std::int32_t i = 0; i < children.GetCount(); ++i) {
    if (children[i]) pending.Add(children[i]);
  }
  // The pending list is now the sole owner; otherwise the array's own destructor would delete the
  // children again.
  children.ReleaseStorage();
  while (pending.GetCount() > 0) {
    TreeItem* item = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    for (std::int32_t i = 0; i < item->children.GetCount(); ++i) {
      if (item->children[i]) pending.Add(item->children[i]);
    }
    // Emptied before the delete, so the item's destructor finds no children and the calls never
    // nest deeper than one level.
    item->children.ReleaseStorage();
    delete item;
  }
}

// Starts with the item itself and stops at the first selected one.
bool TreeItem::HasSelection() const {
  Array<const TreeItem*> pending;
  pending.Add(this);
  while (pending.GetCount() > 0) {
    const TreeItem* item = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    if (item->IsSelected()) return true;
    for (std::int32_t i = 0; i < item->children.GetCount(); ++i) {
      if (item->children[i]) pending.Add(item->children[i]);
    }
  }
  return false;
}

void TreeItem::SortChildren(Less less) {
  if (!less || children.GetCount() < 2) return;
  TreeItem** items = children.GetItems();
  // Moves the filled entries to the front in their order, so the predicate never receives null: A,
  // null, B becomes A, B, null with filled at 2.
  std::int32_t filled = 0;
  for (std::int32_t i = 0; i < children.GetCount(); ++i) {
    if (items[i]) std::swap(items[filled++], items[i]);
  }
  if (filled > 1) QuickSort(items, 0, filled - 1, less);
}

bool TreeItem::AddChild(TreeItem* child) { return child && children.Add(child); }

TreeItem* TreeItem::GetChild(std::int32_t index) const { return ItemAt(children, index); }

bool TreeItem::DeleteChild(TreeItem* child) { return DeleteFrom(children, child); }

bool TreeItem::DeleteChildAt(std::int32_t index) { return children.RemoveAt(index); }

// Removing from the end spares the remaining children a shift.
void TreeItem::DeleteChildren() {
  while (children.GetCount() > 0) children.RemoveAt(children.GetCount() - 1);
}

bool TreeItem::AddCell(TreeListItem* cell) { return cell && cells.Add(cell); }

TreeListItem* TreeItem::GetCell(std::int32_t index) const { return ItemAt(cells, index); }

bool TreeItem::DeleteCell(TreeListItem* cell) { return DeleteFrom(cells, cell); }

bool TreeItem::DeleteCellAt(std::int32_t index) { return cells.RemoveAt(index); }

void TreeItem::DeleteCells() { cells.DeleteAll(); }

// The other item must be a different one, because the loops run up to this item's own count.
void TreeItem::MoveContentTo(TreeItem& other) {
  for (std::int32_t i = 0; i < children.GetCount(); ++i) {
    // A child the other item cannot store is deleted here, as the release below would leave it
    // without an owner.
    if (!other.children.Add(children[i])) delete children[i];
  }
  children.ReleaseStorage();
  for (std::int32_t i = 0; i < cells.GetCount(); ++i) {
    if (!other.cells.Add(cells[i])) delete cells[i];
  }
  cells.ReleaseStorage();
}

}  // namespace QEL
