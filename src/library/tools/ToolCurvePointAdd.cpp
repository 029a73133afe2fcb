#include "library/tools/ToolCurvePointAdd.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace QEL {

BaseClass* ToolCurvePointAdd::New() { return new (std::nothrow) ToolCurvePointAdd; }
bool ToolCurvePointAdd::RegisterTemplate() { return RegisterOffsetTemplate(u"Tool Curve Point Add", kClassId); }
const AttributeTemplate* ToolCurvePointAdd::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolCurvePointAdd::GetClassName() const { return u"ToolCurvePointAdd"; }
std::int32_t ToolCurvePointAdd::GetClassId() const { return kClassId; }
std::int32_t ToolCurvePointAdd::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolCurvePointAdd::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolCurvePointAdd::GetIconId() const { return 273; }
bool ToolCurvePointAdd::Init() { return InitOffsetGroup(kClassId); }

Dialog* ToolCurvePointAdd::BuildDialog(Window* window, Control* parent) {
  return BuildOffsetDialog(window, parent, kClassId, true);
}

void ToolCurvePointAdd::OnAttributesChanged(std::int32_t attributeId) {
  if ((attributeId == kOffsetXId || attributeId == kOffsetYId || attributeId == kOffsetZId) &&
      GetEditMode() == kEditCurvePoints) {
    MoveCurvePoints(nullptr, GetTypedDifference(), false, false, false);
  }
  Tool::OnAttributesChanged(attributeId);
}

bool ToolCurvePointAdd::IsEnabled() const {
  const std::int32_t mode = GetEditMode();
  return mode != kEditObjects && mode != kEditMesh;
}

String ToolCurvePointAdd::GetToolName() const { return u"Point Add"; }
String ToolCurvePointAdd::GetToolTitle() const { return u"Point Add"; }

void ToolCurvePointAdd::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                                 std::int32_t, std::int32_t) {
  DragCurvePoints(view, dxLast, dyLast);
}

void ToolCurvePointAdd::DrawGizmo(ControlView3D* view) {
  if (IsDragging()) Tool::DrawGizmo(view);
}

std::int32_t ToolCurvePointAdd::GetHoverCursor(ControlView3D*, const PointInt&) { return 32; }
std::int32_t ToolCurvePointAdd::GetDragCursor(ControlView3D*, const PointInt&) { return 160; }

void ToolCurvePointAdd::OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnLButtonDown(view, flags, point);
}

void ToolCurvePointAdd::OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnMButtonDown(view, flags, point);
}

bool ToolCurvePointAdd::ExecuteAt(ControlView3D* view, std::int32_t, const PointInt& point) {
  if (!view || GetDocumentInt(kElementModeId) != 1 || GetEditMode() != kEditCurvePoints) return true;
  if (auto* curve = dynamic_cast<NodeCurveEdit*>(GetEditedCurveNode())) curve->AddPoint(this, view, point);
  return true;
}

}  // namespace QEL
