/*
 * Builds, combines, inverts and takes apart the 4x4 matrices used for placing, viewing and
 * projecting. Rotation builders start from the identity and fill the upper-left 3x3 block; view
 * builders share one helper for their rows, and projections start from zero. Inversion works on
 * the 3x3 block and the translation column, with a pseudo-inverse for blocks that flatten space.
 * Euler angles are read back with separate formulas for the positions where two of the three turns
 * share an axis. Directions are mostly used as given, so unit length is up to the caller unless a
 * method normalises them itself.
 */
#include "library/core/Matrix.h"

#include <cmath>
#include <numbers>

#include "library/core/MemoryStream.h"
#include "library/core/Quaternion.h"
#include "library/core/Solvers.h"

namespace QEL {

namespace {

constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;

double Radians(double degrees) { return (degrees * std::numbers::pi) / 180.0; }

double Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector Cross3(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

// Rows (u x dir, u, dir) of a view rotation, u being up made perpendicular to dir.
void SetViewRows(Matrix& r, const Vector& dir, const Vector& up) {
  // The projection is not divided by the squared length of dir, so dir must be a unit vector. An
  // up parallel to dir leaves nothing to normalise; callers that may get one replace it first.
  // With dir = (0,0,1) and up = (0,1,0) the rows come out as the identity.
  const double along = Dot3(dir, up);
  const Vector u =
      Vector::Normalized(Vector{up.x - dir.x * along, up.y - dir.y * along, up.z - dir.z * along, 0.0});
  r.SetIdentity();
  r.m[0][0] = u.y * dir.z - u.z * dir.y;
  r.m[0][1] = u.z * dir.x - u.x * dir.z;
  r.m[0][2] = u.x * dir.y - u.y * dir.x;
  r.m[1][0] = u.x;
  r.m[1][1] = u.y;
  r.m[1][2] = u.z;
  r.m[2][0] = dir.x;
  r.m[2][1] = dir.y;
  r.m[2][2] = dir.z;
}

void SetZero(Matrix& matrix) {
  for (auto& row : matrix.m)
    for (double& element : row) element = 0.0;
}

// A NaN fails both comparisons and passes through unchanged.
double Clamp1(double value) { return value > 1.0 ? 1.0 : (value < -1.0 ? -1.0 : value); }

}  // namespace

Matrix Matrix::Identity() {
  Matrix identity;
  identity.SetIdentity();
  return identity;
}

void MultiplyMatrix(Matrix& out, const Matrix& a, const Matrix& b) {
  for (int row = 0; row < 4; ++row) {
    // A whole row is gathered before it is stored, because each of its elements needs the full row
    // of a. That is what lets out be a. Every row also reads all of b, so out must not be b.
    double result[4];
    for (int column = 0; column < 4; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][column];
      result[column] = sum;
    }
    for (int column = 0; column < 4; ++column) out.m[row][column] = result[column];
  }
}

void Matrix::SetIdentity() {
  SetZero(*this);
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0;
}

// Positive angles turn Y towards Z here, Z towards X in SetRotationY and X towards Y in
// SetRotationZ. At 90 degrees this one maps (0,1,0) to (0,0,1).
void Matrix::SetRotationX(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  SetIdentity();
  m[1][1] = c;
  m[1][2] = -s;
  m[2][1] = s;
  m[2][2] = c;
}

void Matrix::SetRotationY(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  SetIdentity();
  m[0][0] = c;
  m[0][2] = s;
  m[2][0] = -s;
  m[2][2] = c;
}

void Matrix::SetRotationZ(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  SetIdentity();
  m[0][0] = c;
  m[0][1] = -s;
  m[1][0] = s;
  m[1][1] = c;
}

// Rodrigues' formula, with each diagonal term c + x * x * (1 - c) written in another form. Axis
// (0,0,1) gives the same matrix as SetRotationZ. An axis that is not of unit length yields a
// matrix that is no rotation.
void Matrix::SetRotationAxis(const Vector& axis, double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  const double k = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  SetIdentity();
  m[0][0] = (1.0 - x * x) * c + x * x;
  m[0][1] = x * y * k - s * z;
  m[0][2] = z * x * k + s * y;
  m[1][0] = x * y * k + s * z;
  m[1][1] = (1.0 - y * y) * c + y * y;
  m[1][2] = z * y * k - s * x;
  m[2][0] = z * x * k - s * y;
  m[2][1] = z * y * k + s * x;
  m[2][2] = (1.0 - z * z) * c + z * z;
}

void Matrix::SetEulerRotation(const Vector& angles, std::int32_t order) {
  SetIdentity();
  // Leaves an exact identity, without the negative zeros that terms such as -(sz * cy) would
  // produce.
  if (angles.x == 0.0 && angles.y == 0.0 && angles.z == 0.0) return;
  const double ax = Radians(angles.x), ay = Radians(angles.y), az = Radians(angles.z);
  const double cx = std::cos(ax), sx = std::sin(ax);
  const double cy = std::cos(ay), sy = std::sin(ay);
  const double cz = std::cos(az), sz = std::sin(az);
  // Each case is the product of the three single-axis matrices multiplied out. GetEulerAngles
  // reads particular elements of these layouts, so a change of sign or order here has to be
  // matched there.
  switch (order) {
    case kEulerXYZ:
      m[0][0] = cz * cy;
      m[0][1] = -(sz * cy);
      m[0][2] = sy;
      m[1][0] = (sy * sx) * cz + sz * cx;
      m[1][1] = cz * cx - (sy * sx) * sz;
      m[1][2] = -(cy * sx);
      m[2][0] = sz * sx - (sy * cx) * cz;
      m[2][1] = (sy * cx) * sz + cz * sx;
      m[2][2] = cy * cx;
      break;
    case kEulerXZY:
      m[0][0] = cz * cy;
      m[0][1] = -sz;
      m[0][2] = cz * sy;
      m[1][0] = (sz * cx) * cy + sy * sx;
      m[1][1] = cz * cx;
      m[1][2] = (sz * cx) * sy - cy * sx;
      m[2][0] = (sz * sx) * cy - sy * cx;
      m[2][1] = cz * sx;
      m[2][2] = (sz * sx) * sy + cy * cx;
      break;
    case kEulerYXZ:
      m[0][0] = (sy * sx) * sz + cz * cy;
      m[0][1] = (sy * sx) * cz - sz * cy;
      m[0][2] = sy * cx;
      m[1][0] = sz * cx;
      m[1][1] = cz * cx;
      m[1][2] = -sx;
      m[2][0] = (cy * sx) * sz - cz * sy;
      m[2][1] = (cy * sx) * cz + sz * sy;
      m[2][2] = cy * cx;
      break;
    case kEulerYZX:
      m[0][0] = cz * cy;
      m[0][1] = sy * sx - (sz * cy) * cx;
      m[0][2] = (sz * cy) * sx + sy * cx;
      m[1][0] = sz;
      m[1][1] = cz * cx;
      m[1][2] = -(cz * sx);
      m[2][0] = -(cz * sy);
      m[2][1] = (sz * sy) * cx + cy * sx;
      m[2][2] = cy * cx - (sz * sy) * sx;
      break;
    case kEulerZXY:
      m[0][0] = cz * cy - (sz * sx) * sy;
      m[0][1] = -(sz * cx);
      m[0][2] = (sz * sx) * cy + cz * sy;
      m[1][0] = (cz * sx) * sy + sz * cy;
      m[1][1] = cz * cx;
      m[1][2] = sz * sy - (cz * sx) * cy;
      m[2][0] = -(sy * cx);
      m[2][1] = sx;
      m[2][2] = cy * cx;
      break;
    case kEulerZYX:
      m[0][0] = cz * cy;
      m[0][1] = (cz * sy) * sx - sz * cx;
      m[0][2] = (cz * sy) * cx + sz * sx;
      m[1][0] = sz * cy;
      m[1][1] = (sz * sy) * sx + cz * cx;
      m[1][2] = (sz * sy) * cx - cz * sx;
      m[2][0] = -sy;
      m[2][1] = cy * sx;
      m[2][2] = cy * cx;
      break;
    default:
      break;
  }
}

void Matrix::SetRotationBetween(const Vector& a, const Vector& b) {
  // The dot product is the cosine only for unit a and b. The limits lie about 0.026 degrees from
  // parallel and from opposite; beyond them the cross product is too short to give a reliable
  // axis, and rounding could push d outside the range of acos.
  const double d = Dot3(a, b);
  if (d > 0.9999999) {
    SetIdentity();
    return;
  }
  if (d < -0.9999999) {
    // Half a turn about an axis perpendicular to a: the part of Y (of X when a is close to
    // Y) that is perpendicular to a. A fixed Y or X axis only fits a that lies across it.
    const Vector n = Vector::Normalized(a);
    // The helper axis is the one lying well away from a. For a = (0,1,0) the test fails, X is
    // taken, and half a turn about X carries Y to -Y.
    Vector axis = std::fabs(n.y) < 0.707 ? Vector{0.0, 1.0, 0.0, 0.0} : Vector{1.0, 0.0, 0.0, 0.0};
    const double along = Dot3(axis, n);
    axis = Vector::Normalized(Vector{axis.x - n.x * along, axis.y - n.y * along, axis.z - n.z * along, 0.0});
    SetRotationAxis(axis, 180.0);
    return;
  }
  SetRotationAxis(Vector::Normalized(Cross3(a, b)), std::acos(d) * 180.0 / std::numbers::pi);
}

// The rotation is taken apart into axis and angle through its quaternion, the axis is carried
// through the frame, and a quaternion is built again from the carried axis and the same angle.
void Matrix::SetRotationAxisInFrame(const Matrix& frame, const Vector& axis, double degrees) {
  Matrix rotation;
  rotation.SetRotationAxis(axis, degrees);
  Quaternion q;
  QuaternionFromMatrix(q, rotation);
  const double lengthSquared = (q.y * q.y + q.x * q.x) + q.z * q.z;
  // Stands when the quaternion has no vector part, that is, no turn. With angle 0 the sine below
  // is 0, so the result is the identity quaternion whatever the frame does to this axis. The zero
  // w keeps the frame's translation out.
  Vector a{1.0, 0.0, 0.0, 0.0};
  double angle = 0.0;
  if (lengthSquared > 0.0) {
    const double inverse = 1.0 / std::sqrt(lengthSquared);
    a = Vector{q.x * inverse, q.y * inverse, q.z * inverse, 0.0};
    angle = 2.0 * std::acos(q.w);
  }
  Vector turned;
  TransformVector(turned, frame, a);
  const double h = angle * 0.5;
  const double s = std::sin(h);
  Quaternion result{std::cos(h), turned.x * s, turned.y * s, turned.z * s};
  result.ToMatrix(*this);
}

void Matrix::SetLookDirection(const Vector& eye, const Vector& dir, const Vector& up) {
  Matrix rotation;
  SetViewRows(rotation, dir, up);
  // The translation acts first and brings eye to the origin, then the rows measure along the view
  // axes. With eye (0,0,-5), dir +Z and up +Y, the world origin lands at (0,0,5). Swapping the
  // factors would shift by an unrotated eye.
  Matrix translation = Identity();
  translation.m[0][3] = -eye.x;
  translation.m[1][3] = -eye.y;
  translation.m[2][3] = -eye.z;
  MultiplyMatrix(*this, rotation, translation);
}

void Matrix::SetLookAt(const Vector& eye, const Vector& target, const Vector& up, double rollDegrees) {
  Vector dir = Vector::Normalized(Vector{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0});
  dir.w = 0.0;
  Matrix roll;
  roll.SetRotationAxis(dir, rollDegrees);
  Vector rolledUp;
  // An up within about 8 degrees of the view line, either way, is too close to give a steady
  // sideways direction, so Z takes its place. The roll about dir applies to the replacement too.
  if (std::fabs(Dot3(up, dir)) > 0.99)
    TransformVector(rolledUp, roll, Vector{0.0, 0.0, 1.0, 0.0});
  else
    TransformVector(rolledUp, roll, up);
  SetLookDirection(eye, dir, rolledUp);
}

// Only the rotation part of a view, with no eye position. dir is not normalised here and has to
// arrive with unit length.
void Matrix::SetDirectionBasis(const Vector& dir, const Vector& up) {
  const Vector used = std::fabs(Dot3(dir, up)) > 0.99 ? Vector{0.0, 0.0, 1.0, 0.0} : up;
  SetViewRows(*this, dir, used);
}

void Matrix::SetFrameFromDirection(const Matrix& frame, const Vector& dir, const Vector& up) {
  Vector n = Vector::Normalized(dir);
  Vector s = Cross3(n, up);
  // t is n x (n x up), which points away from up: n = (0,0,1) and up = (0,1,0) give s = (-1,0,0)
  // and t = (0,-1,0). The three columns form a right-handed frame.
  Vector t = Cross3(n, s);
  if (std::sqrt(Dot3(s, s)) < 1e-14) {
    const Vector x{frame.m[0][0], frame.m[1][0], frame.m[2][0], 0.0};
    t = Cross3(n, x);
    // Taking t first and then t x n makes s the part of the frame's X axis perpendicular to n, and
    // keeps the same handedness as the usual path.
    s = Cross3(t, n);
  }
  n = Vector::Normalized(n);
  s = Vector::Normalized(s);
  t = Vector::Normalized(t);
  SetIdentity();
  m[0][0] = s.x;
  m[1][0] = s.y;
  m[2][0] = s.z;
  m[0][1] = t.x;
  m[1][1] = t.y;
  m[2][1] = t.z;
  m[0][2] = n.x;
  m[1][2] = n.y;
  m[2][2] = n.z;
}

void Matrix::SetFrameFromDirections(const Matrix& fallback, const Vector& direction, const Vector& previous) {
  const Vector d = Vector::Normalized(Vector{direction.x, direction.y, direction.z, 0.0});
  Vector x = Cross3(d, previous);
  Vector y;
  // A zero previous ends up here as well as a parallel one. Otherwise X stands across the plane of
  // the two directions: d = (0,0,1) and previous = (1,0,0) give X = (0,1,0) and Y = (-1,0,0).
  if (std::sqrt(Dot3(x, x)) < 1e-14) {
    const Vector w{fallback.m[0][0], fallback.m[1][0], fallback.m[2][0], 0.0};
    y = Vector::Normalized(Cross3(d, w));
    x = Vector::Normalized(Cross3(y, d));
  } else {
    x = Vector::Normalized(x);
    y = Vector::Normalized(Cross3(d, x));
  }
  SetIdentity();
  const Vector* columns[3] = {&x, &y, &d};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = columns[c]->x;
    m[1][c] = columns[c]->y;
    m[2][c] = columns[c]->z;
  }
}

