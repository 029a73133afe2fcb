/*
 * Holds one viewport's settings and turns them into a view matrix, a projection and a title. The
 * settings sit in the owned attributes container under numeric ids, apart from six doubles for
 * scales, angles and aspects. Camera, spotlight and orbit views look up their scene object by id
 * on each use and get its position or lens through sceneQueries. UpdateProjection writes its
 * results back into the container, where the getters read them, so it must run again after the
 * type, the size or a followed object changes.
 */
#include "library/data/CustomDataView.h"

#include <new>

#include "library/core/MemoryStream.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

// Shared by all views and not owned: nothing here deletes it, so the object passed to
// SetViewSceneQueries must outlive its use. While it is null, UpdateProjection does nothing.
ViewSceneQueries* sceneQueries = nullptr;

constexpr std::int32_t kOculusCameraClass = 0x1210;

// Gives null without a current document or class library, so each caller tests the result before
// using it.
BaseClass* FindDocumentObject(std::int32_t objectId) {
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library ? library->FindObject(objectId) : nullptr;
}

// The getters return references, so a view without attributes needs an object that outlives the
// call; the static provides it.
const Vector& ZeroVector() {
  static const Vector zero;
  return zero;
}

const Matrix& ZeroMatrix() {
  static const Matrix zero;
  return zero;
}

Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

Matrix Rows(const Vector& r0, const Vector& r1, const Vector& r2) {
  Matrix m = Matrix::Identity();
  const Vector* rows[3] = {&r0, &r1, &r2};
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = rows[i]->x;
    m.m[i][1] = rows[i]->y;
    m.m[i][2] = rows[i]->z;
    m.m[i][3] = 0.0;
  }
  return m;
}

}  // namespace

void SetViewSceneQueries(ViewSceneQueries* queries) { sceneQueries = queries; }

CustomData* CustomDataView::Create() { return new (std::nothrow) CustomDataView; }

CustomDataView::~CustomDataView() { delete attributes; }

String CustomDataView::GetClassName() const { return u"CustomDataView"; }

bool CustomDataView::Write(MemoryStream& stream) const {
  // A view without attributes reports failure, though the six numbers are still written. Read
  // expects them in this same order.
  bool ok = attributes ? attributes->Write(stream) : false;
  for (double value : {scaleX, scaleY, cameraAngle, spotAngle, viewportAspect, renderAspect}) {
    ok = stream.WriteFloat64(value) && ok;
  }
  return ok;
}

// The old container is dropped even when reading the new one fails, so after false the view may be
// partly read; only a failed allocation leaves it untouched.
bool CustomDataView::Read(MemoryStream& stream) {
  auto* read = new (std::nothrow) DataContainer(u"", -1);
  if (!read) return false;
  const bool container = read->Read(stream);
  delete attributes;
  attributes = read;
  if (!container) return false;
  for (double* field : {&scaleX, &scaleY, &cameraAngle, &spotAngle, &viewportAspect, &renderAspect}) {
    if (!stream.ReadFloat64(*field)) return false;
  }
  return true;
}

void CustomDataView::CopyFrom(const CustomData& source) {
  if (&source == this || source.GetClassId() != kClassId) return;
  const auto& other = static_cast<const CustomDataView&>(source);
  auto* copy = new (std::nothrow) DataContainer(u"", -1);
  // A source without attributes yields an empty container here, while a failed allocation leaves
  // this view with none.
  if (copy && other.attributes) copy->CopyFrom(*other.attributes);
  delete attributes;
  attributes = copy;
  scaleX = other.scaleX;
  scaleY = other.scaleY;
  cameraAngle = other.cameraAngle;
  spotAngle = other.spotAngle;
  viewportAspect = other.viewportAspect;
  renderAspect = other.renderAspect;
}

CustomData* CustomDataView::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

