/*
 * Moves the selected nodes, curve points or mesh vertices, whichever the edit mode picks, and
 * draws the arrow and plane handles for it. Pointer drags, typed offsets and space mouse motion
 * end in the same three move methods, which take the step twice: once to apply and once in gizmo
 * axes, to add to a running total. That total, the snap remainder and the active handle are kept
 * in the tool's own attribute group, which Init creates. The panel fields mirror the total, so an
 * edited field is applied as its difference from that total.
 */
#include "library/tools/ToolMove.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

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

// One list drives the template, the defaults, the dialog, the change test and Reset. A new offset
// also needs its case in IsAttributeVisible and its line in MirrorPanel.
constexpr std::int32_t kOffsetIds[] = {ToolMove::kOffsetXId, ToolMove::kOffsetYId, ToolMove::kOffsetZId,
                                       ToolMove::kOffsetNormalId, ToolMove::kOffsetTangentId};

const Color kRed{1.0, 0.0, 0.0, 1.0};
const Color kGreen{0.0, 1.0, 0.0, 1.0};
const Color kBlue{0.0, 0.0, 1.0, 1.0};
// Takes the place of red on the X arrow in the normal and tangent systems, where that arrow is the
// only one.
const Color kNormalColor{0.0, 0.8, 1.0, 1.0};
const Color kCentreColor{0.7, 0.7, 0.7, 1.0};
const Color kGuideLine{0.5, 0.5, 0.5, 1.0};
const Color kGuideBox{0.7, 0.7, 0.7, 1.0};
// Joins the centre where the gizmo was frozen to its present centre.
const Color kTravelLine{1.0, 1.0, 1.0, 1.0};

// A selected node that a transform moves, with its parent.
struct MovedNode {
  // Borrowed from the document for one step; nothing here frees it.
  Node* node;
  // May be null, in which case the step is applied without a change of axes.
  Node* parent;
};

// Whether the parent or an ancestor above it below the root is selected, as
// Tool::HasSelectedAncestor answers; the selection is put in a set for the first ancestor
// asked about, so that a step over many nested nodes does not scan it for each.
class SelectedAncestors {
 public:
  // Keeps a reference, so the library must outlive this object. The set is a snapshot: make a new
  // object for each step, as later selection changes are not seen.
  explicit SelectedAncestors(const ClassLibrary& library) : library(library) {}
  bool Has(Node* parent) {
    std::int32_t depth = 0;
    // The walk stops short of the root, so a selected root does not hold back its descendants. The
    // depth limit ends the loop should the parent links ever form a ring.
    for (; parent && !parent->IsRoot() && depth < 100000; parent = parent->GetParent()) {
      // Built inside the loop, so nodes directly under the root, or without a parent, do not pay
      // for the set.
      if (!built) Build();
      if (selected.count(parent) != 0) return true;
      ++depth;
    }
    return false;
  }

 private:
  void Build() {
    built = true;
    const std::int32_t count = library.GetSelectedCount(ClassLibrary::kSelectionNodes);
    selected.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) selected.insert(library.GetSelected(ClassLibrary::kSelectionNodes, i));
  }

  const ClassLibrary& library;
  bool built = false;
  std::unordered_set<const BaseClass*> selected;
};

// The selected nodes that a transform moves, in selection order: the root, tags and nodes
// whose ancestor is selected too are left out.
void CollectMovedNodes(const ClassLibrary& library, Array<MovedNode>& out) {
  const std::int32_t count = library.GetSelectedCount(ClassLibrary::kSelectionNodes);
  out.Reserve(count);
  SelectedAncestors ancestors(library);
  for (std::int32_t i = 0; i < count; ++i) {
    Node* node = Node::FromObject(library.GetSelected(ClassLibrary::kSelectionNodes, i));
    if (!node || node->IsRoot() || node->IsTag()) continue;
    Node* parent = node->GetParent();
    // With a node and its child both selected, only the node is collected: the child follows it,
    // and moving both would shift the child twice.
    if (ancestors.Has(parent)) continue;
    out.Add(MovedNode{node, parent});
  }
}

