/*
 * Turns the headset values stored in the node's attribute group into eye poses, matrices and a
 * wire frustum. Nothing derived is kept: values are read from the attributes when asked for, so a
 * newly written pose takes effect on the next call. Eye position and rotation are the base; the
 * centre eye's world matrix gives the view direction and up vector, and the per-eye view matrix
 * serves views looking through the node. FrameOf combines them with the four tangents, and
 * GetBounds, Draw and Pick all start from its result, so the framed, drawn and clickable shapes
 * agree.
 */
#include "library/nodes/objects/NodeCameraOculus.h"

#include <initializer_list>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/PickHitList.h"
#include "library/core/Quaternion.h"
#include "library/core/VectorPair.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataView.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {

namespace {

constexpr std::int32_t kOwnColorKey = 0x2340;
constexpr std::int32_t kHeadsetGroupId = 0x3A00;
constexpr std::int32_t kDescriptionSectionId = 0x3A10;
constexpr std::int32_t kFrameSectionId = 0x3A20;
constexpr std::int32_t kLeftEyeSectionId = 0x3A30;
constexpr std::int32_t kRightEyeSectionId = 0x3A40;
constexpr std::int32_t kFrameSeparatorId = 0x3B00;
// Only what GetFieldOfView reports; the frustum follows the four tangents, and rendering follows
// the eye projections.
constexpr double kFixedFieldOfView = 55.0;

// One byte per panel section, in the order description, frame, left eye, right eye. The panels of
// all headset cameras share these bytes, and their static lifetime lets a dialog keep the
// addresses it is given.
std::uint8_t collapsedSections[4] = {};

bool IsConnected() { return GetOculus().IsConnected(); }

// The corners run round the outline, so joining each to the next and the last to the first gives
// the four edges.
struct Rectangle {
  Vector tl, tr, br, bl;
};

// World-space points: c is the eye point where the frustum starts, and m and a are the ends of the
// upright mark that shows which way is up.
struct HeadsetFrame {
  Vector c;
  Rectangle nearFrame, farFrame;
  Vector m, a;
};

}  // namespace

BaseClass* NodeCameraOculus::NewObject() { return new (std::nothrow) NodeCameraOculus; }

bool NodeCameraOculus::BuildAttributeTemplate() {
  auto* headset = new (std::nothrow) AttributeTemplate(u"Camera Oculus", kClassId);
  if (!headset) return false;
  headset->AddString(kProductNameId, String());
  headset->AddString(kManufacturerId, String());
  headset->AddString(kFirmwareId, String());
  // Until other values are written, the frustum opens about 52 degrees up and down (tangent 1.3)
  // and 45 degrees to each side (tangent 1.0).
  headset->AddFloat(kTangentUpId, 1.3, 0.0, 0.0, 0.0, 0.0);
  headset->AddFloat(kTangentDownId, 1.3, 0.0, 0.0, 0.0, 0.0);
  headset->AddFloat(kTangentLeftId, 1.0, 0.0, 0.0, 0.0, 0.0);
  headset->AddFloat(kTangentRightId, 1.0, 0.0, 0.0, 0.0, 0.0);
  headset->AddInt(kTrackingOriginId, 0, 0, 1);
  headset->AddFloat(kNearPlaneId, 0.01, 0.01, 10000.0, 0.01, 0.1);
  headset->AddFloat(kFarPlaneId, 1000.0, 0.01, 10000.0, 1.0, 10.0);
  headset->AddFloat(kNearFrameId, 0.75, 0.0, 10.0, 0.01, 0.1);
  headset->AddFloat(kFarFrameId, 3.5, 0.0, 10.0, 0.01, 0.1);
  // Offset 0 makes the left eye's entries and kRightEyeOffset the right eye's, so the projections
  // lie at 0x3230 and 0x3330. The centre eye has no entries; its values are derived from these
  // two.
  for (std::int32_t offset : {0, kRightEyeOffset}) {
    headset->AddVector(kEyePositionId + offset, Vector{}, 0.0, 0.0, 0.0, 0.0);
    headset->AddVector(kEyeOrientationId + offset, Vector{}, 0.0, 0.0, 0.0, 0.0);
    headset->AddVector(kEyeAnglesId + offset, Vector{}, 0.0, 0.0, 0.0, 0.0);
    headset->AddMatrix(kEyeProjectionId + offset, Matrix::Identity());
  }
  RegisterTemplate(headset);
  return true;
}

