#pragma once
// The engine's shared GPU buffers: a dynamic constant buffer rewritten whole, and the
// read-write buffers of the compute passes and the light table, each with a shader-resource
// and an unordered-access view. Creation failures are logged and leave the object without
// the failed GPU object.
#include <cstdint>

struct ID3D11Buffer;
struct ID3D11ShaderResourceView;
struct ID3D11UnorderedAccessView;

namespace QEL {

class D3D11Engine;

class D3D11ConstantBuffer {
 public:
  explicit D3D11ConstantBuffer(D3D11Engine* engine) : engine(engine) {}
  D3D11ConstantBuffer(const D3D11ConstantBuffer&) = delete;
  D3D11ConstantBuffer& operator=(const D3D11ConstantBuffer&) = delete;
  ~D3D11ConstantBuffer();

  // The GPU buffer is the size rounded down to 16 bytes, plus 16.
  static std::int32_t GetBufferSize(std::int32_t size);

  bool Init(std::int32_t size);
  // Copies exactly the stored size from data (discarding map).
  bool Update(const void* data);

  ID3D11Buffer* GetBuffer() const { return buffer; }
  std::int32_t GetSize() const { return size; }

 private:
  D3D11Engine* engine;
  ID3D11Buffer* buffer = nullptr;
  std::int32_t size = 0;
};

// N elements of four float32.
class D3D11RWBuffer {
 public:
  explicit D3D11RWBuffer(D3D11Engine* engine) : engine(engine) {}
  D3D11RWBuffer(const D3D11RWBuffer&) = delete;
  D3D11RWBuffer& operator=(const D3D11RWBuffer&) = delete;
  ~D3D11RWBuffer();

  bool Init(std::int32_t elementCount);

  ID3D11Buffer* GetBuffer() const { return buffer; }
  ID3D11ShaderResourceView* GetShaderResourceView() const { return resourceView; }
  ID3D11UnorderedAccessView* GetUnorderedAccessView() const { return accessView; }

 private:
  D3D11Engine* engine;
  ID3D11Buffer* buffer = nullptr;
  ID3D11ShaderResourceView* resourceView = nullptr;
  ID3D11UnorderedAccessView* accessView = nullptr;
};

// N elements of a given stride.
class D3D11RWStructuredBuffer {
 public:
  explicit D3D11RWStructuredBuffer(D3D11Engine* engine) : engine(engine) {}
  D3D11RWStructuredBuffer(const D3D11RWStructuredBuffer&) = delete;
  D3D11RWStructuredBuffer& operator=(const D3D11RWStructuredBuffer&) = delete;
  ~D3D11RWStructuredBuffer();

  // Initial data of stride x count bytes, or null.
  bool Init(std::int32_t stride, std::int32_t elementCount, const void* initialData);

  ID3D11Buffer* GetBuffer() const { return buffer; }
  ID3D11ShaderResourceView* GetShaderResourceView() const { return resourceView; }
  ID3D11UnorderedAccessView* GetUnorderedAccessView() const { return accessView; }
  std::int32_t GetStride() const { return stride; }
  std::int32_t GetElementCount() const { return elementCount; }

 private:
  D3D11Engine* engine;
  ID3D11Buffer* buffer = nullptr;
  ID3D11ShaderResourceView* resourceView = nullptr;
  ID3D11UnorderedAccessView* accessView = nullptr;
  std::int32_t stride = 0;
  std::int32_t elementCount = 0;
};

}  // namespace QEL
