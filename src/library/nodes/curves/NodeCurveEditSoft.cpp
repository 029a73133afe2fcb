/*
 * Turns the current selection into what a transform tool needs: a weight for each point, a pivot
 * and a direction, and applies moves and matrices through those weights. UpdateSoftSelection marks
 * the selected points as seeds, measures each point's distance to a seed within its own fragment,
 * stores selectionWeight and clears the marks again. MoveWeightedPoints, TransformWeightedPoints
 * and UpdateWeightedTangents read the stored weights, so these have to be brought up to date after
 * a change of selection and before a move. Positions, pivot and direction are held in the curve's
 * own coordinates.
 */
#include <cmath>
#include <vector>

#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/KdPointTree.h"
#include "library/geometry/MeshSelection.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/nodes/curves/NodeCurveEditSupport.h"

namespace QEL {

namespace {

// Stands for a point that no seed has reached yet; real distances are never negative.
constexpr double kUnset = -1.0;

double Distance(const Vector& a, const Vector& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The threshold lies between kUnset and 0, so no exact comparison of doubles is needed.
bool IsSet(double d) { return d > -0.5; }

// Lowers the distance of p to the way through its neighbour q, if that is shorter. With d[q] = 3
// and a step of 2 the offer is 5, which replaces an unset value or a 7 but not a 4.
void Offer(std::vector<double>& d, std::int32_t p, std::int32_t q, const CurveControlPointArray& points) {
  if (!IsSet(d[q])) return;
  const double offer = d[q] + Distance(points[p].position, points[q].position);
  if (!IsSet(d[p]) || offer < d[p]) d[p] = offer;
}

// The shortest way along the control polygon to a seed. A forward and a backward sweep reach
// every point of an open polygon; around a closed one each sweep runs twice, so that the way
// through the closing span is found as well.
void PolygonDistances(const CurveFragment& fragment, std::vector<double>& d) {
  const CurveControlPointArray& points = fragment.points;
  const std::int32_t n = points.GetCount();
  if (n < 2) return;
  // On a closed unit square with its seed at point 0 the forward sweep gives point 3 the distance
  // 3. The backward sweep offers it 1 through point 0, but only in its second lap, once k = 3 is
  // reached.
  const std::int32_t laps = fragment.closed ? 2 : 1;
  for (std::int32_t k = 1; k < laps * n; ++k) {
    const std::int32_t p = k % n;
    Offer(d, p, (p + n - 1) % n, points);
  }
  // Starts one before the last index, so on an open polygon p + 1 never wraps round to the first
  // point.
  for (std::int32_t k = laps * n - 2; k >= 0; --k) {
    const std::int32_t p = k % n;
    Offer(d, p, (p + 1) % n, points);
  }
}

// Beyond the radius every weight is 0, so only seeds within it are looked for; with many
// seeds a tree of them keeps this from growing with points times seeds.
void StraightDistances(const CurveFragment& fragment, double radius, std::vector<double>& d) {
  constexpr std::int32_t kSeedsSearchedDirectly = 64;
  const CurveControlPointArray& points = fragment.points;
  const std::int32_t n = points.GetCount();
  Array<std::int32_t> seeds;
  for (std::int32_t i = 0; i < n; ++i)
    if (points[i].flags & NodeCurveEdit::kPointMarked) seeds.Add(i);
  // Without seeds each distance stays unset; this is the usual case for the fragments that are not
  // active in modes 1 and 2.
  if (seeds.GetCount() == 0) return;
  auto offer = [&](std::int32_t j, std::int32_t seed) {
    const double distance = Distance(points[j].position, points[seed].position);
    if (!IsSet(d[j]) || distance < d[j]) d[j] = distance;
  };
  KdPointTree tree;
  // The tree needs a finite positive radius to search with. Reserve comes last, so it is tried
  // only when the tree is wanted, and if it fails the direct loop takes over.
  const bool searchTree = seeds.GetCount() > kSeedsSearchedDirectly && radius > 0.0 && std::isfinite(radius) &&
                          tree.Reserve(seeds.GetCount());
  if (searchTree) {
    for (std::int32_t s = 0; s < seeds.GetCount(); ++s) tree.Add(points[seeds[s]].position, seeds[s]);
    tree.Build();
  }
  KdQuery query;
  // The query finds points strictly inside; a seed at exactly the radius still weighs.
  const double searched = radius * (1.0 + 1e-9) + 1e-12;
  query.radiusSquared = searched * searched;
  for (std::int32_t j = 0; j < n; ++j) {
    // Seeds already have distance 0 from the caller.
    if (points[j].flags & NodeCurveEdit::kPointMarked) continue;
    if (!searchTree) {
      for (std::int32_t s = 0; s < seeds.GetCount(); ++s) offer(j, seeds[s]);
      continue;
    }
    query.point = points[j].position;
    // The query object is reused, so the results of the previous point are emptied first.
    query.results.Resize(0);
    tree.Query(query);
    for (std::int32_t r = 0; r < query.results.GetCount(); ++r) offer(j, query.results[r]->index);
  }
}

// Marks are separate from the selection flag, so that the three element modes can all feed the
// same distance code without changing what is selected.
void MarkSelectedPoints(CurveFragment& fragment) {
  CurveControlPointArray& points = fragment.points;
  for (std::int32_t i = 0; i < points.GetCount(); ++i)
    if (points[i].flags & NodeCurveEdit::kPointSelected) points[i].flags |= NodeCurveEdit::kPointMarked;
}

// A span has no weight of its own, so its two end points become the seeds. An end shared by two
// selected spans is simply marked twice.
void MarkSelectedSpanEnds(CurveFragment& fragment) {
  CurveControlPointArray& points = fragment.points;
  const std::int32_t n = points.GetCount();
  for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
    const CurveSpan& span = fragment.spans[s];
    if (!(span.flags & NodeCurveEdit::kSpanSelected)) continue;
    if (span.from >= 0 && span.from < n) points[span.from].flags |= NodeCurveEdit::kPointMarked;
    if (span.to >= 0 && span.to < n) points[span.to].flags |= NodeCurveEdit::kPointMarked;
  }
}

// Scales to length 1 and takes w from the caller. A zero vector gives all zeros, w included,
// instead of a division by zero.
Vector Unit(const Vector& v, double w) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0) return Vector{0.0, 0.0, 0.0, 0.0};
  return Vector{v.x / length, v.y / length, v.z / length, w};
}

}  // namespace

