/*
 * Draws a mesh under edit with its component overlays, and turns clicks, rectangles and snap
 * points into component hits. Drawing and picking fall back to the base classes when surfaces are
 * hidden, no component mode is set or the node is not being edited. Hits are sought through a pick
 * target that pairs the edit mesh with the geometry to test, either that same mesh or its world
 * copy. The selection methods gather hits, check whether the selection would change, and only then
 * record an undo step and alter the edit mesh.
 */
#include "library/geometry/NodeSurfacePolyEdit.h"

#include "library/core/Messages.h"
#include "library/core/PickHitList.h"
#include "library/core/ProgramServices.h"
#include "library/core/Rect.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshComponentPick.h"
#include "library/geometry/MeshEditDraw.h"
#include "library/tools/Tool.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

constexpr std::int32_t kSurfaceDisplayId = 0x1610;

// The number is cast straight to the enumeration, so 1 to 3 must match its values. Others, such as
// 0 or 4, become None.
ComponentMode ModeOf(std::int32_t mode) {
  return mode >= 1 && mode <= 3 ? static_cast<ComponentMode>(mode) : ComponentMode::None;
}

// The tested geometry: the edit mesh itself with the local-mesh option, else its world copy.
ComponentPickTarget PickTargetOf(NodeSurfacePolyEdit& node, ControlView3D* view) {
  ComponentPickTarget target;
  target.mesh = node.GetEditMesh();
  target.node = &node;
  target.scale = node.GetPickScale(view);
  // In the local case the matrices keep their defaults. In the other case both directions are set,
  // since the tested world copy and the edit mesh lie in different spaces.
  if (node.GetEditLocalMeshFlag() != 0) {
    target.tested = target.mesh;
  } else {
    target.tested = node.GetWorldMesh();
    target.toWorld = node.GetWorldMatrix();
    target.toLocal = node.GetWorldMatrixInverse();
  }
  return target;
}

// A missing document, tool manager or tool counts as another tool being current.
bool SelectToolIsCurrent() {
  Document* document = Services().GetCurrentDocument();
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  const Tool* tool = tools ? tools->GetCurrentTool() : nullptr;
  return tool && tool->GetClassId() == ToolSelect::kClassId;
}

}  // namespace

bool NodeSurfacePolyEdit::Draw(ControlView3D* view) {
  // The two fallbacks differ: without a view or with surfaces hidden the call goes past
  // NodeSurfacePoly straight to NodeSurface, while a surface that is shown but not in component
  // editing is drawn by NodeSurfacePoly.
  if (!view || !view->ShowSurfaces()) return NodeSurface::Draw(view);
  if (GetMeshSelectionMode() == 0 || !IsBeingEdited()) return NodeSurfacePoly::Draw(view);

  view->AddPointCross(GetSelectionCenter(false));
  // One choice governs the cage and both previews, so that they are all taken in the same space.
  const bool local = GetEditLocalMeshFlag() != 0;
  if (D3DView* renderer = view->GetD3DView()) {
    D3DRenderEventCollection* collection = renderer->CreateRenderEventCollection(8, GetWorldPosition());
    // The meshes below are already where they are drawn.
    renderer->CreateMatrixEvent(collection, -1, Matrix::Identity());
    EditDrawMeshes meshes;
    meshes.cage = local ? GetEditMesh() : GetWorldMesh();
    meshes.mirror = local ? GetMirrorPreview() : GetMirrorPreviewWorld();
    meshes.subdivision = local ? GetSubdivisionPreview() : GetSubdivisionPreviewWorld();
    AddEditEvents(*renderer, collection, GetDocument(), meshes, GetAttributeBool(kSubdivisionHideCageId),
                  view->GetEditDisplayFlag1(), view->GetEditDisplayFlag2());
  } else {
    const CustomDataSurfacePoly* subdivision = local ? GetSubdivisionPreview() : GetSubdivisionPreviewWorld();
    // Here the subdivision preview replaces the cage, whereas the renderer branch above passes on
    // cage, mirror and subdivision together.
    const CustomDataSurfacePoly* mesh = subdivision ? subdivision : local ? GetEditMesh() : GetWorldMesh();
    // Only the cage carries display flags; the preview shows all its elements.
    if (mesh) AddEditCageOverlays(*view, *mesh, subdivision != nullptr);
  }
  // Tags and children draw as they do for every surface.
  return NodeSurface::Draw(view);
}

bool NodeSurfacePolyEdit::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const ComponentMode mode = ModeOf(GetMeshSelectionMode());
  // Once these tests pass the result is true even if no component was hit, so the base class does
  // not pick the surface as well.
  if (view && result && request && view->ShowSurfaces() && attributes && attributes->GetBool(kSurfaceDisplayId) &&
      GetMeshSelectionMode() != 0 && IsBeingEdited()) {
    CollectComponentHits(mode, *view, PickTargetOf(*this, view), *request, *result);
    return true;
  }
  return NodeSurfacePoly::Pick(view, result, request);
}

bool NodeSurfacePolyEdit::CollectVertexHits(ControlView3D* view, PickResult* hits, PickRequest* request) {
  // The pointers are tested first, so the dereferences run only when all three are set. The QEL
  // qualifier reaches the free function; the bare name would find this member.
  return view && hits && request && QEL::CollectVertexHits(*view, PickTargetOf(*this, view), *request, *hits);
}

