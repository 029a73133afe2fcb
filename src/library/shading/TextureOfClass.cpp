/*
 * Sets up a new texture's attributes in steps, each needing the one before: the base's own, the
 * class group, then its presets.
 */
#include "library/shading/TextureOfClass.h"

#include "library/data/Preset.h"
#include "library/shading/ShadingGroups.h"

namespace QEL {

bool InitTextureGroup(Texture& texture, std::int32_t classId) {
  // The qualified call bypasses virtual dispatch; the classes' Init overrides call this function,
  // so a virtual call would recurse without end.
  return texture.Texture::Init() && AddSecondLevelGroup(texture, classId);
}

void ApplyTexturePresets(Texture& texture, std::int32_t classId, const char16_t* className) {
  ApplyClassPresets(classId, className, FindTemplate(classId), texture.GetLevel2Attributes());
}

}  // namespace QEL
