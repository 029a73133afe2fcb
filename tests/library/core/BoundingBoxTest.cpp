/*
 * Checks how a box grows by points, merges with other boxes and goes through a matrix. The valid
 * flag tells an empty box from a real one, and an empty box has to stay without effect in both
 * operations.
 */
#include "library/core/BoundingBox.h"

#include <gtest/gtest.h>

#include "library/core/Matrix.h"

namespace QEL {

TEST(BoundingBox, AddPointDividesByTheSizeOfW) {
  BoundingBox box;
  // Dividing by 2, the size of -2, gives 1, 2, 3; dividing by -2 would flip the signs.
  box.AddPoint(Vector{2, 4, 6, -2});
  ASSERT_TRUE(box.valid);
  EXPECT_EQ(box.minimum.x, 1.0);
  EXPECT_EQ(box.minimum.y, 2.0);
  EXPECT_EQ(box.minimum.z, 3.0);  // depth keeps its sign, like x and y
  // With a w of 0 the point is taken undivided.
  box.AddPoint(Vector{-1, 10, 0, 0});
  EXPECT_EQ(box.minimum.x, -1.0);
  EXPECT_EQ(box.maximum.y, 10.0);
  EXPECT_EQ(box.minimum.z, 0.0);
  EXPECT_EQ(box.maximum.z, 3.0);
}

// A perspective projection of a point behind the eye must not land beyond the far plane.
TEST(BoundingBox, PointsBehindTheEyeGetADepthInFrontOfTheNearPlane) {
  Matrix projection;
  projection.SetPerspective(1.0, 100.0, 90.0, 90.0);
  BoundingBox box;
  box.minimum = Vector{-1, -1, -2, 1};
  box.maximum = Vector{1, 1, -1, 1};
  box.valid = true;
  box.Transform(projection);
  ASSERT_TRUE(box.valid);
  EXPECT_LT(box.maximum.z, 0.0);
}

TEST(BoundingBox, MergeAndTransform) {
  BoundingBox empty, a, b;
  a.AddPoint(Vector{0, 0, 0, 1});
  a.AddPoint(Vector{1, 2, 3, 1});
  b.AddPoint(Vector{-1, 5, 1, 1});
  BoundingBox merged = empty;
  merged.Merge(a);
  EXPECT_TRUE(merged.valid);
  EXPECT_EQ(merged.maximum.z, 3.0);
  merged.Merge(b);
  merged.Merge(empty);
  EXPECT_EQ(merged.minimum.x, -1.0);
  EXPECT_EQ(merged.maximum.y, 5.0);

  // The turn maps x, y to -y, x and the shift adds 10 to x. With y from 0 to 2, x runs from 8 to
  // 10.
  Matrix turn;
  turn.SetRotationZ(90.0);
  turn.m[0][3] = 10.0;
  BoundingBox moved = a;
  moved.Transform(turn);
  EXPECT_NEAR(moved.minimum.x, 8.0, 1e-12);
  EXPECT_NEAR(moved.maximum.x, 10.0, 1e-12);
  EXPECT_NEAR(moved.maximum.y, 1.0, 1e-12);

  BoundingBox nothing;
  nothing.Transform(turn);
  EXPECT_FALSE(nothing.valid);
}

}  // namespace QEL
