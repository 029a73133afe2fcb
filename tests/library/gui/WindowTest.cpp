/*
 * Tests the Window object apart from its input and painting: its defaults, geometry, creation and
 * destruction, control list, commands, host and focus. The tests work on the shared WindowFixture,
 * whose registry and services record what a window reports about itself. Windows that close or
 * undock themselves are made with new, and CountedWindow's counter tells when they are deleted;
 * windows that only answer questions are locals. RowFrame stands in as the parent frame of docked
 * windows and notes which frames were removed from it.
 */
#include "library/gui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"
#include "library/data/WindowHost.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/Control.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MenuData.h"

namespace QEL {
namespace {

bool SameRect(const RectInt& a, const RectInt& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The class id and the id together are what FindControl looks up, so two controls may share an id
// if their class ids differ. Each result is handed to a window with AddControl and is not deleted
// by the tests.
Control* NewControl(std::int32_t id, Control* parent = nullptr, std::int32_t classId = 0) {
  ControlBinding binding;
  binding.classId = classId;
  return new Control(ControlKind::Edit, parent, id, binding);
}

using WindowCore = WindowFixture;

TEST_F(WindowCore, FieldsStartAsTheWindowExpectsThem) {
  Window window;
  EXPECT_EQ(window.GetClassName(), String(u"Window"));
  EXPECT_EQ(window.GetClassId(), 0);
  EXPECT_EQ(window.GetKind(), Frame::kWindow);
  EXPECT_EQ(Window::FromFrame(static_cast<Frame*>(&window)), &window);
  EXPECT_EQ(window.GetTitle(), String(u"New Window"));
  EXPECT_EQ(window.GetObjectId(), -1);
  EXPECT_EQ(window.GetBorderSides(), 0xF0);
  EXPECT_EQ(window.GetMinWidth(), 64);
  EXPECT_EQ(window.GetMinHeight(), 16);
  EXPECT_EQ(window.GetMaxWidth(), -1);
  EXPECT_EQ(window.GetMaxHeight(), -1);
  // Left lies far to the right of right, and top far below bottom, so no point can fall inside the
  // box until the window has been laid out.
  EXPECT_TRUE(SameRect(window.GetWindowMenuBox(), RectInt{0x40000000, 0x40000000, -0x40000000, -0x40000000}));
  EXPECT_EQ(window.GetToolTipTimer().timerId, -1);
  EXPECT_EQ(window.GetToolTipTimer().mode, 1);
  EXPECT_TRUE(window.HasTitleBar() && window.HasWindowMenuBox() && window.HasMenuRow());
  EXPECT_TRUE(window.IsFocusEnabled());
  EXPECT_TRUE(window.IsFloating());
  EXPECT_FALSE(window.IsDocked());
  // The native window is made by a create operation, not by the constructor.
  ASSERT_NE(window.GetHostWindow(), nullptr);
  EXPECT_EQ(window.GetNativeWindow(), window.GetHostWindow());
  EXPECT_EQ(Handle(window), nullptr);
}

TEST_F(WindowCore, TheWindowMenuHoldsTheSevenEntriesInOrder) {
  Window window;
  const MenuData* menu = window.GetWindowMenu();
  ASSERT_NE(menu, nullptr);
  const std::int32_t expected[] = {0xF002, 0xF003, 0xF001, -1, 0xF010, -1, 0xF000};
  ASSERT_EQ(menu->children.GetCount(), 7);
  EXPECT_EQ(menu->kind, MenuData::kSubMenu);
  std::int32_t i = 0;
  // The fatal count check above keeps i below 7, so expected is not read past its end. The -1
  // entries are the separators.
  for (auto* node = menu->children.GetHead(); node; node = node->next, ++i) {
    const MenuData& entry = *node->item;
    EXPECT_EQ(entry.commandId, expected[i]) << i;
    EXPECT_EQ(entry.parent, menu) << i;
    EXPECT_EQ(entry.flags, 0u) << i;
    if (expected[i] == -1) {
      EXPECT_EQ(entry.kind, MenuData::kSeparator) << i;
    } else {
      EXPECT_EQ(entry.kind, MenuData::kCommand) << i;
      EXPECT_EQ(entry.stringClassId, 0x1F) << i;
    }
  }
}

TEST_F(WindowCore, HeaderGeometryFollowsTheTitleBarAndMenuRow) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 300, 200, true));
  EXPECT_EQ(window.GetHeaderHeight(), 38);
  EXPECT_TRUE(SameRect(window.GetWindowMenuBox(), RectInt{1, 17, 16, 32}));
  ControlMenu* menuBar = window.GetMenuBar();
  ASSERT_NE(menuBar, nullptr);
  EXPECT_EQ(menuBar->GetControlType(), 0x1F00);
  EXPECT_EQ(menuBar->GetId(), 0x200);
  EXPECT_TRUE(menuBar->GetInner());
  EXPECT_EQ(menuBar->GetLayer(), 0);
  EXPECT_TRUE(SameRect(menuBar->GetRect(), RectInt{18, 16, 338, 34}));
  EXPECT_EQ(window.GetControl(0), menuBar);
  EXPECT_TRUE(SameRect(window.GetClientArea(), RectInt{0, 36, 300, 200}));
  EXPECT_EQ(window.GetContentOrigin().y, 38);

