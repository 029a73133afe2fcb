/*
 * Divides an area into four cells by one vertical and one horizontal bar that cross. The bar
 * positions are kept as fractions of the size, and UpdateLimits caches each cell's limits. Layout
 * turns the fractions into pixels, holds them within the combined limits of the rows and columns,
 * and hands the cells their rectangles. Cells are numbered down the columns: bit 0 of the index is
 * the row and bit 1 the column, so 1 is bottom left and 2 top right. Methods throughout rely on
 * this numbering.
 */
#include "library/gui/FrameQuad.h"

#include <new>

#include "library/gui/CWinFrameGroup.h"
#include "library/gui/DrawContext.h"
#include "library/gui/WindowEmpty.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr RectInt kNoRect{0, 0, 0, 0};

// The larger of two minimums and the smaller of two maximums; -1 is no value.
std::int32_t LargerPresent(std::int32_t a, std::int32_t b) {
  if (a == -1) return b;
  if (b == -1) return a;
  return a > b ? a : b;
}

std::int32_t SmallerPresent(std::int32_t a, std::int32_t b) {
  if (a == -1) return b;
  if (b == -1) return a;
  return a < b ? a : b;
}

// One bar position within the limits of the two rows (or columns) it separates.
std::int32_t LimitSplit(std::int32_t split, std::int32_t length, std::int32_t max0, std::int32_t max1,
                        std::int32_t min0, std::int32_t min1) {
  // Later tests override earlier ones, so minimums win over maximums and the second part's minimum
  // has the last word.
  if (max0 != -1 && split > max0) split = max0;
  // The second part's maximum is a lower bound for the bar: with a length of 606 and a maximum of
  // 200 it can't lie before 400.
  if (max1 != -1 && split < (length - 6) - max1) split = (length - 6) - max1;
  // Minimums that don't fit together are scaled to the length. 300 and 100 in 200 become 150 and
  // 50, and the last test then puts the bar at 144, leaving 50 after its 6 pixels. The products
  // are formed in 64 bits so that they can't overflow.
  if (min0 > 0 && min1 > 0 && min0 + min1 > length) {
    const std::int32_t sum = min0 + min1;
    min0 = static_cast<std::int32_t>(static_cast<std::int64_t>(min0) * length / sum);
    min1 = static_cast<std::int32_t>(static_cast<std::int64_t>(min1) * length / sum);
  }
  if (min0 != -1 && split < min0) split = min0;
  if (min1 != -1 && split > (length - 6) - min1) split = (length - 6) - min1;
  return split;
}

}  // namespace

FrameQuad::FrameQuad(Frame* parentFrame, double x, double y) : Frame(parentFrame, kQuad), fractionX(x), fractionY(y) {
  splitter = new (std::nothrow) CWinFrameQuad(this);
  if (splitter) SetNativeWindow(splitter);
}

FrameQuad::~FrameQuad() {
  // The children go before the splitter window, since destroying that window would take their
  // native windows with it.
  for (Cell& cell : cells) {
    Frame* child = cell.frame;
    cell.frame = nullptr;
    DeleteFrame(child);
  }
  if (splitter) {
    splitter->ForgetQuad();
    if (splitter->m_hWnd) splitter->DestroyWindow();
    delete splitter;
    splitter = nullptr;
  }
  SetNativeWindow(nullptr);
}

// Ignores an index outside 0 to 3. A frame already in the cell is not deleted, and neither limits
// nor layout are refreshed.
void FrameQuad::SetCell(std::int32_t index, Frame* frame) {
  if (index < 0 || index > 3) return;
  cells[index].frame = frame;
  if (frame) frame->SetParentFrame(this);
}

void FrameQuad::DetachWindows() {
  for (Cell& cell : cells) {
    if (!cell.frame) continue;
    // Nested groups and quads stay linked and unlink their own windows; only windows are taken out
    // of the cells here.
    if (cell.frame->GetKind() != kWindow) {
      cell.frame->DetachWindows();
    } else {
      cell.frame->SetParentFrame(nullptr);
      cell.frame = nullptr;
    }
  }
}

SizeInt FrameQuad::GetSize() const { return splitter ? splitter->GetClientSize() : SizeInt{}; }

std::int32_t FrameQuad::GetRowMinHeight(std::int32_t row) const {
  // The two cells of a row lie two indices apart and share one height, so the stricter of their
  // limits applies to both.
  return LargerPresent(cells[row].minHeight, cells[row + 2].minHeight);
}

std::int32_t FrameQuad::GetRowMaxHeight(std::int32_t row) const {
  return SmallerPresent(cells[row].maxHeight, cells[row + 2].maxHeight);
}

