#include "library/d3d/d3d11/D3D11Texture.h"

#include <cstdint>

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kSolidSide = 4;

std::uint8_t Channel(double value) {
  const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  return static_cast<std::uint8_t>(clamped * 255.0 + 0.5);
}

}  // namespace

D3D11Texture::D3D11Texture(D3D11Engine* engine, BaseClass* owner, std::int32_t flags)
    : D3D11Resource(engine, KindTexture, engine ? engine->GetEngineId() : -1), owner(owner), flags(flags) {}

D3D11Texture::~D3D11Texture() { Release(); }

void D3D11Texture::Release() {
  ReleaseCom(resourceView);
  ReleaseCom(texture);
}

bool D3D11Texture::CreateSolid(const String& name, const Color& color) { return CreateFilled(name, color, false); }

bool D3D11Texture::CreateSolidCube(const String& name, const Color& color, std::int32_t cubeFlags) {
  flags |= cubeFlags | FlagCube;
  return CreateFilled(name, color, true);
}

bool D3D11Texture::CreateFilled(const String& name, const Color& color, bool cube) {
  Release();
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device) return false;
  width = height = kSolidSide;
  mipLevels = 1;
  const std::uint8_t bgra[4] = {Channel(color.blue), Channel(color.green), Channel(color.red), Channel(color.alpha)};
  std::uint8_t pixels[kSolidSide * kSolidSide * 4];
  for (std::int32_t i = 0; i < kSolidSide * kSolidSide; ++i)
    for (std::int32_t c = 0; c < 4; ++c) pixels[4 * i + c] = bgra[c];
  const UINT faces = cube ? 6 : 1;
  D3D11_SUBRESOURCE_DATA initial[6];
  for (UINT f = 0; f < faces; ++f) initial[f] = D3D11_SUBRESOURCE_DATA{pixels, kSolidSide * 4, 0};
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = desc.Height = kSolidSide;
  desc.MipLevels = 1;
  desc.ArraySize = faces;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.MiscFlags = cube ? static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE) : 0u;
  if (device->CreateTexture2D(&desc, initial, &texture) < 0) {
    texture = nullptr;
    return false;
  }
  D3D11_SHADER_RESOURCE_VIEW_DESC view{};
  view.Format = desc.Format;
  view.ViewDimension = cube ? D3D11_SRV_DIMENSION_TEXTURECUBE : D3D11_SRV_DIMENSION_TEXTURE2D;
  view.Texture2D = D3D11_TEX2D_SRV{0, 1};
  if (device->CreateShaderResourceView(texture, &view, &resourceView) < 0) {
    resourceView = nullptr;
    return false;
  }
  engine->SetDebugName(texture, name);
  return true;
}

void D3D11Texture::Bind(std::int32_t slot) const {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!context || slot < 0) return;
  ID3D11ShaderResourceView* views[1] = {resourceView};
  context->PSSetShaderResources(static_cast<UINT>(slot), 1, views);
}

}  // namespace QEL
