/*
 * Turns the selected objects, the weighted mesh vertices or the weighted curve points about a
 * centre, from ring drags, typed angles or a 3-D mouse. A drag reads angles on a plane recorded
 * once per press by RecordRingPlane, or uses pixel steps when the press missed that plane, and
 * snaps the result. Typed and 3-D mouse input goes through ApplyTotalsDifference, which folds
 * three angles into one axis and angle. Two sums are kept apart: the running vector lasts until
 * Reset and feeds the panel, while the angle of the current drag is cleared by SetDragging and
 * feeds the label and arc.
 */
#include "library/tools/ToolRotate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

using namespace ToolMath;

constexpr std::int32_t kAngleIds[] = {ToolRotate::kAngleXId, ToolRotate::kAngleYId, ToolRotate::kAngleZId,
                                      ToolRotate::kAngleNormalId};
const Color kRed{1.0, 0.0, 0.0, 1.0};
const Color kGreen{0.0, 1.0, 0.0, 1.0};
const Color kBlue{0.0, 0.0, 1.0, 1.0};
const Color kNormalColor{0.0, 0.8, 1.0, 1.0};
const Color kGrey{0.5, 0.5, 0.5, 1.0};
const Color kWhite{1.0, 1.0, 1.0, 1.0};
const Color kArc{0.4000000059604645, 0.4000000059604645, 0.6000000238418579, 0.5};

// What turns one weighted element: the node's frames, the centre and the turn.
struct Turn {
  Matrix world;
  Matrix worldInverse;
  Matrix rotation;
  Matrix rotationInverse;
  // World position of the turning centre; TurnOf converts it from the node's frame.
  Vector centre;
  Vector axis;
  // Degrees at full weight; TurnMatrix scales them for each element.
  double angle = 0.0;
  bool inNodeFrame = false;
};

Matrix TurnMatrix(double weight, const void* context) {
  // The context has to point to a Turn, because the cast cannot check it. This signature lets
  // TransformWeightedPoints call the function for each curve point, and the mesh code calls it
  // directly.
  const Turn& turn = *static_cast<const Turn*>(context);
  Matrix r;
  // The weight scales the angle and not the resulting position: 90 degrees at weight 0.5 is a true
  // turn of 45 degrees, so the point stays on its circle about the axis.
  r.SetRotationAxis(turn.axis, turn.angle * weight);
  // Wrapping the turn between the node's rotation and its inverse makes it a turn about the axis
  // as seen in the node's frame.
  if (turn.inNodeFrame) r = Multiply(Multiply(turn.rotation, r), turn.rotationInverse);
  const Vector back{-turn.centre.x, -turn.centre.y, -turn.centre.z, 0.0};
  // Read from right to left: the point goes to world space, the centre is shifted to the origin,
  // the turn is applied, the shift is undone and the result returns to the node's frame. Any other
  // order would turn about the wrong point.
  return Multiply(Multiply(Multiply(Multiply(turn.worldInverse, Translation(turn.centre)), r), Translation(back)),
                  turn.world);
}

Turn TurnOf(const Node& node, const Vector& reference, const Vector& axis, double angle, bool inNodeFrame) {
  Turn turn;
  // An unusable world matrix is replaced before anything is derived from it, so that both
  // directions come from the same frame.
  turn.world = UsableFrame(node.GetWorldMatrix());
  turn.worldInverse = InverseOrIdentity(turn.world);
  // Normalised rotations are used for the axis change, so that the node's scale does not distort
  // the turn.
  Matrix::NormalizedRotation(turn.world, turn.rotation);
  Matrix::NormalizedRotation(turn.worldInverse, turn.rotationInverse);
  turn.centre = Transform(turn.world, reference);
  turn.axis = Unit(axis);
  turn.angle = angle;
  turn.inNodeFrame = inNodeFrame;
  return turn;
}

}  // namespace

BaseClass* ToolRotate::New() { return new (std::nothrow) ToolRotate; }

