#include "library/nodes/generators/GeneratorMesh.h"

#include <new>

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

GeneratorMesh::GeneratorMesh(std::int32_t vertexCount, std::int32_t faceCount) {
  auto* made = new (std::nothrow) CustomDataSurfacePoly;
  if (!made) return;
  SurfaceChannel* position = made->CreateChannel(0, vertexCount, faceCount);
  SurfaceChannel* texture = made->CreateChannel(5, vertexCount, faceCount);
  if (!position || !texture || !made->GetVertices().Resize(vertexCount) || !made->GetFaces().Resize(faceCount)) {
    delete made;
    return;
  }
  mesh = made;
  vertices = made->GetVertices().GetItems();
  positions = position->values.GetItems();
  textures = texture->values.GetItems();
  positionCorners = position->corners.GetItems();
  textureCorners = texture->corners.GetItems();
}

GeneratorMesh::~GeneratorMesh() { delete mesh; }

CustomDataSurfacePoly* GeneratorMesh::Take() {
  CustomDataSurfacePoly* taken = mesh;
  mesh = nullptr;
  return taken;
}

}  // namespace QEL
