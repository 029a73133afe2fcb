/*
 * Puts a cube node through drawing, clicking, rectangle selection, picking and snapping in a front
 * view, and checks what reaches the renderer, the mesh flags and the undo history. The fixture
 * places the cube at known pixels and makes the select tool current. EditCube takes the mode: 0
 * leaves the node unedited, 1 works on vertices and 3 on faces. A draw goes to the D3DViewRecorder
 * if the view was given one, and otherwise to the view's line batches. Clicks and rectangles read
 * their modifiers from the virtual keyboard, so a key must be held before the call and released
 * after it.
 */
#include <set>
#include <vector>

#include "EditNodeFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/core/Rect.h"
#include "support/D3DViewRecorder.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

// The cube seen from the front (x right, y up, looking along +z): 2 x 2 world units on
// 100 x 100 pixels centred on (0.5, 0.5), so world (x, y) is pixel (50 + 50 (x - 0.5),
// 50 - 50 (y - 0.5)) and the click radius of 12 pixel sizes is 0.12 units.
class EditViewTest : public EditNodeTest {
 protected:
  void SetUp() override {
    EditNodeTest::SetUp();
    // The key state is static and outlives a fixture. It is reset here and again in TearDown
    // because a failed ASSERT leaves the test at once, possibly between pressing a key and
    // releasing it.
    VirtualScreen::Reset();
    view.SetProjection(ControlView3D::kFront, Vector{0.5, 0.5, 0.0, 1.0}, 2.0, 100, 100);
    // With this attribute off Pick adds no hits, as the Pick test below checks.
    document.GetAttributes()->SetBool(0x1610, true);
    // The document receives the addresses of both tools, so they have to be fixture members and
    // not locals of SetUp. Which one is current decides whether a click into empty space clears
    // the selection.
    document.tools.AddTool(&selectTool);
    document.tools.AddTool(&otherTool);
    document.tools.SetCurrentTool(&selectTool, false);
  }

  void TearDown() override {
    VirtualScreen::Reset();
    EditNodeTest::TearDown();
  }

  // World y grows upwards and pixel y downwards, hence the minus: (1, 0) gives pixel (75, 75), and
  // (-1, -1) gives (-25, 125), outside the picture. The cast cuts towards zero, so a value that is
  // not exactly whole can land one pixel off.
  static PointInt PixelOf(double x, double y) {
    return PointInt{static_cast<std::int32_t>(50 + 50 * (x - 0.5)), static_cast<std::int32_t>(50 - 50 * (y - 0.5))};
  }

  static void Hold(int key, bool down) { VirtualScreen::Key(key, down); }

  static std::set<std::int32_t> Selected(const VertexArray& records) { return SelectedOf(records); }
  static std::set<std::int32_t> Selected(const FaceArray& records) { return SelectedOf(records); }
  // Collects indices instead of records, so a selection compares directly with a literal set.
  // Without a selected record the set is empty.
  template <typename Records>
  static std::set<std::int32_t> SelectedOf(const Records& records) {
    std::set<std::int32_t> out;
    for (std::int32_t i = 0; i < records.GetCount(); ++i)
      if (records[i].flags & MeshFlags::kSelected) out.insert(i);
    return out;
  }

  // The option is stored as an integer: 1 makes the node draw and pick its local edit mesh, 0 the
  // world copy.
  void SetLocal(bool on) { document.GetAttributes()->SetInt32(NodeSurfacePolyEdit::kDocumentLocalMeshId, on ? 1 : 0); }

  // The matrix keeps its translation in the last column. Matrix and position are written together
  // so that they agree, and the tests then call FinishSelectionChange before they look at the
  // world copy.
  static void Translate(Node* node, double x) {
    Matrix m = Matrix::Identity();
    m.m[0][3] = x;
    node->GetNodeGroup()->SetMatrix(Node::kWorldMatrixId, m);
    node->GetNodeGroup()->SetVector(Node::kWorldPositionId, Vector{x, 0.0, 0.0, 1.0});
  }

