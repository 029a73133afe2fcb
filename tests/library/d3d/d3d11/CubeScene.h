#pragma once
// The scene pieces of the frame tests that draw a real surface through the shipped effects.
#include <cstdint>

#include "../../geometry/SurfaceNodeClasses.h"
#include "../../nodes/NodeTestFixture.h"
#include "ShippedEffects.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/shading/DefaultMaterial.h"
#include "library/shading/Material.h"

namespace QEL::test {

// What the default effect needs of the document's default material: its 48-byte block.
class WhiteMaterial : public Material {
 public:
  std::int32_t GetConstantBlockSize() const override { return sizeof(constants); }
  const void* GetConstantBlock() const override { return &constants; }
  DefaultMaterialConstants constants;
};

// Surfaces drawn through the effects the program ships, from a fresh resource registry and
// shader cache, with the white material as the document's default.
inline void DrawSurfacesThroughShippedEffects() {
  CreateD3DResourceRegistry();
  ClearShaderCache();
  SetShaderResources(&ShippedEffectPackage());
  static WhiteMaterial material;
  SetDefaultMaterial(&material);
}

// A cube of six quads, corners (+-1, +-1, +-1), no materials; the corner order of each quad
// gives it a normal that points into the cube.
inline CustomDataSurfacePoly* SixQuadCube() {
  auto* mesh = new CustomDataSurfacePoly;
  const std::int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, 8, 6);
  for (std::int32_t i = 0; i < 8; ++i) positions->values[i] = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 1.0};
  mesh->GetVertices().Resize(8);
  mesh->GetFaces().Resize(6);
  for (std::int32_t f = 0; f < 6; ++f)
    for (std::int32_t k = 0; k < 4; ++k) positions->corners[f][k] = quads[f][k];
  mesh->BuildEdges();
  return mesh;
}

}  // namespace QEL::test
