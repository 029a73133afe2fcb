#pragma once
// A fresh program-wide state per test: the template registry, the custom-data kinds, the
// class table and a message dispatcher that records what reaches a listener.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../library/core/MessageRecorder.h"
#include "../../library/core/TestServices.h"
#include "application/ClassTable.h"
#include "application/DocumentScene.h"
#include "library/core/CoreClass.h"
#include "library/core/MemoryStream.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/Data.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace QEL::test {

class DocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    services.templates = new TemplateRegistry;
    RegisterCustomDataKinds(nullptr);
    RegisterAllClasses();
    AttachNodeQueries(&Node::GetObjectModelQueries());
    dispatcher = new MessageDispatcher;
    services.messages = dispatcher;
    recorder = new MessageRecorder;
    dispatcher->AddListener(recorder);
  }

  void TearDown() override {
    dispatcher->RemoveListener(recorder);
    delete recorder;
    services.messages = nullptr;
    delete dispatcher;
    ClearClassRegistry();
    DeleteTemplateRegistry(services.templates);
    services.templates = nullptr;
  }

  // The bytes of a container's record, for comparing whole containers.
  static std::vector<std::uint8_t> RecordOf(const DataContainer& container) {
    MemoryStream stream;
    EXPECT_TRUE(container.Write(stream));
    return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  // The same ids with the same kinds and payloads, nested containers, arrays and view
  // records compared the same way. The byte order of a record follows the insertion order
  // of its values, and reading marks every value animation-stale until it is next
  // evaluated: both are state, not content, and are left out.
  static void ExpectSameContainers(const DataContainer& actual, const DataContainer& expected) {
    Array<Data*> values;
    ASSERT_TRUE(expected.Collect(values));
    EXPECT_EQ(actual.GetTreeCount(), expected.GetTreeCount());
    EXPECT_EQ(actual.GetName(), expected.GetName());
    EXPECT_EQ(actual.GetClassId(), expected.GetClassId());
    for (std::int32_t i = 0; i < values.GetCount(); ++i) {
      const Data* other = actual.FindAny(values[i]->GetId());
      ASSERT_NE(other, nullptr) << std::hex << values[i]->GetId();
      ExpectSameValues(*other, *values[i]);
    }
  }

  static void ExpectSameValues(const Data& actual, const Data& expected) {
    ASSERT_EQ(actual.GetKind(), expected.GetKind()) << std::hex << expected.GetId();
    if (const DataContainer* nested = expected.GetContainer()) {
      ASSERT_NE(actual.GetContainer(), nullptr);
      ExpectSameContainers(*actual.GetContainer(), *nested);
      return;
    }
    if (const ArrayPtr<Data>* items = expected.GetArray()) {
      ASSERT_EQ(actual.GetArray()->GetCount(), items->GetCount()) << std::hex << expected.GetId();
      for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        const Data* item = (*items)[i];
        const Data* other = (*actual.GetArray())[i];
        ASSERT_EQ(other == nullptr, item == nullptr);
        if (item) ExpectSameValues(*other, *item);
      }
      return;
    }
    const auto* view = dynamic_cast<const CustomDataView*>(expected.GetCustomData());
    if (view && view->GetAttributes()) {
      const auto* otherView = dynamic_cast<const CustomDataView*>(actual.GetCustomData());
      ASSERT_NE(otherView, nullptr);
      EXPECT_EQ(otherView->GetCameraAngle(), view->GetCameraAngle());
      ASSERT_NE(otherView->GetAttributes(), nullptr);
      ExpectSameContainers(*otherView->GetAttributes(), *view->GetAttributes());
      return;
    }
    EXPECT_EQ(StableRecordOf(actual), StableRecordOf(expected)) << std::hex << expected.GetId();
  }

  static std::vector<std::uint8_t> StableRecordOf(const Data& value) {
    Data* copy = Data::CreateCopy(value);
    EXPECT_NE(copy, nullptr);
    if (!copy) return {};
    copy->SetFlags(copy->GetFlags() & ~DataContainer::kFlagAnimationStale);
    MemoryStream stream;
    copy->Write(stream);
    delete copy;
    return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
  }

  // A new document with its root node, as the new-document command makes it.
  static std::unique_ptr<DocumentScene> NewScene() {
    auto document = std::make_unique<DocumentScene>(DocumentScene::kUser);
    EXPECT_TRUE(document->InitDefaults());
    BaseClass* root = CreateObjectOfClass(document.get(), nullptr, 0x1F00);
    EXPECT_NE(root, nullptr);
    if (!root) return document;
    document->GetClassLibrary()->AddObject(root, nullptr);
    document->GetAttributes()->SetInt32(DocumentScene::kRootNodeId, root->GetObjectId());
    return document;
  }

  // A group under the parent at the translation, in the document's store.
  static Node* AddGroup(DocumentScene& document, Node* parent, const Vector& translation) {
    Node* group = NodeGroup::Create(&document);
    EXPECT_NE(group, nullptr);
    if (!group) return nullptr;
    document.GetClassLibrary()->AddObject(group, nullptr);
    group->GetXFormAttributes()->SetVector(Node::kTranslationId, translation);
    Node::AddChild(parent, group, nullptr);
    return group;
  }

  struct Row {
    ControlKind kind;
    std::int32_t id;
  };
  // The panel's rows in order, each bound for the labels of the class.
  static void ExpectRows(const Dialog& dialog, const std::vector<Row>& expected, std::int32_t classId) {
    ASSERT_EQ(dialog.GetRowCount(), static_cast<std::int32_t>(expected.size()));
    for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i) {
      const Control* row = dialog.GetRow(i);
      EXPECT_EQ(row->GetKind(), expected[static_cast<std::size_t>(i)].kind) << i;
      EXPECT_EQ(row->GetAttributeId(), expected[static_cast<std::size_t>(i)].id) << i;
      EXPECT_EQ(row->GetBinding().classId, classId) << i;
    }
  }

  TestServices services;
  MessageDispatcher* dispatcher = nullptr;
  MessageRecorder* recorder = nullptr;
};

}  // namespace QEL::test
