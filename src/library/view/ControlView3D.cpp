/*
 * Draws a picture of the document's scene in a control and turns mouse, wheel, key and drop input
 * into picking, tool calls and navigation. Settings come on demand from the view's own record or
 * from the document's record at viewIndex. Mappings and hit tests go to a ViewGeometry, which a
 * GeometryScope holds still during a pick or the collecting of a frame. Paint draws Direct3D
 * frames with currentView set, or a GDI picture with it null; both run CollectRenderEvents, which
 * gathers line batches and submits them at its end. A press records its button and perhaps a
 * navigation mode, moves act on that mode, and the matching release clears both.
 */
#include "library/view/ControlView3D.h"

#include <cmath>
#include <limits>
#include <new>

#include "library/core/ManagerEvent.h"
#include "library/core/Messages.h"
#include "library/core/PickHitList.h"
#include "library/core/ProgramServices.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DEngine.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataSurface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/DragSource.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "library/gui/WindowViewport.h"
#include "platform/mfc/Wnd.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"
#include "library/view/MaterialDrop.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewGrid.h"
#include "library/view/ViewIndicators.h"
#include "library/view/ViewMotion.h"
#include "library/view/ViewNavigation.h"
#include "library/view/ViewOverlays.h"
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

// A pixel beyond the int32 range is clamped to it.
std::int32_t PixelOf(double value) {
  // The negated comparison also catches a NaN, which compares false with everything and so ends at
  // the minimum. Casting a NaN or an out-of-range double to an integer would be undefined.
  if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  // The cast cuts towards zero: 12.9 gives 12 and -0.5 gives 0.
  return static_cast<std::int32_t>(value);
}

constexpr std::int32_t kHeadsetCameraFirst = 0x1210;
constexpr std::int32_t kHeadsetCameraLast = 0x121F;
constexpr std::int32_t kSurfaceFamily = 0x1500;
constexpr std::int32_t kSelectionModeId = 0x1510;
constexpr std::int32_t kSelectionCentreId = 0x1550;
constexpr std::int32_t kSelectionCentreHiddenId = 0x1310;

// Both ends of the id range count, so sixteen class ids qualify; a null node answers false.
bool IsHeadsetCamera(const Node* node) {
  return node && node->GetClassId() >= kHeadsetCameraFirst && node->GetClassId() <= kHeadsetCameraLast;
}

// The static outlives the call, so the returned reference stays valid for the caller.
const Vector& NoVector() {
  static const Vector zero;
  return zero;
}

}  // namespace

// The Direct3D views are not made here but in OnWindowCreated; until then windowView is null and
// Paint takes the GDI path.
ControlView3D::ControlView3D(Window* owner) : ControlView(owner) {}

ControlView3D::~ControlView3D() {
  // A creation between its stages holds this view's capture; it must not reach a view that is gone.
  if (InteractiveCreation* creation = Services().GetInteractiveCreation(); creation && creation->capture == this) {
    creation->capture = nullptr;
  }
  lineBatches.DeleteAll();
  // currentView borrows one of the two views deleted below, so it is cleared before it could
  // dangle.
  if (currentView == windowView || currentView == headsetView) currentView = nullptr;
  delete windowView;
  delete headsetView;
}

// A document of its own wins; otherwise the view follows the program's current document, so the
// answer can change between calls and can be null.
Document* ControlView3D::GetDocument() const { return ownDocument ? ownDocument : Services().GetCurrentDocument(); }

// The view's own record comes before the document's, and viewIndex has no say then. Null when
// there is neither a record nor a document.
CustomDataView* ControlView3D::GetView() const {
  if (ownRecord) return ownRecord;
  Document* document = GetDocument();
  return document ? document->GetView(viewIndex) : nullptr;
}

String ControlView3D::GetViewTitle() const {
  const CustomDataView* view = GetView();
  return view ? view->GetTitle() : String(u"EMPTY");
}

std::int32_t ControlView3D::GetViewKind() const {
  const CustomDataView* view = GetView();
  const std::int32_t kind = view ? view->GetViewType() : kEmpty;
  // A kind no view has reads as empty, so that a damaged record draws and picks nothing.
  return kind >= kEmpty && kind <= kOrbit ? kind : kEmpty;
}

// The kind decides which stored id is looked up: camera, light or orbit target. The other kinds
// have no node and answer null before the document is touched.
Node* ControlView3D::GetViewNode() const {
  std::int32_t id = -1;
  switch (GetViewKind()) {
    case kCamera: id = GetCameraNodeId(); break;
    case kSpotlight: id = GetLightNodeId(); break;
    case kOrbit: id = GetOrbitTargetId(); break;
    default: return nullptr;
  }
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return Node::FromObject(library ? library->FindObject(id) : nullptr);
}

// The document holds one mode for the whole selection, so an unselected node answers 0. Values
// outside 1 to 3 read as 0 too: a stored 4 gives 0.
std::int32_t ControlView3D::GetComponentMode(Node* node) const {
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  if (!node || !attributes || !node->IsSelected()) return 0;
  const std::int32_t mode = attributes->GetInt32(kSelectionModeId);
  return mode >= 1 && mode <= 3 ? mode : 0;
}

// Answers null unless exactly one node is selected; with two selected there is no single object to
// prefer.
BaseClass* ControlView3D::GetSingleSelectedObject() const {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library || library->GetSelectedCount(ClassLibrary::kSelectionNodes) != 1) return nullptr;
  return library->GetSelected(ClassLibrary::kSelectionNodes, 0);
}

// Each use makes a getter that forwards to the record's method of the same name. Without a record
// it answers type{}, which is false for the switches and 0 for the numbers.
#define QEL_VIEW_SETTING(type, name)            \
  type ControlView3D::name() const {            \
    const CustomDataView* view = GetView();     \
    return view ? view->name() : type{};        \
  }
QEL_VIEW_SETTING(bool, IsViewLocked)
QEL_VIEW_SETTING(std::int32_t, GetCameraNodeId)
QEL_VIEW_SETTING(std::int32_t, GetLightNodeId)
QEL_VIEW_SETTING(std::int32_t, GetOrbitTargetId)
QEL_VIEW_SETTING(std::int32_t, GetShadingMode)
QEL_VIEW_SETTING(bool, ShowCompoundHandles)
QEL_VIEW_SETTING(bool, ShowSurfaces)
QEL_VIEW_SETTING(bool, ShowCurves)
QEL_VIEW_SETTING(bool, ShowLights)
QEL_VIEW_SETTING(bool, ShowCameras)
QEL_VIEW_SETTING(bool, ShowJoints)
QEL_VIEW_SETTING(bool, ShowEnvironments)
QEL_VIEW_SETTING(bool, ShowNodeAxes)
QEL_VIEW_SETTING(bool, ShowConstraints)
QEL_VIEW_SETTING(bool, ShowModifiers)
QEL_VIEW_SETTING(bool, ShowShadingGizmos)
QEL_VIEW_SETTING(bool, GetEditDisplayFlag1)
QEL_VIEW_SETTING(bool, GetEditDisplayFlag2)
QEL_VIEW_SETTING(bool, ShowGrid)
QEL_VIEW_SETTING(bool, ShowOrientationAxes)
QEL_VIEW_SETTING(bool, IsHeadsetOutput)
QEL_VIEW_SETTING(std::int32_t, GetHeadsetMirror)
QEL_VIEW_SETTING(std::int32_t, GetHeadsetPassMode)
QEL_VIEW_SETTING(std::int32_t, GetHeadsetOption)
#undef QEL_VIEW_SETTING

