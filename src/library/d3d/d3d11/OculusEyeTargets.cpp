/*
 * Creates and releases the Direct3D 11 surfaces of one eye: a LibOVR swap chain with a render
 * target view per image, a depth view, and two multisampled sets of colour and depth. Create stops
 * at the first failure and leaves what it has made in the members, where Release can clear it. The
 * session given to Create must stay open until Release, which needs it to destroy the swap chain.
 */
#include "library/d3d/d3d11/OculusEyeTargets.h"

#include <string>

#include "library/d3d/d3d11/D3D11Objects.h"

namespace QEL {

namespace {

// The sample count asked for, or the largest the device offers below it: some devices stop at 4.
UINT OfferedSamples(ID3D11Device* device, DXGI_FORMAT format, UINT wanted) {
  // With 8 wanted on a device that stops at 4, the loop asks for 8, then 4, and returns 4. One
  // sample is returned without asking.
  for (UINT samples = wanted; samples > 1; samples /= 2) {
    UINT levels = 0;
    if (SUCCEEDED(device->CheckMultisampleQualityLevels(format, samples, &levels)) && levels > 0) return samples;
  }
  return 1;
}

}  // namespace

void SetDebugObjectName(ID3D11DeviceChild* object, const String& name) {
  if (!object) return;
  // The private data is given its length in bytes, so no terminating zero is stored.
  const std::string text = name.ToUtf8();
  object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(text.size()), text.data());
}

bool OculusEyeTargets::Create(ID3D11Device* device, ovrSession eyeSession, const String& eyeName, std::int32_t width,
                              std::int32_t height) {
  session = eyeSession;
  if (!device || width < 1 || height < 1) return false;
  ovrTextureSwapChainDesc chain = {};
  chain.Type = ovrTexture_2D;
  chain.Format = OVR_FORMAT_R8G8B8A8_UNORM_SRGB;
  chain.ArraySize = 1;
  chain.Width = width;
  chain.Height = height;
  chain.MipLevels = 1;
  chain.SampleCount = 1;
  chain.StaticImage = ovrFalse;
  // A typeless chain allows views in a format other than the chain's sRGB one. The views below use
  // plain UNORM, so shader output is written without sRGB conversion, while the compositor reads
  // the images as sRGB.
  chain.MiscFlags = ovrTextureMisc_DX_Typeless;
  chain.BindFlags = ovrTextureBind_DX_RenderTarget;
  if (OVR_FAILURE(ovr_CreateTextureSwapChainDX(session, device, &chain, &swapChain))) {
    swapChain = nullptr;
    return false;
  }
  int length = 0;
  if (OVR_FAILURE(ovr_GetTextureSwapChainLength(session, swapChain, &length))) return false;
  // The limit keeps the index into targetViews within kMaxSwapTextures.
  textureCount = length < kMaxSwapTextures ? length : kMaxSwapTextures;
  for (std::int32_t i = 0; i < textureCount; ++i) {
    ID3D11Texture2D* texture = nullptr;
    if (OVR_FAILURE(ovr_GetTextureSwapChainBufferDX(session, swapChain, i, IID_ID3D11Texture2D,
                                                    reinterpret_cast<void**>(&texture))))
      return false;
    D3D11_RENDER_TARGET_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    const HRESULT hr = device->CreateRenderTargetView(texture, &view, &targetViews[i]);
    // The view holds its own reference to the texture, so the one obtained here is dropped at
    // once, before the result is tested, and no path leaks it. The depth textures below are
    // handled the same way.
    texture->Release();
    if (FAILED(hr)) return false;
  }

  const D3D11_TEXTURE2D_DESC depth = Texture2DDesc(width, height, DXGI_FORMAT_D32_FLOAT, 1, 0, D3D11_BIND_DEPTH_STENCIL);
  ID3D11Texture2D* depthTexture = nullptr;
  if (FAILED(device->CreateTexture2D(&depth, nullptr, &depthTexture))) return false;
  const HRESULT hr = device->CreateDepthStencilView(depthTexture, nullptr, &depthView);
  depthTexture->Release();
  if (FAILED(hr)) return false;
  SetDebugObjectName(depthView, String(u"Oculus Depth View (") + eyeName + u")");

  // Index 0 is the set asked for with 4 samples, index 1 the one with 8. On a device that offers
  // only 4, both sets get 4, but the debug names still show the number asked for.
  const UINT asked[2] = {4, 8};
  for (std::int32_t k = 0; k < 2; ++k) {
    const UINT samples = OfferedSamples(device, DXGI_FORMAT_R8G8B8A8_UNORM, asked[k]);
    const String quality = eyeName + u" Quality " + String::FromUtf8(std::to_string(asked[k]).c_str());
    const D3D11_TEXTURE2D_DESC colour = Texture2DDesc(width, height, DXGI_FORMAT_R8G8B8A8_UNORM, samples, 0,
                                                      D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET);
    if (FAILED(device->CreateTexture2D(&colour, nullptr, &msaaTextures[k]))) return false;
    SetDebugObjectName(msaaTextures[k], String(u"Oculus MSAA Target Texture (") + quality);
    if (FAILED(device->CreateRenderTargetView(msaaTextures[k], nullptr, &msaaTargetViews[k]))) return false;
    SetDebugObjectName(msaaTargetViews[k], String(u"Oculus MSAA Target View (") + quality);
    const D3D11_TEXTURE2D_DESC msaaDepth =
        Texture2DDesc(width, height, DXGI_FORMAT_D32_FLOAT, samples, 0, D3D11_BIND_DEPTH_STENCIL);
    ID3D11Texture2D* msaaDepthTexture = nullptr;
    if (FAILED(device->CreateTexture2D(&msaaDepth, nullptr, &msaaDepthTexture))) return false;
    SetDebugObjectName(msaaDepthTexture, String(u"Oculus MSAA Depth Texture (") + quality);
    const HRESULT made = device->CreateDepthStencilView(msaaDepthTexture, nullptr, &msaaDepthViews[k]);
    msaaDepthTexture->Release();
    if (FAILED(made)) return false;
    SetDebugObjectName(msaaDepthViews[k], String(u"Oculus MSAA Depth View (") + quality);
  }
  return true;
}

// The views go before the swap chain whose images they refer to. Clearing the pointers and the
// count allows a repeated call.
void OculusEyeTargets::Release() {
  for (ID3D11RenderTargetView*& view : targetViews) ReleaseAndClear(view);
  ReleaseAndClear(depthView);
  if (swapChain) ovr_DestroyTextureSwapChain(session, swapChain);
  swapChain = nullptr;
  textureCount = 0;
  for (std::int32_t k = 0; k < 2; ++k) {
    ReleaseAndClear(msaaTargetViews[k]);
    ReleaseAndClear(msaaDepthViews[k]);
    ReleaseAndClear(msaaTextures[k]);
  }
}

}  // namespace QEL
