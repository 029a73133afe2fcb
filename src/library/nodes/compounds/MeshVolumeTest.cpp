#include "library/nodes/compounds/MeshVolumeTest.h"

#include <algorithm>
#include <cmath>

#include "library/geometry/MeshAccelerator.h"

namespace QEL {

namespace {

// A distance along z that single-precision rays still resolve at z: eight float steps or
// more, and never below 1e-7.
double RayStep(double z) { return std::max(1e-7, std::fabs(z) * 1e-6); }

}  // namespace

void MeshVolumeTest::CastColumn(double x, double y, double zMin, double zMax) {
  hits.Clear();
  // Starting below the bottom, a face that lies on it is met too.
  const double margin = std::max(1e-4 * (zMax - zMin), RayStep(zMin) * 4.0);
  const double top = zMax + margin;
  const std::int32_t limit = 2 * accelerator.GetTriangleCount() + 2;
  double z = zMin - margin;
  for (std::int32_t attempt = 0; attempt < limit && z < top; ++attempt) {
    AccelRay ray;
    ray.origin = Vector{x, y, z, 1.0};
    ray.direction = Vector{0, 0, 1, 0};
    AccelRay::Prepare(ray);
    AccelHit hit;
    hit.distance = top - z;
    AccelQuery query{nullptr, &ray, &hit};
    ++rays;
    if (!accelerator.Intersect(query)) break;
    const double depth = hit.position.z;
    hits.Add(depth);
    z = std::max(depth, z) + RayStep(depth);
  }
}

bool MeshVolumeTest::Contains(double z) const {
  for (std::int32_t i = 0; i + 1 < hits.GetCount(); i += 2) {
    if (z >= hits[i] && z <= hits[i + 1]) return true;
  }
  return false;
}

}  // namespace QEL
