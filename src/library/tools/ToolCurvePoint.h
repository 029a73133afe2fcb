#pragma once
// The curve point tools differ only in the click's edit of the curve; the drag that follows
// moves the selected points. Placement, refusals and the undo step of the click are the
// curve's own, so a click and drag leaves two undo steps.
#include <cstdint>

#include "library/tools/ToolOffsetDrag.h"

namespace QEL {

class NodeCurveEdit;

class ToolCurvePoint : public ToolOffsetDrag {
 public:
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Only while curve points are edited.
  bool IsEnabled() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  // Nothing of its own: only the drag frame is kept.
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;
  void OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) override;
  void OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) override;

  // The click's edit of the curve, in point mode of curve editing only; always true.
  virtual bool ExecuteAt(ControlView3D* view, std::int32_t flags, const PointInt& point);

 protected:
  virtual void EditCurve(NodeCurveEdit& curve, ControlView3D* view, const PointInt& point) = 0;
};

}  // namespace QEL
