#pragma once
// The writer the part builders of the generators share: a new mesh sized once for the
// vertices and faces a builder writes, with channel 0 (positions) and channel 5 (texture
// values) holding one value per vertex and the same corners per face.
#include <cstdint>

#include "library/core/Vector.h"
#include "library/geometry/MeshRecords.h"

namespace QEL {

class CustomDataSurfacePoly;

class GeneratorMesh {
 public:
  // Every count is already clamped by the caller; a mesh that cannot be allocated leaves
  // the writer invalid, and Take then answers null. Every face starts in the shading group.
  GeneratorMesh(std::int32_t vertexCount, std::int32_t faceCount, std::int32_t shadingGroup = 0);
  GeneratorMesh(const GeneratorMesh&) = delete;
  GeneratorMesh& operator=(const GeneratorMesh&) = delete;
  // Deletes a mesh that was not taken.
  ~GeneratorMesh();

  bool IsValid() const { return mesh != nullptr; }
  // The finished mesh, now the caller's.
  CustomDataSurfacePoly* Take();

  // Position (x, y, z, 1) and texture value (u, v, w, 0).
  void SetPoint(std::int32_t index, double x, double y, double z, double u, double v, double w = 0.5) {
    positions[index] = Vector{x, y, z, 1.0};
    textures[index] = Vector{u, v, w, 0.0};
  }
  void SetVertexFlags(std::int32_t index, std::uint32_t flags) { vertices[index].flags |= flags; }
  // The same corners in both channels; a triangle repeats c as d.
  void SetFace(std::int32_t index, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    positionCorners[index] = CornerQuad{{a, b, c, d}};
    textureCorners[index] = CornerQuad{{a, b, c, d}};
  }

  // The texture coordinate value / divisor x 0.5 + 0.5 of a flat part mapped onto the unit
  // square; 0.5 when the divisor is 0, which every interactive creation starts from.
  static double MapToUnit(double value, double divisor) {
    return divisor != 0.0 ? value / divisor * 0.5 + 0.5 : 0.5;
  }

 private:
  CustomDataSurfacePoly* mesh = nullptr;
  MeshVertex* vertices = nullptr;
  Vector* positions = nullptr;
  Vector* textures = nullptr;
  CornerQuad* positionCorners = nullptr;
  CornerQuad* textureCorners = nullptr;
};

}  // namespace QEL