Vector ControlView3D::GetExtent() const {
  const CustomDataView* view = GetView();
  return view ? view->GetExtent() : NoVector();
}

bool ControlView3D::ShowHelperObjects() const { return GetViewServices().ShowHelperObjects(); }

// Input is refused only when four things hold together: a camera view, headset output on, mirror
// 0, and a headset camera as its node. That is the setting in which Paint, once a headset view
// exists, draws no window frame.
bool ControlView3D::AcceptsInput() const {
  if (GetViewKind() != kCamera || !IsHeadsetOutput() || GetHeadsetMirror() != 0) return true;
  return !IsHeadsetCamera(GetViewNode());
}

// The geometry is read afresh even inside another scope, and the outer pointer is kept in
// previous. Scopes must therefore end in the reverse order of their making, as local variables do.
ControlView3D::GeometryScope::GeometryScope(const ControlView3D& owner)
    : view(owner), geometry(owner.ReadGeometry()), previous(owner.heldGeometry) {
  view.heldGeometry = &geometry;
}

// Puts back the outer scope's geometry, or null, after which each request reads the view again.
ControlView3D::GeometryScope::~GeometryScope() { view.heldGeometry = previous; }

// Returns a copy, which the caller may keep after the scope has ended.
ViewGeometry ControlView3D::GetGeometry() const { return heldGeometry ? *heldGeometry : ReadGeometry(); }

// Outside a scope the reference points at the readGeometry member, which the next such call
// overwrites, so use it at once. Each of those calls reads the record and the node again; a loop
// over many points should run inside a GeometryScope.
const ViewGeometry& ControlView3D::CurrentGeometry() const {
  if (heldGeometry) return *heldGeometry;
  readGeometry = ReadGeometry();
  return readGeometry;
}

// Gathers the record, the control's size and the view's node into one value. Later changes to any
// of them do not reach a geometry already read.
ViewGeometry ControlView3D::ReadGeometry() const {
  ViewGeometry geometry;
  const CustomDataView* view = GetView();
  geometry.kind = GetViewKind();
  geometry.width = GetWidth();
  geometry.height = GetHeight();
  geometry.SetAspectScales(view ? view->GetRenderAspect() : 0.0);
  // Without a record the kind is already kEmpty; the matrices are still set, so that the mappings
  // have something to work with.
  if (!view) {
    geometry.SetMatricesFromRays();
    return geometry;
  }
  // The other kinds keep the angle that ViewGeometry starts with.
  if (geometry.kind == kCamera || geometry.kind == kSpotlight) geometry.viewAngle = view->GetViewAngle();
  geometry.centre = view->GetCenter();
  geometry.direction = view->GetDirection();
  geometry.up = view->GetUpVector();
  geometry.extent = view->GetExtent();
  if (Node* node = GetViewNode()) {
    geometry.hasViewNode = true;
    geometry.nodePosition = node->GetWorldPosition();
    // An orbit view takes just the position of its target; its direction and up vector stay those
    // of the record. Cameras and spotlights supply their own direction, up vector, field of view
    // and depth.
    if (geometry.kind != kOrbit) {
      geometry.nodeDirection = node->GetViewDirection();
      geometry.nodeUp = node->GetViewUp();
      geometry.fov = node->GetFieldOfView();
      geometry.nodeDepth = node->GetViewDepth();
    }
  }
  // This comes last, after the fields above have been filled in.
  geometry.SetMatricesFromRays();
  return geometry;
}

// This and the three overrides below are the world primitives of the base, so its other mappings,
// such as PixelToWorld and WorldToNormalized, follow the held geometry as well.
Vector ControlView3D::CenteredToWorld(double cx, double cy) const { return CurrentGeometry().CenteredToWorld(cx, cy); }

Vector ControlView3D::CenteredDeltaToWorld(const Vector& reference, double cx, double cy) const {
  return CurrentGeometry().CenteredDeltaToWorld(reference, cx, cy);
}

Vector ControlView3D::WorldToCentered(const Vector& point) const { return CurrentGeometry().WorldToCentered(point); }

Vector ControlView3D::WorldDirectionToCentered(const Vector& direction) const {
  return CurrentGeometry().WorldDirectionToCentered(direction);
}

double ControlView3D::GetPixelSize() const { return CurrentGeometry().GetPixelSize(); }

double ControlView3D::GetPickPixelSize() const { return CurrentGeometry().GetPickPixelSize(); }

double ControlView3D::GetOrthoGizmoSize() const { return CurrentGeometry().GetOrthoGizmoSize(); }

double ControlView3D::GetGizmoSizeAt(const Vector& point) const { return CurrentGeometry().GetGizmoSizeAt(point); }

double ControlView3D::GetGizmoSize() const { return CurrentGeometry().GetGizmoSize(); }

// The ray starts from a whole pixel: PixelOf cuts the fraction and clamps, so 10.9 uses pixel 10.
void ControlView3D::GetPickRay(double px, double py, Vector& start, Vector& end) const {
  CurrentGeometry().GetPickRay(PixelOf(px), PixelOf(py), start, end);
}

Vector ControlView3D::IntersectPickRayPlane(double px, double py, const Vector& planePoint, const Vector& normal,
                                            bool loose, bool& ok) const {
  return CurrentGeometry().IntersectPickRayPlane(PixelOf(px), PixelOf(py), planePoint, normal, loose, ok);
}

Vector ControlView3D::GetViewDirection() const { return CurrentGeometry().GetViewDirection(); }

// Turns the radius set in pixels into world units: 5 pixels at 0.02 units a pixel give 0.1.
double ControlView3D::GetPickRadius() const { return GetViewServices().GetPickRadiusPixels() * GetPickPixelSize(); }

bool ControlView3D::HitTestPoint(PickRequest& request, const Vector& point, double scale) const {
  return CurrentGeometry().HitTestPoint(request, point, scale);
}

bool ControlView3D::HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const {
  return CurrentGeometry().HitTestSegment(request, a, b, scale);
}

bool ControlView3D::HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c,
                                    double scale) const {
  return CurrentGeometry().HitTestTriangle(request, a, b, c, scale);
}

