/*
 * Drives an editable polygon node through the fixture and checks what each step leaves in the
 * mesh, the node's attributes, the toolbar messages and the undo history. A typical test sets a
 * selection mode, shows the node so that editing begins, writes selection flags straight into the
 * edit mesh, calls FinishSelectionChange to publish them, and then runs a command. Modes are 0 for
 * object, 1 for vertices, 2 for edges and 3 for faces. The edit options and the soft selection
 * settings are reached through static calls and so are shared state outside the node. Tests that
 * loop over cases therefore set the values they depend on before each check.
 */
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "EditNodeFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

// The offset sits in the fourth column, so a point with w = 1 is moved by it while a direction
// with w = 0 is not.
Matrix Translation(double x, double y, double z) {
  Matrix m = Matrix::Identity();
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

// Writes the stored matrix directly. The tests follow it with UpdateMesh, FinishSelectionChange or
// a command, which brings the node's world copies or answers up to date.
void SetWorldMatrix(Node* node, const Matrix& matrix) { node->GetNodeGroup()->SetMatrix(Node::kWorldMatrixId, matrix); }

// A value of another kind reads as a missing int32.
void MakeMissing(DataContainer* group, std::int32_t id) { group->SetBool(id, false); }

// The channel pointer is dereferenced without a check, so the mesh passed in must have a positions
// channel.
const SurfaceChannel& Positions(const CustomDataSurfacePoly& mesh) {
  return *mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
}

// Looks at a node that has been added to the library but not shown, so the values come from
// creation alone and not from a refresh during editing.
TEST_F(EditNodeTest, ANewNodeHoldsTheEditGroupDefaultsAndAnswersAsTheEditableClass) {
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::Create(&document);
  ASSERT_NE(node, nullptr);
  document.GetClassLibrary()->AddObject(node, nullptr);
  EXPECT_EQ(node->GetClassId(), 0x1511);
  EXPECT_EQ(node->GetClassIdMask(), 0xFFFF);
  EXPECT_EQ(node->GetClassLevel(), 0x400);
  EXPECT_EQ(node->GetIconId(), 16);
  EXPECT_TRUE(node->IsEditable());
  EXPECT_TRUE(node->EditsComponents());
  EXPECT_TRUE(node->StoresGeometry());
  EXPECT_FALSE(node->IsBeingEdited());
  EXPECT_EQ(node->GetHotElement(), -1);

  const DataContainer* group = node->GetLevel4Attributes();
  ASSERT_NE(group, nullptr);
  // Find is used instead of a typed getter so that an entry that is absent can be told from one
  // that holds zero. The kind is checked before the value for the same reason: these ids must be
  // stored as int32, the next group as bool.
  for (std::int32_t id : {0x5000, 0x5010, 0x5200, 0x5310, 0x5400}) {
    const Data* value = group->Find(id);
    ASSERT_NE(value, nullptr) << std::hex << id;
    EXPECT_EQ(value->GetKind(), DataKindInt32) << std::hex << id;
    EXPECT_EQ(value->GetInt32(), 0) << std::hex << id;
  }
  for (std::int32_t id : {0x5100, 0x5300, 0x5410, 0x5420, 0x5430}) {
    const Data* value = group->Find(id);
    ASSERT_NE(value, nullptr) << std::hex << id;
    EXPECT_EQ(value->GetKind(), DataKindBool) << std::hex << id;
    EXPECT_FALSE(value->GetBool()) << std::hex << id;
  }
  // The array must exist and be empty. A count of 0 alone would not show that the entry is there,
  // hence the separate check on Find.
  const Data* links = group->Find(NodeSurfacePolyEdit::kMaterialLinksId);
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->GetKind(), DataKindArray);
  EXPECT_EQ(group->GetArrayCount(NodeSurfacePolyEdit::kMaterialLinksId), 0);
  // The links array comes with Init, not with the template.
  EXPECT_EQ(NodeSurfacePolyEdit::GetPolyEditTemplate()->FindDescriptor(NodeSurfacePolyEdit::kMaterialLinksId), nullptr);

  // These switches are not part of the node's own attribute group; they are read from the
  // container returned by the static getter. The loop runs from 0x5500 to 0x5540 in steps of 0x10,
  // which gives five ids.
  const DataContainer* options = NodeSurfacePolyEdit::GetEditOptions();
  ASSERT_NE(options, nullptr);
  for (std::int32_t id = 0x5500; id <= 0x5540; id += 0x10) {
    ASSERT_NE(options->Find(id), nullptr) << std::hex << id;
    EXPECT_FALSE(options->GetBool(id)) << std::hex << id;
  }
}

// Builds the panel for a node without a mesh, so the rows must not depend on geometry.
TEST_F(EditNodeTest, ThePanelEndsWithTheEditOptionsBoundToTheSharedContainer) {
  NodeSurfacePolyEdit* node = AddEditNode(nullptr);
  std::unique_ptr<Dialog> dialog(node->BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  // The last seven rows are the edit options. The index has to be above 0 because the row just
  // before them is read at the end of the test.
  const std::int32_t first = dialog->GetRowCount() - 7;
  ASSERT_GT(first, 0);
  // The order matters: the rows are compared by position, so moving a check box in the panel or
  // adding a row after it makes this table fail.
  const struct {
    ControlKind kind;
    std::int32_t id;
  } rows[] = {{ControlKind::Group, 0x5A00},    {ControlKind::Section, 0x5A10},  {ControlKind::CheckBox, 0x5500},
              {ControlKind::CheckBox, 0x5510}, {ControlKind::CheckBox, 0x5520}, {ControlKind::CheckBox, 0x5530},
              {ControlKind::CheckBox, 0x5540}};
  for (std::int32_t i = 0; i < 7; ++i) {
    const Control* row = dialog->GetRow(first + i);
    EXPECT_EQ(row->GetKind(), rows[i].kind) << i;
    EXPECT_EQ(row->GetAttributeId(), rows[i].id) << i;
    // Even the group and section rows point to the shared container, not to the node's own
    // attributes.
    EXPECT_EQ(row->GetBinding().data, NodeSurfacePolyEdit::GetEditOptions()) << i;
    EXPECT_EQ(row->GetBinding().classId, NodeSurfacePolyEdit::kClassId) << i;
  }
  EXPECT_EQ(dialog->GetRow(first)->GetBinding().attributeTemplate, NodeSurfacePolyEdit::GetEditOptionsTemplate());
  // The polygon surface's own rows come first.
  EXPECT_EQ(dialog->GetRow(first - 1)->GetAttributeId(), NodeSurfacePoly::kAngleValueId);
}

// Follows one node out of editing and back in, with both previews switched on so that there is
// something to drop and to rebuild.
TEST_F(EditNodeTest, LeavingTheComponentModeEndsEditingAndComingBackRebuildsEverything) {
  NodeSurfacePolyEdit* node = EditCube(3);
  ASSERT_TRUE(node->IsBeingEdited());
  EXPECT_TRUE(DocumentBool(NodeSurfacePolyEdit::kDocumentEditingId));
  // The document carries the edit kind beside the editing flag: 2 while this node is edited, back
  // to 0 once editing ends.
  EXPECT_EQ(DocumentInt(NodeSurfacePolyEdit::kDocumentEditKindId), 2);
  // The edit mesh is the base mesh itself and not a copy, so an edit changes the node's geometry
  // directly.
  EXPECT_EQ(node->GetEditMesh(), node->GetBaseMesh());
  ASSERT_NE(node->GetWorldMesh(), nullptr);
  // The element count belongs to the current mode. The cube has 6 faces, 12 edges and 8 vertices,
  // so face mode gives 6 here and vertex mode gives 8 at the end of the test.
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kElementCountId), 6);
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kMirrorToggle));
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionMore));
  EXPECT_NE(node->GetMirrorPreview(), nullptr);
  EXPECT_NE(node->GetSubdivisionPreview(), nullptr);

  // Clearing the log here means that the messages checked below come from leaving the mode and not
  // from the commands above.
  log.messages.clear();
  SwitchMode(0);
  EXPECT_FALSE(node->IsBeingEdited());
  EXPECT_FALSE(DocumentBool(NodeSurfacePolyEdit::kDocumentEditingId));
  EXPECT_EQ(DocumentInt(NodeSurfacePolyEdit::kDocumentEditKindId), 0);
  for (CustomDataSurfacePoly* mesh : {node->GetWorldMesh(), node->GetMirrorPreview(), node->GetMirrorPreviewWorld(),
                                      node->GetSubdivisionPreview(), node->GetSubdivisionPreviewWorld()}) {
    EXPECT_EQ(mesh, nullptr);
  }
  // Comparing with a one-element list checks the count of messages as well as the value: a second
  // reset message would fail too.
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT), std::vector<std::int64_t>{0});
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL), std::vector<std::int64_t>{0});
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_CURVES_MIDPOINTS), std::vector<std::int64_t>{0});
  // Every command of the table is left to the command handler, which shows it disabled.
  bool enabled = true;
  // The return value says whether the node handles the command, while the out parameter says
  // whether it is enabled. Here the node declines altogether, which differs from answering
  // "disabled".
  EXPECT_FALSE(node->IsCommandEnabled(NodeSurfacePolyEdit::kMirrorToggle, &enabled));

  // The mirror and subdivision attributes were left on, so both previews come back without running
  // their commands again.
  SwitchMode(1);
  EXPECT_TRUE(node->IsBeingEdited());
  EXPECT_NE(node->GetWorldMesh(), nullptr);
  EXPECT_NE(node->GetMirrorPreview(), nullptr);
  EXPECT_NE(node->GetSubdivisionPreview(), nullptr);
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kElementCountId), 8);
}

