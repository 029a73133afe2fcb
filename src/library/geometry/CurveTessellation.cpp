/*
 * Turns a curve fragment into a line of samples with position, tangent, normal and relative
 * length. Tessellate resolves the settings, charges the expected samples to the budget and
 * collects positions by the chosen subdivision, each through EvaluateSpan. Tangents come from
 * neighbouring positions, normals from neighbouring tangents and parameters from summed chord
 * lengths, so these passes must keep their order. Clipping to the visible part comes last because
 * it cuts by parameter, and the samples it adds at the cuts blend directions found on the whole
 * curve.
 */
#include <cmath>
#include <initializer_list>

#include "library/geometry/CurveFragment.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

namespace {

// Farther than this from a sample, a bend no longer decides its normal: a sample that finds
// none this close takes the last normal found before it, which keeps the search linear on
// long straight stretches.
constexpr std::int32_t kNormalSearchSteps = 32;

CurvePoint Interpolate(const CurvePoint& a, const CurvePoint& b, double u, double parameter) {
  CurvePoint out;
  out.position = {a.position.x + (b.position.x - a.position.x) * u, a.position.y + (b.position.y - a.position.y) * u,
                  a.position.z + (b.position.z - a.position.z) * u, a.position.w};
  auto blend = [&](const Vector& p, const Vector& q) {
    Vector v = Vector::Normalized(
        {p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u, p.z + (q.z - p.z) * u, p.w});
    // Opposed directions cancel halfway between the samples; such a zero result carries w 0.
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) v.w = 0.0;
    return v;
  };
  out.tangent = blend(a.tangent, b.tangent);
  out.normal = blend(a.normal, b.normal);
  out.parameter = parameter;
  return out;
}

}  // namespace

void CurveFragment::BuildArcLengthTable(std::int32_t kind) {
  arcTable.Clear();
  const std::int32_t s = GetSpanCount();
  // Four entries a span plus the closing one at t 1: two spans make 9 entries.
  if (s < 1 || !arcTable.Reserve(4 * s + 1)) return;
  Vector previous;
  double total = 0.0;
  auto add = [&](std::int32_t span, double t) {
    const Vector p = EvaluateSpan(kind, span, t);
    const double d = arcTable.GetCount() == 0 ? 0.0 : Length(Sub(p, previous));
    total += d;
    arcTable.Add({span, t, total});
    previous = p;
  };
  for (std::int32_t j = 0; j < s; ++j) {
    for (double t : {0.0, 0.25, 0.5, 0.75}) add(j, t);
  }
  add(s - 1, 1.0);
  // A curve without length keeps scale 1, which avoids a division by zero and leaves its entries
  // at about 0.
  const double scale = total > 1e-14 ? 1.0 / total : 1.0;
  for (std::int32_t i = 0; i < arcTable.GetCount(); ++i) arcTable[i].cumulative *= scale;
}

void CurveFragment::SplitByAngle(std::int32_t kind, std::int32_t span, double threshold, double t0, double t1,
                                 const Vector& p0, const Vector& p1, std::int32_t depth, Array<Vector>& out) const {
  const double mid = (t0 + t1) / 2;
  const Vector m = EvaluateSpan(kind, span, mid);
  const Vector u = UnitDirection(Sub(m, p0));
  const Vector v = UnitDirection(Sub(p1, m));
  // The measure is 180 times one minus the cosine, not degrees: a right-angle bend scores 180, and
  // a threshold of 5 lets through a turn of about 13.5 degrees. The first level always splits,
  // because the midpoint of an S-shaped span can lie on its chord and look straight.
  if (depth > 0 && threshold > (1.0 - Dot(u, v)) * 180.0) return;
  // Left half, midpoint, right half puts the points out in rising t. Depths 0 to 7 add at most 255
  // points inside a span.
  if (depth != 7) SplitByAngle(kind, span, threshold, t0, mid, p0, m, depth + 1, out);
  out.Add(m);
  if (depth != 7) SplitByAngle(kind, span, threshold, mid, t1, m, p1, depth + 1, out);
}

void CurveFragment::SplitByLength(std::int32_t kind, std::int32_t span, double threshold, double t0, double t1,
                                  const Vector& p0, const Vector& p1, std::int32_t depth, Array<Vector>& out) const {
  // Compares chords, so a straight span of length 1 with threshold 0.3 is halved to 0.5 and then
  // 0.25, which gives three inner points.
  if (threshold > Length(Sub(p1, p0)) || depth == 8) return;
  const double mid = (t0 + t1) / 2;
  const Vector m = EvaluateSpan(kind, span, mid);
  SplitByLength(kind, span, threshold, t0, mid, p0, m, depth + 1, out);
  out.Add(m);
  SplitByLength(kind, span, threshold, mid, t1, m, p1, depth + 1, out);
}

void CurveFragment::Tessellate(const CurveNodeSettings& node) {
  MeshBudget budget;
  Tessellate(node, budget);
}

