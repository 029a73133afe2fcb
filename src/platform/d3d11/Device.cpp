/*
 * Creates Direct3D 11 objects on top of OpenGL: it checks each request against D3D's rules, makes
 * the GL context current where GL work follows, builds the wrapper object and hands it out through
 * Finish. The creation calls log themselves first, then null the output, then validate, so a
 * rejected call leaves a null result behind. D3D11CreateDevice picks a feature level and builds
 * the Device, which in turn builds its one DeviceContext. Caller and immediate context share the
 * device's reference count, so the order of AddRef and Release at the end of creation matters.
 */
#include "platform/d3d11/Device.h"

// Must come before the include: it makes glcorearb.h declare the functions themselves, not just
// their pointer types, so GL can be called directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cctype>
#include <cstring>
#include <new>

#include "platform/d3d11/AttachmentViews.h"
#include "platform/d3d11/CallLog.h"
#include "platform/d3d11/DeviceContext.h"
#include "platform/d3d11/DxgiObjects.h"
#include "platform/d3d11/Objects.h"
#include "platform/win32/Kernel.h"

namespace D3D11Layer {

namespace {


// Common end of the creation methods. The new object arrives with one reference; that reference
// either passes to the caller through out or is dropped here, so the callers must not touch the
// object afterwards.
template <class Object, class Interface>
HRESULT Finish(Object* object, bool ok, Interface** out) {
  // A failed Initialise still leaves an allocated object, and releasing its single reference
  // destroys it. The output stays null because each caller cleared it beforehand.
  if (!ok) {
    object->Release();
    return E_INVALIDARG;
  }
  // A null output pointer asks D3D for validation alone: the object is built, found good, thrown
  // away, and S_FALSE tells the caller so.
  if (!out) {
    object->Release();
    return S_FALSE;
  }
  *out = object;
  return S_OK;
}

}  // namespace

HRESULT Device::Create(UINT flags, Device** out) {
  // The debug bit is handed down to the GL core, and the full flags stay in the Device, where
  // QueryInterface consults the same bit before exposing ID3D11Debug.
  GlCore* core = GlCore::Create((flags & D3D11_CREATE_DEVICE_DEBUG) != 0);
  if (!core) return DXGI_ERROR_UNSUPPORTED;
  *out = new Device(core, flags);
  return S_OK;
}

// core_ has to be set before the body runs, because the DeviceContext constructor fetches it
// through Core() and at once creates GL objects with it.
Device::Device(GlCore* core, UINT flags) : core_(core), flags_(flags) {
  core_->device = this;
  context_ = new DeviceContext(this);
}

// ClearState comes first because the DeviceContext destructor deletes GL containers but does not
// release the objects still bound. The GL context is made current for those deletions, and the
// core's reference goes last since everything above needs it.
Device::~Device() {
  core_->MakeCurrent();
  context_->ClearState();
  delete context_;
  core_->device = nullptr;
  core_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Each interface is a different base subobject, so the cast decides the address returned.
  // IUnknown goes through the ID3D11Device base every time, which keeps COM identity: two queries
  // for IUnknown compare equal.
  if (riid == IID_IUnknown || riid == IID_ID3D11Device)
    *object = static_cast<ID3D11Device*>(this);
  else if (riid == IID_IDXGIDevice || riid == IID_IDXGIObject)
    *object = static_cast<IDXGIDevice*>(this);
  else if (riid == IID_ID3D11Debug && (flags_ & D3D11_CREATE_DEVICE_DEBUG))
    *object = static_cast<ID3D11Debug*>(this);
  if (!*object) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// Validates sizes before any GL work, then lets Buffer::Initialise do the allocation and the
// upload. Initial data is optional, but a data description with a null pointer is refused.
HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                             ID3D11Buffer** buffer) {
  LoggedCall call("CreateBuffer");
  call.Desc(desc).Output(buffer);
  if (call.On() && desc && initial) call.Data(initial->pSysMem, desc->ByteWidth);
  if (buffer) *buffer = nullptr;
  if (!desc || desc->ByteWidth == 0 || (initial && !initial->pSysMem)) return E_INVALIDARG;
  // Constant buffers are laid out in 16-byte registers. A width of 32 passes, while 20 leaves a
  // remainder of 4 and is refused.
  if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && desc->ByteWidth % 16) return E_INVALIDARG;
  // A zero stride must stop here, since the default shader view of a structured buffer divides
  // ByteWidth by it.
  if ((desc->MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) && desc->StructureByteStride == 0) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new Buffer(this, *desc);
  return Finish(object, object->Initialise(initial), buffer);
}

