/*
 * Creates and refills the GPU textures for images, plain fills, planar reflections, environments
 * and probe captures. Rebuild chooses by the owner's type between uploading pixels and making an
 * empty render target. Except for DDS data, creation runs through CreateTexture, which releases
 * the old resources, adds to the flags and, for render targets, goes on to CreateTargets for the
 * depth, staging and harmonics parts. ReadBackCube and ComputeHarmonics use those parts, so they
 * need a cube made as a render target first, the latter also with the harmonics flag. The planar
 * methods supply the mirror plane and the shader constants.
 */
#include "library/d3d/d3d11/D3D11Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <numbers>

#include "library/core/Rect.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11Noise.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/DdsTextureLayout.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/nodes/Node.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/Texture.h"
#include "platform/d3d11/D3D11.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

// Four texels is the size at which MipLevels stops, so a solid fill has a single level and needs
// no halving.
constexpr std::int32_t kSolidSide = 4;
constexpr std::int32_t kCubeFaces = 6;
constexpr std::int32_t kMaterialClass = 0x3000;
// The mask keeps the top four bits of a 16-bit class id, so 0x3012 counts as a material and 0x4012
// does not.
constexpr std::int32_t kMaterialMask = 0xF000;

bool IsFloatType(std::int32_t type) { return type == GreyFloat || type == RGBFloat || type == RGBAFloat; }

// A copy of a plain bitmap in the type the GPU takes: 8-bit or float RGBA by its precision.
Bitmap* ToUploadable(const Bitmap& source) {
  // The caller owns the returned bitmap and has to delete it; null means it could not be created.
  const std::int32_t target = IsFloatType(source.GetType()) ? RGBAFloat : RGBA8;
  Bitmap* out = Bitmap::CreateNew(target, source.GetWidth(), source.GetHeight());
  if (!out) return nullptr;
  const bool grey = source.GetType() == Grey8 || source.GetType() == GreyFloat;
  Color c;
  for (std::int32_t y = 0; y < source.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < source.GetWidth(); ++x) {
      source.GetPixel(c, PointInt{x, y});
      // A grey pixel reads as its red channel.
      if (grey) c.green = c.blue = c.red;
      out->SetPixel(PointInt{x, y}, c);
    }
  }
  return out;
}

// A missing group, a missing entry or an entry of another type gives the fallback, which is
// returned as it is. Just a stored value is clamped to the range.
std::int32_t IntAttribute(const DataContainer* group, std::int32_t id, std::int32_t fallback, std::int32_t low,
                          std::int32_t high) {
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindInt32) return fallback;
  return std::clamp(group->GetInt32(id), low, high);
}

String NameOf(BaseClass* object) { return object ? object->GetName() : String(); }

}  // namespace

D3D11Texture::D3D11Texture(D3D11Engine* engine, BaseClass* owner, std::int32_t flags)
    : D3D11Resource(engine, KindTexture, engine ? engine->GetEngineId() : -1), owner(owner), flags(flags) {}

// The child belongs to this object and goes with it, whereas the owner is merely referred to.
D3D11Texture::~D3D11Texture() {
  Release();
  delete child;
}

// Halves the shorter side until it is 4 or less. A 256 x 256 texture gets 7 levels, from 256 down
// to 4; a 1024 x 16 one gets 3, as its short side runs 16, 8, 4. A side of 4 or less gives 1.
std::int32_t D3D11Texture::MipLevels(std::int32_t w, std::int32_t h) {
  std::int32_t levels = 1;
  for (std::int32_t side = std::min(w, h); side > 4; side /= 2) ++levels;
  return levels;
}

// Drops the GPU resources but keeps the flags, the size members and the child, so an object can be
// filled again with the same settings.
void D3D11Texture::Release() {
  delete harmonicsRows;
  delete harmonicsSums;
  harmonicsRows = harmonicsSums = nullptr;
  ReleaseCom(staging);
  ReleaseCom(depthView);
  ReleaseCom(depthTexture);
  ReleaseCom(targetView);
  ReleaseCom(arrayView);
  ReleaseCom(resourceView);
  ReleaseCom(texture);
}

// For a failed creation call: clears the output pointer, so that a later Release does not act on
// it, and gives the false the caller returns.
bool D3D11Texture::Fail(ID3D11Texture2D** made) {
  if (made) *made = nullptr;
  return false;
}