  // Toggling the title bar moves the box and the menu bar up with the next size change.
  window.OnWindowCommand(Window::kCommandToggleTitleBar);
  window.SetSize(320, 240);
  VirtualScreen::Pump();
  EXPECT_FALSE(window.HasTitleBar());
  EXPECT_EQ(window.GetHeaderHeight(), 20);
  EXPECT_TRUE(SameRect(window.GetWindowMenuBox(), RectInt{1, 1, 16, 16}));
  EXPECT_EQ(menuBar->GetRect().top, 0);
  EXPECT_EQ(menuBar->GetRect().bottom, 18);

  struct Case {
    bool titleBar;
    bool menuRow;
    std::int32_t header;
  };
  // The title bar adds 18 and the menu row 20, so both give 38 and neither gives 0. The setters
  // alone change the header height; no size change is needed here, unlike for the box and the menu
  // bar above.
  for (const Case& c : {Case{true, true, 38}, Case{true, false, 18}, Case{false, true, 20}, Case{false, false, 0}}) {
    window.SetHasTitleBar(c.titleBar);
    window.SetHasMenuRow(c.menuRow);
    EXPECT_EQ(window.GetHeaderHeight(), c.header) << c.titleBar << c.menuRow;
  }
}

TEST_F(WindowCore, ClientRectangleOnTheScreenTakesTheFrameWidthAsTheBottomBorder) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 100, 100, 300, 200));
  const RectInt outer = window.GetHostWindow()->GetNativeWindowRect();
  const RectInt screen = window.GetClientRectScreen();
  EXPECT_EQ(screen.right - screen.left, 300);
  EXPECT_EQ(screen.bottom - screen.top, 200);
  // The width the frame adds on both sides together. Half goes to the left and the remainder to
  // the bottom, so an odd 17 would split into 8 and 9.
  const std::int32_t frame = (outer.right - outer.left) - 300;
  EXPECT_EQ(screen.left, outer.left + frame / 2);
  EXPECT_EQ(screen.bottom, outer.bottom - (frame - frame / 2));
  // The layer's frame is 8 pixels a side: the rectangle is where the native client area is.
  POINT origin{0, 0};
  ClientToScreen(Handle(window), &origin);
  EXPECT_EQ(screen.left, origin.x);
  EXPECT_EQ(screen.top, origin.y);
  const PointInt there = window.ClientToScreen(PointInt{5, 6});
  EXPECT_EQ(there.x, origin.x + 5);
  const PointInt back = window.ScreenToClient(there);
  EXPECT_EQ(back.x, 5);
  EXPECT_EQ(back.y, 6);
}

