/*
 * Runs the headset session through LibOVR and links it to the document's cameras and to the
 * rendered eye images. Init opens the session; each idle message then leads through
 * UpdateFromViews to UpdateCamera, which reads the eye poses for the current frame index and
 * writes them into the camera's attributes. SubmitFrame sends the eye images with those same
 * stored poses and advances the index, so poses should be updated before the eyes are drawn. Eye
 * targets and the mirror texture depend on the session and are released before it closes.
 */
#include "library/d3d/d3d11/Oculus.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/Quaternion.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/OculusEyeTargets.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

// Headset camera attributes.
constexpr std::int32_t kTangentUp = 0x3100;
constexpr std::int32_t kTangentDown = 0x3110;
constexpr std::int32_t kTangentLeft = 0x3120;
constexpr std::int32_t kTangentRight = 0x3130;
constexpr std::int32_t kEyeLevelOrigin = 0x3140;
constexpr std::int32_t kNearPlane = 0x3180;
constexpr std::int32_t kFarPlane = 0x3190;
constexpr std::int32_t kEyePosition = 0x3200;
constexpr std::int32_t kEyeOrientation = 0x3210;
constexpr std::int32_t kEyeAngles = 0x3220;
constexpr std::int32_t kEyeProjection = 0x3230;
// Added to an eye attribute id to get the right eye's: 0x3200 + 0x100 = 0x3300 is its position.
constexpr std::int32_t kRightEye = 0x100;
constexpr std::int32_t kCameraIdAttribute = 0x1100;

Oculus::ViewRecordSource viewRecordSource = nullptr;

// The fixed-size array need not end in a zero, so strnlen bounds the read and the std::string
// supplies the terminator.
String FixedText(const char* text, std::size_t size) { return String::FromUtf8(std::string(text, strnlen(text, size)).c_str()); }

bool IsHeadsetCamera(const BaseClass* object) {
  if (!object) return false;
  // Both ends of the range count. UpdateFromViews relies on this test before it casts the object
  // to Node.
  const std::int32_t id = object->GetClassId();
  return id >= Oculus::kCameraClassFirst && id <= Oculus::kCameraClassLast;
}

// The camera's own attribute group, where its headset values live.
DataContainer* HeadsetGroup(Node* camera) {
  DataContainer* tree = camera ? camera->GetAttributeTree() : nullptr;
  return tree ? tree->GetContainer(ClassLevel::Second) : nullptr;
}

// Negating x and y while keeping z and w expresses the rotation with the z axis mirrored, matching
// the negated z of the position. A quarter turn about y, (0, 0.707, 0, 0.707), becomes w 0.707 and
// y -0.707, a turn the other way. Orthonormalizing removes rounding errors before the inversion.
Vector EyeAngles(const ovrQuatf& q) {
  const Quaternion rotation{q.w, -q.x, -q.y, q.z};
  Matrix m;
  rotation.ToMatrix(m);
  m.Orthonormalize();
  m.InvertAffine();
  return m.GetEulerAngles(0);
}

}  // namespace

Matrix MatrixFromOvrMatrix4f(const ovrMatrix4f& m) {
  Matrix out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = m.M[i][j];
  return out;
}

Oculus& GetOculus() {
  static Oculus headset;
  return headset;
}

Oculus::~Oculus() { Shutdown(); }

void Oculus::SetViewRecordSource(ViewRecordSource source) { viewRecordSource = source; }

bool Oculus::Init() {
  if (present) return true;
  if (OVR_FAILURE(ovr_Initialize(nullptr))) return false;
  runtime = true;
  // When no session can be created, the runtime opened above is closed again, so each successful
  // ovr_Initialize has its ovr_Shutdown and Init can be called again later.
  if (OVR_FAILURE(ovr_Create(&session, &adapter))) {
    session = nullptr;
    ovr_Shutdown();
    runtime = false;
    return false;
  }
  description = ovr_GetHmdDesc(session);
  for (int eye = 0; eye < ovrEye_Count; ++eye)
    eyeRenderDesc[eye] = ovr_GetRenderDesc(session, static_cast<ovrEyeType>(eye), description.DefaultEyeFov[eye]);
  ovr_SetTrackingOriginType(session, ovrTrackingOrigin_FloorLevel);
  // Set only after the description and eye data are filled in, since the text getters read the
  // description once this is true.
  present = true;
  return true;
}

