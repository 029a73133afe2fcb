/*
 * Turns a sampler type and two wrap modes into one Direct3D 11 sampler state and binds it to a
 * fixed pixel-shader slot. Init starts from linear filtering with wrap, lets the type override
 * parts of that and creates the state; Bind hands it to the engine's context. Until an Init
 * succeeds, Bind leaves the slot as it was.
 */
#include "library/d3d/d3d11/D3D11Sampler.h"

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

D3D11_TEXTURE_ADDRESS_MODE AddressOf(std::int32_t mode) {
  switch (mode) {
    case D3D11Sampler::ModeMirror: return D3D11_TEXTURE_ADDRESS_MIRROR;
    case D3D11Sampler::ModeClamp: return D3D11_TEXTURE_ADDRESS_CLAMP;
    default: return D3D11_TEXTURE_ADDRESS_WRAP;
  }
}

}  // namespace

D3D11Sampler::~D3D11Sampler() { ReleaseCom(state); }

bool D3D11Sampler::Init(std::int32_t type, std::int32_t uMode, std::int32_t vMode) {
  // The old state goes before anything can fail, so a failed Init leaves no state rather than an
  // outdated one.
  ReleaseCom(state);
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device) return false;
  D3D11_SAMPLER_DESC desc{};
  desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
  desc.MipLODBias = 0.0f;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
  desc.MinLOD = 0.0f;
  desc.MaxLOD = D3D11_FLOAT32_MAX;
  switch (type) {
    case TypeLinear:
      desc.AddressU = AddressOf(uMode);
      desc.AddressV = AddressOf(vMode);
      break;
    case TypePointBorder:
      desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_BORDER;
      desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
      // Samples outside the map read 1e14 in red, farther than any depth in 0 to 1.
      desc.BorderColor[0] = 1e14f;
      break;
    case TypeShadowCompare:
      desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_BORDER;
      desc.Filter = D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
      // The reference passes when it is less than the stored depth, so outside the map 0.7 < 1e14
      // passes.
      desc.ComparisonFunc = D3D11_COMPARISON_LESS;
      desc.BorderColor[0] = 1e14f;
      break;
    case TypeLinearBorder:
      desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_BORDER;
      break;
    default:
      break;
  }
  if (device->CreateSamplerState(&desc, &state) < 0) {
    state = nullptr;
    engine->LogError(u"D3D11Sampler::Init - CreateSamplerState failed");
    return false;
  }
  engine->SetDebugName(state, u"Sampler State");
  return true;
}

void D3D11Sampler::Bind() const {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!state || !context) return;
  ID3D11SamplerState* states[1] = {state};
  context->PSSetSamplers(static_cast<UINT>(slot), 1, states);
}

}  // namespace QEL
