#pragma once
// The flat disc or annulus generator in the node's XZ plane, double-sided, optionally
// limited to a range of angles. Its two radii stay ordered: an edit of either moves the
// other so that the inner one never lies beyond the outer one.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyDisc : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152D;
  static constexpr std::int32_t kIconId = 27;

  static constexpr std::int32_t kRadiusInnerId = 0x5000;
  static constexpr std::int32_t kRadiusOuterId = 0x5010;
  static constexpr std::int32_t kRotationSegmentsId = 0x5020;
  static constexpr std::int32_t kDiscSegmentsId = 0x5030;
  static constexpr std::int32_t kStartSweepAngleId = 0x5110;
  static constexpr std::int32_t kEndSweepAngleId = 0x5120;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyDisc* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // Rings from the inner edge outwards, angles in degrees, not yet welded; the texture
  // maps the full disc onto the unit square. Null when out of memory.
  static CustomDataSurfacePoly* BuildDisc(double innerRadius, double outerRadius, double startAngle, double endAngle,
                                          std::int32_t rotationSegments, std::int32_t discSegments);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Also turns "Properties - Double Sided" on.
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
