#pragma once
// The head-mounted-display service: the program's one headset session, its description, the
// tracked eye poses it writes into the headset camera, and the per-eye render targets and
// mirror texture the headset view draws into. Without a headset runtime and device every
// operation does nothing and the description reads "Not Found".
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "platform/hmd/OVR.h"

namespace QEL {

class ClassLibrary;
class CustomDataView;
class D3D11Engine;
class DataContainer;
class Node;
class OculusEyeTargets;

class Oculus : public CoreClass {
 public:
  // Camera class ids of headset cameras.
  static constexpr std::int32_t kCameraClassFirst = 0x1210;
  static constexpr std::int32_t kCameraClassLast = 0x121F;
  // View-record attributes of headset views.
  static constexpr std::int32_t kUseHeadsetId = 0x1600;
  static constexpr std::int32_t kNoMirrorId = 0x1610;
  static constexpr std::int32_t kHeadsetPassId = 0x1620;
  static constexpr std::int32_t kMultisamplingId = 0x1630;

  Oculus() = default;
  ~Oculus() override;

  String GetClassName() const override { return u"Oculus"; }
  // The idle message refreshes the headset camera of the first view that uses it.
  void OnMessage(std::int32_t id, std::int64_t parameter) override;

  // Opens the session; false, with the headset left absent, when there is no runtime or device.
  bool Init();
  bool IsConnected() const { return present; }
  String GetProductName() const;
  String GetManufacturer() const;
  // Major "." minor.
  String GetFirmwareVersion() const;

  // Where the idle pass finds the view records of the current document, in view order, and
  // the objects their camera ids name. Unset, the idle pass finds no views.
  using ViewRecordSource = bool (*)(Array<CustomDataView*>& records, ClassLibrary*& objects);
  static void SetViewRecordSource(ViewRecordSource source);
  // False without a session; otherwise the first record that asks for the headset and looks
  // through a headset camera updates that camera, the views are told, and the pass ends.
  bool UpdateFromViews();
  bool UpdateFromViews(const Array<CustomDataView*>& records, ClassLibrary* objects);
  // Fresh eye poses of the current frame into the camera's headset attributes.
  bool UpdateCamera(Node* camera);

  // The eye targets and the mirror texture on the engine's device; true at once without a
  // session or when they exist.
  bool InitEyeTextures(ID3D11Device* device);
  void ReleaseEyeTextures();
  // Releases the eye targets, then closes the session and the runtime.
  void Shutdown();
  void ReleaseBuffers() { ReleaseEyeTextures(); }

  ovrSession GetSession() const { return session; }
  const ovrHmdDesc& GetDescription() const { return description; }
  const ovrGraphicsLuid& GetAdapterLuid() const { return adapter; }
  const ovrRecti& GetEyeViewport(std::int32_t eye) const { return eyeViewports[eye]; }
  OculusEyeTargets* GetEyeTargets(std::int32_t eye) const { return eyeTargets[eye]; }
  ovrMirrorTexture GetMirrorTexture() const { return mirror; }
  long long GetFrameIndex() const { return frameIndex; }
  // Submits both eyes' committed images with the poses of the last update, then asks to
  // recenter when the session wants it. The frame index advances.
  bool SubmitFrame();

 private:
  bool present = false;
  ovrSession session = nullptr;
  ovrHmdDesc description = {};
  ovrEyeRenderDesc eyeRenderDesc[ovrEye_Count] = {};
  ovrGraphicsLuid adapter = {};
  ovrRecti eyeViewports[ovrEye_Count] = {};
  ovrPosef eyeRenderPoses[ovrEye_Count] = {};
  double sensorSampleTime = 0.0;
  long long frameIndex = 0;
  OculusEyeTargets* eyeTargets[ovrEye_Count] = {};
  ovrMirrorTexture mirror = nullptr;
  bool runtime = false;
};

// A LibOVR 4 x 4 float matrix element by element.
Matrix MatrixFromOvrMatrix4f(const ovrMatrix4f& m);

// The program's headset, made on first use.
Oculus& GetOculus();

}  // namespace QEL
