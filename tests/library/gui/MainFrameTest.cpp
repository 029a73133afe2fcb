/*
 * Runs a main frame window on a virtual screen and checks what it does with its layout, views,
 * splitters, edge dragging, activation and closing. The fixture sets the handlers, creates the
 * frame, gives its root to the shared services, sizes the window and pumps messages before a test
 * body starts. Tests then act through the frame's methods or by sending window messages, and read
 * the result from the frame tree, the window registry, the cursor or the pixels. Pumping matters
 * where windows are replaced, because the registry is compared after the old ones have gone. A
 * test that ends with the window destroyed clears the frame pointer, on which the tear-down
 * depends.
 */
#include "library/gui/MainFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "TestDockedWindow.h"
#include "WindowFixture.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/CWinFrameGroup.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/LayoutWindows.h"
#include "library/gui/MenuData.h"
#include "library/gui/Window.h"
#include "library/gui/WindowMenu.h"
#include "library/gui/WindowView.h"

namespace QEL {
namespace {

// The base fixture has a main frame of its own in mainFrame. This one puts the frame under test
// into the services for the length of a test and puts the other back afterwards.
class MainFrameRun : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    frame = new CQELWinMainFrame;
    services.mainFrame = frame;
    // The third argument comes back to the handler as its void pointer, so a lambda without
    // captures can count in closes. Returning true lets the closing go on; a handler returning
    // false keeps the window.
    frame->SetHandlers(
        [](void* count) {
          ++*static_cast<int*>(count);
          return true;
        },
        nullptr, &closes);
    ASSERT_TRUE(frame->CreateFrame(u"Vantor"));
    // The root is there only once CreateFrame has built the layout, so the services get it after
    // creation and before the messages caused by the resize are pumped.
    services.root = frame->GetRootFrame();
    frame->SetWindowPos(nullptr, 0, 0, 1200, 900, SWP_NOZORDER);
    VirtualScreen::Pump();
  }
  void TearDown() override {
    // The null test comes first because the closing tests set frame to nullptr; the handle is read
    // only when the pointer is still set.
    if (frame && IsWindow(frameHandle())) frame->DestroyWindow();
    // The services must stop pointing at this frame and its root before the base fixture takes
    // down what it set up.
    services.mainFrame = mainFrame;
    services.root = nullptr;
    WindowFixture::TearDown();
  }
  HWND frameHandle() const { return frame->m_hWnd; }
  // Class names of the registered windows in creation order.
  std::vector<std::string> Created() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < registry.GetWindowCount(); ++i) {
      names.push_back(registry.GetWindow(i)->GetClassName().ToUtf8());
    }
    return names;
  }
  // BuildLayout may leave a different root frame, so the services' pointer is read again before
  // the pump dispatches messages that could use it. The arguments are the preset, the index of the
  // view to make active and the view layout code.
  void Rebuild(std::int32_t preset, std::int32_t active, std::int32_t layout) {
    frame->BuildLayout(preset, active, layout);
    services.root = frame->GetRootFrame();
    VirtualScreen::Pump();
  }
  // Gives nullptr in three cases: the frame is not a group, the index is past its last item, or
  // the item holds something other than a view. The index must not be negative. The parameter
  // hides the fixture's frame.
  WindowView* ViewAt(Frame* frame, std::int32_t index) {
    auto* group = dynamic_cast<FrameGroup*>(frame);
    return group && index < group->GetItemCount() ? dynamic_cast<WindowView*>(group->GetItem(index).frame) : nullptr;
  }

  // Registers makers for the docked windows for as long as it lives. As a member it exists before
  // SetUp creates the frame, so the first layout already gets its windows; a test can reset it to
  // take the makers away.
  std::optional<TestLayoutWindows> layoutWindows{std::in_place};
  CQELWinMainFrame* frame = nullptr;
  int closes = 0;
};

