/*
 * Finds real roots in closed form and fits curves by solving small linear systems. SolveCubic
 * hands an equation without a cubic term to SolveQuadratic; the two fits remove the constant term
 * by subtracting neighbouring points and recover it from the first point. Degenerate input is
 * detected by comparing a discriminant, determinant or pivot with zero or a small absolute bound.
 */
#include "library/core/Solvers.h"

#include <cmath>
#include <utility>

namespace QEL {

std::int32_t SolveQuadratic(const double coefficients[3], double roots[2]) {
  const double a = coefficients[0], b = coefficients[1], c = coefficients[2];
  if (a == 0.0) {
    // A constant yields no root, even when c is 0 as well and any x would do.
    if (b == 0.0) return 0;
    roots[0] = -(c / b);
    return 1;
  }
  const double discriminant = b * b - (a * 4.0) * c;
  if (discriminant < 0.0) return 0;
  if (discriminant == 0.0) {
    // A touching parabola still has its root; dropping it loses the key the curve meets.
    roots[0] = -b / (a + a);
    return 1;
  }
  const double r = std::sqrt(discriminant);
  // The root with +r comes first: the larger one for positive a, the smaller one for negative a.
  // For x^2 - 3x + 2 the order is 2, 1.
  roots[0] = (r - b) / (a + a);
  roots[1] = (-b - r) / (a + a);
  return 2;
}

std::int32_t SolveCubic(const double coefficients[4], double roots[3]) {
  double a = coefficients[0], p1 = coefficients[1], p2 = coefficients[2], p3 = coefficients[3];
  if (a == 0.0) return SolveQuadratic(coefficients + 1, roots);
  if (a != 1.0) {
    p1 /= a;
    p2 /= a;
    p3 /= a;
  }
  // Substituting x = t - p1/3 removes the square term and leaves t^3 + 3*f*t + 2*e = 0. The sign
  // of g then tells the cases apart: near zero for repeated roots, negative for three real ones,
  // positive for one.
  const double e = ((p1 * 0.07407407407407407) * (p1 * p1) - (p1 * 0.3333333333333333) * p2 + p3) * 0.5;
  const double f = (p2 - (p1 * p1) * 0.3333333333333333) * 0.3333333333333333;
  const double g = e * e + f * f * f;
  const double s = p1 / 3.0;
  if (std::fabs(g) < 1e-28) {
    if (std::fabs(e) < 1e-28) {
      roots[0] = -s;
      return 1;
    }
    // pow answers NaN for a negative base with a fractional exponent, so the sign is put back
    // afterwards. For x^3 - 3x + 2, e = 1 and f = -1 give u = -1: the simple root -2 first, then
    // the double root 1.
    const double magnitude = std::pow(std::fabs(e), 0.3333333333333333);
    const double u = e > 0.0 ? -magnitude : magnitude;
    roots[0] = 2.0 * u - s;
    roots[1] = -u - s;
    return 2;
  }
  if (g < 0.0) {
    const double h = std::sqrt(-(f * f * f));
    // phi lies between 0 and pi/3, which makes the three roots come out in descending order; x^3 -
    // x gives 1, 0, -1.
    const double phi = std::acos(-(e / h)) * 0.3333333333333333;
    const double m = 2.0 * std::sqrt(-f);
    roots[0] = std::cos(phi) * m - s;
    roots[1] = -(std::cos(phi + 1.0471975511965976) * m) - s;
    roots[2] = -(std::cos(phi - 1.0471975511965976) * m) - s;
    return 3;
  }
  // Adding two non-negative terms avoids cancellation and keeps l above zero for the divisions
  // below.
  const double l = std::pow(std::sqrt(g) + std::fabs(e), 0.3333333333333333);
  roots[0] = (e > 0.0 ? f / l - l : l - f / l) - s;
  return 1;
}

void FitParabola(double x1, double x2, double x3, double y1, double y2, double y3, double& A, double& B, double& C) {
  const double h = x3 * x3 - x2 * x2;
  const double l = x2 * x2 - x1 * x1;
  // Equals (x2 - x1) * (x3 - x2) * (x3 - x1), so it vanishes when two x coincide. The points
  // (0,0), (1,1), (2,4) give m = 2, A = 1, B = 0, C = 0.
  const double m = (x2 - x1) * h - (x3 - x2) * l;
  if (std::fabs(m) < 1e-14) {
    A = B = C = 0.0;
    return;
  }
  const double dy1 = y2 - y1;
  const double dy2 = y3 - y2;
  A = (dy2 * (x2 - x1) - dy1 * (x3 - x2)) / m;
  B = (dy1 * h - dy2 * l) / m;
  C = y1 - ((x1 * A) * x1 + B * x1);
}

namespace {

double Sarrus(const double m[3][3]) {
  return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
         m[0][2] * m[1][1] * m[2][0] - m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2];
}

}  // namespace

