#include "library/shading/Material.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/MaterialProgramRecord.h"
#include "library/d3d/d3d11/ShaderDefinition.h"

namespace QEL {

Material* Material::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? static_cast<Material*>(object)
                                                                                 : nullptr;
}

Material::~Material() {
  ReleaseD3DResources(resourceId);
  delete programCache;
  delete definition;
}

ShaderDefinition* Material::GetShaderDefinition(CustomDataView*) {
  if (definition) return definition;
  definition = new (std::nothrow) ShaderDefinition;
  if (!definition) return nullptr;
  definition->SetDefine(MaterialProgramRecord::kDefineShadows, true);
  definition->SetDefine(MaterialProgramRecord::kDefineFlatShading, false);
  definition->SetDefine(MaterialProgramRecord::kDefineCubeMap, false);
  definition->SetDefine(MaterialProgramRecord::kDefineClipPlane, false);
  definition->SetDefine(MaterialProgramRecord::kDefineEnvironmentMap, false);
  return definition;
}

String Material::GetClassName() const { return u"Material"; }
std::int32_t Material::GetClassId() const { return kClassId; }
std::int32_t Material::GetClassIdMask() const { return kClassIdMask; }
bool Material::IsTransparent() { return false; }
Color Material::GetDisplayColor() { return Color{0.0, 0.0, 0.0, 1.0}; }

std::int32_t Material::GetD3DResourceId(std::int32_t slot) const { return slot == SlotMain ? resourceId : -1; }

void Material::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot == SlotMain) resourceId = id;
}

MaterialProgramCache* Material::GetProgramCache() {
  if (!programCache) programCache = new (std::nothrow) MaterialProgramCache;
  return programCache;
}

}  // namespace QEL
