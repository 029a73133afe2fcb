/*
 * Builds a real main frame with its docked layout, then makes docked windows go away while they
 * are still inside a message handler. Most tests look a window up by class id and run the action
 * from a timer message on that window; the drop test sends a button release to a floating window
 * instead. Results are read from the registry and the frame only after the message queue was
 * pumped, because old window pointers may be dangling by then.
 */
#include <gtest/gtest.h>

#include "../TestDockedWindow.h"
#include "../WindowFixture.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/MainFrame.h"

namespace QEL {
namespace {

// Windows of the main frame's layout deleted while their own message is being handled; the
// sanitizer build sees any use of a freed window or frame after the handler returns.
class FrameLifetime : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    frame = new CQELWinMainFrame;
    services.mainFrame = frame;
    ASSERT_TRUE(frame->CreateFrame(u"Vantor"));
    services.root = frame->GetRootFrame();
    frame->SetWindowPos(nullptr, 0, 0, 1400, 1000, SWP_NOZORDER);
    VirtualScreen::Pump();
  }
  void TearDown() override {
    // The handle check skips a frame that was never created or is already destroyed. The pump runs
    // while services still name this frame; only then does the fixture's own main frame return.
    if (IsWindow(handle())) frame->DestroyWindow();
    VirtualScreen::Pump();
    services.mainFrame = mainFrame;
    services.root = nullptr;
    WindowFixture::TearDown();
  }
  // Runs the action inside a timer message of the window.
  static void InOwnMessage(Window* window, WindowTimerCallback action) {
    // Static because the window is given its address, which has to stay valid after this call
    // returns.
    static WindowTimer timer;
    window->AddTimer(&timer, 0, 10, action);
    // Moving the clock by 20 takes it past the 10 given to the timer, so the pump delivers it.
    VirtualScreen::AdvanceClock(20);
    VirtualScreen::Pump();
  }

  TestLayoutWindows layoutWindows;
  CQELWinMainFrame* frame = nullptr;
  HWND handle() const { return frame ? frame->m_hWnd : nullptr; }
};

TEST_F(FrameLifetime, ALayoutRebuiltFromAToolBarsOwnMessageDeletesThatToolBarAfterwards) {
  Window* toolBar = registry.FindWindow(0x900);
  ASSERT_NE(toolBar, nullptr);
  InOwnMessage(toolBar, [](Window* window, WindowTimer*, std::int32_t) {
    static_cast<CQELWinMainFrame*>(GetWindowServices().GetMainFrameWindow())->BuildLayout(2, 0, 0x3742);
    // The window is still whole until its message returns.
    EXPECT_EQ(window->GetClassId(), 0x900);
  });
  services.root = frame->GetRootFrame();
  EXPECT_NE(registry.FindWindow(0x300), nullptr) << "the new layout is there";
  // Compares addresses only; toolBar may already be freed and must not be dereferenced.
  EXPECT_NE(registry.FindWindow(0x900), toolBar);
}

TEST_F(FrameLifetime, AViewsToggleFromItsOwnMessageReplacesIt) {
  auto* quad = dynamic_cast<FrameQuad*>(frame->GetViewAreaFrame());
  ASSERT_NE(quad, nullptr);
  // An odd number of toggles ends in the single view: single, quad, single. The view is looked up
  // anew each round because the toggle replaces it.
  for (int round = 0; round < 3; ++round) {
    Window* view = registry.FindWindow(Window::kViewClassId);
    ASSERT_NE(view, nullptr);
    InOwnMessage(view, [](Window* window, WindowTimer*, std::int32_t) { window->OnWindowCommand(0x3700); });
  }
  EXPECT_TRUE(frame->IsSingleView());
}

TEST_F(FrameLifetime, CloseAndUndockFromTheWindowMenuRemoveTheWindowFromItsGroup) {
  Window* nodes = registry.FindWindow(0x20);
  ASSERT_NE(nodes, nullptr);
  InOwnMessage(nodes, [](Window* window, WindowTimer*, std::int32_t) { window->OnWindowCommand(Window::kCommandClose); });
  EXPECT_EQ(registry.FindWindow(0x20), nullptr);
  Window* attributes = registry.FindWindow(0x21);
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(attributes->GetParentFrame(), frame->GetRootFrame()) << "the column of one collapsed into the root";
  InOwnMessage(attributes, [](Window* window, WindowTimer*, std::int32_t) {
    window->OnWindowCommand(Window::kCommandUndock);
  });
  Window* undocked = registry.FindWindow(0x21);
  ASSERT_NE(undocked, nullptr);
  EXPECT_TRUE(undocked->IsFloating());
  EXPECT_EQ(frame->GetRootFrame()->GetItemCount(), 1);
}

TEST_F(FrameLifetime, ADropDeletesTheFloatingWindowInsideItsOwnRelease) {
  for (const std::int32_t kind : {4, 5, 0, 3}) {
    auto* floating = new TestDockedWindow(nullptr, TestDockedWindow::kManagerShading);
    floating->ToggleDockDrag();
    ASSERT_TRUE(services.docking);
    DockItem* target = nullptr;
    for (const auto& item : services.targets) {
      // Kind 4 is accepted without a target frame, the other kinds only with one. There is no
      // break, so the last match is used.
      if (item->kind == kind && (kind == 4 || item->target)) target = item.get();
    }
    ASSERT_NE(target, nullptr) << kind;
    services.SetCurrentDockItem(target);
    SendMessageW(floating->GetNativeWindow()->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    VirtualScreen::Pump();
    EXPECT_FALSE(services.docking);
  }
}

}  // namespace
}  // namespace QEL