void Matrix::SetPerspective(double nearPlane, double farPlane, double fovXDegrees, double fovYDegrees) {
  SetZero(*this);
  // Dividing by 360 halves the full field of view and converts it to radians together; 90 degrees
  // gives 1 / tan(45 degrees) = 1. The depth terms below need near and far to differ.
  m[0][0] = 1.0 / std::tan((fovXDegrees * std::numbers::pi) / 360.0);
  m[1][1] = 1.0 / std::tan((fovYDegrees * std::numbers::pi) / 360.0);
  m[2][2] = farPlane / (farPlane - nearPlane);
  m[2][3] = -(m[2][2] * nearPlane);
  m[3][2] = 1.0;
}

// The scales take the place of the cotangents of the half angles, so 1.0 corresponds to a
// 90-degree field.
void Matrix::SetPerspectiveScaled(double nearPlane, double farPlane, double scaleX, double scaleY) {
  if (nearPlane == farPlane) {
    SetIdentity();
    return;
  }
  SetZero(*this);
  m[0][0] = scaleX;
  m[1][1] = scaleY;
  // After division by w = z, depth is far * (z - near) / ((far - near) * z). With near 1 and far
  // 100, z = 1 gives 0 and z = 100 gives 1.
  m[2][2] = farPlane / (farPlane - nearPlane);
  m[2][3] = -(m[2][2] * nearPlane);
  m[3][2] = 1.0;
}

