/*
 * Checks how tags give materials to the faces of a surface and to the fragments of a curve.
 * Surface tests attach tags to a cube, evaluate the library once and read the material ids from
 * the resulting mesh; the curve test calls ApplyToGeometry itself on a local curve. The two follow
 * opposite rules: on faces the first matching tag with a material wins, on curve fragments the
 * last tag applied does. The order in which tags are attached or applied is therefore part of each
 * test.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../../generators/GeneratorFixture.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/shading/Material.h"

namespace QEL::test {

namespace {

class ShadingAssignTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    RegisterSurfacePrimitives();
    // Registration is skipped for classes that are already known, so SetUp can run before each
    // test in one process.
    if (!FindClassInfo(NodeModifier::kClassId))
      RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                    NodeModifier::BuildAttributeTemplate);
    if (!FindClassInfo(NodeShadingAssign::kClassId))
      RegisterClass(u"NodeShadingAssign", u"Shading Assign", NodeShadingAssign::kClassId, 0x4400,
                    NodeShadingAssign::NewObject, NodeShadingAssign::BuildAttributeTemplate);
    if (!FindClassInfo(Material::kClassId))
      RegisterClass(u"Material", u"Material", Material::kClassId, -1, Material::NewObject,
                    Material::BuildAttributeTemplate);
    cube = Add<NodeSurfacePolyCube>();
    a = AddMaterial();
    b = AddMaterial();
    // A fatal failure in SetUp keeps the test body from running, so the tests use a and b without
    // checking them.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }

  // The material is put into the library here, because tags refer to it by object id and not by
  // pointer. A failed creation returns null and is caught in SetUp.
  BaseClass* AddMaterial() {
    BaseClass* material = CreateObjectOfClass(&document, nullptr, Material::kClassId);
    if (material) Library().AddObject(material, nullptr);
    return material;
  }

  // A tag on the owner, attached as the attach command will: the owner re-runs its stack.
  NodeShadingAssign* Attach(Node* owner, BaseClass* material, std::int32_t selector, std::int32_t sides = 0) {
    NodeShadingAssign* tag = NodeShadingAssign::Create(&document);
    EXPECT_NE(tag, nullptr);
    Library().AddObject(tag, nullptr);
    // An id of -1 stands for no material, which is how a test asks for an empty link.
    tag->GetMaterialLink()->SetTarget(&document, material ? material->GetObjectId() : -1);
    tag->GetLevel3Attributes()->SetInt32(NodeShadingAssign::kSelectorId, selector);
    tag->GetLevel3Attributes()->SetInt32(NodeShadingAssign::kSidesId, sides);
    Node::AddTag(owner, tag, nullptr);
    owner->SetChangeFlags(BaseClass::kAllChanged);
    return tag;
  }

  // Attach only marks the owner as changed; the stack runs here. A test can thus attach several
  // tags and evaluate them together.
  CustomDataSurfacePoly& Evaluated() {
    Library().SetOrderDirty();
    Library().Update();
    return *static_cast<NodeSurfacePoly*>(cube)->GetMesh();
  }

  // Copies the mesh's table of referenced object ids in its own order, so that a test can compare
  // both content and order.
  static std::vector<std::int32_t> UsedIds(const CustomDataSurfacePoly& mesh) {
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < mesh.GetObjectIdCount(); ++i) ids.push_back(mesh.GetObjectId(i));
    return ids;
  }

  Node* cube = nullptr;
  BaseClass* a = nullptr;
  BaseClass* b = nullptr;
};

TEST_F(ShadingAssignTest, TheFirstTagReachingAFaceGivesItsMaterial) {
  // Selector 3 reaches only group 3, while selector 0 reaches each face. If the later tag won, b
  // would be everywhere.
  Attach(cube, a, 3);
  Attach(cube, b, 0);
  const CustomDataSurfacePoly& mesh = Evaluated();
  const FaceArray& faces = mesh.GetFaces();
  ASSERT_GT(faces.GetCount(), 0);
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    const std::int32_t expected = faces[f].shadingGroup == 3 ? a->GetObjectId() : b->GetObjectId();
    EXPECT_EQ(faces[f].frontMaterialId, expected) << f;
    EXPECT_EQ(faces[f].backMaterialId, expected) << f;
  }
  // The id table follows first use: the material of face 0 comes first, whichever of the two that
  // is.
  const std::vector<std::int32_t> byFirstFace = faces[0].shadingGroup == 3
                                                    ? std::vector<std::int32_t>{a->GetObjectId(), b->GetObjectId()}
                                                    : std::vector<std::int32_t>{b->GetObjectId(), a->GetObjectId()};
  EXPECT_EQ(UsedIds(mesh), byFirstFace);
  // The base mesh keeps no material.
  EXPECT_EQ(static_cast<NodeSurfacePoly*>(cube)->GetBaseMesh()->GetFaces()[0].frontMaterialId, -1);
}

TEST_F(ShadingAssignTest, ATagAloneLeavesTheOtherFacesUnassigned) {
  Attach(cube, a, 3);
  const CustomDataSurfacePoly& mesh = Evaluated();
  const std::vector<std::int32_t> ids = UsedIds(mesh);
  // The value -1 of the unassigned faces takes an entry of its own in the table, next to the id of
  // a.
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(std::find(ids.begin(), ids.end(), -1), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), a->GetObjectId()), ids.end());
}

TEST_F(ShadingAssignTest, SidesFillFrontThenBackAndAnEmptyLinkLeavesFacesToLaterTags) {
  // This tag reaches all faces before the others but has no material. Were it to claim them, both
  // sides would stay at -1. The next two then fill one side each: sides 1 is the front, 2 the
  // back, and the default 0 covers both.
  Attach(cube, nullptr, 0);
  Attach(cube, a, 0, 1);
  Attach(cube, b, 0, 2);
  const CustomDataSurfacePoly& mesh = Evaluated();
  for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f) {
    EXPECT_EQ(mesh.GetFaces()[f].frontMaterialId, a->GetObjectId());
    EXPECT_EQ(mesh.GetFaces()[f].backMaterialId, b->GetObjectId());
  }
}

// Selectors below 16 match their own group, so 15 does not reach 16. From 16 up the exact number
// no longer counts: 20 matches 16, 17 and 40, but not 15. Zero and -2 match whatever group they
// are given here.
TEST_F(ShadingAssignTest, SelectorsFromSixteenUpMatchEveryHighGroup) {
  const struct {
    std::int32_t selector;
    std::int32_t group;
    bool matched;
  } cases[] = {{0, 5, true}, {-2, 40, true}, {3, 3, true}, {3, 4, false}, {20, 16, true}, {20, 17, true},
               {20, 40, true}, {20, 15, false}, {16, 20, true}, {15, 16, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(NodeShadingAssign::MatchesSelector(c.selector, c.group), c.matched) << c.selector << " " << c.group;
  }
}

TEST_F(ShadingAssignTest, OnACurveTheLastTagWinsAndOnlyMaterialsCount) {
  CustomDataCurve curve;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(curve.GetFragments().Add(new CurveFragment));
  NodeShadingAssign* first = NodeShadingAssign::Create(&document);
  NodeShadingAssign* second = NodeShadingAssign::Create(&document);
  Library().AddObject(first, nullptr);
  Library().AddObject(second, nullptr);
  first->GetMaterialLink()->SetTarget(&document, a->GetObjectId());
  second->GetMaterialLink()->SetTarget(&document, b->GetObjectId());
  CustomData* geometry = &curve;
  bool unchanged = true;
  // Applied by hand in stack order, with no evaluation: the second call overwrites what the first
  // wrote to both fragments.
  first->ApplyToGeometry(cube, geometry, 0, unchanged);
  second->ApplyToGeometry(cube, geometry, 0, unchanged);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(curve.GetFragments()[i]->material, b->GetObjectId());
  // A link to a node, as a damaged file may hold, assigns no material.
  second->GetMaterialLink()->SetTarget(&document, cube->GetObjectId());
  EXPECT_EQ(second->GetMaterialId(), -1);
  // The link changed after the tag had been applied, so the tag is marked as changed before it is
  // applied again.
  second->SetChangeFlags(BaseClass::kAllChanged);
  second->ApplyToGeometry(cube, geometry, 0, unchanged);
  // The fragment held b until now. A tag without a usable material resets it to -1, unlike on
  // faces, where it leaves the choice to others.
  EXPECT_EQ(curve.GetFragments()[0]->material, -1);
}

TEST_F(ShadingAssignTest, TheTagIsMadeForSurfacesAndCurvesWithoutDependingOnItsMaterial) {
  NodeShadingAssign* tag = Attach(cube, a, 0);
  const Link* link = tag->GetMaterialLink();
  ASSERT_NE(link, nullptr);
  // The link carries the no-dependency mark, and after Update has rebuilt the order the tag indeed
  // does not depend on a.
  EXPECT_TRUE(link->GetAttributes()->GetBool(Link::kNoDependency));
  Library().SetOrderDirty();
  Library().Update();
  EXPECT_FALSE(tag->DependsOn(a));
  EXPECT_TRUE(tag->CanAttachTo(cube));
  // Null, another tag and a plain group are all refused as owners; only the cube is accepted.
  EXPECT_FALSE(tag->CanAttachTo(nullptr));
  EXPECT_FALSE(tag->CanAttachTo(tag));
  EXPECT_FALSE(tag->CanAttachTo(document.Add(ClassId::NodeGroup)));
  EXPECT_EQ(tag->GetIconId(), 144);
}

}  // namespace

}  // namespace QEL::test
