/*
 * Exercises how an owner runs its stack of modifiers: which ones recompute after an edit, what
 * their caches hand out, and how points, normals and curve tangents come through. Two modifiers
 * made for the tests take part, one that counts its runs and shifts points, and one that records
 * normals. Most tests attach modifiers to a cube or circle, call Update() once to build
 * everything, then edit and invalidate a modifier and read the owner's evaluated geometry. The
 * base geometry stays apart from the evaluated one, so the two can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "ModifierFixture.h"
#include "library/data/ClassRegistry.h"
#include "library/nodes/objects/NodeCamera.h"

namespace QEL::test {
namespace {

// A modifier that counts its recomputations and moves every point by +1 in x, so the
// result shows how often it ran on what.
class CountingModifier : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x18E0;
  static BaseClass* Make() { return new (std::nothrow) CountingModifier; }
  String GetClassName() const override { return u"CountingModifier"; }
  std::int32_t GetClassId() const override { return kClassId; }
  ModifierSnapshot* CreateSnapshot(Node*) override { return new (std::nothrow) ModifierSnapshot; }
  // A null snapshot, which CreateSnapshot() returns when its allocation fails, leaves the point
  // where it is.
  Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& p) override {
    return snapshot ? Vector{p.x + 1.0, p.y, p.z, p.w} : p;
  }
  // Reached only when this modifier recomputes; a result handed out from the cache does not pass
  // here and is not counted.
  void ApplyByGeometryKind(Node* owner, CustomData*& geometry) override {
    ++runs;
    NodeModifier::ApplyByGeometryKind(owner, geometry);
  }
  std::int32_t runs = 0;
};

// Records the normal the surface loop hands each point.
class NormalRecorder : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x18E1;
  static BaseClass* Make() { return new (std::nothrow) NormalRecorder; }
  String GetClassName() const override { return u"NormalRecorder"; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Asking for normals is what routes the surface points through DeformPointWithNormal().
  bool NeedsNormals(Node*, CustomData*&) override { return true; }
  Vector DeformPointWithNormal(ModifierSnapshot*, const Vector& p, const Vector& normal) override {
    normals.push_back(normal);
    return p;
  }
  // Grows with each pass, so a test clears it before the pass it wants to read.
  std::vector<Vector> normals;
};

class ModifierStackTest : public ModifierTest {
 protected:
  void SetUp() override {
    ModifierTest::SetUp();
    // The class table outlives a single test, so each class is registered only if it is not there
    // yet.
    if (!FindClassInfo(CountingModifier::kClassId))
      RegisterClass(u"CountingModifier", u"Counting", CountingModifier::kClassId, -1, CountingModifier::Make, nullptr);
    if (!FindClassInfo(NormalRecorder::kClassId))
      RegisterClass(u"NormalRecorder", u"Normals", NormalRecorder::kClassId, -1, NormalRecorder::Make, nullptr);
  }
  // What the later ones read from the stack: each modifier's step on a fresh geometry.
  static double FirstX(Node* owner) { return Mesh(owner).GetChannel(0)->values[0].x; }
};

TEST_F(ModifierStackTest, OnlyTheChangedModifierAndThoseAfterItRecompute) {
  Node* cube = AddCube();
  auto* first = Attach<CountingModifier>(cube);
  auto* second = Attach<CountingModifier>(cube);
  const std::int32_t start = events.GetListedCount();
  Update();
  EXPECT_EQ(CountEvents(start, u"Surface Poly Cube"), 1);
  EXPECT_EQ(first->runs, 1);
  EXPECT_EQ(second->runs, 1);
  const double x0 = FirstX(cube);
  // The cube's first point starts at x = -1 and each of the two modifiers adds 1, which gives 1.
  EXPECT_DOUBLE_EQ(x0, -1.0 + 2.0);

  // Run counts add up over the cases, so their order matters. Editing second takes it from 1 to 2
  // while first stays at 1 and serves its cache; editing first then reruns both, to 2 and 3.
  struct Case {
    CountingModifier* edited;
    std::int32_t firstRuns, secondRuns;
  } cases[] = {{second, 1, 2}, {first, 2, 3}};
  for (const Case& c : cases) {
    const std::int32_t before = events.GetListedCount();
    // No value is changed here. The invalidation alone raises the flags and reruns the stack
    // before it returns, which is why the counts can be read without Update().
    c.edited->InvalidateAttribute(NodeModifier::kEnabledId);
    EXPECT_EQ(first->runs, c.firstRuns);
    EXPECT_EQ(second->runs, c.secondRuns);
    EXPECT_EQ(CountEvents(before, u"Surface Poly Cube"), 0) << "the base mesh is reused";
    // If a modifier deformed its own earlier result again, x would rise above 1.
    EXPECT_DOUBLE_EQ(FirstX(cube), x0) << "a cache hands out the same result";
  }
  EXPECT_FALSE(first->HasChangeFlags(BaseClass::kAllChanged)) << "the owner clears its tags' flags";
}

// Calls ApplyToGeometry() directly, in the owner's place. The slot goes in with the incoming
// geometry and comes out with the result, which the caller has to delete. The unchanged flag is
// passed along the stack: true means that no earlier modifier has changed, false forces a
// recomputation.
TEST_F(ModifierStackTest, TheCacheAndTheSharedUnchangedFlag) {
  Node* cube = AddCube();
  auto* modifier = Attach<CountingModifier>(cube);
  Update();
  // Each call makes a new copy of the undeformed base, because ApplyToGeometry() may delete the
  // one it is given.
  auto mesh = [&] { return std::unique_ptr<CustomData>(cube->GetGeometry()->Clone()); };

  // An empty cache recomputes without telling the later modifiers to.
  modifier->SetCachedResult(nullptr);
  CustomData* slot = mesh().release();
  bool unchanged = true;
  modifier->ApplyToGeometry(cube, slot, 0, unchanged);
  EXPECT_TRUE(unchanged);
  // Update() was run 1, so recomputing for the empty cache is run 2.
  EXPECT_EQ(modifier->runs, 2);
  ASSERT_NE(modifier->GetCachedResult(), nullptr);
  // The cache must be a separate copy: if it were the slot itself, deleting that result below
  // would destroy the cache too.
  EXPECT_NE(modifier->GetCachedResult(), slot);

  // A clean one hands out a clone of its cache, dropping what it received.
  CustomData* cached = slot;
  slot = mesh().release();
  modifier->ApplyToGeometry(cube, slot, 0, unchanged);
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(modifier->runs, 2);
  // The new mesh went in with x = -1 and the cached result has -1 + 1 = 0, so equal values show
  // that the slot was swapped.
  EXPECT_DOUBLE_EQ(static_cast<CustomDataSurfacePoly*>(slot)->GetChannel(0)->values[0].x,
                   static_cast<CustomDataSurfacePoly*>(cached)->GetChannel(0)->values[0].x);
  delete cached;

  // Only its own flag 1 clears the shared flag; a false flag makes it recompute as it is.
  modifier->SetChangeFlags(Node::kChangeGeometry);
  modifier->ApplyToGeometry(cube, slot, 0, unchanged);
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(modifier->runs, 3);
  modifier->ClearChangeFlags();
  // Its own flags are clear now, but unchanged is still false from the call before, so it runs
  // again.
  modifier->ApplyToGeometry(cube, slot, 0, unchanged);
  EXPECT_EQ(modifier->runs, 4);
  delete slot;

  CustomData* empty = nullptr;
  unchanged = true;
  modifier->ApplyToGeometry(cube, empty, 0, unchanged);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(modifier->runs, 4);
  EXPECT_NE(modifier->GetCachedResult(), nullptr) << "an empty slot keeps the cache";
}

TEST_F(ModifierStackTest, ChangeFlagsOfEditsTimeAndDependencies) {
  auto* modifier = static_cast<NodeModifier*>(document.Add(NodeModifier::kClassId));
  ASSERT_NE(modifier, nullptr);
  struct Case {
    const char* what;
    void (*raise)(NodeModifier&);
    std::int32_t flags;
  } cases[] = {
      {"any attribute", [](NodeModifier& m) { m.InvalidateAttribute(0x1A00); }, 1 | 4},
      {"time", [](NodeModifier& m) { m.OnTimeChanged(); }, 1 | 4},
      {"texture", [](NodeModifier& m) { m.OnDependencyChanged(8); }, 1},
      {"material", [](NodeModifier& m) { m.OnDependencyChanged(0x10); }, 1},
      {"geometry and transform of a dependency", [](NodeModifier& m) { m.OnDependencyChanged(1 | 2 | 4); }, 0},
  };
  for (const Case& c : cases) {
    // Flags add up, so each case starts from none; the comparison below then also catches a bit
    // too many.
    modifier->ClearChangeFlags();
    c.raise(*modifier);
    EXPECT_EQ(modifier->GetChangeFlags(), c.flags) << c.what;
  }
  modifier->SetChangeFlags(BaseClass::kAllChanged);
  // Evaluating the modifier by itself must leave its flags standing, because the owner's pass over
  // the stack still has to see them and clears them afterwards.
  modifier->Evaluate(2);
  EXPECT_EQ(modifier->GetChangeFlags(), BaseClass::kAllChanged) << "evaluated only by its owner";
}

TEST_F(ModifierStackTest, ModifiersAttachOnlyToSurfacesAndCurves) {
  if (!FindClassInfo(NodeCamera::kClassId))
    RegisterClass(u"NodeCamera", u"Camera", NodeCamera::kClassId, 0x12A0, NodeCamera::NewObject,
                  NodeCamera::BuildAttributeTemplate);
  auto* modifier = static_cast<NodeModifier*>(document.Add(NodeModifier::kClassId));
  // A bend is refused as an owner too, so modifiers do not nest: they sit side by side as tags of
  // one surface or curve. A null node is a permitted argument and is refused.
  struct Case {
    Node* node;
    bool accepted;
  } cases[] = {{nullptr, false},
               {AddCube(), true},
               {AddCircle(), true},
               {document.Add(NodeSurfacePoly::kClassId), true},
               {document.Add(NodeCamera::kClassId), false},
               {document.Add(ClassId::NodeGroup), false},
               {document.Add(NodeModifierBend::kClassId), false},
               {document.Add(TestTag::kClassId), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(modifier->CanAttachTo(c.node), c.accepted) << (c.node ? c.node->GetClassId() : -1);
  }
  EXPECT_TRUE(modifier->IsTag());
  EXPECT_EQ(modifier->GetClassIdMask(), 0xFF00);
  EXPECT_EQ(modifier->GetClassLevel(), 0x200);
  ASSERT_NE(modifier->GetLevel2Attributes(), nullptr);
  // The enabled switch lives in the level 2 group and starts out on.
  EXPECT_TRUE(modifier->GetLevel2Attributes()->GetBool(NodeModifier::kEnabledId));
}

TEST_F(ModifierStackTest, APlainModifierMovesNoPointButRebuildsNormals) {
  Node* cube = AddCube();
  Attach<NodeModifier>(cube);
  Update();
  const auto& mesh = Mesh(cube);
  const auto& base = *static_cast<const CustomDataSurfacePoly*>(cube->GetGeometry());
  ASSERT_EQ(mesh.GetChannel(0)->values.GetCount(), base.GetChannel(0)->values.GetCount());
  for (std::int32_t i = 0; i < mesh.GetChannel(0)->values.GetCount(); ++i) {
    EXPECT_VECTOR_NEAR(mesh.GetChannel(0)->values[i], base.GetChannel(0)->values[i].x,
                       base.GetChannel(0)->values[i].y, base.GetChannel(0)->values[i].z);
  }
  ASSERT_NE(mesh.GetChannel(1), nullptr);
  // Channel 0 holds the points and channel 1 the normals; a squared length of 1 means that the
  // first normal has unit length.
  EXPECT_NEAR(mesh.GetChannel(1)->values[0].x * mesh.GetChannel(1)->values[0].x +
                  mesh.GetChannel(1)->values[0].y * mesh.GetChannel(1)->values[0].y +
                  mesh.GetChannel(1)->values[0].z * mesh.GetChannel(1)->values[0].z,
              1.0, 1e-9);
}

TEST_F(ModifierStackTest, PointsReceiveTheirVertexNormalsAsTheMeshHoldsThem) {
  Node* cube = AddCube();
  // These values need no invalidation, because Attach() marks the whole cube as changed and
  // Update() builds it only afterwards.
  Values(cube).SetBool(NodeSurfacePolyCube::kWeldSeamsId, false);
  Values(cube).SetInt32(NodeSurfacePolyCube::kWidthSegmentsId, 2);
  auto* recorder = Attach<NormalRecorder>(cube);
  Update();
  auto* base = static_cast<CustomDataSurfacePoly*>(cube->GetGeometry()->Clone());
  struct Case {
    const char* what;
    bool withNormals;
  } cases[] = {{"normals channel", true}, {"no normals channel", false}};
  for (const Case& c : cases) {
    // Without channel 1 there are no stored normals to read, yet the loop must still hand each
    // point what GetVertexNormal() answers for it.
    if (!c.withNormals) base->DeleteChannel(1);
    recorder->normals.clear();
    CustomData* slot = base->Clone();
    // Called directly, past the cache, so that this pass records each point once and in index
    // order.
    recorder->DeformSurfacePoints(cube, slot);
    ASSERT_EQ(recorder->normals.size(), static_cast<std::size_t>(base->GetChannel(0)->values.GetCount())) << c.what;
    for (std::int32_t i = 0; i < base->GetChannel(0)->values.GetCount(); ++i) {
      const Vector expected = base->GetVertexNormal(i);
      EXPECT_EQ(recorder->normals[i].x, expected.x) << c.what << " " << i;
      EXPECT_EQ(recorder->normals[i].y, expected.y) << c.what << " " << i;
      EXPECT_EQ(recorder->normals[i].z, expected.z) << c.what << " " << i;
    }
    delete slot;
  }
  delete base;
}

TEST_F(ModifierStackTest, ADisabledModifierHandsItsInputOn) {
  Node* cube = AddCube();
  auto* modifier = Attach<CountingModifier>(cube);
  Update();
  EXPECT_DOUBLE_EQ(FirstX(cube), 0.0);
  modifier->GetLevel2Attributes()->SetBool(NodeModifier::kEnabledId, false);
  // The switch is written first, since the invalidation reruns the stack at once and must find the
  // new value. Off, x stays at -1; on, it is -1 + 1 = 0.
  modifier->InvalidateAttribute(NodeModifier::kEnabledId);
  EXPECT_DOUBLE_EQ(FirstX(cube), -1.0);
  modifier->GetLevel2Attributes()->SetBool(NodeModifier::kEnabledId, true);
  modifier->InvalidateAttribute(NodeModifier::kEnabledId);
  EXPECT_DOUBLE_EQ(FirstX(cube), 0.0);
}

TEST_F(ModifierStackTest, TheModifierFrameFollowsItsOwnXFormNotTheOwners) {
  Node* cube = AddCube();
  auto* modifier = Attach<CountingModifier>(cube);
  SetVector(modifier, Node::kScaleId, 2.0, 1.0, 1.0, 0.0);
  SetVector(modifier, Node::kTranslationId, 0.0, 5.0, 0.0);
  // One invalidation covers both edits, as any attribute raises the same flags.
  modifier->InvalidateAttribute(Node::kTranslationId);
  // In the frame scaled by 2 along x, +1 there is +2 in the owner's space.
  EXPECT_DOUBLE_EQ(FirstX(cube), -1.0 + 2.0);
  EXPECT_VECTOR_NEAR(cube->GetWorldPosition(), 0, 0, 0);
  const Matrix local = modifier->GetLocalMatrix();
  // The translation sits in the fourth column of the matrix.
  EXPECT_DOUBLE_EQ(local.m[1][3], 5.0);
  EXPECT_VECTOR_NEAR(modifier->GetWorldPosition(), 0, 5, 0);
  const Matrix world = modifier->GetWorldMatrix();
  EXPECT_DOUBLE_EQ(world.m[0][0], 2.0) << "no parent product";
  EXPECT_DOUBLE_EQ(modifier->GetWorldMatrixInverse().m[0][0], 0.5);

  // A frame that cannot be inverted moves nothing.
  SetVector(modifier, Node::kScaleId, 0.0, 1.0, 1.0, 0.0);
  modifier->InvalidateAttribute(Node::kScaleId);
  EXPECT_DOUBLE_EQ(FirstX(cube), -1.0);
}

TEST_F(ModifierStackTest, CurvesMoveTheirPointsAndKeepUnmovedFragments) {
  Node* circle = AddCircle();
  // The plain modifier comes first, so the curve passes one that moves nothing before the one that
  // shifts it by 1.
  Attach<NodeModifier>(circle);
  auto* shift = Attach<CountingModifier>(circle);
  Update();
  const auto* curve = static_cast<const CustomDataCurve*>(circle->GetEvaluatedGeometry());
  const auto* base = static_cast<const CustomDataCurve*>(circle->GetGeometry());
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(base, nullptr);
  const CurveFragment& moved = *curve->GetFragments()[0];
  const CurveFragment& original = *base->GetFragments()[0];
  ASSERT_EQ(moved.points.GetCount(), original.points.GetCount());
  EXPECT_DOUBLE_EQ(moved.points[0].position.x, original.points[0].position.x + 1.0);
  EXPECT_GT(moved.samples.GetCount(), 0);
  EXPECT_NEAR(moved.samples[0].position.x, original.samples[0].position.x + 1.0, 1e-9);

  // A stack that moves no point leaves the circle's own tangents (tension 1.189) alone.
  shift->GetLevel2Attributes()->SetBool(NodeModifier::kEnabledId, false);
  shift->InvalidateAttribute(NodeModifier::kEnabledId);
  // Fetched again because the rerun can put a new curve in place of the old one; moved is not read
  // past this point.
  curve = static_cast<const CustomDataCurve*>(circle->GetEvaluatedGeometry());
  const CurveFragment& kept = *curve->GetFragments()[0];
  for (std::int32_t i = 0; i < kept.points.GetCount(); ++i) {
    // Compared exactly: the tangents must be carried over as they are, not recomputed from the
    // points.
    EXPECT_EQ(kept.points[i].outTangent.x, original.points[i].outTangent.x) << i;
    EXPECT_EQ(kept.points[i].outTangent.y, original.points[i].outTangent.y) << i;
  }
}

TEST_F(ModifierStackTest, SmoothingAngleComesFromASurfaceOwnerOnly) {
  Node* cube = AddCube();
  auto* onCube = Attach<NodeModifier>(cube);
  auto* onCircle = Attach<NodeModifier>(AddCircle());
  auto* alone = static_cast<NodeModifier*>(document.Add(NodeModifier::kClassId));
  EXPECT_EQ(onCube->GetSmoothingAngle(), static_cast<NodeSurfacePoly*>(cube)->GetSmoothingAngle());
  // A curve owner counts like no owner at all here: both give 0.
  EXPECT_EQ(onCircle->GetSmoothingAngle(), 0.0);
  EXPECT_EQ(alone->GetSmoothingAngle(), 0.0);
}

}  // namespace
}  // namespace QEL::test
