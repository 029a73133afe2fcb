#pragma once
// A vertex and pixel shader pair over float3 positions at input slot 0, compiled from one source
// with entry points VS and PS, for benchmarks that draw through the renderer layer directly.
#include <cstring>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/D3DCompiler.h"

struct PositionProgram {
  ID3D11VertexShader* vs = nullptr;
  ID3D11PixelShader* ps = nullptr;
  ID3D11InputLayout* layout = nullptr;

  PositionProgram() = default;
  PositionProgram(const PositionProgram&) = delete;
  PositionProgram& operator=(const PositionProgram&) = delete;
  ~PositionProgram() {
    if (layout) layout->Release();
    if (ps) ps->Release();
    if (vs) vs->Release();
  }

  bool Make(ID3D11Device* device, const char* source) {
    ID3DBlob* vsCode = nullptr;
    ID3DBlob* psCode = nullptr;
    const std::size_t size = std::strlen(source);
    D3DCompile(source, size, "position.hlsl", nullptr, nullptr, "VS", "vs_5_0", 0, 0, &vsCode, nullptr);
    D3DCompile(source, size, "position.hlsl", nullptr, nullptr, "PS", "ps_5_0", 0, 0, &psCode, nullptr);
    if (vsCode && psCode) {
      device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs);
      device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps);
      const D3D11_INPUT_ELEMENT_DESC element = {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0,
                                                D3D11_INPUT_PER_VERTEX_DATA, 0};
      device->CreateInputLayout(&element, 1, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), &layout);
    }
    if (vsCode) vsCode->Release();
    if (psCode) psCode->Release();
    return vs && ps && layout;
  }
};
