/*
 * Draws the editable curve, finds the points, handles and spans under the mouse, and turns clicks
 * and rectangles into selection flags. Drawing, picking and rectangle tests read positions from
 * the test curve, while selection is written to the base curve, so an index found in one is
 * checked against the other before use. Element mode 1 works on points, 2 on spans and 3 on whole
 * fragments. The selecting methods share one order: snapshot the selection, prepare the history
 * step, change flags, commit with the verdict, then refresh and send the tools reset.
 */
#include <algorithm>
#include <vector>

#include "library/core/Messages.h"
#include "library/core/PickHitList.h"
#include "library/core/Rect.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/nodes/curves/NodeCurveEditSupport.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

namespace {

// The selection bits of the whole curve, to tell whether a click or rectangle changed them.
std::vector<std::int32_t> SelectionState(const CustomDataCurve* curve) {
  // The order is fixed: fragment count, then for each fragment its own bit, its points and its
  // spans. One fragment with two points and one span gives 1 + 1 + 2 + 1 = 5 entries. A null curve
  // gives an empty vector, a curve without fragments a single 0.
  std::vector<std::int32_t> state;
  if (!curve) return state;
  const CurveFragmentList& fragments = curve->GetFragments();
  state.push_back(fragments.GetCount());
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveFragment& fragment = *fragments[f];
    state.push_back(fragment.flags & NodeCurveEdit::kFragmentSelected);
    // Drawn and highlighted bits are masked out, so a mere change of display does not count as a
    // change of selection.
    constexpr std::int32_t kPointBits = NodeCurveEdit::kPointSelected | NodeCurveEdit::kPointInHandleSelected |
                                        NodeCurveEdit::kPointOutHandleSelected;
    for (std::int32_t i = 0; i < fragment.points.GetCount(); ++i)
      state.push_back(fragment.points[i].flags & kPointBits);
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s)
      state.push_back(fragment.spans[s].flags & NodeCurveEdit::kSpanSelected);
  }
  return state;
}

// A fragment of -1 means nothing was hit. The handle is -1 for the in handle, 1 for the out handle
// and 0 for the point or span itself.
struct ChosenHit {
  std::int32_t fragment = -1;
  std::int32_t element = -1;
  std::int32_t handle = 0;
};

// Reads back what AddComponentHit stored: element holds the fragment index, subElement the point
// or span index, flag the handle side. Shift asks for the front hit instead of the nearest one. In
// mode 3 the list mixes points and spans, so there only the fragment index is meaningful.
ChosenHit Choose(const PickResult& hits, bool shift) {
  ChosenHit chosen;
  const PickHit* hit = shift ? hits.FindFrontHit() : hits.FindNearestHit();
  if (!hit) return chosen;
  chosen.fragment = hit->element;
  chosen.element = hit->subElement;
  chosen.handle = hit->flag;
  return chosen;
}

// Depth and distance are taken from the request, so callers come here straight after the
// successful hit test on that same request, before testing the next component.
bool AddComponentHit(PickResult& hits, Node* node, const PickRequest& request, std::int32_t fragment,
                     std::int32_t element, std::int32_t flag) {
  if (!hits.AddHit(node, request.depth, request.distance)) return false;
  // The last entry is taken to be the hit just added, so nothing may be inserted between AddHit
  // and this line.
  PickHit* hit = hits.GetHits()[hits.GetHits().GetCount() - 1];
  hit->element = fragment;
  hit->subElement = element;
  hit->flag = flag;
  return true;
}

// Tangents are stored relative to their point, so this gives a handle's position: point (2, 3, 0)
// with tangent (-1, 0, 0) puts the handle at (1, 3, 0). The w of the position is kept and that of
// the offset ignored.
Vector Offset(const Vector& position, const Vector& offset) {
  return Vector{position.x + offset.x, position.y + offset.y, position.z + offset.z, position.w};
}

