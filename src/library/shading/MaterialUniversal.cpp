#include "library/shading/MaterialUniversal.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"

namespace QEL {

std::int32_t MaterialUniversal::GetPlanarReflectionSamples(const DataContainer* group) {
  const Data* value = group ? group->Find(kPlanarSamplesId) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? group->GetInt32(kPlanarSamplesId) : 0;
}

BaseClass* MaterialUniversal::NewObject() { return new (std::nothrow) MaterialUniversal; }

MaterialUniversal* MaterialUniversal::Create(Document* document) {
  return static_cast<MaterialUniversal*>(CreateObjectOfExactClass(document, kUniversalClassId));
}

bool MaterialUniversal::Init() {
  if (!Material::Init() || !AddClassGroup(kUniversalClassId, u"Material Universal")) return false;
  Link* link = LinkTexture::CreateForObject(GetObjectId());
  return link && GetLevel2Attributes()->SetLink(kTextureLinkId, link);
}

bool MaterialUniversal::SetTexture(std::int32_t textureObjectId) {
  const DataContainer* group = GetLevel2Attributes();
  Link* link = group ? group->GetLink(kTextureLinkId) : nullptr;
  if (!link) return false;
  link->SetTarget(GetDocument(), textureObjectId);
  return true;
}

MaterialUniversal::~MaterialUniversal() { ReleaseD3DResources(planarResourceId); }

String MaterialUniversal::GetClassName() const { return u"MaterialUniversal"; }
std::int32_t MaterialUniversal::GetClassId() const { return kUniversalClassId; }
std::int32_t MaterialUniversal::GetClassIdMask() const { return 0xFFFF; }
std::int32_t MaterialUniversal::GetClassLevel() const { return ClassLevel::Second; }

bool MaterialUniversal::GroupBool(std::int32_t id) const {
  const DataContainer* group = GetLevel2Attributes();
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool && group->GetBool(id);
}

bool MaterialUniversal::UsesAlpha() { return GroupBool(kTransparentId); }
bool MaterialUniversal::UsesPlanarReflection() const { return GroupBool(kPlanarEnableId); }

std::int32_t MaterialUniversal::GetD3DResourceId(std::int32_t slot) const {
  return slot == kPlanarReflection ? planarResourceId : Material::GetD3DResourceId(slot);
}

void MaterialUniversal::SetD3DResourceId(std::int32_t slot, std::int32_t id) {
  if (slot == kPlanarReflection) {
    planarResourceId = id;
  } else {
    Material::SetD3DResourceId(slot, id);
  }
}

}  // namespace QEL
