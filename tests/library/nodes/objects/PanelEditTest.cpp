#include <gtest/gtest.h>

#include "../../gui/WindowFixture.h"
#include "ObjectsFixture.h"
#include "library/core/Vector.h"
#include "library/data/HistoryCommand.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"

namespace QEL::test {
namespace {

// A camera's own panel in a window on the virtual screen, bound to the camera.
class PanelEditTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    VirtualScreen::Reset();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    services.mainFrame = mainFrame;
    services.registry = &registry;
    services.drops = &drops;
    AttachWindowServices(&services);
    camera = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
    window = new Window;
    ASSERT_TRUE(window->CreateTopLevel(Window::kPlaceAsGiven, u"Panel", RectInt{0, 0, 400, 900}, 7, false, false));
    window->Show(true);
    window->SetHost(camera);
    root = new ControlGroup(window);
    root->SetGroupKind(ControlGroup::kKindRoot);
    window->AddControl(root);
    window->SetDefaultControl(root);
    root->SetRect(0, 30, 400, 860);
    delete camera->BuildDialog(window, root);
    root->Relayout();
    Repaint();
  }
  void TearDown() override {
    window->SetHost(nullptr);
    registry.CloseAll();
    VirtualScreen::Pump();
    application.m_pMainWnd = nullptr;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
    ObjectsTest::TearDown();
  }
  void Repaint() {
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  // The edit of that attribute and component.
  ControlEdit* FindEdit(std::int32_t id, std::int32_t component) const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      if (control->GetControlType() == Control::kTypeEdit && control->GetId() == id &&
          control->GetComponent() == component) {
        return static_cast<ControlEdit*>(control);
      }
    }
    return nullptr;
  }
  double TranslationX() const { return camera->GetXFormAttributes()->GetVector(Node::kTranslationId).x; }

  CWinApp application{u"PanelTests"};
  CFrameWnd* mainFrame = nullptr;
  ManagerWindow registry;
  DragDropClientList drops;
  TestWindowServices services;
  NodeCamera* camera = nullptr;
  Window* window = nullptr;
  ControlGroup* root = nullptr;
};

TEST_F(PanelEditTest, ATypedTranslationIsOneUndoStepThatUndoAndRedoRestoreWithThePanelOpen) {
  ControlEdit* x = FindEdit(Node::kTranslationId, 0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetEditText().ToUtf8(), "0");
  const RectInt rect = x->GetRect();
  const PointInt inside{5, (rect.bottom - rect.top) / 2};
  x->OnMouseLButtonDown(0, inside);
  x->OnMouseLButtonDouble(0, inside);
  for (char c : std::string("2.5")) x->OnKeyDown(0, c, false);
  EXPECT_TRUE(x->IsEditing());
  x->OnKeyDown(4, 0, false);
  EXPECT_EQ(TranslationX(), 2.5);
  ASSERT_EQ(History().GetUndoCount(), 1);
  EXPECT_FALSE(History().GetUndo(0)->GetLabel().IsEmpty());
  Repaint();
  History().Undo();
  EXPECT_EQ(TranslationX(), 0.0);
  Repaint();
  EXPECT_EQ(FindEdit(Node::kTranslationId, 0)->GetEditText().ToUtf8(), "0");
  History().Redo();
  EXPECT_EQ(TranslationX(), 2.5);
  Repaint();
  EXPECT_EQ(FindEdit(Node::kTranslationId, 0)->GetEditText().ToUtf8(), "2.5");
}

}  // namespace
}  // namespace QEL::test