// Allocates before deleting, so on failure the former settings survive. The scales, angles and
// aspects are not reset.
bool CustomDataView::InitDefaultAttributes() {
  auto* a = new (std::nothrow) DataContainer(u"", -1);
  if (!a) return false;
  delete attributes;
  attributes = a;
  a->SetInt32(kValue4096Id, -1);
  a->SetString(kNameId, u"");
  a->SetInt32(kViewTypeId, kFront);
  a->SetInt32(kValue4144Id, 0);
  a->SetBool(kLockedId, false);
  a->SetInt32(kCameraId, -1);
  a->SetInt32(kLightId, -1);
  a->SetInt32(kOrbitTargetId, -1);
  a->SetInt32(kShadingModeId, 0);
  for (std::int32_t id : {0x1210, 0x1220, 0x1230, 0x1240}) a->SetBool(id, true);
  a->SetBool(0x1280, false);
  a->SetMatrix(kViewMatrixId, Matrix::Identity());
  a->SetMatrix(kProjectionMatrixId, Matrix::Identity());
  a->SetFloat64(kNearPlaneId, 1.0);
  a->SetFloat64(kFarPlaneId, 1000.0);
  a->SetVector(kCenterId, Vector{0.0, 0.0, 0.0, 1.0});
  a->SetVector(kDirectionId, Vector{0.0, 0.0, 1.0, 0.0});
  a->SetVector(kUpVectorId, Vector{0.0, 1.0, 0.0, 0.0});
  a->SetVector(kExtentId, Vector{8.0, 8.0, 8.0, 0.0});
  for (std::int32_t id = 0x1500; id <= 0x1506; ++id) a->SetBool(id, true);
  for (std::int32_t id = 0x1510; id <= 0x1513; ++id) a->SetBool(id, true);
  a->SetBool(0x1520, false);
  a->SetBool(0x1521, false);
  for (std::int32_t id : {0x1530, 0x1531, 0x1532}) a->SetBool(id, true);
  a->SetBool(0x1533, false);
  a->SetBool(0x1534, true);
  a->SetBool(0x1535, true);
  a->SetBool(0x1600, false);
  a->SetInt32(kHeadsetMirrorId, 0);
  a->SetInt32(kHeadsetPassModeId, 0);
  a->SetInt32(kHeadsetOptionId, 1);
  return true;
}

std::int32_t CustomDataView::Int(std::int32_t id) const { return attributes ? attributes->GetInt32(id) : 0; }

bool CustomDataView::Bool(std::int32_t id) const { return attributes && attributes->GetBool(id); }

String CustomDataView::GetName() const { return attributes ? attributes->GetString(kNameId) : String(); }

// The reference can point into attributes, so don't keep it across Read, CopyFrom or
// InitDefaultAttributes, which delete that container.
const Matrix& CustomDataView::GetViewMatrix() const {
  return attributes ? attributes->GetMatrix(kViewMatrixId) : ZeroMatrix();
}

const Matrix& CustomDataView::GetMatrix4880() const {
  return attributes ? attributes->GetMatrix(kProjectionMatrixId) : ZeroMatrix();
}

const Vector& CustomDataView::GetCenter() const { return attributes ? attributes->GetVector(kCenterId) : ZeroVector(); }

const Vector& CustomDataView::GetDirection() const {
  return attributes ? attributes->GetVector(kDirectionId) : ZeroVector();
}

const Vector& CustomDataView::GetUpVector() const {
  return attributes ? attributes->GetVector(kUpVectorId) : ZeroVector();
}

const Vector& CustomDataView::GetExtent() const { return attributes ? attributes->GetVector(kExtentId) : ZeroVector(); }

// A camera or spotlight view whose object can't be found acts as a front view. The stored type
// stays, so the view recovers once the object is found again.
std::int32_t CustomDataView::GetViewType() const {
  const std::int32_t type = Int(kViewTypeId);
  if (type == kCamera && !FindDocumentObject(GetCameraNodeId())) return kFront;
  if (type == kSpotlight && !FindDocumentObject(GetLightNodeId())) return kFront;
  return type;
}

double CustomDataView::GetViewAngle() const {
  switch (GetViewType()) {
    case kCamera: return cameraAngle;
    case kSpotlight: return spotAngle;
    default: return 1.0;
  }
}

