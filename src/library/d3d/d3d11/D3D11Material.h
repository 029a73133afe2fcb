#pragma once
// The engine's resource of one material: it marks that the material has been prepared for
// this engine. The material's constants and textures are bound from the material itself when
// a draw applies it (constant block at b4, texture i at t(i + 1)).
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class Material;

class D3D11Material : public D3D11Resource {
 public:
  D3D11Material(D3D11Engine* engine, Material* material);

  // Has the material fill its constant block; false without a material.
  bool Rebuild(Document* document) override;
  Material* GetMaterial() const { return material; }

 private:
  Material* material;
};

}  // namespace QEL
