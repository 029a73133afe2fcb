// Deformers whose attributes come from files, merges and presets: any value of the right
// kind whatever the template's range, values of another kind, and missing groups. The stack
// must still hand on a sound mesh, and the stored values must stay as the file had them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "../ModifierFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL::test {
namespace {

// Both tests run each of these six classes on a cube of its own.
const std::int32_t kDeformers[] = {NodeModifierBend::kClassId,    NodeModifierTwist::kClassId,
                                   NodeModifierSkew::kClassId,    NodeModifierSqueeze::kClassId,
                                   NodeModifierStretch::kClassId, NodeModifierTaper::kClassId};

class StoredDeformerValuesTest : public ModifierTest {
 protected:
  // Selects attributes by the kind of their default value in the class's template, so the test
  // needs no list of ids. Descriptors without a default are skipped.
  static std::vector<std::int32_t> IdsOfKind(std::int32_t classId, std::int32_t kind) {
    std::vector<std::int32_t> ids;
    Array<AttributeDescriptor*> all;
    FindTemplate(classId)->GetDescriptors().Collect(all);
    for (std::int32_t i = 0; i < all.GetCount(); ++i) {
      const Data* value = all[i]->Find(AttributeDescriptor::kKeyDefault);
      if (value && value->GetKind() == kind) ids.push_back(all[i]->GetId());
    }
    return ids;
  }

  // The cube with the deformer after a save and a load, evaluated as opening a file does.
  void ExpectSoundAfterLoad(Node* cube, const char* what) {
    // The record holds the whole document and is read into a second, separate one. The object ids
    // link the two: the root's id is handed to ReadStore, and the cube's id finds its copy after
    // the load.
    const std::vector<std::uint8_t> record = StoreRecord(document);
    SceneDocument loaded;
    // A failed ASSERT returns from this helper only; the calling test carries on and still removes
    // its cube.
    ASSERT_TRUE(ReadStore(loaded, record, root->GetObjectId())) << what;
    for (std::int32_t i = 0; i < loaded.GetClassLibrary()->GetObjectCount(); ++i)
      loaded.GetClassLibrary()->GetObject(i)->SetChangeFlags(BaseClass::kAllChanged);
    // The order counts: first the change flags on each loaded object, then the dirty order, then a
    // single Update, and only after it is the evaluated geometry read.
    loaded.GetClassLibrary()->SetOrderDirty();
    loaded.GetClassLibrary()->Update();
    Node* copy = Node::FromObject(loaded.GetClassLibrary()->FindObject(cube->GetObjectId()));
    ASSERT_NE(copy, nullptr) << what;
    ASSERT_NE(copy->GetEvaluatedGeometry(), nullptr) << what;
    EXPECT_TRUE(IsSound(Mesh(copy))) << what;
    const SurfaceChannel* normals = Mesh(copy).GetChannel(1);
    for (std::int32_t i = 0; normals && i < normals->values.GetCount(); ++i)
      ASSERT_TRUE(std::isfinite(normals->values[i].x) && std::isfinite(normals->values[i].y)) << what;
  }
};

TEST_F(StoredDeformerValuesTest, NumbersOutsideTheirRangeAndNotFiniteKeepTheMeshSound) {
  // 1e-9 passes a test against zero yet still gives huge quotients: 1 / 1e-9 is 1e9. With seven
  // values and six classes the loops build 42 cubes, one after the other.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0.0, 1e-9};
  for (double value : values) {
    for (std::int32_t classId : kDeformers) {
      Node* cube = AddCube();
      Node* deformer = Attach<Node>(cube, classId);
      // All Float64 attributes take the value together, so the deformer meets it in several places
      // at once and not beside otherwise normal settings.
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) deformer->GetLevel3Attributes()->SetFloat64(id, value);
      for (std::int32_t id : IdsOfKind(classId, DataKindBool)) deformer->GetLevel3Attributes()->SetBool(id, true);
      Update();
      EXPECT_TRUE(IsSound(Mesh(cube))) << std::hex << classId << " " << value;
      // Evaluation may limit a value for its own use but must not write the limited one back. For
      // NaN both sides are tested with isnan, since == is false even for equal NaNs.
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) {
        const double stored = deformer->GetLevel3Attributes()->GetFloat64(id);
        EXPECT_TRUE(stored == value || (std::isnan(stored) && std::isnan(value))) << "the stored value stays";
      }
      ExpectSoundAfterLoad(cube, "a number out of range");
      // The cube is a child of the root, and removing it keeps it out of the record that the next
      // round saves. The pointer must not be used after this line.
      root->DeleteChild(root->GetChildIndex(cube), nullptr);
    }
  }
}

// Each kind of damage is judged twice by the soundness of the mesh: on the live document and again
// after a save and a load.
TEST_F(StoredDeformerValuesTest, AxesOutOfRangeWrongKindsAndMissingGroupsLeaveThePointsAlone) {
  for (std::int32_t classId : kDeformers) {
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer. A
    // case therefore cannot depend on classId and has to make sense for all six deformers.
    struct Case {
      const char* what;
      void (*damage)(Node&);
    } cases[] = {
        {"axis -1", [](Node& d) { d.GetLevel3Attributes()->SetInt32(NodeModifierAxis::kAxisId, -1); }},
        {"axis INT_MAX", [](Node& d) { d.GetLevel3Attributes()->SetInt32(NodeModifierAxis::kAxisId, INT_MAX); }},
        {"axis INT_MIN", [](Node& d) { d.GetLevel3Attributes()->SetInt32(NodeModifierAxis::kAxisId, INT_MIN); }},
        {"numbers stored as text",
         [](Node& d) {
           // The texts consist of digits, so this case turns on the kind of the stored value and
           // not on whether the text could be parsed.
           d.GetLevel3Attributes()->SetString(0x4020, u"90");
           d.GetLevel3Attributes()->SetString(NodeModifierAxis::kWeightId, u"1");
         }},
        {"the class group of another kind", [](Node& d) { d.GetAttributeTree()->SetInt32(ClassLevel::Third, 0); }},
        {"the deformer group of another kind", [](Node& d) { d.GetAttributeTree()->SetInt32(ClassLevel::Second, 0); }},
        {"Enabled stored as a number", [](Node& d) { d.GetLevel2Attributes()->SetInt32(NodeModifier::kEnabledId, 0); }},
    };
    for (const Case& c : cases) {
      Node* cube = AddCube();
      Node* deformer = Attach<Node>(cube, classId);
      // The damage comes after attaching and before Update, so the first evaluation of this cube
      // already runs with it. The group cases replace a whole group in the attribute tree by an
      // Int32.
      c.damage(*deformer);
      Update();
      // Asserted before Mesh is called, so a stack that yields no geometry is reported with the
      // name of its case.
      ASSERT_NE(cube->GetEvaluatedGeometry(), nullptr) << c.what;
      EXPECT_TRUE(IsSound(Mesh(cube))) << std::hex << classId << " " << c.what;
      ExpectSoundAfterLoad(cube, c.what);
      // The damaged deformer hangs on this cube; the next case attaches a new one and starts from
      // undamaged values.
      root->DeleteChild(root->GetChildIndex(cube), nullptr);
    }
  }
}

}  // namespace
}  // namespace QEL::test
