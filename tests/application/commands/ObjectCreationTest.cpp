/*
 * Runs create commands by id against a started library and checks what each leaves in the scene:
 * objects, parents, tags, links, selection and undo steps. The first fixture swaps some class
 * factories for small local classes, so that a command's own work shows apart from the real nodes
 * and failing factories can be tried. The second keeps the program's classes and also checks
 * evaluated results such as face counts, bounds and world matrices. Where those tests write
 * attributes or links directly, they mark the node as changed and finish the scene edit before
 * reading results.
 */
#include "application/ObjectCreation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "library/tools/Tool.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

// Stand-ins of the classes the create commands make, as far as the commands use them.
template <std::int32_t kId>
class Plain : public Node {
 public:
  // Has the form of a class table factory, so it can be put straight into a row. The template
  // argument gives each use its own class id.
  static BaseClass* Make() { return new Plain; }
  String GetClassName() const override { return u"Plain"; }
  std::int32_t GetClassId() const override { return kId; }
};

// A class with a level-2 group of its own, as lights and constraints have.
template <std::int32_t kId, bool kTag>
class Leveled : public Node {
 public:
  static BaseClass* Make() { return new Leveled; }
  String GetClassName() const override { return u"Leveled"; }
  std::int32_t GetClassId() const override { return kId; }
  // The level is the same 0x200 under which Init stores the container and from which the fixture's
  // Own reads it.
  std::int32_t GetClassLevel() const override { return 0x200; }
  bool IsTag() const override { return kTag; }
  // The base class is initialised first, because the last line needs its attribute tree. Any
  // failing step returns false, and the nothrow allocation turns a lack of memory into that same
  // result.
  bool Init() override {
    if (!Node::Init()) return false;
    auto* own = new (std::nothrow) DataContainer(String(), kId);
    if (!own) return false;
    // The value starts at -1, which no light command in these tests leaves behind, so an unset
    // light type is told apart from type 0.
    own->SetInt32(0x3000, -1);
    // Tags also get a link, where the target commands store the handle the constraint refers to.
    if (kTag) own->SetLink(0x4000, LinkNode::CreateForObject(GetObjectId()));
    return GetAttributeTree()->SetContainer(0x200, own);
  }
};

using Light = Leveled<0x1300, false>;
using DirectionConstraint = Leveled<0x1915, true>;

// Carries the tool id that creating an editable curve looks for, so the test can see it become the
// current tool.
class PointTool : public Tool {
 public:
  std::int32_t GetClassId() const override { return 0x4570; }
};

// A factory that fails, for trying out how commands cope when an object cannot be made.
BaseClass* MakeNothing() { return nullptr; }

class ObjectCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    CFileDialog::ClearAnswers();
    folder = test::UseFreshConfigFolder("vantor-creation");
    ASSERT_TRUE(library.Startup(nullptr));
    // Only the factory of each row is replaced, after Startup, and the rest of the row stays in
    // use. Classes not listed here are still made by the program's own factories.
    FindClassInfo(0x1300)->factory = Light::Make;
    FindClassInfo(0x1200)->factory = Plain<0x1200>::Make;
    FindClassInfo(0x1B10)->factory = Plain<0x1B10>::Make;
    FindClassInfo(0x1915)->factory = DirectionConstraint::Make;
    FindClassInfo(0x1D10)->factory = Plain<0x1D10>::Make;
    // Leaves room in the history, since a count held at its limit could not show the added step.
    Scene().GetHistory()->SetDepthLimit(32);
  }
  void TearDown() override {
    Scene().SetModified(false);
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }
  ClassLibrary& Objects() { return *Scene().GetClassLibrary(); }
  Node* Root() { return Node::FromObject(Scene().GetRootNode()); }
  // Gives the level 0x200 group, which among the local classes Leveled sets up and Plain does not.
  static DataContainer* Own(const BaseClass* object) { return object->GetAttributeGroup(0x200); }
  static Vector Translation(const Node* node) { return node->GetXFormAttributes()->GetVector(Node::kTranslationId); }

  std::filesystem::path folder;
  Library library;
};

