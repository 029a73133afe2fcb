#pragma once
// A terrain: the plane's grid in the XZ plane lifted along y by a height field, the mean of
// a linked texture's red, green and blue at each vertex's texture coordinate or, without a
// texture, the fractal value noise of its "Noise" settings held between two limits.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyLandscape : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152F;
  static constexpr std::int32_t kIconId = 20;

  static constexpr std::int32_t kWidthId = 0x5000;
  static constexpr std::int32_t kDepthId = 0x5010;
  static constexpr std::int32_t kHeightId = 0x5020;
  static constexpr std::int32_t kWidthSegmentsId = 0x5030;
  static constexpr std::int32_t kDepthSegmentsId = 0x5040;
  static constexpr std::int32_t kOriginCenterId = 0x5050;
  // Made by Init, outside the template: the texture link and the "Noise" settings.
  static constexpr std::int32_t kTextureLinkId = 0x5100;
  static constexpr std::int32_t kNoiseId = 0x5200;
  static constexpr std::int32_t kNoiseScaleId = 0x5210;
  static constexpr std::int32_t kNoiseRoughnessId = 0x5220;
  static constexpr std::int32_t kNoiseLowerLimitId = 0x5230;
  static constexpr std::int32_t kNoiseUpperLimitId = 0x5240;
  // The weight of each colour channel in a height.
  static constexpr double kChannelWeight = 0.3333333;
  static constexpr double kNoiseAmplitude = 0.25;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyLandscape* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // A new flat grid of widthSegments x depthSegments quads, vertices row by row and faces
  // column by column, texture (k/nx, 1 - j/nz, 0.5); null when out of memory. The counts
  // are the caller's clamped ones.
  static CustomDataSurfacePoly* BuildGrid(double width, double depth, std::int32_t widthSegments,
                                          std::int32_t depthSegments, bool flip, bool originCenter);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  // A texture tells its edits by flag 8 alone, which the node otherwise takes without
  // building again: the terrain would keep the old texture's heights.
  void OnDependencyChanged(std::int32_t changeFlags) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
