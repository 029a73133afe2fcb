/*
 * Turns a click on the edited curve into a call of InsertPoint, leaving the mode tests and the
 * drag to ToolCurvePoint.
 */
#include "library/tools/ToolCurvePointInsert.h"

#include <new>

#include "library/data/AttributeTemplateRegistry.h"
#include "library/nodes/curves/NodeCurveEdit.h"

namespace QEL {

BaseClass* ToolCurvePointInsert::New() { return new (std::nothrow) ToolCurvePointInsert; }
bool ToolCurvePointInsert::RegisterTemplate() { return RegisterOffsetTemplate(u"Tool Curve Point Insert", kClassId); }
const AttributeTemplate* ToolCurvePointInsert::FindTemplate() { return QEL::FindTemplate(kClassId); }

String ToolCurvePointInsert::GetClassName() const { return u"ToolCurvePointInsert"; }
std::int32_t ToolCurvePointInsert::GetClassId() const { return kClassId; }
String ToolCurvePointInsert::GetToolName() const { return u"Point Insert"; }
String ToolCurvePointInsert::GetToolTitle() const { return u"Point Insert"; }
std::int32_t ToolCurvePointInsert::GetHoverCursor(ControlView3D*, const PointInt&) { return 33; }

// Runs before Tool handles the press, so the curve is already edited when dragging can begin.
// ExecuteAt has checked the view and the curve, so neither needs a test here.
void ToolCurvePointInsert::EditCurve(NodeCurveEdit& curve, ControlView3D* view, const PointInt& point) {
  curve.InsertPoint(view, point);
}

}  // namespace QEL
