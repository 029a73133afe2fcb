#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/WindowFixture.h"
#include "../../nodes/NodeTestFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/Link.h"
#include "library/nodes/compounds/NodeCompound.h"
#include "library/nodes/compounds/NodeCompoundInstance.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/TextureKinds.h"
#include "library/view/ControlTreeNode.h"
#include "library/view/MaterialDrop.h"

namespace QEL {
namespace {

using test::SceneDocument;

// A node of a family the test names by its class id.
template <std::int32_t Id>
struct KindNode : Node {
  static BaseClass* Make() { return new KindNode; }
  std::int32_t GetClassId() const override { return Id; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
};
constexpr std::int32_t kCurveId = 0x17F2;
constexpr std::int32_t kLightId = 0x13F2;
constexpr std::int32_t kCameraId = 0x12F2;

bool failMaterials = false;
bool failTags = false;
BaseClass* MakeMaterial() { return failMaterials ? nullptr : MaterialUniversal::NewObject(); }
BaseClass* MakeTag() { return failTags ? nullptr : NodeShadingAssign::NewObject(); }

void RegisterDropClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  test::RegisterNodeClasses();
  RegisterClass(u"NodeGroup", u"Group", ClassId::NodeGroup, -1, NodeGroup::NewObject, nullptr);
  RegisterClass(u"Curve", u"Curve", kCurveId, -1, KindNode<kCurveId>::Make, nullptr);
  RegisterClass(u"Light", u"Light", kLightId, -1, KindNode<kLightId>::Make, nullptr);
  RegisterClass(u"Camera", u"Camera", kCameraId, -1, KindNode<kCameraId>::Make, nullptr);
  RegisterClass(u"NodeCompound", u"Compound", NodeCompound::kClassId, -1, NodeCompound::NewObject,
                NodeCompound::BuildAttributeTemplate);
  RegisterClass(u"NodeCompoundInstance", u"Instance", NodeCompoundInstance::kClassId, -1,
                NodeCompoundInstance::NewObject, NodeCompoundInstance::BuildAttributeTemplate);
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
    if (id == MESSAGE_UI_MANAGER_MATERIALS_REBUILD || id == MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD ||
        id == MESSAGE_UI_MANAGER_NODES_UPDATE || id == MESSAGE_UI_VIEW_UPDATE) {
      ids.push_back(id);
      parameters.push_back(parameter);
    }
  }
  std::vector<std::int32_t> ids;
  std::vector<std::int64_t> parameters;
};

// The objects manager's tree over one row per node of a small scene: a surface (with an icon
// cell), a curve, an instance of the surface, a compound without a source, a group, a light
// and a camera.
class Drops : public WindowFixture {
 protected:
  enum RowIndex : std::int32_t { kSurface, kCurve, kInstance, kCompound, kGroup, kLight, kCamera, kRows };

  void SetUp() override {
    WindowFixture::SetUp();
    RegisterDropClasses();
    failMaterials = failTags = false;
    TestProgram().currentDocument = &document;
    TestProgram().messages = &dispatcher;
    dispatcher.AddListener(&messages);
    const std::int32_t classes[kRows] = {test::TestEditable::kClassId, kCurveId, NodeCompoundInstance::kClassId,
                                         NodeCompound::kClassId, ClassId::NodeGroup, kLightId, kCameraId};
    for (std::int32_t i = 0; i < kRows; ++i) {
      nodes[i] = document.Add(classes[i]);
      ASSERT_NE(nodes[i], nullptr) << i;
    }
    nodes[kInstance]->GetSourceEntry(NodeCompound::kSourceObjectId, 0)->GetLink(Node::kSourceLinkId)->SetTarget(
        &document, nodes[kSurface]->GetObjectId());
    texture = TextureChecker::Create(&document);
    material = MaterialUniversal::Create(&document);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(material, nullptr);
    Library().AddObject(texture, nullptr);
    Library().AddObject(material, nullptr);

    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 50, 50, 400, 300));
    window->Show(true);
    tree = new ControlTreeNode(window, ControlTree::kLayoutIcons, true);
    tree->Create(10, 10, 300, 250, 0);
    window->AddControl(tree);
    tree->AddColumn(new ColumnInfo(u"Objects", 150));
    for (std::int32_t i = 0; i < kRows; ++i) {
      auto* row = new TreeItem(nodes[i]->GetName(), -1, false, false);
      row->SetObject(nodes[i]);
      if (i == kSurface) row->AddCell(new TreeListItem(u"tag", -1, false));
      tree->GetRoot()->AddChild(row);
    }
    tree->RebuildRows();
  }

  // The windows leave the dispatcher as they close.
  void TearDown() override {
    WindowFixture::TearDown();
    dispatcher.RemoveListener(&messages);
    TestProgram().messages = nullptr;
    TestProgram().currentDocument = nullptr;
  }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }
  ManagerHistory& History() { return *document.GetHistory(); }

  // Over the row's text, or its first icon cell.
  PointInt ScreenAt(std::int32_t row, bool cell = false) const {
    const RectInt screen = tree->GetScreenRect();
    return PointInt{screen.left + (cell ? 2 + 152 + 5 : 100), screen.top + 18 + 21 * row + 10};
  }

  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (std::int32_t i = History().GetUndoCount() - 1; i >= 0; --i) labels.push_back(History().GetUndo(i)->GetLabel().ToUtf8());
    return labels;
  }

  std::int32_t Count(std::int32_t classId) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) count += Library().GetObject(i)->GetClassId() == classId;
    return count;
  }

  static std::vector<NodeShadingAssign*> ShadingTags(const Node* node) {
    std::vector<NodeShadingAssign*> tags;
    for (std::int32_t i = 0; i < node->GetTagCount(); ++i) {
      if (NodeShadingAssign* tag = NodeShadingAssign::FromNode(node->GetTag(i))) tags.push_back(tag);
    }
    return tags;
  }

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

  SceneDocument document;
  MessageDispatcher dispatcher;
  DropMessages messages;
  Node* nodes[kRows] = {};
  Texture* texture = nullptr;
  MaterialUniversal* material = nullptr;
  Window* window = nullptr;
  ControlTreeNode* tree = nullptr;
};

