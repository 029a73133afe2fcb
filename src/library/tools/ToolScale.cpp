/*
 * Scales the selected objects, or the weighted points of the edited curve or mesh, about their
 * selection centre. Pointer drags, typed factors and 3-D mouse motion all end as a vector of step
 * factors, which is routed by edit mode to one of three scalers. Steps are relative and multiply
 * into running totals kept in the tool's own data group, while the panel fields show those totals
 * as absolute factors. A drag must be bracketed by SetDragging, which sets the live ratios back to
 * 1. After a drag step or 3-D mouse motion the totals are copied to the panel.
 */
#include "library/tools/ToolScale.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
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

namespace QEL {

namespace {

using namespace ToolMath;

// Registration, defaults, panel fields, reset and the test for a typed change all walk this list,
// so a factor left out of it would miss every one of them.
constexpr std::int32_t kFactorIds[] = {ToolScale::kFactorXId, ToolScale::kFactorYId, ToolScale::kFactorZId,
                                       ToolScale::kFactorNormalId};
// Compared with a class id masked by 0xFF00, so the low byte of the id does not matter: 0x1234
// counts as 0x1200.
constexpr std::int32_t kCameraFamily = 0x1200;
constexpr std::int32_t kLightFamily = 0x1300;
const Color kRed{1.0, 0.0, 0.0, 1.0};
const Color kGreen{0.0, 1.0, 0.0, 1.0};
const Color kBlue{0.0, 0.0, 1.0, 1.0};
const Color kNormalColor{0.0, 0.8, 1.0, 1.0};
const Color kCentreColor{0.7, 0.7, 0.7, 1.0};
const Color kGuideLine{0.5, 0.5, 0.5, 1.0};
const Color kGuideBox{0.7, 0.7, 0.7, 1.0};

// Factors below this magnitude are taken as 1: nothing collapses and nothing divides by 0.
double Guarded(double factor) { return std::isfinite(factor) && std::fabs(factor) >= 0.001 ? factor : 1.0; }

// The constants of one scaling step, computed once and then shared by all points while
// StretchMatrix varies only the weight. The centre is in world space and the factors act along the
// columns of frame.
struct Stretch {
  Matrix world;
  Matrix worldInverse;
  Matrix frame;
  Matrix frameInverse;
  Vector centre;
  Vector factors;
};

// Builds the matrix for one point in the node's own space. Read from right to left: to world
// space, centre to the origin, into the frame's axes, scale, then the same way back. The weight
// blends each factor towards 1, so factor 3 at weight 0.5 gives (3 - 1) * 0.5 + 1 = 2, and weight
// 0 leaves the point where it is. The context must point to a Stretch.
Matrix StretchMatrix(double weight, const void* context) {
  const Stretch& s = *static_cast<const Stretch*>(context);
  Matrix d = Matrix::Identity();
  d.m[0][0] = (s.factors.x - 1.0) * weight + 1.0;
  d.m[1][1] = (s.factors.y - 1.0) * weight + 1.0;
  d.m[2][2] = (s.factors.z - 1.0) * weight + 1.0;
  const Vector back{-s.centre.x, -s.centre.y, -s.centre.z, 0.0};
  Matrix m = Multiply(s.worldInverse, Translation(s.centre));
  m = Multiply(Multiply(Multiply(m, s.frame), d), s.frameInverse);
  return Multiply(Multiply(m, Translation(back)), s.world);
}

// The reference point is expected in the node's own space, since the world matrix is applied to it
// here. Each inverse is taken from the matrix as UsableFrame returned it, so the two matrices of a
// pair match.
Stretch StretchOf(const Node& node, const Vector& reference, const Matrix& frame, const Vector& factors) {
  Stretch s;
  s.world = UsableFrame(node.GetWorldMatrix());
  s.worldInverse = InverseOrIdentity(s.world);
  s.frame = UsableFrame(frame);
  s.frameInverse = InverseOrIdentity(s.frame);
  s.centre = Transform(s.world, reference);
  s.factors = factors;
  return s;
}

}  // namespace

BaseClass* ToolScale::New() { return new (std::nothrow) ToolScale; }

bool ToolScale::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Scale", kClassId);
  if (!own) return false;
  for (std::int32_t id : kFactorIds) own->AddFloat(id, 1.0, -10000.0, 10000.0, 0.01, 0.1);
  return QEL::RegisterTemplate(own);
}