// Returns the node under a control pixel, or null when there is no document, the view is empty or
// nothing is hit. With uniqueOnly set, hits on several nodes also give null instead of a choice
// between them.
Node* ControlView3D::PickNodeAt(const PointInt& pixel, bool uniqueOnly) {
  Document* document = GetDocument();
  if (!document || GetViewKind() == kEmpty) return nullptr;
  // The world point, the radius and the nodes that call back into this view all use the one
  // geometry, which spares a new reading for each test.
  const GeometryScope scope(*this);
  PickResult result;
  PickRequest request;
  request.point = PixelToWorld(pixel.x, pixel.y);
  request.pixel[0] = pixel.x;
  request.pixel[1] = pixel.y;
  request.radius = GetPickRadius();
  // A single selected node is asked first, and the tree is searched only when it reports no hit.
  // The selected node thus wins over others at the same pixel.
  Node* single = Node::FromObject(GetSingleSelectedObject());
  if (!single || !single->Pick(this, &result, &request)) {
    if (Node* root = Node::FromObject(document->GetRootNode())) root->Pick(this, &result, &request);
  }
  if (result.GetHits().GetCount() == 0) return nullptr;
  result.CollectNodes();
  // Several hits on one node are no ambiguity: after CollectNodes the single node is the answer.
  if (result.GetNodes().GetCount() == 1) return result.GetNodes().GetHead()->value;
  if (uniqueOnly) return nullptr;
  // With several nodes hit, Shift held takes the nearest hit and otherwise the front hit decides.
  const PickHit* hit = IsShiftDown() ? result.FindNearestHit() : result.FindFrontHit();
  return hit ? hit->node : nullptr;
}

// 0 means no relation or no node, 1 selected itself, 2 a descendant selected, 3 an ancestor
// selected. The first match wins, so a selected node with a selected child answers 1.
std::int32_t ControlView3D::GetSelectionRelation(Node* node) const {
  if (!node) return 0;
  if (node->IsSelected()) return 1;
  if (node->IsDescendantSelected(false)) return 2;
  if (node->IsAncestorSelected(false)) return 3;
  return 0;
}

// Takes the control's screen origin off: screen (510, 320) over a control at (500, 300) is pixel
// (10, 20). Overlapping nodes are settled by the pick, since uniqueOnly is false.
Node* ControlView3D::NodeAtScreenPoint(const PointInt& screenPoint) {
  const RectInt screen = GetScreenRect();
  return PickNodeAt(PointInt{screenPoint.x - screen.left, screenPoint.y - screen.top}, false);
}

bool ControlView3D::CanDrop(void* source, const PointInt& screenPoint) {
  const DragSource* drag = DragSource::From(source);
  // A drag without shading fails the first test, and the scene is not picked for it.
  return GetDroppedShading(drag) && CanDropMaterial(drag, NodeAtScreenPoint(screenPoint));
}

void ControlView3D::Drop(void* source, const PointInt& screenPoint) {
  Material* material = PrepareDroppedMaterial(DragSource::From(source), *this);
  // Without a material the drop ends before any node is looked up. Over empty space the node
  // handed on below is null.
  if (!material) return;
  AssignDroppedMaterial(material, NodeAtScreenPoint(screenPoint), IsShiftDown(), *this);
}

// The qualifier selects the free function; without it the method would call itself without end.
std::uint32_t ControlView3D::GetColorSchemeColorRef(std::int32_t key) const { return QEL::GetColorSchemeColorRef(key); }

// Red sits in the lowest byte, then green, then blue. 0x00FF8000 becomes red 0, green 128 / 255 or
// about 0.5, and blue 1; alpha is fixed at 1.
Color ControlView3D::GetSchemeColor(std::int32_t key) const {
  const std::uint32_t ref = GetColorSchemeColorRef(key);
  return Color{(ref & 0xFF) / 255.0, ((ref >> 8) & 0xFF) / 255.0, ((ref >> 16) & 0xFF) / 255.0, 1.0};
}

// Adds the grid's lines to lineBatches; they reach the picture when CollectRenderEvents submits
// the batches.
void ControlView3D::BuildGrid() {
  const std::int32_t kind = GetViewKind();
  if (kind == kEmpty) return;
  const ViewGridColors colors{GetSchemeColor(0x2200), GetSchemeColor(0x2210), GetSchemeColor(0x2220)};
  const ViewGridSettings settings = GetViewServices().GetGridSettings().Clamped();
  // The comparison relies on the orthographic kinds being numbered up to kSide; a new kind must be
  // placed with that in mind. kEmpty has already returned.
  if (kind <= kSide) {
    // The orthographic grid belongs to the Direct3D frame; the GDI picture goes without it,
    // as it does without the orientation axes.
    if (currentView) BuildOrthoGrid(GetGeometry(), settings, colors, lineBatches);
  } else {
    BuildGroundGrid(settings, colors, lineBatches);
  }
}

void ControlView3D::BuildOrientationAxes() {
  // The axes are Direct3D events of the frame; the GDI picture goes without them.
  if (!currentView || GetViewKind() == kEmpty) return;
  const ViewGeometry geometry = GetGeometry();
  // The corner tripod has a collection of its own at the overlay pass, which the renderer
  // draws after the scene and its transparent surfaces.
  ArrayPtr<ViewLineBatch> tripod;
  BuildCornerTripod(geometry, tripod);
  D3DRenderEventCollection* collection =
      currentView->CreateRenderEventCollection(D3DRenderEvent::SortOverlayLines, Vector{});
  if (collection) {
    // The tripod's points need no further transformation, hence the identity matrix.
    currentView->CreateMatrixEvent(collection, D3DRenderEventMatrix::World, Matrix::Identity());
    for (std::int32_t i = 0; i < tripod.GetCount(); ++i) AddLinesEvent(collection, *tripod[i]);
  }
  // The tripod's batches are not part of lineBatches, so they are deleted here, whether or not a
  // collection was made.
  tripod.DeleteAll();
  // The origin arrows join lineBatches and are drawn with the other scene lines, not in the
  // overlay pass of the tripod.
  BuildOriginArrows(geometry, lineBatches);
}

// Adds one lines event to a collection. currentView must be set, and the caller puts the World
// matrix event into the collection beforehand.
void ControlView3D::AddLinesEvent(D3DRenderEventCollection* collection, const ViewLineBatch& batch) {
  const std::int32_t count = batch.segments.GetCount();
  Array<Vector> points;
  // Two points a segment are reserved in advance; an empty batch or a failed reservation adds no
  // event.
  if (count == 0 || !points.Reserve(2 * count)) return;
  for (std::int32_t k = 0; k < count; ++k) {
    points.Add(batch.segments[k].first);
    points.Add(batch.segments[k].second);
  }
  // The count is that of segments, not points: 3 segments pass 6 points and the number 3.
  currentView->CreateLinesEvent(collection, points.GetItems(), count, batch.color, batch.onTop, batch.seeThrough);
}

