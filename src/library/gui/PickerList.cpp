/*
 * Stores captioned columns and rows of text cells and paints them under a header that stays put
 * vertically while the rows scroll. Rebuild drops the rows, has them supplied again through
 * GetListRows, then recomputes the content size and the scroll bars. Mouse input goes to the
 * inherited scrolling code, and a left press it does not take becomes a row selection and a
 * notification.
 */
#include "library/gui/PickerList.h"

#include <new>

#include "library/data/WindowHost.h"
#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

constexpr std::int32_t kListFont = 0x2500;
constexpr std::uint32_t kTextLeftCentred = 0x10;

}  // namespace

PickerList::PickerList(Window* window) : ControlScroll(window) { headerHeight = 16; }

PickerList::~PickerList() = default;

void PickerList::AddColumn(String caption, std::int32_t columnWidth) {
  auto* column = new (std::nothrow) Column;
  if (!column) return;
  column->caption = static_cast<String&&>(caption);
  column->width = columnWidth;
  if (!columns.Add(column)) delete column;
}

void PickerList::RemoveAllColumns() { columns.DeleteAll(); }

std::int32_t PickerList::GetColumnWidth(std::int32_t column) const {
  return column >= 0 && column < columns.GetCount() ? columns[column]->width : 0;
}

std::int32_t PickerList::NewRow() {
  auto* row = new (std::nothrow) Row;
  if (!row) return -1;
  // A row gets its cells from the columns present at this moment. Columns must therefore be added
  // before rows, since Paint reads one cell per column from every row.
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) row->cells.Add(String());
  if (!rows.Add(row)) {
    delete row;
    return -1;
  }
  return rows.GetCount() - 1;
}

void PickerList::RemoveAllRows() { rows.DeleteAll(); }

void PickerList::SetCellText(std::int32_t row, std::int32_t column, String value) {
  if (row < 0 || row >= rows.GetCount() || column < 0 || column >= rows[row]->cells.GetCount()) return;
  rows[row]->cells[column] = static_cast<String&&>(value);
}

String PickerList::GetCellText(std::int32_t row, std::int32_t column) const {
  if (row < 0 || row >= rows.GetCount() || column < 0 || column >= rows[row]->cells.GetCount()) return String();
  return rows[row]->cells[column];
}

// The argument is a distance from the current position. For row 5 at scrollY 38 it is 95 - 38 - 19
// = 38, which leads to 76, the top of row 4.
void PickerList::ScrollToRow(std::int32_t row) { ScrollVertical(row * kRowHeight - scrollY - kRowHeight, false); }

// With scrollY 38 and y 30 the offset is 38 + 30 - 18 = 50, and 50 / 19 gives row 2. Negative
// offsets are turned away before the division, which would round a small one up to row 0.
std::int32_t PickerList::HitTestRow(const PointInt& point) const {
  const std::int32_t offset = scrollY + point.y - kHeaderBand;
  if (point.y < kHeaderBand || offset < 0) return -1;
  const std::int32_t row = offset / kRowHeight;
  return row < rows.GetCount() ? row : -1;
}

// The rows must be in place before LayoutContent, which takes the height from their count. The
// selected index is not adjusted, so it may lie past the end of a shorter list.
void PickerList::Rebuild() {
  RemoveAllRows();
  GetListRows();
  LayoutContent();
  UpdateVerticalBar();
  UpdateHorizontalBar();
  Redraw();
}

void PickerList::LayoutContent() {
  // Columns of 100 and 50 give 8 + 150 = 158; a single column of 40 gives 48, which is raised to
  // 64.
  std::int32_t widthSum = 8;
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) widthSum += columns[i]->width;
  contentWidth = widthSum < 64 ? 64 : widthSum;
  contentHeight = kRowHeight * rows.GetCount();
}

void PickerList::OnWindowCreated(Window*) {
  RemoveAllRows();
  // Columns come first because the rows that Rebuild asks for are sized by them.
  GetListColumns();
  Rebuild();
}

