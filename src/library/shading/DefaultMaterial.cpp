/*
 * Chooses the material for surfaces that name none, from a borrowed override, the document or a
 * static fallback.
 */
#include "library/shading/DefaultMaterial.h"

#include "library/data/DocumentInterface.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialDefault.h"

namespace QEL {

namespace {

Material* defaultMaterial = nullptr;

}  // namespace

Material* GetDefaultMaterial(Document* document) {
  if (defaultMaterial) return defaultMaterial;
  // An object that is not a material comes back null and falls through to the fallback.
  if (Material* own = document ? Material::FromObject(document->GetDefaultMaterial()) : nullptr) return own;
  static MaterialDefault fallback;
  return &fallback;
}

void SetDefaultMaterial(Material* material) { defaultMaterial = material; }

}  // namespace QEL