bool CurveFragment::Tessellate(const CurveNodeSettings& node, MeshBudget& budget) {
  const bool inherit = subdivision == SubdivisionFromNode;
  resolvedInterpolation = interpolation == FromNode ? node.interpolation : interpolation;
  resolvedSubdivision = inherit ? node.subdivision : subdivision;
  const std::int32_t storedCount = inherit ? node.count : count;
  // perSpan counts the samples strictly between two span ends, so a span is cut into perSpan + 1
  // steps. Negative counts act as 0.
  const std::int32_t perSpan = storedCount < 0 ? 0 : storedCount > kMaximumCount ? kMaximumCount : storedCount;
  const double angleLimit = inherit ? node.angle : angle;
  const double lengthLimit = inherit ? node.length : length;
  samples.Clear();
  const std::int32_t n = points.GetCount();
  if (n < 2) return true;
  const std::int32_t kind = resolvedInterpolation;
  // True means only that the budget held; a fragment too short for its degree returns it with no
  // samples.
  if (kind == BSpline && !BuildKnots()) return true;
  if (kind == Smooth) UpdateTangents(1.0, true, false, false, -1);
  if (resolvedSubdivision == UniformLength) BuildArcLengthTable(kind);
  const std::int32_t s = GetSpanCount();
  // The fixed kinds make a known count; the adaptive ones at least a sample a span, and are
  // held to the rest of the budget span by span.
  const bool fixed = resolvedSubdivision == FixedCount || resolvedSubdivision == UniformLength;
  // Three spans with a count of 8 need 3 * 9 + 1 = 28 samples, the last one closing the final
  // span.
  const std::int64_t least = MeshBudget::Product(s, fixed ? perSpan + 1 : 1) + 1;
  if (!budget.Take(least, 0)) return false;
  // The least count is already charged, so it is added back: room is the total this fragment may
  // reach.
  const std::int64_t room = MeshBudget::kMaximum - budget.GetPoints() + least;

  Array<Vector> positions;
  switch (resolvedSubdivision) {
    case ControlPoints:
      for (std::int32_t i = 0; i < s; ++i) positions.Add(EvaluateSpan(kind, i, 0.0));
      positions.Add(EvaluateSpan(kind, s - 1, 1.0));
      break;
    case FixedCount: {
      for (std::int32_t i = 0; i < s; ++i) {
        for (std::int32_t j = 0; j <= perSpan; ++j) {
          // t stays below 1 because the next span's first sample, or the closing one below,
          // supplies that position.
          positions.Add(EvaluateSpan(kind, i, static_cast<double>(j) / (perSpan + 1)));
        }
      }
      positions.Add(EvaluateSpan(kind, s - 1, 1.0));
      break;
    }
    case UniformLength: {
      const std::int32_t entries = arcTable.GetCount();
      if (entries < 2) break;
      const std::int64_t total = static_cast<std::int64_t>(s) * (perSpan + 1);
      // Targets only rise, so the cursor never goes back and the table is walked once. It stops at
      // the last but one entry, which keeps cursor + 1 valid.
      std::int32_t cursor = 0;
      for (std::int64_t k = 0; k <= total; ++k) {
        const double target = total > 0 ? static_cast<double>(k) / total : 0.0;
        while (cursor + 2 < entries && arcTable[cursor + 1].cumulative <= target) ++cursor;
        const ArcEntry& a = arcTable[cursor];
        const ArcEntry& b = arcTable[cursor + 1];
        const double gap = b.cumulative - a.cumulative;
        // A fragment without length has no weights: its samples stay on the entries.
        const double D = gap > 0.0 ? (target - a.cumulative) / gap : 0.0;
        // When b opens the next span its t of 0 stands for t 1 of a's span, so D counts in full:
        // from a.t = 0.75 with D = 0.5, t is 0.375 + 0.5 = 0.875.
        const double t = a.span == b.span ? (1 - D) * a.t + D * b.t : (1 - D) * a.t + D;
        positions.Add(EvaluateSpan(kind, a.span, t));
      }
      break;
    }
    case AdaptiveAngle:
    case AdaptiveLength:
      for (std::int32_t i = 0; i < s; ++i) {
        const Vector p0 = EvaluateSpan(kind, i, 0.0);
        const Vector p1 = EvaluateSpan(kind, i, 1.0);
        positions.Add(p0);
        if (resolvedSubdivision == AdaptiveAngle) {
          SplitByAngle(kind, i, angleLimit, 0.0, 1.0, p0, p1, 0, positions);
        } else {
          SplitByLength(kind, i, lengthLimit, 0.0, 1.0, p0, p1, 0, positions);
        }
        if (i == s - 1) positions.Add(p1);
        // Checked after each span, so the list can overshoot by no more than the points of one
        // span. The excess is charged before giving up, and the samples stay cleared.
        if (positions.GetCount() > room) {
          budget.Take(positions.GetCount() - least, 0);
          return false;
        }
      }
      break;
    default:
      break;
  }
  const std::int32_t N = positions.GetCount();
  if (N > least) budget.Take(N - least, 0);
  if (N == 0 || !samples.Resize(N)) return true;
  for (std::int32_t i = 0; i < N; ++i) samples[i].position = positions[i];

  const std::int32_t e = N - 1;
  if (N >= 2) {
    for (std::int32_t i = 0; i < N; ++i) {
      Vector sum;
      if (closed && e > 0) {
        // The last sample of a closed curve repeats the first, so the loop has e distinct samples.
        // With N = 5, samples 0 and 4 both take 3 and 1 as neighbours and get the same tangent.
        const std::int32_t previous = ((i - 1) % e + e) % e;
        const std::int32_t next = (i + 1) % e;
        sum = Add(UnitDirection(Sub(samples[i].position, samples[previous].position)),
                  UnitDirection(Sub(samples[next].position, samples[i].position)));
      } else {
        if (i > 0) sum = Add(sum, UnitDirection(Sub(samples[i].position, samples[i - 1].position)));
        if (i < e) sum = Add(sum, UnitDirection(Sub(samples[i + 1].position, samples[i].position)));
      }
      samples[i].tangent = UnitDirection(sum);
    }
    // The pair of samples d steps either side of j, as the ends clamp or the loop wraps.
    auto bend = [&](std::int32_t j, std::int32_t d) {
      std::int32_t F, k;
      if (closed) {
        F = static_cast<std::int32_t>(((static_cast<std::int64_t>(j) - d) % e + e) % e);
        k = static_cast<std::int32_t>((static_cast<std::int64_t>(j) + d) % e);
      } else {
        F = j > d ? j - d : 0;
        k = e - j > d ? j + d : e;
      }
      const Vector& Tj = samples[j].tangent;
      // The cross products point across the plane in which the curve turns and grow with the
      // sharpness of the turn; parallel tangents give zero.
      return Add(Cross(samples[F].tangent, Tj), Cross(Tj, samples[k].tangent));
    };
    const std::int32_t reach = N < kNormalSearchSteps ? N : kNormalSearchSteps;
    std::int32_t firstFound = -1;
    for (std::int32_t j = 0; j < N; ++j) {
      Vector C;
      bool found = false;
      // Widens the pair until the turn is clear enough to trust its direction, since on a nearly
      // straight stretch close tangents give only rounding noise.
      for (std::int32_t d = 1; d <= reach && !found; ++d) {
        C = bend(j, d);
        found = Length(C) > 0.001;
      }
      if (found) {
        samples[j].normal = UnitDirection(C);
        if (firstFound < 0) firstFound = j;
      } else if (firstFound >= 0) {
        samples[j].normal = samples[j - 1].normal;
      } else {
        // No bend has been found so far, so the widest pair stands in. The pass below replaces
        // this normal if a later sample finds a bend.
        samples[j].normal = UnitDirection(reach < N ? bend(j, N) : C);
      }
    }
    for (std::int32_t j = 0; j < firstFound; ++j) samples[j].normal = samples[firstFound].normal;
    if (closed) samples[e].normal = samples[N - 2].normal;
  }
  double total = 0.0;
  samples[0].parameter = 0.0;
  for (std::int32_t i = 1; i < N; ++i) {
    total += Length(Sub(samples[i].position, samples[i - 1].position));
    samples[i].parameter = total;
  }
  // Without length the parameters stay at their raw sums, about 0, rather than being divided by
  // zero.
  if (total > 1e-14) {
    for (std::int32_t i = 0; i < N; ++i) samples[i].parameter /= total;
  }
  ClipToVisibleRegion(node.visibleStart, node.visibleEnd);
  return true;
}

