/*
 * Keeps Direct3D 11's pipeline state and turns it into OpenGL calls as late as possible. Setters
 * store references and raise dirty flags; PrepareDraw then sends the changed groups and rebinds
 * the shader resources before each draw. Framebuffers and program pipelines are built on first use
 * and cached by the views or shaders they combine, while small caches of bound names skip repeated
 * binds. Clears and resolves change GL state directly and raise the flags of whatever they
 * disturbed. Outside code that touches GL state has to call InvalidateState, and a view about to
 * go away has to be passed to ForgetView.
 */
#include "platform/d3d11/DeviceContext.h"

#include "platform/d3d11/CallLog.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d11/Device.h"
#include "platform/d3d11/HlslCompiler.h"

namespace D3D11Layer {

namespace {

// Indices into stages_. ClearState walks the same range 0 to 3.
constexpr UINT VS = 0, GS = 1, PS = 2, CS = 3;

// Replaces a counted reference in a binding slot. The new value is referenced before the old one
// is released, so an object kept alive through the old one cannot vanish in between. Binding the
// same object again leaves the count alone.
template <class T>
void Assign(T*& slot, T* value) {
  if (slot == value) return;
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

GLenum BlendFactor(D3D11_BLEND b) {
  switch (b) {
    case D3D11_BLEND_ZERO: return GL_ZERO;
    case D3D11_BLEND_ONE: return GL_ONE;
    case D3D11_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3D11_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case D3D11_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3D11_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    // The constant colour meant here is the blend factor that ApplyBlend uploads with
    // glBlendColor.
    case D3D11_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D11_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ONE;
}

GLenum BlendOperation(D3D11_BLEND_OP op) {
  switch (op) {
    case D3D11_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN: return GL_MIN;
    case D3D11_BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names cross over between the APIs: D3D's INCR wraps while GL_INCR clamps. At a stored value
// of 255, INCR gives 0 through GL_INCR_WRAP, and INCR_SAT stays at 255 through GL_INCR.
GLenum StencilOperation(D3D11_STENCIL_OP op) {
  switch (op) {
    case D3D11_STENCIL_OP_ZERO: return GL_ZERO;
    case D3D11_STENCIL_OP_REPLACE: return GL_REPLACE;
    case D3D11_STENCIL_OP_INCR_SAT: return GL_INCR;
    case D3D11_STENCIL_OP_DECR_SAT: return GL_DECR;
    case D3D11_STENCIL_OP_INVERT: return GL_INVERT;
    case D3D11_STENCIL_OP_INCR: return GL_INCR_WRAP;
    case D3D11_STENCIL_OP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Used while no rasterizer state is bound, as D3D prescribes: solid fill, back faces culled, depth
// clipping on, scissor off.
const D3D11_RASTERIZER_DESC DefaultRasterizer = {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
// Used while no depth-stencil state is bound: depth test with LESS and depth writes on, stencil
// off.
const D3D11_DEPTH_STENCIL_DESC DefaultDepthStencil = {
    TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS, FALSE, 0xFF, 0xFF,
    {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS},
    {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS}};

// Attaches a view's range to a framebuffer. An array view attaches the whole level as layered, so
// a geometry shader can choose the slice. A view of one slice in a layered texture must name that
// slice, and a texture without layers has none to name.
void Attach(GLuint framebuffer, GLenum attachment, const TextureRange& range) {
  if (range.arrayed || !range.glLayered)
    glNamedFramebufferTexture(framebuffer, attachment, range.glTexture, range.level);
  else
    glNamedFramebufferTextureLayer(framebuffer, attachment, range.glTexture, range.level, range.firstLayer);
}

}  // namespace

// Creates the GL objects that live as long as the context and sizes the binding caches. The
// device's core must already be set.
DeviceContext::DeviceContext(Device* device) : device_(device), core_(device->Core()) {
  core_->MakeCurrent();
  // A core profile refuses to draw without a vertex array object, so this one stands in when no
  // input layout is bound.
  glCreateVertexArrays(1, &emptyVao_);
  // Compute has a pipeline of its own, which lets Dispatch swap its program without touching the
  // cached draw pipelines.
  glCreateProgramPipelines(1, &computePipeline_);
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // Zero matches GL's initial state of nothing bound, so the caches start out true.
  textureCache_.assign(static_cast<std::size_t>(units), 0);
  samplerCache_.assign(static_cast<std::size_t>(units), 0);
  // One block of bindings for each of the four stages. BindUniform does not check its index, so
  // the bindings assigned by the shader translation must stay within this size.
  uniformCache_.assign(4 * HlslCompiler::ConstantBindingsPerStage, 0);
}

// Deletes the cached GL objects. References to bound D3D objects are not released here; the Device
// destructor calls ClearState for that beforehand.
DeviceContext::~DeviceContext() {
  core_->MakeCurrent();
  for (auto& [key, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer);
  for (auto& [key, pipeline] : pipelines_) glDeleteProgramPipelines(1, &pipeline);
  glDeleteProgramPipelines(1, &computePipeline_);
  glDeleteVertexArrays(1, &emptyVao_);
}

HRESULT DeviceContext::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ID3D11DeviceContext || riid == IID_ID3D11DeviceChild) {
    AddRef();
    *object = static_cast<ID3D11DeviceContext*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The immediate context lives and dies with its device.
ULONG DeviceContext::AddRef() { return device_->AddRef(); }
ULONG DeviceContext::Release() { return device_->Release(); }

void DeviceContext::GetDevice(ID3D11Device** device) {
  // The caller receives a counted reference, as COM getters require.
  device_->AddRef();
  *device = device_;
}

HRESULT DeviceContext::GetPrivateData(REFGUID, UINT* size, void*) {
  if (size) *size = 0;
  return DXGI_ERROR_NOT_FOUND;
}

HRESULT DeviceContext::SetPrivateData(REFGUID, UINT, const void*) { return S_OK; }

// Releases each bound object and returns the recorded state to D3D's start. It issues no GL state
// calls itself; the raised flags make the next draw send everything.
void DeviceContext::ClearState() {
  LoggedCall call("ClearState");
  for (UINT s = 0; s < 4; ++s) {
    Stage& stage = stages_[s];
    // The casts are needed because Assign deduces its type from both arguments, and a bare nullptr
    // offers none.
    for (auto& b : stage.constants) Assign(b, static_cast<Buffer*>(nullptr));
    for (auto& r : stage.resources) Assign(r, static_cast<ShaderResourceView*>(nullptr));
    for (auto& x : stage.samplers) Assign(x, static_cast<SamplerState*>(nullptr));
    SetShader(s, nullptr, nullptr);
  }
  for (auto& u : unordered_) Assign(u, static_cast<UnorderedAccessView*>(nullptr));
  Assign(rasterizer_, static_cast<RasterizerState*>(nullptr));
  Assign(blend_, static_cast<BlendState*>(nullptr));
  Assign(depthStencil_, static_cast<DepthStencilState*>(nullptr));
  for (auto& t : targets_) Assign(t, static_cast<RenderTargetView*>(nullptr));
  Assign(depth_, static_cast<DepthStencilView*>(nullptr));
  Assign(layout_, static_cast<InputLayout*>(nullptr));
  for (auto& b : vertexBuffers_) Assign(b, static_cast<Buffer*>(nullptr));
  Assign(indexBuffer_, static_cast<Buffer*>(nullptr));
  targetCount_ = 0;
  viewport_ = {};
  scissor_ = {};
  // Until a topology is set again, PrepareDraw refuses to draw.
  mode_ = NoTopology;
  stencilRef_ = 0;
  sampleMask_ = D3D11_DEFAULT_SAMPLE_MASK;
  rasterizerDirty_ = blendDirty_ = depthDirty_ = framebufferDirty_ = viewportDirty_ = pipelineDirty_ = inputDirty_ = true;
}

void DeviceContext::Flush() {
  core_->MakeCurrent();
  glFlush();
}

void DeviceContext::RSSetState(ID3D11RasterizerState* state) {
  LoggedCall("RSSetState").Object(state);
  // The downcasts in these setters rely on the object having been created by this layer's own
  // Device.
  Assign(rasterizer_, static_cast<RasterizerState*>(state));
  rasterizerDirty_ = true;
}

void DeviceContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) {
  LoggedCall call("RSSetViewports");
  call.Value(count);
  if (viewports) call.Data(viewports, sizeof *viewports * count);
  // The first viewport is the one kept, and ApplyViewport sends it as index 0. An empty call
  // leaves the previous viewport in place.
  if (count && viewports) viewport_ = viewports[0];
  viewportDirty_ = true;
}

void DeviceContext::RSSetScissorRects(UINT count, const D3D11_RECT* rects) {
  LoggedCall call("RSSetScissorRects");
  call.Value(count);
  if (rects) call.Data(rects, sizeof *rects * count);
  if (count && rects) scissor_ = rects[0];
  // The scissor shares the viewport's flag because ApplyViewport sends both. Whether the scissor
  // test is on belongs to the rasterizer state.
  viewportDirty_ = true;
}

void DeviceContext::OMSetBlendState(ID3D11BlendState* state, const float factor[4], UINT sampleMask) {
  LoggedCall call("OMSetBlendState");
  call.Object(state).Value(sampleMask);
  if (factor) call.Data(factor, 4 * sizeof *factor);
  Assign(blend_, static_cast<BlendState*>(state));
  // In D3D a null blend factor means 1 for each channel.
  const float ones[4] = {1, 1, 1, 1};
  std::memcpy(blendFactor_, factor ? factor : ones, sizeof blendFactor_);
  sampleMask_ = sampleMask;
  blendDirty_ = true;
}

void DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) {
  LoggedCall("OMSetDepthStencilState").Object(state).Value(stencilRef);
  Assign(depthStencil_, static_cast<DepthStencilState*>(state));
  stencilRef_ = stencilRef;
  // The reference value is part of GL's stencil function call, so a new value alone has to trigger
  // ApplyDepthStencil.
  depthDirty_ = true;
}

void DeviceContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* targets,
                                       ID3D11DepthStencilView* depth) {
  LoggedCall("OMSetRenderTargets").Value(count).Objects(targets, count).Object(depth);
  count = std::min(count, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT);
  // Walks all slots, not just count, so that targets left over from an earlier, longer call are
  // released.
  for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i)
    Assign(targets_[i], i < count && targets ? static_cast<RenderTargetView*>(targets[i]) : nullptr);
  // Null entries inside the range still count. Three targets with the middle one null keep outputs
  // 0 and 2 at their own positions, and Framebuffer maps output 1 to nothing.
  targetCount_ = count;
  Assign(depth_, static_cast<DepthStencilView*>(depth));
  framebufferDirty_ = true;
}

void DeviceContext::IASetInputLayout(ID3D11InputLayout* layout) {
  LoggedCall("IASetInputLayout").Object(layout);
  Assign(layout_, static_cast<InputLayout*>(layout));
  inputDirty_ = true;
}

// Sets a run of vertex buffer slots and leaves the others as they were. Null arrays unbind the
// buffers and zero the strides and offsets, and slots beyond VertexSlots are ignored.
void DeviceContext::IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                       const UINT* offsets) {
  LoggedCall call("IASetVertexBuffers");
  call.Value(startSlot).Value(count).Objects(buffers, count);
  for (UINT i = 0; call.On() && i < count; ++i) call.Value(strides ? strides[i] : 0).Value(offsets ? offsets[i] : 0);
  if (startSlot >= VertexSlots || count == 0) return;
  for (UINT i = 0; i < count && startSlot + i < VertexSlots; ++i) {
    const UINT slot = startSlot + i;
    Assign(vertexBuffers_[slot], buffers ? static_cast<Buffer*>(buffers[i]) : nullptr);
    vertexStrides_[slot] = strides ? strides[i] : 0;
    vertexOffsets_[slot] = offsets ? offsets[i] : 0;
  }
  inputDirty_ = true;
}

// The buffer is attached to the vertex array in ApplyVertexInput, whereas format and offset are
// not GL state and are read by DrawIndexed.
void DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) {
  LoggedCall("IASetIndexBuffer").Object(buffer).Value(format).Value(offset);
  Assign(indexBuffer_, static_cast<Buffer*>(buffer));
  indexFormat_ = format;
  indexOffset_ = offset;
  inputDirty_ = true;
}

void DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
  LoggedCall("IASetPrimitiveTopology").Value(topology);
  switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: mode_ = GL_POINTS; break;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST: mode_ = GL_LINES; break;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: mode_ = GL_LINE_STRIP; break;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST: mode_ = GL_TRIANGLES; break;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: mode_ = GL_TRIANGLE_STRIP; break;
    // A topology with no entry here, such as the undefined one, turns draws into no-ops.
    default: mode_ = NoTopology; break;
  }
}

// Stores two pointers for a stage: the COM object, which carries the reference, and the translated
// shader inside it, which the drawing code uses. Both must change together. A real change raises
// pipelineDirty_ so that PrepareDraw looks up another pipeline.
void DeviceContext::SetShader(UINT stage, IUnknown* object, Shader* shader) {
  Stage& s = stages_[stage];
  if (s.shaderObject == object) return;
  if (object) object->AddRef();
  if (s.shaderObject) s.shaderObject->Release();
  s.shaderObject = object;
  s.shader = shader;
  pipelineDirty_ = true;
}

void DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) {
  LoggedCall("VSSetShader").Object(shader);
  // The inner shader is read after a null test, since unbinding passes null.
  SetShader(VS, shader, shader ? static_cast<VertexShader*>(shader)->shader : nullptr);
}
void DeviceContext::GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const*, UINT) {
  LoggedCall("GSSetShader").Object(shader);
  SetShader(GS, shader, shader ? static_cast<GeometryShader*>(shader)->shader : nullptr);
}
void DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) {
  LoggedCall("PSSetShader").Object(shader);
  SetShader(PS, shader, shader ? static_cast<PixelShader*>(shader)->shader : nullptr);
}
void DeviceContext::CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT) {
  LoggedCall("CSSetShader").Object(shader);
  SetShader(CS, shader, shader ? static_cast<ComputeShader*>(shader)->shader : nullptr);
}

