#pragma once
// The device's children as OpenGL objects. Every child holds the device's GlCore (not the device),
// so releasing in any order is safe; all GL work makes the core current first.
#include <map>
#include <string>
#include <vector>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"
#include "platform/d3d11/GlCore.h"
#include "platform/d3d11/GlFormat.h"
#include "platform/d3d11/ShaderBytecode.h"
#include "platform/win32/ComObject.h"

namespace D3D11Layer {

class Device;
struct AttachmentDimensions;

// Private data and debug names, the same for every child.
class ChildState {
 public:
  ChildState(Device* device, const char* kind, const void* self);
  ~ChildState();
  HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data);
  HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data);
  void GetDevice(ID3D11Device** device);

  Device* device;
  GlCore* core;

 private:
  const void* self_;
  std::vector<std::pair<GUID, std::vector<BYTE>>> data_;
};

template <class Interface>
class Child : public Win32Layer::ComObject<Interface> {
 public:
  // iid, and IID_ID3D11View for views, are what QueryInterface answers beside the common ids.
  Child(Device* device, const char* kind, const IID* iid = nullptr, bool view = false)
      : state(device, kind, this), iid_(iid), view_(view) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(riid);
    if (!*object) return E_NOINTERFACE;
    this->AddRef();
    return S_OK;
  }
  void GetDevice(ID3D11Device** device) override { state.GetDevice(device); }
  HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data) override { return state.GetPrivateData(guid, size, data); }
  HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data) override {
    return state.SetPrivateData(guid, size, data);
  }

  ChildState state;

 protected:
  virtual void* Find(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || (iid_ && riid == *iid_) ||
        (view_ && riid == IID_ID3D11View))
      return static_cast<Interface*>(this);
    return nullptr;
  }

 private:
  const IID* iid_;
  bool view_;
};

class Buffer final : public Child<ID3D11Buffer> {
 public:
  Buffer(Device* device, const D3D11_BUFFER_DESC& desc);
  ~Buffer() override;
  bool Initialise(const D3D11_SUBRESOURCE_DATA* initial);
  void GetType(D3D11_RESOURCE_DIMENSION* dimension) override { *dimension = D3D11_RESOURCE_DIMENSION_BUFFER; }
  void GetDesc(D3D11_BUFFER_DESC* desc) override { *desc = desc_; }

  const D3D11_BUFFER_DESC& Desc() const { return desc_; }
  // The bytes changed (UpdateSubresource, Unmap) or may have (GPU writes, copies into the buffer).
  void Changed(bool onGpu);
  // This structured buffer in the std430 layout a shader reads it with; the GL buffer's name.
  UINT Repacked(const ShaderBytecode::Storage& layout);

  UINT gl = 0;
  // The mapped memory of DYNAMIC and STAGING buffers; the bytes of structured buffers, for repacking.
  std::vector<BYTE> shadow;

 protected:
  void* Find(REFIID riid) override;

 private:
  struct Repacking {
    UINT hlslStride;
    UINT glStride;
    std::vector<ShaderBytecode::Copy> copies;
    UINT gl;
    UINT version;
  };
  D3D11_BUFFER_DESC desc_;
  UINT version_ = 1;
  bool shadowStale_ = false;
  std::vector<Repacking> repacked_;
};

class Texture2D final : public Child<ID3D11Texture2D>, public IDXGISurface {
 public:
  Texture2D(Device* device, const D3D11_TEXTURE2D_DESC& desc);
  ~Texture2D() override;
  bool Initialise(const D3D11_SUBRESOURCE_DATA* initial);

  HRESULT QueryInterface(REFIID riid, void** object) override { return Child::QueryInterface(riid, object); }
  ULONG AddRef() override { return Child::AddRef(); }
  ULONG Release() override { return Child::Release(); }
  void GetType(D3D11_RESOURCE_DIMENSION* dimension) override { *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
  void GetDesc(D3D11_TEXTURE2D_DESC* desc) override { *desc = desc_; }
  HRESULT GetParent(REFIID riid, void** parent) override;
  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override;

  const D3D11_TEXTURE2D_DESC& Desc() const { return desc_; }
  UINT MipWidth(UINT level) const { return desc_.Width >> level ? desc_.Width >> level : 1; }
  UINT MipHeight(UINT level) const { return desc_.Height >> level ? desc_.Height >> level : 1; }
  // Reads one subresource into tightly packed rows (STAGING Map).
  bool Read(UINT level, UINT layer, void* data, UINT size);
  void Write(UINT level, UINT layer, const D3D11_BOX* box, const void* data, UINT rowPitch);

  UINT gl = 0;
  UINT target = 0;
  const GlFormat* format = nullptr;
  bool multisampled = false;
  std::vector<BYTE> mapped;  // STAGING: the subresource being mapped
  UINT mappedSubresource = ~0u;

 protected:
  void* Find(REFIID riid) override;

 private:
  D3D11_TEXTURE2D_DESC desc_;
};

// Which part of a texture a view covers, as GL sees it.
struct TextureRange {
  Texture2D* texture = nullptr;
  UINT level = 0;
  UINT levels = 1;
  UINT firstLayer = 0;
  UINT layers = 1;
  bool arrayed = false;    // an array view: attached layered
  UINT glTexture = 0;      // what is attached: the texture, or a view of it for a format or layer range
  bool glLayered = false;  // glTexture has layers (single layers attach by index)
  bool ownsTexture = false;
};

// Shader-resource and unordered-access views: the resource viewed and, for a buffer, the byte range bound.
template <class Interface, class Desc>
class ResourceView : public Child<Interface> {
 public:
  ResourceView(Device* device, const char* kind, const IID& iid, ID3D11Resource* resource, const Desc& desc);
  ~ResourceView() override;
  void GetResource(ID3D11Resource** resource) override;
  void GetDesc(Desc* desc) override { *desc = desc_; }

