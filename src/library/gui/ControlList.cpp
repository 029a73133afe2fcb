/*
 * Holds the list's columns and rows, places them, paints them, and turns mouse, focus and host
 * messages into selection, column resizing and row-button actions. When the window is created the
 * columns are fetched before the rows; the fetched rows then get their buttons, and a layout pass
 * follows. That pass stores editor and button rectangles in window coordinates, which painting and
 * button hit tests read back, so it has to run again after rows or column widths change. Mouse
 * points arrive in control coordinates and are shifted by the scroll offsets to find a row or
 * column. Selections and button presses leave through one notification record, and the same record
 * type comes back in through SetValue.
 */
#include "library/gui/ControlList.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

namespace {

constexpr std::int32_t kFont = 0x2500;
constexpr std::int32_t kFaceKey = 0x1100;
constexpr std::int32_t kHeaderTextKey = 0x1130;
constexpr std::int32_t kLightEdgeKey = 0x1210;
constexpr std::int32_t kDarkEdgeKey = 0x1230;
constexpr std::int32_t kBandHeight = 18;
constexpr std::int32_t kCellLeft = 2;
constexpr std::int32_t kButtonSize = 16;
constexpr std::int32_t kButtonPitch = 18;
constexpr std::uint32_t kCentredVertically = 0x10;
constexpr std::int32_t kTransparent = 1;
constexpr std::int32_t kOpaque = 0;

// Owns the item once added; deletes it when it cannot be kept.
template <typename T>
bool AddOwned(ArrayPtr<T>& items, T* item) {
  // After a false result the caller must not touch the pointer again: a non-null item has been
  // deleted by then.
  if (!item) return false;
  if (items.Add(item)) return true;
  delete item;
  return false;
}

// Compares addresses, not contents. The -1 for an absent item goes straight into RemoveColumnAt or
// RemoveRowAt, whose range checks turn it into false.
template <typename T>
std::int32_t IndexOf(const ArrayPtr<T>& items, const T* item) {
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    if (items[i] == item) return i;
  }
  return -1;
}

// One channel of a row colour, lightened on odd rows; a value from a file outside [0, 1]
// still packs into its byte.
std::uint32_t RowChannel(double channel, bool odd) {
  // A channel of 0.5 gives 127.5, rounded to 128, on an even row; on an odd row 0.525 * 255 =
  // 133.875 gives 134.
  const double scaled = std::round((odd ? channel + 0.025 : channel) * 255.0);
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends as
  // 0 instead of reaching the integer cast.
  if (!(scaled > 0.0)) return 0;
  return scaled >= 255.0 ? 255u : static_cast<std::uint32_t>(scaled);
}

}  // namespace

ControlList::ControlList(Window* window) : ControlScroll(window) { headerHeight = 16; }

// Both raw pointers refer to objects inside the two arrays, so they are cleared before the arrays
// are emptied. Rows go through RemoveAllRows so that each editor is still checked against the
// window.
ControlList::~ControlList() {
  pressedButton = nullptr;
  resizeColumn = nullptr;
  RemoveAllRows();
  columns.DeleteAll();
  SetCursorId(0);
}

// Three 16-pixel buttons at a pitch of 18 span 52 of the 58 pixels; a single button takes 16 of
// the 20. Header, rows, content width and hit tests all use this width, so a new mode must be
// added here as well as in AddRowButtons.
std::int32_t ControlList::GetRowButtonWidth() const {
  if (rowButtonMode == kRemoveButton) return 20;
  if (rowButtonMode == kMoveAndRemoveButtons) return 58;
  return 0;
}