// Being edited depends on the mode and on the node being shown, not on having a mesh. Code that
// runs while editing must therefore cope with a null edit mesh.
TEST_F(EditNodeTest, WithoutABaseMeshEditingBeginsButNoCommandTouchesAMesh) {
  SetMode(3);
  NodeSurfacePolyEdit* node = AddEditNode(nullptr);
  manager.Show(node);
  EXPECT_TRUE(node->IsBeingEdited());
  EXPECT_EQ(DocumentInt(NodeSurfacePolyEdit::kDocumentEditKindId), 2);
  EXPECT_EQ(node->GetEditMesh(), nullptr);
  EXPECT_EQ(node->GetWorldMesh(), nullptr);
  bool enabled = true;
  // The command is still recognised, so the call returns true and reports the command as disabled
  // through the out parameter.
  ASSERT_TRUE(node->IsCommandEnabled(NodeSurfacePolyEdit::kDelete, &enabled));
  EXPECT_FALSE(enabled);
  // A true result means that the command was handled, not that anything changed. The empty history
  // and the missing preview below show that nothing was done.
  EXPECT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSelectAll));
  EXPECT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kMirrorToggle));
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_EQ(node->GetMirrorPreview(), nullptr);
}

// The node has a mesh and the document is in face mode, but the manager was not told to show the
// node. The mode by itself does not start editing.
TEST_F(EditNodeTest, NothingIsHandledWhileTheNodeIsNotEdited) {
  NodeSurfacePolyEdit* node = AddEditNode(Finished(MeshFixtures::Cube()));
  SetMode(3);
  std::int32_t count = 0;
  const NodeSurfacePolyEdit::CommandRow* rows = NodeSurfacePolyEdit::GetCommandRows(count);
  // Fixes the size of the table, so adding or removing a command row means changing this number as
  // well.
  ASSERT_EQ(count, 29);
  for (std::int32_t i = 0; i < count; ++i) {
    bool answer = false;
    EXPECT_FALSE(node->IsCommandEnabled(rows[i].command, &answer)) << std::hex << rows[i].command;
    EXPECT_FALSE(node->IsCommandChecked(rows[i].command, &answer)) << std::hex << rows[i].command;
    EXPECT_FALSE(node->ExecuteCommand(rows[i].command)) << std::hex << rows[i].command;
  }
  EXPECT_EQ(History().GetUndoCount(), 0);
}

// Checks 12 chosen rows by command id, so the order of the table is free. The remaining rows are
// not compared here.
TEST_F(EditNodeTest, TheTableHoldsTheCommandsWithTheirIcons) {
  std::int32_t count = 0;
  const NodeSurfacePolyEdit::CommandRow* rows = NodeSurfacePolyEdit::GetCommandRows(count);
  const struct {
    std::int32_t command;
    std::int32_t icon;
  } expected[] = {{0x1500, 768}, {0x1510, 771}, {0x1511, 778}, {0x1512, 779}, {0x1513, 772}, {0x1516, 775},
                  {0x1517, 777}, {0x1518, 776}, {0x1530, 803}, {0x1533, 800}, {0x1540, 240}, {0x1555, 250}};
  for (const auto& row : expected) {
    // Without this flag a command that is absent from the table would pass unnoticed, as the icon
    // comparison would simply not run.
    bool found = false;
    for (std::int32_t i = 0; i < count; ++i) {
      if (rows[i].command != row.command) continue;
      found = true;
      EXPECT_EQ(rows[i].icon, row.icon) << std::hex << row.command;
    }
    EXPECT_TRUE(found) << std::hex << row.command;
  }
}

// The node is being edited here, so a refusal comes from the id having no row in the table and not
// from the edit state.
TEST_F(EditNodeTest, CommandsOutsideTheTableAreNotHandledWhileEditing) {
  NodeSurfacePolyEdit* node = EditCube(3);
  bool answer = false;
  for (std::int32_t id : {0x1503, 0x1520, 0x1525, 0x1545, 0x1556, 0x2000}) {
    EXPECT_FALSE(node->IsCommandEnabled(id, &answer)) << std::hex << id;
    EXPECT_FALSE(node->ExecuteCommand(id)) << std::hex << id;
  }
  // Ticks only for the commands that have one.
  EXPECT_FALSE(node->IsCommandChecked(NodeSurfacePolyEdit::kSelectAll, &answer));
  // Having a row in the table is not enough for a tick. Mirror apply can be asked whether it is
  // enabled, yet the tick query declines it.
  EXPECT_FALSE(node->IsCommandChecked(NodeSurfacePolyEdit::kMirrorApply, &answer));
}

// One row of the enable table: the state to set up, the command to ask about and the expected
// answer. The text identifies the row when a check fails.
struct EnableCase {
  const char* what;
  std::int32_t mode;
  // Selects vertex 2 when set, whatever the mode is; the next flag does the same with face 1. Both
  // can be set to show that a selection of the wrong kind does not count.
  bool selectVertex;
  bool selectFace;
  // -1 removes the value.
  std::int32_t shadingGroup;
  bool mirror;
  // Written straight into the attribute, so a row can start at a limit without stepping there
  // through commands.
  std::int32_t levels;
  std::int32_t command;
  bool enabled;
};

