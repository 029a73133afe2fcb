#pragma once
// Edits of the selected edges and faces of a mesh, in place. The editable mesh node records
// the history command before each and runs its closing sequence after.
#include <cstdint>
#include <vector>

#include "library/core/Vector.h"

namespace QEL {

class CustomDataSurfacePoly;

// Removes both end vertices of every selected edge with every face and edge that uses one
// of them, and what those faces leave without any face.
void DeleteSelectedEdges(CustomDataSurfacePoly& mesh);

// Removes the selected faces, the vertices no remaining face uses and the edges left
// without a face; an edge between a removed and a kept face stays with the kept one.
void DeleteSelectedFaces(CustomDataSurfacePoly& mesh);

// The plane the selected faces are flattened onto: the unit sum of their normals, at the
// mean height of their corners along it (a corner counted once per face).
struct FlattenPlane {
  Vector normal;
  double height = 0.0;
};

// False, with the plane untouched, without positions or when the summed face normals are
// shorter than 0.5 (nothing selected, or normals that cancel out).
bool FindFlattenPlane(const CustomDataSurfacePoly& mesh, FlattenPlane& plane);

// Moves every vertex of the selected faces onto the plane, each once, along its normal.
void FlattenSelectedFaces(CustomDataSurfacePoly& mesh, const FlattenPlane& plane);

// Reverses the corner order of the selected faces in every channel, keeping corner 0 of a
// quad and turning a triangle (a, b, c) into (c, b, a). The faces' edge lists follow their
// new sides.
void FlipSelectedFaces(CustomDataSurfacePoly& mesh);

// Cuts every selected quad along its corner 0 to corner 2 diagonal into two triangles that
// take its place in the face order, each with a copy of the face record, and adds the
// diagonal as an edge. False, with nothing changed, without positions or when memory runs
// out.
bool SplitSelectedFaces(CustomDataSurfacePoly& mesh);

// Selects the faces of the shading group and deselects all others.
void SelectFacesOfShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group);

void SetSelectedFacesShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group);

// Sets the front and/or back material of the selected faces, then the mesh's object ids.
void SetSelectedFacesMaterial(CustomDataSurfacePoly& mesh, std::int32_t materialId, bool setFront, bool setBack);

// Every material id the faces use, once, in order of first use (a face's front before its
// back); -1 is no material.
std::vector<std::int32_t> CollectFaceMaterialIds(const CustomDataSurfacePoly& mesh);

}  // namespace QEL
