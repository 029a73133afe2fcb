/*
 * Applies six-axis device values to the node a view looks through and measures the camera in world
 * space before and after. Cameras sit under several parent placements, because the motion is
 * expected in world terms whatever the parent's position and turn. Mode 1 turns the camera around
 * its target and mode 0 turns it on the spot, while translations act alike in both. The last tests
 * cover zero input, views without a usable node, and values that are not finite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ViewNavigationFixture.h"
#include "library/view/ViewMotion.h"

namespace QEL::test {
namespace {

using SixAxisNodeTest = NavigationTest;

// Steps k times d from p and sets w to 1, so the result is a point; with the view depth as k it
// gives the camera's target.
Vector Along(const Vector& p, const Vector& d, double k) { return Vector{p.x + d.x * k, p.y + d.y * k, p.z + d.z * k, 1}; }

TEST_F(SixAxisNodeTest, TranslationsMoveTheCameraByTheWorldOffsetUnderAnyParent) {
  SixAxisValues values;
  values.tx = 0.1;
  values.ty = 0.2;
  values.tz = -0.3;
  for (const ParentPlacement& parent : kParents) {
    SCOPED_TRACE(parent.name);
    for (std::int32_t mode : {0, 1}) {
      Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{15, -40, 5, 0});
      const Vector d = camera->GetViewDirection();
      // The node's up vector need not be perpendicular to the view direction, so a perpendicular
      // frame is built first. The three dot products below then each see one translation axis.
      const Vector right = UnitOf(CrossOf(d, camera->GetViewUp()));
      const Vector up = UnitOf(CrossOf(right, d));
      const Vector start = camera->GetWorldPosition();
      const ViewNavigationResult result = ApplySixAxisNodeMotion(Context(ViewGeometry::kCamera, camera), mode, values);
      EXPECT_EQ(result.nodeChanged, camera);
      // Half the extent of 8 per unit: up 0.8, forward -1.2, and -0.4 along d x up.
      const Vector moved = Minus(camera->GetWorldPosition(), start);
      // With 4 world units per device unit, ty 0.2 gives 0.8 and tz -0.3 gives -1.2. Only tx
      // changes sign: 0.1 becomes -0.4 along right.
      EXPECT_NEAR(Dot(moved, up), 0.8, 1e-9);
      EXPECT_NEAR(Dot(moved, d), -1.2, 1e-9);
      EXPECT_NEAR(Dot(moved, right), -0.4, 1e-9);
      EXPECT_NEAR_VECTOR(camera->GetViewDirection(), d, 1e-9);
    }
  }
}

// The fixed point tells the modes apart: in mode 1 it is the target at view depth, in mode 0 the
// camera's own position. Depth is read before the motion and used again after it, so mode 1 must
// also keep the distance to the target.
TEST_F(SixAxisNodeTest, TurningOrbitsTheTargetInModeOneAndTurnsInPlaceInModeZero) {
  SixAxisValues values;
  values.rx = 2.0;
  values.ry = -3.0;
  values.rz = 1.0;
  for (const ParentPlacement& parent : kParents) {
    SCOPED_TRACE(parent.name);
    for (std::int32_t mode : {0, 1}) {
      Node* camera = AddCamera(parent.at, parent.turn, Vector{1, 2, 3, 1}, Vector{20, 10, 0, 0});
      const double depth = camera->GetViewDepth();
      const Vector start = camera->GetWorldPosition();
      const Vector d = camera->GetViewDirection();
      const Vector target = Along(start, d, depth);
      ApplySixAxisNodeMotion(Context(ViewGeometry::kSpotlight, camera), mode, values);
      const Vector now = camera->GetWorldPosition();
      const Vector d2 = camera->GetViewDirection();
      // Guards against a motion that does nothing, which would pass both checks below. A dot
      // product of 0.999 is about 2.6 degrees, and turns of 2 and 3 degrees about two
      // perpendicular axes tilt the view by about 3.6.
      EXPECT_LT(Dot(d2, d), 0.999);
      if (mode == 1) {
        EXPECT_NEAR_VECTOR(Along(now, d2, depth), target, 1e-9);
      } else {
        EXPECT_NEAR_VECTOR(now, start, 1e-9);
      }
    }
  }
}

TEST_F(SixAxisNodeTest, ARollAboutTheViewAxisKeepsPositionAndDirection) {
  Node* camera = AddCamera(Vector{}, Vector{}, Vector{1, 2, 3, 1}, Vector{0, 30, 0, 0});
  const Vector start = camera->GetWorldPosition();
  const Vector d = camera->GetViewDirection();
  const Vector up = camera->GetViewUp();
  SixAxisValues values;
  values.rz = 1.0;
  ApplySixAxisNodeMotion(Context(ViewGeometry::kCamera, camera), 0, values);
  EXPECT_NEAR_VECTOR(camera->GetWorldPosition(), start, 1e-9);
  EXPECT_NEAR_VECTOR(camera->GetViewDirection(), d, 1e-9);
  // One unit of rz is one degree, so the old and new up vectors meet at cos(1 degree), about
  // 0.99985.
  EXPECT_NEAR(Dot(camera->GetViewUp(), up), std::cos(M_PI / 180.0), 1e-9);
}

TEST_F(SixAxisNodeTest, AllZeroValuesKeepTheCameraButMarkTheDocument) {
  Node* camera = AddCamera(Vector{1, 0, 0, 1}, Vector{0, 45, 0, 0}, Vector{1, 2, 3, 1}, Vector{10, 20, 30, 0});
  const Vector start = camera->GetWorldPosition();
  const Vector d = camera->GetViewDirection();
  const Vector up = camera->GetViewUp();
  // Drops the messages recorded during setup, so that the single title bar update counted below
  // belongs to this call.
  recorder->ids.clear();
  const ViewNavigationResult result = ApplySixAxisNodeMotion(Context(ViewGeometry::kCamera, camera), 1, SixAxisValues{});
  EXPECT_EQ(result.nodeChanged, camera);
  EXPECT_NEAR_VECTOR(camera->GetWorldPosition(), start, 1e-9);
  EXPECT_NEAR_VECTOR(camera->GetViewDirection(), d, 1e-9);
  EXPECT_NEAR_VECTOR(camera->GetViewUp(), up, 1e-9);
  // An event of zeros is still treated as an edit: the node is reported as changed and the
  // document is marked, although the camera stays where it was.
  EXPECT_TRUE(document.modified);
  EXPECT_EQ(recorder->Count(MESSAGE_UI_TITLEBAR_UPDATE), 1);
}

TEST_F(SixAxisNodeTest, WithoutANodeToLookThroughNothingHappens) {
  Node* camera = AddCamera(Vector{}, Vector{}, Vector{1, 2, 3, 1}, Vector{});
  recorder->ids.clear();
  SixAxisValues values;
  values.tx = 1.0;
  struct Case {
    std::int32_t kind;
    Node* node;
  };
  // Two ways to have nothing to move: a camera or spotlight view without its node, and a front or
  // orbit view that is handed a node it does not look through.
  const Case cases[] = {{ViewGeometry::kCamera, nullptr}, {ViewGeometry::kSpotlight, nullptr},
                        {ViewGeometry::kFront, camera},   {ViewGeometry::kOrbit, camera}};
  for (const Case& c : cases) {
    const ViewNavigationResult result = ApplySixAxisNodeMotion(Context(c.kind, c.node), 0, values);
    EXPECT_EQ(result.nodeChanged, nullptr) << c.kind;
    EXPECT_FALSE(result.viewChanged) << c.kind;
  }
  // Checked after the loop, so a message or a modified mark from any of the four calls fails the
  // test.
  EXPECT_TRUE(recorder->ids.empty());
  EXPECT_FALSE(document.modified);
  EXPECT_NEAR_VECTOR(camera->GetWorldPosition(), (Vector{1, 2, 3, 1}), 1e-12);
}

TEST_F(SixAxisNodeTest, DamagedEventsAndViewsWriteNothingThatIsNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Finite by itself, but 1e308 times the half extent of 4 passes the largest double, about
  // 1.8e308, and becomes infinite.
  const double huge = 1e308;
  struct Case {
    const char* name;
    SixAxisValues values;
    Vector extent;
  };
  const Case cases[] = {
      {"nan translation", {nan, 0, 0, 0, 0, 0}, {8, 8, 8, 0}},
      {"nan rotation", {0, 0, 0, nan, 1, 0}, {8, 8, 8, 0}},
      {"huge", {huge, huge, huge, huge, huge, huge}, {8, 8, 8, 0}},
      {"nan extent", {1, 1, 1, 0, 0, 0}, {nan, nan, 8, 0}},
      {"huge extent", {1, 1, 1, 1, 1, 1}, {huge, huge, huge, 0}},
      {"zero extent", {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Mode 2 is neither of the two modes tested above and must leave finite values as well.
    for (std::int32_t mode : {0, 1, 2}) {
      Node* camera = AddCamera(Vector{0, 0, 0, 1}, Vector{0, 30, 0, 0}, Vector{1, 2, 3, 1}, Vector{10, 20, 30, 0});
      // The extent goes into the view record rather than into the event, so a damaged view is
      // covered as well as a damaged event.
      Record()->SetVector(CustomDataView::kExtentId, c.extent);
      ApplySixAxisNodeMotion(Context(ViewGeometry::kCamera, camera), mode, c.values);
      // The stored translation and rotation are checked as well as the derived direction, since a
      // bad number written there would remain in the node.
      EXPECT_TRUE(Finite(camera->GetXFormAttributes()->GetVector(Node::kTranslationId))) << c.name << " " << mode;
      EXPECT_TRUE(Finite(camera->GetXFormAttributes()->GetVector(Node::kRotationId))) << c.name << " " << mode;
      EXPECT_TRUE(Finite(camera->GetViewDirection())) << c.name << " " << mode;
    }
  }
}

}  // namespace
}  // namespace QEL::test
