/*
 * Turns a click on the edited curve into a call of AddPoint, leaving the mode tests and the drag
 * to ToolCurvePoint.
 */
#include "library/tools/ToolCurvePointAdd.h"

#include <new>

#include "library/data/AttributeTemplateRegistry.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace QEL {

BaseClass* ToolCurvePointAdd::New() { return new (std::nothrow) ToolCurvePointAdd; }
bool ToolCurvePointAdd::RegisterTemplate() { return RegisterOffsetTemplate(u"Tool Curve Point Add", kClassId); }
const AttributeTemplate* ToolCurvePointAdd::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolCurvePointAdd::GetClassName() const { return u"ToolCurvePointAdd"; }
std::int32_t ToolCurvePointAdd::GetClassId() const { return kClassId; }
String ToolCurvePointAdd::GetToolName() const { return u"Point Add"; }
String ToolCurvePointAdd::GetToolTitle() const { return u"Point Add"; }
std::int32_t ToolCurvePointAdd::GetHoverCursor(ControlView3D*, const PointInt&) { return 32; }

// Reached only through ExecuteAt, which has already ruled out a null view and a missing curve.
// AddPoint also receives this tool, unlike the InsertPoint call of the insert tool.
void ToolCurvePointAdd::EditCurve(NodeCurveEdit& curve, ControlView3D* view, const PointInt& point) {
  curve.AddPoint(this, view, point);
}

}  // namespace QEL
