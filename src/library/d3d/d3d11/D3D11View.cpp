/*
 * Draws a viewport with Direct3D 11: it keeps a window's swap chain with its colour, depth and
 * text targets, runs a sorted list of render events into them and presents the result. Init and
 * Resize store the size and go through OnResetDevice, which creates or resizes the swap chain and
 * hands over to MakeTargets. The Create methods queue events, and RenderView sets up the pass,
 * executes the queue, presents and empties it. Shadow and reflection passes render into textures
 * of their own. The device context, Direct2D context and constants belong to the engine, so each
 * frame sets them again.
 */
#include "library/d3d/d3d11/D3D11View.h"

#include <chrono>
#include <new>

#include "library/core/Poly.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/d3d/d3d11/D3D11Objects.h"
#include "library/d3d/d3d11/D3D11PrimitiveEvents.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3D11RenderEvents.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/NodeSurface.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewLineBatch.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"

namespace QEL {

namespace {

// Light nodes, as the object model numbers their family.
constexpr std::int32_t kLightFamily = 0x1300;

constexpr std::int32_t kBackgroundColor = 0x2100;
constexpr std::int32_t kHeadsetPassId = 0x1620;

// A headset camera view that keeps shadows and reflections whatever the shading mode.
bool IsHeadsetPass(const RenderContext& context) {
  CustomDataView* record = context.viewRecord;
  if (!record || !context.document || record->GetViewType() != 5) return false;
  ClassLibrary* objects = context.document->GetClassLibrary();
  BaseClass* camera = objects ? objects->FindObject(record->GetCameraNodeId()) : nullptr;
  // The mask drops the last hex digit, so ids 0x1210 to 0x121F count as cameras: 0x1213 & 0xFFF0
  // is 0x1210.
  if (!camera || (camera->GetClassId() & 0xFFF0) != 0x1210) return false;
  return record->GetAttributes() && record->GetAttributes()->GetInt32(kHeadsetPassId) == 1;
}

}  // namespace

// The clock is steady, so a difference between two calls cannot be negative even if the system
// time is changed. A single value means nothing by itself.
double ViewSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// A view made this way gets no window, builds no targets and is not registered with the engine.
D3D11View::D3D11View(D3D11Engine* engine) : D3DView(engine, nullptr, nullptr) {}

D3D11View::D3D11View(D3D11Engine* engine, Window* owner, ControlView3D* viewport, const CustomDataView* viewRecord)
    : D3DView(engine, owner, viewport, viewRecord) {
  // A provisional size until Resize brings the real one. The result is not needed here, because
  // RenderView checks for the swap chain itself.
  Init(512, 512);
  if (engine) engine->AddView(this);
}

// What was made from the back buffer and the depth texture is released before the texture and the
// swap chain.
D3D11View::~D3D11View() {
  ReleaseAndClear(textTarget);
  ReleaseAndClear(depthView);
  ReleaseAndClear(targetView);
  ReleaseAndClear(depthTexture);
  ReleaseAndClear(swapChain);
}

bool D3D11View::Init(std::int32_t newWidth, std::int32_t newHeight) {
  statistics.NameTimers();
  // The size has to be stored before OnResetDevice runs, because MakeTargets reads it to size the
  // depth texture.
  width = newWidth;
  height = newHeight;
  return OnResetDevice();
}

// These must be gone before the swap chain is resized: DXGI refuses ResizeBuffers while references
// to its back buffer remain. The depth objects go with them because their size changes too.
void D3D11View::ReleaseTargets() {
  ReleaseAndClear(targetView);
  ReleaseAndClear(depthView);
  ReleaseAndClear(depthTexture);
  ReleaseAndClear(textTarget);
}

bool D3D11View::OnResetDevice() {
  // A view without a window has no swap chain to build, which counts as success.
  if (!viewportWindow) return true;
  if (!engine || !engine->GetDevice()) return false;
  ID3D11Device* device = engine->GetDevice();
  std::uint32_t samples = 1, quality = 0;
  if (GetD3D11EngineSettings().IsMultisampling()) {
    // Devices that stop below 8 samples get the most they have.
    for (std::uint32_t asked = 8; asked > 1 && samples == 1; asked /= 2) {
      UINT levels = 0;
      if (SUCCEEDED(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, asked, &levels)) &&
          levels > 0) {
        samples = asked;
        // Valid quality values run from 0 to levels - 1, so this takes the highest.
        quality = levels - 1;
      }
    }
  }
  sampleCount = samples;
  ID3D11DeviceContext* context = engine->GetContext();
  if (swapChain) {
    // Bindings on the contexts hold references as well, so both the Direct3D and the Direct2D
    // target are unbound before the view gives up its own.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    if (engine->GetD2DContext()) engine->GetD2DContext()->SetTarget(nullptr);
    ReleaseTargets();
    // The zeros and the unknown format tell DXGI to keep the buffer count and format and to take
    // the size from the window's client area.
    const HRESULT hr = swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0);
    if (FAILED(hr)) {
      engine->LogErrorHr(u"D3D11View::OnResetDevice - ResizeBuffers", hr);
      return false;
    }
  } else {
    // The swap chain has to come from the factory behind this very device, so the code climbs from
    // device to adapter to factory. Each interface is released as soon as the next has been asked
    // for, so the error exits leak nothing.
    IDXGIDevice* dxgiDevice = nullptr;
    HRESULT hr = device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    if (FAILED(hr)) {
      engine->LogErrorHr(u"D3D11View::OnResetDevice - QueryInterface(IDXGIDevice)", hr);
      return false;
    }
    IDXGIAdapter* adapter = nullptr;
    hr = dxgiDevice->GetAdapter(&adapter);
    dxgiDevice->Release();
    if (FAILED(hr)) {
      engine->LogErrorHr(u"D3D11View::OnResetDevice - GetAdapter", hr);
      return false;
    }
    IDXGIFactory2* factory = nullptr;
    hr = adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory));
    adapter->Release();
    if (FAILED(hr)) {
      engine->LogErrorHr(u"D3D11View::OnResetDevice - GetParent", hr);
      return false;
    }
    DXGI_SWAP_CHAIN_DESC1 desc = {};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = samples;
    desc.SampleDesc.Quality = quality;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.Scaling = DXGI_SCALING_STRETCH;
    // The discard model copies the buffer to the window, which is what allows a multisampled back
    // buffer; the flip models do not accept one.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    hr = factory->CreateSwapChainForHwnd(device, viewportWindow, &desc, nullptr, nullptr, &swapChain);
    factory->Release();
    if (FAILED(hr)) {
      // With the pointer null, the next OnResetDevice tries to create the chain again instead of
      // resizing it.
      swapChain = nullptr;
      engine->LogErrorHr(u"D3D11View::OnResetDevice - CreateSwapChain", hr);
      return false;
    }
  }
  return MakeTargets(samples, quality);
}

