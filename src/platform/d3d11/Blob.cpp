/*
 * Implements the reference-counted byte array behind ID3DBlob. The vector gets its size at
 * construction and is not resized afterwards, so the buffer pointer stays the same for the life of
 * the object.
 */
#include "platform/d3d11/Blob.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/ComObject.h"

const IID IID_ID3DBlob = {0x8BA5FB08, 0x5195, 0x40E2, {0xAC, 0x58, 0x0D, 0x98, 0x9C, 0x3A, 0x01, 0x02}};

namespace D3D11Layer {

namespace {

class Blob final : public Win32Layer::ComObject<ID3DBlob> {
 public:
  // The vector starts zeroed, so null data leaves size zero bytes for the caller to fill.
  Blob(const void* data, std::size_t size) : bytes_(size) {
    if (data && size) std::memcpy(bytes_.data(), data, size);
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<ID3DBlob*>(this), riid, object, {&IID_IUnknown, &IID_ID3DBlob});
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  std::size_t GetBufferSize() override { return bytes_.size(); }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace

ID3DBlob* NewBlob(const void* data, std::size_t size) { return new (std::nothrow) Blob(data, size); }

}  // namespace D3D11Layer

using namespace D3D11Layer;

// A size of 0 is accepted and gives an empty blob.
HRESULT D3DCreateBlob(std::size_t size, ID3DBlob** blob) {
  if (!blob) return E_POINTER;
  *blob = NewBlob(nullptr, size);
  return *blob ? S_OK : E_OUTOFMEMORY;
}
