/*
 * Runs the headset code against a simulated runtime, from opening the session to submitting
 * frames. A queued head pose goes through UpdateCamera or UpdateFromViews into the eye attributes
 * of a camera node, and RenderView draws both eyes and submits one layer. The simulation and the
 * call log are global state, so the fixture attaches the simulation before the headset opens and
 * detaches it after the headset has shut down. The view record ties the parts together: it names
 * the camera and asks for the headset.
 */
#include "library/d3d/d3d11/Oculus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ObjectsFixture.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11ViewOculus.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/OculusEyeTargets.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/data/CustomDataView.h"
#include "platform/d3d11/CallLog.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/hmd/OVRSimulation.h"

namespace QEL::test {
namespace {

TEST(Oculus, WithoutAHeadsetNothingOpensAndTheDescriptionSaysSo) {
  // Detaching first makes Init fail whatever ran before; the getters must then return their
  // placeholder texts instead of empty strings.
  OVRSimulation::Detach();
  Oculus headset;
  EXPECT_FALSE(headset.Init());
  EXPECT_FALSE(headset.IsConnected());
  EXPECT_EQ(headset.GetProductName(), String(u"Not Found"));
  EXPECT_EQ(headset.GetManufacturer(), String(u" ---"));
  EXPECT_EQ(headset.GetFirmwareVersion(), String(u" ---"));
  EXPECT_FALSE(headset.UpdateFromViews());
  EXPECT_TRUE(headset.InitEyeTextures(nullptr)) << "nothing to make without a session";
}

class HeadsetTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    CreateD3DResourceRegistry();
    ClearShaderCache();
    // The simulation has to be attached before Init, which looks for a headset. The resource
    // registry and the empty shader cache are likewise in place before the engine initialises.
    OVRSimulation::Attach(OVRSimulation::DefaultDescription());
    ASSERT_TRUE(headset.Init());
    ASSERT_TRUE(engine.InitCommon());
    camera = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
    // These planes feed the projection matrix that the eye pose test compares, where they appear
    // again as 0.1f and 100.0f.
    Own(camera)->SetFloat64(NodeCameraOculus::kNearPlaneId, 0.1);
    Own(camera)->SetFloat64(NodeCameraOculus::kFarPlaneId, 100.0);
    ASSERT_TRUE(record.InitDefaultAttributes());
    record.GetAttributes()->SetInt32(CustomDataView::kViewTypeId, 5);
    record.GetAttributes()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
    record.GetAttributes()->SetBool(Oculus::kUseHeadsetId, true);
  }
  void TearDown() override {
    // The log is switched off and emptied first, since it is global and would otherwise carry
    // calls into the next test. The headset closes its session while the simulation is still
    // attached.
    D3D11Layer::CallLog::SetEnabled(false);
    D3D11Layer::CallLog::Clear();
    headset.Shutdown();
    OVRSimulation::Detach();
    ObjectsTest::TearDown();
  }
  // The context holds plain pointers to fixture members and to the view, so it must not outlive
  // either.
  RenderContext Context(D3DView* view) { return RenderContext{&document, &record, &engine, view}; }

  Oculus headset;
  D3D11Engine engine{D3D11Engine::kHeadsetEngineId};
  NodeCameraOculus* camera = nullptr;
  CustomDataView record;
};

TEST_F(HeadsetTest, TheSimulatedHeadsetDescribesItself) {
  EXPECT_TRUE(headset.IsConnected());
  EXPECT_EQ(headset.GetProductName(), String(u"Simulated Headset"));
  EXPECT_EQ(headset.GetFirmwareVersion(), String(u"1.23"));
  EXPECT_EQ(OVRSimulation::TrackingOrigin(), ovrTrackingOrigin_FloorLevel);
}

