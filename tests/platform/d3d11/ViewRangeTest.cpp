/*
 * Checks which element ranges are accepted for views of a structured and a typed buffer. Each
 * range is tried as a shader resource view and as an unordered access view, and both must give the
 * same result.
 */
#include <gtest/gtest.h>

#include "Gpu.h"

namespace {

ID3D11Device* Device() { return Gpu::Get().device; }

// Element ranges whose byte offset or size wraps in 32 bits land inside the buffer once
// wrapped; they must be refused like any other range past the end.
TEST(ViewRange, BufferRangesPastTheEndAreRefusedEvenWhenTheyWrap) {
  constexpr UINT kBind = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
  const D3D11_BUFFER_DESC sd = {64 * 64, D3D11_USAGE_DEFAULT, kBind, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 64};
  Ref<ID3D11Buffer> structured;
  ASSERT_EQ(Device()->CreateBuffer(&sd, nullptr, &structured), S_OK);
  const D3D11_BUFFER_DESC td = {64 * 16, D3D11_USAGE_DEFAULT, kBind, 0, 0, 0};
  Ref<ID3D11Buffer> typed;
  ASSERT_EQ(Device()->CreateBuffer(&td, nullptr, &typed), S_OK);
  // Structured elements are 64 bytes, so first = 0x04000000 gives an offset of 2^32, which is 0 in
  // 32 bits, and a count of 0x04000001 gives a size of 64. For 0xFFFFFFFF and 2, even first +
  // count wraps, to 1. Typed elements are 16 bytes, so 0x10000000 is enough.
  struct Case {
    const char* name;
    bool structuredBuffer;
    UINT first, count;
    HRESULT expected;
  } cases[] = {
      {"structured, whole", true, 0, 64, S_OK},
      {"structured, last element", true, 63, 1, S_OK},
      {"structured, one past the end", true, 63, 2, E_INVALIDARG},
      {"structured, offset wraps to 0", true, 0x04000000u, 1, E_INVALIDARG},
      {"structured, size wraps to 64", true, 0, 0x04000001u, E_INVALIDARG},
      {"structured, offset and size wrap", true, 0xFFFFFFFFu, 2, E_INVALIDARG},
      {"typed, whole", false, 0, 64, S_OK},
      {"typed, offset wraps to 0", false, 0x10000000u, 1, E_INVALIDARG},
      {"typed, size wraps to 16", false, 0, 0x10000001u, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    ID3D11Buffer* buffer = c.structuredBuffer ? structured : typed;
    // A structured view takes its element size from the buffer's stride and must have format
    // UNKNOWN; a typed view takes it from the format.
    const DXGI_FORMAT format = c.structuredBuffer ? DXGI_FORMAT_UNKNOWN : DXGI_FORMAT_R32G32B32A32_FLOAT;
    Ref<ID3D11ShaderResourceView> srv;
    EXPECT_EQ(CreateBufferView(buffer, format, c.first, c.count, &srv), c.expected) << c.name;
    Ref<ID3D11UnorderedAccessView> uav;
    EXPECT_EQ(CreateBufferView(buffer, format, c.first, c.count, &uav), c.expected) << c.name;
  }
}

}  // namespace
