/*
 * Checks the line batches for the markers drawn over a view: the box around bounds, the cross at a
 * point, the axis tripod in the corner and the arrows at the origin. The box and the cross come
 * back as single batches that the caller owns, while the tripod and the arrows fill an array with
 * one batch per axis in the order x, y, z. Within an axis batch segment 0 is the shaft, and the
 * tests index the later segments by position, so the order of the strokes matters. Sizes fixed in
 * pixels are checked by mapping world points back through the view's geometry.
 */
#include "library/view/ViewIndicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "library/view/ViewGeometry.h"

namespace QEL {
namespace {

// A 200 by 100 view around the origin, with the aspect scale of 2 that this shape needs. Its
// height shows 10 units, so one pixel is 0.1 unit.
ViewGeometry View(std::int32_t kind) {
  ViewGeometry g;
  g.kind = kind;
  g.width = 200;
  g.height = 100;
  g.SetAspectScales(2.0);
  g.centre = Vector{0.0, 0.0, 0.0, 1.0};
  g.extent = Vector{10.0, 10.0, 10.0, 0.0};
  return g;
}

// Uses x, y and z only; w does not count.
double Length(const VectorPair& s) {
  return std::sqrt((s.second.x - s.first.x) * (s.second.x - s.first.x) +
                   (s.second.y - s.first.y) * (s.second.y - s.first.y) +
                   (s.second.z - s.first.z) * (s.second.z - s.first.z));
}

TEST(ViewIndicators, BoxLinesAreTheTwelveEdgesOfTheGrownBox) {
  std::unique_ptr<ViewLineBatch> box(
      BuildBoxLines(Vector{-1, 0, 2, 1}, Vector{1, 4, 6, 1}, Matrix::Identity(), Color{0, 1, 0, 1}));
  ASSERT_TRUE(box);
  ASSERT_EQ(box->segments.GetCount(), 12);
  // The set compares doubles exactly, so edges that start at the same corner must carry bit-equal
  // coordinates to fall together.
  std::set<std::pair<double, double>> xy;
  double total = 0.0;
  for (std::int32_t i = 0; i < 12; ++i) {
    total += Length(box->segments[i]);
    xy.insert({box->segments[i].first.x, box->segments[i].first.y});
    EXPECT_EQ(box->segments[i].first.w, 1.0);
  }
  // Four edges along each axis, each 1.05 times the bounds.
  EXPECT_NEAR(total, 4 * 1.05 * (2 + 4 + 4), 1e-9);
  EXPECT_EQ(xy.size(), 4u);
  // The box grows about its centre (0, 2, 4): the half sizes 1 and 2 become 1.05 and 2.1, which
  // puts the first corner at x = -1.05 and y = -0.1.
  EXPECT_NEAR(box->segments[0].first.x, -1.05, 1e-12);
  EXPECT_NEAR(box->segments[0].first.y, 2.0 - 2.1, 1e-12);

  // Bounds without any size still give twelve edges, each collapsed to a point.
  std::unique_ptr<ViewLineBatch> flat(
      BuildBoxLines(Vector{3, 3, 3, 1}, Vector{3, 3, 3, 1}, Matrix::Identity(), Color{}));
  ASSERT_EQ(flat->segments.GetCount(), 12);
  for (std::int32_t i = 0; i < 12; ++i) EXPECT_EQ(Length(flat->segments[i]), 0.0);
}

TEST(ViewIndicators, PointCrossReachesTenPixels) {
  const ViewGeometry g = View(ViewGeometry::kFront);
  // 100 pixels show 10 units: 10 pixels are 1 unit.
  std::unique_ptr<ViewLineBatch> cross(BuildPointCross(g, Vector{1, 2, 3, 1}, Color{1, 1, 0, 1}));
  ASSERT_EQ(cross->segments.GetCount(), 3);
  // Each arm runs 1 unit to both sides of the point, including the z arm, which points along the
  // line of sight here.
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_NEAR(Length(cross->segments[i]), 2.0, 1e-9);
  // The z arm starts one unit below the point's z of 3.
  EXPECT_NEAR(cross->segments[2].first.z, 2.0, 1e-9);
}

TEST(ViewIndicators, CornerTripodDirectionsAndLetterScales) {
  struct Case {
    std::int32_t kind;
    // The axis that points along the line of sight has length 0, since its shaft projects to a
    // single pixel.
    double shaft[3];   // shaft lengths in pixels
    std::int32_t scaled;  // axis whose letter scale differs from 1
    double scale;
  } cases[] = {
      {ViewGeometry::kFront, {20, 20, 0}, 2, 1.0 / 1.5},
      {ViewGeometry::kTop, {20, 0, 20}, 1, 1.5},
      {ViewGeometry::kSide, {0, 20, 20}, 0, 1.0 / 1.5},
  };
  for (const Case& c : cases) {
    const ViewGeometry g = View(c.kind);
    ArrayPtr<ViewLineBatch> batches;
    BuildCornerTripod(g, batches);
    ASSERT_EQ(batches.GetCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
      const ViewLineBatch& axis = *batches[i];
      EXPECT_EQ(axis.color.red, i == 0 ? 1.0 : 0.0);
      // Measuring in pixels makes the expected sizes independent of the view's extent.
      const Vector o = g.WorldToPixel(axis.segments[0].first);
      const Vector tip = g.WorldToPixel(axis.segments[0].second);
      EXPECT_NEAR(o.x, 40.0, 1e-6);
      EXPECT_NEAR(o.y, 60.0, 1e-6) << "40 pixels above the bottom";
      EXPECT_NEAR(std::hypot(tip.x - o.x, tip.y - o.y), c.shaft[i], 1e-6) << c.kind << " axis " << i;
      // The letter's first stroke spans twice its half sizes times the scale.
      const Vector a = g.WorldToPixel(axis.segments[1].first), b = g.WorldToPixel(axis.segments[1].second);
      // In the Top view, for example, Y's stroke is 5 * 1.5 = 7.5 pixels wide, and in the Front
      // view Z's is 10 / 1.5, about 6.67.
      const double expected = i == c.scaled ? c.scale : 1.0;
      const double width = i == 1 ? 5.0 : 10.0;  // Y's first stroke runs to its centre
      EXPECT_NEAR(std::fabs(b.x - a.x), width * expected, 1e-6) << c.kind << " axis " << i;
    }
    if (c.kind == ViewGeometry::kFront) {
      // The Z letter sits at the tripod's origin.
      const ViewLineBatch& z = *batches[2];
      const Vector o = g.WorldToPixel(z.segments[0].first);
      const Vector first = g.WorldToPixel(z.segments[1].first), last = g.WorldToPixel(z.segments[1].second);
      // With the shaft collapsed there is no tip to put the letter at, so the middle of its first
      // stroke shares the x of the origin.
      EXPECT_NEAR((first.x + last.x) / 2, o.x, 1e-6);
    }
  }
}

TEST(ViewIndicators, OriginArrowsScaleWithTheGizmoSizeAndCollapseInEmptyViews) {
  const ViewGeometry front = View(ViewGeometry::kFront);
  ArrayPtr<ViewLineBatch> arrows;
  BuildOriginArrows(front, arrows);
  ASSERT_EQ(arrows.GetCount(), 3);
  // The size taken from the front view also serves for the side view below, which differs from it
  // only in kind.
  const double s = 1.5 * front.GetOrthoGizmoSize();
  EXPECT_NEAR(arrows[0]->segments[0].second.x, s, 1e-12);
  EXPECT_NEAR(arrows[0]->segments[1].second.y, 0.05 * s, 1e-12) << "the X head spreads along y in a Front view";
  EXPECT_EQ(arrows[0]->segments.GetCount(), 5);
  EXPECT_EQ(arrows[1]->segments.GetCount(), 6);
  EXPECT_EQ(arrows[2]->segments.GetCount(), 6);
  EXPECT_NEAR(arrows[2]->segments[0].second.z, s, 1e-12);

  ArrayPtr<ViewLineBatch> side;
  BuildOriginArrows(View(ViewGeometry::kSide), side);
  EXPECT_NEAR(side[1]->segments[1].second.z, 0.05 * s, 1e-12) << "Y spreads along z in a Side view";
  EXPECT_NEAR(side[0]->segments[1].second.z, 0.05 * s, 1e-12);

  // An empty view still gets its three batches, so callers can index them, but each segment in
  // them has length zero.
  ArrayPtr<ViewLineBatch> empty;
  BuildOriginArrows(View(ViewGeometry::kEmpty), empty);
  ASSERT_EQ(empty.GetCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t k = 0; k < empty[i]->segments.GetCount(); ++k) EXPECT_EQ(Length(empty[i]->segments[k]), 0.0);
  }
}

}  // namespace
}  // namespace QEL