// Raises no dirty flag, because ApplyStage reads these slots afresh at each draw or dispatch.
// Slots past the limit are dropped: with 14 slots, a start of 12 and a count of 4 sets 12 and 13.
// SetResources and SetSamplers work the same way.
void DeviceContext::SetConstants(UINT stage, UINT start, UINT count, ID3D11Buffer* const* buffers) {
  for (UINT i = 0; i < count && start + i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++i)
    Assign(stages_[stage].constants[start + i], buffers ? static_cast<Buffer*>(buffers[i]) : nullptr);
}
void DeviceContext::SetResources(UINT stage, UINT start, UINT count, ID3D11ShaderResourceView* const* views) {
  for (UINT i = 0; i < count && start + i < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT; ++i)
    Assign(stages_[stage].resources[start + i], views ? static_cast<ShaderResourceView*>(views[i]) : nullptr);
}
void DeviceContext::SetSamplers(UINT stage, UINT start, UINT count, ID3D11SamplerState* const* samplers) {
  for (UINT i = 0; i < count && start + i < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT; ++i)
    Assign(stages_[stage].samplers[start + i], samplers ? static_cast<SamplerState*>(samplers[i]) : nullptr);
}

void DeviceContext::VSSetConstantBuffers(UINT s, UINT n, ID3D11Buffer* const* b) {
  LoggedCall("VSSetConstantBuffers").Value(s).Value(n).Objects(b, n);
  SetConstants(VS, s, n, b);
}
void DeviceContext::GSSetConstantBuffers(UINT s, UINT n, ID3D11Buffer* const* b) {
  LoggedCall("GSSetConstantBuffers").Value(s).Value(n).Objects(b, n);
  SetConstants(GS, s, n, b);
}
void DeviceContext::PSSetConstantBuffers(UINT s, UINT n, ID3D11Buffer* const* b) {
  LoggedCall("PSSetConstantBuffers").Value(s).Value(n).Objects(b, n);
  SetConstants(PS, s, n, b);
}
void DeviceContext::CSSetConstantBuffers(UINT s, UINT n, ID3D11Buffer* const* b) {
  LoggedCall("CSSetConstantBuffers").Value(s).Value(n).Objects(b, n);
  SetConstants(CS, s, n, b);
}
void DeviceContext::VSSetShaderResources(UINT s, UINT n, ID3D11ShaderResourceView* const* v) {
  LoggedCall("VSSetShaderResources").Value(s).Value(n).Objects(v, n);
  SetResources(VS, s, n, v);
}
void DeviceContext::GSSetShaderResources(UINT s, UINT n, ID3D11ShaderResourceView* const* v) {
  LoggedCall("GSSetShaderResources").Value(s).Value(n).Objects(v, n);
  SetResources(GS, s, n, v);
}
void DeviceContext::PSSetShaderResources(UINT s, UINT n, ID3D11ShaderResourceView* const* v) {
  LoggedCall("PSSetShaderResources").Value(s).Value(n).Objects(v, n);
  SetResources(PS, s, n, v);
}
void DeviceContext::CSSetShaderResources(UINT s, UINT n, ID3D11ShaderResourceView* const* v) {
  LoggedCall("CSSetShaderResources").Value(s).Value(n).Objects(v, n);
  SetResources(CS, s, n, v);
}
void DeviceContext::VSSetSamplers(UINT s, UINT n, ID3D11SamplerState* const* x) {
  LoggedCall("VSSetSamplers").Value(s).Value(n).Objects(x, n);
  SetSamplers(VS, s, n, x);
}
void DeviceContext::GSSetSamplers(UINT s, UINT n, ID3D11SamplerState* const* x) {
  LoggedCall("GSSetSamplers").Value(s).Value(n).Objects(x, n);
  SetSamplers(GS, s, n, x);
}
void DeviceContext::PSSetSamplers(UINT s, UINT n, ID3D11SamplerState* const* x) {
  LoggedCall("PSSetSamplers").Value(s).Value(n).Objects(x, n);
  SetSamplers(PS, s, n, x);
}
void DeviceContext::CSSetSamplers(UINT s, UINT n, ID3D11SamplerState* const* x) {
  LoggedCall("CSSetSamplers").Value(s).Value(n).Objects(x, n);
  SetSamplers(CS, s, n, x);
}