// The selected nodes that are not tags, counted up to the limit.
std::int32_t CountSelected(const ClassLibrary& library, std::int32_t limit) {
  // Stops at the limit, so the result is the smaller of the two numbers. Limit 1 answers whether
  // there is anything at all, limit 2 whether there is exactly one. Unlike CollectMovedNodes it
  // counts nodes below a selected ancestor as well.
  std::int32_t count = 0;
  for (std::int32_t i = 0; count < limit && i < library.GetSelectedCount(ClassLibrary::kSelectionNodes); ++i) {
    Node* node = Node::FromObject(library.GetSelected(ClassLibrary::kSelectionNodes, i));
    if (node && !node->IsTag()) ++count;
  }
  return count;
}

// Compares bytes, so 0.0 and -0.0 count as different. Here such a mismatch only costs one more
// inversion.
bool SameMatrix(const Matrix& a, const Matrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// The column is not normalised, so a scaled frame stretches the distance: length 2 along a column
// of length 3 reaches 6 from the origin.
Vector Along(const Vector& origin, const Matrix& frame, int axis, double length) {
  return Add(origin, Scale(Column(frame, axis), length));
}

// The w comes from the first point, so the middle of two points stays a point rather than becoming
// a direction.
Vector Middle(const Vector& a, const Vector& b) {
  return Vector{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, a.w};
}

}  // namespace

// Gives null when memory runs out.
BaseClass* ToolMove::New() { return new (std::nothrow) ToolMove; }

bool ToolMove::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Move", kClassId);
  if (!own) return false;
  for (std::int32_t id : kOffsetIds) own->AddFloat(id, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  // The qualifier is needed: inside the class the plain name finds this method, not the namespace
  // function.
  return QEL::RegisterTemplate(own);
}

const AttributeTemplate* ToolMove::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolMove::GetClassName() const { return u"ToolMove"; }
std::int32_t ToolMove::GetClassId() const { return kClassId; }
std::int32_t ToolMove::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolMove::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolMove::GetIconId() const { return 273; }

bool ToolMove::Init() {
  // The base goes first, and a failure in either step makes the whole Init fail.
  if (!Tool::Init()) return false;
  DataContainer* group = CreateOwnGroup(ClassLevel::Second, kClassId);
  if (!group) return false;
  for (std::int32_t id : kOffsetIds) group->SetFloat64(id, 0.0);
  // No handle is active until UpdateHover stores one.
  group->SetInt32(kHandleId, kNone);
  group->SetVector(kLiveValueId, Vector{});
  group->SetVector(kTotalId, Vector{});
  return true;
}