TEST_F(WindowCore, PlacementModesPlaceTheRectangleKeepingItsSize) {
  Window window;
  const RectInt rect{10, 20, 311, 221};
  // The pointer on the second monitor: its work area is 1920 .. 3840 wide.
  SetCursorPos(2500, 300);
  struct Case {
    std::int32_t mode;
    std::int32_t left;
    std::int32_t top;
  };
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{2500, 300}, MONITOR_DEFAULTTONEAREST), &info));
  const auto centreX = static_cast<std::int32_t>((info.rcWork.left + info.rcWork.right) * 0.5);
  const auto centreY = static_cast<std::int32_t>((info.rcWork.top + info.rcWork.bottom) * 0.5);
  // The rectangle is 301 by 201, and half of that in whole numbers is 150 by 100. Mode 1 centres
  // it on the work area under the pointer, where (1920 + 3840) / 2 - 150 = 2730 is the left; mode
  // 2 centres it on the pointer, giving 2350 and 200; mode 3 puts it at the origin. Mode 0 and the
  // unknown 7 leave it where it was.
  for (const Case& c : {Case{1, centreX - 150, centreY - 100}, Case{2, 2500 - 150, 300 - 100}, Case{3, 0, 0},
                        Case{0, 10, 20}, Case{7, 10, 20}}) {
    const RectInt placed = window.GetPlacementRect(c.mode, rect);
    EXPECT_EQ(placed.left, c.left) << c.mode;
    EXPECT_EQ(placed.top, c.top) << c.mode;
    EXPECT_EQ(placed.right - placed.left, 301) << c.mode;
    EXPECT_EQ(placed.bottom - placed.top, 201) << c.mode;
  }
}

TEST_F(WindowCore, CompletedWindowsJoinTheRegistryAndPopupsDoNot) {
  Window child;
  Window popup;
  Window never;
  RowFrame parent(mainFrame);
  // Without a parent the call fails and registers nothing, and the same object can still be
  // created properly afterwards.
  EXPECT_FALSE(child.CreateChild(nullptr, RectInt{0, 0, 50, 50}, 3, false, true));
  EXPECT_EQ(registry.GetWindowCount(), 0);
  ASSERT_TRUE(child.CreateChild(&parent, RectInt{0, 0, 50, 50}, 3, false, true));
  EXPECT_TRUE(child.IsChild());
  EXPECT_EQ(child.GetWindowId(), 3);
  EXPECT_EQ(child.GetParentFrame(), &parent);
  EXPECT_EQ(GetWindowLongPtrW(Handle(child), GWLP_ID), 3);
  ASSERT_TRUE(popup.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 20, 20}, 0));
  EXPECT_EQ(registry.GetWindowCount(), 1);
  EXPECT_EQ(registry.GetWindow(0), &child);
}

TEST_F(WindowCore, AWindowNeverCreatedRunsItsWholeDestructionWithoutANativeWindow) {
  int deleted = 0;
  auto* window = new CountedWindow(&deleted);
  window->AddControl(NewControl(1));
  // Registered by hand, because only a create operation would do it and this window never has one.
  // The destructor must still take it out of the registry and give up the focus.
  registry.AddWindow(window);
  services.focus = window;
  delete window;
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(registry.GetWindowCount(), 0);
  EXPECT_EQ(services.focus, nullptr);
  ASSERT_EQ(services.forgotten.size(), 1u);
}

// Removing a control leaves no field or record pointing at it (the sanitizer build catches
// any that is used afterwards).
TEST_F(WindowCore, RemovingControlsClearsEveryPointerToThem) {
  enum class How { kOne, kById, kChildren, kAllButKept, kAll };
  // Each round sets every kind of pointer to doomed and then removes it by another route. Doomed
  // is parent's child with class id 0 and id 2, which is how the second and third routes find it.
  // RemoveControls(false) spares only controls with the keep mark, so kept stays in the selection
  // and dirty lists in all rounds but the last.
  for (How how : {How::kOne, How::kById, How::kChildren, How::kAllButKept, How::kAll}) {
    Window window;
    Control* parent = NewControl(1);
    Control* doomed = NewControl(2, parent);
    Control* kept = NewControl(3);
    kept->SetKeep(true);
    window.AddControl(parent);
    window.AddControl(doomed);
    window.AddControl(kept);
    window.SetDefaultControl(doomed);
    window.SetCaptureControl(doomed);
    window.SetFocusControl(doomed);
    window.SetExclusiveControl(doomed);
    window.GetSelectedControls().Add(new ControlSelection(doomed, false));
    window.GetSelectedControls().Add(new ControlSelection(kept, false));
    window.AddDirtyControl(kept);
    window.AddDirtyControl(doomed);
    switch (how) {
      case How::kOne:
        window.RemoveControl(doomed);
        break;
      case How::kById:
        window.RemoveControlById(0, 2);
        break;
      case How::kChildren:
        window.RemoveChildControls(parent);
        break;
      case How::kAllButKept:
        window.RemoveControls(false);
        break;
      case How::kAll:
        window.RemoveControls(true);
        break;
    }
    const int how_ = static_cast<int>(how);
    EXPECT_EQ(window.GetDefaultControl(), nullptr) << how_;
    EXPECT_EQ(window.GetCaptureControl(), nullptr) << how_;
    EXPECT_EQ(window.GetFocusControl(), nullptr) << how_;
    EXPECT_EQ(window.GetExclusiveControl(), nullptr) << how_;
    const bool keptStays = how != How::kAll;
    EXPECT_EQ(window.GetSelectedControls().GetCount(), keptStays ? 1 : 0) << how_;
    EXPECT_EQ(window.GetDirtyControlCount(), keptStays ? 1 : 0) << how_;
    if (keptStays) {
      EXPECT_EQ(window.GetDirtyControl(0), kept) << how_;
    }
    EXPECT_EQ(window.FindControl(0, 2), nullptr) << how_;
    // The focus went with its control: a later clear touches nothing.
    window.SetFocusControl(nullptr);
  }
}

