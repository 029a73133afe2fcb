/*
 * Checks how the motion of a six-axis device changes a view's centre, direction, up vector, extent
 * and grid size. Each test builds a state for one view kind, applies a set of axis values to it in
 * place and reads the state back. The kind decides which parts react, and the return value tells
 * whether the view itself took the motion. NaN input and direction pairs that span no plane must
 * leave the stored values as they were.
 */
#include "library/view/ViewMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace QEL {
namespace {

// The direction and up vector are perpendicular unit vectors, and the extent of 8 turns a pan
// value of 0.1 into 0.8 units.
ViewMotionState State(std::int32_t kind) {
  ViewMotionState s;
  s.kind = kind;
  s.centre = Vector{1.0, 2.0, 3.0, 1.0};
  s.direction = Vector{0.0, 0.0, 1.0, 0.0};
  s.up = Vector{0.0, 1.0, 0.0, 0.0};
  s.extent = Vector{8.0, 8.0, 8.0, 0.0};
  s.gridSize = 0.5;
  return s;
}

// Compares x, y and z; w is left to the caller.
void ExpectVector(const Vector& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-12) << what;
  EXPECT_NEAR(v.y, y, 1e-12) << what;
  EXPECT_NEAR(v.z, z, 1e-12) << what;
}

// The factor stays within 0.1 and 10, so even an infinite push zooms by 0.1 at most. NaN gives 1,
// which means no zoom.
TEST(ViewMotion, ZoomFactorIsClamped) {
  struct Case {
    double tz, z;
  } cases[] = {{0.0, 1.0}, {2.0, 0.5}, {-2.0, 2.0}, {40.0, 0.1}, {-40.0, 10.0},
               {std::numeric_limits<double>::quiet_NaN(), 1.0}, {std::numeric_limits<double>::infinity(), 0.1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SixAxisZoomFactor(c.tz), c.z) << c.tz;
}

TEST(ViewMotion, PanZoomAndTurnByViewKind) {
  const SixAxisValues none;
  for (std::int32_t kind : {1, 2, 3, 4, 7}) {
    ViewMotionState s = State(kind);
    EXPECT_TRUE(ApplySixAxisMotion(s, none));
    ExpectVector(s.centre, 1.0, 2.0, 3.0, "zero motion keeps the centre");
    ExpectVector(s.direction, 0.0, 0.0, 1.0, "and the direction");
    ExpectVector(s.up, 0.0, 1.0, 0.0, "and the up vector");
    EXPECT_EQ(s.extent.x, 8.0);
  }

  // The kind picks the two coordinates that move by 0.1 * 8 = 0.8: kind 2 takes x and z, kind 3 y
  // and z. Kind 7 keeps its centre when panned.
  struct Pan {
    std::int32_t kind;
    double x, y, z;
  } pans[] = {{1, 1.8, 2.8, 3.0}, {2, 1.8, 2.0, 3.8}, {3, 1.0, 2.8, 3.8}, {4, 1.8, 2.8, 3.0}, {7, 1.0, 2.0, 3.0}};
  for (const Pan& p : pans) {
    ViewMotionState s = State(p.kind);
    SixAxisValues v;
    v.tx = 0.1;
    v.ty = 0.1;
    ApplySixAxisMotion(s, v);
    ExpectVector(s.centre, p.x, p.y, p.z, "pan");
  }

  // A tz of 2 gives the factor 0.5, which scales each part of the centre, the extent and the grid
  // size alike but leaves w at 1.
  ViewMotionState orbit = State(7);
  SixAxisValues in;
  in.tz = 2.0;
  ApplySixAxisMotion(orbit, in);
  ExpectVector(orbit.centre, 0.5, 1.0, 1.5, "the orbit distance and the rest of the centre zoom");
  EXPECT_EQ(orbit.extent.x, 4.0);
  EXPECT_EQ(orbit.gridSize, 0.25);
  EXPECT_EQ(orbit.centre.w, 1.0);

  ViewMotionState ball = State(4);
  SixAxisValues turn;
  turn.ry = 1.0;
  ApplySixAxisMotion(ball, turn);
  EXPECT_NEAR(ball.direction.x, -std::sin(1.0 * M_PI / 180.0), 1e-12) << "one degree about the up vector";
  EXPECT_NEAR(std::hypot(ball.direction.x, ball.direction.z), 1.0, 1e-12);

  ViewMotionState camera = State(5);
  EXPECT_FALSE(ApplySixAxisMotion(camera, turn));
  ExpectVector(camera.direction, 0.0, 0.0, 1.0, "the node moves, not the view");
}

TEST(ViewMotion, DamagedValuesKeepTheView) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cross product of parallel vectors is zero, so there is no axis to turn about. The up
  // vector even keeps its length of 2.
  ViewMotionState parallel = State(4);
  parallel.up = Vector{0.0, 0.0, 2.0, 0.0};
  SixAxisValues turn;
  turn.rx = 0.5;
  ApplySixAxisMotion(parallel, turn);
  ExpectVector(parallel.direction, 0.0, 0.0, 1.0, "a direction along the up vector is kept");
  ExpectVector(parallel.up, 0.0, 0.0, 2.0, "and so is the up vector");

  ViewMotionState front = State(1);
  SixAxisValues broken;
  broken.tx = nan;
  broken.tz = nan;
  broken.rx = nan;
  ApplySixAxisMotion(front, broken);
  ExpectVector(front.centre, 1.0, 2.0, 3.0, "no NaN reaches the centre");
  EXPECT_EQ(front.extent.x, 8.0);

  ViewMotionState lost = State(7);
  lost.direction = Vector{nan, 0.0, 0.0, 0.0};
  ApplySixAxisMotion(lost, turn);
  EXPECT_TRUE(std::isnan(lost.direction.x)) << "a broken pair stays as it was, and nothing new is made of it";
  EXPECT_EQ(lost.up.y, 1.0);
}

}  // namespace
}  // namespace QEL
