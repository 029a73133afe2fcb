/*
 * Moves a reference point step by step and sends each step to the target of the current edit mode:
 * an object's pivot or the document's selection centre, a curve's selection reference, or a mesh's
 * selection pivot. Mouse drags and typed offsets both end in Apply with a world move and a
 * gizmo-frame offset; drags pass a view and may snap, typed values pass none. The targets add the
 * offset to the total kept by the base class, and a drag then copies that total to the panel.
 * Drawing uses the handle stored by the hover and, while the gizmo is frozen, shows the travel
 * from its start.
 */
#include "library/tools/ToolPivot.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/ControlCombo.h"
#include "library/nodes/Node.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

using namespace ToolMath;

const Color kRed{1.0, 0.0, 0.0, 1.0};
const Color kGreen{0.0, 1.0, 0.0, 1.0};
const Color kBlue{0.0, 0.0, 1.0, 1.0};
const Color kCentreColor{0.7, 0.7, 0.7, 1.0};
const Color kGuideLine{0.5, 0.5, 0.5, 1.0};
const Color kGuideBox{0.7, 0.7, 0.7, 1.0};
const Color kTravelLine{1.0, 1.0, 1.0, 1.0};

// The selected nodes that count: tags are left out; null unless exactly one.
Node* SingleSelectedNode(Document* document, std::int32_t& count) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  Node* single = nullptr;
  count = 0;
  for (std::int32_t i = 0; library && i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    // One object selected together with two tags still gives that object and a count of 1; two
    // objects give null and a count of 2.
    if (!node || node->IsTag()) continue;
    single = node;
    ++count;
  }
  return count == 1 ? single : nullptr;
}

Vector Along(const Vector& origin, const Matrix& frame, int axis, double length) {
  // The length is a multiple of the frame's axis column, so a scaled column scales the distance
  // too.
  return Add(origin, Scale(Column(frame, axis), length));
}


}  // namespace

BaseClass* ToolPivot::New() { return new (std::nothrow) ToolPivot; }
bool ToolPivot::RegisterTemplate() { return RegisterOffsetTemplate(u"Tool Pivot", kClassId); }
const AttributeTemplate* ToolPivot::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolPivot::FormatDistance(double distance) {
  // Negative, infinite and NaN distances are shown as 000.00.
  if (!std::isfinite(distance) || distance < 0.0) distance = 0.0;
  // The small allowance keeps values like 0.29, stored just below, at their written digits.
  const double hundredths = std::floor(distance * 100.0 + 1e-7);
  // Up to this limit, which lies just below 2 to the power of 53, whole hundredths are exact in a
  // double and fit the cast below. Larger distances use the general number format.
  if (hundredths > 9.0e15) return String::FromDouble(distance, 1, 3);
  const long long whole = static_cast<long long>(hundredths);
  char text[48];
  // A distance of 12.349 gives 1234 hundredths and prints as 012.34; 0.29 gives 29 and prints as
  // 000.29.
  std::snprintf(text, sizeof text, "%03lld.%02lld", whole / 100, whole % 100);
  return String::FromUtf8(text);
}

String ToolPivot::GetClassName() const { return u"ToolPivot"; }
std::int32_t ToolPivot::GetClassId() const { return kClassId; }
std::int32_t ToolPivot::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolPivot::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolPivot::GetIconId() const { return 276; }
bool ToolPivot::Init() { return InitOffsetGroup(kClassId); }

Dialog* ToolPivot::BuildDialog(Window* window, Control* parent) {
  return BuildOffsetDialog(window, parent, kClassId, false);
}

bool ToolPivot::FillListControl(ControlCombo* list) {
  if (!list) return false;
  list->ClearItems();
  list->AddItem(u"Auto", kAuto, -1);
  list->AddItem(u"World", kWorld, -1);
  list->AddItem(u"Local", kLocal, -1);
  list->AddItem(u"View", kView, -1);
  DataContainer* attributes = GetAttributes();
  const std::int32_t mode = GetEditMode();
  const std::int32_t system = GetCoordinateSystem();
  // Normal and Tangent are not offered in this list, so a stored one falls back to Auto. This has
  // to happen before SetValue, which reads the attribute again.
  if (attributes && mode >= kEditObjects && mode <= kEditMesh && (system == kNormal || system == kTangent)) {
    attributes->SetInt32(kCoordinateSystemId, kAuto);
  }
  list->SetValue(attributes ? attributes->GetInt32(kCoordinateSystemId) : kAuto);
  return false;
}

void ToolPivot::OnAttributesChanged(std::int32_t attributeId) {
  if (attributeId == kOffsetXId || attributeId == kOffsetYId || attributeId == kOffsetZId) {
    // With a total of 2 in X and 5 typed, the difference is 3. The target adds it to the total,
    // which then equals the field, so a repeated notification moves nothing further.
    const Vector difference = GetTypedDifference();
    Matrix frame;
    ComputeGizmoMatrix(frame, nullptr);
    Apply(nullptr, TransformDirection(frame, difference), difference, false, false, false);
    // The curve and mesh targets finish with their own update calls; in object mode the redraw is
    // requested here.
    if (GetEditMode() == kEditObjects) SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  }
  Tool::OnAttributesChanged(attributeId);
}

