/*
 * Checks the line batches behind the ground grid and the grid of an orthographic view, along with
 * the two helpers that round a step and place the first line. Each grid test passes settings and a
 * view to a builder, which fills an empty batch array, and then reads segment counts and positions
 * from it. The tests depend on the batch order: 0 holds minor lines, 1 major lines and 2 the axis
 * lines. Zero, NaN and huge input must end in a bounded number of lines or in none.
 */
#include "library/view/ViewGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/view/ViewGeometry.h"

namespace QEL {
namespace {

// Only the first colour has a red part of 1, so reading red from batch 2 shows that the axis lines
// took that one.
const ViewGridColors kColors{Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};

// The extreme x and z that the batches reach.
struct Reach {
  // The start values are inverted so that the first point replaces both; without segments they
  // stay as they are.
  double low = 1e300, high = -1e300;
};
// Folds both ends of each segment into one range over x and z together. The height is left out, as
// the ground grid's y is checked on its own.
Reach ReachOf(const ArrayPtr<ViewLineBatch>& batches) {
  Reach r;
  for (std::int32_t b = 0; b < batches.GetCount(); ++b) {
    const ViewLineBatch& batch = *batches[b];
    for (std::int32_t i = 0; i < batch.segments.GetCount(); ++i) {
      for (const Vector& p : {batch.segments[i].first, batch.segments[i].second}) {
        r.low = std::fmin(r.low, std::fmin(p.x, p.z));
        r.high = std::fmax(r.high, std::fmax(p.x, p.z));
      }
    }
  }
  return r;
}

TEST(ViewGrid, NiceStepsAndGridStarts) {
  // A value goes up to the next step of a ladder with 1, 5, 10, 50, 100 and 1000 on it: 12 gives
  // 50 and 501 gives 1000. Zero and negative values give 1, while 123456, beyond 100000, comes
  // back unchanged.
  struct Step {
    std::int32_t in, out;
  } steps[] = {{5, 5}, {7, 10}, {100, 100}, {0, 1}, {-3, 1}, {1, 1}, {3, 5}, {12, 50}, {501, 1000}, {99999, 100000},
               {100000, 100000}, {123456, 123456}};
  for (const Step& s : steps) EXPECT_EQ(RoundToNiceStep(s.in), s.out) << s.in;
  // A start differs from the origin by whole steps and lies below -1. With origin 0.3 and step
  // 0.25 the remainder is 0.05, and five steps back from there is -1.2.
  struct Start {
    double origin, step, start;
  } starts[] = {{0.3, 0.25, -1.2}, {-3.0, 1.0, -2.0}, {0.0, 0.5, -1.5}, {2.0, 1.0, -2.0}};
  for (const Start& s : starts) EXPECT_NEAR(GetGridStart(s.origin, s.step), s.start, 1e-12) << s.origin;
}

TEST(ViewGrid, GroundGridPointsStepsAndCap) {
  struct Case {
    double size, spacing;
    std::int32_t subdivisions;
    // Counts both axis lines: 41 points give 40 segments a line, so 80, and 128 points give 2 *
    // 127 = 254.
    std::int32_t axisSegments;
    // Half the width of the grid: 127 gaps of 0.1 are 12.7, which leaves 6.35 on either side.
    double reach;
  } cases[] = {
      {2.0, 1.0, 10, 80, 2.0},      // 41 x 41 points 0.1 apart
      {100.0, 1.0, 10, 254, 6.35},  // capped at 128 points
      {0.0, 1.0, 10, 0, 0.0},       // nothing
      {2.0, 0.0, 0, 254, 0.0635},   // read as spacing 0.001 and one subdivision: capped
      {std::numeric_limits<double>::quiet_NaN(), 1.0, 10, 0, 0.0},
  };
  for (const Case& c : cases) {
    ArrayPtr<ViewLineBatch> batches;
    BuildGroundGrid(ViewGridSettings{c.spacing, c.subdivisions, c.size}, kColors, batches);
    // Zero stands for no batches at all, so the loop must move on before it indexes any.
    if (c.axisSegments == 0) {
      EXPECT_EQ(batches.GetCount(), 0) << c.size;
      continue;
    }
    ASSERT_EQ(batches.GetCount(), 3) << c.size;
    EXPECT_TRUE(batches[0]->styled);
    EXPECT_FALSE(batches[1]->styled);
    EXPECT_EQ(batches[2]->color.red, 1.0);
    EXPECT_EQ(batches[2]->segments.GetCount(), c.axisSegments) << c.size;
    const Reach r = ReachOf(batches);
    EXPECT_NEAR(r.low, -c.reach, 1e-9) << c.size;
    EXPECT_NEAR(r.high, c.reach, 1e-9) << c.size;
    EXPECT_EQ(batches[2]->segments[0].first.y, -0.01);
  }

  ArrayPtr<ViewLineBatch> grid;
  BuildGroundGrid(ViewGridSettings{}, kColors, grid);
  ASSERT_EQ(grid.GetCount(), 3);
  // 41 lines of 40 segments in two directions are 3280 segments: 36 minor lines give 2880, 4 major
  // ones 320, and the axis line the remaining 80.
  EXPECT_EQ(grid[0]->segments.GetCount(), 2880);
  EXPECT_EQ(grid[1]->segments.GetCount(), 320) << "major lines at -2, -1, 1 and 2 each way";
  const Vector a = grid[0]->segments[0].first, b = grid[0]->segments[0].second;
  EXPECT_NEAR(std::hypot(b.x - a.x, b.z - a.z), 0.1, 1e-12);
}

// A square front view around the origin whose 200 pixels show extent units, so an extent of 10
// means 20 pixels per unit.
ViewGeometry Front(double extent) {
  ViewGeometry g;
  g.kind = ViewGeometry::kFront;
  g.width = 200;
  g.height = 200;
  g.SetAspectScales(1.0);
  g.centre = Vector{0.0, 0.0, 0.0, 1.0};
  g.extent = Vector{extent, extent, extent, 0.0};
  return g;
}

TEST(ViewGrid, OrthoGridGrowsItsMajorStepInDecades) {
  // One unit is 1 % of the half width: major lines every 10 units, minor ones too fine.
  ArrayPtr<ViewLineBatch> batches;
  BuildOrthoGrid(Front(200.0), ViewGridSettings{}, kColors, batches);
  ASSERT_EQ(batches.GetCount(), 3);
  EXPECT_EQ(batches[0]->segments.GetCount(), 0);
  ASSERT_EQ(batches[1]->segments.GetCount(), 42) << "21 lines each way from -100 to 100";
  for (std::int32_t i = 0; i < batches[1]->segments.GetCount(); ++i) {
    const Vector& p = batches[1]->segments[i].first;
    // The first 21 segments are lines of constant x and the others lines of constant y.
    const double across = i < 21 ? p.x : p.y;
    EXPECT_NEAR(across / 10.0, std::round(across / 10.0), 1e-9);
  }
  EXPECT_EQ(batches[2]->segments.GetCount(), 2);

  // Ten units across 200 pixels: minor lines every 0.1 unit are 2 pixels apart, every
  // unit with a spacing of 10.
  ArrayPtr<ViewLineBatch> fine;
  BuildOrthoGrid(Front(10.0), ViewGridSettings{10.0, 10, 2.0}, kColors, fine);
  ASSERT_EQ(fine.GetCount(), 3);
  EXPECT_GT(fine[0]->segments.GetCount(), 0);
}

TEST(ViewGrid, OrthoGridEndsOnBrokenViews) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double extent;
    std::int32_t width;
    double spacing;
    bool lines;
  } cases[] = {{-10.0, 200, 1.0, true}, {0.0, 200, 1.0, false}, {nan, 200, 1.0, false},
               {10.0, 200, 0.0, true},  {10.0, 7, 1.0, false},  {1e300, 200, 1.0, true}};
  for (const Case& c : cases) {
    ViewGeometry g = Front(c.extent);
    g.width = c.width;
    ArrayPtr<ViewLineBatch> batches;
    BuildOrthoGrid(g, ViewGridSettings{c.spacing, 10, 2.0}, kColors, batches);
    // The batch count comes first because a view that yields no batches leaves nothing to index.
    EXPECT_EQ(batches.GetCount() == 3 && batches[1]->segments.GetCount() > 0, c.lines) << c.extent;
  }
}

}  // namespace
}  // namespace QEL
