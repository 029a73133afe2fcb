/*
 * Supplies the shared behaviour of the interactive view tools, which specific tools extend. A
 * press selects and opens a drag, moves record one undo step before the first change and then go
 * to OnDrag, and the release refreshes the edited curve or mesh. The edit mode decides what is
 * edited: selected nodes, one curve's points or one mesh, and the gizmo's centre and axes follow
 * from it and from the coordinate system. DrawGizmo has to run while idle before a drag starts,
 * because a drag keeps the centre and matrix it stored. Small helpers read attributes and document
 * values with fallbacks.
 */
#include "library/tools/Tool.h"

#include <cstdlib>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/PickHitList.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/Preset.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/geometry/SoftSelectionSettings.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"
#include "library/tools/ToolMath.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

using namespace ToolMath;

constexpr std::int32_t kCurveFamily = 0x1710;
// With the low four bits masked off, ids 0x1710 to 0x171F count as one family.
constexpr std::int32_t kCurveFamilyMask = 0xFFF0;
const Color kHighlightDragging{1.0, 0.8999999761581421, 0.10000000149011612, 1.0};
const Color kHighlightIdle{1.0, 0.8999999761581421, 0.6000000238418579, 1.0};

// The high bit of GetAsyncKeyState says the key is down at this moment; the low bit, a press since
// an earlier call, is masked out.
bool KeyDown(int left, int right) { return (GetAsyncKeyState(left) & 0x8000) || (GetAsyncKeyState(right) & 0x8000); }

// The selected nodes that count for the tools: tags (constraints, modifiers) and objects
// outside the node family are left out.
std::int32_t CountSelectedNodes(Document* document) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return 0;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    if (node && !node->IsTag()) ++count;
  }
  return count;
}

// Returns null for no node and for two or more. Tags are skipped before counting, so a node
// selected together with a tag still counts as single.
Node* SingleSelectedNode(Document* document) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return nullptr;
  Node* single = nullptr;
  for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library->GetSelected(ClassLibrary::kSelectionNodes, i));
    if (!node || node->IsTag()) continue;
    if (single) return nullptr;
    single = node;
  }
  return single;
}

// The one selected object of the class under the mask; null for none or several.
Node* SingleSelectedOfClass(Document* document, std::int32_t classId, std::int32_t mask) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return nullptr;
  Node* found = nullptr;
  for (std::int32_t i = 0; i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    BaseClass* object = library->GetSelected(ClassLibrary::kSelectionNodes, i);
    // Selected objects of other classes don't disturb the result: one curve picked along with a
    // mesh still yields the curve.
    if (!object || !object->IsClassId(classId, mask)) continue;
    if (found) return nullptr;
    found = Node::FromObject(object);
  }
  return found;
}

// Columns n, b, t of the frame that a selection normal or tangent spans.
Matrix FrameOfDirection(const Vector& direction) {
  Vector n = Unit(direction);
  // A zero direction spans no frame, so the Y axis stands in for it before the two perpendicular
  // axes are built.
  if (Length(n) == 0.0) n = Vector{0.0, 1.0, 0.0, 0.0};
  Vector t, b;
  BuildPerpendicularAxes(n, t, b);
  Matrix out = Matrix::Identity();
  const Vector columns[3] = {n, b, t};
  for (int c = 0; c < 3; ++c) {
    out.m[0][c] = columns[c].x;
    out.m[1][c] = columns[c].y;
    out.m[2][c] = columns[c].z;
  }
  return out;
}

// The view's own frame: screen right, screen up and the viewing direction as columns.
Matrix ViewFrame(const ControlView3D& view, const Vector& at) {
  const Vector right = Unit(view.PixelDeltaToWorld(at, 1.0, 0.0));
  // Pixel rows grow downward, so a step of -1 in y points up on the screen.
  const Vector up = Unit(view.PixelDeltaToWorld(at, 0.0, -1.0));
  const Vector forward = Unit(view.GetViewDirection());
  Matrix out = Matrix::Identity();
  const Vector columns[3] = {right, up, forward};
  for (int c = 0; c < 3; ++c) {
    out.m[0][c] = columns[c].x;
    out.m[1][c] = columns[c].y;
    out.m[2][c] = columns[c].z;
  }
  return UsableFrame(out);
}

}  // namespace