bool ToolRotate::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Rotate", kClassId);
  if (!own) return false;
  for (std::int32_t id : kAngleIds) own->AddFloat(id, 0.0, -10000.0, 10000.0, 0.1, 0.1);
  own->AddFloat(kLiveValueId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  own->AddFloat(kTotalId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  return QEL::RegisterTemplate(own);
}

const AttributeTemplate* ToolRotate::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolRotate::GetClassName() const { return u"ToolRotate"; }
std::int32_t ToolRotate::GetClassId() const { return kClassId; }
std::int32_t ToolRotate::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolRotate::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolRotate::GetIconId() const { return 274; }

bool ToolRotate::Init() {
  if (!Tool::Init()) return false;
  DataContainer* group = CreateOwnGroup(ClassLevel::Second, kClassId);
  if (!group) return false;
  for (std::int32_t id : kAngleIds) group->SetFloat64(id, 0.0);
  group->SetInt32(kHandleId, kNone);
  group->SetFloat64(kLiveValueId, 0.0);
  group->SetFloat64(kTotalId, 0.0);
  // Three sums about the gizmo axes since the last reset. The live value and the total above are
  // single angles that belong to one drag.
  group->SetVector(kRunningId, Vector{});
  return true;
}

Dialog* ToolRotate::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  // The shared groups come first; from here on the dialog is bound to the tool's own group, which
  // holds the angles edited below.
  dialog->SetData(GetOwnGroup(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter);
  for (std::int32_t id : kAngleIds) dialog->AddEdit(group, id, Dialog::kEditNumeric, 3, true, false);
  return dialog;
}

bool ToolRotate::IsAttributeVisible(std::int32_t attributeId) {
  // The normal system turns about one axis with its own field, so the X and Y fields give way to
  // it.
  const bool normal = GetCoordinateSystem() == kNormal;
  switch (attributeId) {
    case kAngleXId:
    case kAngleYId: return !normal;
    case kAngleNormalId: return normal;
    default: return true;
  }
}

bool ToolRotate::FillListControl(ControlCombo* list) {
  Tool::FillListControl(list);
  if (!list) return false;
  DataContainer* attributes = GetAttributes();
  const std::int32_t system = GetCoordinateSystem();
  const std::int32_t mode = GetEditMode();
  // Normal is offered for meshes alone and Tangent not at all, so a stored system that the list
  // cannot show is set back to Auto before the list reads it.
  if (attributes && ((mode != kEditMesh && (system == kNormal || system == kTangent)) ||
                     (mode == kEditMesh && system == kTangent))) {
    attributes->SetInt32(kCoordinateSystemId, kAuto);
  }
  if (mode == kEditMesh) list->AddItem(u"Normal", kNormal, -1);
  list->SetValue(attributes ? attributes->GetInt32(kCoordinateSystemId) : kAuto);
  return false;
}

void ToolRotate::OnAttributesChanged(std::int32_t attributeId) {
  if (std::find(std::begin(kAngleIds), std::end(kAngleIds), attributeId) != std::end(kAngleIds)) {
    // The angle about the normal shares the x slot of the running totals, which is why it is
    // compared as an x value with y and z at zero.
    const Vector target = attributeId == kAngleNormalId
                              ? Vector{ReadDouble(kAngleNormalId), 0.0, 0.0, 0.0}
                              : Vector{ReadDouble(kAngleXId), ReadDouble(kAngleYId), ReadDouble(kAngleZId), 0.0};
    const Vector totals = GetTotals();
    // With a running x of 30 and 45 typed, only the missing 15 degrees are turned.
    ApplyTotalsDifference(Vector{target.x - totals.x, target.y - totals.y, target.z - totals.z, 0.0});
  }
  Tool::OnAttributesChanged(attributeId);
}

void ToolRotate::ApplyTotalsDifference(const Vector& difference) {
  Matrix frame;
  ComputeGizmoMatrix(frame, nullptr);
  // The three angles are treated as one rotation vector. In an identity frame, (3, 4, 0) becomes a
  // single turn of 5 degrees about (0.6, 0.8, 0), not two turns one after the other.
  const Vector v = TransformDirection(frame, difference);
  const double angle = Length(v);
  // A zero difference has no direction, so the axis stays zero instead of being divided by zero.
  const Vector axis = angle > 0.0 ? Scale(v, 1.0 / angle) : Vector{};
  const Vector totals = GetTotals();
  if (DataContainer* group = GetOwnGroup()) {
    group->SetVector(kRunningId, Vector{totals.x + difference.x, totals.y + difference.y, totals.z + difference.z,
                                        totals.w});
  }
  switch (GetEditMode()) {
    case kEditMesh: RotateMeshVertices(axis, angle, true); break;
    case kEditCurvePoints: RotateCurvePoints(axis, angle, true); break;
    case kEditObjects:
      // No view is passed, so the selection centre is not recomputed after the turn, and the
      // redraw is requested separately.
      RotateObjects(nullptr, axis, angle);
      SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
      break;
    default: break;
  }
}

bool ToolRotate::ApplySpaceMouseMotion(bool worldAxes, const double (&values)[6]) {
  constexpr double kDegreesPerUnit = 90.0;
  // The last three values are the rotations; 0.1 becomes 9 degrees.
  Vector turn{values[3] * kDegreesPerUnit, values[4] * kDegreesPerUnit, values[5] * kDegreesPerUnit, 0.0};
  if (!IsFinite(turn)) return false;
  if (worldAxes) {
    Matrix frame;
    ComputeGizmoMatrix(frame, nullptr);
    // ApplyTotalsDifference expects angles in the gizmo frame and converts them to world itself,
    // so world input is first taken the other way.
    turn = TransformDirection(InverseOrIdentity(frame), turn);
  }
  ApplyTotalsDifference(turn);
  MirrorPanel();
  return true;
}

void ToolRotate::SetDragging(ControlView3D* view, bool on) {
  if (on == IsDragging()) return;
  // Remainder, drag angle and shown angle start from zero for every drag. The running totals are
  // left alone, so the panel keeps adding up over several drags.
  SetDouble(kLiveValueId, 0.0);
  SetDouble(kTotalId, 0.0);
  GetRingState().shownAngle = 0.0;
  Tool::SetDragging(view, on);
}

String ToolRotate::GetToolName() const { return u"Rotate"; }
String ToolRotate::GetToolTitle() const { return u"Rotate"; }

// Fixes the plane on which the following mouse positions are turned into angles. The view must not
// be null; both callers check it first.
void ToolRotate::RecordRingPlane(ControlView3D* view) {
  ToolRingState& ring = GetRingState();
  Matrix frame;
  ComputeGizmoMatrix(frame, view);
  if (HasEditLocalFrame()) frame = Multiply(GetEditLocalInverse(), frame);
  Vector c;
  GetGizmoCenter(c, view);
  if (GetPressedButton() == 0) {
    switch (GetActiveHandle()) {
      case kRingX:
        ring.ringNormal = Column(frame, 0);
        ring.ringAxisU = Column(frame, 1);
        ring.ringRadiusFactor = 1.0;
        break;
      case kRingY:
        // The Y ring uses the reversed axis. OnDrag reverses its turning axis in the same way, and
        // the two have to change together or the object would turn against the pointer.
        ring.ringNormal = Scale(Column(frame, 1), -1.0);
        ring.ringAxisU = Column(frame, 2);
        ring.ringRadiusFactor = 1.0;
        break;
      case kRingZ:
        ring.ringNormal = Column(frame, 2);
        ring.ringAxisU = Column(frame, 1);
        ring.ringRadiusFactor = 1.0;
        break;
      case kRingView:
        ring.ringNormal = Unit(view->GetViewDirection());
        ring.ringAxisU = Unit(view->PixelDeltaToWorld(view->GetViewDirection(), 0.0, -1.0));
        // Matches the outer ring, which DrawGizmo draws at 1.5 times the gizmo size, so the arc
        // ends on it.
        ring.ringRadiusFactor = 1.5;
        break;
      // Without a ring the vectors of an earlier drag stay in place and are just cleaned to
      // directions below.
      default: break;
    }
  }
  // Cleared so that the plane is recorded once per press, whichever of DrawGizmo and OnDrag comes
  // first.
  dragStateChanged = false;
  ring.ringNormal = Direction(ring.ringNormal);
  ring.ringAxisU = Direction(ring.ringAxisU);
  // Completes the plane's frame from the normal and U, so it has to follow the two assignments
  // above.
  ring.ringAxisV = Cross(ring.ringNormal, ring.ringAxisU);
  bool met = false;
  const Vector p0 = view->IntersectPickRayPlane(pressPoint.x, pressPoint.y, c, ring.ringNormal, true, met);
  ringHit = met;
  // In this tool gizmoCenter holds the point where the press met the ring plane, not the centre of
  // the gizmo; the arc and the label start from it. When the ray misses, all three points fall
  // back to the centre and ringHit makes OnDrag use pixel steps.
  gizmoCenter = dragStartCenter = dragLastCenter = met ? p0 : c;
}

void ToolRotate::OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
                        std::int32_t, std::int32_t) {
  if (!view) return;
  // No paint came between the press and this move: the ring plane is still the last drag's.
  if (dragStateChanged && view == dragView) RecordRingPlane(view);
  ToolRingState& ring = GetRingState();
  Vector c;
  GetGizmoCenter(c, view);
  bool hit = false;
  Vector p = view->IntersectPickRayPlane(point.x, point.y, c, ring.ringNormal, false, hit);
  if (!hit) p = c;
  dragStartCenter = p;
  // A ray that misses the plane in the middle of a ring drag gives no angle. dragLastCenter is
  // kept, so the next hit continues from the last good position.
  if (ringHit && !hit) return;
  const double a1 = AngleAroundGizmo(view, dragStartCenter);
  const double a0 = AngleAroundGizmo(view, dragLastCenter);
  dragLastCenter = dragStartCenter;
  Matrix frame;
  ComputeGizmoMatrix(frame, view);
  // Fallback without a ring hit: half a degree per pixel, so 10 pixels to the right and 4 up give
  // 7 degrees.
  double d = (dxLast - dyLast) * 0.5;
  if (ringHit) {
    d = a1 - a0;
    // Crossing the point where the angle wraps makes the raw difference jump by a full turn: -350
    // becomes 10. This relies on a single mouse step staying well below a quarter turn.
    if (d > 90.0) {
      d -= 360.0;
    } else if (d < -90.0) {
      d += 360.0;
    }
  }
  double remainder = ReadDouble(kLiveValueId);
  double f = 0.0;
  Vector axis;
  Vector totals;
  bool worldAxis = false;
  bool free = GetPressedButton() != 0;
  if (!free) {
    switch (GetActiveHandle()) {
      case kRingX:
        // Angles measured on the ring already have their sign. Pixel steps do not, so it is taken
        // from the way the gizmo axis points.
        if (!ringHit && Column(frame, 0).x < 0.0) d = -d;
        f = SnapRotation(d, remainder);
        axis = Column(frame, 0);
        totals = Vector{f, 0.0, 0.0, 0.0};
        break;
      case kRingY:
        if (!ringHit && Column(frame, 1).y < 0.0) d = -d;
        f = SnapRotation(d, remainder);
        axis = Scale(Column(frame, 1), -1.0);
        // Turning by f about the reversed axis is a turn by -f about Y, so 10 degrees here are
        // entered as -10 in the panel.
        totals = Vector{0.0, -f, 0.0, 0.0};
        break;
      case kRingZ:
        if (!ringHit) {
          if (Column(frame, 2).z > 0.0) d = -d;
          if (view->GetViewKind() == ControlView3D::kSide) d = -d;
        }
        f = SnapRotation(d, remainder);
        axis = Column(frame, 2);
        totals = Vector{0.0, 0.0, f, 0.0};
        break;
      case kRingView:
        f = SnapRotation(d, remainder);
        axis = Unit(view->GetViewDirection());
        worldAxis = !HasEditLocalFrame();
        if (HasEditLocalFrame()) axis = TransformDirection(GetEditLocalPivot(), axis);
        break;
      // A left drag with no ring under it is handled like a drag with another button.
      default: free = true; break;
    }
  }
  if (free) {
    f = SnapRotation((dxLast - dyLast) * 0.5, remainder);
    const Vector right = Unit(view->PixelDeltaToWorld(c, 1.0, 0.0));
    const Vector up = Unit(view->PixelDeltaToWorld(c, 0.0, -1.0));
    // A mostly vertical movement turns about the screen's right direction, a mostly horizontal one
    // about its vertical; equal amounts count as horizontal.
    axis = std::abs(dxLast) < std::abs(dyLast) ? right : Scale(up, -1.0);
    if (HasEditLocalFrame()) axis = TransformDirection(GetEditLocalPivot(), axis);
    // A free turn belongs to no gizmo axis, so the panel's sums do not change.
    totals = Vector{};
    worldAxis = false;
  }
  // Checked before anything is stored, because one NaN in the totals would be carried into all
  // later steps.
  if (!std::isfinite(f) || !IsFinite(axis)) return;
  const Vector running = GetTotals();
  if (DataContainer* group = GetOwnGroup()) {
    group->SetVector(kRunningId,
                     Vector{running.x + totals.x, running.y + totals.y, running.z + totals.z, running.w});
  }
  // The snapped step is added, so the label shows what was really turned. This must come before
  // the calls below, which copy the total into shownAngle.
  SetDouble(kTotalId, ReadDouble(kTotalId) + f);
  SetDouble(kLiveValueId, std::isfinite(remainder) ? remainder : 0.0);
  switch (GetEditMode()) {
    case kEditObjects: RotateObjects(view, axis, f); break;
    case kEditCurvePoints: RotateCurvePoints(axis, f, worldAxis); break;
    case kEditMesh: RotateMeshVertices(axis, f, worldAxis); break;
    default: break;
  }
  // The fields take over the new running totals, so a later typed angle is measured from here.
  MirrorPanel();
  NotifyDragStep();
}

