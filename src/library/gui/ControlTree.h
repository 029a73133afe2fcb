#pragma once
// The tree control: a hierarchy of rows with expand boxes, connector lines, an icon and a
// text per row, a header of columns, alternating row colours and scroll bars. The window's
// host fills it on request and hears of every user action through TreeSelection records;
// rows can be dragged to other controls through the drop clients or within the tree. The
// plain tree refuses drops; tree kinds that take them override CanDrop and Drop.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/ControlScroll.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/DragSource.h"
#include "library/gui/TreeItem.h"

namespace QEL {

struct TreeSelection;

class ControlTree : public ControlScroll {
 public:
  static constexpr std::int32_t kLayoutPlain = 0;
  // Cells are the texts of the columns after the first.
  static constexpr std::int32_t kLayoutColumns = 1;
  // The first column holds the tree, then one icon cell per cell.
  static constexpr std::int32_t kLayoutIcons = 2;

  static constexpr std::int32_t kMouseIdle = 0;
  static constexpr std::int32_t kMousePressed = 1;
  static constexpr std::int32_t kMouseDragging = 2;

  static constexpr std::int32_t kModifierNone = 0;
  static constexpr std::int32_t kModifierCtrl = 1;
  static constexpr std::int32_t kModifierShift = 2;
  static constexpr std::int32_t kModifierBoth = 3;

  static constexpr std::int32_t kHeaderHeight = 18;
  static constexpr std::int32_t kRowPitch = 21;
  static constexpr std::int32_t kRowHeight = 20;
  static constexpr std::int32_t kIndent = 12;
  static constexpr std::int32_t kIconCellWidth = 20;
  static constexpr std::int32_t kMinimumColumnWidth = 32;
  static constexpr std::int32_t kMinimumContentWidth = 80;
  // Motion up to this many pixels from the press starts no drag.
  static constexpr std::int32_t kDragDeadZone = 3;

  static constexpr std::int32_t kCursorHand = 0x90;
  static constexpr std::int32_t kCursorColumnSize = 0xC2;
  static constexpr std::int32_t kCursorDrag = 0xD0;
  static constexpr std::int32_t kCursorDragTarget = 0xD1;
  static constexpr std::int32_t kCursorDragMove = 0xD2;
  static constexpr std::int32_t kCursorDragInsert = 0xD3;

  // The scheme colours in the order of colors[].
  enum ColorSlot : std::int32_t {
    kEvenRow,
    kOddRow,
    kConnector,
    kSeparator,
    kText,
    kSelectedRow,
    kSelectedText,
    kCurrentRow,
    kCurrentText,
    kDescendantRow,
    kDescendantText,
    kDraggedRow,
    kDraggedText,
    kCellFrame,
    kColorCount,
  };

  // The drop client joins the program's drop-client list.
  ControlTree(Window* window, std::int32_t layoutMode, bool dragEnabled);
  ~ControlTree() override;

  // 1.
  virtual void ReloadColors();
  // 2. The tree owns its columns.
  virtual void AddColumn(ColumnInfo* column);
  virtual std::int32_t GetColumnCount() const { return columns.GetCount(); }
  // Null outside the range.
  virtual ColumnInfo* GetColumn(std::int32_t index) const;
  virtual bool DeleteColumn(ColumnInfo* column);
  virtual bool DeleteColumnAt(std::int32_t index);
  virtual void DeleteColumns();
  // 3. Hosts add the top-level items as its children.
  virtual TreeItem* GetRoot() { return &root; }
  // 4. The visible items in display order; null outside the range.
  virtual std::int32_t GetRowCount() const { return rows.GetCount(); }
  virtual TreeItem* GetRow(std::int32_t index) const;
  // 5. Empties the rows and deletes the root's children and cells.
  virtual void Clear();
  // 6. AddRows lists the item at depth 0 and up and, when it is expanded, its descendants;
  // the root goes in at -1 and is not listed. RebuildRows flattens the whole tree again.
  virtual void AddRows(TreeItem* item, std::int32_t depth);
  virtual void RebuildRows();
  // 7. On the item, its cells and all its descendants, expanded or not.
  virtual void ClearCurrent(TreeItem* item);
  virtual void ClearSelected(TreeItem* item);
  // 8. Applies a click by the modifier of the last press and sends the selection.
  virtual void SelectItem(TreeItem* item, TreeListItem* cell);
  // Adds the selected items and cells of the subtree.
  virtual void CollectSelected(TreeItem* item, TreeSelection* selection);
  // 9. The row's item under the control point, null past the rows. x and y come back
  // relative to the row's indentation end and top; column and cell name the hit cell (-1
  // and null for none); margin is set left of the row's text. Outputs may be null.
  virtual TreeItem* HitTest(const PointInt& point, std::int32_t* x, std::int32_t* y, std::int32_t* column,
                            TreeListItem** cell, bool* margin);
  // 10.
  virtual void UpdateLastFlags();
  // Scrolls so that the item lands one row below the top.
  virtual void ScrollToItem(TreeItem* item);
  virtual void ScrollToSelection();
  // 11.
  virtual void ClearDragFlags();
  virtual void FlagSelectionForDrag();
  virtual void SendDragStart();
  virtual bool IsSelectionDragged();
  // 12. x is the row's indentation end, y its top.
  virtual void DrawAncestorLine(DrawContext& context, std::int32_t x, std::int32_t y);
  virtual void DrawLeafConnector(DrawContext& context, std::int32_t x, std::int32_t y, bool last);
  virtual void DrawCollapsedBox(DrawContext& context, std::int32_t x, std::int32_t y, bool last);
  virtual void DrawExpandedBox(DrawContext& context, std::int32_t x, std::int32_t y, bool last);
  virtual void DrawHeader(DrawContext& context, const RectInt& rect, std::int32_t x0, std::int32_t top);
  // Without an item, an empty row.
  virtual void DrawRow(DrawContext& context, const RectInt& clip, TreeItem* item, std::int32_t x0, std::int32_t y,
                       std::int32_t width, bool even);

