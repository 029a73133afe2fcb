#pragma once
// The toolkit's multi-column list: a header of resizable columns over rows 19 pixels apart
// in alternating (or per-row) colours, one selected row and cell, optional move and remove
// buttons per row with an add row below, and cells that host editor controls. Rows keep the
// order their owner adds them in. Columns and rows come from the window's host when the
// window exists and on every rebuild.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/ControlScroll.h"
#include "library/gui/ListRow.h"

namespace QEL {

class ControlList : public ControlScroll {
 public:
  static constexpr std::int32_t kRowHeight = 19;
  static constexpr std::int32_t kHeaderBottom = 18;
  static constexpr std::int32_t kMinimumColumnWidth = 32;
  static constexpr std::int32_t kMinimumContentWidth = 64;
  static constexpr std::int32_t kResizeCursor = 194;
  // Row-button modes.
  static constexpr std::int32_t kNoButtons = 0;
  static constexpr std::int32_t kRemoveButton = 1;
  static constexpr std::int32_t kMoveAndRemoveButtons = 2;

  explicit ControlList(Window* window);
  ~ControlList() override;

  String GetClassName() const override { return u"ControlList"; }
  std::int32_t GetControlType() const override { return kTypeList; }

  virtual void SetRowColors(bool value) { rowColors = value; }
  virtual bool GetRowColors() const { return rowColors; }
  virtual void SetRowButtonMode(std::int32_t value) { rowButtonMode = value; }
  virtual std::int32_t GetRowButtonMode() const { return rowButtonMode; }
  // 20 for mode 1, 58 for mode 2, else 0.
  virtual std::int32_t GetRowButtonWidth() const;
  virtual void SetFullRowSelect(bool value) { fullRowSelect = value; }
  virtual bool GetFullRowSelect() const { return fullRowSelect; }
  virtual void UpdateColors(DrawContext& context);

  // The list owns what it is given; null out of range; removing an absent one is false.
  virtual bool AddColumn(ListColumn* column);
  virtual std::int32_t GetColumnCount() const { return columns.GetCount(); }
  virtual ListColumn* GetColumn(std::int32_t index) const;
  virtual bool RemoveColumn(ListColumn* column);
  virtual bool RemoveColumnAt(std::int32_t index);
  virtual void RemoveAllColumns();
  virtual bool AddRow(ListRow* row);
  virtual std::int32_t GetRowCount() const { return rows.GetCount(); }
  virtual ListRow* GetRow(std::int32_t index) const;
  virtual bool RemoveRow(ListRow* row);
  virtual bool RemoveRowAt(std::int32_t index);
  virtual void RemoveAllRows();
  // One empty cell per column, appended; null when out of memory.
  virtual ListRow* NewRow();

  virtual void SetSelectedRow(std::int32_t value) { selectedRow = value; }
  virtual void SetSelectedColumn(std::int32_t value) { selectedColumn = value; }
  virtual std::int32_t GetSelectedRow() const { return selectedRow; }
  virtual std::int32_t GetSelectedColumn() const { return selectedColumn; }
  // Leaves the row before it at the top.
  virtual void ScrollToRow(std::int32_t index);

  struct CellHit {
    ListCell* cell = nullptr;
    ListRow* row = nullptr;
    std::int32_t rowIndex = -1;
    std::int32_t column = -1;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
  };
  // A control point; no cell above the first row, past the last or beside every column.
  virtual CellHit HitTestCell(const PointInt& point) const;

  virtual void DrawHeader(DrawContext& context);
  virtual void DrawCell(DrawContext& context, ListCell& cell, const RectInt& rect);
  virtual void DrawRowButtons(DrawContext& context, ListRow& row, std::int32_t top);
  // row may be null for the empty rows below the last.
  virtual void DrawRow(DrawContext& context, ListRow* row, std::int32_t index, std::int32_t top, bool selected);

  String GetToolTip(const PointInt& point) const override;
  bool HasToolTip(const PointInt& point) const override;
  void LayoutContent() override;
  void ArrangeContent() override;
  bool GetListRows() override;
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnKillFocus(Control* newFocus) override;
  void OnFocusChanged(Control* newFocus) override;
  void OnWindowCreated(Window* created) override;
  // A ListNotification: action 1 selects its row and column, action 7 rebuilds the rows.
  void SetValue(std::int64_t value) override;

  bool IsResizing() const { return resizing; }
  const ListRowButton* GetPressedButton() const { return pressedButton; }

 private:
  // The right edge of what the rows use, in control coordinates.
  std::int32_t GetUsableRight() const;
  std::int32_t GetRowTop(std::int32_t index) const { return kHeaderBottom - scrollY + kRowHeight * index; }
  // The column whose right border is near x in the header; null for none.
  ListColumn* FindBorderAt(std::int32_t x) const;
  void AddRowButtons();
  void Notify(std::int32_t action, ListCell* cell, ListRow* row, std::int32_t column, std::int32_t rowIndex);
  void Relaid();

  bool rowColors = false;
  bool fullRowSelect = false;
  std::uint32_t colorGrid = 0;
  std::uint32_t colorEven = 0;
  std::uint32_t colorOdd = 0;
  std::uint32_t colorSelectedRow = 0;
  std::uint32_t colorSelectedCell = 0;
  std::uint32_t colorText = 0;
  std::uint32_t colorSelectedText = 0;
  ListColumn* resizeColumn = nullptr;
  std::int32_t resizeLastX = 0;
  std::int32_t resizeWidth = 0;
  bool resizing = false;
  bool doubleClick = false;
  ArrayPtr<ListColumn> columns;
  ArrayPtr<ListRow> rows;
  std::int32_t selectedRow = -1;
  std::int32_t selectedColumn = -1;
  std::int32_t rowButtonMode = kNoButtons;
  ListRowButton* pressedButton = nullptr;
};

}  // namespace QEL
