#pragma once
// The constant block of the default material effect ("d3d11shader_material_default.fx",
// register b4): what a material drawn with that effect declares as its constant block.
#include <cstdint>

namespace QEL {

struct DefaultMaterialConstants {
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};     // red, green, blue, opacity
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // red, green, blue, exponent
  // 1 when texture 0 (shader resource 1) multiplies the colour.
  std::int32_t textured = 0;
  std::int32_t reserved[3] = {};
};

static_assert(sizeof(DefaultMaterialConstants) == 48, "the effect reads 48 bytes at b4");

}  // namespace QEL
