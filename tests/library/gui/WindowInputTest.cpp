/*
 * Tests how a Window routes mouse input: to the topmost control under the point, to a capturing or
 * exclusive control, or to its own caption buttons and menu box. The WindowInput fixture puts two
 * overlapping InputControls in a floating window; a test calls the window's mouse handlers
 * directly and then reads what the controls logged. Where time or the cursor matters, a test
 * drives VirtualScreen, and each step of its clock is followed by Pump before a result is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/core/ProgramServices.h"
#include "library/gui/Control.h"
#include "library/gui/Window.h"
#include "library/gui/WindowToolTip.h"

namespace QEL {
namespace {

// Records every input it is handed, with the point in its own coordinates.
struct InputControl : Control {
  using Control::Control;
  void Record(const char* what, const PointInt& point) { log.push_back({what, point.x, point.y}); }
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override {
    Record("ldown", point);
    Control::OnMouseLButtonDown(flags, point);
  }
  void OnMouseLButtonUp(std::int32_t, const PointInt& point) override { Record("lup", point); }
  void OnMouseLButtonDouble(std::int32_t, const PointInt& point) override { Record("ldouble", point); }
  void OnMouseRButtonDown(std::int32_t, const PointInt& point) override { Record("rdown", point); }
  void OnMouseRButtonUp(std::int32_t, const PointInt& point) override { Record("rup", point); }
  void OnMouseRButtonDouble(std::int32_t, const PointInt& point) override { Record("rdouble", point); }
  void OnMouseMButtonDown(std::int32_t, const PointInt& point) override { Record("mdown", point); }
  void OnMouseMButtonUp(std::int32_t, const PointInt& point) override { Record("mup", point); }
  void OnMouseMButtonDouble(std::int32_t, const PointInt& point) override { Record("mdouble", point); }
  // The answer tells the window whether the control used the wheel: false sends the same turn on
  // to the default control, as the wheel test shows.
  bool OnMouseWheel(std::int32_t, const PointInt& point, std::int32_t) override {
    Record("wheel", point);
    return takesWheel;
  }
  void OnKillFocus(Control*) override { ++focusLosses; }
  String GetToolTip(const PointInt&) const override { return tip; }
  bool HasToolTip(const PointInt&) const override { return tip.GetLength() > 0; }
  struct Entry {
    std::string what;
    int x, y;
  };
  std::vector<Entry> log;
  bool takesWheel = false;
  int focusLosses = 0;
  String tip;
};

using Handler = void (Window::*)(std::int32_t, const PointInt&);

struct ViewWindow : Window {
  std::int32_t GetClassId() const override { return kViewClassId; }
  void OnFocusLost() override {
    ++focusLosses;
    Window::OnFocusLost();
  }
  int focusLosses = 0;
};

class WindowInput : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 100, 100, 300, 200));
    window->Show(true);
    // Lower covers x 20 to 120 and y 50 to 110, upper x 60 to 160 and y 70 to 130, with upper on
    // the higher layer. The point (90, 80) used below lies in both: it is (70, 30) in lower's
    // coordinates and (30, 10) in upper's.
    lower = Add(20, 50, 100, 60, 1);
    upper = Add(60, 70, 100, 60, 2);
  }
  InputControl* Add(int x, int y, int w, int h, int layer) {
    auto* control = new InputControl(window);
    control->Create(x, y, w, h, layer);
    window->AddControl(control);
    return control;
  }
  Window* window = nullptr;
  InputControl* lower = nullptr;
  InputControl* upper = nullptr;
};

TEST_F(WindowInput, ButtonsReachTheTopmostControlInItsOwnCoordinates) {
  struct Case {
    Handler handler;
    const char* what;
  } cases[] = {
      {&Window::OnMouseLButtonDown, "ldown"},    {&Window::OnMouseLButtonUp, "lup"},
      {&Window::OnMouseLButtonDouble, "ldouble"}, {&Window::OnMouseRButtonDown, "rdown"},
      {&Window::OnMouseRButtonUp, "rup"},        {&Window::OnMouseRButtonDouble, "rdouble"},
      {&Window::OnMouseMButtonDown, "mdown"},    {&Window::OnMouseMButtonUp, "mup"},
      {&Window::OnMouseMButtonDouble, "mdouble"},
  };
  for (const Case& c : cases) {
    lower->log.clear();
    upper->log.clear();
    (window->*c.handler)(0, PointInt{90, 80});
    ASSERT_EQ(upper->log.size(), 1u) << c.what;
    EXPECT_EQ(upper->log[0].what, c.what);
    EXPECT_EQ(upper->log[0].x, 30);
    EXPECT_EQ(upper->log[0].y, 10);
    EXPECT_TRUE(lower->log.empty()) << c.what;
  }
}

TEST_F(WindowInput, TheCapturingControlGetsEveryButtonAndAnEmptyClickClearsTheFocus) {
  lower->SetCapture();
  // This point lies outside both controls, so only the capture can bring the press to lower.
  window->OnMouseRButtonDown(0, PointInt{200, 150});
  // Upper is on top here, yet the captured press still goes to lower. Its x arrives as 90 - 20 =
  // 70, so captured input is converted as well.
  window->OnMouseLButtonDown(0, PointInt{90, 80});
  ASSERT_EQ(lower->log.size(), 2u);
  EXPECT_EQ(lower->log[1].x, 70);
  EXPECT_TRUE(upper->log.empty());
  EXPECT_EQ(window->GetFocusControl(), lower);
  lower->ReleaseCapture();
  // No control covers (250, 180). With the capture released the press finds no target, so lower
  // loses the focus and is told of it once.
  window->OnMouseLButtonDown(0, PointInt{250, 180});
  EXPECT_EQ(window->GetFocusControl(), nullptr);
  EXPECT_EQ(lower->focusLosses, 1);
}

TEST_F(WindowInput, AViewportClickIsOffsetIntoItsExclusiveControl) {
  window->SetExclusiveControl(lower);
  window->SetViewportOffset(PointInt{20, 50});
  // The offset (20, 50) is added to the point first and then lower's corner, also (20, 50), is
  // taken off, which leaves (7, 9) again. Without the offset the press would arrive as (-13, -41).
  window->OnMouseLButtonDown(0, PointInt{7, 9});
  ASSERT_EQ(lower->log.size(), 1u);
  EXPECT_EQ(lower->log[0].x, 7 + 20 - 20);
  EXPECT_EQ(lower->log[0].y, 9 + 50 - 50);
  window->SetExclusiveControl(nullptr);
  window->SetViewportOffset(PointInt{});
}

// Upper is under the point and is asked first both times; the loop changes only its answer.
// Lower's own takesWheel stays false, so the window answers true even when the default control
// refuses as well.
TEST_F(WindowInput, AWheelTheControlRefusesGoesToTheDefaultControl) {
  const RectInt screen = window->GetClientRectScreen();
  window->SetDefaultControl(lower);
  for (bool takes : {false, true}) {
    lower->log.clear();
    upper->log.clear();
    upper->takesWheel = takes;
    // The wheel handler takes a screen point, while the button handlers take client points, so the
    // client corner is added here.
    EXPECT_TRUE(window->OnMouseWheel(0, PointInt{screen.left + 90, screen.top + 80}, 120));
    ASSERT_EQ(upper->log.size(), 1u);
    EXPECT_EQ(lower->log.size(), takes ? 0u : 1u);
    if (!takes) {
      EXPECT_EQ(lower->log[0].x, 70);
    }
  }
}

// Upper's log is not cleared between the nine handlers, so a single entry at the end proves that
// the other eight were kept from it.
TEST_F(WindowInput, DuringADockingDragOnlyTheLeftDoubleClickReachesTheControl) {
  services.docking = true;
  const Handler handlers[] = {&Window::OnMouseLButtonDown,  &Window::OnMouseLButtonUp,  &Window::OnMouseRButtonDown,
                              &Window::OnMouseRButtonUp,    &Window::OnMouseRButtonDouble, &Window::OnMouseMButtonDown,
                              &Window::OnMouseMButtonUp,    &Window::OnMouseMButtonDouble, &Window::OnMouseLButtonDouble};
  // The releases end the drag (drop or cancel); each handler meets a running one.
  for (Handler handler : handlers) {
    services.docking = true;
    (window->*handler)(0, PointInt{90, 80});
  }
  services.docking = false;
  ASSERT_EQ(upper->log.size(), 1u);
  EXPECT_EQ(upper->log[0].what, "ldouble");
}

struct LogServices final : ProgramServices {
  ManagerEvent* GetEventLog() const override { return log; }
  ManagerEvent* log = nullptr;
};

TEST_F(WindowInput, ButtonMessagesAreLoggedAndTimed) {
  ManagerEvent log;
  LogServices programServices;
  programServices.log = &log;
  // The previous services are attached again before the first check. Both log and programServices
  // are locals, and a fatal check returns at once, so restoring them later could leave a dangling
  // pointer attached.
  const ProgramServices* previous = AttachServices(&programServices);
  window->OnMouseLButtonDown(0, PointInt{90, 80});
  window->OnMouseMove(0, PointInt{91, 80});
  window->OnMouseRButtonDouble(0, PointInt{90, 80});
  AttachServices(previous);
  std::vector<EventRecord> inputs;
  for (std::int32_t i = 0; i < log.GetListedCount(); ++i) {
    EventRecord record = log.GetListedEvent(i);
    if (record.type == EventInput) inputs.push_back(record);
  }
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].source.ToUtf8(), "Mouse Left Down");
  EXPECT_EQ(inputs[0].description.ToUtf8(), "Window");
  EXPECT_FALSE(inputs[0].duration.GetLength() == 0);
  EXPECT_EQ(inputs[1].source.ToUtf8(), "Mouse Right Double");
}

TEST_F(WindowInput, AViewWindowGivenAFocusControlBecomesTheLastActiveView) {
  auto* first = new ViewWindow;
  auto* second = new ViewWindow;
  ASSERT_TRUE(CreateFloating(*first, 0, 0, 100, 100));
  ASSERT_TRUE(CreateFloating(*second, 200, 0, 100, 100));
  auto* a = new InputControl(first);
  first->AddControl(a);
  auto* b = new InputControl(second);
  second->AddControl(b);
  first->SetFocusControl(a);
  EXPECT_EQ(services.lastActiveView, first);
  EXPECT_EQ(services.focus, first);
  // Moves the reported focus to the plain window while first is still the last active view. That
  // keeps the two records apart: second must then name window as the previous focus, yet first is
  // the one told of the loss.
  services.focus = window;
  second->SetFocusControl(b);
  EXPECT_EQ(services.lastActiveView, second);
  EXPECT_GE(first->focusLosses, 1);
  EXPECT_FALSE(first->HasFocus());
  EXPECT_EQ(services.focus, second);
  EXPECT_EQ(services.previousFocus, window);
  // The focus control removed, then no focus control: nothing freed is touched.
  second->RemoveControl(b);
  second->SetFocusControl(nullptr);
  EXPECT_EQ(second->GetFocusControl(), nullptr);
}

TEST_F(WindowInput, TheHoverToolTipShowsBelowThePointInsideTheWorkArea) {
  upper->tip = u"Upper";
  lower->tip = u"Lower";
  const RectInt screen = window->GetClientRectScreen();
  VirtualScreen::MouseMove(screen.left + 90, screen.top + 80);
  VirtualScreen::Pump();
  window->OnMouseMove(0, PointInt{90, 80});
  // The first hover delay is 500 ms: 499 must show nothing and one more must show the tip, so the
  // limit is checked from both sides.
  VirtualScreen::AdvanceClock(499);
  VirtualScreen::Pump();
  EXPECT_EQ(window->GetToolTip(), nullptr);
  VirtualScreen::AdvanceClock(1);
  VirtualScreen::Pump();
  WindowToolTip* tip = window->GetToolTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetText().ToUtf8(), "Upper");
  EXPECT_EQ(tip->GetScreenRect().left, screen.left + 90);
  EXPECT_EQ(tip->GetScreenRect().top, screen.top + 80 + 24);
  EXPECT_EQ(services.focus == tip, false);
  // Onto another control: hidden, and shown again 100 ms later.
  window->OnMouseMove(0, PointInt{30, 55});
  // (30, 55) is in lower alone, as upper begins at (60, 70). The old tip goes with the move
  // itself, before any time has passed.
  EXPECT_EQ(window->GetToolTip(), nullptr);
  VirtualScreen::AdvanceClock(100);
  VirtualScreen::Pump();
  ASSERT_NE(window->GetToolTip(), nullptr);
  EXPECT_EQ(window->GetToolTip()->GetText().ToUtf8(), "Lower");
}

TEST_F(WindowInput, ToolTipsKeepInsideTheWorkAreaAndAnEmptyTextShowsNone) {
  // A window at the right and bottom edge of the primary monitor's work area (1920 x 1040).
  auto* edge = new Window;
  ASSERT_TRUE(CreateFloating(*edge, 1700, 930, 200, 100));
  edge->Show(true);
  auto* control = new InputControl(edge);
  control->Create(0, 40, 200, 60, 1);
  control->tip = u"A tool tip with a long text";
  edge->AddControl(control);
  const RectInt screen = edge->GetClientRectScreen();
  VirtualScreen::MouseMove(screen.left + 190, screen.top + 90);
  VirtualScreen::Pump();
  edge->OnMouseMove(0, PointInt{190, 90});
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::Pump();
  ASSERT_NE(edge->GetToolTip(), nullptr);
  const RectInt& rect = edge->GetToolTip()->GetScreenRect();
  // The right edge is held 4 pixels inside the work area. The usual top, 24 below the point, gives
  // way to one 60 pixels higher, which is 36 above the point.
  EXPECT_EQ(rect.right, 1920 - 4);
  EXPECT_EQ(rect.top, screen.top + 90 + 24 - 60);

  control->tip = String();
  edge->OnMouseMove(0, PointInt{10, 50});
  edge->OnFocusLost();
  EXPECT_EQ(edge->GetToolTip(), nullptr);
  edge->OnMouseMove(0, PointInt{12, 50});
  VirtualScreen::AdvanceClock(500);
  VirtualScreen::Pump();
  EXPECT_EQ(edge->GetToolTip(), nullptr);
}

// Origin plus point gives the screen position. In the second case 2000 + 1839 = 3839 is the
// monitor's last column, so the cursor jumps to 1920 + 8 = 1928, which is client x 1928 - 2000 =
// -72. The fourth case reaches 500 - 499 = 1 at the top and jumps to 1080 - 8 = 1072, client y
// 572. The first case is far from the edges and changes nothing.
TEST_F(WindowInput, ACaptionButtonDragWrapsAtTheEdgesOfTheMonitorItIsOn) {
  // The secondary monitor lies right of the primary one: 1920 .. 3840.
  struct Case {
    PointInt origin, point;
    PointInt cursor;  // where the cursor jumps; (-1, -1) none
    // The client point after the jump, and the amount by which the call moves the press point,
    // which starts at (0, 0). The shift keeps the jump from counting as motion.
    PointInt last, pressShift;
  } cases[] = {
      {{2000, 500}, {100, 100}, {-1, -1}, {100, 100}, {0, 0}},
      {{2000, 500}, {1839, 100}, {1920 + 8, 600}, {1920 + 8 - 2000, 100}, {8 - 1920, 0}},
      {{2000, 500}, {-79, 100}, {3840 - 8, 600}, {3840 - 2000 - 8, 100}, {1920 - 8, 0}},
      {{100, 500}, {100, -499}, {200, 1080 - 8}, {100, 1080 - 500 - 8}, {0, 1080 - 8}},
  };
  for (const Case& c : cases) {
    VirtualScreen::MouseMove(5, 5);
    VirtualScreen::Pump();
    PointInt last = c.point;
    PointInt press{0, 0};
    window->WrapCursorAtScreenEdge(c.origin, c.point, last, press);
    const PointInt cursor = window->GetCursorPos();
    if (c.cursor.x < 0) {
      EXPECT_EQ(cursor.x, 5);
    } else {
      EXPECT_EQ(cursor.x, c.cursor.x) << c.point.x;
      EXPECT_EQ(cursor.y, c.cursor.y) << c.point.x;
    }
    EXPECT_EQ(last.x, c.last.x) << c.point.x;
    EXPECT_EQ(last.y, c.last.y) << c.point.x;
    EXPECT_EQ(press.x, c.pressShift.x) << c.point.x;
    EXPECT_EQ(press.y, c.pressShift.y) << c.point.x;
  }
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

// Records commands without passing them to the base, so choosing the first menu entry starts no
// real docking drag.
struct CommandLog : Window {
  void OnWindowCommand(std::int32_t commandId) override { commands.push_back(commandId); }
  std::vector<std::int32_t> commands;
};

TEST_F(WindowInput, TheWindowMenuBoxRunsTheMenuOnARelease) {
  auto* owner = new CommandLog;
  ASSERT_TRUE(CreateFloating(*owner, 400, 100, 300, 200));
  owner->Show(true);
  auto* control = new InputControl(owner);
  control->Create(0, 0, 300, 200, 1);
  owner->AddControl(control);
  const RectInt box = owner->GetWindowMenuBox();
  const PointInt inBox{box.left + 3, box.top + 3};
  const PointInt menu = owner->ClientToScreen(inBox);
  // The menu opens at the release point below its title band; its first entry starts a
  // docking drag.
  const PointInt firstItem{menu.x + 30, menu.y + 26 + 10};
  struct Case {
    PointInt release;
    PointInt click;
    std::vector<std::int32_t> commands;
  } cases[] = {
      {inBox, firstItem, {0xF002}},
      {inBox, {1800, 1000}, {}},  // a click outside the menu chooses nothing
      {{150, 150}, {-1, -1}, {}},  // released outside: no menu
  };
  for (const Case& c : cases) {
    owner->commands.clear();
    control->log.clear();
    if (c.click.x >= 0) {
      // The click is queued before the press, because the release handler runs the menu and the
      // commands are checked as soon as it returns. A click queued after the release would come
      // too late.
      VirtualScreen::MouseMove(c.click.x, c.click.y);
      VirtualScreen::MouseButton(0, true);
      VirtualScreen::MouseButton(0, false);
    }
    owner->OnMouseLButtonDown(0, inBox);
    EXPECT_EQ(owner->GetCursorId(), 144);
    // Moves while the box is held reach no control.
    owner->OnMouseMove(0, PointInt{150, 150});
    owner->OnMouseMove(0, PointInt{151, 150});
    owner->OnMouseLButtonUp(0, c.release);
    EXPECT_EQ(owner->commands, c.commands) << c.release.x;
    EXPECT_TRUE(control->log.empty()) << c.release.x;
    VirtualScreen::Pump();
  }
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

struct ToolWindow : Window {
  void OnWindowToolCommand(std::int32_t buttonId) override { commands.push_back(buttonId); }
  void OnWindowToolDrag(std::int32_t, const PointInt& sinceLast, const PointInt& sincePress) override {
    drags.push_back({sinceLast.x, sincePress.x});
  }
  std::vector<std::int32_t> commands;
  std::vector<std::pair<int, int>> drags;
};

TEST_F(WindowInput, APressedCaptionButtonHidesTheCursorAndPutsItBackOnRelease) {
  auto* owner = new ToolWindow;
  ASSERT_TRUE(CreateFloating(*owner, 400, 100, 300, 200));
  owner->Show(true);
  // The first argument is the button's kind and the third its id, which comes back in the
  // commands. Here kind 0 acts as a click button and kind 1 as a drag button.
  owner->GetCaptionButtons().Add(new WindowButton(0, 0, 21, 12));
  owner->GetCaptionButtons().Add(new WindowButton(1, 0, 22, 13));
  owner->Redraw(u"test", Window::kRedrawAll);
  const RectInt click = owner->GetCaptionButtons()[0]->rect;
  const RectInt drag = owner->GetCaptionButtons()[1]->rect;
  const RectInt screen = owner->GetClientRectScreen();

  // A cursor to hide and show again, whatever the tests before left on the screen.
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)));
  ASSERT_NE(VirtualScreen::ShownCursor(), nullptr);
  const PointInt press{click.left + 4, click.top + 4};
  owner->OnMouseLButtonDown(0, press);
  EXPECT_EQ(VirtualScreen::ShownCursor(), nullptr);
  VirtualScreen::MouseMove(10, 10);
  VirtualScreen::Pump();
  // The release at (5, 150) is far from the button, yet the click still counts and reports id 21.
  owner->OnMouseLButtonUp(0, PointInt{5, 150});
  EXPECT_NE(VirtualScreen::ShownCursor(), nullptr);
  const PointInt back = owner->GetCursorPos();
  EXPECT_EQ(back.x, screen.left + press.x);
  EXPECT_EQ(back.y, screen.top + press.y);
  EXPECT_EQ(owner->commands, (std::vector<std::int32_t>{21}));

  // A drag button reports the motion since the last move and since the press.
  owner->OnMouseLButtonDown(0, PointInt{drag.left + 2, drag.top + 2});
  // Pressed at offset 2, then moved to 7 and 9. The first pair is 7 - 2 = 5 for both distances,
  // the second 9 - 7 = 2 since the last move and 9 - 2 = 7 since the press.
  owner->OnMouseMove(0, PointInt{drag.left + 7, drag.top + 2});
  owner->OnMouseMove(0, PointInt{drag.left + 9, drag.top + 2});
  owner->OnMouseLButtonUp(0, PointInt{drag.left + 9, drag.top + 2});
  EXPECT_EQ(owner->drags, (std::vector<std::pair<int, int>>{{5, 5}, {2, 7}}));
  EXPECT_EQ(owner->commands.size(), 1u);
}

}  // namespace
}  // namespace QEL
