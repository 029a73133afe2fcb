/*
 * Exercises picking of mesh vertices, edges and faces by click, rectangle and snapping, and the
 * selection changes that follow. PickScene owns a view and a mesh and turns world coordinates into
 * requests. A request goes with the scene's target to a collecting function, which fills a hit
 * list or an index array. ChooseClickedElement reduces a hit list to one index or -1, the same -1
 * that the click rules take as empty space. The selection tests skip the hit lists and feed
 * indices straight to the functions that judge and apply a click or a rectangle.
 */
#include "support/TestView.h"
#include "library/geometry/MeshComponentPick.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "MeshFixtures.h"
#include "library/core/PickHitList.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL {
using test::TestView;

namespace {

using Mesh = std::unique_ptr<CustomDataSurfacePoly>;

// A Front view (x right, y up, looking along +z) of 4 x 4 world units on 100 x 100 pixels,
// centred on (1, 1): 0.02 units a pixel, a click radius of 12 pixels is 0.24 units.
struct PickScene {
  TestView view;
  Mesh mesh;
  // Holds raw pointers into the scene's mesh, so whatever it points at has to outlive the calls
  // that use it. Tests that swap in another mesh keep that one alive themselves.
  ComponentPickTarget target;

  // Takes ownership of the mesh the fixture built.
  explicit PickScene(CustomDataSurfacePoly* built) : mesh(built) {
    // 50 pixels per world unit and a click radius of 0.24 units.
    view.SetProjection(ControlView3D::kFront, Vector{1.0, 1.0, 0.0, 1.0}, 2.0, 100, 100);
    view.SetPickRadiusPixels(24.0);
    MeshFixtures::Finish(*mesh);
    // Both pointers name the same mesh here, so local and world positions coincide. A test of a
    // moved object replaces tested and sets the two matrices as well.
    target.mesh = mesh.get();
    target.tested = mesh.get();
  }

  // A click request at the pixel of the world point.
  PickRequest Click(double x, double y) const {
    PickRequest request;
    const Vector pixel = view.WorldToPixel(Vector{x, y, 0.0, 1.0});
    // The cast cuts off the fraction, so adding 0.5 first rounds a non-negative coordinate to the
    // nearest pixel: 26.6 becomes 27, not 26.
    request.pixel[0] = static_cast<std::int32_t>(pixel.x + 0.5);
    request.pixel[1] = static_cast<std::int32_t>(pixel.y + 0.5);
    // The point is taken back from the whole pixel, not from x and y, so it can differ slightly
    // from the position asked for. Rows therefore stay well clear of the radius limit.
    request.point = view.PixelToWorld(request.pixel[0], request.pixel[1]);
    request.radius = view.GetPickRadius();
    return request;
  }

  PickRequest Rectangle(double x0, double y0, double x1, double y1) const {
    PickRequest request;
    request.rectangle = true;
    // Corners stay in world units and skip the pixel rounding that Click applies, so the limits in
    // the rows are exact.
    request.corners[0] = Vector{x0, y0, 0.0, 1.0};
    request.corners[1] = Vector{x1, y1, 0.0, 1.0};
    return request;
  }