// Paint calls this before any row is drawn, because DrawRow and DrawRowButtons read the cached
// values; until then they are all 0.
void ControlList::UpdateColors(DrawContext& context) {
  colorGrid = context.GetSchemeColorRef(0x1B20);
  colorEven = context.GetSchemeColorRef(0x1B00);
  colorOdd = context.GetSchemeColorRef(0x1B10);
  colorSelectedRow = context.GetSchemeColorRef(0x1B50);
  colorSelectedCell = context.GetSchemeColorRef(0x1BB0);
  colorText = context.GetSchemeColorRef(0x1B40);
  colorSelectedText = context.GetSchemeColorRef(0x1B60);
}

bool ControlList::AddColumn(ListColumn* column) { return AddOwned(columns, column); }

ListColumn* ControlList::GetColumn(std::int32_t index) const {
  return index >= 0 && index < columns.GetCount() ? columns[index] : nullptr;
}

bool ControlList::RemoveColumn(ListColumn* column) { return RemoveColumnAt(IndexOf(columns, column)); }

bool ControlList::RemoveColumnAt(std::int32_t index) {
  if (index < 0 || index >= columns.GetCount()) return false;
  // A drag may still point at this column. It is ended before the column leaves the list, or the
  // next mouse move would write a width through a stale pointer.
  if (resizeColumn == columns[index]) {
    resizeColumn = nullptr;
    resizing = false;
  }
  return columns.RemoveAt(index);
}

void ControlList::RemoveAllColumns() {
  resizeColumn = nullptr;
  resizing = false;
  columns.DeleteAll();
}

bool ControlList::AddRow(ListRow* row) { return AddOwned(rows, row); }

ListRow* ControlList::GetRow(std::int32_t index) const {
  return index >= 0 && index < rows.GetCount() ? rows[index] : nullptr;
}

bool ControlList::RemoveRow(ListRow* row) { return RemoveRowAt(IndexOf(rows, row)); }

bool ControlList::RemoveRowAt(std::int32_t index) {
  if (index < 0 || index >= rows.GetCount()) return false;
  ListRow* row = rows[index];
  // The window may have removed an editor already (a panel cleared around the list): such
  // a cell lets go of it rather than remove it twice.
  for (std::int32_t i = 0; i < row->cells.GetCount(); ++i) {
    if (row->cells[i].editor && !WindowHolds(GetWindow(), row->cells[i].editor)) row->cells[i].editor = nullptr;
  }
  // pressedButton points into the row's own button array, so it is dropped before the row goes.
  // The loop condition ends the search as soon as the pointer is null.
  for (std::int32_t i = 0; pressedButton && i < row->buttons.GetCount(); ++i) {
    if (&row->buttons[i] == pressedButton) pressedButton = nullptr;
  }
  return rows.RemoveAt(index);
}

// Takes rows off the end one at a time through RemoveRowAt, so that every row gets its editor
// check and its pressed-button check; emptying the array directly would skip both.
void ControlList::RemoveAllRows() {
  while (rows.GetCount() > 0) RemoveRowAt(rows.GetCount() - 1);
  rows.ReleaseStorage();
}

// The cell count is fixed by the columns present now. A column added later leaves this row short,
// which is why layout, painting and hit testing compare the column with the row's cell count
// first.
ListRow* ControlList::NewRow() {
  auto* row = new (std::nothrow) ListRow;
  if (!row) return nullptr;
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) {
    if (!row->cells.Add(ListCell{})) {
      delete row;
      return nullptr;
    }
  }
  // When adding fails, AddRow has already deleted the row, so there is nothing left to free here.
  return AddRow(row) ? row : nullptr;
}

// The amount passed is relative to the present scrollY. For row 10 with scrollY 0 it is 190 - 0 -
// 19 = 171, the offset at which row 9 starts right below the header.
void ControlList::ScrollToRow(std::int32_t index) { ScrollVertical(index * kRowHeight - scrollY - kRowHeight, true); }