void Matrix::SetOrthographic(double nearPlane, double farPlane, double width, double height) {
  if (nearPlane == farPlane) {
    SetIdentity();
    return;
  }
  SetZero(*this);
  // A box centred on the axis maps to -1..1: with width 4, x = 2 becomes 1. The last element keeps
  // w at 1, so depth grows linearly with z.
  m[0][0] = 2.0 / width;
  m[1][1] = 2.0 / height;
  m[2][2] = 1.0 / (farPlane - nearPlane);
  m[2][3] = -(m[2][2] * nearPlane);
  m[3][3] = 1.0;
}

// Divides the cofactors by the determinant, then turns the translation t into -(inverse * t). The
// bottom row is taken to be 0, 0, 0, 1 and is written that way.
bool Matrix::InvertAffine() {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // The limit is absolute: a uniform scale of 0.0005 has determinant 1.25e-10 and is refused
  // although it has an inverse. A NaN determinant passes this comparison.
  if (std::fabs(determinant) <= 1e-9) return false;
  const double inverse = 1.0 / determinant;
  double r[3][3];
  r[0][0] = c00 * inverse;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inverse;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inverse;
  r[1][0] = c01 * inverse;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inverse;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inverse;
  r[2][0] = c02 * inverse;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inverse;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inverse;
  const double t[3] = {m[0][3], m[1][3], m[2][3]};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) m[row][column] = r[row][column];
    m[row][3] = -(r[row][0] * t[0] + r[row][1] * t[1] + r[row][2] * t[2]);
  }
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  m[3][3] = 1.0;
  return true;
}