void ControlView3D::AddPointCross(const Vector& point) {
  AddLineBatch(BuildPointCross(GetGeometry(), point, GetSchemeColor(0x2300)));
}

void ControlView3D::AddBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                const Color& color) {
  AddLineBatch(BuildBoxLines(minimum, maximum, matrix, color));
}

void ControlView3D::AddBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                      const Color& color) {
  AddLineBatch(BuildBoundsBrackets(minimum, maximum, matrix, color));
}

// Draws the box as a gizmo event in a Direct3D frame and as twelve-edge box lines otherwise.
void ControlView3D::AddBoundsBox(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                 const Color& color) {
  if (!currentView) {
    AddBoxLines(minimum, maximum, matrix, color);
    return;
  }
  D3DRenderEventCollection* collection =
      currentView->CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
  if (!collection) return;
  currentView->CreateMatrixEvent(collection, D3DRenderEventMatrix::World, Matrix::Identity());
  Vector position;
  // The gizmo goes to the transformed centre of the box. Corners (-1, 0, 2) and (3, 2, 6) have the
  // centre (1, 1, 4), and the half sizes used as scale below are 2, 1 and 2.
  Matrix::TransformVector(position, matrix,
                          Vector{(minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0,
                                 (minimum.z + maximum.z) / 2.0, minimum.w});
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = (maximum.x - minimum.x) / 2.0;
  scale.m[1][1] = (maximum.y - minimum.y) / 2.0;
  scale.m[2][2] = (maximum.z - minimum.z) / 2.0;
  // The gizmo is moved to the position, which has the matrix's translation in it already.
  Matrix linear = matrix;
  // The translation is in the fourth column; clearing it keeps the rotation and scale of the
  // matrix.
  linear.m[0][3] = linear.m[1][3] = linear.m[2][3] = 0.0;
  Matrix scaled;
  // The half sizes stand on the right, so they stretch the gizmo along the box's own axes before
  // the matrix turns it.
  MultiplyMatrix(scaled, linear, scale);
  currentView->CreateGizmoEvent(collection, 0, position, scaled, GetViewDirection(), color, false);
}

void ControlView3D::BuildToolGizmo() {
  Document* document = GetDocument();
  if (!document) return;
  ClassLibrary* library = document->GetClassLibrary();
  // Through a selected camera or light the gizmo would sit on the eye.
  Node* viewNode = GetViewKind() == kCamera || GetViewKind() == kSpotlight ? GetViewNode() : nullptr;
  const bool throughSelected = viewNode && library && library->IsSelected(ClassLibrary::kSelectionNodes, viewNode);
  // The centre is brought up to date before the tool draws, and also when the gizmo is left out,
  // because the cross below needs it.
  const bool hasCentre = document->UpdateSelectionCenter(false);
  if (!throughSelected) {
    if (Tool* tool = GetCurrentTool()) tool->DrawGizmo(this);
  }
  const DataContainer* attributes = document->GetAttributes();
  if (!attributes || attributes->GetBool(kSelectionCentreHiddenId)) return;
  // This test does not look at throughSelected, so the cross can show while the tool gizmo is left
  // out.
  if (hasCentre && ShowNodeAxes()) AddPointCross(attributes->GetVector(kSelectionCentreId));
}

// Gathers the two-dimensional parts of the frame without drawing them; BuildOverlays hands them to
// the Direct3D view. lastFrameSeconds is the time of an earlier frame, since the current one is
// still being made.
void ControlView3D::CollectOverlays(ViewOverlays& overlays, double lastFrameSeconds) const {
  const CustomDataView* view = GetView();
  const DataContainer* attributes = view ? view->GetAttributes() : nullptr;
  if (attributes && attributes->GetBool(0x1532)) {
    ViewTitle title;
    title.title = GetViewTitle();
    title.frameTime = lastFrameSeconds;
    title.frameCounter = frameCounter;
    title.debugMode = GetViewServices().IsDebugMode();
    title.showFrameRate = attributes->GetBool(0x1534);
    title.viewWidth = GetWidth();
    title.valueLabel = valueLabel;
    title.valuePosition = valueLabelPosition;
    title.valueBackground = GetSchemeColor(0x2180);
    BuildTitleOverlay(overlays, title);
  }
  Window* window = GetWindow();
  // The border marks the view whose window was the last active one.
  if (window && GetWindowServices().GetLastActiveView() == window) {
    BuildActiveBorder(overlays, GetWidth(), GetHeight(), GetSchemeColor(0x2120));
  }
  if (rubberBandShown) BuildRubberBand(overlays, rubberBand, GetSchemeColor(0x2130));
  bool vertical = false;
  double bar = 0.0;
  // GetRenderFrameBars fills vertical and bar, and the mask is added only when it answers true.
  // Without a record there is no aspect to compare and the mask is skipped.
  if (view && GetRenderFrameBars(attributes && attributes->GetBool(0x1533), view->GetRenderAspect(),
                                 view->GetViewportAspect(), GetWidth(), GetHeight(), vertical, bar)) {
    BuildRenderFrameMask(overlays, vertical, bar, GetWidth(), GetHeight(), GetSchemeColor(0x2110));
  }
}

void ControlView3D::BuildOverlays(D3DView* view, double lastFrameSeconds) {
  // The line batches went into the frame's collections with the scene already; a second
  // submission here would draw every grid and box line twice.
  if (!view) return;
  ViewOverlays overlays;
  CollectOverlays(overlays, lastFrameSeconds);
  for (std::int32_t i = 0; i < overlays.strips.GetCount(); ++i) {
    const ViewOverlayStrip& strip = *overlays.strips[i];
    view->CreatePolyLines2D(strip.points, strip.color, strip.width, strip.flag);
  }
  for (std::int32_t i = 0; i < overlays.texts.GetCount(); ++i) {
    const ViewOverlayText& text = *overlays.texts[i];
    view->CreateOverlayText(text.style, text.text, text.rectangle);
  }
}

// Turns the gathered batches into Direct3D events, or into lines on the back bitmap when no
// Direct3D view is current. It must run after everything that adds batches.
void ControlView3D::SubmitLineBatches() {
  if (!currentView) {
    DrawLineBatchesGdi();
    return;
  }
  Array<Vector> points;
  for (std::int32_t i = 0; i < lineBatches.GetCount(); ++i) {
    const ViewLineBatch& batch = *lineBatches[i];
    const std::int32_t count = batch.segments.GetCount();
    // A points batch stores its positions in the first end of each segment; the second end is
    // ignored.
    if (batch.kind == ViewLineBatch::kPoints) {
      D3DRenderEventCollection* collection =
          currentView->CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
      if (!collection) continue;
      currentView->CreateMatrixEvent(collection, D3DRenderEventMatrix::World, batch.matrix);
      // The array is shared by all batches of the loop, so the points of the one before must go
      // first.
      points.Clear();
      for (std::int32_t k = 0; k < count; ++k) points.Add(batch.segments[k].first);
      currentView->CreatePointsEvent(collection, points.GetItems(), points.GetCount(), batch.color, batch.size);
      continue;
    }
    if (batch.kind != ViewLineBatch::kLines || count == 0) continue;
    // Each batch gets a collection of its own, so that its matrix applies to its lines alone.
    D3DRenderEventCollection* collection =
        currentView->CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
    if (!collection) continue;
    currentView->CreateMatrixEvent(collection, D3DRenderEventMatrix::World, batch.matrix);
    AddLinesEvent(collection, batch);
  }
}

void ControlView3D::DrawLineBatchesGdi() {
  for (std::int32_t i = 0; i < lineBatches.GetCount(); ++i) {
    const ViewLineBatch& batch = *lineBatches[i];
    if (batch.kind != ViewLineBatch::kLines) continue;
    for (std::int32_t k = 0; k < batch.segments.GetCount(); ++k) {
      const Vector a = WorldToNormalized(batch.segments[k].first);
      const Vector b = WorldToNormalized(batch.segments[k].second);
      // w is 0 for a point behind a perspective viewer, and 0.5 separates that from 1. A segment
      // with one end behind the viewer is dropped whole rather than cut.
      if (a.w < 0.5 || b.w < 0.5) continue;
      if (batch.styled) {
        DrawBackLineStyled(a, b, batch.color);
      } else {
        DrawBackLine(a, b, batch.color);
      }
    }
  }
}

// Gathers one frame: grid, axes, the nodes from the root down, then the tool gizmo. The batches
// are submitted last because the earlier steps add to them. DrawFrame and Paint empty lineBatches
// beforehand.
void ControlView3D::CollectRenderEvents() {
  if (ShowGrid() && !headsetPass) BuildGrid();
  if (ShowOrientationAxes() && !headsetPass) BuildOrientationAxes();
  Document* document = GetDocument();
  if (Node* root = Node::FromObject(document ? document->GetRootNode() : nullptr)) root->Draw(this);
  // Batches that nodes added in a headset pass are not submitted; the next frame deletes them.
  if (headsetPass) return;
  BuildToolGizmo();
  SubmitLineBatches();
}

// Prepares the back bitmap for the GDI picture by dropping the old labels and filling it with the
// background. The scene itself comes from the CollectRenderEvents call that follows in Paint.
void ControlView3D::PaintWithoutDirect3D() {
  ClearTexts();
  Bitmap* bitmap = GetBackBitmap();
  if (!bitmap) return;
  // The second corner is the last pixel, so a 640 by 480 bitmap is filled from (0, 0) to (639,
  // 479).
  bitmap->DrawFill(PointInt{0, 0}, PointInt{bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, GetSchemeColor(0x2100));
}

// Draws one window or headset frame and returns its seconds, which Paint keeps for the next
// frame's display. currentView must be set before collecting, since the builders choose between
// Direct3D and GDI by it, and it stays set afterwards.
double ControlView3D::DrawFrame(D3DView& view, bool headset) {
  currentView = &view;
  // The General preference may have changed since the last frame.
  view.SetShowHiddenLines(GetViewServices().ShowHiddenLines());
  auto* engine = view.GetEngine();
  RenderContext context{GetDocument(), GetView(), engine, &view};
  const double start = ViewSeconds();
  view.RenderView(context);
  const double collecting = ViewSeconds();
  // Each frame part collects its own batches: the window frame after a headset frame would
  // otherwise draw the headset's grid a second time.
  lineBatches.DeleteAll();
  // The flag holds just while events are collected and drops the grid, axes, gizmo and line
  // batches from a headset frame in pass mode 1. In other pass modes the headset frame collects
  // them too.
  headsetPass = headset && GetHeadsetPassMode() == 1;
  {
    // The block ends the scope right after collecting, so the geometry is not held during the
    // rendering below.
    const GeometryScope scope(*this);
    CollectRenderEvents();
  }
  headsetPass = false;
  const double collected = ViewSeconds() - collecting;
  view.RenderShadowMaps(context, D3DEngine::PassPlanarShadows);
  view.RenderReflectionMaps(context, D3DEngine::PassPlanarReflection);
  // Worked out again because headsetPass has been reset by now.
  const bool twoPasses = headset && GetHeadsetPassMode() == 1;
  // Overlays belong to the window frame alone. The time shown is that of the previous window
  // frame.
  if (!headset) BuildOverlays(&view, windowFrameTime);
  view.RenderView(context, twoPasses ? D3DEngine::PassHeadsetColor : D3DEngine::PassColor, this,
                  headset ? headsetFrameTime : windowFrameTime, !headset);
  const double seconds = ViewSeconds() - start;
  view.AddTime(0, 0, seconds);
  // collected is the part spent gathering events, and it is contained in the total of the line
  // above.
  view.AddTime(0, 2, collected);
  view.NextFrame();
  return seconds;
}

// Paints the control: headset frame, window frame or GDI picture, then the border. A shading mode
// outside 0 to 2 leaves just the border.
void ControlView3D::Paint(DrawContext& context) {
  const RectInt rect = GetRect();
  UpdateBackBitmap();
  ManagerEvent* log = Services().GetEventLog();
  // Without a log the serial is -1 and is not used again; otherwise the duration is added to this
  // entry at the end.
  const std::int32_t serial =
      log ? log->AddEvent(2, 0, GetViewTitle(), String(u"Frame: ") + String::FromIntDefault(frameCounter), String())
          : -1;
  const double start = ViewSeconds();
  const bool direct3D = GetViewServices().IsDirect3DReady() && windowView;
  CustomDataView* view = GetView();
  // The projection is fitted to the current size before a frame reads its geometry from the
  // record.
  if (view) view->UpdateProjection(GetWidth(), GetHeight());
  // DrawFrame empties the batches itself, but the GDI path does not pass through it and would draw
  // the lines of the last paint again.
  lineBatches.DeleteAll();
  bool gdi = false;
  // The unsigned cast folds two tests into one: -1 becomes 4294967295 and fails like any mode
  // above 2.
  if (static_cast<std::uint32_t>(GetShadingMode()) <= 2) {
    if (direct3D) {
      bool windowPart = true;
      if (IsHeadsetOutput() && headsetView && IsHeadsetCamera(GetViewNode())) {
        headsetFrameTime = DrawFrame(*headsetView, true);
        // Mirror 0 leaves the window without a frame of its own; other values draw the scene a
        // second time for the window.
        windowPart = GetHeadsetMirror() != 0;
        if (!windowPart) context.ExcludeClip(rect);
      }
      if (windowPart) {
        windowFrameTime = DrawFrame(*windowView, false);
        // The window's own copy to the screen must leave the presented picture alone.
        context.ExcludeClip(rect);
      }
    } else {
      // A null currentView sends the builders and SubmitLineBatches down their GDI paths; it could
      // still point at the view of an earlier frame.
      currentView = nullptr;
      PaintWithoutDirect3D();
      const GeometryScope scope(*this);
      CollectRenderEvents();
      gdi = true;
    }
  }
  if (gdi && GetBackBitmap() && GetWidth() > 0 && GetHeight() > 0) {
    context.DrawBitmap(PointInt{rect.left, rect.top}, GetBackBitmap());
  }
  // Counted after drawing, so that the log entry and the title overlay of one paint carry the same
  // number.
  ++frameCounter;
  context.DrawBorder(rect, 1, 1);
  // Seconds become milliseconds: 0.016 is logged as 16.
  if (log) log->SetEventDuration(serial, (ViewSeconds() - start) * 1000.0);
}

// Casts a ray through each pixel against each surface and writes the colour of the front one, so
// the cost is width x height x surfaces. pixels must hold 4 x width x height bytes. Rays come from
// the control's pixels, so the image matches the view when width and height are the control's
// size.
void ControlView3D::RenderRaycastImage(std::uint8_t* pixels, std::int32_t width, std::int32_t height) const {
  if (!pixels || width <= 0 || height <= 0) return;
  // The pointers lead into the scene objects and own nothing; the objects must stay unchanged
  // until the last pixel is done.
  struct Surface {
    const Matrix* toWorld;
    const Matrix* toLocal;
    const Color* color;
    CustomDataSurface* mesh;
  };
  Array<Surface> surfaces;
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (ArrayPtr<BaseClass>* found = library ? library->GetObjectsOfClass(kSurfaceFamily, 0xFF00) : nullptr) {
    for (std::int32_t i = 0; i < found->GetCount(); ++i) {
      const DataContainer* level1 = (*found)[i]->GetAttributes();
      const DataContainer* level2 = (*found)[i]->GetLevel2Attributes();
      auto* mesh = dynamic_cast<CustomDataSurface*>(level2 ? level2->GetCustomData(0x3010) : nullptr);
      // Objects without attributes or without a surface mesh are passed over.
      if (!level1 || !mesh) continue;
      // Polygon meshes answer rays through their accelerator, built on first use.
      if (auto* poly = dynamic_cast<CustomDataSurfacePoly*>(mesh); poly && !poly->GetAccelerator()) {
        poly->BuildAccelerator();
      }
      surfaces.Add(Surface{&level1->GetMatrix(Node::kWorldMatrixId), &level1->GetMatrix(Node::kWorldMatrixInverseId),
                           &level1->GetColor(0x2100), mesh});
    }
    // The array is this method's to delete, but the objects in it are not: surfaces still points
    // into them.
    found->ReleaseStorage();
    delete found;
  }
  const ViewGeometry geometry = GetGeometry();
  const Color light{0.5, 0.5, 0.5, 1.0};
  const Color dark{0.2f, 0.2f, 0.2f, 1.0};
  // Scene colours may be brighter than 1 or not numbers at all: they show as full or none
  // instead of wrapping around the byte.
  auto byte = [](double channel) {
    if (!(channel > 0.0)) return std::uint8_t{0};
    if (channel >= 1.0) return std::uint8_t{255};
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(channel * 255.0 + 0.5));
  };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Pixels that hit nothing show a checkerboard of 8-pixel squares. (0, 0) is light, (8, 0)
      // compares 0 with 1 and is dark, and (8, 8) is light again.
      Color color = (y / 8) % 2 == (x / 8) % 2 ? light : dark;
      // Starting values stand for no hit yet; a surface at a depth of 1e14 or more is not shown.
      double best = 1e14;
      for (std::int32_t k = 0; k < surfaces.GetCount(); ++k) {
        Vector start{0.0, 0.0, 0.0, 1.0}, end{0.0, 0.0, 0.0, 1.0};
        geometry.GetPickRay(x, y, start, end);
        double distance = 1e14;
        std::int32_t face = -1;
        if (!surfaces[k].mesh->RayCast(*surfaces[k].toWorld, *surfaces[k].toLocal, start, end, &distance, &face)) {
          continue;
        }
        // With the direction at length 1, distance gives the hit point directly: from (0, 0, 0)
        // towards (0, 0, 10), a distance of 4 lands on (0, 0, 4).
        const Vector d = Vector::Normalized(Vector{end.x - start.x, end.y - start.y, end.z - start.z, 0.0});
        const double depth =
            geometry.ViewDepth(Vector{start.x + d.x * distance, start.y + d.y * distance, start.z + d.z * distance, 1.0});
        // Surfaces are compared by view depth, not by distance along the ray. At equal depth the
        // one found first keeps the pixel.
        if (depth < best) {
          best = depth;
          color = *surfaces[k].color;
        }
      }
      // The row offset is computed in 64 bits, so a large image cannot overflow it. At width 640,
      // pixel (2, 1) starts at byte 4 x (640 + 2) = 2568.
      std::uint8_t* pixel = pixels + 4 * (static_cast<std::int64_t>(y) * width + x);
      // The bytes lie in the order blue, green, red, alpha.
      pixel[0] = byte(color.blue);
      pixel[1] = byte(color.green);
      pixel[2] = byte(color.red);
      pixel[3] = byte(color.alpha);
    }
  }
}