bool D3D11View::MakeTargets(std::uint32_t samples, std::uint32_t quality) {
  ID3D11Device* device = engine->GetDevice();
  ID3D11Texture2D* backBuffer = nullptr;
  HRESULT hr = swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
  if (FAILED(hr)) {
    engine->LogErrorHr(u"D3D11View::OnResetDevice - GetBuffer", hr);
    return false;
  }
  hr = device->CreateRenderTargetView(backBuffer, nullptr, &targetView);
  // The render target view holds its own reference to the texture, so this one can go before the
  // result is even checked.
  backBuffer->Release();
  if (FAILED(hr)) {
    targetView = nullptr;
    engine->LogErrorHr(u"D3D11View::OnResetDevice - CreateRenderTargetView", hr);
    return false;
  }
  engine->SetDebugName(targetView, u"Target View");
  if (width >= 1 && height >= 1) {
    // Depth takes the same sample count and quality as the swap chain, because Direct3D requires
    // the colour and depth targets of a pass to match.
    const D3D11_TEXTURE2D_DESC depth =
        Texture2DDesc(width, height, DXGI_FORMAT_D32_FLOAT, samples, quality, D3D11_BIND_DEPTH_STENCIL);
    hr = device->CreateTexture2D(&depth, nullptr, &depthTexture);
    if (FAILED(hr)) {
      depthTexture = nullptr;
      engine->LogErrorHr(u"D3D11View::OnResetDevice - CreateTexture2D (Depth)", hr);
      return false;
    }
    engine->SetDebugName(depthTexture, u"Depth Texture");
    D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_D32_FLOAT;
    // The view's dimension must agree with the texture's sampling; a plain 2D view of a
    // multisampled texture would fail to be created.
    view.ViewDimension = samples == 1 ? D3D11_DSV_DIMENSION_TEXTURE2D : D3D11_DSV_DIMENSION_TEXTURE2DMS;
    hr = device->CreateDepthStencilView(depthTexture, &view, &depthView);
    if (FAILED(hr)) {
      depthView = nullptr;
      engine->LogErrorHr(u"D3D11View::OnResetDevice - CreateDepthStencilView", hr);
      return false;
    }
  }
  engine->SetDebugName(depthView, u"Depth View");

  ID2D1DeviceContext* d2d = engine->GetD2DContext();
  // Text needs Direct2D, the rest does not, so an engine without it still gets a working view.
  if (!d2d) return true;
  IDXGISurface* surface = nullptr;
  if (FAILED(swapChain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(&surface)))) return false;
  D2D1_BITMAP_PROPERTIES1 properties = {};
  properties.pixelFormat = {DXGI_FORMAT_R8G8B8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  // The swap chain was created for render target output only, so its surface can be drawn to but
  // not used as a source image; Direct2D wants that stated.
  properties.bitmapOptions =
      static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  hr = d2d->CreateBitmapFromDxgiSurface(surface, &properties, &textTarget);
  surface->Release();
  if (FAILED(hr)) {
    textTarget = nullptr;
    return false;
  }
  d2d->SetTarget(textTarget);
  d2d->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_DEFAULT);
  return true;
}

