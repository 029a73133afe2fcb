/*
 * Holds the depth maps of shadowed lights as slices of one texture, fills them by drawing the
 * view's surfaces from the light, and can write them out as grey images. Update sizes the texture
 * and has to succeed before RenderShadowMap or SaveShadowMaps can do anything. A planar map takes
 * one slice and a cube map six consecutive ones, and the sizing, rendering and saving code all
 * rely on that layout. Rendering makes a temporary depth view on the slices of one map; saving
 * copies the whole array to memory the CPU can read and passes the floats to BuildImages.
 */
#include "library/d3d/d3d11/D3D11ShadowArray.h"

#include <algorithm>
#include <new>
#include <vector>

#include "library/core/Rect.h"
#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/NodeSurface.h"
#include "library/image/Bitmap.h"
#include "library/nodes/Node.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kCubeFaces = 6;

// Folder "maps", prefix "ShadowCube" and number 2 give "maps/ShadowCube_2.tga". A folder that
// already ends in a slash gets no second one, and an empty folder gives the bare file name.
String SliceFileName(const String& folder, const String& prefix, std::int32_t number) {
  String name = prefix + u"_" + String::FromIntDefault(number) + u".tga";
  if (folder.IsEmpty()) return name;
  const char16_t last = folder[folder.GetLength() - 1];
  return last == u'/' ? folder + name : folder + u"/" + name;
}

}  // namespace

std::int32_t D3D11ShadowArray::GetTexels(std::int32_t index) {
  return index >= 0 && index <= 6 ? 64 << index : 512;
}

std::int32_t D3D11ShadowArray::GetDocumentResolution(Document* document, bool cubeMaps) {
  const std::int32_t id = cubeMaps ? kCubeResolutionId : kPlanarResolutionId;
  // By default planar maps are 1024 texels a side (index 4) and cube faces 512 (index 3). The
  // upper limits are 4096 for planar maps and 2048 for cube faces.
  const std::int32_t fallback = cubeMaps ? 3 : 4, high = cubeMaps ? 5 : 6;
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const Data* value = attributes ? attributes->Find(id) : nullptr;
  // A setting of another kind counts as absent. A stored integer outside the range is clamped
  // rather than replaced by the default, so a planar 9 becomes 6.
  if (!value || value->GetKind() != DataKindInt32) return fallback;
  return std::clamp(attributes->GetInt32(id), 0, high);
}

bool D3D11ShadowArray::SaveRequestedShadowMaps(Document* document, D3D11Engine* engine, const String& folder) {
  DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const Data* value = attributes ? attributes->Find(kSaveMapsId) : nullptr;
  if (!engine || !value || value->GetKind() != DataKindBool || !attributes->GetBool(kSaveMapsId)) return true;
  // Once per request, also when a save fails.
  attributes->SetBool(kSaveMapsId, false);
  // The save call stands before "&& saved" in both statements, so a failed planar save does not
  // keep the cube maps from being written.
  bool saved = true;
  if (D3D11ShadowArray* planar = engine->GetPlanarShadows())
    saved = planar->SaveShadowMaps(folder, u"ShadowPlane") && saved;
  if (D3D11ShadowArray* cubes = engine->GetCubeShadows()) saved = cubes->SaveShadowMaps(folder, u"ShadowCube") && saved;
  return saved;
}

D3D11ShadowArray::~D3D11ShadowArray() { Release(); }

void D3D11ShadowArray::Release() {
  ReleaseCom(resourceView);
  ReleaseCom(texture);
}