const AttributeTemplate* ToolScale::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolScale::GetClassName() const { return u"ToolScale"; }
std::int32_t ToolScale::GetClassId() const { return kClassId; }
std::int32_t ToolScale::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolScale::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t ToolScale::GetIconId() const { return 275; }

// The base must be set up first, and the own group must exist before values are written. Factors
// and the live ratio start at 1, which leaves a size unchanged.
bool ToolScale::Init() {
  if (!Tool::Init()) return false;
  DataContainer* group = CreateOwnGroup(ClassLevel::Third, kClassId);
  if (!group) return false;
  for (std::int32_t id : kFactorIds) group->SetFloat64(id, 1.0);
  group->SetInt32(kHandleId, kNone);
  group->SetFloat64(kLiveValueId, 1.0);
  group->SetVector(kTotalId, Vector{});
  return true;
}

// All four factor fields are created here; IsAttributeVisible then decides between the three axis
// fields and the single normal one, so a change of coordinate system needs no other layout.
Dialog* ToolScale::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  dialog->SetData(GetOwnGroup(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter);
  for (std::int32_t id : kFactorIds) dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

bool ToolScale::IsAttributeVisible(std::int32_t attributeId) {
  const bool normal = GetCoordinateSystem() == kNormal;
  switch (attributeId) {
    case kFactorXId:
    case kFactorYId:
    case kFactorZId: return !normal;
    case kFactorNormalId: return normal;
    default: return true;
  }
}

// Rebuilds the coordinate system choices for the current edit mode and moves the stored setting to
// one that the mode supports. Objects get Local alone. Curve points and meshes fall back to Auto
// from Tangent, and curve points also from Normal, which is offered for meshes only. In another
// mode the list stays empty.
bool ToolScale::FillListControl(ControlCombo* list) {
  if (!list) return false;
  list->ClearItems();
  DataContainer* attributes = GetAttributes();
  const std::int32_t mode = GetEditMode();
  const std::int32_t system = GetCoordinateSystem();
  if (mode == kEditObjects) {
    list->AddItem(u"Local", kLocal, -1);
    if (attributes) attributes->SetInt32(kCoordinateSystemId, kLocal);
  } else if (mode == kEditCurvePoints || mode == kEditMesh) {
    Tool::FillListControl(list);
    if (attributes && (system == kTangent || (mode == kEditCurvePoints && system == kNormal))) {
      attributes->SetInt32(kCoordinateSystemId, kAuto);
    }
    if (mode == kEditMesh) list->AddItem(u"Normal", kNormal, -1);
  }
  // Read again from the attributes rather than from the local copy, because the branches above may
  // just have replaced the stored system.
  list->SetValue(attributes ? attributes->GetInt32(kCoordinateSystemId) : kAuto);
  return false;
}

// Typed values are absolute totals, whereas the scalers expect a step, so the step is typed
// divided by stored total. With a total of 2 and a typed 3 the step is 1.5, and MultiplyTotals
// brings the total to 2 * 1.5 = 3. The base method runs for every attribute, including the
// factors.
void ToolScale::OnAttributesChanged(std::int32_t attributeId) {
  if (std::find(std::begin(kFactorIds), std::end(kFactorIds), attributeId) != std::end(kFactorIds)) {
    Vector typed = attributeId == kFactorNormalId
                       ? Vector{ReadDouble(kFactorNormalId, 0.0), 1.0, 1.0, 0.0}
                       : Vector{ReadDouble(kFactorXId, 0.0), ReadDouble(kFactorYId, 0.0), ReadDouble(kFactorZId, 0.0), 0.0};
    // A missing value read as 0 becomes 1 here as well. The guarded numbers are written back to
    // the fields so that the panel shows what is really applied.
    typed = Vector{Guarded(typed.x), Guarded(typed.y), Guarded(typed.z), 0.0};
    SetDouble(kFactorXId, typed.x);
    SetDouble(kFactorYId, typed.y);
    SetDouble(kFactorZId, typed.z);
    SetDouble(kFactorNormalId, typed.x);
    const Vector stored = GetTotals();
    const Vector totals{Guarded(stored.x), Guarded(stored.y), Guarded(stored.z), stored.w};
    // The guarded totals must be stored before scaling, because MultiplyTotals reads them again.
    // If it found a different number than the divisor used below, the new total would not equal
    // the typed factor.
    if (DataContainer* group = GetOwnGroup()) group->SetVector(kTotalId, totals);
    ScaleSelection(nullptr, Vector{typed.x / totals.x, typed.y / totals.y, typed.z / totals.z, 0.0}, 1.0);
    if (GetEditMode() == kEditObjects) SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  }
  Tool::OnAttributesChanged(attributeId);
}

// One motion value, taken as hundredfold pixels, drives all three axes equally, and the world-axes
// flag has no effect. The step factor is 1, so the document's drag scale does not move. A factor
// that is not finite is refused before anything changes.
bool ToolScale::ApplySpaceMouseMotion(bool, const double (&values)[6]) {
  const double factor = ScaleFactorFromPixels(values[1] * 100.0);
  if (!std::isfinite(factor)) return false;
  ScaleSelection(nullptr, Vector{factor, factor, factor, 0.0}, 1.0);
  MirrorPanel();
  return true;
}

// Both the start and the end of a drag put the live ratio, the zoom product and the drag scale
// back to 1. A call that repeats the present state returns first, otherwise it would wipe the
// ratio in the middle of a drag.
void ToolScale::SetDragging(ControlView3D* view, bool on) {
  if (on == IsDragging()) return;
  SetDouble(kLiveValueId, 1.0);
  if (Document* document = GetDocument()) {
    if (DataContainer* attributes = document->GetAttributes()) {
      attributes->SetFloat64(kZoomProductId, 1.0);
      attributes->SetFloat64(kDragScaleId, 1.0);
    }
  }
  Tool::SetDragging(view, on);
}

String ToolScale::GetToolName() const { return u"Scale"; }
String ToolScale::GetToolTitle() const { return u"Scale"; }

// Objects are scaled in the local system whatever the stored setting says, so the gizmo, the list
// and the panel agree even before FillListControl has corrected the attribute.
std::int32_t ToolScale::GetCoordinateSystem() const {
  return GetEditMode() == kEditObjects ? kLocal : Tool::GetCoordinateSystem();
}

// The axes used for dragging, drawing and scaling points, kept in one place so that the three
// cannot disagree. The view may be null, as it is for typed and 3-D mouse changes.
Matrix ToolScale::ElementFrame(ControlView3D* view) const {
  Matrix frame;
  GetGizmoMatrix(frame, view);
  if (HasEditLocalFrame()) frame = Multiply(GetEditLocalInverse(), frame);
  return frame;
}

// Works from the movement since the last event, not since the press, so the result is one relative
// step. Movement along an axis is its dot product with the world movement, divided by the size of
// a pixel, then turned into a factor and snapped.
void ToolScale::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast, std::int32_t,
                       std::int32_t) {
  if (!view) return;
  Vector c;
  GetGizmoCenter(c, view);
  const Vector delta = Direction(view->PixelDeltaToWorld(c, dxLast, dyLast));
  const Matrix frame = ElementFrame(view);
  // The live ratio carries the snapping state from one move to the next: it is read here, passed
  // through SnapScale and stored again after the switch.
  double ratio = ReadDouble(kLiveValueId, 1.0);
  const std::int32_t kind = view->GetViewKind();
  // The world size of one pixel where the gizmo sits, so that d pixels along an axis are d.
  const double pixel = Length(view->PixelDeltaToWorld(c, 1.0, 0.0));
  const double k = kind >= ControlView3D::kEmpty && kind <= ControlView3D::kSide
                       ? (pixel > 0.0 && std::isfinite(pixel) ? pixel : view->GetPixelSize())
                       : 0.01;
  // Rightward movement and negative y movement both enlarge: dx = 3 with dy = -2 gives 5.
  const double uniform = dxLast - dyLast;
  Vector factors{1.0, 1.0, 1.0, 0.0};
  double step = 1.0;
  // A pressed button reported by the tool overrides the handle and scales uniformly.
  const std::int32_t handle = GetPressedButton() != 0 ? kCentre : GetActiveHandle();
  auto along = [&](const Vector& axis) { return k > 0.0 ? Dot(axis, delta) / k : 0.0; };
  switch (handle) {
    case kX:
    case kY:
    case kZ: {
      // The handle minus 1 is used as a column number, so kX, kY and kZ must stay 1, 2 and 3.
      step = SnapScale(ScaleFactorFromPixels(along(Column(frame, handle - 1))), ratio);
      (handle == kX ? factors.x : handle == kY ? factors.y : factors.z) = step;
      break;
    }
    case kCentre:
      step = SnapScale(ScaleFactorFromPixels(uniform), ratio);
      factors = Vector{step, step, step, 0.0};
      break;
    case kXY:
    case kXZ:
    case kYZ: {
      const int a = handle == kYZ ? 1 : 0, b = handle == kXY ? 1 : 2;
      // Projecting on the sum of two axes adds their movements: 6 pixels along one and 4 along the
      // other count as 10. Both axes receive the same factor, which keeps proportions within the
      // plane.
      step = SnapScale(ScaleFactorFromPixels(along(Add(Column(frame, a), Column(frame, b)))), ratio);
      (a == 0 ? factors.x : factors.y) = step;
      (b == 1 ? factors.y : factors.z) = step;
      break;
    }
    default: {
      // Without a handle the selection is still scaled uniformly, but the step stays 1, so the
      // document's drag scale is left as it was.
      const double v = SnapScale(ScaleFactorFromPixels(uniform), ratio);
      factors = Vector{v, v, v, 0.0};
      step = 1.0;
      break;
    }
  }
  SetDouble(kLiveValueId, std::isfinite(ratio) ? ratio : 1.0);
  if (!IsFinite(factors) || !std::isfinite(step)) return;
  // The order matters: scaling updates the totals, and MirrorPanel then copies those totals to the
  // fields.
  ScaleSelection(view, factors, step);
  MirrorPanel();
  NotifyDragStep();
}

