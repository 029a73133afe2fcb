/*
 * Tests the construction, decomposition, inversion and storage of matrices, mostly through round
 * trips and algebraic identities rather than stored results. Vectors are columns: Product(a, b)
 * applies b first, translation sits in m[0..2][3], and the w of a vector is 1 for points and 0 for
 * directions. The small helpers turn the library's out-parameter calls into expressions, and the
 * Near overloads compare the results. A tolerance of 0.0 asks for equal values, which is used
 * where an operation must leave a matrix alone or fall back to the identity.
 */
#include "library/core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/core/MemoryStream.h"
#include "library/core/Quaternion.h"

namespace QEL {
namespace {

// Multiplies w through as well: points pick up the translation, directions ignore it, and
// projections return a w that the caller has to divide by.
Vector Transform(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix out;
  MultiplyMatrix(out, a, b);
  return out;
}

// The angles are in degrees and stay tied to their axes: x turns about X in whichever order the
// three rotations are combined.
Matrix Euler(double x, double y, double z, int order) {
  Matrix m;
  m.SetEulerRotation(Vector{x, y, z, 0.0}, order);
  return m;
}

::testing::AssertionResult Near(const Matrix& a, const Matrix& b, double tolerance) {
  // The test is written as a negated <= so that a NaN entry counts as a difference; a plain >
  // would let it pass.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance))
        return ::testing::AssertionFailure() << "m[" << r << "][" << c << "]: " << a.m[r][c] << " vs " << b.m[r][c];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const Vector& a, const Vector& b, double tolerance) {
  // Leaves w out, so tests that care about it compare it separately.
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

Matrix Rotation(char axis, double degrees) {
  Matrix m;
  if (axis == 'x') m.SetRotationX(degrees);
  if (axis == 'y') m.SetRotationY(degrees);
  if (axis == 'z') m.SetRotationZ(degrees);
  return m;
}

}  // namespace

// Each order is the product of its single-axis rotations, the rightmost acting first.
TEST(Matrix, EulerOrdersComposeTheAxisRotations) {
  // Indexed by the order number. Entry 0, "xyz", stands for X * Y * Z, so the Z rotation reaches a
  // vector first.
  const char* compositions[6] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
  const double x = 25.0, y = -40.0, z = 110.0;
  for (int order = 0; order < 6; ++order) {
    Matrix expected = Matrix::Identity();
    for (int i = 0; i < 3; ++i) {
      const char axis = compositions[order][i];
      expected = Product(expected, Rotation(axis, axis == 'x' ? x : (axis == 'y' ? y : z)));
    }
    EXPECT_TRUE(Near(Euler(x, y, z, order), expected, 1e-15)) << "order " << order;
  }
}

TEST(Matrix, ZeroAnglesOrAnUnknownOrderGiveTheIdentity) {
  for (int order : {0, 3, 5, 6, 7, -1}) EXPECT_TRUE(Near(Euler(0, 0, 0, order), Matrix::Identity(), 0.0)) << order;
  // Order 7 lies outside the six known ones, so the 10 degrees have no effect.
  EXPECT_TRUE(Near(Euler(0, 0, 10, 7), Matrix::Identity(), 0.0));
}

TEST(Matrix, EulerAnglesRoundTripForEveryOrder) {
  // The middle rotation of each order is the one taken by asin, so it stays within +-90.
  const double triples[][3] = {{10, 20, 30}, {-170, 45, 120}, {179, -89, -179}, {-45, 0.5, 0}, {90, 60, -90},
                               {0, 0, 1e-3}};
  // The axis in the middle of each order, with 0 for X, 1 for Y and 2 for Z. Order 1 is "xzy", so
  // its entry is 2.
  const int middle[6] = {1, 2, 0, 2, 0, 1};
  for (int order = 0; order < 6; ++order) {
    for (const auto& t : triples) {
      double angles[3] = {t[0], t[1], t[2]};
      // Moves the second number of the triple, the one kept within 90 degrees, to the middle axis.
      // For order 1, {10, 20, 30} becomes {10, 30, 20}, so Z gets the 20. Without the swap a value
      // such as -170 could land on the middle axis and come back as a different triple of the same
      // rotation.
      std::swap(angles[1], angles[middle[order]]);
      const Vector input{angles[0], angles[1], angles[2], 0.0};
      const Vector result = Euler(input.x, input.y, input.z, order).GetEulerAngles(order);
      EXPECT_TRUE(Near(result, input, 1e-9)) << "order " << order;
      // Near does not look at w, so it is checked here.
      EXPECT_EQ(result.w, 0.0);
    }
  }
}

TEST(Matrix, GimbalLockAnglesStillGiveTheSameRotation) {
  const int middle[6] = {1, 2, 0, 2, 0, 1};
  for (int order = 0; order < 6; ++order) {
    for (double locked : {90.0, -90.0}) {
      double angles[3] = {30.0, 50.0, -20.0};
      // With the middle angle at 90 or -90 degrees, the outer two rotations turn about the same
      // line and just their sum or difference is defined. The angles that come back may therefore
      // differ from the input, so the test compares the rebuilt matrices instead.
      angles[middle[order]] = locked;
      const Matrix m = Euler(angles[0], angles[1], angles[2], order);
      const Vector back = m.GetEulerAngles(order);
      EXPECT_TRUE(Near(Euler(back.x, back.y, back.z, order), m, 1e-6)) << "order " << order << " at " << locked;
    }
  }
}

TEST(Matrix, EulerAnglesOfAScaledMatrixAreTakenAfterClamping) {
  // The rotation holds 0.866 and 0.5. Doubled they become 1.73 and 1.0, and clamping to 1 makes
  // them equal, which is where the 45 degrees come from.
  Matrix m = Rotation('z', 30.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] *= 2.0;
  // Clamped rows (1, -1, 0) and (1, 1, 0) read as 45 degrees, not the 30 of the rotation.
  EXPECT_TRUE(Near(m.GetEulerAngles(kEulerXYZ), Vector{0, 0, 45, 0}, 1e-12));
}

// Scale and translation are removed first, and the angles are those of the inverse rotation.
TEST(Matrix, OrthonormalEulerAnglesAreThoseOfTheInverseRotation) {
  const Matrix rotation = Euler(20, -35, 60, kEulerZYX);
  Matrix scaled = rotation;
  // Scales a column, which is the image of the X axis. The columns stay perpendicular, so bringing
  // them back to unit length recovers the rotation exactly; scaling a row would skew them.
  for (int r = 0; r < 3; ++r) scaled.m[r][0] *= 3.0;
  scaled.m[0][3] = 8.0;
  Matrix transposed;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) transposed.m[r][c] = rotation.m[c][r];
  EXPECT_TRUE(Near(scaled.GetEulerAnglesOrthonormal(kEulerZYX), transposed.GetEulerAngles(kEulerZYX), 1e-9));
}

TEST(Matrix, InverseOfAffineMatricesUndoesThem) {
  Matrix shear = Matrix::Identity();
  shear.m[0][1] = 0.5;
  shear.m[2][0] = -0.25;
  Matrix scaled = Euler(10, 20, 30, kEulerZYX);
  // Scales a row, so the stretch acts after the rotation and the columns are no longer
  // perpendicular. A transpose could not serve as the inverse here.
  for (int c = 0; c < 3; ++c) scaled.m[0][c] *= 3.0;
  Matrix moved = Euler(-60, 15, 80, kEulerXYZ);
  moved.m[0][3] = 5;
  moved.m[1][3] = -7;
  moved.m[2][3] = 0.5;
  Matrix everything = Product(moved, Product(shear, scaled));
  for (const Matrix& m : {shear, scaled, moved, everything}) {
    Matrix inverse = m;
    ASSERT_TRUE(inverse.InvertAffine());
    // Both products are checked, so the inverse has to hold from the left and from the right.
    EXPECT_TRUE(Near(Product(m, inverse), Matrix::Identity(), 1e-12));
    EXPECT_TRUE(Near(Product(inverse, m), Matrix::Identity(), 1e-12));
  }
}

TEST(Matrix, SingularInverseFailsAndChangesNothing) {
  Matrix m = Matrix::Identity();
  // This makes the determinant 1e-10, small but not zero, so the expected failure depends on a
  // cut-off rather than on an exact zero. The translation of 4 is there to reveal a partly changed
  // matrix.
  m.m[2][2] = 1e-10;
  m.m[0][3] = 4.0;
  Matrix copy = m;
  EXPECT_FALSE(copy.InvertAffine());
  EXPECT_TRUE(Near(copy, m, 0.0));
}

TEST(Matrix, PseudoInverseMapsCollapsedAxesToZeroAndInvertsTheRest) {
  Matrix flat = Matrix::Identity();
  flat.m[0][0] = 2.0;
  flat.m[1][1] = 3.0;
  flat.m[2][2] = 0.0;
  Matrix line = Matrix::Identity();
  line.m[0][0] = line.m[2][2] = 0.0;
  line.m[1][1] = 5.0;
  Matrix moved = Matrix::Identity();
  moved.m[0][3] = 4.0;
  moved.m[1][3] = -2.0;
  moved.m[2][3] = 7.0;
  const Matrix turned = Euler(30, -40, 75, kEulerXYZ);
  // The cases collapse one, two or three axes. Rotations on the outside, and for the line on both
  // sides, make sure that the collapsed directions are not simply the coordinate axes.
  struct Case {
    const char* name;
    Matrix m;
  } cases[] = {
      {"flat", flat},
      {"flat, turned and moved", Product(moved, Product(turned, flat))},
      {"line, turned inside", Product(moved, Product(turned, Product(line, turned)))},
      {"nearly flat", Product(turned, [] {
         Matrix m = Matrix::Identity();
         m.m[1][1] = 1e-12;
         return m;
       }())},
      {"point", Product(moved, [] {
         Matrix m = Matrix::Identity();
         m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.0;
         return m;
       }())},
  };
  for (const Case& c : cases) {
    Matrix inverse = c.m;
    inverse.PseudoInvertAffine();
    // A collapsed matrix has no true inverse, so neither product needs to be the identity. Instead
    // the two identities of a pseudo-inverse are checked: M * P * M gives M again, and P * M * P
    // gives P.
    EXPECT_TRUE(Near(Product(c.m, Product(inverse, c.m)), c.m, 1e-9)) << c.name;
    EXPECT_TRUE(Near(Product(inverse, Product(c.m, inverse)), inverse, 1e-9)) << c.name;
    // What the matrix maps to one point comes back as the shortest local point.
    const Vector image = Transform(c.m, Vector{1, 1, 1, 1});
    const Vector back = Transform(inverse, image);
    EXPECT_TRUE(Near(Transform(c.m, back), image, 1e-9)) << c.name;
  }
  // The point (1, 1, 1) is flattened to (2, 3, 0), then turned and moved. Going back recovers x =
  // 1 and y = 1, while z, which was multiplied by zero, returns as 0, the shortest choice.
  const Vector local = Transform(
      [&] {
        Matrix inverse = Product(moved, Product(turned, flat));
        inverse.PseudoInvertAffine();
        return inverse;
      }(),
      Transform(Product(moved, Product(turned, flat)), Vector{1, 1, 1, 1}));
  EXPECT_TRUE(Near(local, Vector{1, 1, 0, 1}, 1e-12));
}

TEST(Matrix, PseudoInverseOfAnInvertibleMatrixIsItsInverse) {
  const Matrix m = Product(Euler(10, 20, 30, kEulerXYZ), [] {
    Matrix s = Matrix::Identity();
    s.m[0][0] = 2.0;
    s.m[1][1] = 0.5;
    s.m[0][3] = 3.0;
    return s;
  }());
  Matrix expected = m;
  ASSERT_TRUE(expected.InvertAffine());
  Matrix pseudo = m;
  pseudo.PseudoInvertAffine();
  // Zero tolerance: for an invertible matrix the result must equal that of InvertAffine, not
  // merely come close.
  EXPECT_TRUE(Near(pseudo, expected, 0.0));
  Matrix broken = m;
  // A NaN entry leaves nothing to invert, and the result falls back to the identity.
  broken.m[1][2] = std::nan("");
  broken.PseudoInvertAffine();
  EXPECT_TRUE(Near(broken, Matrix::Identity(), 0.0));
}

TEST(Matrix, QuaternionAndMatrixAgree) {
  // Rotations near half turns reach every branch of the conversion.
  const double triples[][3] = {{10, 20, 30}, {180, 0, 0}, {0, 180, 0}, {0, 0, 180}, {179, 2, -3},
                               {-3, 178, 1}, {90, 90, 90}, {120, -170, 60}};
  for (const auto& t : triples) {
    const Matrix m = Euler(t[0], t[1], t[2], kEulerXYZ);
    Quaternion q;
    QuaternionFromMatrix(q, m);
    // ToMatrix does not normalise, so the conversion itself has to deliver unit length for the
    // round trip to work.
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-12);
    Matrix back;
    q.ToMatrix(back);
    EXPECT_TRUE(Near(back, m, 1e-12)) << t[0] << " " << t[1] << " " << t[2];
  }
  // Without normalising, twice a unit quaternion changes the matrix.
  Quaternion doubled{2.0, 0.0, 0.0, 0.0};
  Matrix m;
  doubled.ToMatrix(m);
  EXPECT_TRUE(Near(m, Matrix::Identity(), 0.0));
  doubled = Quaternion{0.0, 2.0, 0.0, 0.0};
  doubled.ToMatrix(m);
  // The entry is 1 - 2 * (x * x + z * z). With x = 2 that gives 1 - 2 * 4 = -7, where the unit
  // quaternion would give -1.
  EXPECT_EQ(m.m[1][1], -7.0);
}