  TestView view;
  ToolSelect selectTool;
  Tool otherTool;
};

// Mode 0 must give exactly matrix, material and surface, in this order, whereas an edited node
// sends overlay events after its matrix.
TEST_F(EditViewTest, InObjectModeTheNodeDrawsAsAPlainSurface) {
  NodeSurfacePolyEdit* node = EditCube(0);
  ASSERT_FALSE(node->IsBeingEdited());
  D3DViewRecorder renderer;
  view.SetD3DView(&renderer);
  node->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  const RecordedList<RecordedRenderEvent>& events = renderer.GetCollections()[0]->GetEvents();
  ASSERT_EQ(events.GetCount(), 3);
  EXPECT_EQ(events[0]->kind, D3DRenderEvent::KindMatrix);
  EXPECT_EQ(events[1]->kind, D3DRenderEvent::KindMaterial);
  EXPECT_EQ(events[2]->kind, D3DRenderEvent::KindSurface);
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0) << "no selection cross";
}

TEST_F(EditViewTest, AnEditedNodeHandsOverItsCageAndPreviewsInOneCollection) {
  NodeSurfacePolyEdit* node = EditCube(1);
  Translate(node, 5.0);
  node->FinishSelectionChange();
  view.SetShowFaceNormals(true);
  struct Row {
    bool local, mirror, subdivision, hideCage;
    // Expected overlay types in drawing order: 2 is the subdivision preview, 1 the mirror preview,
    // 0 the cage. The cage comes last when it is shown. Hiding it drops the mirror preview as
    // well, so the last row has {2} although mirroring is on.
    std::vector<std::int32_t> types;
  } rows[] = {
      {false, false, false, false, {0}}, {true, false, false, false, {0}},  {false, true, false, false, {1, 0}},
      {false, true, true, false, {2, 1, 0}}, {false, true, true, true, {2}},
  };
  for (const Row& row : rows) {
    SetLocal(row.local);
    node->SetAttributeBool(NodeSurfacePolyEdit::kMirrorOnId, row.mirror);
    node->SetAttributeInt32(NodeSurfacePolyEdit::kSubdivisionLevelsId, row.subdivision ? 1 : 0);
    node->SetAttributeBool(NodeSurfacePolyEdit::kSubdivisionHideCageId, row.hideCage);
    // The previews are built from the attributes set above, so this has to come after them and
    // before the draw.
    node->FinishMeshEdit();

    // Recorder and view are new for each row, so the counts below cover a single draw. The
    // recorder is declared first and therefore outlives the view that holds its address.
    D3DViewRecorder renderer;
    TestView frame;
    frame.SetShowFaceNormals(true);
    frame.SetD3DView(&renderer);
    node->Draw(&frame);
    EXPECT_EQ(frame.GetLineBatches().GetCount(), 1) << "the cross at the selection centre";
    ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
    const RecordedCollection& collection = *renderer.GetCollections()[0];
    EXPECT_EQ(collection.GetSortKey(), 8);
    // The position is that of the node, in the row with the local mesh too, while the matrix event
    // below carries no shift. The world copy already contains the 5 units, and a translation there
    // would move it twice.
    EXPECT_EQ(collection.GetPosition().x, 5.0);
    const RecordedList<RecordedRenderEvent>& events = collection.GetEvents();
    ASSERT_GE(events.GetCount(), 1);
    EXPECT_EQ(events[0]->kind, D3DRenderEvent::KindMatrix);
    EXPECT_EQ(events[0]->index, -1);
    EXPECT_EQ(events[0]->matrix.m[0][3], 0.0) << "the meshes are drawn as they are";
    std::vector<std::int32_t> types;
    // Event 0 is the matrix checked above, so the overlays start at 1.
    for (std::int32_t i = 1; i < events.GetCount(); ++i) {
      types.push_back(events[i]->overlayType);
      // Stays null for an overlay type the switch does not know, so such an event fails the
      // comparison unless it has no object either.
      const void* expected = nullptr;
      switch (events[i]->overlayType) {
        case 0: expected = row.local ? node->GetEditMesh() : node->GetWorldMesh(); break;
        case 1: expected = row.local ? node->GetMirrorPreview() : node->GetMirrorPreviewWorld(); break;
        case 2: expected = row.local ? node->GetSubdivisionPreview() : node->GetSubdivisionPreviewWorld(); break;
      }
      EXPECT_EQ(events[i]->object, expected);
      EXPECT_EQ(events[i]->flags[0], events[i]->overlayType == 0) << "face normals on the cage only";
    }
    EXPECT_EQ(types, row.types);
  }
}

