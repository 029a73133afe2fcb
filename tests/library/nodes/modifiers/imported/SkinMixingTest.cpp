/*
 * Checks the skinning arithmetic on single points, without a scene or a modifier node.
 * ComputeSkinBoneMatrix reduces a bone, its joint and the owner to one matrix, and SkinPoints
 * mixes these matrices by weight, in the skin's mode, and moves the points in place. The matrix
 * array runs parallel to the bone slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "library/data/CustomDataSkin.h"
#include "library/nodes/modifiers/SkinMixing.h"

namespace QEL::test {
namespace {

// The offset sits in the last column, so a point needs w = 1 to be moved by it.
Matrix Translation(double x, double y, double z) {
  Matrix m = Matrix::Identity();
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

// Carrying the bone index in the entry lets one flat list spread weights over both bones. The
// index must be 0 or 1.
struct Influence {
  std::int32_t bone;
  double weight;
  std::int32_t vertex;
};

// Two bones at rest at the origin: the first one's joint moved by (0, 1, 0), the second's
// not moved.
Vector SkinOnePoint(std::int32_t mode, const std::vector<Influence>& influences) {
  CustomDataSkin skin;
  skin.SetMode(mode);
  for (int b = 0; b < 2; ++b) {
    auto* bone = new SkinBone;
    bone->joint = b;
    skin.GetBones().Add(bone);
  }
  for (const Influence& entry : influences) skin.GetBones()[entry.bone]->influences.Add({entry.weight, entry.vertex});
  const Matrix moved = Translation(0, 1, 0);
  const Matrix rest = Matrix::Identity();
  const Matrix matrices[2] = {
      ComputeSkinBoneMatrix(Matrix::Identity(), &moved, skin.GetTransform(), *skin.GetBones()[0]),
      ComputeSkinBoneMatrix(Matrix::Identity(), &rest, skin.GetTransform(), *skin.GetBones()[1])};
  // x starts at 1 and neither bone changes it, so a different x in the result shows weights that
  // do not add up to 1.
  Vector point{1, 0, 0, 1};
  // True is also expected for the cases that move nothing, so the return value does not tell
  // whether a point changed.
  EXPECT_TRUE(SkinPoints(skin, matrices, &point, 1));
  return point;
}

TEST(SkinMixingTest, ModesMixTheBoneMatricesAndKeepPointsAsPoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::int32_t mode;
    std::vector<Influence> influences;
    Vector expected;
  } cases[] = {
      {"normalize, one full weight", SkinMode::Normalize, {{0, 1.0, 0}}, {1, 1, 0, 1}},
      {"normalize divides by the total", SkinMode::Normalize, {{0, 0.3, 0}, {1, 0.3, 0}}, {1, 0.5, 0, 1}},
      {"total one keeps the missing weight at rest", SkinMode::TotalOne, {{0, 0.3, 0}, {1, 0.3, 0}}, {1, 0.3, 0, 1}},
      {"additive blends towards the identity", SkinMode::Additive, {{0, 0.5, 0}}, {1, 0.5, 0, 1}},
      {"an unknown mode sums without correction", 7, {{0, 0.5, 0}}, {0.5, 0.5, 0, 1}},
      {"no weights", SkinMode::Normalize, {}, {1, 0, 0, 1}},
      {"only a zero weight", SkinMode::Normalize, {{0, 0.0, 0}}, {1, 0, 0, 1}},
      {"a negative point index", SkinMode::Normalize, {{0, 1.0, -1}}, {1, 0, 0, 1}},
      {"a point index past the mesh", SkinMode::TotalOne, {{0, 1.0, 1}}, {1, 0, 0, 1}},
      {"a weight that is not a number", SkinMode::Normalize, {{0, nan, 0}}, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector p = SkinOnePoint(c.mode, c.influences);
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    EXPECT_NEAR(p.z, c.expected.z, 1e-12);
    EXPECT_NEAR(p.w, c.expected.w, 1e-12);
  }
}

// The origin goes to (1, 0, 0) by the geometry, (0, 1, 0) by the rotation, (0, 1, 2) by the second
// bone matrix, (5, 1, 5) by the joint and (0, 1, 5) relative to the owner. With the first two
// swapped it would end at (1, 0, 5).
TEST(SkinMixingTest, BoneMatrixAppliesGeometryBindRestThenPoseRelativeToTheOwner) {
  SkinBone bone;
  bone.matrices[0].SetRotationZ(90);
  bone.matrices[1] = Translation(0, 0, 2);
  const Matrix geometry = Translation(1, 0, 0);
  const Matrix owner = Translation(5, 0, 0);
  const Matrix joint = Translation(5, 0, 3);
  const Matrix m = ComputeSkinBoneMatrix(owner, &joint, geometry, bone);
  Vector out;
  Matrix::TransformVector(out, m, Vector{0, 0, 0, 1});
  EXPECT_NEAR(out.x, 0.0, 1e-12);
  EXPECT_NEAR(out.y, 1.0, 1e-12);
  EXPECT_NEAR(out.z, 5.0, 1e-12);
  EXPECT_NEAR(out.w, 1.0, 1e-12);

  // Without a joint the result is exactly the identity, although the geometry and bone matrices
  // are not, so such a bone holds its points at rest.
  const Matrix none = ComputeSkinBoneMatrix(owner, nullptr, geometry, bone);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(none.m[r][c], r == c ? 1.0 : 0.0);
}

// An empty slot keeps its place in the matrix array, so the bone in slot 1 uses matrices[1] and y
// becomes 2. Closing the gap would apply the matrix of nines.
TEST(SkinMixingTest, BoneSlotsLeftEmptyByAFileAreSkipped) {
  CustomDataSkin skin;
  skin.GetBones().Add(nullptr);
  auto* bone = new SkinBone;
  bone->influences.Add({1.0, 0});
  skin.GetBones().Add(bone);
  const Matrix matrices[2] = {Translation(9, 9, 9), Translation(0, 2, 0)};
  Vector point{1, 0, 0, 1};
  ASSERT_TRUE(SkinPoints(skin, matrices, &point, 1));
  EXPECT_EQ(point.y, 2.0);
  EXPECT_EQ(point.x, 1.0);
}

}  // namespace
}  // namespace QEL::test