TEST_F(ObjectCreation, ATargetLightIsThreeObjectsInOneUndoStep) {
  const std::int32_t objects = Objects().GetObjectCount();
  const std::int32_t children = Root()->GetChildCount();
  const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
  Node* light = Node::FromObject(CreateObjectByCommand(0x1293, -1, true));
  ASSERT_NE(light, nullptr);
  // The three are the light, its handle and the constraint that ties them together.
  EXPECT_EQ(Objects().GetObjectCount(), objects + 3);
  ASSERT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
  EXPECT_EQ(Scene().GetHistory()->GetUndo(0)->GetLabel(), String(u"Creating ") + light->GetName());
  // The name comes from the command's side and not from GetClassName, which returns "Leveled" for
  // this class.
  EXPECT_EQ(light->GetName(), String(u"Light 1"));
  EXPECT_EQ(Own(light)->GetInt32(0x3000), 2);
  EXPECT_EQ(Translation(light).y, 2.0);
  EXPECT_EQ(Translation(light).z, 0.0);

  // The root gains two children and not three, because the constraint hangs on the light as a tag.
  ASSERT_EQ(Root()->GetChildCount(), children + 2);
  EXPECT_EQ(Root()->GetChild(children), light);
  Node* handle = Root()->GetChild(children + 1);
  EXPECT_EQ(handle->GetClassId(), 0x1B10);
  ASSERT_EQ(light->GetTagCount(), 1);
  Node* constraint = light->GetTag(0);
  EXPECT_EQ(constraint->GetClassId(), 0x1915);
  // The link is resolved through the scene and must lead to the handle that this same command
  // made.
  EXPECT_EQ(Own(constraint)->GetLink(0x4000)->GetTarget(&Scene()), handle);
  // The handle was made in the same step but is not selected, so the user goes on with the light.
  ASSERT_EQ(Objects().GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
  EXPECT_EQ(Objects().GetSelected(ClassLibrary::kSelectionNodes, 0), light);

  // One undo takes back the three objects, their places under the root and the selection.
  Scene().GetHistory()->Undo();
  EXPECT_EQ(Objects().GetObjectCount(), objects);
  EXPECT_EQ(Root()->GetChildCount(), children);
  EXPECT_EQ(Objects().GetSelectedCount(ClassLibrary::kSelectionNodes), 0);
}

// Several commands share a class and differ in what they write afterwards. A row with made = 3 is
// a target variant: 0x12A1 puts its camera at y = 2, z = -2 and adds a handle and a constraint.
TEST_F(ObjectCreation, VariantsOfOneClass) {
  struct Case {
    std::int32_t command;
    std::int32_t classId;
    std::int32_t lightType;
    double y, z;
    std::int32_t made;
  };
  const Case cases[] = {
      {0x1290, 0x1300, 0, 0, 0, 1},  {0x1291, 0x1300, 1, 0, 0, 1}, {0x1292, 0x1300, 2, 0, 0, 1},
      {0x1294, 0x1300, 3, 0, 0, 1},  {0x12A0, 0x1200, -1, 0, 0, 1}, {0x12A1, 0x1200, -1, 2, -2, 3},
  };
  for (const Case& c : cases) {
    const std::int32_t objects = Objects().GetObjectCount();
    Node* node = Node::FromObject(CreateObjectByCommand(c.command, -1, false));
    ASSERT_NE(node, nullptr) << std::hex << c.command;
    EXPECT_EQ(node->GetClassId(), c.classId) << std::hex << c.command;
    EXPECT_EQ(Objects().GetObjectCount(), objects + c.made) << std::hex << c.command;
    // The -1 in the camera rows is never compared, as Plain adds no group that could hold a light
    // type.
    if (c.classId == 0x1300) {
      EXPECT_EQ(Own(node)->GetInt32(0x3000), c.lightType) << std::hex << c.command;
    }
    EXPECT_EQ(Translation(node).y, c.y) << std::hex << c.command;
    EXPECT_EQ(Translation(node).z, c.z) << std::hex << c.command;
    // The constraint is the one tag expected, and only on the variant that makes three objects.
    EXPECT_EQ(node->GetTagCount(), c.made == 3 ? 1 : 0) << std::hex << c.command;
  }
}

TEST_F(ObjectCreation, IdsWithoutAClassAndClassesNotBuiltCreateNothing) {
  // A class whose objects cannot be made, as a row not built yet.
  FindClassInfo(0x1533)->factory = MakeNothing;
  // 0x1234 is the command for the class whose factory was just replaced. The other ids fail
  // without that help, and all six must leave the object count and the history untouched.
  for (std::int32_t command : {0x1236, 0x1220, 0x12FF, 0x120F, 0x1300, 0x1234}) {
    const std::int32_t objects = Objects().GetObjectCount();
    const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
    EXPECT_EQ(CreateObjectByCommand(command, -1, true), nullptr) << std::hex << command;
    EXPECT_EQ(Objects().GetObjectCount(), objects) << std::hex << command;
    EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), steps) << std::hex << command;
  }
  EXPECT_EQ(FindCreateCommand(0x1236), nullptr);
  ASSERT_NE(FindCreateCommand(0x1289), nullptr);
  EXPECT_EQ(FindCreateCommand(0x1289)->classId, 0x1B16) << "4745 makes the circular array";
  // Read again after the loop as the base for the first command here that succeeds.
  const std::int32_t steps = Scene().GetHistory()->GetUndoCount();
  Node* array = Node::FromObject(CreateObjectByCommand(0x1289, -1, true));
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetClassId(), 0x1B16);
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), steps + 1);
  // This id lies next to the camera commands but makes class 0x1210, not the 0x1200 of 0x12A0 and
  // 0x12A1.
  BaseClass* headset = CreateObjectByCommand(0x12A2, -1, true);
  ASSERT_NE(headset, nullptr);
  EXPECT_EQ(headset->GetClassId(), 0x1210);
}