// Asks for the enabled state of commands under prepared conditions and does not execute them.
TEST_F(EditNodeTest, EnableRulesFollowModeCountAndAttributes) {
  using E = NodeSurfacePolyEdit;
  // Several rows come in pairs on both sides of a limit. The shading group can go up at 255 but
  // not at 256, and down at 1 but not at 0. Subdivision can go up at 5 levels but not at 6.
  const EnableCase cases[] = {
      {"select all in object mode", 0, false, false, 0, false, 0, E::kSelectAll, false},
      {"toggle all in edge mode", 2, false, false, 0, false, 0, E::kToggleAll, true},
      {"delete without selection", 3, false, false, 0, false, 0, E::kDelete, false},
      {"delete with a face", 3, false, true, 0, false, 0, E::kDelete, true},
      {"never 0x1511", 1, true, false, 0, false, 0, E::kUnused1511, false},
      {"never 0x1516", 1, true, false, 0, false, 0, E::kUnused1516, false},
      {"lock with a vertex", 1, true, false, 0, false, 0, E::kSubdivisionLock, true},
      {"lock in face mode", 3, false, true, 0, false, 0, E::kSubdivisionLock, false},
      {"colours with a vertex", 1, true, false, 0, false, 0, E::kVertexColors, true},
      {"combine in face mode", 3, false, true, 0, false, 0, E::kCombine, false},
      {"separate vertices", 1, true, false, 0, false, 0, E::kSeparate, true},
      {"split faces", 3, false, true, 0, false, 0, E::kSeparate, true},
      {"separate without selection", 1, false, false, 0, false, 0, E::kSeparate, false},
      {"flip without a face", 3, false, false, 0, false, 0, E::kFlipFaces, false},
      {"flip with a face", 3, false, true, 0, false, 0, E::kFlipFaces, true},
      {"flatten in vertex mode with a face flag", 1, true, true, 0, false, 0, E::kFlattenFaces, false},
      {"material with a face", 3, false, true, 0, false, 0, E::kMaterialBack, true},
      {"remove material without a face", 3, false, false, 0, false, 0, E::kMaterialRemove, false},
      {"group up at 255", 3, false, false, 255, false, 0, E::kShadingGroupUp, true},
      {"group up at 256", 3, false, false, 256, false, 0, E::kShadingGroupUp, false},
      {"group up when missing", 3, false, false, -1, false, 0, E::kShadingGroupUp, true},
      {"group up in vertex mode", 1, false, false, 0, false, 0, E::kShadingGroupUp, false},
      {"group down at 0", 3, false, false, 0, false, 0, E::kShadingGroupDown, false},
      {"group down at 1", 3, false, false, 1, false, 0, E::kShadingGroupDown, true},
      {"same shaded in face mode", 3, false, false, 0, false, 0, E::kSelectSameShaded, true},
      {"mirror toggle in object mode", 0, false, false, 0, false, 0, E::kMirrorToggle, true},
      {"mirror axis while off", 3, false, false, 0, false, 0, E::kMirrorAxisY, false},
      {"mirror apply while on", 3, false, false, 0, true, 0, E::kMirrorApply, true},
      {"more levels at 5", 3, false, false, 0, false, 5, E::kSubdivisionMore, true},
      {"more levels at 6", 3, false, false, 0, false, 6, E::kSubdivisionMore, false},
      {"fewer levels at 0", 3, false, false, 0, false, 0, E::kSubdivisionLess, false},
      {"freeze at 0", 3, false, false, 0, false, 0, E::kSubdivisionFreeze, false},
      {"apply at 1", 3, false, false, 0, false, 1, E::kSubdivisionApply, true},
      {"selected only at 1", 3, false, false, 0, false, 1, E::kSubdivisionSelectedOnly, true},
  };
  for (const EnableCase& c : cases) {
    // Takes the node of the previous case out of editing before a new one is built, so that each
    // case begins with its own node.
    manager.Show(nullptr);
    // Object mode is reached without a rebuild, as the node stays edited until one.
    NodeSurfacePolyEdit* node = EditCube(c.mode == 0 ? 3 : c.mode);
    SetMode(c.mode);
    CustomDataSurfacePoly& mesh = *node->GetEditMesh();
    if (c.selectVertex) SelectVertices(mesh, {2});
    if (c.selectFace) SelectFaces(mesh, {1});
    // Must run before the attributes are written below. It sets the shading group from the
    // selection in face mode and to 0 in the other modes, which would overwrite the value of the
    // case.
    node->FinishSelectionChange();
    DataContainer* group = node->GetLevel4Attributes();
    if (c.shadingGroup < 0) MakeMissing(group, NodeSurfacePolyEdit::kShadingGroupId);
    else group->SetInt32(NodeSurfacePolyEdit::kShadingGroupId, c.shadingGroup);
    group->SetBool(NodeSurfacePolyEdit::kMirrorOnId, c.mirror);
    group->SetInt32(NodeSurfacePolyEdit::kSubdivisionLevelsId, c.levels);
    // Starts from the opposite of the expected answer, so a call that returns true without writing
    // the out parameter fails.
    bool enabled = !c.enabled;
    // Disabled commands must also return true here: a row with a false expectation is still a
    // command that the node handles.
    ASSERT_TRUE(node->IsCommandEnabled(c.command, &enabled)) << c.what;
    EXPECT_EQ(enabled, c.enabled) << c.what;
  }
}

// Writes the attributes directly instead of running commands, which shows that a tick is derived
// from the stored value at the time of the question.
TEST_F(EditNodeTest, TicksFollowTheAttributesAndAMissingAxisCountsAsX) {
  using E = NodeSurfacePolyEdit;
  NodeSurfacePolyEdit* node = EditCube(3);
  DataContainer* group = node->GetLevel4Attributes();
  MakeMissing(group, E::kMirrorAxisId);
  // Checks that the command has a tick at all and returns its state. Starting from false keeps the
  // result defined when the command is not handled.
  const auto ticked = [node](std::int32_t command) {
    bool answer = false;
    EXPECT_TRUE(node->IsCommandChecked(command, &answer)) << std::hex << command;
    return answer;
  };
  EXPECT_TRUE(ticked(E::kMirrorAxisX));
  EXPECT_FALSE(ticked(E::kMirrorAxisY));
  EXPECT_FALSE(ticked(E::kMirrorAxisZ));
  // Axis value 2 stands for Z. Setting it also clears the tick on X, since the three axis commands
  // read the same attribute.
  group->SetInt32(E::kMirrorAxisId, 2);
  EXPECT_FALSE(ticked(E::kMirrorAxisX));
  EXPECT_TRUE(ticked(E::kMirrorAxisZ));

  // Pairs each switch command with the bool that drives its tick.
  const struct {
    std::int32_t command;
    std::int32_t attribute;
  } switches[] = {{E::kSubdivisionLock, E::kLockStateId},          {E::kMirrorToggle, E::kMirrorOnId},
                  {E::kSubdivisionFreeze, E::kSubdivisionFreezeId}, {E::kSubdivisionHideCage, E::kSubdivisionHideCageId},
                  {E::kSubdivisionSelectedOnly, E::kSubdivisionSelectedOnlyId}};
  // Checks both states, so a tick that is stuck on or off is caught.
  for (const auto& row : switches) {
    group->SetBool(row.attribute, true);
    EXPECT_TRUE(ticked(row.command)) << std::hex << row.command;
    group->SetBool(row.attribute, false);
    EXPECT_FALSE(ticked(row.command)) << std::hex << row.command;
  }
}

