#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "application/windows/WindowManagerAttributes.h"
#include "library/core/Messages.h"
#include "library/data/BaseClass.h"
#include "library/gui/ControlEdit.h"
#include "platform/mfc/Wnd.h"

namespace QEL::test {
namespace {

// Rebuilds the manager's panel whenever a shown value changes, as a change that alters the
// panel's shape does.
class Rebuilder : public CoreClass {
 public:
  explicit Rebuilder(WindowManagerAttributes& window) : manager(window) {}
  String GetClassName() const override { return u"Rebuilder"; }
  void OnMessage(std::int32_t id, std::int64_t) override {
    if (id != MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE) return;
    manager.UpdateAttributes(false);
    ++rebuilds;
  }
  WindowManagerAttributes& manager;
  int rebuilds = 0;
};

using PanelRebuild = WindowsFixture;

// A click beside the name edit takes its focus away, which commits the typed name from the
// edit's own handler; the panel it belongs to is built anew before that handler returns,
// and the edit is freed only after the click has been handled.
TEST_F(PanelRebuild, ACommittedNameEditThatRebuildsThePanelIsFreedAfterItsHandler) {
  Node* cube = AddGroup(u"Cube");
  Select(cube);
  auto* manager = new WindowManagerAttributes(nullptr);
  ASSERT_NE(manager->GetNativeWindow(), nullptr);
  HWND handle = manager->GetNativeWindow()->m_hWnd;
  ASSERT_TRUE(IsWindow(handle));
  manager->Show(true);
  VirtualScreen::Pump();
  ControlEdit* name = nullptr;
  for (std::int32_t i = 0; i < manager->GetControlCount() && !name; ++i) {
    auto* edit = dynamic_cast<ControlEdit*>(manager->GetControl(i));
    if (edit && edit->GetId() == BaseClass::kNameId) name = edit;
  }
  ASSERT_NE(name, nullptr);
  name->OnMouseLButtonDown(0, PointInt{5, 5});
  name->OnMouseLButtonUp(0, PointInt{5, 5});
  ASSERT_TRUE(name->IsEditing());
  name->InsertText(u"Box");
  Rebuilder rebuilder(*manager);
  library.messages->AddListener(&rebuilder);
  const RectInt client = manager->GetClientRectScreen();
  VirtualScreen::MouseMove(client.right - 3, client.bottom - 3);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  library.messages->RemoveListener(&rebuilder);
  EXPECT_GT(rebuilder.rebuilds, 0);
  EXPECT_EQ(cube->GetName().Mid(0, 3), String(u"Box"));
  EXPECT_EQ(manager->GetHost(), cube);
  delete manager;
}

}  // namespace
}  // namespace QEL::test
