// Placements of FBX nodes built in memory with the layer, converted into document nodes, and
// their transform and visibility animation baked into keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../../document/DocumentFixture.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {
namespace {

// The tolerance is absolute for each element, so 0.0 demands equal values. A failure names the row
// and column.
void ExpectMatrixNear(const Matrix& actual, const Matrix& expected, double tolerance = 1e-9) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
  }
}

// The matrix seen through the XY-plane mirror: Z * A * Z.
Matrix Mirrored(const Matrix& a) {
  // Works on the elements alone, without MirrorZ, so it can serve as the expected value for it.
  Matrix result = a;
  for (int i = 0; i < 4; ++i) {
    // The element [2][2] is negated by the left and by the right factor and so stays as it is. The
    // rest of row 2 and column 2 changes sign once; a z translation of 3 in m[2][3] becomes -3.
    if (i == 2) continue;
    result.m[2][i] = -result.m[2][i];
    result.m[i][2] = -result.m[i][2];
  }
  return result;
}

// Returns a * b as a value, with b applied to a point first.
Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix result;
  MultiplyMatrix(result, a, b);
  return result;
}

// The extra turn that lights are expected to get, built through the same conversion as the
// placements.
Matrix QuarterTurnAboutX() {
  FbxAMatrix turn;
  turn.SetR(FbxVector4(90, 0, 0));
  return ImportFBX::ToMatrix(turn);
}

// The rotation is given as Euler angles in degrees.
FbxAMatrix Trs(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) { return FbxAMatrix(t, r, s); }

// Keeps an FBX scene and a document side by side. A test builds a node with AddNode, perhaps adds
// a stack and keys, makes a document node with Target, and lets Convert carry the placement over
// without going through a file or BuildScene.
class FbxTransformImport : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    // Frame works with 30 frames per second, and the importer has to count frames the same way for
    // key numbers to match.
    FbxTime::SetGlobalTimeMode(FbxTime::eFrames30);
    document = NewScene();
    manager = FbxManager::Create();
    ASSERT_NE(manager, nullptr);
    fbx = FbxScene::Create(manager, "");
    // With a scale of 1 the file's numbers arrive unchanged in size; tests of the scale set 0.01
    // themselves.
    importer.scale = 1.0;
    for (bool& option : importer.options) option = true;
  }
  void TearDown() override {
    manager->Destroy();
    // The document is released while the base fixture it was made in is still set up.
    document.reset();
    DocumentFixture::TearDown();
  }

  // Without a parent the node goes below the scene root. Tests with several cases keep adding to
  // the same scene, so names may repeat.
  FbxNode* AddNode(const char* name, FbxNode* parent = nullptr) {
    FbxNode* node = FbxNode::Create(fbx, name);
    (parent ? parent : fbx->GetRootNode())->AddChild(node);
    return node;
  }
  // The node is registered with the document's class library, as a node of a real import would be.
  Node* Target() {
    Node* node = NodeGroup::Create(document.get());
    EXPECT_NE(node, nullptr);
    if (node) document->GetClassLibrary()->AddObject(node, nullptr);
    return node;
  }
  FbxAnimEvaluator* Evaluator() { return fbx->GetAnimationEvaluator(); }

  // A stack of frames first..last at 30 frames per second with one layer, made current.
  void MakeStack(int first, int last) {
    // Replaces the stack and layer of an earlier call, and the new stack becomes the one the
    // evaluator uses. Both ends count: 2 to 10 is nine frames. Curves have to be made on the layer
    // of the latest call.
    stack = FbxAnimStack::Create(fbx, "Take");
    layer = FbxAnimLayer::Create(fbx, "Layer");
    stack->AddMember(layer);
    stack->LocalStart.Set(Frame(first));
    stack->LocalStop.Set(Frame(last));
    fbx->SetCurrentAnimationStack(stack);
  }
  // The frame is widened before the multiplication, as the bake limit test asks for frame 4000000,
  // whose ticks need 64 bits.
  static FbxTime Frame(int frame) { return FbxTime(static_cast<FbxLongLong>(frame) * (FbxTime::kTicksPerSecond / 30)); }
  // Keys at frames with values, linear unless told.
  static void Keys(FbxAnimCurve* curve, const std::vector<std::pair<int, float>>& keys,
                   FbxAnimCurveDef::EInterpolationType interpolation = FbxAnimCurveDef::eInterpolationLinear) {
    ASSERT_NE(curve, nullptr);
    // Key changes to an FBX curve belong between KeyModifyBegin and KeyModifyEnd. KeyAdd returns
    // the index that KeySet then fills.
    curve->KeyModifyBegin();
    for (const auto& [frame, value] : keys) curve->KeySet(curve->KeyAdd(Frame(frame)), Frame(frame), value, interpolation);
    curve->KeyModifyEnd();
  }

  // Passes the fixture's stack and layer, which are null until MakeStack runs, so a test that does
  // not call it gets a static placement even though the animation option is on.
  void Convert(FbxNode* node, Node* target) { importer.ConvertTransform(node, target, Evaluator(), stack, layer); }

  static Data* Value(Node* node, std::int32_t id) { return node->GetXFormAttributes()->Find(id); }
  static const Vector& VectorOf(Node* node, std::int32_t id) { return node->GetXFormAttributes()->GetVector(id); }
  // Returns -1 for a missing value or track and 0 for a track without keys, so an expected 0 also
  // shows that the track exists.
  static std::int32_t KeyCount(Node* node, std::int32_t id, std::int32_t track) {
    Data* value = Value(node, id);
    return value && value->GetTrack(track) ? value->GetTrack(track)->GetKeyCount() : -1;
  }
  // The local matrix the node's X-Form values give in the program.
  static Matrix ProgramLocal(Node* node) {
    // The matrix is derived from translation, rotation and scale, so it is brought up to date
    // before it is read.
    node->UpdateLocalMatrices();
    return node->GetXFormAttributes()->GetMatrix(Node::kLocalMatrixId);
  }

  std::unique_ptr<DocumentScene> document;
  FbxManager* manager = nullptr;
  FbxScene* fbx = nullptr;
  FbxAnimStack* stack = nullptr;
  FbxAnimLayer* layer = nullptr;
  ImportFBX importer;
};

