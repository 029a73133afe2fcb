#pragma once
// The cone generator: apex up on the y axis, an optional flat bottom cap and the
// cylinder's sweep. The apex row is a fan of triangles whose tips sit half a segment on,
// so that each tip takes the middle of its segment in space and in texture.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyCone : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1522;
  static constexpr std::int32_t kIconId = 20;

  static constexpr std::int32_t kRadiusId = 0x5000;
  static constexpr std::int32_t kHeightId = 0x5010;
  static constexpr std::int32_t kRadiusSegmentsId = 0x5020;
  static constexpr std::int32_t kHeightSegmentsId = 0x5030;
  static constexpr std::int32_t kCapSegmentsId = 0x5040;
  static constexpr std::int32_t kBottomCapId = 0x5050;
  static constexpr std::int32_t kWeldSeamsId = 0x5060;
  static constexpr std::int32_t kOriginCenterId = 0x5070;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyCone* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // Angles in degrees. The side, welded into one apex; the apex row carries vertex flag
  // 0x1000. Null when out of memory.
  // weld false leaves the weld to a caller that welds all parts afterwards: welding keeps
  // the first of near points in order, so that weld gives the same mesh.
  static CustomDataSurfacePoly* BuildConeBody(double radius, double height, double startAngle, double endAngle,
                                              std::int32_t radiusSegments, std::int32_t heightSegments, bool flip,
                                              bool originCenter, bool weld = true);
  static CustomDataSurfacePoly* BuildConeCap(double radius, double height, double startAngle, double endAngle,
                                             std::int32_t radiusSegments, std::int32_t capSegments, bool flip,
                                             bool originCenter);
  // The flat cut at the angle, between the slanted edge and the axis.
  static CustomDataSurfacePoly* BuildConeSweepSurface(double radius, double height, double angle,
                                                      std::int32_t heightSegments, std::int32_t capSegments, bool flip,
                                                      bool originCenter);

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