// Fills in both the world and the pixel form of the point, along with the view's pick radius, for
// a single-point test; rectangles build their own request.
PickRequest ClickRequest(ControlView3D& view, const PointInt& point) {
  PickRequest request;
  request.point = view.PixelToWorld(point.x, point.y);
  request.pixel[0] = point.x;
  request.pixel[1] = point.y;
  request.radius = view.GetPickRadius();
  return request;
}

// Writes the bit in both directions, which lets a rectangle without Shift deselect what lies
// outside it in the same pass.
void SetBit(std::int32_t& flags, std::int32_t bit, bool on) {
  if (on) flags |= bit;
  else flags &= ~bit;
}

}  // namespace

// While one of these tools is current, the two click methods return true before touching the
// selection. Rectangle selection does not ask.
bool NodeCurveEdit::ToolTakesClicks() const {
  Document* document = GetDocument();
  return CurrentToolIs(document, kToolPivot) || CurrentToolIs(document, kToolCurvePointAdd) ||
         CurrentToolIs(document, kToolCurvePointInsert);
}

// Hidden curves go to Node::Draw, and a curve that is not being edited goes to NodeCurve::Draw.
// Otherwise the test curve is drawn either through render events or, when the view has no D3DView,
// through line batches built here.
bool NodeCurveEdit::Draw(ControlView3D* view) {
  if (!view || !view->ShowCurves()) return Node::Draw(view);
  if (GetElementMode() == 0 || !editing) return NodeCurve::Draw(view);
  CustomDataCurve* tested = GetTestCurve();
  if (D3DView* renderer = view->GetD3DView()) {
    // The renderer receives the test curve as one event and this path returns before any batch is
    // made. The identity goes in ahead of it; the batch path and the hit tests likewise use the
    // test curve's positions without applying a matrix.
    D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(8, GetWorldPosition());
    renderer->CreateMatrixEvent(collection, -1, Matrix::Identity());
    if (tested) renderer->CreateCurveEditEvent(collection, tested);
    return false;
  }
  struct BatchRow {
    std::int32_t kind;
    double size;
    std::int32_t colorKey;
  };
  // Rows come in pairs, plain at the even index and highlighted or selected at the odd one: 0/1
  // points, 2/3 spans, 4/5 handles, 6/7 the sampled curve. The add calls below use these numbers
  // directly, so reordering the rows means changing them too.
  static constexpr BatchRow kRows[8] = {
      {ViewLineBatch::kPoints, 7.0, 0x8100}, {ViewLineBatch::kPoints, 7.0, 0x8200},
      {ViewLineBatch::kLines, 1.0, 0x8110},  {ViewLineBatch::kLines, 1.0, 0x8210},
      {ViewLineBatch::kLines, 1.0, 0x8140},  {ViewLineBatch::kLines, 1.0, 0x8240},
      {ViewLineBatch::kLines, 1.0, 0x8120},  {ViewLineBatch::kLines, 1.0, 0x8220},
  };
  ViewLineBatch* batches[8] = {};
  for (int b = 0; b < 8; ++b) {
    batches[b] = NewLineBatch(view->GetSchemeColor(kRows[b].colorKey));
    // A batch that could not be made leaves its slot null. The add lambda then drops the segments
    // meant for it, and the other rows are still drawn.
    if (!batches[b]) continue;
    batches[b]->kind = kRows[b].kind;
    batches[b]->size = kRows[b].size;
  }
  auto add = [&batches](int b, const Vector& from, const Vector& to) {
    if (batches[b]) batches[b]->segments.Add(VectorPair{from, to});
  };
  if (tested) {
    const CurveFragmentList& fragments = tested->GetFragments();
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      const CurveFragment& fragment = *fragments[f];
      if (!(fragment.flags & kFragmentDrawn)) continue;
      const CurveControlPointArray& points = fragment.points;
      const std::int32_t n = points.GetCount();
      for (std::int32_t i = 0; i < n; ++i) {
        const CurveControlPoint& point = points[i];
        // A point goes in as a segment whose two ends coincide, because point batches use the same
        // segment list as line batches.
        if (point.flags & kPointDrawn) add(point.flags & kPointHighlighted ? 1 : 0, point.position, point.position);
        // Handles have their own drawn bit, so they can show for a point that is itself not drawn.
        // In and out handles share rows 4 and 5, but each chooses by its own highlight bit.
        if (!(point.flags & kPointHandlesDrawn)) continue;
        add(point.flags & kPointInHandleHighlighted ? 5 : 4, point.position, Offset(point.position, point.inTangent));
        add(point.flags & kPointOutHandleHighlighted ? 5 : 4, point.position, Offset(point.position, point.outTangent));
      }
      for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
        const CurveSpan& span = fragment.spans[s];
        // Spans refer to points by index, so a span with an end outside 0..n-1 is skipped before
        // it can read past the point array.
        if (!(span.flags & kSpanDrawn) || span.from < 0 || span.from >= n || span.to < 0 || span.to >= n) continue;
        add(span.flags & kSpanHighlighted ? 3 : 2, points[span.from].position, points[span.to].position);
      }
      const CurvePointArray& samples = fragment.samples;
      const int set = fragment.flags & kFragmentSelected ? 7 : 6;
      // Writing the bound as i + 1 keeps the second sample in range: five samples give four
      // segments, and none or one gives nothing. The colour follows the selection of the whole
      // fragment.
      for (std::int32_t i = 0; i + 1 < samples.GetCount(); ++i) add(set, samples[i].position, samples[i + 1].position);
    }
  }
  for (ViewLineBatch* batch : batches) view->AddLineBatch(batch);
  return false;
}

