/*
 * Checks surface nodes inside a document, from stored geometry and attributes to panels, drawing,
 * picking and the raycast image. A node holds a base mesh and an evaluated mesh: SetGeometry
 * stores the first, EvaluateGeometry copies it into the second, and counts, bounds, drawing and
 * picking work on that copy. The fixtures register the node classes once per process, add nodes to
 * the test document and read results from the node, a recording Direct3D view or the line batches
 * of a TestView. Direct3D drawing is recorded only after SetD3DView; without it the view collects
 * line overlays.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>
#include <utility>

#include "../nodes/NodeTestFixture.h"
#include "SurfaceNodeClasses.h"
#include "MeshFixtures.h"
#include "support/TestView.h"
#include "library/core/MemoryStream.h"
#include "library/core/PickHitList.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Link.h"
#include "library/data/Preset.h"
#include "support/D3DViewRecorder.h"
#include "library/geometry/Contour.h"
#include "library/gui/Control.h"
#include "library/gui/Dialog.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/view/ControlView3D.h"
#include "library/shading/Material.h"
#include "library/view/PickRequest.h"

namespace QEL::test {
namespace {

// The editable mesh node's class id with the polygon surface's behaviour, so that Make
// Editable has a class to replace the node by.
class TestEditNode : public NodeSurfacePoly {
 public:
  static BaseClass* Make() { return new TestEditNode; }
  std::int32_t GetClassId() const override { return kEditClassId; }
};

// The same for the instance class id: CreateInstance needs a registered class to create, and the
// behaviour is inherited.
class TestInstanceNode : public NodeSurfacePoly {
 public:
  static BaseClass* Make() { return new TestInstanceNode; }
  std::int32_t GetClassId() const override { return kInstanceClassId; }
};

// A surface that stores no base mesh of its own and hands out another node's through the
// slots, as an instance does.
class BorrowingNode : public NodeSurfacePoly {
 public:
  static constexpr std::int32_t kClassId = 0x15E1;
  static BaseClass* Make() { return new BorrowingNode; }
  std::int32_t GetClassId() const override { return kClassId; }
  // Both calls hand out the pointer of the source without copying it, or null while no source is
  // set, so the mesh still belongs to the other node.
  CustomData* BuildGeometry(bool) override { return source ? source->GetGeometry() : nullptr; }
  CustomData* GetGeometry() override { return source ? source->GetGeometry() : nullptr; }
  // Ignores the mesh it is given, so evaluation cannot store the borrowed pointer here and later
  // free it as its own.
  void SetGeometry(CustomData*) override {}
  // Set by the test and not owned; the source has to live as long as this node is evaluated.
  Node* source = nullptr;
};

// Claims alpha unconditionally, so a surface that refers to it counts as transparent whatever its
// colours are.
class TransparentMaterial : public Material {
 public:
  static constexpr std::int32_t kClassId = 0x3010;
  static BaseClass* Make() { return new TransparentMaterial; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool UsesAlpha() override { return true; }
};

// A tag that counts how often its owner draws and picks through it.
class CountingTag : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x18F1;
  static BaseClass* Make() { return new CountingTag; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool IsTag() const override { return true; }
  // Returns false like Pick below, and only the counters record that the owner called.
  bool Draw(ControlView3D*) override {
    ++draws;
    return false;
  }
  bool Pick(ControlView3D*, PickResult*, PickRequest*) override {
    ++picks;
    return false;
  }
  int draws = 0;
  int picks = 0;
};

bool BuildEditTemplate() {
  auto* edit = new AttributeTemplate(u"Poly Edit", NodeSurfacePoly::kEditClassId);
  // The default of 7 is how the Make Editable test tells that the new node took its fourth level
  // from this template and not from the old node.
  edit->AddInt(0x5100, 7, 0, 10);
  RegisterTemplate(edit);
  return true;
}

// Declares no attributes, so the link that an instance carries at 0x5000 has to be put there by
// CreateInstance.
bool BuildInstanceTemplate() {
  RegisterTemplate(new AttributeTemplate(u"Poly Instance", NodeSurfacePoly::kInstanceClassId));
  return true;
}

// Runs from SetUp before each test, but the class registry outlives a test, so the static flag
// lets the body run once.
void RegisterSurfaceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSurfaceNodes();
  RegisterClass(u"NodeSurfacePolyEdit", u"Poly Edit", NodeSurfacePoly::kEditClassId, -1, TestEditNode::Make,
                BuildEditTemplate);
  RegisterClass(u"NodeSurfacePolyInstance", u"Poly Instance", NodeSurfacePoly::kInstanceClassId, -1,
                TestInstanceNode::Make, BuildInstanceTemplate);
  RegisterClass(u"MaterialUniversal", u"Material Universal", TransparentMaterial::kClassId, -1,
                TransparentMaterial::Make, nullptr);
  RegisterClass(u"CountingTag", u"Counting Tag", CountingTag::kClassId, -1, CountingTag::Make, nullptr);
  RegisterClass(u"BorrowingNode", u"Borrowing", BorrowingNode::kClassId, -1, BorrowingNode::Make, nullptr);
  // The caps tests create their containers from GetCapsTemplate(), so the template must have been
  // built before they run.
  NodeSurfacePoly::BuildCapsTemplate();
}

// The order matters. Edges are found by vertex index, so welding comes first; hard edges compare
// the two faces of an edge, so the links must exist; the normals come last and split where the
// surface is not smooth. The result is a raw pointer that the caller passes on to a node.
CustomDataSurfacePoly* FinishedCube() {
  CustomDataSurfacePoly* cube = MeshFixtures::Cube();
  cube->WeldVertices(1e-10, true);
  cube->BuildEdges();
  cube->LinkEdgesToFaces();
  cube->FlagHardEdges(60);
  cube->ComputeNormals(60);
  return cube;
}

class SurfaceNodeTest : public SceneTest {
 protected:
  void SetUp() override {
    RegisterSurfaceClasses();
    SceneTest::SetUp();
    // Turns surface picking on in the document; while this attribute is off, Pick adds no hit for
    // a surface.
    document.GetAttributes()->SetBool(0x1610, true);
  }

  NodeSurfacePoly* AddPoly() { return static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId)); }

  // A cube surface evaluated the way the node evaluation stores it.
  NodeSurfacePoly* AddCube() {
    NodeSurfacePoly* node = AddPoly();
    // The node takes over the cube as its base mesh. Evaluation then fills the second slot, so
    // GetMesh() and GetBaseMesh() return different objects with the same content.
    node->SetGeometry(FinishedCube());
    node->EvaluateGeometry(false);
    return node;
  }
};

TEST_F(SurfaceNodeTest, AFreshSurfaceHasEmptyGeometrySlots) {
  auto* node = static_cast<NodeSurface*>(document.Add(NodeSurface::kClassId));
  ASSERT_NE(node, nullptr);
  const DataContainer* group = node->GetLevel2Attributes();
  ASSERT_NE(group, nullptr);
  // Both slots exist as attributes from the start and are merely empty, so the getters answer null
  // and the group needs no special handling.
  EXPECT_NE(group->Find(NodeSurface::kBaseGeometryId), nullptr);
  EXPECT_NE(group->Find(NodeSurface::kGeometryId), nullptr);
  EXPECT_EQ(group->GetInt32(NodeSurface::kPreviewMappingChannelId), 0);
  EXPECT_EQ(node->GetBaseGeometry(), nullptr);
  EXPECT_EQ(node->GetSurface(), nullptr);
  EXPECT_EQ(node->GetGeometryResourceId(), -1);
  // Must cope with a node that has no mesh. The resource id is kept on the mesh, so setting it
  // here has nowhere to go and it stays -1.
  node->OnGeometryEvaluated();
  node->SetGeometryResourceId(5);
  EXPECT_EQ(node->GetGeometryResourceId(), -1);
}

TEST_F(SurfaceNodeTest, TheSurfaceGroupStartsFromTheClassDefaultPreset) {
  if (!TestProgram().presets->IsLoaded()) {
    // Two zero counts make the smallest stream the presets accept. Writing leaves the position at
    // the end, so it goes back to 0 before reading.
    MemoryStream empty;
    empty.WriteInt32(0);
    empty.WriteInt32(0);
    empty.SetPosition(0);
    ASSERT_TRUE(TestProgram().presets->Read(empty));
  }
  // Adding a first node precedes the lookup of its class group; the second node, added after the
  // default is changed, has to pick up the new value.
  ASSERT_NE(document.Add(NodeSurface::kClassId), nullptr);
  PresetGroup* group = TestProgram().presets->GetGroup(NodeSurface::kClassId, u"Surface");
  ASSERT_NE(group, nullptr);
  group->GetPreset(PresetGroup::kDefault)->FindValue(NodeSurface::kPreviewMappingChannelId)->SetInt32(2);
  auto* node = static_cast<NodeSurface*>(document.Add(NodeSurface::kClassId));
  EXPECT_EQ(node->GetLevel2Attributes()->GetInt32(NodeSurface::kPreviewMappingChannelId), 2);
  EXPECT_EQ(node->GetBaseGeometry(), nullptr);
  // The presets belong to the whole program, so the default is put back; otherwise later tests
  // would see 2 where they expect 0.
  group->ResetDefaultPreset();
}

TEST_F(SurfaceNodeTest, StoringTheSameGeometryKeepsItAndAnotherReplacesIt) {
  NodeSurfacePoly* node = AddPoly();
  CustomDataSurfacePoly* first = FinishedCube();
  node->SetEvaluatedGeometry(first);
  // Storing the pointer already held must not free it first: the face count read below would then
  // come from a deleted mesh.
  node->SetEvaluatedGeometry(first);
  ASSERT_EQ(node->GetMesh(), first);
  EXPECT_EQ(first->GetFaces().GetCount(), 6);
  node->SetGeometryResourceId(12);
  EXPECT_EQ(first->GetResourceId(), 12);
  CustomDataSurfacePoly* second = FinishedCube();
  node->SetEvaluatedGeometry(second);
  EXPECT_EQ(node->GetMesh(), second);
  // The resource id went with the first mesh, so the node now reports the -1 of a new one.
  EXPECT_EQ(node->GetGeometryResourceId(), -1);
}

TEST_F(SurfaceNodeTest, EvaluationCopiesTheBaseMeshAndCountsAndBoundsFollowIt) {
  NodeSurfacePoly* node = AddCube();
  ASSERT_NE(node->GetMesh(), nullptr);
  EXPECT_NE(node->GetMesh(), node->GetBaseMesh());
  EXPECT_EQ(node->GetVertexCount(), 8);
  EXPECT_EQ(node->GetFaceCount(), 6);
  EXPECT_EQ(node->GetEdgeCount(), 12);
  Matrix scale = Matrix::Identity();
  // The matrix doubles x only, which stretches the unit cube's far corner from (1, 1, 1) to (2, 1,
  // 1).
  scale.m[0][0] = 2.0;
  const BoundingBox box = node->GetBounds(scale);
  EXPECT_TRUE(box.valid);
  EXPECT_VECTOR_NEAR(box.maximum, 2.0, 1.0, 1.0);
  EXPECT_TRUE(node->GetCachedBounds().valid);

  NodeSurfacePoly* empty = AddPoly();
  // A node without a mesh has invalid bounds rather than a box at the origin, and its counts are
  // 0.
  EXPECT_FALSE(empty->GetBounds(Matrix::Identity()).valid);
  EXPECT_EQ(empty->GetFaceCount(), 0);
}

TEST_F(SurfaceNodeTest, AnotherEvaluationWritesTheNewBaseOverTheEvaluatedMeshAsAFreshCopyWouldHoldIt) {
  NodeSurfacePoly* node = AddCube();
  CustomDataSurfacePoly* evaluated = node->GetMesh();
  ASSERT_NE(evaluated, nullptr);
  node->SetGeometryResourceId(12);
  // The ray structure describes the faces of the first mesh, so the next evaluation has to drop
  // it, although the mesh object itself stays.
  evaluated->BuildAccelerator();
  ASSERT_NE(evaluated->GetAccelerator(), nullptr);

  // Other counts and other channels: the grid has texture values and no normals; then the
  // cube again, of the storage the first evaluation had.
  for (CustomDataSurfacePoly* next : {MeshFixtures::Grid(3, 2, true), FinishedCube()}) {
    // The node owns the new base from here on, and the pointer stays valid for the comparison
    // because the node still holds it.
    node->SetGeometry(next);
    node->EvaluateGeometry(false);
    // A clone of the same base is the yardstick: reusing the old storage must leave no extra
    // elements, channels or memory behind.
    const std::unique_ptr<CustomData> fresh(next->Clone());
    const auto& copy = static_cast<const CustomDataSurfacePoly&>(*fresh);
    ASSERT_EQ(node->GetMesh(), evaluated) << "the evaluated mesh is kept";
    EXPECT_EQ(node->GetGeometryResourceId(), 12) << "and with it its GPU resources";
    EXPECT_EQ(evaluated->GetAccelerator(), nullptr) << "the old faces' ray structure is gone";
    EXPECT_EQ(evaluated->GetVertices().GetCount(), copy.GetVertices().GetCount());
    EXPECT_EQ(evaluated->GetEdges().GetCount(), copy.GetEdges().GetCount());
    EXPECT_EQ(evaluated->GetFaces().GetCount(), copy.GetFaces().GetCount());
    EXPECT_EQ(evaluated->GetMemorySize(), copy.GetMemorySize());
    for (std::int32_t slot = 0; slot < CustomDataSurfacePoly::kChannelCount; ++slot) {
      const SurfaceChannel* own = evaluated->GetChannel(slot);
      const SurfaceChannel* expected = copy.GetChannel(slot);
      // A channel the previous mesh had and the new one lacks must be gone, and a new one must
      // have been added. The comparison stops here otherwise, since one of the pointers would be
      // null.
      ASSERT_EQ(own != nullptr, expected != nullptr) << "channel " << slot;
      if (!own) continue;
      ASSERT_EQ(own->values.GetCount(), expected->values.GetCount()) << "channel " << slot;
      ASSERT_EQ(own->corners.GetCount(), expected->corners.GetCount()) << "channel " << slot;
      for (std::int32_t i = 0; i < own->values.GetCount(); ++i) {
        EXPECT_EQ(own->values[i].x, expected->values[i].x);
        EXPECT_EQ(own->values[i].y, expected->values[i].y);
        EXPECT_EQ(own->values[i].z, expected->values[i].z);
      }
      for (std::int32_t f = 0; f < own->corners.GetCount(); ++f)
        for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(own->corners[f][c], expected->corners[f][c]);
    }
  }
  // The cube was the last base, so its six faces must have replaced those of the grid.
  EXPECT_EQ(node->GetFaceCount(), 6);
}

TEST_F(SurfaceNodeTest, ARebuildKeepsTheMeshOfAPlainPolySurface) {
  NodeSurfacePoly* node = AddCube();
  CustomDataSurfacePoly* base = node->GetBaseMesh();
  ASSERT_NE(base, nullptr);
  // True asks for the geometry to be built again. A plain surface has no generator, so it must
  // keep its base mesh instead of ending up empty.
  node->EvaluateGeometry(true);
  EXPECT_EQ(node->GetBaseMesh(), base) << "nothing generates it again: the node's own mesh is what it has";
  EXPECT_EQ(node->GetFaceCount(), 6);
}

TEST_F(SurfaceNodeTest, PolySurfaceTemplateDefaultsAndSwitches) {
  NodeSurfacePoly* node = AddPoly();
  ASSERT_NE(node->GetLevel3Attributes(), nullptr);
  EXPECT_TRUE(node->GetSmoothShading());
  EXPECT_FALSE(node->GetFlipNormals());
  EXPECT_FALSE(node->GetShowAsBox());
  EXPECT_DOUBLE_EQ(node->GetSmoothingAngle(), 60.0);
  EXPECT_TRUE(node->IsAttributeEnabled(NodeSurfacePoly::kAngleValueId));
  // With the limit off the angle reads as 0 although the stored value is untouched, and the row of
  // that value is greyed out.
  node->GetLevel3Attributes()->SetBool(NodeSurfacePoly::kAngleLimitId, false);
  EXPECT_DOUBLE_EQ(node->GetSmoothingAngle(), 0.0);
  EXPECT_FALSE(node->IsAttributeEnabled(NodeSurfacePoly::kAngleValueId));
  node->SetShowPolyWeights(true);
  EXPECT_TRUE(node->GetShowPolyWeights());
  // The attribute is an integer choice, and 1 is a choice that does not count as double sided.
  node->GetLevel3Attributes()->SetInt32(NodeSurfacePoly::kDoubleSidedId, 1);
  EXPECT_FALSE(node->GetDoubleSided());
}

TEST_F(SurfaceNodeTest, CapsRowsFollowTheirOwnType) {
  NodeSurfacePoly* node = AddPoly();
  // Before the node has a caps group there is no type to read, so the caps rows are disabled.
  EXPECT_FALSE(node->IsAttributeEnabled(NodeSurfacePoly::kCapsStartRadiusId));
  DataContainer* caps = NodeSurfacePoly::GetCapsTemplate()->CreateContainer();
  node->GetAttributeTree()->SetContainer(NodeSurfacePoly::kCapsGroupKey, caps);
  struct Row {
    std::int32_t startType, endType;
    bool startOn, endOn;
  };
  // Types 2 and 3 enable the rows of their side, 0 and 1 disable them. In every case the two ends
  // differ, so a row that read the type of the other end would be caught.
  for (const Row& row : {Row{0, 2, false, true}, Row{1, 3, false, true}, Row{2, 1, true, false}, Row{3, 0, true, false}}) {
    caps->SetInt32(NodeSurfacePoly::kCapsStartTypeId, row.startType);
    caps->SetInt32(NodeSurfacePoly::kCapsEndTypeId, row.endType);
    for (std::int32_t id : {0x7010, 0x7020, 0x7030})
      EXPECT_EQ(node->IsAttributeEnabled(id), row.startOn) << row.startType << " " << id;
    for (std::int32_t id : {0x7050, 0x7060, 0x7070})
      EXPECT_EQ(node->IsAttributeEnabled(id), row.endOn) << row.endType << " " << id;
  }
  // These come from the template and show that changing the types left the other values alone.
  EXPECT_DOUBLE_EQ(caps->GetFloat64(NodeSurfacePoly::kCapsEndRadiusId), 0.5);
  EXPECT_EQ(caps->GetInt32(NodeSurfacePoly::kCapsEndStepsId), 4);
  EXPECT_TRUE(caps->GetBool(NodeSurfacePoly::kCapsHullInwardsId));
}

TEST_F(SurfaceNodeTest, ShadingGroupsAppendAndAnswerOutsideTheArray) {
  NodeSurfacePoly* node = AddPoly();
  EXPECT_EQ(node->GetShadingGroupCount(), 0);
  node->AddShadingGroup(1, u"Side A Surface");
  // The id is free and not a position: the second group has index 1 but id 4.
  node->AddShadingGroup(4, u"Side D Surface");
  EXPECT_EQ(node->GetShadingGroupCount(), 2);
  EXPECT_EQ(node->GetShadingGroupId(1), 4);
  EXPECT_EQ(node->GetShadingGroupName(0), String(u"Side A Surface"));
  // One index below and one past the end: both answer with id 0 and the name Unknown instead of
  // reading outside the list.
  for (std::int32_t index : {-1, 2}) {
    EXPECT_EQ(node->GetShadingGroupId(index), 0);
    EXPECT_EQ(node->GetShadingGroupName(index), String(u"Unknown"));
  }
}

TEST_F(SurfaceNodeTest, MakeEditableKeepsTheNodeAndItsMeshAndUndoRestoresIt) {
  Node* root = document.MakeRoot();
  NodeSurfacePoly* cube = AddCube();
  Node::AddChild(root, cube, nullptr);
  cube->GetAttributeTree()->SetString(BaseClass::kNameId, u"Cube 1");
  cube->GetNodeGroup()->SetColor(Node::kColorId, Color{0.2, 0.4, 0.6, 1.0});
  SetVector(cube, Node::kTranslationId, 1, 2, 3);
  // Gives the node a class-specific attribute that the editable class lacks. It has to vanish with
  // the change of class and return with undo.
  auto* level4 = new DataContainer(String(), 0x1521);
  level4->SetFloat64(0x5000, 2.5);
  cube->GetAttributeTree()->SetContainer(ClassLevel::Fourth, level4);
  // The id is what survives the replacement, so the test looks nodes up by it and does not use the
  // old pointer after the change.
  const std::int32_t id = cube->GetObjectId();

  HistoryCommand* command = Push(u"Make Editable");
  Node* edited = cube->MakeEditable(command);
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(edited, cube);
  auto* edit = static_cast<NodeSurfacePoly*>(edited);
  EXPECT_EQ(edit->GetClassId(), NodeSurfacePoly::kEditClassId);
  // The new node takes over the id, name, colour and placement, so whatever refers to the node by
  // id now reaches the editable one.
  EXPECT_EQ(edit->GetObjectId(), id);
  EXPECT_EQ(edit->GetAttributeTree()->GetString(BaseClass::kNameId), String(u"Cube 1"));
  EXPECT_DOUBLE_EQ(edit->GetColor().green, 0.4);
  EXPECT_VECTOR_NEAR(edit->GetXFormAttributes()->GetVector(Node::kTranslationId), 1, 2, 3);
  // The fourth level belongs to the class, so it is rebuilt from the editable class's template:
  // the old 2.5 is gone and the default 7 is there.
  EXPECT_EQ(edit->GetLevel4Attributes()->Find(0x5000), nullptr);
  EXPECT_EQ(edit->GetLevel4Attributes()->GetInt32(0x5100), 7);
  ASSERT_NE(edit->GetBaseMesh(), nullptr);
  EXPECT_EQ(edit->GetBaseMesh()->GetFaces().GetCount(), 6);
  EXPECT_EQ(Library().FindObject(id), edit);

  // Undo brings back the old class together with its own fourth level, not just the shared
  // attributes.
  History().Undo();
  Node* restored = Node::FromObject(Library().FindObject(id));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetClassId(), NodeSurfacePoly::kClassId);
  EXPECT_DOUBLE_EQ(restored->GetLevel4Attributes()->GetFloat64(0x5000), 2.5);
}

TEST_F(SurfaceNodeTest, MakeEditableWithoutABaseMeshKeepsTheNode) {
  NodeSurfacePoly* node = AddPoly();
  // With no mesh to take over, the call returns the node itself, also without a history command.
  EXPECT_EQ(node->MakeEditable(nullptr), node);
}

TEST_F(SurfaceNodeTest, EvaluationAndMakeEditableReachTheBaseMeshThroughTheSlots) {
  NodeSurfacePoly* cube = AddCube();
  auto* borrowing = static_cast<BorrowingNode*>(document.Add(BorrowingNode::kClassId));
  ASSERT_NE(borrowing, nullptr);
  borrowing->source = cube;
  const CustomData* shared = cube->GetGeometry();
  // A rebuild followed by a plain evaluation: either one would break the source node if it stored
  // or released the mesh it was handed.
  borrowing->EvaluateGeometry(true);
  borrowing->EvaluateGeometry(false);
  ASSERT_EQ(cube->GetGeometry(), shared) << "the borrowed mesh is neither replaced nor freed";
  ASSERT_NE(borrowing->GetMesh(), nullptr);
  // The evaluated mesh must be a copy, because drawing and later evaluations change it and the
  // borrowed one belongs to the cube.
  EXPECT_NE(static_cast<const CustomData*>(borrowing->GetMesh()), shared);
  EXPECT_EQ(borrowing->GetMesh()->GetFaces().GetCount(), 6);
  // Nothing is stored in the node's own base slot, so code that read the slot directly would miss
  // the mesh that GetGeometry() gives.
  EXPECT_EQ(borrowing->GetBaseMesh(), nullptr);

  const std::int32_t id = borrowing->GetObjectId();
  Node* edited = borrowing->MakeEditable(nullptr);
  ASSERT_EQ(edited->GetObjectId(), id);
  ASSERT_EQ(edited->GetClassId(), NodeSurfacePoly::kEditClassId);
  // The editable node needs a base mesh of its own, a copy of the borrowed one, while the cube
  // keeps the mesh it had.
  ASSERT_NE(static_cast<NodeSurfacePoly*>(edited)->GetBaseMesh(), nullptr);
  EXPECT_EQ(static_cast<NodeSurfacePoly*>(edited)->GetBaseMesh()->GetFaces().GetCount(), 6);
  EXPECT_EQ(cube->GetGeometry(), shared);
}

class SurfaceDrawTest : public SurfaceNodeTest {
 protected:
  void SetUp() override {
    SurfaceNodeTest::SetUp();
    // Ten units across 100 pixels, centred on the cube's middle, make 10 pixels a unit, so the
    // centre falls on pixel 50.
    view.SetProjection(ControlView3D::kFront, Vector{0.5, 0.5, 0.0, 1.0}, 10.0, 100, 100);
  }
  TestView view;
  // Records what a node hands to Direct3D; it stays empty until a test attaches it to the view.
  D3DViewRecorder renderer;
};

TEST_F(SurfaceDrawTest, WithDirect3DACubeHandsOverOneCollectionOfMatrixMaterialAndSurface) {
  NodeSurfacePoly* cube = AddCube();
  view.SetD3DView(&renderer);
  cube->Draw(&view);
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  const RecordedCollection& collection = *renderer.GetCollections()[0];
  // An opaque surface gets sort key 8; one with a transparent material gets 16 further down.
  EXPECT_EQ(collection.GetSortKey(), 8);
  ASSERT_EQ(collection.GetEvents().GetCount(), 3);
  // The order of events is part of the contract: matrix and material must be set before the
  // surface that uses them.
  EXPECT_EQ(collection.GetEvents()[0]->kind, D3DRenderEvent::KindMatrix);
  EXPECT_EQ(collection.GetEvents()[0]->index, -1);
  EXPECT_EQ(collection.GetEvents()[1]->kind, D3DRenderEvent::KindMaterial);
  EXPECT_EQ(collection.GetEvents()[1]->document, &document);
  EXPECT_EQ(collection.GetEvents()[2]->kind, D3DRenderEvent::KindSurface);
  EXPECT_EQ(collection.GetEvents()[2]->object, cube);
  // With Direct3D the shaded surface replaces the wire edges, so no line batch is added.
  EXPECT_EQ(view.GetLineBatches().GetCount(), 0);
}

TEST_F(SurfaceDrawTest, PolyWeightsDrawTheColourChannelOnlyWhenTheMeshHasOne) {
  NodeSurfacePoly* cube = AddCube();
  cube->SetShowPolyWeights(true);
  view.SetD3DView(&renderer);
  cube->Draw(&view);
  // The switch alone is not enough: without a colour channel the ordinary surface is drawn.
  EXPECT_EQ(renderer.GetCollections()[0]->GetEvents()[2]->kind, D3DRenderEvent::KindSurface);
  // Empties the record so that collection 0 below belongs to the second draw.
  renderer.Clear();
  // Sized like the cube, with 8 values for its vertices and 6 corner quads for its faces.
  cube->GetMesh()->CreateChannel(CustomDataSurfacePoly::SlotColors, 8, 6);
  cube->Draw(&view);
  const RecordedRenderEvent& event = *renderer.GetCollections()[0]->GetEvents()[2];
  EXPECT_EQ(event.kind, D3DRenderEvent::KindSurfaceEdit);
  EXPECT_EQ(event.overlayType, 3);
  // The edit event refers to the mesh, whereas the plain surface event refers to the node.
  EXPECT_EQ(event.object, cube->GetMesh());
}

TEST_F(SurfaceDrawTest, WithoutDirect3DTheEdgesAndNormalsBecomeOverlays) {
  NodeSurfacePoly* cube = AddCube();
  cube->SetShowPolyNormals(true);
  view.SetSchemeColor(0x2400, 0x00FF00);
  cube->Draw(&view);
  // Three batches in a fixed order: one line per edge, one normal per face, and a point at the
  // foot of each normal.
  ASSERT_EQ(view.GetLineBatches().GetCount(), 3);
  const ViewLineBatch& edges = *view.GetLineBatches()[0];
  const ViewLineBatch& normals = *view.GetLineBatches()[1];
  const ViewLineBatch& bases = *view.GetLineBatches()[2];
  EXPECT_EQ(edges.kind, ViewLineBatch::kLines);
  EXPECT_EQ(edges.segments.GetCount(), 12);
  EXPECT_DOUBLE_EQ(edges.color.red, 1.0);
  EXPECT_EQ(normals.segments.GetCount(), 6);
  EXPECT_DOUBLE_EQ(normals.color.green, 1.0);
  EXPECT_EQ(bases.kind, ViewLineBatch::kPoints);
  EXPECT_DOUBLE_EQ(bases.size, 3.0);
  // The bottom face (z = 0) faces -z: its normal line runs 16 view widths down.
  EXPECT_VECTOR_NEAR(normals.segments[0].first, 0.5, 0.5, 0.0);
  EXPECT_VECTOR_NEAR(normals.segments[0].second, 0.5, 0.5, -160.0);
}

TEST_F(SurfaceDrawTest, ASelectedSurfaceDrawsInTheSelectionColourWithItsBoundsBrackets) {
  Node* parent = document.Add(ClassId::NodeGroup);
  NodeSurfacePoly* cube = AddCube();
  Node::AddChild(parent, cube, nullptr);
  // Colours are packed with red in the lowest byte, as in a Windows COLORREF: 0x0000FF00 is green,
  // 0x00FF0000 blue and 0x00FFFF00 blue plus green.
  view.SetSchemeColor(0x2600, 0x0000FF00);
  view.SetSchemeColor(0x2500, 0x00FF0000);
  view.SetSchemeColor(0x2610, 0x00FFFF00);
  Library().SelectOnly(ClassLibrary::kSelectionNodes, cube, nullptr);
  cube->Draw(&view);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 4);
  // The brackets come first and push the edges to batch 1: 8 corners times 3 lines make 24.
  EXPECT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 24) << "three brackets at each corner of the bounds";
  EXPECT_DOUBLE_EQ(view.GetLineBatches()[0]->color.blue, 1.0);
  EXPECT_DOUBLE_EQ(view.GetLineBatches()[1]->color.green, 1.0);
  EXPECT_DOUBLE_EQ(view.GetLineBatches()[1]->color.red, 0.0);

  // With Direct3D the shaded surface stays and the brackets are lines: nothing covers it.
  TestView shaded;
  shaded.SetProjection(ControlView3D::kFront, Vector{0.5, 0.5, 0.0, 1.0}, 10.0, 100, 100);
  shaded.SetD3DView(&renderer);
  cube->Draw(&shaded);
  for (std::int32_t c = 0; c < renderer.GetCollections().GetCount(); ++c) {
    for (std::int32_t e = 0; e < renderer.GetCollections()[c]->GetEvents().GetCount(); ++e) {
      EXPECT_NE(renderer.GetCollections()[c]->GetEvents()[e]->kind, D3DRenderEvent::KindGizmo) << "no solid box";
    }
  }
  ASSERT_EQ(renderer.GetCollections().GetCount(), 1);
  EXPECT_EQ(renderer.GetCollections()[0]->GetEvents()[2]->kind, D3DRenderEvent::KindSurface);
  // The only overlay left is the one with the brackets; the wire edges are not drawn over the
  // shaded surface.
  ASSERT_EQ(shaded.GetLineBatches().GetCount(), 1);
  EXPECT_EQ(shaded.GetLineBatches()[0]->segments.GetCount(), 24);

  // A selected ancestor: the ancestor colour and no brackets.
  TestView other;
  other.SetSchemeColor(0x2610, 0x00FFFF00);
  // Selecting the parent drops the cube from the selection, so the cube is drawn as a descendant,
  // and batch 0 already holds its edges.
  Library().SelectOnly(ClassLibrary::kSelectionNodes, parent, nullptr);
  cube->Draw(&other);
  ASSERT_EQ(other.GetLineBatches().GetCount(), 3);
  EXPECT_DOUBLE_EQ(other.GetLineBatches()[0]->color.blue, 1.0);
  EXPECT_DOUBLE_EQ(other.GetLineBatches()[0]->color.green, 1.0);
}

TEST_F(SurfaceDrawTest, ShowAsBoxDrawsOnlyTheBox) {
  NodeSurfacePoly* cube = AddCube();
  cube->SetShowAsBox(true);
  view.SetD3DView(&renderer);
  cube->Draw(&view);
  // The box replaces the surface entirely: nothing reaches Direct3D, and the 12 lines are the
  // edges of the box.
  EXPECT_EQ(renderer.GetCollections().GetCount(), 0);
  ASSERT_EQ(view.GetLineBatches().GetCount(), 1);
  EXPECT_EQ(view.GetLineBatches()[0]->segments.GetCount(), 12);
}

TEST_F(SurfaceDrawTest, APickOnTheCubeAddsOneHitAndAMissAddsNone) {
  NodeSurfacePoly* cube = AddCube();
  PickRequest request;
  request.pixel[0] = 50;
  request.pixel[1] = 50;
  PickResult result;
  cube->Pick(&view, &result, &request);
  ASSERT_EQ(result.GetHits().GetCount(), 1);
  EXPECT_EQ(result.GetHits()[0]->node, cube);
  // The front view looks along +z, so the ray meets the face at z = 0 first.
  EXPECT_NEAR(result.GetHits()[0]->depth, 0.0, 1e-6);

  // Pixel 5 is 45 pixels, or 4.5 units, from the centre on both axes, well outside a cube that
  // reaches half a unit.
  request.pixel[0] = 5;
  request.pixel[1] = 5;
  PickResult miss;
  cube->Pick(&view, &miss, &request);
  EXPECT_EQ(miss.GetHits().GetCount(), 0);
}

TEST_F(SurfaceDrawTest, ARectangleCatchesTheSurfaceWhereverTheMeshReachesIntoIt) {
  NodeSurfacePoly* cube = AddCube();
  // The unit cube spans pixels 45 to 55 on both axes of the view.
  ASSERT_NEAR(view.WorldToPixel(Vector{0, 0, 0, 1}).x, 45.0, 1e-9);
  ASSERT_NEAR(view.WorldToPixel(Vector{1, 1, 0, 1}).x, 55.0, 1e-9);
  struct Case {
    const char* what;
    std::int32_t left, top, right, bottom;
    bool hit;
  };
  // The rectangle has to be tested against the faces and not just the vertices. From 40 to 60
  // across and 49 to 51 down, it crosses the cube without holding a corner; from 48 to 52 it lies
  // inside a face and touches no edge. Starting at 56, it misses the cube by a pixel.
  const Case cases[] = {
      {"around it, the start pixel off the mesh", 0, 0, 60, 60, true},
      {"drawn the other way round", 60, 60, 0, 0, true},
      {"over one corner", 52, 52, 70, 70, true},
      {"across the middle, no corner inside", 40, 49, 60, 51, true},
      {"wholly inside one face", 48, 48, 52, 52, true},
      {"inside the widened box but off the mesh", 56, 40, 60, 60, false},
      {"beside it", 70, 40, 90, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickRequest request;
    request.rectangle = true;
    // The start pixel lies off the mesh in every case, so a hit can only come from the rectangle.
    request.pixel[0] = 5;
    request.pixel[1] = 5;
    request.pixelCorners[0][0] = c.left;
    request.pixelCorners[0][1] = c.top;
    request.pixelCorners[1][0] = c.right;
    request.pixelCorners[1][1] = c.bottom;
    // The request carries the rectangle in pixels and in world coordinates, and both must describe
    // the same corners.
    request.corners[0] = view.PixelToWorld(c.left, c.top);
    request.corners[1] = view.PixelToWorld(c.right, c.bottom);
    PickResult result;
    cube->Pick(&view, &result, &request);
    ASSERT_EQ(result.GetHits().GetCount(), c.hit ? 1 : 0);
    if (c.hit) {
      EXPECT_EQ(result.GetHits()[0]->node, cube);
    }
  }
}

TEST_F(SurfaceDrawTest, SurfacesAreUnpickableWhileTheDocumentToggleIsOff) {
  NodeSurfacePoly* cube = AddCube();
  document.GetAttributes()->SetBool(0x1610, false);
  PickRequest request;
  request.pixel[0] = 50;
  request.pixel[1] = 50;
  PickResult result;
  cube->Pick(&view, &result, &request);
  // The same pixel hits the cube while the toggle is on, so only the document attribute can have
  // stopped it.
  EXPECT_EQ(result.GetHits().GetCount(), 0);
  // The scale is 1 in the view's starting mode and drops to a quarter in shading mode 2.
  EXPECT_DOUBLE_EQ(cube->GetPickScale(&view), 1.0);
  view.SetShadingMode(2);
  EXPECT_DOUBLE_EQ(cube->GetPickScale(&view), 0.25);
}

// The kind and attribute id expected of one panel row.
struct PanelRow {
  ControlKind kind;
  std::int32_t id;
};

// Compares the rows from index first onwards and requires that none follow them. A failed count
// returns before a row outside the dialog is read; as with any ASSERT in a helper, the calling
// test still goes on.
void ExpectRows(const Dialog& dialog, std::int32_t first, const std::vector<PanelRow>& expected) {
  ASSERT_EQ(dialog.GetRowCount(), first + static_cast<std::int32_t>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Control* row = dialog.GetRow(first + static_cast<std::int32_t>(i));
    EXPECT_EQ(row->GetKind(), expected[i].kind) << i;
    EXPECT_EQ(row->GetAttributeId(), expected[i].id) << i;
  }
}

TEST_F(SurfaceNodeTest, PanelsShowThePolySurfaceAndCapsRowsInOrder) {
  NodeSurfacePoly* node = AddPoly();
  std::unique_ptr<Dialog> dialog(node->BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  // The node group and the X-Form sections come first, as on every node's panel.
  const std::int32_t first = 19;
  ExpectRows(*dialog, first,
             {{ControlKind::Group, 0x4A00}, {ControlKind::Section, 0x4A10}, {ControlKind::CheckBox, 0x4010},
              {ControlKind::CheckBox, 0x4020}, {ControlKind::Section, 0x4A20}, {ControlKind::CheckBox, 0x4100},
              {ControlKind::CheckBox, 0x4110}, {ControlKind::Separator, 0x4B10}, {ControlKind::CheckBox, 0x4120},
              {ControlKind::CheckBox, 0x4130}, {ControlKind::Section, 0x4A30}, {ControlKind::CheckBox, 0x4200},
              {ControlKind::CheckBox, 0x4210}, {ControlKind::Section, 0x4A40}, {ControlKind::CheckBox, 0x4000},
              {ControlKind::CheckBox, 0x4300}, {ControlKind::Edit, 0x4310}});
  // Row 21, the first check box after the two headings, has to edit the third attribute level,
  // where the switches of the poly surface are kept.
  EXPECT_EQ(dialog->GetRow(first + 2)->GetBinding().data, node->GetLevel3Attributes());

  // A fresh dialog without the common node rows, so the caps rows start at 0. The panel is built
  // although this node has no caps group yet.
  Dialog caps(nullptr);
  node->BuildCapsPanel(caps, nullptr);
  ExpectRows(caps, 0,
             {{ControlKind::Group, 0x7A00}, {ControlKind::Combo, 0x7000}, {ControlKind::Combo, 0x7010},
              {ControlKind::Edit, 0x7020}, {ControlKind::Edit, 0x7030}, {ControlKind::Separator, 0x7B00},
              {ControlKind::Combo, 0x7040}, {ControlKind::Combo, 0x7050}, {ControlKind::Edit, 0x7060},
              {ControlKind::Edit, 0x7070}, {ControlKind::Separator, 0x7B10}, {ControlKind::CheckBox, 0x7080},
              {ControlKind::CheckBox, 0x7090}});
}

TEST_F(SurfaceNodeTest, CapsAreBuiltFromTheStartOrEndAttributesOfTheCapsGroup) {
  NodeSurfacePoly* node = AddPoly();
  Contour square;
  // A closed square of side 2 in the plane z = 0, with its points counterclockwise seen from +z
  // and normals along +z.
  for (const auto& c : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
    ContourPoint p;
    p.position = {c.first, c.second, 0, 1};
    p.normal = {0, 0, 1, 0};
    square.AddPoint(p);
  }
  square.SetClosed(true);
  ContourList list;
  list.AddContour(square);

  // Without a caps group the result is an empty mesh and not null, so a caller can append it
  // without a check.
  std::unique_ptr<CustomDataSurfacePoly> missing(node->BuildCaps(list, true, false, false, false, false, 2));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetFaces().GetCount(), 0);

  DataContainer* caps = NodeSurfacePoly::GetCapsTemplate()->CreateContainer();
  node->GetAttributeTree()->SetContainer(NodeSurfacePoly::kCapsGroupKey, caps);
  caps->SetInt32(NodeSurfacePoly::kCapsEndTypeId, 2);
  caps->SetInt32(NodeSurfacePoly::kCapsEndFilletId, 1);
  std::unique_ptr<CustomDataSurfacePoly> start(node->BuildCaps(list, true, false, false, false, false, 2));
  // With the start type as the template sets it, the square is filled by two faces, which carry
  // the group given as the last argument.
  EXPECT_EQ(start->GetFaces().GetCount(), 2);
  EXPECT_EQ(start->GetFaces()[0].shadingGroup, 2);
  std::unique_ptr<CustomDataSurfacePoly> end(node->BuildCaps(list, false, true, true, false, false, 2));
  // The end cap reads its own type and fillet: 16 faces match the square's four sides times the
  // four steps the template sets by default.
  EXPECT_EQ(end->GetFaces().GetCount(), 16);
  // Type 0 for the start turns that cap off, whatever the end attributes say.
  caps->SetInt32(NodeSurfacePoly::kCapsStartTypeId, 0);
  std::unique_ptr<CustomDataSurfacePoly> none(node->BuildCaps(list, true, false, false, false, false, 2));
  EXPECT_EQ(none->GetFaces().GetCount(), 0);
}

TEST_F(SurfaceNodeTest, CreateInstanceLinksTheNewNodeToItsSource) {
  NodeSurfacePoly* source = AddCube();
  Node* instance = source->CreateInstance(source, nullptr);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetClassId(), NodeSurfacePoly::kInstanceClassId);
  const Data* link = instance->GetLevel4Attributes()->Find(0x5000);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(link->GetLink(), nullptr);
  // The link holds the id of the source, so the instance refers to the node without owning it or
  // its mesh.
  EXPECT_EQ(link->GetLink()->GetTargetId(), source->GetObjectId());
  // The instance was not added to the document, so the test has to free it.
  delete instance;
}

TEST_F(SurfaceDrawTest, ATransparentFaceMaterialSortsTheSurfaceIntoTheBlendedPass) {
  NodeSurfacePoly* cube = AddCube();
  EXPECT_FALSE(cube->UsesTransparentMaterial());
  BaseClass* material = CreateObjectOfClass(&document, nullptr, TransparentMaterial::kClassId);
  ASSERT_NE(material, nullptr);
  Library().AddObject(material, nullptr);
  // The mesh refers to materials by object id, so the material is added to the library before its
  // id is passed on.
  cube->GetMesh()->AddObjectId(material->GetObjectId());
  EXPECT_TRUE(cube->UsesTransparentMaterial());
  view.SetD3DView(&renderer);
  cube->Draw(&view);
  // The higher key puts the surface behind the opaque ones with key 8, as blending needs what lies
  // behind to be drawn first.
  EXPECT_EQ(renderer.GetCollections()[0]->GetSortKey(), 16);
}

TEST_F(SurfaceDrawTest, TagsDrawAndArePickedOnlyWhileVisibleInTheEditor) {
  NodeSurfacePoly* cube = AddCube();
  auto* shown = static_cast<CountingTag*>(document.Add(CountingTag::kClassId));
  auto* hidden = static_cast<CountingTag*>(document.Add(CountingTag::kClassId));
  Node::AddTag(cube, shown, nullptr);
  Node::AddTag(cube, hidden, nullptr);
  // Only the visibility in the editor is switched off; the tag stays attached to the cube.
  hidden->GetNodeGroup()->SetBool(Node::kVisibleEditorId, false);
  // Tags must still be reached when the cube itself is reduced to a box.
  cube->SetShowAsBox(true);
  cube->Draw(&view);
  PickRequest request;
  PickResult result;
  cube->Pick(&view, &result, &request);
  EXPECT_EQ(shown->draws, 1);
  EXPECT_EQ(shown->picks, 1);
  EXPECT_EQ(hidden->draws, 0);
  EXPECT_EQ(hidden->picks, 0);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

class RaycastImageTest : public SurfaceNodeTest {
 protected:
  // A unit cube moved along z, in a colour of its own.
  NodeSurfacePoly* AddColouredCube(double z, const Color& color) {
    NodeSurfacePoly* cube = AddCube();
    // The cube was made at the origin. The local matrix has to be rebuilt from the new translation
    // before the world matrix, which builds on it, or the image would show the old place.
    cube->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0.0, 0.0, z, 1.0});
    cube->UpdateLocalMatrices();
    cube->UpdateWorldMatrices();
    cube->GetAttributes()->SetColor(0x2100, color);
    return cube;
  }

  // 64 x 64 pixels over 4 units around the cube's centre: 16 pixels a unit.
  std::vector<std::uint8_t> Render(std::int32_t kind) {
    TestView view;
    view.SetDocument(&document);
    view.SetProjection(kind, Vector{0.5, 0.5, 0.5, 1.0}, 4.0, 64, 64);
    // Four bytes a pixel, in the order blue, green, red, alpha; starting from zero shows that the
    // renderer writes every checked pixel, alpha included.
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 0);
    view.RenderRaycastImage(pixels.data(), 64, 64);
    return pixels;
  }

  static const std::uint8_t* At(const std::vector<std::uint8_t>& pixels, std::int32_t x, std::int32_t y) {
    // Rows follow each other without padding, so pixel (32, 32) starts at byte 4 * (32 * 64 + 32)
    // = 8320.
    return &pixels[4 * (y * 64 + x)];
  }
};

TEST_F(RaycastImageTest, SurfacesOverTheCheckerboardNearestByViewDepth) {
  const std::vector<std::uint8_t> empty = Render(ControlView3D::kFront);
  struct Square {
    // Squares are 8 pixels wide and light where x / 8 + y / 8 is even: (7, 7) gives 0 and 128, (8,
    // 0) gives 1 and 51, (63, 63) gives 14 and 128.
    std::int32_t x, y, grey;
  } squares[] = {{0, 0, 128}, {7, 7, 128}, {8, 0, 51}, {0, 8, 51}, {8, 8, 128}, {63, 63, 128}, {32, 32, 128}};
  for (const Square& s : squares) {
    const std::uint8_t* p = At(empty, s.x, s.y);
    EXPECT_EQ(p[0], s.grey) << s.x << "," << s.y;
    EXPECT_EQ(p[1], s.grey);
    EXPECT_EQ(p[2], s.grey);
    EXPECT_EQ(p[3], 255);
  }

  AddColouredCube(0.0, Color{1, 0, 0, 1});
  const std::vector<std::uint8_t> red = Render(ControlView3D::kFront);
  // The cube covers 16 pixels around the centre, so (32, 32) shows it at full colour while (2, 2)
  // still shows the background.
  EXPECT_EQ(At(red, 32, 32)[2], 255);
  EXPECT_EQ(At(red, 32, 32)[0], 0) << "blue, green, red, alpha";
  EXPECT_EQ(At(red, 2, 2)[2], 128) << "the checkerboard around it";

  // A green cube in front of the red one: its z is smaller.
  AddColouredCube(-3.0, Color{0, 1, 0, 1});
  const std::vector<std::uint8_t> front = Render(ControlView3D::kFront);
  EXPECT_EQ(At(front, 32, 32)[1], 255);
  EXPECT_EQ(At(front, 32, 32)[2], 0);
}

TEST_F(RaycastImageTest, SurfaceColoursOutsideTheByteRangeShowAsFullOrNone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Converting a double outside the range of a byte is undefined in C++, so the channels have to
  // be limited first. A value that is not a number fails comparisons and needs a defined result as
  // well, here 0.
  AddColouredCube(0.0, Color{1.5, nan, -0.5, 2.0});
  const std::vector<std::uint8_t> image = Render(ControlView3D::kFront);
  const std::uint8_t* p = At(image, 32, 32);
  EXPECT_EQ(p[2], 255) << "red 1.5";
  EXPECT_EQ(p[1], 0) << "green not a number";
  EXPECT_EQ(p[0], 0) << "blue -0.5";
  EXPECT_EQ(p[3], 255) << "alpha 2";
}

TEST_F(RaycastImageTest, SideViewsPreferTheSmallerX) {
  AddColouredCube(0.0, Color{1, 0, 0, 1});
  NodeSurfacePoly* near = AddColouredCube(0.0, Color{0, 0, 1, 1});
  // The helper moves cubes along z only, so x is set here and the two matrices are updated again
  // in the same order.
  near->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{-3.0, 0.0, 0.0, 1.0});
  near->UpdateLocalMatrices();
  near->UpdateWorldMatrices();
  const std::vector<std::uint8_t> side = Render(ControlView3D::kSide);
  // In the side view depth runs along x: both cubes cover the middle pixel, and the one with the
  // smaller x must win.
  EXPECT_EQ(At(side, 32, 32)[0], 255) << "the cube at x = -3 is nearer";
  EXPECT_EQ(At(side, 32, 32)[2], 0);
}

TEST_F(RaycastImageTest, AFailedWriteIsReported) {
  TestView view;
  view.SetDocument(&document);
  view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 4.0, 16, 16);
  EXPECT_FALSE(view.WriteRaycastImage(u"/nonexistent-folder/ViewRaycast.tga"));
  // A view without pixels has to report failure too, although this file name could be written.
  view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 4.0, 0, 0);
  EXPECT_FALSE(view.WriteRaycastImage(u"ViewRaycast-empty.tga")) << "no picture to write";
}

}  // namespace
}  // namespace QEL::test
