/*
 * Carries out the edit commands of a curve node on control points, spans and whole fragments of
 * its base curve. A command usually checks that it has something to work on, calls
 * RecordAttributesChange, changes the data and ends with UpdateAfterEdit; the record call comes
 * before the first write to the curve. Where points are dropped or put between others, a second
 * array is filled and then assigned, so indices into the old array hold while it is read. Both
 * split commands go through ReplaceByPieces, which deletes the source fragment, and the commands
 * on whole fragments mostly take their targets from CollectTargetFragments.
 */
#include <cmath>
#include <new>

#include "library/core/PickHitList.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/geometry/VectorOps.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/nodes/curves/NodeCurveEditSupport.h"
#include "library/tools/Tool.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

// A fragment with this subdivision takes its midpoint count from the node's attributes instead of
// its own count field; GetMidpointsCount and SetMidpointsCount both branch on it.
constexpr std::int32_t kFromNode = CurveFragment::SubdivisionFromNode;

// The edited tangents of every point (or of one), smooth or as corners; the automatic pair
// is the evaluation's own.
void RecomputeTangents(CurveFragment& fragment, bool corner, std::int32_t point) {
  // A point of -1 stands for all points. The soften and harden commands pass an index instead, so
  // that unselected points keep their tangents.
  fragment.UpdateTangents(1.0, false, true, corner, point);
}

bool PointSelected(const CurveControlPoint& point) { return (point.flags & NodeCurveEdit::kPointSelected) != 0; }

// The zero tangents are placeholders: AddPoint and InsertPoint run RecomputeTangents over the
// whole fragment once the point is in its place. Flags start at 0, so the caller sets the
// selection itself.
CurveControlPoint NewPoint(const Vector& position) {
  CurveControlPoint point;
  point.position = Vector{position.x, position.y, position.z, 1.0};
  const Vector none{0.0, 0.0, 0.0, 1.0};
  point.inTangent = point.outTangent = point.autoInTangent = point.autoOutTangent = none;
  point.weight = 1.0;
  point.flags = 0;
  return point;
}

// A fragment with the source's settings, colour source and flags, and no points yet.
CurveFragment* NewFragmentLike(const CurveFragment& source) {
  // Null comes back when the allocation fails, so callers have to check. The caller owns the
  // fragment until a fragment list has accepted it.
  auto* fragment = new (std::nothrow) CurveFragment;
  if (!fragment) return nullptr;
  fragment->interpolation = source.interpolation;
  fragment->closed = source.closed;
  fragment->degree = source.degree;
  fragment->subdivision = source.subdivision;
  fragment->count = source.count;
  fragment->angle = source.angle;
  fragment->length = source.length;
  // The selection bit is among these flags, so a piece of a selected fragment starts out selected
  // too.
  fragment->flags = source.flags;
  fragment->material = source.material;
  return fragment;
}

// The input's w is replaced by 1, so the matrix's translation applies whatever w the point
// carried.
Vector Transformed(const Matrix& matrix, const Vector& point) {
  Vector out;
  Matrix::TransformVector(out, matrix, Vector{point.x, point.y, point.z, 1.0});
  return out;
}

// The view's depth axis: 2 (z) in a Front view, 1 (y) in a Top view, 0 (x) in a Side view,
// -1 in the others.
std::int32_t DepthAxis(const ControlView3D& view) {
  switch (view.GetViewKind()) {
    case ControlView3D::kFront:
      return 2;
    case ControlView3D::kTop:
      return 1;
    case ControlView3D::kSide:
      return 0;
    default:
      return -1;
  }
}