// Component picking needs the document attribute to be set; without it, without a document or with
// curves hidden, the node is picked through Node::Pick.
bool NodeCurveEdit::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!view || !view->ShowCurves() || !attributes || !attributes->GetBool(kDocumentCurvePickId))
    return Node::Pick(view, result, request);
  if (!editing) return NodeCurve::Pick(view, result, request);
  switch (GetElementMode()) {
    case 1:
      PickPoints(view, result, request);
      break;
    case 2:
      PickSpans(view, result, request);
      break;
    case 3:
      // Mode 3 picks whole fragments, so touching either a point or a span is enough to find one.
      PickPoints(view, result, request);
      PickSpans(view, result, request);
      break;
    default:
      break;
  }
  // False is returned whether or not a component was hit; the hits themselves are delivered
  // through result.
  return false;
}

// Positions come from the test curve and selection flags from the base curve, so both loops stop
// at the smaller count. A point adds at most one hit.
void NodeCurveEdit::PickPoints(ControlView3D* view, PickResult* hits, PickRequest* request) {
  const CustomDataCurve* tested = GetTestCurve();
  const CustomDataCurve* curve = GetBaseCurve();
  if (!view || !hits || !request || !tested || !curve) return;
  const std::int32_t mode = GetElementMode();
  const std::int32_t active = GetSelectedFragmentIndex();
  const CurveFragmentList& fragments = tested->GetFragments();
  const CurveFragmentList& own = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount() && f < own.GetCount(); ++f) {
    const CurveControlPointArray& points = fragments[f]->points;
    const CurveControlPointArray& ownPoints = own[f]->points;
    const bool fragmentSelected = (own[f]->flags & kFragmentSelected) != 0;
    for (std::int32_t j = 0; j < points.GetCount() && j < ownPoints.GetCount(); ++j) {
      const CurveControlPoint& point = points[j];
      // Handles can be picked only where they matter: in mode 3 on every point of a selected
      // fragment, otherwise only on selected points of the active fragment. With fragment 0 active
      // in mode 1, a selected point in fragment 1 answers only at its own position.
      const bool handles =
          mode == 3 ? fragmentSelected : f == active && (ownPoints[j].flags & kPointSelected) != 0;
      if (handles) {
        // Handles are tested before their point, and a hit skips the rest. Where they overlap
        // within the pick radius, the in handle wins over the out handle, and both win over the
        // point.
        if (view->HitTestPoint(*request, Offset(point.position, point.inTangent), 1.0)) {
          AddComponentHit(*hits, this, *request, f, j, -1);
          continue;
        }
        if (view->HitTestPoint(*request, Offset(point.position, point.outTangent), 1.0)) {
          AddComponentHit(*hits, this, *request, f, j, 1);
          continue;
        }
      }
      if (view->HitTestPoint(*request, point.position, 1.0)) AddComponentHit(*hits, this, *request, f, j, 0);
    }
  }
}

