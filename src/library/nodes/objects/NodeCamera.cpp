/*
 * Implements a camera node whose lens values live in its own attribute group and whose placement
 * comes from its world matrix. FrameOf turns both into the points of a viewing pyramid, and
 * GetBounds, Draw and Pick all use that result, so the outline, the bounds and the clickable lines
 * agree. A change to the shape therefore belongs in FrameOf. Init adds the attribute group that
 * the value getters read, so it has to run before them. Draw and Pick leave out the symbol in a
 * view that looks through this very camera, yet still call the base class.
 */
#include "library/nodes/objects/NodeCamera.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

constexpr std::int32_t kOwnColorKey = 0x2340;
constexpr std::int32_t kPanelGroupId = 0x3A00;
constexpr std::int32_t kPanelSectionId = 0x3A10;

// Static because its address goes to the dialog; the panels of all cameras share it.
std::uint8_t collapsedSection = 0;

// The eye, the frame's centre, its four corners and the up tick from the middle of the top
// edge.
struct CameraFrame {
  Vector p, t, k1, k2, k3, k4, m, a;
};

// Recomputed on each call, so it follows the current attributes and world matrix. Corners k1 to k4
// run round the rim from the top edge, on the -r side, to the bottom; Draw and Pick rely on
// neighbours in that order forming edges.
CameraFrame FrameOf(NodeCamera& camera) {
  using namespace NodeSymbols;
  CameraFrame f;
  f.p = NodeSymbols::WorldPositionOf(camera);
  const Vector d = camera.GetViewDirection();
  const Vector v = camera.GetViewUp();
  f.t = Along(f.p, d, camera.GetDepth());
  Vector r, u;
  FrameAxes(d, v, r, u);
  // Half the frame's edge, with the field of view converted from degrees. The distance is measured
  // between the placed points, so it fits where the centre really landed. At 90 degrees and a
  // distance of 7, s is tan(45 degrees) x 7 = 7.
  const double s = std::tan(camera.GetFieldOfViewValue() * 0.5 * std::numbers::pi / 180.0) * Distance(f.t, f.p);
  f.m = Along(f.t, u, s);
  f.k1 = Along(f.m, r, -s);
  f.k2 = Along(f.m, r, s);
  const Vector bottom = Along(f.t, u, -s);
  f.k3 = Along(bottom, r, s);
  f.k4 = Along(bottom, r, -s);
  // The tick starts at m, which is s from the centre, and ends at 1.5 x s, so it rises half of s
  // above the top edge.
  f.a = Along(f.t, u, 1.5 * s);
  return f;
}

}  // namespace

BaseClass* NodeCamera::NewObject() { return new (std::nothrow) NodeCamera; }

bool NodeCamera::BuildAttributeTemplate() {
  auto* camera = new (std::nothrow) AttributeTemplate(u"Camera", kClassId);
  if (!camera) return false;
  // In degrees, 30 by default and limited to 0 to 180; FrameOf halves it before taking the
  // tangent.
  camera->AddAnimatedFloat(u"Field of View", kFieldOfViewId, 30.0, 0.0, 180.0, 0.1, 0.1);
  camera->AddAnimatedFloat(u"Near Plane", kNearPlaneId, 0.01, 0.0, 10000.0, 0.01, 0.01);
  camera->AddAnimatedFloat(u"Far Plane", kFarPlaneId, 1000.0, 0.0, 10000.0, 1.0, 10.0);
  camera->AddAnimatedFloat(u"Depth", kDepthId, 7.0, 0.0, 10000.0, 0.1, 0.1);
  RegisterTemplate(camera);
  return true;
}

AttributeTemplate* NodeCamera::GetTemplate() { return FindTemplate(kClassId); }

NodeCamera* NodeCamera::Create(Document* document) {
  return static_cast<NodeCamera*>(CreateOfClass(document, kClassId));
}

String NodeCamera::GetClassName() const { return u"NodeCamera"; }
std::int32_t NodeCamera::GetClassId() const { return kClassId; }
std::int32_t NodeCamera::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeCamera::GetClassLevel() const { return ClassLevel::Second; }
Dialog* NodeCamera::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, true);
  AddCameraPanel(*dialog, parent);
  return dialog;
}

void NodeCamera::AddCameraPanel(Dialog& dialog, Control* parent) {
  // Set before the rows are added, because those name their attributes by id only and need this
  // container and template to refer to.
  dialog.SetData(GetCameraAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kPanelGroupId, Dialog::kGroupOuter);
  Control* section = dialog.AddSection(group, kPanelSectionId, &collapsedSection);
  for (std::int32_t id : {kFieldOfViewId, kNearPlaneId, kFarPlaneId, kDepthId}) {
    dialog.AddEdit(section, id, Dialog::kEditNumeric, 0, true, false);
  }
}

bool NodeCamera::Init() {
  if (!Node::Init()) return false;
  // Must follow the base Init. The level and class id given here mark the group that holds the
  // camera's own values.
  return AddClassGroup(ClassLevel::Second, kClassId, u"Camera");
}

std::int32_t NodeCamera::GetIconId() const { return 88; }

DataContainer* NodeCamera::GetCameraAttributes() const { return NodeSymbols::OwnGroup(*this); }

double NodeCamera::GetFieldOfViewValue() const { return NodeSymbols::OwnFloat(*this, kFieldOfViewId); }
double NodeCamera::GetNearPlaneValue() const { return NodeSymbols::OwnFloat(*this, kNearPlaneId); }
double NodeCamera::GetFarPlaneValue() const { return NodeSymbols::OwnFloat(*this, kFarPlaneId); }
double NodeCamera::GetDepth() const { return NodeSymbols::OwnFloat(*this, kDepthId); }