  std::int32_t EdgeBetween(std::int32_t a, std::int32_t b) const {
    const EdgeArray& edges = mesh->GetEdges();
    for (std::int32_t i = 0; i < edges.GetCount(); ++i) {
      // An edge may be stored in either direction, so both orders of its ends match.
      if ((edges[i].vertex0 == a && edges[i].vertex1 == b) || (edges[i].vertex0 == b && edges[i].vertex1 == a))
        return i;
    }
    // A wrong vertex pair puts -1 into the expected set, where it shows up as a mismatch rather
    // than being dropped.
    return -1;
  }
};

// Gathers the element indices without regard to order but with repeats kept, because a face can be
// hit twice by one click.
std::multiset<std::int32_t> Elements(const PickResult& hits) {
  std::multiset<std::int32_t> out;
  for (std::int32_t i = 0; i < hits.GetHits().GetCount(); ++i) out.insert(hits.GetHits()[i]->element);
  return out;
}

TEST(ComponentHitsTest, VerticesAndEdgesUnderAClick) {
  // The grid's vertices run row by row from (0, 0) to (2, 2), so vertex 4 is the middle one at (1,
  // 1), and 3 and 4 are the ends of the edge from (0, 1) to (1, 1).
  PickScene scene(MeshFixtures::Grid2x2());
  // The vertex rows bracket the 0.24 radius around vertex 4: (1.15, 1.1) is about 0.18 away and
  // hits, (1.2, 1.2) is about 0.28 away and misses. For edges, (0.5, 1.05) is 0.05 from edge 3-4,
  // while (0.5, 0.5) is 0.5 from each side of face 0.
  struct Row {
    double x, y;
    ComponentMode mode;
    std::vector<std::pair<int, int>> edges;  // for edge mode, the ends of the edges expected
    std::multiset<std::int32_t> vertices;    // for vertex mode
  } rows[] = {
      {1.0, 1.0, ComponentMode::Vertices, {}, {4}},
      {1.15, 1.1, ComponentMode::Vertices, {}, {4}},
      {1.2, 1.2, ComponentMode::Vertices, {}, {}},
      {0.5, 0.5, ComponentMode::Vertices, {}, {}},
      {0.5, 1.05, ComponentMode::Edges, {{3, 4}}, {}},
      {0.05, 0.5, ComponentMode::Edges, {{0, 3}}, {}},
      {0.5, 0.5, ComponentMode::Edges, {}, {}},
  };
  for (const Row& row : rows) {
    PickRequest request = scene.Click(row.x, row.y);
    PickResult hits;
    const bool found = CollectComponentHits(row.mode, scene.view, scene.target, request, hits);
    std::multiset<std::int32_t> expected = row.vertices;
    for (auto [a, b] : row.edges) expected.insert(scene.EdgeBetween(a, b));
    EXPECT_EQ(Elements(hits), expected) << row.x << ", " << row.y;
    // The return value has to agree with the list: true exactly when something was hit.
    EXPECT_EQ(found, !expected.empty()) << row.x << ", " << row.y;
    for (std::int32_t i = 0; i < hits.GetHits().GetCount(); ++i) {
      EXPECT_EQ(hits.GetHits()[i]->subElement, -1);
      EXPECT_EQ(hits.GetHits()[i]->flag, 0);
    }
  }
}

TEST(ComponentHitsTest, FacesByCentreAndByRay) {
  PickScene scene(MeshFixtures::Grid2x2());
  // Near the centre of face 0 it is hit twice; near its corner only the ray finds it, with
  // distance 0; outside the mesh nothing is hit.
  struct Row {
    // Face 0 has its centre at (0.5, 0.5). From (0.1, 0.1) that is about 0.57 away, beyond the
    // radius, which leaves the ray as the one way to find the face.
    double x, y;
    std::multiset<std::int32_t> faces;
  } rows[] = {{0.5, 0.5, {0, 0}}, {0.1, 0.1, {0}}, {1.9, 0.1, {1}}, {-1.0, -1.0, {}}};
  for (const Row& row : rows) {
    PickRequest request = scene.Click(row.x, row.y);
    PickResult hits;
    CollectFaceHits(scene.view, scene.target, request, hits);
    EXPECT_EQ(Elements(hits), row.faces) << row.x << ", " << row.y;
    if (!row.faces.empty()) {
      const PickHit* last = hits.GetHits()[hits.GetHits().GetCount() - 1];
      EXPECT_EQ(last->distance, 0.0) << "the ray hit comes last";
    }
  }
}

TEST(ComponentHitsTest, ShiftPrefersTheFrontElementAndPlainClicksTheNearestOnScreen) {
  // Vertex 0 lies behind (z = 1) and next to the click, vertex 1 in front (z = 0) and
  // farther from it on screen.
  PickScene vertices(MeshFixtures::Make({{0.5, 0.5, 1}, {0.7, 0.5, 0}, {3, 3, 0}}, {{0, 1, 2, 2}}));
  // Vertex 0 is about 0.02 away on screen and vertex 1 about 0.18, so both are within the radius
  // and the choice between them rests on the ranking alone.
  PickRequest request = vertices.Click(0.52, 0.5);
  PickResult vertexHits;
  ASSERT_TRUE(CollectVertexHits(vertices.view, vertices.target, request, vertexHits));
  EXPECT_EQ(ChooseClickedElement(vertexHits, false), 0);
  EXPECT_EQ(ChooseClickedElement(vertexHits, true), 1);

  // A cube whose back face (z = 1) comes first: clicked at the centre, the back face's
  // centre ties with the front face's at screen distance 0 and wins by order; Shift takes
  // the front face by depth.
  PickScene cube(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
                                     {0, 1, 1}},
                                    {{7, 6, 5, 4}, {0, 1, 2, 3}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}}));
  // The side faces have their centres 0.5 away on screen, outside the radius, so the contest is
  // between the back and front faces.
  request = cube.Click(0.5, 0.5);
  PickResult faceHits;
  ASSERT_TRUE(CollectFaceHits(cube.view, cube.target, request, faceHits));
  EXPECT_EQ(ChooseClickedElement(faceHits, false), 0);
  EXPECT_EQ(ChooseClickedElement(faceHits, true), 1);

  PickResult none;
  EXPECT_EQ(ChooseClickedElement(none, true), -1);
  none.AddHit(nullptr, 0.0, 0.0);
  EXPECT_EQ(ChooseClickedElement(none, false), -1) << "a hit on the whole node names no element";
}