// Recomputes selectionWeight for each point of the base curve. Missing settings count as soft
// selection switched off, and the weights are then plain 1 or 0.
void NodeCurveEdit::UpdateSoftSelection() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  const DataContainer* settings = SoftSelectionSettings::Get();
  const bool enabled = settings && settings->GetBool(SoftSelectionSettings::kEnabledId);
  const bool shown = settings && settings->GetBool(SoftSelectionSettings::kShowWeightsId);
  const std::int32_t distanceMode = settings ? settings->GetInt32(SoftSelectionSettings::kDistanceId) : 0;
  const std::int32_t falloff = settings ? settings->GetInt32(SoftSelectionSettings::kFalloffId) : 0;
  const double radius = settings ? settings->GetFloat64(SoftSelectionSettings::kRadiusId) : 0.0;

  const std::int32_t mode = GetElementMode();
  CurveFragment* active = GetActiveFragment(false);
  CurveFragmentList& fragments = curve->GetFragments();
  if (mode == 1 && active) MarkSelectedPoints(*active);
  if (mode == 2 && active) MarkSelectedSpanEnds(*active);
  // In this mode whole fragments are selected, so each of their points is a seed whatever its own
  // selection flag says.
  if (mode == 3) {
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      if (!(fragments[f]->flags & kFragmentSelected)) continue;
      CurveControlPointArray& points = fragments[f]->points;
      for (std::int32_t i = 0; i < points.GetCount(); ++i) points[i].flags |= kPointMarked;
    }
  }

  std::vector<double> d;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveFragment& fragment = *fragments[f];
    // Cleared first, so the flag also goes away when soft selection or the display of weights has
    // been switched off.
    fragment.flags &= ~kFragmentInfluences;
    if (enabled && shown) fragment.flags |= kFragmentInfluences;
    CurveControlPointArray& points = fragment.points;
    const std::int32_t n = points.GetCount();
    if (!enabled) {
      for (std::int32_t i = 0; i < n; ++i) {
        points[i].selectionWeight = (points[i].flags & kPointMarked) ? 1.0 : 0.0;
        // The mark is working state of this method and must be gone at the end, or the point would
        // be a seed again the next time.
        points[i].flags &= ~kPointMarked;
      }
      continue;
    }
    d.assign(static_cast<std::size_t>(n), kUnset);
    // Seeds start at 0 and the other points unset. Points that stay unset hand kUnset on to
    // SoftSelectionWeight.
    for (std::int32_t i = 0; i < n; ++i) d[i] = (points[i].flags & kPointMarked) ? 0.0 : kUnset;
    if (distanceMode == 1) PolygonDistances(fragment, d);
    else StraightDistances(fragment, radius, d);
    for (std::int32_t i = 0; i < n; ++i) {
      // A radius of 0 or less gives each point weight 0, the seeds included.
      points[i].selectionWeight = radius > 0.0 ? SoftSelectionWeight(d[i], radius, falloff) : 0.0;
      points[i].flags &= ~kPointMarked;
    }
  }
}

