/*
 * Checks that the tools window follows the scene's current tool in its title, panel and command
 * ticks, and that a copy of the window opens beside the first. The fixture registers two small
 * tools with the scene's tool manager and makes one current before a window is built. The tests
 * then change the tool by command or directly and read the window. The tools are members of the
 * fixture, so they must be taken out of the manager before the library shuts down.
 */
#include "application/windows/WindowManagerTools.h"

#include <gtest/gtest.h>

#include <string>

#include "WindowsFixture.h"
#include "application/CommandHandler.h"
#include "library/core/Messages.h"
#include "library/gui/ControlGroup.h"
#include "library/tools/Tool.h"
#include "platform/mfc/Wnd.h"

namespace QEL::test {
namespace {

// Counts its panel updates, which lets a test tell a refresh of the existing panel from a rebuild.
class NamedTool : public Tool {
 public:
  NamedTool(std::int32_t classId, const char16_t* name) : classId(classId), name(name) {}
  std::int32_t GetClassId() const override { return classId; }
  String GetToolName() const override { return name; }
  void UpdatePanel(Window*) override { ++updates; }
  std::int32_t classId;
  String name;
  std::int32_t updates = 0;
};

class ToolsManager : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    Scene().GetToolManager()->AddTool(&move);
    Scene().GetToolManager()->AddTool(&rotate);
    Scene().GetToolManager()->SetCurrentTool(&move, false);
  }
  // First no tool is current, then the manager collects its tools afresh, so that shutdown does
  // not use or delete objects owned by the fixture.
  void TearDown() override {
    Scene().GetToolManager()->SetCurrentTool(nullptr, false);
    Scene().GetToolManager()->CollectTools(&Scene());
    WindowsFixture::TearDown();
  }
  // The length is compared first: for a text shorter than the ending, the unsigned subtraction
  // would wrap to a huge offset.
  static bool EndsWith(const String& text, const std::string& end) {
    const std::string utf8 = text.ToUtf8();
    return utf8.size() >= end.size() && utf8.compare(utf8.size() - end.size(), end.size(), end) == 0;
  }

  NamedTool move{0x4120, u"Move"};
  NamedTool rotate{0x4130, u"Rotate"};
};

TEST_F(ToolsManager, TheTitleNamesTheCurrentToolAndFollowsTheToolCommand) {
  // A local window is destroyed at the end of the test body, before TearDown removes the tools and
  // the library.
  WindowManagerTools manager(nullptr, true);
  EXPECT_TRUE(EndsWith(manager.GetTitle(), " - Move"));
  EXPECT_FALSE(manager.HasTitleBar());
  ControlGroup* panel = manager.GetPanelGroup();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetId(), WindowManagerTools::kPanelId);

  // Nothing is called on the window itself, so the new title shows that it heard of the change.
  CommandHandler::ExecuteCommand(0x2030);
  EXPECT_TRUE(EndsWith(manager.GetTitle(), " - Rotate"));
  EXPECT_TRUE(manager.IsCommandChecked(0x2030));
  EXPECT_FALSE(manager.IsCommandChecked(0x2020));

  // An update only refreshes the tool's panel.
  Scene().GetToolManager()->SetCurrentTool(&rotate, true);
  // Kept to compare after the update message: the same pointer means the panel was not built
  // again.
  ControlGroup* rebuilt = manager.GetPanelGroup();
  manager.OnMessage(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
  EXPECT_EQ(rotate.updates, 1);
  EXPECT_EQ(manager.GetPanelGroup(), rebuilt);

  // Without a tool the title loses its " - " ending and the window has neither panel nor host.
  Scene().GetToolManager()->SetCurrentTool(nullptr, true);
  EXPECT_EQ(manager.GetTitle(), manager.GetString(WindowManagerTools::kTitleId));
  EXPECT_EQ(manager.GetPanelGroup(), nullptr);
  EXPECT_EQ(manager.GetHost(), nullptr);
}

TEST_F(ToolsManager, ACopyOpensEightyPixelsRightAndDownAtTheSameSize) {
  WindowManagerTools manager(nullptr, false);
  ASSERT_NE(manager.GetNativeWindow(), nullptr);
  HWND first = manager.GetNativeWindow()->m_hWnd;
  ASSERT_TRUE(IsWindow(first));
  Window* copy = manager.CreateCopy(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetClassName(), String(u"WindowManagerTools"));
  RECT a{};
  RECT b{};
  // Both rectangles are in screen coordinates, so their difference is the offset between the
  // windows.
  GetWindowRect(first, &a);
  GetWindowRect(copy->GetNativeWindow()->m_hWnd, &b);
  EXPECT_EQ(b.left - a.left, 80);
  EXPECT_EQ(b.top - a.top, 80);
  EXPECT_EQ(b.right - b.left, a.right - a.left);
  EXPECT_EQ(b.bottom - b.top, a.bottom - a.top);
  // The test deletes the copy itself, while the library is still running.
  delete copy;
}

TEST_F(ToolsManager, TheTitleBarTickAnswersTheTitleBar) {
  WindowManagerTools manager(nullptr, false);
  EXPECT_FALSE(manager.IsCommandChecked(Window::kCommandToggleTitleBar));
  manager.SetHasTitleBar(true);
  EXPECT_TRUE(manager.IsCommandChecked(Window::kCommandToggleTitleBar));
}

}  // namespace
}  // namespace QEL::test