bool D3D11ShadowArray::Update(std::int32_t resolution, std::int32_t count) {
  // A texture array needs at least one slice, so a count of 0 still makes room for one map.
  count = std::max(count, 1);
  if (texture && resolution == resolutionIndex && count == mapCount) return true;
  Release();
  resolutionIndex = resolution;
  mapCount = count;
  side = GetTexels(resolution);
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device) return false;
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = desc.Height = static_cast<UINT>(side);
  desc.MipLevels = 1;
  // The array size counts faces: three cube maps need 18 slices.
  desc.ArraySize = static_cast<UINT>(cube ? count * kCubeFaces : count);
  // Typeless, because the same texels are written through a D32_FLOAT depth view and read through
  // an R32_FLOAT shader view. A texture created as D32_FLOAT could not have the second one.
  desc.Format = DXGI_FORMAT_R32_TYPELESS;
  desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
  desc.MiscFlags = cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u;
  HRESULT hr = device->CreateTexture2D(&desc, nullptr, &texture);
  if (hr < 0) {
    texture = nullptr;
    engine->LogErrorHr(u"D3D11ShadowArray::Update - CreateTexture2D", hr);
    return false;
  }
  D3D11_SHADER_RESOURCE_VIEW_DESC view{};
  view.Format = DXGI_FORMAT_R32_FLOAT;
  if (cube) {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
    // The last field counts whole cubes, not faces, unlike ArraySize above.
    view.TextureCubeArray = D3D11_TEXCUBE_ARRAY_SRV{0, 1, 0, static_cast<UINT>(count)};
  } else {
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray = D3D11_TEX2D_ARRAY_SRV{0, 1, 0, static_cast<UINT>(count)};
  }
  hr = device->CreateShaderResourceView(texture, &view, &resourceView);
  if (hr < 0) {
    resourceView = nullptr;
    engine->LogErrorHr(u"D3D11ShadowArray::Update - CreateShaderResourceView", hr);
    return false;
  }
  const float v[6] = {0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side), 0.0f, 1.0f};
  std::copy(v, v + 6, viewport);
  return true;
}

// Works in two passes: the first finds the depth range over all slices, the second writes the
// pixels. The caller owns the bitmaps, also after a false result, when the images made so far are
// still in the array. If the arguments are refused, the array is not touched.
bool D3D11ShadowArray::BuildImages(const float* depths, std::int32_t mapSide, std::int32_t slices, bool cubeMaps,
                                   Bitmap** images, std::int32_t imageCount) {
  const std::int64_t texels = static_cast<std::int64_t>(mapSide) * mapSide;
  const std::int32_t perImage = cubeMaps ? kCubeFaces : 1;
  if (!depths || mapSide < 1 || slices < perImage || imageCount != slices / perImage) return false;
  // The limits start crossed so that depths in 0 to 1 replace them. Depths from 0.4 to 0.9 give
  // scale 2, and a depth of 0.65 becomes grey 0.5. Sharing one range keeps the images of different
  // maps comparable.
  float high = 0.0f, low = 1.0f;
  for (std::int64_t i = 0; i < texels * slices; ++i) {
    high = std::max(high, depths[i]);
    low = std::min(low, depths[i]);
  }
  // With equal depths the division would be by zero; scale 1 then makes every pixel black, since
  // depth minus low is 0.
  const float scale = high - low > 0.0f ? 1.0f / (high - low) : 1.0f;
  // All entries are cleared before the first allocation, so the caller can delete every one of
  // them even if a later bitmap fails.
  for (std::int32_t n = 0; n < imageCount; ++n) images[n] = nullptr;
  for (std::int32_t n = 0; n < imageCount; ++n) {
    Bitmap* image = Bitmap::CreateNew(RGBA8, mapSide, mapSide * perImage);
    if (!image) return false;
    images[n] = image;
    for (std::int32_t f = 0; f < perImage; ++f) {
      // Face 2 of cube image 1 is slice 1 * 6 + 2 = 8. The face lands in rows 2 * mapSide and up
      // of its image.
      const float* slice = depths + (static_cast<std::int64_t>(n) * perImage + f) * texels;
      for (std::int32_t y = 0; y < mapSide; ++y) {
        for (std::int32_t x = 0; x < mapSide; ++x) {
          const double c = (std::clamp(slice[y * mapSide + x], 0.0f, 1.0f) - low) * scale;
          image->SetPixel(PointInt{x, f * mapSide + y}, Color{c, c, c, 1.0});
        }
      }
    }
  }
  return true;
}