// The pivot is the mean of the selected positions. It is reset first, so an empty selection or a
// missing curve leaves it at the origin.
void NodeCurveEdit::UpdateSelectionPivot() {
  selectionPivot = Vector{0.0, 0.0, 0.0, 1.0};
  const CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  const CurveFragment* active = GetActiveFragment(false);
  double sum[3] = {0.0, 0.0, 0.0};
  std::int64_t counted = 0;
  auto add = [&](const Vector& p) {
    sum[0] += p.x;
    sum[1] += p.y;
    sum[2] += p.z;
    ++counted;
  };
  switch (GetElementMode()) {
    case 1:
      if (active) {
        for (std::int32_t i = 0; i < active->points.GetCount(); ++i)
          if (active->points[i].flags & kPointSelected) add(active->points[i].position);
      }
      break;
    case 2:
      if (active) {
        const std::int32_t n = active->points.GetCount();
        for (std::int32_t s = 0; s < active->spans.GetCount(); ++s) {
          const CurveSpan& span = active->spans[s];
          if (!(span.flags & kSpanSelected)) continue;
          // Both ends are added for each span, which makes the pivot the mean of the span
          // midpoints. Selected spans 0..1 and 1..2 with points at x = 0, 2 and 4 give (0 + 2 + 2
          // + 4) / 4 = 2.
          if (span.from >= 0 && span.from < n) add(active->points[span.from].position);
          if (span.to >= 0 && span.to < n) add(active->points[span.to].position);
        }
      }
      break;
    case 3: {
      // The selected fragments turn and scale about their own centre.
      const CurveFragmentList& fragments = curve->GetFragments();
      for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
        if (!(fragments[f]->flags & kFragmentSelected)) continue;
        for (std::int32_t i = 0; i < fragments[f]->points.GetCount(); ++i) add(fragments[f]->points[i].position);
      }
      break;
    }
    default:
      break;
  }
  if (counted == 0) return;
  const double scale = 1.0 / static_cast<double>(counted);
  selectionPivot = Vector{sum[0] * scale, sum[1] * scale, sum[2] * scale, 1.0};
}