// Releases first, so an object can be created again at will, and a failure after that leaves it
// without its former content. False means that the device is missing, the size is below 1 or a
// resource could not be made.
bool D3D11Texture::CreateTexture(const String& name, std::int32_t w, std::int32_t h, std::int32_t addFlags,
                                 bool cube) {
  Release();
  // Flags are added and not removed, so one set by an earlier creation stays in force. A caller
  // that wants one gone has to clear it first, as Rebuild does with FlagFloat.
  flags |= addFlags | (cube ? FlagCube : 0);
  width = w;
  height = h;
  // Needs the flags merged above, as FlagMipMapped may have arrived with this very call.
  mipLevels = HasFlag(FlagMipMapped) ? MipLevels(w, h) : 1;
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device || w < 1 || h < 1) return false;
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = static_cast<UINT>(w);
  desc.Height = static_cast<UINT>(h);
  desc.MipLevels = static_cast<UINT>(mipLevels);
  desc.ArraySize = cube ? kCubeFaces : 1;
  desc.Format = HasFlag(FlagFloat) ? DXGI_FORMAT_R32G32B32A32_FLOAT : DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // Direct3D generates mips by rendering into the levels, so the generate-mips option demands the
  // render target binding even if nothing else draws into the texture.
  if (HasFlag(FlagGpuMips) || HasFlag(FlagRenderTarget)) desc.BindFlags |= D3D11_BIND_RENDER_TARGET;
  if (HasFlag(FlagGpuMips)) desc.MiscFlags |= D3D11_RESOURCE_MISC_GENERATE_MIPS;
  if (cube) desc.MiscFlags |= D3D11_RESOURCE_MISC_TEXTURECUBE;
  if (device->CreateTexture2D(&desc, nullptr, &texture) < 0) return Fail(&texture);
  engine->SetDebugName(texture, String(cube ? u"Texture (CubeMap) - " : u"Texture - ") + name);
  D3D11_SHADER_RESOURCE_VIEW_DESC view{};
  view.Format = desc.Format;
  view.ViewDimension = cube ? D3D11_SRV_DIMENSION_TEXTURECUBE : D3D11_SRV_DIMENSION_TEXTURE2D;
  // The view description is a union, and its cube member starts with the same two fields, first
  // level and level count, so this assignment serves both dimensions.
  view.Texture2D = D3D11_TEX2D_SRV{0, static_cast<UINT>(mipLevels)};
  if (device->CreateShaderResourceView(texture, &view, &resourceView) < 0) {
    resourceView = nullptr;
    return false;
  }
  engine->SetDebugName(resourceView, String(cube ? u"Texture View (CubeMap) - " : u"Texture View - ") + name);
  return !HasFlag(FlagRenderTarget) || CreateTargets(name, cube);
}

// Completes a texture that CreateTexture has just made; it relies on the texture and the engine
// being there. On failure it returns at once, and the parts made so far stay in their members for
// Release.
bool D3D11Texture::CreateTargets(const String& name, bool cube) {
  ID3D11Device* device = engine->GetDevice();
  const UINT slices = cube ? kCubeFaces : 1;
  const DXGI_FORMAT format = HasFlag(FlagFloat) ? DXGI_FORMAT_R32G32B32A32_FLOAT : DXGI_FORMAT_B8G8R8A8_UNORM;
  const char16_t* kind = cube ? u" (CubeMap) - " : u" (PlanarMap) - ";
  // A second view of the same cube as six plain slices. ComputeHarmonics gives it to the first
  // compute pass, which can then address faces by index instead of by direction.
  if (cube) {
    D3D11_SHADER_RESOURCE_VIEW_DESC array{};
    array.Format = format;
    array.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
    array.Texture2DArray = D3D11_TEX2D_ARRAY_SRV{0, static_cast<UINT>(mipLevels), 0, slices};
    if (device->CreateShaderResourceView(texture, &array, &arrayView) < 0) {
      arrayView = nullptr;
      return false;
    }
  }
  D3D11_RENDER_TARGET_VIEW_DESC target{};
  target.Format = format;
  // One target view spans the six faces at level 0, so they can be rendered with a single binding.
  // The depth view below has to match it in size and slice count.
  if (cube) {
    target.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
    target.Texture2DArray = D3D11_TEX2D_ARRAY_RTV{0, 0, slices};
  } else {
    target.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    target.Texture2D = D3D11_TEX2D_RTV{0};
  }
  if (device->CreateRenderTargetView(texture, &target, &targetView) < 0) {
    targetView = nullptr;
    return false;
  }
  engine->SetDebugName(targetView, String(u"Texture Target View") + kind + name);
  D3D11_TEXTURE2D_DESC depth{};
  depth.Width = static_cast<UINT>(width);
  depth.Height = static_cast<UINT>(height);
  depth.MipLevels = 1;
  depth.ArraySize = slices;
  // The typeless format is what allows both bindings: the same memory can be viewed as D32 float
  // for depth testing and as a colour-type format in a shader, which a texture created as D32
  // would not permit.
  depth.Format = DXGI_FORMAT_R32_TYPELESS;
  depth.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  depth.Usage = D3D11_USAGE_DEFAULT;
  depth.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
  depth.MiscFlags = cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u;
  if (device->CreateTexture2D(&depth, nullptr, &depthTexture) < 0) return Fail(&depthTexture);
  engine->SetDebugName(depthTexture, String(u"Texture Depth") + kind + name);
  D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc{};
  depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
  if (cube) {
    depthDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
    depthDesc.Texture2DArray = D3D11_TEX2D_ARRAY_RTV{0, 0, slices};
  } else {
    depthDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    depthDesc.Texture2D = D3D11_TEX2D_RTV{0};
  }
  if (device->CreateDepthStencilView(depthTexture, &depthDesc, &depthView) < 0) {
    depthView = nullptr;
    return false;
  }
  engine->SetDebugName(depthView, String(u"Texture Depth View") + kind + name);
  if (cube) {
    D3D11_TEXTURE2D_DESC copy{};
    // Starting from the texture's own description keeps size, format, levels and slices equal,
    // which CopyResource requires in ReadBackCube. The bind and misc flags are cleared because a
    // staging texture cannot be bound to the pipeline.
    texture->GetDesc(&copy);
    copy.Usage = D3D11_USAGE_STAGING;
    copy.BindFlags = 0;
    copy.MiscFlags = 0;
    copy.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (device->CreateTexture2D(&copy, nullptr, &staging) < 0) return Fail(&staging);
  }
  // The order is left, top, width, height, nearest and farthest depth, as in a Direct3D viewport.
  const float v[6] = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
  std::copy(v, v + 6, viewport);
  return !cube || !HasFlag(FlagHarmonicsSource) || CreateHarmonicsSetUp();
}

