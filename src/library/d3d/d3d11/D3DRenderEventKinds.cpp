/*
 * Places a gizmo by multiplying translation by orientation, so its mesh turns before it moves.
 */
#include "library/d3d/d3d11/D3DRenderEventKinds.h"

namespace QEL {

Matrix D3DRenderEventGizmo::GetWorldMatrix() const {
  Matrix moved = Matrix::Identity();
  moved.m[0][3] = at.x;
  moved.m[1][3] = at.y;
  moved.m[2][3] = at.z;
  Matrix world;
  MultiplyMatrix(world, moved, orientation);
  return world;
}

}  // namespace QEL