String ToolPivot::GetToolName() const { return u"Move Pivot"; }
String ToolPivot::GetToolTitle() const { return u"Move Pivot"; }

void ToolPivot::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast, std::int32_t,
                       std::int32_t) {
  if (!view) return;
  Vector centre;
  GetGizmoCenter(centre, view);
  const Vector delta = Direction(view->PixelDeltaToWorld(centre, dxLast, dyLast));
  if (!IsFinite(delta)) return;
  bool x = true, y = true, z = true;
  FreeSnapFlags(view, x, y, z);
  Matrix frame;
  GetGizmoMatrix(frame, view);
  bool invertible = false;
  // The drag arrives in world space but the axis handles work on gizmo components, hence the
  // inverse. The flag matters because a failed inversion must not be used to pick an axis.
  const Matrix inverse = InverseOrIdentity(frame, &invertible);
  Vector local = TransformDirection(inverse, delta);
  if (HasEditLocalFrame()) local = TransformDirection(GetEditLocalPivot(), local);
  Vector move = delta, offset;
  const std::int32_t handle = GetActiveHandle();
  // A frame that cannot be inverted has no axes to follow: the step moves freely.
  if (GetPressedButton() == 0 && invertible && handle >= kX && handle <= kZ) {
    const int axis = handle - kX;
    // Only the component along the dragged axis survives. In an identity frame, a drag of (3, 4,
    // 0) on the X arrow gives the offset (3, 0, 0), moves by the same amount and leaves x as the
    // only snapping axis.
    offset = Vector{axis == 0 ? local.x : 0.0, axis == 1 ? local.y : 0.0, axis == 2 ? local.z : 0.0, 0.0};
    move = TransformDirection(frame, offset);
    x = axis == 0;
    y = axis == 1;
    z = axis == 2;
  }
  // With the local toggle on, no axis is offered for snapping, whichever handle is dragged.
  if (IsLocalToggleOn()) x = y = z = false;
  Apply(view, move, offset, x, y, z);
  // Has to follow Apply, because the targets are what advance the total that is copied here.
  MirrorPanel();
  NotifyDragStep();
}

void ToolPivot::Apply(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y, bool z) {
  switch (GetEditMode()) {
    case kEditObjects: MoveObjectPivot(view, move, offset, x, y, z); break;
    case kEditCurvePoints: MoveCurveReference(view, move, offset, x, y, z); break;
    case kEditMesh: MoveMeshReference(view, move, offset, x, y, z); break;
    // An edit mode without a reference point ignores the step, and the total stays as it was.
    default: break;
  }
}

void ToolPivot::MoveObjectPivot(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y,
                                bool z) {
  Document* document = GetDocument();
  DataContainer* values = document ? document->GetAttributes() : nullptr;
  if (!values) return;
  AddToTotal(offset);
  Vector m = Direction(move);
  const Vector centre = GetDocumentVector(kSelectionCentreId);
  if (view) {
    // The remainder passes through SnapMove and is stored again, so consecutive drag steps
    // continue from each other. SetDragging clears it when a drag starts or ends.
    Vector remainder = GetSnapRemainder();
    m = Direction(SnapMove(view, centre, m, remainder, x, y, z, nullptr));
    SetVector(kLiveValueId, Direction(remainder));
  }
  if (!IsFinite(m)) return;
  std::int32_t count = 0;
  Node* node = SingleSelectedNode(document, count);
  // With no object, several objects or a centre placed by the user there is no single pivot to
  // change, so just the document's selection centre is shifted.
  if (!node || GetDocumentInt(kCustomCentreId) != 0) {
    values->SetVector(kSelectionCentreId, Add(centre, m));
    return;
  }
  if (!node->IsRoot() && !node->IsTag() && !HasSelectedAncestor(*node)) {
    // The world pivot moves first and the node's own pivot is then derived from it; in the other
    // order the node would take over the old position. Flags and the library update come before
    // the message, so that its receivers find the finished state.
    node->MoveWorldPivot(m);
    node->UpdatePivotFromWorld();
    node->SetChangeFlags(Node::kChangeTransform);
    if (ClassLibrary* library = document->GetClassLibrary()) library->Update();
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  }
  // The selection centre is the snapping base of the next drag step, so it has to follow the pivot
  // that was just moved.
  if (view) document->UpdateSelectionCenter(false);
}

void ToolPivot::MoveCurveReference(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y,
                                   bool z) {
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  if (!node || !curve || !curve->HasCurvePoints()) return;
  AddToTotal(offset);
  Vector m = Direction(move);
  if (view) {
    Vector centre;
    GetGizmoCenter(centre, view);
    Vector remainder = GetSnapRemainder();
    m = Direction(SnapMove(view, centre, m, remainder, x, y, z, nullptr));
    SetVector(kLiveValueId, Direction(remainder));
  }
  // A direction into the node's frame: the node's translation must not move the point.
  const Matrix toNode =
      IsLocalToggleOn() ? InverseOrIdentity(GetEditLocalPivot()) : InverseOrIdentity(node->GetWorldMatrix());
  // In a node scaled by 2, a world step of 4 becomes a step of 2, because the reference point is
  // stored in the node's own frame.
  const Vector step = TransformDirection(toNode, m);
  if (!IsFinite(step)) return;
  curve->SetSelectionReference(Add(curve->GetSelectionReference(), step));
  curve->UpdateAfterEdit(2);
}