AttributeTemplate* NodeCameraOculus::GetTemplate() { return FindTemplate(kClassId); }

NodeCameraOculus* NodeCameraOculus::Create(Document* document) {
  // The cast is valid only while the factory registered for kClassId is the one that makes this
  // class.
  return static_cast<NodeCameraOculus*>(CreateOfClass(document, kClassId));
}

String NodeCameraOculus::GetClassName() const { return u"NodeCameraOculus"; }
std::int32_t NodeCameraOculus::GetClassId() const { return kClassId; }
std::int32_t NodeCameraOculus::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t NodeCameraOculus::GetClassLevel() const { return ClassLevel::Second; }
bool NodeCameraOculus::Init() {
  if (!Node::Init()) return false;
  return AddClassGroup(ClassLevel::Second, kClassId, u"Camera Oculus");
}

std::int32_t NodeCameraOculus::GetIconId() const { return 90; }

DataContainer* NodeCameraOculus::GetHeadsetAttributes() const { return NodeSymbols::OwnGroup(*this); }

double NodeCameraOculus::ReadFloat(std::int32_t id) const { return NodeSymbols::OwnFloat(*this, id); }

Vector NodeCameraOculus::ReadVector(std::int32_t id) const {
  const DataContainer* group = GetHeadsetAttributes();
  return group ? group->GetVector(id) : Vector{};
}

double NodeCameraOculus::GetNearFrameDistance() const { return ReadFloat(kNearFrameId); }
double NodeCameraOculus::GetFarFrameDistance() const { return ReadFloat(kFarFrameId); }

Vector NodeCameraOculus::GetEyePosition(std::int32_t eye) {
  switch (eye) {
    case kLeftEye: return ReadVector(kEyePositionId);
    case kRightEye: return ReadVector(kEyePositionId + kRightEyeOffset);
    // Halfway between the eyes: with x at -0.03 on the left and 0.03 on the right the centre gets
    // x = 0. The w component is copied from the left eye, not averaged.
    case kCentreEye: {
      const Vector left = ReadVector(kEyePositionId);
      const Vector right = ReadVector(kEyePositionId + kRightEyeOffset);
      return Vector{(left.x + right.x) / 2.0, (left.y + right.y) / 2.0, (left.z + right.z) / 2.0, left.w};
    }
    default: return Vector{};
  }
}

Matrix NodeCameraOculus::GetEyeRotation(std::int32_t eye, bool inverse) {
  Vector stored;
  if (eye == kCentreEye || eye == kLeftEye) stored = ReadVector(kEyeOrientationId);
  if (eye == kRightEye) stored = ReadVector(kEyeOrientationId + kRightEyeOffset);
  // Mirroring the z axis turns a rotation (w, x, y, z) into (w, -x, -y, z), and the quaternion
  // built here is the conjugate of that. GetEyeViewMatrix therefore takes it as it is, while
  // GetEyeWorldMatrix asks for the inverse.
  Quaternion q{stored.w, stored.x, stored.y, -stored.z};
  // The conjugate equals the inverse only for a quaternion of length 1; nothing here normalises
  // the stored one.
  if (inverse) q = Quaternion{q.w, -q.x, -q.y, -q.z};
  Matrix rotation;
  q.ToMatrix(rotation);
  return rotation;
}

Matrix NodeCameraOculus::GetEyeProjection(std::int32_t eye) {
  // Tested before the attributes are read, so a projection still stored from an earlier connection
  // is not used once the headset is gone. The eye number plays no part in this case.
  if (!IsConnected()) {
    Matrix fallback;
    fallback.SetPerspective(0.1, 1000.0, 60.0, 60.0);
    return fallback;
  }
  const DataContainer* group = GetHeadsetAttributes();
  if (!group) return Matrix::Identity();
  if (eye == kCentreEye || eye == kLeftEye) return group->GetMatrix(kEyeProjectionId);
  if (eye == kRightEye) return group->GetMatrix(kEyeProjectionId + kRightEyeOffset);
  return Matrix::Identity();
}

