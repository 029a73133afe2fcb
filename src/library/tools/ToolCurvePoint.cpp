/*
 * Carries out a curve edit on a press and moves the selected curve points during the drag that
 * follows. Left and middle presses pass through ExecuteAt, which hands the click to the subclass's
 * EditCurve, and then go on to Tool's own press handler. Changed offset attributes move the points
 * by a separate path, through OnAttributesChanged.
 */
#include "library/tools/ToolCurvePoint.h"

#include "library/core/ClassIds.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace QEL {

std::int32_t ToolCurvePoint::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolCurvePoint::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolCurvePoint::GetIconId() const { return 273; }
bool ToolCurvePoint::Init() { return InitOffsetGroup(GetClassId()); }

Dialog* ToolCurvePoint::BuildDialog(Window* window, Control* parent) {
  return BuildOffsetDialog(window, parent, GetClassId(), true);
}

void ToolCurvePoint::OnAttributesChanged(std::int32_t attributeId) {
  if ((attributeId == kOffsetXId || attributeId == kOffsetYId || attributeId == kOffsetZId) &&
      GetEditMode() == kEditCurvePoints) {
    MoveCurvePoints(nullptr, GetTypedDifference(), false, false, false);
  }
  // Calls Tool by name, so any handling in the direct base ToolOffsetDrag is bypassed.
  Tool::OnAttributesChanged(attributeId);
}

bool ToolCurvePoint::IsEnabled() const {
  // Rules out two modes only, which is why ExecuteAt tests for kEditCurvePoints itself.
  const std::int32_t mode = GetEditMode();
  return mode != kEditObjects && mode != kEditMesh;
}

void ToolCurvePoint::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                            std::int32_t, std::int32_t) {
  DragCurvePoints(view, dxLast, dyLast);
}

void ToolCurvePoint::DrawGizmo(ControlView3D* view) {
  if (IsDragging()) Tool::DrawGizmo(view);
}

std::int32_t ToolCurvePoint::GetDragCursor(ControlView3D*, const PointInt&) { return 160; }

void ToolCurvePoint::OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnLButtonDown(view, flags, point);
}

void ToolCurvePoint::OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnMButtonDown(view, flags, point);
}

bool ToolCurvePoint::ExecuteAt(ControlView3D* view, std::int32_t, const PointInt& point) {
  // A refused edit still returns true, so the press reaches Tool's handler without changing the
  // curve.
  if (!view || GetDocumentInt(kElementModeId) != 1 || GetEditMode() != kEditCurvePoints) return true;
  if (auto* curve = dynamic_cast<NodeCurveEdit*>(GetEditedCurveNode())) EditCurve(*curve, view, point);
  return true;
}

}  // namespace QEL