void Matrix::PseudoInvertAffine() {
  // Must come before InvertAffine, whose determinant test does not stop NaN.
  for (const auto& row : m) {
    for (double value : row) {
      if (!std::isfinite(value)) {
        SetIdentity();
        return;
      }
    }
  }
  if (InvertAffine()) return;
  // Eigenvectors V and values of the symmetric AtA by Jacobi rotations; then
  // A+ = V diag(1 / value) Vt At over the values the matrix does not collapse.
  double s[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s[i][j] = m[0][i] * m[0][j] + m[1][i] * m[1][j] + m[2][i] * m[2][j];
  }
  // Each rotation zeroes one off-diagonal pair and may disturb the others, hence the repeated
  // sweeps. They end once the off-diagonal part is negligible beside the diagonal; an all-zero
  // block stops at once.
  for (int sweep = 0; sweep < 32; ++sweep) {
    const double off = s[0][1] * s[0][1] + s[0][2] * s[0][2] + s[1][2] * s[1][2];
    const double diagonal = s[0][0] * s[0][0] + s[1][1] * s[1][1] + s[2][2] * s[2][2];
    if (off <= 1e-32 * diagonal) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (s[p][q] == 0.0) continue;
        const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
        // The smaller root of the rotation equation keeps the turn within 45 degrees, which helps
        // the sweeps converge.
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double sn = t * c;
        for (int k = 0; k < 3; ++k) {
          const double kp = s[k][p], kq = s[k][q];
          s[k][p] = c * kp - sn * kq;
          s[k][q] = sn * kp + c * kq;
        }
        for (int k = 0; k < 3; ++k) {
          const double pk = s[p][k], qk = s[q][k];
          s[p][k] = c * pk - sn * qk;
          s[q][k] = sn * pk + c * qk;
        }
        // Collects the same column rotations, so column k of v ends as the eigenvector belonging
        // to s[k][k].
        for (int k = 0; k < 3; ++k) {
          const double kp = v[k][p], kq = v[k][q];
          v[k][p] = c * kp - sn * kq;
          v[k][q] = sn * kp + c * kq;
        }
      }
    }
  }
  // The cut is relative, so a uniformly tiny scale is still inverted. A scale of (2, 3, 0) has
  // squared values 4, 9, 0 and reciprocals 1/4, 1/9, 0, giving an inverse scale of (1/2, 1/3, 0).
  const double largest = std::fmax(s[0][0], std::fmax(s[1][1], s[2][2]));
  double reciprocal[3];
  // Squared singular values: below this share of the largest they are rounding, not scale.
  for (int i = 0; i < 3; ++i) reciprocal[i] = largest > 0.0 && s[i][i] > 1e-14 * largest ? 1.0 / s[i][i] : 0.0;
  double r[3][3];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) {
        // (V diag Vt)[row][j] At[j][column], with At[j][column] = m[column][j].
        double projected = 0.0;
        for (int j = 0; j < 3; ++j) projected += v[j][k] * m[column][j];
        sum += v[row][k] * reciprocal[k] * projected;
      }
      r[row][column] = sum;
    }
  }
  const double t[3] = {m[0][3], m[1][3], m[2][3]};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) m[row][column] = r[row][column];
    m[row][3] = -(r[row][0] * t[0] + r[row][1] * t[1] + r[row][2] * t[2]);
  }
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  m[3][3] = 1.0;
}

