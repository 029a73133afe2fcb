/*
 * Gathers vertices, indices and draw commands in CPU memory, turns the arrays into GPU buffers and
 * draws them through the engine's device context. Allocate has to come first, because the append
 * methods refuse work without arrays; UnlockBuffers then creates the buffers and drops the arrays,
 * and Render works from the buffers, the counts and the command list. While commands run, material
 * commands may change the engine's light count, which Render restores at the end.
 */
#include "library/d3d/d3d11/D3D11VertexBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/Timer.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Material.h"
#include "library/d3d/d3d11/D3D11Sampler.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderProgram.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/shading/DefaultMaterial.h"
#include "library/shading/Material.h"

namespace QEL {

namespace {

constexpr std::int32_t kUniversalMaterialClassId = 0x3010;
constexpr std::int32_t kLightsExclusionId = 0x39A0;

// A universal material may shut the scene's lights out of its surfaces.
bool ExcludesLights(Material* material) {
  if (material->GetClassId() != kUniversalMaterialClassId) return false;
  DataContainer* attributes = material->GetLevel2Attributes();
  Data* value = attributes ? attributes->Find(kLightsExclusionId) : nullptr;
  // A missing, animated or non-boolean attribute counts as not excluding, so lights are shut out
  // only by a fixed, stored true.
  return value && value->GetKind() == DataKindBool && !value->IsAnimated() && value->GetBool();
}

bool IsShadowPass(std::int32_t pass) {
  return pass == D3DEngine::PassPlanarShadows || pass == D3DEngine::PassCubeShadows;
}

}  // namespace

void DeleteVertexBuffers(D3D11VertexBuffer** buffers, std::int32_t count) {
  // Cleared slots make a second call harmless, since deleting a null pointer does nothing.
  for (std::int32_t i = 0; i < count; ++i) {
    delete buffers[i];
    buffers[i] = nullptr;
  }
}

// A null program gives a stride of 0, which makes Allocate refuse every size.
D3D11VertexBuffer::D3D11VertexBuffer(D3D11Engine* engine, ShaderProgram* program)
    : engine(engine), program(program), stride(program ? program->GetStride() : 0) {}

D3D11VertexBuffer::~D3D11VertexBuffer() { Release(); }

bool D3D11VertexBuffer::Allocate(std::int32_t newVertexCount, std::int32_t newIndexCount) {
  // This also deletes the commands and rewinds both cursors, so commands must be added after
  // Allocate, not before it.
  Release();
  if (newVertexCount < 0 || newIndexCount < 0 || stride <= 0) return false;
  // Both factors are widened before multiplying: with a 64-bit size_t, 100,000,000 vertices of 48
  // bytes give 4,800,000,000, which 32 bits could not hold.
  const std::size_t vertexBytes = static_cast<std::size_t>(newVertexCount) * static_cast<std::size_t>(stride);
  if (vertexBytes > 0) {
    // calloc takes pages the system hands out zeroed as they are, where zeroing them again
    // would cost a whole pass over a large mesh's vertices.
    vertices = static_cast<std::uint8_t*>(std::calloc(vertexBytes, 1));
    if (!vertices) return false;
  }
  if (newIndexCount > 0) {
    indices = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(newIndexCount), sizeof(std::uint32_t)));
    if (!indices) {
      // The vertex array may already exist here and has to go too, so that a failed call holds
      // nothing.
      FreeArrays();
      return false;
    }
  }
  // The counts are set only once both arrays exist; after a failure they stay at the zeros Release
  // left.
  vertexCount = newVertexCount;
  indexCount = newIndexCount;
  return true;
}

bool D3D11VertexBuffer::AddVertex(const void* vertex) {
  // With a count of 3 the cursor takes the values 0, 1 and 2; a fourth vertex finds it at 3 and is
  // refused.
  if (!vertices || vertexCursor >= vertexCount) return false;
  std::memcpy(vertices + static_cast<std::size_t>(vertexCursor) * stride, vertex, static_cast<std::size_t>(stride));
  ++vertexCursor;
  return true;
}

bool D3D11VertexBuffer::AddIndex(std::uint32_t index) {
  if (!indices || indexCursor >= indexCount) return false;
  indices[indexCursor++] = index;
  return true;
}

bool D3D11VertexBuffer::AddCommand(const DrawCommand& command) {
  // The list stores pointers and Release deletes what they point to, so each entry needs its own
  // heap copy. Until Add succeeds the copy belongs to this method, which deletes it on failure.
  DrawCommand* copy = new (std::nothrow) DrawCommand(command);
  if (!copy) return false;
  if (!commands.Add(copy)) {
    delete copy;
    return false;
  }
  return true;
}

// A second call finds both arrays null, so it creates nothing and leaves the existing buffers in
// place.
void D3D11VertexBuffer::UnlockBuffers() {
  ID3D11Device* device = engine ? engine->GetDevice() : nullptr;
  auto create = [&](UINT bytes, UINT bind, const void* data, ID3D11Buffer** out) {
    const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DEFAULT, bind, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    // A negative HRESULT means failure. A missing device takes the same path, leaving the pointer
    // null, which Render tests before using the buffer.
    if (!device || device->CreateBuffer(&desc, &init, out) < 0) {
      *out = nullptr;
      if (engine) engine->LogError(u"D3D11VertexBuffer::UnlockBuffers - CreateBuffer failed");
    }
  };
  // The allocated count sets the size, not the cursor, so slots that were never filled are
  // uploaded as zeros.
  if (vertexCount != 0 && vertices) {
    create(static_cast<UINT>(vertexCount) * static_cast<UINT>(stride), D3D11_BIND_VERTEX_BUFFER, vertices,
           &vertexBuffer);
  }
  if (indexCount != 0 && indices) {
    create(static_cast<UINT>(indexCount) * 4u, D3D11_BIND_INDEX_BUFFER, indices, &indexBuffer);
  }
  FreeArrays();
}

