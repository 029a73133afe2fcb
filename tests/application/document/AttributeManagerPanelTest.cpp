/*
 * Checks how the attribute manager window follows the selection and keeps its controls bound to
 * live data. Each test works on one document with one group: it selects, edits, undoes or removes,
 * then looks at the window's host, its panel group and the data behind its value controls.
 * Painting is part of the checks, because a rebuild left pending by an undo has to be settled by
 * the time the panel has painted.
 */
#include <gtest/gtest.h>

#include "DocumentFixture.h"
#include "library/core/Messages.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/DrawContext.h"
#include "application/windows/WindowManagerAttributes.h"

namespace QEL::test {
namespace {

class AttributeManagerPanelTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewScene();
    // The window is never handed a document; it finds this one through the services.
    services.currentDocument = document.get();
    document->GetHistory()->SetDepthLimit(100);
    Node* root = Node::FromObject(document->GetRootNode());
    group = AddGroup(*document, root, Vector{0, 0, 0});
    ASSERT_NE(group, nullptr);
  }
  void TearDown() override {
    // Cleared before the document is freed, so the services never point at a dead one.
    services.currentDocument = nullptr;
    document.reset();
    DocumentFixture::TearDown();
  }

  void Select(Node* node) {
    document->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, node, nullptr);
  }

  // The value control of the attribute and component, as the window holds it.
  static Control* FindValueControl(const Window& window, std::int32_t id, std::int32_t component) {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      Control* control = window.GetControl(i);
      // An attribute's static control can carry the same id and component, so statics are passed
      // over to reach the one that edits the value.
      if (control->GetId() == id && control->GetComponent() == component &&
          control->GetControlType() != Control::kTypeStatic) {
        return control;
      }
    }
    return nullptr;
  }

  // Runs a whole paint over a fixed 300 by 800 area, which also gives a pending rebuild its chance
  // to happen.
  static void PaintAll(WindowManagerAttributes& window) {
    DrawContext context;
    window.OnPaint(context, RectInt{0, 0, 300, 800});
  }

  std::unique_ptr<DocumentScene> document;
  Node* group = nullptr;
};

TEST_F(AttributeManagerPanelTest, ShowsTheSingleSelectedObjectAndTheDocumentInItsMode) {
  WindowManagerAttributes manager(nullptr);
  EXPECT_EQ(manager.GetHost(), nullptr);
  // In project mode the host is the document itself, whatever is selected; in node mode it is the
  // single selected object.
  manager.SetMode(WindowManagerAttributes::kModeProject);
  manager.UpdateAttributes(false);
  EXPECT_EQ(manager.GetHost(), document.get());
  manager.SetMode(WindowManagerAttributes::kModeNode);

  Select(group);
  manager.OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  EXPECT_EQ(manager.GetHost(), group);
  ControlGroup* root = manager.GetPanelGroup();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetGroupKind(), ControlGroup::kKindRoot);
  EXPECT_GT(root->GetRowCount(), 0);
  Control* x = FindValueControl(manager, Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->GetData(0), nullptr);
  EXPECT_EQ(x->GetData(0)->GetKind(), DataKindVector);
  PaintAll(manager);

  // A second rebuild with the same host must leave the controls in place, not empty the panel.
  manager.OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  EXPECT_NE(FindValueControl(manager, Node::kTranslationId, 0), nullptr);

  Node* other = AddGroup(*document, Node::FromObject(document->GetRootNode()), Vector{1, 0, 0});
  // With two nodes selected there is no single host, so both the host and the panel group become
  // null.
  document->GetClassLibrary()->AddToSelection(ClassLibrary::kSelectionNodes, other, nullptr);
  manager.OnMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0);
  EXPECT_EQ(manager.GetHost(), nullptr);
  EXPECT_EQ(manager.GetPanelGroup(), nullptr);
}

TEST_F(AttributeManagerPanelTest, UndoAndRedoKeepTheOpenPanelBound) {
  Select(group);
  // Created after the selection, so the panel is already filled without a rebuild message.
  WindowManagerAttributes manager(nullptr);
  Control* x = FindValueControl(manager, Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  Data* value = x->GetData(0);
  ASSERT_NE(value, nullptr);

  // Recorded before the value changes, so that the history holds the old translation for Undo to
  // bring back.
  group->RecordAttributesChange(Node::kTranslationId, u"Translation");
  value->SetVector(Vector{2.5, 0, 0});
  group->OnAttributesChanged(Node::kTranslationId);
  ASSERT_EQ(document->GetHistory()->GetUndoCount(), 1);

  // The panel may be built again after Undo; its value objects stay the same.
  document->GetHistory()->Undo();
  Control* undone = FindValueControl(manager, Node::kTranslationId, 0);
  ASSERT_NE(undone, nullptr);
  // Same pointer, new content: Undo writes 0.0 into the existing data object and Redo writes 2.5
  // back, so a control bound to it stays valid.
  EXPECT_EQ(undone->GetData(0), value);
  EXPECT_EQ(value->GetVector()->x, 0.0);
  PaintAll(manager);
  document->GetHistory()->Redo();
  Control* redone = FindValueControl(manager, Node::kTranslationId, 0);
  ASSERT_NE(redone, nullptr);
  EXPECT_EQ(redone->GetData(0), value);
  EXPECT_EQ(value->GetVector()->x, 2.5);
  PaintAll(manager);
}

TEST_F(AttributeManagerPanelTest, AnUndoOfAnotherShapeRebuildsBeforeThePanelPaints) {
  Select(group);
  WindowManagerAttributes manager(nullptr);
  group->RecordAttributesChange(Node::kTranslationId, u"Translation");
  // An entry added after the recording makes the container differ in shape from the recorded one.
  // Undo then can't just write values back, and the data objects are replaced.
  group->GetNodeGroup()->SetInt32(0x7F00, 1);
  // Kept only to compare addresses; after the Undo it must not be read through.
  Data* before = FindValueControl(manager, Node::kTranslationId, 0)->GetData(0);
  document->GetHistory()->Undo();
  PaintAll(manager);
  EXPECT_FALSE(manager.IsRebuildPending());
  Control* x = FindValueControl(manager, Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->GetData(0), nullptr);
  EXPECT_EQ(x->GetData(0)->GetVector()->x, 0.0);
  // The control has to be bound to the new data object; one still holding the old address would
  // point at replaced data.
  EXPECT_NE(x->GetData(0), before);
}

TEST_F(AttributeManagerPanelTest, AHostThatGoesTakesItsPanelWithIt) {
  Select(group);
  WindowManagerAttributes manager(nullptr);
  // The menu bar stays; the panel goes.
  const std::int32_t kept = manager.GetMenuBar() ? 1 : 0;
  ASSERT_GT(manager.GetControlCount(), kept);
  document->GetClassLibrary()->RemoveObject(group, nullptr);
  // The controls go at the removal itself, before any paint, and the paint that follows must not
  // bring the host back.
  EXPECT_EQ(manager.GetControlCount(), kept);
  EXPECT_EQ(manager.GetHost(), nullptr);
  PaintAll(manager);
  EXPECT_EQ(manager.GetHost(), nullptr);
  EXPECT_EQ(manager.GetPanelGroup(), nullptr);
}

}  // namespace
}  // namespace QEL::test
