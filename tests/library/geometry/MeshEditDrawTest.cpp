/*
 * Tests how a mesh being edited is drawn, by two routes. AddEditEvents puts surface events for
 * cage, mirror and subdivision into a collection, which a recording renderer lets the test read
 * back. AddEditCageOverlays hands the view point and line batches, where a batch's position in the
 * list tells what it shows. CageScene supplies a grid with all elements shown and one distinct
 * colour per scheme key, so a batch can be traced to its key.
 */
#include "support/TestView.h"
#include "library/geometry/MeshEditDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MeshFixtures.h"
#include "support/D3DViewRecorder.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/view/ControlView3D.h"

namespace QEL {
using test::TestView;

namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

TEST(EditEventsTest, PreviewsComeBeforeTheCageAndHideCageKeepsOnlyTheSubdivision) {
  // Three separate cubes of the same shape, so that the pointer in an event tells which mesh it
  // draws.
  Mesh cage(MeshFixtures::Cube()), mirror(MeshFixtures::Cube()), subdivision(MeshFixtures::Cube());
  struct Row {
    // Hiding the cage works only while a subdivision is present: with all three set just type 2 is
    // left, but mirror and hideCage without a subdivision still give 1 and then 0.
    bool mirror, subdivision, hideCage;
    std::vector<std::int32_t> types;
  } rows[] = {
      {false, false, false, {0}},       {true, false, false, {1, 0}},   {false, true, false, {2, 0}},
      {true, true, false, {2, 1, 0}},   {true, true, true, {2}},        {true, false, true, {1, 0}},
  };
  for (const Row& row : rows) {
    D3DViewRecorder renderer;
    D3DRenderEventCollection* collection = renderer.CreateRenderEventCollection(8, Vector{});
    EditDrawMeshes meshes;
    meshes.cage = cage.get();
    // A null pointer stands for a preview that is switched off.
    meshes.mirror = row.mirror ? mirror.get() : nullptr;
    meshes.subdivision = row.subdivision ? subdivision.get() : nullptr;
    // The last two arguments ask for face normals and centres. Both are on in every row, so their
    // absence from a preview event comes from the mesh's role.
    AddEditEvents(renderer, collection, nullptr, meshes, row.hideCage, true, true);

    const RecordedList<RecordedRenderEvent>& events = renderer.GetCollections()[0]->GetEvents();
    std::vector<std::int32_t> types;
    for (std::int32_t i = 0; i < events.GetCount(); ++i) {
      const RecordedRenderEvent& event = *events[i];
      EXPECT_EQ(event.kind, D3DRenderEvent::KindSurfaceEdit);
      types.push_back(event.overlayType);
      const void* expected = event.overlayType == 0 ? cage.get() : event.overlayType == 1 ? mirror.get() : subdivision.get();
      EXPECT_EQ(event.object, expected);
      // Only the cage shows face normals and centres.
      EXPECT_EQ(event.flags[0], event.overlayType == 0);
      EXPECT_EQ(event.flags[1], event.overlayType == 0);
    }
    EXPECT_EQ(types, row.types) << row.mirror << row.subdivision << row.hideCage;
    EXPECT_EQ(renderer.GetOwnEvents().GetCount(), 0) << "everything goes into the collection";
  }
}

// A 2 x 2 grid seen from the front, with distinct colours per scheme key.
struct CageScene {
  TestView view;
  Mesh mesh{MeshFixtures::Grid2x2()};

  CageScene() {
    view.SetProjection(ControlView3D::kFront, Vector{1.0, 1.0, 0.0, 1.0}, 4.0, 100, 100);
    MeshFixtures::Finish(*mesh);
    // Each key doubles as its own colour value, which lets KeyOf recover the key from a batch.
    for (std::int32_t key : {0x9100, 0x9200, 0x9110, 0x9210, 0x9140, 0x9240, 0x9150, 0x9250})
      view.SetSchemeColor(key, static_cast<std::uint32_t>(key));
    ShowAll(mesh->GetVertices());
    ShowAll(mesh->GetEdges());
    ShowAll(mesh->GetFaces());
  }

