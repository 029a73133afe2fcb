#pragma once
// The indicator geometry a 3D view builds as line batches: the wire box and the brackets
// around bounds, the cross at a point, the corner tripod and the arrows at the world origin. Each
// builder answers new batches the caller owns (null when out of memory).
#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

class ViewGeometry;

// The twelve edges of the box 5 % larger than the bounds, so that it does not touch the
// surface, each end multiplied by the matrix.
ViewLineBatch* BuildBoxLines(const Vector& minimum, const Vector& maximum, const Matrix& matrix, const Color& color);
// The selection brackets: at each corner of the same grown box three segments along its
// edges, a quarter of each edge long, each end multiplied by the matrix.
ViewLineBatch* BuildBoundsBrackets(const Vector& minimum, const Vector& maximum, const Matrix& matrix,
                                   const Color& color);
// Three segments through the point, each reaching the world length of 10 pixels at it.
ViewLineBatch* BuildPointCross(const ViewGeometry& view, const Vector& point, const Color& color);
// X, Y and Z (red, green, blue) of the tripod 40 pixels from the lower-left corner, on the
// view plane; letters of axes pointing away from the viewer are smaller.
void BuildCornerTripod(const ViewGeometry& view, ArrayPtr<ViewLineBatch>& batches);
// X, Y and Z arrows with their letters at the world origin, 1.5 gizmo sizes long.
void BuildOriginArrows(const ViewGeometry& view, ArrayPtr<ViewLineBatch>& batches);

}  // namespace QEL