TEST_F(WindowCore, ControlListFindsByKindAndIdAndAnswersNullOutsideIt) {
  Window window;
  window.AddControl(NewControl(5, nullptr, 0x8000));
  window.AddControl(NewControl(5));
  EXPECT_EQ(window.GetControlCount(), 2);
  EXPECT_EQ(window.FindControl(0x8000, 5), window.GetControl(0));
  EXPECT_EQ(window.FindControl(0, 5), window.GetControl(1));
  EXPECT_EQ(window.FindControl(0, 6), nullptr);
  EXPECT_EQ(window.GetControl(2), nullptr);
  EXPECT_EQ(window.GetControl(-1), nullptr);
  EXPECT_EQ(window.GetControl(0)->GetWindow(), &window);
  // A control that is not in the list only loses the pointers that matched.
  Control stranger(ControlKind::Edit, nullptr, 9, ControlBinding{});
  // The stranger lives on the stack, so RemoveControl must not delete it. It clears the default
  // control and leaves the two listed controls alone.
  window.SetDefaultControl(&stranger);
  window.RemoveControl(&stranger);
  EXPECT_EQ(window.GetDefaultControl(), nullptr);
  EXPECT_EQ(window.GetControlCount(), 2);
}

TEST_F(WindowCore, TheDirtyListTakesEachControlOnce) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 100, 100));
  Control* control = NewControl(1);
  window.AddControl(control);
  // A painting window empties the list at once; one that paints nothing keeps it.
  window.SuppressPainting();
  EXPECT_EQ(window.AddDirtyControl(control), 0);
  EXPECT_EQ(window.AddDirtyControl(control), 0);
  EXPECT_EQ(window.GetDirtyControlCount(), 1);
  // The reason for a redraw stays pending together with the list, since no paint has taken either
  // away.
  EXPECT_TRUE(window.HasRedrawFlags(Window::kRedrawDirtyControl));
}

struct CommandWindow : Window {
  using Window::Window;
  // Counts the request even when it makes nothing. Without a sink it answers null, the case of a
  // window that cannot be copied; with one, the sink owns the copy and the caller gets a plain
  // pointer.
  Window* CreateCopy(Frame*) override {
    ++copies;
    if (!copySink) return nullptr;
    *copySink = std::make_unique<Window>();
    return copySink->get();
  }
  bool CanDuplicate() const override { return duplicates; }
  // Where the copies go: they outlive the window that made them.
  std::unique_ptr<Window>* copySink = nullptr;
  bool duplicates = false;
  int copies = 0;
};

