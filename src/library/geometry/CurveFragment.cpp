/*
 * Stores one run of curve points, moves it in and out of streams, and evaluates it as lines, cubic
 * segments or a weighted B-spline. EvaluateSpan is the core: it takes a span index and a local t,
 * and reads the tangents or knots that must already be in place. Prepare resolves inherited
 * settings and builds those, after which GetPointAt and GetTangentAt map 0 to 1 over the whole
 * run. Read, Copy and Reverse clear the prepared flag, so Prepare has to follow them before these
 * two answer again. Edits made directly to the public points do not clear it.
 */
#include "library/geometry/CurveFragment.h"

#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {

// Natural cubic spline through values at 0, 1, 2, ...: per segment j the first derivative
// coefficient b_j and the end derivative b_j + 2 c_j + 3 d_j.
void SolveNaturalSpline(const std::vector<double>& y, std::vector<double>& start, std::vector<double>& end) {
  const std::size_t n = y.size();
  start.assign(n > 0 ? n - 1 : 0, 0.0);
  end.assign(start.size(), 0.0);
  if (n < 2) return;
  std::vector<double> m(n, 0.0);
  if (n > 2) {
    // Thomas algorithm on rows (1, 4, 1) for the interior second derivatives.
    std::vector<double> diagonal(n, 4.0), rhs(n, 0.0);
    // Each row reads m[i-1] + 4 m[i] + m[i+1] = 6 (y[i+1] - 2 y[i] + y[i-1]), and both end values
    // of m stay 0. For y = 0, 1, 0 the one row gives 4 m[1] = -12, so m[1] = -3.
    for (std::size_t i = 1; i + 1 < n; ++i) rhs[i] = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
    for (std::size_t i = 2; i + 1 < n; ++i) {
      const double w = 1.0 / diagonal[i - 1];
      diagonal[i] -= w;
      rhs[i] -= w * rhs[i - 1];
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
      m[i] = (rhs[i] - (i + 2 < n ? m[i + 1] : 0.0)) / diagonal[i];
      if (i == 1) break;
    }
  }
  for (std::size_t j = 0; j + 1 < n; ++j) {
    // Continuing with y = 0, 1, 0: segment 0 has b = 1 + 3/6 = 1.5, c = 0 and d = -0.5, so it ends
    // with slope 1.5 - 1.5 = 0. Segment 1 starts with b = -1 + 1 = 0, the same slope, which keeps
    // the curve smooth at the shared point.
    const double b = (y[j + 1] - y[j]) - (2.0 * m[j] + m[j + 1]) / 6.0;
    const double c = m[j] / 2.0;
    const double d = (m[j + 1] - m[j]) / 6.0;
    start[j] = b;
    end[j] = b + 2.0 * c + 3.0 * d;
  }
}

Vector Lerp(const Vector& a, const Vector& b, double u) {
  return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u, a.w};
}

}  // namespace

bool CurveFragment::Write(MemoryStream& stream) const {
  // The field order is the record format and has to match Read. The write stands left of && ok, so
  // later fields are still attempted after a failure.
  bool ok = stream.WriteInt32(interpolation);
  ok = stream.WriteBool(closed) && ok;
  ok = stream.WriteInt32(degree) && ok;
  ok = stream.WriteInt32(subdivision) && ok;
  ok = stream.WriteInt32(count) && ok;
  ok = stream.WriteFloat64(angle) && ok;
  ok = stream.WriteFloat64(length) && ok;
  ok = points.Write(stream) && ok;
  ok = spans.Write(stream) && ok;
  ok = samples.Write(stream) && ok;
  ok = stream.WriteInt32(flags) && ok;
  return stream.WriteInt32(material) && ok;
}

bool CurveFragment::Read(MemoryStream& stream) {
  // Knots and arc table belong to the old points, so they go before anything is read. A failed
  // read may leave the fields partly replaced, but never marked as prepared.
  prepared = false;
  knots.Clear();
  arcTable.Clear();
  if (!stream.ReadInt32(interpolation) || !stream.ReadBool(closed) || !stream.ReadInt32(degree) ||
      !stream.ReadInt32(subdivision) || !stream.ReadInt32(count) || !stream.ReadFloat64(angle) ||
      !stream.ReadFloat64(length)) {
    return false;
  }
  if (degree < 1 || degree > kMaximumDegree) return false;
  if (!points.Read(stream) || !spans.Read(stream) || !samples.Read(stream)) return false;
  return stream.ReadInt32(flags) && stream.ReadInt32(material);
}