bool CustomDataView::IsOculusCameraView() const {
  if (GetViewType() != kCamera) return false;
  const BaseClass* camera = FindDocumentObject(GetCameraNodeId());
  // The mask drops the low four bits, so 0x1210 to 0x121F all match while 0x1220 does not.
  return camera && (camera->GetClassId() & 0xFFF0) == kOculusCameraClass;
}

String CustomDataView::GetTitle() const {
  const std::int32_t type = GetViewType();
  switch (type) {
    case kEmpty: return u"EMPTY";
    case kFront: return u"X-Y (Front)";
    case kTop: return u"X-Z (Top)";
    case kSide: return u"Z-Y (Side)";
    case kOrthoBall: return u"Ortho-Ball";
    case kCamera:
    case kSpotlight: {
      const BaseClass* object = FindDocumentObject(type == kCamera ? GetCameraNodeId() : GetLightNodeId());
      return String::Concat(type == kCamera ? u"Camera: " : u"Spotlight: ", object ? object->GetName() : String());
    }
    case kOrbit: {
      const BaseClass* target = FindDocumentObject(GetOrbitTargetId());
      return String::Concat(u"Orbit: ", target ? target->GetName() : String(u"World Origin"));
    }
    default: return String();
  }
}

// The centre's x serves as the orbit distance. The target lies that many steps of the direction
// before the object and the eye one step further back: an object at the origin, direction (0, 0,
// 1) and distance 5 give target (0, 0, -5) and eye (0, 0, -6).
void CustomDataView::GetOrbit(Vector& target, Vector& eye) const {
  const Vector& d = GetDirection();
  const double r = GetCenter().x;
  Vector p{0.0, 0.0, 0.0, 1.0};
  BaseClass* object = FindDocumentObject(GetOrbitTargetId());
  if (object && sceneQueries) p = sceneQueries->GetWorldPosition(*object);
  target = Vector{p.x - r * d.x, p.y - r * d.y, p.z - r * d.z, p.w};
  eye = Vector{target.x - d.x, target.y - d.y, target.z - d.z, target.w};
}

Vector CustomDataView::GetEyePosition() const {
  const Vector& c = GetCenter();
  const Vector& d = GetDirection();
  switch (GetViewType()) {
    case kFront: return Vector{c.x, c.y, -1000.0, 0.0};
    case kTop: return Vector{c.x, 1000.0, c.z, 0.0};
    case kSide: return Vector{-1000.0, c.y, c.z, 0.0};
    case kOrthoBall: return Vector{c.x - 1000.0 * d.x, c.y - 1000.0 * d.y, c.z - 1000.0 * d.z, c.w};
    case kCamera:
    case kSpotlight: {
      BaseClass* object = FindDocumentObject(GetViewType() == kCamera ? GetCameraNodeId() : GetLightNodeId());
      return object && sceneQueries ? sceneQueries->GetWorldPosition(*object) : Vector{};
    }
    case kOrbit: {
      Vector target, eye;
      GetOrbit(target, eye);
      return eye;
    }
    default: return Vector{};
  }
}

Vector CustomDataView::GetViewDirection() const {
  switch (GetViewType()) {
    case kFront: return Vector{0.0, 0.0, 1.0, 0.0};
    case kTop: return Vector{0.0, -1.0, 0.0, 0.0};
    case kSide: return Vector{-1.0, 0.0, 0.0, 0.0};
    // For cameras and spotlights UpdateProjection refreshes the stored direction from the object,
    // so it is only as current as the last such call, whereas GetEyePosition asks the scene each
    // time.
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: return GetDirection();
    default: return Vector{};
  }
}

