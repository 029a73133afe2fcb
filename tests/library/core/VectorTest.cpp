/*
 * Checks the vector arithmetic, the binary form of the vector, color and rectangle records, and
 * the growing list of vector pairs. The arithmetic cases compare results with hand-computed
 * numbers or with geometric rules such as perpendicularity. The record cases write to a
 * MemoryStream, rewind it and read back in the same order, since only position tells one record
 * from the next.
 */
#include "library/core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/core/Color.h"
#include "library/core/MemoryStream.h"
#include "library/core/Rect.h"
#include "library/core/VectorPair.h"

namespace QEL {

// The length comes from x, y and z alone: {3, 0, 4} has length 5, giving 0.6 and 0.8 while w stays
// 1. With length zero there is nothing to divide by, and the whole result, w included, becomes 0.
TEST(Vector, NormalizedKeepsWExceptForZeroLength) {
  const Vector n = Vector::Normalized(Vector{3, 0, 4, 1});
  EXPECT_EQ(n.x, 0.6);
  EXPECT_EQ(n.z, 0.8);
  EXPECT_EQ(n.w, 1.0);
  const Vector zero = Vector::Normalized(Vector{0, 0, 0, 1});
  EXPECT_EQ(zero.x, 0.0);
  EXPECT_EQ(zero.w, 0.0);
}

TEST(Vector, SnapToStep) {
  struct Case {
    double value, step, expected;
  };
  // Halves round away from zero, so -1.5 goes to -2. Otherwise the nearest multiple wins: 7.0 /
  // 2.5 is 2.8 steps, which rounds to 3 and gives 7.5.
  const Case cases[] = {{0.5, 1, 1},   {-0.5, 1, -1},      {-1.5, 1, -2},     {-1.4, 1, -1}, {3.3, 5e-8, 3.3},
                        {1.4, 1, 1},   {7.0, 2.5, 7.5},    {-7.0, 2.5, -7.5}, {0.0, 1, 0},   {12.49, 0.5, 12.5}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SnapToStep(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST(Vector, IsNotInfinite) {
  EXPECT_FALSE(IsNotInfinite(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNotInfinite(-std::numeric_limits<double>::infinity()));
  // NaN passes, so a true result does not prove that the value is a usable number.
  EXPECT_TRUE(IsNotInfinite(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(IsNotInfinite(1e308));
}

TEST(Vector, AngleFromAxisCosinesCoversTheFullTurn) {
  const double pi = 3.141592653589793;
  // Directions at angle t from the first axis: a = cos t, b = sin t.
  for (double degrees : {50.0, 89.0, 100.0, 135.0, 170.0, 200.0, 260.0, 300.0, 359.0, 400.0}) {
    const double t = degrees * pi / 180.0;
    const double result = AngleFromAxisCosines(std::cos(t), std::sin(t));
    // The result lies in a turn that starts at 45 degrees, not at 0: 400 degrees stays 400,
    // because 40 would fall below the range.
    EXPECT_GE(result, pi / 4 - 1e-12);
    EXPECT_LT(result, 9 * pi / 4);
    // The angles may differ by whole turns. Adding 8 pi keeps the dividend positive, as fmod takes
    // the sign of its dividend.
    EXPECT_NEAR(std::fmod(result - t + 8 * pi, 2 * pi), 0.0, 1e-9) << degrees;
  }
}

TEST(Vector, PerpendicularAxesCompleteAFrame) {
  const double r = 1.0 / std::sqrt(3.0);
  for (const Vector& n : {Vector{1, 0, 0, 0}, Vector{0, 1, 0, 0}, Vector{0, 0, 1, 0}, Vector{r, r, r, 0},
                          Vector{0.6, -0.8, 0, 0}}) {
    Vector u, v;
    BuildPerpendicularAxes(n, u, v);
    EXPECT_NEAR(u.x * n.x + u.y * n.y + u.z * n.z, 0.0, 1e-15);
    EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0, 1e-15);
    EXPECT_NEAR(v.x * n.x + v.y * n.y + v.z * n.z, 0.0, 1e-15);
    EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0, 1e-15);
    EXPECT_NEAR(v.x, u.y * n.z - u.z * n.y, 1e-15);  // v = u x n
    EXPECT_EQ(u.w, 0.0);
    EXPECT_EQ(v.w, 0.0);
  }
}

TEST(Records, VectorColorAndRectsRoundTrip) {
  MemoryStream stream;
  const Vector v{1.5, -2, 3e300, 1};
  const Color c{0.25, 0.5, 0.75, 1};
  const PointInt pi{-3, 7};
  const SizeInt si{640, 480};
  const RectInt ri{1, 2, 3, 4};
  const PointFloat pf{0.5, -0.5};
  const SizeFloat sf{2, 3};
  const RectFloat rf{-1, -2, 5, 6};
  ASSERT_TRUE(v.Write(stream) && c.Write(stream) && pi.Write(stream) && si.Write(stream) && ri.Write(stream) &&
              pf.Write(stream) && sf.Write(stream) && rf.Write(stream));
  // Doubles take 8 bytes and integers 4, with no padding or header: four doubles make 32, two
  // integers make 8.
  EXPECT_EQ(stream.GetSize(), 32 + 32 + 8 + 8 + 16 + 16 + 16 + 32);
  stream.SetPosition(0);
  Vector v2;
  Color c2;
  PointInt pi2;
  SizeInt si2;
  RectInt ri2;
  PointFloat pf2;
  SizeFloat sf2;
  RectFloat rf2;
  ASSERT_TRUE(v2.Read(stream) && c2.Read(stream) && pi2.Read(stream) && si2.Read(stream) && ri2.Read(stream) &&
              pf2.Read(stream) && sf2.Read(stream) && rf2.Read(stream));
  EXPECT_EQ(v2.z, v.z);
  EXPECT_EQ(c2.blue, c.blue);
  EXPECT_EQ(pi2.x, -3);
  EXPECT_EQ(si2.cy, 480);
  EXPECT_EQ(ri2.bottom, 4);
  EXPECT_EQ(pf2.y, -0.5);
  EXPECT_EQ(sf2.cx, 2.0);
  EXPECT_EQ(rf2.right, 5.0);
  EXPECT_EQ(stream.GetRemaining(), 0);
}

TEST(Records, ShortVectorReadKeepsTheMissingComponent) {
  MemoryStream stream;
  for (double value : {1.0, 2.0, 3.0}) stream.WriteFloat64(value);
  // Three doubles and this integer make 28 bytes, so the read of w finds 4 of the 8 it needs. The
  // components before it have been overwritten by then.
  stream.WriteInt32(0);
  stream.SetPosition(0);
  Vector v{0, 0, 0, 9};
  EXPECT_FALSE(v.Read(stream));
  EXPECT_EQ(v.z, 3.0);
  EXPECT_EQ(v.w, 9.0);
}

TEST(VectorPair, AddVectorPairAppendsCopies) {
  Array<VectorPair> pairs;
  Vector a{1, 2, 3, 1}, b{4, 5, 6, 0};
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(AddVectorPair(pairs, a, b));
  // Changing the source after the appends shows that the list holds values: element 19 still has 1
  // in x.
  a.x = 100;
  EXPECT_EQ(pairs.GetCount(), 20);
  EXPECT_EQ(pairs[19].first.x, 1.0);
  EXPECT_EQ(pairs[0].second.z, 6.0);
}

}  // namespace QEL
