/*
 * Turns a light node's attributes and world matrix into the flat record the shaders read. Rebuild
 * starts from a zeroed record each time, then fills falloff and colour, cone, shadow matrices and
 * filter settings in turn. The filter settings hold offsets into the pattern table of D3D11Noise,
 * so both must agree on the pattern sides. The shadow map outlives rebuilds, and
 * shadowViewProjection is rewritten only for planar shadows.
 */
#include "library/d3d/d3d11/D3D11Light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Noise.h"
#include "library/d3d/d3d11/D3D11ShadowArray.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

float CosineOfHalf(double degrees) { return static_cast<float>(std::cos(degrees * 0.5 * std::numbers::pi / 180.0)); }

void Put3(float out[3], double x, double y, double z) {
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

void PutMatrix(float out[16], const FloatMatrix& m) {
  for (std::int32_t r = 0; r < 4; ++r)
    for (std::int32_t c = 0; c < 4; ++c) out[4 * r + c] = m.m[r][c];
}

// Each constant is computed at twice its value and halved, in float32.
float Halved(float twice) { return twice * 0.5f; }

}  // namespace

D3D11Light::D3D11Light(D3D11Engine* engine, BaseClass* node)
    : D3D11Resource(engine, KindLight, engine ? engine->GetEngineId() : -1), node(node) {}

D3D11Light::~D3D11Light() { delete shadowMap; }

// The largest result, 14 + 2 = 16, is also the largest side D3D11Noise has a pattern for.
std::int32_t D3D11Light::GetPatternSide(std::int32_t setting) { return setting >= 1 && setting <= 14 ? setting + 2 : 2; }