std::int64_t CurveFragment::GetMemorySize() const {
  // Counts the allocated capacity of the arrays, not their used length, at 184, 12 and 104 bytes
  // an element.
  return 224 + 184LL * points.GetAllocated() + 12LL * spans.GetAllocated() + 104LL * samples.GetAllocated();
}

BoundingBox CurveFragment::GetBounds(const Matrix& M) const {
  BoundingBox box;
  Vector p;
  // Control points count as well as samples, so a fragment not yet tessellated still has bounds.
  for (std::int32_t i = 0; i < points.GetCount(); ++i) {
    Matrix::TransformVector(p, M, points[i].position);
    box.AddPoint(p);
  }
  for (std::int32_t i = 0; i < samples.GetCount(); ++i) {
    Matrix::TransformVector(p, M, samples[i].position);
    box.AddPoint(p);
  }
  return box;
}

void CurveFragment::Transform(const Matrix& M) {
  auto apply = [&](Vector& v, bool direction) {
    // With w 0 the translation of M drops out, as it must for an offset from a point. The w of 1
    // that UpdateTangents leaves is put back afterwards, because EvaluateSpan copies it into its
    // cubic results.
    if (direction) v.w = 0.0;
    const Vector in = v;
    Matrix::TransformVector(v, M, in);
    if (direction) v.w = 1.0;
  };
  for (std::int32_t i = 0; i < points.GetCount(); ++i) {
    CurveControlPoint& p = points[i];
    apply(p.position, false);
    apply(p.inTangent, true);
    apply(p.outTangent, true);
    apply(p.autoInTangent, true);
    apply(p.autoOutTangent, true);
  }
  for (std::int32_t i = 0; i < samples.GetCount(); ++i) {
    apply(samples[i].position, false);
    for (Vector* v : {&samples[i].tangent, &samples[i].normal}) {
      const Vector in = *v;
      Matrix::TransformVector(*v, M, in);
    }
  }
}

void CurveFragment::Translate(const Vector& offset) {
  auto move = [&](Vector& v) {
    v.x += offset.x;
    v.y += offset.y;
    v.z += offset.z;
  };
  // Tangents are offsets from their points and sample parameters are lengths, so a pure shift
  // leaves both as they are.
  for (std::int32_t i = 0; i < points.GetCount(); ++i) move(points[i].position);
  for (std::int32_t i = 0; i < samples.GetCount(); ++i) move(samples[i].position);
}

bool CurveFragment::Copy(const CurveFragment& other) {
  if (&other == this) return true;
  interpolation = other.interpolation;
  closed = other.closed;
  degree = other.degree;
  subdivision = other.subdivision;
  count = other.count;
  angle = other.angle;
  length = other.length;
  flags = other.flags;
  material = other.material;
  // Knots and arc table are not copied, so the copy needs its own Prepare before GetPointAt
  // returns more than a default vector.
  prepared = false;
  return points.Assign(other.points) && spans.Assign(other.spans) && samples.Assign(other.samples);
}

void CurveFragment::Reverse() {
  const std::int32_t n = points.GetCount();
  for (std::int32_t i = 0; i < n / 2; ++i) {
    const CurveControlPoint swap = points[i];
    points[i] = points[n - 1 - i];
    points[n - 1 - i] = swap;
  }
  prepared = false;
}

void CurveFragment::RebuildSpans() {
  spans.Clear();
  const std::int32_t n = points.GetCount();
  // Three closed points give the spans 0-1, 1-2 and 2-0, while three open ones give only the first
  // two. A single closed point yields one span from itself to itself.
  if (closed && n >= 1) {
    for (std::int32_t i = 0; i < n; ++i) spans.Add({i, (i + 1) % n, 0});
  } else if (!closed && n >= 2) {
    for (std::int32_t i = 0; i + 1 < n; ++i) spans.Add({i, i + 1, 0});
  }
}

std::int32_t CurveFragment::GetSpanCount() const {
  const std::int32_t n = points.GetCount();
  return closed ? n : (n > 0 ? n - 1 : 0);
}