// With no recorder set, Draw fills line batches whose position tells what they hold: 0 is the
// cross, 1 the plain vertices, 2 the selected vertices and 5 the edges. The vertices split by
// selection only in vertex mode.
TEST_F(EditViewTest, WithoutDirect3DTheCageDrawsItsSelectedVerticesInTheSelectionColour) {
  // Two different colours show which entry is used. The low byte is red, so 0x000002 arrives as 2
  // / 255.
  view.SetSchemeColor(0x9100, 0x000001);
  view.SetSchemeColor(0x9200, 0x000002);
  NodeSurfacePolyEdit* node = EditCube(1);
  Translate(node, 5.0);
  SelectVertices(*node->GetEditMesh(), {6});
  SelectFaces(*node->GetEditMesh(), {0});
  node->FinishSelectionChange();
  node->Draw(&view);
  const ArrayPtr<ViewLineBatch>& lists = view.GetLineBatches();
  ASSERT_EQ(lists.GetCount(), 9) << "the cross and eight lists";
  // Seven of the eight cube vertices are plain and one is selected. Vertex 6 has x = 1 in the edit
  // mesh, and the shift by 5 makes it 6.
  EXPECT_EQ(lists[1]->segments.GetCount(), 7);
  ASSERT_EQ(lists[2]->segments.GetCount(), 1);
  EXPECT_EQ(lists[2]->color.red, 2 / 255.0);
  EXPECT_EQ(lists[2]->segments[0].first.x, 6.0) << "vertex 6 of the world copy";

  // In face mode the same selected vertex is drawn plain.
  SwitchMode(3);
  // A new view, so that its nine batches come from this draw alone.
  TestView faces;
  node->Draw(&faces);
  ASSERT_EQ(faces.GetLineBatches().GetCount(), 9);
  EXPECT_EQ(faces.GetLineBatches()[1]->segments.GetCount(), 8);
  EXPECT_EQ(faces.GetLineBatches()[2]->segments.GetCount(), 0);
  EXPECT_EQ(faces.GetLineBatches()[5]->segments.GetCount(), 12);

  // A subdivision preview is drawn in place of the cage.
  node->SetAttributeInt32(NodeSurfacePolyEdit::kSubdivisionLevelsId, 1);
  node->FinishMeshEdit();
  TestView subdivided;
  node->Draw(&subdivided);
  ASSERT_EQ(subdivided.GetLineBatches().GetCount(), 9);
  // One subdivision level turns the cube's 8 vertices, 12 edges and 6 faces into 8 + 12 + 6 = 26
  // vertices and 2 * 12 + 4 * 6 = 48 edges. The cage would give 8 and 12.
  EXPECT_EQ(subdivided.GetLineBatches()[1]->segments.GetCount(), 26);
  EXPECT_EQ(subdivided.GetLineBatches()[5]->segments.GetCount(), 48);
}

