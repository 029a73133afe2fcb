#pragma once
// The selection state an edited mesh carries in its flag words: the vertices a selection
// touches, soft-selection weights, the selection centre and the counts the modelling tool
// bar shows. The editable mesh node runs these after every edit and selection change.
#include <cstdint>

#include "library/core/Vector.h"

namespace QEL {

class CustomDataSurfacePoly;

// Which element array the user edits: 0 none, 1 vertices, 2 edges, 3 faces.
enum class ComponentMode : std::int32_t { None = 0, Vertices = 1, Edges = 2, Faces = 3 };

enum class SoftDistance : std::int32_t { Straight = 0, AlongEdges = 1 };

enum class SoftFalloff : std::int32_t { Constant = 0, Quadratic = 1, Linear = 2, SquareRoot = 3, CubeRoot = 4 };

struct SoftSelection {
  bool enabled = false;
  SoftDistance distance = SoftDistance::Straight;
  std::int32_t falloff = static_cast<std::int32_t>(SoftFalloff::Linear);
  double radius = 1.0;
};

enum class SelectionChange : std::int32_t { Select, Deselect, Toggle };

// Weight of a vertex at distance d from the selection; a negative d means unreached.
double SoftSelectionWeight(double d, double radius, std::int32_t falloff);

// Stores every vertex's weight and returns the current shading group: that of the last
// selected face in face mode, 0 otherwise. Without a position channel nothing changes
// and the result is 0.
std::int32_t UpdateSelectionWeights(CustomDataSurfacePoly& mesh, ComponentMode mode, const SoftSelection& soft);

// Mean position of the selected elements' corners, a corner counted once per element;
// (0, 0, 0, 1) when nothing is selected.
Vector ComputeSelectionCenter(const CustomDataSurfacePoly& mesh, ComponentMode mode);

struct SelectionCounts {
  std::int32_t selected = 0;
  std::int32_t total = 0;
};
SelectionCounts CountSelection(const CustomDataSurfacePoly& mesh, ComponentMode mode);

// Applies to every entry, deleted ones included.
void ChangeSelection(CustomDataSurfacePoly& mesh, ComponentMode mode, SelectionChange change);

}  // namespace QEL
