/*
 * Allocates a whole mesh up front and keeps raw pointers into its arrays for the inline setters,
 * until Take hands the mesh over or the destructor deletes it.
 */
#include "library/nodes/generators/GeneratorMesh.h"

#include <new>

#include "library/geometry/CustomDataSurfacePoly.h"

namespace QEL {

GeneratorMesh::GeneratorMesh(std::int32_t vertexCount, std::int32_t faceCount, std::int32_t shadingGroup) {
  auto* made = new (std::nothrow) CustomDataSurfacePoly;
  if (!made) return;
  SurfaceChannel* position = made->CreateChannel(0, vertexCount, faceCount);
  SurfaceChannel* texture = made->CreateChannel(5, vertexCount, faceCount);
  FaceArray& faces = made->GetFaces();
  // One failed allocation drops everything, and mesh stays null so that IsValid reports it.
  if (!position || !texture || !made->GetVertices().Resize(vertexCount) || !faces.ResizeUnfilled(faceCount)) {
    delete made;
    return;
  }
  // One pass over the large face records, rather than their defaults and then the group.
  MeshFace face;
  face.shadingGroup = shadingGroup;
  for (std::int32_t f = 0; f < faceCount; ++f) faces[f] = face;
  mesh = made;
  // These point into the mesh's own arrays, so resizing one of them while the writer is in use
  // would leave its setter with a stale address.
  vertices = made->GetVertices().GetItems();
  positions = position->values.GetItems();
  textures = texture->values.GetItems();
  positionCorners = position->corners.GetItems();
  textureCorners = texture->corners.GetItems();
}

GeneratorMesh::~GeneratorMesh() { delete mesh; }

CustomDataSurfacePoly* GeneratorMesh::Take() {
  CustomDataSurfacePoly* taken = mesh;
  // Cleared so that the destructor does not delete the caller's mesh.
  mesh = nullptr;
  return taken;
}

}  // namespace QEL
