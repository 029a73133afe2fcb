#pragma once
// The render targets of one eye of the headset: the textures of its LibOVR swap chain with a
// render-target view each, a depth buffer, and multisampled colour and depth targets of 4 and
// 8 samples that resolve into the swap chain.
#include <cstdint>

#include "library/core/String.h"
#include "platform/d3d11/D3D11.h"
#include "platform/hmd/OVR.h"

namespace QEL {

class OculusEyeTargets {
 public:
  static constexpr std::int32_t kMaxSwapTextures = 16;

  OculusEyeTargets() = default;
  OculusEyeTargets(const OculusEyeTargets&) = delete;
  OculusEyeTargets& operator=(const OculusEyeTargets&) = delete;
  ~OculusEyeTargets() { Release(); }

  // False at the first object that cannot be made; what was made stays until Release.
  bool Create(ID3D11Device* device, ovrSession session, const String& eyeName, std::int32_t width,
              std::int32_t height);
  void Release();

  ovrTextureSwapChain GetSwapChain() const { return swapChain; }
  std::int32_t GetTextureCount() const { return textureCount; }
  ID3D11RenderTargetView* GetTargetView(std::int32_t index) const { return targetViews[index]; }
  ID3D11DepthStencilView* GetDepthView() const { return depthView; }
  // k 0 the 4-sample targets, 1 the 8-sample ones.
  ID3D11Texture2D* GetMultisampledTexture(std::int32_t k) const { return msaaTextures[k]; }
  ID3D11RenderTargetView* GetMultisampledTargetView(std::int32_t k) const { return msaaTargetViews[k]; }
  ID3D11DepthStencilView* GetMultisampledDepthView(std::int32_t k) const { return msaaDepthViews[k]; }

 private:
  ovrSession session = nullptr;
  ovrTextureSwapChain swapChain = nullptr;
  ID3D11RenderTargetView* targetViews[kMaxSwapTextures] = {};
  ID3D11DepthStencilView* depthView = nullptr;
  std::int32_t textureCount = 0;
  ID3D11Texture2D* msaaTextures[2] = {};
  ID3D11RenderTargetView* msaaTargetViews[2] = {};
  ID3D11DepthStencilView* msaaDepthViews[2] = {};
};

// Names a Direct3D object for the debug layer and live-object reports.
void SetDebugObjectName(ID3D11DeviceChild* object, const String& name);

}  // namespace QEL
