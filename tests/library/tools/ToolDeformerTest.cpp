/*
 * Checks the surface deformer tools at two levels. The formula tests call DeformPoint on single
 * points about the origin and compare with known values. The mesh tests weigh points of a small
 * patch and work through drags, typed amounts, bound handles and undo. These rest on one model: a
 * tool keeps a snapshot of the points and a live amount, a drag works from that snapshot, and a
 * commit makes the present mesh the new snapshot and sets the amount back to zero.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ToolFixture.h"
#include "library/gui/Dialog.h"
#include "library/tools/ToolSurfaceDeformerAxis.h"
#include "library/tools/ToolSurfaceDeformerSmooth.h"

namespace QEL::test {
namespace {

constexpr std::int32_t kDeformerIds[] = {0x4410, 0x4420, 0x4430, 0x4440, 0x4450, 0x4460, 0x4470, 0x4480};

void ExpectNear(const Vector& a, const Vector& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Stricter than ExpectNear: there is no tolerance, w counts too, and 0.0 differs from -0.0. It
// suits points that must be left untouched or come back from a stored copy.
bool SameBits(const Vector& a, const Vector& b) { return std::memcmp(&a, &b, sizeof(Vector)) == 0; }

// The formulas relative to a centre at the origin: no edited node, strength 1, no bounds.
class DeformerFormulaTest : public ToolTest {
 protected:
  // The axis is set before ReadParameters, which takes the options over for DeformPoint.
  // SetHalfSize comes last and puts the ends of the tool's range at -1 and 1, on which the
  // expected values are based. Inside this fixture the name Tool means this method and not the
  // class.
  ToolSurfaceDeformer* Tool(std::int32_t classId, std::int32_t axis) {
    auto* tool = Use<ToolSurfaceDeformer>(classId);
    tool->GetLevel2Attributes()->SetInt32(ToolSurfaceDeformer::kAxisId, axis);
    tool->ReadParameters(nullptr, true);
    tool->SetHalfSize(1.0);
    return tool;
  }
  Vector Deform(ToolSurfaceDeformer* tool, const Vector& p, double amount) {
    Vector out;
    return tool->DeformPoint(out, nullptr, p, Vector{}, amount, false);
  }
};

TEST_F(DeformerFormulaTest, TheAxisFormulasGiveTheirValues) {
  struct Row {
    std::int32_t classId;
    std::int32_t axis;
    double amount;
    Vector point;
    Vector expected;
  };
  // In the first row amount 1 curls the length 2 into an arc of 40 degrees, or 0.698 radians. Its
  // radius is 2 / 0.698 = 2.865, so x = 2.865 * sin 40 = 1.841 and y = 2.865 * (1 - cos 40) =
  // 0.670. The 0x4460 row turns its point by 20 degrees about y, giving cos 20 = 0.9397 and -sin
  // 20 = -0.3420, while the point at y = -1 stays.
  const Row rows[] = {
      {0x4410, 0, 1.0, {2, 0, 0, 1}, {1.8414508579170585, 0.6702333001457712, 0, 1}},
      {0x4460, 1, 1.0, {1, 1, 0, 1}, {0.9396926207859084, 1, -0.3420201433256687, 1}},
      {0x4460, 1, 1.0, {1, -1, 0, 1}, {1, -1, 0, 1}},
      {0x4440, 1, 1.0, {1, 0, 0, 1}, {0.5, 0, 0, 1}},
      {0x4440, 1, 1.0, {1, 1, 0, 1}, {1, 2, 0, 1}},
      {0x4440, 1, -1.0, {1, 0, 0, 1}, {2, 0, 0, 1}},
      {0x4450, 1, 1.0, {1, -0.5, 0, 1}, {0.5, -0.5, 0, 1}},
      {0x4420, 1, 1.0, {0, 0, 0, 1}, {0, 0, 0, 1}},
      // Squeeze with exponent 0 scales the axial coordinate from the lower bound by a + 1.
      {0x4430, 1, 1.0, {0, 0.5, 0, 1}, {0, 2.0, 0, 1}},
      {0x4430, 2, 1.0, {0, 0, -0.25, 1}, {0, 0, 0.5, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.classId);
    // The squeeze rows measure from the lower bound -1: (0.5 + 1) * 2 - 1 = 2 and (-0.25 + 1) * 2
    // - 1 = 0.5. For 0x4440, amount 1 doubles the axial coordinate and halves the width at the
    // middle, but keeps the width at the end y = 1.
    ExpectNear(Deform(Tool(row.classId, row.axis), row.point, row.amount), row.expected);
  }
}

TEST_F(DeformerFormulaTest, TaperFoldsSymmetrically) {
  auto* taper = Tool(0x4450, 1);
  taper->GetLevel3Attributes()->SetBool(ToolSurfaceDeformerTaper::kSymmetricId, true);
  taper->ReadParameters(nullptr, true);
  // The unfolded taper gives the width 1 - 0.5 = 0.5 at y = -0.5, as in the table above. Folded,
  // the distance from the centre counts without its sign, so the width is 1 + 0.5 = 1.5.
  ExpectNear(Deform(taper, Vector{1, -0.5, 0, 1}, 1.0), Vector{1.5, -0.5, 0, 1});
}

TEST_F(DeformerFormulaTest, TinyAmountsAndTheViewAxisLeavePointsAlone) {
  const Vector p{0.3, -0.7, 1.1, 1};
  for (std::int32_t id : {0x4410, 0x4420, 0x4430, 0x4440, 0x4450, 0x4460}) {
    // An amount this small must return the input itself; running the formula would already change
    // the last bits.
    EXPECT_TRUE(SameBits(Deform(Tool(id, 1), p, 5e-8), p)) << id;
  }
  for (std::int32_t id : {0x4410, 0x4420, 0x4460}) {
    // Axis 3 is the view axis. These three tools leave the point alone there even at the full
    // amount 1.
    EXPECT_TRUE(SameBits(Deform(Tool(id, 3), p, 1.0), p)) << id;
  }
}

TEST(NoiseSequence, StartsWithTheKnownValues) {
  const double expected[] = {0.7479171184822917, -0.3626542454585433, -0.8566900389268994,
                             -0.34480129648,     0.7807082338258624,  -0.2518265461549163};
  // A value depends on its index alone, which is what lets the noise tool repeat a deformation
  // exactly.
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_NEAR(ToolSurfaceDeformerNoise::RandomAt(i), expected[i], 1e-10) << i;
}

// Deformations of the 2 x 2 patch (points 0..2 in x and y, z = 0) in a Front view.
class DeformerMeshTest : public EditedMeshTest {
 protected:
  std::vector<Vector> Positions() {
    std::vector<Vector> out;
    for (std::int32_t i = 0; i < mesh->GetChannel(0)->values.GetCount(); ++i) out.push_back(Position(i));
    return out;
  }
  void ExpectSameBits(const std::vector<Vector>& expected) {
    const std::vector<Vector> now = Positions();
    ASSERT_EQ(now.size(), expected.size());
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(SameBits(now[i], expected[i])) << i;
  }
  // An amount drag away from every handle.
  void DragAmount(std::initializer_list<PointInt> steps) { Drag(PointInt{190, 190}, steps); }
  ToolSurfaceDeformer* Make(std::int32_t classId) {
    // Point 8 is left out and the middle point 4 gets half weight, so one set of weights covers
    // unmoved, partly moved and fully moved points.
    Weigh({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 0.5f}, {5, 1.0f}, {6, 1.0f}, {7, 1.0f}});
    auto* tool = Use<ToolSurfaceDeformer>(classId);
    tool->GetLevel2Attributes()->SetInt32(ToolSurfaceDeformer::kAxisId, 0);
    return tool;
  }
  void Type(ToolSurfaceDeformer* tool, double amount) {
    tool->GetLevel2Attributes()->SetFloat64(ToolSurfaceDeformer::kAmountId, amount);
    tool->OnAttributesChanged(ToolSurfaceDeformer::kAmountId);
  }
};

TEST_F(DeformerMeshTest, MovesRaiseTheAmountByTheirRightAndUpParts) {
  auto* tool = Make(0x4410);
  // Pixel y grows downwards, so -10 is a move up. Right and up add together at 0.01 per pixel: (10
  // + 10) * 0.01 = 0.2.
  DragAmount({{10, -10}});
  EXPECT_NEAR(tool->GetLiveAmount(), 0.2, 1e-12);
  EXPECT_NEAR(tool->GetLevel2Attributes()->GetFloat64(ToolSurfaceDeformer::kAmountId), 0.2, 1e-12);
  // Right 10 and down 10 cancel out. The amount stays at 0.2 because a new drag goes on from the
  // live amount of the last one.
  DragAmount({{10, 10}});
  EXPECT_NEAR(tool->GetLiveAmount(), 0.2, 1e-12);
  EXPECT_EQ(NewestLabel(), tool->GetName());
}

TEST_F(DeformerMeshTest, DraggingBackToZeroRestoresTheSnapshotBitForBit) {
  for (std::int32_t id : kDeformerIds) {
    SCOPED_TRACE(id);
    auto* tool = Make(id);
    const std::vector<Vector> before = Positions();
    // The steps add up to 50 + 30 = 80 pixels, an amount of 0.8, and the second drag takes the
    // same 80 away.
    DragAmount({{30, -20}, {25, -5}});
    EXPECT_NE(tool->GetLiveAmount(), 0.0);
    bool moved = false;
    for (std::size_t i = 0; i < before.size(); ++i) moved = moved || !SameBits(Position(static_cast<int>(i)), before[i]);
    // Without this check a tool that does nothing at all would pass the comparison below.
    EXPECT_TRUE(moved);
    DragAmount({{-30, 20}, {-25, 5}});
    EXPECT_NEAR(tool->GetLiveAmount(), 0.0, 1e-12);
    // The live amount may keep a rounding rest, hence its tolerance, but the points must match
    // exactly. The next tool in the loop also starts from this restored mesh.
    ExpectSameBits(before);
  }
}

TEST_F(DeformerMeshTest, WeightsScaleTheAmountAndZeroWeightsStay) {
  Weigh({{0, 1.0f}, {4, 0.5f}});
  auto* stretch = Use<ToolSurfaceDeformer>(0x4440);
  const Vector untouched = Position(8);
  stretch->GetLevel2Attributes()->SetInt32(ToolSurfaceDeformer::kAxisId, 0);
  stretch->ReadParameters(&view, false);
  Vector half;
  // Amount 0.5 at full weight is the reference for amount 1 at weight 0.5. It is computed before
  // Type, which moves the point.
  stretch->DeformPoint(half, &view, Position(4), Vector{}, 0.5, false);
  Type(stretch, 1.0);
  ExpectNear(Position(4), half);
  EXPECT_TRUE(SameBits(Position(8), untouched));
}

TEST_F(DeformerMeshTest, ATypedAmountEqualsADragAndCommits) {
  auto* tool = Make(0x4410);
  tool->ReadParameters(&view, false);
  std::vector<Vector> expected = Positions();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double weight = mesh->GetVertices()[static_cast<std::int32_t>(i)].weight;
    Vector out;
    // The expected points come from the formula with the amount times the weight, here 2.0 or, for
    // point 4, 1.0. Points without weight keep their old position.
    if (weight > 0.0) expected[i] = tool->DeformPoint(out, nullptr, expected[i], Vector{}, 2.0 * weight, false);
  }
  Type(tool, 2.0);
  for (std::size_t i = 0; i < expected.size(); ++i) ExpectNear(Position(static_cast<int>(i)), expected[i]);
  // Typing commits at once: the deformed points stay while both amounts return to zero. Typing the
  // same value again would therefore deform further.
  EXPECT_EQ(tool->GetLevel2Attributes()->GetFloat64(ToolSurfaceDeformer::kAmountId), 0.0);
  EXPECT_EQ(tool->GetLiveAmount(), 0.0);
  const std::vector<Vector> committed = Positions();
  // Dragging forth and back must end on the committed points, which shows that the snapshot was
  // retaken and no longer holds the mesh from before the typing.
  DragAmount({{10, 0}});
  DragAmount({{-10, 0}});
  ExpectSameBits(committed);
}

TEST_F(DeformerMeshTest, BoundDragsCommitOnlyANonZeroAmountAndStopAtZero) {
  auto* tool = Make(0x4440);
  DataContainer& options = *tool->GetLevel2Attributes();
  options.SetBool(ToolSurfaceDeformer::kBoundsOnId, true);
  const std::int32_t generation = tool->GetSnapshotGeneration();
  options.SetInt32(Tool::kHandleId, ToolSurfaceDeformer::kUpper);
  tool->SetDragging(&view, true);
  // A way of 1000 pixels overshoots by far, so the upper bound stops at 0 and does not cross the
  // centre. The amount is 0, so there is nothing to commit and the generation stays.
  tool->OnDrag(&view, PointInt{0, 0}, -1000, 0, 0, 0);
  tool->SetDragging(&view, false);
  EXPECT_EQ(options.GetFloat64(ToolSurfaceDeformer::kUpperBoundId), 0.0);
  EXPECT_EQ(tool->GetSnapshotGeneration(), generation);
  options.SetFloat64(ToolSurfaceDeformer::kAmountId, 1.0);
  options.SetInt32(Tool::kHandleId, ToolSurfaceDeformer::kLower);
  // This time an amount of 1 is pending when the lower bound is dragged. It is committed, which
  // raises the generation and clears the amount.
  tool->SetDragging(&view, true);
  tool->OnDrag(&view, PointInt{0, 0}, 1000, 0, 0, 0);
  tool->SetDragging(&view, false);
  EXPECT_EQ(options.GetFloat64(ToolSurfaceDeformer::kLowerBoundId), 0.0);
  EXPECT_GT(tool->GetSnapshotGeneration(), generation);
  EXPECT_EQ(options.GetFloat64(ToolSurfaceDeformer::kAmountId), 0.0);
  options.SetInt32(Tool::kHandleId, ToolSurfaceDeformer::kNone);
  // Both bounds are now 0, so the range between them has no length. Formulas that divide by that
  // length must still give finite points.
  Type(tool, 1.0);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(ToolMath::IsFinite(Position(i))) << i;
}

TEST_F(DeformerMeshTest, AnUndoneMoveOfAnotherToolIsNotBroughtBack) {
  Weigh({{0, 1.0f}, {1, 1.0f}});
  const std::vector<Vector> original = Positions();
  auto* move = Use<Tool>(0x4120);
  Paint();
  move->RecordUndo(u"Move");
  // The mesh is changed behind the recorded undo step, so the deformer made next meets the moved
  // point 0.
  mesh->GetChannel(0)->values[0].x += 0.5;
  auto* bend = Make(0x4410);
  (void)bend;
  Weigh({{0, 1.0f}, {1, 1.0f}});
  History().Undo();
  ExpectSameBits(original);
  // If the deformer still held the snapshot taken before the Undo, returning to amount zero would
  // bring the undone move back.
  DragAmount({{50, 0}});
  DragAmount({{-50, 0}});
  ExpectSameBits(original);
}

TEST_F(DeformerMeshTest, UndoOfAnOptionChangeCommitsTheRestoredMesh) {
  auto* tool = Make(0x4410);
  DragAmount({{40, 0}});
  const std::vector<Vector> bent = Positions();
  // The change is recorded before the new strength is written, so that Undo finds the old one.
  tool->RecordAttributesChange(ToolSurfaceDeformer::kStrengthId, String());
  tool->GetLevel2Attributes()->SetFloat64(ToolSurfaceDeformer::kStrengthId, 0.5);
  tool->OnAttributesChanged(ToolSurfaceDeformer::kStrengthId);
  History().Undo();
  // Undo brings back the bent mesh and not the flat one, so the amount of 0.4 must not stay live:
  // it would be applied a second time. The bent points become the new snapshot, as the next two
  // drags confirm.
  EXPECT_EQ(tool->GetLiveAmount(), 0.0);
  DragAmount({{20, 0}});
  DragAmount({{-20, 0}});
  ExpectSameBits(bent);
}

TEST_F(DeformerMeshTest, SmoothBlendsDistinctNeighboursByTheirCount) {
  Weigh({{0, 1.0f}, {1, 1.0f}});
  auto* smooth = Use<ToolSurfaceDeformer>(0x4480);
  // The old positions are kept because the blend reads unsmoothed neighbours: point 1 uses p0 and
  // not the new place of point 0. The parts add up to 1, 0.75 + 2 * 0.125 for the corner and
  // 0.4375 + 3 * 0.1875 for the edge point. Neighbours without weight, such as point 4, still take
  // part.
  const Vector p0 = Position(0), p1 = Position(1), p2 = Position(2), p3 = Position(3), p4 = Position(4);
  Type(smooth, 2.0);
  // Corner 0 has the neighbours 1 and 3, edge point 1 the neighbours 0, 2 and 4.
  ExpectNear(Position(0), Vector{0.75 * p0.x + 0.125 * (p1.x + p3.x), 0.75 * p0.y + 0.125 * (p1.y + p3.y), 0, 1});
  ExpectNear(Position(1), Vector{0.4375 * p1.x + 0.1875 * (p0.x + p2.x + p4.x),
                                 0.4375 * p1.y + 0.1875 * (p0.y + p2.y + p4.y), 0, 1});
}

TEST_F(DeformerMeshTest, SmoothCountsADoubledEdgeOnce) {
  // A copy is added, since a reference into the array could dangle when Add makes it grow.
  MeshEdge doubled = mesh->GetEdges()[0];
  mesh->GetEdges().Add(doubled);
  Weigh({{doubled.vertex0, 1.0f}});
  auto* smooth = Use<ToolSurfaceDeformer>(0x4480);
  const std::vector<Vector> before = Positions();
  std::int32_t distinct = 0;
  std::vector<bool> seen(before.size(), false);
  for (std::int32_t e = 0; e < mesh->GetEdges().GetCount(); ++e) {
    const MeshEdge& edge = mesh->GetEdges()[e];
    // Takes the far end of an edge in either direction, or -1 when the edge does not touch the
    // vertex.
    const std::int32_t other = edge.vertex0 == doubled.vertex0 ? edge.vertex1
                               : edge.vertex1 == doubled.vertex0 ? edge.vertex0 : -1;
    if (other >= 0 && !seen[static_cast<std::size_t>(other)]) {
      seen[static_cast<std::size_t>(other)] = true;
      ++distinct;
    }
  }
  Type(smooth, 2.0);
  const double beta = ToolSurfaceDeformerSmooth::NeighbourWeight(distinct);
  Vector expected = before[static_cast<std::size_t>(doubled.vertex0)];
  // The point keeps what its distinct neighbours leave over. Counting the doubled edge twice would
  // change both the share per neighbour and the sum.
  expected = ToolMath::Scale(expected, 1.0 - distinct * beta);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    if (seen[k]) expected = ToolMath::Add(expected, ToolMath::Scale(before[k], beta));
  }
  ExpectNear(Position(doubled.vertex0), expected);
}

TEST_F(DeformerMeshTest, NoiseMovesAlongTheNormalRepeatably) {
  Weigh({{0, 1.0f}, {4, 1.0f}, {8, 1.0f}});
  // Point 4 was weighed and is now set to zero directly, so it must neither move nor draw a value.
  mesh->GetVertices()[4].weight = 0.0f;
  auto* noise = Use<ToolSurfaceDeformer>(0x4470);
  const std::vector<Vector> before = Positions();
  const Vector normal = mesh->GetVertexNormal(0);
  // The normal may point either way along z, so the expected offsets below are multiplied by its
  // sign.
  ASSERT_NEAR(std::fabs(normal.z), 1.0, 1e-9);
  ASSERT_NEAR(mesh->GetVertexNormal(8).z, normal.z, 1e-9);
  noise->ApplyAmount(nullptr, 1.0);
  // Only weighted points draw values: 0.7479... - 0.5 and, clamped to 0, 0 - 0.5.
  EXPECT_NEAR(Position(0).z - before[0].z, 0.2479171184822917 * normal.z, 1e-12);
  EXPECT_TRUE(SameBits(Position(4), before[4]));
  EXPECT_NEAR(Position(8).z - before[8].z, -0.5 * normal.z, 1e-12);
  const std::vector<Vector> once = Positions();
  // ApplyAmount adds to the live amount: 1 - 1 = 0 restores the points, and the next 1 must repeat
  // the same offsets, so drawing starts over from index 0.
  noise->ApplyAmount(nullptr, -1.0);
  ExpectSameBits(before);
  noise->ApplyAmount(nullptr, 1.0);
  ExpectSameBits(once);
}

TEST_F(DeformerMeshTest, PanelsHoldTheirRowsAndTheBoundsFollowTheirSwitch) {
  struct Row {
    std::int32_t classId;
    std::int32_t rows;
  };
  // Group, amount, strength, separator, own rows, axis combo, then the bounds group of four.
  const Row rows[] = {{0x4410, 6 + 4}, {0x4420, 6 + 4}, {0x4460, 5 + 4}, {0x4440, 6 + 4},
                      {0x4450, 9 + 4}, {0x4430, 7 + 4}, {0x4480, 3},     {0x4470, 8}};
  for (const Row& row : rows) {
    auto* tool = Use<ToolSurfaceDeformer>(row.classId);
    Dialog* dialog = tool->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    Dialog reference(nullptr);
    // The qualified calls bypass overrides and fill a reference dialog with the two base groups.
    // Subtracting its rows leaves those of the deformer, for instance 5 shared, 1 own and 4 bounds
    // rows for 0x4410. The last two tools have no bounds group.
    static_cast<Tool*>(tool)->Tool::AddCoordinateSystemGroup(reference, nullptr);
    static_cast<Tool*>(tool)->Tool::AddFalloffGroup(reference, nullptr);
    EXPECT_EQ(dialog->GetRowCount() - reference.GetRowCount(), row.rows) << row.classId;
    // BuildDialog hands the dialog to the caller, which has to delete it.
    delete dialog;
  }
  auto* bend = Use<ToolSurfaceDeformer>(0x4410);
  EXPECT_FALSE(bend->IsAttributeEnabled(ToolSurfaceDeformer::kUpperBoundId));
  bend->GetLevel2Attributes()->SetBool(ToolSurfaceDeformer::kBoundsOnId, true);
  EXPECT_TRUE(bend->IsAttributeEnabled(ToolSurfaceDeformer::kLowerBoundId));
  EXPECT_TRUE(bend->IsAttributeEnabled(ToolSurfaceDeformer::kStrengthId));
}

TEST_F(DeformerMeshTest, TheGizmoDrawsItsLatticeAndNoiseDrawsNothing) {
  Weigh({{4, 1.0f}});
  auto* bend = Use<ToolSurfaceDeformer>(0x4410);
  Paint();
  EXPECT_GT(bend->GetHandleCount(), 0);
  // The half size follows the gizmo's size on screen at its centre, and the clamp keeps it away
  // from zero, by which the formulas could not scale.
  EXPECT_NEAR(bend->GetHalfSize(), std::clamp(0.5 * view.GetGizmoSizeAt(bend->GetGizmoCenterField()), 0.0001, 10000.0),
              1e-12);
  auto* noise = Use<ToolSurfaceDeformer>(0x4470);
  Paint();
  EXPECT_EQ(noise->GetHandleCount(), 0);
  // Reads as a condition: if the noise tool is enabled, the edit mode must be 2.
  EXPECT_FALSE(noise->IsEnabled() && DocumentValues().GetInt32(Tool::kEditModeId) != 2);
}

}  // namespace
}  // namespace QEL::test
