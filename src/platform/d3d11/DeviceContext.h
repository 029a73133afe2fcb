/*
 * Records Direct3D 11 pipeline state in plain members and turns it into OpenGL objects and
 * bindings. The public setters fill the per-stage bindings and the raster, blend, depth, target
 * and vertex input fields, and the private Apply methods cover the same groups on the GL side. One
 * dirty flag per group links the two halves, so a changed field reaches GL only if its flag is
 * raised as well. Pipelines and framebuffers are kept in maps for reuse, while the bound names and
 * the uniform, texture and sampler caches mirror what GL holds. Code that changes GL bindings
 * elsewhere must call InvalidateState, or those mirrors no longer match.
 */
#pragma once
// The immediate context: D3D state as set, applied to OpenGL lazily at Draw and Dispatch with
// caches of what GL already has, so repeated state costs a comparison.
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/d3d11/Objects.h"

namespace D3D11Layer {

class DeviceContext final : public ID3D11DeviceContext {
 public:
  explicit DeviceContext(Device* device);
  ~DeviceContext();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  void GetDevice(ID3D11Device** device) override;
  HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data) override;
  HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data) override;

  void ClearState() override;
  void Flush() override;
  void RSSetState(ID3D11RasterizerState* state) override;
  void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override;
  void RSSetScissorRects(UINT count, const D3D11_RECT* rects) override;
  void OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4], UINT sampleMask) override;
  void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) override;
  void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* targets, ID3D11DepthStencilView* depth) override;
  void IASetInputLayout(ID3D11InputLayout* layout) override;
  void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                          const UINT* offsets) override;
  void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override;
  void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
  void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) override;
  void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const*, UINT) override;
  void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) override;
  void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT) override;
  void VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) override;
  void GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) override;
  void PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) override;
  void CSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers) override;
  void VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) override;
  void GSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) override;
  void PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) override;
  void CSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views) override;
  void VSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override;
  void GSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override;
  void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override;
  void CSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers) override;
  void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                 const UINT* initialCounts) override;
  void Draw(UINT vertexCount, UINT startVertex) override;
  void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) override;
  void Dispatch(UINT x, UINT y, UINT z) override;
  void ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) override;
  void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, BYTE stencil) override;
  HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
              D3D11_MAPPED_SUBRESOURCE* mapped) override;
  void Unmap(ID3D11Resource* resource, UINT subresource) override;
  void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                         UINT rowPitch, UINT depthPitch) override;
  void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override;
  void ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource, ID3D11Resource* source,
                          UINT sourceSubresource, DXGI_FORMAT format) override;
  void GenerateMips(ID3D11ShaderResourceView* view) override;

  // Views going away drop the framebuffers made for them.
  void ForgetView(const void* view);
  // The framebuffer of one colour view, for clears, resolves and presenting.
  UINT FramebufferOf(RenderTargetView* view);
  // GL state was changed behind the context's back (presenting, text blended over samples): bind and apply
  // everything again at the next draw.
  void InvalidateState();

 private:
  // Bindings of one shader stage, with empty slots held as null. These are raw pointers, so
  // copying or overwriting one changes no reference count; any hold on a bound object needs
  // explicit calls.
  struct Stage {
    Buffer* constants[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
    ShaderResourceView* resources[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    SamplerState* samplers[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT] = {};
    Shader* shader = nullptr;
    // Typed as IUnknown because the vertex, geometry, pixel and compute interfaces all derive from
    // it, so one field serves all four stages.
    IUnknown* shaderObject = nullptr;
  };

  void SetShader(UINT stage, IUnknown* object, Shader* shader);
  void SetConstants(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers);
  void SetResources(UINT stage, UINT start, UINT count, ID3D11ShaderResourceView* const* views);
  void SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers);
  bool PrepareDraw();
  void ApplyStage(UINT stage);
  void ApplyRasterizer();
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyFramebuffer();
  void ApplyViewport();
  void ApplyVertexInput();
  UINT Framebuffer(const std::vector<const void*>& key);
  void BindUniform(UINT binding, UINT buffer);
  // Texture and sampler travel together because a GL unit pairs them, while D3D numbers them in
  // separate slots. One texture read through two samplers therefore takes two units.
  void BindTextureUnit(UINT unit, UINT texture, UINT sampler);
  // Takes a byte range as well as a buffer, and no cache below remembers storage bindings.
  void BindStorage(UINT binding, UINT buffer, UINT offset, UINT size);

  Device* device_;
  GlCore* core_;
  // Indexed by the stage argument of the Set helpers and ApplyStage, so valid values are 0 to 3.
  Stage stages_[4];
  // Kept outside Stage because compute is the only stage with a setter for unordered views.
  UnorderedAccessView* unordered_[D3D11_PS_CS_UAV_REGISTER_COUNT] = {};
  RasterizerState* rasterizer_ = nullptr;
  BlendState* blend_ = nullptr;
  float blendFactor_[4] = {1, 1, 1, 1};
  // The default mask has all bits set, so no sample is masked out until a caller asks for it.
  UINT sampleMask_ = D3D11_DEFAULT_SAMPLE_MASK;
  DepthStencilState* depthStencil_ = nullptr;
  UINT stencilRef_ = 0;
  RenderTargetView* targets_[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
  UINT targetCount_ = 0;
  DepthStencilView* depth_ = nullptr;
  D3D11_VIEWPORT viewport_ = {};
  D3D11_RECT scissor_ = {};
  InputLayout* layout_ = nullptr;
  // Bounds the three arrays below: startSlot + count may reach 16 at most, so a start of 14 leaves
  // room for two buffers, in slots 14 and 15.
  static constexpr UINT VertexSlots = 16;
  Buffer* vertexBuffers_[VertexSlots] = {};
  UINT vertexStrides_[VertexSlots] = {}, vertexOffsets_[VertexSlots] = {};
  Buffer* indexBuffer_ = nullptr;
  DXGI_FORMAT indexFormat_ = DXGI_FORMAT_UNKNOWN;
  // Counted in bytes, unlike the startIndex of DrawIndexed, which counts indices. With 16-bit
  // indices, an offset of 64 and a startIndex of 6 mean byte 64 + 6 * 2 = 76.
  UINT indexOffset_ = 0;
  static constexpr UINT NoTopology = ~0u;  // GL_POINTS is 0
  UINT mode_ = NoTopology;               // GL primitive mode

  // All flags start true, because GL has been given none of the defaults above when the first draw
  // comes.
  bool rasterizerDirty_ = true, blendDirty_ = true, depthDirty_ = true, framebufferDirty_ = true;
  bool viewportDirty_ = true, pipelineDirty_ = true, inputDirty_ = true;

  std::unordered_map<unsigned long long, UINT> pipelines_;
  // Zero is never a generated GL name, so here it can stand for no pipeline yet.
  UINT computePipeline_ = 0;
  UINT boundPipeline_ = 0;
  // An ordered map, since std::vector has no standard hash but does compare element by element.
  // Position counts: {A, B} and {B, A} are different keys. Keys are bare addresses, so a dead
  // view's entries must go through ForgetView before a new view can reuse its address and match an
  // old framebuffer.
  std::map<std::vector<const void*>, UINT> framebuffers_;
  // Starts at all ones because 0 is a real binding, the default framebuffer, and would look
  // already bound.
  UINT boundFramebuffer_ = ~0u;
  UINT boundVao_ = 0;
  // Core profile GL needs a vertex array bound even for draws that read no vertex buffers.
  UINT emptyVao_ = 0;
  // These start with no elements, so they must be sized before a binding or unit number can index
  // them.
  std::vector<UINT> uniformCache_, textureCache_, samplerCache_;
};

}  // namespace D3D11Layer