void ToolScale::ScaleSelection(ControlView3D* view, const Vector& factors, double stepFactor) {
  switch (GetEditMode()) {
    case kEditObjects: ScaleObjects(view, factors, stepFactor); break;
    case kEditCurvePoints: ScaleCurvePoints(factors, stepFactor, view); break;
    case kEditMesh: ScaleMeshVertices(factors, stepFactor, view); break;
    default: break;
  }
}

// Called by each scaler once it has found something to work on and before it changes geometry, so
// a step that finds no target leaves the totals alone. The drag scale follows the single step
// factor, not the three axis factors, and returns to 1 if the product is not finite.
void ToolScale::MultiplyTotals(const Vector& factors, double stepFactor) {
  const Vector totals = GetTotals();
  if (DataContainer* group = GetOwnGroup()) {
    group->SetVector(kTotalId, Vector{totals.x * factors.x, totals.y * factors.y, totals.z * factors.z, totals.w});
  }
  Document* document = GetDocument();
  if (DataContainer* attributes = document ? document->GetAttributes() : nullptr) {
    const double running = GetDocumentDouble(kDragScaleId, 0.0) * stepFactor;
    attributes->SetFloat64(kDragScaleId, std::isfinite(running) ? running : 1.0);
  }
}

// Collects the nodes first and scales them afterwards about one centre read beforehand, so that
// every node uses the same point. Cameras, lights and the root are not scaled but still count as
// selected, so the totals change even if nothing else is selected.
void ToolScale::ScaleObjects(ControlView3D* view, const Vector& factors, double stepFactor) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  Array<Node*> scaled;
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    if (!node || node->IsTag()) continue;
    ++selected;
    const std::int32_t family = node->GetClassId() & 0xFF00;
    // A node below another selected node is left out, because it already follows its ancestor; a
    // factor of 2 would otherwise reach it twice, as 4.
    if (node->IsRoot() || family == kCameraFamily || family == kLightFamily || Tool::HasSelectedAncestor(*node)) {
      continue;
    }
    scaled.Add(node);
  }
  if (selected == 0) return;
  MultiplyTotals(factors, stepFactor);
  const Vector centre = GetDocumentVector(kSelectionCentreId);
  for (std::int32_t i = 0; i < scaled.GetCount(); ++i) {
    Node* node = scaled[i];
    node->ScaleAroundPoint(factors, centre);
    if (document->IsAutoKeyOn()) {
      if (DataContainer* xform = node->GetXFormAttributes()) xform->AddKey(document->GetCurrentFrame(), false);
    }
    node->SetChangeFlags(Node::kChangeTransform);
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  }
  library->Update();
  // Typed and 3-D mouse changes pass no view and skip this update.
  if (view) document->UpdateSelectionCenter(false);
}