TEST_F(MainFrameRun, CreationHandsOverTheWindowOpensTheDevicesBuildsTheLayoutAndStartsTheThreads) {
  // Comparing the whole list checks the order of the steps and also that none is missing, repeated
  // or added.
  EXPECT_EQ(services.steps, (std::vector<std::string>{"engine", "headset", "space mouse", "threads"}));
  // Each bit of the mask must be set; style bits outside it are ignored.
  EXPECT_EQ(frame->GetStyle() & 0xCF8000, 0xCF8000u);
  EXPECT_EQ(frame->GetClassName(), String(u"CQELWinMainFrame"));
  EXPECT_EQ(frame->GetViewLayout(), 0x3740);
  ASSERT_NE(frame->GetRootFrame(), nullptr);
  // The client area is read after the fixture's resize, so the equal sizes show that the root
  // followed the window and did not keep its size from creation.
  RECT client{};
  frame->GetClientRect(&client);
  EXPECT_EQ(frame->GetRootFrame()->GetSize().cx, client.right);
  EXPECT_EQ(frame->GetRootFrame()->GetSize().cy, client.bottom);
}

TEST_F(MainFrameRun, EachPresetCreatesItsWindowsInTableOrder) {
  struct Case {
    std::int32_t preset;
    std::vector<std::string> windows;
  };
  const std::vector<std::string> views = {"WindowView", "WindowView", "WindowView", "WindowView"};
  // Takes the names by value and appends the four views, which are created after the docked
  // windows in each of these presets.
  auto with = [&](std::vector<std::string> names) {
    names.insert(names.end(), views.begin(), views.end());
    return names;
  };
  // Preset 7 expects the same list as preset 0. Preset 1 is one of the shortest, with 7 docked
  // windows and 4 views, 11 in all; preset 2 is the longest with 13.
  const Case cases[] = {
      {0, with({"WindowToolBarMenu", "WindowToolBarCommand", "WindowToolBarModeling", "WindowToolBarTools",
                "WindowToolBarTimeline", "WindowManagerShading", "WindowManagerNodes", "WindowManagerAttributes"})},
      {1, with({"WindowToolBarMenu", "WindowToolBarCommand", "WindowToolBarModeling", "WindowToolBarTools",
                "WindowManagerNodes", "WindowManagerTools", "WindowManagerAttributes"})},
      {2, with({"WindowToolBarMenu", "WindowToolBarCommand", "WindowToolBarModeling", "WindowToolBarTools",
                "WindowToolBarTimeline", "WindowAnimation", "WindowManagerTools", "WindowManagerNodes",
                "WindowManagerAttributes"})},
      {3, with({"WindowToolBarMenu", "WindowToolBarCommand", "WindowToolBarTools", "WindowToolBarTimeline",
                "WindowManagerShading", "WindowManagerNodes", "WindowManagerAttributes"})},
      {7, with({"WindowToolBarMenu", "WindowToolBarCommand", "WindowToolBarModeling", "WindowToolBarTools",
                "WindowToolBarTimeline", "WindowManagerShading", "WindowManagerNodes", "WindowManagerAttributes"})},
  };
  for (const Case& c : cases) {
    // The same frame is rebuilt for each case, so an exact match also requires the windows of the
    // preceding preset to have left the registry by the end of the pump.
    Rebuild(c.preset, 0, 0x3740);
    EXPECT_EQ(Created(), c.windows) << "preset " << c.preset;
    FrameGroup* root = frame->GetRootFrame();
    ASSERT_EQ(root->GetItemCount(), 2);
    // The two items share the root completely: their fractions add up to the whole.
    EXPECT_DOUBLE_EQ(root->GetItem(0).fraction + root->GetItem(1).fraction, 1.0);
  }
}

// Uses no fixture, so no makers are registered at the start and the first request yields nothing.
TEST(LayoutWindows, OnlyARegisteredMakerMakesAWindowAndTheFormerMakerComesBack) {
  EXPECT_EQ(MakeLayoutWindow(TestDockedWindow::kManagerNodes, nullptr, 0), nullptr);
  EXPECT_EQ(SetLayoutWindowMaker(Window::kViewClassId, [](Frame*, std::int32_t) -> Window* { return nullptr; }), nullptr);
  EXPECT_EQ(MakeLayoutWindow(Window::kViewClassId, nullptr, 0), nullptr) << "the views are not the layout's to make";
  {
    // The makers last for this block only. After the closing brace the same request that failed at
    // the start must fail again.
    TestLayoutWindows layout;
    for (const TestDockedWindow::Identity& identity : TestDockedWindow::kIdentities) {
      // The caller owns the window that was made; the unique_ptr deletes it at the end of each
      // turn.
      std::unique_ptr<Window> made(MakeLayoutWindow(identity.classId, nullptr, 1));
      ASSERT_NE(made, nullptr) << identity.classId;
      EXPECT_EQ(made->GetClassId(), identity.classId);
    }
  }
  EXPECT_EQ(MakeLayoutWindow(TestDockedWindow::kManagerNodes, nullptr, 0), nullptr);
}

