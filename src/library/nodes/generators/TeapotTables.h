#pragma once
// The teapot's built-in meshes, written by tools/make-teapot-tables: y up, the body on
// y = 0 with its rim's top at 1.19746, the lid sitting on it. Positions are merged within
// each piece; faces are quads or triangles (fourth corner repeating the third) wound so
// that (p2 - p1) x (p1 - p0) points outward, with one texture corner record per face.
#include <cstdint>

namespace QEL {

struct TeapotTable {
  const double (*positions)[3];
  // u, v and an unused third value.
  const double (*textureValues)[3];
  const std::int32_t (*faceCorners)[4];
  const std::int32_t (*textureCorners)[4];
  std::int32_t positionCount;
  std::int32_t textureCount;
  std::int32_t faceCount;
  std::int32_t textureFaceCount;
};

extern const TeapotTable TeapotBodyTable;
extern const TeapotTable TeapotLidTable;

}  // namespace QEL
