#pragma once
// DXGI objects: the one adapter (the OpenGL renderer), the factory and swap chains.
#include "platform/d3d11/Dxgi.h"

// A new reference to the adapter; null when out of memory.
namespace D3D11Layer {

IDXGIAdapter* NewDxgiAdapter();

}  // namespace D3D11Layer