// A target command does not give up when a part is missing. The light is made first with a failing
// handle factory and then with a failing constraint factory as well.
TEST_F(ObjectCreation, ATargetWhosePartsCannotBeMadeStillMakesTheLight) {
  FindClassInfo(0x1B10)->factory = MakeNothing;
  const std::int32_t objects = Objects().GetObjectCount();
  Node* light = Node::FromObject(CreateObjectByCommand(0x1293, -1, true));
  ASSERT_NE(light, nullptr);
  // The light and the constraint are made, the handle is not.
  EXPECT_EQ(Objects().GetObjectCount(), objects + 2);
  ASSERT_EQ(light->GetTagCount(), 1);
  // The constraint stays on the light with a link that resolves to null, so code reading this link
  // has to expect a missing target.
  EXPECT_EQ(Own(light->GetTag(0))->GetLink(0x4000)->GetTarget(&Scene()), nullptr);

  FindClassInfo(0x1915)->factory = MakeNothing;
  // The handle factory is still the failing one, so this time the light comes without either part.
  light = Node::FromObject(CreateObjectByCommand(0x1293, -1, true));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetTagCount(), 0);
}

// The command sets the active environment only when there is none: a second environment is created
// but does not take over.
TEST_F(ObjectCreation, TheFirstEnvironmentBecomesTheActiveOne) {
  BaseClass* first = CreateObjectByCommand(0x1260, -1, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Scene().GetActiveEnvironment(), first);
  ASSERT_NE(CreateObjectByCommand(0x1260, -1, true), nullptr);
  EXPECT_EQ(Scene().GetActiveEnvironment(), first);
}