TEST_F(MainFrameRun, WithoutTheApplicationsWindowsTheLayoutHasItsViewsAndEmptyPlaces) {
  // The makers go before the rebuild, since the layout asks for them while it is being built. A
  // place whose window cannot be made stays in its group with a null frame instead of being
  // dropped.
  layoutWindows.reset();
  Rebuild(0, 1, 0x3740);
  EXPECT_EQ(Created(), (std::vector<std::string>{"WindowView", "WindowView", "WindowView", "WindowView"}));
  auto* left = dynamic_cast<FrameGroup*>(frame->GetRootFrame()->GetItem(0).frame);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetItem(0).frame, nullptr) << "the menu tool bar's place";
  // The rebuild asked for view 1 as the active one, and the keyboard focus goes there even though
  // view 0 comes first.
  auto* active = dynamic_cast<WindowView*>(frame->GetStartFocusWindow());
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetViewIndex(), 1);
}

TEST_F(MainFrameRun, ARebuildKeepsTheRootsSizeAndTheWindowsHaveTheirShortcutContexts) {
  // Maximizing gives the root a size other than the one set by the fixture, so a rebuild that fell
  // back to an earlier size would show.
  ShowWindow(frameHandle(), SW_MAXIMIZE);
  VirtualScreen::Pump();
  const SizeInt before = frame->GetRootFrame()->GetSize();
  frame->BuildLayout(1, 0, 0x3740);
  services.root = frame->GetRootFrame();
  VirtualScreen::Pump();
  const SizeInt after = frame->GetRootFrame()->GetSize();
  EXPECT_EQ(after.cx, before.cx);
  EXPECT_EQ(after.cy, before.cy);
  struct Case {
    std::int32_t classId;
    std::int32_t windowId;
  };
  // For 0x20, 0x21 and 0x24 the window id is the same number as the class id (0x20 is 32). The
  // others have ids unrelated in value, such as 16 for 0x900, so the id cannot be derived from the
  // class.
  for (const Case& c : {Case{0x900, 16}, Case{0x20, 32}, Case{0x21, 33}, Case{0x24, 36}, Case{0x940, 48},
                        Case{0x920, 50}, Case{0x800, 17}}) {
    Window* window = registry.FindWindow(c.classId);
    ASSERT_NE(window, nullptr) << c.classId;
    EXPECT_EQ(window->GetWindowId(), c.windowId) << c.classId;
    EXPECT_TRUE(window->IsDocked());
  }
  EXPECT_EQ(registry.FindWindow(0x22), nullptr) << "preset 1 has no shading manager";
  EXPECT_EQ(registry.FindWindow(0x930), nullptr) << "preset 1 has no timeline";
}