TEST(Matrix, NormalizedRotationGivesAPureRotation) {
  const Matrix rotation = Euler(30, -20, 75, kEulerXYZ);
  Matrix out;
  Matrix::NormalizedRotation(rotation, out);
  EXPECT_TRUE(Near(out, rotation, 1e-12));
  Matrix scaled = rotation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) scaled.m[r][c] *= 2.5;
  scaled.m[1][3] = 4.0;
  Matrix::NormalizedRotation(scaled, out);
  Matrix transposed;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) transposed.m[r][c] = out.m[c][r];
  // The transpose times the matrix is the identity only if the columns have unit length and are
  // perpendicular. It also fails if the translation of 4 is still there, since that would add to
  // the last diagonal entry.
  EXPECT_TRUE(Near(Product(transposed, out), Matrix::Identity(), 1e-12));
}

TEST(Matrix, AxisRotationsMatchTheSingleAxisBuilders) {
  for (double degrees : {0.0, 33.0, -120.0, 180.0}) {
    Matrix m;
    m.SetRotationAxis(Vector{1, 0, 0, 0}, degrees);
    EXPECT_TRUE(Near(m, Rotation('x', degrees), 1e-15));
    m.SetRotationAxis(Vector{0, 1, 0, 0}, degrees);
    EXPECT_TRUE(Near(m, Rotation('y', degrees), 1e-15));
    m.SetRotationAxis(Vector{0, 0, 1, 0}, degrees);
    EXPECT_TRUE(Near(m, Rotation('z', degrees), 1e-15));
  }
  // Pins down the sense of rotation: 90 degrees about Z takes X to Y. The comparisons above would
  // still pass if both builders turned the wrong way.
  const Vector p = Transform(Rotation('z', 90.0), Vector{1, 0, 0, 1});
  EXPECT_TRUE(Near(p, Vector{0, 1, 0, 1}, 1e-15));
}

