#pragma once
// Which depths of a vertical column lie inside a closed mesh: one upward ray after another
// through the mesh's accelerator, each hit entering or leaving the volume.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class MeshAccelerator;

class MeshVolumeTest {
 public:
  explicit MeshVolumeTest(const MeshAccelerator& accelerator) : accelerator(accelerator) {}
  MeshVolumeTest(const MeshVolumeTest&) = delete;
  MeshVolumeTest& operator=(const MeshVolumeTest&) = delete;

  // The hits of the column through (x, y) between the two depths, upwards. Each ray starts
  // past the last hit by more than the rays' single-precision resolution there, so no face
  // is met twice, and a column takes at most two hits per triangle.
  void CastColumn(double x, double y, double zMin, double zMax);
  std::int32_t GetHitCount() const { return hits.GetCount(); }
  // Whether z lies between an entering hit and the leaving one after it; an unpaired last
  // hit encloses nothing.
  bool Contains(double z) const;
  std::int64_t GetRayCount() const { return rays; }

 private:
  const MeshAccelerator& accelerator;
  Array<double> hits;
  std::int64_t rays = 0;
};

}  // namespace QEL