  // The drop client's two operations.
  virtual bool CanDrop(DragSource* source, const PointInt& screenPoint);
  virtual void Drop(DragSource* source, const PointInt& screenPoint);

  // Control.
  String GetClassName() const override { return u"ControlTree"; }
  std::int32_t GetControlType() const override { return kTypeTree; }
  // The hovered row's text; reading it settles the change.
  String GetToolTip(const PointInt& point) const override;
  bool HasToolTip(const PointInt& point) const override;
  bool IsToolTipChangedAt(const PointInt& point) const override;
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnKillFocus(Control* newFocus) override;
  // Clears the tree, lets the host fill it and flattens it.
  bool GetListRows() override;
  void OnWindowCreated(Window* created) override;
  // 8 refills the tree from the host.
  void SetValue(std::int64_t value) override;
  static constexpr std::int64_t kValueRefill = 8;

  // The scroll extents follow the columns and the rows.
  void UpdateContentSize();

  std::int32_t GetLayoutMode() const { return layoutMode; }
  bool IsDragEnabled() const { return dragEnabled; }
  std::int32_t GetMouseState() const { return mouseState; }
  std::int32_t GetModifier() const { return modifier; }
  DragSource& GetDragList() { return dragList; }
  DragDropClient& GetDropClient() { return dropClient; }
  std::uint32_t GetColor(ColorSlot slot) const { return colors[slot]; }
  TreeNode* GetHoveredNode() const { return hoveredNode; }
  // The deepest depth of the rows as last built; -1 without rows.
  std::int32_t GetDeepestRow() const { return deepestRow; }

 private:
  class DropPart final : public DragDropClient {
   public:
    DropPart(Window* window, ControlTree* tree) : DragDropClient(window, tree), tree(tree) {}
    bool CanDrop(void* source, const PointInt& screenPoint) override;
    void Drop(void* source, const PointInt& screenPoint) override;

   private:
    ControlTree* tree;
  };

  bool InRowsArea(const PointInt& point) const;
  bool InInsideArea(const PointInt& point) const;
  // The column whose border band holds the header point; null for none.
  ColumnInfo* ColumnBorderAt(const PointInt& point) const;
  bool OnExpandBox(TreeItem* item, TreeListItem* cell, std::int32_t x, std::int32_t y) const;
  PointInt ToScreen(const PointInt& point) const;
  void Send(TreeSelection& selection);
  // The selection records of a finished click.
  void SendKind(std::int32_t kind);
  std::int32_t ColumnEnd(std::int32_t count) const;
  std::int32_t FirstColumnWidth() const;
  void ResetPress();
  // The continuation flags of the levels above the row, as the rows before it left them.
  void SeedContinuation(std::int32_t row);

  DropPart dropClient;
  std::uint32_t colors[kColorCount] = {};
  ColumnInfo* resizeColumn = nullptr;
  PointInt resizePoint;
  std::int32_t resizeWidth = 0;
  bool resizing = false;
  std::int32_t layoutMode;
  bool dragEnabled;
  std::int32_t mouseState = kMouseIdle;
  std::int32_t modifier = kModifierNone;
  DragSource dragList;
  PointInt pressPoint;
  bool deferredSelect = false;
  bool dragIncludesSelection = false;
  TreeNode* hoveredNode = nullptr;
  String toolTipText;
  mutable bool toolTipChanged = false;
  ArrayPtr<ColumnInfo> columns;
  TreeItem root;
  Array<TreeItem*> rows;
  // The row index of each row's parent row, -1 for the top level.
  Array<std::int32_t> parentRows;
  std::int32_t deepestRow = -1;
  // One per depth of the deepest row, so that a hierarchy of any depth paints within them.
  Array<bool> continuation;
};

}  // namespace QEL