Vector NodeCamera::GetViewDirection() {
  Vector out;
  // With w = 0 the matrix's translation drops out and only the direction is transformed. The
  // result is not normalised, so scale in the world matrix remains in its length.
  Matrix::TransformVector(out, GetWorldMatrix(), Vector{0.0, 0.0, 1.0, 0.0});
  return out;
}

Vector NodeCamera::GetViewUp() {
  Vector out;
  Matrix::TransformVector(out, GetWorldMatrix(), Vector{0.0, 1.0, 0.0, 0.0});
  return out;
}

Matrix NodeCamera::GetViewMatrix(const CustomDataView*) { return NodeSymbols::ViewMatrixOf(*this); }

Matrix NodeCamera::GetProjectionMatrix() {
  const double fov = GetFieldOfViewValue();
  // The same angle serves both directions, which gives a square picture and matches the square
  // frame built by FrameOf.
  return NodeSymbols::SafePerspective(GetNearPlaneValue(), GetFarPlaneValue(), fov, fov);
}

double NodeCamera::GetFieldOfView() { return GetFieldOfViewValue(); }
double NodeCamera::GetViewDepth() { return GetDepth(); }
double NodeCamera::GetNearPlane() { return GetNearPlaneValue(); }
double NodeCamera::GetFarPlane() { return GetFarPlaneValue(); }

BoundingBox NodeCamera::GetBounds(const Matrix& matrix) {
  BoundingBox box = Node::GetBounds(matrix);
  const CameraFrame f = FrameOf(*this);
  // Takes in the eye and the up tick as well as the corners, so everything the line drawing spans
  // lies inside the box.
  for (const Vector& point : {f.p, f.t, f.k1, f.k2, f.k3, f.k4, f.a, f.m}) {
    NodeSymbols::AddMovedPoint(box, matrix, point);
  }
  return box;
}

bool NodeCamera::IsOwnView(const ControlView3D* view) const {
  // Both tests are needed: the camera id counts only while the view is of the camera kind.
  return view->GetViewKind() == ControlView3D::kCamera && view->GetCameraNodeId() == GetObjectId();
}

bool NodeCamera::Draw(ControlView3D* view) {
  using namespace NodeSymbols;
  // The null test must stay first, since the later conditions use the view. In the camera's own
  // view the eye and its rays would start at the viewpoint itself.
  if (!view || !view->ShowCameras() || view->IsHeadsetPass() || IsOwnView(view)) return Node::Draw(view);
  const CameraFrame f = FrameOf(*this);
  const Color color = view->GetSchemeColor(SelectionKey(*view, *this, kOwnColorKey));
  if (DrawsHelperSymbols(*view)) {
    Matrix model;
    // Uses the rotation matrix instead of the full world matrix; the symbol's size comes from
    // kGizmoScale and its position is passed separately.
    MultiplyMatrix(model, GetWorldRotationMatrix(), UniformScale(kGizmoScale));
    AddGizmoSymbol(*view, GetWorldPosition(), 3, f.p, model, color, false);
  }
  // Without a batch only the outline is missing; the gizmo and the base drawing still go ahead.
  if (ViewLineBatch* lines = NewLines(color)) {
    // Four rays from the eye to the corners, the up tick, then the four edges of the rim.
    const Vector segments[9][2] = {{f.p, f.k1},  {f.p, f.k2},  {f.p, f.k3},  {f.p, f.k4}, {f.m, f.a},
                                   {f.k1, f.k2}, {f.k2, f.k3}, {f.k3, f.k4}, {f.k4, f.k1}};
    for (const auto& segment : segments) AddSegment(*lines, segment[0], segment[1]);
    view->AddLineBatch(lines);
  }
  return Node::Draw(view);
}

bool NodeCamera::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  // The pointers are tested before use, and the display switch and own-view test keep a symbol
  // that is not shown there from being picked.
  if (view && result && request && view->ShowCameras() && NodeSymbols::IsDisplayOn(*this, NodeSymbols::kCameraDisplayId) &&
      !IsOwnView(view)) {
    const CameraFrame f = FrameOf(*this);
    if (view->HitTestPoint(*request, f.p, 1.0)) result->AddHit(this, request->depth, request->distance);
    const Vector rays[5][2] = {{f.p, f.k1}, {f.p, f.k2}, {f.p, f.k3}, {f.p, f.k4}, {f.m, f.a}};
    for (const auto& ray : rays) {
      if (view->HitTestSegment(*request, ray[0], ray[1], 1.0)) {
        result->AddHit(this, request->depth, request->distance);
        // Stops at the first hit, so rays that meet near the eye add the camera once. The eye, the
        // rays and the rim are tested separately, so one pick can add up to three hits here.
        break;
      }
    }
    const Vector rim[4][2] = {{f.k1, f.k2}, {f.k2, f.k3}, {f.k3, f.k4}, {f.k4, f.k1}};
    for (const auto& edge : rim) {
      if (view->HitTestSegment(*request, edge[0], edge[1], 1.0)) {
        result->AddHit(this, request->depth, request->distance);
        break;
      }
    }
  }
  // Runs whether or not the symbol was hit, and its result alone is returned; hits found above are
  // reported through result.
  return Node::Pick(view, result, request);
}

}  // namespace QEL