// Undoes the scroll and header offsets, then divides. With scrollY 19 and point.y 60, along is 61,
// which is row 3 with offsetY 4. A miss returns the default record: null pointers and -1 indices.
ControlList::CellHit ControlList::HitTestCell(const PointInt& point) const {
  CellHit hit;
  const std::int32_t along = scrollY + point.y - kHeaderBottom;
  // Tested before the division, since integer division truncates towards zero: -5 / 19 is 0 and
  // would report a point in the header as row 0.
  if (along < 0) return hit;
  const std::int32_t row = along / kRowHeight;
  if (row >= rows.GetCount()) return hit;
  const std::int32_t across = scrollX + point.x - kCellLeft;
  std::int32_t start = 0;
  for (std::int32_t column = 0; column < columns.GetCount(); ++column) {
    const std::int32_t width = columns[column]->width;
    if (across >= start && across < start + width) {
      ListRow* found = rows[row];
      hit.row = found;
      // A row may hold fewer cells than there are columns. Its row and column are still reported,
      // but the cell is null, so callers must check it separately.
      hit.cell = column < found->cells.GetCount() ? &found->cells[column] : nullptr;
      hit.rowIndex = row;
      hit.column = column;
      hit.offsetX = across - start;
      hit.offsetY = along % kRowHeight;
      return hit;
    }
    start += width;
  }
  return hit;
}

String ControlList::GetToolTip(const PointInt&) const { return String(); }

bool ControlList::HasToolTip(const PointInt&) const { return false; }

// Columns of 100 and 150 pixels with move and remove buttons give 8 + 58 + 250 = 316. The height
// counts the add row too, since that is an ordinary member of rows.
void ControlList::LayoutContent() {
  std::int32_t width = 8 + GetRowButtonWidth();
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) width += columns[i]->width;
  contentWidth = std::max(width, kMinimumContentWidth);
  contentHeight = kRowHeight * rows.GetCount();
  UpdateVerticalBar();
  UpdateHorizontalBar();
}

// Walks all rows, including those scrolled out of view, and stores rectangles that already contain
// the control's position and the scroll offsets. They are stale as soon as any of these changes.
void ControlList::ArrangeContent() {
  const RectInt rect = GetRect();
  for (std::int32_t r = 0; r < rows.GetCount(); ++r) {
    ListRow* row = rows[r];
    const std::int32_t top = rect.top + GetRowTop(r);
    std::int32_t left = rect.left + kCellLeft - scrollX;
    for (std::int32_t c = 0; c < columns.GetCount(); ++c) {
      const std::int32_t width = columns[c]->width;
      if (c < row->cells.GetCount()) {
        const ListCell& cell = row->cells[c];
        if (cell.editor) {
          // The editor ends one pixel short of the column, whatever its inset, which leaves free
          // the pixel where DrawRow puts the vertical grid line.
          cell.editor->SetRect(left + cell.editorInsetX, top + cell.editorInsetY, width - cell.editorInsetX - 1,
                               kBandHeight - cell.editorInsetY);
        }
      }
      left += width;
    }
    // Buttons are set from the right edge leftwards, last one first, and ignore scrollX, so they
    // stay put when the columns scroll. With rect.right 400 the last button covers 367 to 383 and
    // the one before it ends at 365.
    std::int32_t right = rect.right - 17;
    for (std::int32_t b = row->buttons.GetCount() - 1; b >= 0; --b) {
      row->buttons[b].rect = RectInt{right - kButtonSize, top + 1, right, top + 1 + kButtonSize};
      right -= kButtonPitch;
    }
  }
}

