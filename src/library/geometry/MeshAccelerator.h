#pragma once
// The ray accelerator a mesh can carry: its triangles in a BVH, answering the nearest hit
// of a ray in mesh space. It is not updated when the mesh changes; the owner releases it
// and the next pick builds it again. The BVH works in single precision and only chooses
// the triangle: the hit on it is solved again in double precision, so that a hit's
// distance and point do not depend on the intersector's rounding or code path.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/renderer/EmbreeTriangleScene.h"

namespace QEL {

class CustomDataSurfacePoly;
struct AccelMemory;

struct AccelRay {
  Vector origin;
  Vector direction;
  double originXYZ[3] = {0, 0, 0};
  double inverseDirection[3] = {0, 0, 0};
  std::int32_t sign[3] = {0, 0, 0};

  // Zero direction components become 1e-10 before the direction is normalised again, so
  // that rays along an axis have finite inverses.
  static void Prepare(AccelRay& ray);
};

struct AccelHit {
  Vector position;
  // On input the farthest distance along the ray, on output the hit's.
  double distance = 0.0;
  std::int32_t geometryTag = 0;
  std::int32_t face = -1;
};

struct AccelQuery {
  void* user = nullptr;
  AccelRay* ray = nullptr;
  AccelHit* hit = nullptr;
};

class MeshAccelerator {
 public:
  // Null when the build fails; a mesh without triangles gets an accelerator that never hits.
  static MeshAccelerator* Create(const CustomDataSurfacePoly& mesh);

  MeshAccelerator(const MeshAccelerator&) = delete;
  MeshAccelerator& operator=(const MeshAccelerator&) = delete;
  ~MeshAccelerator();

  bool Build(const CustomDataSurfacePoly& mesh);
  // The nearest hit within the hit record's distance; the record is unchanged on a miss.
  bool Intersect(AccelQuery& query) const;
  // The world segment start..end, limited to its own length in mesh space, so that scaled
  // meshes neither accept hits past the end nor miss hits before it. True on a hit; the
  // outputs change only for a hit nearer than *bestDistance.
  bool CastSegment(const Matrix& toWorld, const Matrix& toLocal, const Vector& start, const Vector& end,
                   double* bestDistance, std::int32_t* bestFace) const;

  bool HasIntersector() const { return scene != nullptr; }
  const BoundingBox& GetBounds() const { return bounds; }
  std::int32_t GetTriangleCount() const { return triangles.GetCount(); }

 private:
  MeshAccelerator();
  // The distance along the ray to the plane of the triangle the intersector chose.
  double ExactDistance(const AccelRay& ray, const AccelTriangle& triangle, float approximate) const;

  AccelMemory* memory = nullptr;
  bool shared = false;
  EmbreeTriangleScene* scene = nullptr;
  // The triangle list doubles as the table from the intersector's triangle index back to
  // the face and the half tag.
  Array<AccelTriangle> triangles;
  // The mesh's positions at build time, for the double-precision hit.
  Array<Vector> points;
  BoundingBox bounds;
};

}  // namespace QEL