BaseClass* Tool::New() { return new (std::nothrow) Tool; }

bool Tool::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool", kClassId);
  if (!own || !QEL::RegisterTemplate(own)) return false;
  return SoftSelectionSettings::Build();
}

void Tool::ReleaseTemplate() { SoftSelectionSettings::Release(); }

Tool* Tool::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? dynamic_cast<Tool*>(object)
                                                                                 : nullptr;
}

Tool::Tool() = default;
Tool::~Tool() = default;

String Tool::GetClassName() const { return u"Tool"; }
std::int32_t Tool::GetClassId() const { return kClassId; }
std::int32_t Tool::GetClassIdMask() const { return kClassIdMask; }
std::int32_t Tool::GetClassLevel() const { return ClassLevel::First; }
std::int32_t Tool::GetIconId() const { return -1; }

bool Tool::Init() {
  if (!BaseClass::Init()) return false;
  const AttributeTemplate* own = FindTemplate(kClassId);
  // Without a registered template the tool still gets an empty group, so the later writes and
  // reads have a container.
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kClassId);
  if (!group) return false;
  if (!GetAttributeTree()->SetContainer(ClassLevel::First, group)) {
    delete group;
    return false;
  }
  // Auto is set before the presets are applied, so it can't overwrite a value that they bring.
  group->SetInt32(kCoordinateSystemId, kAuto);
  ApplyClassPresets(kClassId, u"Tool", own, group);
  return true;
}

void Tool::OnAttributesRestored(std::int32_t) { OnOptionsChanged(-1); }

void Tool::RecordAttributesChange(std::int32_t, String label) {
  // The undo step takes the attribute's label, or the tool's name when that is empty: a label
  // "Radius" gives "Radius Change".
  RecordUndo((label.IsEmpty() ? GetName() : label) + String(u" Change"));
}

void Tool::OnAttributesChanged(std::int32_t attributeId) {
  OnOptionsChanged(attributeId);
  if (attributeId == kCoordinateSystemId) {
    Reset();
    SendControlRedraw();
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
    return;
  }
  // Works as a range test, so the soft selection ids must stay between kEnabledId and kRadiusId in
  // value; an id outside that span would be ignored here.
  if (attributeId < SoftSelectionSettings::kEnabledId || attributeId > SoftSelectionSettings::kRadiusId) return;
  if (GetEditMode() == kEditCurvePoints) {
    if (ToolCurveEditing* curve = GetEditedCurve()) curve->UpdateAfterEdit(8);
  } else if (GetEditMode() == kEditMesh) {
    NodeSurfacePolyEdit* node = GetEditedMeshNode();
    if (node && node->GetEditMesh()) {
      // Only a falloff option changed and no point was dragged, so this refresh leaves out the
      // normals pass that RefreshEditedMesh makes and updates the selection and its normal
      // instead.
      node->UpdateSelection();
      node->UpdateMesh(true);
      node->UpdateMirrorPreview();
      node->UpdateSubdivisionPreview();
      node->UpdateSelectionNormal();
      node->UpdateSelectionCounts();
      // The lock state follows the first selected vertex alone; with nothing selected it is
      // cleared.
      const MeshVertex* first = node->FindFirstSelectedVertex();
      node->SetAttributeBool(NodeSurfacePolyEdit::kLockStateId, first && (first->flags & MeshFlags::kLocked));
      node->SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
      node->SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
      node->SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
    }
  }
}

Dialog* Tool::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  return dialog;
}

void Tool::OnOptionsChanged(std::int32_t) {}

void Tool::SetActive(bool on) { active = on; }

void Tool::SetDragging(ControlView3D* view, bool on) {
  dragView = view;
  dragging = on;
  // Cleared at both ends of a drag, so that the first move of the next drag records a new undo
  // step.
  undoRecorded = false;
  dragStateChanged = true;
  // Takes the centre from the last idle DrawGizmo as the drag's starting point, since DrawGizmo
  // stops updating it once dragging is set.
  dragStartCenter = dragLastCenter = gizmoCenter;
  if (!on) {
    if (view) view->valueLabel = String();
    if (GetEditMode() == kEditCurvePoints) {
      if (ToolCurveEditing* curve = GetEditedCurve()) {
        curve->ClearPointSelection();
        curve->UpdateAfterEdit(8);
      }
    } else if (GetEditMode() == kEditMesh) {
      NodeSurfacePolyEdit* node = GetEditedMeshNode();
      if (node && node->GetEditMesh()) RefreshEditedMesh(*node, true);
    }
  }
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
}