// Follows the same path as CreateBuffer, with the checks on dimensions, cube faces and
// multisampling made before the texture object exists.
HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initial,
                                ID3D11Texture2D** texture) {
  LoggedCall call("CreateTexture2D");
  call.Desc(desc).Output(texture);
  if (call.On() && desc && initial && initial->pSysMem) {
    const GlFormat* format = FindGlFormat(desc->Format);
    // Pitch times height is the size of the first subresource just for uncompressed formats. A
    // block-compressed pitch covers several texel rows, so the product would read past the
    // caller's memory.
    if (format && !format->compressed) call.Data(initial->pSysMem, std::size_t{initial->SysMemPitch} * desc->Height);
  }
  if (texture) *texture = nullptr;
  if (!desc || desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0 || desc->Width > 16384 ||
      desc->Height > 16384 || desc->ArraySize > 2048 || desc->SampleDesc.Count == 0)
    return E_INVALIDARG;
  // Cube faces come in sixes: 12 slices make two cubes, while 8 slices are refused.
  if ((desc->MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) && desc->ArraySize % 6) return E_INVALIDARG;
  // A multisampled texture has exactly one mip level and cannot be given initial contents, so
  // MipLevels of 0, meaning a full chain, is refused here too.
  if (desc->SampleDesc.Count > 1 && (desc->MipLevels != 1 || initial)) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new Texture2D(this, *desc);
  return Finish(object, object->Initialise(initial), texture);
}

HRESULT Device::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                         ID3D11ShaderResourceView** view) {
  LoggedCall call("CreateShaderResourceView");
  call.Object(resource).Desc(desc).Output(view);
  if (view) *view = nullptr;
  if (!resource) return E_INVALIDARG;
  // With no description given, one covering the whole resource is derived below from the
  // resource's own description. An explicit one is passed on as it is.
  D3D11_SHADER_RESOURCE_VIEW_DESC d = {};
  if (desc) {
    d = *desc;
  } else if (Texture2D* t = AsTexture(resource)) {
    const D3D11_TEXTURE2D_DESC& td = t->Desc();
    d.Format = td.Format;
    if (td.SampleDesc.Count > 1) {
      d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DMS;
    } else if (td.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) {
      // A cube texture with 6 slices becomes a plain cube view; with 12 it becomes a cube array of
      // 12 / 6 = 2 cubes.
      d.ViewDimension = td.ArraySize > 6 ? D3D11_SRV_DIMENSION_TEXTURECUBEARRAY : D3D11_SRV_DIMENSION_TEXTURECUBE;
      // The description's dimension structs share a union, and TextureCube begins with the same
      // two mip fields, so this one assignment serves both cube cases.
      d.TextureCubeArray = {0, td.MipLevels, 0, td.ArraySize / 6};
    } else if (td.ArraySize > 1) {
      d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
      d.Texture2DArray = {0, td.MipLevels, 0, td.ArraySize};
    } else {
      d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
      d.Texture2D = {0, td.MipLevels};
    }
  } else if (Buffer* b = AsBuffer(resource)) {
    // Without a description the element size is known for structured buffers alone. A 256-byte
    // buffer with a stride of 16 then gives a view of 16 elements.
    if (!(b->Desc().MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) return E_INVALIDARG;
    d.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    d.Buffer.FirstElement = 0;
    d.Buffer.NumElements = b->Desc().ByteWidth / b->Desc().StructureByteStride;
  } else {
    return E_INVALIDARG;
  }
  // An explicit description skips the branches above that look at the resource's kind, so the kind
  // is checked again for that case.
  if (!AsTexture(resource) && !AsBuffer(resource)) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new ShaderResourceView(this, resource, d);
  return Finish(object, object->Initialise(), view);
}

// The resource must be a texture created with the render target bind flag. A null description is
// replaced by one that covers the whole texture.
HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view) {
  LoggedCall call("CreateRenderTargetView");
  call.Object(resource).Desc(desc).Output(view);
  if (view) *view = nullptr;
  Texture2D* texture = AsTexture(resource);
  if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_RENDER_TARGET)) return E_INVALIDARG;
  D3D11_RENDER_TARGET_VIEW_DESC d =
      desc ? *desc : WholeTextureView<D3D11_RENDER_TARGET_VIEW_DESC>(texture->Desc(), kRenderTargetDimensions);
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new RenderTargetView(this, texture, d);
  return Finish(object, object->Initialise(), view);
}

