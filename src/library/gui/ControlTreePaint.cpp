/*
 * Paints the tree: the rows in view, empty rows down to the bottom edge, then the header and the
 * scroll bars over them. Paint derives the first row from the scroll offset and steps down at a
 * fixed pitch, handing the rows that reach into the control to DrawRow. The connector lines depend
 * on the continuation array, which tells per depth whether the latest row there has a sibling
 * below. SeedContinuation fills it for the rows skipped above and Paint updates it after each
 * item, so rows must be drawn in display order.
 */
#include "library/core/Profiler.h"
#include "library/gui/ControlTree.h"
#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

constexpr std::int32_t kCounterDraw = 369;
constexpr std::int32_t kFontNormal = 0x2500;
constexpr std::int32_t kFontCurrent = 0x2520;
constexpr std::int32_t kFontHighlighted = 0x2530;
constexpr std::int32_t kFontCurrentHighlighted = 0x2540;
constexpr std::int32_t kHeaderFace = 0x1100;
constexpr std::int32_t kHeaderText = 0x1130;
constexpr std::int32_t kHeaderLight = 0x1210;
constexpr std::int32_t kHeaderDark = 0x1230;
constexpr std::uint32_t kHeaderSides = 0xF2;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::int32_t kIconSizeClass = 3;

// Deep indentation can push the start of a text past its column's end, and then nothing is drawn:
// with x0 at 0, a first column of 60 and depth 2, the text would run from 62 to 58.
void DrawTextIn(DrawContext& context, const RectInt& rect, String text) {
  if (rect.right > rect.left && rect.bottom > rect.top) {
    context.DrawText(rect, DrawContext::kTextVerticalCentre, static_cast<String&&>(text));
  }
}

bool OverlapsHorizontally(const RectInt& rect, const RectInt& clip) {
  return rect.right > clip.left && rect.left < clip.right;
}

}  // namespace

// Walks from the row up through its parents, so the cost follows the depth and not the number of
// rows skipped. Other rows need no visit: DrawRow reads the levels above a row's own, and there
// the latest row is its ancestor. A row index outside the list seeds nothing.
void ControlTree::SeedContinuation(std::int32_t row) {
  std::int32_t child = row;
  std::int32_t parent = row >= 0 && row < parentRows.GetCount() ? parentRows[row] : -1;
  // A parent row comes before its child, so the walk up always ends.
  while (parent >= 0 && parent < child) {
    const TreeItem* item = rows[parent];
    const std::int32_t depth = item->GetDepth();
    if (depth >= 0 && depth < continuation.GetCount()) continuation[depth] = !item->IsLast();
    child = parent;
    parent = parentRows[parent];
  }
}

void ControlTree::Paint(DrawContext& context) {
  ProfilerScope scope(kCounterDraw);
  const RectInt rect = GetRect();
  context.PushClip(rect);
  context.SetFont(kFontNormal);
  const std::int32_t x0 = rect.left - scrollX + 2;
  const std::int32_t width = GetWidth();
  const std::int32_t top = rect.top - scrollY + kHeaderHeight;
  // Rows above the first one that reaches into the control draw nothing; the levels above
  // it take their continuation from its ancestors, as the rows before it would leave them.
  std::int32_t i = scrollY > kHeaderHeight + kRowPitch ? (scrollY - kHeaderHeight - kRowPitch) / kRowPitch : 0;
  // A scrollY of 100 gives (100 - 39) / 21 = 2. Row 2 ends 19 pixels above the control, so the
  // overlap test below skips it and row 3 is the first one drawn. The cap holds the index at the
  // row count when the offset lies past the last row.
  if (i > rows.GetCount()) i = rows.GetCount();
  SeedContinuation(i);
  std::int32_t y = top + kRowPitch * i;
  for (; i < rows.GetCount() && y < rect.bottom; ++i, y += kRowPitch) {
    TreeItem* item = rows[i];
    if (rect.top < y + kRowPitch) DrawRow(context, rect, item, x0, y, width, i % 2 == 0);
    // Set after drawing, since the flag concerns the rows below, and also for a row that the
    // overlap test skipped, as its descendants may be in view.
    const std::int32_t depth = item->GetDepth();
    if (depth >= 0 && depth < continuation.GetCount()) continuation[depth] = !item->IsLast();
  }
  // The index runs on from the last item, so the alternating colours continue without a break.
  for (; y < rect.bottom; ++i, y += kRowPitch) {
    if (rect.top < y + kRowPitch) DrawRow(context, rect, nullptr, x0, y, width, i % 2 == 0);
  }
  // Drawn after the rows to cover those scrolled under it. It gets the unscrolled top but the
  // scrolled x0, so it stays in place vertically and moves sideways with the columns.
  DrawHeader(context, rect, x0, rect.top);
  PaintScrollBars(context);
  context.SetBackgroundMode(0);
  context.PopClip();
}