void CurveFragment::UpdateTangents(double tension, bool automatic, bool edited, bool corner, std::int32_t point) {
  const std::int32_t n = points.GetCount();
  if (n == 0) return;
  // A negative point index means all points; an index past the end changes nothing.
  const std::int32_t first = point < 0 ? 0 : point;
  const std::int32_t last = point < 0 ? n - 1 : point;
  if (first >= n || last >= n) return;
  auto set = [&](std::int32_t i, const Vector& in, const Vector& out) {
    if (automatic) {
      points[i].autoInTangent = in;
      points[i].autoOutTangent = out;
    }
    if (edited) {
      points[i].inTangent = in;
      points[i].outTangent = out;
    }
  };
  for (std::int32_t i = first; i <= last; ++i) set(i, {}, {});
  // Tangents are stored at a quarter of the curve derivative and EvaluateSpan multiplies them by
  // 4, so tension 1 reproduces the derivative exactly. Changing one factor without the other
  // alters every smooth curve.
  const double k = tension / 4.0;
  if (corner) {
    for (std::int32_t i = first; i <= last; ++i) {
      const Vector& p = points[i].position;
      set(i, Scale(Sub(points[(i + n - 1) % n].position, p), k), Scale(Sub(points[(i + 1) % n].position, p), k));
    }
  } else if (!closed) {
    // The whole spline is solved for each axis even when one point is asked for, since every slope
    // depends on all the points.
    std::vector<double> axis[3][2];
    for (int a = 0; a < 3; ++a) {
      std::vector<double> y(n);
      for (std::int32_t i = 0; i < n; ++i) {
        const Vector& p = points[i].position;
        y[i] = a == 0 ? p.x : a == 1 ? p.y : p.z;
      }
      SolveNaturalSpline(y, axis[a][0], axis[a][1]);
    }
    for (std::int32_t i = first; i <= last; ++i) {
      Vector in, out;
      if (i + 1 < n) out = {axis[0][0][i] * k, axis[1][0][i] * k, axis[2][0][i] * k, 0};
      // The in-tangent points back towards the previous point, hence the minus on the end slope of
      // the segment before. The first point has no such segment and the last has none after it, so
      // those tangents stay zero.
      if (i > 0) in = {-axis[0][1][i - 1] * k, -axis[1][1][i - 1] * k, -axis[2][1][i - 1] * k, 0};
      set(i, in, out);
    }
  } else {
    for (std::int32_t i = first; i <= last; ++i) {
      const Vector& p = points[i].position;
      const Vector& previous = points[(i + n - 1) % n].position;
      const Vector& next = points[(i + 1) % n].position;
      const Vector d = UnitDirection(Sub(next, previous));
      // Both tangents lie along the line from previous to next and take the length of the shorter
      // side. With neighbours at x = 0 and 10 and the point at 2, l is 2, and tension 1 gives
      // tangents of -0.5 and 0.5.
      const double l = std::fmin(Length(Sub(p, previous)), Length(Sub(p, next)));
      set(i, Scale(d, -l * k), Scale(d, l * k));
    }
  }
  for (std::int32_t i = 0; i < n; ++i) {
    points[i].inTangent.w = points[i].outTangent.w = 1.0;
    points[i].autoInTangent.w = points[i].autoOutTangent.w = 1.0;
  }
}

bool CurveFragment::BuildKnots() {
  knots.Clear();
  const std::int32_t n = points.GetCount();
  const std::int32_t p = degree;
  // The degree limit also bounds the fixed array N in EvaluateSpan. A closed curve can do with one
  // point fewer because its points are reused around the loop.
  if (p < 1 || p > kMaximumDegree || n < 1 || (closed ? n < p : n < p + 1)) return false;
  if (closed) {
    // A closed curve has evenly spaced knots and acts as if its first p points were repeated at
    // the end. For n = 4 and p = 2 the knots are 0 to 8 and the curve uses 2 to 6, one unit a
    // span.
    const std::int64_t total = static_cast<std::int64_t>(n) + 2LL * p + 1;
    if (total > INT32_MAX || !knots.Reserve(static_cast<std::int32_t>(total))) return false;
    for (std::int64_t i = 0; i < total; ++i) knots.Add(static_cast<double>(i));
    knotLow = p;
    knotHigh = static_cast<double>(n) + p;
    return true;
  }
  if (!knots.Reserve(n + p + 1)) return false;
  // Repeating the end knots p + 1 times makes an open curve start and end on its outer points. For
  // n = 5 and p = 3 the one inner knot is 4 - 2 = 2, giving 0, 0, 0, 0, 2, 4, 4, 4, 4.
  for (std::int32_t i = 0; i <= p; ++i) knots.Add(0.0);
  for (std::int32_t k = p + 1; k <= n - 1; ++k) knots.Add(k - (p + 1) / 2.0);
  for (std::int32_t i = 0; i <= p; ++i) knots.Add(n - 1.0);
  knotLow = 0.0;
  knotHigh = n - 1.0;
  return true;
}