TEST_F(MainFrameRun, ViewLayoutsArrangeTheFourViewsAndRecordTheChoice) {
  // In this arrangement the active view takes the upper place alone. With view 2 active, the row
  // below holds the others in ascending order: 0, 1, 3.
  frame->SetViewLayout(2, 0x3742, true);
  VirtualScreen::Pump();
  auto* column = dynamic_cast<FrameGroup*>(frame->GetViewAreaFrame());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->GetKind(), Frame::kColumn);
  WindowView* top = ViewAt(column, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetViewIndex(), 2);
  EXPECT_TRUE(top->IsActive());
  auto* row = dynamic_cast<FrameGroup*>(column->GetItem(1).frame);
  ASSERT_NE(row, nullptr);
  std::int32_t widths[3] = {};
  for (std::int32_t i = 0; i < 3; ++i) {
    WindowView* small = ViewAt(row, i);
    ASSERT_NE(small, nullptr);
    const std::int32_t expected[3] = {0, 1, 3};
    EXPECT_EQ(small->GetViewIndex(), expected[i]);
    EXPECT_FALSE(small->IsActive());
    widths[i] = row->GetItem(i).size;
  }
  // The row is shared 33 : 34 : 33. If the first view were 330 wide, the second should be 330 * 34
  // / 33 = 340; the tolerances take up rounding to whole pixels.
  EXPECT_NEAR(widths[0] * 34.0 / 33.0, widths[1], 2.0);
  EXPECT_NEAR(widths[0], widths[2], 1.0);

  // Here the active view stands alone in the lower place, and the upper group starts with the
  // lowest remaining indices, 0 and 1.
  frame->SetViewLayout(3, 0x3730, true);
  column = dynamic_cast<FrameGroup*>(frame->GetViewAreaFrame());
  ASSERT_NE(column, nullptr);
  auto* upper = dynamic_cast<FrameGroup*>(column->GetItem(0).frame);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(ViewAt(upper, 0)->GetViewIndex(), 0);
  EXPECT_EQ(ViewAt(upper, 1)->GetViewIndex(), 1);
  ASSERT_NE(ViewAt(column, 1), nullptr);
  EXPECT_EQ(ViewAt(column, 1)->GetViewIndex(), 3);
  EXPECT_TRUE(ViewAt(column, 1)->IsActive());

  // 0x3700 works as a switch. The first use after 0x3745 shows a single view, the second brings
  // back the several views, and the layout code reported afterwards is 0x3745, not 0x3700.
  frame->SetViewLayout(0, 0x3745, true);
  frame->SetViewLayout(0, 0x3700, true);
  EXPECT_TRUE(frame->IsSingleView());
  EXPECT_NE(dynamic_cast<WindowView*>(frame->GetViewAreaFrame()), nullptr);
  frame->SetViewLayout(0, 0x3700, true);
  EXPECT_FALSE(frame->IsSingleView());
  column = dynamic_cast<FrameGroup*>(frame->GetViewAreaFrame());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->GetItemCount(), 2);
  EXPECT_EQ(frame->GetViewLayout(), 0x3745);

  // This layout has no views, so the view area has no frame at all. The count below waits for the
  // pump, after which the replaced views must be out of the registry.
  frame->SetViewLayout(0, 0x3725, true);
  EXPECT_EQ(frame->GetViewAreaFrame(), nullptr);
  VirtualScreen::Pump();
  int views = 0;
  for (std::int32_t i = 0; i < registry.GetWindowCount(); ++i) views += registry.GetWindow(i)->GetClassId() == 0x800;
  EXPECT_EQ(views, 0) << "the replaced views are gone";
}

TEST_F(MainFrameRun, AViewsLayoutCommandRebuildsTheViewAreaWithThatViewActive) {
  auto* quad = dynamic_cast<FrameQuad*>(frame->GetViewAreaFrame());
  ASSERT_NE(quad, nullptr);
  auto* view = dynamic_cast<WindowView*>(quad->GetCell(3).frame);
  ASSERT_NE(view, nullptr);
  // The command arrives inside the view's own message, and the view goes with the old
  // arrangement while it handles it.
  WindowTimer timer;
  // The callback uses the window passed to it and captures nothing. The clock moves 20, past the
  // timer's 10, so the command runs during the calls below. After them the test looks up the view
  // again and no longer uses the old pointer.
  view->AddTimer(&timer, 0, 10, [](Window* window, WindowTimer*, std::int32_t) {
    window->OnWindowCommand(WindowView::kToolSingleView);
  });
  VirtualScreen::AdvanceClock(20);
  VirtualScreen::Pump();
  auto* single = dynamic_cast<WindowView*>(frame->GetViewAreaFrame());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetViewIndex(), 3);
  EXPECT_TRUE(frame->IsSingleView());
}

TEST_F(MainFrameRun, TheKeyboardStartsInTheActiveViewOrElseTheFirstWindowOfTheLayout) {
  auto* quadView = dynamic_cast<WindowView*>(frame->GetStartFocusWindow());
  ASSERT_NE(quadView, nullptr);
  EXPECT_EQ(quadView->GetViewIndex(), 0);
  EXPECT_TRUE(quadView->IsActive());

  frame->SetViewLayout(2, 0x3742, true);
  auto* topView = dynamic_cast<WindowView*>(frame->GetStartFocusWindow());
  ASSERT_NE(topView, nullptr);
  EXPECT_EQ(topView->GetViewIndex(), 2) << "the active view, not the first one in the tree";

  // With no view left to take the focus, the first window of the layout gets it, here the menu
  // tool bar.
  frame->SetViewLayout(0, 0x3725, true);
  Window* first = frame->GetStartFocusWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetClassName(), String(u"WindowToolBarMenu"));
}

