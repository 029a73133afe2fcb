#pragma once
// The hand-off of mesh triangles to the Embree BVH builder and its single-ray intersector.
// Embree works in single precision: vertices are narrowed to float here. One Embree device
// serves the process; it is made on first use and released at shut-down.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

// 32 bytes: corner position indices, the half tag (0, or 0x80000000 for the second
// triangle of a quad), the face, and zero padding.
struct AccelTriangle {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t tag = 0;
  std::int32_t face = 0;
  std::int32_t reserved[3] = {0, 0, 0};
};

struct EmbreeRay {
  float origin[3];
  float direction[3];
  float nearDistance;
  float farDistance;
};

class EmbreeTriangleScene {
 public:
  // Null when the device or the scene cannot be made.
  static EmbreeTriangleScene* Build(const AccelTriangle* triangles, std::int32_t triangleCount,
                                    const Vector* positions, std::int32_t positionCount);
  EmbreeTriangleScene(const EmbreeTriangleScene&) = delete;
  EmbreeTriangleScene& operator=(const EmbreeTriangleScene&) = delete;
  ~EmbreeTriangleScene();

  // The nearest triangle within the ray's distances: its index in the list it was built
  // from and the distance along the direction.
  bool Intersect(const EmbreeRay& ray, std::int32_t& triangle, float& distance) const;

 private:
  explicit EmbreeTriangleScene(void* scene) : scene(scene) {}

  void* scene;
};

void ReleaseEmbreeDevice();
// The configuration of the device made next, in Embree's own syntax ("isa=avx2"); empty
// for Embree's defaults. Tests pin the intersector's instruction set with it, after a
// release, to show that no result depends on the code path the processor gets.
void SetEmbreeDeviceConfig(const char* config);

}  // namespace QEL