Vector CurveFragment::EvaluateSpan(std::int32_t kind, std::int32_t span, double t) const {
  const std::int32_t n = points.GetCount();
  if (n == 0 || span < 0) return {};
  const CurveControlPoint& a = points[span % n];
  const CurveControlPoint& b = points[(span + 1) % n];
  const Vector& P0 = a.position;
  const Vector& P1 = b.position;
  switch (kind) {
    case Linear:
      return Lerp(P0, P1, t);
    case Smooth:
    case Bezier: {
      const Vector& out = kind == Smooth ? a.autoOutTangent : a.outTangent;
      const Vector& in = kind == Smooth ? b.autoInTangent : b.inTangent;
      // Turns the stored quarter tangents into derivatives; the in-tangent changes sign because it
      // points backwards. With P1 - P0 = 4, out = 1 and in = -1, both derivatives are 4, c2 and c3
      // vanish, and the segment is a straight line at even speed.
      const Vector M0 = Scale(out, 4.0);
      const Vector M1 = Scale(in, -4.0);
      const Vector D = Sub(P1, P0);
      const Vector c2 = Sub(Sub(Scale(D, 3.0), Scale(M0, 2.0)), M1);
      const Vector c3 = Sub(Add(M0, M1), Scale(D, 2.0));
      Vector r = Add(Add(Add(P0, Scale(M0, t)), Scale(c2, t * t)), Scale(c3, t * t * t));
      r.w = in.w;
      return r;
    }
    case BSpline: {
      const std::int32_t p = degree;
      const std::int32_t m = closed ? n + p : n;
      // Knots left over from another point count, degree or closed state fail this test and give a
      // default vector instead of reads past the array.
      if (p < 1 || knots.GetCount() != m + p + 1) return {};
      const std::int32_t s = closed ? n : n - 1;
      if (s < 1) return {};
      // A span here is an equal share of the curve's parameter range, not a pair of points the
      // curve passes through. Span 1 at t 0.5 gives u = 1.5 on an open curve and p + 1.5 on a
      // closed one.
      double u = knotLow + (span + t) / s * (knotHigh - knotLow);
      if (u > knotHigh - 1e-14) u = knotHigh - 1e-14;
      // Cox-de Boor over the one knot interval holding u: only the p + 1 functions there
      // are not zero, so the cost follows the degree, not the number of points.
      const std::int32_t intervals = m + p;
      // Written as negated comparisons so that a NaN u is turned away too.
      if (!(u >= knots[0]) || !(u < knots[intervals])) return Vector{0, 0, 0, 1};
      std::int32_t low = 0, high = intervals;
      // Keeps knots[low] <= u < knots[high]. Among repeated knots it settles on the last, so the
      // interval found has a width: u = 0 in 0, 0, 0, 0, 2, 4, 4, 4, 4 ends at index 3.
      while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        if (knots[middle] <= u) {
          low = middle;
        } else {
          high = middle;
        }
      }
      const std::int32_t at = low;
      const std::int32_t first = at - p;
      // N[i] is the function of knot first + i; N[p + 1] stays zero.
      double N[kMaximumDegree + 2] = {};
      N[p] = 1.0;
      for (std::int32_t d = 1; d <= p; ++d) {
        // k has to rise: N[i] is overwritten in place while N[i + 1] must still hold the value of
        // the degree below.
        for (std::int32_t k = at - d < 0 ? 0 : at - d; k <= at && k + d < intervals; ++k) {
          const std::int32_t i = k - first;
          double value = 0.0;
          // Repeated knots can make a denominator zero, but only where the function is zero as
          // well; the tests skip those terms and so avoid 0/0.
          if (N[i] != 0.0) value += (u - knots[k]) / (knots[k + d] - knots[k]) * N[i];
          if (N[i + 1] != 0.0) value += (knots[k + d + 1] - u) / (knots[k + d + 1] - knots[k + 1]) * N[i + 1];
          N[i] = value;
        }
      }
      const std::int32_t from = first < 0 ? 0 : first;
      const std::int32_t to = at < m - 1 ? at : m - 1;
      double sum = 0.0;
      for (std::int32_t k = from; k <= to; ++k) sum += points[k % n].weight * N[k - first];
      Vector r{0, 0, 0, 1};
      if (std::fabs(sum) <= 1e-14) return r;
      for (std::int32_t k = from; k <= to; ++k) {
        // Dividing by the weighted sum makes the shares add up to 1. Two points with N = 0.5 each
        // and weights 1 and 3 count 0.25 and 0.75.
        const double w = points[k % n].weight * N[k - first] / sum;
        r = Add(r, Scale(points[k % n].position, w));
      }
      r.w = 1.0;
      return r;
    }
    default:
      return {};
  }
}