TEST(Matrix, RotationBetweenTurnsATowardsB) {
  struct Case {
    Vector a, b;
  };
  // Keeps the 45 degree direction at unit length, like the other directions in the table.
  const double s = std::sqrt(0.5);
  // Besides ordinary turns the table holds opposite and equal directions. Their cross product is
  // zero and gives no axis, so these need a choice of their own; the skewed opposite pairs cover
  // directions that lie on no coordinate axis.
  const Case cases[] = {
      {{1, 0, 0, 0}, {0, 1, 0, 0}},       {{0, 0, 1, 0}, {s, 0, s, 0}},     {{1, 0, 0, 0}, {-1, 0, 0, 0}},
      {{0, 1, 0, 0}, {0, -1, 0, 0}},      {{0, 0, 1, 0}, {0, 0, -1, 0}},    {{0, 0.6, 0.8, 0}, {0, -0.6, -0.8, 0}},
      {{0.8, 0.6, 0, 0}, {-0.8, -0.6, 0, 0}}, {{0.48, 0.8, 0.36, 0}, {-0.48, -0.8, -0.36, 0}},
      {{0.3, 0.4, std::sqrt(0.75), 0}, {0.3, 0.4, std::sqrt(0.75), 0}},
  };
  for (const Case& c : cases) {
    Matrix m;
    m.SetRotationBetween(c.a, c.b);
    EXPECT_TRUE(Near(Transform(m, c.a), c.b, 1e-12)) << c.a.x << " " << c.a.y << " " << c.a.z;
    Matrix inverse = m;
    ASSERT_TRUE(inverse.InvertAffine());
    EXPECT_NEAR(inverse.m[0][0], m.m[0][0], 1e-12);  // a rotation: its inverse is its transpose
    EXPECT_NEAR(inverse.m[0][1], m.m[1][0], 1e-12);
  }
  // Opposite directions across an axis turn about that axis.
  Matrix m;
  // Half a turn about any perpendicular axis would do, so these lines fix which one is taken: Y
  // for the X direction and X for the Y direction.
  m.SetRotationBetween(Vector{1, 0, 0, 0}, Vector{-1, 0, 0, 0});
  EXPECT_TRUE(Near(m, Rotation('y', 180.0), 0.0));
  m.SetRotationBetween(Vector{0, 1, 0, 0}, Vector{0, -1, 0, 0});
  EXPECT_TRUE(Near(m, Rotation('x', 180.0), 0.0));
}