void FitCubic(double x1, double x2, double x3, double x4, double y1, double y2, double y3, double y4, double& A,
              double& B, double& C, double& D) {
  const double xs[4] = {x1, x2, x3, x4};
  const double ys[4] = {y1, y2, y3, y4};
  double system[3][3];
  double rhs[3];
  for (int row = 0; row < 3; ++row) {
    const double a = xs[row], b = xs[row + 1];
    system[row][0] = b * b * b - a * a * a;
    system[row][1] = b * b - a * a;
    system[row][2] = b - a;
    rhs[row] = ys[row + 1] - ys[row];
  }
  const double determinant = Sarrus(system);
  if (std::fabs(determinant) < 1e-14) {
    A = B = C = D = 0.0;
    return;
  }
  double coefficients[3];
  // Cramer's rule: each coefficient is the determinant with its own column replaced by the right
  // side, divided by the common one.
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 3; ++k) replaced[row][k] = k == column ? rhs[row] : system[row][k];
    coefficients[column] = Sarrus(replaced) / determinant;
  }
  A = coefficients[0];
  B = coefficients[1];
  C = coefficients[2];
  D = y1 - (A * x1 * x1 * x1 + B * x1 * x1 + C * x1);
}

bool SolveLinear3x3(double* rows[3], double b[3]) {
  int used[3] = {0, 0, 0};
  int pivotRows[3], pivotColumns[3];
  for (int step = 0; step < 3; ++step) {
    double best = 0.0;
    int r = 0, c = 0;
    for (int j = 0; j < 3; ++j) {
      if (used[j] == 1) continue;
      for (int k = 0; k < 3; ++k) {
        if (used[k] > 1) return false;
        if (used[k] != 0) continue;
        // The >= against a start of 0 picks a cell even when all that remain are zero; the pivot
        // test below then reports the singular matrix.
        if (std::fabs(rows[j][k]) >= best) {
          best = std::fabs(rows[j][k]);
          r = j;
          c = k;
        }
      }
    }
    ++used[c];
    if (r != c) {
      for (int k = 0; k < 3; ++k) std::swap(rows[r][k], rows[c][k]);
      std::swap(b[r], b[c]);
    }
    pivotRows[step] = r;
    pivotColumns[step] = c;
    if (rows[c][c] == 0.0) return false;
    const double q = 1.0 / rows[c][c];
    // Writing 1 here, and 0 in the other rows below, before the row operations lets the inverse
    // build up in the cells that elimination frees.
    rows[c][c] = 1.0;
    for (int k = 0; k < 3; ++k) rows[c][k] *= q;
    b[c] *= q;
    for (int i = 0; i < 3; ++i) {
      if (i == c) continue;
      const double t = rows[i][c];
      rows[i][c] = 0.0;
      for (int k = 0; k < 3; ++k) rows[i][k] -= rows[c][k] * t;
      b[i] -= b[c] * t;
    }
  }
  // Row exchanges of the input become column exchanges of the inverse, undone in reverse order.
  for (int step = 2; step >= 0; --step) {
    if (pivotRows[step] == pivotColumns[step]) continue;
    for (int k = 0; k < 3; ++k) std::swap(rows[k][pivotRows[step]], rows[k][pivotColumns[step]]);
  }
  return true;
}

}  // namespace QEL
