/*
 * Supplies the panel, names and cursors of a tool that has no handles of its own. SetDragging and
 * DrawGizmo have empty bodies, so the base class versions do not run for it and it shows no gizmo.
 * The hover cursor follows from the number of hits under the pointer, while the drag cursor stays
 * 0.
 */
#include <new>

#include "library/core/ClassIds.h"
#include "library/gui/Dialog.h"
#include "library/tools/Tool.h"

namespace QEL {

BaseClass* ToolSelect::New() { return new (std::nothrow) ToolSelect; }

bool ToolSelect::RegisterTemplate() { return true; }

String ToolSelect::GetClassName() const { return u"ToolSelect"; }
std::int32_t ToolSelect::GetClassId() const { return kClassId; }
std::int32_t ToolSelect::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolSelect::GetClassLevel() const { return ClassLevel::Second; }
std::int32_t ToolSelect::GetIconId() const { return 272; }

Dialog* ToolSelect::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  return dialog;
}

void ToolSelect::SetDragging(ControlView3D*, bool) {}

String ToolSelect::GetToolName() const { return u"Select"; }
String ToolSelect::GetToolTitle() const { return u"Select"; }

void ToolSelect::DrawGizmo(ControlView3D*) {}

std::int32_t ToolSelect::GetHoverCursor(ControlView3D* view, const PointInt& point) {
  // Caps the count: 0 and 1 pass through, while 3 overlapping hits give 2.
  const std::int32_t hits = CountHitsAt(view, point);
  return hits > 1 ? 2 : hits;
}

std::int32_t ToolSelect::GetDragCursor(ControlView3D*, const PointInt&) { return 0; }

}  // namespace QEL