// An axis that is neither 0 nor 1 yields z, also the -1 of DepthAxis, so callers test for a
// negative axis first.
double& Component(Vector& v, std::int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// Common frame of the commands that change just the active fragment. Without an active fragment
// nothing is recorded or refreshed. A change that returns early has still been recorded, which is
// why commands such as DuplicatePoints test the selection before they come here.
template <typename Change>
void NodeCurveEdit::RunOnActiveFragment(const char16_t* label, Change change) {
  CurveFragment* active = GetActiveFragment(false);
  if (!active) return;
  RecordAttributesChange(label);
  change(*active);
  UpdateAfterEdit(kRefreshGeometry);
}

// Point commands.

void NodeCurveEdit::DeletePoints() {
  RunOnActiveFragment(u"Delete Points", [](CurveFragment& fragment) {
    // Collecting the survivors avoids removing entries from the array while it is being walked.
    // With every point selected the fragment stays in the list with no points.
    CurveControlPointArray kept;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      if (!PointSelected(fragment.points[i])) kept.Add(fragment.points[i]);
    fragment.points.Assign(kept);
  });
}

// Each selected point gets a copy right behind it, at the same position. With B selected, A B C
// becomes A B B C. The test for a selection comes first, so that an empty one leaves no record.
void NodeCurveEdit::DuplicatePoints() {
  CurveFragment* active = GetActiveFragment(false);
  if (!active) return;
  bool any = false;
  for (std::int32_t i = 0; i < active->points.GetCount(); ++i) any = any || PointSelected(active->points[i]);
  if (!any) return;
  RunOnActiveFragment(u"Duplicate Points", [](CurveFragment& fragment) {
    CurveControlPointArray sequence;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i) {
      const CurveControlPoint& point = fragment.points[i];
      sequence.Add(point);
      if (!PointSelected(point)) continue;
      CurveControlPoint copy = point;
      // The original stays selected and the copy does not, so a following move pulls the two
      // apart.
      copy.flags &= ~kPointSelected;
      sequence.Add(copy);
    }
    fragment.points.Assign(sequence);
  });
}

// Replaces a fragment by one new fragment for each index range. starts and ends run in parallel
// and an end belongs to its piece: 0..2 and 2..4 give two pieces of three points that share point
// 2. The source is deleted here, so the caller must not touch it, or references into it,
// afterwards.
void NodeCurveEdit::ReplaceByPieces(CurveFragment& source, const Array<std::int32_t>& starts,
                                    const Array<std::int32_t>& ends) {
  CustomDataCurve* curve = GetBaseCurve();
  CurveFragmentList& fragments = curve->GetFragments();
  CurveFragment* last = nullptr;
  for (std::int32_t k = 0; k < starts.GetCount(); ++k) {
    CurveFragment* piece = NewFragmentLike(source);
    if (!piece) continue;
    for (std::int32_t i = starts[k]; i <= ends[k]; ++i) piece->points.Add(source.points[i]);
    // The list owns the piece once Add succeeds; after a failed Add it is still ours to delete.
    if (!fragments.Add(piece)) {
      delete piece;
      continue;
    }
    last = piece;
  }
  // The source can go only now, since each piece copies its settings and points from it.
  fragments.RemoveAndDelete(&source);
  // The last piece that was added becomes the active fragment; last is null if none could be.
  SelectFragment(last);
}

void NodeCurveEdit::SplitAtPoints() {
  CurveFragment* active = GetActiveFragment(false);
  if (!active) return;
  const CurveControlPointArray& points = active->points;
  const std::int32_t n = points.GetCount();
  if (n < 3) return;
  bool inner = false;
  // The first and last points do not count, as a cut there would split nothing off. Fewer than
  // three points means there is no inner point at all.
  for (std::int32_t i = 1; i + 1 < n; ++i) inner = inner || PointSelected(points[i]);
  if (!inner) return;
  RecordAttributesChange(u"Points Split");
  Array<std::int32_t> starts;
  Array<std::int32_t> ends;
  std::int32_t start = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    // The last index closes the final piece whether it is selected or not.
    if (i != n - 1 && !PointSelected(points[i])) continue;
    starts.Add(start);
    ends.Add(i);
    start = i;
  }
  ReplaceByPieces(*active, starts, ends);
  UpdateAfterEdit(kRefreshGeometry);
}

// The first selected point decides for the whole selection, so a mixed one ends up uniform:
// locked, unlocked becomes unlocked for both. MoveSelectedTangents reads this flag to decide
// whether the opposite handle is mirrored.
void NodeCurveEdit::ToggleTangentsLock() {
  RunOnActiveFragment(u"Tangents Lock", [](CurveFragment& fragment) {
    CurveControlPointArray& points = fragment.points;
    std::int32_t first = -1;
    for (std::int32_t i = 0; i < points.GetCount() && first < 0; ++i)
      if (PointSelected(points[i])) first = i;
    if (first < 0) return;
    const bool unlock = (points[first].flags & kPointLocked) != 0;
    for (std::int32_t i = 0; i < points.GetCount(); ++i) {
      if (!PointSelected(points[i])) continue;
      if (unlock) points[i].flags &= ~kPointLocked;
      else points[i].flags |= kPointLocked;
    }
  });
}

