/*
 * Runs the FBX layer on small scenes built in memory: matrix and time arithmetic, triangulation,
 * global transforms, animation curves, axis conversion and the clean-up of links when objects are
 * destroyed. The matrix and time tests need no manager; the others use a fixture that gives each
 * test its own manager and scene. Those tests build nodes, hang them under the scene's root, and
 * ask the converter or the animation evaluator for a result. Expected transforms are products of
 * FbxAMatrix, so they lean on the multiplication order that the first test pins down with plain
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fbx/FbxSdk.h"

namespace {

class FbxLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = FbxManager::Create();
    ASSERT_NE(manager, nullptr);
    scene = FbxScene::Create(manager, "Scene");
  }
  // Tests leave their scene objects alone; destroying the manager is the one clean-up step.
  void TearDown() override { manager->Destroy(); }

  FbxManager* manager = nullptr;
  FbxScene* scene = nullptr;
};

// Compares all sixteen cells without stopping at the first mismatch, so one failed run shows the
// whole pattern of wrong cells by row and column.
void ExpectMatrixNear(const FbxAMatrix& a, const FbxAMatrix& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-9) << r << "," << c;
  }
}

FbxAMatrix Translate(double x, double y, double z) {
  FbxAMatrix m;
  m.SetT(FbxVector4(x, y, z));
  return m;
}

TEST(FbxMath, MatrixKeepsTranslationInRowThreeAndAppliesTheRightFactorFirst) {
  FbxAMatrix t = Translate(1, 2, 3);
  EXPECT_EQ(t.Get(3, 0), 1);
  EXPECT_EQ(t.Get(3, 2), 3);
  FbxAMatrix r;
  r.SetR(FbxVector4(0, 0, 90));
  // (t * r) turns first, then moves.
  const FbxVector4 p = (t * r).MultT(FbxVector4(1, 0, 0));
  // Turning (1, 0, 0) by 90 degrees about Z gives (0, 1, 0), and moving by (1, 2, 3) gives (1, 3,
  // 3). Moving first would end at (-2, 2, 3), so the numbers tell the two orders apart.
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 3, 1e-12);
  EXPECT_NEAR(p[2], 3, 1e-12);

  // The arguments are translation, rotation in degrees and scale. Three different scales and three
  // angles make a swapped axis show up when the parts are read back.
  FbxAMatrix m(FbxVector4(4, 5, 6), FbxVector4(10, 20, 30), FbxVector4(2, 3, 4));
  const FbxVector4 angles = m.GetR(), scale = m.GetS(), move = m.GetT();
  EXPECT_NEAR(angles[0], 10, 1e-9);
  EXPECT_NEAR(angles[1], 20, 1e-9);
  EXPECT_NEAR(angles[2], 30, 1e-9);
  EXPECT_NEAR(scale[1], 3, 1e-12);
  EXPECT_NEAR(move[2], 6, 1e-12);
  ExpectMatrixNear(m * m.Inverse(), FbxAMatrix());
  // Rebuilding from the quaternion instead of the angles must give the same matrix, which ties
  // GetQ and SetTQS to the angle convention.
  FbxAMatrix fromQ;
  fromQ.SetTQS(m.GetT(), m.GetQ(), m.GetS());
  ExpectMatrixNear(fromQ, m);
}

TEST(FbxMath, TimeModesAndTicks) {
  EXPECT_EQ(FbxTime::kTicksPerSecond, 46186158000LL);
  struct Case {
    double rate;
    FbxTime::EMode mode;
  };
  // 17 matches no mode. 25.0000001 is 1e-7 away from PAL's 25, more than the 1e-8 tolerance, so it
  // must not be rounded to PAL.
  for (const Case& c : {Case{24, FbxTime::eFrames24}, Case{25, FbxTime::ePAL}, Case{30, FbxTime::eFrames30},
                        Case{60, FbxTime::eFrames60}, Case{17, FbxTime::eDefaultMode},
                        Case{25.0000001, FbxTime::eDefaultMode}}) {
    EXPECT_EQ(FbxTime::ConvertFrameRateToTimeMode(c.rate, 1e-8), c.mode) << c.rate;
  }
  EXPECT_EQ(FbxTime::eCustom, 14);
  FbxTime t;
  t.SetSecondDouble(2.0);
  EXPECT_EQ(t.GetFrameCount(FbxTime::eFrames24), 48);
  char text[255];
  // The last argument decides the rate: two seconds are 48 frames at 24 per second but 50 at PAL's
  // 25.
  EXPECT_STREQ(t.GetTimeString(text, 255, FbxTime::eFrames, FbxTime::ePAL), "50");
  EXPECT_EQ(FBXSDK_TIME_INFINITE.Get(), std::numeric_limits<std::int64_t>::max());
  EXPECT_STREQ(FbxGetTimeModeName(FbxTime::ePAL), "PAL");
}

TEST_F(FbxLayerTest, TriangulateSplitsQuadsOnTheSecondDiagonalAndFansLargerPolygons) {
  FbxMesh* mesh = FbxMesh::Create(scene, "m");
  mesh->InitControlPoints(9);
  FbxLayerElementUV* uv = mesh->CreateElementUV("UVW");
  uv->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  uv->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  const int quad[] = {0, 1, 2, 3}, pentagon[] = {4, 5, 6, 7, 8};
  mesh->BeginPolygon();
  for (int v : quad) {
    mesh->AddPolygon(v);
    // The UV index is the vertex number plus 10, so the expected UV of a corner can be computed
    // from its vertex after the split.
    uv->GetIndexArray().Add(10 + v);
  }
  mesh->EndPolygon();
  mesh->BeginPolygon();
  for (int v : pentagon) {
    mesh->AddPolygon(v);
    uv->GetIndexArray().Add(10 + v);
  }
  mesh->EndPolygon();
  FbxNode* node = FbxNode::Create(scene, "n");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);

  FbxGeometryConverter converter(manager);
  // With true as the second argument the new mesh takes the old one's place on its node, which is
  // why the node is set up before the conversion.
  auto* triangles = static_cast<FbxMesh*>(converter.Triangulate(mesh, true));
  ASSERT_NE(triangles, nullptr);
  EXPECT_EQ(node->GetMesh(), triangles);
  // The quad is cut along 0-2 and its second triangle starts at 2, where a fan would give 0, 2, 3.
  // The pentagon is a fan from its first corner, 4. Corner order matters, since the loop compares
  // position by position.
  const int expected[][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {4, 6, 7}, {4, 7, 8}};
  ASSERT_EQ(triangles->GetPolygonCount(), 5);
  for (int p = 0; p < 5; ++p) {
    ASSERT_EQ(triangles->GetPolygonSize(p), 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(triangles->GetPolygonVertex(p, k), expected[p][k]) << p << "," << k;
      EXPECT_EQ(triangles->GetTextureUVIndex(p, k), 10 + expected[p][k]) << "UV follows its corner";
    }
  }
  EXPECT_EQ(converter.Triangulate(static_cast<FbxNodeAttribute*>(nullptr), true), nullptr);
}

TEST_F(FbxLayerTest, GlobalTransformComposesPivotsOffsetsAndParents) {
  FbxNode* parent = FbxNode::Create(scene, "parent");
  FbxNode* child = FbxNode::Create(scene, "child");
  scene->GetRootNode()->AddChild(parent);
  parent->AddChild(child);
  parent->LclTranslation.Set(FbxDouble3(10, 0, 0));
  child->LclTranslation.Set(FbxDouble3(1, 2, 3));
  child->LclRotation.Set(FbxDouble3(0, 0, 90));
  child->LclScaling.Set(FbxDouble3(2, 2, 2));
  child->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(1, 0, 0, 0));
  child->SetRotationOffset(FbxNode::eSourcePivot, FbxVector4(0, 5, 0, 0));
  child->RotationActive.Set(true);
  child->SetPreRotation(FbxNode::eSourcePivot, FbxVector4(90, 0, 0, 0));

  FbxAMatrix pre, rotation, scale;
  pre.SetR(FbxVector4(90, 0, 0));
  rotation.SetR(FbxVector4(0, 0, 90));
  scale.SetS(FbxVector4(2, 2, 2));
  // Factors apply from right to left: scale, off the pivot, rotation, pre-rotation, back on the
  // pivot, offset, translation, parent. Swapping pre and rotation would take the point to (12, 8,
  // 3) instead of (12, 7, 4).
  const FbxAMatrix expected = Translate(10, 0, 0) * Translate(1, 2, 3) * Translate(0, 5, 0) * Translate(1, 0, 0) *
                              pre * rotation * Translate(-1, 0, 0) * scale;
  ExpectMatrixNear(scene->GetAnimationEvaluator()->GetNodeGlobalTransform(child), expected);
  // By hand: scaled (2, 0, 0), off the pivot (1, 0, 0), turned (0, 1, 0) and (0, 0, 1), back on
  // the pivot, offset, moved and under the parent: (12, 7, 4).
  const FbxVector4 p = expected.MultT(FbxVector4(1, 0, 0));
  EXPECT_NEAR(p[0], 12, 1e-9);
  EXPECT_NEAR(p[1], 7, 1e-9);
  EXPECT_NEAR(p[2], 4, 1e-9);
}

TEST_F(FbxLayerTest, CurvesEvaluateConstantLinearAndCubicKeysAndDriveTheEvaluator) {
  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take");
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "Layer0");
  stack->AddMember(layer);
  // The evaluator call at the end names no stack, so it depends on this choice.
  scene->SetCurrentAnimationStack(stack);
  FbxNode* node = FbxNode::Create(scene, "n");
  scene->GetRootNode()->AddChild(node);
  FbxAnimCurve* x = node->LclTranslation.GetCurve(layer, "X", true);
  ASSERT_NE(x, nullptr);
  // Asking again without the create flag must find the same curve, not a second one.
  EXPECT_EQ(node->LclTranslation.GetCurve(layer, "X", false), x);
  FbxTime t0, t1, t2, half;
  t0.SetSecondDouble(0);
  t1.SetSecondDouble(1);
  t2.SetSecondDouble(2);
  half.SetSecondDouble(0.5);
  x->KeyModifyBegin();
  x->KeySet(x->KeyAdd(t0), t0, 0.0f, FbxAnimCurveDef::eInterpolationLinear);
  // A key's interpolation governs the stretch after it. From 0 s to 1 s the line gives 5 halfway;
  // from 1 s the value 10 is held, so 1.5 s still gives 10. Past the last key its value 20 stays.
  x->KeySet(x->KeyAdd(t1), t1, 10.0f, FbxAnimCurveDef::eInterpolationConstant);
  x->KeySet(x->KeyAdd(t2), t2, 20.0f);
  x->KeyModifyEnd();
  EXPECT_EQ(x->KeyGetCount(), 3);
  EXPECT_FLOAT_EQ(x->Evaluate(half), 5.0f);
  FbxTime later;
  later.SetSecondDouble(1.5);
  EXPECT_FLOAT_EQ(x->Evaluate(later), 10.0f);
  EXPECT_FLOAT_EQ(x->Evaluate(FBXSDK_TIME_INFINITE), 20.0f);

  FbxAnimCurve* y = node->LclTranslation.GetCurve(layer, "Y", true);
  y->KeyModifyBegin();
  // Cubic with given slopes: value 0 slope 0 at 0 s, value 1 slope 0 at 1 s: smoothstep.
  y->KeySet(y->KeyAdd(t0), t0, 0.0f, FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 0, 0);
  y->KeySet(y->KeyAdd(t1), t1, 1.0f, FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 0, 0);
  y->KeyModifyEnd();
  FbxTime quarter;
  quarter.SetSecondDouble(0.25);
  int hint = 0;
  // Smoothstep is 3t^2 - 2t^3; at 0.25 that is 0.1875 - 0.03125 = 0.15625. A straight line would
  // give 0.25.
  EXPECT_NEAR(y->Evaluate(quarter, &hint), 0.15625f, 1e-6);
  EXPECT_EQ(hint, 0);

  // At half a second the X curve gives 5 and the Y curve 0.5, so both channels must reach the
  // node's transform.
  const FbxVector4 at = scene->GetAnimationEvaluator()->GetNodeGlobalTransform(node, half).GetT();
  EXPECT_NEAR(at[0], 5.0, 1e-6);
  EXPECT_NEAR(at[1], 0.5, 1e-6);
}

TEST_F(FbxLayerTest, ConvertSceneTurnsAZUpSceneIntoYUp) {
  scene->GetGlobalSettings().SetAxisSystem(FbxAxisSystem(FbxAxisSystem::eZAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  FbxNode* node = FbxNode::Create(scene, "n");
  FbxNode* child = FbxNode::Create(scene, "c");
  scene->GetRootNode()->AddChild(node);
  node->AddChild(child);
  node->LclTranslation.Set(FbxDouble3(0, 0, 5));
  child->LclTranslation.Set(FbxDouble3(0, 0, 1));
  const FbxAxisSystem yUp(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
  yUp.ConvertScene(scene);
  EXPECT_TRUE(scene->GetGlobalSettings().GetAxisSystem() == yUp);
  // The heights 5 and 1 both have to end up on Y. Reading the child rather than its parent catches
  // a turn applied at both levels, which would take the child's step off the Y axis.
  const FbxVector4 p = scene->GetAnimationEvaluator()->GetNodeGlobalTransform(child).GetT();
  EXPECT_NEAR(p[0], 0, 1e-9);
  EXPECT_NEAR(p[1], 6, 1e-9);
  EXPECT_NEAR(std::fabs(p[2]), 0, 1e-9);
}

TEST_F(FbxLayerTest, DestroyedObjectsLeaveNoDanglingLinks) {
  FbxNode* node = FbxNode::Create(scene, "n");
  FbxSurfacePhong* material = FbxSurfacePhong::Create(scene, "m");
  FbxFileTexture* texture = FbxFileTexture::Create(scene, "t");
  material->Diffuse.ConnectSrcObject(texture);
  node->AddMaterial(material);
  // The links are broken from the far end inwards: first the texture under the material, then the
  // material under the node. The node must stay usable after both.
  texture->Destroy();
  EXPECT_EQ(material->Diffuse.GetSrcObjectCount(), 0);
  material->Destroy();
  EXPECT_EQ(node->GetMaterialCount(), 0);
  EXPECT_STREQ(node->GetName(), "n");
  EXPECT_NE(node->GetUniqueID(), scene->GetUniqueID());
}

}  // namespace