void ControlTree::DrawRow(DrawContext& context, const RectInt& clip, TreeItem* item, std::int32_t x0, std::int32_t y,
                          std::int32_t width, bool even) {
  std::uint32_t background = colors[even ? kEvenRow : kOddRow];
  std::uint32_t text = colors[kText];
  const std::uint32_t separator = colors[kSeparator];
  const std::int32_t clipWidth = clip.right - clip.left;
  if (!item) {
    // The 20 pixels of the row and the separator below make up the pitch of 21, so rows leave no
    // gap.
    context.FillRectangle(clip.left, y, clipWidth, kRowHeight, background);
    context.FillRectangle(clip.left, y + kRowHeight, clipWidth, 1, separator);
    if (layoutMode == kLayoutColumns) return;
    const std::int32_t count = layoutMode == kLayoutIcons && columns.GetCount() > 0 ? 1 : columns.GetCount();
    std::int32_t sum = 0;
    for (std::int32_t c = 0; c < count; ++c) {
      sum += columns[c]->width;
      const std::int32_t lineX = x0 + sum;
      if (lineX > clip.left && lineX < clip.right) context.FillRectangle(lineX, y, 1, kRowHeight, separator);
    }
    return;
  }
  // The colours go by rising priority: the stripe, a selection among the descendants, the row's
  // own selection, and last the drag flag.
  if (item->IsSelected()) {
    background = colors[item->IsCurrent() ? kCurrentRow : kSelectedRow];
    text = colors[item->IsCurrent() ? kCurrentText : kSelectedText];
  } else if (item->HasSelection()) {
    background = colors[kDescendantRow];
    text = colors[kDescendantText];
  }
  // The flag alone does not tell a press from a drag; mouseState does, so a flagged row changes
  // colour when the drag starts.
  if (item->IsDragFlagged()) {
    background = colors[mouseState == kMousePressed ? kSelectedRow : kDraggedRow];
    text = colors[mouseState == kMousePressed ? kSelectedText : kDraggedText];
  }
  context.SetTextColor(text);
  context.SetBackgroundColor(colors[kSelectedRow]);
  context.SetBackgroundMode(1);
  context.FillRectangle(clip.left, y, clipWidth, kRowHeight, background);
  context.FillRectangle(clip.left, y + kRowHeight, clipWidth, 1, separator);

  const std::int32_t depth = item->GetDepth();
  // The cap keeps the reads within the array. A row at depth 3 gets lines for levels 0 to 2 where
  // the ancestor has a sibling below; its own level is drawn by the box or the leaf connector.
  const std::int32_t levels = depth < continuation.GetCount() ? depth : continuation.GetCount();
  for (std::int32_t level = 0; level < levels; ++level) {
    const std::int32_t lineX = x0 + kIndent * level;
    if (lineX + 8 >= clip.right) break;
    if (continuation[level] && lineX + 8 >= clip.left) DrawAncestorLine(context, lineX, y);
  }
  const std::int32_t x = x0 + kIndent * depth;
  const bool last = item->IsLast();
  if (item->GetChildCount() > 0) {
    if (item->IsExpanded()) {
      DrawExpandedBox(context, x, y, last);
    } else {
      DrawCollapsedBox(context, x, y, last);
    }
  } else {
    DrawLeafConnector(context, x, y, last);
  }

  const bool current = item->IsCurrent();
  const bool highlighted = item->IsHighlighted();
  context.SetFont(current && highlighted ? kFontCurrentHighlighted
                  : current             ? kFontCurrent
                  : highlighted         ? kFontHighlighted
                                        : kFontNormal);
  // A negative icon means none. The text still starts at x + 38, so texts of one depth stay
  // aligned.
  if (item->GetIcon() >= 0) context.DrawIconBlended(x + 18, y + 1, item->GetIcon(), kIconSizeClass, 0);

  if (layoutMode == kLayoutPlain) {
    DrawTextIn(context, RectInt{x + 38, y, x0 + width - 2, y + kRowHeight}, item->GetText());
    return;
  }
  const std::int32_t w0 = FirstColumnWidth();
  DrawTextIn(context, RectInt{x + 38, y, x0 + w0 - 2, y + kRowHeight}, item->GetText());
  if (layoutMode == kLayoutColumns) {
    // Column c shows cell c - 1, since column 0 holds the item's own text. The separator comes
    // before the skip, so that the first column gets its line too.
    for (std::int32_t c = 0; c < columns.GetCount(); ++c) {
      const std::int32_t end = x0 + ColumnEnd(c + 1);
      context.FillRectangle(end, y, 1, kRowHeight, separator);
      if (c == 0) continue;
      const TreeListItem* cell = item->GetCell(c - 1);
      const RectInt cellRect{x0 + ColumnEnd(c) + 8, y, end, y + kRowHeight};
      if (cell && OverlapsHorizontally(cellRect, clip)) DrawTextIn(context, cellRect, cell->GetText());
    }
    return;
  }
  // Covers what a deeply indented row has drawn past the first column, such as its connectors and
  // icon, before the cells go on top.
  context.FillRectangle(RectInt{x0 + w0, y, clip.right, y + kRowHeight}, background);
  context.FillRectangle(x0 + w0, y, 1, kRowHeight, separator);
  for (std::int32_t k = 0; k < item->GetCellCount(); ++k) {
    const TreeListItem* cell = item->GetCell(k);
    if (!cell) continue;
    // With w0 at 100 the cells start at x0 + 102, x0 + 122 and so on. The 18-pixel fill inside the
    // 20-pixel square leaves a frame of one pixel.
    const std::int32_t cx = x0 + w0 + 2 + kIconCellWidth * k;
    if (cell->IsSelected()) {
      context.FillRectangle(cx - 1, y, 20, 20, colors[kCellFrame]);
      context.FillRectangle(cx, y + 1, 18, 18, colors[cell->IsCurrent() ? kCurrentRow : kSelectedRow]);
    }
    if (cell->IsDragFlagged()) {
      context.FillRectangle(cx - 1, y, 20, 20, colors[kCellFrame]);
      context.FillRectangle(cx, y + 1, 18, 18, colors[mouseState == kMousePressed ? kSelectedRow : kDraggedRow]);
    }
    if (cell->GetIcon() >= 0) context.DrawIconBlended(cx, y + 1, cell->GetIcon(), kIconSizeClass, 0);
  }
}