// Needs no selection flags and so reads the test curve alone. The index stored is that of the
// span, which callers must check against the base curve before using it there.
void NodeCurveEdit::PickSpans(ControlView3D* view, PickResult* hits, PickRequest* request) {
  const CustomDataCurve* tested = GetTestCurve();
  if (!view || !hits || !request || !tested) return;
  const CurveFragmentList& fragments = tested->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveFragment& fragment = *fragments[f];
    const std::int32_t n = fragment.points.GetCount();
    for (std::int32_t s = 0; s < fragment.spans.GetCount(); ++s) {
      const CurveSpan& span = fragment.spans[s];
      if (span.from < 0 || span.from >= n || span.to < 0 || span.to >= n) continue;
      if (view->HitTestSegment(*request, fragment.points[span.from].position, fragment.points[span.to].position, 1.0))
        AddComponentHit(*hits, this, *request, f, s, 0);
    }
  }
}

// The null argument excludes no point, so any control point of the base curve can be the target.
bool NodeCurveEdit::SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result) {
  if (!view) return false;
  return SnapToControlPoint(view, view->PixelToWorld(point.x, point.y), result, nullptr);
}

// Unlike picking, this tests the base curve's positions. The excluded point is recognised by
// address, so it must point into the base curve's own array. Every hit overwrites out, so the last
// match in fragment and point order is the result; without a match out is left as it was.
bool NodeCurveEdit::SnapToControlPoint(ControlView3D* view, const Vector& point, Vector& out,
                                       const CurveControlPoint* excluded) {
  if (!view || !editing || !IsLocalEditing()) return false;
  const CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return false;
  PickRequest request;
  const Vector pixel = view->WorldToPixel(point);
  // The cast drops the fraction, so a pixel position of 10.9 becomes 10.
  request.pixel[0] = static_cast<std::int32_t>(pixel.x);
  request.pixel[1] = static_cast<std::int32_t>(pixel.y);
  request.point = point;
  request.radius = view->GetPickRadius();
  bool found = false;
  const CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    const CurveControlPointArray& points = fragments[f]->points;
    for (std::int32_t j = 0; j < points.GetCount(); ++j) {
      if (&points[j] == excluded) continue;
      if (!view->HitTestPoint(request, points[j].position, 1.0)) continue;
      out = points[j].position;
      found = true;
    }
  }
  return found;
}