TEST_F(WindowCore, WindowCommandsAreEnabledAndCheckedByTheirRules) {
  RowFrame parent(mainFrame);
  CommandWindow floating;
  CommandWindow docked(&parent);
  docked.duplicates = true;
  struct Case {
    std::int32_t id;
    bool floatingEnabled;
    bool dockedEnabled;
  };
  // The two windows differ in two ways: docked has a parent frame and may be duplicated. Closing
  // (0xF000) is open to both, while undocking (0xF003) and the title bar switch (0xF010) need a
  // parent. An id with no rule of its own, such as 0x1000, is enabled, unless the services disable
  // it.
  for (const Case& c : {Case{0xF000, true, true}, Case{0xF001, false, true}, Case{0xF002, true, false},
                        Case{0xF003, false, true}, Case{0xF010, false, true}, Case{0xF011, true, true},
                        Case{TestWindowServices::kDisabledCommand, false, false}, Case{0x1000, true, true}}) {
    EXPECT_EQ(floating.IsCommandEnabled(c.id), c.floatingEnabled) << std::hex << c.id;
    EXPECT_EQ(docked.IsCommandEnabled(c.id), c.dockedEnabled) << std::hex << c.id;
  }
  // A docked window can be closed only if its frame lets it go, so this one flag turns 0xF000 off.
  parent.removable = false;
  EXPECT_FALSE(docked.IsCommandEnabled(0xF000));
  EXPECT_TRUE(docked.IsCommandChecked(0xF010));
  docked.SetHasTitleBar(false);
  EXPECT_FALSE(docked.IsCommandChecked(0xF010));
  EXPECT_TRUE(docked.IsCommandChecked(TestWindowServices::kCheckedCommand));
  EXPECT_FALSE(docked.IsCommandChecked(0x1000));
}

TEST_F(WindowCore, CommandsGoToTheHandlerAfterTheWindowsOwnStep) {
  CommandWindow window;
  // The window floats, for which 0xF001 and 0xF010 are not enabled, yet both take effect:
  // OnWindowCommand does not ask IsCommandEnabled. The services then receive all five ids in
  // order, also those the window has handled.
  window.OnWindowCommand(0xF001);
  window.OnWindowCommand(0xF002);
  window.OnWindowCommand(0xF010);
  window.OnWindowCommand(0xF011);
  window.OnWindowCommand(0x1100);
  EXPECT_EQ(window.copies, 1);
  EXPECT_FALSE(window.HasTitleBar());
  EXPECT_EQ(services.executed, (std::vector<std::int32_t>{0xF001, 0xF002, 0xF010, 0xF011, 0x1100}));
}

TEST_F(WindowCore, UndockingAWindowThatMakesNoCopyLeavesItDocked) {
  RowFrame parent(mainFrame);
  services.root = &parent;
  int deleted = 0;
  auto* window = new CountedWindow(&deleted, &parent);
  window->OnWindowCommand(0xF003);
  EXPECT_TRUE(parent.removed.empty());
  EXPECT_EQ(deleted, 0);
  // The limits are updated even though nothing was undocked, and the counter runs on: the second
  // undocking brings it to 2.
  EXPECT_EQ(parent.limitUpdates, 1);
  delete window;

  std::unique_ptr<Window> copy;
  auto* copying = new CommandWindow(&parent);
  copying->copySink = &copy;
  copying->OnWindowCommand(0xF003);
  // The copy is made before the original leaves its frame. It belongs to the local pointer, so it
  // outlives the window it was made from.
  EXPECT_NE(copy, nullptr);
  ASSERT_EQ(parent.removed.size(), 1u);
  EXPECT_EQ(parent.removed[0], static_cast<Frame*>(copying));
  EXPECT_EQ(parent.limitUpdates, 2);
  // The parent is a local, so the services must not go on pointing at it once the test ends.
  services.root = nullptr;
}

TEST_F(WindowCore, ClosingAFloatingWindowDeletesItAndADockedOneLeavesItsFrame) {
  int deleted = 0;
  (new CountedWindow(&deleted))->OnWindowCommand(0xF000);
  // Outside any message handler the close deletes the window before the command returns, so a
  // window closed this way must come from new and must not be used afterwards. The counter is
  // shared, so the docked one below brings it to 2.
  EXPECT_EQ(deleted, 1);
  RowFrame parent(mainFrame);
  auto* docked = new CountedWindow(&deleted, &parent);
  docked->OnWindowCommand(0xF000);
  EXPECT_EQ(parent.removed.size(), 1u);
  EXPECT_EQ(deleted, 2);
}

// A window that closes itself from its own mouse handler: the handler and the host's
// message code still run on it after the close.
struct SelfClosingWindow : CountedWindow {
  using CountedWindow::CountedWindow;
  void OnMouseLButtonDown(std::int32_t, const PointInt&) override {
    OnWindowCommand(kCommandClose);
    // Reads a member after the close, which is valid only because the deletion waits until the
    // handler has returned.
    afterClose = GetTitle().GetLength();
  }
  std::int32_t afterClose = -1;
};

