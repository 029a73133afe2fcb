/*
 * Holds the one device and immediate context the tests share, and the steps from HLSL text to
 * pixels on the CPU. The usual path is Target::Bind, then DrawFullscreen, which compiles the pixel
 * shader and draws, then Read or ReadFloats through a staging copy. Bindings stay on the shared
 * context from one call to the next: DrawFullscreen sets the input assembler and the vertex,
 * geometry and pixel shaders, while targets, viewport, buffers and resources are up to the caller.
 * ResetState clears what an earlier test left behind.
 */
#include "Gpu.h"

#include <cstring>

// The static is filled once, on the first call. Gpu has plain pointers and no destructor, so the
// device and context last until the process ends.
Gpu& Gpu::Get() {
  static Gpu gpu = [] {
    Gpu g;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL level;
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                         levels, 3, D3D11_SDK_VERSION, &g.device, &level, &g.context);
    EXPECT_EQ(hr, S_OK);
    return g;
  }();
  return gpu;
}

// A failure is recorded with EXPECT and does not stop the caller, who must check the returned
// pointer for null before using it. No include handler is passed, so the source must be
// self-contained.
ID3DBlob* Compile(const std::string& source, const char* entry, const char* profile, const D3D_SHADER_MACRO* defines) {
  ID3DBlob* code = nullptr;
  Ref<ID3DBlob> errors;
  const HRESULT hr = D3DCompile(source.data(), source.size(), "test.hlsl", defines, nullptr, entry, profile,
                                D3DCOMPILE_ENABLE_STRICTNESS, 0, &code, &errors);
  EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  return code;
}

Stages::Stages(const std::string& source, bool geometry) {
  ID3D11Device* device = Gpu::Get().device;
  vsCode.p = Compile(source, "VS", "vs_5_0");
  psCode.p = Compile(source, "PS", "ps_5_0");
  if (geometry) gsCode.p = Compile(source, "GS", "gs_5_0");
  // Compile only records its failures, so this keeps the lines below from dereferencing a null
  // blob; made stays false.
  if (!vsCode || !psCode || (geometry && !gsCode)) return;
  EXPECT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), nullptr, &vs), S_OK);
  EXPECT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), nullptr, &ps), S_OK);
  if (geometry) {
    EXPECT_EQ(device->CreateGeometryShader(gsCode->GetBufferPointer(), gsCode->GetBufferSize(), nullptr, &gs), S_OK);
  }
  // Without a geometry stage gs stays null and is not held against the result.
  made = vs && ps && (!geometry || gs);
}

HRESULT CreateBufferView(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT first, UINT count,
                         ID3D11UnorderedAccessView** view) {
  D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
  desc.Format = format;
  desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
  // first and count are in elements and not bytes; the final 0 is the view's flags.
  desc.Buffer = {first, count, 0};
  return Gpu::Get().device->CreateUnorderedAccessView(buffer, &desc, view);
}

HRESULT CreateBufferView(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT first, UINT count,
                         ID3D11ShaderResourceView** view) {
  D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
  desc.Format = format;
  desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
  desc.Buffer.FirstElement = first;
  desc.Buffer.NumElements = count;
  return Gpu::Get().device->CreateShaderResourceView(buffer, &desc, view);
}