// Moves the positions in place, each vertex with a matrix for its own weight. Without a positions
// channel it returns before the totals are touched.
void ToolScale::ScaleMeshVertices(const Vector& factors, double stepFactor, ControlView3D* view) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  if (!positions) return;
  MultiplyTotals(factors, stepFactor);
  const Stretch stretch = StretchOf(*node, node->GetSelectionCenter(true), ElementFrame(view), factors);
  VertexArray& vertices = mesh->GetVertices();
  // The vertex records and the position values are separate arrays; the shorter one sets the limit
  // so that neither is read past its end.
  const std::int32_t count = std::min(vertices.GetCount(), positions->values.GetCount());
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = vertices[i].weight;
    // Written as a negated test so that a weight that is not a number is skipped along with zero
    // and negative ones.
    if (!(weight > 0.0)) continue;
    const Vector moved = Transform(StretchMatrix(weight, &stretch), positions->values[i]);
    if (IsFinite(moved)) positions->values[i] = moved;
  }
  RefreshEditedMesh(*node, false);
}

// The curve applies StretchMatrix to its weighted points through the callback. The context lives
// on this method's stack, so the pointer must not be used after the return. Tangents are updated
// after the points have moved, and the general update comes last.
void ToolScale::ScaleCurvePoints(const Vector& factors, double stepFactor, ControlView3D* view) {
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  if (!node || !curve || !curve->HasCurvePoints()) return;
  MultiplyTotals(factors, stepFactor);
  const Stretch stretch = StretchOf(*node, curve->GetSelectionReference(), ElementFrame(view), factors);
  curve->TransformWeightedPoints(StretchMatrix, &stretch);
  curve->UpdateWeightedTangents();
  curve->UpdateAfterEdit(2);
}