// Every pixel of every window of the layout: the toolkit windows and the splitter windows.
std::vector<DWORD> LayoutPixels(Frame* frame) {
  std::vector<DWORD> pixels;
  // An empty place has a null frame and adds no pixels.
  if (!frame) return pixels;
  HWND handle = frame->GetNativeWindow()->m_hWnd;
  RECT client{};
  GetClientRect(handle, &client);
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) pixels.push_back(VirtualScreen::Pixel(handle, x, y));
  }
  // A frame's own pixels come first, then those of its children in item or cell order. The order
  // is fixed for an unchanged tree, so two results can be compared element by element.
  auto append = [&pixels](Frame* child) {
    const std::vector<DWORD> more = LayoutPixels(child);
    pixels.insert(pixels.end(), more.begin(), more.end());
  };
  if (auto* group = dynamic_cast<FrameGroup*>(frame)) {
    for (std::int32_t i = 0; i < group->GetItemCount(); ++i) append(group->GetItem(i).frame);
  } else if (auto* quad = dynamic_cast<FrameQuad*>(frame)) {
    for (std::int32_t i = 0; i < 4; ++i) append(quad->GetCell(i).frame);
  }
  return pixels;
}

TEST_F(MainFrameRun, ASplitterDragStepDrawsWhatAWholeRedrawDraws) {
  frame->ShowWindow(SW_SHOW);
  VirtualScreen::Pump();
  auto* quad = dynamic_cast<FrameQuad*>(frame->GetViewAreaFrame());
  ASSERT_NE(quad, nullptr);
  CWinFrameQuad* splitter = quad->GetSplitterWindow();
  // Half way down the upper cells, so the press hits the vertical bar well away from the crossing
  // with the horizontal one.
  const std::int32_t y = quad->GetSplitY() / 2;
  // The target for the later drag of the horizontal bar. With a split at 300 and a height of 600
  // it is 300 + 150 = 450.
  const std::int32_t row = quad->GetSplitY() + quad->GetSize().cy / 4;
  // Along the vertical bar both ways, then the horizontal one, whose ends meet the enclosing
  // frames' bars.
  for (const std::int32_t dx : {40, -90}) {
    // Read again on each turn because the bar has moved; the 2 puts the press inside the bar and
    // not on its edge. The moves of 40 and then -90 leave it 50 left of where it began.
    const std::int32_t x = quad->GetSplitX() + 2;
    splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
    splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
    // Without this the pixel comparison would also pass if the drag had done nothing.
    ASSERT_EQ(quad->GetSplitX() + 2, x + dx);
    // The pixels are taken before the full redraw, so they show what the drag step itself painted.
    // Anything it left stale differs from the second reading.
    const std::vector<DWORD> afterDrag = LayoutPixels(frame->GetRootFrame());
    RedrawMainFrameNow();
    EXPECT_TRUE(afterDrag == LayoutPixels(frame->GetRootFrame())) << "vertical bar moved by " << dx;
  }
  const std::int32_t barY = quad->GetSplitY() + 2;
  // Pressed half way along the part left of the vertical bar, again clear of the crossing.
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(quad->GetSplitX() / 2, barY));
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(quad->GetSplitX() / 2, row));
  splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(quad->GetSplitX() / 2, row));
  const std::vector<DWORD> afterDrag = LayoutPixels(frame->GetRootFrame());
  RedrawMainFrameNow();
  EXPECT_TRUE(afterDrag == LayoutPixels(frame->GetRootFrame())) << "horizontal bar moved";
}

TEST_F(MainFrameRun, AnEmptyViewAreaShowsThePlaceholderColourOfItsItem) {
  frame->ShowWindow(SW_SHOW);
  frame->SetViewLayout(0, 0x3725, true);
  VirtualScreen::Pump();
  FrameGroup* work = frame->GetWorkRow();
  ASSERT_NE(work, nullptr);
  // The view area is the last item of the work row. It keeps its item and rectangle when it has no
  // frame.
  const std::int32_t index = work->GetItemCount() - 1;
  const FrameGroup::Item& area = work->GetItem(index);
  ASSERT_EQ(area.frame, nullptr);
  ASSERT_EQ(index, 1) << "after the tools tool bar";
  const DWORD expected = 0xAD809C;
  HWND bars = work->GetSplitterWindow()->m_hWnd;
  // An empty place has no window of its own, so its colour is read from the group's splitter
  // window behind it. The corner is tested as well as the middle, to show that the fill reaches
  // the edge of the rectangle.
  EXPECT_EQ(VirtualScreen::Pixel(bars, (area.rect.left + area.rect.right) / 2, (area.rect.top + area.rect.bottom) / 2),
            expected);
  EXPECT_EQ(VirtualScreen::Pixel(bars, area.rect.left, area.rect.top), expected);
}