// Sums the weight 4 / r^3 over the grid of one face, with r the distance from the cube's centre to
// a point on the face, and multiplies by six for the whole cube. The middle, u = v = 0, weighs 4;
// the corner u = v = -1 has r squared = 3 and weighs about 0.77, since a texel out there covers a
// smaller part of the sphere.
double D3D11Texture::GetHarmonicsTexelWeight() {
  double sum = 0.0;
  for (std::int32_t j = 0; j < kHarmonicsCubeSide; ++j) {
    for (std::int32_t i = 0; i < kHarmonicsCubeSide; ++i) {
      const double u = 2.0 * i / kHarmonicsCubeSide - 1.0, v = 2.0 * j / kHarmonicsCubeSide - 1.0;
      const double r2 = u * u + v * v + 1.0;
      sum += 4.0 / (r2 * std::sqrt(r2));
    }
  }
  return 6.0 * sum;
}

// Lays out six 4 x 4 matrices, one per face, in floats 0 to 95 and the normalising scale in float
// 96; the last three floats stay zero.
void D3D11Texture::FillHarmonicsConstants(float block[100]) {
  static const Vector along[kCubeFaces] = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0},
                                           {0, 1, 0, 0},  {0, 0, 1, 0}, {0, 0, -1, 0}};
  static const Vector up[kCubeFaces] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                        {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
  std::fill(block, block + 100, 0.0f);
  for (std::int32_t f = 0; f < kCubeFaces; ++f) {
    // For the first face, a = (-1, 0, 0) and b = (0, 1, 0) give the side axis (0, 0, 1) and lead
    // back to the up axis (0, 1, 0). The two tables must hold perpendicular unit vectors for the
    // rows to form a rotation.
    const Vector& a = along[f];
    const Vector& b = up[f];
    // Rows: the side axis b x a, the up axis a x side, and the direction itself.
    const Vector x{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x, 0};
    const Vector y{a.y * x.z - a.z * x.y, a.z * x.x - a.x * x.z, a.x * x.y - a.y * x.x, 0};
    const Vector rows[3] = {x, y, a};
    for (std::int32_t r = 0; r < 3; ++r) {
      block[16 * f + 4 * r + 0] = static_cast<float>(rows[r].x);
      block[16 * f + 4 * r + 1] = static_cast<float>(rows[r].y);
      block[16 * f + 4 * r + 2] = static_cast<float>(rows[r].z);
    }
    // The fourth row is 0, 0, 0, 1, which completes the rotation to a 4 x 4 matrix without
    // translation.
    block[16 * f + 15] = 1.0f;
  }
  // The texel weights times this scale add up to 4 pi, the solid angle of the full sphere,
  // whatever the grid size.
  block[96] = static_cast<float>(4.0 * std::numbers::pi / GetHarmonicsTexelWeight());
}

// The row buffer has room for nine values per texel row and face, and the sum buffer for nine per
// face, 54 in total. These are the intermediate results of the compute passes.
bool D3D11Texture::CreateHarmonicsSetUp() {
  float block[100];
  FillHarmonicsConstants(block);
  if (D3D11ConstantBuffer* constants = engine->GetHarmonicsConstants()) constants->Update(block);
  harmonicsRows = new (std::nothrow) D3D11RWBuffer(engine);
  harmonicsSums = new (std::nothrow) D3D11RWBuffer(engine);
  // The pointers are tested before Init is called on them. A buffer that was allocated before a
  // failure stays in its member until Release.
  return harmonicsRows && harmonicsSums && harmonicsRows->Init(kCubeFaces * kHarmonicsCubeSide * 9) &&
         harmonicsSums->Init(kCubeFaces * 9);
}

