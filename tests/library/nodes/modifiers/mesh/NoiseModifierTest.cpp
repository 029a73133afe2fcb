/*
 * Checks the noise modifier from its number sequence up to the points it moves. The first tests
 * call the hash and the limited draw directly, and the later ones attach the modifier to a grid or
 * a circle. The same hash values return in both, so the expected positions follow from the
 * sequence: points draw in order from counter 0 on each build.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MeshModifierFixture.h"

namespace QEL::test {
namespace {

using NoiseModifierTest = MeshModifierTest;

TEST(NoiseSequence, TheHashWrapsIn32BitsAndGivesTheKnownValues) {
  const struct {
    std::uint32_t counter;
    double value;
  } cases[] = {
      {0, 0.7479171184822917},
      {1, -0.3626542454585433},
      {2, -0.8566900389268994},
      {3, -0.34480129648},
      {4, 0.7807082338258624},
      // counter * 1576372583 + 164371 wraps to -0x80000000, whose negation is itself.
      {951068043, -0.2817909838631749},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    EXPECT_EQ(NodeModifierNoise::HashValue(c.counter), c.value);
  }
}

// The lower limit is applied first and the upper one last, so the upper wins when they cross: with
// 0.8 and 0.2, the value 0.7479 rises to 0.8 and then drops to 0.2. A draw advances the counter
// even when its value is limited.
TEST(NoiseSequence, DrawsCountOnAndLimitLowerFirst) {
  const struct {
    double minimum, maximum;
    std::vector<double> values;
  } cases[] = {
      {0.0, 1.0, {0.7479171184822917, 0.0, 0.0}},
      {-1.0, 0.5, {0.5, -0.3626542454585433, -0.8566900389268994}},
      {0.8, 0.2, {0.2, 0.2, 0.2}},
  };
  for (const auto& c : cases) {
    NodeModifierNoise::Settings settings;
    settings.minimum = c.minimum;
    settings.maximum = c.maximum;
    for (double expected : c.values) EXPECT_EQ(NodeModifierNoise::Draw(settings), expected);
    EXPECT_EQ(settings.counter, 3u);
  }
}

TEST_F(NoiseModifierTest, TheDefaultsMoveTheFlatGridAlongItsNormalsTheSameWayEveryTime) {
  Node* grid = AddFlatGrid();
  Attach<NodeModifierNoise>(grid);
  const std::vector<Vector> first = Positions(Evaluated(grid));
  ASSERT_EQ(first.size(), 289u);
  // Each rise is (draw - 0.5) * 0.1, one draw per point. Point 0 gives (0.7479 - 0.5) * 0.1 =
  // 0.0248. Points 1 to 3 draw negative values that are limited to 0, giving -0.05.
  const double rises[] = {0.0247917118, -0.05, -0.05, -0.05, 0.0280708234};
  for (std::int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(first[i].y, rises[i], 1e-9);
    EXPECT_DOUBLE_EQ(first[i].x, -2.0 + 0.25 * i);
    EXPECT_DOUBLE_EQ(first[i].z, -2.0);
    EXPECT_EQ(first[i].w, 1.0);
  }
  // A second build must start the counter again. If it carried on from the first, all later points
  // would get other draws.
  const std::vector<Vector> second = Positions(Evaluated(grid));
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].x, second[i].x);
    EXPECT_EQ(first[i].y, second[i].y);
    EXPECT_EQ(first[i].z, second[i].z);
  }
}

TEST_F(NoiseModifierTest, TypesAndStrengthDecideHowPointsMove) {
  // The random direction takes three draws per point, one each for x, y and z. At strength 1 the
  // first point moves by 0.7479 - 0.5, 0 - 0.5 and 0 - 0.5. Type 7 matches no kind and moves
  // nothing.
  const struct {
    const char* name;
    bool removeType;
    std::int32_t type;
    double strength;
    Vector first;
  } cases[] = {
      {"along the normal", false, 0, 0.1, {-2.0, 0.0247917118, -2.0, 1.0}},
      {"a missing type moves along the normal", true, 0, 0.1, {-2.0, 0.0247917118, -2.0, 1.0}},
      {"random direction about 0.5", false, 1, 1.0,
       {-2.0 + 0.7479171184822917 - 0.5, 0.0 - 0.5, -2.0 - 0.5, 1.0}},
      {"another type", false, 7, 0.1, {-2.0, 0.0, -2.0, 1.0}},
      {"no strength", false, 1, 0.0, {-2.0, 0.0, -2.0, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* grid = AddFlatGrid();
    Node* noise = Attach<NodeModifierNoise>(grid);
    DataContainer& values = *noise->GetLevel3Attributes();
    values.SetInt32(NodeModifierNoise::kNoiseTypeId, c.type);
    // The type is written first so that Find has an entry to clear.
    if (c.removeType) values.Find(NodeModifierNoise::kNoiseTypeId)->Clear();
    values.SetFloat64(NodeModifierNoise::kStrengthId, c.strength);
    const Vector p = Positions(Evaluated(grid))[0];
    EXPECT_NEAR(p.x, c.first.x, 1e-9);
    EXPECT_NEAR(p.y, c.first.y, 1e-9);
    EXPECT_NEAR(p.z, c.first.z, 1e-9);
    EXPECT_EQ(p.w, 1.0);
  }
}

TEST_F(NoiseModifierTest, AStoredNonFiniteStrengthReadsAsTheDefault) {
  Node* grid = AddFlatGrid();
  Node* noise = Attach<NodeModifierNoise>(grid);
  // Used as it is, NaN would spread into the positions. The expected height is that of the default
  // strength of 0.1.
  noise->GetLevel3Attributes()->SetFloat64(NodeModifierNoise::kStrengthId, std::nan(""));
  const CustomDataSurfacePoly& mesh = Evaluated(grid);
  EXPECT_TRUE(IsSound(mesh));
  EXPECT_NEAR(Positions(mesh)[0].y, 0.0247917118, 1e-9);
}

TEST_F(NoiseModifierTest, OnACurveOnlyTheRandomDirectionMovesPoints) {
  RegisterCurveClasses();
  for (std::int32_t type : {0, 1}) {
    SCOPED_TRACE(type);
    auto* circle = static_cast<NodeCurve*>(document.Add(NodeCurveCircle::kClassId));
    Node* noise = Attach<NodeModifierNoise>(circle);
    noise->GetLevel3Attributes()->SetInt32(NodeModifierNoise::kNoiseTypeId, type);
    Library().Update();
    const CurveFragment& base = *circle->GetBaseCurve()->GetFragments()[0];
    const CurveFragment& moved = *circle->GetCurve()->GetFragments()[0];
    ASSERT_EQ(base.points.GetCount(), moved.points.GetCount());
    bool anyMoved = false;
    for (std::int32_t i = 0; i < base.points.GetCount(); ++i) {
      const Vector& a = base.points[i].position;
      const Vector& b = moved.points[i].position;
      if (a.x != b.x || a.y != b.y || a.z != b.z) anyMoved = true;
    }
    // Type 0 needs normals to move along and leaves the curve exactly as it was, while one moved
    // point is enough to pass type 1.
    EXPECT_EQ(anyMoved, type == 1);
  }
}

}  // namespace
}  // namespace QEL::test
