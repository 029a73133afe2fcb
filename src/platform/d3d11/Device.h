/*
 * Declares the device object that answers for three COM interfaces at once and owns both the GL
 * core reference and the immediate context. The creation methods produce objects that point back
 * to this device, and D3D state and drawing go through the DeviceContext it holds.
 */
#pragma once
// The device: Direct3D 11 device, its DXGI face and the debug interface, over one GlCore.
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"
#include "platform/d3d11/GlCore.h"
#include "platform/d3d11/ShaderBytecode.h"
#include "platform/win32/ComObject.h"

namespace D3D11Layer {

class DeviceContext;

// All three interfaces share one reference count, and the last Release destroys the device
// together with its context.
class Device final : public Win32Layer::ComObject<ID3D11Device>, public IDXGIDevice, public ID3D11Debug {
 public:
  // Hands back a device holding one reference, which the caller owns. On failure the output is
  // left untouched.
  static HRESULT Create(UINT flags, Device** device);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  // Each base brings its own AddRef and Release. Overriding them here sends all of them to the
  // single count in ComObject, so it does not matter through which interface a caller releases.
  ULONG AddRef() override { return ComObject::AddRef(); }
  ULONG Release() override { return ComObject::Release(); }

  HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                       ID3D11Buffer** buffer) override;
  HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                          ID3D11Texture2D** texture) override;
  HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                   ID3D11ShaderResourceView** view) override;
  HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                 ID3D11RenderTargetView** view) override;
  HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                 ID3D11DepthStencilView** view) override;
  HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                    ID3D11UnorderedAccessView** view) override;
  HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                            std::size_t length, ID3D11InputLayout** layout) override;
  HRESULT CreateVertexShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                             ID3D11VertexShader** shader) override;
  HRESULT CreateGeometryShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                               ID3D11GeometryShader** shader) override;
  HRESULT CreatePixelShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                            ID3D11PixelShader** shader) override;
  HRESULT CreateComputeShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage* linkage,
                              ID3D11ComputeShader** shader) override;
  HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override;
  HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override;
  HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override;
  HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override;
  HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels) override;
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return featureLevel; }
  // The flags exactly as passed at creation.
  UINT GetCreationFlags() override { return flags_; }
  void GetImmediateContext(ID3D11DeviceContext** context) override;

  HRESULT GetParent(REFIID riid, void** parent) override;
  HRESULT GetAdapter(IDXGIAdapter** adapter) override;

  HRESULT ReportLiveDeviceObjects(D3D11_RLDO_FLAGS flags) override;

  // Borrowed pointer: no reference is added, so it is good for as long as the device lives.
  GlCore* Core() const { return core_; }
  // Written by D3D11CreateDevice once the device exists; until then it holds the 11_0 default.
  D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_11_0;
  DeviceContext* Context() const { return context_; }

 private:
  // Private, so that devices come from Create, which has already checked that a core could be
  // made.
  Device(GlCore* core, UINT flags);
  // Private because destruction goes through Release.
  ~Device() override;
  // Defined in Device.cpp, so it can be instantiated just there, where the four shader methods use
  // it.
  template <class Object, class Interface>
  HRESULT CreateShader(ShaderStage stage, const char* kind, const IID& iid, const void* bytecode, std::size_t length,
                       Interface** shader);

  // One reference, taken over from Create and released in the destructor.
  GlCore* core_;
  // Owned and deleted by the destructor. The context has no count of its own.
  DeviceContext* context_ = nullptr;
  // Decides whether QueryInterface offers the debug interface.
  UINT flags_;
};

}  // namespace D3D11Layer