Dialog* ToolMove::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  dialog->SetData(GetOwnGroup(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter);
  // All five fields are created whatever the coordinate system; IsAttributeVisible then decides
  // which of them show.
  for (std::int32_t id : kOffsetIds) dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

bool ToolMove::IsAttributeVisible(std::int32_t attributeId) {
  const std::int32_t system = GetCoordinateSystem();
  switch (attributeId) {
    case kOffsetXId:
    case kOffsetYId:
    // The normal and tangent systems have a single axis and so a single field each; the other
    // systems show X, Y and Z.
    case kOffsetZId: return system != kNormal && system != kTangent;
    case kOffsetNormalId: return system == kNormal;
    case kOffsetTangentId: return system == kTangent;
    default: return true;
  }
}

bool ToolMove::FillListControl(ControlCombo* list) {
  if (!list) return false;
  list->ClearItems();
  list->AddItem(u"Auto", kAuto, -1);
  list->AddItem(u"World", kWorld, -1);
  list->AddItem(u"Local", kLocal, -1);
  list->AddItem(u"View", kView, -1);
  DataContainer* attributes = GetAttributes();
  const std::int32_t system = GetCoordinateSystem();
  const std::int32_t mode = GetEditMode();
  if (attributes) {
    // A system that the present mode does not offer falls back to Auto. For example, Tangent
    // chosen while editing curve points is reset once the mode is mesh editing. This has to come
    // before SetValue, or the list would be set to an entry it lacks.
    if ((mode == kEditObjects && (system == kNormal || system == kTangent)) ||
        (mode == kEditCurvePoints && system == kNormal) || (mode == kEditMesh && system == kTangent)) {
      attributes->SetInt32(kCoordinateSystemId, kAuto);
    }
  }
  if (mode == kEditCurvePoints) list->AddItem(u"Tangent", kTangent, -1);
  if (mode == kEditMesh) list->AddItem(u"Normal", kNormal, -1);
  // Read from the attributes again, because the local variable still holds the system from before
  // the reset.
  list->SetValue(attributes ? attributes->GetInt32(kCoordinateSystemId) : kAuto);
  return false;
}

void ToolMove::OnAttributesChanged(std::int32_t attributeId) {
  const DataContainer* group = GetOwnGroup();
  if (group && std::find(std::begin(kOffsetIds), std::end(kOffsetIds), attributeId) != std::end(kOffsetIds)) {
    Vector target;
    if (attributeId == kOffsetNormalId || attributeId == kOffsetTangentId) {
      // Travel along the normal or tangent is kept in the x of the total, so the other two parts
      // stay zero.
      target = Vector{ReadFiniteDouble(group, attributeId, 0.0), 0.0, 0.0, 0.0};
    } else {
      target = Vector{ReadFiniteDouble(group, kOffsetXId, 0.0), ReadFiniteDouble(group, kOffsetYId, 0.0),
                      ReadFiniteDouble(group, kOffsetZId, 0.0), 0.0};
    }
    const Vector total = GetTotalOffset();
    // Only the missing part is moved: with a total of 2 and a typed 5 the step is 3, and adding it
    // brings the total to 5.
    ApplyFrameDifference(Vector{target.x - total.x, target.y - total.y, target.z - total.z, 0.0});
  }
  Tool::OnAttributesChanged(attributeId);
}

// Takes a step in gizmo axes. There is no view here, which turns snapping off in all three move
// methods, so the axis flags passed as false have no effect.
void ToolMove::ApplyFrameDifference(const Vector& difference) {
  Matrix frame;
  ComputeGizmoMatrix(frame, nullptr);
  const Vector world = TransformDirection(frame, difference);
  switch (GetEditMode()) {
    case kEditObjects:
      MoveObjects(nullptr, world, difference, false, false, false);
      SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
      break;
    // The raw delta is zero, so selected tangents are handed a zero step; the points take theirs
    // from the world step.
    case kEditCurvePoints: MoveCurvePoints(nullptr, Vector{}, world, difference, false, false, false); break;
    case kEditMesh: MoveMeshVertices(nullptr, world, difference, false, false, false); break;
    default: break;
  }
}

bool ToolMove::ApplySpaceMouseMotion(bool worldAxes, const double (&values)[6]) {
  Vector step{values[0], values[1], values[2], 0.0};
  // Checked before anything is changed, so a refused motion leaves both the selection and the
  // total as they were.
  if (!IsFinite(step)) return false;
  if (worldAxes) {
    Matrix frame;
    ComputeGizmoMatrix(frame, nullptr);
    // ApplyFrameDifference expects gizmo axes and turns the step back to world itself. If the
    // gizmo's Y axis points along world -X, a world step of (1, 0, 0) becomes (0, -1, 0) here.
    step = TransformDirection(InverseOrIdentity(frame), step);
  }
  ApplyFrameDifference(step);
  MirrorPanel();
  return true;
}

void ToolMove::SetDragging(ControlView3D* view, bool on) {
  // A repeated call with the same state must not clear the remainder or copy the selection a
  // second time.
  if (on == IsDragging()) return;
  // Cleared at both ends of a drag, so that motion held back by snapping does not leak into the
  // next one.
  SetVector(kLiveValueId, Vector{});
  // Shift held at the start of an object drag copies the selection, before the first drag step has
  // moved anything.
  if (GetEditMode() == kEditObjects && on && IsShiftKeyDown()) {
    if (Document* document = GetDocument()) document->CopySelectedObjects();
  }
  Tool::SetDragging(view, on);
}

String ToolMove::GetToolName() const { return u"Move"; }
String ToolMove::GetToolTitle() const { return u"Move"; }

void ToolMove::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast, std::int32_t,
                      std::int32_t) {
  if (!view) return;
  Vector centre;
  GetGizmoCenter(centre, view);
  // The pixels are converted at the gizmo's centre, so that the distance fits the depth at which
  // the gizmo is seen.
  Vector delta = Direction(view->PixelDeltaToWorld(centre, dxLast, dyLast));
  // A step that is not finite becomes a zero step instead of an early return, so the panel and the
  // drag notice at the end still get their turn.
  if (!IsFinite(delta)) delta = Vector{};
  const Vector raw = delta;
  const std::int32_t kind = view->GetViewKind();
  Matrix frame;
  GetGizmoMatrix(frame, view);
  // The same motion measured along the gizmo's axes, from which a handle picks its share.
  Vector local = TransformDirection(InverseOrIdentity(frame), delta);
  if (HasEditLocalFrame()) {
    const Matrix pivot = GetEditLocalPivot();
    delta = TransformDirection(pivot, delta);
    local = TransformDirection(pivot, local);
  }
  Vector constrained;
  // Without an axis or plane handle, snapping leaves out one axis in a flat view: x in the side
  // view, y in the top view and z in the front view.
  bool x = kind != ControlView3D::kSide, y = kind != ControlView3D::kTop, z = kind != ControlView3D::kFront;
  // Handles constrain only button 0. Another button, or the centre handle, leaves delta as the
  // pointer's whole motion.
  if (GetPressedButton() == 0) {
    const std::int32_t handle = GetActiveHandle();
    const bool useX = handle == kX || handle == kXY || handle == kXZ;
    const bool useY = handle == kY || handle == kXY || handle == kYZ;
    const bool useZ = handle == kZ || handle == kXZ || handle == kYZ;
    if (useX || useY || useZ) {
      // With the XZ handle a local step of (3, 2, 1) becomes (3, 0, 1). That is what the total
      // receives, while delta is the same step turned back through the gizmo frame.
      constrained = Vector{useX ? local.x : 0.0, useY ? local.y : 0.0, useZ ? local.z : 0.0, 0.0};
      delta = TransformDirection(frame, constrained);
      x = useX;
      y = useY;
      z = useZ;
    }
  }
  switch (GetEditMode()) {
    case kEditObjects: MoveObjects(view, delta, constrained, x, y, z); break;
    case kEditCurvePoints: MoveCurvePoints(view, raw, delta, constrained, x, y, z); break;
    case kEditMesh: MoveMeshVertices(view, delta, constrained, x, y, z); break;
    default: break;
  }
  // Has to follow the move, which is what changes the total.
  MirrorPanel();
  NotifyDragStep();
}

