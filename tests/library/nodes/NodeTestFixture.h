#pragma once
// A small scene document with its object store and history, the node classes registered
// once per test program, and test-side node families: a tag that records what its owner
// asks of it, and an editable node with a geometry of its own.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../data/TestProgramServices.h"
#include "library/core/ClassIds.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/MemoryStream.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/NodeRoot.h"

namespace QEL::test {

class SceneDocument : public Document {
 public:
  SceneDocument() : attributes(u"Document", 0xA00), library(this) { attributes.SetInt32(kRootObjectId, -1); }
  String GetClassName() const override { return u"SceneDocument"; }
  ClassLibrary* GetClassLibrary() override { return &library; }
  ManagerHistory* GetHistory() override { return &history; }
  DataContainer* GetAttributes() override { return &attributes; }
  bool IsAutoKeyOn() const override { return autoKey; }
  // The scene's own centre lives in the application; here a test says whether there is one.
  bool UpdateSelectionCenter(bool) override { return hasSelectionCentre; }

  // A new object of the class in this document's store.
  Node* Add(std::int32_t classId, HistoryCommand* command = nullptr) {
    BaseClass* object = CreateObjectOfClass(this, nullptr, classId);
    if (object) library.AddObject(object, command);
    return Node::FromObject(object);
  }

  Node* MakeRoot() {
    Node* root = Add(ClassId::NodeRoot);
    attributes.SetInt32(kRootObjectId, root->GetObjectId());
    return root;
  }

 private:
  DataContainer attributes;
  ManagerHistory history;
  ClassLibrary library;

 public:
  bool autoKey = false;
  bool hasSelectionCentre = false;
};

// A geometry payload: one number, so tests can see what modifiers did to it.
class NumberGeometry : public CustomData {
 public:
  explicit NumberGeometry(double start) : value(start) {}
  CustomData* Clone() const override { return new NumberGeometry(value); }
  double value;
};

// A modifier tag: adds its step to the geometry and records the constraint stages.
class TestTag : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x18F0;
  static BaseClass* Make() { return new TestTag; }
  String GetClassName() const override { return u"TestTag"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool IsTag() const override { return true; }
  void ApplyConstraint(Node*, std::int32_t stage) override { stages.push_back(stage); }
  void ApplyToGeometry(Node*, CustomData*& geometry, std::int32_t, bool& unchanged) override {
    static_cast<NumberGeometry*>(geometry)->value += step;
    unchanged = false;
  }
  void Evaluate(std::int32_t) override {}

  double step = 1.0;
  std::vector<std::int32_t> stages;
};

// An editable node whose base geometry is rebuilt from its level-2 value 0x3000.
class TestEditable : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x15F0;
  static BaseClass* Make() { return new TestEditable; }
  ~TestEditable() override {
    delete base;
    delete evaluated;
  }
  String GetClassName() const override { return u"TestEditable"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  bool IsEditable() const override { return true; }
  CustomData* BuildGeometry(bool) override {
    ++builds;
    return new NumberGeometry(10.0);
  }
  CustomData* GetGeometry() override { return base; }
  CustomData* GetEvaluatedGeometry() override { return evaluated; }
  void SetGeometry(CustomData* geometry) override {
    if (geometry == base) return;
    delete base;
    base = geometry;
  }
  void SetEvaluatedGeometry(CustomData* geometry) override {
    delete evaluated;
    evaluated = geometry;
  }
  HandleList* GetHandles(ControlView3D*) override {
    auto* handles = new HandleList;
    DataContainer* group = GetLevel2Attributes();
    handles->AddStartValue(group ? group->Find(0x3000) : nullptr, 0.0);
    CreationDragValue size;
    size.target = group ? group->Find(0x3000) : nullptr;
    size.label = u"Size";
    handles->AddHandle(size);
    return handles;
  }
  double Base() const { return base ? static_cast<NumberGeometry*>(base)->value : -1.0; }
  double Evaluated() const { return evaluated ? static_cast<NumberGeometry*>(evaluated)->value : -1.0; }

  CustomData* base = nullptr;
  CustomData* evaluated = nullptr;
  std::int32_t builds = 0;
};

inline void RegisterNodeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  TestProgram();
  RegisterLinkKinds();
  RegisterClass(u"Node", u"Node", ClassId::Node, -1, Node::Create, Node::BuildAttributeTemplate);
  RegisterClass(u"NodeGroup", u"Group", ClassId::NodeGroup, -1, NodeGroup::NewObject, nullptr);
  RegisterClass(u"NodeRoot", u"Root", ClassId::NodeRoot, -1, NodeRoot::NewObject, nullptr);
  RegisterClass(u"TestTag", u"Tag", TestTag::kClassId, -1, TestTag::Make, nullptr);
  RegisterClass(u"TestEditable", u"Editable", TestEditable::kClassId, -1, TestEditable::Make, nullptr);
  AttachNodeQueries(&Node::GetObjectModelQueries());
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterNodeClasses();
    TestProgram().currentDocument = &document;
  }
  void TearDown() override { TestProgram().currentDocument = nullptr; }

  ClassLibrary& Library() { return *document.GetClassLibrary(); }
  ManagerHistory& History() { return *document.GetHistory(); }

  // A command pushed on the history, so that records added afterwards undo in one step.
  HistoryCommand* Push(const char16_t* label) {
    auto* command = new HistoryCommand(label);
    History().PushUndo(command);
    return command;
  }

  static std::vector<std::int32_t> ListIds(const Node* node, std::int32_t listId) {
    std::vector<std::int32_t> ids;
    const DataContainer* group = node->GetNodeGroup();
    for (std::int32_t i = 0; i < group->GetArrayCount(listId); ++i) {
      const Data* item = group->GetArrayItem(listId, i);
      ids.push_back(item ? item->GetInt32() : -100);
    }
    return ids;
  }

  static void SetVector(Node* node, std::int32_t id, double x, double y, double z, double w = 1.0) {
    node->GetXFormAttributes()->SetVector(id, Vector{x, y, z, w});
  }

  // Appends a raw id to a relation list, as a damaged or foreign file may hold it.
  static void AppendRawId(Node* node, std::int32_t listId, std::int32_t id) {
    DataContainer* group = node->GetNodeGroup();
    group->GetOrAddArrayItem(listId, group->GetArrayCount(listId))->SetInt32(id);
  }

  SceneDocument document;
};

// The record of the document's object store, as a scene file holds it.
inline std::vector<std::uint8_t> StoreRecord(SceneDocument& from) {
  MemoryStream stream;
  EXPECT_TRUE(from.GetClassLibrary()->Write(stream));
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Reads a store record into the document with the root id its file names, as opening a
// scene does.
inline bool ReadStore(SceneDocument& into, const std::vector<std::uint8_t>& bytes, std::int32_t rootId) {
  MemoryStream stream;
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  into.GetAttributes()->SetInt32(Document::kRootObjectId, rootId);
  return into.GetClassLibrary()->Read(stream);
}

inline Vector Transformed(const Matrix& m, double x, double y, double z, double w = 1.0) {
  Vector out;
  Matrix::TransformVector(out, m, Vector{x, y, z, w});
  return out;
}

#define EXPECT_VECTOR_NEAR(v, ex, ey, ez)      \
  do {                                         \
    const ::QEL::Vector actual_ = (v);         \
    EXPECT_NEAR(actual_.x, (ex), 1e-9) << #v;  \
    EXPECT_NEAR(actual_.y, (ey), 1e-9) << #v;  \
    EXPECT_NEAR(actual_.z, (ez), 1e-9) << #v;  \
  } while (0)

}  // namespace QEL::test
