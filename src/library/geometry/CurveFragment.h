#pragma once
// One connected run of a curve: control points, open or closed, whose neighbouring pairs
// (spans) are evaluated as lines, cubic Hermite segments or a rational B-spline, and its
// tessellated samples.
#include <cstdint>

#include "library/core/BoundingBox.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/geometry/MeshArray.h"

namespace QEL {

// 184 bytes in the record. Tangents are offsets from the point: the out-tangent towards
// the next point, the in-tangent towards the previous one.
class MeshBudget;

struct CurveControlPoint {
  Vector position{0, 0, 0, 1};
  Vector inTangent;
  Vector outTangent;
  Vector autoInTangent;
  Vector autoOutTangent;
  double weight = 1.0;
  double selectionWeight = 0.0;
  std::int32_t flags = 0;
  std::int32_t padding = 0;
};

// 12 bytes in the record.
struct CurveSpan {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::int32_t flags = 0;
};

// 104 bytes in the record.
struct CurvePoint {
  Vector position;
  Vector tangent;
  Vector normal;
  // Normalised arc length.
  double parameter = 0.0;
};

static_assert(sizeof(CurveControlPoint) == 184 && sizeof(CurveSpan) == 12 && sizeof(CurvePoint) == 104);

using CurveControlPointArray = MeshArray<CurveControlPoint>;
using CurveSpanArray = MeshArray<CurveSpan>;
using CurvePointArray = MeshArray<CurvePoint>;

// What a curve node hands down to fragments that inherit its settings; the node's reader
// passes 0 for an attribute it lacks.
struct CurveNodeSettings {
  std::int32_t interpolation = 0;
  std::int32_t subdivision = 0;
  std::int32_t count = 8;
  double angle = 5.0;
  double length = 0.1;
  double visibleStart = 0.0;
  double visibleEnd = 1.0;
};

class CurveFragment {
 public:
  enum Interpolation : std::int32_t { Linear = 0, Smooth = 1, Bezier = 2, BSpline = 3, FromNode = 4 };
  enum Subdivision : std::int32_t {
    ControlPoints = 0,
    FixedCount = 1,
    UniformLength = 2,
    AdaptiveAngle = 3,
    AdaptiveLength = 4,
    SubdivisionFromNode = 5,
  };
  // The shortest fragment record: scalars and three empty arrays.
  static constexpr std::int64_t kMinimumRecordSize = 65;
  // Evaluation costs grow with the square of the degree; no panel offers more than this.
  static constexpr std::int32_t kMaximumDegree = 8;
  // Samples between two control points, as the panels bound them.
  static constexpr std::int32_t kMaximumCount = 64;

  CurveFragment() = default;
  explicit CurveFragment(MemoryStream& stream) { Read(stream); }
  CurveFragment(const CurveFragment&) = delete;
  CurveFragment& operator=(const CurveFragment&) = delete;
  virtual ~CurveFragment() = default;

  virtual bool Write(MemoryStream& stream) const;
  // Fails on a short stream, an array whose count is negative, above its capacity or
  // longer than the stream, and a degree below 1 or above kMaximumDegree.
  virtual bool Read(MemoryStream& stream);
  virtual std::int64_t GetMemorySize() const;
  virtual BoundingBox GetBounds(const Matrix& M) const;
  virtual void Transform(const Matrix& M);
  virtual void Translate(const Vector& offset);

  bool Copy(const CurveFragment& other);
  void Reverse();
  void RebuildSpans();
  void UpdateTangents(double tension, bool automatic, bool edited, bool corner, std::int32_t point);
  Vector EvaluateSpan(std::int32_t kind, std::int32_t span, double t) const;
  // Resolves the kinds and builds what evaluation needs; a fragment of fewer than two
  // points, an open B-spline of fewer than degree + 1 points, a closed one of fewer than
  // degree points, or one of a degree above kMaximumDegree, stays unprepared.
  void Prepare(const CurveNodeSettings& node);
  Vector GetPointAt(double u) const;
  Vector GetTangentAt(double u) const;
  Vector GetAverageNormal(const Matrix& M) const;
  Color GetSampleColor(bool useNodeColor, bool showDirection, std::int32_t sample) const;

  // The samples of the fragment, counted into the budget before they are made: once it is
  // passed the fragment keeps no samples and the answer is false.
  bool Tessellate(const CurveNodeSettings& node, MeshBudget& budget);
  // The same under a budget of its own.
  void Tessellate(const CurveNodeSettings& node);
  void BuildArcLengthTable(std::int32_t kind);
  void ClipToVisibleRegion(double start, double end);

  std::int32_t GetSpanCount() const;
  bool IsPrepared() const { return prepared; }
  std::int32_t GetResolvedInterpolation() const { return resolvedInterpolation; }
  const double* GetKnots() const { return knots.GetItems(); }
  std::int32_t GetKnotCount() const { return knots.GetCount(); }

  std::int32_t interpolation = FromNode;
  bool closed = false;
  std::int32_t degree = 1;
  std::int32_t subdivision = SubdivisionFromNode;
  std::int32_t count = 8;
  double angle = 5.0;
  double length = 0.1;
  CurveControlPointArray points;
  CurveSpanArray spans;
  CurvePointArray samples;
  std::int32_t flags = 0;
  std::int32_t material = -1;
  // Filled by the curve's GPU geometry before it draws.
  Color color{1, 1, 1, 1};
  bool hasMaterialColor = false;
  Color materialColor;

 private:
  struct ArcEntry {
    std::int32_t span;
    double t;
    double cumulative;
  };

  // False for a degree outside 1 to kMaximumDegree or a fragment too short for its degree.
  bool BuildKnots();
  void SplitByAngle(std::int32_t kind, std::int32_t span, double threshold, double t0, double t1, const Vector& p0,
                    const Vector& p1, std::int32_t depth, Array<Vector>& out) const;
  void SplitByLength(std::int32_t kind, std::int32_t span, double threshold, double t0, double t1, const Vector& p0,
                     const Vector& p1, std::int32_t depth, Array<Vector>& out) const;

  std::int32_t resolvedInterpolation = 0;
  std::int32_t resolvedSubdivision = 0;
  bool prepared = false;
  Array<double> knots;
  double knotLow = 0.0;
  double knotHigh = 0.0;
  Array<ArcEntry> arcTable;
};

}  // namespace QEL
