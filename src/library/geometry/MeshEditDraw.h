#pragma once
// The edit cage of an edited mesh as a view draws it: surface-edit render events for the
// cage and its previews when the view has Direct3D, else point and line overlays of the
// elements the display flags show, the shown-as-selected ones in the selection colours.
#include <cstdint>

namespace QEL {

class ControlView3D;
class CustomDataSurfacePoly;
class D3DRenderEventCollection;
class D3DView;
class Document;

// Surface-edit overlay types.
namespace EditOverlay {
constexpr std::int32_t kCage = 0;
constexpr std::int32_t kMirror = 1;
constexpr std::int32_t kSubdivision = 2;
constexpr std::int32_t kWeights = 3;
}  // namespace EditOverlay

struct EditDrawMeshes {
  const CustomDataSurfacePoly* cage = nullptr;
  const CustomDataSurfacePoly* mirror = nullptr;
  const CustomDataSurfacePoly* subdivision = nullptr;
};

// The subdivision preview first, then (unless hideCage is set while there is one) the
// mirror preview and the cage, the cage alone with the face normals and centres asked for.
void AddEditEvents(D3DView& renderer, D3DRenderEventCollection* collection, Document* document,
                   const EditDrawMeshes& meshes, bool hideCage, bool faceNormals, bool faceCenters);

// Eight lists in this order, each plain and selected: vertices (points 4), face centres
// (points 3), edges and face normals (lines 1, 16 pixels long); centres and normals are
// filled only when the view shows them. An element is drawn when its display flags show
// it, in the selection colour when they show it selected; with allShown, as for a preview
// whose flags nobody writes, every element is drawn unselected. Nothing without positions.
void AddEditCageOverlays(ControlView3D& view, const CustomDataSurfacePoly& mesh, bool allShown);

}  // namespace QEL
