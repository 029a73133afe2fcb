/*
 * Hands the event's stored matrix to the engine at execution time, so it governs the events
 * executed after it until another call replaces it.
 */
#include "library/d3d/d3d11/D3D11RenderEvents.h"

#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL {

bool D3D11RenderEventMatrix::Execute(RenderContext&) {
  switch (GetMode()) {
    case World: engine->SetWorldMatrix(GetMatrix()); break;
    case View: engine->SetViewMatrix(GetMatrix()); break;
    case Projection: engine->SetProjectionMatrix(GetMatrix()); break;
    default: break;
  }
  return true;
}

}  // namespace QEL