// Turns the captured cube into irradiance in three compute passes: along the rows of each face,
// then per face, then over the faces into the buffer of the probe's environment resource for this
// engine. Returns false before touching the context if that target, the slice view or an
// intermediate buffer is missing.
bool D3D11Texture::ComputeHarmonics(BaseClass* probe) {
  const NodeEnvironment* environment = NodeEnvironment::FromObject(probe);
  D3DResourceList* list = environment ? FindD3DResources(environment->GetResourceId()) : nullptr;
  auto* target = list ? dynamic_cast<D3D11Environment*>(list->FindForEngine(engineId)) : nullptr;
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!target || !target->GetIrradiance() || !context || !arrayView || !harmonicsRows || !harmonicsSums) return false;
  LARGE_INTEGER start{}, end{}, frequency{};
  QueryPerformanceFrequency(&frequency);
  // The timer brackets the issuing of the commands on the CPU; it does not wait for the GPU to
  // finish them.
  QueryPerformanceCounter(&start);
  ID3D11ShaderResourceView* none[1] = {nullptr};
  ID3D11UnorderedAccessView* noAccess[1] = {nullptr};
  // The irradiance buffer is about to be written by compute, and Direct3D does not let a resource
  // be read in one stage while bound for writing in another, so it is taken off the pixel shader
  // first.
  context->PSSetShaderResources(D3D11Environment::kIrradianceSlot, 1, none);
  D3D11ConstantBuffer* constants = engine->GetHarmonicsConstants();
  ID3D11Buffer* block[1] = {constants ? constants->GetBuffer() : nullptr};
  context->CSSetConstantBuffers(0, 1, block);
  struct Pass {
    D3D11Engine::Compute program;
    ID3D11ShaderResourceView* input;
    ID3D11UnorderedAccessView* output;
    UINT x, y, z;
  };
  // The passes form a chain in which the output of one is the input of the next, so their order is
  // fixed. The reduce pass starts 9 x 6 = 54 groups, as many as the sum buffer has elements.
  const Pass passes[3] = {
      {D3D11Engine::ComputeIntegrate, arrayView, harmonicsRows->GetUnorderedAccessView(), 1, 64, 6},
      {D3D11Engine::ComputeReduce, harmonicsRows->GetShaderResourceView(), harmonicsSums->GetUnorderedAccessView(), 1,
       9, 6},
      {D3D11Engine::ComputeFinalize, harmonicsSums->GetShaderResourceView(),
       target->GetIrradiance()->GetUnorderedAccessView(), 3, 1, 1},
  };
  for (const Pass& pass : passes) {
    ComputeProgram* program = engine->GetComputeProgram(pass.program);
    // Each pass reads what the previous one wrote: unbind before rebinding it as input.
    context->CSSetUnorderedAccessViews(0, 1, noAccess, nullptr);
    context->CSSetShaderResources(0, 1, &pass.input);
    ID3D11UnorderedAccessView* output[1] = {pass.output};
    context->CSSetUnorderedAccessViews(0, 1, output, nullptr);
    context->CSSetShader(program ? program->GetShader() : nullptr, nullptr, 0);
    if (program && program->GetShader()) context->Dispatch(pass.x, pass.y, pass.z);
  }
  // Left bound, the intermediate buffers and the cube could not be bound for writing again by a
  // later capture, and the irradiance could not be read by the pixel shader.
  context->CSSetShaderResources(0, 1, none);
  context->CSSetUnorderedAccessViews(0, 1, noAccess, nullptr);
  QueryPerformanceCounter(&end);
  char text[64];
  std::snprintf(text, sizeof text, "Cube SH process time: %.2f ms\n",
                static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                    static_cast<double>(frequency.QuadPart > 0 ? frequency.QuadPart : 1));
  OutputDebugStringA(text);
  return true;
}

bool D3D11Texture::Create2D(const String& name, std::int32_t w, std::int32_t h, std::int32_t addFlags) {
  return CreateTexture(name, w, h, addFlags, false);
}

bool D3D11Texture::CreateCube(const String& name, std::int32_t w, std::int32_t h, std::int32_t addFlags) {
  return CreateTexture(name, w, h, addFlags, true);
}