void ControlList::AddRowButtons() {
  if (rowButtonMode != kRemoveButton && rowButtonMode != kMoveAndRemoveButtons) return;
  // Counted before the add row is appended, so the loop gives that row no move or remove buttons
  // and the last real row is recognised as last.
  const std::int32_t count = rows.GetCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Array<ListRowButton>& buttons = rows[i]->buttons;
    if (rowButtonMode == kMoveAndRemoveButtons) {
      // The final argument disables moves that lead nowhere: of three rows, row 2 cannot go down
      // (3 < 3 is false) and row 0 cannot go up.
      buttons.Add(ListRowButton{ListRowButton::kSymbolDown, ListNotification::kMoveDown, i, i + 1 < count});
      buttons.Add(ListRowButton{ListRowButton::kSymbolUp, ListNotification::kMoveUp, i, i > 0});
    }
    buttons.Add(ListRowButton{ListRowButton::kSymbolRemove, ListNotification::kRemove, i, true});
  }
  // The add row lives in rows like any other, so GetRowCount includes it. Its button carries row
  // index -1, as it belongs to no existing entry. Without memory for it the list simply has no add
  // row.
  auto* addRow = new (std::nothrow) ListRow;
  if (!addRow) return;
  addRow->buttons.Add(ListRowButton{ListRowButton::kSymbolAdd, ListNotification::kAdd, -1, true});
  AddRow(addRow);
}

// The order matters: the buttons need the final row count, and their rectangles are set only by
// the layout that follows. Buttons are added even when the base class reports false, so an empty
// list still offers its add row.
bool ControlList::GetListRows() {
  RemoveAllRows();
  const bool filled = ControlScroll::GetListRows();
  AddRowButtons();
  Relaid();
  return filled;
}

void ControlList::Relaid() {
  LayoutContent();
  ArrangeContent();
}

// Follows scrollX but not scrollY, so captions move sideways with their columns and stay at the
// top.
void ControlList::DrawHeader(DrawContext& context) {
  const RectInt rect = GetRect();
  const std::int32_t top = rect.top;
  context.FillRectangle(RectInt{rect.left, top + 2, rect.right, top + kHeaderBottom}, context.GetSchemeColorRef(kFaceKey));
  context.SetTextColor(context.GetSchemeColorRef(kHeaderTextKey));
  context.SetBackgroundMode(kTransparent);
  const std::uint32_t light = context.GetSchemeColorRef(kLightEdgeKey);
  const std::uint32_t dark = context.GetSchemeColorRef(kDarkEdgeKey);
  std::int32_t left = rect.left + kCellLeft - scrollX;
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) {
    const ListColumn* column = columns[i];
    const std::int32_t right = fullRowSelect ? rect.right - kBarWidth : left + column->width;
    if (right > rect.left && left < rect.right) {
      const RectInt cell{left, top + 2, right, top + kHeaderBottom};
      context.DrawBorderSides(cell, 0xF2, light, dark);
      context.DrawText(RectInt{cell.left + 4, cell.top, cell.right, cell.bottom}, kCentredVertically, column->caption);
    }
    left += column->width;
  }
  // Painted after the captions to cover those that run beneath the strip above the row buttons.
  if (const std::int32_t buttons = GetRowButtonWidth(); buttons > 0) {
    context.FillRectangle(RectInt{rect.right - buttons - kBarWidth, top + 2, rect.right, top + kHeaderBottom}, dark);
  }
}

// The editor is painted only when the cell has a value as well; otherwise the text is drawn. The
// clip uses the rectangle set by ArrangeContent and keeps the editor from painting over its
// neighbours.
void ControlList::DrawCell(DrawContext& context, ListCell& cell, const RectInt& rect) {
  if (cell.value && cell.editor) {
    const RectInt area = cell.editor->GetRect();
    context.PushClip(area);
    cell.editor->Paint(context);
    context.PopClip();
    return;
  }
  context.DrawText(RectInt{rect.left + 4, rect.top, rect.right - 6, rect.top + kBandHeight}, kCentredVertically,
                   cell.text);
}