bool D3D11View::Resize(std::int32_t newWidth, std::int32_t newHeight) {
  // An empty size, such as that of a minimized window, is ignored and reported as success, and the
  // old targets stay.
  if (engine && engine->GetDevice() && newWidth > 0 && newHeight > 0) {
    width = newWidth;
    height = newHeight;
    return Init(newWidth, newHeight);
  }
  return true;
}

// Both target sizes must be non-zero, since their reciprocals are written too. Lights are uploaded
// and the blocks bound after the values above have been written.
void D3D11View::WriteFrameConstants(const Vector& eye, const Vector& direction, std::int32_t targetWidth,
                                    std::int32_t targetHeight) {
  engine->WriteConstantMatrix(GlobalConstantBlock::kView, engine->GetFloatView());
  engine->WriteConstantMatrix(GlobalConstantBlock::kProjection, engine->GetFloatProjection());
  engine->WriteConstantVector(GlobalConstantBlock::kCameraPosition, static_cast<float>(eye.x),
                              static_cast<float>(eye.y), static_cast<float>(eye.z), static_cast<float>(eye.w));
  engine->WriteConstantVector(GlobalConstantBlock::kCameraDirection, static_cast<float>(direction.x),
                              static_cast<float>(direction.y), static_cast<float>(direction.z),
                              static_cast<float>(direction.w));
  const float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  // Holds the size and its reciprocal: 800 by 500 is written as 800, 500, 0.00125, 0.002.
  engine->WriteConstantVector(GlobalConstantBlock::kViewport, w, h, 1.0f / w, 1.0f / h);
  engine->WriteConstantVector(GlobalConstantBlock::kDrawColor, 0.2f, 0.8f, 0.4f, 1.0f);
  engine->UploadLights();
  engine->BindFrameBlocks();
}