Matrix NodeCameraOculus::GetEyeWorldMatrix(std::int32_t eye) {
  Matrix rotated;
  MultiplyMatrix(rotated, GetWorldMatrix(), GetEyeRotation(eye, true));
  Matrix out;
  MultiplyMatrix(out, rotated, NodeSymbols::Translation(GetEyePosition(eye)));
  return out;
}

Matrix NodeCameraOculus::GetEyeViewMatrix(std::int32_t eye) {
  const Vector position = GetEyePosition(eye);
  Matrix eyeView;
  // Applied to a world point from right to left: the inverse world matrix takes it into node
  // space, the translation moves the eye to the origin, and the rotation turns it into the eye's
  // axes. An eye at (0.03, 1.6, 0) gives a translation by (-0.03, -1.6, 0).
  MultiplyMatrix(eyeView, GetEyeRotation(eye, false), NodeSymbols::Translation(Vector{-position.x, -position.y, -position.z, 0.0}));
  Matrix out;
  MultiplyMatrix(out, eyeView, NodeSymbols::ViewMatrixOf(*this));
  return out;
}

Vector NodeCameraOculus::GetViewDirection() {
  Vector out;
  // With w = 0 the translation drops out, so the eye's position has no influence on the direction.
  Matrix::TransformVector(out, GetEyeWorldMatrix(kCentreEye), Vector{0.0, 0.0, 1.0, 0.0});
  return out;
}

Vector NodeCameraOculus::GetViewUp() {
  Vector out;
  Matrix::TransformVector(out, GetEyeWorldMatrix(kCentreEye), Vector{0.0, 1.0, 0.0, 0.0});
  return out;
}

// The view and the headset renderer use the same matrix, so that what a view shows through
// the node matches the headset also under a rotated or scaled parent.
Matrix NodeCameraOculus::GetViewMatrix(const CustomDataView* view) {
  // A null view counts as one that does not ask for the left eye and gets the right one.
  const std::int32_t eye = view && view->GetHeadsetMirror() == 1 ? kLeftEye : kRightEye;
  return GetEyeViewMatrix(eye);
}

Matrix NodeCameraOculus::GetProjectionMatrix() { return GetEyeProjection(kCentreEye); }
double NodeCameraOculus::GetFieldOfView() { return kFixedFieldOfView; }
double NodeCameraOculus::GetViewDepth() { return GetFarFrameDistance(); }
double NodeCameraOculus::GetNearPlane() { return ReadFloat(kNearPlaneId); }
double NodeCameraOculus::GetFarPlane() { return ReadFloat(kFarPlaneId); }

namespace {

// Builds the frustum from the tangents: at a given distance along the view axis an edge lies
// distance times tangent away from the axis. With the template defaults the near frame at 0.75 has
// its top 0.975 above the axis and its left edge 0.75 beside it; the far frame at 3.5 has 4.55 and
// 3.5.
HeadsetFrame FrameOf(NodeCameraOculus& node, double tu, double td, double tl, double tr) {
  using namespace NodeSymbols;
  HeadsetFrame f;
  const Vector p = WorldPositionOf(node);
  const Vector e = node.GetEyePosition(NodeCameraOculus::kCentreEye);
  f.c = Vector{p.x + e.x, p.y + e.y, p.z + e.z, p.w};
  const Vector d = node.GetViewDirection();
  Vector r, u;
  FrameAxes(d, node.GetViewUp(), r, u);
  // Reads the centre, direction and both axes by reference, so it may be called only after
  // FrameAxes has filled r and u.
  auto frame = [&](double distance) {
    const Vector t = Along(f.c, d, distance);
    // The tangents are positive sizes, so the minus signs below put the lower and left edges on
    // the other side of the axis. The four may differ, and then the frame is not centred on the
    // axis.
    const Vector top = Along(t, u, distance * tu);
    const Vector bottom = Along(t, u, -distance * td);
    return Rectangle{Along(top, r, -distance * tl), Along(top, r, distance * tr), Along(bottom, r, distance * tr),
                     Along(bottom, r, -distance * tl)};
  };
  const double nearDistance = node.GetNearFrameDistance();
  const double farDistance = node.GetFarFrameDistance();
  f.nearFrame = frame(nearDistance);
  f.farFrame = frame(farDistance);
  const Vector farCentre = Along(f.c, d, farDistance);
  // The mark begins level with the far frame's top and ends half as high again: 4.55 and 6.825
  // above the axis with the defaults.
  f.m = Along(farCentre, u, farDistance * tu);
  f.a = Along(farCentre, u, 1.5 * farDistance * tu);
  return f;
}

}  // namespace

