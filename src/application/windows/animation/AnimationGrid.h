#pragma once
// The grid walks the curve editor and the animation timeline share. The steps and counts
// come from the preferences, which a settings file may fill with anything: a walk visits
// only the lines it draws, however far the origin lies, and nothing for steps that map to
// no distance on screen.
#include <cmath>
#include <cstdint>

#include "library/view/ViewGrid.h"

namespace QEL {

// A safety bound only: the spacing rules already keep every kind of line pixels apart.
constexpr std::int64_t kMaxGridLinesPerKind = 1 << 16;

// Calls draw(position, index) for origin + index x step at every index that is a multiple
// of every, from low up to below high, in normalised units; nothing for spacings that are
// not finite and positive.
template <typename Draw>
void ForEachGridLine(double origin, double step, double every, double low, double high, Draw draw) {
  const double spacing = step * every;
  if (!(spacing > 0.0) || !std::isfinite(spacing) || !std::isfinite(origin)) return;
  const double first = std::ceil((low - origin) / spacing);
  const double last = std::ceil((high - origin) / spacing) - 1.0;
  if (!(last >= first) || last - first >= static_cast<double>(kMaxGridLinesPerKind)) return;
  const auto count = static_cast<std::int64_t>(last - first) + 1;
  for (std::int64_t i = 0; i < count; ++i) {
    const double m = first + static_cast<double>(i);
    draw(origin + m * spacing, m * every);
  }
}

// Across the view, -1 to below 1.
template <typename Draw>
void ForEachGridLine(double origin, double step, double every, Draw draw) {
  ForEachGridLine(origin, step, every, -1.0, 1.0, draw);
}

// The interval of the lines of a kind for steps of the given size (pixels across the view
// times normalised step), so that lines come at least about pixels / 2 apart: the count of
// steps in pixels rounded up to a nice step. 0 when no step is drawable.
inline double GridLineInterval(double pixels, double pixelsTimesStep) {
  const double count = pixels / pixelsTimesStep;
  if (!(count >= 0.0) || !std::isfinite(count)) return 0.0;
  if (count >= 100000.0) return std::floor(count);
  return RoundToNiceStep(static_cast<std::int32_t>(count));
}

// Whether the subdivisions of a step are drawn: a count of at least 1 whose lines come more
// than 6 pixels apart (pixels across the view times normalised step, over the count, above 12).
inline bool AreSubdivisionsShown(double pixelsTimesStep, std::int32_t count) {
  return count >= 1 && pixelsTimesStep / count > 12.0;
}

// Whether a grid index lies on a multiple of the interval.
inline bool IsGridMultiple(double index, double every) {
  return every > 0.0 && std::fmod(std::fabs(index), every) == 0.0;
}

}  // namespace QEL
