#pragma once
// The thick-walled tube around the y axis: outside and inside walls with their own top and
// bottom radii, ring caps between them and, for a sweep, flat cut surfaces. Editing keeps
// every inside radius at or below its outside radius.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyTube : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1529;
  static constexpr std::int32_t kIconId = 22;

  static constexpr std::int32_t kRadiusTopOutsideId = 0x5000;
  static constexpr std::int32_t kRadiusTopInsideId = 0x5010;
  static constexpr std::int32_t kRadiusBottomOutsideId = 0x5020;
  static constexpr std::int32_t kRadiusBottomInsideId = 0x5030;
  static constexpr std::int32_t kHeightId = 0x5040;
  static constexpr std::int32_t kRadiusSegmentsId = 0x5050;
  static constexpr std::int32_t kHeightSegmentsId = 0x5060;
  static constexpr std::int32_t kCapSegmentsId = 0x5070;
  static constexpr std::int32_t kTopCapId = 0x5080;
  static constexpr std::int32_t kBottomCapId = 0x5090;
  static constexpr std::int32_t kWeldSeamsId = 0x50A0;
  static constexpr std::int32_t kOriginCenterId = 0x50B0;
  static constexpr std::int32_t kCreateSweepSurfaceId = 0x5110;
  static constexpr std::int32_t kStartSweepAngleId = 0x5120;
  static constexpr std::int32_t kEndSweepAngleId = 0x5130;
  // No ring of the tube collapses to a point: radii are built at least this large.
  static constexpr double kMinimumRadius = 1e-7;

  static NodeSurfacePolyTube* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  // An edited radius moves its partner so that inside never exceeds outside at either end.
  void OnAttributesChanged(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // One wall from the top row down, welded around its own seam. Counts are the caller's
  // clamped ones; null when out of memory.
  static CustomDataSurfacePoly* BuildTubeWall(double radiusTop, double radiusBottom, double height,
                                              double startAngle, double endAngle, std::int32_t radiusSegments,
                                              std::int32_t heightSegments, bool flip, bool originCenter);
  // A flat ring at height y from the outer edge in; not welded.
  static CustomDataSurfacePoly* BuildTubeCap(double outerRadius, double innerRadius, double y, double startAngle,
                                             double endAngle, std::int32_t radiusSegments, std::int32_t capSegments,
                                             bool flip);
  // The cut at the angle between the two walls; not welded.
  static CustomDataSurfacePoly* BuildTubeSweepSurface(double radiusTopOutside, double radiusTopInside,
                                                      double radiusBottomOutside, double radiusBottomInside,
                                                      double height, double angle, std::int32_t heightSegments,
                                                      std::int32_t capSegments, bool flip, bool originCenter);
};

}  // namespace QEL
