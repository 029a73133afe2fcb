/*
 * Checks the mapping between directions and image coordinates in NodeEnvironment, both ways.
 * DirectionFromLayout turns a coordinate from 0 to 1 into a direction, or into the zero vector
 * where the layout shows nothing. LayoutFromDirection goes back and takes a face size, with which
 * the cube layouts keep samples away from the borders of a face. Tests of the exact mapping
 * therefore pass a huge face size, and tests of the border a small one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/shading/NodeEnvironment.h"

namespace QEL {
namespace {

using E = NodeEnvironment;

// The image's centre looks along +z, its top row along +y and its bottom row along -y; a quarter
// from the left is -x. The tolerance allows for the rounding of sine and cosine.
TEST(EnvironmentLayout, KnownCoordinatesAndDirections) {
  const struct {
    double u, v;
    Vector d;
  } latLong[] = {{0, 0, {0, 1, 0, 0}}, {0.5, 0.5, {0, 0, 1, 0}}, {0.25, 0.5, {-1, 0, 0, 0}}, {0.5, 1, {0, -1, 0, 0}}};
  for (const auto& c : latLong) {
    const Vector d = E::DirectionFromLayout(E::kLatLong, PointFloat{c.u, c.v});
    EXPECT_NEAR(d.x, c.d.x, 1e-12) << c.u << " " << c.v;
    EXPECT_NEAR(d.y, c.d.y, 1e-12) << c.u << " " << c.v;
    EXPECT_NEAR(d.z, c.d.z, 1e-12) << c.u << " " << c.v;
    EXPECT_EQ(d.w, 0.0);
  }
  const PointFloat front = E::LayoutFromDirection(E::kLatLong, Vector{0, 0, 1, 0}, 0);
  EXPECT_DOUBLE_EQ(front.x, 0.5);
  EXPECT_DOUBLE_EQ(front.y, 0.5);
  EXPECT_DOUBLE_EQ(E::LayoutFromDirection(E::kLatLong, Vector{0, 1, 0, 0}, 0).y, 0.0);
}

TEST(EnvironmentLayout, MappingsAreInversesInsideTheImage) {
  constexpr std::int32_t n = 48;
  for (std::int32_t layout : {0, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(layout);
    std::int32_t checked = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) {
        // Samples sit at pixel centres. 48 divides by 3, 4 and 6, so no centre falls on the border
        // between two faces, where the way back could choose either.
        const PointFloat uv{(i + 0.5) / n, (j + 0.5) / n};
        if (layout <= 1) {
          // Layouts 0 and 1 fill only a disc. The rim and everything beyond are left out: the
          // first sample has x near -0.98 and y near 0.98, a sum of about 1.92.
          const double x = 2 * (uv.x - 0.5), y = 2 * (0.5 - uv.y);
          if (x * x + y * y > 0.8) continue;
        }
        const Vector d = E::DirectionFromLayout(layout, uv);
        // The zero vector marks an empty cell, which has no way back.
        if (d.x * d.x + d.y * d.y + d.z * d.z == 0.0) continue;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-12);
        const PointFloat back = E::LayoutFromDirection(layout, d, 1 << 24);
        ASSERT_NEAR(back.x, uv.x, 1e-12) << uv.x << " " << uv.y;
        ASSERT_NEAR(back.y, uv.y, 1e-12) << uv.x << " " << uv.y;
        ++checked;
      }
    }
    // Keeps the test from passing because everything was skipped. A cross fills 6 of its 12 cells,
    // 1152 of the 2304 samples, well above the 768 asked for.
    EXPECT_GT(checked, n * n / 3);
  }
}

// A component of 0.9999 lands at 0.99995 or 0.00005 of a face. With faces of 64 pixels it must be
// drawn in to between 2 / 64 = 0.03125 and 0.96875.
TEST(EnvironmentLayout, CubeSamplesKeepOffTheOuterRowsOfAFace) {
  const Vector edges[] = {{1, 0.9999, 0.9999, 0}, {-1, -0.9999, 0.9999, 0}, {0.9999, 1, -0.9999, 0},
                          {0.9999, -1, 0.9999, 0}, {-0.9999, 0.9999, 1, 0}, {0.9999, 0.9999, -1, 0}};
  for (std::int32_t layout = 3; layout <= 6; ++layout) {
    // Columns and rows of each layout. Scaling by them and dropping the whole part leaves the
    // position inside one face.
    const SizeInt grid = layout == 3 ? SizeInt{3, 4} : layout == 4 ? SizeInt{4, 3} : layout == 5 ? SizeInt{1, 6}
                                                                                                   : SizeInt{6, 1};
    for (const Vector& d : edges) {
      const PointFloat uv = E::LayoutFromDirection(layout, d, 64);
      const double s = uv.x * grid.cx - std::floor(uv.x * grid.cx), t = uv.y * grid.cy - std::floor(uv.y * grid.cy);
      EXPECT_GE(s, 0.03125 - 1e-12) << layout;
      EXPECT_LE(s, 0.96875 + 1e-12) << layout;
      EXPECT_GE(t, 0.03125 - 1e-12) << layout;
      EXPECT_LE(t, 0.96875 + 1e-12) << layout;
    }
  }
}

// Covers corners outside the disc, empty cells of the crosses, unknown layouts and a coordinate
// past the image. In layout 3, with 3 columns and 4 rows, (0.1, 0.1) falls in column 0 of row 0,
// which is empty.
TEST(EnvironmentLayout, WhatShowsNoDirectionAndDegenerateInput) {
  const struct {
    std::int32_t layout;
    PointFloat uv;
  } empty[] = {{0, {0.01, 0.01}}, {3, {0.1, 0.1}}, {3, {0.9, 0.9}}, {4, {0.1, 0.1}}, {7, {0.5, 0.5}}, {-1, {0.5, 0.5}},
               {5, {0.5, 1.5}}};
  for (const auto& c : empty) {
    const Vector d = E::DirectionFromLayout(c.layout, c.uv);
    EXPECT_EQ(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w, 0.0) << c.layout;
  }
  // An unknown layout answers -1 in both coordinates, which cannot be mistaken for a place in the
  // image.
  const PointFloat none = E::LayoutFromDirection(7, Vector{0, 0, 1, 0}, 64);
  EXPECT_EQ(none.x, -1.0);
  EXPECT_EQ(none.y, -1.0);
  // Divisions by zero of the text, tiny or missing faces and the zero vector all stay
  // inside the image.
  const struct {
    std::int32_t layout;
    Vector d;
    std::int32_t faceSize;
  } edge[] = {{0, {0, 0, -1, 0}, 0}, {1, {0, 0, 1, 0}, 0}, {1, {0, 0, -1, 0}, 0}, {3, {1, 0.2, 0.1, 0}, 0},
              {3, {1, 0.2, 0.1, 0}, 2}, {5, {0.3, -1, 0.2, 0}, 1}, {6, {0, 0, 0, 0}, 64}, {2, {0, 0, 0, 0}, 0}};
  for (const auto& c : edge) {
    const PointFloat uv = E::LayoutFromDirection(c.layout, c.d, c.faceSize);
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << c.layout << " " << c.faceSize;
    EXPECT_GE(uv.x, 0.0);
    EXPECT_LE(uv.x, 1.0);
    EXPECT_GE(uv.y, 0.0);
    EXPECT_LE(uv.y, 1.0);
  }
}

TEST(EnvironmentLayout, TheMinusZFaceIsMirroredOnlyInTheVerticalCross) {
  const Vector d{0.3, 0.2, -1, 0};
  const PointFloat vertical = E::LayoutFromDirection(3, d, 1 << 20);
  const PointFloat horizontal = E::LayoutFromDirection(4, d, 1 << 20);
  // Takes off the cell's column and row to get the place inside the face: column 1, row 3 in the
  // vertical cross and column 3, row 1 in the horizontal one. Both coordinates are reversed, so
  // the face is turned by half a circle.
  const double sv = vertical.x * 3 - 1, tv = vertical.y * 4 - 3;
  const double sh = horizontal.x * 4 - 3, th = horizontal.y * 3 - 1;
  EXPECT_NEAR(sv, 1 - sh, 1e-9);
  EXPECT_NEAR(tv, 1 - th, 1e-9);
}

// The base width is 128 shifted left by the index, so index 2 gives 512; indices 9 and -1 fall
// back to 128. The crosses divide and cut off, 512 * 4 / 3 = 682, and the strips use faces of half
// the base width, 64 for index 0.
TEST(EnvironmentLayout, Sizes) {
  const struct {
    std::int32_t layout, index;
    SizeInt size;
  } cases[] = {{3, 2, {512, 682}}, {6, 0, {384, 64}}, {5, 0, {64, 384}},    {4, 9, {170, 128}},
               {2, 4, {2048, 1024}}, {0, 6, {8192, 8192}}, {1, -1, {128, 128}}, {9, 3, {1024, 1024}}};
  for (const auto& c : cases) {
    const SizeInt size = E::GetLayoutSize(c.layout, c.index);
    EXPECT_EQ(size.cx, c.size.cx) << c.layout << " " << c.index;
    EXPECT_EQ(size.cy, c.size.cy) << c.layout << " " << c.index;
  }
}

}  // namespace
}  // namespace QEL
