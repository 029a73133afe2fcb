#include "library/d3d/d3d11/D3D11Gizmo.h"

#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL {

D3D11Gizmo::D3D11Gizmo(D3D11Engine* engine, std::int32_t gizmoKind)
    : D3D11Resource(engine, KindGizmo, engine ? engine->GetEngineId() : -1), gizmoKind(gizmoKind) {
  Build(gizmoKind);
}

void D3D11Gizmo::Build(std::int32_t) {}

}  // namespace QEL