TEST(Matrix, RotationAxisInFrameTurnsAboutTheFramedAxis) {
  const Matrix frame = Euler(0, 0, 90, kEulerXYZ);  // turns X into Y
  Matrix m;
  // The axis is given in the frame's own coordinates. The frame's X points along the outer Y, so
  // the result must equal a plain turn about Y.
  m.SetRotationAxisInFrame(frame, Vector{1, 0, 0, 0}, 30.0);
  Matrix expected;
  expected.SetRotationAxis(Vector{0, 1, 0, 0}, 30.0);
  EXPECT_TRUE(Near(m, expected, 1e-12));
  m.SetRotationAxisInFrame(Matrix::Identity(), Vector{0, 0, 1, 0}, 0.0);
  EXPECT_TRUE(Near(m, Matrix::Identity(), 1e-15));
}

TEST(Matrix, ViewMatricesPutTheEyeAtTheOriginLookingAlongZ) {
  const Vector eye{1, 2, 3, 1}, target{4, 6, 3, 1}, up{0, 0, 1, 0};
  Matrix view;
  view.SetLookAt(eye, target, up, 0.0);
  EXPECT_TRUE(Near(Transform(view, eye), Vector{0, 0, 0, 1}, 1e-12));
  // From eye to target is (3, 4, 0), a distance of 5, so the target must appear at depth 5 on the
  // view's positive Z axis. The next check sends the up direction to positive Y.
  EXPECT_TRUE(Near(Transform(view, target), Vector{0, 0, 5, 1}, 1e-12));
  EXPECT_TRUE(Near(Transform(view, Vector{0, 0, 1, 0}), Vector{0, 1, 0, 0}, 1e-12));
  // Rolling by 90 degrees turns the up direction onto the view's X axis.
  view.SetLookAt(eye, target, up, 90.0);
  const Vector rolled = Transform(view, Vector{0, 0, 1, 0});
  // Accepts either sign, so the test does not fix the direction of the roll.
  EXPECT_NEAR(std::fabs(rolled.x), 1.0, 1e-12);
  // An up along the view direction is replaced rather than left degenerate.
  view.SetLookAt(Vector{0, 0, 0, 1}, Vector{0, 0, 5, 1}, Vector{0, 0, 1, 0}, 0.0);
  EXPECT_TRUE(Near(Transform(view, Vector{0, 0, 5, 1}), Vector{0, 0, 5, 1}, 1e-12));
  // Up equals the direction here, so it cannot define a side axis; the direction must still end up
  // on Z.
  view.SetDirectionBasis(Vector{0, 0, 1, 0}, Vector{0, 0, 1, 0});
  EXPECT_TRUE(Near(Transform(view, Vector{0, 0, 1, 0}), Vector{0, 0, 1, 0}, 1e-12));
}

