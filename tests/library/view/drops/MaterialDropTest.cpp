/*
 * Drops textures and materials on nodes, once through the rows of an object tree and once through
 * the pixels of a 3D view, and checks what the document, the undo history and the message listener
 * hold afterwards. DropScene supplies the document, the dragged objects and the shared checks;
 * Drops and ViewDrops add a window with the control under test. A test fills a DragSource, turns a
 * row or place into a screen point and hands both to the control. Registration has to come before
 * any node is made, and the listener must be attached before the drop. Tables run their cases on
 * one document, so the state is reset at the head of each case.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../d3d/d3d11/CubeScene.h"
#include "../../gui/WindowFixture.h"
#include "../ViewFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/PickHitList.h"
#include "library/core/Messages.h"
#include "library/data/Link.h"
#include "library/nodes/compounds/NodeCompound.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/nodes/modifiers/NodeModifier.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/TextureKinds.h"
#include "library/view/ControlTreeNode.h"
#include "library/view/ControlView3D.h"
#include "library/view/MaterialDrop.h"
#include "library/view/PickRequest.h"

namespace QEL {
namespace {

using test::ViewDocument;

// A node of a family the test names by its class id. A view's pick hits it where it covers
// the view's pixels; it covers none until the test gives it a footprint.
template <std::int32_t Id>
struct KindNode : Node {
  // Has the factory signature RegisterClass takes, so that the document can make this node from
  // its id.
  static BaseClass* Make() { return new KindNode; }
  std::int32_t GetClassId() const override { return Id; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // The right and bottom edges are outside: a footprint of 0, 0, 40, 40 covers pixel 39 but not
  // 40. Node::Pick stands left of the || so that it runs even when this node is already hit.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override {
    const std::int32_t x = request->pixel[0], y = request->pixel[1];
    const bool covered = x >= footprint.left && x < footprint.right && y >= footprint.top && y < footprint.bottom;
    if (covered) result->AddHit(this, 0.0, 0.0);
    return Node::Pick(view, result, request) || covered;
  }
  RectInt footprint{0, 0, 0, 0};
};
constexpr std::int32_t kCurveId = 0x17F2;
constexpr std::int32_t kLightId = 0x13F2;
constexpr std::int32_t kCameraId = 0x12F2;
constexpr std::int32_t kGroupId = 0x11F2;

// The factories below read these flags at every call, so a test can make creation fail long after
// the classes were registered.
bool failMaterials = false;
bool failTags = false;
BaseClass* MakeMaterial() { return failMaterials ? nullptr : MaterialUniversal::NewObject(); }
BaseClass* MakeTag() { return failTags ? nullptr : NodeShadingAssign::NewObject(); }

void RegisterDropClasses() {
  // Registration outlives a single test, while SetUp runs for every one, so the flag lets it
  // happen once per process.
  static bool done = false;
  if (done) return;
  done = true;
  test::RegisterSurfaceNodes();
  RegisterClass(u"Group", u"Group", kGroupId, -1, KindNode<kGroupId>::Make, nullptr);
  RegisterClass(u"NodeGroup", u"Group", ClassId::NodeGroup, -1, NodeGroup::NewObject, nullptr);
  RegisterClass(u"Curve", u"Curve", kCurveId, -1, KindNode<kCurveId>::Make, nullptr);
  RegisterClass(u"Light", u"Light", kLightId, -1, KindNode<kLightId>::Make, nullptr);
  RegisterClass(u"Camera", u"Camera", kCameraId, -1, KindNode<kCameraId>::Make, nullptr);
  RegisterClass(u"NodeCompound", u"Compound", NodeCompound::kClassId, -1, NodeCompound::NewObject,
                NodeCompound::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundInstance", u"Instance", NodeCompoundInstance::kClassId, -1,
                NodeCompoundInstance::NewObject, NodeCompoundInstance::BuildAttributeTemplate);
  RegisterClass(u"NodeModifier", u"Modifier", NodeModifier::kClassId, -1, NodeModifier::NewObject,
                NodeModifier::BuildAttributeTemplate);
  // Tags and universal materials go through the local factories instead of the classes' own
  // NewObject, which is what lets failTags and failMaterials take effect.
  RegisterClass(u"NodeShadingAssign", u"Shading Assign", NodeShadingAssign::kClassId, -1, MakeTag,
                NodeShadingAssign::BuildAttributeTemplate);
  RegisterClass(u"Material Universal", u"Material Universal", MaterialUniversal::kUniversalClassId, -1, MakeMaterial,
                nullptr);
  RegisterClass(u"TextureChecker", u"Checker Texture", TextureChecker::kClassId, -1, TextureChecker::NewObject,
                nullptr);
}

// The four messages a drop sends, in order.
struct DropMessages : CoreClass {
  String GetClassName() const override { return u"DropMessages"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override {
    // Other messages are dropped here, because the tests compare the whole list and an unrelated
    // one would break the match.
    if (id == MESSAGE_UI_MANAGER_MATERIALS_REBUILD || id == MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD ||
        id == MESSAGE_UI_MANAGER_NODES_UPDATE || id == MESSAGE_UI_VIEW_UPDATE) {
      // Both lists grow together, so an index finds a message's id in one and its parameter in the
      // other.
      ids.push_back(id);
      parameters.push_back(parameter);
    }
  }
  std::vector<std::int32_t> ids;
  std::vector<std::int64_t> parameters;
};

// A document with a texture and a material to drag, whose current messages are recorded.
class DropScene : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    RegisterDropClasses();
    // The failing cases end with a flag still set, so both are cleared before the next test
    // creates anything.
    failMaterials = failTags = false;
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&messages);
    texture = TextureChecker::Create(&document);
    material = MaterialUniversal::Create(&document);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(material, nullptr);
    // Several tests count undo steps without clearing the history first, so adding these two
    // objects must not leave a step.
    Library().AddObject(texture, nullptr);
    Library().AddObject(material, nullptr);
  }

  // The windows leave the dispatcher as they close.
  void TearDown() override {
    WindowFixture::TearDown();
    // Members are destroyed in reverse order, messages before dispatcher, so the listener is taken
    // out while both still exist.
    dispatcher.RemoveListener(&messages);
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
  }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }
  ManagerHistory& History() { return *document.GetHistory(); }

  // GetUndo(0) is the newest step, so counting down lists the oldest first: a texture dropped on a
  // surface gives the creation label, then the assignment label.
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (std::int32_t i = History().GetUndoCount() - 1; i >= 0; --i) labels.push_back(History().GetUndo(i)->GetLabel().ToUtf8());
    return labels;
  }

  // Matches the exact class id. The dragged material is in the library too, so the count of
  // universal materials starts at 1, not 0.
  std::int32_t Count(std::int32_t classId) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) count += Library().GetObject(i)->GetClassId() == classId;
    return count;
  }

  // The universal material a drop made from the texture, or null.
  MaterialUniversal* MadeMaterial() {
    MaterialUniversal* made = nullptr;
    for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) {
      BaseClass* object = Library().GetObject(i);
      if (object != material && object->GetClassId() == MaterialUniversal::kUniversalClassId) {
        made = static_cast<MaterialUniversal*>(object);
      }
    }
    return made;
  }

  // Keeps the node's tag order and skips tags of other kinds, so back() is the shading tag added
  // last.
  static std::vector<NodeShadingAssign*> ShadingTags(const Node* node) {
    std::vector<NodeShadingAssign*> tags;
    for (std::int32_t i = 0; i < node->GetTagCount(); ++i) {
      if (NodeShadingAssign* tag = NodeShadingAssign::FromNode(node->GetTag(i))) tags.push_back(tag);
    }
    return tags;
  }

  // Answers -2 if the tag has no link at all, so that a missing link fails the id comparison
  // instead of crashing the test.
  static std::int32_t LinkedMaterial(const NodeShadingAssign* tag) {
    const Link* link = tag->GetMaterialLink();
    return link ? link->GetTargetId() : -2;
  }

  // A tag that links the material, as a node assigned before holds it.
  NodeShadingAssign* GiveTag(Node* node) {
    NodeShadingAssign* tag = NodeShadingAssign::Create(&document);
    Library().AddObject(tag, nullptr);
    Node::AddTag(node, tag, nullptr);
    tag->GetMaterialLink()->SetTarget(&document, material->GetObjectId());
    return tag;
  }

  // A stand-in creation that answers null leaves no undo step and no new object; a missing
  // tag still lets the nodes manager and the views know.
  void ExpectFailedCreationsChangeNothing(Node* target, const std::function<void(DragSource&)>& drop) {
    struct Case {
      const char* name;
      bool materialFails;
      bool tagFails;
      BaseClass* dragged;
      std::vector<std::int32_t> sent;
    };
    const Case cases[] = {
        {"no material from the texture", true, false, texture, {}},
        {"no tag for the material", false, true, material, {0x1201, 0x1110}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Set here and not earlier, as the material made in SetUp has to exist already.
      failMaterials = c.materialFails;
      failTags = c.tagFails;
      messages.ids.clear();
      DragSource source;
      source.objects.Add(c.dragged);
      drop(source);
      EXPECT_EQ(History().GetUndoCount(), 0);
      // The one material left is the fixture's own.
      EXPECT_EQ(Count(MaterialUniversal::kUniversalClassId), 1);
      EXPECT_EQ(Count(NodeShadingAssign::kClassId), 0);
      EXPECT_TRUE(ShadingTags(target).empty());
      EXPECT_EQ(messages.ids, c.sent);
    }
  }

  // The key state follows the key messages as they are taken from the queue.
  static void HoldShift(bool down) {
    VirtualScreen::Key(VK_LSHIFT, down);
    VirtualScreen::Pump();
  }

  ViewDocument document;
  MessageDispatcher dispatcher;
  DropMessages messages;
  // Created in SetUp and handed to the document's library; the fixture itself never deletes them.
  Texture* texture = nullptr;
  MaterialUniversal* material = nullptr;
};

// The objects manager's tree over one row per node of a small scene: a surface (with an icon
// cell), a curve, an instance of the surface, a compound without a source, a group, a light
// and a camera.
class Drops : public DropScene {
 protected:
  // A value is at once the index into nodes and the row's position in the tree, so the class list
  // in SetUp must keep this order.
  enum RowIndex : std::int32_t { kSurface, kCurve, kInstance, kCompound, kGroup, kLight, kCamera, kRows };

  void SetUp() override {
    DropScene::SetUp();
    const std::int32_t classes[kRows] = {test::TestEditable::kClassId, kCurveId, NodeCompoundInstance::kClassId,
                                         NodeCompound::kClassId, ClassId::NodeGroup, kLightId, kCameraId};
    for (std::int32_t i = 0; i < kRows; ++i) {
      nodes[i] = document.Add(classes[i]);
      ASSERT_NE(nodes[i], nullptr) << i;
    }
    // The link is set after the loop because it needs the surface's object id. The compound gets
    // no source, which makes it the case that has nowhere to pass a material on to.
    nodes[kInstance]->GetSourceEntry(NodeCompound::kSourceObjectId, 0)->GetLink(Node::kSourceLinkId)->SetTarget(
        &document, nodes[kSurface]->GetObjectId());

    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 50, 50, 400, 300));
    window->Show(true);
    tree = new ControlTreeNode(window, ControlTree::kLayoutIcons, true);
    tree->Create(10, 10, 300, 250, 0);
    window->AddControl(tree);
    tree->AddColumn(new ColumnInfo(u"Objects", 150));
    for (std::int32_t i = 0; i < kRows; ++i) {
      auto* row = new TreeItem(nodes[i]->GetName(), -1, false, false);
      // Ties the row to its node, which is how a point over the row leads to a drop target.
      row->SetObject(nodes[i]);
      if (i == kSurface) row->AddCell(new TreeListItem(u"tag", -1, false));
      tree->GetRoot()->AddChild(row);
    }
    // The rows were put straight under the root, so the tree's row list is rebuilt once after the
    // last of them.
    tree->RebuildRows();
  }

  // Over the row's text, or its first icon cell.
  PointInt ScreenAt(std::int32_t row, bool cell = false) const {
    const RectInt screen = tree->GetScreenRect();
    return PointInt{screen.left + (cell ? 2 + 152 + 5 : 100), screen.top + 18 + 21 * row + 10};
  }

  Node* nodes[kRows] = {};
  Window* window = nullptr;
  ControlTreeNode* tree = nullptr;
};

// Row 9 would lie at 18 + 189 + 10 = 217, still inside the 250 high tree but below the seventh and
// last row, which ends at 165.
constexpr std::int32_t kEmptySpace = 9;

// Runs one drop per case and compares the undo labels, the messages, the tags of every row and the
// material they link. A refused node still gets the nodes and view messages, while a drag that is
// not one texture or material sends nothing.
TEST_F(Drops, TexturesAndMaterialsGoToSurfacesAndCurvesWithOneUndoStepEach) {
  enum Dragged { kTheTexture, kTheMaterial, kTheSurface };
  constexpr std::int32_t kCreated = 0x1230;
  constexpr std::int32_t kAttributes = 0x1210;
  constexpr std::int32_t kNodes = 0x1201;
  constexpr std::int32_t kView = 0x1110;
  struct Case {
    const char* name;
    std::vector<Dragged> dragged;
    std::int32_t row;
    bool cell;
    bool shift;
    bool tagged;
    // What CanDrop must answer. Drop is called whatever the answer, so refused cases also show
    // what a drop does on its own.
    bool accepted;
    // "create" and "assign" stand for the two labels.
    std::vector<std::string> steps;
    // The row whose node ends up with the material, or -1 for none. It differs from the row
    // dropped on for the instance, which passes the material to the surface.
    std::int32_t assignedRow;
    std::size_t tagsAfter;
    std::vector<std::int32_t> sent;
  };
  const Case cases[] = {
      {"a texture on a surface", {kTheTexture}, kSurface, false, false, false, true, {"create", "assign"}, kSurface, 1,
       {kCreated, kAttributes, kNodes, kView}},
      {"a material on a curve", {kTheMaterial}, kCurve, false, false, false, true, {"assign"}, kCurve, 1,
       {kAttributes, kNodes, kView}},
      {"a material on a tagged surface relinks its tag", {kTheMaterial}, kSurface, false, false, true, true, {"assign"},
       kSurface, 1, {kAttributes, kNodes, kView}},
      {"Shift adds a second tag", {kTheMaterial}, kSurface, false, true, true, true, {"assign"}, kSurface, 2,
       {kAttributes, kNodes, kView}},
      {"an instance assigns to its source", {kTheMaterial}, kInstance, false, false, false, true, {"assign"}, kSurface,
       1, {kAttributes, kNodes, kView}},
      {"a compound without a source refuses", {kTheMaterial}, kCompound, false, false, false, false, {}, -1, 0,
       {kNodes, kView}},
      {"a group refuses", {kTheMaterial}, kGroup, false, false, false, false, {}, -1, 0, {kNodes, kView}},
      {"a camera refuses", {kTheMaterial}, kCamera, false, false, false, false, {}, -1, 0, {kNodes, kView}},
      {"a light refuses, and a texture still makes its material", {kTheTexture}, kLight, false, false, false, false,
       {"create"}, -1, 0, {kCreated, kNodes, kView}},
      {"a texture over empty space still makes its material", {kTheTexture}, kEmptySpace, false, false, false, false,
       {"create"}, -1, 0, {kCreated, kNodes, kView}},
      {"a cell ends the drop after the material", {kTheTexture}, kSurface, true, false, false, false, {"create"}, -1, 0,
       {kCreated}},
      {"two objects are refused and ignored", {kTheTexture, kTheMaterial}, kSurface, false, false, false, false, {}, -1,
       0, {}},
      {"a node is no shading", {kTheSurface}, kCurve, false, false, false, false, {}, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The nodes live through the whole table, so the tags of the previous case go first; deleting
    // index 0 until none is left avoids skipping any.
    for (Node* node : nodes) {
      while (node->GetTagCount() > 0) node->DeleteTag(0, nullptr);
    }
    History().ClearUndo();
    messages.ids.clear();
    if (c.tagged) GiveTag(nodes[kSurface]);
    DragSource source;
    for (Dragged d : c.dragged) {
      // The casts give the branches one pointer type, as a texture, a material and a node have
      // only a base class in common.
      source.objects.Add(d == kTheTexture ? static_cast<BaseClass*>(texture)
                         : d == kTheMaterial ? static_cast<BaseClass*>(material)
                                             : nodes[kSurface]);
    }
    const PointInt point = ScreenAt(c.row, c.cell);
    EXPECT_EQ(tree->GetDropClient().CanDrop(&source, point), c.accepted);
    // Shift has to be down while Drop runs, since it decides between relinking the existing tag
    // and adding another. It is released right after, so the next case starts without it.
    HoldShift(c.shift);
    tree->GetDropClient().Drop(&source, point);
    HoldShift(false);

    std::vector<std::string> expected;
    for (const std::string& step : c.steps) {
      expected.push_back(step == "create" ? "Material Created from Texture - " + texture->GetName().ToUtf8()
                                          : "Material Assign to " + nodes[c.assignedRow]->GetName().ToUtf8());
    }
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(messages.ids, c.sent);
    const bool created = !c.steps.empty() && c.steps[0] == "create";
    // The tag must link the dragged material, unless the drop made a new one from the texture;
    // then the id is replaced below.
    std::int32_t assignedId = material->GetObjectId();
    if (created) {
      MaterialUniversal* made = MadeMaterial();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId)->GetTargetId(),
                texture->GetObjectId());
      assignedId = made->GetObjectId();
      // The creation is the older of the two steps, so it sits at the highest undo index.
      EXPECT_EQ(History().GetUndo(History().GetUndoCount() - 1)->GetData(0)->label.ToUtf8(), "Material Texture Changed");
    }
    for (std::int32_t i = 0; i < kRows; ++i) {
      const std::vector<NodeShadingAssign*> tags = ShadingTags(nodes[i]);
      // Rows other than the assigned one are checked too, so a drop that also touched a neighbour
      // would fail here.
      if (i != c.assignedRow) {
        EXPECT_EQ(tags.size(), c.tagged && i == kSurface ? 1u : 0u) << "row " << i;
        continue;
      }
      ASSERT_EQ(tags.size(), c.tagsAfter);
      // With Shift the new tag follows the old one, so the last tag is the one this drop linked.
      EXPECT_EQ(LinkedMaterial(tags.back()), assignedId);
    }
    // Relinking must reuse the tag: one step with one snapshot, and still a single tag in the
    // library. That count also needs the tags deleted between cases to have left the library.
    if (c.steps == std::vector<std::string>{"assign"} && c.tagged && !c.shift) {
      ASSERT_EQ(History().GetUndoCount(), 1);
      EXPECT_EQ(History().GetUndo(0)->GetDataCount(), 1) << "one snapshot";
      EXPECT_EQ(Count(NodeShadingAssign::kClassId), 1);
    }
    if (!c.steps.empty() && c.steps.back() == "assign") {
      EXPECT_EQ(History().GetUndo(0)->GetData(0)->label.ToUtf8(), "Material Link Changed");
    }
  }
}

// A texture dropped on a surface makes two steps. Undo takes the tag first and the material
// second, and the material count goes from 2 back to 1, the fixture's own.
TEST_F(Drops, EachUndoTakesBackOneStep) {
  DragSource source;
  source.objects.Add(texture);
  tree->GetDropClient().Drop(&source, ScreenAt(kSurface));
  ASSERT_EQ(History().GetUndoCount(), 2);
  EXPECT_EQ(Count(MaterialUniversal::kUniversalClassId), 2);
  EXPECT_EQ(Count(NodeShadingAssign::kClassId), 1);
  ASSERT_EQ(ShadingTags(nodes[kSurface]).size(), 1u);
  History().Undo();
  EXPECT_TRUE(ShadingTags(nodes[kSurface]).empty());
  EXPECT_EQ(Count(NodeShadingAssign::kClassId), 0);
  EXPECT_EQ(Count(MaterialUniversal::kUniversalClassId), 2) << "the material stays";
  History().Undo();
  EXPECT_EQ(Count(MaterialUniversal::kUniversalClassId), 1);
  // Redo runs in the opposite order, material first and then the tag, so two calls are needed
  // before the tag is back.
  History().Redo();
  History().Redo();
  ASSERT_EQ(ShadingTags(nodes[kSurface]).size(), 1u);
  // Looking the target up by id shows that the restored tag still finds the restored material, and
  // not the one the fixture made.
  BaseClass* linked = Library().FindObject(LinkedMaterial(ShadingTags(nodes[kSurface])[0]));
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(linked, material);
  EXPECT_EQ(linked->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId)->GetTargetId(),
            texture->GetObjectId());
}

TEST_F(Drops, ACreationThatFailsLeavesTheDocumentAsItWas) {
  ExpectFailedCreationsChangeNothing(nodes[kSurface],
                                     [&](DragSource& source) { tree->GetDropClient().Drop(&source, ScreenAt(kSurface)); });
}

// Calls the routines with a node directly, with no screen point involved. An instance is accepted
// because it resolves to its source surface, and a null node, as when nothing was picked, is
// refused.
TEST_F(Drops, TheSharedRoutineTakesTheViewsPickedNode) {
  DragSource source;
  source.objects.Add(material);
  EXPECT_TRUE(CanDropMaterial(&source, nodes[kInstance]));
  EXPECT_EQ(GetMaterialDropNode(nodes[kInstance]), nodes[kSurface]);
  EXPECT_FALSE(CanDropMaterial(&source, nullptr));
  DropMaterial(&source, nodes[kCurve], false, *tree);
  ASSERT_EQ(ShadingTags(nodes[kCurve]).size(), 1u);
  EXPECT_EQ(messages.ids, (std::vector<std::int32_t>{0x1210, 0x1201, 0x1110}));
  // The parameters line up with the ids above: 0x1210 carries -1, the other two carry 0.
  EXPECT_EQ(messages.parameters, (std::vector<std::int64_t>{-1, 0, 0}));
}

// A 3D view without Direct3D over the Front view of a document holding a surface cube at the
// origin (about 60 pixels wide at the view's centre) and a light, a camera and a group that
// each cover a corner of the view.
class ViewDrops : public DropScene {
 protected:
  // The values index the pixel table in ScreenAt, so both must keep the same order.
  enum Place : std::int32_t { kOnSurface, kOnLight, kOnCamera, kOnGroup, kOnNothing };

  void SetUp() override {
    DropScene::SetUp();
    document.AddView(0);
    // The document's surface display, which surfaces need to be picked.
    document.GetAttributes()->SetBool(0x1610, true);
    Node* root = document.MakeRoot();
    cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
    ASSERT_NE(cube, nullptr);
    cube->SetGeometry(test::SixQuadCube());
    cube->EvaluateGeometry(false);
    Node::AddChild(root, cube, nullptr);
    // Footprints are in the view's own pixels, 320 by 240. They take three corners and stay clear
    // of the cube in the middle; the bottom right corner is left free as empty space.
    AddCovering<kLightId>(root, RectInt{0, 0, 40, 40});
    AddCovering<kCameraId>(root, RectInt{280, 0, 320, 40});
    AddCovering<kGroupId>(root, RectInt{0, 200, 40, 240});

    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 50, 50, 400, 300));
    window->Show(true);
    view = new ControlView3D(window);
    view->SetViewIndex(0);
    view->SetRect(10, 10, 320, 240);
    window->AddControl(view);
  }

  template <std::int32_t Id>
  void AddCovering(Node* root, const RectInt& footprint) {
    // The cast holds because each id used here was registered with the KindNode of that same id.
    auto* node = static_cast<KindNode<Id>*>(document.Add(Id));
    ASSERT_NE(node, nullptr);
    node->footprint = footprint;
    Node::AddChild(root, node, nullptr);
    coverings.push_back(node);
  }

  // The centre, 160, 120, falls on the cube, which spans roughly x 130 to 190. The next three
  // points lie inside the footprints, for example 300, 20 in the camera's 280 to 320, and 300, 220
  // hits nothing.
  PointInt ScreenAt(Place place) const {
    const PointInt pixels[] = {{160, 120}, {20, 20}, {300, 20}, {20, 220}, {300, 220}};
    const RectInt screen = view->GetScreenRect();
    return PointInt{screen.left + pixels[place].x, screen.top + pixels[place].y};
  }

  static void Drag(DragSource& source, std::vector<BaseClass*> objects) {
    for (BaseClass* object : objects) source.objects.Add(object);
  }

  NodeSurfacePoly* cube = nullptr;
  std::vector<Node*> coverings;
  Window* window = nullptr;
  ControlView3D* view = nullptr;
};

// Repeats the drop rules with the target found by picking at a pixel instead of by a tree row. The
// cube is the one node that accepts, so labels and tags are always checked against it.
TEST_F(ViewDrops, TheNodeUnderTheDropPointTakesTheMaterial) {
  enum Dragged { kTheTexture, kTheMaterial };
  constexpr std::int32_t kCreated = 0x1230;
  constexpr std::int32_t kAttributes = 0x1210;
  constexpr std::int32_t kNodes = 0x1201;
  constexpr std::int32_t kView = 0x1110;
  struct Case {
    const char* name;
    std::vector<Dragged> dragged;
    Place place;
    bool shift;
    bool tagged;
    bool accepted;
    // "create" and "assign" stand for the two labels.
    std::vector<std::string> steps;
    // Counts the cube's shading tags, also in cases aimed elsewhere, where it must stay 0.
    std::size_t tagsAfter;
    std::vector<std::int32_t> sent;
  };
  const Case cases[] = {
      {"a texture on the surface", {kTheTexture}, kOnSurface, false, false, true, {"create", "assign"}, 1,
       {kCreated, kAttributes, kNodes, kView}},
      {"a material relinks the surface's tag", {kTheMaterial}, kOnSurface, false, true, true, {"assign"}, 1,
       {kAttributes, kNodes, kView}},
      {"Shift adds a second tag", {kTheMaterial}, kOnSurface, true, true, true, {"assign"}, 2,
       {kAttributes, kNodes, kView}},
      {"two objects are refused and ignored", {kTheTexture, kTheMaterial}, kOnSurface, false, false, false, {}, 0, {}},
      {"a light refuses", {kTheMaterial}, kOnLight, false, false, false, {}, 0, {kNodes, kView}},
      {"a camera refuses", {kTheMaterial}, kOnCamera, false, false, false, {}, 0, {kNodes, kView}},
      {"a group refuses, and a texture still makes its material", {kTheTexture}, kOnGroup, false, false, false,
       {"create"}, 0, {kCreated, kNodes, kView}},
      {"a texture over empty space still makes its material", {kTheTexture}, kOnNothing, false, false, false,
       {"create"}, 0, {kCreated, kNodes, kView}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (cube->GetTagCount() > 0) cube->DeleteTag(0, nullptr);
    History().ClearUndo();
    messages.ids.clear();
    // Remembered so that the check below can tell the same tag object from a new one in its place.
    NodeShadingAssign* given = c.tagged ? GiveTag(cube) : nullptr;
    DragSource source;
    for (Dragged d : c.dragged) Drag(source, {d == kTheTexture ? static_cast<BaseClass*>(texture) : material});
    const PointInt point = ScreenAt(c.place);
    EXPECT_EQ(view->CanDrop(&source, point), c.accepted);
    HoldShift(c.shift);
    view->Drop(&source, point);
    HoldShift(false);

    std::vector<std::string> expected;
    for (const std::string& step : c.steps) {
      expected.push_back(step == "create" ? "Material Created from Texture - " + texture->GetName().ToUtf8()
                                          : "Material Assign to " + cube->GetName().ToUtf8());
    }
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(messages.ids, c.sent);
    const std::vector<NodeShadingAssign*> tags = ShadingTags(cube);
    ASSERT_EQ(tags.size(), c.tagsAfter);
    if (given) {
      // Whether the drop relinks this tag or adds a second, the original stays first in the list.
      EXPECT_EQ(tags[0], given);
    }
    if (c.steps.empty() || c.steps.back() != "assign") continue;
    // A dragged texture is never linked itself; the tag links the material made from it.
    const BaseClass* assigned = c.dragged[0] == kTheTexture ? MadeMaterial() : material;
    ASSERT_NE(assigned, nullptr);
    EXPECT_EQ(LinkedMaterial(tags.back()), assigned->GetObjectId());
    // A relink changes the existing tag alone, so its step holds a single entry.
    if (given && !c.shift) {
      EXPECT_EQ(History().GetUndo(0)->GetDataCount(), 1) << "one snapshot";
    }
    for (Node* node : coverings) EXPECT_EQ(node->GetTagCount(), 0);
  }
}

// No earlier case has made a material in this document, so a null MadeMaterial at the end proves
// that the second undo removed it.
TEST_F(ViewDrops, TheTwoStepsOfATextureDropUndoOneAtATime) {
  DragSource source;
  Drag(source, {texture});
  ASSERT_TRUE(view->CanDrop(&source, ScreenAt(kOnSurface)));
  view->Drop(&source, ScreenAt(kOnSurface));
  ASSERT_EQ(History().GetUndoCount(), 2);
  ASSERT_EQ(ShadingTags(cube).size(), 1u);
  History().Undo();
  EXPECT_TRUE(ShadingTags(cube).empty());
  EXPECT_NE(MadeMaterial(), nullptr) << "the material stays";
  History().Undo();
  EXPECT_EQ(MadeMaterial(), nullptr);
}

// The fixture's drops object receives just a screen point, so it has to find the view under it
// before the view can pick a node. Empty space inside the view is refused the same way as by the
// view itself.
TEST_F(ViewDrops, TheProgramsDropClientsReachTheView) {
  DragSource source;
  Drag(source, {material});
  EXPECT_TRUE(drops.CanDropAt(&source, ScreenAt(kOnSurface)));
  EXPECT_FALSE(drops.CanDropAt(&source, ScreenAt(kOnNothing)));
  drops.DropAt(&source, ScreenAt(kOnSurface));
  EXPECT_EQ(Labels(), std::vector<std::string>{"Material Assign to " + cube->GetName().ToUtf8()});
}

// Goes through the view, so the pick runs first and the failure comes after a valid target was
// found.
TEST_F(ViewDrops, ACreationThatFailsLeavesTheHistoryAsItWas) {
  ExpectFailedCreationsChangeNothing(cube, [&](DragSource& source) { view->Drop(&source, ScreenAt(kOnSurface)); });
}

}  // namespace
}  // namespace QEL