String Tool::GetToolName() const { return String(); }
String Tool::GetToolTitle() const { return String(); }

std::int32_t Tool::GetCoordinateSystem() const {
  const DataContainer* attributes = GetAttributes();
  const std::int32_t stored = attributes ? attributes->GetInt32(kCoordinateSystemId) : 0;
  // Auto isn't a frame of its own: it resolves to local or world by the local toggle, so callers
  // needn't handle kAuto.
  if (stored != kAuto) return stored;
  return IsLocalToggleOn() ? kLocal : kWorld;
}

void Tool::ComputeGizmoMatrix(Matrix& out, ControlView3D* view) const {
  // Identity, the world axes, stays the result wherever a case doesn't apply, for example Normal
  // outside mesh editing, Tangent outside curve editing, View without a view, or Local with no
  // single reference node.
  out = Matrix::Identity();
  const std::int32_t mode = GetEditMode();
  Node* reference = nullptr;
  if (mode == kEditCurvePoints) {
    reference = GetEditedCurveNode();
  } else if (mode == kEditMesh) {
    reference = static_cast<Node*>(GetEditedMeshNode());
  } else if (mode == kEditObjects) {
    reference = SingleSelectedNode(GetDocument());
  }
  switch (GetCoordinateSystem()) {
    case kLocal:
      if (reference) out = UsableFrame(reference->GetWorldRotationMatrix());
      break;
    case kView:
      if (view) {
        // The view frame is measured at the gizmo's centre, because PixelDeltaToWorld converts
        // pixel steps at a given point.
        Vector centre;
        GetGizmoCenter(centre, view);
        out = ViewFrame(*view, centre);
        if ((mode == kEditMesh || mode == kEditCurvePoints) && IsLocalToggleOn() && reference) {
          // With the local toggle on, the node's rotation is combined with the view frame as the
          // left factor. Rotations don't commute in general, so swapping the two would give other
          // axes.
          out = Multiply(UsableFrame(reference->GetWorldRotationMatrix()), out);
        }
      }
      break;
    case kNormal:
      if (mode == kEditMesh) {
        Vector normal;
        GetMeshSelectionNormal(normal);
        out = FrameOfDirection(normal);
      }
      break;
    case kTangent:
      if (mode == kEditCurvePoints) {
        Vector tangent;
        GetCurveSelectionTangent(tangent);
        out = FrameOfDirection(tangent);
      }
      break;
    default: break;
  }
  out = UsableFrame(out);
}

bool Tool::HasSelection() const {
  switch (GetEditMode()) {
    case kEditObjects: return CountSelectedNodes(GetDocument()) > 0;
    case kEditCurvePoints: {
      Node* node = GetEditedCurveNode();
      return node && node->HasSelectedComponents();
    }
    case kEditMesh: {
      NodeSurfacePolyEdit* node = GetEditedMeshNode();
      return node && node->HasSelectedComponents();
    }
    default: return false;
  }
}

void Tool::GetGizmoCenter(Vector& out, ControlView3D*) const {
  out = Vector{0.0, 0.0, 0.0, 1.0};
  switch (GetEditMode()) {
    case kEditObjects: out = GetDocumentVector(kSelectionCentreId); break;
    case kEditCurvePoints: {
      Node* node = GetEditedCurveNode();
      ToolCurveEditing* curve = GetEditedCurve();
      if (node && curve) {
        out = curve->GetSelectionReference();
        // The curve gives its reference point in node space. With the local toggle off it is moved
        // to world space; with it on it stays in node space, so the meaning of the result depends
        // on the toggle.
        if (!IsLocalToggleOn()) out = Transform(node->GetWorldMatrix(), out);
      }
      break;
    }
    case kEditMesh:
      if (NodeSurfacePolyEdit* node = GetEditedMeshNode()) out = node->GetSelectionCenter(false);
      break;
    default: break;
  }
  // A non-finite centre would spread into the gizmo's matrix and size, so the origin replaces it.
  if (!IsFinite(out)) out = Vector{0.0, 0.0, 0.0, 1.0};
}

