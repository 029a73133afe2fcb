/*
 * Checks the headset calls against a simulated runtime, with real Direct3D 11 textures where
 * images are involved. The simulation is process-wide: tests queue head poses and requests in it,
 * call the ovr functions, and then read back which frames and poses it recorded. It has to be
 * attached before the runtime is initialised and a session created, and the fixture undoes these
 * steps in reverse. Textures are drawn into, committed and submitted in that order, and the count
 * of live objects shows whether they were given back. The projection test needs neither session
 * nor device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/d3d11/Dxgi.h"
#include "platform/hmd/OVR.h"
#include "platform/hmd/OVRSimulation.h"

namespace {

// Owns one reference each to a device and its context and releases them at the end of the test. It
// must not be copied, as both copies would release the same pointers. A constructor can't use
// fatal assertions, so a failed creation leaves null pointers, which the destructor allows for.
struct Device {
  Device() {
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
    D3D_FEATURE_LEVEL level;
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1, D3D11_SDK_VERSION, &device,
                                &level, &context),
              S_OK);
  }
  ~Device() {
    if (context) context->Release();
    if (device) device->Release();
  }
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
};

// Gives each test a session on a freshly attached simulation. Attaching comes first because
// initialising fails while no simulated headset is present, as the test without one shows.
class Headset : public ::testing::Test {
 protected:
  void SetUp() override {
    OVRSimulation::Attach(OVRSimulation::DefaultDescription());
    ASSERT_TRUE(OVR_SUCCESS(ovr_Initialize(nullptr)));
    ASSERT_TRUE(OVR_SUCCESS(ovr_Create(&session, &luid)));
  }
  void TearDown() override {
    // The session goes before the runtime it belongs to, and the simulation goes last, since the
    // two calls before it still work on it.
    ovr_Destroy(session);
    ovr_Shutdown();
    OVRSimulation::Detach();
  }

  ovrSession session = nullptr;
  ovrGraphicsLuid luid{};
};

TEST(HeadsetAbsent, NoRuntimeMeansNoSession) {
  // Removes any simulation still attached, so the result doesn't depend on which tests ran
  // earlier.
  OVRSimulation::Detach();
  EXPECT_TRUE(OVR_FAILURE(ovr_Initialize(nullptr)));
  // Starts as a non-null value, so the check below proves that the failed call itself cleared it.
  ovrSession session = reinterpret_cast<ovrSession>(1);
  ovrGraphicsLuid luid;
  EXPECT_TRUE(OVR_FAILURE(ovr_Create(&session, &luid)));
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(ovr_GetHmdDesc(nullptr).Type, ovrHmd_None);
}

TEST_F(Headset, DescribesItselfOnTheFirstAdapter) {
  ovrHmdDesc desc = ovr_GetHmdDesc(session);
  EXPECT_STREQ(desc.ProductName, "Simulated Headset");
  EXPECT_EQ(desc.FirmwareMajor, 1);
  EXPECT_EQ(desc.FirmwareMinor, 23);
  IDXGIFactory2* factory = nullptr;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  IDXGIAdapter* adapter = nullptr;
  ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
  DXGI_ADAPTER_DESC adapterDesc{};
  ASSERT_EQ(adapter->GetDesc(&adapterDesc), S_OK);
  // The session's graphics id must equal the id of adapter 0. An application uses it to choose the
  // device that it renders with.
  EXPECT_EQ(std::memcmp(luid.Reserved, &adapterDesc.AdapterLuid, 8), 0);
  adapter->Release();
  factory->Release();

  ovrEyeRenderDesc left = ovr_GetRenderDesc(session, ovrEye_Left, desc.DefaultEyeFov[0]);
  ovrEyeRenderDesc right = ovr_GetRenderDesc(session, ovrEye_Right, desc.DefaultEyeFov[1]);
  // The eyes sit 0.032 to either side of the centre, so they are 0.064 apart.
  EXPECT_FLOAT_EQ(right.HmdToEyeOffset.x - left.HmdToEyeOffset.x, 0.064f);
  EXPECT_FLOAT_EQ(left.Fov.UpTan, desc.DefaultEyeFov[0].UpTan);
  ovrSizei size = ovr_GetFovTextureSize(session, ovrEye_Left, desc.DefaultEyeFov[0], 1.0f);
  EXPECT_EQ(size.w, 1080);
  EXPECT_EQ(size.h, 1200);
}

// Each call for eye poses takes the next queued head pose and records its frame index. An eye's
// position is the head's position plus its offset turned by the head's rotation.
TEST_F(Headset, EyePosesFollowTheScriptedHeadAndItsOffsets) {
  ovrVector3f offsets[2] = {{-0.032f, 0, 0}, {0.032f, 0, 0}};
  // A quarter turn about +Y maps +X onto -Z.
  float half = std::sqrt(0.5f);
  OVRSimulation::QueueHeadPose({{{0, 0, 0, 1}, {0, 1.7f, 0}}, 10.0});
  OVRSimulation::QueueHeadPose({{{0, half, 0, half}, {1, 1.7f, 0}}, 10.5});
  ovrPosef poses[2];
  double time = 0;
  ovr_GetEyePoses(session, 7, ovrTrue, offsets, poses, &time);
  EXPECT_DOUBLE_EQ(time, 10.0);
  EXPECT_FLOAT_EQ(poses[0].Position.x, -0.032f);
  EXPECT_FLOAT_EQ(poses[1].Position.y, 1.7f);
  ovr_GetEyePoses(session, 8, ovrTrue, offsets, poses, &time);
  EXPECT_DOUBLE_EQ(time, 10.5);
  EXPECT_NEAR(poses[1].Position.x, 1.0f, 1e-6);
  // The right eye's offset of 0.032 along +X turns onto -Z, so from a head at (1, 1.7, 0) the eye
  // ends at (1, 1.7, -0.032).
  EXPECT_NEAR(poses[1].Position.z, -0.032f, 1e-6);
  // The queue is empty by now; the third frame must repeat the last pose and still be recorded.
  ovr_GetEyePoses(session, 9, ovrTrue, offsets, poses, &time);
  EXPECT_DOUBLE_EQ(time, 10.5) << "the last pose stays";
  EXPECT_EQ(OVRSimulation::PoseFrameIndices(), (std::vector<long long>{7, 8, 9}));

  ovrSessionStatus status{};
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetSessionStatus(session, &status)));
  EXPECT_FALSE(status.ShouldRecenter);
  OVRSimulation::RequestRecenter();
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetSessionStatus(session, &status)));
  EXPECT_TRUE(status.ShouldRecenter);
  // Clears the pending request, so the next status reads false again.
  ovr_RecenterTrackingOrigin(session);
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetSessionStatus(session, &status)));
  EXPECT_FALSE(status.ShouldRecenter);
  EXPECT_EQ(OVRSimulation::RecenterCount(), 1);
  ovr_SetTrackingOriginType(session, ovrTrackingOrigin_FloorLevel);
  EXPECT_EQ(OVRSimulation::TrackingOrigin(), ovrTrackingOrigin_FloorLevel);
}

TEST(HeadsetProjection, LeftHandedDepthRunsFromNearToFar) {
  ovrFovPort fov{1.0f, 1.0f, 0.5f, 1.5f};
  ovrMatrix4f m = ovrMatrix4f_Projection(fov, 0.1f, 100.0f, ovrProjection_LeftHanded);
  // Depth after the perspective division, for a point on the view axis: the third row gives z, the
  // fourth gives w.
  auto depthAt = [&](float z) { return (m.M[2][2] * z + m.M[2][3]) / (m.M[3][2] * z); };
  EXPECT_NEAR(depthAt(0.1f), 0.0f, 1e-5);
  EXPECT_NEAR(depthAt(100.0f), 1.0f, 1e-5);
  // The scale is 2 divided by the sum of the two opposite tangents: 2 / (1 + 1) here and 2 / (0.5
  // + 1.5) across, so both are 1 although the view is off-centre sideways.
  EXPECT_FLOAT_EQ(m.M[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m.M[0][0], 1.0f);
  // The edges of the field of view land on x = -1 and x = +1.
  EXPECT_NEAR((m.M[0][0] * -0.5f + m.M[0][2]) / m.M[3][2], -1.0f, 1e-6);
  // The sideways shift is -0.5, so the right edge gives 1.5 - 0.5 = 1 and the left edge -0.5 - 0.5
  // = -1.
  EXPECT_NEAR((m.M[0][0] * 1.5f + m.M[0][2]) / m.M[3][2], 1.0f, 1e-6);
  // An empty field of view and equal near and far planes would each lead to a division by zero;
  // the matrix must still hold finite numbers.
  ovrMatrix4f flat = ovrMatrix4f_Projection({0, 0, 0, 0}, 1.0f, 1.0f, ovrProjection_LeftHanded);
  for (auto& row : flat.M)
    for (float value : row) EXPECT_TRUE(std::isfinite(value));
}

TEST_F(Headset, SwapChainsAreRealTexturesAndFramesAreRecorded) {
  Device gpu;
  ASSERT_NE(gpu.device, nullptr);
  ovrTextureSwapChainDesc desc{ovrTexture_2D, OVR_FORMAT_R8G8B8A8_UNORM_SRGB, 1, 64, 32, 1, 1, ovrFalse,
                               ovrTextureMisc_DX_Typeless, ovrTextureBind_DX_RenderTarget};
  ovrTextureSwapChain chains[2] = {};
  for (auto& chain : chains) ASSERT_TRUE(OVR_SUCCESS(ovr_CreateTextureSwapChainDX(session, gpu.device, &desc, &chain)));
  int length = 0;
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetTextureSwapChainLength(session, chains[0], &length)));
  EXPECT_GE(length, 2);
  EXPECT_LE(length, 16);

  // Render into the current texture through a plain view of the typeless texture, and read it back.
  int index = -1;
  ASSERT_TRUE(OVR_SUCCESS(ovr_GetTextureSwapChainCurrentIndex(session, chains[0], &index)));
  ID3D11Texture2D* texture = nullptr;
  ASSERT_TRUE(OVR_SUCCESS(
      ovr_GetTextureSwapChainBufferDX(session, chains[0], index, IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture))));
  D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
  // The chain was asked for as sRGB. A view in the plain format is possible because the texture
  // beneath it is typeless.
  viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
  ID3D11RenderTargetView* view = nullptr;
  ASSERT_EQ(gpu.device->CreateRenderTargetView(texture, &viewDesc, &view), S_OK);
  // Channels of 0 and 1 are stored the same with or without the sRGB curve, so the bytes read back
  // don't depend on it.
  const float red[4] = {1, 0, 0, 1};
  gpu.context->ClearRenderTargetView(view, red);
  // The CPU can't map the render target directly, so it is copied into a staging texture. Size and
  // format family have to match for CopyResource.
  D3D11_TEXTURE2D_DESC stagingDesc{64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0,
                                   D3D11_CPU_ACCESS_READ, 0};
  ID3D11Texture2D* staging = nullptr;
  ASSERT_EQ(gpu.device->CreateTexture2D(&stagingDesc, nullptr, &staging), S_OK);
  gpu.context->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  ASSERT_EQ(gpu.context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  const auto* pixel = static_cast<const std::uint8_t*>(mapped.pData);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  gpu.context->Unmap(staging, 0);
  staging->Release();
  view->Release();
  texture->Release();

  // Committing hands over the texture just drawn and moves the chain to its next one, so it has to
  // come after the rendering and before the submit.
  for (auto& chain : chains) ASSERT_TRUE(OVR_SUCCESS(ovr_CommitTextureSwapChain(session, chain)));
  ovrLayerEyeFov layer{};
  layer.Header = {ovrLayerType_EyeFov, 0};
  layer.ColorTexture[0] = chains[0];
  layer.ColorTexture[1] = chains[1];
  layer.SensorSampleTime = 3.25;
  const ovrLayerHeader* layers[1] = {&layer.Header};
  ASSERT_TRUE(OVR_SUCCESS(ovr_SubmitFrame(session, 4, nullptr, layers, 1)));
  std::vector<OVRSimulation::SubmittedFrame> frames = OVRSimulation::Submitted();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frameIndex, 4);
  // The frame must refer to the texture that was drawn into, not to the one that became current
  // with the commit.
  EXPECT_EQ(frames[0].committedIndex[0], index);
  EXPECT_DOUBLE_EQ(frames[0].layer.SensorSampleTime, 3.25);
  int next = -1;
  ovr_GetTextureSwapChainCurrentIndex(session, chains[0], &next);
  // The index wraps at the end of the chain: with three textures, 2 is followed by 0.
  EXPECT_EQ(next, (index + 1) % length);

  ovrMirrorTextureDesc mirrorDesc{OVR_FORMAT_R8G8B8A8_UNORM_SRGB, 1080, 600, 0};
  ovrMirrorTexture mirror = nullptr;
  ASSERT_TRUE(OVR_SUCCESS(ovr_CreateMirrorTextureDX(session, gpu.device, &mirrorDesc, &mirror)));
  ID3D11Texture2D* mirrorTexture = nullptr;
  ASSERT_TRUE(OVR_SUCCESS(
      ovr_GetMirrorTextureBufferDX(session, mirror, IID_ID3D11Texture2D, reinterpret_cast<void**>(&mirrorTexture))));
  D3D11_TEXTURE2D_DESC mirrorTextureDesc{};
  mirrorTexture->GetDesc(&mirrorTextureDesc);
  EXPECT_EQ(mirrorTextureDesc.Width, 1080u);
  mirrorTexture->Release();

  // Two chains and one mirror. Each chain counts as one object, however many textures it holds.
  EXPECT_EQ(OVRSimulation::LiveTextureObjects(), 3);
  ovr_DestroyMirrorTexture(session, mirror);
  for (auto& chain : chains) ovr_DestroyTextureSwapChain(session, chain);
  EXPECT_EQ(OVRSimulation::LiveTextureObjects(), 0);
}

TEST_F(Headset, BadRequestsAreRefused) {
  Device gpu;
  ovrTextureSwapChain chain = nullptr;
  struct Case {
    const char* what;
    ovrTextureSwapChainDesc desc;
  };
  // Each request is wrong in one respect, so a refusal can be traced to it. A width of 100000 is
  // beyond the 16384 that feature level 11_0 allows.
  const Case cases[] = {
      {"too wide", {ovrTexture_2D, OVR_FORMAT_R8G8B8A8_UNORM_SRGB, 1, 100000, 32, 1, 1, 0, 0, 1}},
      {"no height", {ovrTexture_2D, OVR_FORMAT_R8G8B8A8_UNORM_SRGB, 1, 64, 0, 1, 1, 0, 0, 1}},
      {"cube", {ovrTexture_Cube, OVR_FORMAT_R8G8B8A8_UNORM_SRGB, 1, 64, 64, 1, 1, 0, 0, 1}},
      {"unknown format", {ovrTexture_2D, OVR_FORMAT_UNKNOWN, 1, 64, 64, 1, 1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(OVR_FAILURE(ovr_CreateTextureSwapChainDX(session, gpu.device, &c.desc, &chain))) << c.what;
    // A refused request must not leave a handle behind that the caller might destroy later.
    EXPECT_EQ(chain, nullptr) << c.what;
  }
  // Only a bare header, with no layer data after it, so the type has to be checked before anything
  // beyond the header is read.
  ovrLayerHeader wrong{ovrLayerType_Disabled, 0};
  const ovrLayerHeader* layers[1] = {&wrong};
  EXPECT_TRUE(OVR_FAILURE(ovr_SubmitFrame(session, 0, nullptr, layers, 1)));
  // A refused frame must not show up among the submitted ones.
  EXPECT_TRUE(OVRSimulation::Submitted().empty());
  EXPECT_EQ(OVRSimulation::LiveTextureObjects(), 0);
}

}  // namespace