bool NodeSurfacePolyEdit::CollectEdgeHits(ControlView3D* view, PickResult* hits, PickRequest* request) {
  return view && hits && request && QEL::CollectEdgeHits(*view, PickTargetOf(*this, view), *request, *hits);
}

bool NodeSurfacePolyEdit::CollectFaceHits(ControlView3D* view, PickResult* hits, PickRequest* request) {
  return view && hits && request && QEL::CollectFaceHits(*view, PickTargetOf(*this, view), *request, *hits);
}

bool NodeSurfacePolyEdit::SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result) {
  if (!view) return false;
  // SnapToVertex turns the world point back into a pixel for its request. The null pointer means
  // that no vertex is excluded.
  return SnapToVertex(view, view->PixelToWorld(point.x, point.y), result, nullptr);
}

bool NodeSurfacePolyEdit::SnapToVertex(ControlView3D* view, const Vector& point, Vector& out,
                                       const MeshVertex* excluded) {
  // Only the local-mesh option allows snapping, so the tested geometry is the edit mesh itself and
  // checking its positions is enough.
  if (!view || !IsBeingEdited() || GetEditLocalMeshFlag() == 0) return false;
  CustomDataSurfacePoly* mesh = GetEditMesh();
  if (!mesh || !mesh->GetChannel(CustomDataSurfacePoly::SlotPositions)) return false;
  PickRequest request;
  const Vector pixel = view->WorldToPixel(point);
  // The cast drops the fraction, so 120.9 becomes pixel 120.
  request.pixel[0] = static_cast<std::int32_t>(pixel.x);
  request.pixel[1] = static_cast<std::int32_t>(pixel.y);
  request.point = point;
  request.radius = view->GetPickRadius();
  return FindSnapVertex(*view, PickTargetOf(*this, view), request, excluded, out);
}

bool NodeSurfacePolyEdit::SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t update) {
  if (!view || !IsBeingEdited()) return false;
  PickRequest request;
  request.point = view->PixelToWorld(point.x, point.y);
  request.pixel[0] = point.x;
  request.pixel[1] = point.y;
  request.radius = view->GetPickRadius();

  const bool selectTool = SelectToolIsCurrent();
  const ClickKeys keys = ReadClickKeys();
  const ComponentMode mode = ModeOf(GetMeshSelectionMode());
  PickResult hits;
  CollectComponentHits(mode, *view, PickTargetOf(*this, view), request, hits);
  // Shift already matters in the choice among the hits, and again through keys when the click is
  // applied.
  const std::int32_t element = ChooseClickedElement(hits, keys.shift);
  // A click that leaves the selection alone records nothing, so that it neither clears the
  // redo list nor pushes the oldest undo step out.
  if (!ClickTakesEffect(mode, element, keys, selectTool)) return true;

  if (CustomDataSurfacePoly* mesh = GetEditMesh()) {
    RecordAttributesChange(u"Select");
    ApplyClick(*mesh, mode, element, keys);
    // With update 0 the selection is still recorded and changed, but the closing sequence is left
    // out. The tools are reset either way.
    if (update) FinishSelectionChange();
  }
  SendMessage(MESSAGE_TOOLS_RESET, 0);
  return true;
}

// The last argument has no effect: a rectangle that changes the selection always runs the closing
// sequence.
bool NodeSurfacePolyEdit::SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t) {
  if (!view || !IsBeingEdited()) return false;
  PickRequest request;
  request.rectangle = true;
  // The corners are given in world and in pixel coordinates, in the same order: left top first,
  // then right bottom.
  request.corners[0] = view->PixelToWorld(rectangle.left, rectangle.top);
  request.corners[1] = view->PixelToWorld(rectangle.right, rectangle.bottom);
  request.pixelCorners[0][0] = rectangle.left;
  request.pixelCorners[0][1] = rectangle.top;
  request.pixelCorners[1][0] = rectangle.right;
  request.pixelCorners[1][1] = rectangle.bottom;

  const ComponentPickTarget target = PickTargetOf(*this, view);
  CustomDataSurfacePoly* mesh = GetEditMesh();
  // Positions are checked on the tested geometry, which may be the world copy, because that is
  // what the rectangle is compared with. Having nothing to test still returns true.
  if (!mesh || !target.tested || !target.tested->GetChannel(CustomDataSurfacePoly::SlotPositions)) return true;

  const bool add = ReadClickKeys().shift;
  const ComponentMode mode = ModeOf(GetMeshSelectionMode());
  Array<std::int32_t> inside;
  CollectElementsInRectangle(*view, target, request, mode, inside);
  // As with a click, a rectangle that would leave the selection as it is returns before an undo
  // step is recorded.
  if (!RectangleChangesSelection(*mesh, mode, inside, add)) return true;

  RecordAttributesChange(u"Select Rectangle");
  ApplyRectangle(*mesh, mode, inside, add);
  FinishSelectionChange();
  SendMessage(MESSAGE_TOOLS_RESET, 0);
  return true;
}

double NodeSurfacePolyEdit::GetPickScale(ControlView3D* view) {
  // PickTargetOf reads its scale here, so the targets of a node under edit have scale 1 whatever
  // the base class would answer.
  return IsBeingEdited() ? 1.0 : NodeSurfacePoly::GetPickScale(view);
}

}  // namespace QEL