TEST_F(EditNodeTest, SubdivisionLevelCommandsRebuildThePreviewAndTellTheToolBar) {
  NodeSurfacePolyEdit* node = EditCube(3);
  // The matrix is set before the commands, so the world copy of the preview has to be built with
  // the offset of 5 in x.
  SetWorldMatrix(node, Translation(5, 0, 0));
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionMore));
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionMore));
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSubdivisionLevelsId), 2);
  ASSERT_NE(node->GetSubdivisionPreview(), nullptr);
  // One level splits a four-sided face into four. Two levels on the cube's 6 faces give 6 * 4 * 4
  // = 96.
  EXPECT_EQ(node->GetSubdivisionPreview()->GetFaces().GetCount(), 96);
  ASSERT_NE(node->GetSubdivisionPreviewWorld(), nullptr);
  const SurfaceChannel& local = Positions(*node->GetSubdivisionPreview());
  const SurfaceChannel& world = Positions(*node->GetSubdivisionPreviewWorld());
  EXPECT_NEAR(world.values[0].x, local.values[0].x + 5, 1e-12);
  // The refresh commands record nothing.
  EXPECT_EQ(History().GetUndoCount(), 0);

  // With no stored level, one step down ends at -1 and is not held at 0. A level below 1 leaves
  // neither preview, and the toolbar receives the same -1 that the attribute holds.
  MakeMissing(node->GetLevel4Attributes(), NodeSurfacePolyEdit::kSubdivisionLevelsId);
  log.messages.clear();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionLess));
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSubdivisionLevelsId), -1);
  EXPECT_EQ(node->GetSubdivisionPreview(), nullptr);
  EXPECT_EQ(node->GetSubdivisionPreviewWorld(), nullptr);
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SUBDIVISION), std::vector<std::int64_t>{-1});
}

TEST_F(EditNodeTest, TheMirrorPreviewHoldsOnlyTheMirrorImageOnTheChosenAxis) {
  NodeSurfacePolyEdit* node = EditCube(3);
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kMirrorToggle));
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kMirrorAxisY));
  ASSERT_NE(node->GetMirrorPreview(), nullptr);
  ASSERT_NE(node->GetMirrorPreviewWorld(), nullptr);
  const SurfaceChannel& edit = Positions(*node->GetEditMesh());
  const SurfaceChannel& mirror = Positions(*node->GetMirrorPreview());
  // Equal counts show that the preview contains the image alone. If it also held the original, it
  // would have twice as many positions.
  ASSERT_EQ(mirror.values.GetCount(), edit.values.GetCount());
  for (std::int32_t i = 0; i < edit.values.GetCount(); ++i) {
    // Mirroring on Y negates y and keeps x, and the positions keep their order, so index i can be
    // compared directly in both meshes.
    EXPECT_DOUBLE_EQ(mirror.values[i].x, edit.values[i].x);
    EXPECT_DOUBLE_EQ(mirror.values[i].y, -edit.values[i].y);
  }
  // The second toggle switches the mirror off, which must drop the local preview and its world
  // copy together.
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kMirrorToggle));
  EXPECT_EQ(node->GetMirrorPreview(), nullptr);
  EXPECT_EQ(node->GetMirrorPreviewWorld(), nullptr);
}

// One row per mode and command, with the history label and the number of selected elements
// expected after the command has run.
struct WholeSelectionCase {
  std::int32_t mode;
  std::int32_t command;
  const char16_t* label;
  std::int32_t selected;
};

// Each case starts with element 0 of each kind selected. Toggling therefore ends one short of the
// total: 8 - 1 = 7 vertices, 12 - 1 = 11 edges and 6 - 1 = 5 faces.
TEST_F(EditNodeTest, WholeSelectionCommandsRecordTheirLabelAndChangeTheModesElements) {
  using E = NodeSurfacePolyEdit;
  const WholeSelectionCase cases[] = {
      {1, E::kSelectAll, u"Select All Vertices", 8},  {2, E::kSelectAll, u"Select All Edges", 12},
      {3, E::kSelectAll, u"Select All Faces", 6},     {1, E::kDeselectAll, u"Deselect All Vertices", 0},
      {2, E::kDeselectAll, u"Deselect All Edges", 0}, {3, E::kDeselectAll, u"Deselect All Faces", 0},
      {1, E::kToggleAll, u"Toggle All Vertices", 7},  {2, E::kToggleAll, u"Toggle All Edges", 11},
      {3, E::kToggleAll, u"Toggle All Faces", 5},
  };
  for (const WholeSelectionCase& c : cases) {
    manager.Show(nullptr);
    NodeSurfacePolyEdit* node = EditCube(c.mode);
    CustomDataSurfacePoly& mesh = *node->GetEditMesh();
    // The flags are written without FinishSelectionChange, so the count checked below has to come
    // from the command's own recount of the mesh.
    mesh.GetVertices()[0].flags |= MeshFlags::kSelected;
    mesh.GetEdges()[0].flags |= MeshFlags::kSelected;
    mesh.GetFaces()[0].flags |= MeshFlags::kSelected;
    History().ClearUndo();
    // The history is compared with this count, taken after the node is set up, so that exactly one
    // new step is credited to the command.
    const std::int32_t before = History().GetUndoCount();
    ASSERT_TRUE(node->ExecuteCommand(c.command));
    EXPECT_EQ(History().GetUndoCount(), before + 1);
    EXPECT_EQ(NewestLabel(), String(c.label));
    EXPECT_EQ(node->GetAttributeInt32(E::kSelectedCountId), c.selected) << c.mode << " " << std::hex << c.command;
    // Only the mode's own elements change.
    if (c.mode != 3) {
      EXPECT_TRUE(mesh.GetFaces()[0].flags & MeshFlags::kSelected);
    }
    // Together with the check above, this shows that deselecting or toggling one kind does not
    // spread to elements of another: after deselecting all faces, vertex 0 is still selected.
    if (c.mode != 1) {
      EXPECT_TRUE(mesh.GetVertices()[0].flags & MeshFlags::kSelected);
    }
  }
}

TEST_F(EditNodeTest, SelectAllInObjectModeChangesNothingAndRecordsNothing) {
  NodeSurfacePolyEdit* node = EditCube(3);
  // Writes the mode straight into the document without a rebuild, so the node is still edited and
  // handles the command, but has no kind of element to select.
  document.GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 0);
  EXPECT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSelectAll));
  EXPECT_EQ(History().GetUndoCount(), 0);
}

// Covers the empty selection, where there is nothing to average.
TEST_F(EditNodeTest, DeselectAllLeavesTheCentreAtTheOriginAndNoNormal) {
  NodeSurfacePolyEdit* node = EditCube(3);
  SelectFaces(*node->GetEditMesh(), {1});
  node->FinishSelectionChange();
  // Face 1 is the top of the unit cube, so its centre is (0.5, 0.5, 1) and its normal points along
  // +z. The argument true asks for local coordinates.
  EXPECT_VECTOR_NEAR(node->GetSelectionCenter(true), 0.5, 0.5, 1.0);
  EXPECT_VECTOR_NEAR(node->GetSelectionNormal(), 0.0, 0.0, 1.0);
  node->DeselectAllFaces();
  const Vector centre = node->GetSelectionCenter(true);
  EXPECT_VECTOR_NEAR(centre, 0.0, 0.0, 0.0);
  // The empty answers keep their type: the centre is a point with w = 1 and the normal is a
  // direction with w = 0. With other values, a translation would be left out of the centre or
  // added to the normal.
  EXPECT_EQ(centre.w, 1.0);
  const Vector normal = node->GetSelectionNormal();
  EXPECT_VECTOR_NEAR(normal, 0.0, 0.0, 0.0);
  EXPECT_EQ(normal.w, 0.0);
}