  ID3D11Resource* resource;
  Buffer* buffer = nullptr;
  UINT glTexture = 0;  // texture, texture view or buffer texture
  bool ownsTexture = false;
  UINT offset = 0;  // buffers: the byte range bound
  UINT size = 0;

 protected:
  // The description's element range of the buffer; a typed view reads it through a buffer texture
  // of the view's format, whose GL format goes to glFormat.
  bool InitialiseBuffer(UINT* glFormat);

  const Desc desc_;
};

class ShaderResourceView final : public ResourceView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC> {
 public:
  ShaderResourceView(Device* device, ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC& desc);
  ~ShaderResourceView() override;
  bool Initialise();

  Texture2D* texture = nullptr;
};

// Render-target and depth-stencil views: a mip level and a layer range of a 2D texture, attached to
// framebuffers, layered when arrayed.
template <class Interface, class Desc>
class AttachmentView : public Child<Interface> {
 public:
  AttachmentView(Device* device, const char* kind, const IID& iid, Texture2D* texture, const Desc& desc);
  ~AttachmentView() override;
  void GetResource(ID3D11Resource** resource) override;
  void GetDesc(Desc* desc) override { *desc = desc_; }

  TextureRange range;
  UINT width = 0, height = 0;
  UINT clearFramebuffer = 0;

 protected:
  // The range the description selects, the level's size and what is attached for it; format
  // DXGI_FORMAT_UNKNOWN keeps the texture's own.
  bool InitialiseRange(const AttachmentDimensions& dimensions, DXGI_FORMAT format);

  const Desc desc_;
};

class RenderTargetView final : public AttachmentView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC> {
 public:
  RenderTargetView(Device* device, Texture2D* texture, const D3D11_RENDER_TARGET_VIEW_DESC& desc);
  bool Initialise();
};

class DepthStencilView final : public AttachmentView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC> {
 public:
  DepthStencilView(Device* device, Texture2D* texture, const D3D11_DEPTH_STENCIL_VIEW_DESC& desc);
  bool Initialise();

  bool stencil = false;
};

class UnorderedAccessView final
    : public ResourceView<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC> {
 public:
  UnorderedAccessView(Device* device, ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc);
  bool Initialise();

  UINT glFormat = 0;  // images and typed buffers
  UINT level = 0;
  bool layered = false;
};

class SamplerState final : public Child<ID3D11SamplerState> {
 public:
  SamplerState(Device* device, const D3D11_SAMPLER_DESC& desc);
  ~SamplerState() override;
  void GetDesc(D3D11_SAMPLER_DESC* desc) override { *desc = desc_; }
  UINT gl = 0;

 protected:
  void* Find(REFIID riid) override;

 private:
  D3D11_SAMPLER_DESC desc_;
};

template <class Interface, class Desc>
class StateObject final : public Child<Interface> {
 public:
  StateObject(Device* device, const char* kind, const IID& iid, const Desc& desc)
      : Child<Interface>(device, kind, &iid), desc(desc) {}
  void GetDesc(Desc* out) override { *out = desc; }
  const Desc desc;
};
using RasterizerState = StateObject<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using BlendState = StateObject<ID3D11BlendState, D3D11_BLEND_DESC>;
using DepthStencilState = StateObject<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;

// One stage's GLSL as a separable program.
class Shader {
 public:
  Shader(GlCore* core, ShaderBytecode&& bytecode);
  ~Shader();
  bool Link(std::string* log);
  GlCore* core;
  ShaderBytecode bytecode;
  UINT program = 0;
  UINT id;  // identifies the program in pipeline caches
};

template <class Interface>
class ShaderObject final : public Child<Interface> {
 public:
  ShaderObject(Device* device, const char* kind, const IID& iid, Shader* shader)
      : Child<Interface>(device, kind, &iid), shader(shader) {}
  ~ShaderObject() override { delete shader; }
  Shader* shader;
};
using VertexShader = ShaderObject<ID3D11VertexShader>;
using GeometryShader = ShaderObject<ID3D11GeometryShader>;
using PixelShader = ShaderObject<ID3D11PixelShader>;
using ComputeShader = ShaderObject<ID3D11ComputeShader>;

class InputLayout final : public Child<ID3D11InputLayout> {
 public:
  struct Attribute {
    UINT location;
    UINT slot;
    UINT offset;
    GlVertexFormat format;
    bool instanced;
    UINT stepRate;
  };
  InputLayout(Device* device, std::vector<Attribute>&& attributes);
  ~InputLayout() override;
  std::vector<Attribute> attributes;
  UINT vao = 0;
  // One GL vertex-buffer binding a slot, up to the highest slot an attribute reads.
  UINT slotCount = 1;

 protected:
  void* Find(REFIID riid) override;
};

// Resource helpers shared by the device and the context.
Texture2D* AsTexture(ID3D11Resource* resource);
Buffer* AsBuffer(ID3D11Resource* resource);
UINT GlComparison(D3D11_COMPARISON_FUNC function);

}  // namespace D3D11Layer
