#pragma once
// Every fragment of the linked curves turned about the X, Y or Z axis of the lathe's space,
// a full turn or an angle range: pole points close the profile at the axis, caps close the
// circles traced by the ends of an open profile, and flat surfaces close a partial turn.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class MeshBudget;

class NodeSurfacePolyLathe : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1531;
  static constexpr std::int32_t kIconId = 36;

  static constexpr std::int32_t kAxisId = 0x5110;
  static constexpr std::int32_t kSweepSegmentsId = 0x5120;
  static constexpr std::int32_t kWeldSeamsId = 0x5130;
  static constexpr std::int32_t kFlipNormalsId = 0x5140;
  static constexpr std::int32_t kCapTopId = 0x5150;
  static constexpr std::int32_t kCapBottomId = 0x5160;
  static constexpr std::int32_t kLatheSweepId = 0x5200;
  static constexpr std::int32_t kStartSweepAngleId = 0x5210;
  static constexpr std::int32_t kEndSweepAngleId = 0x5220;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5230;
  static constexpr std::int32_t kLatheSectionId = 0x5A30;
  static constexpr std::int32_t kSweepRowsSectionId = 0x5A40;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyLathe* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // The axis of an "Axis" value: 0 X, 1 Y, 2 Z; the template's 3 to 5 repeat them.
  static std::int32_t AxisOf(std::int32_t value);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // Neither end capped.
  bool Init() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  // The surface before the finishing sequence (weld, edges, normals); null when out of memory.
  // Counts each part into the budget before making it, and stops once it is passed.
  CustomDataSurfacePoly* BuildSurface(MeshBudget& budget);
  // The same under a budget of its own: past it, the parts made before it was passed.
  CustomDataSurfacePoly* BuildSurface();
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