std::int32_t FrameQuad::GetColumnMinWidth(std::int32_t column) const {
  // The cells of a column are neighbours in the array: 0 and 1 on the left, 2 and 3 on the right.
  return LargerPresent(cells[2 * column].minWidth, cells[2 * column + 1].minWidth);
}

std::int32_t FrameQuad::GetColumnMaxWidth(std::int32_t column) const {
  return SmallerPresent(cells[2 * column].maxWidth, cells[2 * column + 1].maxWidth);
}

std::int32_t FrameQuad::GetMinWidth() const {
  const std::int32_t first = GetColumnMinWidth(0);
  const std::int32_t second = GetColumnMinWidth(1);
  // A column without a minimum counts as 0, so minimums of 100 and -1 give 106, and the result is
  // never -1.
  return (first == -1 ? kBarWidth : first + kBarWidth) + (second == -1 ? 0 : second);
}

std::int32_t FrameQuad::GetMinHeight() const {
  const std::int32_t first = GetRowMinHeight(0);
  const std::int32_t second = GetRowMinHeight(1);
  return (first == -1 ? kBarWidth : first + kBarWidth) + (second == -1 ? 0 : second);
}

// A quad is unlimited as soon as one of its columns (rows) is; otherwise both maximums and
// the bar.
std::int32_t FrameQuad::GetMaxWidth() const {
  const std::int32_t first = GetColumnMaxWidth(0);
  const std::int32_t second = GetColumnMaxWidth(1);
  if (first == -1 || second == -1) return -1;
  // Capping each part at 16384 keeps the sum far from overflow, however large the children's
  // maximums are.
  return (first < 16384 ? first : 16384) + (second < 16384 ? second : 16384) + kBarWidth;
}

std::int32_t FrameQuad::GetMaxHeight() const {
  const std::int32_t first = GetRowMaxHeight(0);
  const std::int32_t second = GetRowMaxHeight(1);
  if (first == -1 || second == -1) return -1;
  return (first < 16384 ? first : 16384) + (second < 16384 ? second : 16384) + kBarWidth;
}

void FrameQuad::SetBorderSides(std::uint32_t sides) {
  // One mask for each cell, in index order. Each has two bits, so a cell receives at most two of
  // the sides passed in.
  static constexpr std::uint32_t kCellSides[4] = {0x30, 0x90, 0x60, 0xC0};
  for (std::int32_t i = 0; i < 4; ++i) {
    if (cells[i].frame) cells[i].frame->SetBorderSides(sides & kCellSides[i]);
  }
  const RectInt& v = verticalBar;
  const RectInt& h = horizontalBar;
  AddJunction(PointInt{v.left, v.top - 1});
  AddJunction(PointInt{v.left, v.bottom + 1});
  AddJunction(PointInt{h.left - 1, h.top});
  AddJunction(PointInt{h.right + 1, h.top});
  // The last two points lie just inside the horizontal bar, where the vertical bar crosses it; the
  // four before lie one pixel beyond the outer ends.
  AddJunction(PointInt{v.left, h.top + 1});
  AddJunction(PointInt{v.left, h.bottom - 1});
}

void FrameQuad::SetRect(const RectInt& rect) {
  if (splitter) splitter->MoveTo(rect);
}

void FrameQuad::Redraw(String, std::int32_t) {
  if (splitter) splitter->RedrawNow();
}

void FrameQuad::AddDockTargets(Frame*, std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
                               bool) {
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t row = i & 1;
    const std::int32_t column = i >> 1;
    if (!cells[i].frame) continue;
    // The quad adds no targets of its own, so the depths are not raised. A cell receives them only
    // for the edges it touches: cell 1 gets the bottom and left depths and 0 for the others.
    cells[i].frame->AddDockTargets(this, row == 0 ? top : 0, row == 1 ? bottom : 0, column == 0 ? left : 0,
                                   column == 1 ? right : 0, false);
  }
}

void FrameQuad::ReplaceChild(Frame* oldFrame, Frame* newFrame) {
  for (Cell& cell : cells) {
    if (cell.frame == oldFrame) cell.frame = newFrame;
  }
  Relayout();
}

void FrameQuad::Relayout() {
  const SizeInt size = GetSize();
  Layout(size.cx, size.cy, -1);
}

void FrameQuad::UpdateLimits() {
  for (Cell& cell : cells) UpdateCellLimits(cell);
}