// Uses a rotation together with an offset, because an offset alone could not reveal a normal that
// was left in local space.
TEST_F(EditNodeTest, CentreAndNormalAreLocalAndAnsweredInWorldUnlessTheLocalOptionIsOn) {
  NodeSurfacePolyEdit* node = EditCube(3);
  Matrix world;
  world.SetRotationX(90.0);
  world.m[0][3] = 10.0;
  SetWorldMatrix(node, world);
  SelectFaces(*node->GetEditMesh(), {1});
  node->FinishSelectionChange();
  Vector expected;
  // With w = 0 the offset of 10 has no effect on the normal. The centre below has w = 1, and since
  // a rotation about X leaves x alone, its x becomes 0.5 + 10 = 10.5.
  Matrix::TransformVector(expected, world, Vector{0.0, 0.0, 1.0, 0.0});
  EXPECT_VECTOR_NEAR(node->GetSelectionNormal(), expected.x, expected.y, expected.z);
  Matrix::TransformVector(expected, world, Vector{0.5, 0.5, 1.0, 1.0});
  EXPECT_VECTOR_NEAR(node->GetSelectionCenter(false), expected.x, expected.y, expected.z);

  // The pivot set in world space is kept in local coordinates.
  node->SetSelectionPivot(Vector{12.0, 3.0, 4.0, 1.0}, false);
  EXPECT_VECTOR_NEAR(node->GetSelectionCenter(false), 12.0, 3.0, 4.0);
  Vector local;
  // The inverse takes the world pivot back to local space to check what was stored. For x this is
  // 12 - 10 = 2.
  Matrix inverse = world;
  inverse.InvertAffine();
  Matrix::TransformVector(local, inverse, Vector{12.0, 3.0, 4.0, 1.0});
  EXPECT_VECTOR_NEAR(node->GetSelectionCenter(true), local.x, local.y, local.z);

  // With the local option on, the false argument no longer leads to a conversion: the pivot is
  // stored and returned as given, and the normal is answered as the local +z.
  document.GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentLocalMeshId, 1);
  node->SetSelectionPivot(Vector{1.0, 2.0, 3.0, 1.0}, false);
  EXPECT_VECTOR_NEAR(node->GetSelectionCenter(false), 1.0, 2.0, 3.0);
  EXPECT_VECTOR_NEAR(node->GetSelectionNormal(), 0.0, 0.0, 1.0);
}

// Separates the selection flags, which stay in the mesh across modes, from the display flags,
// which are derived from them for the current mode.
TEST_F(EditNodeTest, DisplayFlagsShowTheSelectionOfTheCurrentModeAndTheHotElement) {
  NodeSurfacePolyEdit* node = EditCube(1);
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  SelectVertices(mesh, {2});
  SelectFaces(mesh, {0});
  // A hot index alone is not displayed. Until the document reports hovering, vertex 5 is merely
  // shown.
  node->SetHotElement(5);
  node->UpdateMesh(true);
  EXPECT_EQ(mesh.GetVertices()[2].displayFlags, MeshDisplayFlags::kShown | MeshDisplayFlags::kSelected);
  EXPECT_EQ(mesh.GetVertices()[5].displayFlags, MeshDisplayFlags::kShown);
  // Face 0 is selected in the mesh, but vertex mode leaves its selection out of the display.
  EXPECT_EQ(mesh.GetFaces()[0].displayFlags, MeshDisplayFlags::kShown);

  document.hover = true;
  node->UpdateMesh(true);
  EXPECT_EQ(mesh.GetVertices()[5].displayFlags, MeshDisplayFlags::kShown | MeshDisplayFlags::kHot);
  // The hot index names a vertex in vertex mode only.
  EXPECT_EQ(mesh.GetFaces()[5].displayFlags, MeshDisplayFlags::kShown);
  EXPECT_EQ(mesh.GetEdges()[5].displayFlags, MeshDisplayFlags::kShown);

  // No selection flag is touched here. The switch alone turns the display round: vertex 2 loses
  // its highlight and face 0 gains one.
  SwitchMode(3);
  EXPECT_EQ(mesh.GetVertices()[2].displayFlags, MeshDisplayFlags::kShown);
  EXPECT_EQ(mesh.GetFaces()[0].displayFlags, MeshDisplayFlags::kShown | MeshDisplayFlags::kSelected);
}

TEST_F(EditNodeTest, EditOptionsSwitchTheirEditFlagBitsWhenChanged) {
  NodeSurfacePolyEdit* node = EditCube(3);
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  DataContainer* options = NodeSurfacePolyEdit::GetEditOptions();
  // The bits do not follow the order of the options: 0x5530 maps to 0x400 and 0x5540 to 0x200, so
  // a bit cannot be worked out by shifting with the row index.
  const struct {
    std::int32_t option;
    std::uint32_t bit;
  } rows[] = {{0x5500, 0x40}, {0x5510, 0x80}, {0x5520, 0x100}, {0x5530, 0x400}, {0x5540, 0x200}};
  for (const auto& row : rows) {
    options->SetBool(row.option, true);
    // The option lives in the shared container, so the test passes the changed id to the node
    // itself; this call is what carries the value into the mesh's edit flags.
    node->OnAttributesChanged(row.option);
    // The mask 0x7C0 is the sum of the five bits in the table. Comparing the masked value for
    // equality also shows that the other four stay clear.
    EXPECT_EQ(mesh.GetEditFlags() & 0x7C0u, row.bit) << std::hex << row.option;
    // Switching off again checks that the bit is cleared, and leaves the shared container without
    // this option for the next row.
    options->SetBool(row.option, false);
    node->OnAttributesChanged(row.option);
    EXPECT_EQ(mesh.GetEditFlags() & 0x7C0u, 0u) << std::hex << row.option;
  }
}

// A vertex at local z = 1 must appear at z = 8 in the world copy while the edit mesh keeps 1.
// Writing world positions into the edit mesh would add the offset again on the next refresh.
TEST_F(EditNodeTest, TheWorldCopyFollowsTheWorldMatrixAndTheEditMeshStaysLocal) {
  NodeSurfacePolyEdit* node = EditCube(3);
  SetWorldMatrix(node, Translation(0, 0, 7));
  node->UpdateMesh(true);
  ASSERT_NE(node->GetWorldMesh(), nullptr);
  const SurfaceChannel& world = Positions(*node->GetWorldMesh());
  const SurfaceChannel& local = Positions(*node->GetEditMesh());
  for (std::int32_t i = 0; i < local.values.GetCount(); ++i) {
    EXPECT_DOUBLE_EQ(world.values[i].z, local.values[i].z + 7) << i;
  }
}