// Uploads a flat bitmap with a mip chain computed on the CPU. Null counts as success and changes
// nothing; DDS types are refused, as their payload goes through CreateFromDDS. Other types are
// converted first, and the copy is deleted at the end.
bool D3D11Texture::CreateFromBitmap(const String& name, const Bitmap* bitmap) {
  if (!bitmap) return true;
  if (bitmap->GetType() == RGBA8DDS || bitmap->GetType() == RGBAFloatDDS) return false;
  Bitmap* converted = nullptr;
  if (bitmap->GetType() != RGBA8 && bitmap->GetType() != RGBAFloat) {
    converted = ToUploadable(*bitmap);
    if (!converted) return false;
    bitmap = converted;
  }
  const bool isFloat = bitmap->GetType() == RGBAFloat;
  bool ok = Create2D(name, bitmap->GetWidth(), bitmap->GetHeight(), FlagMipMapped | (isFloat ? FlagFloat : 0));
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  const Bitmap* level = bitmap;
  Bitmap* half = nullptr;
  // Each level is made by halving the one before. The old half may be deleted only after the next
  // has been made from it, so no more than two halves exist at a time, and the source bitmap is
  // left alone.
  for (std::int32_t i = 0; ok && context && i < mipLevels; ++i) {
    if (i > 0) {
      Bitmap* next = level->CreateHalfSize();
      delete half;
      half = next;
      level = half;
      if (!level) {
        ok = false;
        break;
      }
    }
    // Bytes per row, at four floats or four bytes a pixel: a level 100 pixels wide has a pitch of
    // 1600 or 400.
    const UINT pitch = static_cast<UINT>(level->GetWidth()) * (isFloat ? 16u : 4u);
    context->UpdateSubresource(texture, static_cast<UINT>(i), nullptr, level->GetPixels(), pitch, 0);
  }
  delete half;
  delete converted;
  return ok;
}

// Expects the six square faces stacked from top to bottom, so the strip's width is the side of a
// face. The whole strip is halved for each mip level, and the faces are cut from the result.
bool D3D11Texture::CreateCubeFromBitmap(const String& name, const Bitmap* strip, std::int32_t addFlags) {
  if (!strip) return true;
  if (strip->GetType() != RGBA8 && strip->GetType() != RGBAFloat) return false;
  const std::int32_t side = strip->GetWidth();
  // A strip shorter than six faces would upload rows it does not have.
  if (side < 1 || strip->GetHeight() < kCubeFaces * side) return false;
  const bool isFloat = strip->GetType() == RGBAFloat;
  if (!CreateCube(name, side, side, addFlags | FlagMipMapped | (isFloat ? FlagFloat : 0))) return false;
  ID3D11DeviceContext* context = engine->GetContext();
  const std::int32_t bytes = isFloat ? 16 : 4;
  const Bitmap* level = strip;
  Bitmap* half = nullptr;
  for (std::int32_t i = 0; i < mipLevels; ++i) {
    if (i > 0) {
      Bitmap* next = level->CreateHalfSize();
      delete half;
      half = next;
      level = half;
      // Nothing is left to free here: the previous half has been deleted and the new one is null.
      if (!level) return false;
    }
    const std::int32_t w = std::max(side >> i, 1);
    for (std::int32_t f = 0; f < kCubeFaces; ++f) {
      // Faces follow each other without gaps. With a side of 64 at 4 bytes a pixel, level 1 has
      // faces of 32, and face 2 begins at 2 x 32 x 32 x 4 = 8192 bytes.
      const std::uint8_t* face = level->GetPixels() + static_cast<std::size_t>(f) * w * level->GetWidth() * bytes;
      // Direct3D numbers the levels of one face first and then moves on to the next face: with 7
      // levels, level 1 of face 2 is subresource 1 + 2 x 7 = 15.
      context->UpdateSubresource(texture, static_cast<UINT>(i + f * mipLevels), nullptr, face,
                                 static_cast<UINT>(level->GetWidth() * bytes), 0);
    }
  }
  delete half;
  return true;
}

// Uploads the payload with the format and levels it brings along, without conversion or halving.
// The layout is read before Release, so a payload that is refused leaves the present texture in
// place.
bool D3D11Texture::CreateFromDDS(const String& name, const BitmapDDS* payload) {
  DdsTextureLayout layout;
  if (!payload || layout.Read(*payload) != DdsTextureLayout::kAccepted) return false;
  Release();
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device) return false;
  width = layout.width;
  height = layout.height;
  mipLevels = layout.mipLevels;
  if (layout.cube) flags |= FlagCube;
  // One entry per subresource, pointing straight into the payload, so the payload has to stay
  // alive until the texture is created.
  D3D11_SUBRESOURCE_DATA* initial = new (std::nothrow) D3D11_SUBRESOURCE_DATA[layout.subresources.GetCount()];
  if (!initial) return false;
  for (std::int32_t i = 0; i < layout.subresources.GetCount(); ++i) {
    const DdsSubresource& s = layout.subresources[i];
    initial[i] = D3D11_SUBRESOURCE_DATA{payload->data + s.offset, static_cast<UINT>(s.rowPitch),
                                        static_cast<UINT>(s.slicePitch)};
  }
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = static_cast<UINT>(width);
  desc.Height = static_cast<UINT>(height);
  desc.MipLevels = static_cast<UINT>(mipLevels);
  desc.ArraySize = static_cast<UINT>(layout.arraySize);
  desc.Format = static_cast<DXGI_FORMAT>(layout.format);
  desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.MiscFlags = layout.cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u;
  const bool created = device->CreateTexture2D(&desc, initial, &texture) >= 0;
  // Direct3D copies the initial data during the creation call, so the table can go whether or not
  // the call succeeded.
  delete[] initial;
  if (!created) return Fail(&texture);
  engine->SetDebugName(texture, String(u"Texture - ") + name);
  D3D11_SHADER_RESOURCE_VIEW_DESC view{};
  view.Format = desc.Format;
  const UINT mips = static_cast<UINT>(mipLevels);
  // The array size counts faces, whereas a cube array view counts cubes: 12 slices make 2 cubes.
  // Exactly six slices take the plain cube view below.
  if (layout.cube && layout.arraySize > kCubeFaces) {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
    view.TextureCubeArray = D3D11_TEXCUBE_ARRAY_SRV{0, mips, 0, static_cast<UINT>(layout.arraySize / kCubeFaces)};
  } else if (layout.cube) {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
    view.TextureCube = D3D11_TEXCUBE_SRV{0, mips};
  } else if (layout.arraySize > 1) {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray = D3D11_TEX2D_ARRAY_SRV{0, mips, 0, static_cast<UINT>(layout.arraySize)};
  } else {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D = D3D11_TEX2D_SRV{0, mips};
  }
  if (device->CreateShaderResourceView(texture, &view, &resourceView) < 0) {
    resourceView = nullptr;
    // Drops the texture as well, so that a failure does not leave one without a view.
    Release();
    return false;
  }
  engine->SetDebugName(resourceView, String(u"Texture View - ") + name);
  return true;
}