TEST_F(WindowCore, AWindowClosedInsideItsOwnHandlerGoesWhenTheHandlerHasReturned) {
  int deleted = 0;
  auto* window = new SelfClosingWindow(&deleted);
  ASSERT_TRUE(CreateFloating(*window, 50, 50, 200, 100));
  // Kept before the message is sent, because the window object is gone afterwards and can no
  // longer be asked for its handle.
  HWND handle = Handle(*window);
  // SendMessageW returns only after the message has been handled, so the checks need no Pump: the
  // deletion belongs to the end of this very message.
  SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(registry.GetWindowCount(), 0);
}

TEST_F(WindowCore, BindingAHostTellsTheFormerOneWithThisWindow) {
  struct Host : WindowHost {
    String GetClassName() const override { return u"Host"; }
    void OnWindowAttached(Window* window) override { attached.push_back(window); }
    void OnWindowDetached(Window* window) override { detached.push_back(window); }
    std::vector<Window*> attached;
    std::vector<Window*> detached;
  };
  Host first;
  Host second;
  // Declared after both hosts and so destroyed before them, which keeps the host it is still bound
  // to alive until the window has gone.
  Window window;
  window.SetHost(&first);
  EXPECT_EQ(first.GetWindow(), &window);
  window.SetHost(&second);
  ASSERT_EQ(first.detached.size(), 1u);
  EXPECT_EQ(first.detached[0], &window);
  EXPECT_EQ(first.GetWindow(), nullptr);
  EXPECT_EQ(second.GetWindow(), &window);
  EXPECT_EQ(second.attached, std::vector<Window*>{&window});
  EXPECT_EQ(window.GetHost(), &second);
}

struct WithDispatcher final : ProgramServices {
  MessageDispatcher* GetMessageDispatcher() const override { return dispatcher; }
  MessageDispatcher* dispatcher = nullptr;
};

TEST_F(WindowCore, CompletedWindowsListenToMessagesUntilTheyAreDeleted) {
  MessageDispatcher dispatcher;
  WithDispatcher program;
  program.dispatcher = &dispatcher;
  // Attached before the windows are created, since it is the create operation that adds the
  // listener. Only the floating window is counted; the popup stays out, as it does with the
  // registry.
  const ProgramServices* previous = AttachServices(&program);
  auto* window = new Window;
  Window popup;
  ASSERT_TRUE(CreateFloating(*window, 0, 0, 100, 100));
  ASSERT_TRUE(popup.CreatePopup(Window::kPlaceAsGiven, u"", RectInt{0, 0, 10, 10}, 0));
  EXPECT_EQ(dispatcher.GetListenerCount(), 1);
  delete window;
  EXPECT_EQ(dispatcher.GetListenerCount(), 0);
  AttachServices(previous);
}

TEST_F(WindowCore, TakingTheFocusMakesTheWindowTheKeyboardsAndClearsThePreviousOne) {
  Window first;
  Window second;
  ASSERT_TRUE(CreateFloating(first, 0, 0, 100, 100));
  ASSERT_TRUE(CreateFloating(second, 200, 0, 100, 100));
  Control* control = NewControl(1);
  first.AddControl(control);
  first.SetFocusControl(control);
  EXPECT_EQ(services.focus, &first);
  EXPECT_EQ(first.GetFocusControl(), control);
  EXPECT_TRUE(first.HasFocus());
  EXPECT_EQ(GetFocus(), Handle(first));
  // Taking the focus without naming a control still makes second the focus window, both for the
  // services and for the system, and leaves first on record as the previous one for
  // ClearPreviousFocus to work on.
  second.SetFocusControl(nullptr);
  EXPECT_EQ(services.focus, &second);
  EXPECT_EQ(services.previousFocus, &first);
  EXPECT_EQ(GetFocus(), Handle(second));
  second.ClearPreviousFocus();
  EXPECT_EQ(first.GetFocusControl(), nullptr);
  // A window whose controls may not take the focus keeps what it has.
  second.SetFocusEnabled(false);
  second.SetFocusControl(control);
  EXPECT_EQ(second.GetFocusControl(), nullptr);
}

}  // namespace
}  // namespace QEL
