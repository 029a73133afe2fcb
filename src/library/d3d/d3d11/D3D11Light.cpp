#include "library/d3d/d3d11/D3D11Light.h"

#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL {

D3D11Light::D3D11Light(D3D11Engine* engine, BaseClass* node)
    : D3D11Resource(engine, KindLight, engine ? engine->GetEngineId() : -1), node(node) {}

bool D3D11Light::Rebuild(Document*) {
  record.shadowKind = requestedShadowKind;
  return node != nullptr;
}

}  // namespace QEL