bool D3D11Texture::CreateSolid(const String& name, const Color& color) { return CreateFilled(name, color, false); }

bool D3D11Texture::CreateSolidCube(const String& name, const Color& color, std::int32_t cubeFlags) {
  // The flags are set on the object beforehand because CreateFilled has no parameter for them;
  // CreateTexture then finds them along with its own.
  flags |= cubeFlags;
  return CreateFilled(name, color, true);
}

// Goes through the bitmap paths with a 4 x 4 picture, or a 4 x 24 strip for a cube. The bitmap is
// temporary and deleted once uploaded.
bool D3D11Texture::CreateFilled(const String& name, const Color& color, bool cube) {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, kSolidSide, cube ? kCubeFaces * kSolidSide : kSolidSide);
  if (!bitmap) return false;
  bitmap->DrawFill(PointInt{0, 0}, PointInt{bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, color);
  const bool ok = cube ? CreateCubeFromBitmap(name, bitmap, 0) : CreateFromBitmap(name, bitmap);
  delete bitmap;
  return ok;
}

// Alternates grey and white squares of 16 texels. Alpha is the same for both colours, 128/255 or
// 1.
bool D3D11Texture::CreateChecker(const String& name, bool halfTransparent) {
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8, kCheckerSide, kCheckerSide);
  if (!bitmap) return false;
  const double alpha = halfTransparent ? 128.0 / 255.0 : 1.0;
  for (std::int32_t y = 0; y < kCheckerSide; ++y) {
    for (std::int32_t x = 0; x < kCheckerSide; ++x) {
      // A square is grey when its column and row numbers are both even or both odd: the texel (0,
      // 0) is grey, (16, 0) white and (16, 16) grey again.
      const double c = (x / 16) % 2 == (y / 16) % 2 ? 180.0 / 255.0 : 1.0;
      bitmap->SetPixel(PointInt{x, y}, Color{c, c, c, alpha});
    }
  }
  const bool ok = CreateFromBitmap(name, bitmap);
  delete bitmap;
  return ok;
}

// Copies the captured cube to memory the CPU can read and hands it to the probe as a strip of six
// stacked faces. It needs the staging texture, which CreateTargets makes for cubes alone.
bool D3D11Texture::ReadBackCube(BaseClass* probe) {
  auto* owner = dynamic_cast<NodeEnvironmentProbe*>(probe);
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!owner || !context || !staging || !texture || !HasFlag(FlagCube)) return false;
  context->CopyResource(staging, texture);
  const bool isFloat = HasFlag(FlagFloat);
  const std::int32_t bytes = isFloat ? 16 : 4;
  Bitmap* strip = Bitmap::CreateNew(isFloat ? RGBAFloat : RGBA8, width, kCubeFaces * width);
  if (!strip) return false;
  for (std::int32_t f = 0; f < kCubeFaces; ++f) {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Picks level 0 of each face; the smaller levels are copied to staging too but not read.
    const UINT subresource = static_cast<UINT>(f * mipLevels);
    // Without the do-not-wait flag this call blocks until the GPU has finished the copy, so the
    // method can stall the caller.
    if (context->Map(staging, subresource, D3D11_MAP_READ, 0, &mapped) < 0) {
      delete strip;
      return false;
    }
    // Rows are copied one at a time because the driver may pad them: RowPitch can be larger than
    // the width in bytes, while the strip is packed tightly.
    for (std::int32_t y = 0; y < width; ++y) {
      std::copy_n(static_cast<const std::uint8_t*>(mapped.pData) + static_cast<std::size_t>(y) * mapped.RowPitch,
                  static_cast<std::size_t>(width) * bytes,
                  strip->GetPixels() + (static_cast<std::size_t>(f) * width + y) * width * bytes);
    }
    context->Unmap(staging, subresource);
  }
  // The strip is handed over at this point and not deleted here, in contrast to the failure path
  // above.
  owner->ProcessCapture(strip);
  return true;
}