TEST_F(MainFrameRun, ABarBetweenFixedToolBarsShowsTheArrowAndDoesNotDrag) {
  frame->ShowWindow(SW_SHOW);
  VirtualScreen::Pump();
  auto* left = dynamic_cast<FrameGroup*>(frame->GetRootFrame()->GetItem(0).frame);
  ASSERT_NE(left, nullptr);
  const FrameGroup::Item& menuBar = left->GetItem(0);
  ASSERT_FALSE(menuBar.draggable) << "the menu and command tool bars both have a fixed height";
  CWinFrameGroup* splitter = left->GetSplitterWindow();
  const std::int32_t x = (menuBar.splitter.left + menuBar.splitter.right) / 2;
  const std::int32_t y = menuBar.splitter.top + 2;
  // A move with no button pressed only chooses the cursor; the press follows further down.
  splitter->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)));
  // A copy, since menuBar is a reference to the live item and would follow a change.
  const std::int32_t before = menuBar.size;
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_FALSE(splitter->IsDragging());
  // The move of 30 pixels would resize the tool bar if the press had started a drag.
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 30));
  splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y + 30));
  EXPECT_EQ(left->GetItem(0).size, before);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)));

  // The bar under the work row can move, and says so.
  const std::int32_t workIndex = left->FindItem(frame->GetWorkRow());
  // The x from above still fits, because the bars of this column lie one below another; only the
  // height differs.
  const RectInt workBar = left->GetItem(workIndex).splitter;
  ASSERT_TRUE(left->GetItem(workIndex).draggable);
  splitter->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, workBar.top + 2));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZENS)));
}

TEST_F(MainFrameRun, DraggingAnEdgeBelow120PixelsMovesOnlyThatEdge) {
  struct Case {
    UINT edge;
    RECT proposed;
    RECT expected;
  };
  // The dragged edge is set 120 pixels from the opposite one. Dragging left with 450 to 500
  // proposed is 50 wide, so left becomes 500 - 120 = 380 and right stays. A corner does this in
  // both directions: 150 - 120 = 30 and 350 - 120 = 230. The last case is large enough and stays
  // as proposed.
  const Case cases[] = {
      {WMSZ_LEFT, {450, 100, 500, 400}, {380, 100, 500, 400}},
      {WMSZ_RIGHT, {100, 100, 150, 400}, {100, 100, 220, 400}},
      {WMSZ_TOPLEFT, {100, 300, 150, 350}, {30, 230, 150, 350}},
      {WMSZ_BOTTOM, {100, 100, 500, 150}, {100, 100, 500, 220}},
      {WMSZ_BOTTOM, {100, 100, 500, 400}, {100, 100, 500, 400}},
  };
  for (const Case& c : cases) {
    RECT rect = c.proposed;
    // WM_SIZING carries a pointer to the rectangle, which the handler changes in place; hence the
    // copy of the proposed one.
    frame->CWnd::SendMessage(WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.left, c.expected.left) << c.edge;
    EXPECT_EQ(rect.top, c.expected.top) << c.edge;
    EXPECT_EQ(rect.right, c.expected.right) << c.edge;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.edge;
  }
}

TEST_F(MainFrameRun, ActivationFromAnotherProgramSetsTheFlagAndIgnoresItsOwnWindows) {
  Window floating;
  ASSERT_TRUE(CreateFloating(floating, 10, 10, 100, 100));
  // The third argument is the window on the other side of the change. Null stands for another
  // program, so the flag is set.
  frame->OnActivationChange(true, frameHandle(), nullptr);
  EXPECT_TRUE(services.applicationActive);
  frame->OnActivationChange(false, frameHandle(), frameHandle());
  EXPECT_TRUE(services.applicationActive) << "same top-level owner";
  // The base fixture's main frame is a separate top-level window and counts as foreign here, so
  // losing the activation to it clears the flag.
  frame->OnActivationChange(false, frameHandle(), mainFrame->m_hWnd);
  EXPECT_FALSE(services.applicationActive);
}

