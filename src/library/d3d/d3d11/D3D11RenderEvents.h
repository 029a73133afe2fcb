#pragma once
// The Direct3D 11 render-event kinds that carry data or state: each keeps the engine it was
// made for and executes on it.
#include "library/d3d/d3d11/D3DRenderEventKinds.h"

namespace QEL {

class D3D11Engine;

class D3D11RenderEventState : public D3DRenderEventState, public D3D11RenderEvent {
 public:
  D3D11RenderEventState(D3D11Engine* engine, std::int32_t a, std::int32_t b, std::int64_t c)
      : D3DRenderEventState(a, b, c), engine(engine) {}

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventMaterial : public D3DRenderEventMaterial, public D3D11RenderEvent {
 public:
  D3D11RenderEventMaterial(D3D11Engine* engine, const Color& color) : D3DRenderEventMaterial(color), engine(engine) {}

 private:
  D3D11Engine* engine;
};

// Sets the engine's world, view or projection matrix; any other mode changes nothing.
class D3D11RenderEventMatrix : public D3DRenderEventMatrix, public D3D11RenderEvent {
 public:
  D3D11RenderEventMatrix(D3D11Engine* engine, std::int32_t mode, const Matrix& matrix)
      : D3DRenderEventMatrix(mode, matrix), engine(engine) {}
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

}  // namespace QEL
