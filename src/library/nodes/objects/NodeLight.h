#pragma once
// Every light of a scene: one class whose "Type" selects ambient, point, spot or
// directional behaviour. The renderer reads the attributes every frame into its light
// constants and shadow maps; a Spotlight view looks through a spot. The light's shape in
// the views (its cross, gizmo, direction line and cone circles) is in NodeLightShape.cpp.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/nodes/Node.h"

namespace QEL {

class Dialog;

// What the renderer takes from one light for a frame, with every degenerate stored value
// already clamped to something finite.
struct LightConstants {
  std::int32_t type = 0;
  Vector position;
  // Towards the light.
  Vector direction;
  Color color;
  double range = 0.0;
  bool overexposure = false;
  // Constant, linear and quadratic coefficients.
  double attenuation[3] = {0.0, 0.0, 0.0};
  // Cosines of the inner and outer cone limits of a spotlight.
  double innerCone = 0.0;
  double outerCone = 0.0;
  // 0 none, 1 a cube map (point), 2 planar perspective (spot), 3 planar orthographic
  // (directional).
  std::int32_t shadowKind = 0;
  Matrix shadowView;
  Matrix shadowProjection;
  std::int32_t shadowBoundary = 0;
  double depthBias = 0.0;
  double depthBiasSecond = 0.0;
  std::int32_t filterType = 0;
  bool filterRandomize = false;
  std::int32_t searchTaps = 0;
  std::int32_t sampleTaps = 0;
  double filterWidth = 0.0;
  double texelSize = 0.0;
};

// The renderer finds the light's GPU record through the one id it keeps.
class NodeLight : public Node, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x1300;
  enum LightType : std::int32_t { kAmbient = 0, kPoint = 1, kSpot = 2, kDirectional = 3 };

  static constexpr std::int32_t kTypeId = 0x3000;
  static constexpr std::int32_t kLightColorId = 0x3010;
  static constexpr std::int32_t kDepthId = 0x3020;
  static constexpr std::int32_t kMaxRangeId = 0x3030;
  static constexpr std::int32_t kEnableShadowsId = 0x3040;
  static constexpr std::int32_t kEnableOverexposureId = 0x3050;
  static constexpr std::int32_t kDecayTypeId = 0x3100;
  static constexpr std::int32_t kIntensityId = 0x3110;
  static constexpr std::int32_t kFadeDistanceId = 0x3120;
  static constexpr std::int32_t kFadeDistanceModelId = 0x3130;
  static constexpr std::int32_t kConeAngleId = 0x3200;
  static constexpr std::int32_t kPenumbraAngleId = 0x3210;
  static constexpr std::int32_t kAspectRatioId = 0x3230;
  static constexpr std::int32_t kShadowMapEnabledId = 0x3300;
  static constexpr std::int32_t kShadowMapBiasId = 0x3310;
  static constexpr std::int32_t kShadowMapSizeId = 0x3320;
  static constexpr std::int32_t kShadowMapBoundaryId = 0x3330;
  static constexpr std::int32_t kFilterTypeId = 0x3340;
  static constexpr std::int32_t kFilterSearchId = 0x3350;
  static constexpr std::int32_t kFilterSamplesId = 0x3360;
  static constexpr std::int32_t kFilterSizeId = 0x3370;
  static constexpr std::int32_t kFilterRandomizeId = 0x3380;

  // Stored intensity, fade distance and range below these are read as these, so that no
  // coefficient or bias divides by zero.
  static constexpr double kMinimumIntensity = 1e-4;
  static constexpr double kMinimumFadeDistance = 1e-4;
  // Stored intensity above this, and a shadow area below the minimum, are read as these, so
  // that no stored value makes a colour, a coefficient or a shadow projection non-finite.
  static constexpr double kMaximumIntensity = 10000.0;
  static constexpr double kMinimumShadowMapSize = 0.1;
  static constexpr double kShadowNearPlane = 0.01;

  // The factory registered for the class id (resource id -1); null when allocation fails.
  static BaseClass* NewObject();
  // Builds and registers the "Light" template; true.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // A new initialised light of the document, not yet in its object store or the scene;
  // null when the class is not registered or the light cannot be made.
  static NodeLight* Create(Document* document);
  // Texels of a shadow map by the render settings' resolution index: 0 64, 1 128, 2 256,
  // 4 1024, 5 2048, 6 4096, anything else 512.
  static std::int32_t GetShadowMapResolution(std::int32_t index);
  // Filter taps per axis: index 0..14 gives index + 2, anything else 2.
  static std::int32_t GetShadowFilterCount(std::int32_t index);

  // Releases the GPU resources registered under the resource id.
  ~NodeLight() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // Keeps the cone inside the penumbra after an edit of either angle.
  void OnAttributesChanged(std::int32_t attributeId) override;
  bool Init() override;
  // Every evaluation marks the light's GPU resources for a rebuild.
  void Evaluate(std::int32_t pass) override;
  // 80, 82, 83, 81 by type; -1 for any other type.
  std::int32_t GetIconId() const override;
  BoundingBox GetBounds(const Matrix& matrix) override;
  Vector GetViewDirection() override;
  Vector GetViewUp() override;
  Matrix GetViewMatrix(const CustomDataView* view) override;
  Matrix GetProjectionMatrix() override;
  // The penumbra angle.
  double GetFieldOfView() override;
  double GetViewDepth() override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  void SetResourceId(std::int32_t id) { resourceId = id; }
  std::int32_t GetResourceId() const { return resourceId; }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override { return slot == SlotMain ? resourceId : -1; }
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override {
    if (slot == SlotMain) resourceId = id;
  }
  void InvalidateResources();

  // The light's attribute panel; the caller owns the builder. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Compact: the range and shadow switches straight into the parent group, for a node that
  // owns a light of its own.
  void AddLightPanel(Dialog& dialog, Control* parent, bool compact);
  void AddShadowPanel(Dialog& dialog, Control* parent);

  // Zero (false) when a value is missing or of another kind.
  std::int32_t GetType() const;
  double GetDepth() const;
  double GetMaxRange() const;
  bool IsShadowEnabled() const;
  double GetAttenuationIntensity() const;
  double GetSpotlightConeAngle() const;
  double GetSpotlightPenumbraAngle() const;
  std::int32_t GetShadowFilterType() const;
  std::int32_t GetShadowFilterSearch() const;
  std::int32_t GetShadowFilterSamples() const;

  // The renderer's view of the light for a frame; the resolution index is the render
  // settings' shadow-map resolution. Ambient lights get only their type.
  void GetConstants(LightConstants& constants, std::int32_t resolutionIndex);
  // What an ambient light visible in the editor adds to the scene's ambient colour; false
  // for other lights.
  bool GetAmbientContribution(Color& color) const;

 private:
  DataContainer* GetLightAttributes() const;
  bool ReadBool(std::int32_t id) const;
  std::int32_t ReadInt(std::int32_t id) const;
  double ReadFloat(std::int32_t id) const;
  bool IsOwnView(const ControlView3D* view) const;

  std::int32_t resourceId = -1;
};

}  // namespace QEL