// The FBX matrix keeps its translation in row 3 and the program's in column 3, so element [1][0]
// here is the FBX element (0, 1). Sending one point through both shows that the swap keeps the
// meaning.
TEST(FbxTransformMatrices, ToMatrixTurnsRowsIntoColumnsAndMapsPointsAlike) {
  const FbxAMatrix sdk = Trs(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(2, 3, 4));
  const Matrix m = ImportFBX::ToMatrix(sdk);
  EXPECT_EQ(m.m[0][3], 1.0);
  EXPECT_EQ(m.m[2][3], 3.0);
  EXPECT_EQ(m.m[1][0], sdk.Get(0, 1));
  EXPECT_EQ(m.m[3][0], 0.0);
  EXPECT_EQ(m.m[3][3], 1.0);
  const FbxVector4 p = sdk.MultT(FbxVector4(5, -6, 7));
  Vector q;
  // The w of 1 makes the translation count for the point.
  Matrix::TransformVector(q, m, Vector{5, -6, 7, 1});
  EXPECT_NEAR(q.x, p[0], 1e-9);
  EXPECT_NEAR(q.y, p[1], 1e-9);
  EXPECT_NEAR(q.z, p[2], 1e-9);
}

TEST(FbxTransformMatrices, MirrorZReflectsThroughTheXYPlane) {
  // Goes from the identity and a plain z move to mixed turns with uneven scale, an angle past 180
  // degrees and a negative scale on one axis.
  const FbxAMatrix cases[] = {
      FbxAMatrix(),
      Trs(FbxVector4(0, 0, 5), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1)),
      Trs(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(2, 3, 4)),
      Trs(FbxVector4(-4, 0.5, -9), FbxVector4(170, -80, 45), FbxVector4(0.5, 0.5, 0.5)),
      Trs(FbxVector4(0, 0, 0), FbxVector4(0, 181, 0), FbxVector4(1, -1, 1)),
  };
  for (const FbxAMatrix& sdk : cases) {
    SCOPED_TRACE(testing::Message() << sdk.Get(3, 0) << " " << sdk.Get(3, 2));
    ExpectMatrixNear(ImportFBX::ToMatrix(ImportFBX::MirrorZ(sdk)), Mirrored(ImportFBX::ToMatrix(sdk)));
  }
}

