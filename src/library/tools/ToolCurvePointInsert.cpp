#include "library/tools/ToolCurvePointInsert.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace QEL {

BaseClass* ToolCurvePointInsert::New() { return new (std::nothrow) ToolCurvePointInsert; }
bool ToolCurvePointInsert::RegisterTemplate() { return RegisterOffsetTemplate(u"Tool Curve Point Insert", kClassId); }
const AttributeTemplate* ToolCurvePointInsert::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolCurvePointInsert::GetClassName() const { return u"ToolCurvePointInsert"; }
std::int32_t ToolCurvePointInsert::GetClassId() const { return kClassId; }
std::int32_t ToolCurvePointInsert::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolCurvePointInsert::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolCurvePointInsert::GetIconId() const { return 273; }
bool ToolCurvePointInsert::Init() { return InitOffsetGroup(kClassId); }

Dialog* ToolCurvePointInsert::BuildDialog(Window* window, Control* parent) {
  return BuildOffsetDialog(window, parent, kClassId, true);
}

void ToolCurvePointInsert::OnAttributesChanged(std::int32_t attributeId) {
  if ((attributeId == kOffsetXId || attributeId == kOffsetYId || attributeId == kOffsetZId) &&
      GetEditMode() == kEditCurvePoints) {
    MoveCurvePoints(nullptr, GetTypedDifference(), false, false, false);
  }
  Tool::OnAttributesChanged(attributeId);
}

bool ToolCurvePointInsert::IsEnabled() const {
  const std::int32_t mode = GetEditMode();
  return mode != kEditObjects && mode != kEditMesh;
}

String ToolCurvePointInsert::GetToolName() const { return u"Point Insert"; }
String ToolCurvePointInsert::GetToolTitle() const { return u"Point Insert"; }

void ToolCurvePointInsert::OnDrag(ControlView3D* view, const PointInt&, std::int32_t dxLast, std::int32_t dyLast,
                                 std::int32_t, std::int32_t) {
  DragCurvePoints(view, dxLast, dyLast);
}

void ToolCurvePointInsert::DrawGizmo(ControlView3D* view) {
  if (IsDragging()) Tool::DrawGizmo(view);
}

std::int32_t ToolCurvePointInsert::GetHoverCursor(ControlView3D*, const PointInt&) { return 33; }
std::int32_t ToolCurvePointInsert::GetDragCursor(ControlView3D*, const PointInt&) { return 160; }

void ToolCurvePointInsert::OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnLButtonDown(view, flags, point);
}

void ToolCurvePointInsert::OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) {
  if (ExecuteAt(view, flags, point)) Tool::OnMButtonDown(view, flags, point);
}

bool ToolCurvePointInsert::ExecuteAt(ControlView3D* view, std::int32_t, const PointInt& point) {
  if (!view || GetDocumentInt(kElementModeId) != 1 || GetEditMode() != kEditCurvePoints) return true;
  if (auto* curve = dynamic_cast<NodeCurveEdit*>(GetEditedCurveNode())) curve->InsertPoint(view, point);
  return true;
}

}  // namespace QEL
