/*
 * Draws frames into a texture with no window behind it and reads them back into memory. The
 * constructor works out an enlarged target size and passes it to the inherited Init; OnResetDevice
 * builds the textures and views at the stored width and height. RenderView relies on these: it
 * draws the collected events, copies the target to a staging texture, maps that and shrinks the
 * pixels into the destination. Events must be collected anew for each call, because it deletes
 * them on success and failure alike.
 */
#include "library/d3d/d3d11/D3D11ViewBuffer.h"

#include <cstring>
#include <memory>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Objects.h"
#include "library/image/Bitmap.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// The bitmap types accepted as a destination. The first is also the type of the full-size work
// bitmap, filled at 4 bytes a pixel.
constexpr std::int32_t kPixelRGBA8 = 5;
constexpr std::int32_t kPixelFloat = 6;

}  // namespace

bool D3D11ViewBuffer::GetTargetSize(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t antiAliasing,
                                    std::int32_t& targetWidth, std::int32_t& targetHeight) {
  // Zeroed first, so a refused request yields 0 x 0; the constructor passes that on without
  // checking the result.
  targetWidth = targetHeight = 0;
  if (outputWidth < 1 || outputHeight < 1 || outputWidth > kMaxTargetSize || outputHeight > kMaxTargetSize)
    return false;
  std::int32_t factor;
  switch (antiAliasing) {
    case 0: factor = outputWidth <= 512 && outputHeight <= 512 ? 8 : 4; break;
    case 1: factor = 1; break;
    case 2: factor = 2; break;
    case 3: factor = 4; break;
    case 4: factor = 8; break;
    default: return false;
  }
  // Each side is halved on its own, so the factors can differ: 3000 x 1000 with setting 4 gives
  // 24000 x 8000, then 6000 x 8000, which is 2 across and 8 down. No side drops below the output,
  // since the factors are powers of two and the output is at most 8192.
  targetWidth = outputWidth * factor;
  targetHeight = outputHeight * factor;
  while (targetWidth > kMaxTargetSize) targetWidth /= 2;
  while (targetHeight > kMaxTargetSize) targetHeight /= 2;
  return true;
}

D3D11ViewBuffer::D3D11ViewBuffer(D3D11Engine* engine, std::int32_t outputWidth, std::int32_t outputHeight,
                                 std::int32_t antiAliasing)
    : D3D11View(engine), outputWidth(outputWidth), outputHeight(outputHeight) {
  std::int32_t w = 0, h = 0;
  GetTargetSize(outputWidth, outputHeight, antiAliasing, w, h);
  Init(w, h);
  if (engine) engine->AddView(this);
}

D3D11ViewBuffer::~D3D11ViewBuffer() {
  ReleaseAndClear(targetTexture);
  ReleaseAndClear(copyTexture);
}

