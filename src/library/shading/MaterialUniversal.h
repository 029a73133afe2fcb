#pragma once
// The universal material (class id 0x3010) as the renderer reads it: its blending switch,
// its planar reflection (switch, mirror node, field of view, resolution, samples,
// randomising) and the id of the reflection's GPU texture; and as drops make it: created
// by class id with the link of its diffuse texture. The materials' own family gives it its
// shading and its panels.
#include <cstdint>

#include "library/shading/Material.h"

namespace QEL {

class DataContainer;
class Document;

class MaterialUniversal : public Material {
 public:
  static constexpr std::int32_t kUniversalClassId = 0x3010;
  // Attributes of the material's group 0x200.
  static constexpr std::int32_t kTransparentId = 0x3030;
  static constexpr std::int32_t kPlanarEnableId = 0x3500;
  static constexpr std::int32_t kPlanarMirrorId = 0x3510;
  static constexpr std::int32_t kPlanarFovId = 0x3530;
  static constexpr std::int32_t kPlanarResolutionId = 0x3540;
  static constexpr std::int32_t kPlanarSamplesId = 0x3550;
  static constexpr std::int32_t kPlanarRandomizeId = 0x3560;
  static constexpr std::int32_t kLightsExclusionId = 0x39A0;
  // The link of the diffuse texture.
  static constexpr std::int32_t kTextureLinkId = 0x3110;

  // The factory of class id 0x3010; null when allocation fails.
  static BaseClass* NewObject();
  // A new initialised material attached to the document, not yet in its store; null when
  // the class is not registered or the material cannot be made.
  static MaterialUniversal* Create(Document* document);

  // "Reflectance Planar Samples" as stored, neither clamped nor made a side; 0 when the
  // group holds no such value or holds another kind.
  static std::int32_t GetPlanarReflectionSamples(const DataContainer* group);

  MaterialUniversal() = default;
  ~MaterialUniversal() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // The group 0x200 with an empty texture link.
  bool Init() override;
  // Links the texture of the object id as the diffuse texture; false without the link.
  bool SetTexture(std::int32_t textureObjectId);

  // The group's bool 0x3030.
  bool UsesAlpha() override;
  // The group's bool 0x3500.
  bool UsesPlanarReflection() const override;
  // Slot 1 holds the planar reflection's texture.
  std::int32_t GetD3DResourceId(std::int32_t slot) const override;
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override;
  std::int32_t GetPlanarResourceId() const { return planarResourceId; }

 private:
  bool GroupBool(std::int32_t id) const;

  std::int32_t planarResourceId = -1;
};

}  // namespace QEL
