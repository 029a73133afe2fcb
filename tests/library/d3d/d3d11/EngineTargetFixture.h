#pragma once
// An initialised engine (id 19) over the shipped effects, with a 64 x 64 float target bound as
// its only render target, and the few steps the resource tests repeat.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DView.h"
#include "platform/d3d11/D3D11.h"
#include "support/ComRef.h"

namespace QEL::test {

class EngineTarget : public ::testing::Test {
 protected:
  static constexpr UINT kSize = 64;
  void SetUp() override;
  void TearDown() override;
  // Clears to transparent black and binds the target with a full viewport.
  void Clear();
  std::vector<float> Read();
  static std::array<float, 4> At(const std::vector<float>& pixels, int x, int y);
  // Binds the engine's global block to every stage's slot 0 after uploading it.
  void UploadConstants();
  // A GPU buffer's bytes through a staging copy; nothing for null.
  std::vector<std::uint8_t> ReadBuffer(ID3D11Buffer* buffer);
  // What a vertex buffer uploaded, as vertices of its layout.
  template <typename Vertex>
  std::vector<Vertex> ReadVertices(const D3D11VertexBuffer* buffer) {
    const std::vector<std::uint8_t> bytes = ReadBuffer(buffer ? buffer->GetVertexBuffer() : nullptr);
    std::vector<Vertex> vertices(bytes.size() / sizeof(Vertex));
    if (!vertices.empty()) std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(Vertex));
    return vertices;
  }

  D3D11Engine* engine = nullptr;
  RenderContext context;
  Ref<ID3D11Texture2D> texture;
  Ref<ID3D11RenderTargetView> view;
};

}  // namespace QEL::test
