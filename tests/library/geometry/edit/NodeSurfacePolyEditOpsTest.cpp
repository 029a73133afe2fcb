/*
 * Runs the modelling operations of an editable mesh node and checks the mesh, undo history,
 * material links and status messages they leave. A test usually puts a mesh into a node through
 * Edited, which makes it the node's edit mesh, then sets selection flags or attributes and calls
 * an operation or its command. Flags written straight into the mesh bypass the node. Operations
 * and undo may put another mesh in place, so the edit mesh is asked for again after them.
 */
#include <string>
#include <vector>

#include "EditNodeFixture.h"
#include "library/data/Link.h"

namespace QEL::test {
namespace {

using Edit = NodeSurfacePolyEdit;

CustomDataSurfacePoly* HalfCube() { return Finished(MeshFixtures::HalfCube(0)); }

// Keeps the status texts while they are alive: the dispatcher passes them by address.
class StatusTexts : public CoreClass {
 public:
  String GetClassName() const override { return u"StatusTexts"; }
  // The parameter is the address of a String for one message and of a 32-bit integer for the
  // other, so the cast has to follow the id.
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    if (id == STATUS_TEXT_MESSAGE) texts.push_back(reinterpret_cast<const String*>(parameter)->ToUtf8());
    if (id == STATUS_VALUE_MESSAGE) values.push_back(*reinterpret_cast<const std::int32_t*>(parameter));
  }
  std::vector<std::string> texts;
  std::vector<std::int32_t> values;
};

class EditOpsTest : public EditNodeTest {
 protected:
  void SetUp() override {
    EditNodeTest::SetUp();
    dispatcher.AddListener(&status);
  }
  void TearDown() override {
    // This member is destroyed before the dispatcher in the base class, so it has to leave the
    // listener list here.
    dispatcher.RemoveListener(&status);
    EditNodeTest::TearDown();
  }

  // A node of the mesh, shown in the attribute manager in the component mode.
  Edit* Edited(CustomDataSurfacePoly* mesh, std::int32_t mode) {
    // The mode has to be in the document before the node is shown, because showing it starts the
    // editing.
    SetMode(mode);
    Edit* node = AddEditNode(mesh);
    manager.Show(node);
    EXPECT_EQ(node->GetEditMesh(), mesh);
    return node;
  }

  std::string Newest() { return NewestLabel().ToUtf8(); }