TEST(Matrix, FrameFromDirectionIsOrthonormalAroundTheDirection) {
  Matrix frame;
  // The direction has length 2, yet the resulting axis must have length 1.
  frame.SetFrameFromDirection(Matrix::Identity(), Vector{0, 0, 2, 0}, Vector{0, 1, 0, 0});
  EXPECT_TRUE(Near(Transform(frame, Vector{0, 0, 1, 0}), Vector{0, 0, 1, 0}, 1e-15));
  // Up parallel to the direction: the frame's X axis stands in.
  frame.SetFrameFromDirection(Euler(0, 0, 90, kEulerXYZ), Vector{0, 0, 1, 0}, Vector{0, 0, 3, 0});
  const Vector s = Transform(frame, Vector{1, 0, 0, 0});
  const Vector t = Transform(frame, Vector{0, 1, 0, 0});
  EXPECT_TRUE(Near(s, Vector{0, 1, 0, 0}, 1e-12));
  EXPECT_NEAR(s.x * t.x + s.y * t.y + s.z * t.z, 0.0, 1e-15);
  EXPECT_NEAR(t.x * t.x + t.y * t.y + t.z * t.z, 1.0, 1e-15);
}

TEST(Matrix, ProjectionsMapNearAndFarToDepthZeroAndOne) {
  Matrix p;
  p.SetPerspective(1.0, 100.0, 90.0, 60.0);
  Vector nearPoint = Transform(p, Vector{0, 0, 1, 1}), farPoint = Transform(p, Vector{0, 0, 100, 1});
  // The depth is valid only after dividing by w.
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0, 1e-15);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0, 1e-15);
  // The horizontal field is 90 degrees, and 1 / tan(45) = 1, so the angle is the full width of the
  // view and not half of it.
  EXPECT_NEAR(p.m[0][0], 1.0, 1e-15);
  // Equal near and far distances leave no depth range to divide by, and the result is the
  // identity. The orthographic case below behaves the same.
  p.SetPerspectiveScaled(2.0, 2.0, 5.0, 5.0);
  EXPECT_TRUE(Near(p, Matrix::Identity(), 0.0));
  p.SetOrthographic(1.0, 11.0, 4.0, 2.0);
  // For a view 4 wide and 2 high, (2, 1) is the corner at half the extents, and z = 11 is the far
  // distance, so x, y and depth must become 1.
  const Vector corner = Transform(p, Vector{2, 1, 11, 1});
  EXPECT_TRUE(Near(corner, Vector{1, 1, 1, 1}, 1e-15));
  p.SetOrthographic(3.0, 3.0, 4.0, 2.0);
  EXPECT_TRUE(Near(p, Matrix::Identity(), 0.0));
}

