#pragma once
// The rows and cells of the tree control and its header columns. The tree never decides what
// it holds: its host builds these items under the tree's root and reads back what the user
// selected. A row owns its children and its cells; the document objects the rows stand for
// are only referred to.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/String.h"

namespace QEL {

class BaseClass;

// What every row and cell shares.
class TreeNode {
 public:
  TreeNode() = default;
  // Takes the text over.
  TreeNode(String text, std::int32_t icon, bool selected);
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;
  virtual ~TreeNode();

  virtual void SetUserData(std::uint64_t value) { userData = value; }
  virtual std::uint64_t GetUserData() const { return userData; }
  virtual void SetText(String value) { text = static_cast<String&&>(value); }
  virtual void SetIcon(std::int32_t value) { icon = value; }
  virtual void SetSelected(bool value) { selected = value; }
  virtual void SetCurrent(bool value) { current = value; }
  virtual String GetText() const { return text; }
  // An index into the icon table; -1 draws none.
  virtual std::int32_t GetIcon() const { return icon; }
  // The fallback unless a row kind has a colour of its own.
  virtual Color GetColor(const Color& fallback) const { return fallback; }
  virtual bool IsSelected() const { return selected; }
  // The anchor of Shift ranges, drawn in a bold font.
  virtual bool IsCurrent() const { return current; }
  // Rows that answer true are drawn in the highlight font.
  virtual bool IsHighlighted() const { return false; }
  virtual void SetTag(std::int32_t value) { tag = value; }
  virtual void SetObject(BaseClass* value) { object = value; }
  virtual std::int32_t GetTag() const { return tag; }
  virtual BaseClass* GetObject() const { return object; }
  // Set while the row or cell takes part in a press or a drag.
  virtual void SetDragFlag(bool value) { dragFlag = value; }
  virtual bool IsDragFlagged() const { return dragFlag; }
  // Called for each row that enters a drag, so that a row kind can add a payload of its own.
  virtual void OnDragged(Array<void*>* dragList);

 private:
  std::uint64_t userData = 0;
  String text{u"Undefined"};
  std::int32_t icon = -1;
  bool selected = false;
  bool current = false;
  std::int32_t tag = 0;
  BaseClass* object = nullptr;
  bool dragFlag = false;
};

// One cell of a row: the text of a further column, or one icon cell.
class TreeListItem : public TreeNode {
 public:
  TreeListItem(String text, std::int32_t icon, bool selected);
  ~TreeListItem() override;
};

class TreeItem : public TreeNode {
 public:
  TreeItem(String text, std::int32_t icon, bool selected, bool expanded);
  // Deletes the cells and the children.
  ~TreeItem() override;

  virtual void SetExpanded(bool value) { expanded = value; }
  virtual bool IsExpanded() const { return expanded; }
  virtual void SetDepth(std::int32_t value) { depth = value; }
  virtual void SetLast(bool value) { last = value; }
  // Set when the rows are built; 0 for the children of the root.
  virtual std::int32_t GetDepth() const { return depth; }
  // The last visible sibling: no connector continues below it.
  virtual bool IsLast() const { return last; }
  // The item or any descendant, expanded or not, is selected.
  virtual bool HasSelection() const;
  // Whether a comes before b. Null children end up last.
  using Less = bool (*)(const TreeItem* a, const TreeItem* b);
  virtual void SortChildren(Less less);
  // Takes the child over; false when it cannot be stored (the child is then the caller's).
  virtual bool AddChild(TreeItem* child);
  virtual std::int32_t GetChildCount() const { return children.GetCount(); }
  // Null outside the range.
  virtual TreeItem* GetChild(std::int32_t index) const;
  // Deletes the child and closes the gap; false when it is not a child.
  virtual bool DeleteChild(TreeItem* child);
  virtual bool DeleteChildAt(std::int32_t index);
  virtual void DeleteChildren();
  // The children and cells become the other item's, appended to its own.
  void MoveContentTo(TreeItem& other);
  virtual bool AddCell(TreeListItem* cell);
  virtual std::int32_t GetCellCount() const { return cells.GetCount(); }
  virtual TreeListItem* GetCell(std::int32_t index) const;
  virtual bool DeleteCell(TreeListItem* cell);
  virtual bool DeleteCellAt(std::int32_t index);
  virtual void DeleteCells();

 private:
  ArrayPtr<TreeItem> children;
  ArrayPtr<TreeListItem> cells;
  bool expanded;
  std::int32_t depth = 0;
  bool last = false;
};

// One header column; the tree owns it.
struct ColumnInfo {
  ColumnInfo(String text, std::int32_t columnWidth) : caption(static_cast<String&&>(text)), width(columnWidth) {}

  String caption;
  std::int32_t width;
  std::int32_t flags = 0;
};

}  // namespace QEL