// Tests the owner's type in a fixed order: texture, material, probe, environment. Images and
// environments are released and uploaded afresh, while reflection and probe targets are kept if
// they still fit. An owner of another type gives false.
bool D3D11Texture::Rebuild(Document*) {
  SetDirty(false);
  if (Texture* object = Texture::FromObject(owner)) {
    Release();
    const Bitmap* image = object->GetImageBitmap();
    // DDS pictures hold a payload instead of plain pixels and need their own path. A missing image
    // ends in CreateFromBitmap with null, which leaves no texture and still succeeds.
    const bool dds = image && (image->GetType() == RGBA8DDS || image->GetType() == RGBAFloatDDS);
    return dds ? CreateFromDDS(NameOf(owner), image->GetDDS()) : CreateFromBitmap(NameOf(owner), image);
  }
  if (owner && (owner->GetClassId() & kMaterialMask) == kMaterialClass) {
    const std::int32_t size = D3D11ShadowArray::GetTexels(IntAttribute(owner->GetLevel2Attributes(), kPlanarResolutionId, 3, 0, 6));
    // The content is rendered and not loaded, so a target of the right size can stay; making it
    // anew would throw the last picture away.
    if (texture && size == width) return true;
    return Create2D(NameOf(owner), size, size, FlagMipMapped | FlagRenderTarget | FlagGpuMips);
  }
  if (auto* probe = dynamic_cast<NodeEnvironmentProbe*>(owner)) {
    // The probe has a second, small float cube of fixed size that feeds the harmonics passes. It
    // does not depend on the probe's resolution, so it is made once and kept across rebuilds.
    if (!child) {
      child = new (std::nothrow) D3D11Texture(engine, owner);
      if (child)
        child->CreateCube(NameOf(owner), kHarmonicsCubeSide, kHarmonicsCubeSide,
                          FlagFloat | FlagRenderTarget | FlagHarmonicsSource | FlagGpuMips);
    }
    const std::int32_t size = D3D11ShadowArray::GetTexels(probe->GetResolutionIndex());
    const bool isFloat = probe->IsFloatCapture();
    if (texture && size == width && isFloat == HasFlag(FlagFloat)) return true;
    // CreateTexture just adds flags, so without this a probe switched from float to 8-bit capture
    // would go on getting a float cube.
    ClearFlag(FlagFloat);
    return CreateCube(NameOf(owner), size, size,
                      FlagMipMapped | FlagRenderTarget | FlagGpuMips | (isFloat ? FlagFloat : 0));
  }
  if (NodeEnvironment* environment = NodeEnvironment::FromObject(owner)) {
    Release();
    // The cube flag on this object decides which form of the environment it holds, the flat image
    // or the strip of faces.
    if (!HasFlag(FlagCube)) return CreateFromBitmap(NameOf(owner), environment->GetImage());
    return CreateCubeFromBitmap(NameOf(owner), environment->GetStrip(), 0);
  }
  return false;
}

// Gives the mirror's plane as n . p + d = 0, with the unit normal n on the camera's side. Without
// a mirror or its attributes it is the horizontal plane through the origin.
void D3D11Texture::ComputeMirrorPlane(const Node* mirror, const Vector& camera, Vector& n, double& d) {
  Vector point{0.0, 0.0, 0.0, 1.0};
  n = Vector{0.0, 1.0, 0.0, 0.0};
  if (mirror && mirror->GetAttributes()) {
    const DataContainer* group = mirror->GetAttributes();
    const Vector low = group->GetVector(Node::kBoundsMinimumId), high = group->GetVector(Node::kBoundsMaximumId);
    const double ex = high.x - low.x, ey = high.y - low.y, ez = high.z - low.z;
    // A mirror is taken to be flat along its thinnest bounding side: extents of 10, 0, 10 choose
    // y. On a tie x wins if it is among the smallest; a tie between y and z goes to z.
    const Vector axis = ex <= ey && ex <= ez ? Vector{1, 0, 0, 0} : (ey < ex && ey < ez ? Vector{0, 1, 0, 0} : Vector{0, 0, 1, 0});
    const Matrix world = mirror->GetWorldMatrix();
    // A plane's normal goes through the inverse transpose, so that a scaled or sheared mirror
    // keeps its normal upright on its plane: the axis's row of the inverse. A matrix without
    // an inverse leaves the axis through the matrix itself.
    Matrix inverse = world;
    Vector through;
    if (inverse.InvertAffine()) {
      const std::int32_t row = axis.x != 0.0 ? 0 : (axis.y != 0.0 ? 1 : 2);
      through = Vector{inverse.m[row][0], inverse.m[row][1], inverse.m[row][2], 0.0};
    } else {
      Matrix::TransformVector(through, world, axis);
    }
    const double length = std::sqrt(through.x * through.x + through.y * through.y + through.z * through.z);
    // A direction that collapses to zero length cannot be normalised, so the upward default from
    // above stays.
    if (length > 0.0) n = Vector{through.x / length, through.y / length, through.z / length, 0.0};
    // The w of 1 marks a position, so the mirror's translation applies to it; the axis above has w
    // = 0 and is not moved.
    const Vector centre{(low.x + high.x) * 0.5, (low.y + high.y) * 0.5, (low.z + high.z) * 0.5, 1.0};
    Matrix::TransformVector(point, world, centre);
  }
  const double side = n.x * (camera.x - point.x) + n.y * (camera.y - point.y) + n.z * (camera.z - point.z);
  // Turns the normal round when the camera is behind the plane, so the distance to the camera is
  // not negative.
  if (side < 0.0) n = Vector{-n.x, -n.y, -n.z, 0.0};
  // The small term shifts the plane towards the camera. A mirror at height 2 seen from above gets
  // d = -2.0001, which puts the plane at 2.0001.
  d = -(n.x * point.x + n.y * point.y + n.z * point.z) - 0.0001;
}