void Tool::GetMeshSelectionNormal(Vector& out) const {
  if (GetEditMode() != kEditMesh) {
    out = Vector{0.0, 0.0, 0.0, 1.0};
    return;
  }
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  out = node ? node->GetSelectionNormal() : Vector{0.0, 1.0, 0.0, 0.0};
}

void Tool::GetCurveSelectionTangent(Vector& out) const {
  if (GetEditMode() != kEditCurvePoints) {
    out = Vector{0.0, 0.0, 0.0, 1.0};
    return;
  }
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  if (!node || !curve) {
    out = Vector{0.0, 1.0, 0.0, 0.0};
    return;
  }
  out = curve->GetSelectionDirection();
  // A tangent is a direction, so it is turned into world space without the translation that a
  // point would get.
  if (!IsLocalToggleOn()) out = TransformDirection(node->GetWorldMatrix(), out);
}

void Tool::GetGizmoMatrix(Matrix& out, ControlView3D* view) const { ComputeGizmoMatrix(out, view); }

std::int32_t Tool::CountHitsAt(ControlView3D* view, const PointInt& point) {
  Document* document = view ? view->GetDocument() : nullptr;
  if (!document || view->GetViewKind() == ControlView3D::kEmpty) return 0;
  PickResult result;
  PickRequest request;
  request.point = view->PixelToWorld(point.x, point.y);
  request.pixel[0] = point.x;
  request.pixel[1] = point.y;
  request.radius = view->GetPickRadius();
  Node* single = Node::FromObject(view->GetSingleSelectedObject());
  // The single selected object is tried first and the scene from its root only if that one is
  // missed, so the result isn't a full count of what lies under the pointer. OnLButtonDown needs
  // only to know whether it is zero.
  if (!single || !single->Pick(view, &result, &request)) {
    if (Node* root = Node::FromObject(document->GetRootNode())) root->Pick(view, &result, &request);
  }
  result.CollectNodes();
  return result.GetNodes().GetCount();
}

void Tool::OnDrag(ControlView3D*, const PointInt&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void Tool::RecordUndo(String label) {
  // Set before the early returns, so that a document without history isn't asked again on each
  // move of the drag.
  undoRecorded = true;
  Document* document = GetDocument();
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!history) return;
  auto* command = new (std::nothrow) HistoryCommand(label);
  if (!command) return;
  // The snapshots hold the state before the change, so this has to run ahead of the edit, as it
  // does in OnMouseMove. The tool itself is included so that its own data is part of the step.
  command->AddSnapshot(this, u"Data Changed");
  switch (GetEditMode()) {
    case kEditCurvePoints:
      if (Node* node = GetEditedCurveNode()) command->AddSnapshot(node, u"Data Changed");
      break;
    case kEditMesh:
      if (NodeSurfacePolyEdit* node = GetEditedMeshNode()) command->AddSnapshot(node, u"Data Changed");
      break;
    case kEditObjects: {
      ClassLibrary* library = document->GetClassLibrary();
      for (std::int32_t i = 0; library && i < library->GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
        BaseClass* object = library->GetSelected(ClassLibrary::kSelectionNodes, i);
        Node* node = Node::FromObject(object);
        // Roots and tags are left out, but a selected object that isn't a node is still recorded,
        // because the test only rejects nodes.
        if (node && (node->IsRoot() || node->IsTag())) continue;
        command->AddSnapshot(object, u"Data Changed");
      }
      break;
    }
    default: break;
  }
  history->PushUndo(command);
}