// The two selected faces have different groups, so the result shows which one decides: 7 from face
// 3, not 4 from face 1.
TEST_F(EditNodeTest, FaceModeFollowsTheLastSelectedFacesShadingGroupOtherModesReset) {
  NodeSurfacePolyEdit* node = EditCube(3);
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  mesh.GetFaces()[1].shadingGroup = 4;
  mesh.GetFaces()[3].shadingGroup = 7;
  SelectFaces(mesh, {1, 3});
  log.messages.clear();
  node->FinishSelectionChange();
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kShadingGroupId), 7);
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SHADING), std::vector<std::int64_t>{7});
  // The faces keep their groups and flags, but the attribute goes back to 0 because a shading
  // group has no meaning for a vertex selection.
  SwitchMode(1);
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kShadingGroupId), 0);
}

// One combination of the shared settings, with the weight expected on the neighbour of the
// selected vertex and the state expected for the show-weights edit flag.
struct SoftCase {
  const char* what;
  bool enabled;
  bool showWeights;
  double radius;
  float neighbourWeight;
  bool showBit;
};

// For a linear falloff the weight is 1 - distance / radius. The neighbour at distance 1 gets 1 - 1
// / 2 = 0.5 with radius 2, and 0 with radius 0.5, as it then lies outside.
TEST_F(EditNodeTest, SoftSelectionWeightsComeFromTheSharedSettings) {
  const SoftCase cases[] = {
      {"off", false, true, 2.0, 0.0f, false},
      {"on, linear over 2", true, true, 2.0, 0.5f, true},
      {"on, weights hidden", true, false, 2.0, 0.5f, false},
      {"on, radius below the edge", true, true, 0.5, 0.0f, true},
  };
  for (const SoftCase& c : cases) {
    manager.Show(nullptr);
    NodeSurfacePolyEdit* node = EditCube(1);
    // The settings must be in place before FinishSelectionChange, which is the call that computes
    // the weights from them.
    DataContainer* settings = SoftSelectionSettings::Get();
    settings->SetBool(SoftSelectionSettings::kEnabledId, c.enabled);
    settings->SetBool(SoftSelectionSettings::kShowWeightsId, c.showWeights);
    settings->SetFloat64(SoftSelectionSettings::kRadiusId, c.radius);
    CustomDataSurfacePoly& mesh = *node->GetEditMesh();
    SelectVertices(mesh, {0});
    node->FinishSelectionChange();
    // The selected vertex has full weight in all four cases, including the one with soft selection
    // switched off.
    EXPECT_FLOAT_EQ(mesh.GetVertices()[0].weight, 1.0f) << c.what;
    // Vertex 1 lies one unit from vertex 0.
    EXPECT_FLOAT_EQ(mesh.GetVertices()[1].weight, c.neighbourWeight) << c.what;
    // The flag needs both settings: it stays clear when soft selection is off even though showing
    // is on. It does not depend on a neighbour being in reach, as the last case shows.
    EXPECT_EQ((mesh.GetEditFlags() & NodeSurfacePolyEdit::kEditShowWeights) != 0, c.showBit) << c.what;
  }
}

// Reads the settings without creating a node, since they belong to no single one. The template's
// class id of -1 reflects that as well.
TEST_F(EditNodeTest, TheSharedSoftSelectionSettingsHoldTheirDefaults) {
  const DataContainer* settings = SoftSelectionSettings::Get();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->GetBool(SoftSelectionSettings::kEnabledId));
  EXPECT_TRUE(settings->GetBool(SoftSelectionSettings::kShowWeightsId));
  EXPECT_EQ(settings->GetInt32(SoftSelectionSettings::kDistanceId), 0);
  EXPECT_EQ(settings->GetInt32(SoftSelectionSettings::kFalloffId), 2);
  EXPECT_EQ(settings->GetFloat64(SoftSelectionSettings::kRadiusId), 1.0);
  EXPECT_EQ(SoftSelectionSettings::GetTemplate()->GetClassId(), -1);
}

// Runs the same command twice on two vertices that share a state: the first run locks both, the
// second unlocks both, and the lock attribute follows.
TEST_F(EditNodeTest, SubdivisionLockTogglesAsDisplayedByTheFirstSelectedVertex) {
  NodeSurfacePolyEdit* node = EditCube(1);
  CustomDataSurfacePoly& mesh = *node->GetEditMesh();
  SelectVertices(mesh, {3, 6});
  node->FinishSelectionChange();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionLock));
  EXPECT_EQ(NewestLabel(), String(u"Subdivision Lock Vertices"));
  EXPECT_TRUE(mesh.GetVertices()[3].flags & MeshFlags::kLocked);
  EXPECT_TRUE(mesh.GetVertices()[6].flags & MeshFlags::kLocked);
  EXPECT_TRUE(node->GetAttributeBool(NodeSurfacePolyEdit::kLockStateId));
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionLock));
  EXPECT_FALSE(mesh.GetVertices()[3].flags & MeshFlags::kLocked);
  EXPECT_FALSE(mesh.GetVertices()[6].flags & MeshFlags::kLocked);
  EXPECT_FALSE(node->GetAttributeBool(NodeSurfacePolyEdit::kLockStateId));
  // One step for each run of the command. Publishing the selection beforehand added none.
  EXPECT_EQ(History().GetUndoCount(), 2);
}

TEST_F(EditNodeTest, EveryMeshEditEndsWithTheClosingMessagesInOrder) {
  NodeSurfacePolyEdit* node = EditCube(1);
  SelectVertices(*node->GetEditMesh(), {1});
  node->FinishSelectionChange();
  // The selection change sends messages of its own, so the log is emptied to leave just those of
  // the command.
  log.messages.clear();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSubdivisionLock));
  // The size is unsigned, so with fewer than three entries n - 3 would wrap round to a huge index.
  // The assertion stops the test before that.
  ASSERT_GE(log.messages.size(), 3u);
  const auto n = log.messages.size();
  // The order of the last three is part of the contract: first the attribute panel, with the
  // node's id, then the toolbar, and the view last, when the other two have been told.
  EXPECT_EQ(log.messages[n - 3], std::make_pair(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, std::int64_t{node->GetObjectId()}));
  EXPECT_EQ(log.messages[n - 2], std::make_pair(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, std::int64_t{0}));
  EXPECT_EQ(log.messages[n - 1], std::make_pair(MESSAGE_UI_VIEW_UPDATE, std::int64_t{0}));
  // The counts are sent once per edit: 1 selected vertex out of 8.
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT), std::vector<std::int64_t>{1});
  EXPECT_EQ(log.Of(MESSAGE_UI_TOOLBAR_MODELING_SELECTION_TOTAL), std::vector<std::int64_t>{8});
}

// One run of the colour command: whether vertices are selected, how the picker ends and whether a
// history step is expected.
struct ColorCase {
  const char* what;
  bool select;
  std::int32_t answer;
  bool recorded;
};