void Matrix::Orthonormalize() {
  double c[3][3];
  // Copied transposed, so that each axis column becomes one contiguous array for the lambdas.
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) c[column][row] = m[row][column];
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto scale = [&](double* a) {
    const double inverse = 1.0 / std::sqrt(dot(a, a));
    for (int i = 0; i < 3; ++i) a[i] *= inverse;
  };
  // The order decides what survives: the first axis keeps its direction, the second loses its part
  // along the first, and the third loses both. (1,1,0) beside (1,0,0) becomes (0,1,0). A mirrored
  // basis stays mirrored, and the translation is untouched.
  scale(c[0]);
  const double d10 = dot(c[1], c[0]);
  for (int i = 0; i < 3; ++i) c[1][i] -= d10 * c[0][i];
  scale(c[1]);
  const double d20 = dot(c[2], c[0]);
  const double d21 = dot(c[2], c[1]);
  for (int i = 0; i < 3; ++i) c[2][i] -= d20 * c[0][i] + d21 * c[1][i];
  scale(c[2]);
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) m[row][column] = c[column][row];
}

// in is fully read into the quaternion before out is written, so both may be the same matrix.
void Matrix::NormalizedRotation(const Matrix& in, Matrix& out) {
  Quaternion q;
  QuaternionFromMatrix(q, in);
  const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  if (length > 0.0) {
    q.w /= length;
    q.x /= length;
    q.y /= length;
    q.z /= length;
  }
  q.ToMatrix(out);
}

