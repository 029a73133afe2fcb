#pragma once
// Whether a polygon mesh shows inside a selection rectangle of a 3-D view. A surface is
// caught by a rectangle as soon as any part of it is drawn there, whether or not it covers
// the pixel the rectangle started at.
#include "library/core/Matrix.h"

namespace QEL {

class ControlView3D;
class CustomDataSurfacePoly;
class PickRequest;

// True when, placed by the world matrix (inverse given), the mesh reaches into the
// request's rectangle in the view's projection: one of its points lies inside, one of its
// edges crosses it, or a face covers it wholly. On true, depth is the view depth of the part
// found. The mesh's ray accelerator is built when the covering test needs it.
bool MeshReachesIntoRectangle(const ControlView3D& view, CustomDataSurfacePoly& mesh, const Matrix& world,
                              const Matrix& inverse, PickRequest& request, double& depth);

}  // namespace QEL
