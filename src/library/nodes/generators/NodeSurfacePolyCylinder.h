#pragma once
// The cylinder generator: a side of separate top and bottom radii around the y axis, flat
// caps and an optional sweep closed by two flat cut surfaces. A negative height mirrors
// the shape; the flip arguments of the parts keep every face outward.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyCylinder : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1523;
  static constexpr std::int32_t kIconId = 21;

  static constexpr std::int32_t kRadiusTopId = 0x5000;
  static constexpr std::int32_t kRadiusBottomId = 0x5010;
  static constexpr std::int32_t kHeightId = 0x5020;
  static constexpr std::int32_t kRadiusSegmentsId = 0x5030;
  static constexpr std::int32_t kHeightSegmentsId = 0x5040;
  static constexpr std::int32_t kCapSegmentsId = 0x5050;
  static constexpr std::int32_t kTopCapId = 0x5060;
  static constexpr std::int32_t kBottomCapId = 0x5070;
  static constexpr std::int32_t kWeldSeamsId = 0x5080;
  static constexpr std::int32_t kOriginCenterId = 0x5090;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyCylinder* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // Angles in degrees. The side, welded, its degenerate quads made triangles; the points of
  // a zero-radius row carry vertex flag 0x1000. Null when out of memory.
  // weld false leaves the weld to a caller that welds all parts afterwards: welding keeps
  // the first of near points in order, so that weld gives the same mesh.
  static CustomDataSurfacePoly* BuildCylinderBody(double radiusTop, double radiusBottom, double height,
                                                  double startAngle, double endAngle, std::int32_t radiusSegments,
                                                  std::int32_t heightSegments, bool flip, bool originCenter,
                                                  bool weld = true);
  // A flat disc sector at height y in rings from the rim to a centre fan.
  static CustomDataSurfacePoly* BuildCylinderCap(double radius, double y, double startAngle, double endAngle,
                                                 std::int32_t radiusSegments, std::int32_t capSegments, bool flip);
  // The flat cut at the angle, from the side to the axis.
  static CustomDataSurfacePoly* BuildCylinderSweepSurface(double radiusTop, double radiusBottom, double height,
                                                          double angle, std::int32_t heightSegments,
                                                          std::int32_t capSegments, bool flip, bool originCenter);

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