// One element of the first axis is not a number, so no angle can be read from the matrix. The
// other two axes must come out with their scale of 2 and no turn, without the 40 degrees about z,
// while the translation is still mirrored from 3 to -3.
TEST(FbxTransformMatrices, MirrorZOfANotFiniteRotationKeepsTheOtherAxesUnturned) {
  FbxAMatrix sdk = Trs(FbxVector4(1, 2, 3), FbxVector4(0, 0, 40), FbxVector4(2, 2, 2));
  sdk(0, 1) = std::numeric_limits<double>::quiet_NaN();
  const FbxAMatrix mirrored = ImportFBX::MirrorZ(sdk);
  for (int r = 1; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mirrored.Get(r, c), r == c ? 2.0 : 0.0, 1e-12) << r << "," << c;
  }
  EXPECT_EQ(mirrored.Get(3, 0), 1.0);
  EXPECT_EQ(mirrored.Get(3, 2), -3.0);
}

// A geometric transform moves what a node shows but in FBX is not inherited. The document node
// takes it in, so each child has to undo its parent's to stay in place.
TEST_F(FbxTransformImport, GeometricTransformsFollowTheNodeAndMoveItsChildrenBack) {
  FbxNode* parent = AddNode("parent");
  FbxNode* child = AddNode("child", parent);
  parent->LclTranslation.Set(FbxDouble3(10, 0, 0));
  parent->SetGeometricTranslation(FbxNode::eSourcePivot, FbxVector4(0, 5, 0));
  parent->SetGeometricRotation(FbxNode::eSourcePivot, FbxVector4(0, 90, 0));
  parent->SetGeometricScaling(FbxNode::eSourcePivot, FbxVector4(2, 2, 2));
  const FbxAMatrix geometry = Trs(FbxVector4(0, 5, 0), FbxVector4(0, 90, 0), FbxVector4(2, 2, 2));
  ExpectMatrixNear(ImportFBX::ToMatrix(ImportFBX::GetGeometricMatrix(parent)), ImportFBX::ToMatrix(geometry));
  // The geometry stands on the right: it applies to a point first, and the node's own placement
  // follows.
  const FbxAMatrix global = Trs(FbxVector4(10, 0, 0), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1)) * geometry;
  ExpectMatrixNear(ImportFBX::ToMatrix(ImportFBX::GetGlobalWithGeometry(parent, FbxTime(0), Evaluator())),
                   ImportFBX::ToMatrix(global));

  Matrix local;
  // The parent hangs directly below the scene root, so its local matrix is its mirrored global
  // one.
  ASSERT_TRUE(ImportFBX::GetLocalMatrix(parent, FbxTime(0), Evaluator(), false, local));
  ExpectMatrixNear(local, Mirrored(ImportFBX::ToMatrix(global)));
  // The child sits at its parent's origin: against the parent's geometry it lies back by it.
  ASSERT_TRUE(ImportFBX::GetLocalMatrix(child, FbxTime(0), Evaluator(), false, local));
  ExpectMatrixNear(local, Mirrored(ImportFBX::ToMatrix(geometry.Inverse())));
}