void ToolMove::MoveObjects(ControlView3D* view, const Vector& worldDelta, const Vector& frameDelta, bool x, bool y,
                           bool z) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  // Leaves before the total is touched, so the panel does not count a move that had nothing to act
  // on.
  if (!library || CountSelected(*library, 1) == 0) return;
  // Added once for the step, not once per node.
  AddToTotal(frameDelta);
  Array<MovedNode> moved;
  CollectMovedNodes(*library, moved);
  // Snapping aligns one position, so it needs a single selected node; with several, each would
  // snap by its own amount and their spacing would change.
  const bool snaps = view && GetCoordinateSystem() == kWorld && CountSelected(*library, 2) == 1;
  // Siblings share their parent's inverse: it is worked out again only for another matrix.
  Matrix invertedWorld;
  Matrix parentInverse;
  bool inverted = false;
  for (std::int32_t i = 0; i < moved.GetCount(); ++i) {
    Node* node = moved[i].node;
    Vector world = worldDelta;
    if (snaps) {
      // Motion left over from earlier steps goes in, and what SnapMove leaves in the variable is
      // stored for the next step. Without this, small steps could be lost one by one.
      Vector remainder = GetSnapRemainder();
      world = Direction(SnapMove(view, node->GetWorldPosition(), worldDelta, remainder, x, y, z, node));
      SetVector(kLiveValueId, Direction(remainder));
    }
    // The parent's whole inverse, so that a node under a scaled parent follows the pointer.
    Vector step = world;
    if (Node* parent = moved[i].parent) {
      const Matrix parentWorld = parent->GetWorldMatrix();
      // Only the last inverse is kept. Ten siblings in a row need one inversion, while nodes that
      // alternate between two parents need one each.
      if (!inverted || !SameMatrix(parentWorld, invertedWorld)) {
        invertedWorld = parentWorld;
        parentInverse = InverseOrIdentity(parentWorld);
        inverted = true;
      }
      // Under a parent scaled by 2, a world step of 4 becomes 2 in the parent's axes, which shows
      // as 4 again.
      step = TransformDirection(parentInverse, world);
    }
    // Skips this node alone; the others still move.
    if (!IsFinite(step)) continue;
    node->Translate(step);
    // Comes after Translate, so the node is already at its new place when the key is added.
    if (document->IsAutoKeyOn()) {
      if (DataContainer* xform = node->GetXFormAttributes()) xform->AddKey(document->GetCurrentFrame(), false);
    }
    node->SetChangeFlags(Node::kChangeTransform);
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  }
  // One update for the whole step: no moved node's parent moves in it.
  library->Update();
  if (DataContainer* attributes = document->GetAttributes()) {
    attributes->SetVector(kSelectionCentreId, Add(GetDocumentVector(kSelectionCentreId), worldDelta));
  }
  if (view) document->UpdateSelectionCenter(false);
}

