#pragma once
// Closed-form real roots of quadratics and cubics, the parabola and cubic through given
// points, and a 3x3 linear solver. Callers of SolveCubic take the first root in [0, 1], so
// the order of the roots is part of the contract.
#include <cstdint>

namespace QEL {

// a*x^2 + b*x + c; a double root is returned once.
std::int32_t SolveQuadratic(const double coefficients[3], double roots[2]);
// a*x^3 + b*x^2 + c*x + d; the roots are not sorted.
std::int32_t SolveCubic(const double coefficients[4], double roots[3]);
// y = A*x^2 + B*x + C through the three points; all zero when the points are degenerate.
void FitParabola(double x1, double x2, double x3, double y1, double y2, double y3, double& A, double& B, double& C);
// y = A*x^3 + B*x^2 + C*x + D through the four points; all zero when degenerate.
void FitCubic(double x1, double x2, double x3, double x4, double y1, double y2, double y3, double y4, double& A,
              double& B, double& C, double& D);
// Gauss-Jordan with full pivoting: on success b holds the solution and rows the inverse;
// false for a singular matrix, with rows and b partly transformed.
bool SolveLinear3x3(double* rows[3], double b[3]);

}  // namespace QEL
