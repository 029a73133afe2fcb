/*
 * Base for window tests, giving each test its own running library and cleaning up after it.
 * Derived fixtures call this SetUp before their own work and this TearDown after it, because their
 * windows and nodes need the library alive.
 */
#pragma once
// A core object of its own, started headless with its own configuration folder, whose
// messages are recorded, and helpers to fill its scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "application/DocumentScene.h"
#include "application/Library.h"
#include "library/core/MessageDispatcher.h"
#include "library/data/ClassLibrary.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL::test {

class MessageLog : public CoreClass {
 public:
  String GetClassName() const override { return u"MessageLog"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override { sent.emplace_back(id, parameter); }
  std::vector<std::pair<std::int32_t, std::int64_t>> sent;
};

class WindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    CFileDialog::ClearAnswers();
    folder = UseFreshConfigFolder("vantor-windows");
    ASSERT_TRUE(library.Startup(nullptr));
    library.messages->AddListener(&log);
  }
  // Startup may have failed, so the dispatcher is checked for null. Documents are marked
  // unmodified so that shutdown meets no unsaved changes, and the folder is removed only after the
  // library has finished with it.
  void TearDown() override {
    if (library.messages) library.messages->RemoveListener(&log);
    for (auto* node = library.documents.GetHead(); node; node = node->next)
      static_cast<DocumentScene*>(node->item)->SetModified(false);
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  DocumentScene& Scene() { return *static_cast<DocumentScene*>(library.currentDocument); }
  ClassLibrary& Objects() { return *Scene().GetClassLibrary(); }

  // The object joins the class library before it is named and linked under the root node. A failed
  // creation is reported and gives null, which callers must check.
  Node* AddGroup(const char16_t* name) {
    Node* group = NodeGroup::Create(&Scene());
    EXPECT_NE(group, nullptr);
    if (!group) return nullptr;
    Objects().AddObject(group, nullptr);
    group->SetName(name);
    Node::AddChild(Node::FromObject(Scene().GetRootNode()), group, nullptr);
    return group;
  }
  void Select(BaseClass* object) { Objects().SelectOnly(ClassLibrary::kSelectionNodes, object, nullptr); }
  bool Sent(std::int32_t id) const {
    for (const auto& message : log.sent) {
      if (message.first == id) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the log dies before the library; that is why
  // TearDown must unregister it first.
  Library library;
  MessageLog log;
  std::filesystem::path folder;
};

}  // namespace QEL::test
