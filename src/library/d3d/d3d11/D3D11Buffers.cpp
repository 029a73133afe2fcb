/*
 * Creates and fills GPU buffers on the engine's device. The constant buffer is mapped and
 * rewritten from the CPU, while both read-write kinds describe their buffer and let
 * CreateReadWrite make it together with its two views. Each object owns its COM pointers and
 * releases them in its destructor, but only borrows the engine, which must outlive its calls to
 * Init and Update. Init has to succeed before the buffer is of use.
 */
#include "library/d3d/d3d11/D3D11Buffers.h"

#include <cstring>

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

namespace {

// A buffer that both compute and pixel shaders read and compute shaders write; the views
// cover every element. Stops at the first failed step.
bool CreateReadWrite(D3D11Engine* engine, const D3D11_BUFFER_DESC& desc, const void* initialData, DXGI_FORMAT format,
                     UINT count, const char16_t* className, ID3D11Buffer** buffer, ID3D11ShaderResourceView** srv,
                     ID3D11UnorderedAccessView** uav) {
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  // Without an engine there is nothing to log through, so this failure is silent.
  if (!device) return false;
  D3D11_SUBRESOURCE_DATA initial{initialData, 0, 0};
  // Direct3D expects a null description, not one holding a null data pointer, when there is no
  // initial data.
  HRESULT hr = device->CreateBuffer(&desc, initialData ? &initial : nullptr, buffer);
  if (hr < 0) {
    *buffer = nullptr;
    engine->LogErrorHr(String(className) + u"::CreateBuffer failed.", hr);
    return false;
  }
  D3D11_SHADER_RESOURCE_VIEW_DESC srvDesc{};
  srvDesc.Format = format;
  srvDesc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
  srvDesc.Buffer.FirstElement = 0;
  srvDesc.Buffer.NumElements = count;
  hr = device->CreateShaderResourceView(*buffer, &srvDesc, srv);
  if (hr < 0) {
    *srv = nullptr;
    engine->LogErrorHr(String(className) + u"::CreateShaderResourceView failed.", hr);
    // The buffer made above is kept; it stays in the caller's member and goes with the owner's
    // destructor. The same holds for both earlier objects when the last view fails.
    return false;
  }
  D3D11_UNORDERED_ACCESS_VIEW_DESC uavDesc{};
  uavDesc.Format = format;
  uavDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
  uavDesc.Buffer.FirstElement = 0;
  uavDesc.Buffer.NumElements = count;
  uavDesc.Buffer.Flags = 0;
  hr = device->CreateUnorderedAccessView(*buffer, &uavDesc, uav);
  if (hr < 0) {
    *uav = nullptr;
    engine->LogErrorHr(String(className) + u"::CreateUnorderedAccessView failed.", hr);
    return false;
  }
  return true;
}

}  // namespace

D3D11ConstantBuffer::~D3D11ConstantBuffer() { ReleaseCom(buffer); }

// Direct3D 11 requires constant buffer sizes in multiples of 16. A size of 20 gives 20 - 4 + 16 =
// 32, and an exact 16 also gives 32, so the result is always larger than the size asked for.
std::int32_t D3D11ConstantBuffer::GetBufferSize(std::int32_t size) { return size - size % 16 + 16; }

bool D3D11ConstantBuffer::Init(std::int32_t bytes) {
  // Stored even when creation fails; Update tests the buffer pointer, not the size.
  size = bytes;
  ReleaseCom(buffer);
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  if (!device || bytes <= 0) return false;
  D3D11_BUFFER_DESC desc{};
  desc.ByteWidth = static_cast<UINT>(GetBufferSize(bytes));
  // Dynamic usage with CPU write access is what allows the map in Update.
  desc.Usage = D3D11_USAGE_DYNAMIC;
  desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  const HRESULT hr = device->CreateBuffer(&desc, nullptr, &buffer);
  if (hr < 0) {
    buffer = nullptr;
    engine->LogErrorHr(u"D3D11ConstantBuffer::CreateBuffer failed.", hr);
    return false;
  }
  return true;
}

bool D3D11ConstantBuffer::Update(const void* data) {
  ID3D11DeviceContext* context = engine ? engine->GetContext() : nullptr;
  if (!buffer || !context || !data) return false;
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // Discarding hands out memory with undefined contents, so the whole block must be written each
  // time and nothing from the previous update can be relied on.
  if (context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped) < 0 || !mapped.pData) return false;
  // The source must hold at least the size given to Init, not the rounded GPU size; the padding
  // after it stays unwritten.
  std::memcpy(mapped.pData, data, static_cast<std::size_t>(size));
  context->Unmap(buffer, 0);
  return true;
}

D3D11RWBuffer::~D3D11RWBuffer() {
  ReleaseCom(accessView);
  ReleaseCom(resourceView);
  ReleaseCom(buffer);
}

bool D3D11RWBuffer::Init(std::int32_t elementCount) {
  if (elementCount <= 0) return false;
  D3D11_BUFFER_DESC desc{};
  // Four 32-bit floats make 16 bytes, so 1000 elements take 16000; the format passed below has to
  // match this element size.
  desc.ByteWidth = static_cast<UINT>(elementCount) * 16u;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
  return CreateReadWrite(engine, desc, nullptr, DXGI_FORMAT_R32G32B32A32_FLOAT, static_cast<UINT>(elementCount),
                         u"D3D11RWBuffer", &buffer, &resourceView, &accessView);
}

D3D11RWStructuredBuffer::~D3D11RWStructuredBuffer() {
  ReleaseCom(accessView);
  ReleaseCom(resourceView);
  ReleaseCom(buffer);
}

bool D3D11RWStructuredBuffer::Init(std::int32_t elementStride, std::int32_t count, const void* initialData) {
  if (elementStride <= 0 || count <= 0) return false;
  stride = elementStride;
  elementCount = count;
  D3D11_BUFFER_DESC desc{};
  desc.ByteWidth = static_cast<UINT>(stride) * static_cast<UINT>(count);
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
  desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
  // Direct3D accepts strides that are multiples of 4 up to 2048; another value makes the buffer
  // creation fail.
  desc.StructureByteStride = static_cast<UINT>(stride);
  // Views of a structured buffer use the unknown format because the element layout comes from the
  // stride. Initial data, when given, is read for the full stride times count: 48 x 10 means 480
  // bytes.
  return CreateReadWrite(engine, desc, initialData, DXGI_FORMAT_UNKNOWN, static_cast<UINT>(count),
                         u"D3D11RWStructuredBuffer", &buffer, &resourceView, &accessView);
}

}  // namespace QEL
