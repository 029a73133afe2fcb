#pragma once
// Vertices (and optionally 32-bit indices) of one program's input layout, built once on the
// processor and then drawn any number of times, in one call or in ranges by a list of draw
// commands that change material, sampler and shading between the ranges.
//
// Builders size the buffer first (Allocate), append vertices and indices (those past the
// size are dropped), add commands and call UnlockBuffers once. Slots a builder leaves unfilled
// hold zero bytes, never stale memory.
#include <cstdint>

#include "library/core/Array.h"
#include "platform/d3d11/D3D11.h"

namespace QEL {

class D3D11Engine;
class Document;
class Material;
class ShaderProgram;
struct RenderContext;

struct DrawCommand {
  enum Kind : std::int32_t { KindMaterial = 0, KindSampler = 1, KindShading = 2, KindDraw = 3 };
  std::int32_t kind = KindDraw;
  // A material resource id (kind 0).
  std::int32_t value = -1;
  // Vertices to draw (kind 3).
  std::int32_t count = 0;
  // Flat shading (kind 2).
  std::uint8_t flag = 0;
  // Wrap modes of a face (kind 1): 0 wrap, 1 mirror, 2 clamp.
  std::int32_t wrapU = 0;
  std::int32_t wrapV = 0;
};

// The document's default material, which draws what names no material of this engine. Its
// owner may install a source; without one the document's own default material draws, and for
// a document naming none (scenes saved before documents made one) a default material of the
// program's in the surface's node colour.
using DefaultMaterialSource = Material* (*)(Document* document);
void SetDefaultMaterialSource(DefaultMaterialSource source);
Material* GetDefaultMaterialOf(Document* document);

class D3D11VertexBuffer;
// Deletes the resources' buffers and clears their slots.
void DeleteVertexBuffers(D3D11VertexBuffer** buffers, std::int32_t count);

class D3D11VertexBuffer {
 public:
  // View-statistics counters of a draw.
  static constexpr std::int32_t kCounterRender = 8;
  static constexpr std::int32_t kCounterDrawGeometry = 9;
  static constexpr std::int32_t kCounterSetMaterial = 10;

  // The program's stride sizes the vertices.
  D3D11VertexBuffer(D3D11Engine* engine, ShaderProgram* program);
  D3D11VertexBuffer(const D3D11VertexBuffer&) = delete;
  D3D11VertexBuffer& operator=(const D3D11VertexBuffer&) = delete;
  ~D3D11VertexBuffer();

  // Releases what the buffer held, then zeroed CPU arrays for the final counts; false (and
  // nothing held) when they cannot be had or a count is negative.
  bool Allocate(std::int32_t vertexCount, std::int32_t indexCount = 0);
  // Copies exactly one stride of bytes; false, and nothing written, past the vertex count.
  bool AddVertex(const void* vertex);
  bool AddIndex(std::uint32_t index);
  bool AddCommand(const DrawCommand& command);
  // Creates the GPU buffers of the non-zero counts from the CPU arrays, then frees the arrays
  // whether or not creation succeeded.
  void UnlockBuffers();
  // Nothing without a GPU vertex buffer. Outside the shadow passes (3, 4) the program is
  // applied when asked; commands run in order when asked, else everything is drawn at once.
  void Render(const RenderContext& context, D3D11_PRIMITIVE_TOPOLOGY topology, std::int32_t unused,
              bool useCommands, bool applyProgram);
  void Release();

  D3D11Engine* GetEngine() const { return engine; }
  ShaderProgram* GetProgram() const { return program; }
  std::int32_t GetStride() const { return stride; }
  std::int32_t GetVertexCount() const { return vertexCount; }
  std::int32_t GetVertexCursor() const { return vertexCursor; }
  std::int32_t GetIndexCount() const { return indexCount; }
  std::int32_t GetIndexCursor() const { return indexCursor; }
  // The CPU arrays until UnlockBuffers.
  const std::uint8_t* GetVertexData() const { return vertices; }
  const std::uint32_t* GetIndexData() const { return indices; }
  const ArrayPtr<DrawCommand>& GetCommands() const { return commands; }
  ArrayPtr<DrawCommand>& GetCommands() { return commands; }
  ID3D11Buffer* GetVertexBuffer() const { return vertexBuffer; }
  ID3D11Buffer* GetIndexBuffer() const { return indexBuffer; }

 private:
  void FreeArrays();
  void ApplyMaterialCommand(const RenderContext& context, const DrawCommand& command, bool flat,
                            std::int32_t keptLightCount);

  D3D11Engine* engine;
  ShaderProgram* program;
  std::int32_t stride = 0;
  ID3D11Buffer* vertexBuffer = nullptr;
  ID3D11Buffer* indexBuffer = nullptr;
  std::uint8_t* vertices = nullptr;
  std::int32_t vertexCount = 0;
  std::int32_t vertexCursor = 0;
  std::uint32_t* indices = nullptr;
  std::int32_t indexCount = 0;
  std::int32_t indexCursor = 0;
  ArrayPtr<DrawCommand> commands;
};

}  // namespace QEL