TEST(ComponentHitsTest, WorldCopyIsTestedAndTheRayReachesTheMeshThroughTheMatrices) {
  PickScene scene(MeshFixtures::Grid2x2());
  // The copy is owned by this test and holds world positions, while scene.mesh keeps the local
  // ones.
  Mesh world(static_cast<CustomDataSurfacePoly*>(scene.mesh->Clone()));
  Matrix move = Matrix::Identity();
  Matrix back = Matrix::Identity();
  // Column 3 carries the translation, so this moves the copy 1.5 units left. The second matrix
  // must be its exact inverse, since it brings the ray back into local space.
  move.m[0][3] = -1.5;
  back.m[0][3] = 1.5;
  world->Transform(move);
  scene.target.tested = world.get();
  scene.target.toWorld = move;
  scene.target.toLocal = back;

  PickRequest onMoved = scene.Click(-0.5, 1.0);
  PickResult vertexHits;
  CollectVertexHits(scene.view, scene.target, onMoved, vertexHits);
  EXPECT_EQ(Elements(vertexHits), std::multiset<std::int32_t>{4}) << "vertex 4 moved to (-0.5, 1)";

  // In local space this is (0.1, 0.1), inside face 0. The moved centre at (-1, 0.5) is out of
  // range, so a hit proves that the ray went through the matrices.
  PickRequest nearCorner = scene.Click(-1.4, 0.1);
  PickResult faceHits;
  CollectFaceHits(scene.view, scene.target, nearCorner, faceHits);
  EXPECT_EQ(Elements(faceHits), std::multiset<std::int32_t>{0}) << "the ray finds face 0 where the copy shows it";

  // The copy spans x from -1.5 to 0.5, so (1.9, 1.9) lies over the unmoved local mesh and not over
  // the copy.
  PickRequest unmoved = scene.Click(1.9, 1.9);
  PickResult missed;
  CollectFaceHits(scene.view, scene.target, unmoved, missed);
  EXPECT_TRUE(Elements(missed).empty()) << "where the local mesh lies nothing is shown";
}

TEST(ComponentHitsTest, NothingWithoutPositions) {
  PickScene scene(MeshFixtures::Grid2x2());
  Mesh bare(new CustomDataSurfacePoly);
  // Just the tested mesh is empty; target.mesh is still the grid, whose face 0 lies under the
  // click. Face mode must nevertheless give no ray hit.
  scene.target.tested = bare.get();
  for (ComponentMode mode : {ComponentMode::Vertices, ComponentMode::Edges, ComponentMode::Faces}) {
    PickRequest request = scene.Click(0.5, 0.5);
    PickResult hits;
    EXPECT_FALSE(CollectComponentHits(mode, scene.view, scene.target, request, hits));
    EXPECT_EQ(hits.GetHits().GetCount(), 0);
  }
}

