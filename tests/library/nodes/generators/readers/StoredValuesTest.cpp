// Generators whose attributes come from files, merges and presets: any value of the right
// kind, whatever the template's range, and values of the wrong kind or none. Each must
// still build a sound, bounded mesh, and a saved scene must rebuild the same meshes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../GeneratorFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL::test {
namespace {

// Each test puts stored values into a node of each class listed here, builds it and checks the
// mesh with IsSound and, in all but one, for finite normals. The ids to overwrite come from the
// class's template through IdsOfKind, so an attribute added to a template with a default is
// covered without a change here. The last test works differently: it uses its own table of edits
// and two local documents, and compares meshes built before saving with those built after loading.
// It repoints the program's shared current document as it goes and has to put the fixture's back.
const std::int32_t kPrimitives[] = {NodeSurfacePolyCube::kClassId,     NodeSurfacePolyPlane::kClassId,
                                    NodeSurfacePolySphere::kClassId,   NodeSurfacePolyCylinder::kClassId,
                                    NodeSurfacePolyCone::kClassId,     NodeSurfacePolyDisc::kClassId,
                                    NodeSurfacePolyCapsule::kClassId,  NodeSurfacePolyOilTank::kClassId,
                                    NodeSurfacePolyTorus::kClassId,    NodeSurfacePolyTube::kClassId,
                                    NodeSurfacePolyPyramid::kClassId,  NodeSurfacePolyHedra::kClassId,
                                    NodeSurfacePolyTeapot::kClassId,   NodeSurfacePolyRingWave::kClassId,
                                    NodeSurfacePolyLandscape::kClassId};

// The largest mesh any primitive builds at its template's largest counts (the ring wave's
// 288,000), with room.
constexpr std::int32_t kMostFaces = 320000;

class StoredValuesTest : public GeneratorTest {
 protected:
  // Template lookup and adding a node both go by class id, so the primitives are registered before
  // a test body runs.
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
  }

  // Every descriptor of the kind in the class's template.
  static std::vector<std::int32_t> IdsOfKind(std::int32_t classId, std::int32_t kind) {
    std::vector<std::int32_t> ids;
    Array<AttributeDescriptor*> all;
    // The template pointer is used unchecked, so the class must already be registered when this is
    // called.
    FindTemplate(classId)->GetDescriptors().Collect(all);
    for (std::int32_t i = 0; i < all.GetCount(); ++i) {
      // The kind is read from the default value itself. A descriptor without a default matches no
      // kind and is left out.
      const Data* value = all[i]->Find(AttributeDescriptor::kKeyDefault);
      if (value && value->GetKind() == kind) ids.push_back(all[i]->GetId());
    }
    return ids;
  }

  static bool AllNormalsFinite(const CustomDataSurfacePoly& mesh) {
    // Channel 1 holds the normals. A mesh without that channel passes, because the loop condition
    // tests the pointer before the count.
    const SurfaceChannel* normals = mesh.GetChannel(1);
    for (std::int32_t i = 0; normals && i < normals->values.GetCount(); ++i) {
      const Vector& n = normals->values[i];
      if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return false;
    }
    return true;
  }
};

TEST_F(StoredValuesTest, CountsOutsideTheirRangeBuildAtTheNearestLimit) {
  // 0 and -5 lie below a usable count. The two integer limits also expose arithmetic done before
  // clamping: INT_MAX + 1 overflows, and so does negating INT_MIN.
  for (std::int32_t count : {0, -5, INT_MAX, INT_MIN}) {
    for (std::int32_t classId : kPrimitives) {
      Node* node = document.Add(classId);
      // Selection is by kind alone, so an enumeration or index stored as Int32 gets the same
      // out-of-range number as a real segment count.
      const std::vector<std::int32_t> counts = IdsOfKind(classId, DataKindInt32);
      // The teapot has no counts to clamp.
      if (counts.empty() && classId == NodeSurfacePolyTeapot::kClassId) continue;
      // Without this a class whose template lists no Int32 defaults would pass with nothing
      // overwritten.
      ASSERT_FALSE(counts.empty());
      for (std::int32_t id : counts) Values(node).SetInt32(id, count);
      // Every part built: the sweeps on, and the ring with walls (its 0x5100 is "Time").
      if (classId == NodeSurfacePolyRingWave::kClassId) {
        Values(node).SetFloat64(NodeSurfacePolyRingWave::kRingHeightId, 1.0);
      } else {
        Values(node).SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
      }
      std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
      ASSERT_NE(mesh, nullptr);
      EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId << std::dec << " " << count;
      EXPECT_TRUE(AllNormalsFinite(*mesh)) << std::hex << classId << std::dec << " " << count;
      // A count of 0 or below has to be raised to a usable minimum, so an empty mesh fails here
      // although it could be sound.
      EXPECT_GT(CountsOf(*mesh).faces, 0) << std::hex << classId << std::dec << " " << count;
      EXPECT_LE(CountsOf(*mesh).faces, kMostFaces) << std::hex << classId << std::dec << " " << count;
      // Limits apply to the value as it is read for the build. The node keeps what was stored, so
      // INT_MAX is still INT_MAX afterwards and a build never alters the scene's data.
      for (std::int32_t id : counts) EXPECT_EQ(Values(node).GetInt32(id), count) << "the stored value stays";
    }
  }
}

