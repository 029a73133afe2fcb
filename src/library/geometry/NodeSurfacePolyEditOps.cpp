#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"

// The face, edge and whole-mesh operations of the editable node. Until their kernels are
// wired in, each leaves the mesh and the history as they are.
namespace QEL {

void NodeSurfacePolyEdit::DeleteEdges() {}
void NodeSurfacePolyEdit::DeleteFaces() {}
void NodeSurfacePolyEdit::FlattenFaces() {}
void NodeSurfacePolyEdit::FlipFacesNormals() {}
void NodeSurfacePolyEdit::SplitFaces() {}
void NodeSurfacePolyEdit::SelectSameShadedFaces() {}
void NodeSurfacePolyEdit::SetFacesShadingGroup() {}
void NodeSurfacePolyEdit::SetFacesMaterial(std::int32_t, bool, bool) {}
void NodeSurfacePolyEdit::ApplyMirror() {}
void NodeSurfacePolyEdit::ApplySubdivision() {}
CustomDataSurfacePoly* NodeSurfacePolyEdit::BuildMirroredMesh(std::int32_t, double) const { return nullptr; }

}  // namespace QEL