HRESULT Device::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                       ID3D11DepthStencilView** view) {
  LoggedCall call("CreateDepthStencilView");
  call.Object(resource).Desc(desc).Output(view);
  if (view) *view = nullptr;
  Texture2D* texture = AsTexture(resource);
  if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
  D3D11_DEPTH_STENCIL_VIEW_DESC d =
      desc ? *desc : WholeTextureView<D3D11_DEPTH_STENCIL_VIEW_DESC>(texture->Desc(), kDepthStencilDimensions);
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new DepthStencilView(this, texture, d);
  return Finish(object, object->Initialise(), view);
}

// Unlike the other views this one has no default, so a null description is an error.
HRESULT Device::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                          ID3D11UnorderedAccessView** view) {
  LoggedCall call("CreateUnorderedAccessView");
  call.Object(resource).Desc(desc).Output(view);
  if (view) *view = nullptr;
  if (!resource || !desc || (!AsTexture(resource) && !AsBuffer(resource))) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new UnorderedAccessView(this, resource, *desc);
  return Finish(object, object->Initialise(), view);
}

// Joins the caller's elements to the vertex shader's inputs by semantic name and index. The
// bytecode supplies the attribute locations, which is why a layout cannot be built without it and
// why bytecode of another stage is refused.
HRESULT Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                                  std::size_t length, ID3D11InputLayout** layout) {
  LoggedCall call("CreateInputLayout");
  call.Value(count).Output(layout);
  if (elements) call.DescBytes(elements, sizeof *elements * count);
  if (layout) *layout = nullptr;
  ShaderBytecode shader;
  if (!elements || count == 0 || count > 32 || !ShaderBytecode::Parse(bytecode, length, &shader) ||
      shader.stage != ShaderStage::Vertex)
    return E_INVALIDARG;
  std::vector<InputLayout::Attribute> attributes;
  // Running end of the last element in each input slot. Slots are tracked separately because
  // appended elements follow the previous element of their own slot.
  UINT next[16] = {};
  for (UINT i = 0; i < count; ++i) {
    const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
    GlVertexFormat format;
    if (!e.SemanticName || e.InputSlot >= 16 || !FindGlVertexFormat(e.Format, &format)) return E_INVALIDARG;
    std::string semantic;
    // Semantic names match without regard to case, so "TexCoord" with index 1 becomes "TEXCOORD1".
    // The cast to unsigned char matters because toupper is undefined for negative values.
    for (const char* p = e.SemanticName; *p; ++p) semantic += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    semantic += std::to_string(e.SemanticIndex);
    const UINT offset = e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? next[e.InputSlot] : e.AlignedByteOffset;
    // The size is the component count times 1, 2 or 4 bytes. Three 4-byte components at offset 12
    // end at 24, which is where the next appended element of that slot starts. This runs for
    // elements the shader ignores as well, or later offsets would shift.
    next[e.InputSlot] = offset + format.components * (format.type == GL_UNSIGNED_BYTE ? 1 : format.type == GL_HALF_FLOAT ? 2 : 4);
    // Elements the shader does not read are legal and simply not fetched.
    for (const ShaderBytecode::Input& input : shader.inputs) {
      if (input.semantic == semantic) {
        attributes.push_back({input.location, e.InputSlot, offset, format,
                              e.InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA, e.InstanceDataStepRate});
      }
    }
  }
  // The reverse check: each input the shader reads must have received an attribute, otherwise
  // creation fails and the missing semantic goes to the debug output.
  for (const ShaderBytecode::Input& input : shader.inputs) {
    bool found = false;
    for (const auto& a : attributes) found = found || a.location == input.location;
    if (!found) {
      OutputDebugStringA(("CreateInputLayout: the vertex shader reads " + input.semantic + ", which the layout lacks\n").c_str());
      return E_INVALIDARG;
    }
  }
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* object = new InputLayout(this, std::move(attributes));
  return Finish(object, true, layout);
}