void FrameQuad::UpdateCellLimits(Cell& cell) {
  if (!cell.frame) {
    // An empty cell has no limits, so the other cell of its row or column decides alone.
    cell.minWidth = cell.minHeight = cell.maxWidth = cell.maxHeight = -1;
    return;
  }
  cell.frame->UpdateLimits();
  cell.minWidth = cell.frame->GetMinWidth();
  cell.minHeight = cell.frame->GetMinHeight();
  cell.maxWidth = cell.frame->GetMaxWidth();
  cell.maxHeight = cell.frame->GetMaxHeight();
}

void FrameQuad::RemoveChild(Frame* frame) {
  for (Cell& cell : cells) {
    if (!frame || cell.frame != frame) continue;
    cell.frame = nullptr;
    DeleteFrame(frame);
    // The four cells are fixed, so an empty window takes the place of the removed frame instead of
    // the quad collapsing. If it can't be allocated the cell stays null, which the other methods
    // allow for.
    auto* empty = new (std::nothrow) WindowEmpty(this);
    cell.frame = empty;
    break;
  }
  UpdateLimits();
  Relayout();
}

void FrameQuad::Paint(DrawContext& context) {
  RebuildJunctions();
  // The bars take no drops, so during a docking drag they are only filled with a plain colour.
  if (GetWindowServices().IsDockingActive()) {
    context.FillRectangle(verticalBar, 0x101010);
    context.FillRectangle(horizontalBar, 0x101010);
    return;
  }
  PaintSplitterVertical(context, verticalBar);
  PaintSplitterHorizontal(context, horizontalBar);
}

void FrameQuad::SetPlacement(const PointInt& position, const RectInt& clientRect) {
  screenPosition = position;
  Layout(clientRect.right - clientRect.left, clientRect.bottom - clientRect.top, -1);
}

void FrameQuad::Layout(std::int32_t width, std::int32_t height, std::int32_t mode) {
  InvalidateJunctions();
  if (width < 1 || height < 1) {
    for (Cell& cell : cells) cell.rect = kNoRect;
    return;
  }
  if (mode == -1) {
    // A plain layout starts from the fractions. In any other mode splitX and splitY are taken as
    // they stand and serve as the wanted position.
    splitX = static_cast<std::int32_t>(width * fractionX + 0.5);
    splitY = static_cast<std::int32_t>(height * fractionY + 0.5);
  }
  const std::int32_t wantedX = splitX;
  const std::int32_t wantedY = splitY;
  splitY = LimitSplit(splitY, height, GetRowMaxHeight(0), GetRowMaxHeight(1), GetRowMinHeight(0), GetRowMinHeight(1));
  splitX = LimitSplit(splitX, width, GetColumnMaxWidth(0), GetColumnMaxWidth(1), GetColumnMinWidth(0),
                      GetColumnMinWidth(1));
  horizontalBar = RectInt{0, splitY, width, splitY + kBarWidth};
  verticalBar = RectInt{splitX, 0, splitX + kBarWidth, height};
  // The handle reaches 4 pixels beyond the crossing on every side, which makes it a 14-pixel
  // square around the 6-pixel bars.
  centreHandle = RectInt{splitX - 4, splitY - 4, splitX + 10, splitY + 10};
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t row = i & 1;
    const std::int32_t column = i >> 1;
    const std::int32_t left = column ? splitX + kBarWidth : 0;
    const std::int32_t top = row ? splitY + kBarWidth : 0;
    // With a width of 1000 and the bar at 400, the left cells are 400 wide and the right ones
    // start at 406 and are 594 wide.
    const std::int32_t cellWidth = column ? width - splitX - kBarWidth : splitX;
    const std::int32_t cellHeight = row ? height - splitY - kBarWidth : splitY;
    cells[i].rect = RectInt{left, top, left + cellWidth, top + cellHeight};
    if (cells[i].frame) cells[i].frame->SetRect(cells[i].rect);
  }
  // A plain layout rewrites the fraction only if a limit moved the bar. Otherwise rounding would
  // creep in with every resize: a third of 1000 pixels is drawn at 333, but the fraction must
  // remain a third and not become 0.333.
  if (wantedX != splitX || mode != -1) fractionX = static_cast<double>(splitX) / width;
  if (wantedY != splitY || mode != -1) fractionY = static_cast<double>(splitY) / height;
  if (parent && mode != -1) RedrawDraggedFrameNow(this);
}

// Only clears the link: the frame is not deleted, and no empty window is put in its place as
// RemoveChild does.
void FrameQuad::ForgetChild(Frame* child) {
  for (Cell& cell : cells) {
    if (cell.frame == child) cell.frame = nullptr;
  }
}

}  // namespace QEL