TEST_F(ObjectCreation, AnEditableCurveStartsPointDrawing) {
  PointTool tool;
  // The manager is given the address of a local object, so the tool must outlive its use as the
  // current tool.
  Scene().GetToolManager()->AddTool(&tool);
  auto* curve = NodeCurveEdit::FromObject(CreateObjectByCommand(0x1270, -1, true));
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(curve->GetBaseCurve(), nullptr);
  // The curve object exists from the start but holds no fragments, leaving the first point to the
  // drawing tool.
  EXPECT_EQ(curve->GetBaseCurve()->GetFragments().GetCount(), 0);
  ASSERT_NE(curve->GetCurve(), nullptr) << "the evaluation keeps the curve it was given";
  EXPECT_EQ(Scene().GetSelectionMode(), 1);
  EXPECT_EQ(Scene().GetToolManager()->GetCurrentTool(), &tool);
  // The current tool is cleared while the local tool still exists.
  Scene().GetToolManager()->SetCurrentTool(nullptr, false);
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

// The same command with the program's own light, handle and constraint classes.
class ObjectCreationWithSceneClasses : public ::testing::Test {
 protected:
  // Replaces no factories, so the nodes made here have real geometry and the constraint really
  // acts on the light.
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-creation-real");
    ASSERT_TRUE(library.Startup(nullptr));
  }
  void TearDown() override {
    // The flag is cleared while the document still exists, before the shutdown closes it.
    static_cast<DocumentScene*>(library.currentDocument)->SetModified(false);
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  Library library;
};

TEST_F(ObjectCreationWithSceneClasses, ATargetLightAimsAtItsHandleAndUndoesInOneStep) {
  auto& scene = *static_cast<DocumentScene*>(library.currentDocument);
  ClassLibrary& objects = *scene.GetClassLibrary();
  // The count is taken before the command, so the same number serves for the three added objects
  // and for the state after the undo.
  const std::int32_t before = objects.GetObjectCount();
  Node* light = Node::FromObject(CreateObjectByCommand(0x1293, -1, true));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetClassId(), 0x1300);
  EXPECT_EQ(objects.GetObjectCount(), before + 3);
  ASSERT_EQ(light->GetTagCount(), 1);
  EXPECT_EQ(light->GetTag(0)->GetClassId(), 0x1915);
  // The constraint turns the light during evaluation, so the edit is finished before the world
  // matrix is read.
  scene.FinishSceneEdit();
  // The light at (0, 2, 0) looks down at the handle at the origin: its local +Z points along -Y.
  const Matrix world = light->GetWorldMatrix();
  Vector forward;
  // A fourth component of 0 makes this a direction, so the light's height of 2 does not enter the
  // result and forward.y should be -1.
  Matrix::TransformVector(forward, world, Vector(0.0, 0.0, 1.0, 0.0));
  EXPECT_NEAR(forward.y, -1.0, 1e-6);
  // Row 1, column 3 holds the y translation, so aiming must not have moved the light from its
  // height of 2.
  EXPECT_NEAR(world.m[1][3], 2.0, 1e-9);
  scene.GetHistory()->Undo();
  EXPECT_EQ(objects.GetObjectCount(), before);
}