Vector Matrix::GetEulerAngles(std::int32_t order) const {
  double u[3][3];
  for (int row = 0; row < 3; ++row) {
    // Rows, not columns, are brought to unit length, which keeps the arcsines below within their
    // domain. A zero row stays zero.
    const double a = Clamp1(m[row][0]), b = Clamp1(m[row][1]), c = Clamp1(m[row][2]);
    const double length = std::sqrt((b * b + a * a) + c * c);
    u[row][0] = length == 0.0 ? 0.0 : a / length;
    u[row][1] = length == 0.0 ? 0.0 : b / length;
    u[row][2] = length == 0.0 ? 0.0 : c / length;
  }
  double x = 0.0, y = 0.0, z = 0.0;
  // Near zero cosine of the middle angle, the first and last turns share an axis and only their
  // sum or difference can be recovered. One of them then stays 0 and the other carries the whole
  // turn: XYZ angles (10, 90, 20) come back as (30, 90, 0).
  auto regular = [](double first) { return std::fabs(std::cos(first)) > 1e-7; };
  switch (order) {
    case kEulerXYZ:
      y = std::asin(u[0][2]);
      if (regular(y)) {
        z = std::atan2(-u[0][1], u[0][0]);
        x = std::atan2(-u[1][2], u[2][2]);
      } else {
        x = std::atan2(u[1][0], -u[2][0]);
        // At a middle angle of -90 degrees the same elements hold a shifted or mirrored angle,
        // which this undoes; the other orders have their own form of it. The result may lie
        // outside -180..180.
        if (u[0][2] < 0.0) x -= std::numbers::pi;
      }
      break;
    case kEulerXZY:
      z = std::asin(-u[0][1]);
      if (regular(z)) {
        y = std::atan2(u[0][2], u[0][0]);
        x = std::atan2(u[2][1], u[1][1]);
      } else {
        x = std::atan2(u[2][0], u[1][0]);
        if (u[0][1] > 0.0) x += std::numbers::pi;
      }
      break;
    case kEulerYXZ:
      x = std::asin(-u[1][2]);
      if (regular(x)) {
        y = std::atan2(u[0][2], u[2][2]);
        z = std::atan2(u[1][0], u[1][1]);
      } else {
        y = std::atan2(u[0][1], u[0][0]);
        if (u[1][2] > 0.0) y = kTwoPi - y;
      }
      break;
    case kEulerYZX:
      z = std::asin(u[1][0]);
      if (regular(z)) {
        x = std::atan2(-u[1][2], u[1][1]);
        y = std::atan2(-u[2][0], u[0][0]);
      } else {
        y = std::atan2(u[0][2], -u[0][1]);
        if (u[1][0] < 0.0) y = std::numbers::pi - y;
      }
      break;
    case kEulerZXY:
      x = std::asin(u[2][1]);
      if (regular(x)) {
        y = std::atan2(-u[2][0], u[2][2]);
        z = std::atan2(-u[0][1], u[1][1]);
      } else {
        y = std::atan2(u[1][0], u[0][0]);
        if (u[2][1] < 0.0) y = -y;
      }
      break;
    case kEulerZYX:
      y = std::asin(-u[2][0]);
      if (regular(y)) {
        z = std::atan2(u[1][0], u[0][0]);
        x = std::atan2(u[2][1], u[2][2]);
      } else {
        x = std::atan2(-u[0][1], u[1][1]);
        if (u[2][0] < 0.0) x = -x;
      }
      break;
    default:
      break;
  }
  return Vector{x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees, 0.0};
}