void NodeCurveEdit::SoftenTangents() {
  RunOnActiveFragment(u"Tangents Soft", [](CurveFragment& fragment) {
    // The update runs point by point because its index argument names either one point or, as -1,
    // all of them.
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      if (PointSelected(fragment.points[i])) RecomputeTangents(fragment, false, i);
  });
}

void NodeCurveEdit::HardenTangents() {
  RunOnActiveFragment(u"Tangents Hard", [](CurveFragment& fragment) {
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      if (PointSelected(fragment.points[i])) RecomputeTangents(fragment, true, i);
  });
}

// Puts a new point halfway along each selected span. The sequence is rebuilt span by span: the
// span's from point, then the new middle if the span is selected, and at the end the last point,
// which no span of an open curve starts from.
void NodeCurveEdit::InsertCenterPoints() {
  CurveFragment* active = GetActiveFragment(false);
  if (!active) return;
  std::int32_t selectedSpans = 0;
  for (std::int32_t s = 0; s < active->spans.GetCount(); ++s)
    if (active->spans[s].flags & kSpanSelected) ++selectedSpans;
  if (selectedSpans == 0) return;
  RunOnActiveFragment(u"Insert Center Point", [selectedSpans](CurveFragment& fragment) {
    const CurveControlPointArray& points = fragment.points;
    const std::int32_t n = points.GetCount();
    auto valid = [n](std::int32_t i) { return i >= 0 && i < n; };
    CurveControlPointArray sequence;
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
      const CurveSpan& span = fragment.spans[s];
      // The spans hold indices into the points, so one that no longer fits the array is passed
      // over instead of being read.
      if (!valid(span.from) || !valid(span.to)) continue;
      const CurveControlPoint& from = points[span.from];
      sequence.Add(from);
      if (!(span.flags & kSpanSelected)) continue;
      const Vector& a = from.position;
      const Vector& b = points[span.to].position;
      // Starting from a copy carries over the fields not set below; the copied tangents are
      // replaced by the recomputation at the end.
      CurveControlPoint middle = from;
      middle.position = Vector{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, 1.0};
      middle.weight = 1.0;
      middle.flags = kPointSelected;
      sequence.Add(middle);
    }
    if (n > 0) sequence.Add(points[n - 1]);
    CurveControlPointArray cut;
    // A span that starts at the last point, as the closing one does, has already added that point,
    // so the extra one above would double it. Three points with three spans, one selected, give 3
    // + 1 + 1 = 5 entries, and the limit of 3 + 1 drops the repeated last one.
    for (std::int32_t i = 0; i < sequence.GetCount() && i < n + selectedSpans; ++i) cut.Add(sequence[i]);
    fragment.points.Assign(cut);
    RecomputeTangents(fragment, false, -1);
  });
}