// A direction exists for exactly one selected point or span of an active fragment with at least
// three points. In other cases the zero vector set first remains, which GetSelectionDirection
// takes as no direction.
void NodeCurveEdit::UpdateSelectionDirection() {
  selectionDirection = Vector{0.0, 0.0, 0.0, 1.0};
  const CurveFragment* active = GetActiveFragment(false);
  if (!active || active->points.GetCount() < 3) return;
  const CurveControlPointArray& points = active->points;
  const std::int32_t n = points.GetCount();
  const std::int32_t mode = GetElementMode();
  if (mode == 1) {
    std::int32_t selected = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!(points[i].flags & kPointSelected)) continue;
      // A second selected point makes the direction ambiguous, so the zero vector stays.
      if (selected >= 0) return;
      selected = i;
    }
    if (selected < 0) return;
    std::int32_t previous = selected - 1;
    std::int32_t next = selected + 1;
    // At an end of an open curve the point stands in for its missing neighbour; on a closed one
    // the index wraps. With four points and point 0 selected, previous is 0 when open and 3 when
    // closed.
    if (previous < 0) previous = active->closed ? n - 1 : 0;
    if (next >= n) next = active->closed ? 0 : n - 1;
    const Vector& a = points[previous].position;
    const Vector& b = points[next].position;
    selectionDirection = Unit(Vector{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}, a.w);
  } else if (mode == 2) {
    std::int32_t selected = -1;
    for (std::int32_t s = 0; s < active->spans.GetCount(); ++s) {
      if (!(active->spans[s].flags & kSpanSelected)) continue;
      if (selected >= 0) return;
      selected = s;
    }
    if (selected < 0) return;
    const CurveSpan& span = active->spans[selected];
    if (span.from < 0 || span.from >= n || span.to < 0 || span.to >= n) return;
    const Vector& a = points[span.from].position;
    const Vector& b = points[span.to].position;
    selectionDirection = Unit(Vector{b.x - a.x, b.y - a.y, b.z - a.z, 0.0}, b.w);
  }
}

// selectionPivot is kept in node coordinates. A point that is local, or given while editing
// locally, is stored as it is; otherwise it is a world point and goes through the inverse of the
// node's world matrix.
void NodeCurveEdit::SetSelectionPivot(const Vector& point, bool local) {
  if (local || IsLocalEditing()) {
    selectionPivot = point;
    return;
  }
  Matrix inverse = WorldMatrixOf(*this);
  inverse.PseudoInvertAffine();
  Matrix::TransformVector(selectionPivot, inverse, Vector{point.x, point.y, point.z, 1.0});
}

Vector NodeCurveEdit::GetWorldSelectionDirection() const {
  if (IsLocalEditing()) return selectionDirection;
  // A direction turns and scales with the node but does not move with it.
  Vector out;
  const Vector& d = selectionDirection;
  // A w of 0 leaves the translation out; the stored w is put back afterwards.
  Matrix::TransformVector(out, WorldMatrixOf(*this), Vector{d.x, d.y, d.z, 0.0});
  out.w = d.w;
  return out;
}

// Gives the y axis when there is no direction, so callers do not get a zero vector. The exact test
// for zero works because Unit returns either exact zeros or a vector of length 1.
Vector NodeCurveEdit::GetSelectionDirection() const {
  const Vector& d = selectionDirection;
  if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) return Vector{0.0, 1.0, 0.0, 0.0};
  return Vector{d.x, d.y, d.z, 0.0};
}

bool NodeCurveEdit::HasCurvePoints() const {
  const CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return false;
  const CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f)
    if (fragments[f] && fragments[f]->points.GetCount() > 0) return true;
  return false;
}

// Succeeds only when the active fragment has exactly one selected point. On false, position is
// left untouched.
bool NodeCurveEdit::GetSingleSelectedPoint(Vector& position) const {
  const CurveFragment* fragment = GetActiveFragment(false);
  if (!fragment) return false;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < fragment->points.GetCount(); ++i) {
    if ((fragment->points[i].flags & kPointSelected) == 0) continue;
    if (found >= 0) return false;
    found = i;
  }
  if (found < 0) return false;
  position = fragment->points[found].position;
  return true;
}

