/*
 * Gives renderer tests a small off-screen target to draw into and reads back what the GPU wrote.
 * Setup builds an engine on the shipped effects, creates a float texture with its view, and clears
 * it. A test then draws, uploading constants before the draw that needs them, and copies the
 * texture or a buffer into CPU memory to check values. The engine, texture and view are shared by
 * these steps, and teardown releases them in reverse order of creation.
 */
#include "EngineTargetFixture.h"

#include <cstring>

#include "ShippedEffects.h"
#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "support/ConfigFolder.h"

namespace QEL::test {

// A failed ASSERT returns from here at once, so the texture or view may still be null when
// teardown runs.
void EngineTarget::SetUp() {
  UseFreshConfigFolder("engine_target");
  CreateD3DResourceRegistry();
  ClearShaderCache();
  SetShaderResources(&ShippedEffectPackage());
  engine = new D3D11Engine(D3D11Engine::kRenderEngineId);
  ASSERT_TRUE(engine->InitCommon());
  context.engine = engine;
  // One mip, one slice and one sample, which the staging texture in Read must match for
  // CopyResource. The 32-bit float format keeps shader output unclamped.
  D3D11_TEXTURE2D_DESC d = {kSize, kSize, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET, 0, 0};
  ASSERT_EQ(engine->GetDevice()->CreateTexture2D(&d, nullptr, &texture), S_OK);
  ASSERT_EQ(engine->GetDevice()->CreateRenderTargetView(texture, nullptr, &view), S_OK);
  const float viewport[4] = {kSize, kSize, 1.0f / kSize, 1.0f / kSize};
  engine->WriteConstants(GlobalConstantBlock::kViewport, viewport, sizeof(viewport));
  engine->SetCurrentPass(D3DEngine::PassColor);
  Matrix identity;
  identity.SetIdentity();
  // With identity matrices a position passes through the transforms unchanged, so tests can give
  // vertices directly in clip space.
  engine->SetViewProjection(identity, identity);
  engine->WriteConstantMatrix(GlobalConstantBlock::kView, engine->GetFloatView());
  engine->WriteConstantMatrix(GlobalConstantBlock::kProjection, engine->GetFloatProjection());
  engine->SetWorldMatrix(identity);
  Clear();
}

void EngineTarget::TearDown() {
  // The views go before the device that made them.
  if (view.p) view.p->Release();
  // Cleared so the reference just given up cannot be released again through this member.
  view.p = nullptr;
  if (texture.p) texture.p->Release();
  texture.p = nullptr;
  delete engine;
  SetShaderResources(nullptr);
  ClearShaderCache();
}

void EngineTarget::Clear() {
  const float clear[4] = {0, 0, 0, 0};
  ID3D11DeviceContext* c = engine->GetContext();
  c->ClearRenderTargetView(view, clear);
  ID3D11RenderTargetView* views[] = {view};
  // No depth view is bound, so draws are not depth tested.
  c->OMSetRenderTargets(1, views, nullptr);
  const D3D11_VIEWPORT viewport = {0, 0, kSize, kSize, 0, 1};
  c->RSSetViewports(1, &viewport);
  c->RSSetState(engine->GetRasterState(D3D11Engine::RasterNoCull));
}

// Binds the same buffer to slot 0 of the vertex, geometry and pixel stages, after refreshing the
// draw constants.
void EngineTarget::UploadConstants() {
  engine->UpdateDrawConstants();
  ID3D11Buffer* buffers[] = {engine->GetGlobalConstants()->GetBuffer()};
  ID3D11DeviceContext* c = engine->GetContext();
  c->VSSetConstantBuffers(0, 1, buffers);
  c->GSSetConstantBuffers(0, 1, buffers);
  c->PSSetConstantBuffers(0, 1, buffers);
}

// Returns rows from the top, four floats per pixel, or all zeros when the map fails.
std::vector<float> EngineTarget::Read() {
  D3D11_TEXTURE2D_DESC d = {kSize, kSize, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_STAGING, 0,
                            D3D11_CPU_ACCESS_READ, 0};
  Ref<ID3D11Texture2D> staging;
  EXPECT_EQ(engine->GetDevice()->CreateTexture2D(&d, nullptr, &staging), S_OK);
  ID3D11DeviceContext* c = engine->GetContext();
  c->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  std::vector<float> pixels(kSize * kSize * 4);
  if (c->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) return pixels;
  for (UINT y = 0; y < kSize; ++y) {
    // Mapped rows may be padded, so the source advances by RowPitch while the destination is
    // packed. A row holds kSize pixels of 4 floats, 16 bytes each.
    std::memcpy(pixels.data() + y * kSize * 4, static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                kSize * 16);
  }
  c->Unmap(staging, 0);
  return pixels;
}

// Returns the buffer's whole contents, or an empty vector for a null buffer or a failed map.
std::vector<std::uint8_t> EngineTarget::ReadBuffer(ID3D11Buffer* buffer) {
  if (!buffer) return {};
  D3D11_BUFFER_DESC desc;
  buffer->GetDesc(&desc);
  // CopyResource needs equal sizes, and a staging buffer may carry no bind flags.
  const D3D11_BUFFER_DESC staging = {desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
  Ref<ID3D11Buffer> copy;
  EXPECT_EQ(engine->GetDevice()->CreateBuffer(&staging, nullptr, &copy), S_OK);
  ID3D11DeviceContext* c = engine->GetContext();
  c->CopyResource(copy, buffer);
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (c->Map(copy, 0, D3D11_MAP_READ, 0, &mapped) != S_OK) return {};
  std::vector<std::uint8_t> bytes(desc.ByteWidth);
  std::memcpy(bytes.data(), mapped.pData, bytes.size());
  c->Unmap(copy, 0);
  return bytes;
}

// Both coordinates must lie in 0 to kSize - 1. Pixel (2, 1) starts at float (kSize + 2) * 4.
std::array<float, 4> EngineTarget::At(const std::vector<float>& pixels, int x, int y) {
  const float* p = pixels.data() + (y * kSize + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace QEL::test
