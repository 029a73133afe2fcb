/*
 * Declares the plain structs, enums and functions through which a renderer talks to the headset
 * layer. The intended order is ovr_Initialize, ovr_Create and then texture creation. After that,
 * each frame asks for eye poses, renders into the current swap chain texture, commits it and
 * submits a layer that names the chain. Sessions, chains and mirrors are opaque handles, and each
 * has a destroy function that the caller must use. Calls that can fail return an ovrResult and
 * hand their data back through pointers.
 */
#pragma once
// The head-mounted-display SDK subset the renderer drives: a session, the device description, eye
// render descriptions and tracked eye poses, texture swap chains and the mirror texture on a Direct3D
// device, and frame submission. No headset runtime exists on this platform, so a session is refused
// unless a simulated headset is attached (see OVRSimulation.h).
#include <cstdint>

#include "platform/d3d11/D3D11.h"

using ovrResult = std::int32_t;
using ovrBool = char;
// ovrBool is a char, so pointers to it cannot be mixed with pointers to the four-byte Windows
// BOOL.
constexpr ovrBool ovrFalse = 0;
constexpr ovrBool ovrTrue = 1;

constexpr ovrResult ovrSuccess = 0;
constexpr ovrResult ovrError_MemoryAllocationFailure = -1000;
constexpr ovrResult ovrError_InvalidSession = -1002;
constexpr ovrResult ovrError_InvalidParameter = -1005;
constexpr ovrResult ovrError_Initialize = -3000;
constexpr ovrResult ovrError_NotInitialized = -3001;
constexpr ovrResult ovrError_NoHmd = -6000;
constexpr ovrResult ovrError_TextureSwapChainFull = -1014;
constexpr ovrResult ovrError_TextureSwapChainInvalid = -1015;
constexpr ovrResult ovrError_Graphics = -1016;
// The sign alone decides: zero and positive results count as success, negative ones as failure.
constexpr bool OVR_SUCCESS(ovrResult result) { return result >= 0; }
constexpr bool OVR_FAILURE(ovrResult result) { return result < 0; }

// The three handle types are only declared here, so code that includes this header can pass them
// around but not look inside or delete them.
struct ovrHmdStruct;
using ovrSession = ovrHmdStruct*;
struct ovrTextureSwapChainData;
using ovrTextureSwapChain = ovrTextureSwapChainData*;
struct ovrMirrorTextureData;
using ovrMirrorTexture = ovrMirrorTextureData*;

// Holds the eight raw bytes of a DXGI adapter LUID, for comparison with the adapter a device is
// created on.
struct ovrGraphicsLuid {
  char Reserved[8];
};
struct ovrVector2i {
  int x, y;
};
struct ovrSizei {
  int w, h;
};
struct ovrRecti {
  ovrVector2i Pos;
  ovrSizei Size;
};
struct ovrVector2f {
  float x, y;
};
struct ovrVector3f {
  float x, y, z;
};
// The scalar part w comes last, so "no rotation" is {0, 0, 0, 1} and a zeroed quaternion is not a
// valid orientation.
struct ovrQuatf {
  float x, y, z, w;
};
struct ovrPosef {
  ovrQuatf Orientation;
  ovrVector3f Position;
};
// Indexed row first, with the projection's offsets in the third column. It suits column vectors,
// and code that multiplies row vectors has to transpose it.
struct ovrMatrix4f {
  float M[4][4];
};
// Tangents of the half angles, positive on both sides of the axis, so LeftTan 1.1 reaches -1.1 in
// view space. Brace initialisation depends on this order, with the vertical pair first.
struct ovrFovPort {
  float UpTan;
  float DownTan;
  float LeftTan;
  float RightTan;
};

// ovrEye_Count sizes the per-eye arrays and ends the loops over them, so it is not an eye to pass
// to a function.
enum ovrEyeType : int { ovrEye_Left = 0, ovrEye_Right = 1, ovrEye_Count = 2 };
enum ovrHmdType : int { ovrHmd_None = 0, ovrHmd_CV1 = 14 };
enum ovrTrackingOrigin : int { ovrTrackingOrigin_EyeLevel = 0, ovrTrackingOrigin_FloorLevel = 1 };

struct ovrHmdDesc {
  ovrHmdType Type;
  char ProductName[64];
  char Manufacturer[64];
  short VendorId;
  short ProductId;
  char SerialNumber[24];
  short FirmwareMajor;
  short FirmwareMinor;
  unsigned AvailableHmdCaps;
  unsigned DefaultHmdCaps;
  unsigned AvailableTrackingCaps;
  unsigned DefaultTrackingCaps;
  ovrFovPort DefaultEyeFov[ovrEye_Count];
  ovrFovPort MaxEyeFov[ovrEye_Count];
  // Covers the whole panel with both eyes side by side, so one eye has half of the width.
  ovrSizei Resolution;
  float DisplayRefreshRate;
};

struct ovrEyeRenderDesc {
  ovrEyeType Eye;
  ovrFovPort Fov;
  ovrRecti DistortedViewport;
  ovrVector2f PixelsPerTanAngleAtCenter;
  // Offset from the head centre in head space. An array of these, left eye first, is what
  // ovr_GetEyePoses takes.
  ovrVector3f HmdToEyeOffset;
};

struct ovrInitParams {
  std::uint32_t Flags;
  std::uint32_t RequestedMinorVersion;
  void* LogCallback;
  std::uintptr_t UserData;
  std::uint32_t ConnectionTimeoutMS;
};

// ovr_GetSessionStatus fills this by position, so reordering the flags would silently swap their
// meanings.
struct ovrSessionStatus {
  ovrBool IsVisible;
  ovrBool HmdPresent;
  ovrBool HmdMounted;
  ovrBool DisplayLost;
  ovrBool ShouldQuit;
  ovrBool ShouldRecenter;
};