void ToolRotate::RotateObjects(ControlView3D* view, const Vector& axis, double angle) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  Array<Node*> turned;
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    if (!node || node->IsTag()) continue;
    ++selected;
    // A node below a selected ancestor is carried along by that ancestor and would otherwise turn
    // twice. It still counts as selected.
    if (!node->IsRoot() && !Tool::HasSelectedAncestor(*node)) turned.Add(node);
  }
  if (selected == 0) return;
  // Read once before the loop, so that all objects turn about the same point even while their
  // positions change.
  const Vector centre = GetDocumentVector(kSelectionCentreId);
  const Vector unit = Unit(axis);
  for (std::int32_t i = 0; i < turned.GetCount(); ++i) {
    Node* node = turned[i];
    node->RotateAroundAxis(unit, angle, centre);
    if (document->IsAutoKeyOn()) {
      // With automatic keys on, the key is set after the turn so that it records the new
      // transform.
      if (DataContainer* xform = node->GetXFormAttributes()) xform->AddKey(document->GetCurrentFrame(), false);
    }
    node->SetChangeFlags(Node::kChangeTransform);
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  }
  // One update after the loop covers all the turned objects.
  library->Update();
  GetRingState().shownAngle = ReadDouble(kTotalId);
  // Just a drag recomputes the centre from the turned objects; typed and 3-D mouse turns pass no
  // view.
  if (view) document->UpdateSelectionCenter(false);
}