  StatusTexts status;
};

TEST_F(EditOpsTest, EachOperationLeavesOneStepWithItsLabelAndUndoRestoresTheMesh) {
  struct Case {
    const char* label;
    std::int32_t mode;
    std::int32_t command;
    int faces;
  };
  // The last number is the face count afterwards. Deleting an edge leaves 2 faces because four
  // faces of a cube touch at least one end of an edge: 6 - 4 = 2. Splitting one face gives a net
  // gain of one, and mirroring doubles 6 to 12.
  const Case cases[] = {
      {"Delete Faces", 3, Edit::kDelete, 5},
      {"Split Faces", 3, Edit::kSeparate, 7},
      {"Flip Faces Normals", 3, Edit::kFlipFaces, 6},
      {"Flatten Faces", 3, Edit::kFlattenFaces, 6},
      {"Faces Shading Group", 3, Edit::kShadingGroupUp, 6},
      {"Select Same Shaded Faces", 3, Edit::kSelectSameShaded, 6},
      {"Delete Edges", 2, Edit::kDelete, 2},
      {"Mirror", 3, Edit::kMirrorApply, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case adds its own node to the same document, so the history is emptied to count only
    // this case's step.
    History().ClearUndo();
    Edit* node = Edited(Finished(MeshFixtures::Cube()), c.mode);
    if (c.mode == 2)
      node->GetEditMesh()->GetEdges()[0].flags |= MeshFlags::kSelected;
    else
      SelectFaces(*node->GetEditMesh(), {0});
    // This must not record a step of its own, or the count after the command would be 2.
    node->FinishSelectionChange();
    ASSERT_TRUE(node->ExecuteCommand(c.command));
    ASSERT_EQ(History().GetUndoCount(), 1);
    EXPECT_EQ(Newest(), c.label);
    EXPECT_EQ(node->GetEditMesh()->GetFaces().GetCount(), c.faces);
    // An operation that builds a new mesh has to replace both pointers, and so does undo.
    EXPECT_EQ(node->GetEditMesh(), node->GetBaseMesh());

    History().Undo();
    ASSERT_NE(node->GetEditMesh(), nullptr);
    EXPECT_EQ(node->GetEditMesh(), node->GetBaseMesh());
    EXPECT_EQ(node->GetEditMesh()->GetFaces().GetCount(), 6);
    EXPECT_EQ(node->GetEditMesh()->GetChannel(0)->values.GetCount(), 8);
  }
}

TEST_F(EditOpsTest, StepsThatFindNothingToDoRecordNothing) {
  // Opposite faces of a cube: their normals cancel.
  Edit* node = Edited(Finished(MeshFixtures::Cube()), 3);
  SelectFaces(*node->GetEditMesh(), {0, 1});
  const Vector before = node->GetEditMesh()->GetChannel(0)->values[0];
  node->FlattenFaces();
  // An operation has to find out that it has work before it leaves a step; an empty step would
  // make this count 1.
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(node->GetEditMesh()->GetChannel(0)->values[0].z, before.z);

  // No subdivision preview.
  node->ApplySubdivision();
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(node->GetEditMesh()->GetFaces().GetCount(), 6);
}

TEST_F(EditOpsTest, FlatteningTwoNeighbouringFacesMovesTheirVerticesOntoOnePlane) {
  Edit* node = Edited(Finished(MeshFixtures::Cube()), 3);
  SelectFaces(*node->GetEditMesh(), {0, 2});
  node->FlattenFaces();
  ASSERT_EQ(History().GetUndoCount(), 1);
  const SurfaceChannel* p = node->GetEditMesh()->GetChannel(0);
  // The faces lie in y = 0 and z = 0 and share an edge, so 4 + 4 - 2 = 6 vertices move. Both face
  // centres have y + z = 0.5, which places the plane; the mean of the six vertices would have
  // given 4 / 6 instead.
  for (int v = 0; v < 6; ++v) EXPECT_NEAR(p->values[v].y + p->values[v].z, 0.5, 1e-12) << v;
  // The closing sequence ran: the normals follow the moved positions.
  const Vector n = node->GetEditMesh()->GetFaceNormal(0);
  EXPECT_NEAR(n.y, n.z, 1e-12);
}

TEST_F(EditOpsTest, ShadingGroupsAreAssignedAnnouncedAndSelected) {
  Edit* node = Edited(Finished(MeshFixtures::Grid2x2()), 3);
  ASSERT_EQ(node->GetEditMesh()->GetChannel(CustomDataSurfacePoly::SlotNormals)->values.GetCount(), 9);
  SelectFaces(*node->GetEditMesh(), {0});
  node->SetAttributeInt32(Edit::kShadingGroupId, 3);
  // Messages sent while the node was being shown are dropped, so the first one found below comes
  // from the assignment.
  log.messages.clear();
  node->SetFacesShadingGroup();
  EXPECT_EQ(node->GetEditMesh()->GetFaces()[0].shadingGroup, 3);
  EXPECT_EQ(node->GetEditMesh()->GetFaces()[1].shadingGroup, 0);
  const std::vector<std::int64_t> groups = log.Of(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SHADING);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), 3);
  // The flat grid's normals now part at the group's border: its three corners shared with
  // the other faces get a normal of their own.
  EXPECT_EQ(node->GetEditMesh()->GetChannel(CustomDataSurfacePoly::SlotNormals)->values.GetCount(), 12);

  // No face is selected now, so group 3 cannot be taken from a selection. Faces 0 and 3 carry it
  // and have to end up selected.
  node->GetEditMesh()->GetFaces()[0].flags &= ~MeshFlags::kSelected;
  node->GetEditMesh()->GetFaces()[3].shadingGroup = 3;
  node->SelectSameShadedFaces();
  const bool selected[] = {true, false, false, true};
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ((node->GetEditMesh()->GetFaces()[f].flags & MeshFlags::kSelected) != 0, selected[f]) << f;
  EXPECT_EQ(Newest(), "Select Same Shaded Faces");
  EXPECT_EQ(node->GetAttributeInt32(Edit::kSelectedCountId), 2);
}

std::vector<std::int32_t> LinkTargets(const Edit* node) {
  std::vector<std::int32_t> targets;
  const DataContainer* group = node->GetLevel4Attributes();
  for (int i = 0; i < group->GetArrayCount(Edit::kMaterialLinksId); ++i) {
    const Link* link = group->GetArrayItemLink(Edit::kMaterialLinksId, i);
    // An entry without a link reads -100, which keeps it apart from -1, the id of a face without
    // material.
    targets.push_back(link ? link->GetTargetId() : -100);
  }
  return targets;
}