TEST_F(EditViewTest, APlainClickOnAVertexMakesItTheSelectionInOneUndoStep) {
  NodeSurfacePolyEdit* node = EditCube(1);
  SelectVertices(*node->GetEditMesh(), {2, 3});
  node->FinishSelectionChange();
  // Setting up the selection may have sent messages too; clearing the log leaves those of the
  // click.
  log.messages.clear();
  const std::int32_t before = History().GetUndoCount();

  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(1.0, 0.0), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{1}));
  EXPECT_EQ(History().GetUndoCount(), before + 1);
  EXPECT_EQ(NewestLabel(), String(u"Select"));
  EXPECT_EQ(node->GetAttributeInt32(NodeSurfacePolyEdit::kSelectedCountId), 1) << "the closing sequence ran";
  EXPECT_EQ(log.Of(MESSAGE_TOOLS_RESET), std::vector<std::int64_t>{0});

  // A single undo must bring back both vertices, so clearing the old selection and setting the new
  // one belong to the same step.
  History().Undo();
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{2, 3}));
}

TEST_F(EditViewTest, AClickIntoEmptySpaceClearsOnlyWithTheSelectToolAndOtherwiseLeavesTheHistoryAlone) {
  NodeSurfacePolyEdit* node = EditCube(1);
  SelectVertices(*node->GetEditMesh(), {2, 3});
  node->FinishSelectionChange();
  // One entry on each list makes an unwanted step visible: it would become the newest label or
  // empty the redo list.
  History().PushUndo(new HistoryCommand(u"Earlier"));
  History().PushRedo(new HistoryCommand(u"Undone"));
  log.messages.clear();

  document.tools.SetCurrentTool(&otherTool, false);
  // The result is true although nothing was hit or changed. It tells that the edited node handled
  // the click; an unedited node returns false.
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(-1.0, -1.0), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{2, 3}));
  EXPECT_EQ(NewestLabel(), String(u"Earlier"));
  EXPECT_EQ(History().GetRedoCount(), 1) << "the redo list survives a click that changed nothing";
  EXPECT_TRUE(log.Of(MESSAGE_TOOLS_RESET).empty());

  document.tools.SetCurrentTool(&selectTool, false);
  // Holding Ctrl or Shift protects the selection from a miss even with the select tool. One left
  // and one right key are tried.
  for (int key : {VK_LCONTROL, VK_RSHIFT}) {
    Hold(key, true);
    ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(-1.0, -1.0), 1));
    Hold(key, false);
    EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{2, 3})) << key;
    EXPECT_EQ(NewestLabel(), String(u"Earlier")) << key;
  }

  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(-1.0, -1.0), 1));
  EXPECT_TRUE(Selected(node->GetEditMesh()->GetVertices()).empty());
  EXPECT_EQ(NewestLabel(), String(u"Select"));
  // Index 0 is the newest entry, so finding the earlier one at 1 proves that the clearing click
  // added exactly one step.
  EXPECT_EQ(History().GetUndo(1)->GetLabel(), String(u"Earlier"));
  EXPECT_EQ(log.Of(MESSAGE_TOOLS_RESET), std::vector<std::int64_t>{0});
}

// Faces 0 and 2 are selected and the click at pixel (50, 50) hits face 0. Ctrl takes it out and
// leaves {2}, Shift leaves {0, 2} as it was, and a plain click reduces the selection to {0}.
TEST_F(EditViewTest, CtrlAndShiftClicksOnFaces) {
  struct Row {
    const char* name;
    std::vector<int> keys;
    std::set<std::int32_t> after;
  } rows[] = {
      {"ctrl deselects the selected face", {VK_LCONTROL}, {2}},
      {"right ctrl too", {VK_RCONTROL}, {2}},
      {"shift keeps it", {VK_LSHIFT}, {0, 2}},
      {"no modifier makes it the only one", {}, {0}},
  };
  for (const Row& row : rows) {
    NodeSurfacePolyEdit* node = EditCube(3);
    SelectFaces(*node->GetEditMesh(), {0, 2});
    node->FinishSelectionChange();
    const std::int32_t before = History().GetUndoCount();
    for (int key : row.keys) Hold(key, true);
    ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(0.5, 0.5), 1)) << row.name;
    for (int key : row.keys) Hold(key, false);
    EXPECT_EQ(Selected(node->GetEditMesh()->GetFaces()), row.after) << row.name;
    EXPECT_EQ(History().GetUndoCount(), before + 1) << row.name << ": recorded even when nothing flipped";
    // Ends the editing of this row's cube before the next row creates its own.
    manager.Show(nullptr);
  }
}

