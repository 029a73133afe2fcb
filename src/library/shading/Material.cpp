#include "library/shading/Material.h"

#include "library/core/ClassIds.h"

namespace QEL {

Material* Material::FromObject(BaseClass* object) {
  return object && IsClassIdOfKind(object->GetClassId(), kClassId, kClassIdMask) ? static_cast<Material*>(object)
                                                                                 : nullptr;
}

String Material::GetClassName() const { return u"Material"; }
std::int32_t Material::GetClassId() const { return kClassId; }
std::int32_t Material::GetClassIdMask() const { return kClassIdMask; }
bool Material::IsTransparent() { return false; }
Color Material::GetDisplayColor() { return Color{0.0, 0.0, 0.0, 1.0}; }

}  // namespace QEL
