/*
 * Turns grid preferences into line batches, each builder working from a clamped copy of the
 * settings. The orthographic builder finds its lines in normalised view coordinates, -1 to 1
 * across the control, and converts only the end points back to world space; the ground builder
 * lays out points directly in world space. Both append minor, major and axis batches in that
 * order, so the list holds the emphasised lines after the fainter ones.
 */
#include "library/view/ViewGrid.h"

#include <cmath>

#include "library/view/ViewGeometry.h"

namespace QEL {

namespace {

// The negated comparison is also true for a value that is not a number, which therefore becomes
// low.
double ClampedValue(double value, double low, double high) {
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// However odd the view, a grid axis never gets more lines than this: a step that would
// need more is too fine to see and would stall every paint.
constexpr std::int32_t kMaxLinesPerAxis = 4096;


// Lines of one axis at start + i x step below the limit, those above -limit drawn; a
// vertical line at normalised x when vertical is set, else a horizontal one at y.
void AddAxisLines(const ViewGeometry& view, ViewLineBatch& batch, double start, double step, double limit,
                  double reach, bool vertical) {
  // A step of zero would put each line on the same spot, so an axis that vanishes in the view ends
  // here.
  if (!(step > 0.0) || !std::isfinite(start)) return;
  for (std::int32_t i = 0; i < kMaxLinesPerAxis; ++i) {
    // Each position comes from the index, not from a running sum, so rounding errors don't build
    // up over thousands of lines.
    const double at = start + i * step;
    if (!(at < limit)) break;
    if (at <= -limit) continue;
    if (vertical) {
      batch.segments.Add(VectorPair{view.NormalizedToWorld(at, -reach), view.NormalizedToWorld(at, reach)});
    } else {
      batch.segments.Add(VectorPair{view.NormalizedToWorld(-reach, at), view.NormalizedToWorld(reach, at)});
    }
  }
}

}  // namespace

ViewGridSettings ViewGridSettings::Clamped() const {
  ViewGridSettings out;
  out.spacing = ClampedValue(spacing, 0.001, 1000.0);
  out.subdivisions = subdivisions < 1 ? 1 : subdivisions > 100 ? 100 : subdivisions;
  out.size = ClampedValue(size, 0.0, 1000.0);
  return out;
}

// Counts that are already steps (1, 5, 10, 50 and so on) fall between the rows and come back
// unchanged: 7 gives 10, 10 stays 10 and 12 gives 50.
std::int32_t RoundToNiceStep(std::int32_t count) {
  struct Rule {
    std::int32_t low, high, step;
  };
  static constexpr Rule rules[] = {{50001, 99999, 100000}, {10001, 49999, 50000}, {5001, 9999, 10000},
                                   {1001, 4999, 5000},     {501, 999, 1000},      {101, 499, 500},
                                   {51, 99, 100},          {11, 49, 50},          {6, 9, 10},
                                   {2, 4, 5}};
  for (const Rule& rule : rules) {
    if (count >= rule.low && count <= rule.high) return rule.step;
  }
  return count <= 0 ? 1 : count;
}

double GetGridStart(double origin, double step) {
  if (origin < -1.0) {
    const double c = (-1.0 - origin) / step;
    const double k = std::trunc(c) - (c <= 0.0 ? 1.0 : 0.0);
    return origin + (k - 1.0) * step;
  }
  const double c = (origin + 1.0) / step;
  const double k = std::trunc(c) - (c <= 0.0 ? 1.0 : 0.0);
  return origin - (k + 1.0) * step;
}

void BuildOrthoGrid(const ViewGeometry& view, const ViewGridSettings& settings, const ViewGridColors& colors,
                    ArrayPtr<ViewLineBatch>& batches) {
  if (view.kind < ViewGeometry::kFront || view.kind > ViewGeometry::kSide) return;
  if (view.width <= 7 || view.height <= 7) return;
  const ViewGridSettings grid = settings.Clamped();
  const double s = grid.spacing;
  const std::int32_t n = grid.subdivisions;
  const Vector origin = view.WorldToNormalized(Vector{0.0, 0.0, 0.0, 0.0});
  // The spacing goes in on all three world axes, so whichever two the view shows both get their
  // step.
  const Vector step = view.WorldDirectionToNormalized(Vector{s, s, s, 0.0});
  // A mirrored (negative) extent gives negative steps: the lines are the same either way.
  const double minorX = std::fabs(step.x) / n, minorY = std::fabs(step.y) / n;
  const Vector minorPixels = view.NormalizedToCentered(minorX, minorY);
  double sx = std::fabs(step.x), sy = std::fabs(step.y);
  // Two zero steps would keep the loop below running for ever, since multiplying by ten never
  // lifts them to 0.02.
  if (!std::isfinite(sx) || !std::isfinite(sy) || (sx == 0.0 && sy == 0.0)) return;
  // Both axes grow by the same factor, which keeps the shape of the cells: 0.0005 and 0.001 become
  // 0.05 and 0.1.
  while (sx < 0.02 && sy < 0.02) {
    sx *= 10.0;
    sy *= 10.0;
  }
  // The zero start merely avoids dividing by a zero step; AddAxisLines draws nothing for that
  // axis.
  const double startX = sx > 0.0 ? GetGridStart(origin.x, sx) : 0.0;
  const double startY = sy > 0.0 ? GetGridStart(origin.y, sy) : 0.0;

  ViewLineBatch* minor = NewLineBatch(colors.minor);
  ViewLineBatch* major = NewLineBatch(colors.major);
  ViewLineBatch* axis = NewLineBatch(colors.axis);
  // Minor lines are left out unless they lie more than 3 pixels apart on at least one axis. They
  // begin at the major start, so major lines fall on minor positions.
  if (minor && (minorPixels.x > 3.0 || minorPixels.y > 3.0)) {
    AddAxisLines(view, *minor, startX, minorX, 1.01, 1.02, true);
    AddAxisLines(view, *minor, startY, minorY, 1.01, 1.02, false);
  }
  if (major) {
    AddAxisLines(view, *major, startX, sx, 1.02, 1.02, true);
    AddAxisLines(view, *major, startY, sy, 1.02, 1.02, false);
  }
  if (axis) {
    if (origin.x >= -1.02 && origin.x <= 1.02) {
      axis->segments.Add(VectorPair{view.NormalizedToWorld(origin.x, -1.02), view.NormalizedToWorld(origin.x, 1.02)});
    }
    if (origin.y >= -1.02 && origin.y <= 1.02) {
      axis->segments.Add(VectorPair{view.NormalizedToWorld(-1.02, origin.y), view.NormalizedToWorld(1.02, origin.y)});
    }
  }
  AppendLineBatch(batches, minor);
  AppendLineBatch(batches, major);
  AppendLineBatch(batches, axis);
}

void BuildGroundGrid(const ViewGridSettings& settings, const ViewGridColors& colors,
                     ArrayPtr<ViewLineBatch>& batches) {
  const ViewGridSettings grid = settings.Clamped();
  const std::int32_t n = grid.subdivisions;
  const double a = grid.size / grid.spacing;
  // Whole cells from the centre to the edge. Size 2, spacing 1 and 10 subdivisions give k = 2, 41
  // points a side, l = 0.1 and h = 2, so the grid spans -2 to 2. Size 0 gives k = -1 and a
  // negative count, which returns early.
  const std::int64_t k = static_cast<std::int64_t>(a) - (a <= 0.0 ? 1 : 0);
  const std::int64_t wanted = n * k * 2 + 1;
  if (wanted <= 0) return;
  // The cap is applied in 64 bits before narrowing: the clamped extremes ask for 200,000,001
  // points.
  const std::int32_t count = wanted < 128 ? static_cast<std::int32_t>(wanted) : 128;
  const double l = grid.spacing / n;
  const double h = (count - 1) * l * 0.5;
  auto at = [&](std::int32_t i, std::int32_t j) { return Vector{j * l - h, -0.01, i * l - h, 1.0}; };
  const std::int32_t centre = count / 2, last = count - 1;

  ViewLineBatch* minor = NewLineBatch(colors.minor);
  ViewLineBatch* major = NewLineBatch(colors.major);
  ViewLineBatch* axis = NewLineBatch(colors.axis);
  // All three batches or none: nothing has joined the list yet, so those that were created are
  // deleted here.
  if (!minor || !major || !axis) {
    delete minor;
    delete major;
    delete axis;
    return;
  }
  minor->styled = true;
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t j = 0; j < count; ++j) {
      // Each point adds the segment to its next neighbour in either direction, and the tests
      // against last stop at the border. Below the cap, centre is n x k, a multiple of n, so each
      // segment lands in exactly one batch: 3280 in all for 41 points a side.
      const Vector p = at(i, j);
      if (j % n != 0 && i < last) minor->segments.Add(VectorPair{p, at(i + 1, j)});
      if (i % n != 0 && j < last) minor->segments.Add(VectorPair{p, at(i, j + 1)});
      if (i != centre && i % n == 0 && j < last) major->segments.Add(VectorPair{p, at(i, j + 1)});
      if (j != centre && j % n == 0 && i < last) major->segments.Add(VectorPair{p, at(i + 1, j)});
      if (i == centre && j < last) axis->segments.Add(VectorPair{p, at(i, j + 1)});
      if (j == centre && i < last) axis->segments.Add(VectorPair{p, at(i + 1, j)});
    }
  }
  AppendLineBatch(batches, minor);
  AppendLineBatch(batches, major);
  AppendLineBatch(batches, axis);
}

}  // namespace QEL