void ToolPivot::MoveMeshReference(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y,
                                  bool z) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  if (!node || !node->GetEditMesh()) return;
  AddToTotal(offset);
  Vector m = Direction(move);
  if (view) {
    Vector remainder = GetSnapRemainder();
    // Snapping works on the world move and therefore takes the centre read with false. The reading
    // with true further down is in the node's frame, where the converted step can be added to it.
    m = Direction(SnapMove(view, node->GetSelectionCenter(false), m, remainder, x, y, z, nullptr));
    SetVector(kLiveValueId, Direction(remainder));
  }
  const Matrix toNode =
      IsLocalToggleOn() ? InverseOrIdentity(GetEditLocalPivot()) : InverseOrIdentity(node->GetWorldMatrix());
  const Vector step = TransformDirection(toNode, m);
  if (!IsFinite(step)) return;
  // The pivot is written back with the same flag the centre was read with, so position and step
  // share one frame.
  node->SetSelectionPivot(Add(node->GetSelectionCenter(true), step), true);
  RefreshEditedMesh(*node, false);
}

void ToolPivot::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  if (!view || !IsGizmoVisible()) return;
  Matrix live;
  ComputeGizmoMatrix(live, view);
  // The live frame follows the current state, while gizmoMatrix supplies the axes of the guides
  // drawn at the start of the drag.
  Matrix frozen = gizmoMatrix;
  if (HasEditLocalFrame()) {
    // Both frames get the same correction; otherwise the guides and the live axes would disagree
    // about directions.
    const Matrix inverse = GetEditLocalInverse();
    live = Multiply(inverse, live);
    frozen = Multiply(inverse, frozen);
  }
  Vector c;
  GetGizmoCenter(c, view);
  const double size = view->GetGizmoSizeAt(c);
  Color colors[3] = {kRed, kGreen, kBlue};
  Color centreColor = kCentreColor;
  bool active[3] = {false, false, false};
  if (view == dragView) {
    const std::int32_t handle = GetActiveHandle();
    // A drag with button 1 or on the centre box is not bound to an axis in OnDrag, so all three
    // axes are highlighted along with the box.
    if ((dragging && GetPressedButton() == 1) || handle == kCentre) {
      for (int axis = 0; axis < 3; ++axis) {
        colors[axis] = highlightColor;
        active[axis] = true;
      }
      centreColor = highlightColor;
    } else if (handle >= kX && handle <= kZ) {
      colors[handle - kX] = highlightColor;
      active[handle - kX] = true;
    }
  }
  const Matrix identity = Matrix::Identity();
  if (gizmoFrozen) {
    const Vector c0 = gizmoCenter;
    const double s0 = gizmoSizeFactor;
    for (int axis = 0; axis < 3; ++axis) {
      // The guides carry the id 0, which GetActiveHandle reads as no handle, so they cannot select
      // an axis for a drag.
      if (active[axis]) AddPointHandle(view, 0, 0, kGuideBox, identity, Along(c0, frozen, axis, 0.5 * s0), 0.03);
    }
    AddPointHandle(view, 0, 0, kGuideBox, identity, c0, 0.03);
    for (int axis = 0; axis < 3; ++axis) AddSegmentHandle(view, 0, 0, kGuideLine, c0, Along(c0, frozen, axis, 0.5 * s0));
    AddSegmentHandle(view, 0, 0, kTravelLine, c0, c);
    if (view == dragView) {
      // From (0, 0, 0) to (3, 4, 0) the label reads 005.00 and sits at the pixel of the midpoint
      // (1.5, 2, 0).
      view->valueLabel = FormatDistance(Length(Sub(c, c0)));
      const Vector mid{(c0.x + c.x) * 0.5, (c0.y + c.y) * 0.5, (c0.z + c.z) * 0.5, 1.0};
      const Vector at = view->WorldToPixel(mid);
      view->valueLabelPosition = PointInt{static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
    }
  }
  AddPointHandle(view, kCentre, 1, centreColor, live, c, 0.07);
  for (int axis = 0; axis < 3; ++axis) {
    // The id kX + axis is what OnDrag turns back into an axis with handle - kX, so the X, Y and Z
    // handle ids have to stay consecutive.
    AddSegmentHandle(view, kX + axis, 0, colors[axis], c, Along(c, live, axis, size));
  }
}

std::int32_t ToolPivot::GetHoverCursor(ControlView3D*, const PointInt&) { return 20; }
std::int32_t ToolPivot::GetDragCursor(ControlView3D*, const PointInt&) { return 164; }

}  // namespace QEL
