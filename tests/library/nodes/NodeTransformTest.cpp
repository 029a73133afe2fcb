/*
 * Checks how a node builds its local matrix from rotation, scale, shear, translation and pivot,
 * and how pivot, rotation and scaling edits rewrite those inputs. A test writes values into the
 * node's transform attributes, makes the edit it is about, calls UpdateLocalMatrices and then
 * reads the matrix or the attributes back. The update comes before each matrix read that follows
 * an edit, and a matrix kept for comparison is copied out before the edit. Where placement
 * matters, points are sent through the matrix, since different attribute values can give the same
 * placement.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NodeTestFixture.h"

namespace QEL::test {
namespace {

class NodeTransformTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    node = document.Add(ClassId::Node);
  }

  void SetRotation(double x, double y, double z, std::int32_t order = 0) {
    SetVector(node, Node::kRotationId, x, y, z);
    node->GetXFormAttributes()->SetInt32(Node::kRotationOrderId, order);
  }

  Matrix Local() const { return node->GetXFormAttributes()->GetMatrix(Node::kLocalMatrixId); }
  Vector Get(std::int32_t id) const { return node->GetXFormAttributes()->GetVector(id); }

  static Matrix Euler(double x, double y, double z, std::int32_t order) {
    Matrix m;
    m.SetEulerRotation(Vector{x, y, z, 0.0}, order);
    return m;
  }

  // Compares all sixteen elements, so the translation column counts as well as the turn; a
  // mismatch reports its row and column.
  static void ExpectMatrixNear(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-9) << r << "," << c;
  }

  Node* node = nullptr;
};

TEST_F(NodeTransformTest, RotationsTurnTheAxesAsTheOrderSays) {
  struct Case {
    double x, y, z;
    std::int32_t order;
    Vector axis, expected;
  };
  const Vector X{1, 0, 0, 0}, Y{0, 1, 0, 0};
  // With angles 90, 90, 0, order 0 turns about X first: Y goes to -Z, and the turn about Y then
  // takes it to +X. Order 2 turns about Y first, which leaves Y alone, so it ends on -Z. The
  // orders 7 and 9 lie outside the six valid ones and must leave the axis unturned.
  const Case cases[] = {
      {90, 0, 0, 0, Y, {0, 0, -1, 0}},  {0, 90, 0, 0, X, {0, 0, 1, 0}},  {0, 0, 90, 0, X, {0, -1, 0, 0}},
      {90, 90, 0, 0, X, {0, 0, 1, 0}},  {90, 90, 0, 1, X, {0, 0, 1, 0}}, {90, 90, 0, 4, X, {0, 0, 1, 0}},
      {90, 90, 0, 0, Y, {1, 0, 0, 0}},  {90, 90, 0, 4, Y, {1, 0, 0, 0}}, {90, 90, 0, 2, X, {0, 1, 0, 0}},
      {90, 90, 0, 3, X, {0, 1, 0, 0}},  {90, 90, 0, 5, X, {0, 1, 0, 0}}, {90, 90, 0, 2, Y, {0, 0, -1, 0}},
      {90, 90, 0, 5, Y, {0, 0, -1, 0}}, {30, 40, 50, 7, X, {1, 0, 0, 0}}, {0, 0, 0, 9, Y, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SetRotation(c.x, c.y, c.z, c.order);
    node->UpdateLocalMatrices();
    const Vector turned = Transformed(Local(), c.axis.x, c.axis.y, c.axis.z, 0.0);
    EXPECT_NEAR(turned.x, c.expected.x, 1e-9) << c.x << " " << c.y << " " << c.z << " order " << c.order;
    EXPECT_NEAR(turned.y, c.expected.y, 1e-9) << c.x << " " << c.y << " " << c.z << " order " << c.order;
    EXPECT_NEAR(turned.z, c.expected.z, 1e-9) << c.x << " " << c.y << " " << c.z << " order " << c.order;
  }
}

TEST_F(NodeTransformTest, PivotIsTheCentreAndMovingItKeepsTheNodeInPlace) {
  SetRotation(0, 0, 90);
  SetVector(node, Node::kLocalPivotId, 1, 0, 0);
  node->UpdateLocalMatrices();
  // The pivot is the fixed point of the turn. The origin lies at (-1,0,0) from it, which the
  // rotation takes to (0,1,0), and adding the pivot back gives (1,1,0).
  EXPECT_VECTOR_NEAR(Transformed(Local(), 1, 0, 0), 1, 0, 0);
  EXPECT_VECTOR_NEAR(Transformed(Local(), 0, 0, 0), 1, 1, 0);

  SetVector(node, Node::kLocalPivotId, 0, 0, 0);
  // Settles the pivot at zero first, so that the next pivot change is measured from a known start
  // and not from the (1,0,0) written above.
  node->UpdatePivotFromLocal();
  node->UpdateLocalMatrices();
  const Matrix before = Local();
  SetVector(node, Node::kLocalPivotId, 1, 0, 0);
  node->UpdatePivotFromLocal();
  // Turning about (1,0,0) alone would carry the origin to (1,1,0), so the offset has to be the
  // opposite for the node to stay put.
  EXPECT_VECTOR_NEAR(Get(Node::kPivotOffsetId), -1, -1, 0);
  node->UpdateLocalMatrices();
  EXPECT_VECTOR_NEAR(Transformed(Local(), 0, 0, 0), 0, 0, 0);
  ExpectMatrixNear(Local(), before);
  EXPECT_VECTOR_NEAR(Get(Node::kPreviousLocalPivotId), 1, 0, 0);
  // The pivot lies on the node's point (1,0,0), which the rotation carried to (0,-1,0).
  EXPECT_VECTOR_NEAR(Get(Node::kWorldPivotId), 0, -1, 0);
}

TEST_F(NodeTransformTest, WorldPivotMovesThePivotAndNotTheNode) {
  SetRotation(10, 20, 30);
  SetVector(node, Node::kScaleId, 2, 1, 3);
  SetVector(node, Node::kShearId, 0.5, 0, 0.25, 0);
  SetVector(node, Node::kTranslationId, 1, 2, 3);
  // With a zero local pivot this puts the world pivot on the translation (1,2,3). The move below
  // then brings it to (1.5,1,5), the point checked at the end.
  node->UpdatePivotFromLocal();
  node->UpdateLocalMatrices();
  const Matrix before = Local();
  node->MoveWorldPivot(Vector{0.5, -1, 2, 0});
  node->UpdatePivotFromWorld();
  node->UpdateLocalMatrices();
  ExpectMatrixNear(Local(), before);
  // The new local pivot is where the node's point now lies under the moved world pivot.
  const Vector pivot = Get(Node::kLocalPivotId);
  EXPECT_VECTOR_NEAR(Transformed(Local(), pivot.x, pivot.y, pivot.z), 1.5, 1, 5);
}

TEST_F(NodeTransformTest, SingularScaleLeavesTheInverseAsTheMatrix) {
  // A zero factor on X flattens the node, so its matrix has no inverse; the inverse attribute then
  // has to hold the matrix itself.
  SetVector(node, Node::kScaleId, 0, 1, 1);
  SetVector(node, Node::kTranslationId, 1, 0, 0);
  node->UpdateLocalMatrices();
  ExpectMatrixNear(node->GetXFormAttributes()->GetMatrix(Node::kLocalMatrixInverseId), Local());

  SetVector(node, Node::kTranslationId, std::nan(""), 0, 0);
  node->UpdateLocalMatrices();
  // Row 0, column 3 holds the X translation, so the NaN must come through the update unchanged.
  EXPECT_TRUE(std::isnan(Local().m[0][3]));
}

TEST_F(NodeTransformTest, RotateByAnglesTurnsOnTopOfTheCurrentRotation) {
  struct Case {
    Vector start, delta, stored;
  };
  // A delta of -90 about X is stored as +90, so the two run in opposite senses. In the second case
  // X ends on Z and Y on X, which is the turn that stored angles 90, 90, 0 give in order 0. The w
  // of a start value is not used.
  const Case cases[] = {
      {{0, 0, 0, 1}, {-90, 0, 0, 0}, {90, 0, 0, 0}},
      {{0, 0, 0, 1}, {-90, 0, -90, 0}, {90, 90, 0, 0}},
      {{30, 0, 0, 1}, {0, 0, 0, 0}, {30, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetRotation(c.start.x, c.start.y, c.start.z);
    node->RotateByAngles(c.delta);
    EXPECT_VECTOR_NEAR(Get(Node::kRotationId), c.stored.x, c.stored.y, c.stored.z);
    EXPECT_EQ(Get(Node::kRotationId).w, 0.0);
  }
  // The new rotation is EulerMatrix(delta, 0) times the old one, in any order.
  for (std::int32_t order = 0; order < 6; ++order) {
    SetRotation(30, -20, 45, order);
    node->UpdateLocalMatrices();
    Matrix expected;
    // The expected product needs the old rotation matrix, so it is taken before RotateByAngles and
    // the update replace it. Matrices are compared here because different angles can describe one
    // turn.
    MultiplyMatrix(expected, Euler(15, 25, -35, 0), node->GetXFormAttributes()->GetMatrix(Node::kLocalRotationId));
    node->RotateByAngles(Vector{15, 25, -35, 0});
    node->UpdateLocalMatrices();
    ExpectMatrixNear(node->GetXFormAttributes()->GetMatrix(Node::kLocalRotationId), expected);
  }
}

TEST_F(NodeTransformTest, RotatingAndScalingAboutThePivotKeepThePivotInPlace) {
  SetRotation(10, 0, 30);
  SetVector(node, Node::kTranslationId, 1, 2, 3);
  SetVector(node, Node::kLocalPivotId, 0.5, 0, -1);
  node->UpdateLocalMatrices();
  const Vector p = Get(Node::kLocalPivotId);
  const Vector pivotWorld = Transformed(Local(), p.x, p.y, p.z);

  node->RotateAroundAxis(Vector{0, 0, 1, 0}, 40, pivotWorld);
  node->UpdateLocalMatrices();
  const Vector q = Get(Node::kLocalPivotId);
  EXPECT_VECTOR_NEAR(Transformed(Local(), q.x, q.y, q.z), pivotWorld.x, pivotWorld.y, pivotWorld.z);

  const Vector translation = Get(Node::kTranslationId);
  const Vector scale = Get(Node::kScaleId);
  // A factor of one must change nothing even about a distant point, so any drift in translation,
  // scale or pivot shows up here.
  node->ScaleAroundPoint(Vector{1, 1, 1, 0}, Vector{4, 5, 6, 1});
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), translation.x, translation.y, translation.z);
  EXPECT_VECTOR_NEAR(Get(Node::kScaleId), scale.x, scale.y, scale.z);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), q.x, q.y, q.z);

  node->ScaleAroundPoint(Vector{2, 2, 2, 0}, pivotWorld);
  node->UpdateLocalMatrices();
  const Vector r = Get(Node::kLocalPivotId);
  EXPECT_VECTOR_NEAR(Transformed(Local(), r.x, r.y, r.z), pivotWorld.x, pivotWorld.y, pivotWorld.z);
  EXPECT_VECTOR_NEAR(Get(Node::kScaleId), 2, 2, 2);
}

TEST_F(NodeTransformTest, ResetPivotFoldsThePivotIntoTheTranslation) {
  SetRotation(0, 0, 90);
  SetVector(node, Node::kTranslationId, 2, 0, 0);
  SetVector(node, Node::kLocalPivotId, 1, 0, 0);
  node->UpdateLocalMatrices();
  const Matrix before = Local();
  // The origin turns about the pivot to (1,1,0) and the translation adds 2, so (3,1,0) becomes the
  // new translation. With the local pivot back at zero, the world pivot is that same point.
  node->ResetPivotTransform();
  node->UpdateLocalMatrices();
  ExpectMatrixNear(Local(), before);
  EXPECT_VECTOR_NEAR(Get(Node::kLocalPivotId), 0, 0, 0);
  EXPECT_VECTOR_NEAR(Get(Node::kWorldPivotId), 3, 1, 0);
  EXPECT_VECTOR_NEAR(Get(Node::kPreviousWorldPivotId), 3, 1, 0);
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), 3, 1, 0);
}

TEST_F(NodeTransformTest, TranslateAndMultiplyScaleKeepW) {
  SetVector(node, Node::kTranslationId, 1, 1, 1, 7);
  // The 100 in w must be ignored: only x, y and z are added, and the 7 stored in w stays.
  // MultiplyScale follows the same rule.
  node->Translate(Vector{1, 2, 3, 100});
  EXPECT_VECTOR_NEAR(Get(Node::kTranslationId), 2, 3, 4);
  EXPECT_EQ(Get(Node::kTranslationId).w, 7.0);
  node->MultiplyScale(Vector{2, 3, 4, 100});
  EXPECT_VECTOR_NEAR(Get(Node::kScaleId), 2, 3, 4);
  EXPECT_EQ(Get(Node::kScaleId).w, 1.0);
}

}  // namespace
}  // namespace QEL::test
