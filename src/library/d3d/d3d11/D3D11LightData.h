#pragma once
// The 300-byte record of one light as the shaders read it from the light buffer (t0),
// little-endian, float32 unless stated. Record 0 of an engine's table is the ambient light,
// records 1-15 the scene's lights.
#include <cstddef>
#include <cstdint>

namespace QEL {

constexpr std::int32_t kLightRecordCount = 16;
constexpr std::int32_t kLightRecordSize = 300;

struct D3D11LightData {
  enum Type : std::int32_t { TypeAmbient = 0, TypePoint = 1, TypeSpot = 2, TypeDirectional = 3 };
  enum ShadowKind : std::int32_t { ShadowNone = 0, ShadowPlanar = 1, ShadowCube = 2 };

  std::int32_t type;
  std::int32_t noOverexposure;
  float ambient[3];
  float diffuse[3];
  float specular[3];
  float position[3];
  float direction[3];
  float attenuation[3];
  float range;
  float cosInner;
  float cosOuter;
  float shadowView[16];
  float shadowViewProjection[16];
  std::int32_t shadowKind;
  std::int32_t boundary;
  std::int32_t shadowIndex;
  float bias;
  float nearPlane;
  float farPlane;
  std::int32_t filterType;
  std::int32_t randomize;
  std::int32_t searchSamples;
  std::int32_t filterSamples;
  std::int32_t searchSide;
  std::int32_t filterSide;
  std::int32_t searchPattern;
  std::int32_t filterPattern;
  float searchStart;
  float filterStart;
  float searchStep;
  float filterStep;
  float texelSize;
  float filterSize;
};

static_assert(sizeof(D3D11LightData) == kLightRecordSize, "the shaders read 300-byte light records");
static_assert(offsetof(D3D11LightData, cosInner) == 84 && offsetof(D3D11LightData, shadowView) == 92 &&
                  offsetof(D3D11LightData, shadowViewProjection) == 156 &&
                  offsetof(D3D11LightData, shadowKind) == 220 && offsetof(D3D11LightData, texelSize) == 292,
              "light record offsets are fixed by the shaders");

}  // namespace QEL