// Extends the active fragment at the selected end, or starts a fragment when there is none. The
// new point becomes the sole selected one, so repeated clicks go on from it. The position is world
// space until the depth has been set, and is then taken into node space unless editing is local.
void NodeCurveEdit::AddPoint(Tool* tool, ControlView3D* view, const PointInt& mouse) {
  CustomDataCurve* curve = GetBaseCurve();
  if (!view || !curve) return;
  const std::int32_t depthAxis = DepthAxis(*view);
  const bool local = IsLocalEditing();
  const Matrix world = WorldMatrixOf(*this);
  Matrix toNode = world;
  toNode.PseudoInvertAffine();
  // The click's world point, moved to the depth it takes and then, unless the curve is
  // edited in node coordinates, into node coordinates.
  Vector position = view->PixelToWorld(mouse.x, mouse.y);
  CurveFragment* active = GetActiveFragment(false);
  bool append = true;
  if (active && active->points.GetCount() > 0) {
    const CurveControlPointArray& points = active->points;
    const std::int32_t n = points.GetCount();
    std::int32_t selected = 0;
    std::int32_t end = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!PointSelected(points[i])) continue;
      ++selected;
      end = i;
    }
    // Exactly one point must be selected, and it must be first or last. The check stands before
    // the record call, so a refused click changes nothing.
    if (selected != 1 || (end != 0 && end != n - 1)) {
      SendStatusText(u"Only a single end point can be selected!");
      return;
    }
    RecordAttributesChange(u"Add Point");
    // The depth has to be compared in the space of the click, so the end point is taken to world
    // space first unless editing is local.
    Vector endPoint = local ? points[end].position : Transformed(world, points[end].position);
    // A click fixes two coordinates in an axis view, and the third comes from the end being
    // extended. In a Front view an end at z = 50 puts the new point at z = 50 as well.
    if (depthAxis >= 0) Component(position, depthAxis) = Component(endPoint, depthAxis);
    // With a single point, index 0 is also n - 1, so the new point goes behind it.
    append = end == n - 1;
  } else {
    RecordAttributesChange(u"Add Point");
    if (!active) {
      auto* fragment = new (std::nothrow) CurveFragment;
      if (!fragment) return;
      fragment->flags |= kFragmentSelected;
      if (!curve->GetFragments().Add(fragment)) {
        delete fragment;
        return;
      }
      SelectFragment(fragment);
      active = fragment;
    }
    // There is no end point to take a depth from here, so the first point lies at 0 on the view's
    // axis.
    if (depthAxis >= 0) Component(position, depthAxis) = 0.0;
  }
  if (!local) position = Transformed(toNode, position);
  CurveControlPoint point = NewPoint(position);
  if (local && tool) {
    // The three booleans leave out the depth axis: in a Top view they are true, false, true. With
    // a depth axis of -1 all three are true.
    point.position = tool->SnapPoint(view, point.position, depthAxis != 0, depthAxis != 1, depthAxis != 2, &point);
    point.position.w = 1.0;
  }
  CurveControlPointArray& points = active->points;
  // Clearing the old selection first keeps the rule that the next click checks: one selected
  // point, at an end.
  for (std::int32_t i = 0; i < points.GetCount(); ++i) points[i].flags &= ~kPointSelected;
  point.flags |= kPointSelected;
  if (append) {
    points.Add(point);
  } else {
    CurveControlPointArray sequence;
    sequence.Add(point);
    for (std::int32_t i = 0; i < points.GetCount(); ++i) sequence.Add(points[i]);
    points.Assign(sequence);
  }
  RecomputeTangents(*active, false, -1);
  UpdateAfterEdit(kRefreshGeometry | kRefreshPivot | kRefreshSoftSelection);
}