void D3D11VertexBuffer::ApplyMaterialCommand(const RenderContext& context, const DrawCommand& command, bool flat,
                                             std::int32_t keptLightCount) {
  Material* material = nullptr;
  // Only an id that finds no resource falls back to the default material; a resource of another
  // kind ends the command with the previous material still in force.
  D3DResource* resource = engine->FindResource(command.value);
  if (resource) {
    if (resource->GetKind() != D3DResource::KindMaterial) return;
    material = static_cast<D3D11Material*>(resource)->GetMaterial();
  } else {
    material = GetDefaultMaterial(context.document);
  }
  if (!material) return;
  if (MaterialProgramRecord* record = engine->GetProgramRecord(material)) {
    record->ApplyMaterial(material, engine->GetCurrentPass(), context.viewRecord, flat);
  }
  // Starting from the count kept before the commands, not the current one, stops one material's
  // exclusion from reaching the next: with 3 kept, an excluding material sets 0 and a plain one
  // after it sets 3 again. Constants are updated only on a change.
  const std::int32_t lightCount = ExcludesLights(material) ? 0 : keptLightCount;
  if (lightCount != engine->GetLightCount()) {
    engine->SetLightCount(lightCount);
    engine->UpdateDrawConstants();
  }
}

void D3D11VertexBuffer::Render(const RenderContext& context, D3D11_PRIMITIVE_TOPOLOGY topology, std::int32_t,
                               bool useCommands, bool applyProgram) {
  if (!vertexBuffer || !engine) return;
  Timer whole;
  whole.Start();
  ID3D11DeviceContext* deviceContext = engine->GetContext();
  const std::int32_t pass = engine->GetCurrentPass();
  const auto addTime = [&](std::int32_t counter, Timer& timer) {
    timer.Stop();
    if (context.view) context.view->AddTime(pass, counter, timer.GetSeconds());
  };
  if (D3D11Sampler* sampler = engine->GetSampler(0)) sampler->Bind();
  if (!IsShadowPass(pass) && applyProgram && program) program->Apply();
  ID3D11Buffer* buffers[] = {vertexBuffer};
  const UINT strides[] = {static_cast<UINT>(stride)};
  const UINT offsets[] = {0};
  deviceContext->IASetVertexBuffers(0, 1, buffers, strides, offsets);
  if (indexBuffer) deviceContext->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
  deviceContext->IASetPrimitiveTopology(topology);
  if (!useCommands) {
    Timer draw;
    draw.Start();
    if (indexBuffer) deviceContext->DrawIndexed(static_cast<UINT>(indexCount), 0, 0);
    else deviceContext->Draw(static_cast<UINT>(vertexCount), 0);
    addTime(kCounterDrawGeometry, draw);
    addTime(kCounterRender, whole);
    return;
  }
  std::int32_t start = 0;
  bool flat = false;
  const std::int32_t keptLightCount = engine->GetLightCount();
  for (std::int32_t i = 0; i < commands.GetCount(); ++i) {
    const DrawCommand& command = *commands[i];
    switch (command.kind) {
      case DrawCommand::KindMaterial:
        // Shadow passes skip materials and samplers, but draw commands still run.
        if (!IsShadowPass(pass)) {
          Timer material;
          material.Start();
          ApplyMaterialCommand(context, command, flat, keptLightCount);
          addTime(kCounterSetMaterial, material);
        }
        break;
      case DrawCommand::KindSampler:
        if (!IsShadowPass(pass)) {
          // The two modes form a base-3 index: mirror (1) in U and clamp (2) in V give 3 * 1 + 2 =
          // 5. Index 0, wrap in both, is what Render binds at the start.
          if (D3D11Sampler* sampler = engine->GetSampler(3 * command.wrapU + command.wrapV)) sampler->Bind();
        }
        break;
      case DrawCommand::KindShading:
        // Only ApplyMaterialCommand reads this, so the change shows from the next material command
        // on.
        flat = command.flag != 0;
        break;
      case DrawCommand::KindDraw:
        if (command.count > 0) {
          Timer draw;
          draw.Start();
          deviceContext->Draw(static_cast<UINT>(command.count), static_cast<UINT>(start));
          addTime(kCounterDrawGeometry, draw);
        }
        // Ranges lie end to end in the vertex buffer: after draws of 6 and 3 vertices, the next
        // one starts at vertex 9.
        start += command.count;
        break;
      default:
        break;
    }
  }
  engine->SetLightCount(keptLightCount);
  addTime(kCounterRender, whole);
}

void D3D11VertexBuffer::FreeArrays() {
  std::free(vertices);
  vertices = nullptr;
  std::free(indices);
  indices = nullptr;
}

void D3D11VertexBuffer::Release() {
  if (vertexBuffer) vertexBuffer->Release();
  vertexBuffer = nullptr;
  if (indexBuffer) indexBuffer->Release();
  indexBuffer = nullptr;
  FreeArrays();
  commands.DeleteAll();
  vertexCount = vertexCursor = indexCount = indexCursor = 0;
}

}  // namespace QEL
