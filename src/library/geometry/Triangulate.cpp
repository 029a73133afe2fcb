/*
 * Feeds contours to the GLU tessellator and turns the indices it hands back into a caller-owned
 * vertex array and triangle list. Each kept point is stored in the context, and its index there
 * travels through GLU disguised as the vertex data pointer. The callbacks append those indices or
 * raise the error flag, both reached through the context given as polygon data. Results are copied
 * out only once tessellation has ended without error.
 */
#include "library/geometry/Triangulate.h"

#include <GL/glu.h>

#include <cstdint>
#include <new>

namespace QEL {

namespace {

void GLAPIENTRY OnBegin(GLenum) {}
void GLAPIENTRY OnEnd() {}
// Installing an edge-flag callback makes the tessellator emit independent triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean) {}
// Supplies no output vertex, so an intersection that needs a new point ends in OnError instead of
// adding one.
void GLAPIENTRY OnCombine(GLdouble[3], void*[4], GLfloat[4], void**) {}

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData) {
  auto* context = static_cast<TessContext*>(polygonData);
  // The pointer is an index in disguise and must not be dereferenced.
  context->indices.Add(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(vertexData)));
}

void GLAPIENTRY OnError(GLenum, void* polygonData) { static_cast<TessContext*>(polygonData)->error = true; }

using Callback = void(GLAPIENTRY*)();

}  // namespace

// Triangle indices refer to result.vertices, not to points: the two differ once a contour is
// skipped. The result is written only on success, so every early return leaves it as it was.
std::int32_t TriangulateContours(TessContext& context, std::int32_t contourCount, const std::int32_t* pointCounts,
                                 const Vector* points, TessResult& result) {
  context.error = false;
  context.vertices.Clear();
  context.indices.Clear();
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < contourCount; ++i) total += pointCounts[i] > 0 ? pointCounts[i] : 0;
  // Keeps every vertex index within 32 bits.
  if (total > INT32_MAX / 2) return 0;
  // The tessellator keeps pointers to the coordinates until the polygon ends.
  GLdouble* coordinates = new (std::nothrow) GLdouble[total > 0 ? 3 * total : 3];
  GLUtesselator* tess = coordinates ? gluNewTess() : nullptr;
  if (!tess) {
    delete[] coordinates;
    return 0;
  }
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(OnBegin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(OnEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<Callback>(OnCombine));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnError));
  gluTessBeginPolygon(tess, &context);
  std::int64_t offset = 0;
  for (std::int32_t i = 0; i < contourCount; ++i) {
    const std::int32_t count = pointCounts[i] > 0 ? pointCounts[i] : 0;
    if (count >= 3) {
      gluTessBeginContour(tess);
      for (std::int32_t k = 0; k < count; ++k) {
        const Vector& p = points[offset + k];
        const std::int32_t index = context.vertices.GetCount();
        context.vertices.Add(p);
        GLdouble* xyz = coordinates + 3 * static_cast<std::int64_t>(index);
        xyz[0] = static_cast<float>(p.x);
        xyz[1] = static_cast<float>(p.y);
        xyz[2] = static_cast<float>(p.z);
        gluTessVertex(tess, xyz, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
      }
      gluTessEndContour(tess);
    }
    // Skipped contours still advance the input. With counts 4, 2, 3 the third contour starts at
    // points[6], yet its first vertex gets index 4.
    offset += count;
  }
  // The callbacks may run as late as this call, so the coordinates are freed and the error flag
  // read only afterwards.
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  delete[] coordinates;
  if (context.error || context.indices.GetCount() < 3) return 0;

  const std::int32_t vertexCount = context.vertices.GetCount();
  const std::int32_t triangleCount = context.indices.GetCount() / 3;
  Vector* vertices = new (std::nothrow) Vector[vertexCount > 0 ? vertexCount : 1];
  auto* triangles = new (std::nothrow) std::int32_t[triangleCount > 0 ? triangleCount : 1][3];
  if (!vertices || !triangles) {
    delete[] vertices;
    delete[] triangles;
    return 0;
  }
  for (std::int32_t i = 0; i < vertexCount; ++i) vertices[i] = context.vertices[i];
  for (std::int32_t t = 0; t < triangleCount; ++t) {
    // Emitted indices 0, 1, 2 become the triangle 2, 1, 0, which flips its facing.
    triangles[t][0] = context.indices[3 * t + 2];
    triangles[t][1] = context.indices[3 * t + 1];
    triangles[t][2] = context.indices[3 * t];
  }
  result.vertices = vertices;
  result.triangles = triangles;
  result.vertexCount = vertexCount;
  result.triangleCount = triangleCount;
  return triangleCount;
}

}  // namespace QEL
