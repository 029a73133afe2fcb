// Scenes with constraints that come from files: a round trip keeps what they do, and
// damaged payloads and values of the wrong kind or out of range load or fail, and then
// evaluate, draw, pick and build their panels without fault.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "../ConstraintTestFixture.h"
#include "support/TestView.h"
#include "library/core/MemoryStream.h"
#include "library/core/PickHitList.h"
#include "library/gui/Dialog.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

// Build makes the scene, StoreRecord and ReadStore carry it as bytes into a second document, and
// Update or Exercise evaluates what was loaded. TestProgram().currentDocument has to point at the
// document in work, and back at the fixture's own document before a local one goes out of scope.
class ConstraintSceneReaderTest : public ConstraintTest {
 protected:
  // The pointers lead into the document that was passed to Build. The same objects in a loaded
  // document have to be looked up there by object id. constraints[i] has the class id 0x1910 + i.
  struct Scene {
    Node* root;
    Node* owner;
    std::vector<NodeConstraint*> constraints;
  };

  // A root with an owner under a turned group, a target, an up object and a curve, and
  // one constraint of every kind on the owner, linked to them.
  static Scene Build(SceneDocument& into) {
    Scene scene{};
    scene.root = into.MakeRoot();
    Node* group = into.Add(ClassId::NodeGroup);
    scene.owner = into.Add(ClassId::Node);
    Node* target = into.Add(ClassId::Node);
    Node* up = into.Add(ClassId::Node);
    Node* curve = into.Add(TestCurve::kClassId);
    Node::AddChild(scene.root, group, nullptr);
    Node::AddChild(group, scene.owner, nullptr);
    for (Node* node : {target, up, curve}) Node::AddChild(scene.root, node, nullptr);
    // With a turned parent the owner's local axes differ from the world's, so mixing up the two
    // spaces changes the result.
    SetVector(group, Node::kRotationId, 10, 20, 30);
    SetVector(target, Node::kTranslationId, 4, 5, 6);
    SetVector(up, Node::kTranslationId, 0, 9, 0);
    for (std::int32_t classId = 0x1910; classId <= 0x1916; ++classId) {
      NodeConstraint* constraint = NodeConstraint::CreateOfClass(&into, classId);
      into.GetClassLibrary()->AddObject(constraint, nullptr);
      Node::AddTag(scene.owner, constraint, nullptr);
      // A constraint with level 3 attributes takes its target and up object as direct links, and
      // class 0x1916 gets the curve as its target. One without them gets the up object through the
      // first entry of its source list, if it has one.
      if (constraint->GetLevel3Attributes()) {
        constraint->SetLinkTarget(NodeConstraint::kTargetLinkId, classId == 0x1916 ? curve : target);
        constraint->SetLinkTarget(NodeConstraintNodeDirection::kUpObjectLinkId, up);
      } else if (DataContainer* entry = constraint->GetSourceEntry(NodeConstraintNodeAverage::kSourceId, 0)) {
        entry->GetLink(Node::kSourceLinkId)->SetTarget(&into, up->GetObjectId());
      }
      scene.constraints.push_back(constraint);
    }
    // Index 5 is class 0x1915, because the loop above starts at 0x1910.
    Kind(scene.constraints[5])->SetInt32(NodeConstraintNodeDirection::kUpVectorTypeId, 6);
    return scene;
  }

  static void Update(SceneDocument& scene) {
    ClassLibrary& library = *scene.GetClassLibrary();
    // Marking all objects as changed keeps the update independent of the flags that building or
    // loading left behind.
    for (std::int32_t i = 0; i < library.GetObjectCount(); ++i)
      library.GetObject(i)->SetChangeFlags(BaseClass::kAllChanged);
    library.SetOrderDirty();
    library.Update();
  }

  // Everything the scene does with its constraints: it must end without fault.
  void Exercise(SceneDocument& loaded) {
    TestProgram().currentDocument = &loaded;
    Update(loaded);
    ClassLibrary& library = *loaded.GetClassLibrary();
    TestView view;
    for (std::int32_t i = 0; i < library.GetObjectCount(); ++i) {
      NodeConstraint* constraint = NodeConstraint::FromNode(Node::FromObject(library.GetObject(i)));
      if (!constraint) continue;
      // Stages 0, 1 and 2 are also called directly, in addition to whatever the update above has
      // run.
      for (std::int32_t stage = 0; stage < 3; ++stage) constraint->ApplyConstraint(constraint->GetParent(), stage);
      constraint->Draw(&view);
      PickResult result;
      PickRequest request;
      request.radius = 1.0;
      constraint->Pick(&view, &result, &request);
      // The caller owns the dialog. It is built just to show that odd values do not break the
      // building.
      delete constraint->BuildDialog(nullptr, nullptr);
      // Asks for 305 ids, whether or not the constraint has an attribute there, and ignores the
      // answers: the call just has to return.
      for (std::int32_t id = 0x3000; id <= 0x4300; id += 0x10) constraint->IsAttributeEnabled(id);
    }
    TestProgram().currentDocument = &document;
  }
};