// Changes no geometry: the present size becomes the new factor 1, against which the next typed
// value is measured. The handle and the live ratio are kept.
void ToolScale::Reset() {
  DataContainer* group = GetOwnGroup();
  if (!group) return;
  group->SetVector(kTotalId, Vector{1.0, 1.0, 1.0, 0.0});
  for (std::int32_t id : kFactorIds) group->SetFloat64(id, 1.0);
}

void ToolScale::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  if (!view || !IsGizmoVisible()) return;
  const Matrix frame = ElementFrame(view);
  Vector c;
  GetGizmoCenter(c, view);
  const double size = view->GetGizmoSizeAt(c);
  double lengths[3] = {size, size, size};
  const std::int32_t system = GetCoordinateSystem();
  Color colors[3] = {system == kNormal ? kNormalColor : kRed, kGreen, kBlue};
  Color centreColor = kCentreColor;
  bool active[3] = {false, false, false};
  bool fill[3] = {false, false, false};
  // During a drag the active axes are drawn at this multiple of their normal length; a value that
  // is not finite counts as 1.
  const double f = std::isfinite(gizmoScale) ? gizmoScale : 1.0;
  if (view == dragView) {
    const std::int32_t handle = GetPressedButton() == 1 && dragging ? kCentre : GetActiveHandle();
    if (handle == kCentre) {
      active[0] = active[1] = active[2] = true;
      centreColor = highlightColor;
    } else if (handle >= kX && handle <= kZ) {
      active[handle - 1] = true;
    } else if (handle >= kXY && handle <= kYZ) {
      const int a = handle == kYZ ? 1 : 0, b = handle == kXY ? 1 : 2;
      active[a] = active[b] = true;
      // The index relies on kXY, kXZ and kYZ being consecutive, in the same order as the three
      // plane calls at the end.
      fill[handle - kXY] = true;
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (!active[axis]) continue;
      colors[axis] = highlightColor;
      lengths[axis] *= f;
    }
  }
  const bool allAxes = system == kWorld || system == kLocal || system == kView;
  const Matrix identity = Matrix::Identity();
  // While the gizmo is frozen, its stored centre and matrix give grey guides at the unscaled
  // length, for comparison with the stretched axes. They carry handle id 0, not the id of an axis.
  // Systems other than world, local and view get a guide for the first axis alone.
  if (gizmoFrozen) {
    const Vector c0 = gizmoCenter;
    for (int axis = 0; axis < 3; ++axis) {
      if (axis > 0 && !allAxes) break;
      const Vector end = Add(c0, Scale(Column(gizmoMatrix, axis), size));
      if (active[axis]) AddPointHandle(view, 0, 0, kGuideBox, identity, end, 0.03);
      AddSegmentHandle(view, 0, 0, kGuideLine, c0, end);
    }
    if (view == dragView) {
      // A ratio of 1.25 is shown as 125 percent, midway between the present and the frozen centre.
      view->valueLabel = String::FromDouble(f * 100.0, 1, 2) + String(u" %");
      const Vector middle{(c.x + c0.x) * 0.5, (c.y + c0.y) * 0.5, (c.z + c0.z) * 0.5, 1.0};
      const Vector at = view->WorldToPixel(middle);
      view->valueLabelPosition = PointInt{static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
    }
  }
  const Vector axes[3] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}};
  // The normal system has one direction, so both the point and the tip carry kX and the drag lands
  // in the x factor. The early return leaves out the centre and plane handles.
  if (system == kNormal) {
    AddPointHandle(view, kX, 2, colors[0], frame, c, 0.05);
    AddBoxTipHandle(view, kX, 1, colors[0], frame, c, axes[0], lengths[0]);
    return;
  }
  AddPointHandle(view, kCentre, 2, centreColor, frame, c, 0.05);
  for (int axis = 0; axis < 3; ++axis) {
    AddBoxTipHandle(view, kX + axis, 1, colors[axis], frame, c, axes[axis], lengths[axis]);
  }
  // Draws a band between 0.5 and 0.7 of two axis lengths; at length 100 it runs from 50 to 70.
  // Each edge is split at its midpoint so that each half takes the colour of the axis it touches.
  // An active axis has a changed length, so the band stretches with it.
  auto plane = [&](std::int32_t id, int a, int b, bool filled) {
    const Vector a05 = Add(c, Scale(Column(frame, a), 0.5 * lengths[a]));
    const Vector a07 = Add(c, Scale(Column(frame, a), 0.7 * lengths[a]));
    const Vector b05 = Add(c, Scale(Column(frame, b), 0.5 * lengths[b]));
    const Vector b07 = Add(c, Scale(Column(frame, b), 0.7 * lengths[b]));
    const Vector m05{(a05.x + b05.x) * 0.5, (a05.y + b05.y) * 0.5, (a05.z + b05.z) * 0.5, c.w};
    const Vector m07{(a07.x + b07.x) * 0.5, (a07.y + b07.y) * 0.5, (a07.z + b07.z) * 0.5, c.w};
    AddSegmentHandle(view, id, 0, colors[a], a05, m05);
    AddSegmentHandle(view, id, 0, colors[a], a07, m07);
    AddSegmentHandle(view, id, 0, colors[b], m05, b05);
    AddSegmentHandle(view, id, 0, colors[b], m07, b07);
    AddPlaneHandle(view, id, colors[a], a05, a07, b05, b07, filled);
  };
  plane(kXY, 0, 1, fill[0]);
  plane(kXZ, 0, 2, fill[1]);
  plane(kYZ, 1, 2, fill[2]);
}