TEST_F(HeadsetTest, EyePosesBecomeTheCamerasEyeAttributes) {
  // The identity orientation keeps the eye offsets on the x axis, so the head position can be read
  // back directly: y stays 1.5, z = 2.0 becomes -2.0, and the eyes differ in x by 0.064.
  OVRSimulation::HeadPose pose = {};
  pose.pose.Orientation = {0, 0, 0, 1};
  pose.pose.Position = {0.5f, 1.5f, 2.0f};
  pose.sampleTime = 3.0;
  OVRSimulation::QueueHeadPose(pose);
  ASSERT_TRUE(headset.UpdateCamera(camera));
  const Vector left = Own(camera)->GetVector(0x3200);
  const Vector right = Own(camera)->GetVector(0x3300);
  EXPECT_NEAR(left.y, 1.5, 1e-6);
  EXPECT_NEAR(left.z, -2.0, 1e-6) << "z turns from the headset's handedness";
  EXPECT_NEAR(right.x - left.x, 0.064, 1e-4) << "the eyes lie their offsets apart";
  EXPECT_EQ(Own(camera)->GetVector(0x3210).w, 1.0);
  EXPECT_GT(Own(camera)->GetFloat64(0x3100), 0.0);
  EXPECT_GT(Own(camera)->GetFloat64(0x3130), 0.0);
  const Matrix projection = Own(camera)->GetMatrix(0x3230);
  // The expected matrix comes from the runtime's own helper, using the left eye's default field of
  // view. It holds floats while the attribute holds doubles, hence the cast before comparing.
  const ovrMatrix4f expected = ovrMatrix4f_Projection(ovr_GetRenderDesc(headset.GetSession(), ovrEye_Left,
                                                                          headset.GetDescription().DefaultEyeFov[0])
                                                          .Fov,
                                                      0.1f, 100.0f, ovrProjection_LeftHanded);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(static_cast<float>(projection.m[r][c]), expected.M[r][c]);
  // Exactly one pose was requested so far, under frame index 0.
  EXPECT_EQ(OVRSimulation::PoseFrameIndices(), std::vector<long long>{0});

  // A changed tracking origin takes effect with the next UpdateCamera; value 1 selects eye level
  // in place of the floor level set at the start.
  Own(camera)->SetInt32(NodeCameraOculus::kTrackingOriginId, 1);
  headset.UpdateCamera(camera);
  EXPECT_EQ(OVRSimulation::TrackingOrigin(), ovrTrackingOrigin_EyeLevel);
}

TEST_F(HeadsetTest, OnlyTheFirstViewAskingForTheHeadsetUpdatesItsCamera) {
  // Three records compete. The first names a camera but does not ask for the headset, the second
  // asks for the new camera, and the third asks for the fixture's camera.
  auto* second = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
  CustomDataView other;
  ASSERT_TRUE(other.InitDefaultAttributes());
  other.GetAttributes()->SetInt32(CustomDataView::kCameraId, second->GetObjectId());
  other.GetAttributes()->SetBool(Oculus::kUseHeadsetId, true);
  CustomDataView notAsking;
  ASSERT_TRUE(notAsking.InitDefaultAttributes());
  notAsking.GetAttributes()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
  OVRSimulation::HeadPose pose = {};
  pose.pose.Orientation = {0, 0, 0, 1};
  pose.pose.Position = {0, 7, 0};
  OVRSimulation::QueueHeadPose(pose);

  Array<CustomDataView*> records;
  // The order of adding decides the result: notAsking is passed over, other wins and its camera
  // receives y = 7, and record comes too late, so its camera keeps y = 0.
  records.Add(&notAsking);
  records.Add(&other);
  records.Add(&record);
  EXPECT_TRUE(headset.UpdateFromViews(records, &Library()));
  EXPECT_NEAR(Own(second)->GetVector(0x3200).y, 7.0, 1e-6);
  EXPECT_EQ(Own(camera)->GetVector(0x3200).y, 0.0) << "the later view's camera is left alone";
}

// The viewport window the mirror image goes to.
HWND MirrorWindow() { return reinterpret_cast<HWND>(0x0C0); }
bool ProvideMirror(HWND window, NativeSurface* surface) {
  // The surface keeps only a raw pointer, so the pixels are static and outlive the call. Each
  // accepted call refills the same 1080 x 600 x 4 bytes with zeros, with a pitch of 4320 bytes per
  // row.
  static std::vector<BYTE> pixels;
  // Returning false for other windows leaves the surface untouched.
  if (window != MirrorWindow()) return false;
  pixels.assign(1080 * 600 * 4, 0);
  surface->kind = NativeSurfaceKind::Memory;
  surface->width = 1080;
  surface->height = 600;
  surface->pixels = pixels.data();
  surface->pitch = 1080 * 4;
  return true;
}

// multisampling is the attribute value, not a sample count: 0 draws into the swap chain, 1 uses
// multisampled target view 0 and 2 uses view 1.
struct FrameCase {
  std::int32_t multisampling;
  bool mirror;
};

