/*
 * Paints four display controls that take their content from bound data, an orientation or a task
 * list. The progress bar reduces its value to a whole percent and derives both the fill and the
 * caption from it. The font preview selects the bound font before drawing the text. The task list
 * owns heap copies of its strings, measures them for its height when none is set, and marks the
 * current one while painting.
 */
#include "library/gui/ControlProgress.h"

#include <cmath>
#include <memory>
#include <new>

#include "library/core/Color.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataFont.h"
#include "library/data/Data.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {

std::int32_t ControlProgress::GetPercent() const {
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindFloat64) return 0;
  const double percent = value->GetFloat64() * 100.0;
  // A fraction from a file may lie anywhere; the bar never spans more than its width.
  if (!(percent > 0.0)) return 0;
  // Both ends are cut off before the cast, since converting a double outside the integer range is
  // undefined. The cast truncates: 0.999 gives 99, and 0.004 gives 0 and so shows no fill or
  // caption.
  if (percent >= 100.0) return 100;
  return static_cast<std::int32_t>(percent);
}

void ControlProgress::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  const std::int32_t width = rect.right - rect.left;
  if (width < 1) return;
  context.SetFont(0x2500);
  context.FillRectangle(rect, context.GetSchemeColorRef(0x1100));
  const std::int32_t percent = GetPercent();
  if (percent > 0) {
    const Color a = context.GetSchemeColor(0x1900);
    const Color b = context.GetSchemeColor(0x1910);
    // Integer division rounds down: 33 percent of a width of 50 fills 16 columns.
    const std::int32_t filled = percent * width / 100;
    for (std::int32_t i = 0; i < filled; ++i) {
      // The blend runs over the full width, not the filled part, so a column keeps its colour
      // while the bar grows. At 50 percent of 200 pixels the last column has u = 99 / 200, about
      // halfway between the colours.
      const double u = static_cast<double>(i) / width;
      Color blend = a;
      blend.red = a.red * (1.0 - u) + b.red * u;
      blend.green = a.green * (1.0 - u) + b.green * u;
      blend.blue = a.blue * (1.0 - u) + b.blue * u;
      context.FillRectangle(RectInt{rect.left + i, rect.top, rect.left + i + 1, rect.bottom}, PackColorRef(blend));
    }
  }
  // An empty bar says nothing: the percentage shows only once there is progress.
  if (percent > 0 && width > 63 && rect.bottom - rect.top > 15) {
    context.SetBackgroundMode(1);
    context.SetTextColor(context.GetSchemeColorRef(0x1620));
    context.DrawText(rect, 0x11, String::FromIntDefault(percent) + String(u" %"));
  }
  context.DrawBorder(rect, 1, 1);
}

void ControlSeparator::Paint(DrawContext& context) {
  RectInt rect = GetRect();
  if (orientation == kHorizontal) {
    // Moves the top edge to one pixel above the middle: 10 and 30 give 19. An orientation other
    // than the two constants draws nothing.
    rect.top = (rect.top + rect.bottom) / 2 - 1;
    context.DrawSeparatorHorizontal(rect);
  } else if (orientation == kVertical) {
    rect.left = (rect.left + rect.right) / 2 - 1;
    context.DrawSeparatorVertical(rect);
  }
}

void ControlFont::Paint(DrawContext& context) {
  const Data* value = GetData(0);
  CustomData* custom = value && value->GetKind() == DataKindCustom ? value->GetCustomData() : nullptr;
  // The class id check is what makes the downcast valid. For other values the text is drawn in the
  // font the context already has.
  if (custom && custom->GetClassId() == CustomDataFont::kClassId) context.SetFont(static_cast<CustomDataFont*>(custom));
  const RectInt rect = GetRect();
  context.SetTextColor(context.GetSchemeColorRef(0x1130));
  context.DrawText(rect, 0x11, GetText());
  context.DrawBorderSides(rect, 0xF1, context.GetSchemeColorRef(0x1230), context.GetSchemeColorRef(0x1210));
}

void ControlTasks::AddTask(const String& task) {
  auto* copy = new (std::nothrow) String(task);
  // The list owns the copy once Add succeeds; after a failed Add it must be deleted here. Either
  // failure leaves the list as it was, without telling the caller.
  if (copy && !tasks.Add(copy)) delete copy;
}

// Numbers count from one, so index 2 starts with "3. ". The index must be within the list, as it
// is not checked here.
String ControlTasks::GetLine(std::int32_t index) const {
  return String::FromIntDefault(index + 1) + String(u". ") + *tasks[index];
}

std::int32_t ControlTasks::GetHeight() const {
  const std::int32_t stored = Control::GetHeight();
  if (stored > 0) return stored;
  std::int32_t height = 8;
  Window* owner = GetWindow();
  // The context is requested only when there is something to measure, and is freed on return.
  // Without a window, tasks or a context the height stays 8.
  std::unique_ptr<DrawContext> context(owner && tasks.GetCount() > 0 ? owner->GetDrawContext() : nullptr);
  if (!context) return height;
  context->SetFont(0x2500);
  for (std::int32_t i = 0; i < tasks.GetCount(); ++i) height += context->GetTextExtent(*tasks[i]).cy + 2;
  return height;
}

void ControlTasks::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  const std::int32_t x = rect.left + 10;
  std::int32_t y = rect.top + 4;
  const std::uint32_t text = context.GetSchemeColorRef(0x1620);
  for (std::int32_t i = 0; i < tasks.GetCount(); ++i) {
    // The font is chosen before the line is measured, because the extent depends on it. A current
    // index outside the list marks no line.
    if (i == currentTask) {
      context.DrawArrowRight(RectInt{x - 14, y - 1, x + 2, y + 13}, text);
      context.SetFont(0x2520);
    } else {
      context.SetFont(0x2500);
    }
    const String line = GetLine(i);
    const SizeInt extent = context.GetTextExtent(line);
    context.SetBackgroundMode(1);
    context.SetBackgroundColor(context.GetSchemeColorRef(0x1100));
    context.SetTextColor(text);
    context.DrawText(RectInt{x, y, x + extent.cx, y + extent.cy}, 0x10, line);
    y += extent.cy + 2;
  }
  const std::uint32_t light = context.GetSchemeColorRef(0x1230);
  const std::uint32_t dark = context.GetSchemeColorRef(0x1210);
  context.DrawLineHorizontal(rect.left, rect.top, rect.right - 1, light);
  context.DrawLineVertical(rect.left, rect.top, rect.bottom - 1, light);
  context.DrawLineHorizontal(rect.left, rect.bottom - 1, rect.right - 1, dark);
  context.DrawLineVertical(rect.right - 1, rect.top, rect.bottom - 1, dark);
}

void ControlTasks::OnWindowCreated(Window*) {
  ClearTasks();
  GetListColumns();
  GetListRows();
  // A height that is not positive makes GetHeight measure the tasks again.
  SetHeight(-1);
}

// The passed value is ignored; the call serves as a signal to request the rows again and repaint.
void ControlTasks::SetValue(std::int64_t) {
  GetListRows();
  Redraw();
}

}  // namespace QEL