TEST_F(EditViewTest, ShiftPicksTheFrontFaceAndWithoutItTheFirstOfEqualScreenDistances) {
  // A cube whose back face (z = 1) comes first: clicked at the middle, the two face centres
  // lie under the cursor; the front face wins only by depth.
  SetMode(3);
  // Face 0 is the back at z = 1 and face 1 the front at z = 0, so order in the list and order in
  // depth disagree, and the index that gets selected tells which rule was used.
  NodeSurfacePolyEdit* node = AddEditNode(Finished(MeshFixtures::Make(
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{7, 6, 5, 4}, {0, 1, 2, 3}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}})));
  manager.Show(node);
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(0.5, 0.5), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetFaces()), (std::set<std::int32_t>{0}));
  Hold(VK_LSHIFT, true);
  // Shift adds to the selection, so without this face 0 from the first click would remain and the
  // result would be {0, 1}.
  node->DeselectAllFaces();
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(0.5, 0.5), 1));
  Hold(VK_LSHIFT, false);
  EXPECT_EQ(Selected(node->GetEditMesh()->GetFaces()), (std::set<std::int32_t>{1}));
}

// Picking runs on the world copy, but the flags are read from the edit mesh, so this also checks
// that a hit carries over by index. World x = 2 is pixel 125, beyond the 100 pixel width, and is
// still picked.
TEST_F(EditViewTest, TheWorldCopyIsPickedUnlessTheLocalMeshOptionIsOn) {
  NodeSurfacePolyEdit* node = EditCube(1);
  Translate(node, 1.0);
  node->FinishSelectionChange();
  // Vertex 1 (1, 0, 0) is shown at (2, 0); at (1, 0) lies the moved vertex 0.
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(2.0, 0.0), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{1}));
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(1.0, 0.0), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{0}));

  // The option takes effect at the next click: the same pixel that gave vertex 0 of the moved copy
  // now gives vertex 1 of the local mesh.
  SetLocal(true);
  ASSERT_TRUE(node->SelectComponentAt(&view, PixelOf(1.0, 0.0), 1));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{1}));
}

TEST_F(EditViewTest, RectanglesReplaceOrAddAndOneThatChangesNothingIsNotRecorded) {
  NodeSurfacePolyEdit* node = EditCube(1);
  SelectVertices(*node->GetEditMesh(), {1});
  node->FinishSelectionChange();
  const std::int32_t before = History().GetUndoCount();
  const PointInt a = PixelOf(-0.1, -0.1), b = PixelOf(0.1, 1.1);
  // Pixel y grows downwards, so the upper corner b supplies the top and a the bottom. The
  // rectangle covers about 20 to 30 in x; vertices with world x = 0 lie at 25, those with x = 1 at
  // 75.
  const RectInt left{a.x, b.y, b.x, a.y};

  Hold(VK_LSHIFT, true);
  ASSERT_TRUE(node->SelectComponentsInRect(&view, left, 0));
  EXPECT_EQ(Selected(node->GetEditMesh()->GetVertices()), (std::set<std::int32_t>{0, 1, 3, 4, 7}))
      << "the left side, front and back, added";
  EXPECT_EQ(History().GetUndoCount(), before + 1);
  EXPECT_EQ(NewestLabel(), String(u"Select Rectangle"));
  log.messages.clear();
  ASSERT_TRUE(node->SelectComponentsInRect(&view, left, 0));
  Hold(VK_LSHIFT, false);
  EXPECT_EQ(History().GetUndoCount(), before + 1) << "nothing new inside";
  EXPECT_TRUE(log.Of(MESSAGE_TOOLS_RESET).empty());

  const PointInt c = PixelOf(-2.0, -2.0), d = PixelOf(-1.5, -1.5);
  ASSERT_TRUE(node->SelectComponentsInRect(&view, RectInt{c.x, d.y, d.x, c.y}, 0));
  EXPECT_TRUE(Selected(node->GetEditMesh()->GetVertices()).empty()) << "an empty plain rectangle clears";
  // Two steps for three rectangles: the one that added and the one that cleared.
  EXPECT_EQ(History().GetUndoCount(), before + 2);
  EXPECT_EQ(log.Of(MESSAGE_TOOLS_RESET), std::vector<std::int64_t>{0});
}

