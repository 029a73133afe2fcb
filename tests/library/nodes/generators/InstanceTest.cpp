/*
 * Tests a node that shows another generator's mesh through a link instead of building its own. The
 * fixture puts a cube under a root; tests link instances to it, run Update and compare two views
 * of a node: BaseOf, the generated mesh, and Shown, the mesh with the node's tags applied. Pointer
 * comparisons tell whether a mesh is shared, and lists of x values tell whether the content
 * agrees. When a node that was already evaluated gets a new link or tag, the tests set its change
 * flags before the next Update.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Link.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/nodes/generators/NodeSurfacePolyInstance.h"

namespace QEL::test {

namespace {

// A modifier that moves every position by +1 in x.
class ShiftTag : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x18F3;
  static BaseClass* Make() { return new ShiftTag; }
  String GetClassName() const override { return u"ShiftTag"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool IsTag() const override { return true; }
  // Writes into the mesh it is handed. A node that passed its base mesh here instead of a copy
  // would have its base x values moved, which the modifier test would notice. Attach it only to
  // polygon nodes, since the cast is unchecked.
  void ApplyToGeometry(Node*, CustomData*& geometry, std::int32_t, bool& unchanged) override {
    SurfaceChannel* positions = static_cast<CustomDataSurfacePoly*>(geometry)->GetChannel(0);
    for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) positions->values[i].x += 1.0;
    unchanged = false;
  }
  void Evaluate(std::int32_t) override {}
};

// A null mesh gives an empty list, so two equal lists do not by themselves show that a mesh
// exists.
std::vector<double> Xs(const CustomDataSurfacePoly* mesh) {
  std::vector<double> xs;
  const SurfaceChannel* positions = mesh ? mesh->GetChannel(0) : nullptr;
  for (std::int32_t i = 0; positions && i < positions->values.GetCount(); ++i) xs.push_back(positions->values[i].x);
  return xs;
}

// Shared scene of one root and one cube, with the classes that the instance tests create directly
// or receive from MakeEditable.
class InstanceTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    RegisterSurfacePrimitives();
    RegisterGenerator(u"NodeSurfacePolyInstance", u"Poly Instance", NodeSurfacePolyInstance::kClassId, -1,
                      NodeSurfacePolyInstance::New, NodeSurfacePolyInstance::RegisterTemplate);
    if (!FindClassInfo(ShiftTag::kClassId)) RegisterClass(u"ShiftTag", u"Shift", ShiftTag::kClassId, -1, ShiftTag::Make, nullptr);
    // RegisterClass is called directly here, so the guard that RegisterGenerator has inside must
    // be written out.
    if (!FindClassInfo(NodeCompoundInstance::kClassId))
      RegisterClass(u"NodeCompoundInstance", u"Instance", NodeCompoundInstance::kClassId, 0x1281,
                    NodeCompoundInstance::NewObject, NodeCompoundInstance::BuildAttributeTemplate);
    RegisterGenerator(u"NodeSurfacePolyEdit", u"Poly Edit", NodeSurfacePolyEdit::kClassId, 0x121F,
                      NodeSurfacePolyEdit::New, NodeSurfacePolyEdit::BuildAttributeTemplate);
    // The root must exist before the cube, because AddNode falls back to it when no parent is
    // given.
    root = document.MakeRoot();
    cube = AddNode(NodeSurfacePolyCube::kClassId);
  }

  Node* AddNode(std::int32_t classId, Node* parent = nullptr) {
    Node* node = document.Add(classId);
    Node::AddChild(parent ? parent : root, node, nullptr);
    return node;
  }

  NodeSurfacePolyInstance* InstanceOf(Node* source) {
    Node* made = AddNode(NodeSurfacePolyInstance::kClassId);
    EXPECT_NE(made, nullptr);
    if (!made) return nullptr;
    Retarget(made, source);
    return static_cast<NodeSurfacePolyInstance*>(made);
  }

  // The link holds an object id, with -1 for no target. A failed ASSERT leaves only this helper,
  // and the calling test runs on.
  static void Retarget(Node* instance, Node* target) {
    Link* link = Values(instance).GetLink(NodeSurfacePolyInstance::kSourceLinkId);
    ASSERT_NE(link, nullptr);
    link->SetTarget(instance->GetDocument(), target ? target->GetObjectId() : -1);
  }

  // The order is marked dirty each time because tests add nodes and change links between updates,
  // which alters what must be evaluated first.
  void Update() {
    Library().SetOrderDirty();
    Library().Update();
  }

  static CustomDataSurfacePoly* Shown(Node* node) { return static_cast<NodeSurfacePoly*>(node)->GetMesh(); }
  static CustomDataSurfacePoly* BaseOf(Node* node) { return static_cast<NodeSurfacePoly*>(node)->GetBaseMesh(); }

  Node* root = nullptr;
  Node* cube = nullptr;
};

TEST_F(InstanceTest, ShowsTheSourcesCurrentGeneratedMeshAndFollowsItsSize) {
  NodeSurfacePolyInstance* instance = InstanceOf(cube);
  Update();
  ASSERT_NE(Shown(instance), nullptr);
  // Equal content in a different object: the instance shows a mesh of its own, not the cube's
  // base.
  EXPECT_NE(Shown(instance), BaseOf(cube));
  EXPECT_EQ(Xs(Shown(instance)), Xs(BaseOf(cube)));

  Values(cube).SetFloat64(NodeSurfacePolyCube::kWidthId, 3.0);
  cube->InvalidateAttribute(NodeSurfacePolyCube::kWidthId);
  Update();
  const std::vector<double> xs = Xs(Shown(instance));
  ASSERT_FALSE(xs.empty());
  // A width of 3 centred on the origin puts each vertex at x = -1.5 or 1.5.
  for (double x : xs) EXPECT_DOUBLE_EQ(std::abs(x), 1.5);
  EXPECT_EQ(xs, Xs(BaseOf(cube)));
}

TEST_F(InstanceTest, BuildHandsOutTheSourcesMeshUncopiedAndTimed) {
  NodeSurfacePolyInstance* instance = InstanceOf(cube);
  Update();
  // Taken after Update, so the builds done there are not counted below.
  const std::int32_t first = events.GetListedCount();
  // The result still belongs to the cube, so it is held as a raw pointer and not passed through
  // the fixture's Build.
  CustomData* built = instance->BuildGeometry(true);
  EXPECT_EQ(built, BaseOf(cube));
  instance->SetGeometry(built);
  EXPECT_EQ(instance->GetGeometry(), BaseOf(cube));
  const std::vector<EventRecord> logged = EventsSince(first);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Instance"));
}

TEST_F(InstanceTest, ModifiersStayWithTheNodeTheyAreAttachedTo) {
  NodeSurfacePolyInstance* instance = InstanceOf(cube);
  Node* onCube = document.Add(ShiftTag::kClassId);
  Node::AddTag(cube, onCube, nullptr);
  cube->SetChangeFlags(BaseClass::kAllChanged);
  Update();
  const std::vector<double> base = Xs(BaseOf(cube));
  // The cube's tag must not reach the instance, which starts from the cube's base mesh and not
  // from the shown one.
  EXPECT_EQ(Xs(Shown(instance)), base);
  EXPECT_NE(Xs(Shown(cube)), base);

  Node::AddTag(instance, document.Add(ShiftTag::kClassId), nullptr);
  instance->SetChangeFlags(BaseClass::kAllChanged);
  Update();
  // Each node is now shifted once by its own tag: a base x of 0.5 shows as 1.5 in both. If the
  // cube's tag leaked through, the instance would show 2.5.
  EXPECT_EQ(Xs(Shown(instance)), Xs(Shown(cube)));
  EXPECT_EQ(Xs(BaseOf(cube)), base);
}

TEST_F(InstanceTest, AnInstanceOfAnInstanceShowsTheFirstGeneratedMesh) {
  NodeSurfacePolyInstance* first = InstanceOf(cube);
  NodeSurfacePolyInstance* second = InstanceOf(first);
  Update();
  // The chain resolves to the cube's own mesh, not to a copy held by the first instance.
  EXPECT_EQ(second->GetGeometry(), BaseOf(cube));
  EXPECT_EQ(Xs(Shown(second)), Xs(BaseOf(cube)));
}

TEST_F(InstanceTest, SelfLinksLoopsAndWrongTargetsGiveNoGeometry) {
  NodeSurfacePolyInstance* a = InstanceOf(cube);
  NodeSurfacePolyInstance* b = InstanceOf(cube);
  Node* group = AddNode(ClassId::NodeGroup);
  Update();
  struct {
    Node* aTarget;
    Node* bTarget;
  } cases[] = {{a, cube}, {b, a}, {group, cube}, {nullptr, cube}};
  std::int32_t row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(row++);
    Retarget(a, c.aTarget);
    Retarget(b, c.bTarget);
    a->SetChangeFlags(BaseClass::kAllChanged);
    b->SetChangeFlags(BaseClass::kAllChanged);
    Update();
    EXPECT_EQ(a->GetGeometry(), nullptr);
    EXPECT_EQ(a->BuildGeometry(true), nullptr);
    EXPECT_EQ(Shown(a), nullptr);
    // Only the loop row leaves b without geometry; in the others it is linked to the cube.
    if (c.bTarget == a) {
      EXPECT_EQ(b->GetGeometry(), nullptr);
      EXPECT_EQ(Shown(b), nullptr);
    }
  }
}

TEST_F(InstanceTest, DeletingTheSourceEmptiesTheInstance) {
  NodeSurfacePolyInstance* instance = InstanceOf(cube);
  Update();
  ASSERT_NE(Shown(instance), nullptr);
  Library().RemoveObject(cube, nullptr);
  // The member would otherwise keep pointing at the removed node.
  cube = nullptr;
  // No change flag is set on the instance, so the update itself has to notice that the source is
  // gone.
  Update();
  EXPECT_EQ(instance->GetGeometry(), nullptr);
  EXPECT_EQ(Shown(instance), nullptr);
}

TEST_F(InstanceTest, MadeWithoutAttributesItHasAnEmptySourceLink) {
  // Made with AddNode and not InstanceOf, so that the link stays as the node created it.
  Node* instance = AddNode(NodeSurfacePolyInstance::kClassId);
  ASSERT_NE(instance, nullptr);
  const Link* link = Values(instance).GetLink(NodeSurfacePolyInstance::kSourceLinkId);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetTargetId(), -1);
  Update();
  EXPECT_EQ(Shown(instance), nullptr);
  Retarget(instance, cube);
  instance->SetChangeFlags(BaseClass::kAllChanged);
  Update();
  EXPECT_EQ(Xs(Shown(instance)), Xs(BaseOf(cube)));
}

TEST_F(InstanceTest, ACompoundInstanceOfACubeShowsTheCube) {
  Node* compound = AddNode(NodeCompoundInstance::kClassId);
  Node* source = AddNode(NodeSurfacePolyCube::kClassId, compound);
  // Turns the cube added under the compound into the source that its generated copies refer to.
  compound->BindSourcesToChildren();
  compound->SetChangeFlags(BaseClass::kAllChanged);
  Update();
  ASSERT_GE(compound->GetGeneratedCount(), 1);
  Node* copy = compound->GetGenerated(0);
  ASSERT_EQ(copy->GetClassId(), NodeSurfacePolyInstance::kClassId);
  EXPECT_EQ(copy->GetGeometry(), BaseOf(source));
  EXPECT_EQ(Xs(Shown(copy)), Xs(BaseOf(source)));
  // It stores no mesh of its own; made editable, it edits the source's current mesh.
  EXPECT_EQ(static_cast<NodeSurface*>(copy)->GetBaseGeometry(), nullptr);
  // The new width makes the current mesh differ from the one first shown, so the comparison at the
  // end would expose an outdated mesh.
  Values(source).SetFloat64(NodeSurfacePolyCube::kWidthId, 3.0);
  source->InvalidateAttribute(NodeSurfacePolyCube::kWidthId);
  Update();
  // The compound made its copies again.
  ASSERT_GE(compound->GetGeneratedCount(), 1);
  // Fetched again because the pointer from before the update refers to an earlier copy.
  copy = compound->GetGenerated(0);
  Node* editable = copy->MakeEditable(nullptr);
  ASSERT_NE(editable, copy);
  EXPECT_EQ(editable->GetClassId(), NodeSurfacePolyEdit::kClassId);
  EXPECT_EQ(Xs(BaseOf(editable)), Xs(BaseOf(source)));
}

}  // namespace

}  // namespace QEL::test