void CurveFragment::Prepare(const CurveNodeSettings& node) {
  resolvedInterpolation = interpolation == FromNode ? node.interpolation : interpolation;
  resolvedSubdivision = subdivision == SubdivisionFromNode ? node.subdivision : subdivision;
  prepared = false;
  if (points.GetCount() < 2) return;
  if (resolvedInterpolation == BSpline && !BuildKnots()) return;
  // Automatic tangents and knots have to exist before the arc table is built, because the table
  // measures the curve through EvaluateSpan.
  if (resolvedInterpolation == Smooth) UpdateTangents(1.0, true, false, false, -1);
  if (resolvedSubdivision == UniformLength) BuildArcLengthTable(resolvedInterpolation);
  prepared = true;
}

Vector CurveFragment::GetPointAt(double u) const {
  if (!prepared) return {};
  // Each span gets an equal part of u whatever its length. Five open points make 4 spans, so u =
  // 0.625 gives x = 2.5: span 2 at t 0.5.
  const double x = u * GetSpanCount();
  const double span = std::floor(x);
  return EvaluateSpan(resolvedInterpolation, static_cast<std::int32_t>(span), x - span);
}

Vector CurveFragment::GetTangentAt(double u) const {
  if (!prepared) return {};
  // Near the end the difference is taken backwards, since a step past 1 on an open curve would
  // wrap towards the first point.
  const bool atEnd = u > 0.99 && u <= 1.0;
  const Vector a = GetPointAt(atEnd ? u - 0.0001 : u);
  const Vector b = GetPointAt(atEnd ? u : u + 0.0001);
  return UnitDirection(Sub(b, a));
}

Vector CurveFragment::GetAverageNormal(const Matrix& M) const {
  Vector sum;
  for (std::int32_t i = 0; i < samples.GetCount(); ++i) {
    const Vector& n = samples[i].normal;
    for (int r = 0; r < 3; ++r) {
      // The last column of M counts by the normal's own w, so a normal with w 0 takes no
      // translation.
      const double v = M.m[r][0] * n.x + M.m[r][1] * n.y + M.m[r][2] * n.z + M.m[r][3] * n.w;
      (r == 0 ? sum.x : r == 1 ? sum.y : sum.z) += v;
    }
  }
  return UnitDirection(sum);
}

Color CurveFragment::GetSampleColor(bool useNodeColor, bool showDirection, std::int32_t sample) const {
  Color c = color;
  if (!useNodeColor && hasMaterialColor) {
    c = materialColor;
    c.Clamp();
  }
  if (showDirection && sample >= 0 && sample < samples.GetCount()) {
    const double v = samples[sample].parameter;
    // A light colour fades to black along the curve, while others start white and reach their own
    // colour at the end. At v = 0.25 white becomes 0.75 grey and (1, 0, 0) becomes (1, 0.75,
    // 0.75).
    if (c.red > 0.5 && c.green > 0.5 && c.blue > 0.5) {
      c.red *= 1 - v;
      c.green *= 1 - v;
      c.blue *= 1 - v;
    } else {
      c.red = (1 - v) + c.red * v;
      c.green = (1 - v) + c.green * v;
      c.blue = (1 - v) + c.blue * v;
    }
  }
  c.alpha = 1.0;
  return c;
}

}  // namespace QEL