Target::Target(UINT w, UINT h, DXGI_FORMAT f, UINT samples) : width(w), height(h), format(f) {
  // One mip, one slice. The texture can also be bound for shader reads when it has a single
  // sample; a multisampled one is a render target only.
  D3D11_TEXTURE2D_DESC d = {w, h, 1, 1, f, {samples, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | (samples == 1 ? D3D11_BIND_SHADER_RESOURCE : 0u), 0, 0};
  EXPECT_EQ(Gpu::Get().device->CreateTexture2D(&d, nullptr, &texture), S_OK);
  EXPECT_EQ(Gpu::Get().device->CreateRenderTargetView(texture, nullptr, &view), S_OK);
}

// CopyResource needs matching size, format and sample count, and the staging texture has one
// sample, so this works for single-sampled targets.
std::vector<BYTE> Target::Read() {
  ID3D11Device* device = Gpu::Get().device;
  ID3D11DeviceContext* context = Gpu::Get().context;
  D3D11_TEXTURE2D_DESC d = {width, height, 1, 1, format, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
  Ref<ID3D11Texture2D> staging;
  EXPECT_EQ(device->CreateTexture2D(&d, nullptr, &staging), S_OK);
  context->CopyResource(staging, texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
  // The length is taken from the mapping, so row padding would be copied along; callers index the
  // result as if there were none.
  std::vector<BYTE> bytes(static_cast<std::size_t>(mapped.DepthPitch));
  std::memcpy(bytes.data(), mapped.pData, bytes.size());
  context->Unmap(staging, 0);
  return bytes;
}

// Meaningful for 32-bit float formats. With four channels, pixel (x, y) starts at index (y * width
// + x) * 4.
std::vector<float> Target::ReadFloats() {
  const std::vector<BYTE> bytes = Read();
  std::vector<float> floats(bytes.size() / 4);
  std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
  return floats;
}

void Target::Bind() {
  ID3D11RenderTargetView* views[] = {view};
  Gpu::Get().context->OMSetRenderTargets(1, views, nullptr);
  // The viewport does not follow the target, so one left from a target of another size would
  // misplace the triangle.
  const D3D11_VIEWPORT viewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
  Gpu::Get().context->RSSetViewports(1, &viewport);
}

// Ids 0, 1, 2 give uv (0,0), (2,0), (0,2) and positions (-1,1), (3,1), (-1,-3). That one triangle
// covers the whole clip square, and uv runs from 0 to 1 over the visible part with v pointing
// down.
const char* FullscreenVertexSource = R"(
struct VOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VOut VS(uint id : SV_VertexID) {
  VOut o;
  float2 uv = float2((id << 1) & 2, id & 2);
  o.uv = uv;
  o.pos = float4(uv * float2(2, -2) + float2(-1, 1), 0.5, 1);
  return o;
}
)";

void DrawFullscreen(ID3D11PixelShader* ps) {
  ID3D11Device* device = Gpu::Get().device;
  ID3D11DeviceContext* context = Gpu::Get().context;
  // Compiled on the first draw and kept for the rest of the process.
  static ID3D11VertexShader* vs = [&] {
    Ref<ID3DBlob> code;
    code.p = Compile(FullscreenVertexSource, "VS", "vs_5_0");
    ID3D11VertexShader* shader = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader), S_OK);
    return shader;
  }();
  // The vertex shader works from SV_VertexID alone, so no layout or vertex buffer is needed.
  context->IASetInputLayout(nullptr);
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  context->VSSetShader(vs, nullptr, 0);
  // A geometry shader left bound by an earlier draw would otherwise still run.
  context->GSSetShader(nullptr, nullptr, 0);
  context->PSSetShader(ps, nullptr, 0);
  context->Draw(3, 0);
}

void DrawFullscreen(const std::string& pixelSource, const D3D_SHADER_MACRO* defines) {
  ID3D11Device* device = Gpu::Get().device;
  Ref<ID3DBlob> code;
  // The struct is put in front so the source can name VOut; it must match the vertex shader's
  // output. It also shifts line numbers in compile errors by one.
  code.p = Compile(std::string("struct VOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };\n") + pixelSource,
                   "PS", "ps_5_0", defines);
  ASSERT_TRUE(code.p);
  Ref<ID3D11PixelShader> ps;
  ASSERT_EQ(device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &ps), S_OK);
  DrawFullscreen(ps);
}

void ResetState() {
  // This unbinds targets and viewports too, so Target::Bind has to come after it.
  Context()->ClearState();
  Context()->OMSetDepthStencilState(nullptr, 0);
}

Ref<ID3D11Buffer>* MakeConstants(const void* data, UINT size) {
  auto* buffer = new Ref<ID3D11Buffer>;
  // Gives the next multiple of 16 strictly above size: 104 becomes 112, and 1584, already a
  // multiple, becomes 1600.
  const D3D11_BUFFER_DESC d = {size - size % 16 + 16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                               D3D11_CPU_ACCESS_WRITE, 0, 0};
  // The expression takes the address through the heap-allocated Ref, which gives CreateBuffer its
  // output pointer.
  EXPECT_EQ(Device()->CreateBuffer(&d, nullptr, &*buffer), S_OK);
  D3D11_MAPPED_SUBRESOURCE mapped;
  EXPECT_EQ(Context()->Map(*buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
  // Only size bytes are written; after a discard the padding behind them is undefined.
  std::memcpy(mapped.pData, data, size);
  Context()->Unmap(*buffer, 0);
  return buffer;
}
