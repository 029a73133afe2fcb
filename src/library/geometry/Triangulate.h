#pragma once
// Planar contours (an outline and its holes, or several outlines) into triangles through
// the GLU polygon tessellator, odd winding rule, no new vertices.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Vector.h"

namespace QEL {

// Reusable by its owner; every triangulation empties it first.
struct TessContext {
  Array<Vector> vertices;
  bool error = false;
  Array<std::int32_t> indices;
};

// The caller frees both arrays with delete[].
struct TessResult {
  Vector* vertices = nullptr;
  std::int32_t (*triangles)[3] = nullptr;
  std::int32_t vertexCount = 0;
  std::int32_t triangleCount = 0;
};

// points: the contours one after another, four doubles each (x, y, z used). Contours of
// fewer than three points are skipped. Answers the triangle count, 0 when nothing came
// out or the tessellator failed (crossing edges among them); triangles have their corners
// in the reverse of the tessellator's order.
std::int32_t TriangulateContours(TessContext& context, std::int32_t contourCount, const std::int32_t* pointCounts,
                                 const Vector* points, TessResult& result);

}  // namespace QEL