void ToolMove::MoveCurvePoints(ControlView3D* view, const Vector& rawDelta, const Vector& worldDelta,
                               const Vector& frameDelta, bool x, bool y, bool z) {
  Node* node = GetEditedCurveNode();
  ToolCurveEditing* curve = GetEditedCurve();
  if (!node || !curve || !curve->HasCurvePoints()) return;
  const bool local = IsLocalToggleOn();
  Vector tangentStep = rawDelta;
  // With the local toggle on, the raw step is used as it is; otherwise it is turned from world
  // axes into the node's.
  if (!local) tangentStep = TransformDirection(InverseOrIdentity(node->GetWorldMatrix()), tangentStep);
  // Tangents go first: when this reports that it moved some, the points stay put and the total is
  // left alone.
  if (!curve->MoveSelectedTangents(tangentStep)) {
    AddToTotal(frameDelta);
    Vector delta = worldDelta;
    Vector single;
    if (view && local && GetDocumentInt(kElementModeId) == 1 && curve->GetSingleSelectedPoint(single)) {
      Vector remainder = GetSnapRemainder();
      delta = Direction(SnapMove(view, single, delta, remainder, x, y, z, curve));
      SetVector(kLiveValueId, Direction(remainder));
    }
    // In local mode OnDrag has turned the step by the edit pivot, so the pivot's inverse takes it
    // back; otherwise the node's world matrix is undone.
    const Matrix toNode = local ? InverseOrIdentity(GetEditLocalPivot()) : InverseOrIdentity(node->GetWorldMatrix());
    const Vector step = TransformDirection(toNode, delta);
    if (IsFinite(step)) {
      curve->MoveWeightedPoints(step);
      curve->UpdateWeightedTangents();
      // The reference takes the full step, whatever weight the single points have.
      curve->SetSelectionReference(Add(curve->GetSelectionReference(), step));
    }
  }
  curve->UpdateAfterEdit(2);
}

