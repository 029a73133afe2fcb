/*
 * Checks the polynomial solvers, the curve fits and the 3x3 linear solver against values worked
 * out by hand. Quadratic and Cubic turn the solvers' output array and returned count into a
 * vector, and ExpectRoots compares it element by element, so a change in the number or the order
 * of the roots fails. The fits and the linear solver are called directly, and each is also given
 * input that has no unique solution.
 */
#include "library/core/Solvers.h"

#include <gtest/gtest.h>

#include <vector>

namespace QEL {
namespace {

// Coefficients run from the highest power down. No case has 99 as a root, so a root that is
// counted but not written shows up.
std::vector<double> Quadratic(double a, double b, double c) {
  const double coefficients[3] = {a, b, c};
  double roots[2] = {99, 99};
  return std::vector<double>(roots, roots + SolveQuadratic(coefficients, roots));
}

std::vector<double> Cubic(double a, double b, double c, double d) {
  const double coefficients[4] = {a, b, c, d};
  double roots[3] = {99, 99, 99};
  return std::vector<double>(roots, roots + SolveCubic(coefficients, roots));
}

void ExpectRoots(const std::vector<double>& actual, const std::vector<double>& expected) {
  // ASSERT leaves only this helper, before the loop could index past a shorter vector; the calling
  // test goes on with its next case.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "root " << i;
}

}  // namespace

// The order of the roots is part of the contract: callers take the first root in [0, 1].
TEST(Solvers, QuadraticRootsInOrder) {
  struct Case {
    double a, b, c;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {1, 0, -4, {2, -2}}, {0, 2, -4, {2}}, {0, 0, 5, {}}, {1, 0, 4, {}}, {2, -3, 1, {1, 0.5}},
      // A double root is one root, not none.
      {1, -2, 1, {1}}, {4, 4, 1, {-0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    ExpectRoots(Quadratic(c.a, c.b, c.c), c.roots);
  }
}

TEST(Solvers, CubicRootsInOrder) {
  struct Case {
    double a, b, c, d;
    std::vector<double> roots;
  };
  // The order is not simply descending: x^3 - 3x + 2 = (x + 2)(x - 1)^2 gives the simple root -2
  // before the double root 1. A repeated root is listed once.
  const Case cases[] = {
      {2, 0, 0, 0, {0}},           {1, 0, -3, 2, {-2, 1}},      {1, 0, -3, -2, {2, -1}},
      {1, -6, 11, -6, {3, 2, 1}},  {0, 1, 0, -1, {1, -1}},      {2, -12, 22, -12, {3, 2, 1}},
      {1, 0, 0, -8, {2}},          {1, -3, 3, -1, {1}},
      // Quadratics reached through a = 0 keep their double root too.
      {0, 1, -2, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
    ExpectRoots(Cubic(c.a, c.b, c.c, c.d), c.roots);
  }
}

TEST(Solvers, FitsThroughTheirPoints) {
  double A, B, C, D;
  // The x values come first, then the y values: (0, 1), (1, 2) and (2, 5) lie on y = x^2 + 1.
  FitParabola(0, 1, 2, 1, 2, 5, A, B, C);
  EXPECT_NEAR(A, 1, 1e-15);
  EXPECT_NEAR(B, 0, 1e-15);
  EXPECT_NEAR(C, 1, 1e-15);
  // No parabola is defined by three equal x values; the outputs must then be set to 0, not left as
  // the call before filled them.
  FitParabola(3, 3, 3, 1, 2, 5, A, B, C);
  EXPECT_EQ(A, 0.0);
  EXPECT_EQ(B, 0.0);
  EXPECT_EQ(C, 0.0);

  // y = 2x^3 - x^2 + 0.5x - 3
  auto y = [](double x) { return 2 * x * x * x - x * x + 0.5 * x - 3; };
  FitCubic(-1, 0.5, 2, 3, y(-1), y(0.5), y(2), y(3), A, B, C, D);
  EXPECT_NEAR(A, 2, 1e-12);
  EXPECT_NEAR(B, -1, 1e-12);
  EXPECT_NEAR(C, 0.5, 1e-12);
  EXPECT_NEAR(D, -3, 1e-12);
  FitCubic(1, 1, 2, 3, 1, 2, 3, 4, A, B, C, D);
  EXPECT_EQ(A, 0.0);
  EXPECT_EQ(D, 0.0);
}

TEST(Solvers, Linear3x3SolvesAndInverts) {
  double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double* rows[3] = {identity[0], identity[1], identity[2]};
  double b[3] = {4, 5, 6};
  ASSERT_TRUE(SolveLinear3x3(rows, b));
  EXPECT_EQ(b[0], 4.0);
  EXPECT_EQ(b[2], 6.0);
  EXPECT_EQ(identity[1][1], 1.0);
  EXPECT_EQ(identity[0][1], 0.0);

  // Needs row exchanges: the first pivot is not on the diagonal.
  const double original[3][3] = {{0, 2, 1}, {1, 0, 0}, {3, 1, 5}};
  double m[3][3];
  // The solver replaces the matrix by its inverse, so it works on a copy and the product check
  // below still has the original.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = original[r][c];
  double* mRows[3] = {m[0], m[1], m[2]};
  const double x[3] = {1, -2, 0.5};
  double rhs[3];
  // This gives -3.5, 1 and 3.5; the solver must turn it back into x in place.
  for (int r = 0; r < 3; ++r) rhs[r] = original[r][0] * x[0] + original[r][1] * x[1] + original[r][2] * x[2];
  ASSERT_TRUE(SolveLinear3x3(mRows, rhs));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rhs[i], x[i], 1e-12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += original[r][k] * m[k][c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << c;
    }

  double zeroRow[3][3] = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
  double* zRows[3] = {zeroRow[0], zeroRow[1], zeroRow[2]};
  double zb[3] = {1, 1, 1};
  EXPECT_FALSE(SolveLinear3x3(zRows, zb));
}

}  // namespace QEL