// The picker takes a scripted answer instead of waiting for a user. Pressing OK with nothing
// selected still records a step although no colour changes; cancelling records none.
TEST_F(EditNodeTest, ChangeVerticesColorsRecordsOnlyWhenThePickerEndsWithOk) {
  const Color red{1, 0, 0, 1};
  const Color green{0, 1, 0, 0.5};
  const ColorCase cases[] = {
      {"selected, ok", true, ColorPicker::kResultOk, true},
      {"selected, cancel", true, ColorPicker::kResultCancel, false},
      {"nothing selected, ok", false, ColorPicker::kResultOk, true},
  };
  for (const ColorCase& c : cases) {
    manager.Show(nullptr);
    // Clears the runs recorded by the previous case, as the check below expects exactly one start
    // colour.
    ColorPicker::ResetScript();
    History().ClearUndo();
    NodeSurfacePolyEdit* node = EditCube(1);
    CustomDataSurfacePoly& mesh = *node->GetEditMesh();
    // Vertex 4 is the first selected one, so its red must become the picker's start colour.
    // Without a selection the picker starts with white.
    mesh.GetVertices()[4].color = red;
    if (c.select) SelectVertices(mesh, {4, 5});
    node->FinishSelectionChange();
    ColorPicker::ScriptAnswer(c.answer, green);
    const std::int32_t before = History().GetUndoCount();
    ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kVertexColors));
    ASSERT_EQ(ColorPicker::GetRunStartColors().GetCount(), 1) << c.what;
    const Color start = ColorPicker::GetRunStartColors()[0];
    const Color expectedStart = c.select ? red : Color{1, 1, 1, 1};
    EXPECT_EQ(start.red, expectedStart.red) << c.what;
    EXPECT_EQ(start.green, expectedStart.green) << c.what;
    EXPECT_EQ(History().GetUndoCount(), before + (c.recorded ? 1 : 0)) << c.what;
    if (c.recorded) {
      EXPECT_EQ(NewestLabel(), String(u"Change Vertices Colors")) << c.what;
    }
    const bool changed = c.select && c.answer == ColorPicker::kResultOk;
    // Vertex 5 starts with no green, so 1.0 proves that the picked colour reached it. The alpha of
    // 0.5 must arrive with it, and vertex 4 must lose its red.
    EXPECT_EQ(mesh.GetVertices()[5].color.green, changed ? 1.0 : 0.0) << c.what;
    if (changed) {
      EXPECT_EQ(mesh.GetVertices()[5].color.alpha, 0.5) << c.what;
    }
    EXPECT_EQ(mesh.GetVertices()[4].color.red, changed ? 0.0 : 1.0) << c.what;
  }
}

// The centre of the grid is shared by four faces. Separating it gives each face its own vertex, so
// 9 - 1 + 4 = 12, and the four new ones are left selected.
TEST_F(EditNodeTest, SeparateVerticesOnTheGridCentreAndUndoRestoresTheMesh) {
  SetMode(1);
  NodeSurfacePolyEdit* node = AddEditNode(Finished(MeshFixtures::Grid2x2()));
  manager.Show(node);
  SelectVertices(*node->GetEditMesh(), {4});
  node->FinishSelectionChange();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSeparate));
  EXPECT_EQ(NewestLabel(), String(u"Separate Vertices"));
  EXPECT_EQ(node->GetEditMesh()->GetVertices().GetCount(), 12);
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSelectedCountId), 4);
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kElementCountId), 12);

  History().Undo();
  // The restored mesh is a new object: the node edits it and its counts follow.
  ASSERT_NE(node->GetEditMesh(), nullptr);
  // Undo replaces the mesh object, so a pointer taken earlier must not be used again. This is why
  // the test asks the node for its mesh after each step.
  EXPECT_EQ(node->GetEditMesh(), node->GetBaseMesh());
  EXPECT_EQ(node->GetEditMesh()->GetVertices().GetCount(), 9);
  // The snapshot was taken after the centre had been selected, so undo brings back one selected
  // vertex and not an empty selection.
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSelectedCountId), 1);
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kElementCountId), 9);
  ASSERT_NE(node->GetWorldMesh(), nullptr);
  EXPECT_EQ(node->GetWorldMesh()->GetVertices().GetCount(), 9);

  History().Redo();
  EXPECT_EQ(node->GetEditMesh(), node->GetBaseMesh());
  EXPECT_EQ(node->GetEditMesh()->GetVertices().GetCount(), 12);
}

// Gives the node a mesh with two vertices and no positions channel, so the separation itself
// cannot succeed.
TEST_F(EditNodeTest, SeparateVerticesWithoutPositionsKeepsItsHistoryStepAndChangesNothing) {
  SetMode(1);
  auto* mesh = new CustomDataSurfacePoly;
  mesh->GetVertices().Resize(2);
  mesh->GetVertices()[0].flags = MeshFlags::kSelected;
  NodeSurfacePolyEdit* node = AddEditNode(mesh);
  manager.Show(node);
  log.messages.clear();
  node->SeparateVertices();
  // The step is recorded before the mesh operation is tried, so it remains when that operation
  // does nothing. The missing view message shows that the closing update was skipped.
  EXPECT_EQ(NewestLabel(), String(u"Separate Vertices"));
  EXPECT_EQ(node->GetEditMesh()->GetVertices().GetCount(), 2);
  EXPECT_TRUE(log.Of(MESSAGE_UI_VIEW_UPDATE).empty());
}

// Chains two edits and then leaves the mode, so the final mesh has to contain the result of both.
TEST_F(EditNodeTest, CombineAndDeleteVerticesChangeTheMeshAndEndingTheEditEvaluatesIt) {
  NodeSurfacePolyEdit* node = EditCube(1);
  SelectVertices(*node->GetEditMesh(), {0, 1});
  node->FinishSelectionChange();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kCombine));
  EXPECT_EQ(NewestLabel(), String(u"Combine Vertices"));
  // Two of the 8 vertices become one, which leaves 7 with indices 0 to 6.
  EXPECT_EQ(node->GetEditMesh()->GetVertices().GetCount(), 7);

  // Clears whatever the combine left selected, so that the delete works on vertex 6 alone.
  node->DeselectAllVertices();
  SelectVertices(*node->GetEditMesh(), {6});
  node->FinishSelectionChange();
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kDelete));
  EXPECT_EQ(NewestLabel(), String(u"Delete Vertices"));
  EXPECT_LT(node->GetEditMesh()->GetVertices().GetCount(), 7);
  // Kept before leaving the mode, because both the evaluated mesh and the base mesh are compared
  // with it afterwards.
  const std::int32_t faces = node->GetEditMesh()->GetFaces().GetCount();

  SwitchMode(0);
  ASSERT_NE(node->GetMesh(), nullptr);
  EXPECT_EQ(node->GetMesh()->GetFaces().GetCount(), faces);
  EXPECT_EQ(node->GetBaseMesh()->GetFaces().GetCount(), faces);
}

TEST_F(EditNodeTest, UndoToAStateWithoutMeshLeavesNoCopiesOfTheOldOne) {
  SetMode(3);
  NodeSurfacePolyEdit* node = AddEditNode(nullptr);
  manager.Show(node);
  // Recorded while the node has no geometry, so undoing this step must take the mesh away again.
  node->RecordAttributesChange(u"Before The Mesh");
  node->SetGeometry(Finished(MeshFixtures::Cube()));
  manager.Rebuild();
  // Sets the attribute directly instead of running the toggle, so FinishMeshEdit is needed to
  // build the mirror preview and its world copy.
  node->SetAttributeBool(NodeSurfacePolyEdit::kMirrorOnId, true);
  node->FinishMeshEdit();
  ASSERT_NE(node->GetWorldMesh(), nullptr);
  ASSERT_NE(node->GetMirrorPreview(), nullptr);
  History().Undo();
  // Losing the mesh does not end editing. The world copy and the previews must go with it, or they
  // would go on showing geometry that the node no longer has.
  EXPECT_TRUE(node->IsBeingEdited());
  EXPECT_EQ(node->GetEditMesh(), nullptr);
  EXPECT_EQ(node->GetWorldMesh(), nullptr);
  EXPECT_EQ(node->GetMirrorPreview(), nullptr);
  EXPECT_EQ(node->GetMirrorPreviewWorld(), nullptr);
}

