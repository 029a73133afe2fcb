#pragma once
// The tank around the y axis: a cylindrical wall closed by two domes of the cap height, one
// surface of revolution; a sweep keeps a range of angles and fills each cut with a flat
// surface of the tank's profile.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyOilTank : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152C;
  static constexpr std::int32_t kIconId = 24;

  static constexpr std::int32_t kRadiusId = 0x5000;
  static constexpr std::int32_t kHeightId = 0x5010;
  static constexpr std::int32_t kCapId = 0x5020;
  static constexpr std::int32_t kRotationSegmentsId = 0x5030;
  static constexpr std::int32_t kHeightSegmentsId = 0x5040;
  static constexpr std::int32_t kCapSegmentsId = 0x5050;
  static constexpr std::int32_t kWeldSeamsId = 0x5060;
  static constexpr std::int32_t kOriginCenterId = 0x5070;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;
  static constexpr std::int32_t kSweepCapsSegmentsId = 0x5140;
  // Radius and height are never built below it, so the texture's division by the radius
  // is defined.
  static constexpr double kMinimumExtent = 0.001;

  static NodeSurfacePolyOilTank* Create(Document* document);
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

  // The outline revolved over nr + 1 meridians, from the bottom pole up, welded; faces in
  // group 3 (bottom dome), 1 (wall) and 2 (top dome). The dome rims and the wall ends are
  // separate points at one place, so two rows of faces have no area; they stay.
  static CustomDataSurfacePoly* BuildOilTankBody(double radius, double height, double cap, double startAngle,
                                                 double endAngle, std::int32_t rotationSegments,
                                                 std::int32_t heightSegments, std::int32_t capSegments,
                                                 bool originCenter);
  // The flat cut at the angle: sweepCapSegments rings shrinking the outline towards the
  // axis, welded.
  static CustomDataSurfacePoly* BuildOilTankSweepSurface(double radius, double height, double cap, double angle,
                                                         std::int32_t heightSegments, std::int32_t capSegments,
                                                         std::int32_t sweepCapSegments, bool isStart,
                                                         bool originCenter);
};

}  // namespace QEL
