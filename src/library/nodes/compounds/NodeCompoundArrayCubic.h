#pragma once
// Copies on a 3D grid: the whole box, the part inside the inscribed ellipsoid or
// cylinder, or, with a shape surface, its vertices, edge midpoints, face centres or the grid
// cells inside its closed mesh; rotation and scale grow with the grid indices.
#include <cstdint>

#include "library/nodes/compounds/NodeCompoundArray.h"

namespace QEL {

class NodeCompoundArrayCubic : public NodeCompoundArray {
 public:
  static constexpr std::int32_t kClassId = 0x1B15;
  enum Shape : std::int32_t { kBox = 0, kEllipsoid = 1, kCylinder = 2, kSurface = 3 };
  enum SurfaceMode : std::int32_t { kVertices = 0, kEdges = 1, kFaces = 2, kVolume = 3 };
  static constexpr std::int32_t kShapeSurfaceId = 32;

  static constexpr std::int32_t kShapeId = 0x4000;
  static constexpr std::int32_t kSurfaceModeId = 0x4010;
  static constexpr std::int32_t kWidthCountId = 0x4020;
  static constexpr std::int32_t kHeightCountId = 0x4030;
  static constexpr std::int32_t kDepthCountId = 0x4040;
  static constexpr std::int32_t kWidthId = 0x4050;
  static constexpr std::int32_t kHeightId = 0x4060;
  static constexpr std::int32_t kDepthId = 0x4070;
  static constexpr std::int32_t kAdjustOrientationId = 0x4080;
  // Stored and shown; regeneration does not read it.
  static constexpr std::int32_t kSharedGeometryId = 0x4090;
  // Shown read-only in the panel: the copies one array makes at most (kMaximumCopies).
  static constexpr std::int32_t kCopyLimitId = 0x40A0;
  static constexpr std::int32_t kWidthRotationId = 0x4100;
  static constexpr std::int32_t kHeightRotationId = 0x4110;
  static constexpr std::int32_t kDepthRotationId = 0x4120;
  static constexpr std::int32_t kWidthScaleId = 0x4140;
  static constexpr std::int32_t kHeightScaleId = 0x4150;
  static constexpr std::int32_t kDepthScaleId = 0x4160;
  static constexpr std::int32_t kRandomizeTimeId = 0x4200;
  static constexpr std::int32_t kRandomizeTranslationId = 0x4210;
  static constexpr std::int32_t kRandomizeRotationId = 0x4220;
  static constexpr std::int32_t kRandomizeScaleId = 0x4230;
  static constexpr std::int32_t kNoiseId = 0x42A0;
  static constexpr std::int32_t kSizeSeparatorId = 0x4B00;
  static constexpr std::int32_t kOptionsSeparatorId = 0x4B10;

  static BaseClass* NewObject();
  static Node* Create(Document* document);
  // Builds and registers the class template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // Which rows the panel shows.
  bool IsAttributeVisible(std::int32_t attributeId) override;
  // The rows shown follow the shape.
  void OnAttributesChanged(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  SourceDefinitionList* GetSourceDefinitions() override;
  void Regenerate(bool rebuild) override;

  // The array's attribute panel; the caller owns the builder, null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
};

}  // namespace QEL