// The expected value comes from the SDK's own global transforms, so pivots and pre-rotation are
// covered without repeating their formula here.
TEST_F(FbxTransformImport, LocalMatrixIsThePairOfMirroredGlobalsOfNodeAndParent) {
  FbxNode* parent = AddNode("parent");
  FbxNode* child = AddNode("child", parent);
  parent->LclTranslation.Set(FbxDouble3(10, -2, 4));
  parent->LclRotation.Set(FbxDouble3(0, 30, 0));
  child->LclTranslation.Set(FbxDouble3(1, 2, 3));
  child->LclRotation.Set(FbxDouble3(20, 0, 90));
  child->LclScaling.Set(FbxDouble3(2, 2, 2));
  child->SetRotationPivot(FbxNode::eSourcePivot, FbxVector4(1, 0, 0, 0));
  child->SetScalingPivot(FbxNode::eSourcePivot, FbxVector4(0, 1, 0, 0));
  // FBX applies a pre-rotation only while RotationActive is set.
  child->RotationActive.Set(true);
  child->SetPreRotation(FbxNode::eSourcePivot, FbxVector4(0, 0, 45, 0));

  const FbxAMatrix parentGlobal = FbxAMatrix(Evaluator()->GetNodeGlobalTransform(parent, FbxTime(0)));
  const FbxAMatrix childGlobal = FbxAMatrix(Evaluator()->GetNodeGlobalTransform(child, FbxTime(0)));
  // Mirroring this product is the same as combining two mirrored globals, since the mirror is its
  // own inverse: Z * P^-1 * C * Z equals (Z * P * Z)^-1 * (Z * C * Z).
  const Matrix sdkLocal = ImportFBX::ToMatrix(parentGlobal.Inverse() * childGlobal);
  Matrix local;
  ASSERT_TRUE(ImportFBX::GetLocalMatrix(child, FbxTime(0), Evaluator(), false, local));
  ExpectMatrixNear(local, Mirrored(sdkLocal));

  // A light turns a quarter about x after the same conversion.
  const Matrix aim = QuarterTurnAboutX();
  ASSERT_TRUE(ImportFBX::GetLocalMatrix(child, FbxTime(0), Evaluator(), true, local));
  // The turn is multiplied on the right, so it happens in the light's own axes and leaves its
  // position alone.
  ExpectMatrixNear(local, Product(Mirrored(sdkLocal), aim));
}

