/*
 * Registers a callback that picks the default material for a document, and owns the single shared
 * fallback it returns when the document offers none.
 */
#include "application/ViewportMaterial.h"

#include <new>

#include "application/DocumentScene.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/DefaultMaterialConstants.h"
#include "library/shading/Material.h"

namespace QEL {

namespace {

class WhiteMaterial final : public Material {
 public:
  std::int32_t GetConstantBlockSize() const override { return sizeof(constants); }
  const void* GetConstantBlock() const override { return &constants; }

 private:
  DefaultMaterialConstants constants;
};

WhiteMaterial* white = nullptr;

Material* MaterialOfDocument(Document* document) {
  // A null document, or one of another type, gives a null scene and so the fallback.
  const auto* scene = dynamic_cast<DocumentScene*>(document);
  if (Material* own = scene ? Material::FromObject(scene->GetDefaultMaterial()) : nullptr) return own;
  // Still null if its allocation failed at installation.
  return white;
}

}  // namespace

void InstallViewportMaterial() {
  if (!white) white = new (std::nothrow) WhiteMaterial;
  SetDefaultMaterialSource(MaterialOfDocument);
}

void RemoveViewportMaterial() {
  // The callback goes first, so that it cannot hand out the material deleted next.
  SetDefaultMaterialSource(nullptr);
  delete white;
  white = nullptr;
}

}  // namespace QEL