// Called after the cells of the row, because its fill hides cell content that reaches under the
// button strip.
void ControlList::DrawRowButtons(DrawContext& context, ListRow& row, std::int32_t top) {
  const RectInt rect = GetRect();
  const std::int32_t left = rect.right - GetRowButtonWidth() - kBarWidth;
  context.FillRectangle(RectInt{left, top, rect.right, top + kBandHeight}, context.GetSchemeColorRef(kFaceKey));
  context.DrawLineVertical(left, top, top + kBandHeight, colorGrid);
  for (std::int32_t i = 0; i < row.buttons.GetCount(); ++i) {
    const ListRowButton& button = row.buttons[i];
    context.DrawSymbol(PointInt{button.rect.left, button.rect.top}, button.symbol, !button.enabled, false);
    // The pressed button is recognised by address, so exactly one button is drawn pressed. Its
    // edge colours are passed in the reverse order from the header's.
    if (&button == pressedButton) {
      context.DrawBorderSides(button.rect, 0xF1, context.GetSchemeColorRef(kDarkEdgeKey),
                              context.GetSchemeColorRef(kLightEdgeKey));
    }
  }
}

void ControlList::DrawRow(DrawContext& context, ListRow* row, std::int32_t index, std::int32_t top, bool selected) {
  const RectInt rect = GetRect();
  const bool odd = (index & 1) != 0;
  std::uint32_t fill = odd ? colorOdd : colorEven;
  if (rowColors && row) {
    const Color& c = row->rowColor;
    // Red goes into the lowest byte. On an even row, red 1.0, green 0.5 and blue 0 give 255 | 128
    // << 8 | 0 = 0x0080FF.
    fill = RowChannel(c.red, odd) | RowChannel(c.green, odd) << 8 | RowChannel(c.blue, odd) << 16;
  }
  if (selected) fill = colorSelectedRow;
  context.SetTextColor(selected ? colorSelectedText : colorText);
  context.SetBackgroundColor(colorSelectedRow);
  context.SetBackgroundMode(kTransparent);
  context.FillRectangle(RectInt{rect.left, top, rect.right, top + kBandHeight}, fill);
  context.DrawLineHorizontal(rect.left, top + kBandHeight, rect.right, colorGrid);
  if (row) {
    std::int32_t left = rect.left + kCellLeft - scrollX;
    for (std::int32_t c = 0; c < columns.GetCount(); ++c) {
      const std::int32_t width = columns[c]->width;
      const RectInt cell{left, top, left + width, top + kBandHeight};
      // Advanced before the visibility test, so a column skipped as out of view still moves the
      // following ones along.
      left += width;
      if (cell.right <= rect.left || cell.left >= rect.right) continue;
      if (selected && c == selectedColumn) {
        context.FillRectangle(fullRowSelect ? RectInt{rect.left, top, rect.right, top + kBandHeight} : cell,
                              colorSelectedCell);
      }
      if (c < row->cells.GetCount()) DrawCell(context, row->cells[c], cell);
      if (!fullRowSelect) context.DrawLineVertical(cell.right - 1, top, top + kBandHeight, colorGrid);
    }
  }
  if (row && GetRowButtonWidth() > 0) DrawRowButtons(context, *row, top);
}

void ControlList::Paint(DrawContext& context) {
  UpdateColors(context);
  context.SetFont(kFont);
  const RectInt rect = GetRect();
  // Rows scrolled up pass under the header, not over it.
  context.PushClip(RectInt{rect.left, rect.top + kHeaderBottom, rect.right, rect.bottom});
  // With scrollY 40 the first row is 2 and its top lies at 18 - 40 + 38 = 16, two pixels up under
  // the header, where the clip cuts it.
  const std::int32_t first = std::max(0, scrollY / kRowHeight);
  // Runs to the bottom of the control rather than to the last row: past the end GetRow returns
  // null and DrawRow paints an empty band.
  for (std::int32_t i = first;; ++i) {
    const std::int32_t top = rect.top + GetRowTop(i);
    if (top >= rect.bottom) break;
    // The count check keeps an empty band from being drawn as selected when selectedRow lies
    // beyond the rows that remain.
    DrawRow(context, GetRow(i), i, top, i < rows.GetCount() && i == selectedRow);
  }
  context.PopClip();
  DrawHeader(context);
  PaintScrollBars(context);
  context.SetBackgroundMode(kOpaque);
}

