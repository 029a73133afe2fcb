/*
 * Drives the extrude (0x4390), inset (0x43A0) and bevel (0x43B0) face tools on a small editable
 * mesh, by simulated mouse input, by typed amounts and by direct calls, and checks the resulting
 * mesh, undo count and value label. A press with the button adds side faces and leaves the new
 * caps selected; the movement that follows shifts those caps. Indices and positions of caps are
 * therefore read between press and movement. The fixtures share one node and its mesh pointer:
 * selection helpers write flags into the mesh and then have the node recompute what it derives
 * from them.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolFixture.h"
#include "library/core/Messages.h"
#include "library/gui/Dialog.h"
#include "library/tools/ToolSurfaceFaceTools.h"

namespace QEL::test {
namespace {

// The 2 x 2 patch (points 0..2 in x and y, z = 0) with every face selected in face mode,
// seen in a Top view, where the patch's normal lies in the screen.
class FaceToolTest : public EditedMeshTest {
 protected:
  // The base builds the node, the mesh pointer and a Front view in vertex mode, so it has to run
  // first; the mode, the view and the selection are then replaced here.
  void SetUp() override {
    EditedMeshTest::SetUp();
    DocumentValues().SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 3);
    view.SetProjection(ControlView3D::kTop, Vector{1, 0, 1, 1}, 10.0, 200, 200);
    SelectFaces({0, 1, 2, 3});
  }
  // Makes the given faces the exact selection. The flags are written straight into the mesh, so
  // the node's selection, centre, normal and counts have to be brought up to date by hand; tools
  // and helpers that read a stale centre would aim at the wrong place.
  void SelectFaces(const std::vector<int>& faces) {
    for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) mesh->GetFaces()[f].flags &= ~MeshFlags::kSelected;
    for (int f : faces) mesh->GetFaces()[f].flags |= MeshFlags::kSelected;
    node->UpdateSelection();
    node->UpdateSelectionCenter();
    node->UpdateSelectionNormal();
    node->UpdateSelectionCounts();
  }
  std::int32_t FaceCount() { return mesh->GetFaces().GetCount(); }
  // Asks the current tool rather than the node, so a tool has to be in use before this or
  // StepAlongNormal is called.
  Vector Normal() {
    Vector n;
    document.tools.GetCurrentTool()->GetMeshSelectionNormal(n);
    return n;
  }
  // The pixel step that moves the pointer by the distance along the selection normal.
  PointInt StepAlongNormal(double distance) {
    // Projects the centre and a point the distance away from it, and subtracts the two pixels.
    // Both ends are rounded to whole pixels, so the step can stand for slightly more or less than
    // the distance, and it is zero when the normal points straight at the viewer.
    const Vector c = node->GetSelectionCenter(false);
    const Vector n = Normal();
    const PointInt a = PixelOf(c);
    const PointInt b = PixelOf(Vector{c.x + n.x * distance, c.y + n.y * distance, c.z + n.z * distance, 1});
    return PointInt{b.x - a.x, b.y - a.y};
  }
  // A press away from the tool's handle.
  PointInt Away() { return PointInt{10, 10}; }
  // Button down and up happen at the same pixel, so whatever changes comes from the press itself
  // and not from a drag.
  void Press(bool middle = false) {
    Paint();
    view.OnMouseMove(0, Away());
    if (middle) {
      view.OnMouseMButtonDown(0, Away());
      view.OnMouseMButtonUp(0, Away());
    } else {
      view.OnMouseLButtonDown(0, Away());
      view.OnMouseLButtonUp(0, Away());
    }
  }
  // A snapshot by point index. Points added later make a newer snapshot longer, so compare only
  // indices that exist in both.
  std::vector<Vector> Positions() {
    std::vector<Vector> out;
    for (std::int32_t i = 0; i < mesh->GetChannel(0)->values.GetCount(); ++i) out.push_back(Position(i));
    return out;
  }
  // Neighbouring faces name the same point several times, so the list is sorted and made unique.
  // With the four quads of the untouched patch selected, 16 corner entries come down to 9 points.
  std::vector<int> SelectedCorners() {
    std::vector<int> out;
    const SurfaceChannel& p = *mesh->GetChannel(0);
    for (std::int32_t f = 0; f < FaceCount(); ++f) {
      if (!(mesh->GetFaces()[f].flags & MeshFlags::kSelected)) continue;
      for (int k = 0; k < p.corners[f].CornerCount(); ++k) out.push_back(p.corners[f][k]);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  // Stands in for typing into the panel: storing the value does not by itself tell the tool, so
  // the change is announced as well. The value is a total, not a further step.
  void Type(Tool* tool, double value) {
    tool->GetLevel2Attributes()->SetFloat64(ToolSurfaceFaceTool::kAmountId, value);
    tool->OnAttributesChanged(ToolSurfaceFaceTool::kAmountId);
  }
};

// The patch has 8 border edges, so a region press gives 4 + 8 = 12 faces. With the middle button
// the four faces get four sides apiece, 4 + 16 = 20.
TEST_F(FaceToolTest, APressAddsSideFacesAlongRegionBordersOrAroundEveryFace) {
  struct Row {
    std::int32_t classId;
    bool middle;
    std::int32_t faces;
  };
  for (const Row& row : {Row{0x4390, false, 12}, Row{0x4390, true, 20}, Row{0x43A0, false, 12}}) {
    SCOPED_TRACE(row.classId);
    // A row needs an untouched patch of four faces, so the fixture is set up and torn down inside
    // the loop; node and mesh then point to the new patch.
    SetUp();
    // The highest shading group in use before the press, from which the numbers of the new groups
    // are counted.
    std::int32_t top = 0;
    for (std::int32_t f = 0; f < FaceCount(); ++f) top = std::max(top, mesh->GetFaces()[f].shadingGroup);
    auto* tool = Use<ToolSurfaceFaceTool>(row.classId);
    Press(row.middle);
    EXPECT_EQ(FaceCount(), row.faces);
    if (row.classId == 0x4390 && row.middle) {
      std::map<std::int32_t, int> groups;
      // The first four indices are the original faces, so counting starts at 4. The sixteen sides
      // are expected in four new groups of four.
      for (std::int32_t f = 4; f < FaceCount(); ++f) ++groups[mesh->GetFaces()[f].shadingGroup];
      EXPECT_EQ(groups, (std::map<std::int32_t, int>{{top + 1, 4}, {top + 2, 4}, {top + 3, 4}, {top + 4, 4}}));
    }
    (void)tool;
    TearDown();
  }
}

// Control is down for the whole press and let go before the check; the patch must keep its four
// faces.
TEST_F(FaceToolTest, APressWithControlAddsNoFaces) {
  Use<ToolSurfaceFaceTool>(0x4390);
  Hold(true, false);
  Press();
  Hold(false, false);
  EXPECT_EQ(FaceCount(), 4);
}

TEST_F(FaceToolTest, APressAloneIsOneUndoStepAndFlagsTheDocument) {
  const std::vector<Vector> before = Positions();
  const std::int32_t steps = History().GetUndoCount();
  Use<ToolSurfaceFaceTool>(0x4390);
  // Cleared after the tool is chosen, so a message sent by that switch cannot pass for the one the
  // press has to send.
  log.messages.clear();
  Press();
  EXPECT_EQ(FaceCount(), 12);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  bool changed = false;
  for (const auto& message : log.messages) changed = changed || message.first == MESSAGE_DOCUMENT_CHANGED;
  EXPECT_TRUE(changed);
  History().Undo();
  // The node may hold another mesh object after an undo, and FaceCount and Position read through
  // this pointer, so it is fetched again.
  mesh = node->GetEditMesh();
  EXPECT_EQ(FaceCount(), 4);
  const std::vector<Vector> after = Positions();
  ASSERT_EQ(after.size(), before.size());
  // The patch is flat at z = 0 and its normal runs along z, so a leftover of the extrusion would
  // show in this coordinate.
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].z, before[i].z) << i;
}

TEST_F(FaceToolTest, ExtrudeDragsTheFacesAlongTheNormalAndTypedTotalsAddTheRest) {
  auto* extrude = Use<ToolSurfaceFaceTool>(0x4390);
  const std::int32_t steps = History().GetUndoCount();
  Paint();
  view.OnMouseMove(0, Away());
  view.OnMouseLButtonDown(0, Away());
  const PointInt step = StepAlongNormal(2.0);
  const Vector n = Normal();
  // Taken while the button is down but before any movement: the press has already changed the
  // faces and the selection. The start positions have to come from the same moment, because these
  // indices are used to look them up.
  const std::vector<int> cap = SelectedCorners();
  const std::vector<Vector> start = Positions();
  PointInt at{Away().x + step.x, Away().y + step.y};
  view.OnMouseMove(0, at);
  Paint();
  EXPECT_EQ(view.valueLabel.ToUtf8(), "02.00");
  view.OnMouseLButtonUp(0, at);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  const double moved = extrude->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0);
  EXPECT_NEAR(moved, 2.0, 1e-9);
  for (int i : cap) EXPECT_NEAR(Position(i).z - start[static_cast<std::size_t>(i)].z, 2.0 * n.z, 1e-9) << i;
  // The drag has already moved the caps by 2, so a typed total of 5 has to add the remaining 3;
  // adding the full 5 would leave them at 7.
  Type(extrude, 5.0);
  for (int i : cap) EXPECT_NEAR(Position(i).z - start[static_cast<std::size_t>(i)].z, 5.0 * n.z, 1e-9) << i;
  // Two steps are taken back: the typed change first, then the press together with its drag, which
  // removes the added faces.
  History().Undo();
  History().Undo();
  mesh = node->GetEditMesh();
  EXPECT_EQ(FaceCount(), 4);
}

// Calls the offset directly along +z, without a view. A weight of 0.25 and a distance of 2.0 must
// give 0.5.
TEST_F(FaceToolTest, ExtrudeMovesAPointByItsWeight) {
  auto* extrude = static_cast<ToolSurfaceExtrude*>(Use<ToolSurfaceFaceTool>(0x4390));
  Weigh({{4, 0.25f}});
  const Vector before = Position(4);
  extrude->ApplyOffset(nullptr, Vector{0, 0, 1, 0}, 2.0);
  EXPECT_NEAR(Position(4).z - before.z, 0.5, 1e-12);
}

TEST_F(FaceToolTest, InsetScalesWithinThePlaneByTheSnappedFactor) {
  auto* inset = static_cast<ToolSurfaceInset*>(Use<ToolSurfaceFaceTool>(0x43A0));
  Paint();
  view.OnMouseMove(0, Away());
  view.OnMouseLButtonDown(0, Away());
  const double pixel = view.GetPixelSize();
  // Multiplying by the size of a pixel makes this a drag of about 100 pixels whatever the zoom.
  // That distance must raise the factor from 1.0 to 1.3, shown as a percentage.
  const PointInt step = StepAlongNormal(100.0 * pixel);
  const PointInt at{Away().x + step.x, Away().y + step.y};
  view.OnMouseMove(0, at);
  Paint();
  EXPECT_EQ(view.valueLabel.ToUtf8(), "130.00 %");
  view.OnMouseLButtonUp(0, at);
  EXPECT_NEAR(inset->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0), 1.3, 1e-9);
}

TEST_F(FaceToolTest, InsetTypedTotalsApplyTheirRatio) {
  auto* inset = static_cast<ToolSurfaceInset*>(Use<ToolSurfaceFaceTool>(0x43A0));
  Weigh({{0, 1.0f}});
  const Vector c = node->GetSelectionCenter(false);
  const Vector p0 = Position(0);
  // A typed zero must not collapse the face: the amount reads back as 1.0 and the point stays
  // where it was.
  Type(inset, 0.0);
  EXPECT_EQ(inset->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0), 1.0);
  EXPECT_NEAR(Position(0).x, p0.x, 1e-12);
  Type(inset, 1.25);
  EXPECT_NEAR(Position(0).x - c.x, (p0.x - c.x) * 1.25, 1e-12);
  // The point already stands at 1.25 times its distance from the centre, so the tool has to apply
  // 0.5 / 1.25 = 0.4 to reach a total of 0.5.
  Type(inset, 0.5);
  EXPECT_NEAR(Position(0).x - c.x, (p0.x - c.x) * 0.5, 1e-12);
  EXPECT_NEAR(Position(0).y - c.y, (p0.y - c.y) * 0.5, 1e-12);
  EXPECT_NEAR(Position(0).z, p0.z, 1e-12);
}

TEST_F(FaceToolTest, InsetScalesAPointByItsWeight) {
  auto* inset = static_cast<ToolSurfaceInset*>(Use<ToolSurfaceFaceTool>(0x43A0));
  Weigh({{0, 0.5f}});
  const Vector c = node->GetSelectionCenter(false);
  const Vector p0 = Position(0), p8 = Position(8);
  // The weight scales the change in the factor, not the factor itself: 1 + 0.5 * (1.2 - 1) = 1.1.
  // Point 8 has weight 0 and must stay exactly in place.
  inset->ApplyScale(nullptr, 1.2);
  EXPECT_NEAR(Position(0).x - c.x, (p0.x - c.x) * 1.1, 1e-12);
  EXPECT_NEAR(Position(0).y - c.y, (p0.y - c.y) * 1.1, 1e-12);
  EXPECT_EQ(Position(8).x, p8.x);
}

TEST_F(FaceToolTest, InsetOfATiltedFaceKeepsTheHeightAlongItsNormal) {
  auto* tilted = Finished(MeshFixtures::Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2, 3}}));
  // The contents are copied into the node's own mesh object, so the mesh pointer stays good and
  // the temporary mesh is deleted here.
  mesh->CopyFrom(*tilted);
  delete tilted;
  SelectFaces({0});
  auto* inset = static_cast<ToolSurfaceInset*>(Use<ToolSurfaceFaceTool>(0x43A0));
  const Vector n = ToolMath::Unit(node->GetSelectionNormal());
  const Vector c = node->GetSelectionCenter(false);
  std::vector<double> heights;
  // The height is the part of the offset from the centre that lies along the normal. Scaling
  // within the plane has to leave it alone while the side between points 0 and 1 shrinks from 1 to
  // 0.5.
  for (int i = 0; i < 4; ++i) heights.push_back(ToolMath::Dot(ToolMath::Sub(Position(i), c), n));
  inset->ApplyScale(nullptr, 0.5);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ToolMath::Dot(ToolMath::Sub(Position(i), c), n), heights[i], 1e-12);
  EXPECT_NEAR(ToolMath::Length(ToolMath::Sub(Position(0), Position(1))), 0.5, 1e-12);
}

// One square face of side 2.
class BevelTest : public FaceToolTest {
 protected:
  // The square replaces the patch's data, so its face has to be selected anew before the tool is
  // used. Its centroid is (1, 1) and its corners lie sqrt(2) from it.
  void SetUp() override {
    FaceToolTest::SetUp();
    auto* square = Finished(MeshFixtures::Make({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}));
    mesh->CopyFrom(*square);
    delete square;
    SelectFaces({0});
    bevel = static_cast<ToolSurfaceBevel*>(Use<ToolSurfaceFaceTool>(0x43B0));
    normal = ToolMath::Unit(mesh->GetFaceNormal(0));
  }
  void Mode(std::int32_t mode) { bevel->GetLevel2Attributes()->SetInt32(ToolSurfaceBevel::kModeId, mode); }
  double Applied() { return bevel->ReadValue(ToolSurfaceBevel::kAppliedId, 0.0); }
  // Measured in x and y alone, so a lift along z does not disturb the inset being checked.
  double ToCentroid(int i) {
    const Vector p = Position(i);
    return std::hypot(p.x - 1.0, p.y - 1.0);
  }
  ToolSurfaceBevel* bevel = nullptr;
  Vector normal;
};

// One step does both movements: the corners come in from about 1.414 to 0.914 from the centroid
// and rise by 0.5 along the normal.
TEST_F(BevelTest, ModeZeroInsetsAndLiftsByTheStep) {
  Mode(0);
  bevel->ApplyBevel(nullptr, 0.5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ToCentroid(i), std::sqrt(2.0) - 0.5, 1e-12) << i;
    EXPECT_NEAR(Position(i).z, 0.5 * normal.z, 1e-12) << i;
  }
}

// This mode moves the corners inwards without lifting them. A step of 5.0 would carry them past
// the centroid, so the amount is cut to sqrt(2) - 0.01, about 1.4042, leaving 0.01.
TEST_F(BevelTest, ModeTwoStopsTheCornersShortOfTheCentroid) {
  Mode(2);
  bevel->ApplyBevel(nullptr, 5.0);
  EXPECT_NEAR(Applied(), 1.4042135623730951, 1e-12);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ToCentroid(i), 0.01, 1e-12) << i;
    EXPECT_EQ(Position(i).z, 0.0);
  }
}

// 0.3 - 0.5 would give -0.2, on the other side of zero. The amount has to stop at 0 and the
// corners return to where they began.
TEST_F(BevelTest, AStepAcrossZeroStopsThere) {
  Mode(0);
  bevel->ApplyBevel(nullptr, 0.3);
  bevel->ApplyBevel(nullptr, -0.5);
  EXPECT_EQ(Applied(), 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ToCentroid(i), std::sqrt(2.0), 1e-12);
}

TEST_F(FaceToolTest, BevelMovesSharedCornersByTheMean) {
  auto* bevel = static_cast<ToolSurfaceBevel*>(Use<ToolSurfaceFaceTool>(0x43B0));
  bevel->GetLevel2Attributes()->SetInt32(ToolSurfaceBevel::kModeId, 2);
  const Vector p1 = Position(1), p4 = Position(4);
  bevel->ApplyBevel(nullptr, 0.1);
  // Point 1 is a corner of faces 0 and 1, point 4 of all four: their pulls cancel across.
  EXPECT_NEAR(Position(1).x, p1.x, 1e-12);
  // The two faces pull point 1 along (-0.707, 0.707) and (0.707, 0.707). The mean is (0, 0.707),
  // so a step of 0.1 moves it by about 0.0707 in y.
  EXPECT_NEAR(Position(1).y - p1.y, 0.1 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(Position(4).x, p4.x, 1e-12);
  EXPECT_NEAR(Position(4).y, p4.y, 1e-12);
}

// An editable unit cube in the Top view, the faces at x = 1 (3) and z = 1 (1) in the screen.
class BevelDragTest : public FaceToolTest {
 protected:
  // No face is chosen here; a test calls SelectFaces for the ones it bevels, which also updates
  // the centre that Handle projects.
  void SetUp() override {
    FaceToolTest::SetUp();
    auto* cube = Finished(MeshFixtures::Cube());
    mesh->CopyFrom(*cube);
    delete cube;
    node->UpdateMesh(true);
  }
  // The centre moves along with the bevelled faces, so ask for this pixel again before a further
  // drag.
  PointInt Handle() { return PixelOf(node->GetSelectionCenter(false)); }
  // A press, one movement by the step, a paint and the release.
  void DragBy(PointInt from, PointInt step) {
    Paint();
    view.OnMouseMove(0, from);
    view.OnMouseLButtonDown(0, from);
    const PointInt at{from.x + step.x, from.y + step.y};
    view.OnMouseMove(0, at);
    Paint();
    // Read before the button is released, so it holds what the view showed during the drag.
    label = view.valueLabel.ToUtf8();
    view.OnMouseLButtonUp(0, at);
  }
  std::string label;
};

TEST_F(BevelDragTest, ADragFromPressToReleaseBevelsOnlyTheSelectedFaces) {
  struct Case {
    const char* what;
    std::vector<int> faces;
    // The total for the whole mesh, from the cube's six: 6 + 4 = 10 for one face, and 6 + 2 * 3 +
    // 1 + 2 = 15 for two.
    std::int32_t facesAfter;
  };
  // One face gains four sides; two faces sharing an edge gain three sides each, the quad
  // between them and a wedge at each end of their edge.
  const Case cases[] = {{"one face", {3}, 10}, {"two faces", {3, 1}, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SelectFaces(c.faces);
    auto* bevel = Use<ToolSurfaceFaceTool>(0x43B0);
    const std::int32_t steps = History().GetUndoCount();
    const std::vector<Vector> before = Positions();
    Paint();
    view.OnMouseMove(0, Away());
    view.OnMouseLButtonDown(0, Away());
    ASSERT_EQ(FaceCount(), c.facesAfter) << "the press bevels the selected faces";
    const std::vector<int> caps = SelectedCorners();
    // Two caps must have eight separate points. If they still shared the two points of their
    // common edge, the count would be 6.
    ASSERT_EQ(caps.size(), c.faces.size() * 4) << "the selection is on the new caps";
    const std::vector<Vector> start = Positions();
    const PointInt step = StepAlongNormal(0.2);
    // A step of no pixels would not be a drag, and the checks on the movement below would fail for
    // the wrong reason.
    ASSERT_TRUE(step.x != 0 || step.y != 0);
    const PointInt at{Away().x + step.x, Away().y + step.y};
    view.OnMouseMove(0, at);
    Paint();
    const double moved = bevel->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0);
    // The wide tolerance allows for the rounding of the step to whole pixels.
    EXPECT_NEAR(moved, 0.2, 0.02);
    EXPECT_NE(view.valueLabel.ToUtf8(), "00.00");
    view.OnMouseLButtonUp(0, at);
    EXPECT_EQ(History().GetUndoCount(), steps + 1);
    // The cube's own corners stay; every cap corner moved.
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(Position(static_cast<int>(i)).x, before[i].x) << i;
      EXPECT_EQ(Position(static_cast<int>(i)).y, before[i].y) << i;
      EXPECT_EQ(Position(static_cast<int>(i)).z, before[i].z) << i;
    }
    for (int i : caps) {
      const Vector& was = start[static_cast<std::size_t>(i)];
      EXPECT_GT(ToolMath::Length(ToolMath::Sub(Position(i), was)), 0.1) << i;
    }
    TearDown();
  }
}

// The face count tells a new bevel from a continued one: 6 + 4 = 10 after the first drag, still 10
// after the second, and 10 + 4 = 14 once Reset has made the tool forget the last one.
TEST_F(BevelDragTest, APressOnTheHandleStartsABevelUnlessItGoesOnWithTheLastOne) {
  SelectFaces({3});
  auto* bevel = Use<ToolSurfaceFaceTool>(0x43B0);
  const std::vector<Vector> cube = Positions();
  DragBy(Handle(), StepAlongNormal(0.2));
  ASSERT_EQ(FaceCount(), 10) << "no bevel ran before, so the press starts one";
  for (std::size_t i = 0; i < cube.size(); ++i) EXPECT_EQ(Position(static_cast<int>(i)).x, cube[i].x) << i;
  const double first = bevel->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0);
  EXPECT_GT(first, 0.1);

  // The next press on the handle goes on from the amount reached, with no new faces.
  DragBy(Handle(), StepAlongNormal(0.2));
  EXPECT_EQ(FaceCount(), 10);
  EXPECT_GT(bevel->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0), first + 0.1);

  // After a reset (a new selection) the handle starts afresh again.
  bevel->Reset();
  DragBy(Handle(), StepAlongNormal(0.2));
  EXPECT_EQ(FaceCount(), 14);
}

TEST_F(BevelDragTest, AFaceTurnedToTheViewerBevelsByTheUpwardDrag) {
  // The face at y = 1 looks straight out of the Top view.
  SelectFaces({4});
  auto* bevel = Use<ToolSurfaceFaceTool>(0x43B0);
  const Vector centre = node->GetSelectionCenter(false);
  // The normal has no length on the screen here, so the amount comes from the pointer's way
  // upwards. Pixel rows grow downwards, hence -4; its length in the world is the amount expected.
  const double up = ToolMath::Length(view.PixelDeltaToWorld(centre, 0, -4));
  ASSERT_GT(up, 0.05);
  ASSERT_LT(up, 0.5);
  DragBy(Away(), PointInt{0, -4});
  ASSERT_EQ(FaceCount(), 10);
  EXPECT_NEAR(bevel->ReadValue(ToolSurfaceFaceTool::kAmountId, 0.0), up, 1e-9);
  EXPECT_NE(label, "00.00");
  EXPECT_NEAR(node->GetSelectionCenter(false).y - centre.y, up, 1e-9) << "out along the normal";
  // A press on the handle goes on with it, and a drag down takes it back.
  DragBy(Handle(), PointInt{0, 4});
  EXPECT_EQ(FaceCount(), 10);
  // Four pixels down undo the four pixels up, so the cap is back at its first height while its
  // side faces remain.
  EXPECT_NEAR(node->GetSelectionCenter(false).y - centre.y, 0.0, 1e-9);
}

TEST_F(FaceToolTest, PanelsAndEnabledState) {
  const std::int32_t rows[][2] = {{0x4390, 3}, {0x43A0, 3}, {0x43B0, 4}};
  for (const auto& row : rows) {
    auto* tool = Use<ToolSurfaceFaceTool>(row[0]);
    Dialog* dialog = tool->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Holds just the two groups the tools share, so subtracting its rows leaves the tool's own
    // rows: 3, 3 and 4.
    Dialog reference(nullptr);
    tool->AddCoordinateSystemGroup(reference, nullptr);
    tool->AddFalloffGroup(reference, nullptr);
    EXPECT_EQ(dialog->GetRowCount() - reference.GetRowCount(), row[1]) << row[0];
    // The dialog belongs to the caller once it is built.
    delete dialog;
    EXPECT_TRUE(tool->IsEnabled());
  }
  const bool keeps[] = {false, true, false};
  const std::int32_t ids[] = {0x4390, 0x43A0, 0x43B0};
  const std::int32_t keepIds[] = {0x3000, 0x3000, 0x3010};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Use<Tool>(ids[i])->GetLevel2Attributes()->GetBool(keepIds[i]), keeps[i]) << ids[i];
  }
  // The face tools depend on the document's modes: away from face mode (3), the tool has to report
  // itself disabled.
  DocumentValues().SetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId, 1);
  EXPECT_FALSE(Use<Tool>(0x4390)->IsEnabled());
  DocumentValues().SetInt32(Tool::kEditModeId, 0);
  EXPECT_FALSE(Use<Tool>(0x43B0)->IsEnabled());
}

}  // namespace
}  // namespace QEL::test