void ControlTree::DrawAncestorLine(DrawContext& context, std::int32_t x, std::int32_t y) {
  // Spans the whole pitch, separator line included, so that the lines of neighbouring rows join.
  context.DrawLineVertical(x + 8, y, y + kRowPitch, colors[kConnector]);
}

void ControlTree::DrawLeafConnector(DrawContext& context, std::int32_t x, std::int32_t y, bool last) {
  const std::uint32_t color = colors[kConnector];
  context.DrawLineVertical(x + 8, y, y + 10, color);
  // For a last child the line ends at the elbow; otherwise it runs on to the next row.
  if (!last) context.DrawLineVertical(x + 8, y + 10, y + 21, color);
  context.DrawLineHorizontal(x + 8, y + 9, x + 16, color);
}

// The connector breaks off at y + 5 and resumes at y + 14 to leave room for the box. OnExpandBox
// tests for the same place, so the two must change together.
void ControlTree::DrawExpandedBox(DrawContext& context, std::int32_t x, std::int32_t y, bool last) {
  const std::uint32_t color = colors[kConnector];
  context.DrawLineVertical(x + 8, y, y + 5, color);
  if (!last) context.DrawLineVertical(x + 8, y + 14, y + 21, color);
  context.DrawLineHorizontal(x + 12, y + 9, x + 16, color);
  context.FillRectangle(x + 4, y + 5, 9, 9, color);
  context.FillRectangle(x + 5, y + 6, 7, 7, kWhite);
  context.FillRectangle(x + 6, y + 9, 5, 1, kBlack);
}

// The vertical stroke, centred on the bar at y + 9, turns the minus into a plus.
void ControlTree::DrawCollapsedBox(DrawContext& context, std::int32_t x, std::int32_t y, bool last) {
  DrawExpandedBox(context, x, y, last);
  context.FillRectangle(x + 8, y + 7, 1, 5, kBlack);
}

void ControlTree::DrawHeader(DrawContext& context, const RectInt& rect, std::int32_t x0, std::int32_t top) {
  context.SetFont(kFontNormal);
  context.FillRectangle(RectInt{rect.left, top + 2, rect.right, top + kHeaderHeight},
                        context.GetSchemeColorRef(kHeaderFace));
  context.SetTextColor(context.GetSchemeColorRef(kHeaderText));
  context.SetBackgroundMode(1);
  const std::uint32_t light = context.GetSchemeColorRef(kHeaderLight);
  const std::uint32_t dark = context.GetSchemeColorRef(kHeaderDark);
  std::int32_t sum = 0;
  for (std::int32_t c = 0; c < columns.GetCount(); ++c) {
    const ColumnInfo* column = columns[c];
    RectInt cell{x0 + sum, top + 2, x0 + sum + column->width, top + kHeaderHeight};
    sum += column->width;
    // Each icon-layout caption reaches the scroll bar: a later one covers an earlier one's tail.
    if (layoutMode == kLayoutIcons) cell.right = rect.right - kBarWidth;
    // sum has already moved on, so a column scrolled out of view still shifts the ones after it.
    if (cell.right <= cell.left || !OverlapsHorizontally(cell, rect)) continue;
    context.DrawBorderSides(cell, kHeaderSides, light, dark);
    DrawTextIn(context, RectInt{cell.left + 4, cell.top, cell.right - 4, cell.bottom}, column->caption);
  }
}

}  // namespace QEL
