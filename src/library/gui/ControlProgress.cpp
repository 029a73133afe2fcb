#include "library/gui/ControlProgress.h"

#include <cmath>

#include "library/core/Color.h"
#include "library/data/Data.h"
#include "library/gui/DrawContext.h"

namespace QEL {

std::int32_t ControlProgress::GetPercent() const {
  const Data* value = GetData(0);
  if (!value || value->GetKind() != DataKindFloat64) return 0;
  const double percent = value->GetFloat64() * 100.0;
  // A fraction from a file may lie anywhere; the bar never spans more than its width.
  if (!(percent > 0.0)) return 0;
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
    const std::int32_t filled = percent * width / 100;
    for (std::int32_t i = 0; i < filled; ++i) {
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
    rect.top = (rect.top + rect.bottom) / 2 - 1;
    context.DrawSeparatorHorizontal(rect);
  } else if (orientation == kVertical) {
    rect.left = (rect.left + rect.right) / 2 - 1;
    context.DrawSeparatorVertical(rect);
  }
}

}  // namespace QEL