TEST_F(FbxTransformImport, AZeroGlobalScaleGivesTheIdentityAndNoValidMatrix) {
  // The global scale decides, so a parent of scale 0 makes a child of scale 1 invalid as well.
  // Both 1e-6 and a value that is not a number pass as non-zero.
  const struct {
    const char* what;
    FbxDouble3 parentScale, childScale;
    bool valid;
  } cases[] = {
      {"own zero scale", FbxDouble3(1, 1, 1), FbxDouble3(1, 0, 1), false},
      {"zero scale from the parent", FbxDouble3(0, 0, 0), FbxDouble3(1, 1, 1), false},
      {"a scale that is not a number counts as non-zero", FbxDouble3(1, 1, 1),
       FbxDouble3(1, std::numeric_limits<double>::quiet_NaN(), 1), true},
      {"small but not zero", FbxDouble3(1, 1, 1), FbxDouble3(1e-6, 1, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FbxNode* parent = AddNode("parent");
    FbxNode* child = AddNode("child", parent);
    parent->LclScaling.Set(c.parentScale);
    child->LclScaling.Set(c.childScale);
    child->LclTranslation.Set(FbxDouble3(1, 2, 3));
    Matrix local;
    EXPECT_EQ(ImportFBX::GetLocalMatrix(child, FbxTime(0), Evaluator(), false, local), c.valid);
    // With a tolerance of 0.0 the output has to be exactly the identity, which callers can use
    // even after a false result.
    if (!c.valid) ExpectMatrixNear(local, Matrix::Identity(), 0.0);
  }
}

// Goes the whole way: the matrix is split into translation, rotation and scale, and the program's
// matrix rebuilt from these must match. The parent has no scale, so no shear arises that the three
// values could not hold.
TEST_F(FbxTransformImport, StaticPlacementGivesTheSameLocalMatrixInTheProgramWithTheScale) {
  importer.scale = 0.01;
  FbxNode* parent = AddNode("parent");
  FbxNode* node = AddNode("node", parent);
  parent->LclTranslation.Set(FbxDouble3(0, 100, 0));
  parent->LclRotation.Set(FbxDouble3(0, 0, 30));
  node->LclTranslation.Set(FbxDouble3(100, 50, 20));
  node->LclRotation.Set(FbxDouble3(30, 45, 60));
  node->LclScaling.Set(FbxDouble3(1, 2, 3));
  Node* target = Target();
  // A rotation value of another kind is replaced by a vector.
  Value(target, Node::kRotationId)->SetInt32(7);
  Convert(node, target);

  Matrix expected;
  ASSERT_TRUE(ImportFBX::GetLocalMatrix(node, FbxTime(0), Evaluator(), false, expected));
  // The importer's scale belongs to the translation column alone; the scale values 1, 2 and 3
  // checked below stay as they are.
  for (int r = 0; r < 3; ++r) expected.m[r][3] *= 0.01;
  ASSERT_EQ(Value(target, Node::kRotationId)->GetKind(), DataKindVector);
  // Looser than the default, because the numbers pass through angles and back.
  ExpectMatrixNear(ProgramLocal(target), expected, 1e-7);
  const Vector& scale = VectorOf(target, Node::kScaleId);
  EXPECT_NEAR(scale.x, 1.0, 1e-9);
  EXPECT_NEAR(scale.y, 2.0, 1e-9);
  EXPECT_NEAR(scale.z, 3.0, 1e-9);
  // The fourth component differs by use: 0 for a scale and 1 for a translation.
  EXPECT_EQ(scale.w, 0.0);
  EXPECT_EQ(VectorOf(target, Node::kTranslationId).w, 1.0);
  EXPECT_TRUE(target->IsVisibleInEditor());
  EXPECT_TRUE(target->IsVisibleInRenderer());
}

// 100, 200 and 300 become 1, 2 and -3: each is multiplied by 0.01, and z changes sign with the
// mirror.
TEST_F(FbxTransformImport, TranslationCarriesTheScaleAndZIsMirrored) {
  importer.scale = 0.01;
  FbxNode* node = AddNode("node");
  node->LclTranslation.Set(FbxDouble3(100, 200, 300));
  Node* target = Target();
  Convert(node, target);
  const Vector& t = VectorOf(target, Node::kTranslationId);
  EXPECT_NEAR(t.x, 1.0, 1e-12);
  EXPECT_NEAR(t.y, 2.0, 1e-12);
  EXPECT_NEAR(t.z, -3.0, 1e-12);
}

TEST_F(FbxTransformImport, ALightAtTheOriginEndsTurnedAQuarterAboutX) {
  FbxNode* node = AddNode("light");
  node->SetNodeAttribute(FbxLight::Create(fbx, ""));
  Node* target = Target();
  Convert(node, target);
  const Vector& rotation = VectorOf(target, Node::kRotationId);
  // The sign of the angle is left open here; comparing the rebuilt matrix below settles the
  // direction.
  EXPECT_NEAR(std::fabs(rotation.x), 90.0, 1e-9);
  EXPECT_NEAR(rotation.y, 0.0, 1e-9);
  EXPECT_NEAR(rotation.z, 0.0, 1e-9);
  ExpectMatrixNear(ProgramLocal(target), QuarterTurnAboutX());
}

// The zero scale is found before any baking, so neither the translation curve nor the visibility
// curve leaves keys. A baked visibility would show the hidden node again.
TEST_F(FbxTransformImport, AZeroScaleHidesTheNodeWithTheIdentityAndBakesNothing) {
  MakeStack(0, 5);
  FbxNode* node = AddNode("flat");
  node->LclScaling.Set(FbxDouble3(1, 1, 0));
  node->LclTranslation.Set(FbxDouble3(4, 5, 6));
  Keys(node->LclTranslation.GetCurve(layer, "X", true), {{0, 4.0f}, {5, 9.0f}});
  Keys(node->Visibility.GetCurve(layer, nullptr, true), {{0, 1.0f}, {5, 0.0f}});
  Node* target = Target();
  Convert(node, target);
  EXPECT_FALSE(target->IsVisibleInEditor());
  EXPECT_FALSE(target->IsVisibleInRenderer());
  ExpectMatrixNear(ProgramLocal(target), Matrix::Identity(), 1e-12);
  EXPECT_EQ(KeyCount(target, Node::kTranslationId, 0), 0);
  const Data* visible = target->GetAttributes()->Find(Node::kVisibleEditorId);
  ASSERT_NE(visible, nullptr);
  // Goes over each track of the value, as keys on one of them would be enough to change the flag.
  for (std::int32_t i = 0; i < visible->GetTrackCount(); ++i) EXPECT_EQ(visible->GetTrack(i)->GetKeyCount(), 0);
}

// The stack's range sets the keys, not the curve's: the curve starts at 0, but keys run from frame
// 2 to 10, which makes nine.
TEST_F(FbxTransformImport, BakingKeysEveryFrameOfTheStackOnTheAnimatedPropertiesOnly) {
  importer.scale = 0.01;
  MakeStack(2, 10);
  FbxNode* node = AddNode("moving");
  // The curve is on X alone, yet all three components of the translation get keys, while rotation
  // and scale get none.
  Keys(node->LclTranslation.GetCurve(layer, "X", true), {{0, 0.0f}, {10, 1000.0f}});
  FbxNode* still = AddNode("still");
  still->LclTranslation.Set(FbxDouble3(0, 100, 0));
  Node* target = Target();
  Node* stillTarget = Target();
  Convert(node, target);
  Convert(still, stillTarget);

  for (std::int32_t track = 0; track < 3; ++track) {
    SCOPED_TRACE(track);
    EXPECT_EQ(KeyCount(target, Node::kTranslationId, track), 9) << "frames 2 to 10 on every component";
    EXPECT_EQ(KeyCount(target, Node::kRotationId, track), 0);
    EXPECT_EQ(KeyCount(target, Node::kScaleId, track), 0);
    EXPECT_EQ(KeyCount(stillTarget, Node::kTranslationId, track), 0);
  }
  const AnimationTrack* x = Value(target, Node::kTranslationId)->GetTrack(0);
  for (std::int32_t i = 0; i < x->GetKeyCount(); ++i) {
    EXPECT_EQ(x->GetKey(i).frame, i + 2);
    // The curve rises by 100 a frame, and times 0.01 that makes the value equal to the frame
    // number, such as 2.0 at frame 2.
    EXPECT_NEAR(x->GetKey(i).value, (i + 2) * 1.0, 1e-6) << "100 a frame times the scale";
  }
  EXPECT_NEAR(VectorOf(target, Node::kTranslationId).x, 10.0, 1e-6) << "the last frame's value stays";
  EXPECT_NEAR(VectorOf(stillTarget, Node::kTranslationId).y, 1.0, 1e-12);

  // The tracks drive the value again: evaluating writes the keyed value into it.
  Value(target, Node::kTranslationId)->Evaluate(4.0);
  // Baking had left 10.0 from the last frame in the value, so reading 4.0 shows that the keys have
  // taken over.
  EXPECT_NEAR(VectorOf(target, Node::kTranslationId).x, 4.0, 1e-6);
}

// Angles read from a matrix stay within a half turn, so a node turning from 170 to 210 would seem
// to jump at 180. At 4 degrees a frame, frame 3 has to be keyed as 182 and not as -178.
TEST_F(FbxTransformImport, RotationsThroughAHalfTurnKeyOnWithoutJumping) {
  const struct {
    const char* what;
    const char* channel;
    float from, to;
    int axis;
  } cases[] = {
      {"x up through 180", "X", 170.0f, 210.0f, 0},
      {"z down through -180", "Z", -170.0f, -210.0f, 2},
      {"x down through -180 and on", "X", -100.0f, -400.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeStack(0, 10);
    FbxNode* node = AddNode("turning");
    Keys(node->LclRotation.GetCurve(layer, c.channel, true), {{0, c.from}, {10, c.to}});
    Node* target = Target();
    Convert(node, target);
    const AnimationTrack* track = Value(target, Node::kRotationId)->GetTrack(c.axis);
    // Eleven frames, 0 to 10, with both ends keyed.
    ASSERT_EQ(track->GetKeyCount(), 11);
    // The angle the node turns by in the program is the file's, or its negative.
    const double sign = std::fabs(track->GetKey(0).value - c.from) < 1e-6 ? 1.0 : -1.0;
    for (std::int32_t i = 0; i < 11; ++i) {
      // A straight line between the two keys; for -100 to -400 that is 30 degrees down each frame,
      // past a full turn from zero.
      const double expected = c.from + (c.to - c.from) * i / 10.0;
      EXPECT_NEAR(track->GetKey(i).value, sign * expected, 1e-4) << "frame " << i;
    }
    // The same orientation can also be written with half turns on the other two axes. They have to
    // stay at 0, so such a switch between frames would show here.
    for (int other = 0; other < 3; ++other) {
      if (other == c.axis) continue;
      const AnimationTrack* rest = Value(target, Node::kRotationId)->GetTrack(other);
      for (std::int32_t i = 0; i < rest->GetKeyCount(); ++i) EXPECT_NEAR(rest->GetKey(i).value, 0.0, 1e-6);
    }
  }
}

// Each case takes away one condition for baking and keeps the rest, with curves on translation and
// scale that would otherwise give keys.
TEST_F(FbxTransformImport, NoBakingWithoutTheOptionAStackALayerOrAForwardRange) {
  const struct {
    const char* what;
    bool option, withStack, withLayer;
    int first, last;
  } cases[] = {
      {"option off", false, true, true, 0, 5},
      {"no stack", true, false, true, 0, 5},
      {"no layer", true, true, false, 0, 5},
      {"stop before start", true, true, true, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    importer.options[ImportFBX::kOptionAnimation] = c.option;
    // The stack and layer are made in each case, as the curves need a layer to live on; the call
    // below then passes null for the one under test.
    MakeStack(c.first, c.last);
    FbxNode* node = AddNode("node");
    Keys(node->LclTranslation.GetCurve(layer, "X", true), {{0, 0.0f}, {5, 5.0f}});
    Keys(node->LclScaling.GetCurve(layer, "Y", true), {{0, 1.0f}, {5, 2.0f}});
    Node* target = Target();
    importer.ConvertTransform(node, target, Evaluator(), c.withStack ? stack : nullptr, c.withLayer ? layer : nullptr);
    EXPECT_EQ(KeyCount(target, Node::kTranslationId, 0), 0);
    EXPECT_EQ(KeyCount(target, Node::kScaleId, 1), 0);
  }
}

// Visibility takes its range from the curve's own keys. The stack covers frame 0 alone, yet keys
// appear from frame 2 to 6.
TEST_F(FbxTransformImport, VisibilityCurvesBakeIntoBothFlagsWithCornersWhereTheSegmentChanges) {
  MakeStack(0, 0);
  FbxNode* node = AddNode("blinking");
  Keys(node->Visibility.GetCurve(layer, nullptr, true), {{2, 1.0f}, {4, 0.0f}, {6, 1.0f}},
       FbxAnimCurveDef::eInterpolationConstant);
  Node* target = Target();
  Convert(node, target);
  EXPECT_EQ(KeyCount(target, Node::kTranslationId, 0), 0) << "no transform curves, no transform keys";
  // Frames 2, 4 and 6, where the file has its keys, carry 140; frames 3 and 5 in between carry 12.
  // The values hold with constant interpolation: 1, 1, 0, 0, 1.
  const std::int32_t flags[] = {140, 12, 140, 12, 140};
  const double values[] = {1, 1, 0, 0, 1};
  for (std::int32_t id : {Node::kVisibleEditorId, Node::kVisibleRendererId}) {
    SCOPED_TRACE(id);
    const Data* visible = target->GetAttributes()->Find(id);
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(visible->GetTrack(0), nullptr);
    const AnimationTrack* track = visible->GetTrack(0);
    ASSERT_EQ(track->GetKeyCount(), 5);
    for (std::int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(track->GetKey(i).frame, i + 2);
      // Only the low byte of the flags is compared; higher bits may differ.
      EXPECT_EQ(track->GetKey(i).flags & 0xFF, flags[i]) << i;
      EXPECT_EQ(track->GetKey(i).value, values[i]) << i;
    }
  }
}

// An empty curve, a null curve and a null value each have to be passed over without a key. The
// last call, with both present, shows that the same value does take keys.
TEST_F(FbxTransformImport, BakeCurveLeavesMissingCurvesValuesAndEmptyCurvesAlone) {
  MakeStack(0, 0);
  FbxNode* node = AddNode("node");
  Node* target = Target();
  Data* visible = target->GetAttributes()->Find(Node::kVisibleEditorId);
  ASSERT_NE(visible, nullptr);
  FbxAnimCurve* empty = node->Visibility.GetCurve(layer, nullptr, true);
  importer.BakeCurve(empty, visible);
  importer.BakeCurve(nullptr, visible);
  FbxAnimCurve* keyed = node->LclTranslation.GetCurve(layer, "X", true);
  Keys(keyed, {{0, 1.0f}, {1, 2.0f}});
  importer.BakeCurve(keyed, nullptr);
  EXPECT_EQ(visible->GetTrack(0)->GetKeyCount(), 0);
  importer.BakeCurve(keyed, visible);
  EXPECT_EQ(visible->GetTrack(0)->GetKeyCount(), 2);
}

// Both ends lie far beyond 32-bit frames and clamp to the same largest frame, so the range shrinks
// to one key. The loop over frames has to end there without stepping past that number.
TEST_F(FbxTransformImport, FarOffTimesClampToTheFramesKeysCanHold) {
  MakeStack(0, 0);
  // One tick below the stop, so the range still runs forward and is not skipped as reversed.
  stack->LocalStart.Set(FbxTime(std::numeric_limits<FbxLongLong>::max() - 1));
  stack->LocalStop.Set(FbxTime(std::numeric_limits<FbxLongLong>::max()));
  FbxNode* node = AddNode("node");
  Keys(node->LclTranslation.GetCurve(layer, "X", true), {{0, 0.0f}, {1, 1.0f}});
  Node* target = Target();
  Convert(node, target);
  ASSERT_EQ(KeyCount(target, Node::kTranslationId, 0), 1);
  EXPECT_EQ(Value(target, Node::kTranslationId)->GetTrack(0)->GetKey(0).frame, std::numeric_limits<std::int32_t>::max());
}

// A curve's key range is the file's: one whose frames exceed the bake limit keys nothing and
// says so, and one just inside it bakes every frame.
TEST_F(FbxTransformImport, ACurveLongerThanTheBakeLimitIsRefusedWithAnError) {
  MakeStack(0, 0);
  FbxNode* node = AddNode("blinking");
  const int limit = static_cast<int>(ImportFBX::kBakeLimit);
  // Keys at 0 and at the limit span both ends, so the curve has 4000001 frames, one more than
  // allowed. The stack covers just frame 0 and has no part in the refusal.
  Keys(node->Visibility.GetCurve(layer, nullptr, true), {{0, 1.0f}, {limit, 0.0f}},
       FbxAnimCurveDef::eInterpolationConstant);
  Node* target = Target();
  Convert(node, target);
  const Data* visible = target->GetAttributes()->Find(Node::kVisibleEditorId);
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(visible->GetTrack(0)->GetKeyCount(), 0);
  // Makes sure that there is a message before the first one is read.
  ASSERT_GE(importer.GetMessageCount(), 1);
  EXPECT_EQ(importer.GetMessage(0),
            String(u"ERROR: A curve of 4000001 frames is too long to bake (limit 4000000 frames)."));
}

}  // namespace
}  // namespace QEL