void DeviceContext::CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                              const UINT*) {
  LoggedCall("CSSetUnorderedAccessViews").Value(start).Value(count).Objects(views, count);
  // Unordered views sit in one array for the whole context instead of one per stage, and
  // ApplyStage looks there for any stage whose shader uses them.
  for (UINT i = 0; i < count && start + i < D3D11_PS_CS_UAV_REGISTER_COUNT; ++i)
    Assign(unordered_[start + i], views ? static_cast<UnorderedAccessView*>(views[i]) : nullptr);
}

// --- Applying state

void DeviceContext::BindUniform(UINT binding, UINT buffer) {
  // Skips the GL call when the buffer is already bound. InvalidateState fills the cache with ~0u,
  // a name no real buffer is expected to have, so the next bind goes through.
  if (uniformCache_[binding] == buffer) return;
  uniformCache_[binding] = buffer;
  glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
}

void DeviceContext::BindTextureUnit(UINT unit, UINT texture, UINT sampler) {
  // Units beyond what GL reported at construction are ignored, which keeps both cache lookups in
  // range.
  if (unit >= textureCache_.size()) return;
  if (textureCache_[unit] != texture) {
    textureCache_[unit] = texture;
    glBindTextureUnit(unit, texture);
  }
  // Checked apart from the texture because either can change alone. Sampler 0 makes GL fall back
  // on the texture's own sampling parameters.
  if (samplerCache_[unit] != sampler) {
    samplerCache_[unit] = sampler;
    glBindSampler(unit, sampler);
  }
}

