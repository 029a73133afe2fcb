#pragma once
// The GPU record of one light node, which the engine's light update copies into its table.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3D11LightData.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

class BaseClass;
class D3D11ShadowMap;

class D3D11Light : public D3D11Resource {
 public:
  // Attributes of the light's own group.
  static constexpr std::int32_t kTypeId = 0x3000;
  static constexpr std::int32_t kColorId = 0x3010;
  static constexpr std::int32_t kMaxRangeId = 0x3030;
  static constexpr std::int32_t kEnableShadowsId = 0x3040;
  static constexpr std::int32_t kEnableOverexposureId = 0x3050;
  static constexpr std::int32_t kDecayTypeId = 0x3100;
  static constexpr std::int32_t kIntensityId = 0x3110;
  static constexpr std::int32_t kFadeDistanceId = 0x3120;
  static constexpr std::int32_t kFadeDistanceModelId = 0x3130;
  static constexpr std::int32_t kConeAngleId = 0x3200;
  static constexpr std::int32_t kPenumbraAngleId = 0x3210;
  static constexpr std::int32_t kShadowMapEnabledId = 0x3300;
  static constexpr std::int32_t kShadowMapBiasId = 0x3310;
  static constexpr std::int32_t kShadowMapSizeId = 0x3320;
  static constexpr std::int32_t kShadowMapBoundaryId = 0x3330;
  static constexpr std::int32_t kFilterTypeId = 0x3340;
  static constexpr std::int32_t kFilterSearchId = 0x3350;
  static constexpr std::int32_t kFilterSamplesId = 0x3360;
  static constexpr std::int32_t kFilterSizeId = 0x3370;
  static constexpr std::int32_t kFilterRandomizeId = 0x3380;
  static constexpr float kShadowNearPlane = 0.01f;

  D3D11Light(D3D11Engine* engine, BaseClass* node);
  ~D3D11Light() override;

  // Fills the record from the node and the document's shadow resolutions; false without a
  // node. Missing attributes read as zero or off.
  bool Rebuild(Document* document) override;
  // The pattern side of a filter setting: k + 2 for 1 to 14, else 2.
  static std::int32_t GetPatternSide(std::int32_t setting);

  BaseClass* GetNode() const { return node; }
  D3D11ShadowMap* GetShadowMap() const { return shadowMap; }
  // Projection x view of a planar shadow, for culling in its pass.
  const Matrix& GetShadowViewProjection() const { return shadowViewProjection; }
  D3D11LightData& GetRecord() { return record; }
  const D3D11LightData& GetRecord() const { return record; }
  // The shadow kind the light asks for; the record's kind and index are what the frame's
  // shadow limits granted, so a light refused a slot gets one back once one frees.
  std::int32_t GetRequestedShadowKind() const { return requestedShadowKind; }

 protected:
  BaseClass* node;
  D3D11ShadowMap* shadowMap = nullptr;
  Matrix shadowViewProjection;
  D3D11LightData record = {};
  std::int32_t requestedShadowKind = D3D11LightData::ShadowNone;
};

}  // namespace QEL