void ToolMove::MoveMeshVertices(ControlView3D* view, const Vector& worldDelta, const Vector& frameDelta, bool x,
                                bool y, bool z) {
  NodeSurfacePolyEdit* node = GetEditedMeshNode();
  CustomDataSurfacePoly* mesh = node ? node->GetEditMesh() : nullptr;
  SurfaceChannel* positions = mesh ? mesh->GetChannel(CustomDataSurfacePoly::SlotPositions) : nullptr;
  // Without positions there is nothing to move, and the total stays unchanged too.
  if (!positions) return;
  AddToTotal(frameDelta);
  VertexArray& vertices = mesh->GetVertices();
  // The two arrays are indexed together, so the shorter one sets the bound.
  const std::int32_t count = std::min(vertices.GetCount(), positions->values.GetCount());
  // The index is used only when exactly one vertex is selected, so its -1 start is not used to
  // read an element.
  std::int32_t selectedCount = 0, last = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (vertices[i].flags & MeshFlags::kSelected) {
      ++selectedCount;
      last = i;
    }
  }
  const bool local = IsLocalToggleOn();
  Vector delta = worldDelta;
  if (view && local && GetDocumentInt(kElementModeId) == 1 && selectedCount == 1) {
    Vector remainder = GetSnapRemainder();
    delta = Direction(SnapMove(view, positions->values[last], delta, remainder, x, y, z, &vertices[last]));
    SetVector(kLiveValueId, Direction(remainder));
  }
  const Matrix toNode = local ? InverseOrIdentity(GetEditLocalPivot()) : InverseOrIdentity(node->GetWorldMatrix());
  const Vector step = TransformDirection(toNode, delta);
  if (!IsFinite(step)) return;
  Vector* values = positions->values.GetItems();
  const MeshVertex* records = vertices.GetItems();
  for (std::int32_t i = 0; i < count; ++i) {
    const double weight = records[i].weight;
    // Written as a negation so that a weight that is not a number is skipped too. The weight alone
    // decides here; the selected flag is not asked.
    if (!(weight > 0.0)) continue;
    Vector& p = values[i];
    // With weight 0.5 and w 1, a step of 4 in x moves the vertex by 2.
    const double s = weight * p.w;
    p.x += step.x * s;
    p.y += step.y * s;
    p.z += step.z * s;
  }
  node->SetSelectionPivot(Add(node->GetSelectionCenter(true), step), true);
  // Comes last, once both the positions and the pivot are in place.
  RefreshEditedMesh(*node, false);
}

// Total and fields must be cleared together. If a total of 5 stayed behind a field showing 0,
// typing 1 would move the selection by -4.
void ToolMove::Reset() {
  SetVector(kTotalId, Vector{});
  if (DataContainer* group = GetOwnGroup()) {
    for (std::int32_t id : kOffsetIds) group->SetFloat64(id, 0.0);
  }
}