TEST_F(EditOpsTest, MaterialLinksFollowTheFacesWhateverTheArrayHeldBefore) {
  Edit* node = Edited(Finished(MeshFixtures::Cube()), 3);
  node->GetEditMesh()->GetFaces()[5].frontMaterialId = 42;
  node->UpdateMaterialLinks();
  EXPECT_EQ(LinkTargets(node), std::vector<std::int32_t>{42});
  // The face loses its material but the links are not updated, so the array still holds 42 when
  // the next assignment rebuilds it.
  node->GetEditMesh()->GetFaces()[5].frontMaterialId = -1;

  SelectFaces(*node->GetEditMesh(), {3});
  node->SetFacesMaterial(9, false, true);
  // Without this, face 3 would still be selected and take material 7 on its front as well.
  for (int f = 0; f < 6; ++f) node->GetEditMesh()->GetFaces()[f].flags &= ~MeshFlags::kSelected;
  SelectFaces(*node->GetEditMesh(), {1});
  node->SetFacesMaterial(7, true, false);
  EXPECT_EQ(History().GetUndoCount(), 2);
  EXPECT_EQ(Newest(), "Faces Material Change");
  // The order follows the faces, not the time of assignment: 7 is on face 1 and 9 on face 3,
  // although 9 was assigned first.
  EXPECT_EQ(LinkTargets(node), (std::vector<std::int32_t>{7, 9}));
  const DataContainer* group = node->GetLevel4Attributes();
  EXPECT_EQ(group->GetArrayItemLink(Edit::kMaterialLinksId, 0)->GetClassId(), 0x7300);

  // Undo brings the links back with the mesh.
  History().Undo();
  EXPECT_EQ(LinkTargets(node), std::vector<std::int32_t>{9});
  EXPECT_EQ(node->GetEditMesh()->GetFaces()[1].frontMaterialId, -1);
}

TEST_F(EditOpsTest, AnImportedNodeLinksTheMaterialsOfItsBaseMesh) {
  CustomDataSurfacePoly* mesh = Finished(MeshFixtures::Cube());
  mesh->GetFaces()[0].backMaterialId = 12;
  mesh->GetFaces()[2].frontMaterialId = 11;
  mesh->GetFaces()[4].frontMaterialId = 12;
  Edit* node = AddEditNode(mesh);
  ASSERT_FALSE(node->IsBeingEdited());
  node->UpdateMaterialLinks();
  // Material 12 is used on the back of face 0 and the front of face 4 but is linked once, at its
  // first use, ahead of 11 on face 2.
  EXPECT_EQ(LinkTargets(node), (std::vector<std::int32_t>{12, 11}));
}

TEST_F(EditOpsTest, MaterialsNeedFacesModeAndOneSelectedMaterial) {
  Edit* node = Edited(Finished(MeshFixtures::Cube()), 1);
  SelectFaces(*node->GetEditMesh(), {0});
  node->SetFacesMaterial(7, true, false);
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(node->GetEditMesh()->GetFaces()[0].frontMaterialId, -1);
  EXPECT_EQ(status.texts, std::vector<std::string>{"Faces mode must be selected to assign material"});
  EXPECT_EQ(status.values, std::vector<std::int32_t>{4});

  // In faces mode without a selected material the faces lose theirs.
  SetMode(3);
  // A material is put on first so that its removal can be seen; clearing it counts as a change and
  // records a step.
  node->GetEditMesh()->GetFaces()[0].frontMaterialId = 5;
  ASSERT_TRUE(node->ExecuteCommand(Edit::kMaterialFront));
  EXPECT_EQ(node->GetEditMesh()->GetFaces()[0].frontMaterialId, -1);
  EXPECT_EQ(History().GetUndoCount(), 1);
}

