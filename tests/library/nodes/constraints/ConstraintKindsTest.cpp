/*
 * Checks what constraint tags do to the transform of their owner. A test creates an owner and its
 * targets, attaches tags through the helpers, sets their values, evaluates and compares the
 * owner's world position, world axes or stored transform with numbers worked out beforehand. Links
 * and values have to be set before the evaluation, because the results are read straight after it.
 * Later tests turn to rotated parents, the wrapping curve parameter, and missing, degenerate or
 * non-finite input, where the owner must keep its values or at least stay finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ConstraintTestFixture.h"

namespace QEL::test {
namespace {

class ConstraintKindsTest : public ConstraintTest {
 protected:
  // Returns the tag so that a test can go on to set roll, axes or the up vector before it
  // evaluates.
  NodeConstraintNodeDirection* Aim(Node* owner, Node* target) {
    auto* direction = Tag<NodeConstraintNodeDirection>(owner);
    direction->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
    return direction;
  }

  TestCurve* Curve(const std::vector<Vector>& points, Node* parent = nullptr) {
    auto* curve = static_cast<TestCurve*>(NodeAt(0, 0, 0, parent, TestCurve::kClassId));
    curve->SetPoints(points);
    return curve;
  }

  // Orientation is off unless asked for, so tests of the position are not disturbed by a rotation.
  // Axis 6 acts like axis 0 on a plain node and like axis 9 on a viewer, as the rows of
  // CurveAlignOrientationAxes show.
  NodeConstraintCurveAlign* Align(Node* owner, Node* path, double percent, bool orient = false, std::int32_t axis = 6) {
    auto* align = Tag<NodeConstraintCurveAlign>(owner);
    align->SetLinkTarget(NodeConstraintCurveAlign::kPathLinkId, path);
    Kind(align)->SetFloat64(NodeConstraintCurveAlign::kPositionId, percent);
    Kind(align)->SetBool(NodeConstraintCurveAlign::kOrientationAdjustId, orient);
    Kind(align)->SetInt32(NodeConstraintCurveAlign::kOrientationAxisId, axis);
    return align;
  }

  // The world position an average over the sources and weights gives its owner.
  Vector Averaged(const std::vector<std::pair<Node*, double>>& sources) {
    // The owner starts away from the expected averages, so one that the constraint leaves alone
    // cannot pass by chance.
    Node* owner = NodeAt(7, 7, 7);
    auto* average = Tag<NodeConstraintNodeAverage>(owner);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      // A new average already has one entry, so only the second and later sources add another.
      if (i > 0) average->AddSourceEntry(SourceDefinition{SourceDefinition::kAnyNode, u"Object", 16, 0x102});
      DataContainer* entry = average->GetSourceEntry(16, static_cast<std::int32_t>(i));
      const Node* source = sources[i].first;
      // A null source becomes the id -1, which leaves the entry in place with a link that names no
      // node.
      entry->GetLink(Node::kSourceLinkId)->SetTarget(&document, source ? source->GetObjectId() : -1);
      entry->SetFloat64(Node::kSourceWeightId, sources[i].second);
    }
    Evaluate();
    return owner->GetWorldPosition();
  }

  Node* RotatedParent(double x, double y, double z, double rx, double ry, double rz) {
    Node* parent = NodeAt(x, y, z, nullptr, ClassId::NodeGroup);
    SetVector(parent, Node::kRotationId, rx, ry, rz);
    // Settled before it is returned, because callers go on to place an owner under it.
    Settle(parent);
    return parent;
  }
};

// The checks of the constraint numbers: each case builds its scene, evaluates it and
// answers the vector it is judged by.
TEST_F(ConstraintKindsTest, ConstraintNumbers) {
  // The scene is built when run is called, not while the table is filled. The w of the expected
  // vector is 0 for directions and rotations and 1 for positions, but the loop compares x, y and z
  // alone.
  struct Case {
    const char* name;
    std::function<Vector()> run;
    Vector expected;
  };
  const Case cases[] = {
      {"direction, target ahead",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         Aim(owner, NodeAt(0, 0, 5));
         Evaluate();
         return XForm(owner, Node::kRotationId);
       },
       {0, 0, 0, 0}},
      {"direction, target at (5,0,5)",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // The target lies midway between +Z and +X. In this rotation convention, turning +Z
         // towards +X is a negative angle about Y, hence -45.
         Aim(owner, NodeAt(5, 0, 5));
         Evaluate();
         return XForm(owner, Node::kRotationId);
       },
       {0, -45, 0, 0}},
      {"direction, target at (5,0,5): local +Z",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // The same scene judged by its axis: (5, 0, 5) divided by its length gives 0.7071 on X
         // and Z.
         Aim(owner, NodeAt(5, 0, 5));
         Evaluate();
         return WorldAxis(owner, 0, 0, 1);
       },
       {std::sqrt(0.5), 0, std::sqrt(0.5), 0}},
      {"direction, roll 30: local +Y",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // Unrolled, the owner has +Y = (0, 1, 0) and +X = (0.7071, 0, -0.7071). The roll gives
         // cos 30 * Y - sin 30 * X, which is (-0.3536, 0.8660, 0.3536).
         Kind(Aim(owner, NodeAt(5, 0, 5)))->SetFloat64(NodeConstraintNodeDirection::kRollAngleId, 30.0);
         Evaluate();
         return WorldAxis(owner, 0, 1, 0);
       },
       {-0.5 * std::sqrt(0.5), std::sqrt(0.75), 0.5 * std::sqrt(0.5), 0}},
      {"direction, up +X",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // Type 0 takes world +X as the up vector. The aim is already +Z, so the owner just turns
         // 90 about Z until its +Y points along +X.
         Kind(Aim(owner, NodeAt(0, 0, 5)))->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, 0);
         Evaluate();
         return XForm(owner, Node::kRotationId);
       },
       {0, 0, 90, 0}},
      {"direction, up object missing",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // Type 6 takes the up vector from a linked object. None is linked here, and the result
         // equals that of the +X case above.
         Kind(Aim(owner, NodeAt(0, 0, 5)))->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, 6);
         Evaluate();
         return XForm(owner, Node::kRotationId);
       },
       {0, 0, 90, 0}},
      {"direction, target straight above: local +Y",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         // The aim runs along the up vector itself, which then gives no sideways direction. The
         // expected outcome is that the owner's +Y lands on world +X.
         Aim(owner, NodeAt(0, 5, 0));
         Evaluate();
         return WorldAxis(owner, 0, 1, 0);
       },
       {1, 0, 0, 0}},
      {"direction, up object measured from the owner",
       [&] {
         // The up object lies straight above the owner, far from the world origin: the
         // owner's +Y must lean up, not towards the origin.
         Node* owner = NodeAt(100, 0, 0);
         auto* direction = Aim(owner, NodeAt(100, 0, 5));
         Kind(direction)->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, 6);
         // Measured from the owner the up object lies at (0, 7, 0), straight up. Measured from the
         // origin it would be (100, 7, 0), almost along +X.
         direction->SetLinkTarget(NodeConstraintNodeDirection::kUpObjectLinkId, NodeAt(100, 7, 0));
         Evaluate();
         return WorldAxis(owner, 0, 1, 0);
       },
       {0, 1, 0, 0}},
      {"average, weights 1 and 1",
       [&] {
         // (0 * 1 + 2 * 1) / (1 + 1) = 1.
         return Averaged({{NodeAt(0, 0, 0), 1.0}, {NodeAt(2, 0, 0), 1.0}});
       },
       {1, 0, 0, 1}},
      {"average, weights 1 and 3",
       [&] {
         // (0 * 1 + 2 * 3) / (1 + 3) = 1.5, so the sum is divided by the total weight and not by
         // the number of sources.
         return Averaged({{NodeAt(0, 0, 0), 1.0}, {NodeAt(2, 0, 0), 3.0}});
       },
       {1.5, 0, 0, 1}},
      {"average skips entries without node",
       [&] {
         // The weight 5 of the empty entry must stay out of the total as well; counted in, it
         // would pull the result down to (2, 4, 0) / 6.
         return Averaged({{nullptr, 5.0}, {NodeAt(2, 4, 0), 1.0}});
       },
       {2, 4, 0, 1}},
      {"distance 1",
       [&] {
         Node* owner = NodeAt(5, 0, 0);
         // The distance keeps its default of 1, so the owner slides along the line to its target
         // from x = 5 to x = 1.
         Tag<NodeConstraintNodeDistance>(owner)->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(0, 0, 0));
         Evaluate();
         return owner->GetWorldPosition();
       },
       {1, 0, 0, 1}},
      {"distance 10",
       [&] {
         Node* owner = NodeAt(5, 0, 0);
         auto* distance = Tag<NodeConstraintNodeDistance>(owner);
         distance->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(0, 0, 0));
         // The constraint sets the distance rather than limiting it: an owner that is too near is
         // pushed out from 5 to 10.
         Kind(distance)->SetFloat64(NodeConstraintNodeDistance::kDistanceId, 10.0);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {10, 0, 0, 1}},
      {"distance, owner on the target",
       [&] {
         // Owner and target coincide, so there is no line to move along. The result shows -X
         // standing in for it: 3 - 2 = 1 on X, with y and z untouched.
         Node* owner = NodeAt(3, 4, 5);
         auto* distance = Tag<NodeConstraintNodeDistance>(owner);
         distance->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(3, 4, 5));
         Kind(distance)->SetFloat64(NodeConstraintNodeDistance::kDistanceId, 2.0);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {1, 4, 5, 1}},
      {"offset (0,1,0) in world axes",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         auto* offset = Tag<NodeConstraintNodeOffset>(owner);
         offset->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(1, 2, 3));
         // World axes are the default: (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
         Kind(offset)->SetVector(NodeConstraintNodeOffset::kOffsetId, Vector{0, 1, 0, 1});
         Evaluate();
         return owner->GetWorldPosition();
       },
       {1, 3, 3, 1}},
      {"offset (1,0,0) in the axes of a target turned (0,0,90)",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         Node* target = NodeAt(1, 2, 3);
         SetVector(target, Node::kRotationId, 0, 0, 90);
         Settle(target);
         auto* offset = Tag<NodeConstraintNodeOffset>(owner);
         offset->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
         // A turn of 90 about Z lays the target's local +X along world -Y, so the offset takes 1
         // from y: (1, 2 - 1, 3).
         Kind(offset)->SetVector(NodeConstraintNodeOffset::kOffsetId, Vector{1, 0, 0, 1});
         Kind(offset)->SetBool(NodeConstraintNodeOffset::kLocalCoordinatesId, true);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {1, 1, 3, 1}},
      {"offset without Y keeps the owner's y",
       [&] {
         Node* owner = NodeAt(0, 8, 0);
         auto* offset = Tag<NodeConstraintNodeOffset>(owner);
         offset->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(1, 2, 3));
         // With the Y flag off only x and z come from the target, and the owner keeps its 8
         // instead of taking 2.
         Flags(offset)->SetBool(NodeConstraint::kTranslationYId, false);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {1, 8, 3, 1}},
      {"lock position, defaults",
       [&] {
         Node* owner = NodeAt(4, 5, 6);
         // An untouched lock holds the origin with its three translation flags on, so the whole
         // position is replaced.
         Tag<NodeConstraintLockPosition>(owner);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {0, 0, 0, 1}},
      {"lock position, only Y",
       [&] {
         Node* owner = NodeAt(4, 5, 6);
         auto* lock = Tag<NodeConstraintLockPosition>(owner);
         Kind(lock)->SetVector(NodeConstraintLockPosition::kPositionId, Vector{1, 2, 3, 1});
         // Y alone stays locked, so x and z keep 4 and 6 while y takes the 2 of the lock value.
         Flags(lock)->SetBool(NodeConstraint::kTranslationXId, false);
         Flags(lock)->SetBool(NodeConstraint::kTranslationZId, false);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {4, 2, 6, 1}},
      {"lock position under a rotated and scaled parent",
       [&] {
         Node* parent = RotatedParent(3, 0, 0, 0, 0, 90);
         SetVector(parent, Node::kScaleId, 2, 3, 4);
         // Settled again, because the scale was set after RotatedParent had settled the group.
         Settle(parent);
         Node* owner = NodeAt(1, 1, 1, parent);
         auto* lock = Tag<NodeConstraintLockPosition>(owner);
         // The locked value is a world position, so it has to be taken back through the parent's
         // turn, scale and translation before it is stored on the owner.
         Kind(lock)->SetVector(NodeConstraintLockPosition::kPositionId, Vector{-1, 5, 2, 1});
         Evaluate();
         return owner->GetWorldPosition();
       },
       {-1, 5, 2, 1}},
      {"curve align, Position 150 on a 4-point line",
       [&] {
         Node* owner = NodeAt(0, 9, 0);
         // 150 wraps round to the parameter 0.4999851, which on a line of length 3 is x =
         // 1.4999553.
         Align(owner, Curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), 150.0);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {3 * 0.4999851, 0, 0, 1}},
      {"curve align follows the curve's own transform",
       [&] {
         Node* owner = NodeAt(0, 0, 0);
         TestCurve* curve = Curve({{0, 0, 0}, {1, 0, 0}});
         // The points are in the curve's own space, so this translation has to appear in the
         // owner's world z, while x is half the unit length as scaled by the parameter mapping.
         SetVector(curve, Node::kTranslationId, 0, 0, 4);
         Settle(curve);
         Align(owner, curve, 50.0);
         Evaluate();
         return owner->GetWorldPosition();
       },
       {0.5 * 0.99999 + 1e-7, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    const Vector actual = c.run();
    EXPECT_NEAR(actual.x, c.expected.x, 1e-6) << c.name;
    EXPECT_NEAR(actual.y, c.expected.y, 1e-6) << c.name;
    EXPECT_NEAR(actual.z, c.expected.z, 1e-6) << c.name;
  }
}

// The expected values follow percent / 100 * 0.99999 + 1e-7, with the whole part then wrapped
// away. 100 gives 0.9999901 and so stays at the end of the curve, 150 gives 1.4999851 and wraps to
// 0.4999851, and -25 gives -0.2499974 and wraps to 0.7500026.
TEST_F(ConstraintKindsTest, CurveParameterWrapsAround) {
  const double cases[][2] = {{0, 1e-7}, {100, 0.9999901}, {150, 0.4999851}, {-25, 0.7500026}, {-100, 0.0000101}};
  for (const auto& c : cases) EXPECT_NEAR(NodeConstraintCurveAlign::PositionToParameter(c[0]), c[1], 5e-8) << c[0];
  // Infinity and NaN have no place on the curve and come back as NaN, which callers have to catch
  // before they use the parameter.
  EXPECT_TRUE(std::isnan(NodeConstraintCurveAlign::PositionToParameter(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(NodeConstraintCurveAlign::PositionToParameter(std::nan(""))));
}

// The rotation is stored relative to the parent but the aim is meant in world space, so the
// parent's turn has to be cancelled. The rows try several turns together with the up types 0, 1
// and 6.
TEST_F(ConstraintKindsTest, AimedChildOfARotatedParentPointsAtItsTarget) {
  struct Case {
    double rx, ry, rz;
    std::int32_t upType;
  };
  const Case cases[] = {{0, 0, 90, 1}, {30, 40, 50, 1}, {0, 90, 0, 0}, {-20, 10, 170, 6}};
  for (const Case& c : cases) {
    Node* parent = RotatedParent(1, 2, 3, c.rx, c.ry, c.rz);
    Node* owner = NodeAt(1, 1, 1, parent);
    Node* target = NodeAt(8, -3, 4);
    auto* direction = Aim(owner, target);
    Kind(direction)->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, c.upType);
    // The up object is high above the scene, so the direction to it from the owner is close to
    // world +Y. That is why the check below uses +Y for type 6 as well.
    if (c.upType == 6) direction->SetLinkTarget(NodeConstraintNodeDirection::kUpObjectLinkId, NodeAt(0, 50, 0));
    Evaluate();
    // Read after the evaluation, because the parent decides where the owner's local (1, 1, 1) ends
    // up in the world.
    const Vector from = owner->GetWorldPosition();
    const Vector d = Vector::Normalized(Vector{8 - from.x, -3 - from.y, 4 - from.z, 0});
    const Vector z = Vector::Normalized(WorldAxis(owner, 0, 0, 1));
    EXPECT_NEAR(z.x, d.x, 1e-9) << c.rx << " " << c.ry << " " << c.rz;
    EXPECT_NEAR(z.y, d.y, 1e-9);
    EXPECT_NEAR(z.z, d.z, 1e-9);
    // The up axis leans towards the world up: perpendicular to the aim, in the plane of
    // the aim and the up vector.
    const Vector y = Vector::Normalized(WorldAxis(owner, 0, 1, 0));
    const Vector up = c.upType == 0 ? Vector{1, 0, 0, 0} : Vector{0, 1, 0, 0};
    EXPECT_NEAR(y.x * d.x + y.y * d.y + y.z * d.z, 0.0, 1e-9);
    // Only the part of the up vector across the aim can be matched, so the product is a sine of
    // the angle between the two and not 1. A value above 0.5 still rules out an axis that is
    // turned over or lies sideways.
    EXPECT_GT(y.x * up.x + y.y * up.y + y.z * up.z, 0.5);
  }
}

// The path runs along world +Z under no parent while the owner sits in a turned group, so both the
// position and the axes have to be converted into the group's space.
TEST_F(ConstraintKindsTest, CurveAlignedChildOfARotatedParentFollowsTheTangent) {
  Node* parent = RotatedParent(0, 0, 0, 15, 60, -30);
  Node* owner = NodeAt(0, 0, 0, parent);
  TestCurve* path = Curve({{0, 0, 0}, {0, 0, 4}});
  Align(owner, path, 25.0, true, 0);
  Evaluate();
  // 25 percent of a length of 4 is 4 * (0.25 * 0.99999 + 1e-7), a little under 1.
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 0, 0, 4 * (0.25 * 0.99999 + 1e-7));
  EXPECT_VECTOR_NEAR(Vector::Normalized(WorldAxis(owner, 1, 0, 0)), 0, 0, 1);
  EXPECT_VECTOR_NEAR(Vector::Normalized(WorldAxis(owner, 0, 1, 0)), 0, 1, 0);
}

// In the frame given below, axis 0 lays local X on T. Axis 1 lays Y on T and X on N, axis 2 lays Z
// on T and Y on N, and axis 9 lays Z on T and keeps Y on B. The last row rolls axis 0 by 90 about
// T, which takes local Y from +Y to +Z and local Z from +Z to -Y.
TEST_F(ConstraintKindsTest, CurveAlignOrientationAxes) {
  struct Case {
    std::int32_t axis;
    bool viewer;
    double roll;
    Vector x, y, z;
  };
  // A straight path along world +X with no up curve: T = +X, B = +Y, N = -Z.
  const Case cases[] = {
      {0, false, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {6, false, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {6, true, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},   {2, false, 0, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
      {1, false, 0, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {9, false, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {0, false, 90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    // The owner's class matters for axis 6, which gives the frame of axis 0 for a plain node and
    // that of axis 9 for a viewer.
    Node* owner = NodeAt(0, 0, 0, nullptr, c.viewer ? TestViewer::kClassId : ClassId::Node);
    auto* align = Align(owner, Curve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 40.0, true, c.axis);
    Kind(align)->SetFloat64(NodeConstraintCurveAlign::kOrientationRollId, c.roll);
    Evaluate();
    const std::string label = "axis " + std::to_string(c.axis) + (c.viewer ? " viewer" : "");
    const Vector x = WorldAxis(owner, 1, 0, 0), y = WorldAxis(owner, 0, 1, 0), z = WorldAxis(owner, 0, 0, 1);
    // All three axes are compared, since a mirrored or swapped frame could still have one axis
    // right.
    for (const auto& [got, want] : {std::pair{x, c.x}, std::pair{y, c.y}, std::pair{z, c.z}}) {
      EXPECT_NEAR(got.x, want.x, 1e-9) << label;
      EXPECT_NEAR(got.y, want.y, 1e-9) << label;
      EXPECT_NEAR(got.z, want.z, 1e-9) << label;
    }
  }
}

TEST_F(ConstraintKindsTest, CurveAlignTakesTheTangentBeforeTheVeryEnd) {
  // A bend in the last percent of the curve: at 100 % the tangent is the one at u = 0.999,
  // still on the long first span, so the owner keeps pointing along +X.
  Node* owner = NodeAt(0, 0, 0);
  std::vector<Vector> points;
  for (int i = 0; i <= 1000; ++i) points.push_back(Vector{double(i), 0, 0, 1});
  // The straight run has 1000 unit steps and this point adds one more. 0.999 * 1001 = 999.999
  // falls just short of the bend, while the parameter for 100 percent, 0.9999901, gives about
  // 1000.99 and lies inside it.
  points.push_back(Vector{1000, 0, 1, 1});
  Align(owner, Curve(points), 100.0, true, 0);
  Evaluate();
  EXPECT_VECTOR_NEAR(Vector::Normalized(WorldAxis(owner, 1, 0, 0)), 1, 0, 0);
}

TEST_F(ConstraintKindsTest, CurveAlignUsesTheDirectionToTheUpCurve) {
  Node* owner = NodeAt(0, 0, 0);
  auto* align = Align(owner, Curve({{0, 0, 0}, {2, 0, 0}}), 50.0, true, 0);
  // The up curve runs beside the path along -Z: N points there, so local Z (= -N) is +Z
  // turned over, and local Y (= B = T x N) is world -Y.
  align->SetLinkTarget(NodeConstraintCurveAlign::kUpCurveLinkId, Curve({{0, 0, -3}, {2, 0, -3}}));
  Evaluate();
  // With T = (1, 0, 0) and N = (0, 0, -1), T x N is (0, 1, 0) for local Y and -N is (0, 0, 1) for
  // local Z.
  EXPECT_VECTOR_NEAR(WorldAxis(owner, 1, 0, 0), 1, 0, 0);
  EXPECT_VECTOR_NEAR(WorldAxis(owner, 0, 1, 0), 0, 1, 0);
  EXPECT_VECTOR_NEAR(WorldAxis(owner, 0, 0, 1), 0, 0, 1);
  // Now the up curve runs above the path, so N = (0, 1, 0). That makes local Y = T x N = (0, 0, 1)
  // and local Z = -N = (0, -1, 0), a frame turned by 90 about the path.
  align->SetLinkTarget(NodeConstraintCurveAlign::kUpCurveLinkId, Curve({{0, 3, 0}, {2, 3, 0}}));
  Evaluate();
  EXPECT_VECTOR_NEAR(WorldAxis(owner, 0, 1, 0), 0, 0, 1);
  EXPECT_VECTOR_NEAR(WorldAxis(owner, 0, 0, 1), 0, -1, 0);
}

// Stacks several tags without usable input on one owner, so a single one that writes anything
// changes the values compared at the end.
TEST_F(ConstraintKindsTest, MissingTargetsAndEmptySourcesLeaveTheOwner) {
  Node* owner = NodeAt(4, 5, 6);
  SetVector(owner, Node::kRotationId, 10, 20, 30);
  Tag<NodeConstraintNodeDistance>(owner);
  Tag<NodeConstraintNodeOffset>(owner);
  Tag<NodeConstraintNodeDirection>(owner);
  Tag<NodeConstraintCurveAlign>(owner);
  // An average whose only entry links nothing, and one whose weights are all 0.
  Tag<NodeConstraintNodeAverage>(owner);
  auto* weightless = Tag<NodeConstraintNodeAverage>(owner);
  weightless->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&document, NodeAt(0, 0, 0)->GetObjectId());
  // The source is a real node here, but the total weight is 0 and cannot be divided by. The
  // average must then do nothing rather than move the owner to the origin.
  weightless->GetSourceEntry(16, 0)->SetFloat64(Node::kSourceWeightId, 0.0);
  // A target that was deleted: its id names nothing any more.
  auto* stale = Tag<NodeConstraintNodeOffset>(owner);
  Node* gone = NodeAt(9, 9, 9);
  stale->SetLinkTarget(NodeConstraint::kTargetLinkId, gone);
  // Removed after it was linked, so the tag keeps an id that no longer finds a node. Its old place
  // (9, 9, 9) would show up in the position if it were still used.
  Library().RemoveObject(gone, nullptr);
  Evaluate();
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kTranslationId), 4, 5, 6);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 10, 20, 30);
}

// No points give no fragment at all, and a single point gives one without a span, so neither has a
// position or tangent to follow. Orientation is on, so the rotation is covered as well.
TEST_F(ConstraintKindsTest, CurveWithoutUsableFragmentKeepsTheOwnerWhereItIs) {
  struct Case {
    const char* name;
    std::vector<Vector> points;
  };
  const Case cases[] = {{"no fragment", {}}, {"a single point", {{5, 5, 5}}}};
  for (const Case& c : cases) {
    Node* owner = NodeAt(4, 5, 6);
    SetVector(owner, Node::kRotationId, 0, 30, 0);
    Align(owner, Curve(c.points), 50.0, true, 0);
    Evaluate();
    SCOPED_TRACE(c.name);
    EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 4, 5, 6);
    EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 0, 30, 0);
  }
}

TEST_F(ConstraintKindsTest, EveryInterpolationPlacesTheOwnerInTheCurvesFrame) {
  // A curve point is a point whatever w its span evaluation leaves: the curve's own
  // translation applies to smooth and tangent curves as it does to lines.
  for (std::int32_t interpolation : {CurveFragment::Linear, CurveFragment::Smooth, CurveFragment::Bezier}) {
    Node* owner = NodeAt(0, 0, 0);
    auto* curve = static_cast<TestCurve*>(NodeAt(0, 0, 4, nullptr, TestCurve::kClassId));
    curve->SetPoints({{0, 0, 0}, {1, 0, 0}}, interpolation);
    // Position 0 maps to the parameter 1e-7 and not to an exact 0, which is why x gets a wider
    // tolerance than z.
    Align(owner, curve, 0.0);
    Evaluate();
    SCOPED_TRACE(interpolation);
    EXPECT_NEAR(owner->GetWorldPosition().z, 4.0, 1e-6);
    EXPECT_NEAR(owner->GetWorldPosition().x, 0.0, 1e-5);
  }
}

TEST_F(ConstraintKindsTest, OrientationOffNeverTurnsTheOwner) {
  Node* owner = NodeAt(0, 0, 0);
  SetVector(owner, Node::kRotationId, 0, 30, 0);
  // The path runs along +Y, so with orientation on the owner would have to turn its +X upwards.
  // The position is still applied: 4 * (0.5 * 0.99999 + 1e-7) = 2 * 0.99999 + 4e-7.
  Align(owner, Curve({{0, 0, 0}, {0, 4, 0}}), 50.0, false, 0);
  Evaluate();
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 0, 30, 0);
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 0, 2 * 0.99999 + 4e-7, 0);
}

// A new lock holds the identity transform: no translation, rotation or shear and a scale of 1.
// With its flags untouched, the first update therefore resets everything set on the owner.
TEST_F(ConstraintKindsTest, LockXFormLocksComponentByComponent) {
  Node* owner = NodeAt(4, 5, 6);
  SetVector(owner, Node::kRotationId, 10, 20, 30);
  SetVector(owner, Node::kScaleId, 2, 3, 4);
  SetVector(owner, Node::kShearId, 0.5, 0.5, 0.5, 0);
  auto* lock = Tag<NodeConstraintLockXForm>(owner);
  owner->UpdateTransform();
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kTranslationId), 0, 0, 0);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 0, 0, 0);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kScaleId), 1, 1, 1);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kShearId), 0, 0, 0);

  // The first update wrote the locked values over these, so they are set again before the second
  // half.
  SetVector(owner, Node::kRotationId, 10, 20, 30);
  SetVector(owner, Node::kScaleId, 2, 3, 4);
  // With these four flags off, the rotation and the Y scale keep the owner's own values, while the
  // X and Z scale still go to 1.
  for (std::int32_t id : {0x3130, 0x3140, 0x3150, 0x3170}) Flags(lock)->SetBool(id, false);
  Kind(lock)->SetVector(NodeConstraintLockXForm::kTranslationValueId, Vector{7, 8, 9, 1});
  owner->UpdateTransform();
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kTranslationId), 7, 8, 9);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 10, 20, 30);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kScaleId), 1, 3, 1);
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 7, 8, 9);
}

// Each row takes away something the aim needs. Where keeps is true no aim can be formed and the
// old rotation has to stay; in the other rows the result just has to be finite.
TEST_F(ConstraintKindsTest, DegenerateDirectionsLeaveTheRotationFinite) {
  struct Case {
    const char* name;
    double tx, ty, tz;
    std::int32_t axis, up, upType;
    bool keeps;
  };
  const Case cases[] = {
      {"target on the owner", 2, 3, 4, 2, 1, 1, true},
      {"alignment axis outside its range", 9, 3, 4, 7, 1, 1, true},
      {"aim opposite the axis", 2, 3, -6, 2, 1, 1, false},
      {"up axis outside its range", 9, 3, 4, 2, -4, 1, false},
      {"up type outside its range", 9, 3, 4, 2, 1, 12, false},
  };
  for (const Case& c : cases) {
    // Against this owner at (2, 3, 4) the first row's target gives an aim of length zero, and the
    // third row's target gives (0, 0, -10), exactly opposite to local +Z.
    Node* owner = NodeAt(2, 3, 4);
    SetVector(owner, Node::kRotationId, 0, 30, 0);
    auto* direction = Aim(owner, NodeAt(c.tx, c.ty, c.tz));
    Kind(direction)->SetInt32(NodeConstraintNodeDirection::kAlignmentAxisId, c.axis);
    Kind(direction)->SetInt32(NodeConstraintNodeDirection::kAlignmentUpId, c.up);
    Kind(direction)->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, c.upType);
    Evaluate();
    SCOPED_TRACE(c.name);
    const Vector r = XForm(owner, Node::kRotationId);
    ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z)) << c.name;
    // The world matrix is checked too, since bad numbers could enter it even when the stored
    // angles are finite.
    const Matrix world = owner->GetWorldMatrix();
    for (const auto& row : world.m)
      for (double v : row) ASSERT_TRUE(std::isfinite(v)) << c.name;
    if (c.keeps) EXPECT_VECTOR_NEAR(r, 0, 30, 0);
    // The right-hand side is a std::string, so the text is compared and not the two pointers. A
    // half turn has many possible axes, so the test checks where +Z ends up and not the angles.
    if (c.name == std::string("aim opposite the axis")) {
      EXPECT_VECTOR_NEAR(Vector::Normalized(WorldAxis(owner, 0, 0, 1)), 0, 0, -1);
    }
  }
}

TEST_F(ConstraintKindsTest, DamagedValuesFromAFileGiveFiniteTransforms) {
  const double nan = std::nan("");
  Node* owner = NodeAt(1, 2, 3);
  SetVector(owner, Node::kRotationId, 0, 30, 0);
  auto* xform = Tag<NodeConstraintLockXForm>(owner);
  // Components are judged one by one: the NaN entries are skipped and keep the owner's 0, while
  // the valid 10 replaces the 30.
  Kind(xform)->SetVector(NodeConstraintLockXForm::kRotationValueId, Vector{nan, 10, nan, 1});
  // In the same way x and z become 4 and 6, and y stays at the owner's 2.
  Kind(xform)->SetVector(NodeConstraintLockXForm::kTranslationValueId, Vector{4, nan, 6, 1});
  auto* direction = Tag<NodeConstraintNodeDirection>(owner);
  direction->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(0, 0, 9));
  // A NaN roll must stop the whole aim. The rotation expected below is still the one the lock
  // left, not one turned towards (0, 0, 9).
  Kind(direction)->SetFloat64(NodeConstraintNodeDirection::kRollAngleId, nan);
  auto* distance = Tag<NodeConstraintNodeDistance>(owner);
  distance->SetLinkTarget(NodeConstraint::kTargetLinkId, NodeAt(0, 0, 0));
  // A NaN distance must likewise leave the position at the lock's (4, 2, 6) instead of spreading
  // through it.
  Kind(distance)->SetFloat64(NodeConstraintNodeDistance::kDistanceId, nan);
  Evaluate();
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kTranslationId), 4, 2, 6);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), 0, 10, 0);

  // A parent scaled to nothing has no inverse: the child still gets finite values.
  Node* flat = NodeAt(0, 0, 0, nullptr, ClassId::NodeGroup);
  // With a scale of 0 the group's matrix cannot be inverted, so a world position or direction
  // cannot be taken back into the child's space.
  SetVector(flat, Node::kScaleId, 0, 0, 0);
  Settle(flat);
  Node* child = NodeAt(1, 1, 1, flat);
  Tag<NodeConstraintLockPosition>(child);
  Aim(child, NodeAt(3, 3, 3));
  Evaluate();
  // No exact values are expected of the child; for both nodes the stored translation, rotation and
  // world matrix have to be finite.
  for (Node* node : {owner, child}) {
    for (std::int32_t id : {Node::kTranslationId, Node::kRotationId}) {
      const Vector v = XForm(node, id);
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << std::hex << id;
    }
    for (const auto& row : node->GetWorldMatrix().m)
      for (double v : row) EXPECT_TRUE(std::isfinite(v));
  }
}

// PositionToParameter turns both values into NaN, and the constraint must then leave the owner
// alone instead of writing that into its transform.
TEST_F(ConstraintKindsTest, NonFinitePositionFromAFileMovesNothing) {
  Node* owner = NodeAt(1, 2, 3);
  auto* align = Align(owner, Curve({{0, 0, 0}, {1, 0, 0}}), 0.0, true, 0);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // Replaces the valid 0.0 before the first evaluation, so the owner has not been on the curve
    // yet and must still be at its starting place.
    Kind(align)->SetFloat64(NodeConstraintCurveAlign::kPositionId, bad);
    Evaluate();
    EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), 1, 2, 3);
  }
}

}  // namespace
}  // namespace QEL::test