// Puts a point on the clicked span. The pick tells the fragment and span, and the place along the
// span comes from the click's screen distances to the two ends. The point then goes right behind
// the span's from point.
void NodeCurveEdit::InsertPoint(ControlView3D* view, const PointInt& mouse) {
  if (!view || !GetBaseCurve()) return;
  PickRequest request;
  request.point = view->PixelToWorld(mouse.x, mouse.y);
  request.pixel[0] = mouse.x;
  request.pixel[1] = mouse.y;
  request.radius = view->GetPickRadius();
  PickResult hits;
  PickSpans(view, &hits, &request);
  const PickHit* hit = ReadClickKeys().shift ? hits.FindFrontHit() : hits.FindNearestHit();
  CustomDataCurve* curve = GetBaseCurve();
  const CustomDataCurve* tested = GetTestCurve();
  // The hit's element is a fragment index and its subElement a span index. The fragment index is
  // tested against both curves, because the points come from the base curve while the drawn
  // positions come from the test curve.
  const bool named = hit && tested && hit->element >= 0 && hit->element < curve->GetFragments().GetCount() &&
                     hit->element < tested->GetFragments().GetCount() && hit->subElement >= 0 &&
                     hit->subElement < curve->GetFragments()[hit->element]->spans.GetCount();
  if (!named) {
    SendStatusText(u"Please select a curve span.");
    return;
  }
  const std::int32_t fragmentIndex = hit->element;
  const std::int32_t spanIndex = hit->subElement;
  RecordAttributesChange(u"Insert Point");
  SelectFragmentAt(fragmentIndex);
  CurveFragment& fragment = *curve->GetFragments()[fragmentIndex];
  const CurveFragment& shown = *tested->GetFragments()[fragmentIndex];
  // Held by value, so the indices stay valid while the points and tangents are rebuilt below.
  const CurveSpan span = fragment.spans[spanIndex];
  const std::int32_t n = fragment.points.GetCount();
  // The end indices must fit the drawn fragment too, as its point count can differ. The change is
  // already recorded and the fragment selected by now, so this exit still refreshes.
  if (span.from < 0 || span.from >= n || span.to < 0 || span.to >= n || span.from >= shown.points.GetCount() ||
      span.to >= shown.points.GetCount()) {
    UpdateAfterEdit(kRefreshGeometry | kRefreshPivot | kRefreshSoftSelection);
    return;
  }
  // The screen distances are measured where the ends are drawn.
  auto pixelDistance = [&](const Vector& point) {
    const Vector pixel = view->WorldToPixel(point);
    const double dx = static_cast<double>(static_cast<std::int32_t>(pixel.x) - mouse.x);
    const double dy = static_cast<double>(static_cast<std::int32_t>(pixel.y) - mouse.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  const double dF = pixelDistance(shown.points[span.from].position);
  const double dT = pixelDistance(shown.points[span.to].position);
  // t is the share of the from point, so the nearer end weighs more. With 30 pixels to from and 10
  // to the other end, t = 10 / 40 = 0.25 and the point lies three quarters along. Ends drawn on
  // the same pixel as the click would divide by zero, hence the middle.
  const double t = dF + dT > 1e-14 ? dT / (dF + dT) : 0.5;
  const Vector& f = fragment.points[span.from].position;
  const Vector& to = fragment.points[span.to].position;
  CurveControlPoint point =
      NewPoint(Vector{t * f.x + (1.0 - t) * to.x, t * f.y + (1.0 - t) * to.y, t * f.z + (1.0 - t) * to.z, 1.0});
  CurveControlPointArray sequence;
  for (std::int32_t i = 0; i < n; ++i) {
    CurveControlPoint copy = fragment.points[i];
    copy.flags &= ~kPointSelected;
    sequence.Add(copy);
    if (i == span.from) sequence.Add(point);
  }
  // The new point sits at from + 1. For a closing span from is n - 1, so the point lands at index
  // n, the end of the sequence of n + 1.
  sequence[(span.from + 1) % sequence.GetCount()].flags |= kPointSelected;
  fragment.points.Assign(sequence);
  RecomputeTangents(fragment, false, -1);
  UpdateAfterEdit(kRefreshGeometry | kRefreshPivot | kRefreshSoftSelection);
}

// Span commands.

void NodeCurveEdit::DeleteSpans() {
  // Removes both end points of each selected span. With points 0 to 3 and span 1..2 selected,
  // points 0 and 3 remain. Marking first lets two selected spans share an end without removing it
  // twice.
  RunOnActiveFragment(u"Delete Spans", [](CurveFragment& fragment) {
    CurveControlPointArray& points = fragment.points;
    const std::int32_t n = points.GetCount();
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
      const CurveSpan& span = fragment.spans[s];
      if (!(span.flags & kSpanSelected)) continue;
      if (span.from >= 0 && span.from < n) points[span.from].flags |= kPointMarked;
      if (span.to >= 0 && span.to < n) points[span.to].flags |= kPointMarked;
    }
    CurveControlPointArray kept;
    for (std::int32_t i = 0; i < n; ++i) {
      // The marks disappear together with the points that carry them, so no kept point is left
      // with one set here.
      if (points[i].flags & kPointMarked) continue;
      kept.Add(points[i]);
    }
    points.Assign(kept);
  });
}

// Cuts the active fragment by leaving out its selected spans. Unlike SplitAtPoints no point is
// doubled: with five points and span 1 selected the pieces are 0..1 and 2..4.
void NodeCurveEdit::SplitAtSpans() {
  CurveFragment* active = GetActiveFragment(false);
  if (!active || active->spans.GetCount() == 0) return;
  bool any = false;
  for (std::int32_t s = 0; s < active->spans.GetCount(); ++s) any = any || (active->spans[s].flags & kSpanSelected);
  if (!any) return;
  RecordAttributesChange(u"Spans Split");
  const std::int32_t n = active->points.GetCount();
  Array<std::int32_t> starts;
  Array<std::int32_t> ends;
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // Relies on span i running from point i to point i + 1. The test i + 1 < n keeps a selected
    // closing span from counting as a cut.
    const bool cut = i + 1 < n && i < active->spans.GetCount() && (active->spans[i].flags & kSpanSelected);
    if (i != n - 1 && !cut) continue;
    starts.Add(start);
    ends.Add(i);
    // The next piece starts behind the cut span's from point; neighbouring selected spans
    // therefore leave a piece of one point.
    start = i + 1;
  }
  ReplaceByPieces(*active, starts, ends);
  UpdateAfterEdit(kRefreshGeometry);
}

