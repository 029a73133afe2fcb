/*
 * Implements the vector, matrix and time arithmetic of the scene model. Matrices are built from
 * translation, rotation and scale and taken apart again; RotationPart, which relies on GetS, feeds
 * GetR, GetQ and SetS, so they share one convention for mirrored and flattened axes. Times are
 * integer ticks that pass through seconds in double to become frames. Frame rates come from a
 * fixed table, plus a global mode and custom rate that SetGlobalTimeMode changes for all callers,
 * without locking.
 */
#include "platform/fbx/FbxMath.h"

#include <cmath>
#include <cstdio>

namespace {

// Degrees in one radian: multiplying turns radians into degrees, dividing goes back.
constexpr double kDegrees = 57.29577951308232;

// Math element (row r, column c) of the column-vector matrix the SDK layout transposes.
double M(const FbxAMatrix& m, int r, int c) { return m.mData[c][r]; }
// Indices are swapped against the storage, so math column 3, the translation, lies in storage row
// 3.
void SetM(FbxAMatrix& m, int r, int c, double v) { m.mData[c][r] = v; }

// Taking the other two axes in cyclic order keeps the turn right-handed for all three. For axis 2,
// i is 0 and j is 1, so 90 degrees carries X onto Y.
FbxAMatrix Axis(int axis, double degrees) {
  FbxAMatrix m;
  const double a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  SetM(m, i, i, c);
  SetM(m, i, j, -s);
  SetM(m, j, i, s);
  SetM(m, j, j, c);
  return m;
}

// Stands in for eDefaultMode in GetFrameRate; SetGlobalTimeMode never stores eDefaultMode itself
// here.
FbxTime::EMode gGlobalMode = FbxTime::eFrames30;
double gCustomRate = 30.0;

// Indexed by EMode, so the order must follow the enum. The -1.0 of eCustom is never handed out:
// GetFrameRate answers that mode from gCustomRate, and ConvertFrameRateToTimeMode skips it.
const double kRates[FbxTime::eModesCount] = {30.0, 120.0, 100.0, 60.0, 50.0, 48.0, 30.0, 30.0, 29.9700262,
                                             29.9700262, 25.0, 24.0, 1000.0, 23.976, -1.0, 96.0, 72.0, 59.94};

}  // namespace

// The fourth element takes part too: two points with w 1 add up to w 2, and their difference has w
// 0.
FbxVector4 FbxVector4::operator+(const FbxVector4& o) const {
  return FbxVector4(mData[0] + o[0], mData[1] + o[1], mData[2] + o[2], mData[3] + o[3]);
}
FbxVector4 FbxVector4::operator-(const FbxVector4& o) const {
  return FbxVector4(mData[0] - o[0], mData[1] - o[1], mData[2] - o[2], mData[3] - o[3]);
}
FbxVector4 FbxVector4::operator*(double s) const {
  return FbxVector4(mData[0] * s, mData[1] * s, mData[2] * s, mData[3] * s);
}
double FbxVector4::Length() const {
  return std::sqrt(mData[0] * mData[0] + mData[1] * mData[1] + mData[2] * mData[2]);
}

FbxAMatrix::FbxAMatrix() { SetIdentity(); }

FbxAMatrix::FbxAMatrix(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) { SetTRS(t, r, s); }

void FbxAMatrix::SetIdentity() {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) mData[i][j] = i == j ? 1.0 : 0.0;
  }
}

FbxVector4 FbxAMatrix::GetRow(int row) const {
  return FbxVector4(mData[row][0], mData[row][1], mData[row][2], mData[row][3]);
}

void FbxAMatrix::SetRow(int row, const FbxVector4& v) {
  for (int j = 0; j < 4; ++j) mData[row][j] = v[j];
}

FbxVector4 FbxAMatrix::GetT() const { return FbxVector4(mData[3][0], mData[3][1], mData[3][2], 1.0); }

void FbxAMatrix::SetT(const FbxVector4& t) {
  for (int j = 0; j < 3; ++j) mData[3][j] = t[j];
}

