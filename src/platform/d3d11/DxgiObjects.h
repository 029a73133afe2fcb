#pragma once
// DXGI objects: the one adapter (the OpenGL renderer), the factory and swap chains.
#include "platform/d3d11/Dxgi.h"

namespace D3D11Layer {

// A new reference to the adapter; null when out of memory.
IDXGIAdapter* NewDxgiAdapter();

}  // namespace D3D11Layer