void ToolRotate::RotateMeshVertices(const Vector& axis, double angle, bool axisInNodeFrame) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions) return;
  // The selection centre is read in the node's frame, which TurnOf expects. The axis counts as a
  // node axis only while the local toggle is on.
  const Turn turn =
      TurnOf(*node, node->GetSelectionCenter(true), axis, angle, axisInNodeFrame && IsLocalToggleOn());
  VertexArray& vertices = mesh->GetVertices();
  // Weights and positions live in separate arrays, so the shorter one limits the loop.
  const std::int32_t count = std::min(vertices.GetCount(), positions->values.GetCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = vertices[i].weight;
    // Written as a negation so that a NaN weight is skipped as well as zero and negative ones.
    if (!(weight > 0.0)) continue;
    const Vector moved = Transform(TurnMatrix(weight, &turn), positions->values[i]);
    // A vertex whose result is not finite keeps its old position.
    if (IsFinite(moved)) positions->values[i] = moved;
  }
  RefreshEditedMesh(*node, false);
  GetRingState().shownAngle = ReadDouble(kTotalId);
}

void ToolRotate::RotateCurvePoints(const Vector& axis, double angle, bool axisInNodeFrame) {
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  if (!node || !curve || !curve->HasCurvePoints()) return;
  const Turn turn =
      TurnOf(*node, curve->GetSelectionReference(), axis, angle, axisInNodeFrame && IsLocalToggleOn());
  // The curve calls TurnMatrix with each weight and the pointer to turn, a local that must outlive
  // the call and no more.
  curve->TransformWeightedPoints(TurnMatrix, &turn);
  // The tangents depend on the turned points, so they are updated after them and before the curve
  // is refreshed.
  curve->UpdateWeightedTangents();
  curve->UpdateAfterEdit(2);
  GetRingState().shownAngle = ReadDouble(kTotalId);
}

