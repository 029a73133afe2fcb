#include "library/shading/DefaultMaterial.h"

namespace QEL {

namespace {

Material* defaultMaterial = nullptr;

}  // namespace

Material* GetDefaultMaterial(Document*) { return defaultMaterial; }

void SetDefaultMaterial(Material* material) { defaultMaterial = material; }

}  // namespace QEL