// Renders the view at the control's size into a temporary bitmap and saves that. False means that
// the bitmap could not be made or the file not written; the bitmap is freed in both save outcomes.
bool ControlView3D::WriteRaycastImage(const String& path) const {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, GetWidth(), GetHeight());
  if (!bitmap) return false;
  RenderRaycastImage(bitmap->GetPixels(), GetWidth(), GetHeight());
  const bool written = Bitmap::SaveTga(path, *bitmap);
  delete bitmap;
  return written;
}

// Sorts the corners so that left <= right and top <= bottom whichever way the mouse is dragged.
// Anchor (100, 80) and mouse (60, 120) give left 60, right 100, top 80, bottom 120.
void ControlView3D::UpdateRubberBand(const PointInt& point) {
  rubberBand.left = point.x < rubberBandAnchor.x ? point.x : rubberBandAnchor.x;
  rubberBand.right = point.x < rubberBandAnchor.x ? rubberBandAnchor.x : point.x;
  rubberBand.top = point.y < rubberBandAnchor.y ? point.y : rubberBandAnchor.y;
  rubberBand.bottom = point.y < rubberBandAnchor.y ? rubberBandAnchor.y : point.y;
}

ViewNavigationContext ControlView3D::NavigationContext() const {
  ViewNavigationContext context;
  context.document = GetDocument();
  context.view = GetView();
  context.kind = GetViewKind();
  // Only a camera or spotlight is handed over as the node to move; the target of an orbit view is
  // not.
  if (context.kind == kCamera || context.kind == kSpotlight) context.viewNode = GetViewNode();
  context.geometry = GetGeometry();
  return context;
}