TEST_F(EditViewTest, PickAddsTheModesHitsOnlyWhileEditedWithSurfacesShown) {
  NodeSurfacePolyEdit* node = EditCube(1);
  PickRequest request;
  // Pixel (25, 75) is world (0, 0), where vertices 0 and 4 lie behind each other. Pixel and world
  // point are filled in separately and have to describe the same place.
  request.pixel[0] = 25;
  request.pixel[1] = 75;
  request.point = view.PixelToWorld(25, 75);
  request.radius = view.GetPickRadius();
  PickResult hits;
  EXPECT_TRUE(node->Pick(&view, &hits, &request));
  // A multiset keeps repeated hits, which a set would hide.
  std::multiset<std::int32_t> elements;
  for (std::int32_t i = 0; i < hits.GetHits().GetCount(); ++i) elements.insert(hits.GetHits()[i]->element);
  EXPECT_EQ(elements, (std::multiset<std::int32_t>{0, 4})) << "one hit per vertex, front and back";

  document.GetAttributes()->SetBool(0x1610, false);
  PickResult none;
  node->Pick(&view, &none, &request);
  EXPECT_EQ(none.GetHits().GetCount(), 0);
}

TEST_F(EditViewTest, SnapNeedsTheLocalMeshAndAnswersTheLastVertexInRange) {
  NodeSurfacePolyEdit* node = EditCube(1);
  Vector out;
  EXPECT_FALSE(node->SnapToVertex(&view, Vector{0, 0, 0, 1}, out, nullptr)) << "not on the world copy";
  SetLocal(true);
  // Vertices 0 (0, 0, 0) and 4 (0, 0, 1) lie under the same point.
  ASSERT_TRUE(node->SnapToVertex(&view, Vector{0.05, 0, 0, 1}, out, nullptr));
  EXPECT_EQ(out.z, 1.0);
  // The last argument names a vertex to leave out. Without vertex 4 the answer falls back to
  // vertex 0, at z = 0.
  ASSERT_TRUE(node->SnapToVertex(&view, Vector{0.05, 0, 0, 1}, out, &node->GetEditMesh()->GetVertices()[4]));
  EXPECT_EQ(out.z, 0.0);
  EXPECT_TRUE(node->SnapToComponent(&view, PixelOf(1.0, 1.0), out));
  EXPECT_EQ(out.x, 1.0);
  EXPECT_EQ(out.y, 1.0);

  manager.Show(nullptr);
  EXPECT_FALSE(node->SnapToVertex(&view, Vector{0, 0, 0, 1}, out, nullptr));
}

TEST_F(EditViewTest, NothingIsSelectedWhileTheNodeIsNotEdited) {
  NodeSurfacePolyEdit* node = EditCube(0);
  const std::int32_t before = History().GetUndoCount();
  EXPECT_FALSE(node->SelectComponentAt(&view, PixelOf(0.0, 0.0), 1));
  // The rectangle spans the whole picture and the cube lies between pixels 25 and 75, so only the
  // missing edit mode can make this fail.
  EXPECT_FALSE(node->SelectComponentsInRect(&view, RectInt{0, 0, 100, 100}, 0));
  EXPECT_EQ(History().GetUndoCount(), before);
  // In this shading mode the pick scale depends on editing: 0.25 for the unedited node, 1 once
  // vertex mode is on.
  view.SetShadingMode(1);
  EXPECT_EQ(node->GetPickScale(&view), 0.25);
  SwitchMode(1);
  EXPECT_EQ(node->GetPickScale(&view), 1.0);
}

}  // namespace
}  // namespace QEL::test