TEST_F(StoredValuesTest, NonFiniteNumbersReadAsTheirDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN needs its own handling because every ordered comparison with it is false, so a plain
  // minimum and maximum test can let it through. The infinities would pass such a test as the
  // nearest limit, but here they have to give the default instead.
  for (double bad : {nan, inf, -inf}) {
    for (std::int32_t classId : kPrimitives) {
      // The untouched node is the reference: it builds from the template's defaults, and the
      // damaged one must reach the same vertex and face counts. Positions are not compared.
      Node* fresh = document.Add(classId);
      Node* node = document.Add(classId);
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) Values(node).SetFloat64(id, bad);
      std::unique_ptr<CustomDataSurfacePoly> expected = Build(fresh);
      std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
      EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId;
      EXPECT_TRUE(AllNormalsFinite(*mesh)) << std::hex << classId;
      EXPECT_EQ(CountsOf(*mesh).vertices, CountsOf(*expected).vertices) << std::hex << classId;
      EXPECT_EQ(CountsOf(*mesh).faces, CountsOf(*expected).faces) << std::hex << classId;
    }
  }
}

TEST_F(StoredValuesTest, ZeroExtentsAndRadiiWithCapsOnBuildFiniteMeshes) {
  for (std::int32_t classId : kPrimitives) {
    Node* node = document.Add(classId);
    // Every Float64 is zeroed at once, angles and offsets as well as sizes. Points then fall
    // together, and a normal made by dividing by a zero length would be 0 / 0, which is NaN. No
    // face count is asked for, since a shape without extent may have nothing to show.
    for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) Values(node).SetFloat64(id, 0.0);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId;
    EXPECT_TRUE(AllNormalsFinite(*mesh)) << std::hex << classId;
  }
}

TEST_F(StoredValuesTest, HugeFiniteExtentsStayFinite) {
  // These are finite, so a test for NaN and infinity lets them pass, yet the arithmetic after it
  // can still fail. The square of 1e300 overflows to infinity. 1e-320 is subnormal: its square is
  // 0 and its reciprocal is infinity.
  for (double huge : {1e300, -1e300, 1e-320}) {
    for (std::int32_t classId : kPrimitives) {
      Node* node = document.Add(classId);
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) Values(node).SetFloat64(id, huge);
      std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
      EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId << " " << huge;
      EXPECT_TRUE(AllNormalsFinite(*mesh)) << std::hex << classId << " " << huge;
    }
  }
}

TEST_F(StoredValuesTest, ValuesOfAnotherKindOrMissingReadAsZero) {
  for (std::int32_t classId : kPrimitives) {
    Node* node = document.Add(classId);
    // The ids come from the template and not from the node, so changing the kind of a stored value
    // in one pass does not bring that id into the next one.
    for (std::int32_t id : IdsOfKind(classId, DataKindInt32)) Values(node).SetFloat64(id, 12.0);
    for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) Values(node).SetString(id, u"1");
    for (std::int32_t id : IdsOfKind(classId, DataKindBool)) Values(node).SetInt32(id, 1);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId;
  }
  // Without its own group at all a generator builds from nothing but still answers a mesh.
  for (std::int32_t classId : kPrimitives) {
    Node* node = document.Add(classId);
    // An empty container takes the place of the whole group, so this also covers lookups that find
    // no value at all, where the loop above covers values of the wrong kind.
    node->GetAttributeTree()->SetContainer(0x400, new DataContainer(String(), classId));
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId;
  }
}

