/*
 * Tests how AddBlendChannel() turns a channel's value into an offset added to a set of points. A
 * channel holds shapes ordered by the weight at which each applies fully, and the value is placed
 * between the two neighbours around it, with the base standing at 0. Blend() runs one channel on a
 * single point, while the last test chains two channels over the same base.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "library/data/CustomDataBlend.h"
#include "library/nodes/modifiers/BlendBracket.h"

namespace QEL::test {
namespace {

// One point per shape, each shape given as (full weight, x, y).
void FillChannel(BlendChannel& channel, const std::vector<std::vector<double>>& shapes, std::int32_t points = 1) {
  for (const std::vector<double>& s : shapes) {
    auto* shape = new BlendTarget;
    shape->fullWeight = s[0];
    // All points of a shape share one position; a second point serves only to make the count
    // differ from the base's.
    for (std::int32_t p = 0; p < points; ++p) shape->positions.Add(Vector{s[1], s[2], 0, 1});
    channel.targets.Add(shape);
  }
}

// The base is the origin, so the result reads directly as the offset that was added. The point
// starts as a copy of the base because the call adds to it.
Vector Blend(const BlendChannel& channel, double value, double strength, bool* added = nullptr) {
  const Vector base{0, 0, 0, 1};
  Vector point = base;
  const bool result = AddBlendChannel(channel, value, strength, &base, &point, 1);
  if (added) *added = result;
  return point;
}

TEST(BlendBracketTest, ValuesMoveBetweenTheBaseAndTheInBetweenShapes) {
  BlendChannel single;
  FillChannel(single, {{100, 2, 0}});
  BlendChannel inBetween;
  FillChannel(inBetween, {{50, 1, 0}, {100, 1, 2}});
  struct Case {
    const char* name;
    const BlendChannel* channel;
    double value;
    double strength;
    double x, y;
  } cases[] = {
      {"halfway to one shape", &single, 50, 1.0, 1, 0},
      {"strength halves the offset", &single, 50, 0.5, 0.5, 0},
      {"a quarter: halfway to the in-between", &inBetween, 25, 1.0, 0.5, 0},
      {"exactly the in-between", &inBetween, 50, 1.0, 1, 0},
      {"between the two shapes", &inBetween, 75, 1.0, 1, 1},
      {"the last shape fully", &inBetween, 100, 1.0, 1, 2},
  };
  // At 75 the value is (75 - 50) / (100 - 50) = 0.5 of the way from (1, 0) to (1, 2), which is (1,
  // 1). At 25 it is 25 / 50 = 0.5 of the way from the base to (1, 0).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector p = Blend(*c.channel, c.value, c.strength);
    EXPECT_NEAR(p.x, c.x, 1e-12);
    EXPECT_NEAR(p.y, c.y, 1e-12);
    EXPECT_EQ(p.w, 1.0);
  }
}

TEST(BlendBracketTest, AValuePastTheLastShapeHoldsItInsteadOfSnappingBack) {
  BlendChannel channel;
  FillChannel(channel, {{25, 1, 0}, {50, 1, 2}});
  // Carrying on past the last shape would give y = 2 + 2 * 10 / 25 = 2.8, so 2 shows that the
  // value is held.
  const Vector p = Blend(channel, 60, 1.0);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, 2.0);
}

TEST(BlendBracketTest, ChannelsThatCannotApplyAddNothing) {
  // Every ordered comparison with NaN is false, so a plain test for value <= 0 does not catch it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BlendChannel empty;
  BlendChannel shape;
  FillChannel(shape, {{100, 2, 0}});
  BlendChannel wrongSize;
  FillChannel(wrongSize, {{100, 2, 0}}, 2);
  BlendChannel emptySlotFirst;
  emptySlotFirst.targets.Add(nullptr);
  FillChannel(emptySlotFirst, {{0, 5, 5}});
  struct Case {
    const char* name;
    const BlendChannel* channel;
    double value;
  } cases[] = {
      {"no shapes", &empty, 50},           {"value 0", &shape, 0},
      {"a negative value", &shape, -10},   {"a value that is not a number", &shape, nan},
      {"a shape of another size", &wrongSize, 50}, {"a shape reached at 0 and an empty slot", &emptySlotFirst, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that false has to come from the call.
    bool added = true;
    const Vector p = Blend(*c.channel, c.value, 1.0, &added);
    EXPECT_FALSE(added);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
  }
}

TEST(BlendBracketTest, EveryChannelIsMeasuredFromTheSameBase) {
  BlendChannel first;
  FillChannel(first, {{100, 2, 0}});
  BlendChannel second;
  FillChannel(second, {{100, 0, 4}});
  const Vector base{0, 0, 0, 1};
  Vector point = base;
  ASSERT_TRUE(AddBlendChannel(first, 100, 1.0, &base, &point, 1));
  // Half of (0, 4) adds (0, 2) and leaves x at 2. Measured from the moved point (2, 0) instead,
  // the offset would be half of (-2, 4) and pull x back to 1.
  ASSERT_TRUE(AddBlendChannel(second, 50, 1.0, &base, &point, 1));
  EXPECT_EQ(point.x, 2.0);
  EXPECT_EQ(point.y, 2.0);
}

}  // namespace
}  // namespace QEL::test