void ToolRotate::Reset() {
  DataContainer* group = GetOwnGroup();
  if (!group) return;
  // Sums and fields are cleared together; otherwise the next edit would turn by the difference
  // between them.
  group->SetVector(kRunningId, Vector{});
  for (std::int32_t id : kAngleIds) group->SetFloat64(id, 0.0);
}

void ToolRotate::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  if (!view || !IsGizmoVisible()) return;
  Matrix frame;
  ComputeGizmoMatrix(frame, view);
  if (HasEditLocalFrame()) frame = Multiply(GetEditLocalInverse(), frame);
  Vector c;
  GetGizmoCenter(c, view);
  const double size = view->GetGizmoSizeAt(c);
  const std::int32_t system = GetCoordinateSystem();
  // Indexed by handle id, so the entries have to keep the order none, X, Y, Z and view.
  Color colors[5] = {kGrey, system == kNormal ? kNormalColor : kRed, kGreen, kBlue, kGrey};
  const std::int32_t handle = GetActiveHandle();
  ToolRingState& ring = GetRingState();
  if (view == dragView) {
    if (GetPressedButton() == 0 && handle != kNone) colors[handle] = highlightColor;
    // Recording here covers a paint that comes between the press and the first mouse move.
    if (dragStateChanged) RecordRingPlane(view);
  }
  if (dragging && view == dragView && handle != kNone && GetPressedButton() == 0) {
    if (ringHit) {
      // The filled arc needs the Direct3D view. Without it the marker and the line below still
      // show the drag.
      D3DView* renderer = GetViewServices().IsDirect3DReady() ? view->GetD3DView() : nullptr;
      if (renderer) {
        // The arc starts in the direction of the press point and sweeps by the angle turned so
        // far, at the radius of the dragged ring.
        const Vector start = Unit(Sub(gizmoCenter, c));
        if (D3DRenderEvent* arc = renderer->CreateArcEvent(nullptr, c, ring.ringNormal, start, ring.shownAngle,
                                                           ring.ringRadiusFactor * size, kArc)) {
          arc->SetSortKey(28);
        }
      }
      // dragStartCenter is the pointer's latest position on the ring plane, so the marker and line
      // follow the mouse.
      AddPointHandle(view, 0, 0, kWhite, Matrix::Identity(), dragStartCenter, 0.03);
      AddSegmentHandle(view, 0, 0, kWhite, c, dragStartCenter);
    }
    view->valueLabel = String::FromDouble(ring.shownAngle, 1, 2) + String(u" \u00B0");
    // The label sits halfway between the gizmo centre and the press point, so it stays put while
    // the angle grows.
    const Vector middle{(c.x + gizmoCenter.x) * 0.5, (c.y + gizmoCenter.y) * 0.5, (c.z + gizmoCenter.z) * 0.5, 1.0};
    const Vector at = view->WorldToPixel(middle);
    view->valueLabelPosition = PointInt{static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
  }
  AddRingX(view, kRingX, colors[kRingX], frame, c, size, false);
  // In the other systems just one axis ring is offered, in the x slot that the normal angle also
  // uses.
  if (system == kWorld || system == kLocal || system == kView) {
    AddRingY(view, kRingY, colors[kRingY], frame, c, size, false);
    AddRingZ(view, kRingZ, colors[kRingZ], frame, c, size, false);
  }
  // The inner view ring has the id 0 and serves as an outline; the wider one below is the handle
  // for turning about the view direction.
  AddViewRing(view, 0, kGrey, c, size);
  AddViewRing(view, kRingView, colors[kRingView], c, 1.5 * size);
}

