/*
 * Checks the constraint rows of the class table and one constraint at work. The first test makes
 * an object of each listed class and compares its names and template; the second builds a small
 * scene in which one node is aimed at another and lets the class library evaluate it. Link kinds
 * are registered before each test and cleared after it, since constraints reach their targets
 * through links.
 */
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Link.h"
#include "library/data/LinkRegistry.h"
#include "library/nodes/constraints/NodeConstraintNodeDirection.h"

namespace QEL::test {
namespace {

class ConstraintClassTableTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    RegisterLinkKinds();
  }
  void TearDown() override {
    // Undoes the registration of SetUp before the base fixture shuts down, so the next test can
    // register again.
    ClearLinkFactories();
    DocumentFixture::TearDown();
  }
};

TEST_F(ConstraintClassTableTest, EveryConstraintRowMakesItsClassWithItsTemplate) {
  // The display name and the template name are separate: 0x1913 is "Object Distance Constraint" in
  // the table but "Distance Constraint" as a template. A null template name means that no template
  // may be found for the class.
  struct Case {
    std::int32_t classId;
    const char16_t* displayName;
    const char16_t* templateName;
  };
  const Case cases[] = {
      {0x1900, u"Constraint", u"Constraint"},
      {0x1910, u"Lock Position Constraint", u"Lock Position Constraint"},
      {0x1911, u"Lock XForm Constraint", u"Lock XForm Constraint"},
      {0x1912, u"Object Average Constraint", nullptr},
      {0x1913, u"Object Distance Constraint", u"Distance Constraint"},
      {0x1914, u"Object Offset Constraint", u"Offset Constraint"},
      {0x1915, u"Object Direction Constraint", u"Direction Constraint"},
      {0x1916, u"Curve Align Constraint", u"Curve Align Constraint"},
  };
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  for (const Case& c : cases) {
    const ClassInfo* info = FindClassInfo(c.classId);
    ASSERT_NE(info, nullptr) << std::hex << c.classId;
    EXPECT_EQ(info->displayName, String(c.displayName));
    const AttributeTemplate* found = FindTemplate(c.classId);
    if (c.templateName) {
      ASSERT_NE(found, nullptr) << std::hex << c.classId;
      EXPECT_EQ(found->GetName(), String(c.templateName));
    } else {
      EXPECT_EQ(found, nullptr);
    }
    BaseClass* object = CreateObjectOfClass(&document, nullptr, c.classId);
    ASSERT_NE(object, nullptr) << std::hex << c.classId;
    EXPECT_EQ(object->GetClassId(), c.classId);
    EXPECT_TRUE(Node::FromObject(object)->IsTag());
    // The object was never added to the library, so it is destroyed here, before the document
    // goes.
    object->Destroy(nullptr);
  }
}

TEST_F(ConstraintClassTableTest, AimedNodeOfADocumentTurnsOnEvaluation) {
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  ClassLibrary& library = *document.GetClassLibrary();
  BaseClass* root = CreateObjectOfClass(&document, nullptr, 0x1F00);
  library.AddObject(root, nullptr);
  document.GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
  Node* owner = Node::FromObject(CreateObjectOfClass(&document, nullptr, 0x1000));
  Node* target = Node::FromObject(CreateObjectOfClass(&document, nullptr, 0x1000));
  // Both nodes hang directly under the root, so their translations share one space and the aim can
  // be worked out from them alone.
  for (Node* node : {owner, target}) {
    library.AddObject(node, nullptr);
    Node::AddChild(Node::FromObject(root), node, nullptr);
  }
  target->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{5, 0, 5, 1});
  auto* direction = NodeConstraintNodeDirection::CreateAndInit(&document);
  ASSERT_NE(direction, nullptr);
  library.AddObject(direction, nullptr);
  // The constraint acts on the node it is a tag of; the link set next names only what to aim at.
  Node::AddTag(owner, direction, nullptr);
  direction->SetLinkTarget(NodeConstraint::kTargetLinkId, target);
  // The order is marked dirty before the update so that the new tag and its link are taken into
  // account.
  library.SetOrderDirty();
  library.Update();
  const Vector rotation = owner->GetXFormAttributes()->GetVector(Node::kRotationId);
  EXPECT_NEAR(rotation.x, 0.0, 1e-9);
  // The owner stays at the origin and the target is at (5, 0, 5). Equal offsets on x and z make a
  // turn of 45 degrees about y, negative in this convention, and with no height difference x and z
  // stay 0.
  EXPECT_NEAR(rotation.y, -45.0, 1e-9);
  EXPECT_NEAR(rotation.z, 0.0, 1e-9);
}

}  // namespace
}  // namespace QEL::test