void ToolMove::DrawGizmo(ControlView3D* view) {
  Tool::DrawGizmo(view);
  if (!view || !IsGizmoVisible()) return;
  Matrix live;
  // The live frame is worked out afresh for this view, while the frozen one is the stored gizmo
  // matrix that the guides are drawn with.
  ComputeGizmoMatrix(live, view);
  Matrix frozen = gizmoMatrix;
  if (HasEditLocalFrame()) {
    // Both frames get the same inverse in front, so the guides and the live handles stay in one
    // space.
    const Matrix inverse = GetEditLocalInverse();
    live = Multiply(inverse, live);
    frozen = Multiply(inverse, frozen);
  }
  Vector c;
  GetGizmoCenter(c, view);
  const double size = view->GetGizmoSizeAt(c);
  const std::int32_t system = GetCoordinateSystem();
  const bool normalLike = system == kNormal || system == kTangent;
  Color xColor = normalLike ? kNormalColor : kRed, yColor = kGreen, zColor = kBlue, centreColor = kCentreColor;
  bool activeX = false, activeY = false, activeZ = false;
  // In the order XY, XZ, YZ, matching the plane calls at the end.
  bool fill[3] = {false, false, false};
  // Highlights appear only in the view recorded as dragView; other views draw the plain colours.
  if (view == dragView) {
    // A drag with button 1 is not tied to a handle, so the whole gizmo lights up.
    if (GetPressedButton() == 1 && dragging) {
      xColor = yColor = zColor = centreColor = highlightColor;
      activeX = activeY = activeZ = true;
    } else {
      switch (GetActiveHandle()) {
        case kX: activeX = true; break;
        case kY: activeY = true; break;
        case kZ: activeZ = true; break;
        case kXY: activeX = activeY = fill[0] = true; break;
        case kXZ: activeX = activeZ = fill[1] = true; break;
        case kYZ: activeY = activeZ = fill[2] = true; break;
        case kCentre:
          activeX = activeY = activeZ = true;
          centreColor = highlightColor;
          break;
        default: break;
      }
      if (activeX) xColor = highlightColor;
      if (activeY) yColor = highlightColor;
      if (activeZ) zColor = highlightColor;
    }
  }
  // World and local get three arrows, view gets X and Y, and the rest get X alone.
  const bool twoAxes = system == kWorld || system == kLocal || system == kView;
  const bool threeAxes = system == kWorld || system == kLocal;
  const Matrix identity = Matrix::Identity();
  // Marks the starting place while the gizmo is frozen: half-length axes at the old centre, with
  // end boxes on the active ones.
  if (gizmoFrozen) {
    const Vector c0 = gizmoCenter;
    const double s0 = gizmoSizeFactor;
    const Vector ex = Along(c0, frozen, 0, 0.5 * s0), ey = Along(c0, frozen, 1, 0.5 * s0),
                 ez = Along(c0, frozen, 2, 0.5 * s0);
    if (activeX) AddPointHandle(view, 0, 0, kGuideBox, identity, ex, 0.03);
    AddPointHandle(view, 0, 0, kGuideBox, identity, c0, 0.03);
    AddSegmentHandle(view, 0, 0, kGuideLine, c0, ex);
    if (twoAxes) {
      if (activeY) AddPointHandle(view, 0, 0, kGuideBox, identity, ey, 0.03);
      AddSegmentHandle(view, 0, 0, kGuideLine, c0, ey);
    }
    if (threeAxes) {
      if (activeZ) AddPointHandle(view, 0, 0, kGuideBox, identity, ez, 0.03);
      AddSegmentHandle(view, 0, 0, kGuideLine, c0, ez);
    }
    AddSegmentHandle(view, 0, 0, kTravelLine, c0, c);
    if (view == dragView) {
      // The label shows the straight distance travelled: from (1, 1, 0) to (4, 5, 0) it is 5.
      view->valueLabel = String::FromDouble(Length(Sub(c, c0)), 1, 3);
      const Vector at = view->WorldToPixel(Middle(c0, c));
      // The conversion drops the fraction of a pixel.
      view->valueLabelPosition = PointInt{static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y)};
    }
  }
  if (normalLike) {
    // With a single axis the centre point acts as the X handle, since there is no free move to
    // offer.
    AddPointHandle(view, kX, 2, xColor, live, c, 0.05);
  } else {
    AddPointHandle(view, kCentre, 2, centreColor, live, c, 0.05);
  }
  AddArrowHandle(view, kX, 1, xColor, live, c, Vector{1.0, 0.0, 0.0, 0.0}, size);
  if (twoAxes) AddArrowHandle(view, kY, 1, yColor, live, c, Vector{0.0, 1.0, 0.0, 0.0}, size);
  if (threeAxes) AddArrowHandle(view, kZ, 1, zColor, live, c, Vector{0.0, 0.0, 1.0, 0.0}, size);
  // Draws a band between two axes, from 0.5 to 0.7 of the gizmo size. At size 10 its edges run
  // from 5 on one axis to 5 on the other, and from 7 to 7. Each edge changes colour at its middle,
  // so each half matches the axis it touches.
  auto plane = [&](std::int32_t id, int a, int b, const Color& colorA, const Color& colorB, bool filled) {
    const Vector a05 = Along(c, live, a, 0.5 * size), a07 = Along(c, live, a, 0.7 * size);
    const Vector b05 = Along(c, live, b, 0.5 * size), b07 = Along(c, live, b, 0.7 * size);
    const Vector m05 = Middle(a05, b05), m07 = Middle(a07, b07);
    AddSegmentHandle(view, id, 0, colorA, a05, m05);
    AddSegmentHandle(view, id, 0, colorA, a07, m07);
    AddSegmentHandle(view, id, 0, colorB, m05, b05);
    AddSegmentHandle(view, id, 0, colorB, m07, b07);
    AddPlaneHandle(view, id, colorA, a05, a07, b07, b05, filled);
  };
  if (twoAxes) plane(kXY, 0, 1, xColor, yColor, fill[0]);
  if (threeAxes) {
    plane(kXZ, 0, 2, xColor, zColor, fill[1]);
    plane(kYZ, 1, 2, yColor, zColor, fill[2]);
  }
}