// Makes the given targets current and clears them, so it has to precede all drawing of the pass.
// The depth target may be null; the colour target may not.
void D3D11View::BeginPass(ID3D11RenderTargetView* target, ID3D11DepthStencilView* depth,
                          std::int32_t targetWidth, std::int32_t targetHeight) {
  ID3D11DeviceContext* device = engine->GetContext();
  const D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight),
                                   0.0f, 1.0f};
  device->RSSetViewports(1, &viewport);
  device->OMSetRenderTargets(1, &target, depth);
  const double cleared = ViewSeconds();
  float background[4];
  D3D11Engine::GetSchemeColorFloat(kBackgroundColor, background);
  device->ClearRenderTargetView(target, background);
  // 1.0 is the far end of the viewport's 0 to 1 depth range, so anything nearer passes a less-than
  // depth test.
  if (depth) device->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
  AddTime(1, 1, ViewSeconds() - cleared);
}

void D3D11View::WriteViewRecordConstants(const RenderContext& context, std::int32_t targetWidth,
                                         std::int32_t targetHeight) {
  // Without a view record, eye and direction are default vectors, while the matrices still come
  // from the engine.
  const Vector eye = context.viewRecord ? context.viewRecord->GetEyePosition() : Vector{};
  const Vector direction = context.viewRecord ? context.viewRecord->GetViewDirection() : Vector{};
  WriteFrameConstants(eye, direction, targetWidth, targetHeight);
}

// Every way out deletes the events, failures included, so the queue serves one call and has to be
// filled again before the next.
bool D3D11View::RenderView(RenderContext& context, std::int32_t pass, ControlView3D* viewport, double seconds,
                           bool overlays) {
  const double start = ViewSeconds();
  if (!engine || !engine->GetDevice() || !swapChain) {
    DeleteEvents();
    return false;
  }
  bool result = true;
  const std::int32_t clientWidth = viewport ? viewport->GetWidth() : width;
  const std::int32_t clientHeight = viewport ? viewport->GetHeight() : height;
  // A client area smaller than one pixel draws and presents nothing, yet still counts as success.
  if (clientWidth >= 1 && clientHeight >= 1 && targetView) {
    // The Direct2D context is shared through the engine and may still point at the target of
    // whichever view was set up last.
    if (engine->GetD2DContext()) engine->GetD2DContext()->SetTarget(textTarget);
    BeginPass(targetView, depthView, clientWidth, clientHeight);
    WriteViewRecordConstants(context, clientWidth, clientHeight);
    // A failed draw is logged and turns the result false, but the frame is still presented.
    if (!DrawEvents(context, pass, viewport, seconds, overlays)) {
      engine->LogError(u"D3D11View::RenderView - Render");
      result = false;
    }
    const double presenting = ViewSeconds();
    const HRESULT hr = swapChain->Present(0, 0);
    AddTime(1, 2, ViewSeconds() - presenting);
    if (FAILED(hr)) {
      engine->LogErrorHr(u"D3D11View::RenderView - Present", hr);
      result = false;
    }
  }
  DeleteEvents();
  // This total already contains the clearing time (counter 1) and the presenting time (counter 2),
  // so the three must not be added up. Failed frames record no total.
  if (result) AddTime(1, 0, ViewSeconds() - start);
  return result;
}