BoundingBox NodeCameraOculus::GetBounds(const Matrix& matrix) {
  BoundingBox box = Node::GetBounds(matrix);
  const HeadsetFrame f =
      FrameOf(*this, ReadFloat(kTangentUpId), ReadFloat(kTangentDownId), ReadFloat(kTangentLeftId), ReadFloat(kTangentRightId));
  const Vector farCentre = NodeSymbols::Along(f.c, GetViewDirection(), GetFarFrameDistance());
  // The near corners are left out because they lie on the lines from c to the far corners. The
  // points listed enclose them as long as the near frame distance does not exceed the far one.
  for (const Vector& point : {f.c, farCentre, f.farFrame.tl, f.farFrame.tr, f.farFrame.br, f.farFrame.bl, f.a, f.m}) {
    NodeSymbols::AddMovedPoint(box, matrix, point);
  }
  return box;
}

// Reads the view without a null test, so callers must check the pointer first, as the order of the
// conditions in Draw and Pick does.
bool NodeCameraOculus::IsOwnView(const ControlView3D* view) const {
  return view->GetViewKind() == ControlView3D::kCamera && view->GetCameraNodeId() == GetObjectId();
}

bool NodeCameraOculus::Draw(ControlView3D* view) {
  using namespace NodeSymbols;
  // The base drawing still runs when the frustum is skipped. A view looking through this node
  // would otherwise have the frustum's lines around its own eye.
  if (!view || !view->ShowCameras() || IsOwnView(view)) return Node::Draw(view);
  const HeadsetFrame f =
      FrameOf(*this, ReadFloat(kTangentUpId), ReadFloat(kTangentDownId), ReadFloat(kTangentLeftId), ReadFloat(kTangentRightId));
  const Color color = view->GetSchemeColor(SelectionKey(*view, *this, kOwnColorKey));
  // Only the symbol at the eye depends on this setting; the frustum lines below are drawn either
  // way.
  if (DrawsHelperSymbols(*view)) {
    Matrix rotated, model;
    MultiplyMatrix(rotated, GetWorldRotationMatrix(), GetEyeRotation(kCentreEye, true));
    MultiplyMatrix(model, rotated, UniformScale(kGizmoScale));
    AddGizmoSymbol(*view, GetWorldPosition(), 3, f.c, model, color, false);
  }
  // Without memory for the batch the frustum is left out and the base drawing goes on.
  if (ViewLineBatch* lines = NewLines(color)) {
    const Rectangle& n = f.nearFrame;
    const Rectangle& r = f.farFrame;
    // Four edges joining the frames, the upright mark, then the near and the far outline. Pick
    // tests the same thirteen segments in three groups, so a change here has to be made there too.
    const Vector segments[13][2] = {{n.tl, r.tl}, {n.tr, r.tr}, {n.br, r.br}, {n.bl, r.bl}, {f.m, f.a},
                                    {n.tl, n.tr}, {n.tr, n.br}, {n.br, n.bl}, {n.bl, n.tl},
                                    {r.tl, r.tr}, {r.tr, r.br}, {r.br, r.bl}, {r.bl, r.tl}};
    for (const auto& segment : segments) AddSegment(*lines, segment[0], segment[1]);
    view->AddLineBatch(lines);
  }
  return Node::Draw(view);
}