// Shared body of the four shader creation methods. It parses the bytecode, insists that its stage
// matches the method called, links a GL program, and wraps that in the COM class for the stage.
template <class Object, class Interface>
HRESULT Device::CreateShader(ShaderStage stage, const char* kind, const IID& iid, const void* bytecode,
                             std::size_t length, Interface** shader) {
  LoggedCall call("Create", kind);
  call.Value(static_cast<std::int64_t>(length)).Data(bytecode, length).Output(shader);
  if (shader) *shader = nullptr;
  ShaderBytecode parsed;
  if (!ShaderBytecode::Parse(bytecode, length, &parsed) || parsed.stage != stage) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  auto* program = new Shader(core_, std::move(parsed));
  std::string log;
  if (!program->Link(&log)) {
    OutputDebugStringA((std::string(kind) + ": the OpenGL program does not link:\n" + log + "\n").c_str());
    // No COM object holds the program yet, so it is deleted directly; Finish cannot clean it up.
    delete program;
    return E_INVALIDARG;
  }
  auto* object = new Object(this, kind, iid, program);
  return Finish(object, true, shader);
}

HRESULT Device::CreateVertexShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage*,
                                   ID3D11VertexShader** shader) {
  return CreateShader<VertexShader>(ShaderStage::Vertex, "VertexShader", IID_ID3D11VertexShader, bytecode, length,
                                    shader);
}

HRESULT Device::CreateGeometryShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage*,
                                     ID3D11GeometryShader** shader) {
  return CreateShader<GeometryShader>(ShaderStage::Geometry, "GeometryShader", IID_ID3D11GeometryShader, bytecode,
                                      length, shader);
}

HRESULT Device::CreatePixelShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage*,
                                  ID3D11PixelShader** shader) {
  return CreateShader<PixelShader>(ShaderStage::Pixel, "PixelShader", IID_ID3D11PixelShader, bytecode, length, shader);
}

HRESULT Device::CreateComputeShader(const void* bytecode, std::size_t length, ID3D11ClassLinkage*,
                                    ID3D11ComputeShader** shader) {
  return CreateShader<ComputeShader>(ShaderStage::Compute, "ComputeShader", IID_ID3D11ComputeShader, bytecode, length,
                                     shader);
}

// Blend, depth-stencil and rasterizer states are plain descriptions that the DeviceContext turns
// into GL calls when it next draws, so no GL context is made current for them.
HRESULT Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) {
  LoggedCall call("CreateBlendState");
  call.Desc(desc).Output(state);
  if (state) *state = nullptr;
  if (!desc) return E_INVALIDARG;
  return Finish(new BlendState(this, "BlendState", IID_ID3D11BlendState, *desc), true, state);
}

HRESULT Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) {
  LoggedCall call("CreateDepthStencilState");
  call.Desc(desc).Output(state);
  if (state) *state = nullptr;
  if (!desc) return E_INVALIDARG;
  return Finish(new DepthStencilState(this, "DepthStencilState", IID_ID3D11DepthStencilState, *desc), true, state);
}

HRESULT Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) {
  LoggedCall call("CreateRasterizerState");
  call.Desc(desc).Output(state);
  if (state) *state = nullptr;
  if (!desc) return E_INVALIDARG;
  return Finish(new RasterizerState(this, "RasterizerState", IID_ID3D11RasterizerState, *desc), true, state);
}