bool ToolScale::UpdateHover(ControlView3D* view, const PointInt& point) {
  // The handle must stay the same through a drag, even when the pointer passes over another one.
  if (IsDragging()) return false;
  const std::int32_t previous = GetActiveHandle();
  const std::int32_t handle = HitTestHandles(view, point);
  if (DataContainer* group = GetOwnGroup()) group->SetInt32(kHandleId, handle);
  return handle != previous;
}

std::int32_t ToolScale::GetHoverCursor(ControlView3D*, const PointInt&) { return 10; }
std::int32_t ToolScale::GetDragCursor(ControlView3D*, const PointInt&) { return 172; }

// A missing group or a stored value outside kX to kYZ reads as no handle, so callers can derive
// axis indices from the result after checking for its kind.
std::int32_t ToolScale::GetActiveHandle() const {
  const DataContainer* group = GetOwnGroup();
  const std::int32_t handle = group ? group->GetInt32(kHandleId) : kNone;
  return handle >= kX && handle <= kYZ ? handle : kNone;
}

// The fallback is 1 on each axis, because 0 would keep every later product at 0.
Vector ToolScale::GetTotals() const { return ReadFiniteVector(GetOwnGroup(), kTotalId, Vector{1.0, 1.0, 1.0, 0.0}); }

double ToolScale::ReadDouble(std::int32_t id, double fallback) const {
  return ReadFiniteDouble(GetOwnGroup(), id, fallback);
}

void ToolScale::SetDouble(std::int32_t id, double value) {
  if (DataContainer* group = GetOwnGroup()) group->SetFloat64(id, value);
}

// The normal field shows the x total, since a normal scale is kept in x. The typed path does not
// need this call, as it has already written the fields itself.
void ToolScale::MirrorPanel() {
  const Vector totals = GetTotals();
  SetDouble(kFactorXId, totals.x);
  SetDouble(kFactorYId, totals.y);
  SetDouble(kFactorZId, totals.z);
  SetDouble(kFactorNormalId, totals.x);
}

}  // namespace QEL
