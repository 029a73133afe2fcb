#pragma once
// The UV sphere generator: poles on the y axis, optionally cut to a range of longitudes and
// closed at the cut by two half-disc caps. The body always welds its poles and seam.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolySphere : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1524;
  static constexpr std::int32_t kIconId = 25;

  static constexpr std::int32_t kRadiusId = 0x5000;
  static constexpr std::int32_t kVerticalSegmentsId = 0x5010;
  static constexpr std::int32_t kHorizontalSegmentsId = 0x5020;
  static constexpr std::int32_t kWeldSeamsId = 0x5030;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;
  static constexpr std::int32_t kSweepCapsSegmentsId = 0x5140;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolySphere* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // Angles in degrees; the body of the longitudes start..end when sweep is on, else of a
  // full turn, welded. Null when out of memory.
  // weld false leaves the weld to a caller that welds all parts afterwards: welding keeps
  // the first of near points in order, so that weld gives the same mesh.
  static CustomDataSurfacePoly* BuildSphereBody(double radius, double startAngle, double endAngle,
                                                std::int32_t horizontalSegments, std::int32_t verticalSegments,
                                                bool sweep, bool weld = true);
  // The half disc closing the cut at the angle (degrees), fanned from the centre.
  static CustomDataSurfacePoly* BuildSphereSweepCap(double radius, double angle, std::int32_t verticalSegments,
                                                    std::int32_t capSegments, bool isEnd);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