// Moves the selected handles of the single selected point. False means that nothing was moved: no
// single point, or neither of its handles selected.
bool NodeCurveEdit::MoveSelectedTangents(const Vector& nodeStep) {
  CurveFragment* fragment = GetActiveFragment(false);
  Vector ignored;
  if (!fragment || !GetSingleSelectedPoint(ignored)) return false;
  for (std::int32_t i = 0; i < fragment->points.GetCount(); ++i) {
    CurveControlPoint& point = fragment->points[i];
    if ((point.flags & kPointSelected) == 0) continue;
    const bool in = (point.flags & kPointInHandleSelected) != 0;
    const bool out = (point.flags & kPointOutHandleSelected) != 0;
    if (!in && !out) return false;
    const auto move = [&](Vector& handle) {
      // The step is scaled by the handle's w to match its homogeneous coordinates; a w of 0 would
      // cancel the step, so 1 is used.
      const double w = handle.w != 0.0 ? handle.w : 1.0;
      handle.x += nodeStep.x * w;
      handle.y += nodeStep.y * w;
      handle.z += nodeStep.z * w;
    };
    // Tangents are offsets from their point, so negating one gives the opposite handle at the same
    // length. The target keeps its own w.
    const auto mirror = [](const Vector& from, Vector& to) { to = Vector{-from.x, -from.y, -from.z, to.w}; };
    const bool mirrored = (point.flags & kPointLocked) != 0;
    if (in) {
      move(point.inTangent);
      // Mirroring applies when just one handle is selected. On a locked point an in handle (1, 0,
      // 0) moved by (0, 1, 0) becomes (1, 1, 0) and the out handle (-1, -1, 0). With both selected
      // each simply takes the step.
      if (mirrored && !out) mirror(point.inTangent, point.outTangent);
    }
    if (out) {
      move(point.outTangent);
      if (mirrored && !in) mirror(point.outTangent, point.inTangent);
    }
    return true;
  }
  return false;
}

// Tangents need no change here, because they are offsets from the position and move along with it.
void NodeCurveEdit::MoveWeightedPoints(const Vector& nodeStep) {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveControlPointArray& points = fragments[f]->points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
      CurveControlPoint& point = points[i];
      if (point.selectionWeight <= 0.0) continue;
      // Scaling by w makes the step right for homogeneous coordinates. With weight 0.5, w = 2 and
      // a step of 4 in x, x grows by 4, which is 2 after division by w, half the step.
      const double k = point.selectionWeight * point.position.w;
      point.position.x += nodeStep.x * k;
      point.position.y += nodeStep.y * k;
      point.position.z += nodeStep.z * k;
    }
  }
}

// The callback builds a matrix for each point from its weight, so a partly weighted point gets a
// matrix of its own and not a blend of two positions. context is handed through to it unread.
void NodeCurveEdit::TransformWeightedPoints(WeightMatrix matrixOfWeight, const void* context) {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve || !matrixOfWeight) return;
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveControlPointArray& points = fragments[f]->points;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
      CurveControlPoint& point = points[i];
      if (point.selectionWeight <= 0.0) continue;
      const Matrix M = matrixOfWeight(point.selectionWeight, context);
      // A copy, because the tangents below need the old position next to the mapped one.
      const Vector p = point.position;
      Vector mapped;
      Matrix::TransformVector(mapped, M, p);
      // Tangents follow the linear part at the old position.
      const auto follow = [&](Vector& tangent) {
        Vector end;
        Matrix::TransformVector(end, M, Vector{p.x + tangent.x, p.y + tangent.y, p.z + tangent.z, p.w});
        // The tangent's tip is mapped and the mapped point taken off again, so the translation
        // cancels out. A quarter turn about z with any shift takes the tangent (1, 0, 0) to (0, 1,
        // 0).
        tangent = Vector{end.x - mapped.x, end.y - mapped.y, end.z - mapped.z, end.w};
      };
      follow(point.inTangent);
      follow(point.outTangent);
      point.position = mapped;
    }
  }
}

// Goes by the weights of the last UpdateSoftSelection, so points that a weighted move did not
// touch are left alone.
void NodeCurveEdit::UpdateWeightedTangents() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveFragment& fragment = *fragments[f];
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) {
      // The two flags are the reverse of those in RecomputeTangents, which asks for the edited
      // tangents; the edited pair is not requested here, so handles set by the user are not asked
      // to change.
      if (fragment.points[i].selectionWeight > 0.0) fragment.UpdateTangents(1.0, true, false, false, i);
    }
  }
}

}  // namespace QEL
