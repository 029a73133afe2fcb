#include "library/geometry/NodeSurfacePolyEdit.h"

// Drawing and picking of the editable node. Until the edit cage is drawn and picked, the
// node draws and picks as a polygon surface.
namespace QEL {

bool NodeSurfacePolyEdit::Draw(ControlView3D* view) { return NodeSurfacePoly::Draw(view); }

bool NodeSurfacePolyEdit::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  return NodeSurfacePoly::Pick(view, result, request);
}

bool NodeSurfacePolyEdit::SnapToComponent(ControlView3D* view, const PointInt& point, Vector& result) {
  return NodeSurfacePoly::SnapToComponent(view, point, result);
}

bool NodeSurfacePolyEdit::SelectComponentAt(ControlView3D* view, const PointInt& point, std::int32_t update) {
  return NodeSurfacePoly::SelectComponentAt(view, point, update);
}

bool NodeSurfacePolyEdit::SelectComponentsInRect(ControlView3D* view, const RectInt& rectangle, std::int32_t mode) {
  return NodeSurfacePoly::SelectComponentsInRect(view, rectangle, mode);
}

double NodeSurfacePolyEdit::GetPickScale(ControlView3D* view) { return NodeSurfacePoly::GetPickScale(view); }

}  // namespace QEL