// The side of the square sample grid: settings 1 to 15 give 2 to 16, and everything else, negative
// values included, gives a single sample.
std::int32_t D3D11Texture::GetPlanarSampleSide(std::int32_t setting) {
  return setting >= 1 && setting <= 15 ? setting + 1 : 1;
}

// Writes the mirrored camera and the sampling settings of the owner's material into the engine's
// constant block. The mirrored matrices and position must have been set beforehand; a missing
// material falls back to one sample and resolution index 3.
void D3D11Texture::SetPlanarReflectionConstants() {
  if (!engine) return;
  namespace G = GlobalConstantBlock;
  const FloatMatrix view = FloatMatrix::FromMatrix(mirroredView);
  const FloatMatrix projection = FloatMatrix::FromMatrix(mirroredProjection);
  engine->WriteConstantMatrix(G::kMirroredView, view);
  engine->WriteConstantMatrix(G::kMirroredProjection, projection);
  engine->WriteConstantMatrix(G::kMirroredViewProjection, FloatMatrix::Multiply(projection, view));
  engine->WriteConstantVector(G::kMirroredCameraPosition, static_cast<float>(mirroredPosition.x),
                              static_cast<float>(mirroredPosition.y), static_cast<float>(mirroredPosition.z), 1.0f);
  const std::int32_t columns[3] = {G::kMirroredViewColumn2, G::kMirroredViewColumn1, G::kMirroredViewColumn0};
  for (std::int32_t i = 0; i < 3; ++i) {
    // The slots are listed from column 2 to column 0, so the column index runs backwards to match
    // them.
    const std::int32_t c = 2 - i;
    engine->WriteConstantVector(columns[i], view.m[0][c], view.m[1][c], view.m[2][c], view.m[3][c]);
  }
  const DataContainer* material = owner ? owner->GetLevel2Attributes() : nullptr;
  const Data* randomize = material ? material->Find(kPlanarRandomizeId) : nullptr;
  // The full integer range is passed on purpose, so the value is not clamped here:
  // GetPlanarSampleSide turns values out of range into 1, whereas clamping would turn them into
  // the nearest limit.
  const std::int32_t s = GetPlanarSampleSide(IntAttribute(material, kPlanarSamplesId, 0, INT32_MIN, INT32_MAX));
  const std::int32_t ints[4] = {randomize && randomize->GetKind() == DataKindBool && material->GetBool(kPlanarRandomizeId),
                                s * s, s, D3D11Noise::PoissonDiscOffset(s)};
  engine->WriteConstants(G::kPlanarReflectionSampling, ints, sizeof ints);
  const std::int32_t resolution = IntAttribute(material, kPlanarResolutionId, 3, 0, 6);
  // The first two place samples in the middle of the grid's cells across -1 to 1. For s = 4 the
  // start is -0.75 and the step 0.5, giving -0.75, -0.25, 0.25 and 0.75.
  const float floats[4] = {2.0f / static_cast<float>(s) * 0.5f - 1.0f, 2.0f / static_cast<float>(s),
                           4.0f / static_cast<float>(D3D11ShadowArray::GetTexels(resolution)), 0.02f};
  engine->WriteConstants(G::kPlanarReflectionSampling + 16, floats, sizeof floats);
  // Comes last, after the constants above have been written.
  engine->UpdateDrawConstants();
}

void D3D11Texture::Bind(std::int32_t slot) const {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  // Without a texture the slot keeps whatever was bound before; it is not cleared.
  if (!context || slot < 0 || !texture) return;
  ID3D11ShaderResourceView* views[1] = {resourceView};
  context->PSSetShaderResources(static_cast<UINT>(slot), 1, views);
}

}  // namespace QEL
