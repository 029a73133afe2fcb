#pragma once
// One fixed shaded mesh the viewports draw as a handle or symbol, by kind 0-7; the engine
// makes one of each kind at initialisation.
#include <cstdint>

#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class D3D11Gizmo : public D3D11Resource {
 public:
  // Builds the mesh of the kind.
  D3D11Gizmo(D3D11Engine* engine, std::int32_t gizmoKind);

  std::int32_t GetGizmoKind() const { return gizmoKind; }
  std::int32_t GetVertexCount() const { return vertexCount; }

 protected:
  virtual void Build(std::int32_t kind);

  std::int32_t gizmoKind;
  std::int32_t vertexCount = 0;
};

}  // namespace QEL