TEST_F(ObjectCreationWithSceneClasses, EachPrimitiveCommandMakesItsGeneratorLastUnderTheRootSelected) {
  struct Case {
    std::int32_t command;
    std::int32_t classId;
    const char16_t* name;
  };
  // Class ids do not follow the order of the commands, so each pair is written out. The names end
  // in 1 because each class is made once in this document.
  const Case cases[] = {
      {0x1211, 0x1521, u"Poly Cube 1"},   {0x1210, 0x1526, u"Poly Plane 1"},  {0x1218, 0x1524, u"Poly Sphere 1"},
      {0x1214, 0x1523, u"Poly Cylinder 1"}, {0x1213, 0x1522, u"Poly Cone 1"}, {0x121A, 0x152D, u"Poly Disc 1"},
      {0x1216, 0x152B, u"Poly Capsule 1"},
      {0x1212, 0x1527, u"Poly Pyramid 1"},
      {0x1215, 0x1529, u"Poly Tube 1"},
      {0x1217, 0x152C, u"Poly Oil Tank 1"},
      {0x1219, 0x1525, u"Poly Torus 1"},
      {0x121B, 0x152E, u"Poly Ring Wave 1"},
      {0x121C, 0x152A, u"Poly Hedra 1"},
      {0x121E, 0x1528, u"Poly Teapot 1"},
      {0x121D, 0x152F, u"Poly Landscape 1"},
  };
  auto& scene = *static_cast<DocumentScene*>(library.currentDocument);
  ClassLibrary& objects = *scene.GetClassLibrary();
  Node* root = Node::FromObject(scene.GetRootNode());
  ASSERT_NE(root, nullptr);
  // Room for one step per command.
  scene.GetHistory()->SetDepthLimit(ManagerHistory::kMaximumDepthLimit);
  for (const Case& c : cases) {
    // The commands share one history, so the expected count is taken anew on each pass.
    const std::int32_t steps = scene.GetHistory()->GetUndoCount();
    Node* node = Node::FromObject(CreateObjectByCommand(c.command, -1, true));
    ASSERT_NE(node, nullptr) << std::hex << c.command;
    EXPECT_EQ(node->GetClassId(), c.classId) << std::hex << c.command;
    EXPECT_EQ(node->GetName(), String(c.name));
    EXPECT_EQ(root->GetChild(root->GetChildCount() - 1), node);
    ASSERT_EQ(objects.GetSelectedCount(ClassLibrary::kSelectionNodes), 1);
    EXPECT_EQ(objects.GetSelected(ClassLibrary::kSelectionNodes, 0), node);
    ASSERT_EQ(scene.GetHistory()->GetUndoCount(), steps + 1);
    EXPECT_EQ(scene.GetHistory()->GetUndo(0)->GetLabel(), String(u"Creating ") + String(c.name));
    // The count is read without finishing the scene edit here, unlike in the sweep tests below.
    EXPECT_GT(node->GetFaceCount(), 0) << std::hex << c.command;
  }
}

TEST_F(ObjectCreationWithSceneClasses, SweepCommandsMakeTheirSurfaceOnTheSelectedCurveAndFollowIt) {
  struct Case {
    std::int32_t command;
    std::int32_t classId;
  };
  auto& scene = *static_cast<DocumentScene*>(library.currentDocument);
  for (const Case& c : {Case{0x1232, 0x1532}, Case{0x1235, 0x1535}, Case{0x1233, 0x1531}, Case{0x1230, 0x1530}}) {
    // A new circle is made on each pass, because the previous one has been enlarged and moved by
    // then.
    Node* circle = Node::FromObject(CreateObjectByCommand(0x1271, -1, true));
    ASSERT_NE(circle, nullptr);
    scene.FinishSceneEdit();
    // The second argument is the id of the curve to build on, where other tests pass -1. The
    // surface must then hold the circle as entry 0 of source 16.
    Node* surface = Node::FromObject(CreateObjectByCommand(c.command, circle->GetObjectId(), true));
    ASSERT_NE(surface, nullptr) << std::hex << c.command;
    EXPECT_EQ(surface->GetClassId(), c.classId);
    EXPECT_EQ(surface->GetSourceNode(16, 0), circle) << std::hex << c.command;
    scene.FinishSceneEdit();
    const std::int32_t faces = surface->GetFaceCount();
    EXPECT_GT(faces, 0) << std::hex << c.command;
    // Measured before the changes, since both later expectations derive from it. With a bound of 1
    // they are 3 after the enlargement and 13 after the move.
    const double before = surface->GetCachedBounds().maximum.x;
    // A larger circle rebuilds the surface on it.
    circle->GetLevel3Attributes()->SetFloat64(0x4000, 3.0);
    // Writing the attribute does not by itself announce a change here. The invalidation does, and
    // finishing the edit then rebuilds the surface.
    circle->InvalidateAttribute(0x4000);
    scene.FinishSceneEdit();
    EXPECT_NEAR(surface->GetCachedBounds().maximum.x, 3.0 * before, 1e-6) << std::hex << c.command;
    // So does a move of it (which the lathe turns into a wider ring of segments).
    circle->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{10, 0, 0, 1});
    circle->InvalidateAttribute(Node::kTranslationId);
    scene.FinishSceneEdit();
    EXPECT_NEAR(surface->GetCachedBounds().maximum.x, 10 + 3.0 * before, 0.01) << std::hex << c.command;
  }
}