bool D3D11View::DrawEvents(RenderContext& context, std::int32_t pass, ControlView3D*, double, bool) {
  engine->SetCurrentPass(pass);
  SetViewMatrix(engine->GetViewMatrix());
  Matrix frustum;
  // Projection times view is worked out once and serves the frustum test of every collection
  // below.
  MultiplyMatrix(frustum, engine->GetProjectionMatrix(), engine->GetViewMatrix());
  const double sorting = ViewSeconds();
  SortEvents();
  AddTime(pass, 5, ViewSeconds() - sorting);
  for (std::int32_t i = 0; i < events.GetCount(); ++i) {
    D3DRenderEvent* event = events[i];
    if (!event) continue;
    if (event->GetKind() == D3DRenderEvent::KindCollection) {
      const auto* collection = static_cast<D3DRenderEventCollection*>(event);
      // A collection runs only if each of its surface events lies in the frustum; the first one
      // outside ends the search and skips the whole collection, state events included. Collections
      // without surfaces always run, and events outside a collection are not tested.
      bool visible = true;
      for (std::int32_t k = 0; visible && k < collection->GetItems().GetCount(); ++k) {
        auto* surface = dynamic_cast<D3DRenderEventSurface*>(collection->GetItems()[k]);
        if (!surface) continue;
        const double culling = ViewSeconds();
        visible = engine->IsNodeInFrustum(frustum, surface->GetNode());
        AddTime(pass, 4, ViewSeconds() - culling);
      }
      if (!visible) continue;
    }
    event->Execute(context);
  }
  return true;
}

bool D3D11View::RenderView(RenderContext& context) {
  const double start = ViewSeconds();
  // The base class does the work; this override only times it, under pass 0.
  const bool result = D3DView::RenderView(context);
  AddTime(0, 1, ViewSeconds() - start);
  return result;
}

// Goes from each light node to its resource list and on to the entry made for this engine, since
// one node can have resources for several engines. A light missing any link, or without a shadow
// map, is skipped.
void D3D11View::RenderLightShadows(RenderContext& context) {
  ClassLibrary* objects = context.document ? context.document->GetClassLibrary() : nullptr;
  const std::int32_t count = objects ? objects->GetObjectCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = objects->GetObject(i);
    // Masking the low byte accepts the whole family, 0x1300 to 0x13FF: 0x1320 & 0xFF00 is 0x1300.
    if (!object || (object->GetClassId() & 0xFF00) != kLightFamily) continue;
    auto* holder = dynamic_cast<D3DResourceHolder*>(object);
    D3DResourceList* list = holder ? FindD3DResources(holder->GetD3DResourceId(D3DResourceHolder::SlotMain)) : nullptr;
    auto* light = list ? dynamic_cast<D3D11Light*>(list->FindForEngine(engine->GetEngineId())) : nullptr;
    if (!light || !light->GetShadowMap()) continue;
    const D3D11LightData& record = light->GetRecord();
    // The light's shadow kind picks the engine array its map is drawn into; any other kind gives
    // null and the light is passed over.
    D3D11ShadowArray* array = record.shadowKind == D3D11LightData::ShadowPlanar ? engine->GetPlanarShadows()
                              : record.shadowKind == D3D11LightData::ShadowCube ? engine->GetCubeShadows()
                                                                                 : nullptr;
    if (array)
      light->GetShadowMap()->RenderShadowMap(context, *light, *array, dynamic_cast<Node*>(object), record.shadowIndex);
  }
}

bool D3D11View::RenderShadowMaps(RenderContext& context, std::int32_t) {
  if (!engine || !engine->GetContext()) return false;
  // With shading mode 0 there is nothing to prepare, which is success; the texture slots keep what
  // they had.
  if (engine->GetShadingMode() == 0 && !IsHeadsetPass(context)) return true;
  ID3D11ShaderResourceView* none[2] = {nullptr, nullptr};
  // Slots 12 and 13 are emptied first, because Direct3D 11 does not let a texture be read by a
  // shader while it is a render target. They are filled again once the maps are drawn.
  engine->GetContext()->PSSetShaderResources(12, 2, none);
  RenderLightShadows(context);
  // A one-shot request of the document: the images go to the working folder.
  D3D11ShadowArray::SaveRequestedShadowMaps(context.document, engine, String());
  engine->UploadLights();
  D3D11ShadowArray* planar = engine->GetPlanarShadows();
  D3D11ShadowArray* cube = engine->GetCubeShadows();
  // An array the engine does not have yields a null view, which leaves its slot empty.
  ID3D11ShaderResourceView* maps[2] = {planar ? planar->GetShaderResourceView() : nullptr,
                                       cube ? cube->GetShaderResourceView() : nullptr};
  engine->GetContext()->PSSetShaderResources(12, 2, maps);
  return true;
}

