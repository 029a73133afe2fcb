#pragma once
// A click of this tool inserts a control point into the span of the edited curve under the mouse.
#include <cstdint>

#include "library/tools/ToolCurvePoint.h"

namespace QEL {

class ToolCurvePointInsert : public ToolCurvePoint {
 public:
  static constexpr std::int32_t kClassId = 0x4580;

  static BaseClass* New();
  static bool RegisterTemplate();
  static const AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;

 protected:
  void EditCurve(NodeCurveEdit& curve, ControlView3D* view, const PointInt& point) override;
};

}  // namespace QEL
