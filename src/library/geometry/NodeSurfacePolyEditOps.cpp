/*
 * Applies edits to the selected faces and edges or to the whole mesh of an edited node, as
 * undoable steps. A step records the attributes first, then changes the edit mesh, and ends with
 * FinishMeshEdit, or with FinishSelectionChange when only the selection changed. Operations that
 * need a test first, or that may find nothing to do, spell this order out instead of using the
 * shared frame. Applying the mirror or the subdivision swaps in a whole new mesh, so the edit mesh
 * pointer is fetched again afterwards.
 */
#include "library/geometry/NodeSurfacePolyEdit.h"

#include "library/core/Messages.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshFaceOps.h"
#include "library/geometry/MeshMirrorOps.h"

// The face, edge and whole-mesh operations of the editable node.
namespace QEL {

namespace {

constexpr double kMirrorTolerance = 0.01;
constexpr std::int32_t kFacesMode = 3;

// The frame of the steps that need no test before recording: one undo step, the change of
// the edit mesh, the closing sequence.
template <typename Change>
void RunMeshEdit(NodeSurfacePolyEdit& node, const char16_t* label, Change change) {
  CustomDataSurfacePoly* mesh = node.GetEditMesh();
  if (!mesh) return;
  node.RecordAttributesChange(label);
  change(*mesh);
  node.FinishMeshEdit();
}

}  // namespace

void NodeSurfacePolyEdit::DeleteEdges() { RunMeshEdit(*this, u"Delete Edges", DeleteSelectedEdges); }

void NodeSurfacePolyEdit::DeleteFaces() { RunMeshEdit(*this, u"Delete Faces", DeleteSelectedFaces); }

void NodeSurfacePolyEdit::FlattenFaces() {
  FlattenPlane plane;
  // The plane is found before recording, so a selection that gives no plane leaves no undo step
  // behind.
  if (!editMesh || !FindFlattenPlane(*editMesh, plane)) return;
  RecordAttributesChange(u"Flatten Faces");
  FlattenSelectedFaces(*editMesh, plane);
  FinishMeshEdit();
}

void NodeSurfacePolyEdit::FlipFacesNormals() { RunMeshEdit(*this, u"Flip Faces Normals", FlipSelectedFaces); }

void NodeSurfacePolyEdit::SplitFaces() {
  if (!editMesh) return;
  // Without positions the step stays recorded and nothing else happens.
  RecordAttributesChange(u"Split Faces");
  if (SplitSelectedFaces(*editMesh)) FinishMeshEdit();
}

void NodeSurfacePolyEdit::SelectSameShadedFaces() {
  if (!editMesh) return;
  RecordAttributesChange(u"Select Same Shaded Faces");
  SelectFacesOfShadingGroup(*editMesh, GetAttributeInt32(kShadingGroupId));
  FinishSelectionChange();
}

void NodeSurfacePolyEdit::SetFacesShadingGroup() {
  // Captured by reference below, which holds because RunMeshEdit calls the change before it
  // returns.
  const std::int32_t group = GetAttributeInt32(kShadingGroupId);
  RunMeshEdit(*this, u"Faces Shading Group", [&](CustomDataSurfacePoly& mesh) {
    SetSelectedFacesShadingGroup(mesh, group);
    SendMessage(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SHADING, group);
  });
}

void NodeSurfacePolyEdit::SetFacesMaterial(std::int32_t materialId, bool setFront, bool setBack) {
  if (!editMesh) return;
  if (GetMeshSelectionMode() != kFacesMode) {
    SendTextMessage(u"Faces mode must be selected to assign material", 4);
    return;
  }
  RecordAttributesChange(u"Faces Material Change");
  SetSelectedFacesMaterial(*editMesh, materialId, setFront, setBack);
  // The links are derived from the ids the faces carry, so they are rebuilt only after the new
  // material is set.
  UpdateMaterialLinks();
  FinishMeshEdit();
}

void NodeSurfacePolyEdit::UpdateMaterialLinks() {
  DataContainer* group = GetLevel4Attributes();
  if (!group) return;
  Document* document = GetDocument();
  ArrayPtr<Data>* links = group->GetArray(kMaterialLinksId);
  while (links && links->GetCount() > 0) {
    if (Link* link = group->GetArrayItemLink(kMaterialLinksId, 0)) link->SetTarget(document, -1);
    links->RemoveAt(0);
  }
  // While the node is edited its edit mesh is this base mesh.
  const CustomDataSurfacePoly* mesh = GetBaseMesh();
  if (!mesh) return;
  std::int32_t count = 0;
  for (std::int32_t id : CollectFaceMaterialIds(*mesh)) {
    Link* link = LinkMaterial::CreateForObject(GetObjectId());
    // The count moves on only once a link is stored, so a failure leaves no gap: with ids 7, 9 and
    // 12 and no link made for 9, 12 takes index 1. A link that found no item is still held here
    // and is deleted.
    Data* item = link ? group->GetOrAddArrayItem(kMaterialLinksId, count) : nullptr;
    if (!item) {
      delete link;
      continue;
    }
    item->SetLink(link);
    link->SetTarget(document, id);
    ++count;
  }
}

CustomDataSurfacePoly* NodeSurfacePolyEdit::BuildMirroredMesh(std::int32_t axis, double tolerance) const {
  return editMesh ? QEL::BuildMirroredMesh(*editMesh, axis, tolerance) : nullptr;
}

void NodeSurfacePolyEdit::ApplyMirror() {
  if (!editMesh) return;
  RecordAttributesChange(u"Mirror");
  CustomDataSurfacePoly* mirrored = BuildMirroredMesh(GetAttributeInt32(kMirrorAxisId), kMirrorTolerance);
  if (mirrored) {
    SetGeometry(mirrored);
    // The old pointer stood for the mesh before the swap; FinishMeshEdit must see the new one.
    editMesh = GetBaseMesh();
    SetAttributeBool(kMirrorOnId, false);
  }
  FinishMeshEdit();
}

void NodeSurfacePolyEdit::ApplySubdivision() {
  if (!editMesh || !subdivisionPreview) return;
  RecordAttributesChange(u"Subdivide");
  CustomDataSurfacePoly* adopted = subdivisionPreview;
  // The preview mesh itself becomes the geometry. The member is cleared first, so that it does not
  // go on naming the same mesh as a preview.
  subdivisionPreview = nullptr;
  SetGeometry(adopted);
  editMesh = GetBaseMesh();
  // These resets come after the recording, so they belong to the same undo step as the new mesh.
  SetAttributeInt32(kSubdivisionLevelsId, 0);
  SetAttributeBool(kMirrorOnId, false);
  FinishMeshEdit();
}

}  // namespace QEL
