/*
 * Implements the headset functions of OVR.h on one process-wide Simulation record, which the
 * OVRSimulation functions set up and read back. Attach has to come first, then ovr_Initialize,
 * then ovr_Create. Each frame then takes a scripted head pose, renders into the current texture of
 * a swap chain, commits it and submits a layer. The frame indices of the pose calls and the
 * submitted layers are logged in the record. Sessions hold just a copy of the device description,
 * so all sessions draw on the same script and logs. Swap chains and mirrors belong to the caller
 * until the matching destroy call.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/d3d11/Dxgi.h"
#include "platform/hmd/OVR.h"
#include "platform/hmd/OVRSimulation.h"

// There is no headset runtime here: every session is a simulated headset, and without one attached
// ovr_Initialize fails as it does on a machine without the runtime.

namespace {

// Three textures per chain, so the index to render into runs 0, 1, 2, 0.
constexpr int kSwapChainLength = 3;
// Longest side in pixels. ovr_GetFovTextureSize clamps to the same limit, so a size it computes
// passes SizeIsValid.
constexpr int kLargestTexture = 8192;
// Split evenly about the head centre, which puts each eye 0.032 to its side.
constexpr float kEyeSeparation = 0.064f;

struct Simulation {
  std::mutex lock;
  bool attached = false;
  bool initialized = false;
  // Copied into a session by ovr_Create. A later Attach does not alter the copies already handed
  // out.
  ovrHmdDesc description{};
  // Poses still to be played, oldest first. Each successful ovr_GetEyePoses call takes one.
  std::vector<OVRSimulation::HeadPose> script;
  // The pose reported once the script has run out. It starts as the identity rotation at the
  // origin with sample time 0.
  OVRSimulation::HeadPose lastPose{{{0, 0, 0, 1}, {0, 0, 0}}, 0.0};
  bool recenterPending = false;
  int recenterCount = 0;
  ovrTrackingOrigin origin = ovrTrackingOrigin_EyeLevel;
  std::vector<OVRSimulation::SubmittedFrame> submitted;
  // Frame indices in the order of the pose calls, with repeats kept.
  std::vector<long long> poseFrames;
  // Counts chains and mirrors, not the textures inside them: a chain of three textures adds one.
  // Attach does not reset it, so objects made under an earlier attachment still count.
  int liveTextureObjects = 0;
};

// The local static is built on the first call, so the record is ready however early another
// translation unit asks for it.
Simulation& State() {
  static Simulation state;
  return state;
}

}  // namespace

struct ovrHmdStruct {
  ovrHmdDesc description;
};

// Owns one reference to each texture, released in ovr_DestroyTextureSwapChain.
struct ovrTextureSwapChainData {
  std::vector<ID3D11Texture2D*> textures;
  // The texture to render into next. ovr_CommitTextureSwapChain moves it on.
  int current = 0;
  // The texture of the latest commit, or -1 before the first one.
  int committed = -1;
};

struct ovrMirrorTextureData {
  ID3D11Texture2D* texture = nullptr;
};

namespace {

// After Detach an existing session fails this test, though its memory remains until ovr_Destroy.
bool Valid(ovrSession session) { return session && State().attached; }

// Expects a unit quaternion. A quarter turn about y, roughly {0, 0.7071, 0, 0.7071}, takes {1, 0,
// 0} to {0, 0, -1}.
ovrVector3f Rotate(const ovrQuatf& q, const ovrVector3f& v) {
  // v + 2w (u x v) + 2 u x (u x v), with u the vector part of the unit quaternion.
  float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
  float dx = q.y * cz - q.z * cy, dy = q.z * cx - q.x * cz, dz = q.x * cy - q.y * cx;
  return {v.x + 2 * (q.w * cx + dx), v.y + 2 * (q.w * cy + dy), v.z + 2 * (q.w * cz + dz)};
}

// The tangent sums of a field of view, never zero so that no projection divides by it.
float Span(float a, float b) { return a + b > 1e-6f ? a + b : 1e-6f; }

// QueryInterface adds a reference, so a caller that gets a non-null device must release it on each
// path out.
ID3D11Device* DeviceOf(IUnknown* unknown) {
  ID3D11Device* device = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_ID3D11Device, reinterpret_cast<void**>(&device)))) return nullptr;
  return device;
}

bool SizeIsValid(int width, int height) {
  return width > 0 && height > 0 && width <= kLargestTexture && height <= kLargestTexture;
}

// Unsupported formats are turned away before the typeless flag is looked at, so the flag cannot
// make one acceptable. With the flag, the plain and the sRGB format both become R8G8B8A8_TYPELESS.
DXGI_FORMAT FormatOf(ovrTextureFormat format, unsigned miscFlags) {
  if (format != OVR_FORMAT_R8G8B8A8_UNORM && format != OVR_FORMAT_R8G8B8A8_UNORM_SRGB) return DXGI_FORMAT_UNKNOWN;
  if (miscFlags & ovrTextureMisc_DX_Typeless) return DXGI_FORMAT_R8G8B8A8_TYPELESS;
  return format == OVR_FORMAT_R8G8B8A8_UNORM ? DXGI_FORMAT_R8G8B8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
}

// Callers pass at least one mip level, since 0 would ask Direct3D for a full mip chain.
D3D11_TEXTURE2D_DESC TextureDesc(int width, int height, int mipLevels, DXGI_FORMAT format, UINT bindFlags) {
  D3D11_TEXTURE2D_DESC texture{};
  texture.Width = static_cast<UINT>(width);
  texture.Height = static_cast<UINT>(height);
  texture.MipLevels = static_cast<UINT>(mipLevels);
  texture.ArraySize = 1;
  texture.Format = format;
  texture.SampleDesc = {1, 0};
  texture.Usage = D3D11_USAGE_DEFAULT;
  texture.BindFlags = bindFlags;
  return texture;
}

}  // namespace

ovrResult ovr_Initialize(const ovrInitParams*) {
  std::lock_guard<std::mutex> guard(State().lock);
  if (!State().attached) return ovrError_Initialize;
  State().initialized = true;
  return ovrSuccess;
}

void ovr_Shutdown() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().initialized = false;
}

// The session pointer is cleared before the state checks, so a failed call leaves null rather than
// an old handle.
ovrResult ovr_Create(ovrSession* session, ovrGraphicsLuid* adapter) {
  if (!session) return ovrError_InvalidParameter;
  *session = nullptr;
  {
    // This scope ends the lock before the DXGI work, which needs nothing from the record. Detach
    // clears both flags, so creating a session after it reports ovrError_NotInitialized.
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().initialized) return ovrError_NotInitialized;
    if (!State().attached) return ovrError_NoHmd;
  }
  if (adapter) {
    // Zeroed first because a DXGI failure is not an error here: the session is still made and the
    // identifier stays zero.
    std::memset(adapter, 0, sizeof(*adapter));
    IDXGIFactory2* factory = nullptr;
    if (SUCCEEDED(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)))) {
      IDXGIAdapter* first = nullptr;
      DXGI_ADAPTER_DESC desc{};
      // The first adapter in DXGI's order is reported as the one the headset is on.
      if (SUCCEEDED(factory->EnumAdapters(0, &first)) && SUCCEEDED(first->GetDesc(&desc)))
        std::memcpy(adapter->Reserved, &desc.AdapterLuid, sizeof(adapter->Reserved));
      if (first) first->Release();
      factory->Release();
    }
  }
  // Taken again so that the description is copied whole while Attach cannot be replacing it.
  std::lock_guard<std::mutex> guard(State().lock);
  *session = new ovrHmdStruct{State().description};
  return ovrSuccess;
}

// Frees the session alone. Chains and mirrors made with it need their own destroy calls.
void ovr_Destroy(ovrSession session) { delete session; }

// A null session gives a zeroed description, whose type is ovrHmd_None.
ovrHmdDesc ovr_GetHmdDesc(ovrSession session) {
  ovrHmdDesc none{};
  return session ? session->description : none;
}

ovrEyeRenderDesc ovr_GetRenderDesc(ovrSession session, ovrEyeType eye, ovrFovPort fov) {
  ovrEyeRenderDesc desc{};
  if (!session) return desc;
  desc.Eye = eye;
  desc.Fov = fov;
  ovrSizei resolution = session->description.Resolution;
  // The panel is halved side by side: at 2160x1200 the left eye gets x 0 and the right eye x 1080,
  // each 1080 wide and 1200 high.
  desc.DistortedViewport = {{eye == ovrEye_Right ? resolution.w / 2 : 0, 0}, {resolution.w / 2, resolution.h}};
  // Pixels divided by the tangent span they cover. With the default field of view that is 1080 /
  // 2.2, about 490.9 across, and 1200 / 2.6, about 461.5 down.
  desc.PixelsPerTanAngleAtCenter = {resolution.w / 2 / Span(fov.LeftTan, fov.RightTan),
                                    resolution.h / Span(fov.UpTan, fov.DownTan)};
  desc.HmdToEyeOffset = {eye == ovrEye_Right ? kEyeSeparation / 2 : -kEyeSeparation / 2, 0, 0};
  return desc;
}

// The origin is stored for reading back. ovr_GetEyePoses does not shift its poses by it.
ovrResult ovr_SetTrackingOriginType(ovrSession session, ovrTrackingOrigin origin) {
  if (!Valid(session)) return ovrError_InvalidSession;
  std::lock_guard<std::mutex> guard(State().lock);
  State().origin = origin;
  return ovrSuccess;
}

ovrTrackingOrigin ovr_GetTrackingOriginType(ovrSession) {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().origin;
}

// Plays the script one step per call and derives both eyes from the same head pose. A rejected
// call takes no pose, logs nothing and leaves the outputs untouched.
void ovr_GetEyePoses(ovrSession session, long long frameIndex, ovrBool, const ovrVector3f hmdToEyeOffset[2],
                     ovrPosef outEyePoses[2], double* outSensorSampleTime) {
  if (!Valid(session) || !hmdToEyeOffset || !outEyePoses) return;
  Simulation& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // With an empty script the previous pose stays in force, so one queued pose holds the head still
  // for as many frames as needed.
  if (!state.script.empty()) {
    state.lastPose = state.script.front();
    state.script.erase(state.script.begin());
  }
  state.poseFrames.push_back(frameIndex);
  const ovrPosef& head = state.lastPose.pose;
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    // The offset is given in head space, so it has to turn with the head before it is added. With
    // no rotation and a head at x 1, an offset of -0.032 puts the eye at 0.968.
    ovrVector3f offset = Rotate(head.Orientation, hmdToEyeOffset[eye]);
    outEyePoses[eye].Orientation = head.Orientation;
    outEyePoses[eye].Position = {head.Position.x + offset.x, head.Position.y + offset.y, head.Position.z + offset.z};
  }
  if (outSensorSampleTime) *outSensorSampleTime = state.lastPose.sampleTime;
}

// Reading the status does not clear the recenter request. It remains until
// ovr_RecenterTrackingOrigin or Attach resets it.
ovrResult ovr_GetSessionStatus(ovrSession session, ovrSessionStatus* status) {
  if (!Valid(session) || !status) return ovrError_InvalidSession;
  std::lock_guard<std::mutex> guard(State().lock);
  *status = ovrSessionStatus{ovrTrue, ovrTrue, ovrTrue, ovrFalse, ovrFalse, State().recenterPending ? ovrTrue : ovrFalse};
  return ovrSuccess;
}

// Answers a pending request and counts the call, even when no request was pending. Poses are not
// changed.
ovrResult ovr_RecenterTrackingOrigin(ovrSession session) {
  if (!Valid(session)) return ovrError_InvalidSession;
  std::lock_guard<std::mutex> guard(State().lock);
  State().recenterPending = false;
  ++State().recenterCount;
  return ovrSuccess;
}

// Checks the single layer, copies it and appends it to the log. The log grows until the next
// Attach, and a rejected frame adds nothing.
ovrResult ovr_SubmitFrame(ovrSession session, long long frameIndex, const ovrViewScaleDesc*,
                          ovrLayerHeader const* const* layerPtrList, unsigned layerCount) {
  if (!Valid(session)) return ovrError_InvalidSession;
  // The type is tested before the copy below, since it is what says that the header begins a whole
  // ovrLayerEyeFov.
  if (!layerPtrList || layerCount != 1 || !layerPtrList[0] || layerPtrList[0]->Type != ovrLayerType_EyeFov)
    return ovrError_InvalidParameter;
  OVRSimulation::SubmittedFrame frame{};
  frame.frameIndex = frameIndex;
  // Copied by value, so the caller may reuse or drop its layer after the call.
  std::memcpy(&frame.layer, layerPtrList[0], sizeof(ovrLayerEyeFov));
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    ovrTextureSwapChain chain = frame.layer.ColorTexture[eye];
    if (!chain) return ovrError_TextureSwapChainInvalid;
    // Recorded now because later commits change the chain. The value is -1 for a chain that has
    // not been committed.
    frame.committedIndex[eye] = chain->committed;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  State().submitted.push_back(frame);
  return ovrSuccess;
}

// Builds an off-centre projection that multiplies column vectors. `handedness` is the sign of the
// view z that lies ahead, and it lands in the bottom row so that w is the positive distance.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned projectionModFlags) {
  float handedness = (projectionModFlags & ovrProjection_LeftHanded) ? 1.0f : -1.0f;
  float xScale = 2.0f / Span(fov.LeftTan, fov.RightTan);
  // Shifts an uneven field of view so that its edges meet -1 and 1. With LeftTan 1.5 and RightTan
  // 0.5 the scale is 1 and the offset 0.5, so tangent -1.5 maps to -1 and 0.5 to 1.
  float xOffset = (fov.LeftTan - fov.RightTan) * xScale * 0.5f;
  float yScale = 2.0f / Span(fov.UpTan, fov.DownTan);
  float yOffset = (fov.UpTan - fov.DownTan) * yScale * 0.5f;
  float depth = znear - zfar;
  // Equal planes would divide by zero below, so the difference is held at a tiny negative value,
  // the sign it has when `zfar` is the greater.
  if (std::fabs(depth) < 1e-9f) depth = -1e-9f;
  ovrMatrix4f m{};
  m.M[0][0] = xScale;
  m.M[0][2] = handedness * xOffset;
  m.M[1][1] = yScale;
  m.M[1][2] = -handedness * yOffset;
  // Left-handed with near 1 and far 5, depth is -4 and these two terms are 1.25 and -1.25. At z 1
  // the result is 0, and at z 5 it is 5, which w 5 divides to 1.
  m.M[2][2] = -handedness * zfar / depth;
  m.M[2][3] = zfar * znear / depth;
  m.M[3][2] = handedness;
  return m;
}

// Scales one eye's half of the panel by how much wider or narrower `fov` is than the default. The
// default field of view at density 1 on a 2160x1200 panel gives 1080x1200, and at 1.5 gives
// 1620x1800.
ovrSizei ovr_GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel) {
  if (!session || eye < 0 || eye >= ovrEye_Count) return {0, 0};
  const ovrHmdDesc& desc = session->description;
  const ovrFovPort& base = desc.DefaultEyeFov[eye];
  // A negative density counts as 0 and one above 4 as 4. Each side is then rounded up and kept at
  // 1 or more, so density 0 yields 1x1.
  double scale = std::clamp(static_cast<double>(pixelsPerDisplayPixel), 0.0, 4.0);
  double width = desc.Resolution.w / 2.0 * Span(fov.LeftTan, fov.RightTan) / Span(base.LeftTan, base.RightTan);
  double height = desc.Resolution.h * Span(fov.UpTan, fov.DownTan) / Span(base.UpTan, base.DownTan);
  auto side = [&](double value) { return std::clamp(static_cast<int>(std::ceil(value * scale)), 1, kLargestTexture); };
  return {side(width), side(height)};
}

// Validates the request, creates the textures and publishes the chain last, so a failure leaves
// the output null and the live count unchanged.
ovrResult ovr_CreateTextureSwapChainDX(ovrSession session, IUnknown* d3dPtr, const ovrTextureSwapChainDesc* desc,
                                       ovrTextureSwapChain* outTextureSet) {
  if (!outTextureSet) return ovrError_InvalidParameter;
  *outTextureSet = nullptr;
  if (!Valid(session)) return ovrError_InvalidSession;
  if (!desc || desc->Type != ovrTexture_2D || desc->ArraySize != 1 || desc->MipLevels < 1 || desc->SampleCount != 1 ||
      !SizeIsValid(desc->Width, desc->Height))
    return ovrError_InvalidParameter;
  DXGI_FORMAT format = FormatOf(desc->Format, desc->MiscFlags);
  ID3D11Device* device = DeviceOf(d3dPtr);
  // The device may have been obtained even though the format was refused, so its reference is
  // given back here.
  if (format == DXGI_FORMAT_UNKNOWN || !device) {
    if (device) device->Release();
    return ovrError_InvalidParameter;
  }
  // The textures can be read by shaders in any case, and become render targets on request.
  const D3D11_TEXTURE2D_DESC texture =
      TextureDesc(desc->Width, desc->Height, desc->MipLevels, format,
                  D3D11_BIND_SHADER_RESOURCE |
                      ((desc->BindFlags & ovrTextureBind_DX_RenderTarget) ? D3D11_BIND_RENDER_TARGET : 0u));
  auto* chain = new ovrTextureSwapChainData;
  for (int i = 0; i < kSwapChainLength; ++i) {
    ID3D11Texture2D* made = nullptr;
    if (FAILED(device->CreateTexture2D(&texture, nullptr, &made))) {
      // Undoes a partly built chain: if the third texture fails, the two already made are
      // released.
      for (ID3D11Texture2D* each : chain->textures) each->Release();
      delete chain;
      device->Release();
      return ovrError_Graphics;
    }
    chain->textures.push_back(made);
  }
  device->Release();
  std::lock_guard<std::mutex> guard(State().lock);
  ++State().liveTextureObjects;
  *outTextureSet = chain;
  return ovrSuccess;
}

ovrResult ovr_GetTextureSwapChainLength(ovrSession session, ovrTextureSwapChain chain, int* outLength) {
  if (!Valid(session) || !chain || !outLength) return ovrError_InvalidParameter;
  *outLength = static_cast<int>(chain->textures.size());
  return ovrSuccess;
}

ovrResult ovr_GetTextureSwapChainCurrentIndex(ovrSession session, ovrTextureSwapChain chain, int* outIndex) {
  if (!Valid(session) || !chain || !outIndex) return ovrError_InvalidParameter;
  *outIndex = chain->current;
  return ovrSuccess;
}

// The returned interface carries its own reference from QueryInterface, which the caller must
// release.
ovrResult ovr_GetTextureSwapChainBufferDX(ovrSession session, ovrTextureSwapChain chain, int index, IID iid,
                                          void** outBuffer) {
  if (!outBuffer) return ovrError_InvalidParameter;
  *outBuffer = nullptr;
  if (!Valid(session) || !chain) return ovrError_InvalidParameter;
  // -1 names the texture to render into next, as `current` does.
  if (index == -1) index = chain->current;
  if (index < 0 || index >= static_cast<int>(chain->textures.size())) return ovrError_InvalidParameter;
  return SUCCEEDED(chain->textures[static_cast<std::size_t>(index)]->QueryInterface(iid, outBuffer))
             ? ovrSuccess
             : ovrError_InvalidParameter;
}

// Publishes the texture just rendered and moves to the next. From a new chain, the first commit
// sets `committed` to 0 and `current` to 1, and the third sets them to 2 and 0.
ovrResult ovr_CommitTextureSwapChain(ovrSession session, ovrTextureSwapChain chain) {
  if (!Valid(session) || !chain) return ovrError_InvalidParameter;
  chain->committed = chain->current;
  chain->current = (chain->current + 1) % static_cast<int>(chain->textures.size());
  return ovrSuccess;
}

// Ignores the session, so a chain can still be freed after Detach. Texture interfaces the caller
// obtained keep their own references.
void ovr_DestroyTextureSwapChain(ovrSession, ovrTextureSwapChain chain) {
  if (!chain) return;
  for (ID3D11Texture2D* texture : chain->textures) texture->Release();
  delete chain;
  std::lock_guard<std::mutex> guard(State().lock);
  --State().liveTextureObjects;
}

ovrResult ovr_CreateMirrorTextureDX(ovrSession session, IUnknown* d3dPtr, const ovrMirrorTextureDesc* desc,
                                    ovrMirrorTexture* outMirrorTexture) {
  if (!outMirrorTexture) return ovrError_InvalidParameter;
  *outMirrorTexture = nullptr;
  if (!Valid(session)) return ovrError_InvalidSession;
  if (!desc || !SizeIsValid(desc->Width, desc->Height)) return ovrError_InvalidParameter;
  // Typeless, so that the mirror copies into a plain or an sRGB back buffer alike.
  DXGI_FORMAT format = FormatOf(desc->Format, ovrTextureMisc_DX_Typeless);
  ID3D11Device* device = DeviceOf(d3dPtr);
  if (format == DXGI_FORMAT_UNKNOWN || !device) {
    if (device) device->Release();
    return ovrError_InvalidParameter;
  }
  const D3D11_TEXTURE2D_DESC texture = TextureDesc(desc->Width, desc->Height, 1, format, D3D11_BIND_SHADER_RESOURCE);
  auto* mirror = new ovrMirrorTextureData;
  // On failure there is no texture to release, so dropping the holder is enough.
  HRESULT made = device->CreateTexture2D(&texture, nullptr, &mirror->texture);
  device->Release();
  if (FAILED(made)) {
    delete mirror;
    return ovrError_Graphics;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  ++State().liveTextureObjects;
  *outMirrorTexture = mirror;
  return ovrSuccess;
}

ovrResult ovr_GetMirrorTextureBufferDX(ovrSession session, ovrMirrorTexture mirror, IID iid, void** outBuffer) {
  if (!outBuffer) return ovrError_InvalidParameter;
  *outBuffer = nullptr;
  if (!Valid(session) || !mirror) return ovrError_InvalidParameter;
  return SUCCEEDED(mirror->texture->QueryInterface(iid, outBuffer)) ? ovrSuccess : ovrError_InvalidParameter;
}

// Gives back the mirror's own reference. Like the chain version, it works without a valid session
// and accepts null.
void ovr_DestroyMirrorTexture(ovrSession, ovrMirrorTexture mirror) {
  if (!mirror) return;
  mirror->texture->Release();
  delete mirror;
  std::lock_guard<std::mutex> guard(State().lock);
  --State().liveTextureObjects;
}

namespace OVRSimulation {

ovrHmdDesc DefaultDescription() {
  ovrHmdDesc desc{};
  desc.Type = ovrHmd_CV1;
  // Copying one byte less than the array holds keeps the final zero of the cleared struct as
  // terminator.
  std::strncpy(desc.ProductName, "Simulated Headset", sizeof(desc.ProductName) - 1);
  std::strncpy(desc.Manufacturer, "Vantor Test Rig", sizeof(desc.Manufacturer) - 1);
  desc.FirmwareMajor = 1;
  desc.FirmwareMinor = 23;
  for (int eye = 0; eye < ovrEye_Count; ++eye) {
    // Values run up, down, left, right, so the default view spans 2.6 vertically and 2.2
    // horizontally.
    desc.DefaultEyeFov[eye] = {1.3f, 1.3f, 1.1f, 1.1f};
    desc.MaxEyeFov[eye] = {1.5f, 1.5f, 1.3f, 1.3f};
  }
  desc.Resolution = {2160, 1200};
  desc.DisplayRefreshRate = 90.0f;
  return desc;
}

// Replaces the description and clears the script, logs and recenter state. Poses therefore have to
// be queued after this call, not before it.
void Attach(const ovrHmdDesc& description) {
  std::lock_guard<std::mutex> guard(State().lock);
  Simulation& state = State();
  state.attached = true;
  state.description = description;
  state.script.clear();
  state.lastPose = {{{0, 0, 0, 1}, {0, 0, 0}}, 0.0};
  state.recenterPending = false;
  state.recenterCount = 0;
  state.origin = ovrTrackingOrigin_EyeLevel;
  state.submitted.clear();
  state.poseFrames.clear();
}

// The logs are kept, so submitted frames can still be read after the headset is gone.
void Detach() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().attached = false;
  State().initialized = false;
}

bool IsAttached() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().attached;
}

void QueueHeadPose(const HeadPose& pose) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().script.push_back(pose);
}

void RequestRecenter() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().recenterPending = true;
}

// Returns a copy taken under the lock. The chain handles in it are not kept alive by the log, so
// one destroyed since then must not be followed.
std::vector<SubmittedFrame> Submitted() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().submitted;
}

std::vector<long long> PoseFrameIndices() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().poseFrames;
}

int RecenterCount() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().recenterCount;
}

ovrTrackingOrigin TrackingOrigin() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().origin;
}

// Comparing the value before and after a piece of work shows whether each chain and mirror made in
// it was destroyed.
int LiveTextureObjects() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().liveTextureObjects;
}

}  // namespace OVRSimulation