bool D3D11ViewBuffer::OnResetDevice() {
  if (!engine || !engine->GetDevice() || width < 1 || height < 1) return false;
  ID3D11Device* device = engine->GetDevice();
  // The old objects go first, so a repeated reset does not leak them and a failed step leaves the
  // later pointers null.
  ReleaseAndClear(targetTexture);
  ReleaseAndClear(copyTexture);
  ReleaseTargets();
  D3D11_TEXTURE2D_DESC d = Texture2DDesc(width, height, DXGI_FORMAT_B8G8R8A8_UNORM, 1, 0, D3D11_BIND_RENDER_TARGET);
  d.MipLevels = 0;
  HRESULT hr = device->CreateTexture2D(&d, nullptr, &targetTexture);
  if (FAILED(hr)) {
    targetTexture = nullptr;
    engine->LogErrorHr(u"D3D11ViewBuffer::OnResetDevice - CreateTexture2D (Target)", hr);
    return false;
  }
  engine->SetDebugName(targetTexture, u"D3DBuffer RenderTarget Texture");
  // The description is reused because CopyResource needs equal size, format and mip count. A
  // staging texture can be read by the processor but allows no bind flags.
  d.Usage = D3D11_USAGE_STAGING;
  d.BindFlags = 0;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  hr = device->CreateTexture2D(&d, nullptr, &copyTexture);
  if (FAILED(hr)) {
    copyTexture = nullptr;
    engine->LogErrorHr(u"D3D11ViewBuffer::OnResetDevice - CreateTexture2D (Copy)", hr);
    return false;
  }
  // The zeroed description selects mip 0, the full-size level.
  D3D11_RENDER_TARGET_VIEW_DESC view = {};
  view.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
  hr = device->CreateRenderTargetView(targetTexture, &view, &targetView);
  if (FAILED(hr)) {
    targetView = nullptr;
    engine->LogErrorHr(u"D3D11ViewBuffer::OnResetDevice - CreateRenderTargetView", hr);
    return false;
  }
  engine->SetDebugName(targetView, u"D3DBuffer RenderTarget View");
  // Depth and colour targets bound together must match in size and sample count.
  const D3D11_TEXTURE2D_DESC depth = Texture2DDesc(width, height, DXGI_FORMAT_D32_FLOAT, 1, 0, D3D11_BIND_DEPTH_STENCIL);
  hr = device->CreateTexture2D(&depth, nullptr, &depthTexture);
  if (FAILED(hr)) {
    depthTexture = nullptr;
    engine->LogErrorHr(u"D3D11ViewBuffer::OnResetDevice - CreateTexture2D (Depth)", hr);
    return false;
  }
  engine->SetDebugName(depthTexture, u"Depth Texture");
  D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc = {};
  depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
  depthDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
  hr = device->CreateDepthStencilView(depthTexture, &depthDesc, &depthView);
  if (FAILED(hr)) {
    depthView = nullptr;
    engine->LogErrorHr(u"D3D11ViewBuffer::OnResetDevice - CreateDepthStencilView", hr);
    return false;
  }
  engine->SetDebugName(depthView, u"Depth View");
  return true;
}

bool D3D11ViewBuffer::RenderView(RenderContext& context, std::int32_t pass, double, Bitmap* destination) {
  const bool fits = destination && (destination->GetType() == kPixelRGBA8 || destination->GetType() == kPixelFloat) &&
                    destination->GetWidth() >= 1 && destination->GetHeight() >= 1 &&
                    destination->GetWidth() <= width && destination->GetHeight() <= height;
  if (!engine || !engine->GetContext() || !targetView || !copyTexture || !fits) {
    DeleteEvents();
    return false;
  }
  ID3D11DeviceContext* device = engine->GetContext();
  // This view makes no Direct2D bitmap, so one bound earlier must not stay the target.
  if (engine->GetD2DContext()) engine->GetD2DContext()->SetTarget(nullptr);
  BeginPass(targetView, depthView, width, height);
  WriteViewRecordConstants(context, width, height);
  const bool drawn = DrawEvents(context, pass, nullptr, 1.0, false);
  DeleteEvents();
  if (!drawn) {
    engine->LogError(u"D3D11ViewBuffer::RenderView - Render");
    return false;
  }
  device->CopyResource(copyTexture, targetTexture);
  // Allocated before the map, so a failure here returns with nothing left mapped.
  std::unique_ptr<Bitmap> work(Bitmap::CreateNew(kPixelRGBA8, width, height));
  if (!work || !work->GetPixels()) return false;
  D3D11_MAPPED_SUBRESOURCE mapped = {};
  if (FAILED(device->Map(copyTexture, 0, D3D11_MAP_READ, 0, &mapped))) return false;
  // The mapped pitch may exceed the packed row, hence one copy per row. At width 1000 a row is
  // 4000 bytes; with a pitch of 4096, row 2 is read at 8192 and written at 8000.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(work->GetPixels() + row * y, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{mapped.RowPitch} * y, row);
  device->Unmap(copyTexture, 0);
  return destination->DownsampleFrom(*work);
}

}  // namespace QEL