// Runs one navigation function and reports what it changed. The function gets a fresh context for
// each move, so successive deltas build on the state the last one left.
template <typename Move>
void ControlView3D::Navigate(Move move, const PointInt& delta) {
  const ViewNavigationContext context = NavigationContext();
  if (!context.view) return;
  const ViewNavigationResult result = move(context, delta.x, delta.y);
  if (result.viewChanged) Redraw();
  // A moved node is reported by its object id for the attribute display, and then a view update is
  // sent.
  if (result.nodeChanged) {
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, result.nodeChanged->GetObjectId());
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  }
}

// These overrides pass on the delta and ignore the total, so a drag is the sum of its small steps.
// The QEL qualifier names the free functions, which the methods of the same name would otherwise
// hide.
void ControlView3D::NavigatePan(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigatePan, delta); }
void ControlView3D::NavigateDolly(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigateDolly, delta); }
void ControlView3D::NavigateZoom(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigateZoom, delta); }
void ControlView3D::NavigateRoll(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigateRoll, delta); }
void ControlView3D::NavigateRotate(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigateRotate, delta); }
void ControlView3D::NavigateLook(const PointInt& delta, const PointInt&) { Navigate(QEL::NavigateLook, delta); }

void ControlView3D::OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) {
  // The settings page hands the modes that move the selection to the tools itself, so
  // every event that arrives here moves the view.
  if (!GetDocument()) return;
  // The view's lock holds the mouse only: the 3-D mouse moves a locked view too.
  const ViewNavigationContext context = NavigationContext();
  const SixAxisValues six{values[0], values[1], values[2], values[3], values[4], values[5]};
  // Looking through a camera or spotlight, the motion goes to that node and the mode matters; in
  // other views it goes to the view and the mode is not used.
  const bool looksThrough = context.kind == kCamera || context.kind == kSpotlight;
  const ViewNavigationResult result =
      looksThrough ? ApplySixAxisNodeMotion(context, mode, six) : ApplySixAxisViewMotion(context, six);
  if (result.viewChanged) {
    Redraw();
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  }
  if (result.nodeChanged) {
    Redraw();
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, result.nodeChanged->GetObjectId());
  }
}