bool ToolRotate::UpdateHover(ControlView3D* view, const PointInt& point) {
  // While dragging, the stored handle has to stay what it was at the press, or the turn would
  // change its axis halfway.
  if (IsDragging()) return false;
  const std::int32_t previous = GetActiveHandle();
  const std::int32_t handle = HitTestHandles(view, point);
  if (DataContainer* group = GetOwnGroup()) group->SetInt32(kHandleId, handle);
  return handle != previous;
}

std::int32_t ToolRotate::GetHoverCursor(ControlView3D*, const PointInt&) { return 11; }
std::int32_t ToolRotate::GetDragCursor(ControlView3D*, const PointInt&) { return 168; }

std::int32_t ToolRotate::GetActiveHandle() const {
  const DataContainer* group = GetOwnGroup();
  const std::int32_t handle = group ? group->GetInt32(kHandleId) : kNone;
  // The range check also protects DrawGizmo, which uses the result as an index into its colours.
  return handle >= kRingX && handle <= kRingView ? handle : kNone;
}

Vector ToolRotate::GetTotals() const { return ReadFiniteVector(GetOwnGroup(), kRunningId, Vector{}); }

double ToolRotate::ReadDouble(std::int32_t id) const { return ReadFiniteDouble(GetOwnGroup(), id, 0.0); }

void ToolRotate::SetDouble(std::int32_t id, double value) {
  if (DataContainer* group = GetOwnGroup()) group->SetFloat64(id, value);
}

void ToolRotate::MirrorPanel() {
  const Vector totals = GetTotals();
  SetDouble(kAngleXId, totals.x);
  SetDouble(kAngleYId, totals.y);
  SetDouble(kAngleZId, totals.z);
  // The normal field repeats x, since both stand for the same sum.
  SetDouble(kAngleNormalId, totals.x);
}

}  // namespace QEL
