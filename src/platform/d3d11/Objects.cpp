/*
 * Backs D3D11 buffers, textures, views, samplers, shaders and input layouts with OpenGL objects.
 * Construction only records the description for resources and views; a separate Initialise then
 * creates or picks the GL object and returns false on failure, so it has to succeed before the
 * object is used. A view holds a reference on its resource and either borrows that resource's GL
 * texture or owns a GL view of part of it, with ownsTexture telling the destructor which. The
 * objects keep the shared GlCore referenced, and destructors that delete GL names make its context
 * current first.
 */
#include "platform/d3d11/Objects.h"

// Has to come before the GL headers, which otherwise declare only function pointer types and leave
// the gl* calls below undeclared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/d3d11/AttachmentViews.h"
#include "platform/d3d11/Device.h"
#include "platform/d3d11/DeviceContext.h"
#include "platform/win32/Kernel.h"

const GUID WKPDID_D3DDebugObjectName = {0x429B8C22, 0x9188, 0x4B0C, {0x87, 0x42, 0xAC, 0xB0, 0xBF, 0x85, 0xC2, 0x00}};

namespace D3D11Layer {

// The counted reference is on the core, not on the device. self is the address under which the
// object is registered, named and later unregistered, so it must stay the same for the object's
// life.
ChildState::ChildState(Device* owner, const char* kind, const void* self)
    : device(owner), core(owner->Core()), self_(self) {
  core->AddRef();
  core->Register(self, kind);
}

ChildState::~ChildState() {
  // Unregistering comes first because the Release after it may drop the last reference to the
  // core.
  core->Unregister(self_);
  core->Release();
}

// Hands out the core's current device with a reference the caller must release. The core can
// outlive its device, in which case the result is null.
void ChildState::GetDevice(ID3D11Device** out) {
  if (!out) return;
  *out = core->device;
  if (*out) (*out)->AddRef();
}

// size is both input and output: capacity going in, stored length coming out. With 12 bytes
// stored, a null data pointer returns S_OK and 12, while a capacity of 8 returns
// DXGI_ERROR_MORE_DATA and 12 without copying.
HRESULT ChildState::GetPrivateData(REFGUID guid, UINT* size, void* data) {
  if (!size) return E_INVALIDARG;
  for (const auto& [key, bytes] : data_) {
    if (!(key == guid)) continue;
    if (!data) {
      *size = static_cast<UINT>(bytes.size());
      return S_OK;
    }
    if (*size < bytes.size()) {
      *size = static_cast<UINT>(bytes.size());
      return DXGI_ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<UINT>(bytes.size());
    return S_OK;
  }
  *size = 0;
  return DXGI_ERROR_NOT_FOUND;
}

// Keeps at most one entry per GUID. Null data with size 0 removes the entry, and succeeds even if
// there was none; non-null data with size 0 stores an empty entry.
HRESULT ChildState::SetPrivateData(REFGUID guid, UINT size, const void* data) {
  if (size && !data) return E_INVALIDARG;
  auto it = std::find_if(data_.begin(), data_.end(), [&](const auto& entry) { return entry.first == guid; });
  if (!data) {
    if (it != data_.end()) data_.erase(it);
    if (guid == WKPDID_D3DDebugObjectName) core->NameObject(self_, {});
    return S_OK;
  }
  // The bytes are copied, so the caller's memory need not outlive the call.
  std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  // The name is built from exactly size bytes, so it needs no terminating zero.
  if (guid == WKPDID_D3DDebugObjectName)
    core->NameObject(self_, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (it != data_.end())
    it->second = std::move(bytes);
  else
    data_.emplace_back(guid, std::move(bytes));
  return S_OK;
}

namespace {

// Errors left by an earlier failed call must not fail the next creation.
void ClearGlErrors() {
  // glGetError hands back one flag at a time and GL may hold several, hence the loop.
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Called from view destructors so that the context hears of a view before its address becomes
// invalid. The device may already be gone while the view still holds the core, hence the test.
void Forget(ChildState& state, const void* view) {
  if (state.core->device) state.core->device->Context()->ForgetView(view);
}

// Multisampling is decided before the cube flag. ArraySize counts faces for cubes, so 6 gives a
// cube map and 12 gives a cube map array of two cubes.
UINT StorageTarget(const D3D11_TEXTURE2D_DESC& desc) {
  const bool cube = (desc.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0;
  if (desc.SampleDesc.Count > 1) return desc.ArraySize > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
  if (cube) return desc.ArraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
  return desc.ArraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

// A view of `levels` and `layers` of a texture in another target or format; 0 when GL refuses.
UINT MakeTextureView(Texture2D* texture, UINT target, UINT internalFormat, UINT level, UINT levels, UINT layer,
                     UINT layers) {
  GLuint view = 0;
  // glTextureView needs a name that has no target yet, so glCreateTextures, which assigns one,
  // cannot be used here.
  glGenTextures(1, &view);
  glTextureView(view, target, texture->gl, internalFormat, level, levels, layer, layers);
  // A generated name becomes a texture only once glTextureView succeeds, so glIsTexture shows
  // whether GL accepted the view without touching the error flags.
  if (!glIsTexture(view)) {
    glDeleteTextures(1, &view);
    return 0;
  }
  return view;
}

// Depth textures ignore the requested format and keep their own, as does DXGI_FORMAT_UNKNOWN. A
// format missing from the table gives 0, which callers treat as failure.
UINT ViewFormat(Texture2D* texture, DXGI_FORMAT format) {
  if (texture->format->depth || format == DXGI_FORMAT_UNKNOWN) return texture->format->internalFormat;
  const GlFormat* f = FindGlFormat(format);
  return f ? f->internalFormat : 0;
}

}  // namespace

// The dynamic_cast doubles as a type test: a resource of another kind gives null, and callers
// branch on that.
Texture2D* AsTexture(ID3D11Resource* resource) { return dynamic_cast<Texture2D*>(resource); }
Buffer* AsBuffer(ID3D11Resource* resource) { return dynamic_cast<Buffer*>(resource); }

// --- Buffer

Buffer::Buffer(Device* device, const D3D11_BUFFER_DESC& desc) : Child(device, "Buffer"), desc_(desc) {}

Buffer::~Buffer() {
  state.core->MakeCurrent();
  glDeleteBuffers(1, &gl);
  for (const Repacking& r : repacked_) glDeleteBuffers(1, &r.gl);
}

// Raising the version makes the cached repacked copies out of date. The stale flag is sticky: a
// CPU change following a GPU change leaves it set, and it is Repacked that clears it after
// downloading.
void Buffer::Changed(bool onGpu) {
  ++version_;
  shadowStale_ = shadowStale_ || onGpu;
}

// Returns a GL buffer with the elements moved from the HLSL layout to the GLSL one, cached per
// layout. For example, 48 bytes of 12-byte elements with a glStride of 16 are 4 elements and
// become 64 bytes, with element 1 moving from offset 12 to 16. The returned name stays owned by
// this buffer.
UINT Buffer::Repacked(const ShaderBytecode::Storage& layout) {
  // Layouts are compared by content, so shaders that declare the same structure share one repacked
  // copy.
  auto same = [&](const Repacking& r) {
    if (r.glStride != layout.glStride || r.hlslStride != layout.hlslStride || r.copies.size() != layout.copies.size())
      return false;
    for (std::size_t i = 0; i < r.copies.size(); ++i)
      if (r.copies[i].hlslOffset != layout.copies[i].hlslOffset || r.copies[i].glOffset != layout.copies[i].glOffset ||
          r.copies[i].size != layout.copies[i].size)
        return false;
    return true;
  };
  auto it = std::find_if(repacked_.begin(), repacked_.end(), same);
  if (it == repacked_.end()) {
    repacked_.push_back({layout.hlslStride, layout.glStride, layout.copies, 0, 0});
    glCreateBuffers(1, &repacked_.back().gl);
    // push_back may have moved the vector's storage, so the iterator is taken again.
    it = repacked_.end() - 1;
  }
  // Bytes a shader may have written are only on the GPU.
  const bool gpuWritten = (desc_.BindFlags & D3D11_BIND_UNORDERED_ACCESS) != 0;
  // The version is trusted only for buffers that cannot be bound for unordered access; the others
  // are downloaded and repacked on every call.
  if (it->version == version_ && !gpuWritten) return it->gl;
  if (shadow.size() != desc_.ByteWidth) shadow.assign(desc_.ByteWidth, 0);
  if (shadowStale_ || gpuWritten) glGetNamedBufferSubData(gl, 0, desc_.ByteWidth, shadow.data());
  shadowStale_ = false;
  // The buffer's own stride wins over the one the shader declares. The division drops an
  // incomplete last element: 50 bytes at stride 12 give 4 elements.
  const UINT sourceStride = desc_.StructureByteStride ? desc_.StructureByteStride : layout.hlslStride;
  const UINT elements = desc_.ByteWidth / sourceStride;
  // Zero filling gives defined contents to padding and to members that the copy below skips.
  std::vector<BYTE> packed(static_cast<std::size_t>(elements) * layout.glStride, 0);
  for (UINT e = 0; e < elements; ++e) {
    const BYTE* source = shadow.data() + static_cast<std::size_t>(e) * sourceStride;
    BYTE* target = packed.data() + static_cast<std::size_t>(e) * layout.glStride;
    // A member that would reach past the source stride is skipped. Copying it would take bytes of
    // the next element or, for the last one, read beyond the shadow.
    for (const ShaderBytecode::Copy& c : layout.copies)
      if (c.hlslOffset + c.size <= sourceStride) std::memcpy(target + c.glOffset, source + c.hlslOffset, c.size);
  }
  // glNamedBufferData replaces the whole store, so the same name can be refilled on each repack,
  // unlike the buffer's own fixed storage.
  glNamedBufferData(it->gl, static_cast<GLsizeiptr>(packed.size()), packed.data(), GL_DYNAMIC_DRAW);
  it->version = version_;
  return it->gl;
}

// The storage is immutable in size, and GL_DYNAMIC_STORAGE_BIT is what still permits
// glNamedBufferSubData updates. Initial data, when given, must hold at least ByteWidth bytes.
bool Buffer::Initialise(const D3D11_SUBRESOURCE_DATA* initial) {
  ClearGlErrors();
  glCreateBuffers(1, &gl);
  glNamedBufferStorage(gl, desc_.ByteWidth, initial ? initial->pSysMem : nullptr, GL_DYNAMIC_STORAGE_BIT);
  // These kinds keep a CPU copy from the start, matching the initial data. For structured buffers
  // it is the source that Repacked reads.
  if (desc_.Usage == D3D11_USAGE_DYNAMIC || desc_.Usage == D3D11_USAGE_STAGING ||
      (desc_.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) {
    shadow.assign(desc_.ByteWidth, 0);
    if (initial) std::memcpy(shadow.data(), initial->pSysMem, desc_.ByteWidth);
  }
  return glGetError() == GL_NO_ERROR;
}

void* Buffer::Find(REFIID riid) {
  if (riid == IID_ID3D11Buffer || riid == IID_ID3D11Resource) return static_cast<ID3D11Buffer*>(this);
  return Child::Find(riid);
}

// --- Texture2D

Texture2D::Texture2D(Device* device, const D3D11_TEXTURE2D_DESC& desc) : Child(device, "Texture2D"), desc_(desc) {}

Texture2D::~Texture2D() {
  state.core->MakeCurrent();
  glDeleteTextures(1, &gl);
}

// Resolves the format, allocates immutable storage for the target, sets the swizzles and uploads
// initial data. False means an unknown format or a GL error at either stage.
bool Texture2D::Initialise(const D3D11_SUBRESOURCE_DATA* initial) {
  ClearGlErrors();
  format = FindGlFormat(desc_.Format, (desc_.BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0);
  if (!format) return false;
  // Zero levels asks for the full chain, counted by halving the longer side: 256x64 halves 8 times
  // and gives 9 levels. The count is stored back in desc_ because views and subresource indices
  // are computed from it.
  if (desc_.MipLevels == 0) {
    UINT size = std::max(desc_.Width, desc_.Height);
    desc_.MipLevels = 1;
    while (size > 1) {
      size >>= 1;
      ++desc_.MipLevels;
    }
  }
  target = StorageTarget(desc_);
  multisampled = desc_.SampleDesc.Count > 1;
  glCreateTextures(target, 1, &gl);
  // For a cube map array GL counts depth in faces, as ArraySize does, so two cubes pass 12.
  const UINT faces = (target == GL_TEXTURE_CUBE_MAP) ? 1 : desc_.ArraySize;
  switch (target) {
    // One 2D storage call on a cube map allocates its six faces, so both targets share this case.
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
      glTextureStorage2D(gl, desc_.MipLevels, format->internalFormat, desc_.Width, desc_.Height);
      break;
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
      glTextureStorage3D(gl, desc_.MipLevels, format->internalFormat, desc_.Width, desc_.Height, faces);
      break;
    case GL_TEXTURE_2D_MULTISAMPLE:
      glTextureStorage2DMultisample(gl, desc_.SampleDesc.Count, format->internalFormat, desc_.Width, desc_.Height,
                                    GL_TRUE);
      break;
    default:
      glTextureStorage3DMultisample(gl, desc_.SampleDesc.Count, format->internalFormat, desc_.Width, desc_.Height,
                                    desc_.ArraySize, GL_TRUE);
      break;
  }
  if (glGetError() != GL_NO_ERROR) return false;
  // Shaders sampling such a format read alpha as 1, whatever is stored.
  if (format->alphaOne) glTextureParameteri(gl, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // The single channel is stored in red, so alpha is read from red and the colour channels read as
  // 0.
  if (format->alphaOnly) {
    const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTextureParameteriv(gl, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  glTextureParameteri(gl, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc_.MipLevels - 1));
  // Initial data has one entry per subresource, levels running fastest: with 9 levels, layer 1
  // level 2 is entry 11. Entries with null memory are skipped, and multisampled textures take no
  // upload.
  if (initial && !multisampled) {
    for (UINT layer = 0; layer < desc_.ArraySize; ++layer) {
      for (UINT level = 0; level < desc_.MipLevels; ++level) {
        const D3D11_SUBRESOURCE_DATA& d = initial[D3D11CalcSubresource(level, layer, desc_.MipLevels)];
        if (d.pSysMem) Write(level, layer, nullptr, d.pSysMem, d.SysMemPitch);
      }
    }
  }
  return glGetError() == GL_NO_ERROR;
}

// Uploads one box, or the whole level when box is null, into a single layer. A rowPitch of 0 means
// tightly packed rows.
void Texture2D::Write(UINT level, UINT layer, const D3D11_BOX* box, const void* data, UINT rowPitch) {
  const UINT x = box ? box->left : 0, y = box ? box->top : 0;
  const UINT w = box ? box->right - box->left : MipWidth(level), h = box ? box->bottom - box->top : MipHeight(level);
  // Targets other than plain 2D go through the 3D calls with the layer as z offset; for a cube map
  // that offset is the face.
  const bool layered = target != GL_TEXTURE_2D;
  if (format->compressed) {
    const UINT pitch = format->RowPitch(w);
    const UINT rows = format->Rows(h);
    // GL takes compressed rows tightly packed: repack when the caller's pitch is wider.
    std::vector<BYTE> packed;
    const BYTE* source = static_cast<const BYTE*>(data);
    if (rowPitch && rowPitch < pitch) return;  // D3D refuses a pitch shorter than a row of blocks
    if (rowPitch && rowPitch != pitch) {
      // Only the block data of each row is kept: 16 blocks of 8 bytes make a 128-byte row, so with
      // a caller pitch of 160 the last 32 bytes of each row are left out.
      packed.resize(static_cast<std::size_t>(pitch) * rows);
      for (UINT r = 0; r < rows; ++r)
        std::memcpy(&packed[static_cast<std::size_t>(r) * pitch], source + static_cast<std::size_t>(r) * rowPitch, pitch);
      source = packed.data();
    }
    const GLsizei size = static_cast<GLsizei>(static_cast<std::size_t>(pitch) * rows);
    if (layered)
      glCompressedTextureSubImage3D(gl, level, x, y, layer, w, h, 1, format->internalFormat, size, source);
    else
      glCompressedTextureSubImage2D(gl, level, x, y, w, h, format->internalFormat, size, source);
    return;
  }
  const UINT tight = format->RowPitch(w);
  // GL wants the row length in pixels, not bytes: a pitch of 1024 with 4-byte pixels becomes 256.
  // Zero tells GL that the row length equals the width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch && rowPitch != tight && rowPitch % format->blockBytes == 0
                                          ? static_cast<GLint>(rowPitch / format->blockBytes)
                                          : 0);
  if (layered)
    glTextureSubImage3D(gl, level, x, y, layer, w, h, 1, format->dataFormat, format->dataType, data);
  else
    glTextureSubImage2D(gl, level, x, y, w, h, format->dataFormat, format->dataType, data);
  // Unpack state belongs to the context, so a leftover row length would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Reads a whole level of one layer. size is the capacity of data; if it is too small GL raises an
// error instead of writing past it, and the result is false.
bool Texture2D::Read(UINT level, UINT layer, void* data, UINT size) {
  if (multisampled) return false;
  ClearGlErrors();
  const UINT w = MipWidth(level), h = MipHeight(level);
  if (format->compressed)
    glGetCompressedTextureSubImage(gl, level, 0, 0, layer, w, h, 1, static_cast<GLsizei>(size), data);
  else
    glGetTextureSubImage(gl, level, 0, 0, layer, w, h, 1, format->dataFormat, format->dataType,
                         static_cast<GLsizei>(size), data);
  return glGetError() == GL_NO_ERROR;
}

// The parent of the DXGI surface is the device, reached through the core; once the device is gone
// this fails with a null parent.
HRESULT Texture2D::GetParent(REFIID riid, void** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!state.core->device) return E_FAIL;
  return state.core->device->QueryInterface(riid, parent);
}

HRESULT Texture2D::GetDesc(DXGI_SURFACE_DESC* desc) {
  if (!desc) return E_INVALIDARG;
  *desc = {desc_.Width, desc_.Height, desc_.Format, desc_.SampleDesc};
  return S_OK;
}

// The D3D11 and DXGI interfaces are separate bases at different addresses, so each answer must be
// cast to its own interface before it turns into void*.
void* Texture2D::Find(REFIID riid) {
  if (riid == IID_ID3D11Texture2D || riid == IID_ID3D11Resource) return static_cast<ID3D11Texture2D*>(this);
  if (riid == IID_IDXGISurface || riid == IID_IDXGIObject) return static_cast<IDXGISurface*>(this);
  return Child::Find(riid);
}

// --- Shader resource views

template <class Interface, class Desc>
ResourceView<Interface, Desc>::ResourceView(Device* device, const char* kind, const IID& iid, ID3D11Resource* r,
                                            const Desc& desc)
    : Child<Interface>(device, kind, &iid, true), resource(r), desc_(desc) {
  // Keeps the resource alive as long as the view. buffer is an uncounted alias of the same object,
  // null when the resource is not a buffer.
  resource->AddRef();
  buffer = AsBuffer(resource);
}

template <class Interface, class Desc>
ResourceView<Interface, Desc>::~ResourceView() {
  this->state.core->MakeCurrent();
  // A borrowed name belongs to the resource and is left for it to delete.
  if (ownsTexture) glDeleteTextures(1, &glTexture);
  resource->Release();
}

// Structured buffers only record a byte range and leave glFormat untouched; typed ones also get a
// GL buffer texture over that range. Callers clear the GL errors first, since the result depends
// on glGetError.
template <class Interface, class Desc>
bool ResourceView<Interface, Desc>::InitialiseBuffer(UINT* glFormat) {
  const D3D11_BUFFER_DESC& b = buffer->Desc();
  // Element counts times the stride may pass 32 bits; a range that wraps must not pass as
  // one inside the buffer.
  auto bind = [&](std::uint64_t stride) {
    // With first element 4, 10 elements and stride 16 the range is offset 64, size 160, and needs
    // a ByteWidth of at least 224. In 32 bits, 0x10000000 elements of 16 bytes would wrap to 0.
    const std::uint64_t first = desc_.Buffer.FirstElement * stride;
    const std::uint64_t bytes = desc_.Buffer.NumElements * stride;
    // Passing this test also proves that both values fit in a UINT, because ByteWidth is one, so
    // the casts below lose nothing.
    if (bytes == 0 || first + bytes > b.ByteWidth) return false;
    offset = static_cast<UINT>(first);
    size = static_cast<UINT>(bytes);
    return true;
  };
  if (b.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) return bind(b.StructureByteStride);
  const GlFormat* f = FindGlFormat(desc_.Format);
  if (!f || f->compressed || !bind(f->blockBytes)) return false;
  glCreateTextures(GL_TEXTURE_BUFFER, 1, &glTexture);
  ownsTexture = true;
  // GL rejects an offset that breaks its buffer texture alignment; the error check below turns
  // that into a failed creation.
  glTextureBufferRange(glTexture, f->internalFormat, buffer->gl, offset, size);
  *glFormat = f->internalFormat;
  return glGetError() == GL_NO_ERROR;
}

// The caller owns the added reference and must pass a non-null pointer.
template <class Interface, class Desc>
void ResourceView<Interface, Desc>::GetResource(ID3D11Resource** out) {
  resource->AddRef();
  *out = resource;
}

// The template bodies live in this source file, so the two specialisations used by the views are
// instantiated here for other files to link against.
template class ResourceView<ID3D11ShaderResourceView, D3D11_SHADER_RESOURCE_VIEW_DESC>;
template class ResourceView<ID3D11UnorderedAccessView, D3D11_UNORDERED_ACCESS_VIEW_DESC>;

ShaderResourceView::ShaderResourceView(Device* device, ID3D11Resource* r, const D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
    : ResourceView(device, "ShaderResourceView", IID_ID3D11ShaderResourceView, r, desc) {
  texture = AsTexture(resource);
}

// Runs before the base destructor, so the context drops the view while its texture and resource
// still exist.
ShaderResourceView::~ShaderResourceView() { Forget(state, this); }

// Turns the description into a target, level range and layer range, checks them against the
// texture, then borrows the texture if the view covers it unchanged or makes a GL view otherwise.
bool ShaderResourceView::Initialise() {
  ClearGlErrors();
  if (buffer) {
    UINT glFormat = 0;
    return InitialiseBuffer(&glFormat);
  }
  if (!texture) return false;
  const D3D11_TEXTURE2D_DESC& t = texture->Desc();
  UINT target = 0, level = 0, levels = t.MipLevels, layer = 0, layers = t.ArraySize;
  auto clampLevels = [&](UINT first, UINT count) {
    level = first;
    // A count of 0 or ~0u takes the remaining levels: from level 2 of 9 that is 7. The min keeps
    // the subtraction from wrapping when first is too large; it then gives 0 levels, which the
    // range check refuses.
    levels = count == ~0u || count == 0 ? t.MipLevels - std::min(first, t.MipLevels) : count;
  };
  switch (desc_.ViewDimension) {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
      target = GL_TEXTURE_2D;
      clampLevels(desc_.Texture2D.MostDetailedMip, desc_.Texture2D.MipLevels);
      layers = 1;
      break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
      target = GL_TEXTURE_2D_ARRAY;
      clampLevels(desc_.Texture2DArray.MostDetailedMip, desc_.Texture2DArray.MipLevels);
      layer = desc_.Texture2DArray.FirstArraySlice;
      layers = desc_.Texture2DArray.ArraySize;
      break;
    case D3D11_SRV_DIMENSION_TEXTURE2DMS:
      target = GL_TEXTURE_2D_MULTISAMPLE;
      levels = 1;
      layers = 1;
      break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
      target = GL_TEXTURE_CUBE_MAP;
      clampLevels(desc_.TextureCube.MostDetailedMip, desc_.TextureCube.MipLevels);
      layers = 6;
      break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
      target = GL_TEXTURE_CUBE_MAP_ARRAY;
      clampLevels(desc_.TextureCubeArray.MostDetailedMip, desc_.TextureCubeArray.MipLevels);
      layer = desc_.TextureCubeArray.First2DArrayFace;
      // Cube arrays are counted in faces: 2 cubes starting at face 6 cover layers 6 to 17 and need
      // an ArraySize of at least 18.
      layers = desc_.TextureCubeArray.NumCubes * 6;
      break;
    default:
      return false;
  }
  if (level + levels > t.MipLevels || layer + layers > t.ArraySize || layers == 0 || levels == 0) return false;
  const bool cubeView = target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_CUBE_MAP_ARRAY;
  if (cubeView && !(t.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)) return false;
  const UINT internalFormat = ViewFormat(texture, desc_.Format);
  if (!internalFormat) return false;
  // A view of the entire texture in its own target and format needs no GL object of its own;
  // ownsTexture stays unset so the destructor leaves the name alone.
  if (target == texture->target && internalFormat == texture->format->internalFormat && level == 0 &&
      levels == t.MipLevels && layer == 0 && layers == t.ArraySize) {
    glTexture = texture->gl;
    return true;
  }
  glTexture = MakeTextureView(texture, target, internalFormat, level, levels, layer, layers);
  ownsTexture = glTexture != 0;
  // Swizzle is state of the individual texture name, so the new view needs it set again.
  if (ownsTexture && texture->format->alphaOne) glTextureParameteri(glTexture, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  return ownsTexture;
}

// --- Render-target and depth-stencil views: a mip level and a layer range, layered when arrayed.

namespace {

// Decides what a framebuffer attaches. The texture itself serves when the format matches and the
// range is either a single layer or the whole array; otherwise a GL view is made and the range
// rewritten to describe that view.
bool AttachmentTexture(Texture2D* texture, DXGI_FORMAT format, TextureRange* range) {
  const UINT internalFormat = ViewFormat(texture, format);
  if (!internalFormat) return false;
  const D3D11_TEXTURE2D_DESC& t = texture->Desc();
  const bool sameFormat = internalFormat == texture->format->internalFormat;
  const bool wholeArray = range->firstLayer == 0 && range->layers == t.ArraySize;
  // Records whether the GL texture has layers, so that a single one must be picked by index when
  // attaching.
  range->glLayered = texture->target != GL_TEXTURE_2D && texture->target != GL_TEXTURE_2D_MULTISAMPLE;
  if (sameFormat && (!range->arrayed || wholeArray)) {
    range->glTexture = texture->gl;
    return true;
  }
  // A layer range or another format: a view of exactly that part, attached whole (layer 0 of the view).
  const UINT target = texture->multisampled ? (range->arrayed ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE)
                                            : (range->arrayed ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D);
  range->glTexture = MakeTextureView(texture, target, internalFormat, texture->multisampled ? 0 : range->level, 1,
                                     range->firstLayer, range->layers);
  if (!range->glTexture) return false;
  range->ownsTexture = true;
  range->glLayered = range->arrayed;
  // The view begins at the chosen level and layer, so its own numbering restarts: level 3, layers
  // 2 to 4 of the texture become level 0, layers 0 to 2 of the view.
  range->level = 0;
  range->firstLayer = 0;
  return true;
}

}  // namespace

template <class Interface, class Desc>
AttachmentView<Interface, Desc>::AttachmentView(Device* device, const char* kind, const IID& iid, Texture2D* texture,
                                                const Desc& desc)
    : Child<Interface>(device, kind, &iid, true), desc_(desc) {
  texture->AddRef();
  range.texture = texture;
}

// The context forgets the view before its GL names are deleted, and the texture is released last
// because range.glTexture may be the texture's own name.
template <class Interface, class Desc>
AttachmentView<Interface, Desc>::~AttachmentView() {
  Forget(this->state, this);
  this->state.core->MakeCurrent();
  if (range.ownsTexture) glDeleteTextures(1, &range.glTexture);
  glDeleteFramebuffers(1, &clearFramebuffer);
  range.texture->Release();
}

template <class Interface, class Desc>
bool AttachmentView<Interface, Desc>::InitialiseRange(const AttachmentDimensions& dimensions, DXGI_FORMAT format) {
  if (!ReadAttachmentRange(desc_, dimensions, range)) return false;
  // The size must be taken before AttachmentTexture, which may reset range.level to 0 for a new GL
  // view.
  width = range.texture->MipWidth(range.level);
  height = range.texture->MipHeight(range.level);
  return AttachmentTexture(range.texture, format, &range);
}

template <class Interface, class Desc>
void AttachmentView<Interface, Desc>::GetResource(ID3D11Resource** out) {
  range.texture->AddRef();
  *out = range.texture;
}

template class AttachmentView<ID3D11RenderTargetView, D3D11_RENDER_TARGET_VIEW_DESC>;
template class AttachmentView<ID3D11DepthStencilView, D3D11_DEPTH_STENCIL_VIEW_DESC>;

RenderTargetView::RenderTargetView(Device* device, Texture2D* texture, const D3D11_RENDER_TARGET_VIEW_DESC& desc)
    : AttachmentView(device, "RenderTargetView", IID_ID3D11RenderTargetView, texture, desc) {}

bool RenderTargetView::Initialise() { return InitialiseRange(kRenderTargetDimensions, desc_.Format); }

DepthStencilView::DepthStencilView(Device* device, Texture2D* texture, const D3D11_DEPTH_STENCIL_VIEW_DESC& desc)
    : AttachmentView(device, "DepthStencilView", IID_ID3D11DepthStencilView, texture, desc) {}

// Refuses colour textures. The view's requested format is not consulted: DXGI_FORMAT_UNKNOWN makes
// ViewFormat use the texture's own.
bool DepthStencilView::Initialise() {
  if (!range.texture->format->depth) return false;
  stencil = range.texture->format->internalFormat == GL_DEPTH24_STENCIL8;
  return InitialiseRange(kDepthStencilDimensions, DXGI_FORMAT_UNKNOWN);
}

// --- Unordered-access views

UnorderedAccessView::UnorderedAccessView(Device* device, ID3D11Resource* r,
                                         const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc)
    : ResourceView(device, "UnorderedAccessView", IID_ID3D11UnorderedAccessView, r, desc) {}

// Buffers go through the shared range code; textures must be single-sampled. glFormat is kept
// beside the texture because a GL image binding names its own format, so reinterpreting the whole
// array needs no GL view.
bool UnorderedAccessView::Initialise() {
  ClearGlErrors();
  if (buffer) return desc_.ViewDimension == D3D11_UAV_DIMENSION_BUFFER && InitialiseBuffer(&glFormat);
  Texture2D* texture = AsTexture(resource);
  if (!texture || texture->multisampled) return false;
  const UINT internalFormat = ViewFormat(texture, desc_.Format);
  if (!internalFormat) return false;
  glFormat = internalFormat;
  glTexture = texture->gl;
  switch (desc_.ViewDimension) {
    case D3D11_UAV_DIMENSION_TEXTURE2D:
      level = desc_.Texture2D.MipSlice;
      layered = false;
      break;
    case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
      level = desc_.Texture2DArray.MipSlice;
      layered = true;
      // An image binding takes one layer or the whole array, so a partial slice range needs a GL
      // view of just those slices.
      if (desc_.Texture2DArray.FirstArraySlice != 0 || desc_.Texture2DArray.ArraySize != texture->Desc().ArraySize) {
        glTexture = MakeTextureView(texture, GL_TEXTURE_2D_ARRAY, internalFormat, level, 1,
                                    desc_.Texture2DArray.FirstArraySlice, desc_.Texture2DArray.ArraySize);
        ownsTexture = glTexture != 0;
        // The view holds only the chosen level, now its level 0. The level check at the end is
        // bypassed here, but GL refuses a view of a level that does not exist.
        level = 0;
        return ownsTexture;
      }
      break;
    default:
      return false;
  }
  return level < texture->Desc().MipLevels;
}

// --- Samplers

namespace {

GLenum AddressMode(D3D11_TEXTURE_ADDRESS_MODE mode) {
  switch (mode) {
    case D3D11_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D11_TEXTURE_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3D11_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    // Covers wrap as well as values not listed.
    default: return GL_REPEAT;
  }
}

}  // namespace

UINT GlComparison(D3D11_COMPARISON_FUNC f) {
  switch (f) {
    case D3D11_COMPARISON_NEVER: return GL_NEVER;
    case D3D11_COMPARISON_LESS: return GL_LESS;
    case D3D11_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER: return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The D3D filter value is read as bits: 0x1 linear mip, 0x4 linear mag, 0x10 linear min, 0x40
// anisotropic, 0x80 comparison. For example 0x14 gives GL_LINEAR_MIPMAP_NEAREST with GL_LINEAR
// magnification. Anisotropic forces the three linear choices.
SamplerState::SamplerState(Device* device, const D3D11_SAMPLER_DESC& desc) : Child(device, "SamplerState"), desc_(desc) {
  glCreateSamplers(1, &gl);
  const int f = desc.Filter;
  const bool anisotropic = (f & 0x40) != 0;
  const bool minLinear = anisotropic || (f & 0x10), magLinear = anisotropic || (f & 0x4), mipLinear = anisotropic || (f & 0x1);
  glSamplerParameteri(gl, GL_TEXTURE_MIN_FILTER,
                      minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
  glSamplerParameteri(gl, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(gl, GL_TEXTURE_WRAP_S, AddressMode(desc.AddressU));
  glSamplerParameteri(gl, GL_TEXTURE_WRAP_T, AddressMode(desc.AddressV));
  glSamplerParameteri(gl, GL_TEXTURE_WRAP_R, AddressMode(desc.AddressW));
  glSamplerParameterf(gl, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
  glSamplerParameterf(gl, GL_TEXTURE_MIN_LOD, desc.MinLOD);
  // D3D callers often pass FLT_MAX for no limit; 1000 is GL's own default maximum and lies beyond
  // any real mip chain.
  glSamplerParameterf(gl, GL_TEXTURE_MAX_LOD, std::min(desc.MaxLOD, 1000.0f));
  glSamplerParameterfv(gl, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
  // GL rejects an anisotropy below 1, so 0 is raised to 1.
  if (anisotropic) glSamplerParameterf(gl, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::max(1u, desc.MaxAnisotropy)));
  // Without the comparison bit GL's compare mode stays off and ComparisonFunc has no effect.
  if (f & 0x80) {
    glSamplerParameteri(gl, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(gl, GL_TEXTURE_COMPARE_FUNC, GlComparison(desc.ComparisonFunc));
  }
}

SamplerState::~SamplerState() {
  state.core->MakeCurrent();
  glDeleteSamplers(1, &gl);
}

void* SamplerState::Find(REFIID riid) {
  if (riid == IID_ID3D11SamplerState) return static_cast<ID3D11SamplerState*>(this);
  return Child::Find(riid);
}

// --- Shaders

namespace {
// Atomic so that shaders created on different threads get different ids; numbering starts at 1.
std::atomic<UINT> nextShaderId{1};
}

Shader::Shader(GlCore* c, ShaderBytecode&& b) : core(c), bytecode(std::move(b)), id(nextShaderId++) { core->AddRef(); }

Shader::~Shader() {
  core->MakeCurrent();
  glDeleteProgram(program);
  core->Release();
}

// Compiles and links the GLSL as a separable program of one stage. A compile error also shows up
// as a failed link, with its messages in the program log. log is written only on failure and must
// not be null; longer messages are cut at 4095 characters.
bool Shader::Link(std::string* log) {
  // Indexed by the ShaderStage value, so the order must follow that enum.
  static const GLenum types[] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
  const char* text = bytecode.glsl.c_str();
  program = glCreateShaderProgramv(types[static_cast<UINT>(bytecode.stage)], 1, &text);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return true;
  char buffer[4096] = {};
  glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
  *log = buffer;
  return false;
}

// --- Input layouts

InputLayout::InputLayout(Device* device, std::vector<Attribute>&& a)
    : Child(device, "InputLayout"), attributes(std::move(a)) {
  // The vertex array records formats and slot numbers only; no vertex buffer is attached here, so
  // one layout can serve different buffers.
  glCreateVertexArrays(1, &vao);
  for (const Attribute& attribute : attributes) {
    glEnableVertexArrayAttrib(vao, attribute.location);
    if (attribute.format.integer)
      glVertexArrayAttribIFormat(vao, attribute.location, attribute.format.components, attribute.format.type,
                                 attribute.offset);
    else
      glVertexArrayAttribFormat(vao, attribute.location, attribute.format.components, attribute.format.type,
                                attribute.format.normalised, attribute.offset);
    glVertexArrayAttribBinding(vao, attribute.location, attribute.slot);
    // One past the highest slot used, gaps included: slots 0 and 3 give 4.
    slotCount = std::max(slotCount, attribute.slot + 1);
    // The divisor belongs to the slot, so attributes sharing a slot share the step rate; a rate of
    // 2 keeps the same element for two instances.
    if (attribute.instanced) glVertexArrayBindingDivisor(vao, attribute.slot, attribute.stepRate);
  }
}

InputLayout::~InputLayout() {
  state.core->MakeCurrent();
  glDeleteVertexArrays(1, &vao);
}

void* InputLayout::Find(REFIID riid) {
  if (riid == IID_ID3D11InputLayout) return static_cast<ID3D11InputLayout*>(this);
  return Child::Find(riid);
}

}  // namespace D3D11Layer
