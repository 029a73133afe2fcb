#pragma once
// The ring torus around the y axis: a circle of the minor radius swept at the major radius,
// its starting point turned by the twist; a sweep keeps a range of angles and closes each
// cut with a flat disc of rings.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyTorus : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1525;
  static constexpr std::int32_t kIconId = 26;

  static constexpr std::int32_t kMajorRadiusId = 0x5000;
  static constexpr std::int32_t kMinorRadiusId = 0x5010;
  static constexpr std::int32_t kTwistId = 0x5020;
  static constexpr std::int32_t kMajorSegmentsId = 0x5030;
  static constexpr std::int32_t kMinorSegmentsId = 0x5040;
  static constexpr std::int32_t kWeldSeamsId = 0x5050;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;
  static constexpr std::int32_t kSweepCapsSegmentsId = 0x5140;

  static NodeSurfacePolyTorus* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // Rings j = 0..M of columns k = 0..N, the last ring and column repeating the first; not
  // welded. Counts are the caller's clamped ones; null when out of memory.
  static CustomDataSurfacePoly* BuildTorusBody(double majorRadius, double minorRadius, double twist,
                                               double startAngle, double endAngle, std::int32_t majorSegments,
                                               std::int32_t minorSegments, bool sweep);
  // The disc closing the cut at the angle: capSegments rings from the rim in, then a fan to
  // the centre; its rim is the ring's cross-section there.
  static CustomDataSurfacePoly* BuildTorusSweepCap(double majorRadius, double minorRadius, double twist, double angle,
                                                   std::int32_t minorSegments, std::int32_t capSegments, bool isEnd);
};

}  // namespace QEL