TEST_F(StoredValuesTest, ASavedSceneOfGeneratorsRebuildsTheSameMeshes) {
  SceneDocument source;
  // The current document follows the one being worked on: source while nodes are made and stored,
  // loaded while the bytes are read and rebuilt.
  TestProgram().currentDocument = &source;
  Node* root = source.MakeRoot();
  struct Change {
    std::int32_t classId, id;
    // One double carries both kinds of value; the kind already stored under the id decides below
    // how it is written.
    double value;
  };
  // The order matters: each entry becomes one child of the root, and after loading, child i is
  // checked against changes[i] and before[i].
  const Change changes[] = {
      {NodeSurfacePolyCube::kClassId, NodeSurfacePolyCube::kWidthId, 3.5},
      {NodeSurfacePolyPlane::kClassId, NodeSurfacePolyPlane::kWidthSegmentsId, 5},
      {NodeSurfacePolySphere::kClassId, NodeSurfacePolySphere::kHorizontalSegmentsId, 7},
      {NodeSurfacePolyCylinder::kClassId, NodeSurfacePolyCylinder::kHeightId, -1.25},
      {NodeSurfacePolyCone::kClassId, NodeSurfacePolyCone::kRadiusSegmentsId, 9},
      {NodeSurfacePolyDisc::kClassId, NodeSurfacePolyDisc::kRadiusInnerId, 0.3},
      {NodeSurfacePolyCapsule::kClassId, NodeSurfacePolyCapsule::kEndSweepAngleId, 200},
      {NodeSurfacePolyOilTank::kClassId, NodeSurfacePolyOilTank::kCapId, 0.45},
      {NodeSurfacePolyTorus::kClassId, NodeSurfacePolyTorus::kTwistId, 30},
      {NodeSurfacePolyTube::kClassId, NodeSurfacePolyTube::kHeightId, -1.5},
      {NodeSurfacePolyPyramid::kClassId, NodeSurfacePolyPyramid::kHeightSegmentsId, 3},
      {NodeSurfacePolyHedra::kClassId, NodeSurfacePolyHedra::kFamilyId, 3},
      {NodeSurfacePolyTeapot::kClassId, NodeSurfacePolyTeapot::kSizeScaleId, 1.5},
      {NodeSurfacePolyRingWave::kClassId, NodeSurfacePolyRingWave::kRingHeightId, 0.5},
  };
  std::vector<std::unique_ptr<CustomDataSurfacePoly>> before;
  for (const Change& c : changes) {
    Node* node = source.Add(c.classId);
    Node::AddChild(root, node, nullptr);
    // The value is edited in place and dereferenced unchecked, so each id in the table must exist
    // in its class's defaults. A segment count of 5 is written as an Int32, a width of 3.5 as a
    // Float64.
    Data* value = Values(node).Find(c.id);
    if (value->GetKind() == DataKindInt32) {
      value->SetInt32(static_cast<std::int32_t>(c.value));
    } else {
      value->SetFloat64(c.value);
    }
    if (c.classId == NodeSurfacePolyRingWave::kClassId) {
      // A third component, on the outer wall.
      DataContainer& ring = Values(node);
      // The first component is cloned so that the new type and form leave the original as it is. A
      // new ring wave has two components, at 0 and 1, so index 2 appends.
      DataContainer* third = ring.GetArrayItem(NodeSurfacePolyRingWave::kComponentsId, 0)->GetContainer()->Clone();
      third->SetInt32(NodeSurfacePolyRingWave::kTypeId, 0);
      third->SetInt32(NodeSurfacePolyRingWave::kFormId, 3);
      ASSERT_TRUE(ring.SetArrayItemContainer(NodeSurfacePolyRingWave::kComponentsId, 2, third));
    } else {
      Values(node).SetBool(NodeSurfaceGenerator::kEnableSweepId, true);
    }
    // The reference mesh is built before the document is stored, from the live attributes, so it
    // owes nothing to the saved form.
    before.push_back(Build(node));
  }
  const std::vector<std::uint8_t> bytes = StoreRecord(source);

  SceneDocument loaded;
  TestProgram().currentDocument = &loaded;
  ASSERT_TRUE(ReadStore(loaded, bytes, root->GetObjectId()));
  Node* loadedRoot = Node::FromObject(loaded.GetRootNode());
  ASSERT_NE(loadedRoot, nullptr);
  // This has to stop the test on a mismatch, because the loop indexes changes and before by child
  // number.
  ASSERT_EQ(loadedRoot->GetChildCount(), static_cast<std::int32_t>(std::size(changes)));
  for (std::int32_t i = 0; i < loadedRoot->GetChildCount(); ++i) {
    Node* node = loadedRoot->GetChild(i);
    ASSERT_EQ(node->GetClassId(), changes[i].classId);
    std::unique_ptr<CustomDataSurfacePoly> after = Build(node);
    const CustomDataSurfacePoly& was = *before[i];
    ASSERT_EQ(CountsOf(*after).vertices, CountsOf(was).vertices) << std::hex << changes[i].classId;
    ASSERT_EQ(CountsOf(*after).faces, CountsOf(was).faces) << std::hex << changes[i].classId;
    for (std::int32_t slot : {0, 5}) {
      const SurfaceChannel& a = *after->GetChannel(slot);
      const SurfaceChannel& b = *was.GetChannel(slot);
      ASSERT_EQ(a.values.GetCount(), b.values.GetCount());
      for (std::int32_t v = 0; v < a.values.GetCount(); ++v) {
        // The comparison is exact, without a tolerance: the attributes must come back unchanged
        // from the file, and the same attributes must give the same points.
        EXPECT_EQ(a.values[v].x, b.values[v].x);
        EXPECT_EQ(a.values[v].y, b.values[v].y);
        EXPECT_EQ(a.values[v].z, b.values[v].z);
      }
      // Equal values alone would not show that the faces still join the same points, so the four
      // corner indices of each row are compared too.
      for (std::int32_t f = 0; f < a.corners.GetCount(); ++f)
        for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(a.corners[f][k], b.corners[f][k]);
    }
  }
  // Both local documents are destroyed when this body ends, so the program must not keep pointing
  // at one of them.
  TestProgram().currentDocument = &document;
}

}  // namespace
}  // namespace QEL::test
