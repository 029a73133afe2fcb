#include <new>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"

namespace QEL {

D3DView* D3D11Engine::CreateView(Window* owner, ControlView3D* control) {
  return new (std::nothrow) D3D11View(this, owner, control);
}

// The headset view is made by the headset service's owner once a headset is present.
D3DView* D3D11Engine::CreateOculusView(Window*) { return nullptr; }

// The render thread makes its buffer view with the settings it was handed (D3D11ViewBuffer).
D3DView* D3D11Engine::CreateBufferView() { return nullptr; }

}  // namespace QEL
