#include "library/shading/MaterialUniversal.h"

#include <new>

#include "library/d3d/d3d11/D3DResource.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/shading/ShadingGroups.h"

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
  if (!Material::Init() || !AddSecondLevelGroup(*this, kUniversalClassId)) return false;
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

bool MaterialUniversal::GroupBool(std::int32_t id) const {
  const DataContainer* group = GetLevel2Attributes();
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool && group->GetBool(id);
}

bool MaterialUniversal::IsTransparent() { return GroupBool(kTransparentId); }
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