enum ovrTextureType : int { ovrTexture_2D = 0, ovrTexture_2D_External = 1, ovrTexture_Cube = 2 };
enum ovrTextureFormat : int {
  OVR_FORMAT_UNKNOWN = 0,
  OVR_FORMAT_R8G8B8A8_UNORM = 4,
  OVR_FORMAT_R8G8B8A8_UNORM_SRGB = 5,
};
// Bits to be combined, unlike the numbered texture types and formats above.
enum ovrTextureMiscFlags : unsigned { ovrTextureMisc_None = 0, ovrTextureMisc_DX_Typeless = 0x0001 };
enum ovrTextureBindFlags : unsigned {
  ovrTextureBind_None = 0,
  ovrTextureBind_DX_RenderTarget = 0x0001,
  ovrTextureBind_DX_UnorderedAccess = 0x0002,
  ovrTextureBind_DX_DepthStencil = 0x0004,
};

// Chain creation accepts a 2D texture with ArraySize 1, SampleCount 1, at least one mip level and
// sides from 1 to 8192. A zeroed struct is therefore refused until these are filled in.
struct ovrTextureSwapChainDesc {
  ovrTextureType Type;
  ovrTextureFormat Format;
  int ArraySize;
  int Width;
  int Height;
  int MipLevels;
  int SampleCount;
  ovrBool StaticImage;
  unsigned MiscFlags;
  unsigned BindFlags;
};

// The mirror is created typeless whatever MiscFlags holds.
struct ovrMirrorTextureDesc {
  ovrTextureFormat Format;
  int Width;
  int Height;
  unsigned MiscFlags;
};

enum ovrLayerType : int { ovrLayerType_Disabled = 0, ovrLayerType_EyeFov = 1 };
struct ovrLayerHeader {
  ovrLayerType Type;
  unsigned Flags;
};
// The header must remain the first member: ovr_SubmitFrame receives a pointer to it and copies the
// whole layer from that address.
struct ovrLayerEyeFov {
  ovrLayerHeader Header;
  ovrTextureSwapChain ColorTexture[ovrEye_Count];
  ovrRecti Viewport[ovrEye_Count];
  ovrFovPort Fov[ovrEye_Count];
  ovrPosef RenderPose[ovrEye_Count];
  double SensorSampleTime;
};
struct ovrViewScaleDesc;

enum ovrProjectionModifier : unsigned { ovrProjection_None = 0, ovrProjection_LeftHanded = 0x01 };

ovrResult ovr_Initialize(const ovrInitParams* params);
void ovr_Shutdown();
ovrResult ovr_Create(ovrSession* session, ovrGraphicsLuid* adapter);
void ovr_Destroy(ovrSession session);
ovrHmdDesc ovr_GetHmdDesc(ovrSession session);
ovrEyeRenderDesc ovr_GetRenderDesc(ovrSession session, ovrEyeType eye, ovrFovPort fov);
ovrResult ovr_SetTrackingOriginType(ovrSession session, ovrTrackingOrigin origin);
ovrTrackingOrigin ovr_GetTrackingOriginType(ovrSession session);
// Call it once per frame, since each successful call moves the scripted head motion on by one
// pose. The sample time pointer may be null.
void ovr_GetEyePoses(ovrSession session, long long frameIndex, ovrBool latencyMarker,
                     const ovrVector3f hmdToEyeOffset[2], ovrPosef outEyePoses[2], double* outSensorSampleTime);
ovrResult ovr_GetSessionStatus(ovrSession session, ovrSessionStatus* status);
ovrResult ovr_RecenterTrackingOrigin(ovrSession session);
// Commit the chains first, because the frame is recorded with the index each chain had committed
// at the time of this call.
ovrResult ovr_SubmitFrame(ovrSession session, long long frameIndex, const ovrViewScaleDesc* viewScaleDesc,
                          ovrLayerHeader const* const* layerPtrList, unsigned layerCount);

// Left-handed projection when `projectionModFlags` has ovrProjection_LeftHanded: depth runs from 0 at
// `znear` to 1 at `zfar`.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned projectionModFlags);

ovrSizei ovr_GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel);
ovrResult ovr_CreateTextureSwapChainDX(ovrSession session, IUnknown* d3dPtr, const ovrTextureSwapChainDesc* desc,
                                       ovrTextureSwapChain* outTextureSet);
ovrResult ovr_GetTextureSwapChainLength(ovrSession session, ovrTextureSwapChain chain, int* outLength);
ovrResult ovr_GetTextureSwapChainCurrentIndex(ovrSession session, ovrTextureSwapChain chain, int* outIndex);
// Pass -1 for the texture to render into next, or an index below the chain length. The caller
// releases the interface it receives.
ovrResult ovr_GetTextureSwapChainBufferDX(ovrSession session, ovrTextureSwapChain chain, int index, IID iid,
                                          void** outBuffer);
ovrResult ovr_CommitTextureSwapChain(ovrSession session, ovrTextureSwapChain chain);
void ovr_DestroyTextureSwapChain(ovrSession session, ovrTextureSwapChain chain);
ovrResult ovr_CreateMirrorTextureDX(ovrSession session, IUnknown* d3dPtr, const ovrMirrorTextureDesc* desc,
                                    ovrMirrorTexture* outMirrorTexture);
ovrResult ovr_GetMirrorTextureBufferDX(ovrSession session, ovrMirrorTexture mirror, IID iid, void** outBuffer);
void ovr_DestroyMirrorTexture(ovrSession session, ovrMirrorTexture mirror);