Tool* ControlView3D::GetCurrentTool() const {
  Document* document = GetDocument();
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  return tools ? tools->GetCurrentTool() : nullptr;
}

// Mouse buttons, moves and the wheel pass this test first; the key handlers do not.
bool ControlView3D::InputAllowed() { return IsEnabled(true) && AcceptsInput(); }

void ControlView3D::OnMouseLButtonDown(std::int32_t flags, const PointInt& point) {
  // One button at a time: while one is held, the press of another is ignored, so a navigation or
  // tool drag cannot be changed halfway.
  if (!InputAllowed() || pressedButton != kButtonNone) return;
  pressedButton = kButtonLeft;
  SetMouseDownPosition(point);
  TakeFocus();
  // An Alt press pans, and the tool hears neither this press nor its release.
  if (IsAltDown()) {
    navigationMode = kModePan;
    SetCapture();
    UpdateCursor(flags, point);
    return;
  }
  StartToolAction(kButtonLeft, flags, point);
}

void ControlView3D::StartToolAction(std::int32_t button, std::int32_t flags, const PointInt& point) {
  Tool* tool = GetCurrentTool();
  if (!tool) return;
  // The document needs no test here, since GetCurrentTool has found a tool through it.
  if (DataContainer* attributes = GetDocument()->GetAttributes()) {
    // Stored before the tool is called, so that its handler already finds the button: 0 for left,
    // 1 for middle.
    attributes->SetInt32(kToolButtonId, button == kButtonLeft ? 0 : 1);
  }
  SetCapture();
  if (button == kButtonLeft) {
    tool->OnLButtonDown(this, flags, point);
  } else {
    tool->OnMButtonDown(this, flags, point);
  }
}

// Ends the press of a left or middle button; true when the release belonged to the recorded press.
// A release of another button changes nothing.
bool ControlView3D::EndPress(std::int32_t button, std::int32_t flags, const PointInt& point) {
  if (!InputAllowed() || pressedButton != button) return false;
  // The button and the capture are given up before the tool is called, so its handler sees a view
  // that is ready for the next press.
  pressedButton = kButtonNone;
  ReleaseCapture();
  // A navigation press was kept from the tool, so its release is kept from it too.
  if (navigationMode != kModeNone) {
    navigationMode = kModeNone;
  } else if (Tool* tool = GetCurrentTool()) {
    if (button == kButtonLeft) {
      tool->OnLButtonUp(this, flags, point);
    } else {
      tool->OnMButtonUp(this, flags, point);
    }
  }
  RedrawWindow();
  return true;
}

void ControlView3D::OnMouseLButtonUp(std::int32_t flags, const PointInt& point) {
  // navigationMode is none again by now, so the cursor goes back to the tool's choice.
  if (EndPress(kButtonLeft, flags, point)) UpdateCursor(flags, point);
}

void ControlView3D::OnMouseRButtonDown(std::int32_t flags, const PointInt& point) {
  if (!InputAllowed() || pressedButton != kButtonNone) return;
  pressedButton = kButtonRight;
  SetMouseDownPosition(point);
  TakeFocus();
  // Without Alt the press is merely recorded; its release opens the context menu.
  if (!IsAltDown()) return;
  const std::int32_t kind = GetViewKind();
  // Looking through a node, the drag moves it by dolly; other views zoom. An empty view keeps mode
  // none.
  if (kind == kCamera || kind == kSpotlight) {
    navigationMode = kModeDolly;
  } else if (kind != kEmpty) {
    navigationMode = kModeZoom;
  }
  SetCapture();
  UpdateCursor(flags, point);
}

void ControlView3D::OnMouseRButtonUp(std::int32_t, const PointInt& point) {
  if (!InputAllowed() || pressedButton != kButtonRight) return;
  pressedButton = kButtonNone;
  ReleaseCapture();
  // A finished navigation must not open the menu.
  if (navigationMode != kModeNone) {
    navigationMode = kModeNone;
    RedrawWindow();
    return;
  }
  const RectInt screen = GetScreenRect();
  // The menu wants screen coordinates: pixel (10, 20) in a control at (500, 300) becomes (510,
  // 320).
  NotifyContextMenu(PointInt{screen.left + point.x, screen.top + point.y});
}

void ControlView3D::OnMouseMButtonDown(std::int32_t flags, const PointInt& point) {
  if (!InputAllowed() || pressedButton != kButtonNone) return;
  pressedButton = kButtonMiddle;
  SetMouseDownPosition(point);
  TakeFocus();
  if (IsAltDown()) {
    // Rotation is for the free orthographic, orbit, camera and spotlight views. Shift turns it
    // into looking around, and only for the last two kinds.
    const std::int32_t kind = GetViewKind();
    if (kind == kOrthoBall || kind == kOrbit) {
      navigationMode = kModeRotate;
    } else if (kind == kCamera || kind == kSpotlight) {
      navigationMode = IsShiftDown() ? kModeLook : kModeRotate;
    } else {
      return;
    }
    SetCapture();
    UpdateCursor(flags, point);
    return;
  }
  StartToolAction(kButtonMiddle, flags, point);
}

