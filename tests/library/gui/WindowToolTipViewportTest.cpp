/*
 * Checks two special kinds of window against their native handles: a tool tip pop-up, and a
 * viewport laid over one control of its parent. Both tests first create a floating window, because
 * the tip must leave that window's focus alone and the viewport takes its control and its origin
 * from it. State is read through the library's getters and through Win32 calls, so both sides have
 * to agree.
 */
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/Control.h"
#include "library/gui/WindowToolTip.h"
#include "library/gui/WindowViewport.h"

namespace QEL {
namespace {

using SmallWindows = WindowFixture;

TEST_F(SmallWindows, AToolTipIsAShownTopMostPopupThatTakesNoFocus) {
  Window below;
  ASSERT_TRUE(CreateFloating(below, 0, 0, 300, 200));
  below.SetNativeFocus();
  HWND focused = GetFocus();
  ASSERT_EQ(focused, Handle(below));
  // The rectangle is in screen coordinates: GetWindowRect has to give back the same four numbers.
  WindowToolTip tip(RectInt{40, 224, 140, 244}, u"Radius");
  HWND handle = Handle(tip);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(tip.GetClassName(), String(u"WindowToolTip"));
  EXPECT_EQ(tip.GetWindowType(), 1);
  EXPECT_EQ(tip.GetText(), String(u"Radius"));
  EXPECT_TRUE(IsWindowVisible(handle));
  RECT rect{};
  GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 224);
  EXPECT_EQ(rect.right, 140);
  EXPECT_EQ(rect.bottom, 244);
  EXPECT_EQ(GetFocus(), focused);
  // 0x88 is WS_EX_TOPMOST (0x8) together with WS_EX_TOOLWINDOW (0x80); the mask lets other
  // extended styles be set without failing the test.
  EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & 0x88, 0x88);
  // A pop-up is not completed: it does not join the registry.
  EXPECT_EQ(registry.GetWindowCount(), 1);
}

TEST_F(SmallWindows, AViewportHasNoHeaderAndPaintsNothing) {
  Window parent;
  ASSERT_TRUE(CreateFloating(parent, 0, 0, 300, 200));
  ControlBinding binding;
  auto* view = new Control(ControlKind::Image, nullptr, 1, binding);
  view->Create(10, 30, 280, 160, 0);
  parent.AddControl(view);
  WindowViewport* viewport = parent.CreateViewport(RectInt{40, 50, 240, 150}, view);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(parent.GetViewport(), viewport);
  EXPECT_EQ(viewport->GetClassName(), String(u"Window"));
  EXPECT_EQ(viewport->GetWindowId(), 0x1000);
  EXPECT_EQ(viewport->GetHeaderHeight(), 0);
  EXPECT_FALSE(viewport->HasTitleBar() || viewport->HasMenuRow() || viewport->HasWindowMenuBox());
  EXPECT_EQ(viewport->GetMinWidth(), 0);
  EXPECT_EQ(viewport->GetMinHeight(), 0);
  EXPECT_EQ(viewport->GetMaxWidth(), -1);
  EXPECT_EQ(viewport->GetCaptionButtons().GetCount(), 0);
  EXPECT_EQ(GetParent(Handle(*viewport)), Handle(parent));
  EXPECT_EQ(viewport->GetMenuBar(), nullptr);
  // Pending messages run first, so the missing back buffer is checked after the viewport had its
  // chance to paint.
  VirtualScreen::Pump();
  EXPECT_TRUE(viewport->GetHostWindow()->IsPaintingSuppressed());
  EXPECT_EQ(viewport->GetHostWindow()->GetBackBuffer(), nullptr);
  // Every mouse message goes to the control, in its own coordinates.
  EXPECT_EQ(viewport->FindControlAt(PointInt{0, 0}, true), view);
  // The viewport starts at (40, 50) and the control at (10, 30) in the same parent, so (5, 6)
  // becomes (35, 26).
  const PointInt atControl = viewport->WindowToControl(view, PointInt{5, 6});
  EXPECT_EQ(atControl.x, 5 + 40 - 10);
  EXPECT_EQ(atControl.y, 6 + 50 - 30);
  // The control leaves with its window's list: the viewport lets go of it too.
  parent.RemoveControl(view);
  EXPECT_EQ(viewport->GetExclusiveControl(), nullptr);
  EXPECT_EQ(viewport->FindControlAt(PointInt{0, 0}, true), nullptr);
}

}  // namespace
}  // namespace QEL