void Tool::DrawGizmo(ControlView3D* view) {
  highlightColor = kHighlightDragging;
  gizmoScale = GetDocumentDouble(kDragScaleId, 1.0);
  gizmoFrozen = true;
  handleCount = 0;
  // During a drag the centre, matrix and size factor of the last idle draw are kept, so the
  // gizmo's base doesn't shift under the pointer while the drag scale is read anew from the
  // document. Once idle the scale returns to 1 and the geometry is taken from the selection again.
  if (dragging) return;
  GetGizmoCenter(gizmoCenter, view);
  GetGizmoMatrix(gizmoMatrix, view);
  gizmoScale = 1.0;
  highlightColor = kHighlightIdle;
  gizmoSizeFactor = view ? view->GetGizmoSizeAt(gizmoCenter) : 1.0;
  gizmoFrozen = false;
}

bool Tool::UpdateHover(ControlView3D*, const PointInt&) { return false; }

std::int32_t Tool::GetCursor(ControlView3D* view, const PointInt& point) {
  return dragging ? GetDragCursor(view, point) : GetHoverCursor(view, point);
}

std::int32_t Tool::GetHoverCursor(ControlView3D*, const PointInt&) { return -1; }
std::int32_t Tool::GetDragCursor(ControlView3D*, const PointInt&) { return -1; }

bool Tool::GetListColumns(Control* control) {
  auto* combo = dynamic_cast<ControlCombo*>(control);
  if (combo && combo->GetId() == kCoordinateSystemId) FillListControl(combo);
  return false;
}

bool Tool::FillListControl(ControlCombo* list) {
  if (!list) return false;
  // Cleared first so that a second request doesn't list the entries twice. Normal and Tangent
  // aren't offered here; they take effect only in mesh and curve editing.
  list->ClearItems();
  list->AddItem(u"Auto", kAuto, -1);
  list->AddItem(u"World", kWorld, -1);
  list->AddItem(u"Local", kLocal, -1);
  list->AddItem(u"View", kView, -1);
  return false;
}

bool Tool::ApplySpaceMouseMotion(bool, const double (&)[6]) { return false; }

void Tool::OnLButtonDown(ControlView3D* view, std::int32_t, const PointInt& point) {
  pressPoint = point;
  rubberBandActive = rubberBandArmed = false;
  const bool isSelectTool = GetClassId() == kSelectToolClassId;
  // A rubber band is armed only by a press that hits nothing, with Ctrl held or in the select
  // tool. The hit test runs before SelectAt, because CountHitsAt starts from the current single
  // selection, which the click may change.
  if ((IsControlKeyDown() || isSelectTool) && CountHitsAt(view, point) == 0) {
    rubberBandArmed = true;
    rubberBandAnchor = point;
  }
  SelectAt(view, point, isSelectTool, false);
  SetDragging(view, true);
}

void Tool::OnLButtonUp(ControlView3D* view, std::int32_t, const PointInt& point) {
  rubberBandArmed = false;
  if (rubberBandActive && view) {
    // The rectangle is copied before the view's own is reset to the sentinel, which would
    // otherwise be passed on to the selection.
    const RectInt rect = view->rubberBand;
    view->rubberBandShown = false;
    view->rubberBand = kEmptyRectSentinel;
    rubberBandActive = false;
    SelectInRectangle(view, rect);
  }
  rubberBandActive = false;
  if (dragging) {
    SetDragging(view, false);
    UpdateHover(view, point);
    if (view) view->Redraw();
  }
}

void Tool::OnMButtonDown(ControlView3D* view, std::int32_t, const PointInt& point) {
  if (GetClassId() == kSelectToolClassId) SelectAt(view, point, true, true);
  SetDragging(view, true);
}

void Tool::OnMButtonUp(ControlView3D* view, std::int32_t, const PointInt& point) {
  if (!dragging) return;
  SetDragging(view, false);
  UpdateHover(view, point);
}

