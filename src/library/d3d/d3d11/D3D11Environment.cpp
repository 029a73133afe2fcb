#include "library/d3d/d3d11/D3D11Environment.h"

#include <new>

#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

constexpr std::int32_t kMatrixBytes = 64;
constexpr std::int32_t kChannels = 3;

}  // namespace

D3D11Environment::D3D11Environment(D3D11Engine* engine, BaseClass* node)
    : D3D11Resource(engine, KindEnvironment, engine ? engine->GetEngineId() : -1), node(node) {}

D3D11Environment::~D3D11Environment() { delete irradiance; }

bool D3D11Environment::CreateIrradiance(const float* matrices) {
  delete irradiance;
  irradiance = new (std::nothrow) D3D11RWStructuredBuffer(engine);
  return irradiance && irradiance->Init(kMatrixBytes, kChannels, matrices);
}

bool D3D11Environment::InitDefault() {
  const float zero[kChannels * 16] = {};
  return CreateIrradiance(zero);
}

bool D3D11Environment::UpdateHarmonics(Document*) { return irradiance || InitDefault(); }

void D3D11Environment::Bind(std::int32_t slot) const {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!context || !irradiance || slot < 0) return;
  ID3D11ShaderResourceView* views[1] = {irradiance->GetShaderResourceView()};
  context->PSSetShaderResources(static_cast<UINT>(slot), 1, views);
}

}  // namespace QEL