HRESULT Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) {
  LoggedCall call("CreateSamplerState");
  call.Desc(desc).Output(state);
  if (state) *state = nullptr;
  if (!desc) return E_INVALIDARG;
  // A sampler, unlike the other state objects, carries a GL name of its own, so the context must
  // be current before it is built.
  if (!core_->MakeCurrent()) return E_FAIL;
  return Finish(new SamplerState(this, *desc), true, state);
}

// Reports one quality level for a supported sample count and zero for an unsupported one. The
// latter still returns S_OK; errors are kept for bad formats and a count of 0.
HRESULT Device::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels) {
  LoggedCall call("CheckMultisampleQualityLevels");
  call.Value(format).Value(sampleCount);
  if (!levels) return E_INVALIDARG;
  *levels = 0;
  const GlFormat* f = FindGlFormat(format);
  if (!f || f->compressed || sampleCount == 0) return E_INVALIDARG;
  if (!core_->MakeCurrent()) return E_FAIL;
  // GL lists the supported counts from the highest down, so asking for one value yields the
  // maximum. With a maximum of 8, a request for 4 reports one level and 16 reports none. The
  // starting value of 1 stands if GL writes nothing.
  GLint maxSamples = 1;
  glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, f->internalFormat, GL_SAMPLES, 1, &maxSamples);
  if (sampleCount == 1 || static_cast<GLint>(sampleCount) <= maxSamples) *levels = 1;
  return S_OK;
}

void Device::GetImmediateContext(ID3D11DeviceContext** context) {
  // The context forwards its counting to the device, so the reference the caller will later
  // release on the context is taken here on the device.
  AddRef();
  *context = context_;
}

HRESULT Device::GetParent(REFIID riid, void** parent) {
  IDXGIAdapter* adapter = nullptr;
  HRESULT hr = GetAdapter(&adapter);
  if (FAILED(hr)) return hr;
  hr = adapter->GetParent(riid, parent);
  adapter->Release();
  return hr;
}

// Makes a new adapter object on each call, and the caller owns the reference.
HRESULT Device::GetAdapter(IDXGIAdapter** adapter) {
  if (!adapter) return E_INVALIDARG;
  *adapter = NewDxgiAdapter();
  return *adapter ? S_OK : E_OUTOFMEMORY;
}

HRESULT Device::ReportLiveDeviceObjects(D3D11_RLDO_FLAGS) {
  OutputDebugStringA(core_->LiveObjectReport().c_str());
  return S_OK;
}

}  // namespace D3D11Layer

using namespace D3D11Layer;

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** context) {
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (sdkVersion != D3D11_SDK_VERSION || software) return E_INVALIDARG;
  // D3D's rule for the pair: an explicit adapter goes with the unknown driver type, and no adapter
  // goes with the hardware type.
  if (adapter ? driverType != D3D_DRIVER_TYPE_UNKNOWN : driverType != D3D_DRIVER_TYPE_HARDWARE) return E_INVALIDARG;
  // The first requested level the device meets, as D3D picks it; none requested means 11_0.
  D3D_FEATURE_LEVEL level = featureLevelCount == 0 ? D3D_FEATURE_LEVEL_11_0 : D3D_FEATURE_LEVEL_9_1;
  // 9_1 doubles as the mark for nothing found yet. For a list of 11_1, 11_0, 10_0 the first lies
  // above the range and is passed over, 11_0 is taken and the loop ends. A null list with a
  // non-zero count finds nothing and fails below.
  for (UINT i = 0; featureLevels && i < featureLevelCount && level == D3D_FEATURE_LEVEL_9_1; ++i)
    if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_0 && featureLevels[i] >= D3D_FEATURE_LEVEL_10_0) level = featureLevels[i];
  if (level == D3D_FEATURE_LEVEL_9_1) return E_INVALIDARG;
  Device* created = nullptr;
  const HRESULT hr = Device::Create(flags, &created);
  if (FAILED(hr)) return hr;
  created->featureLevel = level;
  if (featureLevel) *featureLevel = level;
  // Take the context's reference before the possible Release below. If the caller wants just the
  // context, the count goes from 1 to 2 and back to 1, and the device survives behind it; the
  // other order would destroy it first.
  if (context) created->GetImmediateContext(context);
  if (device)
    *device = created;
  else
    created->Release();
  return S_OK;
}