void Tool::OnMouseMove(ControlView3D* view, std::int32_t, const PointInt& point, const PointInt& delta,
                       const PointInt& total) {
  if (view != moveView) {
    if (view) view->Redraw();
    moveView = view;
  }
  // The band starts only when the move exceeds 12 pixels, summed over both axes: a total of (7, 5)
  // makes 12 and doesn't start it, (8, 5) makes 13 and does. This keeps a slightly shaky click
  // from becoming a rectangle.
  if (!rubberBandActive && rubberBandArmed && std::abs(total.x) + std::abs(total.y) > 12 && view) {
    rubberBandActive = true;
    // The current point counts as handled, so the rectangle keeps zero size at the anchor until a
    // later move reaches another pixel.
    rubberBandLast = point;
    view->rubberBandAnchor = rubberBandAnchor;
    view->rubberBand = RectInt{rubberBandAnchor.x, rubberBandAnchor.y, rubberBandAnchor.x, rubberBandAnchor.y};
    view->rubberBandShown = true;
  }
  if (rubberBandActive && view && (point.x != rubberBandLast.x || point.y != rubberBandLast.y)) {
    view->UpdateRubberBand(point);
    view->Redraw();
    rubberBandLast = point;
  }
  if (dragging) {
    // Ctrl suspends the drag instead of ending it. The test comes before RecordUndo, so a drag
    // made wholly with Ctrl held records no undo step here.
    if (IsControlKeyDown()) return;
    // Recorded once per drag, right before the first OnDrag can change anything.
    if (!undoRecorded) RecordUndo(GetName());
    OnDrag(view, point, delta.x, delta.y, total.x, total.y);
    return;
  }
  dragView = view;
  if (UpdateHover(view, point) && view) view->Redraw();
}

Node* Tool::GetEditedCurveNode() const {
  if (GetEditMode() != kEditCurvePoints) return nullptr;
  return SingleSelectedOfClass(GetDocument(), kCurveFamily, kCurveFamilyMask);
}

ToolCurveEditing* Tool::GetEditedCurve() const { return dynamic_cast<ToolCurveEditing*>(GetEditedCurveNode()); }

NodeSurfacePolyEdit* Tool::GetEditedMeshNode() const {
  if (GetEditMode() != kEditMesh) return nullptr;
  return NodeSurfacePolyEdit::FromObject(
      SingleSelectedOfClass(GetDocument(), NodeSurfacePolyEdit::kClassId, ClassIdMask::Exact));
}

CustomDataSurfacePoly* Tool::GetEditedMeshData() const {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  return node ? node->GetEditMesh() : nullptr;
}

void Tool::RefreshEditedMesh(NodeSurfacePolyEdit& node, bool final) {
  CustomDataSurfacePoly* mesh = node.GetEditMesh();
  if (!mesh) return;
  // A drag step only moves points: the normal sets of the last pass are kept.
  if (final) {
    mesh->ComputeNormals(node.GetSmoothingAngle());
  } else {
    mesh->RefreshNormals(node.GetSmoothingAngle());
  }
  node.UpdateMesh(final);
  node.UpdateMirrorPreview();
  node.UpdateSubdivisionPreview();
  node.UpdateSelectionCounts();
  const MeshVertex* first = node.FindFirstSelectedVertex();
  node.SetAttributeBool(NodeSurfacePolyEdit::kLockStateId, first && (first->flags & MeshFlags::kLocked));
  node.SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node.GetObjectId());
  node.SendMessage(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  node.SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void Tool::AddCoordinateSystemGroup(Dialog& dialog, Control* parent) {
  dialog.SetData(GetAttributes(), FindTemplate(kClassId), kClassId);
  Control* group = dialog.AddGroup(parent, kCoordinateGroupId, Dialog::kGroupOuter);
  dialog.AddCombo(group, kCoordinateSystemId);
}

void Tool::AddFalloffGroup(Dialog& dialog, Control* parent) {
  if (GetEditMode() == kEditObjects) return;
  DataContainer* settings = SoftSelectionSettings::Get();
  if (!settings) return;
  // From here the dialog works on the soft selection settings, which aren't the tool's own
  // attributes; a tool that adds controls for its own attributes afterwards has to call SetData
  // again.
  dialog.SetData(settings, SoftSelectionSettings::GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kFalloffGroupId, Dialog::kGroupOuter);
  dialog.AddCheckBox(group, SoftSelectionSettings::kEnabledId);
  dialog.AddCheckBox(group, SoftSelectionSettings::kShowWeightsId);
  dialog.AddCombo(group, SoftSelectionSettings::kDistanceId);
  dialog.AddCombo(group, SoftSelectionSettings::kFalloffId);
  dialog.AddEdit(group, SoftSelectionSettings::kRadiusId, Dialog::kEditNumeric, 0, true, false);
}

std::int32_t Tool::GetDocumentInt(std::int32_t id) const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  return attributes ? attributes->GetInt32(id) : 0;
}