TEST_F(HeadsetTest, FramesDrawIntoTheEyeTargetsAndAreSubmittedUnderTheirPoseIndex) {
  const FrameCase cases[] = {{0, true}, {1, true}, {2, false}};
  for (const FrameCase& c : cases) {
    record.GetAttributes()->SetInt32(Oculus::kMultisamplingId, c.multisampling);
    // The attribute is negative, so a wanted mirror is written as 0.
    record.GetAttributes()->SetInt32(Oculus::kNoMirrorId, c.mirror ? 0 : 1);
    D3D11ViewOculus view(&engine, nullptr, nullptr, &headset);
    // The surface provider is global; the previous one is kept and put back at the end of each
    // case. Ours is installed before the window is set and the device reset, so that the mirror
    // window can be resolved.
    const NativeSurfaceProvider previous = GetNativeSurfaceProvider();
    SetNativeSurfaceProvider(ProvideMirror);
    view.SetViewportWindow(MirrorWindow());
    ASSERT_TRUE(view.OnResetDevice());
    ASSERT_NE(view.GetSwapChain(), nullptr);
    ASSERT_NE(headset.GetEyeTargets(0), nullptr);
    ASSERT_NE(headset.GetMirrorTexture(), nullptr);
    RenderContext context = Context(&view);
    // Submissions add up over the cases, so the check below counts from here.
    const std::size_t before = OVRSimulation::Submitted().size();
    // The log is cleared and enabled only around RenderView, which keeps the calls of
    // OnResetDevice out of the counts.
    D3D11Layer::CallLog::Clear();
    D3D11Layer::CallLog::SetEnabled(true);
    ASSERT_TRUE(view.RenderView(context, 1, nullptr, 0.0, false)) << c.multisampling;
    D3D11Layer::CallLog::SetEnabled(false);

    const auto submitted = OVRSimulation::Submitted();
    ASSERT_EQ(submitted.size(), before + 1);
    const auto poses = OVRSimulation::PoseFrameIndices();
    // The layer must carry the index under which its pose was fetched, because the runtime pairs
    // the image with that pose.
    EXPECT_EQ(submitted.back().frameIndex, poses.back()) << "the pose index is the submitted one";
    EXPECT_EQ(submitted.back().layer.Header.Type, ovrLayerType_EyeFov);

    const auto targets = D3D11Layer::CallLog::Find("OMSetRenderTargets");
    ASSERT_EQ(targets.size(), 2u) << "one pass per eye";
    const auto resolves = D3D11Layer::CallLog::Find("ResolveSubresource");
    for (int eye = 0; eye < 2; ++eye) {
      OculusEyeTargets* eyeTargets = headset.GetEyeTargets(eye);
      if (c.multisampling == 0) {
        // The swap chain rotates through several textures, so any of its views is accepted and the
        // test does not depend on which one is current.
        bool swapView = false;
        for (int i = 0; i < eyeTargets->GetTextureCount(); ++i)
          swapView = swapView || targets[eye].objects[0] == eyeTargets->GetTargetView(i);
        EXPECT_TRUE(swapView) << "straight into the swap chain";
      } else {
        const int k = c.multisampling == 1 ? 0 : 1;
        EXPECT_EQ(targets[eye].objects[0], eyeTargets->GetMultisampledTargetView(k)) << c.multisampling;
      }
    }
    // Multisampled targets need one resolve per eye, two in all; drawing straight into the swap
    // chain needs none.
    EXPECT_EQ(resolves.size(), c.multisampling == 0 ? 0u : 2u);
    EXPECT_EQ(D3D11Layer::CallLog::Find("CopyResource").size(), c.mirror ? 1u : 0u) << "the mirror image";
    SetNativeSurfaceProvider(previous);
  }
}

TEST_F(HeadsetTest, AViewOfAnotherCameraDrawsNothing) {
  D3D11ViewOculus view(&engine, nullptr, nullptr, &headset);
  // With camera id -1 the record names no camera, so RenderView must return false before anything
  // is submitted.
  record.GetAttributes()->SetInt32(CustomDataView::kCameraId, -1);
  RenderContext context = Context(&view);
  // An event collection is made beforehand so that the last check has something to see: a refused
  // frame must still leave no events behind.
  view.CreateRenderEventCollection(8, Vector{});
  EXPECT_FALSE(view.RenderView(context, 1, nullptr, 0.0, false));
  EXPECT_TRUE(OVRSimulation::Submitted().empty());
  EXPECT_EQ(view.GetEvents().GetCount(), 0);
}

}  // namespace
}  // namespace QEL::test