// Not cached by name, since the range can change while the buffer stays the same. Name 0 empties
// the binding, and offset and size then play no part.
void DeviceContext::BindStorage(UINT binding, UINT buffer, UINT offset, UINT size) {
  if (buffer)
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, buffer, offset, size);
  else
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
}

// Binds everything the stage's shader reads, following the tables made when its bytecode was
// translated: each entry pairs a D3D slot with a GL binding. Empty slots are bound to 0 so that a
// resource from an earlier draw does not show through.
void DeviceContext::ApplyStage(UINT stage) {
  Stage& s = stages_[stage];
  if (!s.shader) return;
  const ShaderBytecode& b = s.shader->bytecode;
  for (const auto& c : b.constants) BindUniform(c.glBinding, s.constants[c.slot] ? s.constants[c.slot]->gl : 0);
  for (const auto& t : b.textures) {
    ShaderResourceView* view = s.resources[t.textureSlot];
    // A negative sampler slot marks a texture the shader uses without a sampler.
    SamplerState* sampler = t.samplerSlot >= 0 ? s.samplers[t.samplerSlot] : nullptr;
    BindTextureUnit(t.glUnit, view ? view->glTexture : 0, sampler ? sampler->gl : 0);
  }
  for (const auto& st : b.storage) {
    // Class 't' registers come from the stage's shader resources, the rest from the shared
    // unordered views.
    if (st.registerClass == 't') {
      ShaderResourceView* view = s.resources[st.slot];
      if (view && view->buffer && !st.copies.empty()) {
        const UINT stride = view->buffer->Desc().StructureByteStride;
        // The repacked copy has a different element size, so the view's byte range is converted
        // through element counts. With a stride of 12, a glStride of 16, an offset of 24 and a
        // size of 120, first is 2 and count is 10, which binds 160 bytes from offset 32.
        const UINT first = stride ? view->offset / stride : 0, count = stride ? view->size / stride : 0;
        BindStorage(st.glBinding, view->buffer->Repacked(st), first * st.glStride, count * st.glStride);
      } else if (view && view->buffer) {
        BindStorage(st.glBinding, view->buffer->gl, view->offset, view->size);
      } else {
        BindStorage(st.glBinding, 0, 0, 0);
      }
    } else {
      UnorderedAccessView* view = unordered_[st.slot];
      if (view && view->buffer)
        BindStorage(st.glBinding, view->buffer->gl, view->offset, view->size);
      else
        BindStorage(st.glBinding, 0, 0, 0);
    }
  }
  // An empty slot is unbound with texture 0. GL still checks the format argument in that case, so
  // a legal one has to be passed.
  for (const auto& image : b.images) {
    UnorderedAccessView* view = unordered_[image.slot];
    if (view && view->glTexture)
      glBindImageTexture(image.glUnit, view->glTexture, view->level, view->layered ? GL_TRUE : GL_FALSE, 0,
                         GL_READ_WRITE, view->glFormat);
    else
      glBindImageTexture(image.glUnit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
  }
}

// Sends the whole rasterizer group, falling back on D3D's defaults when no state is bound.
void DeviceContext::ApplyRasterizer() {
  const D3D11_RASTERIZER_DESC& r = rasterizer_ ? rasterizer_->desc : DefaultRasterizer;
  if (r.CullMode == D3D11_CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(r.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
  }
  // With the upper-left clip origin GL's winding is measured in D3D's screen orientation.
  glFrontFace(r.FrontCounterClockwise ? GL_CCW : GL_CW);
  glPolygonMode(GL_FRONT_AND_BACK, r.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
  // Both fill and line offsets are switched, because wireframe mode draws triangles as lines and
  // D3D biases those too. GL takes the slope factor first and the constant bias second.
  if (r.DepthBias || r.SlopeScaledDepthBias != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(r.SlopeScaledDepthBias, static_cast<float>(r.DepthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  // The senses are opposite: D3D's flag turns clipping on, while GL's depth clamp turns it off.
  if (r.DepthClipEnable)
    glDisable(GL_DEPTH_CLAMP);
  else
    glEnable(GL_DEPTH_CLAMP);
  if (r.ScissorEnable)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
  if (r.MultisampleEnable)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
  rasterizerDirty_ = false;
}

// Sends blending, write masks, blend colour and sample mask. With no state bound, blending is off
// and all channels are written.
void DeviceContext::ApplyBlend() {
  const D3D11_BLEND_DESC* d = blend_ ? &blend_->desc : nullptr;
  for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
    // Unless independent blending is on, D3D applies the first target's description to all of
    // them.
    const D3D11_RENDER_TARGET_BLEND_DESC* t = d ? &d->RenderTarget[d->IndependentBlendEnable ? i : 0] : nullptr;
    if (t && t->BlendEnable) {
      glEnablei(GL_BLEND, i);
      glBlendFuncSeparatei(i, BlendFactor(t->SrcBlend), BlendFactor(t->DestBlend), BlendFactor(t->SrcBlendAlpha),
                           BlendFactor(t->DestBlendAlpha));
      glBlendEquationSeparatei(i, BlendOperation(t->BlendOp), BlendOperation(t->BlendOpAlpha));
    } else {
      glDisablei(GL_BLEND, i);
    }
    const BYTE mask = t ? t->RenderTargetWriteMask : static_cast<BYTE>(D3D11_COLOR_WRITE_ENABLE_ALL);
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha, so a mask of 7 keeps the stored
    // alpha.
    glColorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
  }
  if (d && d->AlphaToCoverageEnable)
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
  // The default mask lets all samples through, which is the same as having GL's sample mask off.
  if (sampleMask_ != D3D11_DEFAULT_SAMPLE_MASK) {
    glEnable(GL_SAMPLE_MASK);
    glSampleMaski(0, sampleMask_);
  } else {
    glDisable(GL_SAMPLE_MASK);
  }
  blendDirty_ = false;
}

void DeviceContext::ApplyDepthStencil() {
  const D3D11_DEPTH_STENCIL_DESC& d = depthStencil_ ? depthStencil_->desc : DefaultDepthStencil;
  // D3D's depth test off also turns depth writes off, which GL's disabled test does as well.
  if (d.DepthEnable)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  glDepthFunc(GlComparison(d.DepthFunc));
  glDepthMask(d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
  if (d.StencilEnable) {
    glEnable(GL_STENCIL_TEST);
    // D3D gives each face its own function and operations, but the reference value and the two
    // masks are common to both.
    const D3D11_DEPTH_STENCILOP_DESC* faces[2] = {&d.FrontFace, &d.BackFace};
    const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
    for (int f = 0; f < 2; ++f) {
      glStencilFuncSeparate(glFaces[f], GlComparison(faces[f]->StencilFunc), static_cast<GLint>(stencilRef_),
                            d.StencilReadMask);
      glStencilOpSeparate(glFaces[f], StencilOperation(faces[f]->StencilFailOp),
                          StencilOperation(faces[f]->StencilDepthFailOp), StencilOperation(faces[f]->StencilPassOp));
    }
    glStencilMask(d.StencilWriteMask);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  depthDirty_ = false;
}

// Finds or builds the framebuffer for a set of views. The key lists the colour views in output
// order, nulls included, and ends with the depth view or null, so it is at least one entry long.
// Keys are plain addresses without references, which is why ForgetView must run before a view's
// memory can be reused.
UINT DeviceContext::Framebuffer(const std::vector<const void*>& key) {
  auto it = framebuffers_.find(key);
  if (it != framebuffers_.end()) return it->second;
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  GLenum buffers[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
  const UINT colours = static_cast<UINT>(key.size()) - 1;
  for (UINT i = 0; i < colours; ++i) {
    auto* view = static_cast<const RenderTargetView*>(key[i]);
    // An absent view sends that output nowhere but keeps its position, so later outputs still
    // match the shader's numbering.
    buffers[i] = view ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (view) Attach(framebuffer, GL_COLOR_ATTACHMENT0 + i, view->range);
  }
  if (auto* depth = static_cast<const DepthStencilView*>(key.back()))
    Attach(framebuffer, depth->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth->range);
  // A depth-only framebuffer has no colour output, and its draw and read buffers are set to none.
  if (colours)
    glNamedFramebufferDrawBuffers(framebuffer, static_cast<GLsizei>(colours), buffers);
  else
    glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
  glNamedFramebufferReadBuffer(framebuffer, colours ? GL_COLOR_ATTACHMENT0 : GL_NONE);
  framebuffers_.emplace(key, framebuffer);
  return framebuffer;
}

UINT DeviceContext::FramebufferOf(RenderTargetView* view) {
  core_->MakeCurrent();
  // The same key as binding this view alone without depth, so clears and draws share one
  // framebuffer.
  return Framebuffer({view, nullptr});
}

// For use after other code has changed GL state. Raising the flags resends each state group, and
// ~0u in the remembered names makes each comparison fail, so the next binds reach GL.
void DeviceContext::InvalidateState() {
  rasterizerDirty_ = blendDirty_ = depthDirty_ = framebufferDirty_ = viewportDirty_ = pipelineDirty_ = inputDirty_ = true;
  boundFramebuffer_ = ~0u;
  boundPipeline_ = ~0u;
  boundVao_ = ~0u;
  for (std::vector<UINT>* cache : {&uniformCache_, &textureCache_, &samplerCache_})
    std::fill(cache->begin(), cache->end(), ~0u);
}

// Drops each cached framebuffer that mentions the view. If one stayed, a later view allocated at
// the same address would match the old key and draw into the wrong texture.
void DeviceContext::ForgetView(const void* view) {
  core_->MakeCurrent();
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (std::find(it->first.begin(), it->first.end(), view) != it->first.end()) {
      // GL may hand out the deleted name again, and a new framebuffer with that name would be
      // taken for the one already bound.
      if (boundFramebuffer_ == it->second) boundFramebuffer_ = ~0u;
      glDeleteFramebuffers(1, &it->second);
      // erase returns the following entry, so the loop must not advance by itself in this branch.
      it = framebuffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void DeviceContext::ApplyFramebuffer() {
  std::vector<const void*> key(targets_, targets_ + targetCount_);
  key.push_back(depth_);
  // With neither colour nor depth bound, the default framebuffer 0 is used and no cache entry is
  // made.
  const UINT framebuffer = (targetCount_ == 0 && !depth_) ? 0 : Framebuffer(key);
  if (framebuffer != boundFramebuffer_) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    boundFramebuffer_ = framebuffer;
  }
  framebufferDirty_ = false;
}

void DeviceContext::ApplyViewport() {
  glViewportIndexedf(0, viewport_.TopLeftX, viewport_.TopLeftY, viewport_.Width, viewport_.Height);
  glDepthRangeIndexed(0, viewport_.MinDepth, viewport_.MaxDepth);
  // GL takes a width and height instead of right and bottom: 10,10 to 110,60 becomes 100 by 50. An
  // inverted rectangle is clamped to an empty one, as GL rejects negative sizes.
  glScissorIndexed(0, scissor_.left, scissor_.top, std::max(0, scissor_.right - scissor_.left),
                   std::max(0, scissor_.bottom - scissor_.top));
  viewportDirty_ = false;
}

// Binds the layout's vertex array and attaches the current buffers to it. Buffer attachments
// belong to the vertex array, so they must be set again whenever the layout changes, and each
// setter involved raises the same flag.
void DeviceContext::ApplyVertexInput() {
  const UINT vao = layout_ ? layout_->vao : emptyVao_;
  if (vao != boundVao_) {
    glBindVertexArray(vao);
    boundVao_ = vao;
  }
  if (layout_) {
    // Just the slots the layout uses are set. One without a buffer gets 0, so a buffer from an
    // earlier draw is not read.
    for (UINT slot = 0; slot < layout_->slotCount; ++slot) {
      glVertexArrayVertexBuffer(vao, slot, vertexBuffers_[slot] ? vertexBuffers_[slot]->gl : 0, vertexOffsets_[slot],
                                static_cast<GLsizei>(vertexStrides_[slot]));
    }
    glVertexArrayElementBuffer(vao, indexBuffer_ ? indexBuffer_->gl : 0);
  } else {
    // The index buffer is vertex array state too, so an indexed draw without a layout needs it
    // attached to the empty array.
    glVertexArrayElementBuffer(vao, indexBuffer_ ? indexBuffer_->gl : 0);
  }
  inputDirty_ = false;
}

// Brings GL in line with the recorded state before a draw. It returns false when there is no
// vertex shader, no usable topology or no current context; the dirty flags then remain for the
// next attempt.
bool DeviceContext::PrepareDraw() {
  if (!stages_[VS].shader || mode_ == NoTopology || !core_->MakeCurrent()) return false;
  // The second test covers a dispatch since the last draw: the compute pipeline is bound then,
  // although the draw shaders have not changed.
  if (pipelineDirty_ || boundPipeline_ == computePipeline_) {
    // Packs three shader ids into 21-bit fields, with 0 for an absent stage. Vertex id 3, no
    // geometry shader and pixel id 5 give (3 << 42) | 5. Ids must be non-zero and below 2097152,
    // or different combinations would share a pipeline.
    const unsigned long long key = (static_cast<unsigned long long>(stages_[VS].shader->id) << 42) |
                                   (static_cast<unsigned long long>(stages_[GS].shader ? stages_[GS].shader->id : 0) << 21) |
                                   (stages_[PS].shader ? stages_[PS].shader->id : 0);
    auto it = pipelines_.find(key);
    if (it == pipelines_.end()) {
      GLuint pipeline = 0;
      glCreateProgramPipelines(1, &pipeline);
      glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, stages_[VS].shader->program);
      if (stages_[GS].shader) glUseProgramStages(pipeline, GL_GEOMETRY_SHADER_BIT, stages_[GS].shader->program);
      if (stages_[PS].shader) glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, stages_[PS].shader->program);
      it = pipelines_.emplace(key, pipeline).first;

    }
    if (boundPipeline_ != it->second) {
      glBindProgramPipeline(it->second);
      boundPipeline_ = it->second;
    }
    pipelineDirty_ = false;
  }
  if (rasterizerDirty_) ApplyRasterizer();
  if (blendDirty_) ApplyBlend();
  if (depthDirty_) ApplyDepthStencil();
  if (framebufferDirty_) ApplyFramebuffer();
  if (viewportDirty_) ApplyViewport();
  if (inputDirty_) ApplyVertexInput();
  // Done on each draw without a flag, because the slot setters do not record changes; the unit and
  // uniform caches absorb most of the cost.
  ApplyStage(VS);
  ApplyStage(GS);
  ApplyStage(PS);
  return true;
}

void DeviceContext::Draw(UINT vertexCount, UINT startVertex) {
  LoggedCall("Draw").Value(vertexCount).Value(startVertex);
  if (!PrepareDraw()) return;
  glDrawArrays(mode_, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

void DeviceContext::DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) {
  LoggedCall("DrawIndexed").Value(indexCount).Value(startIndex).Value(baseVertex);
  // An indexed draw without an index buffer is ignored, and no state is sent for it.
  if (!indexBuffer_ || !PrepareDraw()) return;
  const bool wide = indexFormat_ == DXGI_FORMAT_R32_UINT;
  // GL wants a byte offset into the bound index buffer, passed as a pointer. From a buffer offset
  // of 100, start index 6 gives 112 with 16-bit indices and 124 with 32-bit ones.
  const std::size_t offset = indexOffset_ + static_cast<std::size_t>(startIndex) * (wide ? 4 : 2);
  glDrawElementsBaseVertex(mode_, static_cast<GLsizei>(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset), baseVertex);
}

// Runs the bound compute shader in its own pipeline. It applies just the compute stage and leaves
// the draw state's flags alone; PrepareDraw notices the changed pipeline by itself.
void DeviceContext::Dispatch(UINT x, UINT y, UINT z) {
  LoggedCall("Dispatch").Value(x).Value(y).Value(z);
  if (!stages_[CS].shader) return;
  core_->MakeCurrent();
  // The program is set each time because this one pipeline object is shared by all compute
  // shaders.
  glUseProgramStages(computePipeline_, GL_COMPUTE_SHADER_BIT, stages_[CS].shader->program);
  if (boundPipeline_ != computePipeline_) {
    glBindProgramPipeline(computePipeline_);
    boundPipeline_ = computePipeline_;
  }
  ApplyStage(CS);
  glDispatchCompute(x, y, z);
  // D3D orders a dispatch before everything that follows; GL needs the barrier said.
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// --- Clears and copies

void DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) {
  LoggedCall call("ClearRenderTargetView");
  call.Object(view);
  if (color) call.Data(color, 4 * sizeof *color);
  auto* target = static_cast<RenderTargetView*>(view);
  if (!target || !color) return;
  const UINT framebuffer = FramebufferOf(target);
  // Clears ignore the scissor and the write masks in D3D.
  glDisable(GL_SCISSOR_TEST);
  // The framebuffer holds this view alone, so output 0 is the one to unmask and clear.
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, color);
  // The scissor test and the write mask no longer match the recorded state, so both groups are
  // sent again before the next draw.
  rasterizerDirty_ = blendDirty_ = true;
}

void DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth, BYTE stencil) {
  LoggedCall call("ClearDepthStencilView");
  call.Object(view).Value(flags).Value(stencil).Data(&depth, sizeof depth);
  auto* target = static_cast<DepthStencilView*>(view);
  if (!target) return;
  core_->MakeCurrent();
  // A key with one entry means no colour views and this depth view.
  const UINT framebuffer = Framebuffer({target});
  glDisable(GL_SCISSOR_TEST);
  // GL clears obey the depth and stencil write masks, so both are opened first.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // A stencil clear is dropped when the view's format has no stencil part.
  const bool clearDepth = flags & D3D11_CLEAR_DEPTH, clearStencil = (flags & D3D11_CLEAR_STENCIL) && target->stencil;
  // Clearing both in one call lets GL write the packed depth-stencil values together.
  if (clearDepth && clearStencil)
    glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, stencil);
  else if (clearDepth)
    glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
  else if (clearStencil) {
    const GLint value = stencil;
    glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &value);
  }
  // Restores the scissor test and the depth and stencil masks at the next draw.
  rasterizerDirty_ = depthDirty_ = true;
}

// Gives the caller CPU memory instead of a GL mapping: the shadow copy for buffers, a temporary
// block for textures. What is written there reaches GL at Unmap. The result is zeroed first, so a
// failed call leaves a null pointer.
HRESULT DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
                           D3D11_MAPPED_SUBRESOURCE* mapped) {
  LoggedCall("Map").Object(resource).Value(subresource).Value(type);
  if (!mapped) return E_INVALIDARG;
  *mapped = {};
  if (!core_->MakeCurrent()) return E_FAIL;
  if (Buffer* buffer = AsBuffer(resource)) {
    const D3D11_BUFFER_DESC& d = buffer->Desc();
    // A buffer without a shadow copy has no memory to hand out and cannot be mapped.
    if (subresource != 0 || buffer->shadow.empty()) return E_INVALIDARG;
    const bool write = type != D3D11_MAP_READ;
    if (write && !(d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) return E_INVALIDARG;
    if (type != D3D11_MAP_WRITE_DISCARD && type != D3D11_MAP_WRITE_NO_OVERWRITE) {
      if (!(d.CPUAccessFlags & D3D11_CPU_ACCESS_READ)) return E_INVALIDARG;
      glGetNamedBufferSubData(buffer->gl, 0, d.ByteWidth, buffer->shadow.data());
    }
    mapped->pData = buffer->shadow.data();
    mapped->RowPitch = mapped->DepthPitch = d.ByteWidth;
    return S_OK;
  }
  Texture2D* texture = AsTexture(resource);
  if (!texture) return E_INVALIDARG;
  const D3D11_TEXTURE2D_DESC& d = texture->Desc();
  if (d.Usage != D3D11_USAGE_STAGING || subresource >= d.MipLevels * d.ArraySize) return E_INVALIDARG;
  // Subresources count the levels of one layer before moving to the next: with 4 levels,
  // subresource 6 is level 2 of layer 1.
  const UINT level = subresource % d.MipLevels, layer = subresource / d.MipLevels;
  // The rows are tightly packed, and the caller learns this pitch through RowPitch. Unmap passes a
  // pitch of 0 for the same block.
  const UINT pitch = texture->format->RowPitch(texture->MipWidth(level));
  const std::size_t bytes = static_cast<std::size_t>(pitch) * texture->format->Rows(texture->MipHeight(level));
  if (bytes > 0x7FFFFFFFu) return E_OUTOFMEMORY;  // GL reads at most 2 GiB at once
  const UINT size = static_cast<UINT>(bytes);
  texture->mapped.assign(size, 0);
  if (type != D3D11_MAP_WRITE_DISCARD && type != D3D11_MAP_WRITE && !texture->Read(level, layer, texture->mapped.data(), size))
    return E_FAIL;
  // Lets Unmap recognise the matching call and ignore any other subresource.
  texture->mappedSubresource = subresource;
  mapped->pData = texture->mapped.data();
  mapped->RowPitch = pitch;
  mapped->DepthPitch = size;
  return S_OK;
}

void DeviceContext::Unmap(ID3D11Resource* resource, UINT subresource) {
  LoggedCall call("Unmap");
  call.Object(resource).Value(subresource);
  core_->MakeCurrent();
  if (Buffer* buffer = AsBuffer(resource)) {
    // A buffer mapped for reading alone has nothing to send back.
    if (buffer->Desc().CPUAccessFlags & D3D11_CPU_ACCESS_WRITE) {
      // The bytes written while mapped are what the buffer hands the shaders.
      call.Data(buffer->shadow.data(), buffer->shadow.size());
      glNamedBufferSubData(buffer->gl, 0, buffer->Desc().ByteWidth, buffer->shadow.data());
      // The argument tells whether the shadow lacks the new bytes. Here they came from the shadow
      // itself, so it is false.
      buffer->Changed(false);
    }
    return;
  }
  Texture2D* texture = AsTexture(resource);
  if (!texture || texture->mappedSubresource != subresource) return;
  const D3D11_TEXTURE2D_DESC& d = texture->Desc();
  if (d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)
    texture->Write(subresource % d.MipLevels, subresource / d.MipLevels, nullptr, texture->mapped.data(), 0);
  texture->mappedSubresource = ~0u;
  texture->mapped.clear();
  // clear keeps the capacity, so the block, which may be large, is handed back explicitly.
  texture->mapped.shrink_to_fit();
}

// Copies caller memory into a buffer range or one texture subresource. Ranges that are empty or do
// not fit are ignored without an error, since the method returns nothing.
void DeviceContext::UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box,
                                      const void* data, UINT rowPitch, UINT depthPitch) {
  LoggedCall call("UpdateSubresource");
  call.Object(resource).Value(subresource).Value(rowPitch).Value(depthPitch);
  if (box) call.DescBytes(box, sizeof *box);
  // Just a whole-buffer update has a size that is known here without further work, so the other
  // cases log their parameters without the data.
  if (call.On() && data && !box) {
    if (Buffer* buffer = AsBuffer(resource)) call.Data(data, buffer->Desc().ByteWidth);
  }
  if (!data) return;
  core_->MakeCurrent();
  if (Buffer* buffer = AsBuffer(resource)) {
    const UINT width = buffer->Desc().ByteWidth;
    // For buffers the box's left and right are byte positions: 64 to 128 writes 64 bytes at offset
    // 64, taken from the start of data.
    const UINT left = box ? box->left : 0, right = box ? box->right : width;
    if (subresource != 0 || left >= right || right > width) return;
    glNamedBufferSubData(buffer->gl, left, right - left, data);
    // The shadow has to follow, because Unmap uploads all of it and would otherwise put the old
    // bytes back.
    if (!buffer->shadow.empty()) std::memcpy(buffer->shadow.data() + left, data, right - left);
    buffer->Changed(buffer->shadow.empty());
    return;
  }
  Texture2D* texture = AsTexture(resource);
  if (!texture || texture->multisampled) return;
  const D3D11_TEXTURE2D_DESC& d = texture->Desc();
  if (subresource >= d.MipLevels * d.ArraySize) return;
  const UINT level = subresource % d.MipLevels;
  // The box is measured in texels of the chosen level, so it is checked against that level's size
  // and not the full texture's.
  if (box && (box->left >= box->right || box->top >= box->bottom || box->right > texture->MipWidth(level) ||
              box->bottom > texture->MipHeight(level)))
    return;
  texture->Write(level, subresource / d.MipLevels, box, data, rowPitch);
}

// Copies a whole resource onto another of the same kind and shape; a mismatch is ignored. Buffers
// and textures of like kind are copied inside GL, and a depth and colour pair goes through CPU
// memory.
void DeviceContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source) {
  LoggedCall("CopyResource").Object(destination).Object(source);
  core_->MakeCurrent();
  Buffer* db = AsBuffer(destination);
  Buffer* sb = AsBuffer(source);
  if (db && sb) {
    if (db->Desc().ByteWidth != sb->Desc().ByteWidth) return;
    glCopyNamedBufferSubData(sb->gl, db->gl, 0, 0, db->Desc().ByteWidth);
    // The copy bypasses the destination's shadow, so the argument is true.
    db->Changed(true);
    return;
  }
  Texture2D* dt = AsTexture(destination);
  Texture2D* st = AsTexture(source);
  if (!dt || !st || dt == st) return;
  const D3D11_TEXTURE2D_DESC& a = dt->Desc();
  const D3D11_TEXTURE2D_DESC& b = st->Desc();
  // The formats themselves may differ as long as their blocks have the same byte size, since the
  // copy moves raw bits.
  if (a.Width != b.Width || a.Height != b.Height || a.MipLevels != b.MipLevels || a.ArraySize != b.ArraySize ||
      a.SampleDesc.Count != b.SampleDesc.Count || dt->format->blockBytes != st->format->blockBytes)
    return;
  if (dt->format->depth != st->format->depth) {
    // Depth storage and colour storage of the same typeless format (a shadow map read back through
    // an R32_TYPELESS staging texture): GL copies images only between like kinds, so the bytes go
    // through memory.
    if (dt->multisampled || st->multisampled || dt->format->compressed || st->format->compressed) return;
    std::vector<BYTE> bytes;
    for (UINT layer = 0; layer < a.ArraySize; ++layer) {
      for (UINT level = 0; level < a.MipLevels; ++level) {
        // Height equals the number of rows because compressed formats were turned away above. The
        // vector is reused and resized for each level.
        bytes.resize(static_cast<std::size_t>(st->format->RowPitch(st->MipWidth(level))) * st->MipHeight(level));
        if (st->Read(level, layer, bytes.data(), static_cast<UINT>(bytes.size())))
          dt->Write(level, layer, nullptr, bytes.data(), 0);
      }
    }
    return;
  }
  // One call per level copies all layers, with the array size passed as the depth.
  for (UINT level = 0; level < a.MipLevels; ++level)
    glCopyImageSubData(st->gl, st->target, level, 0, 0, 0, dt->gl, dt->target, level, 0, 0, 0, st->MipWidth(level),
                       st->MipHeight(level), a.ArraySize);
}

// Averages a multisampled texture into one level and layer of a plain one by blitting between two
// temporary framebuffers.
void DeviceContext::ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource,
                                       ID3D11Resource* source, UINT sourceSubresource, DXGI_FORMAT format) {
  LoggedCall("ResolveSubresource")
      .Object(destination)
      .Value(destinationSubresource)
      .Object(source)
      .Value(sourceSubresource)
      .Value(format);
  Texture2D* dt = AsTexture(destination);
  Texture2D* st = AsTexture(source);
  if (!dt || !st || !st->multisampled || dt->multisampled) return;
  core_->MakeCurrent();
  const D3D11_TEXTURE2D_DESC& a = dt->Desc();
  const UINT level = destinationSubresource % a.MipLevels, layer = destinationSubresource / a.MipLevels;
  if (layer >= a.ArraySize || sourceSubresource >= st->Desc().ArraySize) return;
  // Made for this call and deleted at its end, because the cache is keyed by views and a resolve
  // has just the textures.
  GLuint framebuffers[2];
  glCreateFramebuffers(2, framebuffers);
  // A multisample array texture needs its layer named. Multisampled textures have one level, so
  // the source subresource is the layer itself.
  if (st->target == GL_TEXTURE_2D_MULTISAMPLE)
    glNamedFramebufferTexture(framebuffers[0], GL_COLOR_ATTACHMENT0, st->gl, 0);
  else
    glNamedFramebufferTextureLayer(framebuffers[0], GL_COLOR_ATTACHMENT0, st->gl, 0, sourceSubresource);
  if (dt->target == GL_TEXTURE_2D)
    glNamedFramebufferTexture(framebuffers[1], GL_COLOR_ATTACHMENT0, dt->gl, level);
  else
    glNamedFramebufferTextureLayer(framebuffers[1], GL_COLOR_ATTACHMENT0, dt->gl, level, layer);
  glNamedFramebufferReadBuffer(framebuffers[0], GL_COLOR_ATTACHMENT0);
  glNamedFramebufferDrawBuffer(framebuffers[1], GL_COLOR_ATTACHMENT0);
  // A blit is cut by the scissor test, which is therefore off here and restored through the flag
  // raised at the end.
  glDisable(GL_SCISSOR_TEST);
  // The smaller of both sizes keeps the rectangle inside source and destination. The same
  // rectangle is used on both sides because GL does not scale a multisampled blit.
  const GLint w = static_cast<GLint>(std::min(dt->MipWidth(level), st->Desc().Width));
  const GLint h = static_cast<GLint>(std::min(dt->MipHeight(level), st->Desc().Height));
  // A resolve averages the stored values; no sRGB conversion on the way, as D3D resolves.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBlitNamedFramebuffer(framebuffers[0], framebuffers[1], 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Elsewhere this code leaves sRGB conversion as it stands and has no flag for it, so it is
  // switched back on at once.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glDeleteFramebuffers(2, framebuffers);
  rasterizerDirty_ = true;
}

void DeviceContext::GenerateMips(ID3D11ShaderResourceView* view) {
  LoggedCall("GenerateMips").Object(view);
  auto* srv = static_cast<ShaderResourceView*>(view);
  // A view of a buffer has no texture and is ignored.
  if (!srv || !srv->texture) return;
  core_->MakeCurrent();
  // Works on the view's GL texture instead of the resource's own name, and GL fills the lower
  // levels from the base level.
  glGenerateTextureMipmap(srv->glTexture);
}

}  // namespace D3D11Layer