// A context menu's run gives its pop-up the focus, which activates it: a window of the
// program all the same, though it has no owner.
TEST_F(MainFrameRun, AMenuPopupTakingTheActivationLeavesTheApplicationActive) {
  // Passes each state and text through unchanged, so the menu shows its items as the data gives
  // them.
  struct Host : MenuHost {
    bool IsCommandEnabled(std::int32_t, bool value) override { return value; }
    bool IsCommandVisible(std::int32_t, bool value) override { return value; }
    bool IsCommandChecked(std::int32_t, bool value) override { return value; }
    String GetCommandText(std::int32_t, String text) override { return text; }
    void OnMenuCommand(std::int32_t) override {}
  } host;
  MenuData* root = MenuData::CreateRoot();
  MenuData::AddItem(root, 0, 1, u"Item", 0);
  auto* menu = new WindowMenu(&host, root, RectInt{100, 100, 100, 100}, String(), nullptr, 5, 0);
  ASSERT_NE(menu->GetHostWindow(), nullptr);
  ::SetFocus(frameHandle());
  // Set by hand so that the checks below start from a known value, whatever the focus change
  // before it did.
  services.applicationActive = true;
  ::SetFocus(menu->GetHostWindow()->m_hWnd);
  // Makes sure that the pop-up really became the active window; otherwise the flag would have had
  // no reason to change.
  ASSERT_EQ(GetActiveWindow(), menu->GetHostWindow()->m_hWnd);
  EXPECT_TRUE(services.applicationActive);
  ::SetFocus(frameHandle());
  EXPECT_TRUE(services.applicationActive);
  // The menu goes before the data it was built from.
  delete menu;
  MenuData::Delete(root);
}

TEST_F(MainFrameRun, ClosingRunsTheShutDownOnceAndDestroysEveryWindow) {
  // The presets tested above create at least 11 windows, so the zero at the end means that a full
  // layout was taken down.
  EXPECT_GT(registry.GetWindowCount(), 10);
  frame->CWnd::SendMessage(WM_CLOSE);
  VirtualScreen::Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(IsWindow(frameHandle()));
  EXPECT_EQ(registry.GetWindowCount(), 0);
  // Keeps TearDown from touching the frame after its window has been destroyed.
  frame = nullptr;
}

TEST_F(MainFrameRun, AClosingRefusedByItsHandlerKeepsTheFrameAndItsWindows) {
  const std::int32_t windows = registry.GetWindowCount();
  int asked = 0;
  // Replaces the fixture's handler and its counter, so closes plays no part here.
  frame->SetHandlers(
      [](void* count) {
        ++*static_cast<int*>(count);
        return false;
      },
      nullptr, &asked);
  frame->CWnd::SendMessage(WM_CLOSE);
  VirtualScreen::Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(IsWindow(frameHandle()));
  EXPECT_EQ(registry.GetWindowCount(), windows);
  // A refusal must leave no trace of a closing in progress, or this request would be ignored and
  // the count would stay at 1.
  frame->CWnd::SendMessage(WM_CLOSE);
  EXPECT_EQ(asked, 2) << "a later close asks again";
}

TEST_F(MainFrameRun, AClosingRequestWhileTheShutDownAsksItsQuestionsIsTheSameRequest) {
  // The shut-down's save question runs a modal loop, in which the frame can be closed again.
  struct Reentry {
    CQELWinMainFrame* frame;
    int calls = 0;
    // Starts as false, so the check below also fails if the handler never gets past its inner
    // close.
    bool aliveAfterSecondClose = false;
  } reentry{frame};
  frame->SetHandlers(
      [](void* context) {
        auto* r = static_cast<Reentry*>(context);
        ++r->calls;
        r->frame->CWnd::SendMessage(WM_CLOSE);
        VirtualScreen::Pump();
        r->aliveAfterSecondClose = IsWindow(r->frame->m_hWnd) != FALSE;
        return true;
      },
      nullptr, &reentry);
  frame->CWnd::SendMessage(WM_CLOSE);
  VirtualScreen::Pump();
  EXPECT_EQ(reentry.calls, 1);
  EXPECT_TRUE(reentry.aliveAfterSecondClose);
  EXPECT_FALSE(IsWindow(frameHandle()));
  EXPECT_EQ(registry.GetWindowCount(), 0);
  frame = nullptr;
}

}  // namespace
}  // namespace QEL