void ControlView3D::OnMouseMButtonUp(std::int32_t flags, const PointInt& point) { EndPress(kButtonMiddle, flags, point); }

void ControlView3D::OnMouseMove(std::int32_t flags, const PointInt& point) {
  if (!InputAllowed()) return;
  // The old position must be read before it is replaced below. From (100, 50) to (103, 48) the
  // delta is (3, -2), while the total is counted from the press.
  const PointInt last = GetMousePosition();
  const PointInt down = GetMouseDownPosition();
  const PointInt delta{point.x - last.x, point.y - last.y};
  const PointInt total{point.x - down.x, point.y - down.y};
  SetMousePosition(point);
  switch (navigationMode) {
    // The tool hears moves without a pressed button as well.
    case kModeNone:
      if (Tool* tool = GetCurrentTool()) tool->OnMouseMove(this, flags, point, delta, total);
      break;
    case kModePan: NavigatePan(delta, total); break;
    case kModeDolly: NavigateDolly(delta, total); break;
    case kModeRotate: NavigateRotate(delta, total); break;
    case kModeLook: NavigateLook(delta, total); break;
    case kModeRoll: NavigateRoll(delta, total); break;
    case kModeZoom: NavigateZoom(delta, total); break;
    default: break;
  }
}

void ControlView3D::UpdateCursor(std::int32_t, const PointInt& point) {
  std::int32_t cursor = 0;
  switch (navigationMode) {
    case kModeNone: {
      Tool* tool = GetCurrentTool();
      // A tool may answer -1 here; SetCursorId settles that case.
      cursor = tool ? tool->GetCursor(this, point) : 0;
      break;
    }
    case kModePan: cursor = kCursorMove; break;
    case kModeDolly:
    case kModeZoom: cursor = kCursorScale; break;
    // Rotate, look and roll share one cursor.
    default: cursor = kCursorRotate; break;
  }
  SetCursorId(cursor);
}

// -1 asks the view to choose: the tool's cursor, or the default pointer 0 during navigation or
// without a tool. Other ids go straight to the base.
void ControlView3D::SetCursorId(std::int32_t cursorId) {
  if (cursorId != -1) {
    ControlView::SetCursorId(cursorId);
    return;
  }
  Tool* tool = navigationMode == kModeNone ? GetCurrentTool() : nullptr;
  // A tool that leaves the choice to the view answers -1 itself: the default pointer then.
  const std::int32_t answer = tool ? tool->GetCursor(this, GetMousePosition()) : 0;
  // The call goes one level deep at most, because the value passed is no longer -1.
  SetCursorId(answer == -1 ? 0 : answer);
}

// Treats a wheel step as a vertical drag: zoom for orthographic and orbit views, dolly for cameras
// and spotlights. The event counts as handled even when input is refused.
bool ControlView3D::OnMouseWheel(std::int32_t, const PointInt&, std::int32_t delta) {
  if (!InputAllowed()) return true;
  // Halved and turned round: 120 becomes -60 and -120 becomes 60. The integer division loses a
  // delta of 1.
  const PointInt step{0, delta / -2};
  const PointInt none{0, 0};
  switch (GetViewKind()) {
    case kFront:
    case kTop:
    case kSide:
    case kOrthoBall:
    case kOrbit: NavigateZoom(step, none); break;
    case kCamera:
    case kSpotlight: NavigateDolly(step, none); break;
    default: break;
  }
  return true;
}

void ControlView3D::OnKillFocus(Control* newFocus) {
  // The tool is told first, before the base handles the loss of focus.
  if (Tool* tool = GetCurrentTool()) tool->OnFocusLost(this);
  ControlView::OnKillFocus(newFocus);
}

// Keys reach the tool unless a navigation is running. The cursor is chosen again afterwards, since
// a key may change the tool's answer. False is returned even when a tool has received the key.
bool ControlView3D::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  if (navigationMode == kModeNone) {
    if (Tool* tool = GetCurrentTool()) tool->OnKeyDown(this, keyCode, character, extended);
  }
  UpdateCursor(0, GetMousePosition());
  return false;
}

bool ControlView3D::OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t) {
  if (navigationMode == kModeNone) {
    if (Tool* tool = GetCurrentTool()) tool->OnKeyUp(this, keyCode, extended ? 1 : 0);
  }
  UpdateCursor(0, GetMousePosition());
  return false;
}

// Makes the Direct3D views once their window exists. A view that is already there is kept, so a
// repeated call makes no second one; without Direct3D nothing is made and Paint uses GDI.
void ControlView3D::OnWindowCreated(Window* created) {
  const ViewServices& services = GetViewServices();
  if (!services.IsDirect3DReady()) return;
  Window* owner = created ? created : GetWindow();
  if (D3DEngine* engine = services.GetWindowEngine(); engine && !windowView) {
    windowView = engine->CreateView(owner, this);
    if (windowView) {
      // The swap chain presents into a child window of its own over the control, which the
      // window's GDI copy leaves alone.
      auto* target = dynamic_cast<D3D11View*>(windowView);
      WindowViewport* viewport = owner && target ? owner->CreateViewport(GetRect(), this) : nullptr;
      // The target window is set before Init, which is given the size of the picture.
      if (CWnd* native = viewport ? viewport->GetNativeWindow() : nullptr) target->SetViewportWindow(native->m_hWnd);
      // A control that has no size yet starts with 1 by 1; SetRect resizes the view later.
      windowView->Init(GetWidth() > 0 ? GetWidth() : 1, GetHeight() > 0 ? GetHeight() : 1);
    }
  }
  // The headset view is made only while the headset is running at this moment; without it Paint
  // draws the window frame alone.
  if (D3DEngine* engine = services.GetHeadsetEngine(); engine && services.IsHeadsetRunning() && !headsetView) {
    headsetView = engine->CreateOculusView(owner);
  }
}

void ControlView3D::SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) {
  // The base comes first, since GetRect, GetWidth and GetHeight below must answer the new values.
  ControlView::SetRect(newX, newY, newWidth, newHeight);
  if (!windowView) return;
  Window* window = GetWindow();
  if (WindowViewport* viewport = window ? window->GetViewport() : nullptr) {
    // The window's viewport is moved only when this control is its exclusive one; otherwise it
    // belongs to another control's picture.
    if (viewport->GetExclusiveControl() == this) viewport->SetRect(GetRect());
  }
  windowView->Resize(GetWidth(), GetHeight());
}

}  // namespace QEL