// Returns false only without a view or outside editing; a click that hits nothing still returns
// true. A plain click replaces the selection, Shift only adds, and Ctrl toggles.
bool NodeCurveEdit::SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t refresh) {
  if (!view || !editing) return false;
  if (ToolTakesClicks()) return true;
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve) return true;
  PickRequest request = ClickRequest(*view, point);
  const ClickKeys keys = ReadClickKeys();
  const bool modifier = keys.ctrl || keys.shift;
  const std::int32_t mode = GetElementMode();
  const CurveNodeSettings settings = GetCurveSettings();
  PickResult hits;
  if (mode == 1 || mode == 3) PickPoints(view, &hits, &request);
  if (mode == 2 || mode == 3) PickSpans(view, &hits, &request);
  const ChosenHit hit = Choose(hits, keys.shift);
  // A click on nothing changes nothing: the snapshot of a large curve is not worth taking.
  if (hit.fragment < 0) return true;
  // The snapshot and the step must both precede SelectFragmentAt and the flag writes, so that the
  // comparison at the commit covers the whole click.
  const std::vector<std::int32_t> before = SelectionState(curve);
  HistoryCommand* step = PrepareAttributesChange(u"Select");
  bool finish = false;

  if (mode == 1 || mode == 2) {
    bool switched = false;
    // A plain click in another fragment makes that one active first, so that the element index
    // below applies to the right fragment. With Ctrl or Shift the active fragment stays, and a hit
    // in another one is turned down further on.
    if (hit.fragment != -1 && hit.fragment != GetSelectedFragmentIndex() && !modifier) {
      SelectFragmentAt(hit.fragment);
      switched = true;
    }
    // Fetched only after the possible switch; an earlier pointer would still refer to the
    // previously active fragment.
    CurveFragment* active = GetActiveFragment(false);
    const std::int32_t activeIndex = GetSelectedFragmentIndex();
    // The hit index comes from the test curve, so it is checked against the base fragment's own
    // count. Without an active fragment the count is 0.
    const std::int32_t count = !active ? 0 : mode == 1 ? active->points.GetCount() : active->spans.GetCount();
    if (!active || hit.element < 0 || hit.element >= count) {
      // Even when the element cannot be used, a switch of fragment alone is a result that needs
      // its refresh.
      finish = switched;
    } else if (modifier && hit.fragment != activeIndex) {
      finish = false;
    } else if (mode == 1) {
      CurveControlPoint& target = active->points[hit.element];
      if (modifier) {
        // Either key selects an unselected point. Only Ctrl takes a selected one out again, also
        // when Shift is held with it.
        if (!(target.flags & kPointSelected)) target.flags |= kPointSelected;
        else if (keys.ctrl) target.flags &= ~kPointSelected;
      } else {
        for (std::int32_t i = 0; i < active->points.GetCount(); ++i) active->points[i].flags &= ~kPointSelected;
        ClearPointSelection();
        // Set after both clearing steps, so that neither can remove it again.
        target.flags |= kPointSelected;
        // Handle bits are given only when the interpolation in effect is Bezier. For a fragment
        // that takes it from a Bezier node, a hit with handle 1 selects the point and its out
        // handle; under another interpolation the same hit selects just the point.
        if (EffectiveInterpolation(*active, settings) == CurveFragment::Bezier) {
          if (hit.handle == -1) target.flags |= kPointInHandleSelected;
          if (hit.handle == 1) target.flags |= kPointOutHandleSelected;
        }
      }
      finish = true;
    } else {
      CurveSpan& target = active->spans[hit.element];
      if (modifier) {
        if (!(target.flags & kSpanSelected)) target.flags |= kSpanSelected;
        else if (keys.ctrl) target.flags &= ~kSpanSelected;
      } else {
        for (std::int32_t s = 0; s < active->spans.GetCount(); ++s) active->spans[s].flags &= ~kSpanSelected;
        target.flags |= kSpanSelected;
      }
      finish = true;
    }
  } else if (mode == 3) {
    CurveFragmentList& fragments = curve->GetFragments();
    if (hit.fragment >= 0 && hit.fragment < fragments.GetCount()) {
      // Only the fragment index counts here: the element may be a point or a span and is ignored.
      // The reference lets both branches change the base fragment's flags in place.
      std::int32_t& flags = fragments[hit.fragment]->flags;
      if (modifier) {
        if (!(flags & kFragmentSelected)) flags |= kFragmentSelected;
        else if (keys.ctrl) flags &= ~kFragmentSelected;
      } else {
        for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->flags &= ~kFragmentSelected;
        flags |= kFragmentSelected;
      }
      finish = true;
    }
  }

  // A click that leaves the selection as it was records nothing, so that it neither clears
  // the redo list nor pushes the oldest step out.
  CommitAttributesChange(step, finish && SelectionState(curve) != before);
  // The refresh depends on finish, not on the comparison: clicking the only selected point again
  // may record no step, yet it still updates and resets the tools.
  if (!finish) return true;
  if (refresh) UpdateAfterEdit(kRefreshPivot | kRefreshSoftSelection);
  SendMessage(MESSAGE_TOOLS_RESET, 0);
  return true;
}

