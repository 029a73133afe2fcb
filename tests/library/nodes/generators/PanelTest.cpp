/*
 * Drives a sphere's attribute panel with the mouse and key calls a user would cause, then checks
 * the stored value, the undo history and the rebuilt mesh. The fixture wires a main frame, window
 * services, a document with one sphere and a window whose controls the sphere itself creates. The
 * tests find an edit control by attribute id, type into it and call the library's Update, since
 * the mesh follows a changed value only then.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../gui/WindowFixture.h"
#include "GeneratorFixture.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"

namespace QEL::test {
namespace {

// A sphere's panel in a window on the virtual screen, bound to the sphere; tall enough that
// the generator's own rows below the node and polygon-surface rows are shown.
class GeneratorPanelTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterSurfacePrimitives();
    GeneratorTest::SetUp();
    VirtualScreen::Reset();
    mainFrame = new CFrameWnd;
    ASSERT_TRUE(mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
    application.m_pMainWnd = mainFrame;
    services.mainFrame = mainFrame;
    services.registry = &registry;
    services.drops = &drops;
    // The services hold pointers to fixture members and are attached before the panel window
    // exists; TearDown detaches them after the windows are closed.
    AttachWindowServices(&services);
    Node* root = document.MakeRoot();
    sphere = Add<NodeSurfacePolySphere>();
    Node::AddChild(root, sphere, nullptr);
    Library().Update();
    window = new Window;
    ASSERT_TRUE(window->CreateTopLevel(Window::kPlaceAsGiven, u"Panel", RectInt{0, 0, 400, 2000}, 7, false, false));
    window->Show(true);
    window->SetHost(sphere);
    group = new ControlGroup(window);
    group->SetGroupKind(ControlGroup::kKindRoot);
    window->AddControl(group);
    window->SetDefaultControl(group);
    group->SetRect(0, 30, 400, 1960);
    // The returned object belongs to the caller, but the controls live on in the window, where
    // FindEdit looks them up, so it can be deleted at once.
    delete sphere->BuildDialog(window, group);
    group->Relayout();
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  // The order matters: the window lets go of the sphere first, then the registry closes the
  // windows and the pump handles what that posted. Only then do the services go and the base
  // fixture ends.
  void TearDown() override {
    window->SetHost(nullptr);
    registry.CloseAll();
    VirtualScreen::Pump();
    application.m_pMainWnd = nullptr;
    VirtualScreen::Reset();
    AttachWindowServices(nullptr);
    GeneratorTest::TearDown();
  }

  ControlEdit* FindEdit(std::int32_t id) const {
    for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
      Control* control = window->GetControl(i);
      // The type is tested before the cast because controls of other kinds may carry the same id.
      if (control->GetControlType() == Control::kTypeEdit && control->GetId() == id)
        return static_cast<ControlEdit*>(control);
    }
    return nullptr;
  }

  // The point is relative to the edit's own corner. The double click makes the typed text replace
  // the old value: typing 8 over 20 gives 8, not 208. The last key call carries no character and
  // commits.
  static void TypeAndCommit(ControlEdit& edit, const char* text) {
    const RectInt rect = edit.GetRect();
    const PointInt inside{5, (rect.bottom - rect.top) / 2};
    edit.OnMouseLButtonDown(0, inside);
    edit.OnMouseLButtonDouble(0, inside);
    for (const char* c = text; *c; ++c) edit.OnKeyDown(0, *c, false);
    edit.OnKeyDown(4, 0, false);
  }

  CWinApp application{u"GeneratorPanelTests"};
  CFrameWnd* mainFrame = nullptr;
  ManagerWindow registry;
  DragDropClientList drops;
  TestWindowServices services;
  NodeSurfacePolySphere* sphere = nullptr;
  Window* window = nullptr;
  ControlGroup* group = nullptr;
};

TEST_F(GeneratorPanelTest, ATypedSegmentCountRebuildsTheMeshInOneUndoStep) {
  ASSERT_EQ(sphere->GetFaceCount(), 400);
  ControlEdit* segments = FindEdit(NodeSurfacePolySphere::kHorizontalSegmentsId);
  ASSERT_NE(segments, nullptr);
  TypeAndCommit(*segments, "8");
  EXPECT_EQ(Values(sphere).GetInt32(NodeSurfacePolySphere::kHorizontalSegmentsId), 8);
  // The clicks, the key and the commit together leave a single undo step.
  ASSERT_EQ(History().GetUndoCount(), 1);
  Library().Update();
  EXPECT_EQ(sphere->GetFaceCount(), 8 * 20);

  History().Undo();
  Library().Update();
  EXPECT_EQ(Values(sphere).GetInt32(NodeSurfacePolySphere::kHorizontalSegmentsId), 20);
  EXPECT_EQ(sphere->GetFaceCount(), 400);
  History().Redo();
  Library().Update();
  EXPECT_EQ(sphere->GetFaceCount(), 8 * 20);
}

TEST_F(GeneratorPanelTest, ThePanelHoldsEveryAttributeOfTheClassTemplate) {
  for (std::int32_t id : {NodeSurfacePolySphere::kRadiusId, NodeSurfacePolySphere::kVerticalSegmentsId,
                          NodeSurfacePolySphere::kStartSweepAngleId, NodeSurfacePolySphere::kSweepCapsSegmentsId}) {
    ControlEdit* edit = FindEdit(id);
    ASSERT_NE(edit, nullptr) << std::hex << id;
    // Comparing pointers shows that the control is bound to the node's own data entry, not to a
    // copy.
    EXPECT_EQ(edit->GetData(0), Values(sphere).Find(id)) << std::hex << id;
  }
}

}  // namespace
}  // namespace QEL::test