double Tool::GetDocumentDouble(std::int32_t id, double fallback) const {
  Document* document = GetDocument();
  return ReadFiniteDouble(document ? document->GetAttributes() : nullptr, id, fallback);
}

Vector Tool::GetDocumentVector(std::int32_t id) const {
  Document* document = GetDocument();
  return ReadFiniteVector(document ? document->GetAttributes() : nullptr, id, Vector{0.0, 0.0, 0.0, 1.0});
}

double Tool::ReadFiniteDouble(const DataContainer* group, std::int32_t id, double fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  // The stored kind is checked before reading: an integer under this id gives the fallback instead
  // of a conversion, and so do NaN and infinity.
  if (!value || value->GetKind() != DataKindFloat64) return fallback;
  const double read = group->GetFloat64(id);
  return std::isfinite(read) ? read : fallback;
}

Vector Tool::ReadFiniteVector(const DataContainer* group, std::int32_t id, const Vector& fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindVector) return fallback;
  const Vector read = group->GetVector(id);
  return IsFinite(read) ? read : fallback;
}

ToolRingState& Tool::GetRingState() const {
  Document* document = GetDocument();
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  // With a tool manager its ring state is shared by the tools of the document; without one the
  // tool uses its own. The result is a reference, so a caller's changes stay in that state.
  return tools ? tools->GetRingState() : ownRingState;
}

bool Tool::HasSelectedAncestor(Node& node) {
  Document* document = node.GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return false;
  std::int32_t depth = 0;
  // The walk starts at the parent, so a selected node isn't its own ancestor, and stops before the
  // root. The limit of 100000 steps ends the loop even if the parent links form a cycle.
  for (Node* parent = node.GetParent(); parent && !parent->IsRoot() && depth < 100000; parent = parent->GetParent()) {
    if (library->IsSelected(ClassLibrary::kSelectionNodes, parent)) return true;
    ++depth;
  }
  return false;
}

bool Tool::IsControlKeyDown() { return KeyDown(VK_LCONTROL, VK_RCONTROL); }
bool Tool::IsShiftKeyDown() { return KeyDown(VK_LSHIFT, VK_RSHIFT); }

DataContainer* Tool::GetOwnGroup() const {
  const std::int32_t level = GetClassLevel();
  // Level First holds the group that Init creates for the Tool base, so a class that stays at this
  // level has no group of its own.
  return level == ClassLevel::First ? nullptr : GetAttributeGroup(level);
}

DataContainer* Tool::CreateOwnGroup(std::int32_t level, std::int32_t classId) {
  DataContainer* tree = GetAttributeTree();
  auto* group = tree ? new (std::nothrow) DataContainer(String(), classId) : nullptr;
  if (!group) return nullptr;
  if (!tree->SetContainer(level, group)) {
    delete group;
    return nullptr;
  }
  return group;
}

void Tool::NotifyDragStep() {
  // Sends the same updates as ManagerTool::NotifyDocumentChanged, but without its tests for a
  // private document and an active view.
  MarkDocumentChanged(GetDocument());
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  SendMessage(MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
}

bool Tool::HasEditLocalFrame() const {
  const std::int32_t mode = GetEditMode();
  // Curve and mesh editing can work in the space of the edited node; object mode is answered with
  // false even when the local toggle is on.
  return (mode == kEditMesh || mode == kEditCurvePoints) && IsLocalToggleOn();
}

Matrix Tool::GetEditLocalPivot() const {
  if (!HasEditLocalFrame()) return Matrix::Identity();
  Node* node = GetEditMode() == kEditMesh ? static_cast<Node*>(GetEditedMeshNode()) : GetEditedCurveNode();
  // Identity also covers the case that no single node is edited, so callers can multiply by this
  // pivot and its inverse without a test of their own.
  return node ? UsableFrame(node->GetWorldRotationMatrix()) : Matrix::Identity();
}

Matrix Tool::GetEditLocalInverse() const { return InverseOrIdentity(GetEditLocalPivot()); }

}  // namespace QEL