  template <typename Records>
  static void ShowAll(Records& records) {
    // Assigns rather than adds the bit, so a display selection left from before is cleared too.
    for (std::int32_t i = 0; i < records.GetCount(); ++i) records[i].displayFlags = MeshDisplayFlags::kShown;
  }

  // The key a list's colour came from.
  static std::int32_t KeyOf(const ViewLineBatch& list) {
    // Red is the lowest byte, then green, then blue: 0x9150 is red 0x50, green 0x91 and blue 0.
    // Rounding undoes the scaling of a channel to the range 0 to 1, where plain truncation could
    // lose one.
    return static_cast<std::int32_t>(std::lround(list.color.red * 255)) |
           static_cast<std::int32_t>(std::lround(list.color.green * 255)) << 8 |
           static_cast<std::int32_t>(std::lround(list.color.blue * 255)) << 16;
  }
};

TEST(EditCageOverlaysTest, EightListsInOrderWithTheSchemeColoursKindsAndSizes) {
  CageScene scene;
  AddEditCageOverlays(scene.view, *scene.mesh, false);
  const ArrayPtr<ViewLineBatch>& lists = scene.view.GetLineBatches();
  // Batches are added even when empty, so the indices keep their meaning whatever is shown.
  ASSERT_EQ(lists.GetCount(), 8);
  // The batches come in pairs, plain then selected: vertices, face centres, edges, face normals.
  // The grid has 9 vertices and 12 edges, 6 in each direction, and nothing is selected, so the
  // second of each pair is empty.
  struct Expected {
    std::int32_t key, kind;
    double size;
    std::int32_t count;
  } expected[] = {
      {0x9100, ViewLineBatch::kPoints, 4.0, 9}, {0x9200, ViewLineBatch::kPoints, 4.0, 0},
      {0x9150, ViewLineBatch::kPoints, 3.0, 0}, {0x9250, ViewLineBatch::kPoints, 3.0, 0},
      {0x9110, ViewLineBatch::kLines, 1.0, 12}, {0x9210, ViewLineBatch::kLines, 1.0, 0},
      {0x9140, ViewLineBatch::kLines, 1.0, 0},  {0x9240, ViewLineBatch::kLines, 1.0, 0},
  };
  for (std::int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(CageScene::KeyOf(*lists[i]), expected[i].key) << i;
    EXPECT_EQ(lists[i]->kind, expected[i].kind) << i;
    EXPECT_EQ(lists[i]->size, expected[i].size) << i;
    EXPECT_EQ(lists[i]->segments.GetCount(), expected[i].count) << i << ": centres and normals only when shown";
    EXPECT_EQ(lists[i]->matrix.m[0][3], 0.0);
    EXPECT_EQ(lists[i]->matrix.m[0][0], 1.0);
  }
}

TEST(EditCageOverlaysTest, DisplayFlagsDecideWhatIsShownAndInWhichColour) {
  CageScene scene;
  scene.view.SetShowFaceCenters(true);
  scene.view.SetShowFaceNormals(true);
  CustomDataSurfacePoly& mesh = *scene.mesh;
  // Adding the selected bit keeps the shown bit beside it, while assigning 0 on the next line
  // hides the vertex altogether.
  mesh.GetVertices()[4].displayFlags |= MeshDisplayFlags::kSelected;
  mesh.GetVertices()[8].displayFlags = 0;
  // Selected in the record only, as a face-mode upkeep leaves a vertex: drawn plain.
  mesh.GetVertices()[0].flags |= MeshFlags::kSelected;
  mesh.GetFaces()[3].displayFlags |= MeshDisplayFlags::kSelected;
  mesh.GetFaces()[2].displayFlags = 0;
  mesh.GetEdges()[0].displayFlags |= MeshDisplayFlags::kSelected;
  AddEditCageOverlays(scene.view, mesh, false);

  const ArrayPtr<ViewLineBatch>& lists = scene.view.GetLineBatches();
  ASSERT_EQ(lists.GetCount(), 8);
  EXPECT_EQ(lists[0]->segments.GetCount(), 7) << "vertex 8 is not shown, vertex 4 is selected";
  ASSERT_EQ(lists[1]->segments.GetCount(), 1);
  // A point batch stores its position in the first vector of the pair; here it is vertex 4 at (1,
  // 1).
  EXPECT_EQ(lists[1]->segments[0].first.x, 1.0);
  EXPECT_EQ(lists[1]->segments[0].first.y, 1.0);
  // Of four faces, one is hidden and one is selected, leaving two plain centres. The normals in
  // batches 6 and 7 split the same way.
  EXPECT_EQ(lists[2]->segments.GetCount(), 2);
  ASSERT_EQ(lists[3]->segments.GetCount(), 1);
  EXPECT_DOUBLE_EQ(lists[3]->segments[0].first.x, 1.5) << "the centre of face 3";
  EXPECT_DOUBLE_EQ(lists[3]->segments[0].first.y, 1.5);
  // Edges follow their own display flags: those ending at the hidden vertex 8 are still drawn, so
  // 12 less the selected one is 11.
  EXPECT_EQ(lists[4]->segments.GetCount(), 11);
  EXPECT_EQ(lists[5]->segments.GetCount(), 1);
  EXPECT_EQ(lists[6]->segments.GetCount(), 2);
  ASSERT_EQ(lists[7]->segments.GetCount(), 1);
  const VectorPair& normal = lists[7]->segments[0];
  // The length is fixed on screen, so in world units it scales with the size of a pixel.
  const double length = 16.0 * scene.view.GetPixelSize();
  EXPECT_DOUBLE_EQ(normal.first.x, 1.5);
  // The grid is flat in z, so its normals run along z. The absolute value accepts either
  // direction.
  EXPECT_DOUBLE_EQ(std::fabs(normal.second.z - normal.first.z), length) << "16 pixels along the face normal";
  EXPECT_DOUBLE_EQ(normal.second.x, normal.first.x);
}

TEST(EditCageOverlaysTest, AllShownDrawsAMeshWithoutDisplayFlagsAndNothingWithoutPositions) {
  Mesh preview(MeshFixtures::Cube());
  MeshFixtures::Finish(*preview);
  TestView view;
  // With the last argument false the display flags decide, and none were set on this mesh.
  AddEditCageOverlays(view, *preview, false);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 8);
  EXPECT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 0) << "no display flags, nothing shown";

  TestView previewView;
  // Only this vertex carries flags, yet all 8 vertices and 12 edges must appear, and the selected
  // bit must not move vertex 0 into batch 1.
  preview->GetVertices()[0].displayFlags = MeshDisplayFlags::kShown | MeshDisplayFlags::kSelected;
  AddEditCageOverlays(previewView, *preview, true);
  ASSERT_EQ(previewView.GetLineBatches().GetCount(), 8);
  EXPECT_EQ(previewView.GetLineBatches()[0]->segments.GetCount(), 8);
  EXPECT_EQ(previewView.GetLineBatches()[1]->segments.GetCount(), 0) << "a preview shows no selection";
  EXPECT_EQ(previewView.GetLineBatches()[4]->segments.GetCount(), 12);

  TestView empty;
  CustomDataSurfacePoly bare;
  AddEditCageOverlays(empty, bare, true);
  // A mesh without positions adds no batches at all, unlike a mesh with nothing shown, which still
  // adds its eight empty ones.
  EXPECT_EQ(empty.GetLineBatches().GetCount(), 0);
}

}  // namespace
}  // namespace QEL
