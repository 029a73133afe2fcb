#pragma once
// The blob the compiler hands out: a reference-counted byte array.
#include "platform/d3d11/D3DCompiler.h"

namespace D3D11Layer {

ID3DBlob* NewBlob(const void* data, std::size_t size);

}  // namespace D3D11Layer