bool D3D11ShadowArray::SaveShadowMaps(const String& folder, const String& prefix) {
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!device || !context || !texture) return false;
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  // The CPU cannot map the default-usage texture, so its contents go through a staging copy. Size,
  // format and slice count stay as they are because CopyResource needs matching textures, and a
  // staging texture may have no bind flags.
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Texture2D* staging = nullptr;
  HRESULT hr = device->CreateTexture2D(&desc, nullptr, &staging);
  if (hr < 0) {
    engine->LogErrorHr(u"D3D11ShadowArray::SaveShadowMaps - CreateTexture2D", hr);
    return false;
  }
  context->CopyResource(staging, texture);
  const std::int32_t slices = static_cast<std::int32_t>(desc.ArraySize);
  const std::int64_t texels = static_cast<std::int64_t>(side) * side;
  std::vector<float> depths;
  bool read = true;
  // One 4096 by 4096 slice takes 64 MiB, so running out of memory is a real case. It is noted in
  // read instead of returning at once, which lets the staging texture be released below.
  try {
    depths.resize(static_cast<std::size_t>(texels * slices));
  } catch (const std::bad_alloc&) {
    read = false;
  }
  for (std::int32_t s = 0; read && s < slices; ++s) {
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // With a single mip level the subresource index equals the slice number. Mapping without flags
    // waits until the GPU has finished the copy.
    hr = context->Map(staging, static_cast<UINT>(s), D3D11_MAP_READ, 0, &mapped);
    if (hr < 0) {
      engine->LogErrorHr(u"D3D11ShadowArray::SaveShadowMaps - Map", hr);
      read = false;
      break;
    }
    for (std::int32_t y = 0; y < side; ++y) {
      // The driver may pad rows, so RowPitch can exceed side * 4 bytes. Each row is copied by
      // itself into the tightly packed array that BuildImages expects.
      const auto* row = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(mapped.pData) +
                                                       static_cast<std::size_t>(y) * mapped.RowPitch);
      std::copy(row, row + side, depths.data() + s * texels + static_cast<std::int64_t>(y) * side);
    }
    context->Unmap(staging, static_cast<UINT>(s));
  }
  staging->Release();
  if (!read) return false;
  const std::int32_t imageCount = cube ? slices / kCubeFaces : slices;
  std::vector<Bitmap*> images(static_cast<std::size_t>(imageCount), nullptr);
  bool saved = BuildImages(depths.data(), side, slices, cube, images.data(), imageCount);
  // The loop runs to the end even after a failure because it also frees the bitmaps. The first
  // failed write clears saved, which stops further writes but not the deletes.
  for (std::int32_t n = 0; n < imageCount; ++n) {
    if (saved && images[n]) {
      const String path = SliceFileName(folder, prefix, n + 1);
      if (Bitmap::SaveToFile(path, *images[n])) {
        engine->LogEvent(String(u"Shadow map saved: ") + path);
      } else {
        engine->LogError(String(u"D3D11ShadowArray::SaveShadowMaps - cannot write ") + path);
        saved = false;
      }
    }
    delete images[n];
  }
  return saved;
}

}  // namespace QEL