bool NodeCameraOculus::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  using namespace NodeSymbols;
  if (view && result && request && view->ShowCameras() && IsDisplayOn(*this, kCameraDisplayId) && !IsOwnView(view)) {
    const HeadsetFrame f = FrameOf(*this, ReadFloat(kTangentUpId), ReadFloat(kTangentDownId),
                                   ReadFloat(kTangentLeftId), ReadFloat(kTangentRightId));
    if (view->HitTestPoint(*request, f.c, 1.0)) result->AddHit(this, request->depth, request->distance);
    const Rectangle& n = f.nearFrame;
    const Rectangle& r = f.farFrame;
    // Stops at the first segment hit, so a click on a corner where two edges of a group meet adds
    // one hit and not two. Depth and distance are taken from the request before another test uses
    // it. With the eye point, one pick can add up to four hits for the node here.
    auto firstHit = [&](std::initializer_list<VectorPair> segments) {
      for (const VectorPair& segment : segments) {
        if (view->HitTestSegment(*request, segment.first, segment.second, 1.0)) {
          result->AddHit(this, request->depth, request->distance);
          return;
        }
      }
    };
    firstHit({{n.tl, r.tl}, {n.tr, r.tr}, {n.br, r.br}, {n.bl, r.bl}, {f.m, f.a}});
    firstHit({{n.tl, n.tr}, {n.tr, n.br}, {n.br, n.bl}, {n.bl, n.tl}});
    firstHit({{r.tl, r.tr}, {r.tr, r.br}, {r.br, r.bl}, {r.bl, r.tl}});
  }
  return Node::Pick(view, result, request);
}

void NodeCameraOculus::RefreshHeadsetStrings() {
  DataContainer* group = GetHeadsetAttributes();
  if (!group) return;
  const Oculus& service = GetOculus();
  // The strings are overwritten without asking whether a headset is connected, so they become
  // whatever the service reports at this moment.
  group->SetString(kProductNameId, service.GetProductName());
  group->SetString(kManufacturerId, service.GetManufacturer());
  group->SetString(kFirmwareId, service.GetFirmwareVersion());
}

Dialog* NodeCameraOculus::BuildDialog(Window* window, Control* parent) {
  // Has to come before the panel is built, so that the description rows find the current strings
  // in the attributes.
  RefreshHeadsetStrings();
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddNodeRows(*dialog, parent, true);
  AddHeadsetPanel(*dialog, parent);
  return dialog;
}

void NodeCameraOculus::AddHeadsetPanel(Dialog& dialog, Control* parent) {
  // Must precede the rows, which name their values by id alone. Ids repeat between classes: 0x3000
  // is the product name here but the field of view in NodeCamera.
  dialog.SetData(GetHeadsetAttributes(), GetTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kHeadsetGroupId, Dialog::kGroupOuter);
  Control* description = dialog.AddSection(group, kDescriptionSectionId, &collapsedSections[0]);
  for (std::int32_t id : {kProductNameId, kManufacturerId, kFirmwareId}) {
    dialog.AddEdit(description, id, Dialog::kEditPlain, 0, true, true);
  }
  Control* frame = dialog.AddSection(group, kFrameSectionId, &collapsedSections[1]);
  dialog.AddCombo(frame, kTrackingOriginId);
  dialog.AddSeparator(frame, kFrameSeparatorId);
  for (std::int32_t id : {kNearPlaneId, kFarPlaneId, kNearFrameId, kFarFrameId}) {
    dialog.AddEdit(frame, id, Dialog::kEditNumeric, 0, true, false);
  }
  const std::int32_t sections[2] = {kLeftEyeSectionId, kRightEyeSectionId};
  // Pass 0 is the left eye and pass 1 the right, whose position is 0x3300, whose angles are 0x3320
  // and whose fold byte is the fourth. The angles are separate from the stored orientation, and
  // GetEyeRotation reads only the latter.
  for (std::int32_t i = 0; i < 2; ++i) {
    Control* eye = dialog.AddSection(group, sections[i], &collapsedSections[2 + i]);
    dialog.AddVector(eye, kEyePositionId + i * kRightEyeOffset, 0, false, 0);
    dialog.AddVector(eye, kEyeAnglesId + i * kRightEyeOffset, 0, false, 0);
  }
}

}  // namespace QEL
