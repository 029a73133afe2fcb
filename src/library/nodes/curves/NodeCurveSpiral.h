#pragma once
// An open helix: a number of segments turning around the node's axis through a total angle
// while rising by a height.
#include <cstdint>

#include "library/nodes/curves/NodeCurveGenerator.h"

namespace QEL {

class NodeCurveSpiral : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1722;
  static constexpr std::int32_t kSegmentsId = 0x4000;
  static constexpr std::int32_t kRadiusId = 0x4010;
  static constexpr std::int32_t kDegreesId = 0x4020;
  static constexpr std::int32_t kHeightId = 0x4030;
  static constexpr std::int32_t kPlaneId = 0x4100;
  static constexpr std::int32_t kReverseId = 0x4110;
  static constexpr std::int32_t kMinimumSegments = 3;
  static constexpr std::int32_t kMaximumSegments = 1024;

  static BaseClass* New();
  // Builds and registers the "Spiral" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeCurveSpiral* Create(Document* document);
  // One open fragment of segments + 1 points with their tangents, neither span-built nor
  // sampled; no points for segments <= 0; null when out of memory.
  static CustomDataCurve* BuildSpiralCurve(std::int32_t segments, double radius, double degrees, double height,
                                           std::int32_t plane, bool reverse);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // "Degrees" continues from the current angle.
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;
};

}  // namespace QEL
