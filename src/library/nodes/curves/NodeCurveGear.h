#pragma once
// The closed outline of a gear wheel: a root circle with trapezoid teeth of eight corners
// each, joined by straight segments.
#include <cstdint>

#include "library/nodes/curves/NodeCurveGenerator.h"

namespace QEL {

class NodeCurveGear : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1723;
  static constexpr std::int32_t kTeethCountId = 0x4000;
  static constexpr std::int32_t kWheelRadiusId = 0x4010;
  static constexpr std::int32_t kTeethHeightId = 0x4020;
  static constexpr std::int32_t kTeethWidthId = 0x4030;
  static constexpr std::int32_t kTopThicknessId = 0x4040;
  static constexpr std::int32_t kMidThicknessId = 0x4050;
  static constexpr std::int32_t kPlaneId = 0x4100;
  static constexpr std::int32_t kReverseId = 0x4110;
  static constexpr std::int32_t kMinimumTeeth = 3;
  static constexpr std::int32_t kMaximumTeeth = 128;
  static constexpr std::int32_t kCornersPerTooth = 8;

  static BaseClass* New();
  // Builds and registers the "Gear" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeCurveGear* Create(Document* document);
  // One closed fragment of teeth x 8 corners with their tangents, neither span-built nor
  // sampled; the percentages are of the pitch and of the tooth width; no corners for
  // teeth <= 0; null when out of memory.
  static CustomDataCurve* BuildGearCurve(std::int32_t teeth, double radius, double height, double widthPercent,
                                         double topPercent, double midPercent, std::int32_t plane, bool reverse);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // A polygon through the corners: interpolation and subdivision 0.
  bool Init() override;
  std::int32_t GetIconId() const override;
  // "Teeths" and "Height" continue from the current values.
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;
};

}  // namespace QEL