// The active fragment answers with its own count unless it defers to the node; in that case, or
// with no active fragment, the node's interpolation count is returned, or 0 without a group.
std::int32_t NodeCurveEdit::GetMidpointsCount() const {
  const CurveFragment* active = GetActiveFragment(false);
  if (active && active->subdivision != kFromNode) return active->count;
  const DataContainer* group = GetLevel2Attributes();
  return group ? group->GetInt32(kInterpolationCountId) : 0;
}

// Writes to the same place GetMidpointsCount reads from. For a fragment's own count the group's
// value is set as well, so that the two stay equal.
void NodeCurveEdit::SetMidpointsCount(std::int32_t count) {
  RecordAttributesChange(u"Midpoints Count");
  CurveFragment* active = GetActiveFragment(false);
  if (active && active->subdivision != kFromNode) {
    active->count = count;
    SetGroupInt(kMidpointsId, count);
  } else if (DataContainer* group = GetLevel2Attributes()) {
    group->SetInt32(kInterpolationCountId, count);
  }
  UpdateAfterEdit(kRefreshGeometry);
}

void NodeCurveEdit::SetClosed(bool closed) {
  CurveFragment* active = GetActiveFragment(false);
  if (!active) return;
  RecordAttributesChange(u"Closed flag");
  active->closed = closed;
  SetGroupBool(kFragmentClosedId, closed);
  UpdateAfterEdit(kRefreshGeometry);
}

// Fragment commands.

void NodeCurveEdit::CollectTargetFragments(Array<CurveFragment*>& out) const {
  const CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  if (GetElementMode() == 3) {
    const CurveFragmentList& fragments = curve->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f)
      if (fragments[f]->flags & kFragmentSelected) out.Add(fragments[f]);
  } else if (CurveFragment* active = GetActiveFragment(false)) {
    out.Add(active);
  }
}

// The targets are gathered as pointers before the first removal, since removing by index would
// shift the entries still to come.
void NodeCurveEdit::DeleteFragments() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve || curve->GetFragments().GetCount() == 0) return;
  Array<CurveFragment*> targets;
  CollectTargetFragments(targets);
  if (targets.GetCount() == 0) return;
  RecordAttributesChange(u"Delete Fragments");
  for (std::int32_t i = 0; i < targets.GetCount(); ++i) curve->GetFragments().RemoveAndDelete(targets[i]);
  UpdateAfterEdit(kRefreshGeometry);
}

void NodeCurveEdit::DuplicateFragments() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  RecordAttributesChange(u"Duplicate Fragments");
  CurveFragmentList& fragments = curve->GetFragments();
  // Taken before the loop, as the list grows while the copies are added.
  const std::int32_t count = fragments.GetCount();
  for (std::int32_t f = 0; f < count; ++f) {
    if (!(fragments[f]->flags & kFragmentSelected)) continue;
    auto* copy = new (std::nothrow) CurveFragment;
    if (!copy) continue;
    if (!copy->Copy(*fragments[f]) || !fragments.Add(copy)) {
      delete copy;
      continue;
    }
    // The copies start unselected, so the selection stays on the originals.
    copy->flags &= ~kFragmentSelected;
  }
  UpdateAfterEdit(kRefreshGeometry);
}