// The two surfaces keep their second curve in different places. The row with 16 uses entry 1 of
// the same list as the first curve, and the row with 32 uses entry 0 of a list of its own.
TEST_F(ObjectCreationWithSceneClasses, LoftAndBirailTakeTheirCurvesFromTheSourceList) {
  struct Case {
    std::int32_t command;
    std::int32_t classId;
    std::int32_t secondSource;
    std::int32_t faces;
  };
  auto& scene = *static_cast<DocumentScene*>(library.currentDocument);
  for (const Case& c : {Case{0x1234, 0x1533, 16, 64}, Case{0x1231, 0x1538, 32, 225}}) {
    Node* low = Node::FromObject(CreateObjectByCommand(0x1271, -1, true));
    Node* high = Node::FromObject(CreateObjectByCommand(0x1271, -1, true));
    ASSERT_NE(high, nullptr);
    high->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0, 2, 0, 1});
    high->InvalidateAttribute(Node::kTranslationId);
    scene.FinishSceneEdit();
    // A selected curve is not taken: these surfaces start without links.
    Node* surface = Node::FromObject(CreateObjectByCommand(c.command, low->GetObjectId(), true));
    ASSERT_NE(surface, nullptr) << std::hex << c.command;
    EXPECT_EQ(surface->GetClassId(), c.classId);
    EXPECT_EQ(surface->GetSourceNode(16, 0), nullptr) << std::hex << c.command;
    // Evaluating the surface without curves must be harmless and give no faces.
    scene.FinishSceneEdit();
    EXPECT_EQ(surface->GetFaceCount(), 0) << std::hex << c.command;
    // Adds the missing entry for the second curve only when it is needed. For 16 that is when the
    // list has its first entry alone, for 32 when the list is empty, so a surface that already has
    // the entry gets no extra one.
    if (surface->GetSourceEntryCount(c.secondSource) == (c.secondSource == 16 ? 1 : 0)) {
      SourceDefinition definition;
      definition.kind = SourceDefinition::kCurveNode;
      definition.sourceId = c.secondSource;
      surface->AddSourceEntry(definition);
    }
    // Entry 0 of source 16 is used without being added, so both surfaces must have it from their
    // creation.
    surface->GetSourceEntry(16, 0)->GetLink(Node::kSourceLinkId)->SetTarget(&scene, low->GetObjectId());
    const std::int32_t second = c.secondSource == 16 ? 1 : 0;
    surface->GetSourceEntry(c.secondSource, second)->GetLink(Node::kSourceLinkId)->SetTarget(&scene, high->GetObjectId());
    // The links were written directly, so the surface is told that its order and geometry are out
    // of date. The next finished edit can then evaluate it after its curves.
    surface->InvalidateOrder();
    surface->SetChangeFlags(Node::kChangeGeometry | Node::kChangeRebuild);
    scene.FinishSceneEdit();
    EXPECT_EQ(surface->GetFaceCount(), c.faces) << std::hex << c.command;
    // The lower circle lies at y = 0 and the upper one at 2, so a top of 2 shows that the second
    // curve was used.
    EXPECT_NEAR(surface->GetCachedBounds().maximum.y, 2.0, 1e-9) << std::hex << c.command;
    // The surface follows a move of its curve.
    high->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0, 5, 0, 1});
    // This time only the curve is invalidated. The surface has to follow through its link, which
    // moves its top from 2 to 5.
    high->InvalidateAttribute(Node::kTranslationId);
    scene.FinishSceneEdit();
    EXPECT_NEAR(surface->GetCachedBounds().maximum.y, 5.0, 1e-9) << std::hex << c.command;
  }
}

}  // namespace
}  // namespace QEL