bool ControlList::Refresh() {
  bool asked = false;
  for (std::int32_t r = 0; r < rows.GetCount(); ++r) {
    for (std::int32_t c = 0; c < rows[r]->cells.GetCount(); ++c) {
      // The call stands to the left of ||, so every editor is refreshed even after one has already
      // asked for a redraw.
      if (Control* editor = rows[r]->cells[c].editor) asked = editor->Refresh() || asked;
    }
  }
  if (asked) Redraw();
  return asked;
}

std::int32_t ControlList::GetUsableRight() const {
  const std::int32_t buttons = GetRowButtonWidth();
  return buttons > 0 ? GetWidth() - (buttons + kBarWidth) : GetWidth();
}

ListColumn* ControlList::FindBorderAt(std::int32_t x) const {
  std::int32_t border = -scrollX;
  for (std::int32_t i = 0; i < columns.GetCount(); ++i) {
    border += columns[i]->width;
    // For an unscrolled column 100 wide this accepts x from 100 to 104, centred on the border that
    // DrawHeader places at 102 because of its 2-pixel left margin.
    if (border - 1 < x && x < border + 5) return columns[i];
  }
  return nullptr;
}

void ControlList::Notify(std::int32_t action, ListCell* cell, ListRow* row, std::int32_t column,
                         std::int32_t rowIndex) {
  // The record lives on this stack frame, so its address is good only until the call returns.
  ListNotification notification;
  notification.code = action;
  notification.cell = cell;
  notification.listRow = row;
  notification.column = column;
  notification.row = rowIndex;
  NotifyAction(&notification);
}

// The point is offered to the scroll bars first, then the header, the button strip and finally the
// cells; each stage returns, so a press has one effect at most.
void ControlList::OnMouseLButtonDown(std::int32_t, const PointInt& point) {
  if (OnScrollButtonDown(point)) return;
  const std::int32_t usable = GetUsableRight();
  if (point.y < kHeaderBottom) {
    if (point.x >= usable) return;
    if (ListColumn* column = FindBorderAt(point.x)) {
      resizeColumn = column;
      resizeWidth = column->width;
      resizeLastX = point.x;
      resizing = true;
      SetCapture();
      SetCursorId(kResizeCursor);
    }
    return;
  }
  if (point.y <= kHeaderBottom || point.y >= GetHeight() - kBarWidth || point.x >= GetWidth() - kBarWidth) return;
  if (point.x > usable && GetRowButtonWidth() > 0) {
    const std::int32_t along = scrollY + point.y - kHeaderBottom;
    ListRow* row = GetRow(along / kRowHeight);
    // Button rectangles are in window coordinates, so the control's position is added to the point
    // before comparing.
    const PointInt inWindow{point.x + GetX(), point.y + GetY()};
    for (std::int32_t i = 0; row && i < row->buttons.GetCount(); ++i) {
      ListRowButton& button = row->buttons[i];
      if (!button.enabled || !ContainsWithEdges(button.rect, inWindow)) continue;
      pressedButton = &button;
      SetCapture();
      Redraw();
      break;
    }
    return;
  }
  // A press beside all cells sets both selection indices to -1 and is still notified, with null
  // cell and row.
  const CellHit hit = HitTestCell(point);
  selectedRow = hit.rowIndex;
  selectedColumn = hit.column;
  Notify(doubleClick ? ListNotification::kDoubleClick : ListNotification::kClick, hit.cell, hit.row, hit.column,
         hit.rowIndex);
  Redraw();
}

void ControlList::OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) {
  // Stays set until the button is released, so the shared press handler reports a double click
  // instead of a click.
  doubleClick = true;
  OnMouseLButtonDown(flags, point);
}