bool D3D11Light::Rebuild(Document* document) {
  Node* light = dynamic_cast<Node*>(node);
  if (!light) return false;
  // Made once and kept across rebuilds; a failed allocation leaves it null and the record is still
  // filled.
  if (!shadowMap) shadowMap = new (std::nothrow) D3D11ShadowMap(engine);
  DataContainer* a = light->GetLevel2Attributes();
  // Stands in for missing attributes, and is declared at method scope because a may point to it
  // until the end.
  DataContainer empty(u"", 0);
  if (!a) a = &empty;
  record = D3D11LightData{};
  requestedShadowKind = D3D11LightData::ShadowNone;
  const Vector position = light->GetWorldPosition();
  Vector axis;
  Matrix::TransformVector(axis, light->GetWorldMatrix(), Vector{0.0, 0.0, 1.0, 0.0});
  const double intensity = a->GetFloat64(kIntensityId);
  const double fade = a->GetFloat64(kFadeDistanceId);
  const std::int32_t type = a->GetInt32(kTypeId);
  record.type = type;
  // Other types succeed with just the type set and the rest of the record zero.
  if (type < D3D11LightData::TypePoint || type > D3D11LightData::TypeDirectional) return true;

  const float fa = static_cast<float>(intensity), fb = static_cast<float>(fade);
  const std::int32_t decay = a->GetInt32(kDecayTypeId);
  if (!a->GetBool(kFadeDistanceModelId)) {
    // The factor is 1 / intensity in the slot of the decay: intensity 2 with decay 2 gives {0, 0,
    // 0.5}. Another decay leaves all three zero.
    if (decay >= 0 && decay <= 2) record.attenuation[decay] = Halved(2.0f / fa);
  } else {
    // Intensity 1, fade distance 10 and decay 2 give {0.25, 0, 0.0025}, so both terms are equal at
    // the fade distance.
    record.attenuation[0] = Halved(0.5f / fa);
    if (decay == 1) record.attenuation[1] = Halved(0.5f / (fb * fa));
    if (decay == 2) record.attenuation[2] = Halved(0.5f / (fb * fb * fa));
  }
  record.noOverexposure = a->GetBool(kEnableOverexposureId) ? 0 : 1;
  Color color = a->GetColor(kColorId);
  // Point and spot lights carry intensity in the attenuation alone; a directional light has its
  // colour scaled by it.
  const double scale = type == D3D11LightData::TypeDirectional ? intensity : 1.0;
  Put3(record.diffuse, color.red * scale, color.green * scale, color.blue * scale);
  Put3(record.specular, color.red * scale, color.green * scale, color.blue * scale);
  Put3(record.position, position.x, position.y, position.z);
  Put3(record.direction, -axis.x, -axis.y, -axis.z);
  const double range = a->GetFloat64(kMaxRangeId);
  record.range = static_cast<float>(range);
  const double penumbra = a->GetFloat64(kPenumbraAngleId);
  record.cosInner = CosineOfHalf(a->GetFloat64(kConeAngleId));
  // Keeps the outer cosine below the inner one even when the penumbra angle is the smaller: cone
  // 60 and penumbra 40 degrees give 0.866 and 0.865, not 0.940.
  record.cosOuter = std::min(record.cosInner - 0.001f, CosineOfHalf(penumbra));

  if (a->GetBool(kEnableShadowsId) && a->GetBool(kShadowMapEnabledId)) {
    if (type == D3D11LightData::TypePoint) {
      requestedShadowKind = D3D11LightData::ShadowCube;
    } else {
      requestedShadowKind = D3D11LightData::ShadowPlanar;
      record.boundary = a->GetInt32(kShadowMapBoundaryId);
      Matrix view = light->GetWorldMatrix();
      // The view is the inverse of the light's world matrix, or identity when that cannot be
      // inverted.
      if (!view.InvertAffine()) view = Matrix::Identity();
      Matrix projection;
      if (type == D3D11LightData::TypeSpot) {
        projection.SetPerspective(kShadowNearPlane, range, penumbra, penumbra);
      } else {
        const double size = static_cast<float>(a->GetFloat64(kShadowMapSizeId));
        projection.SetOrthographic(kShadowNearPlane, range, size, size);
      }
      MultiplyMatrix(shadowViewProjection, projection, view);
      const FloatMatrix floatView = FloatMatrix::FromMatrix(view);
      PutMatrix(record.shadowView, floatView);
      PutMatrix(record.shadowViewProjection,
                FloatMatrix::Multiply(FloatMatrix::FromMatrix(projection), floatView));
    }
  }
  record.shadowKind = requestedShadowKind;
  // The bias becomes a fraction of the range: 5 at range 500 gives 0.001.
  record.bias = static_cast<float>(a->GetFloat64(kShadowMapBiasId) * 0.1 / range);
  record.nearPlane = kShadowNearPlane;
  record.farPlane = static_cast<float>(range);
  record.filterType = a->GetInt32(kFilterTypeId);
  record.randomize = a->GetBool(kFilterRandomizeId) ? 1 : 0;
  // Setting 3 gives side 5: 25 samples, starting at table entry 4 + 9 + 16 = 29.
  const std::int32_t s = GetPatternSide(a->GetInt32(kFilterSearchId));
  const std::int32_t n = GetPatternSide(a->GetInt32(kFilterSamplesId));
  record.searchSamples = s * s;
  record.filterSamples = n * n;
  record.searchSide = s;
  record.filterSide = n;
  record.searchPattern = D3D11Noise::PoissonDiscOffset(s);
  record.filterPattern = D3D11Noise::PoissonDiscOffset(n);
  // Centres of equal cells across -1 to 1: side 5 steps by 0.4 from -0.8 to 0.8.
  record.searchStart = 2.0f / static_cast<float>(s) * 0.5f - 1.0f;
  record.filterStart = 2.0f / static_cast<float>(n) * 0.5f - 1.0f;
  record.searchStep = 2.0f / static_cast<float>(s);
  record.filterStep = 2.0f / static_cast<float>(n);
  // A cube shadow is filtered in texels of the cube maps, which have their own resolution.
  const bool cube = requestedShadowKind == D3D11LightData::ShadowCube;
  record.texelSize = 4.0f / static_cast<float>(D3D11ShadowArray::GetTexels(
                                D3D11ShadowArray::GetDocumentResolution(document, cube)));
  record.filterSize = record.filterType == 0 ? 0.0f : static_cast<float>(a->GetFloat64(kFilterSizeId) * 0.1);
  return true;
}

}  // namespace QEL