// Storage rows 0 to 2 are the transformed axes, so their lengths are the scales. Lengths cannot
// show a mirror, so a negative determinant flips all three signs: a scale of (-1, 1, 1) reads back
// as (-1, -1, -1), and the rotation part makes up the difference with a half turn about X.
FbxVector4 FbxAMatrix::GetS() const {
  FbxVector4 s(GetRow(0).Length(), GetRow(1).Length(), GetRow(2).Length(), 0.0);
  const double det = M(*this, 0, 0) * (M(*this, 1, 1) * M(*this, 2, 2) - M(*this, 1, 2) * M(*this, 2, 1)) -
                     M(*this, 0, 1) * (M(*this, 1, 0) * M(*this, 2, 2) - M(*this, 1, 2) * M(*this, 2, 0)) +
                     M(*this, 0, 2) * (M(*this, 1, 0) * M(*this, 2, 1) - M(*this, 1, 1) * M(*this, 2, 0));
  if (det < 0) s = s * -1.0;
  s[3] = 0.0;
  return s;
}

namespace {

// The rotation part with the scale of every axis divided out.
FbxAMatrix RotationPart(const FbxAMatrix& m) {
  FbxAMatrix r;
  const FbxVector4 s = m.GetS();
  for (int i = 0; i < 3; ++i) {
    // An axis scaled to zero has no direction left, so the identity's row is used instead of
    // dividing by zero. Shear is not removed.
    for (int j = 0; j < 3; ++j) r.mData[i][j] = s[i] != 0 ? m.mData[i][j] / s[i] : (i == j ? 1.0 : 0.0);
  }
  return r;
}

}  // namespace

// Undoes z * y * x, where element (2, 0) is minus the sine of the Y angle.
FbxVector4 FbxAMatrix::GetR() const {
  const FbxAMatrix r = RotationPart(*this);
  const double sy = -M(r, 2, 0);
  double x, y, z;
  if (std::fabs(sy) < 0.99999999) {
    y = std::asin(sy);
    x = std::atan2(M(r, 2, 1), M(r, 2, 2));
    z = std::atan2(M(r, 1, 0), M(r, 0, 0));
  } else {
    // Within about 0.008 degrees of a vertical Y turn, X and Z turn about the same line and only
    // their combination is known. Z is set to 0 and X takes it all: (30, 90, 10) reads back as
    // (20, 90, 0). This branch also keeps a sine rounded past 1 away from asin.
    y = sy > 0 ? M_PI / 2 : -M_PI / 2;
    x = std::atan2(-M(r, 1, 2), M(r, 1, 1));
    z = 0.0;
  }
  return FbxVector4(x * kDegrees, y * kDegrees, z * kDegrees, 0.0);
}

FbxQuaternion FbxAMatrix::GetQ() const {
  const FbxAMatrix r = RotationPart(*this);
  const double m00 = M(r, 0, 0), m11 = M(r, 1, 1), m22 = M(r, 2, 2);
  const double trace = m00 + m11 + m22;
  double x, y, z, w;
  // Each branch first finds a component that is well away from zero, as 0.25 * s, and divides the
  // others by s. Using w throughout would divide by almost nothing near half turns.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (M(r, 2, 1) - M(r, 1, 2)) / s;
    y = (M(r, 0, 2) - M(r, 2, 0)) / s;
    z = (M(r, 1, 0) - M(r, 0, 1)) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    w = (M(r, 2, 1) - M(r, 1, 2)) / s;
    x = 0.25 * s;
    y = (M(r, 0, 1) + M(r, 1, 0)) / s;
    z = (M(r, 0, 2) + M(r, 2, 0)) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    w = (M(r, 0, 2) - M(r, 2, 0)) / s;
    x = (M(r, 0, 1) + M(r, 1, 0)) / s;
    y = 0.25 * s;
    z = (M(r, 1, 2) + M(r, 2, 1)) / s;
  } else {
    // A half turn about Z has the diagonal -1, -1, 1: the trace is -1, s is 4, z becomes 1 and w
    // 0.
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    w = (M(r, 1, 0) - M(r, 0, 1)) / s;
    x = (M(r, 0, 2) + M(r, 2, 0)) / s;
    y = (M(r, 1, 2) + M(r, 2, 1)) / s;
    z = 0.25 * s;
  }
  return FbxQuaternion(x, y, z, w);
}