// A narrower click than SelectComponentAt: it works in mode 1 only, never switches the fragment or
// selects a new point, and picks a handle only on a point of the active fragment that is already
// selected.
bool NodeCurveEdit::SelectComponentAtGizmo(ControlView3D* view, const PointInt& point, std::int32_t refresh) {
  if (!view || !editing) return false;
  if (ToolTakesClicks()) return true;
  CustomDataCurve* curve = GetBaseCurve();
  if (!curve || GetElementMode() != 1) return true;
  PickRequest request = ClickRequest(*view, point);
  PickResult hits;
  PickPoints(view, &hits, &request);
  const ChosenHit hit = Choose(hits, ReadClickKeys().shift);
  if (hit.fragment < 0) return true;
  const std::vector<std::int32_t> before = SelectionState(curve);
  HistoryCommand* step = PrepareAttributesChange(u"Select");
  CurveFragment* active = GetActiveFragment(false);
  // A hit in another fragment leaves everything as it was, including the handle bits, because the
  // clearing happens inside this branch.
  if (active && hit.fragment == GetSelectedFragmentIndex() && hit.element >= 0 &&
      hit.element < active->points.GetCount()) {
    ClearPointSelection();
    CurveControlPoint& target = active->points[hit.element];
    const bool edited = EffectiveInterpolation(*active, GetCurveSettings()) == CurveFragment::Bezier;
    if ((target.flags & kPointSelected) && edited) {
      if (hit.handle == -1) target.flags |= kPointInHandleSelected;
      if (hit.handle == 1) target.flags |= kPointOutHandleSelected;
    }
  }
  // Handle bits cleared without a new handle selected are a change as well: it gets its step
  // and the overlay follows.
  const bool changed = SelectionState(curve) != before;
  // The commit is called even when nothing changed, since it closes the step prepared above and is
  // told whether to record it.
  CommitAttributesChange(step, changed);
  if (!changed) return true;
  if (refresh) UpdateAfterEdit(kRefreshSoftSelection);
  SendMessage(MESSAGE_TOOLS_RESET, 0);
  return true;
}

