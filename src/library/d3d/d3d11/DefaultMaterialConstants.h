#pragma once
// The constant block of the default material effect ("d3d11shader_material_default.fx",
// register b4): three rows of the material's colour, as the default material writes them.
#include <cstdint>

namespace QEL {

struct DefaultMaterialConstants {
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};   // the colour times 0.2, its opacity
  float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // the colour and its opacity
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // the colour times 0.5, its opacity
};

static_assert(sizeof(DefaultMaterialConstants) == 48, "the effect reads 48 bytes at b4");

}  // namespace QEL