// The rightmost factor turns first, so each product reads backwards against its order's name. The
// default branch serves eEulerXYZ and also eSphericXYZ.
FbxAMatrix FbxAMatrix::FromEuler(const FbxVector4& d, EFbxRotationOrder order) {
  const FbxAMatrix x = Axis(0, d[0]), y = Axis(1, d[1]), z = Axis(2, d[2]);
  switch (order) {
    case eEulerXZY: return y * z * x;
    case eEulerYZX: return x * z * y;
    case eEulerYXZ: return z * x * y;
    case eEulerZXY: return y * x * z;
    case eEulerZYX: return x * y * z;
    default: return z * y * x;
  }
}

// Rebuilds the whole matrix and puts back only the translation, so an earlier scale is lost; call
// SetS after this, not before.
void FbxAMatrix::SetR(const FbxVector4& degrees) {
  const FbxVector4 t = GetT();
  *this = FromEuler(degrees, eEulerXYZ);
  SetT(t);
}

// Expects a unit quaternion, as nothing here normalizes it; another length would distort the axes.
// Like SetR, it keeps the translation and drops the scale.
void FbxAMatrix::SetQ(const FbxQuaternion& q) {
  const FbxVector4 t = GetT();
  SetIdentity();
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  SetM(*this, 0, 0, 1 - 2 * (y * y + z * z));
  SetM(*this, 0, 1, 2 * (x * y - z * w));
  SetM(*this, 0, 2, 2 * (x * z + y * w));
  SetM(*this, 1, 0, 2 * (x * y + z * w));
  SetM(*this, 1, 1, 1 - 2 * (x * x + z * z));
  SetM(*this, 1, 2, 2 * (y * z - x * w));
  SetM(*this, 2, 0, 2 * (x * z - y * w));
  SetM(*this, 2, 1, 2 * (y * z + x * w));
  SetM(*this, 2, 2, 1 - 2 * (x * x + y * y));
  SetT(t);
}

// Replaces the old scale rather than multiplying by it, since the rows are first brought back to
// unit length. The translation stays.
void FbxAMatrix::SetS(const FbxVector4& s) {
  const FbxAMatrix r = RotationPart(*this);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) mData[i][j] = r.mData[i][j] * s[i];
  }
}

// Scale acts first, then rotation, then translation. With scale (2, 1, 1), 90 degrees about Z and
// translation (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and finally (5, 2, 0).
void FbxAMatrix::SetTRS(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) {
  *this = FromEuler(r, eEulerXYZ);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) mData[i][j] *= s[i];
  }
  SetT(t);
}

void FbxAMatrix::SetTQS(const FbxVector4& t, const FbxQuaternion& q, const FbxVector4& s) {
  SetIdentity();
  SetQ(q);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) mData[i][j] *= s[i];
  }
  SetT(t);
}

// The sum runs over this matrix's rows and the other's columns because the storage is transposed.
// For affine matrices, (A * B).MultT(p) matches A.MultT(B.MultT(p)) up to rounding.
FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& b) const {
  FbxAMatrix c;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += mData[k][j] * b.mData[i][k];
      c.mData[i][j] = sum;
    }
  }
  return c;
}

// Compares exactly, with no tolerance, so the same transform reached by two routes may differ in
// its last bits.
bool FbxAMatrix::operator==(const FbxAMatrix& o) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (mData[i][j] != o.mData[i][j]) return false;
    }
  }
  return true;
}

FbxAMatrix FbxAMatrix::Transpose() const {
  FbxAMatrix t;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) t.mData[i][j] = mData[j][i];
  }
  return t;
}

FbxAMatrix FbxAMatrix::Inverse() const {
  // The cofactor formula can work on the storage as it lies, because transposing and inverting may
  // be done in either order.
  const double* m = &mData[0][0];
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  FbxAMatrix result;
  // A singular matrix gives the identity, which a caller cannot tell from a true result. Only an
  // exact zero counts; a tiny determinant is still divided by.
  if (det == 0) return result;
  for (int i = 0; i < 16; ++i) (&result.mData[0][0])[i] = inv[i] / det;
  return result;
}

