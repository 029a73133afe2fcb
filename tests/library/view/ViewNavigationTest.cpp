/*
 * Checks the moves that mouse drags and the wheel make in each kind of view: pan, dolly, zoom,
 * rotate, look and roll. A move takes a context and a pixel distance, and its effect is read back
 * from the view record, the document's grid size or the camera node, while its result tells which
 * of them changed. Axis and free views keep the motion in the record; camera and spotlight views
 * move their node, so the tests compare world values before and after. Because moves write through
 * to shared state, loops reset the record or add a new camera before each case. The last tests
 * feed in locked, missing and damaged data.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ViewNavigationFixture.h"

namespace QEL::test {
namespace {

// Stands in for the numbers that a damaged scene file may hold.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Operation = ViewNavigationResult (*)(const ViewNavigationContext&, std::int32_t, std::int32_t);
// The moves share one signature, which lets the tests for locked, missing and damaged views run
// each of them in a loop.
constexpr Operation kOperations[] = {NavigatePan, NavigateDolly, NavigateZoom, NavigateRotate, NavigateLook, NavigateRoll};

TEST_F(NavigationTest, ZoomFactorOfAVerticalMovement) {
  // Each pixel counts 0.003: dy 100 gives 1 + 0.3 = 1.3, and dy -60 gives 1 / (1 + 0.18). The
  // factor does not fall below 0.1, and the smallest 32-bit value must get there too although its
  // negation does not fit the type.
  struct Case {
    std::int32_t dy;
    double factor;
  };
  // The wheel passes half its delta, negated: a forward step of 120 is dy -60.
  const Case cases[] = {{-60, 1.0 / 1.18}, {0, 1.0}, {-1, 1.0 / 1.003}, {1, 1.003}, {100, 1.3},
                        {-1000000, 0.1}, {std::numeric_limits<std::int32_t>::min(), 0.1}};
  for (const Case& c : cases) EXPECT_NEAR(NavigationZoomFactor(c.dy), c.factor, 1e-12) << c.dy;
}

TEST_F(NavigationTest, ZoomScalesTheExtentAndTheGridSizeInAxisAndFreeViews) {
  struct Case {
    std::int32_t kind;
    Operation operation;
    std::int32_t dy;
  };
  // The dx of 3 passed below has no effect on the factor. In an ortho-ball view dolly acts as a
  // zoom, so dy 25 scales by 1.075 and takes an extent of 8 to 8.6.
  const Case cases[] = {
      {ViewGeometry::kFront, NavigateZoom, -60}, {ViewGeometry::kTop, NavigateZoom, 0},
      {ViewGeometry::kSide, NavigateZoom, 40},   {ViewGeometry::kOrthoBall, NavigateZoom, -60},
      {ViewGeometry::kOrthoBall, NavigateDolly, 25},
  };
  for (const Case& c : cases) {
    // Set again for each case, since the factors would otherwise multiply up from one to the next.
    Record()->SetVector(CustomDataView::kExtentId, Vector{8, 4, 2, 0.5});
    document.GetAttributes()->SetFloat64(kGridSizeId, 2.0);
    const ViewNavigationResult result = c.operation(Context(c.kind), 3, c.dy);
    const double z = NavigationZoomFactor(c.dy);
    const Vector extent = Record()->GetVector(CustomDataView::kExtentId);
    EXPECT_NEAR_VECTOR(extent, (Vector{8 * z, 4 * z, 2 * z, 0}), 1e-12);
    // The zoom scales x, y and z only; the odd value of 0.5 shows that w is carried over.
    EXPECT_EQ(extent.w, 0.5) << c.kind;
    EXPECT_NEAR(GridSize(), 2.0 * z, 1e-12) << c.kind;
    // True even for dy 0, where the factor is 1 and the numbers stay the same.
    EXPECT_TRUE(result.viewChanged) << c.kind;
    EXPECT_EQ(result.nodeChanged, nullptr) << c.kind;
  }
}

TEST_F(NavigationTest, EveryMoveMarksTheDocumentChangedOnceAndOnlyTheFirstUpdatesTheTitle) {
  // A zoom by nothing still counts as a change, and so do a rotation in a front view and a pan in
  // an empty one. The title follows the step from unmodified to modified, which happens once,
  // while the change message is sent for each of the three moves.
  NavigateZoom(Context(ViewGeometry::kFront), 0, 0);
  EXPECT_TRUE(document.modified);
  NavigateRotate(Context(ViewGeometry::kFront), 5, 5);
  NavigatePan(Context(ViewGeometry::kEmpty), 5, 5);
  EXPECT_EQ(recorder->Count(MESSAGE_UI_TITLEBAR_UPDATE), 1);
  EXPECT_EQ(recorder->Count(MESSAGE_DOCUMENT_CHANGED), 3);
}

TEST_F(NavigationTest, ALockedViewIgnoresEveryMoveAndLeavesTheDocumentUnmodified) {
  Node* camera = AddCamera(Vector{}, Vector{}, Vector{1, 2, 3, 1}, Vector{10, 20, 0, 0});
  // Drops whatever was recorded while the scene was built, so that the list shows only what the
  // moves send.
  recorder->ids.clear();
  Record()->SetBool(CustomDataView::kLockedId, true);
  Record()->SetVector(CustomDataView::kCenterId, Vector{1, 2, 3, 1});
  const Vector translation = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
  const Vector rotation = camera->GetXFormAttributes()->GetVector(Node::kRotationId);
  // The camera is passed for each kind, so the lock has to protect the node as well as the record.
  for (std::int32_t kind = ViewGeometry::kEmpty; kind <= ViewGeometry::kOrbit; ++kind) {
    for (Operation operation : kOperations) {
      const ViewNavigationResult result = operation(Context(kind, camera), 40, -30);
      EXPECT_FALSE(result.viewChanged) << kind;
      EXPECT_EQ(result.nodeChanged, nullptr) << kind;
    }
  }
  EXPECT_FALSE(document.modified);
  EXPECT_TRUE(recorder->ids.empty());
  // A tolerance of zero asks for exactly equal values: a locked move may not even write back a
  // rounded copy.
  EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kCenterId), (Vector{1, 2, 3, 1}), 0.0);
  EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kExtentId), (Vector{8, 8, 8, 0}), 0.0);
  EXPECT_EQ(GridSize(), 1.0);
  EXPECT_NEAR_VECTOR(camera->GetXFormAttributes()->GetVector(Node::kTranslationId), translation, 0.0);
  EXPECT_NEAR_VECTOR(camera->GetXFormAttributes()->GetVector(Node::kRotationId), rotation, 0.0);
}

TEST_F(NavigationTest, PanningAnAxisViewDragsTheSceneWithTheMouse) {
  for (std::int32_t kind : {ViewGeometry::kFront, ViewGeometry::kTop, ViewGeometry::kSide}) {
    Record()->SetVector(CustomDataView::kCenterId, Vector{1, 2, 3, 1});
    // Taken before the pan, as both pixel lookups below need the same view apart from its centre.
    const ViewGeometry before = Context(kind).geometry;
    EXPECT_TRUE(NavigatePan(Context(kind), 10, -6).viewChanged);
    // Only the centre is replaced. The drag of (10, -6) leads from pixel (30, 62) to (40, 56), so
    // those two must show the same world point.
    ViewGeometry after = before;
    after.centre = Record()->GetVector(CustomDataView::kCenterId);
    // What lay under the pixel where the drag began lies under the cursor now.
    EXPECT_NEAR_VECTOR(after.PixelToWorld(40, 56), before.PixelToWorld(30, 62), 1e-9);
    EXPECT_EQ(after.centre.w, 1.0);
  }
}

TEST_F(NavigationTest, PanningACameraMovesItAlongItsRightAndUpVectorsUnderAnyParent) {
  struct Drag {
    std::int32_t dx, dy;
    double right, up;
  };
  // Extent 8 and 0.002 per pixel: 10 pixels are 0.16.
  const Drag drags[] = {{10, 0, 0.16, 0.0}, {0, -5, 0.0, -0.08}, {-20, 10, -0.32, 0.16}};
  for (const ParentPlacement& parent : kParents) {
    for (const Drag& drag : drags) {
      // A new camera for each drag keeps the moves from adding up.
      Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{15, -40, 5, 0});
      // The direction and up vector are read in world space before the move. The up vector is then
      // rebuilt from the right vector and the direction, which makes the three perpendicular, so
      // each dot product below measures one part of the move alone.
      const Vector d = camera->GetViewDirection();
      const Vector right = UnitOf(CrossOf(d, camera->GetViewUp()));
      const Vector up = UnitOf(CrossOf(right, d));
      const Vector start = camera->GetWorldPosition();
      const ViewNavigationResult result = NavigatePan(Context(ViewGeometry::kCamera, camera), drag.dx, drag.dy);
      EXPECT_EQ(result.nodeChanged, camera) << parent.name;
      // The document was updated: the world values already show the move.
      const Vector moved = Minus(camera->GetWorldPosition(), start);
      EXPECT_NEAR(Dot(moved, right), drag.right, 1e-9) << parent.name;
      EXPECT_NEAR(Dot(moved, up), drag.up, 1e-9) << parent.name;
      // A pan slides the camera in the plane of the picture, so nothing may be left along its
      // direction.
      EXPECT_NEAR(Dot(moved, d), 0.0, 1e-9) << parent.name;
    }
  }
}

TEST_F(NavigationTest, DollyingACameraMovesItAlongItsDirection) {
  for (const ParentPlacement& parent : kParents) {
    Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{0, 30, 0, 0});
    const Vector d = camera->GetViewDirection();
    const Vector start = camera->GetWorldPosition();
    // The step follows dx minus dy, so 5 and 5 cancel out. The node is reported as changed all the
    // same.
    EXPECT_EQ(NavigateDolly(Context(ViewGeometry::kSpotlight, camera), 5, 5).nodeChanged, camera);
    EXPECT_NEAR(Norm(Minus(camera->GetWorldPosition(), start)), 0.0, 1e-12) << parent.name;
    // Here 7 minus -3 makes 10 pixels at 0.016 each, a move of 0.16 along the direction.
    NavigateDolly(Context(ViewGeometry::kCamera, camera), 7, -3);
    EXPECT_NEAR_VECTOR(Minus(camera->GetWorldPosition(), start), (Vector{d.x * 0.16, d.y * 0.16, d.z * 0.16, 0}),
                       1e-9);
  }
}

TEST_F(NavigationTest, RotatingACameraOrSpotlightCirclesItsTargetAndTurnsTheView) {
  // Pairs the class of the node with the view kind that looks through it, as both kinds must
  // circle their target in the same way.
  struct Kind {
    std::int32_t classId, kind;
  };
  for (const Kind k : {Kind{NodeCamera::kClassId, ViewGeometry::kCamera}, Kind{NodeLight::kClassId, ViewGeometry::kSpotlight}}) {
    for (const ParentPlacement& parent : kParents) {
      SCOPED_TRACE(parent.name);
      Node* node = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{20, 10, 0, 0}, k.classId);
      // The target lies this far along the view direction, so the depth is the radius of the
      // circle.
      const double depth = node->GetViewDepth();
      const Vector start = node->GetWorldPosition();
      const Vector d = node->GetViewDirection();
      const Vector target{start.x + d.x * depth, start.y + d.y * depth, start.z + d.z * depth, 1};
      const ViewNavigationResult result = NavigateRotate(Context(k.kind, node), 30, -20);
      EXPECT_EQ(result.nodeChanged, node);
      EXPECT_TRUE(result.viewChanged);
      const Vector now = node->GetWorldPosition();
      const Vector d2 = node->GetViewDirection();
      // Makes sure the node really travelled; without it a rotation that did nothing would pass
      // the target check.
      EXPECT_GT(Norm(Minus(now, start)), 0.1 * depth);
      // From the new place, the same depth along the new direction must end at the old target,
      // even under a turned parent.
      EXPECT_NEAR_VECTOR((Vector{now.x + d2.x * depth, now.y + d2.y * depth, now.z + d2.z * depth, 1}), target, 1e-9);
      // The record keeps a copy of the direction for the view, which has to match the node after
      // the turn.
      EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kDirectionId), d2, 1e-12);
    }
  }
}

TEST_F(NavigationTest, LookingTurnsACameraWhereItStandsAndRollingKeepsItsDirection) {
  for (const ParentPlacement& parent : kParents) {
    Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{0, 0, 0, 0});
    const Vector start = camera->GetWorldPosition();
    const Vector d = camera->GetViewDirection();
    // 30 pixels turn the camera by 9 degrees, so a pixel is 0.3 degrees. Unlike a rotation, a look
    // leaves the position alone.
    NavigateLook(Context(ViewGeometry::kCamera, camera), 30, 0);
    EXPECT_NEAR_VECTOR(camera->GetWorldPosition(), start, 1e-9);
    // A sideways look turns 9 degrees.
    EXPECT_NEAR(Dot(camera->GetViewDirection(), d), std::cos(9.0 * M_PI / 180.0), 1e-9) << parent.name;

    // Read again after the look, because the roll is measured from where that left the camera.
    const Vector d2 = camera->GetViewDirection();
    const Vector up = camera->GetViewUp();
    NavigateRoll(Context(ViewGeometry::kCamera, camera), 10, -10);
    EXPECT_NEAR_VECTOR(camera->GetViewDirection(), d2, 1e-9);
    EXPECT_NEAR(Dot(camera->GetViewUp(), up), std::cos(10.0 * M_PI / 180.0), 1e-9) << parent.name;
  }
}

TEST_F(NavigationTest, OrbitDistanceStopsAtZero) {
  // The distance is the x of the centre and starts at 0.05. One dolly pixel leaves 0.05 - 0.016 =
  // 0.034, and three zoom pixels would take off 0.072, so the result stops at 0. Five zoom pixels
  // the other way add 0.12 and give 0.17.
  struct Case {
    Operation operation;
    std::int32_t dx, dy;
    double distance;
  };
  // Extent 8: a dolly step moves 0.016 per pixel and a zoom step 0.024.
  const Case cases[] = {{NavigateDolly, 0, -1, 0.034}, {NavigateDolly, 10, 0, 0.0}, {NavigateZoom, 0, -1, 0.026},
                        {NavigateZoom, 0, -3, 0.0},    {NavigateZoom, 0, 5, 0.17}};
  for (const Case& c : cases) {
    // The 7, 7 and 0 are there to be overwritten: a move rewrites the whole centre as (distance,
    // 0, 0, 1).
    Record()->SetVector(CustomDataView::kCenterId, Vector{0.05, 7, 7, 0});
    EXPECT_TRUE(c.operation(Context(ViewGeometry::kOrbit), c.dx, c.dy).viewChanged);
    const Vector centre = Record()->GetVector(CustomDataView::kCenterId);
    EXPECT_NEAR(centre.x, c.distance, 1e-12);
    EXPECT_EQ(centre.y, 0.0);
    EXPECT_EQ(centre.z, 0.0);
    EXPECT_EQ(centre.w, 1.0);
  }
}

TEST_F(NavigationTest, TurningFreeViewsKeepsAUnitPairAndAZeroTurnRewritesIt) {
  struct Case {
    std::int32_t kind;
    Operation operation;
    std::int32_t dx, dy;
  };
  // Panning an orbit view turns it, as its centre holds only a distance, so it has to keep the
  // pair in order just as a rotation does.
  const Case cases[] = {{ViewGeometry::kOrthoBall, NavigateRotate, 0, 0}, {ViewGeometry::kOrthoBall, NavigateRotate, 25, -7},
                        {ViewGeometry::kOrbit, NavigateRotate, 25, -7},   {ViewGeometry::kOrbit, NavigatePan, -12, 30}};
  for (const Case& c : cases) {
    // A zero turn still normalises what is stored.
    const double length = c.dx == 0 && c.dy == 0 ? 3.0 : 1.0;
    Record()->SetVector(CustomDataView::kDirectionId, Vector{0, 0, length, 0});
    Record()->SetVector(CustomDataView::kUpVectorId, Vector{0, length, 0, 0});
    EXPECT_TRUE(c.operation(Context(c.kind), c.dx, c.dy).viewChanged);
    const Vector d = Record()->GetVector(CustomDataView::kDirectionId);
    const Vector u = Record()->GetVector(CustomDataView::kUpVectorId);
    EXPECT_NEAR(Norm(d), 1.0, 1e-12);
    EXPECT_NEAR(Norm(u), 1.0, 1e-12);
    // The turn must keep the two vectors perpendicular as well as of unit length.
    EXPECT_NEAR(Dot(d, u), 0.0, 1e-12);
    if (c.dx == 0 && c.dy == 0) {
      EXPECT_NEAR_VECTOR(d, (Vector{0, 0, 1, 0}), 1e-15);
      EXPECT_NEAR_VECTOR(u, (Vector{0, 1, 0, 0}), 1e-15);
    }
  }
}

TEST_F(NavigationTest, TurnsThatWouldBreakThePairKeepTheLastOne) {
  struct Case {
    const char* name;
    std::int32_t kind;
    Operation operation;
    Vector direction, up;
    std::int32_t dx, dy;
  };
  // With direction and up parallel the turn axis vanishes; with huge ones it overflows and
  // the turn is not a number.
  const Case cases[] = {
      {"huge pair", ViewGeometry::kOrthoBall, NavigateRotate, {1e200, 1e200, 0, 0}, {0, 1e200, 1e200, 0}, 5, 5},
      {"huge orbit pair", ViewGeometry::kOrbit, NavigatePan, {1e200, 1e200, 0, 0}, {0, 1e200, 1e200, 0}, 5, 5},
      {"ortho-ball along up", ViewGeometry::kOrthoBall, NavigateRotate, {0, 1, 0, 0}, {0, 1, 0, 0}, 0, 300},
      {"orbit against up", ViewGeometry::kOrbit, NavigateRotate, {0, -1, 0, 0}, {0, 1, 0, 0}, 0, -300},
      {"orbit pan along up", ViewGeometry::kOrbit, NavigatePan, {0, 0, 1, 0}, {0, 0, 1, 0}, 0, 300},
      {"zero up", ViewGeometry::kOrthoBall, NavigateRotate, {0, 0, 1, 0}, {0, 0, 0, 0}, 10, 10},
  };
  for (const Case& c : cases) {
    Record()->SetVector(CustomDataView::kDirectionId, c.direction);
    Record()->SetVector(CustomDataView::kUpVectorId, c.up);
    SCOPED_TRACE(c.name);
    c.operation(Context(c.kind), c.dx, c.dy);
    // The tolerance of zero means the stored pair may not be touched at all, not even normalised:
    // the huge vectors keep their length.
    EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kDirectionId), c.direction, 0.0);
    EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kUpVectorId), c.up, 0.0);
  }

  // An up vector a degree off the direction: every turn answers a unit pair that still spans
  // a view.
  Record()->SetVector(CustomDataView::kDirectionId, Vector{0, 0, 1, 0});
  Record()->SetVector(CustomDataView::kUpVectorId, UnitOf(Vector{0, 0.0175, 1, 0}));
  // The record is not reset here, so each turn builds on the last. The vertical distance runs from
  // 300 down to -297, which drives the direction towards the up vector and back again while dx
  // varies between -3 and 3.
  for (std::int32_t step = 0; step < 200; ++step) {
    NavigateRotate(Context(ViewGeometry::kOrthoBall), step % 7 - 3, 300 - step * 3);
    const Vector d = Record()->GetVector(CustomDataView::kDirectionId);
    const Vector u = Record()->GetVector(CustomDataView::kUpVectorId);
    ASSERT_NEAR(Norm(d), 1.0, 1e-9) << step;
    ASSERT_NEAR(Norm(u), 1.0, 1e-9) << step;
    // For unit vectors this is the sine of the angle between them; near zero they would no longer
    // define a right vector. The assert stops at the first bad step, since later ones start from
    // its result.
    ASSERT_GT(Norm(CrossOf(d, u)), 1e-6) << step;
  }
}

TEST_F(NavigationTest, CameraKindsWithoutTheirNodeChangeNothingButStillMarkTheDocument) {
  // A camera view may have lost its node, so each move has to cope with a null one. It reports no
  // change, but the document is marked as modified before that matters.
  for (std::int32_t kind : {ViewGeometry::kCamera, ViewGeometry::kSpotlight}) {
    for (Operation operation : kOperations) {
      const ViewNavigationResult result = operation(Context(kind, nullptr), 10, 10);
      EXPECT_FALSE(result.viewChanged);
      EXPECT_EQ(result.nodeChanged, nullptr);
    }
  }
  EXPECT_TRUE(document.modified);
  EXPECT_NEAR_VECTOR(Record()->GetVector(CustomDataView::kExtentId), (Vector{8, 8, 8, 0}), 0.0);
}

TEST_F(NavigationTest, AMissingViewRecordReadsAsAnEmptyView) {
  ViewNavigationContext context = Context(ViewGeometry::kFront);
  // The context still names a front view, so the outcome depends on the record being there and not
  // on the kind alone.
  context.view = nullptr;
  for (Operation operation : kOperations) {
    const ViewNavigationResult result = operation(context, 10, 10);
    EXPECT_FALSE(result.viewChanged);
    EXPECT_EQ(result.nodeChanged, nullptr);
  }
  // In a front view with its record, the zoom by dy 10 would have scaled the grid size to 1.03.
  EXPECT_EQ(GridSize(), 1.0);
}

// View records and cameras as damaged scene files hold them: no move may hang, fault or
// write a value that is not a number.
TEST_F(NavigationTest, DamagedViewsAndCamerasNeverGetNonFiniteValues) {
  // Finite, but so near the limit of about 1.8e308 that doubling it overflows to infinity.
  const double huge = 1e308;
  // This local type hides the fixture's function of the same name, which is why the loop calls it
  // through this.
  struct Record {
    const char* name;
    Vector centre, direction, up, extent;
  };
  const Record records[] = {
      {"zero", {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"negative extent", {1, 1, 1, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {-8, -8, -8, 0}},
      {"huge", {huge, -huge, huge, 1}, {huge, huge, 0, 0}, {0, huge, huge, 0}, {huge, huge, huge, 0}},
      {"nan direction", {1, 2, 3, 1}, {kNaN, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}},
      {"nan up and extent", {1, 2, 3, 1}, {0, 0, 1, 0}, {0, kNaN, 0, 0}, {kNaN, 8, kNaN, 0}},
      {"nan centre", {kNaN, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {8, 8, 8, 0}},
  };
  // The scale of zero flattens the camera's matrix so that it has no inverse, and the depth feeds
  // the distance to the target.
  struct Camera {
    const char* name;
    Vector at, turn, scale;
    double depth;
  };
  const Camera cameras[] = {
      {"plain", {1, 2, 3, 1}, {10, 20, 30, 0}, {1, 1, 1, 0}, 7},
      {"flat", {1, 2, 3, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 7},
      {"nan depth", {1, 2, 3, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, kNaN},
      {"huge", {huge, huge, huge, 1}, {0, 0, 0, 0}, {huge, huge, huge, 0}, huge},
  };
  // The extreme values overflow 32-bit arithmetic as soon as they are negated or combined: the
  // smallest one minus 1 no longer fits.
  const std::int32_t deltas[][2] = {{0, 0}, {10, -10}, {-400, 400}, {std::numeric_limits<std::int32_t>::max(), 0},
                                    {0, std::numeric_limits<std::int32_t>::min()},
                                    {std::numeric_limits<std::int32_t>::min(), 1}};
  for (const Camera& setup : cameras) {
    Node* camera = AddCamera(Vector{}, Vector{}, setup.at, setup.turn);
    camera->GetXFormAttributes()->SetVector(Node::kScaleId, setup.scale);
    camera->GetAttributeTree()->GetContainer(0x200)->SetFloat64(NodeCamera::kDepthId, setup.depth);
    // AddCamera evaluated the scene before the scale and depth were written, so it has to be done
    // again for them to take effect.
    Evaluate();
    // For each camera this runs 6 records, 10 kinds, 6 moves and 6 distances, 2160 moves, or 8640
    // for all four.
    for (const Record& r : records) {
      for (std::int32_t kind = -1; kind <= 8; ++kind) {
        for (Operation operation : kOperations) {
          for (const auto& delta : deltas) {
            // The record and grid size start afresh for each move, so a failure points to one
            // combination. The camera is not reset and carries its transform from move to move.
            this->Record()->SetVector(CustomDataView::kCenterId, r.centre);
            this->Record()->SetVector(CustomDataView::kDirectionId, r.direction);
            this->Record()->SetVector(CustomDataView::kUpVectorId, r.up);
            this->Record()->SetVector(CustomDataView::kExtentId, r.extent);
            document.GetAttributes()->SetFloat64(kGridSizeId, 1.0);
            // Taken before each move because the camera's values drift; they tell whether a bad
            // number was there already.
            const Vector translation = camera->GetXFormAttributes()->GetVector(Node::kTranslationId);
            const Vector rotation = camera->GetXFormAttributes()->GetVector(Node::kRotationId);
            operation(Context(kind, camera), delta[0], delta[1]);
            const char* what = r.name;
            for (std::int32_t id : {CustomDataView::kCenterId, CustomDataView::kDirectionId, CustomDataView::kUpVectorId,
                                    CustomDataView::kExtentId}) {
              const Vector before = id == CustomDataView::kCenterId      ? r.centre
                                    : id == CustomDataView::kDirectionId ? r.direction
                                    : id == CustomDataView::kUpVectorId  ? r.up
                                                                         : r.extent;
              // Values that were broken at the start are exempt: the rule is that a move turns no
              // finite vector into a non-finite one.
              if (Finite(before)) {
                ASSERT_TRUE(Finite(this->Record()->GetVector(id))) << setup.name << " " << what << " kind " << kind << " id " << id << " delta " << delta[0] << "," << delta[1];
              }
            }
            // Needs no such condition, as the grid size was set to 1 just before the move.
            ASSERT_TRUE(std::isfinite(GridSize())) << setup.name << " " << what;
            if (Finite(translation)) {
              ASSERT_TRUE(Finite(camera->GetXFormAttributes()->GetVector(Node::kTranslationId)))
                  << setup.name << " " << what << " " << kind;
            }
            // The same rule as for the translation, written as one condition: the rotation is
            // finite afterwards unless it was not before.
            ASSERT_TRUE(Finite(camera->GetXFormAttributes()->GetVector(Node::kRotationId)) || !Finite(rotation))
                << setup.name << " " << what << " " << kind;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace QEL::test
