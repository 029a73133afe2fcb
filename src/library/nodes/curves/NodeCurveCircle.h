#pragma once
// The two closed curves around the node's origin in one axis plane: a circle of four
// control points with tangents that approximate it, and a regular polygon.
#include <cstdint>

#include "library/nodes/curves/NodeCurveGenerator.h"

namespace QEL {

class NodeCurveCircle : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1720;
  static constexpr std::int32_t kRadiusId = 0x4000;
  static constexpr std::int32_t kPlaneId = 0x4100;
  static constexpr std::int32_t kReverseId = 0x4110;
  // The tangent scale at which the four spans come closest to a circle.
  static constexpr double kTension = 1.189;

  static BaseClass* New();
  // Builds and registers the "Circle" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeCurveCircle* Create(Document* document);
  // One closed fragment with its tangents, neither span-built nor sampled; null when out of
  // memory.
  static CustomDataCurve* BuildCircleCurve(double radius, std::int32_t plane, bool reverse);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;
};

class NodeCurveNGon : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1721;
  static constexpr std::int32_t kSidesId = 0x4000;
  static constexpr std::int32_t kRadiusId = 0x4010;
  static constexpr std::int32_t kPlaneId = 0x4100;
  static constexpr std::int32_t kReverseId = 0x4110;
  static constexpr std::int32_t kMinimumSides = 3;
  static constexpr std::int32_t kMaximumSides = 128;

  static BaseClass* New();
  // Builds and registers the "NGon" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeCurveNGon* Create(Document* document);
  // One closed fragment of the corners with their tangents, neither span-built nor sampled;
  // no corners for sides <= 0; null when out of memory.
  static CustomDataCurve* BuildNGonCurve(std::int32_t sides, double radius, std::int32_t plane, bool reverse);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // Straight edges through the corners: interpolation and subdivision 0.
  bool Init() override;
  std::int32_t GetIconId() const override;
  // "Sides" continues from the current count.
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;
};

}  // namespace QEL