TEST(Matrix, OrthonormalizeKeepsTheFirstAxisDirection) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = 2.0;
  m.m[0][1] = 1.0;
  m.m[1][1] = 3.0;
  m.m[2][2] = 0.5;
  m.m[0][2] = 0.25;
  m.Orthonormalize();
  Matrix transposed;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) transposed.m[r][c] = m.m[c][r];
  // Perpendicular columns of unit length make this product the identity. The first column, (2, 0,
  // 0), may change its length but not its direction, as the next line checks.
  EXPECT_TRUE(Near(Product(transposed, m), Matrix::Identity(), 1e-15));
  EXPECT_TRUE(Near(Transform(m, Vector{1, 0, 0, 0}), Vector{1, 0, 0, 0}, 0.0));
}

TEST(Matrix, NearestEulerAnglesAvoidWholeTurns) {
  struct Case {
    Vector reference, angles, expected;
  };
  // In the first case 350 becomes -10, a whole turn closer to 0. In the second, 5 becomes 725 next
  // to 720 and -355 next to -360. In the third, adding 180 to x and z and taking 180 - y turns
  // (-10, 170, -10) into (170, 10, 170), the reference itself. The table keeps the w of the angles
  // in the first two cases and expects 0 in the third.
  const Case cases[] = {
      {{0, 0, 0, 0}, {350, 0, 0, 7}, {-10, 0, 0, 7}},
      {{720, -360, 10, 0}, {5, 5, 5, 3}, {725, -355, 5, 3}},
      // The other triple of the same rotation is nearer.
      {{170, 10, 170, 0}, {-10, 170, -10, 9}, {170, 10, 170, 0}},
  };
  for (const Case& c : cases) {
    const Vector result = GetNearestEulerAngles(c.reference, c.angles);
    EXPECT_TRUE(Near(result, c.expected, 1e-9));
    EXPECT_EQ(result.w, c.expected.w);
  }
}