String Oculus::GetProductName() const {
  return present ? FixedText(description.ProductName, sizeof description.ProductName) : String(u"Not Found");
}

String Oculus::GetManufacturer() const {
  return present ? FixedText(description.Manufacturer, sizeof description.Manufacturer) : String(u" ---");
}

String Oculus::GetFirmwareVersion() const {
  if (!present) return u" ---";
  const std::string text = std::to_string(description.FirmwareMajor) + "." + std::to_string(description.FirmwareMinor);
  return String::FromUtf8(text.c_str());
}

void Oculus::OnMessage(std::int32_t id, std::int64_t) {
  if (id == MESSAGE_IDLE) UpdateFromViews();
}

bool Oculus::UpdateFromViews() {
  if (!session) return false;
  Array<CustomDataView*> records;
  ClassLibrary* objects = nullptr;
  // Having no source, or a source that finds nothing, is not a failure: only a missing session
  // gives false.
  if (!viewRecordSource || !viewRecordSource(records, objects)) return true;
  return UpdateFromViews(records, objects);
}

bool Oculus::UpdateFromViews(const Array<CustomDataView*>& records, ClassLibrary* objects) {
  if (!session) return false;
  if (!objects) return true;
  for (std::int32_t i = 0; i < records.GetCount(); ++i) {
    const CustomDataView* record = records[i];
    const DataContainer* attributes = record ? record->GetAttributes() : nullptr;
    // A view that does not ask for the headset, or whose camera is not a headset camera, is
    // skipped and the search goes on. The first match ends it, so at most one camera is updated
    // per call.
    if (!attributes || !attributes->GetBool(kUseHeadsetId)) continue;
    BaseClass* camera = objects->FindObject(attributes->GetInt32(kCameraIdAttribute));
    if (!IsHeadsetCamera(camera)) continue;
    UpdateCamera(static_cast<Node*>(camera));
    // Sent after the camera has its new values, so that receivers read the current pose.
    SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
    SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, 0);
    return true;
  }
  return true;
}

bool Oculus::UpdateCamera(Node* camera) {
  DataContainer* group = HeadsetGroup(camera);
  if (!session || !group) return false;
  ovrVector3f offsets[ovrEye_Count];
  for (int eye = 0; eye < ovrEye_Count; ++eye) offsets[eye] = eyeRenderDesc[eye].HmdToEyeOffset;
  // The origin has to be chosen before the poses are read, because it decides whether heights
  // count from the floor or from eye level.
  ovr_SetTrackingOriginType(session,
                            group->GetInt32(kEyeLevelOrigin) != 0 ? ovrTrackingOrigin_EyeLevel : ovrTrackingOrigin_FloorLevel);
  // The poses and the sample time stay in members, because SubmitFrame must hand the compositor
  // the ones the images were drawn with.
  ovr_GetEyePoses(session, frameIndex, ovrTrue, offsets, eyeRenderPoses, &sensorSampleTime);

  const ovrFovPort& l = eyeRenderDesc[0].Fov;
  const ovrFovPort& r = eyeRenderDesc[1].Fov;
  // The larger tangent of the two eyes on each side gives one frustum that encloses both: left
  // tangents of 1.1 and 0.9 yield 1.1.
  group->SetFloat64(kTangentUp, std::max(l.UpTan, r.UpTan));
  group->SetFloat64(kTangentDown, std::max(l.DownTan, r.DownTan));
  group->SetFloat64(kTangentLeft, std::max(l.LeftTan, r.LeftTan));
  group->SetFloat64(kTangentRight, std::max(l.RightTan, r.RightTan));
  const float nearPlane = static_cast<float>(group->GetFloat64(kNearPlane));
  const float farPlane = static_cast<float>(group->GetFloat64(kFarPlane));
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    const std::int32_t base = eye * kRightEye;
    const ovrPosef& pose = eyeRenderPoses[eye];
    // LibOVR looks along negative z, so z changes sign here: (0.1, 1.6, -0.5) is stored as (0.1,
    // 1.6, 0.5). The orientation below is stored as LibOVR gives it; only the angles are
    // converted.
    group->SetVector(kEyePosition + base, Vector{pose.Position.x, pose.Position.y, -pose.Position.z, 0.0});
    const ovrQuatf& q = pose.Orientation;
    group->SetVector(kEyeOrientation + base, Vector{q.x, q.y, q.z, q.w});
    group->SetVector(kEyeAngles + base, EyeAngles(q));
    // Each eye keeps its own, usually asymmetric field of view here, unlike the combined tangents
    // above. The near and far planes come from the camera.
    const ovrMatrix4f projection =
        ovrMatrix4f_Projection(eyeRenderDesc[eye].Fov, nearPlane, farPlane, ovrProjection_LeftHanded);
    group->SetMatrix(kEyeProjection + base, MatrixFromOvrMatrix4f(projection));
  }
  return true;
}

