#include "library/data/Link.h"

#include <gtest/gtest.h>

#include "StoreTestFixture.h"
#include "library/core/MemoryStream.h"

namespace QEL::test {
namespace {

// All four ids lie in the 0x1000 range (0x1510 & 0xF000 is 0x1000), so StandIn::Init gives these
// objects a node group with a parent id. SetParent on a tag relies on that group.
constexpr std::int32_t kSurface = 0x1510;
constexpr std::int32_t kCurve = 0x1710;
constexpr std::int32_t kEnvironment = 0x1D10;
constexpr std::int32_t kTag = 0x1810;

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandIns();
    // SetUp runs for each test, but class registrations last for the whole program, so the flag
    // lets them happen once.
    static bool registered = false;
    if (!registered) {
      registered = true;
      RegisterClass(u"Surface", u"Surface", kSurface, -1, Make<StandIn<kSurface>>, nullptr);
      RegisterClass(u"Curve", u"Curve", kCurve, -1, Make<StandIn<kCurve>>, nullptr);
      RegisterClass(u"Environment", u"Environment", kEnvironment, -1, Make<StandIn<kEnvironment>>, nullptr);
      RegisterClass(u"Tag", u"Tag", kTag, -1, Make<StandIn<kTag>>, nullptr);
    }
    TestProgram().currentDocument = &document;
  }
  // The document is a member and dies with the fixture, while the services live on; clearing the
  // pointer keeps them from holding a dead document.
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  StoreDocument document;
};

// Runs one owner's links of eight kinds against the same eleven candidates. The general kind
// 0x7000 turns down just the owner itself and the object that depends on it; the others narrow the
// choice further.
TEST_F(LinkTest, EachKindAcceptsItsTargets) {
  BaseClass* owner = AddNew(document, kPlainClass);
  BaseClass* node = AddNew(document, kNodeClass);
  BaseClass* surface = AddNew(document, kSurface);
  BaseClass* curve = AddNew(document, kCurve);
  BaseClass* environment = AddNew(document, kEnvironment);
  BaseClass* texture = AddNew(document, kTextureClass);
  BaseClass* material = AddNew(document, kMaterialClass);
  BaseClass* root = AddNew(document, kRootClass);
  BaseClass* tag = AddNew(document, kTag);
  BaseClass* hidden = AddNew(document, kNodeClass);
  // This flag in the node group makes 0x7100 refuse a node that it would otherwise accept, while
  // 0x7000 still takes it.
  hidden->GetAttributeGroup(kNodeGroup)->SetBool(0x2500, true);
  auto* dependant = static_cast<NodeObject*>(AddNew(document, kNodeClass));
  // With this edge the dependant needs the owner, so a link from the owner back to it would close
  // a cycle.
  dependant->forcedDependency = owner;
  document.GetClassLibrary()->Update();

  // The order must match the columns of accepts, and the loop below repeats the count 11.
  BaseClass* candidates[] = {owner, node, surface, curve, environment, texture, material, root, tag, hidden, dependant};
  struct Row {
    std::int32_t kind;
    bool accepts[11];
  };
  //                  owner  node   surf   curve  env    tex    mat    root   tag    hidden dependant
  const Row rows[] = {
      {0x7000, {false, true, true, true, true, true, true, true, true, true, false}},
      {0x7100, {false, true, true, true, true, false, false, false, false, false, false}},
      {0x7110, {false, false, true, false, false, false, false, false, false, false, false}},
      {0x7111, {false, false, true, false, false, false, false, false, false, false, false}},
      {0x7120, {false, false, false, true, false, false, false, false, false, false, false}},
      {0x7130, {false, false, false, false, true, false, false, false, false, false, false}},
      {0x7200, {false, false, false, false, false, true, false, false, false, false, false}},
      {0x7300, {false, false, false, false, false, false, true, false, false, false, false}},
  };
  for (const Row& row : rows) {
    Link* link = CreateLink(nullptr, owner->GetObjectId(), row.kind);
    ASSERT_NE(link, nullptr) << row.kind;
    EXPECT_EQ(link->GetClassId(), row.kind);
    // A failure prints the kind in decimal and then the column: "28928 9" is kind 0x7100 with the
    // hidden node.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(link->CanLinkTo(candidates[i]), row.accepts[i]) << row.kind << " " << i;
    EXPECT_FALSE(link->CanLinkTo(nullptr));
    delete link;
  }
}