FbxVector4 FbxAMatrix::MultT(const FbxVector4& p) const {
  FbxVector4 r(0, 0, 0, 1);
  for (int j = 0; j < 3; ++j) r[j] = mData[0][j] * p[0] + mData[1][j] * p[1] + mData[2][j] * p[2] + mData[3][j];
  return r;
}

// Leaves out the translation, for directions and offsets; scale still applies, so lengths can
// change.
FbxVector4 FbxAMatrix::MultR(const FbxVector4& v) const {
  FbxVector4 r(0, 0, 0, 0);
  for (int j = 0; j < 3; ++j) r[j] = mData[0][j] * v[0] + mData[1][j] * v[1] + mData[2][j] * v[2];
  return r;
}

void FbxTime::SetSecondDouble(double seconds) {
  mTime = static_cast<FbxLongLong>(std::llround(seconds * static_cast<double>(kTicksPerSecond)));
}

double FbxTime::GetSecondDouble() const { return static_cast<double>(mTime) / static_cast<double>(kTicksPerSecond); }

// One millisecond is exactly 46186158 ticks; the integer division drops the remainder towards
// zero.
FbxLongLong FbxTime::GetMilliSeconds() const { return mTime / (kTicksPerSecond / 1000); }

// Frame 1 at 24 frames a second becomes 46186158000 / 24 = 1924423250 ticks; rates that do not
// divide evenly round to the nearest tick.
void FbxTime::SetFrame(FbxLongLong frame, EMode mode) {
  SetSecondDouble(static_cast<double>(frame) / GetFrameRate(mode));
}

double FbxTime::GetFrameCountPrecise(EMode mode) const { return GetSecondDouble() * GetFrameRate(mode); }

FbxLongLong FbxTime::GetFrameCount(EMode mode) const {
  // A tick's rounding must not lose a whole frame.
  return static_cast<FbxLongLong>(GetFrameCountPrecise(mode) + (mTime >= 0 ? 1e-6 : -1e-6));
}

char* FbxTime::GetTimeString(char* text, FbxUShort size, EElement, EMode mode) const {
  // A short buffer gets a cut but terminated text; a null or zero-sized one is left alone.
  if (text && size > 0) std::snprintf(text, size, "%lld", static_cast<long long>(GetFrameCount(mode)));
  return text;
}

void FbxTime::SetGlobalTimeMode(EMode mode, double customFrameRate) {
  // eDefaultMode and values outside the enum fall back to eFrames30.
  gGlobalMode = mode > eDefaultMode && mode < eModesCount ? mode : eFrames30;
  // A custom mode without a positive rate keeps the previous custom rate, so GetFrameRate stays
  // above zero and SetFrame can divide by it.
  if (mode == eCustom && customFrameRate > 0) gCustomRate = customFrameRate;
}

FbxTime::EMode FbxTime::GetGlobalTimeMode() { return gGlobalMode; }

double FbxTime::GetFrameRate(EMode mode) {
  // Resolved before the custom test, as the global mode may itself be eCustom.
  if (mode == eDefaultMode) mode = gGlobalMode;
  if (mode == eCustom) return gCustomRate;
  if (mode < eDefaultMode || mode >= eModesCount) return 30.0;
  return kRates[mode];
}

// The first match in enum order wins: 30 gives eFrames30, not eFrames30Drop. At the default
// precision 29.97 matches nothing, as the table holds 29.9700262.
FbxTime::EMode FbxTime::ConvertFrameRateToTimeMode(double rate, double precision) {
  for (int mode = eFrames120; mode < eModesCount; ++mode) {
    if (mode == eCustom) continue;
    if (std::fabs(kRates[mode] - rate) <= precision) return static_cast<EMode>(mode);
  }
  return eDefaultMode;
}

const char* FbxGetTimeModeName(FbxTime::EMode mode) {
  // Follows the order of EMode, like kRates. The texts are static, so callers may keep the pointer
  // and must not free it.
  static const char* const kNames[FbxTime::eModesCount] = {
      "Default Mode", "120", "100", "60", "50", "48", "30", "30 Drop", "NTSC Drop", "NTSC Full Frame", "PAL",
      "24", "1000", "Film Full Frame", "Custom", "96", "72", "59.94"};
  if (mode < FbxTime::eDefaultMode || mode >= FbxTime::eModesCount) return "Unknown";
  return kNames[mode];
}