bool Oculus::InitEyeTextures(ID3D11Device* device) {
  // The mirror is created last, so its presence means that everything was made. After a failed
  // attempt it is still null, and the next call starts over, deleting the eye targets left behind.
  if (!session || mirror) return true;
  static const char16_t* const names[ovrEye_Count] = {u"Left", u"Right"};
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    delete eyeTargets[eye];
    eyeTargets[eye] = new (std::nothrow) OculusEyeTargets;
    const ovrSizei size = ovr_GetFovTextureSize(session, static_cast<ovrEyeType>(eye), description.DefaultEyeFov[eye], 1.0f);
    if (!eyeTargets[eye] || !eyeTargets[eye]->Create(device, session, names[eye], size.w, size.h)) {
      D3DLog::Get().LogError(u"Failed to initialize Oculus eye data");
      return false;
    }
    if (!eyeTargets[eye]->GetSwapChain()) {
      D3DLog::Get().LogError(u"Failed to initialize Oculus eye texture data");
      return false;
    }
    eyeViewports[eye] = ovrRecti{{0, 0}, size};
  }
  ovrMirrorTextureDesc desc = {};
  desc.Format = OVR_FORMAT_R8G8B8A8_UNORM_SRGB;
  // Half the panel resolution in each direction: 2160 x 1200 would give a mirror of 1080 x 600.
  desc.Width = description.Resolution.w / 2;
  desc.Height = description.Resolution.h / 2;
  if (OVR_FAILURE(ovr_CreateMirrorTextureDX(session, device, &desc, &mirror))) {
    mirror = nullptr;
    D3DLog::Get().LogError(u"Failed to initialize Oculus mirror texture");
    return false;
  }
  return true;
}

void Oculus::ReleaseEyeTextures() {
  for (OculusEyeTargets*& targets : eyeTargets) {
    delete targets;
    targets = nullptr;
  }
  // Destroying the mirror needs the open session, which is why Shutdown calls this method first.
  if (mirror) ovr_DestroyMirrorTexture(session, mirror);
  mirror = nullptr;
}

bool Oculus::SubmitFrame() {
  if (!session || !eyeTargets[0] || !eyeTargets[1]) return false;
  ovrLayerEyeFov layer = {};
  layer.Header.Type = ovrLayerType_EyeFov;
  layer.Header.Flags = 0;
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    layer.ColorTexture[eye] = eyeTargets[eye]->GetSwapChain();
    layer.Viewport[eye] = eyeViewports[eye];
    // The same field of view that Init used for eyeRenderDesc, and so for the projections, keeps
    // the image and its display in agreement.
    layer.Fov[eye] = description.DefaultEyeFov[eye];
    layer.RenderPose[eye] = eyeRenderPoses[eye];
  }
  layer.SensorSampleTime = sensorSampleTime;
  const ovrLayerHeader* layers = &layer.Header;
  const ovrResult result = ovr_SubmitFrame(session, frameIndex, nullptr, &layers, 1);
  // The index advances even when the submission fails; the result returned is that of the
  // submission, not of the status query.
  ++frameIndex;
  ovrSessionStatus status = {};
  if (OVR_SUCCESS(ovr_GetSessionStatus(session, &status)) && status.ShouldRecenter) ovr_RecenterTrackingOrigin(session);
  return OVR_SUCCESS(result);
}

void Oculus::Shutdown() {
  ReleaseEyeTextures();
  if (session) ovr_Destroy(session);
  session = nullptr;
  // The runtime is tracked apart from the session and closed after it. Resetting all three members
  // makes a second call, such as the one from the destructor, harmless.
  if (runtime) ovr_Shutdown();
  runtime = false;
  present = false;
}

}  // namespace QEL