bool D3D11View::RenderReflectionMaps(RenderContext& context, std::int32_t) {
  if (!engine || !engine->GetContext()) return false;
  if (engine->GetShadingMode() == 0 && !IsHeadsetPass(context)) return true;
  ID3D11ShaderResourceView* none[2] = {nullptr, nullptr};
  // Slots 8 and 9 are cleared for the same reason as the shadow slots, but they are not bound
  // again here.
  engine->GetContext()->PSSetShaderResources(8, 2, none);
  ClassLibrary* objects = context.document ? context.document->GetClassLibrary() : nullptr;
  const std::int32_t count = objects ? objects->GetObjectCount() : 0;
  // All probes are rendered before the first planar reflection, and both loops use the object
  // count read once above.
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = objects->GetObject(i);
    if (!object || object->GetClassId() != NodeEnvironmentProbe::kProbeClassId) continue;
    auto* probe = dynamic_cast<NodeEnvironmentProbe*>(object);
    // A probe whose id finds no resource, or one that is not a texture, fails the cast and is
    // skipped.
    auto* cube = probe ? dynamic_cast<D3D11Texture*>(engine->FindResource(probe->GetProbeResourceId())) : nullptr;
    if (cube) cube->RenderCubeReflection(context, this, probe);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    BaseClass* object = objects->GetObject(i);
    if (!object || object->GetClassId() != MaterialUniversal::kUniversalClassId) continue;
    auto* material = dynamic_cast<MaterialUniversal*>(object);
    if (!material || !material->UsesPlanarReflection()) continue;
    if (auto* planar = dynamic_cast<D3D11Texture*>(engine->FindResource(material->GetPlanarResourceId())))
      planar->RenderPlanarReflection(context, this, material);
  }
  return true;
}

// As in the other factories, the nothrow new yields null when memory runs out, and that null is
// handed on to Add.
D3DRenderEvent* D3D11View::CreateStateEvent(D3DRenderEventCollection* collection, std::int32_t a, std::int32_t b,
                                            std::int64_t c) {
  return Add(collection, new (std::nothrow) D3D11RenderEventState(engine, a, b, c));
}

D3DRenderEvent* D3D11View::CreateMaterialEvent(D3DRenderEventCollection* collection, Document*, const Color& color) {
  return Add(collection, new (std::nothrow) D3D11RenderEventMaterial(engine, color));
}

D3DRenderEvent* D3D11View::CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t mode,
                                             const Matrix& matrix) {
  return Add(collection, new (std::nothrow) D3D11RenderEventMatrix(engine, mode, matrix));
}

D3DRenderEvent* D3D11View::CreateSurfaceEvent(D3DRenderEventCollection* collection, NodeSurface* node,
                                              std::int32_t selectionState, bool build, bool highlight) {
  return Add(collection, new (std::nothrow) D3D11RenderEventSurface(engine, node, selectionState, build, highlight));
}

D3DRenderEvent* D3D11View::CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document,
                                                  const CustomDataSurfacePoly* mesh, std::int32_t overlayType,
                                                  bool faceNormals, bool faceCenters) {
  return Add(collection, new (std::nothrow) D3D11RenderEventSurfaceEdit(engine, document, mesh, overlayType,
                                                                         faceNormals, faceCenters));
}

D3DRenderEvent* D3D11View::CreateCurveEvent(D3DRenderEventCollection* collection, Node* node,
                                            std::int32_t selectionState, bool second, bool highlight) {
  return Add(collection, new (std::nothrow) D3D11RenderEventCurve(engine, node, selectionState, second, highlight));
}