bool ToolMove::UpdateHover(ControlView3D* view, const PointInt& point) {
  // The handle stays fixed during a drag; otherwise a pointer that slid over another handle would
  // change the constraint midway.
  if (IsDragging()) return false;
  const std::int32_t previous = GetActiveHandle();
  const std::int32_t handle = HitTestHandles(view, point);
  if (DataContainer* group = GetOwnGroup()) group->SetInt32(kHandleId, handle);
  return handle != previous;
}

std::int32_t ToolMove::GetHoverCursor(ControlView3D*, const PointInt&) { return 16; }

std::int32_t ToolMove::GetDragCursor(ControlView3D*, const PointInt&) {
  return GetCoordinateSystem() == kTangent ? 163 : 160;
}

Vector ToolMove::GetTotalOffset() const { return ReadFiniteVector(GetOwnGroup(), kTotalId, Vector{}); }
Vector ToolMove::GetSnapRemainder() const { return ReadFiniteVector(GetOwnGroup(), kLiveValueId, Vector{}); }

std::int32_t ToolMove::GetActiveHandle() const {
  const DataContainer* group = GetOwnGroup();
  const std::int32_t handle = group ? group->GetInt32(kHandleId) : kNone;
  // A stored value outside the range reads as no handle. The test relies on the handle ids running
  // without gaps from kX to kCentre.
  return handle >= kX && handle <= kCentre ? handle : kNone;
}

void ToolMove::SetVector(std::int32_t id, const Vector& value) {
  // Without a group the value is dropped silently.
  if (DataContainer* group = GetOwnGroup()) group->SetVector(id, value);
}

void ToolMove::AddToTotal(const Vector& frameDelta) {
  const Vector total = GetTotalOffset();
  // Only x, y and z add up; w stays as it was in the total.
  SetVector(kTotalId, Vector{total.x + frameDelta.x, total.y + frameDelta.y, total.z + frameDelta.z, total.w});
}

void ToolMove::MirrorPanel() {
  DataContainer* group = GetOwnGroup();
  if (!group) return;
  const Vector total = GetTotalOffset();
  // All five fields are written whatever the system, so a change of system finds them up to date.
  // A total of (3, 1, 0) puts 3 in the normal and tangent fields as well as in X.
  group->SetFloat64(kOffsetXId, total.x);
  group->SetFloat64(kOffsetYId, total.y);
  group->SetFloat64(kOffsetZId, total.z);
  group->SetFloat64(kOffsetNormalId, total.x);
  group->SetFloat64(kOffsetTangentId, total.x);
}

}  // namespace QEL