// Without Shift the first fragment with something inside the rectangle takes over the selection;
// with Shift the hits are added. The last parameter is unnamed and unused, so a successful
// selection always refreshes.
bool NodeCurveEdit::SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t) {
  if (!view || !editing) return false;
  CustomDataCurve* curve = GetBaseCurve();
  const CustomDataCurve* tested = GetTestCurve();
  PickRequest request;
  // The flag marks the request as a rectangle, described by two opposite corners in world and in
  // pixel form instead of a point and a radius.
  request.rectangle = true;
  request.corners[0] = view->PixelToWorld(rectangle.left, rectangle.top);
  request.corners[1] = view->PixelToWorld(rectangle.right, rectangle.bottom);
  request.pixelCorners[0][0] = rectangle.left;
  request.pixelCorners[0][1] = rectangle.top;
  request.pixelCorners[1][0] = rectangle.right;
  request.pixelCorners[1][1] = rectangle.bottom;
  const std::vector<std::int32_t> before = SelectionState(curve);
  HistoryCommand* step = curve ? PrepareAttributesChange(u"Select Rectangle") : nullptr;
  const bool add = ReadClickKeys().shift;
  const std::int32_t mode = GetElementMode();
  bool found = false;

  // The lambdas below dereference both curves without a check. A count of 0 when either is missing
  // keeps them from being called, because every use is bounded by it.
  const std::int32_t count =
      curve && tested ? std::min(curve->GetFragments().GetCount(), tested->GetFragments().GetCount()) : 0;
  auto pointInside = [&](std::int32_t f, std::int32_t j) {
    return view->HitTestPoint(request, tested->GetFragments()[f]->points[j].position, 1.0);
  };
  auto spanCrosses = [&](std::int32_t f, std::int32_t s) {
    const CurveFragment& fragment = *tested->GetFragments()[f];
    const CurveSpan& span = fragment.spans[s];
    const std::int32_t n = fragment.points.GetCount();
    if (span.from < 0 || span.from >= n || span.to < 0 || span.to >= n) return false;
    return view->HitTestSegment(request, fragment.points[span.from].position, fragment.points[span.to].position, 1.0);
  };
  // The smaller count keeps an index valid in both curves: with five points in the base and four
  // in the test curve, only the first four are tested or changed.
  auto pointCount = [&](std::int32_t f) {
    return std::min(curve->GetFragments()[f]->points.GetCount(), tested->GetFragments()[f]->points.GetCount());
  };
  auto spanCount = [&](std::int32_t f) {
    return std::min(curve->GetFragments()[f]->spans.GetCount(), tested->GetFragments()[f]->spans.GetCount());
  };
  auto anyInside = [&](std::int32_t f, bool points, bool spans) {
    if (points) {
      for (std::int32_t j = 0; j < pointCount(f); ++j)
        if (pointInside(f, j)) return true;
    }
    if (spans) {
      for (std::int32_t s = 0; s < spanCount(f); ++s)
        if (spanCrosses(f, s)) return true;
    }
    return false;
  };

  if (mode >= 1 && mode <= 3 && !add) {
    // The loop stops at the first match: if fragments 1 and 2 both reach into the rectangle, only
    // 1 is taken. Mode 1 looks at points, mode 2 at spans and mode 3 at both.
    for (std::int32_t f = 0; f < count && !found; ++f) {
      if (!anyInside(f, mode != 2, mode != 1)) continue;
      found = true;
      CurveFragment* fragment = curve->GetFragments()[f];
      // In mode 3 this call is the whole selection; modes 1 and 2 go on to rewrite the bits of the
      // fragment's points or spans.
      SelectFragment(fragment);
      if (mode == 1) {
        for (std::int32_t j = 0; j < pointCount(f); ++j)
          SetBit(fragment->points[j].flags, kPointSelected, pointInside(f, j));
      } else if (mode == 2) {
        for (std::int32_t s = 0; s < spanCount(f); ++s)
          SetBit(fragment->spans[s].flags, kSpanSelected, spanCrosses(f, s));
      }
    }
  } else if ((mode == 1 || mode == 2) && add) {
    // Adding points or spans is confined to the active fragment; components of other fragments
    // inside the rectangle are left alone.
    const std::int32_t a = GetSelectedFragmentIndex();
    if (a >= 0 && a < count) {
      CurveFragment* fragment = curve->GetFragments()[a];
      if (mode == 1) {
        for (std::int32_t j = 0; j < pointCount(a); ++j)
          if (pointInside(a, j)) fragment->points[j].flags |= kPointSelected;
        // True as soon as the fragment has points, even if the rectangle caught none. The tools
        // are then still refreshed, while the comparison at the commit decides whether a step is
        // recorded.
        found = fragment->points.GetCount() > 0;
      } else {
        for (std::int32_t s = 0; s < spanCount(a); ++s)
          if (spanCrosses(a, s)) fragment->spans[s].flags |= kSpanSelected;
        found = fragment->spans.GetCount() > 0;
      }
    }
  } else if (mode == 3 && add) {
    // The flag is set directly rather than through SelectFragment, and no flag is cleared, so
    // fragments selected earlier stay selected.
    for (std::int32_t f = 0; f < count; ++f)
      if (anyInside(f, true, true)) curve->GetFragments()[f]->flags |= kFragmentSelected;
    found = count > 0;
  }

  CommitAttributesChange(step, found && SelectionState(curve) != before);
  // Flags are written only after a hit, so an empty rectangle keeps the earlier selection and
  // merely asks for a view update.
  if (!found) {
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
    return true;
  }
  UpdateAfterEdit(kRefreshPivot | kRefreshSoftSelection);
  SendMessage(MESSAGE_TOOLS_RESET, 0);
  return true;
}

}  // namespace QEL
