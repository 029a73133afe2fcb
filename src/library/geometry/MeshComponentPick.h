#pragma once
// Which vertices, edges or faces of an edited mesh lie under a click or inside a rectangle
// of a 3-D view, and how a click or a rectangle changes their selection. The edited mesh
// gives the element counts and the topology; the tested mesh, the same mesh or its world
// copy of the same topology, gives the positions the view tests.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/geometry/MeshSelection.h"

namespace QEL {

class ControlView3D;
class CustomDataSurfacePoly;
class Node;
class PickRequest;
class PickResult;
struct MeshVertex;
struct SurfaceChannel;

struct ComponentPickTarget {
  // Counts, edges, faces and the ray accelerator, built when the face pick needs it.
  CustomDataSurfacePoly* mesh = nullptr;
  // Channel 0 of this one is tested; without it nothing is found.
  const CustomDataSurfacePoly* tested = nullptr;
  // The node the hits name.
  Node* node = nullptr;
  // How the pick ray reaches the edited mesh: identity when the tested mesh is that mesh.
  Matrix toWorld = Matrix::Identity();
  Matrix toLocal = Matrix::Identity();
  // Multiplies the request's radius.
  double scale = 1.0;
};

// The mean of the face's three or four corners, w 1; the origin for a face outside the
// channel or with a corner outside its values.
Vector FaceCenter(const SurfaceChannel& positions, std::int32_t face);

// The depth of a point along the view's axis by view type: Front z, Top -y, Side x, the
// perspective kinds (4 to 7) along the view direction, 0 for other views.
double ViewDepthOf(const ControlView3D& view, const Vector& point);

// Each appends one hit per element found and answers whether it found any. Faces are tested
// by their centres and then by the pick ray, so a face can be hit twice.
bool CollectVertexHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                       PickResult& hits);
bool CollectEdgeHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                     PickResult& hits);
bool CollectFaceHits(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                     PickResult& hits);
// The collector of the mode; false, and nothing added, for ComponentMode::None.
bool CollectComponentHits(ComponentMode mode, const ControlView3D& view, const ComponentPickTarget& target,
                          PickRequest& request, PickResult& hits);

struct ClickKeys {
  bool ctrl = false;
  bool shift = false;
};
// The keyboard as it is now, not as of the mouse message that led here; either key of each
// pair counts.
ClickKeys ReadClickKeys();

// The element of the winning hit: with Shift the front-most, else the nearest on screen;
// -1 when there is no hit or the hit names no element.
std::int32_t ChooseClickedElement(const PickResult& hits, bool shift);
// Whether a click on the element (-1 for none) changes the selection at all: a click into
// empty space does only without modifiers while the select tool is current. When it does
// not, the click is not recorded.
bool ClickTakesEffect(ComponentMode mode, std::int32_t element, ClickKeys keys, bool selectTool);
// With a modifier an unselected element is added and Ctrl deselects a selected one; without
// one the element becomes the whole selection, and -1 clears it.
void ApplyClick(CustomDataSurfacePoly& mesh, ComponentMode mode, std::int32_t element, ClickKeys keys);

// The elements of the mode inside the rectangle request, in index order: vertices and face
// centres by the point test, edges by the segment test. Nothing is hidden by other faces.
void CollectElementsInRectangle(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                                ComponentMode mode, Array<std::int32_t>& inside);
// Always without add (the rectangle replaces the selection); with add only when an element
// inside is not selected yet. Never for ComponentMode::None.
bool RectangleChangesSelection(const CustomDataSurfacePoly& mesh, ComponentMode mode,
                               const Array<std::int32_t>& inside, bool add);
void ApplyRectangle(CustomDataSurfacePoly& mesh, ComponentMode mode, const Array<std::int32_t>& inside, bool add);

// The position of the last vertex in index order that passes the point test and is not the
// excluded record; false when none does.
bool FindSnapVertex(const ControlView3D& view, const ComponentPickTarget& target, PickRequest& request,
                    const MeshVertex* excluded, Vector& out);

}  // namespace QEL
