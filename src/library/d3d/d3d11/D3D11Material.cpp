/*
 * Ties a material to one engine: Rebuild ignores the document and leaves the work to the material,
 * which is not owned here.
 */
#include "library/d3d/d3d11/D3D11Material.h"

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/shading/Material.h"

namespace QEL {

D3D11Material::D3D11Material(D3D11Engine* engine, Material* material)
    : D3D11Resource(engine, KindMaterial, engine ? engine->GetEngineId() : -1), material(material) {}

bool D3D11Material::Rebuild(Document*) {
  if (!material) return false;
  material->FillConstantBlock();
  return true;
}

}  // namespace QEL