D3DRenderEvent* D3D11View::CreateCurveEditEvent(D3DRenderEventCollection* collection, CustomDataCurve* curve) {
  return Add(collection, new (std::nothrow) D3D11RenderEventCurveEdit(engine, curve));
}

D3DRenderEvent* D3D11View::CreateEnvironmentEvent(D3DRenderEventCollection* collection, NodeEnvironment* node,
                                                  std::int32_t selectionState) {
  return Add(collection, new (std::nothrow) D3D11RenderEventEnvironment(engine, node, selectionState));
}

D3DRenderEvent* D3D11View::CreateLineEvent(D3DRenderEventCollection* collection, const Vector& from,
                                           const Vector& to, const Color& color, bool onTop, bool seeThrough) {
  const Vector ends[2] = {from, to};
  // One segment, so the two ends are the whole point array.
  return CreateLinesEvent(collection, ends, 1, color, onTop, seeThrough);
}

D3DRenderEvent* D3D11View::CreateColoredLinesEvent(D3DRenderEventCollection* collection, const Vector* points,
                                                   const Color* colors, std::int32_t n, bool onTop, bool seeThrough) {
  // Colours are required here because a null array is how CreateLinesEvent asks for one colour
  // throughout.
  if (n < 0 || !colors) return nullptr;
  return Add(collection,
             new (std::nothrow) D3D11RenderEventLines(engine, points, colors, Color{}, n, onTop, seeThrough));
}

// The count is in segments, so points must hold 2 * n entries: 3 segments need 6 points. Zero is
// accepted, a negative count is not.
D3DRenderEvent* D3D11View::CreateLinesEvent(D3DRenderEventCollection* collection, const Vector* points,
                                            std::int32_t n, const Color& color, bool onTop, bool seeThrough) {
  if (n < 0) return nullptr;
  return Add(collection,
             new (std::nothrow) D3D11RenderEventLines(engine, points, nullptr, color, n, onTop, seeThrough));
}

D3DRenderEvent* D3D11View::CreateArcEvent(D3DRenderEventCollection* collection, const Vector& centre,
                                          const Vector& axis, const Vector& start, double radius, double degrees,
                                          const Color& color) {
  return Add(collection, new (std::nothrow) D3D11RenderEventArc(engine, centre, axis, start, radius, degrees, color));
}

D3DRenderEvent* D3D11View::CreatePointsEvent(D3DRenderEventCollection* collection, const Vector* points,
                                             std::int32_t n, const Color& color, double size) {
  if (n < 0) return nullptr;
  return Add(collection, new (std::nothrow) D3D11RenderEventPoints(engine, points, n, color, size));
}

D3DRenderEvent* D3D11View::CreatePolyEvent(D3DRenderEventCollection* collection, const Vector* corners,
                                           const Color& color, bool quad, bool second, bool seeThrough) {
  return Add(collection, new (std::nothrow) D3D11RenderEventPoly(engine, corners, color, quad, second, seeThrough));
}

D3DRenderEvent* D3D11View::CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t type,
                                            const Vector& position, const Matrix& orientation, const Vector& second,
                                            const Color& color, bool seeThrough) {
  // See-through drawing needs both the caller's wish and the engine setting; either one alone
  // gives an ordinary gizmo.
  const bool through = seeThrough && GetD3D11EngineSettings().IsSeeThrough();
  return Add(collection,
             new (std::nothrow) D3D11RenderEventGizmo(engine, type, position, second, orientation, color, through));
}

D3DRenderEvent* D3D11View::CreateLines2DEvent(D3DRenderEventCollection* collection, const Vector* points,
                                              const Color* colors, std::int32_t n, double lineWidth, bool dashed) {
  if (n < 0) return nullptr;
  return Add(collection, new (std::nothrow) D3D11RenderEventLines2D(engine, points, colors, n, lineWidth, dashed));
}

