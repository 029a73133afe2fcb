/*
 * Turns a parsed material record into a universal material in the document's object library, with
 * bitmap textures linked for its maps. CreateMaterial first looks for a material of the same name,
 * then creates and registers the new one before filling its parameters. Map paths are resolved and
 * handed to GetOrCreateBitmapTexture, which reuses a texture with that same path, so materials
 * naming one image share one texture.
 */
#include "application/exchange/MtlMaterial.h"

#include <algorithm>
#include <cmath>

#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/TextureBitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kMaterialFamily = 0x3000;
constexpr std::int32_t kFamilyMask = 0xF000;
constexpr std::int32_t kMaterialsList = 1;

bool IsAbsolute(const String& path) { return !path.IsEmpty() && path[0] == u'/'; }

// Does nothing when the group, the target or the link is null, so a texture that could not be made
// just leaves that map unlinked.
void LinkTo(Document* document, DataContainer* group, std::int32_t linkId, const BaseClass* target) {
  Link* link = group && target ? group->GetLink(linkId) : nullptr;
  if (link) link->SetTarget(document, target->GetObjectId());
}

}  // namespace

double MtlMaterial::GlossinessOf(double shininess) {
  // Non-finite input and anything below 1 count as 1, which gives 0. The default 4 gives the cube
  // root of 0.03, about 0.3107, cut to 0.31.
  const double n = std::isfinite(shininess) ? std::max(shininess, 1.0) : 1.0;
  return std::trunc(std::cbrt((n - 1.0) * 0.01) * 100.0) * 0.01;
}

bool MtlMaterial::CreateMaterial(Document* document, const String& folder) const {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return false;
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    BaseClass* object = library->GetObject(i);
    // Only the material family counts, so a texture of the same name does not block the new
    // material.
    if ((object->GetClassId() & kFamilyMask) == kMaterialFamily && object->GetName() == name) return false;
  }
  MaterialUniversal* material = MaterialUniversal::Create(document);
  if (!material) return false;
  library->AddObject(material, nullptr);
  library->DeselectAll(kMaterialsList, nullptr);
  library->AddToSelection(kMaterialsList, material, nullptr);
  material->SetName(name);
  DataContainer* group = material->GetLevel2Attributes();
  // Without the attribute group the material stays in the document with just its name set, and
  // this still counts as success.
  if (!group) return true;
  group->SetBool(MaterialUniversal::kSpecularSwitchId, true);
  group->SetColor(MaterialUniversal::kDiffuseColorId, diffuse);
  group->SetColor(MaterialUniversal::kSpecularColorId, specular);
  group->SetFloat64(MaterialUniversal::kSpecularIntensityId, 1.0);
  group->SetFloat64(MaterialUniversal::kSpecularGlossinessId, GlossinessOf(shininess));
  const auto resolved = [&](const String& map) {
    // No separator is inserted, so the folder must end in one: /models/ and wood.png join to
    // /models/wood.png.
    return IsAbsolute(map) ? String::NormalizePath(map, false) : String::NormalizePath(folder + map, false);
  };
  if (!diffuseMap.IsEmpty()) {
    LinkTo(document, group, MaterialUniversal::kTextureLinkId, GetOrCreateBitmapTexture(document, resolved(diffuseMap)));
  }
  if (!bumpMap.IsEmpty()) {
    group->SetBool(MaterialUniversal::kBumpSwitchId, true);
    LinkTo(document, group, MaterialUniversal::kBumpTextureLinkId,
           GetOrCreateBitmapTexture(document, resolved(bumpMap)));
  }
  return true;
}

BaseClass* GetOrCreateBitmapTexture(Document* document, const String& path) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return nullptr;
  // Textures of one image are shared: the loader keeps the path it was given.
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    BaseClass* object = library->GetObject(i);
    if ((object->GetClassId() & TextureBitmap::kClassId) != TextureBitmap::kClassId ||
        (object->GetClassId() & kFamilyMask) != 0x2000)
      continue;
    const DataContainer* group = object->GetLevel2Attributes();
    // An exact string match, so callers must pass paths normalized the same way or one image gets
    // a second texture.
    if (group && group->GetString(TextureBitmap::kFileId) == path) return object;
  }
  TextureBitmap* texture = TextureBitmap::Create(document);
  if (!texture) return nullptr;
  library->AddObject(texture, nullptr);
  texture->LoadImage(path, true);
  return texture;
}

}  // namespace QEL
