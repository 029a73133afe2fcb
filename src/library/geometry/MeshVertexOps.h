#pragma once
// Edits of the selected vertices of a mesh, in place. The editable mesh node records the
// history command before each and runs its closing sequence after.
#include "library/core/Color.h"

namespace QEL {

class CustomDataSurfacePoly;

// Removes the selected vertices, the faces and edges that use them, and the corners and
// edges those faces leave without any face.
void DeleteSelectedVertices(CustomDataSurfacePoly& mesh);

// Sets the subdivision lock on every selected vertex, or clears it when unlock is true.
void LockSelectedVertices(CustomDataSurfacePoly& mesh, bool unlock);

// Colour of the first selected vertex; opaque white when none is selected.
Color FirstSelectedVertexColor(const CustomDataSurfacePoly& mesh);
void ColorSelectedVertices(CustomDataSurfacePoly& mesh, const Color& color);

// Merges the selected vertices within 10000 of an earlier selected vertex into it, then
// drops the faces that collapse and rebuilds the edges, so that no edge collapses onto one
// vertex or repeats another.
void CombineSelectedVertices(CustomDataSurfacePoly& mesh);

// Gives every face corner of a selected vertex used by several corners its own vertex,
// with its own value in every channel and a copy of the vertex record. An edge between two
// faces is split in two, one per face; a border edge follows its one face. False, with
// nothing changed, without positions or when memory runs out.
bool SeparateSelectedVertices(CustomDataSurfacePoly& mesh);

}  // namespace QEL