void ControlList::OnMouseLButtonUp(std::int32_t, const PointInt& point) {
  doubleClick = false;
  if (OnScrollButtonUp(point)) return;
  if (pressedButton) {
    // The host may rebuild the rows while it handles the action: nothing of the button is
    // read after the notification.
    const ListRowButton button = *pressedButton;
    ListRow* row = nullptr;
    // A button does not know its row object, so the row is looked up by the button's address while
    // pressedButton is still set.
    for (std::int32_t r = 0; r < rows.GetCount() && !row; ++r) {
      for (std::int32_t b = 0; b < rows[r]->buttons.GetCount(); ++b) {
        if (&rows[r]->buttons[b] == pressedButton) row = rows[r];
      }
    }
    pressedButton = nullptr;
    ReleaseCapture();
    // The action is sent only if the release is over the same button; sliding off it first cancels
    // the press.
    if (ContainsWithEdges(button.rect, PointInt{point.x + GetX(), point.y + GetY()})) {
      Notify(button.action, nullptr, row, -1, button.row);
    }
    Redraw();
  }
  if (resizing) {
    resizing = false;
    ReleaseCapture();
    SetCursorId(0);
  }
}

void ControlList::OnMouseMButtonDown(std::int32_t, const PointInt& point) { OnScrollPanStart(point); }

void ControlList::OnMouseMButtonUp(std::int32_t, const PointInt& point) { OnScrollPanEnd(point); }

void ControlList::OnMouseMove(std::int32_t, const PointInt& point) {
  if (OnScrollMouseMove(point)) return;
  if (resizing && resizeColumn) {
    // The raw width is tracked apart from the limited one. From 40, a drag 20 left gives raw 20
    // and a column of 32; moving 10 back gives raw 30 and still 32, so the border waits for the
    // pointer to return.
    resizeWidth += point.x - resizeLastX;
    resizeLastX = point.x;
    resizeColumn->width = std::max(resizeWidth, kMinimumColumnWidth);
    SetCursorId(kResizeCursor);
    Relaid();
    Redraw();
    return;
  }
  if (point.y < kHeaderBottom && point.x < GetUsableRight() && FindBorderAt(point.x)) SetCursorId(kResizeCursor);
}

bool ControlList::OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) {
  OnScrollWheel(flags, point, delta);
  return true;
}

void ControlList::OnKillFocus(Control* newFocus) {
  // Losing focus cancels the press: with the pointer cleared, the later release finds no button
  // and sends no action.
  if (pressedButton) {
    pressedButton = nullptr;
    ReleaseCapture();
  }
  resizing = false;
  ControlScroll::OnKillFocus(newFocus);
}

// Focus entering a cell's editor selects that cell and notifies the host as a click would. The
// return comes right after the notification, as the host may have rebuilt the rows.
void ControlList::OnFocusChanged(Control* newFocus) {
  if (!newFocus) return;
  for (std::int32_t r = 0; r < rows.GetCount(); ++r) {
    ListRow* row = rows[r];
    for (std::int32_t c = 0; c < row->cells.GetCount(); ++c) {
      if (row->cells[c].editor != newFocus) continue;
      selectedRow = r;
      selectedColumn = c;
      Notify(ListNotification::kClick, &row->cells[c], row, c, r);
      return;
    }
  }
}

void ControlList::OnWindowCreated(Window*) {
  RemoveAllRows();
  // The window is created once, but a host bound again fills the columns anew.
  RemoveAllColumns();
  // Columns come first because NewRow makes one cell for each column that exists at that moment.
  GetListColumns();
  GetListRows();
}

void ControlList::SetValue(std::int64_t value) {
  // The integer carries the address of a record. Zero and other codes are ignored. A click record
  // only moves the selection and does not notify the host again.
  const auto* record = reinterpret_cast<const ListNotification*>(value);
  if (!record) return;
  if (record->code == ListNotification::kClick) {
    selectedRow = record->row;
    selectedColumn = record->column;
    Redraw();
  } else if (record->code == ListNotification::kRebuild) {
    GetListRows();
    Redraw();
  }
}

}  // namespace QEL