// Reads the selection from the record flags, which are separate from the displayFlags used for
// drawing.
std::set<std::int32_t> SelectedFaces(const CustomDataSurfacePoly& mesh) {
  std::set<std::int32_t> out;
  for (std::int32_t i = 0; i < mesh.GetFaces().GetCount(); ++i)
    if (mesh.GetFaces()[i].flags & MeshFlags::kSelected) out.insert(i);
  return out;
}

TEST(ClickSelectionTest, ModifierRules) {
  struct Row {
    const char* name;
    std::set<std::int32_t> before;
    std::int32_t element;
    // The first key is Ctrl and the second is Shift. Ctrl toggles, Shift adds, both together
    // remove, and neither replaces the selection.
    ClickKeys keys;
    bool selectTool;
    bool takesEffect;
    std::set<std::int32_t> after;
  } rows[] = {
      {"plain click replaces", {1, 2}, 0, {}, true, true, {0}},
      {"plain click with another tool", {1, 2}, 0, {}, false, true, {0}},
      {"ctrl adds", {1}, 0, {true, false}, true, true, {0, 1}},
      {"ctrl removes a selected one", {0, 1}, 0, {true, false}, true, true, {1}},
      {"shift adds", {1}, 0, {false, true}, true, true, {0, 1}},
      {"shift keeps a selected one", {0, 1}, 0, {false, true}, true, true, {0, 1}},
      {"ctrl and shift remove", {0, 1}, 0, {true, true}, true, true, {1}},
      {"empty space clears with the select tool", {0, 3}, -1, {}, true, true, {}},
      {"empty space with another tool", {0, 3}, -1, {}, false, false, {0, 3}},
      {"empty space with ctrl", {0, 3}, -1, {true, false}, true, false, {0, 3}},
      {"empty space with shift", {0, 3}, -1, {false, true}, true, false, {0, 3}},
  };
  for (const Row& row : rows) {
    Mesh mesh(MeshFixtures::Grid2x2());
    for (std::int32_t f : row.before) mesh->GetFaces()[f].flags |= MeshFlags::kSelected;
    // A selected vertex acts as a marker: a face click that cleared all modes instead of its own
    // would lose it.
    mesh->GetVertices()[0].flags |= MeshFlags::kSelected;
    const bool effect = ClickTakesEffect(ComponentMode::Faces, row.element, row.keys, row.selectTool);
    EXPECT_EQ(effect, row.takesEffect) << row.name;
    // The click is applied only when it takes effect, so the rows for ineffective clicks show the
    // selection as it was before.
    if (effect) ApplyClick(*mesh, ComponentMode::Faces, row.element, row.keys);
    EXPECT_EQ(SelectedFaces(*mesh), row.after) << row.name;
    EXPECT_TRUE(mesh->GetVertices()[0].flags & MeshFlags::kSelected) << row.name << ": other modes are left alone";
  }
  // Without a component mode even a valid element and a plain click do nothing.
  EXPECT_FALSE(ClickTakesEffect(ComponentMode::None, 0, {}, true));
}