// Calls the operations directly, past the enabled state that would stop a command, so each one has
// to cope with the null mesh by itself.
TEST_F(EditNodeTest, AnOperationWithoutEditMeshRecordsNothing) {
  SetMode(1);
  NodeSurfacePolyEdit* node = AddEditNode(nullptr);
  manager.Show(node);
  node->DeleteVertices();
  node->SubdivisionLockVertices();
  node->CombineVertices();
  node->SeparateVertices();
  // An answer is ready so that a picker that did open would return at once. The empty list of runs
  // at the end shows that it was not opened.
  ColorPicker::ScriptAnswer(ColorPicker::kResultOk, Color{});
  node->ChangeVerticesColors();
  node->SelectAllVertices();
  EXPECT_EQ(History().GetUndoCount(), 0);
  EXPECT_TRUE(ColorPicker::GetRunStartColors().GetCount() == 0);
}

// Prepares a step before it is known whether anything will change, and lets the commit decide
// whether it is kept.
TEST_F(EditNodeTest, APreparedStepIsPushedOnlyWhenSomethingChanged) {
  NodeSurfacePolyEdit* node = EditCube(3);
  History().PushUndo(new HistoryCommand(u"Older"));
  auto* redo = new HistoryCommand(u"Redo");
  History().PushRedo(redo);

  // A commit with false drops the step and leaves both lists as they were. The redo entry is there
  // to show that an action without effect does not cost the user their redo.
  node->CommitAttributesChange(node->PrepareAttributesChange(u"Select"), false);
  EXPECT_EQ(History().GetUndoCount(), 1);
  EXPECT_EQ(NewestLabel(), String(u"Older"));
  EXPECT_EQ(History().GetRedoCount(), 1);

  // The step must be prepared before the face is selected, since preparing takes the snapshot that
  // undo returns to.
  HistoryCommand* step = node->PrepareAttributesChange(u"Select");
  SelectFaces(*node->GetEditMesh(), {2});
  node->CommitAttributesChange(step, true);
  EXPECT_EQ(History().GetUndoCount(), 2);
  EXPECT_EQ(NewestLabel(), String(u"Select"));
  // The snapshot was taken before the change: undo gives back the unselected face.
  History().Undo();
  EXPECT_FALSE(node->GetEditMesh()->GetFaces()[2].flags & MeshFlags::kSelected);
}

// Works on a node that is not being edited, so the result is read from the base mesh.
TEST_F(EditNodeTest, TransformGeometryMovesThePositionsAndRebuildsTheNormals) {
  NodeSurfacePolyEdit* node = AddEditNode(Finished(MeshFixtures::Cube()));
  Matrix rotation;
  rotation.SetRotationZ(90.0);
  node->TransformGeometry(rotation);
  const CustomDataSurfacePoly& mesh = *node->GetBaseMesh();
  // A quarter turn about Z takes vertex 1 from (1, 0, 0) to (0, 1, 0).
  EXPECT_VECTOR_NEAR(Positions(mesh).values[1], 0.0, 1.0, 0.0);
  // Face 3 faced +x and now faces +y.
  EXPECT_VECTOR_NEAR(mesh.GetFaceNormal(3), 0.0, 1.0, 0.0);
  const SurfaceChannel* normals = mesh.GetChannel(CustomDataSurfacePoly::SlotNormals);
  ASSERT_NE(normals, nullptr);
  // Normals are stored per face corner through an index: the corner entry selects a value in the
  // channel. This stored normal is checked apart from the face normal above, as turned positions
  // alone would leave it pointing along +x.
  const Vector& n = normals->values[normals->corners[3][0]];
  EXPECT_VECTOR_NEAR(n, 0.0, 1.0, 0.0);
}

TEST_F(EditNodeTest, EvaluationKeepsTheEditedMeshAsBaseAndCopiesItForTheTags) {
  NodeSurfacePolyEdit* node = EditCube(3);
  // The pointer is kept for comparison. Evaluation has to leave this very object in place, since
  // it is also the mesh being edited.
  CustomDataSurfacePoly* base = node->GetBaseMesh();
  node->EvaluateParts(2 | 4);
  EXPECT_EQ(node->GetBaseMesh(), base);
  EXPECT_EQ(node->GetEditMesh(), base);
  ASSERT_NE(node->GetMesh(), nullptr);
  // The result must be a separate object with the same faces, so that whatever works on the
  // evaluated mesh leaves the edited one alone.
  EXPECT_NE(node->GetMesh(), base);
  EXPECT_EQ(node->GetMesh()->GetFaces().GetCount(), 6);
}

// Converts a plain polygon surface and uses the result for a real edit, to show that identity,
// name, colour, transform and geometry all carry over.
TEST_F(EditNodeTest, MakeEditableGivesAWorkingEditNodeAndUndoRestoresTheSurface) {
  auto* cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  cube->SetName(u"Box");
  cube->GetNodeGroup()->SetColor(Node::kColorId, Color{0.25, 0.5, 0.75, 1.0});
  cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{1.0, 2.0, 3.0, 1.0});
  cube->SetGeometry(Finished(MeshFixtures::Cube()));
  cube->EvaluateGeometry(false);
  // The id outlives the conversion while the object behind it is replaced, so the later lookup
  // goes through the id and not through the old pointer.
  const std::int32_t id = cube->GetObjectId();
  auto* command = new HistoryCommand(u"Make Editable");
  // The step is already on the undo list when MakeEditable receives it, so the conversion belongs
  // to this step.
  History().PushUndo(command);
  NodeSurfacePolyEdit* node = NodeSurfacePolyEdit::FromObject(cube->MakeEditable(command));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetObjectId(), id);
  EXPECT_EQ(node->GetName(), String(u"Box"));
  EXPECT_EQ(node->GetColor().blue, 0.75);
  EXPECT_VECTOR_NEAR(node->GetXFormAttributes()->GetVector(Node::kTranslationId), 1.0, 2.0, 3.0);
  ASSERT_NE(node->GetBaseMesh(), nullptr);
  EXPECT_EQ(node->GetBaseMesh()->GetFaces().GetCount(), 6);
  // Group 0x400 is the edit group, fresh from its template.
  EXPECT_FALSE(node->GetAttributeBool(NodeSurfacePolyEdit::kMirrorOnId));
  EXPECT_NE(node->GetLevel4Attributes()->Find(NodeSurfacePolyEdit::kSubdivisionLevelsId), nullptr);
  SetMode(3);
  manager.Show(node);
  ASSERT_TRUE(node->IsBeingEdited());
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kElementCountId), 6);
  ASSERT_TRUE(node->ExecuteCommand(NodeSurfacePolyEdit::kSelectAll));
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSelectedCountId), 6);
  // Takes the node out of editing before the undo steps below, the second of which replaces it
  // with the original surface.
  manager.Show(nullptr);

  // Two steps have to be undone, the newest first: the selection of all faces, then the
  // conversion.
  History().Undo();
  History().Undo();
  BaseClass* restored = document.GetClassLibrary()->FindObject(id);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetClassId(), NodeSurfacePoly::kClassId);
  EXPECT_EQ(restored->GetName(), String(u"Box"));
}

}  // namespace
}  // namespace QEL::test