void PickerList::Press(const PointInt& point, bool doubleClick) {
  if (OnScrollButtonDown(point)) return;
  if (point.y <= kHeaderBand) return;
  // A press below the last row sets the selection to -1 and is still notified.
  selectedRow = HitTestRow(point);
  const ListAction action{doubleClick ? 2 : ListAction::kSelect, selectedRow};
  NotifyAction(&action);
  Redraw();
}

void PickerList::OnMouseLButtonDown(std::int32_t, const PointInt& point) { Press(point, false); }

void PickerList::OnMouseLButtonDouble(std::int32_t, const PointInt& point) { Press(point, true); }

void PickerList::OnMouseLButtonUp(std::int32_t, const PointInt& point) { OnScrollButtonUp(point); }

void PickerList::OnMouseMButtonDown(std::int32_t, const PointInt& point) { OnScrollPanStart(point); }

void PickerList::OnMouseMButtonUp(std::int32_t, const PointInt& point) { OnScrollPanEnd(point); }

void PickerList::OnMouseMove(std::int32_t, const PointInt& point) { OnScrollMouseMove(point); }

bool PickerList::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  OnScrollWheel(flags, point, delta);
  return true;
}

void PickerList::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  context.PushClip(rect);
  context.SetFont(kListFont);
  context.SetBackgroundMode(1);
  const std::int32_t right = rect.right - kBarWidth;
  // The first row may be partly hidden: with scrollY 50 it is row 2, whose top lies at 18 - 50 +
  // 38 = 6, inside the header band. The header is painted after the rows and covers that part.
  const std::int32_t first = scrollY / kRowHeight;
  // The loop ends at the bottom edge and not at the last row, so the striped background also fills
  // the space below a short list.
  for (std::int32_t row = first;; ++row) {
    const std::int32_t top = rect.top + kHeaderBand - scrollY + row * kRowHeight;
    if (top >= rect.bottom) break;
    const bool selected = row == selectedRow && row < rows.GetCount();
    context.FillRectangle(RectInt{rect.left, top, right, top + kRowHeight - 1},
                          context.GetSchemeColorRef(selected ? 0x1B50 : (row & 1) ? 0x1B10 : 0x1B00));
    context.DrawLineHorizontal(rect.left, top + kRowHeight - 1, right, context.GetSchemeColorRef(0x1B20));
    if (row >= rows.GetCount()) continue;
    context.SetTextColor(context.GetSchemeColorRef(selected ? 0x1B60 : 0x1B40));
    std::int32_t left = rect.left + 2 - scrollX;
    for (std::int32_t column = 0; column < columns.GetCount(); ++column) {
      // A lone column stretches to the right edge under full-row selection. The header loop uses
      // the same rule, which keeps captions and cells aligned.
      const std::int32_t cellWidth = fullRowSelect && columns.GetCount() == 1 ? right - left : columns[column]->width;
      context.DrawText(RectInt{left + 4, top, left + cellWidth - 6, top + 18}, kTextLeftCentred,
                       rows[row]->cells[column]);
      left += cellWidth;
    }
  }
  context.FillRectangle(RectInt{rect.left, rect.top, rect.right, rect.top + kHeaderBand},
                        context.GetSchemeColorRef(0x1100));
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  std::int32_t left = rect.left + 2 - scrollX;
  for (std::int32_t column = 0; column < columns.GetCount(); ++column) {
    const std::int32_t cellWidth = fullRowSelect && columns.GetCount() == 1 ? right - left : columns[column]->width;
    const RectInt cell{left, rect.top + 2, left + cellWidth, rect.top + kHeaderBand};
    context.DrawBorderSides(cell, 0xF2, context.GetSchemeColorRef(0x1210), context.GetSchemeColorRef(0x1230));
    context.DrawText(RectInt{cell.left + 4, cell.top, cell.right, cell.bottom}, kTextLeftCentred,
                     columns[column]->caption);
    left += cellWidth;
  }
  context.PopClip();
  PaintScrollBars(context);
  context.SetBackgroundMode(2);
}

}  // namespace QEL