TEST(RectangleSelectionTest, ElementsInsideAndWhetherTheyChangeTheSelection) {
  PickScene scene(MeshFixtures::Grid2x2());
  struct Row {
    ComponentMode mode;
    double x0, y0, x1, y1;
    std::vector<std::pair<int, int>> edges;
    // A face counts by its centre: 0.2 to 0.8 holds no vertex but holds the centre (0.5, 0.5), so
    // face 0 is in. The square from 0.6 to 1.4 overlaps all four faces yet reaches no centre, so
    // it yields nothing.
    std::vector<std::int32_t> elements;
  } rows[] = {
      {ComponentMode::Vertices, 0.9, 0.9, 2.1, 2.1, {}, {4, 5, 7, 8}},
      {ComponentMode::Faces, 0.2, 0.2, 0.8, 0.8, {}, {0}},
      {ComponentMode::Faces, 0.6, 0.6, 1.4, 1.4, {}, {}},
      // Crosses the edge 4-5 at x = 1.5 without holding either end.
      {ComponentMode::Edges, 1.4, 0.9, 1.6, 1.1, {{4, 5}}, {}},
      {ComponentMode::Edges, -0.1, -0.1, 0.1, 0.1, {{0, 1}, {0, 3}}, {}},
  };
  for (const Row& row : rows) {
    PickRequest request = scene.Rectangle(row.x0, row.y0, row.x1, row.y1);
    Array<std::int32_t> inside;
    CollectElementsInRectangle(scene.view, scene.target, request, row.mode, inside);
    // Sets make the comparison independent of the order in which the elements are collected.
    std::set<std::int32_t> got, expected(row.elements.begin(), row.elements.end());
    for (std::int32_t i = 0; i < inside.GetCount(); ++i) got.insert(inside[i]);
    for (auto [a, b] : row.edges) expected.insert(scene.EdgeBetween(a, b));
    EXPECT_EQ(got, expected) << row.x0 << ", " << row.y0;
  }

  // Faces 0 and 1 are selected; the rectangle holds face 0 only, or nothing.
  CustomDataSurfacePoly& mesh = *scene.mesh;
  Array<std::int32_t> face0, nothing;
  face0.Add(0);
  mesh.GetFaces()[0].flags |= MeshFlags::kSelected;
  mesh.GetFaces()[1].flags |= MeshFlags::kSelected;
  // The last argument means adding to the selection. Then only an element not yet selected counts
  // as a change, so face 0 gives false and face 2 below gives true.
  EXPECT_FALSE(RectangleChangesSelection(mesh, ComponentMode::Faces, face0, true)) << "nothing new with Shift";
  EXPECT_FALSE(RectangleChangesSelection(mesh, ComponentMode::Faces, nothing, true));
  EXPECT_TRUE(RectangleChangesSelection(mesh, ComponentMode::Faces, nothing, false)) << "a plain one replaces";
  EXPECT_FALSE(RectangleChangesSelection(mesh, ComponentMode::None, nothing, false));
  Array<std::int32_t> face2;
  face2.Add(2);
  EXPECT_TRUE(RectangleChangesSelection(mesh, ComponentMode::Faces, face2, true));

  // The three calls build on one another: faces 0 and 1 gain 2, a plain rectangle leaves only 0,
  // and an empty plain one leaves none.
  ApplyRectangle(mesh, ComponentMode::Faces, face2, true);
  EXPECT_EQ(SelectedFaces(mesh), (std::set<std::int32_t>{0, 1, 2}));
  ApplyRectangle(mesh, ComponentMode::Faces, face0, false);
  EXPECT_EQ(SelectedFaces(mesh), (std::set<std::int32_t>{0}));
  ApplyRectangle(mesh, ComponentMode::Faces, nothing, false);
  EXPECT_TRUE(SelectedFaces(mesh).empty()) << "an empty plain rectangle clears the selection";
}

TEST(SnapVertexTest, LastVertexInRangeWinsAndTheExcludedOneIsSkipped) {
  // Vertices 1 and 2 both lie within the radius of (1, 0).
  PickScene scene(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1.1, 0, 0}, {0, 1, 0}}, {{0, 1, 3, 3}, {1, 2, 3, 3}}));
  Vector out;
  PickRequest request = scene.Click(1.0, 0.0);
  ASSERT_TRUE(FindSnapVertex(scene.view, scene.target, request, nullptr, out));
  // Vertex 1 is exactly under the click and vertex 2 is 0.1 away, so the result shows that the
  // later index wins, not the nearer vertex.
  EXPECT_DOUBLE_EQ(out.x, 1.1);

  request = scene.Click(1.0, 0.0);
  // The exclusion is given as the address of a record in the mesh, not as an index or a position.
  // With vertex 2 left out, vertex 1 is the last in range.
  ASSERT_TRUE(FindSnapVertex(scene.view, scene.target, request, &scene.mesh->GetVertices()[2], out));
  EXPECT_DOUBLE_EQ(out.x, 1.0);

  request = scene.Click(3.0, 3.0);
  EXPECT_FALSE(FindSnapVertex(scene.view, scene.target, request, nullptr, out));
}

}  // namespace
}  // namespace QEL