TEST_F(EditOpsTest, MirrorMakesTheWholeAndSwitchesThePreviewOff) {
  Edit* node = Edited(HalfCube(), 3);
  node->SetAttributeBool(Edit::kMirrorOnId, true);
  node->SetAttributeInt32(Edit::kMirrorAxisId, 0);
  // The preview is brought into line with the attributes here; setting them comes first.
  node->FinishMeshEdit();
  ASSERT_NE(node->GetMirrorPreview(), nullptr);
  node->ApplyMirror();
  ASSERT_EQ(History().GetUndoCount(), 1);
  CustomDataSurfacePoly* whole = node->GetEditMesh();
  EXPECT_EQ(whole, node->GetBaseMesh());
  // The half has 8 vertices, 4 of them on the mirror plane and shared by both sides: 8 + 8 - 4 =
  // 12. Its 5 faces simply double.
  EXPECT_EQ(whole->GetChannel(0)->values.GetCount(), 12);
  EXPECT_EQ(whole->GetFaces().GetCount(), 10);
  EXPECT_FALSE(node->GetAttributeBool(Edit::kMirrorOnId));
  EXPECT_EQ(node->GetMirrorPreview(), nullptr);
  // The closing sequence gave the new mesh its normals.
  EXPECT_NE(whole->GetChannel(CustomDataSurfacePoly::SlotNormals), nullptr);

  // Undo covers the node's attributes along with the mesh, so the mirror is on again and its
  // preview returns.
  History().Undo();
  EXPECT_EQ(node->GetEditMesh()->GetChannel(0)->values.GetCount(), 8);
  EXPECT_TRUE(node->GetAttributeBool(Edit::kMirrorOnId));
  EXPECT_NE(node->GetMirrorPreview(), nullptr);
}

TEST_F(EditOpsTest, SubdivideAdoptsThePreviewAndUndoBringsBackTheCage) {
  Edit* node = Edited(Finished(MeshFixtures::Cube()), 3);
  node->SetAttributeInt32(Edit::kSubdivisionLevelsId, 2);
  node->FinishMeshEdit();
  CustomDataSurfacePoly* preview = node->GetSubdivisionPreview();
  ASSERT_NE(preview, nullptr);
  // Each level turns a quad into four, so two levels give 6 * 4 * 4 = 96.
  ASSERT_EQ(preview->GetFaces().GetCount(), 96);
  ASSERT_TRUE(node->ExecuteCommand(Edit::kSubdivisionApply));
  EXPECT_EQ(History().GetUndoCount(), 1);
  EXPECT_EQ(Newest(), "Subdivide");
  // The preview object itself becomes the edit and base mesh, without a copy. The node must then
  // give up its preview pointer and set the levels to 0, or the result would be subdivided once
  // more.
  EXPECT_EQ(node->GetEditMesh(), preview);
  EXPECT_EQ(node->GetBaseMesh(), preview);
  EXPECT_EQ(node->GetSubdivisionPreview(), nullptr);
  EXPECT_EQ(node->GetAttributeInt32(Edit::kSubdivisionLevelsId), 0);

  History().Undo();
  EXPECT_EQ(node->GetEditMesh()->GetFaces().GetCount(), 6);
  EXPECT_EQ(node->GetAttributeInt32(Edit::kSubdivisionLevelsId), 2);
  ASSERT_NE(node->GetSubdivisionPreview(), nullptr);
  EXPECT_EQ(node->GetSubdivisionPreview()->GetFaces().GetCount(), 96);
}

TEST_F(EditOpsTest, SubdivideWithBothPreviewsMakesTheMirroredWholePermanent) {
  Edit* node = Edited(HalfCube(), 3);
  node->SetAttributeBool(Edit::kMirrorOnId, true);
  node->SetAttributeInt32(Edit::kSubdivisionLevelsId, 1);
  node->FinishMeshEdit();
  node->ApplySubdivision();
  // The mirrored whole has 5 + 5 = 10 faces, and one level makes 40 of them. The mirror has to go
  // off with it, since the mesh now contains both sides.
  EXPECT_EQ(node->GetEditMesh()->GetFaces().GetCount(), 40);
  EXPECT_FALSE(node->GetAttributeBool(Edit::kMirrorOnId));
  EXPECT_EQ(node->GetMirrorPreview(), nullptr);
}

TEST_F(EditOpsTest, WithoutPositionsSplitKeepsItsStepAndChangesNothing) {
  CustomDataSurfacePoly* mesh = Finished(MeshFixtures::Cube());
  Edit* node = Edited(mesh, 3);
  SelectFaces(*node->GetEditMesh(), {0});
  // Channel 0 holds the positions; the faces stay, so the split still has a selected face but no
  // points to work with.
  mesh->DeleteChannel(0);
  node->SplitFaces();
  // The step remains although no face was added, unlike flattening opposite faces, which records
  // none.
  EXPECT_EQ(History().GetUndoCount(), 1);
  EXPECT_EQ(mesh->GetFaces().GetCount(), 6);
}

}  // namespace
}  // namespace QEL::test
