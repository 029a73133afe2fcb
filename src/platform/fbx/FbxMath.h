#pragma once
// Vectors, quaternions, affine matrices and times of the FBX SDK subset. Matrices keep the
// SDK's layout: element (3, 0..2) is the translation and the product A * B applies B first.
#include <cstdint>

using FbxInt64 = std::int64_t;
using FbxLongLong = std::int64_t;
using FbxUShort = unsigned short;
using FbxDouble = double;
using FbxFloat = float;
using FbxBool = bool;
using FbxInt = int;

struct FbxDouble2 {
  double mData[2] = {0, 0};
  FbxDouble2() = default;
  FbxDouble2(double x, double y) : mData{x, y} {}
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
};
using FbxVector2 = FbxDouble2;

struct FbxDouble3 {
  double mData[3] = {0, 0, 0};
  FbxDouble3() = default;
  FbxDouble3(double x, double y, double z) : mData{x, y, z} {}
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
};

struct FbxDouble4 {
  double mData[4] = {0, 0, 0, 0};
  FbxDouble4() = default;
  FbxDouble4(double x, double y, double z, double w = 0) : mData{x, y, z, w} {}
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
};

struct FbxVector4 : FbxDouble4 {
  FbxVector4() = default;
  FbxVector4(double x, double y, double z, double w = 1) : FbxDouble4(x, y, z, w) {}
  FbxVector4(const FbxDouble3& v) : FbxDouble4(v[0], v[1], v[2], 1) {}
  FbxVector4(const FbxDouble4& v) : FbxDouble4(v) {}
  FbxVector4 operator+(const FbxVector4& o) const;
  FbxVector4 operator-(const FbxVector4& o) const;
  FbxVector4 operator*(double s) const;
  double Length() const;  // of x, y, z
};

struct FbxColor {
  double mRed = 0, mGreen = 0, mBlue = 0, mAlpha = 1;
  FbxColor() = default;
  FbxColor(double r, double g, double b, double a = 1) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}
};

// x, y, z, w in elements 0..3.
struct FbxQuaternion : FbxDouble4 {
  FbxQuaternion() : FbxDouble4(0, 0, 0, 1) {}
  FbxQuaternion(double x, double y, double z, double w) : FbxDouble4(x, y, z, w) {}
};

enum EFbxRotationOrder : int { eEulerXYZ, eEulerXZY, eEulerYZX, eEulerYXZ, eEulerZXY, eEulerZYX, eSphericXYZ };

class FbxAMatrix {
 public:
  FbxAMatrix();  // identity
  FbxAMatrix(const FbxVector4& t, const FbxVector4& rDegrees, const FbxVector4& s);

  double Get(int row, int column) const { return mData[row][column]; }
  double& operator()(int row, int column) { return mData[row][column]; }
  FbxVector4 GetRow(int row) const;
  void SetRow(int row, const FbxVector4& value);

  FbxVector4 GetT() const;
  FbxVector4 GetR() const;  // Euler XYZ, degrees
  FbxQuaternion GetQ() const;
  FbxVector4 GetS() const;
  void SetIdentity();
  void SetT(const FbxVector4& t);
  void SetR(const FbxVector4& degrees);  // Euler XYZ: X turns first
  void SetQ(const FbxQuaternion& q);
  void SetS(const FbxVector4& s);
  void SetTRS(const FbxVector4& t, const FbxVector4& rDegrees, const FbxVector4& s);
  void SetTQS(const FbxVector4& t, const FbxQuaternion& q, const FbxVector4& s);

  FbxAMatrix Inverse() const;
  FbxAMatrix Transpose() const;
  FbxVector4 MultT(const FbxVector4& point) const;  // w taken as 1
  FbxVector4 MultR(const FbxVector4& vector) const;
  FbxAMatrix operator*(const FbxAMatrix& other) const;
  bool operator==(const FbxAMatrix& other) const;

  // The rotation of Euler angles in degrees applied in the given order.
  static FbxAMatrix FromEuler(const FbxVector4& degrees, EFbxRotationOrder order);

  double mData[4][4];
};
using FbxMatrix = FbxAMatrix;

class FbxTime {
 public:
  enum EMode : int {
    eDefaultMode, eFrames120, eFrames100, eFrames60, eFrames50, eFrames48, eFrames30, eFrames30Drop,
    eNTSCDropFrame, eNTSCFullFrame, ePAL, eFrames24, eFrames1000, eFilmFullFrame, eCustom, eFrames96,
    eFrames72, eFrames59dot94, eModesCount
  };
  enum EElement : int { eHours, eMinutes, eSeconds, eFrames, eField, eResidual };

  static constexpr FbxLongLong kTicksPerSecond = 46186158000LL;

  constexpr FbxTime(FbxLongLong ticks = 0) : mTime(ticks) {}
  void Set(FbxLongLong ticks) { mTime = ticks; }
  FbxLongLong Get() const { return mTime; }
  void SetSecondDouble(double seconds);
  double GetSecondDouble() const;
  FbxLongLong GetMilliSeconds() const;
  void SetFrame(FbxLongLong frame, EMode mode = eDefaultMode);
  // Whole frames at the mode's rate, rounded towards zero as the SDK does.
  FbxLongLong GetFrameCount(EMode mode = eDefaultMode) const;
  double GetFrameCountPrecise(EMode mode = eDefaultMode) const;
  // The frame number as text at the mode's rate.
  char* GetTimeString(char* text, FbxUShort size, EElement upTo = eFrames, EMode mode = eDefaultMode) const;

  static void SetGlobalTimeMode(EMode mode, double customFrameRate = 0.0);
  static EMode GetGlobalTimeMode();
  // Frames per second of a mode; the custom mode answers the global custom rate.
  static double GetFrameRate(EMode mode);
  // eDefaultMode (0) when no mode's rate lies within precision of the given one.
  static EMode ConvertFrameRateToTimeMode(double frameRate, double precision = 0.00000001);

  FbxTime operator+(const FbxTime& o) const { return FbxTime(mTime + o.mTime); }
  FbxTime operator-(const FbxTime& o) const { return FbxTime(mTime - o.mTime); }
  bool operator<(const FbxTime& o) const { return mTime < o.mTime; }
  bool operator<=(const FbxTime& o) const { return mTime <= o.mTime; }
  bool operator>(const FbxTime& o) const { return mTime > o.mTime; }
  bool operator>=(const FbxTime& o) const { return mTime >= o.mTime; }
  bool operator==(const FbxTime& o) const { return mTime == o.mTime; }
  bool operator!=(const FbxTime& o) const { return mTime != o.mTime; }

 private:
  FbxLongLong mTime;
};

// The latest time there is, which evaluates every curve at its last key.
constexpr FbxTime FBXSDK_TIME_INFINITE(INT64_MAX);
constexpr FbxTime FBXSDK_TIME_MINUS_INFINITE(INT64_MIN);
constexpr FbxTime FBXSDK_TIME_ZERO(0);

const char* FbxGetTimeModeName(FbxTime::EMode mode);

class FbxTimeSpan {
 public:
  FbxTimeSpan() = default;
  FbxTimeSpan(FbxTime start, FbxTime stop) : mStart(start), mStop(stop) {}
  void Set(FbxTime start, FbxTime stop) { mStart = start; mStop = stop; }
  void SetStart(FbxTime start) { mStart = start; }
  void SetStop(FbxTime stop) { mStop = stop; }
  FbxTime GetStart() const { return mStart; }
  FbxTime GetStop() const { return mStop; }
  FbxTime GetDuration() const { return mStop - mStart; }

 private:
  FbxTime mStart, mStop;
};