TEST_F(ConstraintSceneReaderTest, ARoundTripKeepsWhatTheConstraintsDo) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  Scene scene = Build(source);
  Update(source);
  // Position and rotation are copied after the update, so they hold the constrained result that
  // the loaded scene must reach again.
  const Vector position = scene.owner->GetWorldPosition();
  const Vector rotation = XForm(scene.owner, Node::kRotationId);
  const std::vector<std::uint8_t> bytes = StoreRecord(source);

  SceneDocument loaded;
  TestProgram().currentDocument = &loaded;
  ASSERT_TRUE(ReadStore(loaded, bytes, scene.root->GetObjectId()));
  Update(loaded);
  Node* owner = Node::FromObject(loaded.GetClassLibrary()->FindObject(scene.owner->GetObjectId()));
  ASSERT_NE(owner, nullptr);
  // One tag for each class id from 0x1910 to 0x1916.
  ASSERT_EQ(owner->GetTagCount(), 7);
  EXPECT_VECTOR_NEAR(owner->GetWorldPosition(), position.x, position.y, position.z);
  EXPECT_VECTOR_NEAR(XForm(owner, Node::kRotationId), rotation.x, rotation.y, rotation.z);
  TestProgram().currentDocument = &document;
}

TEST_F(ConstraintSceneReaderTest, ValuesOfTheWrongKindOrOutOfRangeAreSurvived) {
  // Static constants can be used in a lambda without a capture, and a lambda without captures is
  // what converts to the plain function pointer in Damage.
  static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  static constexpr double inf = std::numeric_limits<double>::infinity();
  struct Damage {
    const char* name;
    void (*apply)(NodeConstraint*);
  };
  const Damage damages[] = {
      {"flags of another kind",
       [](NodeConstraint* c) {
         // Puts an integer at each of the 28 ids from 0x3000 to 0x31B0.
         for (std::int32_t id = 0x3000; id <= 0x31B0; id += 0x10) Flags(c)->SetInt32(id, 1);
       }},
      {"enumerations far out of range",
       [](NodeConstraint* c) {
         // A constraint for which Kind gives null has nothing to damage here and is stored as it
         // was built.
         if (!Kind(c)) return;
         for (std::int32_t id : {0x4100, 0x4110, 0x4210}) Kind(c)->SetInt32(id, INT32_MIN);
       }},
      {"numbers that are not finite",
       [](NodeConstraint* c) {
         if (!Kind(c)) return;
         for (std::int32_t id : {0x4100, 0x4200, 0x4220}) Kind(c)->SetFloat64(id, nan);
         for (std::int32_t id : {0x4000, 0x4010, 0x4020, 0x4030}) Kind(c)->SetVector(id, Vector{inf, nan, -inf, nan});
       }},
      {"links replaced by plain values",
       [](NodeConstraint* c) {
         if (!Kind(c)) return;
         // A reader that expects a link or a vector at these ids finds an integer instead.
         for (std::int32_t id : {0x4000, 0x4010, 0x4220}) Kind(c)->SetInt32(id, 5);
       }},
      {"groups missing",
       [](NodeConstraint* c) {
         // The integer takes the place of a whole group, so code that looks for a container at
         // 0x200 or 0x300 must cope without one.
         c->GetAttributeTree()->SetInt32(0x200, 0);
         c->GetAttributeTree()->SetInt32(0x300, 0);
       }},
  };
  for (const Damage& damage : damages) {
    // Each damage starts from a newly built scene, so the damages do not add up.
    SceneDocument source;
    TestProgram().currentDocument = &source;
    Scene scene = Build(source);
    for (NodeConstraint* constraint : scene.constraints) damage.apply(constraint);
    // The source is stored without an update, so the damaged values are first evaluated in the
    // loaded document.
    const std::vector<std::uint8_t> bytes = StoreRecord(source);
    SceneDocument loaded;
    TestProgram().currentDocument = &loaded;
    ASSERT_TRUE(ReadStore(loaded, bytes, scene.root->GetObjectId())) << damage.name;
    Exercise(loaded);
    Node* owner = Node::FromObject(loaded.GetClassLibrary()->FindObject(scene.owner->GetObjectId()));
    ASSERT_NE(owner, nullptr);
    // Surviving is not enough: a NaN or infinity let through by one constraint would show in the
    // owner's matrix.
    for (const auto& row : owner->GetWorldMatrix().m)
      for (double v : row) EXPECT_TRUE(std::isfinite(v)) << damage.name;
    TestProgram().currentDocument = &document;
  }
}

TEST_F(ConstraintSceneReaderTest, EveryMutatedPayloadLoadsOrFailsAndStaysUsable) {
  SceneDocument source;
  TestProgram().currentDocument = &source;
  Scene scene = Build(source);
  const std::vector<std::uint8_t> bytes = StoreRecord(source);
  const std::int32_t rootId = scene.root->GetObjectId();
  // About 1,500 bytes spread over the payload, turned over completely or in their lowest
  // bit by turns.
  const std::size_t step = bytes.size() / 1500 + 1;
  // The + 1 keeps the step at least 1 for small payloads. With 30,000 bytes the step is 30000 /
  // 1500 + 1 = 21, which gives 1,429 mutations.
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    std::vector<std::uint8_t> mutated = bytes;
    // i / step counts the mutations: even ones, starting with byte 0, flip all eight bits and odd
    // ones flip bit 0. Each round works on its own copy, so exactly one byte is wrong.
    mutated[i] ^= (i / step) % 2 ? 0x01 : 0xFF;
    SceneDocument loaded;
    TestProgram().currentDocument = &loaded;
    // A refused payload is a valid outcome. A payload that loads must also stand up to everything
    // in Exercise.
    if (ReadStore(loaded, mutated, rootId)) Exercise(loaded);
    TestProgram().currentDocument = &document;
  }
}

}  // namespace
}  // namespace QEL::test