TEST(Matrix, Solve3x3SolvesTheUpperLeftSystem) {
  Matrix m = Euler(10, 50, -30, kEulerYXZ);
  // Makes the matrix more than a rotation, so that solving with the transpose would give a wrong
  // answer.
  m.m[0][0] *= 3.0;
  const Vector x{1.5, -2.0, 0.25, 0.0};
  const Vector b = Transform(m, x);
  Vector solved{0, 0, 0, 9};
  EXPECT_TRUE(m.Solve3x3(b, solved));
  EXPECT_TRUE(Near(solved, x, 1e-12));
  // Depends on a default-constructed Matrix being singular in its upper left part, so it must not
  // start as the identity.
  Matrix singular;
  EXPECT_FALSE(singular.Solve3x3(b, solved));
}

TEST(Matrix, RecordRoundTripsAndShortReadsFail) {
  Matrix m;
  // Multiples of 1.25 less 3 are exact in binary, and the 16 entries all differ, so a swapped pair
  // would be noticed.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = i * 1.25 - 3.0;
  MemoryStream stream;
  ASSERT_TRUE(m.Write(stream));
  ASSERT_EQ(stream.GetSize(), 128);
  double first;
  // Byte 8 is the second 8-byte number. It must be m[0][1]; storing by columns would put m[1][0]
  // there.
  stream.SetPosition(8);
  ASSERT_TRUE(stream.ReadFloat64(first));
  EXPECT_EQ(first, m.m[0][1]);  // row by row
  stream.SetPosition(0);
  Matrix back;
  ASSERT_TRUE(back.Read(stream));
  EXPECT_TRUE(Near(back, m, 0.0));

  MemoryStream shortStream;
  // One number short of the 16 that Read needs.
  for (int i = 0; i < 15; ++i) shortStream.WriteFloat64(1.0);
  shortStream.SetPosition(0);
  Matrix partial;
  partial.m[3][3] = 42.0;
  EXPECT_FALSE(partial.Read(shortStream));
  // A failed read is not rolled back: the 15 numbers that were present have been stored, up to
  // m[3][2], and just the last entry keeps its old value. Callers must not use the matrix as if it
  // were unchanged.
  EXPECT_EQ(partial.m[3][2], 1.0);
  EXPECT_EQ(partial.m[3][3], 42.0);
}

}  // namespace QEL
