#include <gtest/gtest.h>

#include "../WindowFixture.h"
#include "library/gui/Control.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

struct TipControl : Control {
  using Control::Control;
  String GetToolTip(const PointInt&) const override { return u"Tip"; }
  bool HasToolTip(const PointInt&) const override { return true; }
};

using ControlLifetime = WindowFixture;

// Every field that routes input to a control lets go of it when the control is removed; the
// input that follows reaches no freed control.
TEST_F(ControlLifetime, ARemovedControlReceivesNothingMore) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 200));
  window->Show(true);
  for (int round = 0; round < 4; ++round) {
    auto* control = new TipControl(window);
    control->Create(10, 40, 100, 100, 1);
    window->AddControl(control);
    window->SetDefaultControl(control);
    window->SetFocusControl(control);
    window->OnMouseMove(0, PointInt{20 + round, 50});
    if (round % 2) control->SetCapture();
    window->AddDirtyControl(control);
    window->RemoveControl(control);
    EXPECT_EQ(window->GetFocusControl(), nullptr);
    window->SetFocusControl(nullptr);
    window->OnMouseLButtonDown(0, PointInt{20, 50});
    window->OnMouseLButtonUp(0, PointInt{20, 50});
    window->OnMouseMove(0, PointInt{30, 60 + round});
    const RectInt screen = window->GetClientRectScreen();
    window->OnMouseWheel(0, PointInt{screen.left + 20, screen.top + 50}, 120);
    VirtualScreen::AdvanceClock(600);
    VirtualScreen::Pump();
    window->OnKeyDown(13, -1, false);
    window->Redraw(u"test", Window::kRedrawAll);
  }
}

// A control removed while its window handles a message stays whole until that message has
// returned, so the handler that removed it (maybe its own) may still use it; the sanitizer
// build sees any use after the free that follows.
TEST_F(ControlLifetime, AControlRemovedInsideAMessageIsFreedWhenTheMessageReturns) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 200));
  static Control* removed = nullptr;
  static Window* owner = nullptr;
  owner = window;
  removed = new TipControl(window);
  removed->Create(10, 40, 100, 100, 1);
  window->AddControl(removed);
  static WindowTimer timer;
  window->AddTimer(&timer, 0, 10, [](Window*, WindowTimer*, std::int32_t) {
    owner->RemoveControls(true);
    EXPECT_EQ(owner->GetControlCount(), 0);
    // Still whole: a redraw request of the removed control is forgotten when it is freed.
    removed->Redraw();
    EXPECT_EQ(removed->GetWindow(), owner);
  });
  VirtualScreen::AdvanceClock(20);
  VirtualScreen::Pump();
  window->KillTimer(&timer);
  EXPECT_EQ(window->GetDirtyControlCount(), 0);
  window->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
  delete window;
}

// Closing every open window from one of them, as the Exit command of a menu does, leaves that
// window whole until its message has returned.
TEST_F(ControlLifetime, ClosingAllWindowsFromOneOfThemDeletesItAfterItsMessage) {
  static ManagerWindow windows;
  static Window* closing = nullptr;
  closing = new Window;
  ASSERT_TRUE(CreateFloating(*closing, 100, 100, 300, 200));
  windows.AddWindow(closing);
  static WindowTimer timer;
  closing->AddTimer(&timer, 0, 10, [](Window* window, WindowTimer*, std::int32_t) {
    windows.CloseAll();
    EXPECT_EQ(windows.GetWindowCount(), 0);
    EXPECT_EQ(window->GetClassName(), String(u"Window"));
  });
  VirtualScreen::AdvanceClock(20);
  VirtualScreen::Pump();
  EXPECT_EQ(windows.GetWindowCount(), 0);
}

// Clears its window's controls from inside its own button handler, as a panel does that is
// rebuilt by the change its control announces, and then goes on with its own fields.
struct RebuildingControl : Control {
  using Control::Control;
  ~RebuildingControl() override { *gone = true; }
  void OnMouseLButtonDown(std::int32_t, const PointInt&) override {
    GetWindow()->RemoveControls(true);
    ++presses;
    *aliveAfterRemoval = !*gone && presses == 1;
  }
  bool* gone = nullptr;
  bool* aliveAfterRemoval = nullptr;
  int presses = 0;
};

TEST_F(ControlLifetime, AControlRemovedByItsOwnHandlerGoesWhenTheMessageReturns) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 200));
  window->Show(true);
  VirtualScreen::Pump();
  bool gone = false;
  bool aliveAfterRemoval = false;
  auto* control = new RebuildingControl(window);
  control->gone = &gone;
  control->aliveAfterRemoval = &aliveAfterRemoval;
  control->Create(10, 40, 100, 100, 1);
  window->AddControl(control);
  const RectInt screen = window->GetClientRectScreen();
  VirtualScreen::MouseMove(screen.left + 20, screen.top + 50);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::Pump();
  EXPECT_TRUE(aliveAfterRemoval);
  EXPECT_TRUE(gone) << "deleted once the click was handled";
  EXPECT_EQ(window->GetControlCount(), 0);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  window->Delete();
  VirtualScreen::Pump();
}

// Removed outside any message, a control goes at once.
TEST_F(ControlLifetime, AControlRemovedOutsideAMessageGoesAtOnce) {
  auto* window = new Window;
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 200));
  bool gone = false;
  bool aliveAfterRemoval = false;
  auto* control = new RebuildingControl(window);
  control->gone = &gone;
  control->aliveAfterRemoval = &aliveAfterRemoval;
  control->Create(10, 40, 100, 100, 1);
  window->AddControl(control);
  window->RemoveControl(control);
  EXPECT_TRUE(gone);
  delete window;
}

}  // namespace
}  // namespace QEL