// Joins the selected fragments into one, end to end in list order; the settings come from the
// first of them.
void NodeCurveEdit::MergeFragments() {
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return;
  RecordAttributesChange(u"Merge Fragments");
  CurveFragmentList& fragments = curve->GetFragments();
  Array<CurveFragment*> selected;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f)
    if (fragments[f]->flags & kFragmentSelected) selected.Add(fragments[f]);
  CurveFragment* merged = selected.GetCount() > 0 ? NewFragmentLike(*selected[0]) : nullptr;
  if (merged) {
    for (std::int32_t k = 0; k < selected.GetCount(); ++k) {
      const CurveControlPointArray& points = selected[k]->points;
      for (std::int32_t i = 0; i < points.GetCount(); ++i) merged->points.Add(points[i]);
      // Each source goes as soon as its points are copied. The settings of the first were read
      // before the loop, when it still existed.
      fragments.RemoveAndDelete(selected[k]);
    }
    if (fragments.Add(merged)) {
      RecomputeTangents(*merged, false, -1);
    } else {
      delete merged;
      merged = nullptr;
    }
  }
  SelectFragment(merged);
  UpdateAfterEdit(kRefreshGeometry);
}

void NodeCurveEdit::ReverseFragment(CurveFragment& fragment) {
  fragment.Reverse();
  RecomputeTangents(fragment, false, -1);
}

// Projects the points onto one plane. Its normal is the normalised sum of the unit normals at the
// bends. A fragment with fewer than three points, or with no bend, has no such plane and stays as
// it is.
void NodeCurveEdit::FlattenFragment(CurveFragment& fragment) {
  CurveControlPointArray& points = fragment.points;
  const std::int32_t n = points.GetCount();
  if (n < 3) return;
  Vector sum{0.0, 0.0, 0.0, 0.0};
  bool corner = false;
  for (std::int32_t j = 1; j + 1 < n; ++j) {
    const Vector& a = points[j - 1].position;
    const Vector& b = points[j].position;
    const Vector& c = points[j + 1].position;
    const Vector u = VectorOps::UnitDirection(VectorOps::Sub(b, a));
    const Vector v = VectorOps::UnitDirection(VectorOps::Sub(c, b));
    // On a straight or folded-back stretch the cross product is close to zero and its direction
    // means nothing, so the point gives no normal.
    if (std::fabs(VectorOps::Dot(u, v)) >= 0.9999999) continue;
    sum = VectorOps::Add(sum, VectorOps::UnitDirection(VectorOps::Cross(u, v)));
    corner = true;
  }
  if (!corner) return;
  const Vector normal = VectorOps::UnitDirection(sum);
  // The plane goes through the points' mean, so that a curve that is already flat stays
  // where it is.
  double cx = 0.0;
  double cy = 0.0;
  double cz = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    cx += points[i].position.x;
    cy += points[i].position.y;
    cz += points[i].position.z;
  }
  cx /= n;
  cy /= n;
  cz /= n;
  for (std::int32_t i = 0; i < n; ++i) {
    Vector& p = points[i].position;
    // d is the signed distance from the plane, and taking d times the normal off puts the point on
    // it. With normal (0, 0, 1), mean z = 2 and a point at z = 5, d is 3 and the point lands at z
    // = 2.
    const double d = normal.x * (p.x - cx) + normal.y * (p.y - cy) + normal.z * (p.z - cz);
    p.x -= d * normal.x;
    p.y -= d * normal.y;
    p.z -= d * normal.z;
  }
  // The old tangents can still lean out of the plane, so they are rebuilt from the flattened
  // positions.
  RecomputeTangents(fragment, false, -1);
}

void NodeCurveEdit::ReverseCurves() {
  if (!GetBaseCurve()) return;
  RecordAttributesChange(u"Reverse Curves");
  Array<CurveFragment*> targets;
  CollectTargetFragments(targets);
  for (std::int32_t i = 0; i < targets.GetCount(); ++i) ReverseFragment(*targets[i]);
  UpdateAfterEdit(kRefreshGeometry);
}

void NodeCurveEdit::FlattenCurves() {
  if (!GetBaseCurve()) return;
  RecordAttributesChange(u"Flatten Curves");
  Array<CurveFragment*> targets;
  CollectTargetFragments(targets);
  for (std::int32_t i = 0; i < targets.GetCount(); ++i) FlattenFragment(*targets[i]);
  UpdateAfterEdit(kRefreshGeometry);
}

}  // namespace QEL
