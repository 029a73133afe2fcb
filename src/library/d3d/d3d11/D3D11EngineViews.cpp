#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL {

// The window, headset and buffer views are made here once their classes exist; until then an
// engine makes no view, which its callers already handle as a failed allocation.
D3DView* D3D11Engine::CreateView(Window*, ControlView3D*) { return nullptr; }

D3DView* D3D11Engine::CreateOculusView(Window*) { return nullptr; }

D3DView* D3D11Engine::CreateBufferView() { return nullptr; }

}  // namespace QEL