// Repeats the inner points to turn a connected line into separate segments: A, B, C, D becomes AB,
// BC, CD, with 6 points and 6 colours, one per end. Fewer than two points give no segments, and
// CreateOverlayLines2D then adds nothing. Running out of memory also adds nothing, not a partial
// line.
void D3D11View::CreatePolyLines2D(const Poly& points, const Color& color, double lineWidth, bool dashed) {
  Poly segments;
  Array<Color> colors;
  for (std::int32_t i = 0; i + 1 < points.GetCount(); ++i) {
    if (!segments.AddPoint(points[i]) || !segments.AddPoint(points[i + 1])) return;
    if (!colors.Add(color) || !colors.Add(color)) return;
  }
  CreateOverlayLines2D(segments, colors.GetItems(), lineWidth, dashed);
}

void D3D11View::CreateOverlayLines2D(const Poly& points, const Color* colors, double lineWidth, bool dashed) {
  // Points are taken in pairs and an odd last one is dropped: 5 points make 2 segments. The colour
  // array must cover both ends of each segment.
  const std::int32_t n = points.GetCount() / 2;
  if (n < 1 || !colors) return;
  Array<Vector> corners;
  // Reserving the full size up front is why the results of Add in the loop need no check.
  if (!corners.Reserve(2 * n)) return;
  for (std::int32_t i = 0; i < 2 * n; ++i) corners.Add(Vector{points[i].x, points[i].y, 0.0, 0.0});
  D3DRenderEvent* event = CreateLines2DEvent(nullptr, corners.GetItems(), colors, n, lineWidth, dashed);
  if (!event) return;
  // The overlay sort key places the event among the overlay lines, and the default position gives
  // it no place of its own in the scene.
  event->SetSortKey(D3DRenderEvent::SortOverlayLines);
  event->SetPosition(Vector{});
}

D3DRenderEvent* D3D11View::CreateTextEvent(D3DRenderEventCollection* collection, std::int32_t font,
                                           const String& text, const RectInt& rectangle) {
  return Add(collection, new (std::nothrow) D3D11RenderEventText(engine, font, text, rectangle));
}

// Works like the overlay lines but under the text key, and hands the event back so the caller can
// adjust it; null means none was made.
D3DRenderEvent* D3D11View::CreateOverlayText(std::int32_t font, const String& text, const RectInt& rectangle) {
  D3DRenderEvent* event = CreateTextEvent(nullptr, font, text, rectangle);
  if (!event) return nullptr;
  event->SetSortKey(D3DRenderEvent::SortOverlayText);
  event->SetPosition(Vector{});
  return event;
}

// Uses up the batch: its segments are freed once the collection exists, so it has to be refilled
// before another call. When null is returned, the batch is left untouched.
D3DRenderEventCollection* D3D11View::CreateOverlayLinesCollection(ViewLineBatch& primitive) {
  if (primitive.kind != ViewLineBatch::kLines) return nullptr;
  D3DRenderEventCollection* collection = CreateRenderEventCollection(D3DRenderEvent::SortDefault, Vector{});
  if (!collection) return nullptr;
  // The world matrix goes in ahead of the lines, whose points are passed on untransformed.
  CreateMatrixEvent(collection, D3DRenderEventMatrix::World, primitive.matrix);
  const std::int32_t n = primitive.segments.GetCount();
  Array<Vector> points;
  // If the points cannot be reserved, the collection is still returned, holding only the matrix
  // event.
  if (points.Reserve(2 * n)) {
    for (std::int32_t i = 0; i < n; ++i) {
      points.Add(primitive.segments[i].first);
      points.Add(primitive.segments[i].second);
    }
    CreateLinesEvent(collection, points.GetItems(), n, primitive.color, primitive.onTop, primitive.seeThrough);
  }
  primitive.segments.FreeStorage();
  return collection;
}

}  // namespace QEL