// The unrelated node is accepted, which shows that the two refusals come from the tag's parent and
// not from the target being a node.
TEST_F(LinkTest, TagOwnersCannotPointAtTheirParentOrWhatDependsOnIt) {
  BaseClass* parent = AddNew(document, kNodeClass);
  BaseClass* tag = AddNew(document, kTag);
  SetParent(tag, parent);
  auto* follower = static_cast<NodeObject*>(AddNew(document, kNodeClass));
  follower->forcedDependency = parent;
  BaseClass* other = AddNew(document, kNodeClass);
  document.GetClassLibrary()->Update();
  Link* link = LinkNode::CreateForObject(tag->GetObjectId());
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->CanLinkTo(parent));
  EXPECT_FALSE(link->CanLinkTo(follower));
  EXPECT_TRUE(link->CanLinkTo(other));
  delete link;
}

TEST_F(LinkTest, TargetsCopiesAndRecords) {
  BaseClass* owner = AddNew(document, kPlainClass);
  BaseClass* target = AddNew(document, kTextureClass);
  Link* link = LinkTexture::CreateForObject(owner->GetObjectId());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetTargetId(), -1);
  EXPECT_TRUE(link->GetOption4144());
  EXPECT_EQ(link->GetOwner(&document), owner);
  link->SetTarget(&document, target->GetObjectId());
  EXPECT_EQ(link->GetTarget(&document), target);
  EXPECT_TRUE(link->GetAttributes()->GetString(Link::kTargetName) == target->GetName());
  // An id that finds no object replaces the stored name with a placeholder. The real target is set
  // again afterwards because the clone and the record are compared with it.
  link->SetTarget(&document, 999);
  EXPECT_TRUE(link->GetAttributes()->GetString(Link::kTargetName) == String(u" --- "));
  link->SetTarget(&document, target->GetObjectId());

  Link* copy = link->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetClassId(), 0x7200);
  EXPECT_NE(copy->GetAttributes(), link->GetAttributes());
  EXPECT_EQ(copy->GetTargetId(), target->GetObjectId());

  MemoryStream stream;
  ASSERT_TRUE(link->Write(stream));
  stream.SetPosition(0);
  // The caller picks the kind before reading; the target id then comes from the record.
  Link* read = CreateLink(nullptr, -1, 0x7200);
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->Read(stream));
  EXPECT_EQ(read->GetTargetId(), target->GetObjectId());
  EXPECT_EQ(CreateLink(nullptr, 0, 0x7400), nullptr);
  delete link;
  delete copy;
  delete read;
}

TEST_F(LinkTest, UnresolvedTargetsAddNoDependencyAndFlagTheOwner) {
  BaseClass* owner = AddNew(document, kPlainClass);
  BaseClass* target = AddNew(document, kPlainClass);
  LinkTo(owner, target);
  // Fetched back from the owner's tree, which keeps it, so the edits below reach the link that the
  // sort looks at and the test doesn't delete it.
  Link* link = owner->GetAttributeTree()->GetLink(kLinkId);
  link->GetAttributes()->SetBool(Link::kNoDependency, true);
  document.GetClassLibrary()->Update();
  EXPECT_EQ(owner->GetDependencies().GetCount(), 0);
  EXPECT_TRUE(link->GetOption4144());

  link->GetAttributes()->SetBool(Link::kNoDependency, false);
  // Written straight into the container, because SetTarget would also change the stored name.
  link->GetAttributes()->SetInt32(Link::kTargetId, 4321);
  // Starting from cleared flags proves that kAllChanged at the end was raised by the sort. The
  // unresolved id itself must survive it.
  owner->ClearChangeFlags();
  document.GetClassLibrary()->SetOrderDirty();
  document.GetClassLibrary()->SortByDependencies();
  EXPECT_FALSE(link->GetOption4144());
  EXPECT_EQ(link->GetTargetId(), 4321);
  EXPECT_EQ(owner->GetDependencies().GetCount(), 0);
  EXPECT_EQ(owner->GetChangeFlags(), BaseClass::kAllChanged);
}

}  // namespace
}  // namespace QEL::test
