/*
 * Draws one collected frame twice, once per eye, into the headset's texture swap chains and then
 * copies the headset's mirror image to a window. OnResetDevice comes first: it has the headset
 * make the eye targets and creates the window's swap chain. RenderView then updates the camera,
 * derives a view matrix for each eye from it, runs the same event list against that eye's target
 * and commits the texture. The events are deleted once both eyes are drawn, or at once when
 * drawing cannot start.
 */
#include "library/d3d/d3d11/D3D11ViewOculus.h"

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/d3d/d3d11/OculusEyeTargets.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/objects/NodeCameraOculus.h"
#include "library/view/ControlView3D.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"

namespace QEL {

namespace {

NodeCameraOculus* HeadsetCamera(const RenderContext& context) {
  if (!context.document || !context.viewRecord) return nullptr;
  ClassLibrary* objects = context.document->GetClassLibrary();
  BaseClass* camera = objects ? objects->FindObject(context.viewRecord->GetCameraNodeId()) : nullptr;
  if (!camera) return nullptr;
  const std::int32_t id = camera->GetClassId();
  // The static_cast below checks nothing at run time, so this range test, with both bounds
  // included, is what makes the downcast valid.
  if (id < Oculus::kCameraClassFirst || id > Oculus::kCameraClassLast) return nullptr;
  return static_cast<NodeCameraOculus*>(static_cast<Node*>(camera));
}

}  // namespace

D3D11ViewOculus::D3D11ViewOculus(D3D11Engine* engine, Window* owner, ControlView3D* viewport, Oculus* headset)
    : D3D11View(engine), headset(headset) {
  this->owner = owner;
  this->viewport = viewport;
  Init(512, 512);
  // Registration comes last, so the engine lists the view only after its owner, viewport and size
  // are set.
  if (engine) engine->AddView(this);
}

bool D3D11ViewOculus::OnResetDevice() {
  statistics.NameTimers();
  if (!engine || !engine->GetDevice() || !headset) return false;
  if (!headset->InitEyeTextures(engine->GetDevice())) return false;
  // Without a window there is nothing to mirror to, yet the reset still succeeds; swapChain stays
  // null and RenderView skips the mirror.
  if (swapChain || !GetViewportWindow()) return true;
  DXGI_SWAP_CHAIN_DESC1 desc = {};
  // Half the headset's resolution along each axis: 2160 x 1200 would give a back buffer of 1080 x
  // 600.
  desc.Width = static_cast<UINT>(headset->GetDescription().Resolution.w / 2);
  desc.Height = static_cast<UINT>(headset->GetDescription().Resolution.h / 2);
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 1;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  const HRESULT hr = engine->GetDxgiFactory()
                         ? engine->GetDxgiFactory()->CreateSwapChainForHwnd(engine->GetDevice(), GetViewportWindow(),
                                                                             &desc, nullptr, nullptr, &swapChain)
                         : E_FAIL;
  if (FAILED(hr)) {
    swapChain = nullptr;
    engine->LogErrorHr(u"D3D11ViewOculus::OnResetDevice - CreateSwapChain", hr);
    return false;
  }
  return true;
}

bool D3D11ViewOculus::RenderView(RenderContext& context, std::int32_t pass, ControlView3D*, double, bool) {
  NodeCameraOculus* camera = HeadsetCamera(context);
  ovrSession session = headset ? headset->GetSession() : nullptr;
  if (!camera || !session || !engine || !engine->GetContext() || !headset->GetEyeTargets(0) ||
      !headset->GetEyeTargets(1)) {
    // The events were collected for this frame only, so they must go even when nothing is drawn.
    DeleteEvents();
    return false;
  }
  const DataContainer* attributes = context.viewRecord->GetAttributes();
  const std::int32_t multisampling = attributes ? attributes->GetInt32(Oculus::kMultisamplingId) : 0;
  // Called once ahead of the loop, so both eyes draw from the same camera update.
  headset->UpdateCamera(camera);
  ID3D11DeviceContext* device = engine->GetContext();
  if (engine->GetD2DContext()) engine->GetD2DContext()->SetTarget(nullptr);

  for (std::int32_t eye = 0; eye < ovrEye_Count; ++eye) {
    OculusEyeTargets* targets = headset->GetEyeTargets(eye);
    int current = 0;
    // A commit moves the swap chain on to its next texture, so the index is read anew for each eye
    // and frame.
    ovr_GetTextureSwapChainCurrentIndex(session, targets->GetSwapChain(), &current);
    // Setting 1 picks multisampled target 0 and any other non-zero value picks target 1. At 0 the
    // eye is drawn straight into the swap chain's current texture and k goes unused.
    const std::int32_t k = multisampling == 1 ? 0 : 1;
    ID3D11RenderTargetView* target =
        multisampling != 0 ? targets->GetMultisampledTargetView(k) : targets->GetTargetView(current);
    ID3D11DepthStencilView* depth =
        multisampling != 0 ? targets->GetMultisampledDepthView(k) : targets->GetDepthView();
    const ovrRecti& area = headset->GetEyeViewport(eye);

    // LibOVR counts eyes from 0 and the camera from 1, so eye 0 is camera eye 1.
    const std::int32_t cameraEye = eye + 1;
    Matrix moved = Matrix::Identity();
    const Vector eyeAt = camera->GetEyePosition(cameraEye);
    moved.m[0][3] = -eyeAt.x;
    moved.m[1][3] = -eyeAt.y;
    moved.m[2][3] = -eyeAt.z;
    Matrix rotated, view;
    // The rightmost factor acts first: world to camera space, then the shift by the negated eye
    // position, then the eye's rotation. An eye at x = 0.03 puts -0.03 into m[0][3].
    MultiplyMatrix(rotated, camera->GetEyeRotation(cameraEye, false), moved);
    MultiplyMatrix(view, rotated, camera->GetWorldMatrixInverse());
    engine->SetViewMatrix(view);
    engine->SetProjectionMatrix(camera->GetEyeProjection(cameraEye));

    BeginPass(target, depth, area.Size.w, area.Size.h);
    const Vector world = camera->GetWorldPosition();
    // The viewing direction in world space is the third row of the view rotation.
    WriteFrameConstants(Vector{world.x + eyeAt.x, world.y + eyeAt.y, world.z + eyeAt.z, world.w},
                        Vector{view.m[2][0], view.m[2][1], view.m[2][2], 0.0}, area.Size.w, area.Size.h);
    DrawEvents(context, pass, nullptr, 0.0, false);

    if (multisampling != 0) {
      ID3D11Texture2D* texture = nullptr;
      // The call hands out a reference of its own, hence the Release after the resolve.
      if (OVR_SUCCESS(ovr_GetTextureSwapChainBufferDX(session, targets->GetSwapChain(), current, IID_ID3D11Texture2D,
                                                      reinterpret_cast<void**>(&texture)))) {
        device->ResolveSubresource(texture, 0, targets->GetMultisampledTexture(k), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
        texture->Release();
      }
    }
    ovr_CommitTextureSwapChain(session, targets->GetSwapChain());
  }
  // Not earlier, since the second eye draws from the same list as the first.
  DeleteEvents();
  headset->SubmitFrame();

  if (!headset->GetMirrorTexture() || (attributes && attributes->GetInt32(Oculus::kNoMirrorId) != 0) || !swapChain)
    return true;
  ID3D11Texture2D* mirror = nullptr;
  ID3D11Texture2D* backBuffer = nullptr;
  // The back buffer is fetched only once the mirror is there; E_FAIL stands for a failed mirror
  // call, so one test covers both.
  HRESULT hr = OVR_SUCCESS(ovr_GetMirrorTextureBufferDX(session, headset->GetMirrorTexture(), IID_ID3D11Texture2D,
                                                        reinterpret_cast<void**>(&mirror)))
                   ? swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer))
                   : E_FAIL;
  if (FAILED(hr)) {
    if (mirror) mirror->Release();
    engine->LogErrorHr(u"D3D11ViewOculus::RenderView - GetBuffer", hr);
    return false;
  }
  // CopyResource cannot scale, so the back buffer and the mirror texture must have the same size.
  device->CopyResource(backBuffer, mirror);
  backBuffer->Release();
  mirror->Release();
  // Sync interval 0 presents without waiting for the monitor's refresh, which would hold up the
  // headset's frames.
  swapChain->Present(0, 0);
  return true;
}

}  // namespace QEL