Vector Matrix::GetEulerAnglesOrthonormal(std::int32_t order) const {
  Matrix copy = *this;
  copy.Orthonormalize();
  // For an orthonormal basis this is a transpose, so the angles describe the inverse rotation: a
  // turn of 30 degrees about Z reads back as -30.
  copy.InvertAffine();
  return copy.GetEulerAngles(order);
}

Vector GetNearestEulerAngles(const Vector& reference, const Vector& angles) {
  const double r[3] = {reference.x * kDegreesToRadians, reference.y * kDegreesToRadians,
                       reference.z * kDegreesToRadians};
  const double ax = angles.x * kDegreesToRadians, ay = angles.y * kDegreesToRadians,
               az = angles.z * kDegreesToRadians;
  // The second triple is the same rotation when y is the middle turn, as in XYZ and ZYX. For
  // reference (180, 100, 180) and angles (0, 80, 0) it fits exactly, while the first is 380
  // degrees off in total.
  const double candidates[2][3] = {{ax, ay, az}, {ax + std::numbers::pi, std::numbers::pi - ay, az + std::numbers::pi}};
  double wrapped[2][3], difference[2][3];
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 3; ++i) {
      const double t = (candidates[k][i] - r[i]) / kTwoPi;
      // Brings the difference into 0 up to a full turn, and the test below moves it to -180..180.
      // Reference 350 and angle 10 give a difference of 20 and the value 370.
      double d = (t - std::floor(t)) * kTwoPi;
      double value = d + r[i];
      if (d >= std::numbers::pi) {
        d -= kTwoPi;
        value -= kTwoPi;
      }
      wrapped[k][i] = value;
      difference[k][i] = d;
    }
  }
  const double sumA = (std::fabs(difference[0][1]) + std::fabs(difference[0][0])) + std::fabs(difference[0][2]);
  const double sumB = (std::fabs(difference[1][0]) + std::fabs(difference[1][1])) + std::fabs(difference[1][2]);
  // A tie keeps the angles as given, and only that choice passes on their w.
  const int chosen = sumA > sumB ? 1 : 0;
  return Vector{wrapped[chosen][0] * kRadiansToDegrees, wrapped[chosen][1] * kRadiansToDegrees,
                wrapped[chosen][2] * kRadiansToDegrees, chosen == 0 ? angles.w : 0.0};
}

bool Matrix::Solve3x3(const Vector& b, Vector& x) const {
  double rowCopies[3][3];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) rowCopies[row][column] = m[row][column];
  // The solver works on copies through row pointers, so this matrix stays unchanged. b is read
  // before x is written, so they may be the same vector; x.w is left alone.
  double* rows[3] = {rowCopies[0], rowCopies[1], rowCopies[2]};
  double values[3] = {b.x, b.y, b.z};
  const bool solved = SolveLinear3x3(rows, values);
  x.x = values[0];
  x.y = values[1];
  x.z = values[2];
  return solved;
}

bool Matrix::Write(MemoryStream& stream) const {
  bool ok = true;
  for (const auto& row : m)
    for (double element : row) ok &= stream.WriteFloat64(element);
  return ok;
}

bool Matrix::Read(MemoryStream& stream) {
  bool ok = true;
  for (auto& row : m)
    for (double& element : row) ok &= stream.ReadFloat64(element);
  return ok;
}

}  // namespace QEL