void CustomDataView::UpdateProjection(std::int32_t width, std::int32_t height) {
  std::int32_t outputWidth = 0;
  std::int32_t outputHeight = 0;
  if (!sceneQueries || !sceneQueries->GetRenderOutputSize(outputWidth, outputHeight)) return;
  // Keeps the divisions below from meeting a zero size, and leaves the view unchanged when it
  // returns.
  if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0 || !attributes) return;
  viewportAspect = static_cast<double>(width) / height;
  renderAspect = static_cast<double>(outputWidth) / outputHeight;
  scaleX = scaleY = 1.0;
  // The wider of the two shapes sets the horizontal scale, so the whole render frame fits and
  // scaleX / scaleY equals the viewport's aspect in both branches. With a 16:9 output, a 2:1
  // viewport gets 2 and 1, a square one 1.778 and 1.778.
  if (viewportAspect > renderAspect) {
    scaleX = viewportAspect;
  } else {
    scaleX = renderAspect;
    scaleY = renderAspect / viewportAspect;
  }
  const std::int32_t type = GetViewType();
  switch (type) {
    // This type, kTop, kSide and kOrthoBall set just the view matrix; the stored projection and
    // the near and far planes keep their earlier values.
    case kFront: attributes->SetMatrix(kViewMatrixId, Matrix::Identity()); break;
    case kTop:
      attributes->SetMatrix(kViewMatrixId, Rows(Vector{1, 0, 0, 0}, Vector{0, 0, 1, 0}, Vector{0, 1, 0, 0}));
      break;
    case kSide:
      attributes->SetMatrix(kViewMatrixId, Rows(Vector{0, 0, 1, 0}, Vector{0, 1, 0, 0}, Vector{1, 0, 0, 0}));
      break;
    case kOrthoBall: {
      const Vector d = GetDirection();
      const Vector u = GetUpVector();
      // Removes the part of up that runs along d, so the three rows stand at right angles; d is
      // taken to have unit length. Up (0, 1, 1) with d (0, 0, 1) leaves (0, 1, 0), and the cross
      // product then gives (1, 0, 0).
      const double along = u.x * d.x + u.y * d.y + u.z * d.z;
      const Vector perpendicular =
          Vector::Normalized(Vector{u.x - along * d.x, u.y - along * d.y, u.z - along * d.z, 0.0});
      attributes->SetMatrix(kViewMatrixId, Rows(Cross(perpendicular, d), perpendicular, d));
      break;
    }
    case kCamera:
    case kSpotlight: {
      BaseClass* object = FindDocumentObject(type == kCamera ? GetCameraNodeId() : GetLightNodeId());
      ViewSceneQueries::ViewSource source;
      // Without a view source the last matrices stay, although the scales and aspects above are
      // already new.
      if (!object || !sceneQueries->GetViewSource(*object, *this, source)) break;
      attributes->SetVector(kDirectionId, source.direction);
      attributes->SetVector(kUpVectorId, source.up);
      attributes->SetMatrix(kViewMatrixId, source.viewMatrix);
      const double angle = GetViewAngle();
      Matrix projection;
      // At scales 2 and 1 the horizontal value is half the vertical one, which offsets the wider
      // viewport.
      projection.SetPerspectiveScaled(source.nearPlane, source.farPlane, angle / (source.fieldOfView * scaleX),
                                      angle / (source.fieldOfView * scaleY));
      attributes->SetMatrix(kProjectionMatrixId, projection);
      attributes->SetFloat64(kNearPlaneId, source.nearPlane);
      attributes->SetFloat64(kFarPlaneId, source.farPlane);
      break;
    }
    case kOrbit: {
      Vector target, eye;
      GetOrbit(target, eye);
      Matrix view;
      view.SetLookAt(eye, target, GetUpVector(), 0.0);
      attributes->SetMatrix(kViewMatrixId, view);
      Matrix projection;
      // No object supplies a lens here, so a fixed 2.0 stands where the camera case has angle /
      // fieldOfView.
      projection.SetPerspectiveScaled(kOrbitNearPlane, kOrbitFarPlane, 2.0 / scaleX, 2.0 / scaleY);
      attributes->SetMatrix(kProjectionMatrixId, projection);
      attributes->SetFloat64(kNearPlaneId, kOrbitNearPlane);
      attributes->SetFloat64(kFarPlaneId, kOrbitFarPlane);
      break;
    }
    default: break;
  }
}

}  // namespace QEL