void CurveFragment::ClipToVisibleRegion(double start, double end) {
  Array<CurvePoint> kept;
  bool started = false;
  for (std::int32_t i = 0; i < samples.GetCount(); ++i) {
    const CurvePoint& sample = samples[i];
    const double v = sample.parameter;
    auto boundary = [&](double at) {
      // Interpolates only across a real step in parameter; at the first sample or a repeated
      // position the sample is copied, since the division would be by zero.
      if (i > 0 && v > samples[i - 1].parameter) {
        return Interpolate(samples[i - 1], sample, (at - samples[i - 1].parameter) / (v - samples[i - 1].parameter), at);
      }
      CurvePoint copy = sample;
      copy.parameter = at;
      return copy;
    };
    // With parameters 0, 0.5 and 1 and a region of 0.25 to 0.75, the result is 0.25, 0.5 and 0.75:
    // parameters still refer to the whole curve. With start 0 the first sample is rebuilt here, as
    // its own parameter is not above start.
    if (!started && v > start) {
      started = true;
      kept.Add(boundary(start));
    }
    if (v > end) {
      if (started) kept.Add(boundary(end));
      break;
    }
    if (v > start) kept.Add(sample);
  }
  if (!samples.Resize(kept.GetCount())) return;
  for (std::int32_t i = 0; i < kept.GetCount(); ++i) samples[i] = kept[i];
}

}  // namespace QEL