namespace QEL {

namespace {

// Every collection holding a surface event, once per such event that the test lets through.
template <typename Test>
void ExecuteCollections(RenderContext& context, const D3DView& view, Test&& passes) {
  for (std::int32_t i = 0; i < view.GetEvents().GetCount(); ++i) {
    D3DRenderEvent* event = view.GetEvents()[i];
    if (!event || event->GetKind() != D3DRenderEvent::KindCollection) continue;
    auto* collection = static_cast<D3DRenderEventCollection*>(event);
    for (std::int32_t k = 0; k < collection->GetItems().GetCount(); ++k) {
      auto* surface = dynamic_cast<D3DRenderEventSurface*>(collection->GetItems()[k]);
      // The test runs directly before its Execute, so it can also set constants for that
      // execution, as the cube pass does. A collection with three passing surfaces is executed
      // three times.
      if (surface && passes(surface->GetNode())) collection->Execute(context);
    }
  }
}

}  // namespace

bool D3D11ShadowMap::RenderShadowMap(RenderContext& context, const D3D11Light& light, D3D11ShadowArray& array,
                                     Node* node, std::int32_t index) {
  const double start = ViewSeconds();
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  ID3D11DeviceContext* deviceContext = engine ? engine->GetContext() : nullptr;
  const bool cube = array.IsCube();
  if (!device || !deviceContext || !array.GetTexture() || !context.view || index < 0 || index >= array.GetMapCount())
    return false;
  const D3D11LightData& record = light.GetRecord();
  Matrix faceProjections[kCubeFaces];
  if (cube) {
    if (!node) return false;
    const Vector eye = node->GetWorldPosition();
    Matrix projection;
    // Six views of 90 by 90 degrees meet at their edges and together cover every direction around
    // the light.
    projection.SetPerspective(record.nearPlane, record.farPlane, 90.0, 90.0);
    for (std::int32_t f = 0; f < kCubeFaces; ++f) {
      Matrix view;
      view.SetLookDirection(eye, D3D11Engine::GetCubeFaceDirection(f), D3D11Engine::GetCubeFaceUp(f));
      MultiplyMatrix(faceProjections[f], projection, view);
      // Each face matrix is 16 floats, hence the step of 64 bytes per face. The combined matrices
      // are also kept in faceProjections for the frustum tests below.
      engine->WriteConstantMatrix(GlobalConstantBlock::kCubeFaceViews + 64 * f, FloatMatrix::FromMatrix(view));
      engine->WriteConstantMatrix(GlobalConstantBlock::kCubeFaceViewProjections + 64 * f,
                                  FloatMatrix::FromMatrix(faceProjections[f]));
    }
  }
  D3D11_DEPTH_STENCIL_VIEW_DESC desc{};
  desc.Format = DXGI_FORMAT_D32_FLOAT;
  // A depth view has no cube dimension, so cube maps are addressed as plain array slices too. Cube
  // 2 starts at slice 12, and its six faces are bound together and drawn in one pass.
  desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
  desc.Texture2DArray.MipSlice = 0;
  desc.Texture2DArray.FirstArraySlice = static_cast<UINT>(cube ? index * kCubeFaces : index);
  desc.Texture2DArray.ArraySize = cube ? kCubeFaces : 1u;
  ID3D11DepthStencilView* depthView = nullptr;
  const HRESULT hr = device->CreateDepthStencilView(array.GetTexture(), &desc, &depthView);
  if (hr < 0) {
    engine->LogErrorHr(u"D3D11ShadowMap::RenderShadowMap - CreateDepthStencilView", hr);
    return false;
  }
  const std::int32_t pass = cube ? D3DEngine::PassCubeShadows : D3DEngine::PassPlanarShadows;
  // Has to come before the collections are executed: D3D11Surface::Draw reads the current pass to
  // choose its shadow triangles and program. The pass is not put back here.
  engine->SetCurrentPass(pass);
  if (ShaderProgram* program =
          engine->GetProgram(cube ? D3D11Engine::ProgramShadowCube : D3D11Engine::ProgramShadowPlanar))
    program->Apply();
  deviceContext->OMSetRenderTargets(0, nullptr, depthView);
  const float* v = array.GetViewport();
  const D3D11_VIEWPORT viewport{v[0], v[1], v[2], v[3], v[4], v[5]};
  deviceContext->RSSetViewports(1, &viewport);
  // 1.0 is the far end of the depth range, so texels that no surface covers count as farthest
  // away.
  deviceContext->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 1.0f, 0);
  ID3D11Buffer* globals = engine->GetGlobalConstants() ? engine->GetGlobalConstants()->GetBuffer() : nullptr;
  deviceContext->VSSetConstantBuffers(0, 1, &globals);
  if (cube) {
    deviceContext->GSSetConstantBuffers(0, 1, &globals);
    ExecuteCollections(context, *context.view, [&](Node* surfaceNode) {
      // Bit f is set when the surface lies in the frustum of face f; faces 0 and 3 give 1 + 8 = 9.
      // The test lets every surface through, even with mask 0, and leaves the choice of faces to
      // the shader constant.
      std::int32_t mask = 0;
      for (std::int32_t f = 0; f < kCubeFaces; ++f)
        if (engine->IsNodeInFrustum(faceProjections[f], surfaceNode)) mask |= 1 << f;
      engine->WriteConstants(GlobalConstantBlock::kCubeFaceMask, &mask, sizeof(mask));
      return true;
    });
  } else {
    engine->WriteConstants(GlobalConstantBlock::kPlanarShadowViewProjection, record.shadowViewProjection,
                           sizeof(record.shadowViewProjection));
    // The shader gets the float matrix of the light's record, while the frustum test on the CPU
    // uses the light's own Matrix.
    const Matrix& frustum = light.GetShadowViewProjection();
    ExecuteCollections(context, *context.view,
                       [&](Node* surfaceNode) { return engine->IsNodeInFrustum(frustum, surfaceNode); });
  }
  // Direct3D does not let a texture be read by shaders while it is bound for depth output, so it
  // is unbound before later passes sample it.
  deviceContext->OMSetRenderTargets(0, nullptr, nullptr);
  depthView->Release();
  context.view->AddTime(pass, 0, ViewSeconds() - start);
  return true;
}

}  // namespace QEL
