#pragma once
// The text list of the font and folder pickers: a header of captioned columns over 19-pixel
// rows, one selected row, the window's columns and rows asked for when the window exists and
// on every rebuild. A click notifies action 1, a double click action 2, each with the row
// (-1 below the last).
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/ControlScroll.h"

namespace QEL {

class PickerList : public ControlScroll {
 public:
  static constexpr std::int32_t kRowHeight = 19;
  static constexpr std::int32_t kHeaderBand = 18;

  explicit PickerList(Window* window);
  ~PickerList() override;

  String GetClassName() const override { return u"PickerList"; }
  std::int32_t GetControlType() const override { return kTypeList; }

  void SetFullRowSelect(bool value) { fullRowSelect = value; }
  bool GetFullRowSelect() const { return fullRowSelect; }

  void AddColumn(String caption, std::int32_t columnWidth);
  void RemoveAllColumns();
  std::int32_t GetColumnCount() const { return columns.GetCount(); }
  std::int32_t GetColumnWidth(std::int32_t column) const;

  // A row of one empty cell per column; its index.
  std::int32_t NewRow();
  void RemoveAllRows();
  std::int32_t GetRowCount() const { return rows.GetCount(); }
  // Cells outside the rows or columns are ignored, and read empty.
  void SetCellText(std::int32_t row, std::int32_t column, String value);
  String GetCellText(std::int32_t row, std::int32_t column) const;

  void SetSelectedRow(std::int32_t row) { selectedRow = row; }
  std::int32_t GetSelectedRow() const { return selectedRow; }
  // Leaves the row before it at the top.
  void ScrollToRow(std::int32_t row);
  // The row under a control point; -1 in the header and below the last row.
  std::int32_t HitTestRow(const PointInt& point) const;
  // All rows go and the window fills them again; the selection stays.
  void Rebuild();

  void LayoutContent() override;
  void Paint(DrawContext& context) override;
  void OnWindowCreated(Window* created) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;

 private:
  struct Column {
    String caption;
    std::int32_t width = 0;
  };
  struct Row {
    Array<String> cells;
  };

  void Press(const PointInt& point, bool doubleClick);

  ArrayPtr<Column> columns;
  ArrayPtr<Row> rows;
  std::int32_t selectedRow = -1;
  bool fullRowSelect = false;
};

}  // namespace QEL