constexpr std::int32_t kEmptySpace = 9;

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
    bool accepted;
    // "create" and "assign" stand for the two labels.
    std::vector<std::string> steps;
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
    for (Node* node : nodes) {
      while (node->GetTagCount() > 0) node->DeleteTag(0, nullptr);
    }
    History().ClearUndo();
    messages.ids.clear();
    if (c.tagged) GiveTag(nodes[kSurface]);
    DragSource source;
    for (Dragged d : c.dragged) {
      source.objects.Add(d == kTheTexture ? static_cast<BaseClass*>(texture)
                         : d == kTheMaterial ? static_cast<BaseClass*>(material)
                                             : nodes[kSurface]);
    }
    const PointInt point = ScreenAt(c.row, c.cell);
    EXPECT_EQ(tree->GetDropClient().CanDrop(&source, point), c.accepted);
    VirtualScreen::Key(VK_LSHIFT, c.shift);
    VirtualScreen::Pump();
    tree->GetDropClient().Drop(&source, point);
    VirtualScreen::Key(VK_LSHIFT, false);
    VirtualScreen::Pump();

    std::vector<std::string> expected;
    for (const std::string& step : c.steps) {
      expected.push_back(step == "create" ? "Material Created from Texture - " + texture->GetName().ToUtf8()
                                          : "Material Assign to " + nodes[c.assignedRow]->GetName().ToUtf8());
    }
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(messages.ids, c.sent);
    const bool created = !c.steps.empty() && c.steps[0] == "create";
    std::int32_t assignedId = material->GetObjectId();
    if (created) {
      MaterialUniversal* made = nullptr;
      for (std::int32_t i = 0; i < Library().GetObjectCount(); ++i) {
        BaseClass* object = Library().GetObject(i);
        if (object != material && object->GetClassId() == MaterialUniversal::kUniversalClassId) {
          made = static_cast<MaterialUniversal*>(object);
        }
      }
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId)->GetTargetId(),
                texture->GetObjectId());
      assignedId = made->GetObjectId();
      EXPECT_EQ(History().GetUndo(History().GetUndoCount() - 1)->GetData(0)->label.ToUtf8(), "Material Texture Changed");
    }
    for (std::int32_t i = 0; i < kRows; ++i) {
      const std::vector<NodeShadingAssign*> tags = ShadingTags(nodes[i]);
      if (i != c.assignedRow) {
        EXPECT_EQ(tags.size(), c.tagged && i == kSurface ? 1u : 0u) << "row " << i;
        continue;
      }
      ASSERT_EQ(tags.size(), c.tagsAfter);
      EXPECT_EQ(LinkedMaterial(tags.back()), assignedId);
    }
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
  History().Redo();
  History().Redo();
  ASSERT_EQ(ShadingTags(nodes[kSurface]).size(), 1u);
  BaseClass* linked = Library().FindObject(LinkedMaterial(ShadingTags(nodes[kSurface])[0]));
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(linked, material);
  EXPECT_EQ(linked->GetLevel2Attributes()->GetLink(MaterialUniversal::kTextureLinkId)->GetTargetId(),
            texture->GetObjectId());
}

TEST_F(Drops, ACreationThatFailsLeavesTheDocumentAsItWas) {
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
    failMaterials = c.materialFails;
    failTags = c.tagFails;
    messages.ids.clear();
    DragSource source;
    source.objects.Add(c.dragged);
    tree->GetDropClient().Drop(&source, ScreenAt(kSurface));
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(Count(MaterialUniversal::kUniversalClassId), 1);
    EXPECT_EQ(Count(NodeShadingAssign::kClassId), 0);
    EXPECT_TRUE(ShadingTags(nodes[kSurface]).empty());
    EXPECT_EQ(messages.ids, c.sent);
  }
}

TEST_F(Drops, TheSharedRoutineTakesTheViewsPickedNode) {
  DragSource source;
  source.objects.Add(material);
  EXPECT_TRUE(CanDropMaterial(&source, nodes[kInstance]));
  EXPECT_EQ(GetMaterialDropNode(nodes[kInstance]), nodes[kSurface]);
  EXPECT_FALSE(CanDropMaterial(&source, nullptr));
  DropMaterial(&source, nodes[kCurve], false, *tree);
  ASSERT_EQ(ShadingTags(nodes[kCurve]).size(), 1u);
  EXPECT_EQ(messages.ids, (std::vector<std::int32_t>{0x1210, 0x1201, 0x1110}));
  EXPECT_EQ(messages.parameters, (std::vector<std::int64_t>{-1, 0, 0}));
}

}  // namespace
}  // namespace QEL
