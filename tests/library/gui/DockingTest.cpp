/*
 * Drives docking drags over a small frame tree and checks the list of drop targets, the hover
 * choice, the preview and the tree that a drop leaves behind. The fixture registers a root row
 * with two docked windows, then StartDrag makes a parentless window whose toggle fills the target
 * list held in services. Tests pick an item from that list by kind, make it current directly or
 * through mouse moves, and release. Targets are in screen coordinates while the mouse handlers
 * take client coordinates, so points are converted per receiver. The splitter tests resize the
 * same tree by its bars.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestDockedWindow.h"
#include "WindowFixture.h"
#include "library/gui/CWinFrameGroup.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/WindowEmpty.h"
#include "library/gui/WindowView.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

// A row of two managers over the main frame's client area.
class Docking : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    root = new FrameGroup(nullptr, Frame::kRow);
    services.root = root;
    Frame::SetRootFrame(root);
    left = new TestDockedWindow(root, TestDockedWindow::kManagerNodes);
    right = new TestDockedWindow(root, TestDockedWindow::kManagerAttributes);
    root->AddItem(left, 0.5);
    root->AddItem(right, 0.5);
    root->UpdateLimits();
    root->SetRect(RectInt{0, 0, 700, 500});
    VirtualScreen::Pump();
  }
  // The drag ends first because the targets point at windows of the tree that is about to go. Two
  // tests call TearDown and SetUp inside a loop, so this has to leave a state from which SetUp can
  // build again.
  void TearDown() override {
    services.EndDocking();
    Frame::SetRootFrame(nullptr);
    services.root = nullptr;
    if (root) {
      root->DetachWindows();
      delete root;
    }
    VirtualScreen::Pump();
    WindowFixture::TearDown();
  }
  std::vector<std::int32_t> Kinds() const {
    std::vector<std::int32_t> kinds;
    for (std::int32_t i = 0; i < services.GetDockItemCount(); ++i) kinds.push_back(services.GetDockItem(i)->kind);
    return kinds;
  }
  // Returns the first match in list order. A null target matches any window and a negative index
  // any index. The item stays owned by services.targets, so the pointer must not be used once the
  // list is cleared.
  DockItem* Target(std::int32_t kind, const Window* target, std::int32_t index = -1) const {
    for (const auto& item : services.targets) {
      if (item->kind == kind && (!target || item->target == target) && (index < 0 || item->index == index)) {
        return item.get();
      }
    }
    return nullptr;
  }
  // ToggleDockDrag works as a switch: one call starts the drag and fills the targets, a second one
  // ends it. Call this once per drag.
  Window* StartDrag() {
    floating = new TestDockedWindow(nullptr, TestDockedWindow::kManagerShading);
    floating->ToggleDockDrag();
    return floating;
  }

  FrameGroup* root = nullptr;
  Window* left = nullptr;
  Window* right = nullptr;
  // A completed drop deletes this window, so the pointer must not be used after one.
  Window* floating = nullptr;
};

TEST_F(Docking, ARowOffersItsEdgesThenPerChildItsBarAndTheChildsTargets) {
  StartDrag();
  // The three leading 4s belong to the row: its two outer edges with indices 0 and 2, then the bar
  // between the children with index 1. The left child's five targets follow, then the second
  // child's bar and its five.
  EXPECT_EQ(Kinds(), (std::vector<std::int32_t>{4, 4, 4, 0, 1, 2, 3, 5, 4, 0, 1, 2, 3, 5}));
  EXPECT_EQ(services.GetDockItem(0)->index, 0);
  EXPECT_EQ(services.GetDockItem(1)->index, 2);
  EXPECT_EQ(services.GetDockItem(2)->index, 1);
  // The first child shares the row's left edge: its strips start one strip further in.
  const RectInt client = left->GetClientRectScreen();
  // Slot 5 is three bars plus the left child's kinds 0 and 1, so it holds kind 2. The strip is 6
  // pixels wide and starts 6 pixels in, because the row's own edge target takes the first 6.
  const DockItem* leftStrip = services.GetDockItem(5);
  EXPECT_EQ(leftStrip->kind, 2);
  EXPECT_EQ(leftStrip->left, client.left + 6);
  EXPECT_EQ(leftStrip->right, client.left + 12);
}

struct NoSides : TestDockedWindow {
  explicit NoSides(Frame* parentFrame) : TestDockedWindow(parentFrame, kManagerNodes) {}
  bool CanDockBeside() const override { return false; }
};

TEST_F(Docking, AWindowThatRefusesSidesOffersOneReplaceTargetOnItsArea) {
  auto* lone = new NoSides(nullptr);
  ASSERT_TRUE(lone->GetNativeWindow());
  // BeginDocking is called directly instead of toggling, so the list holds just what the
  // AddDockTargets call below puts there and can be compared as a whole.
  services.BeginDocking(lone);
  lone->AddDockTargets(root, 0, 0, 0, 0, true);
  ASSERT_EQ(Kinds(), (std::vector<std::int32_t>{5}));
  const RectInt client = lone->GetClientRectScreen();
  EXPECT_EQ(services.GetDockItem(0)->left, client.left);
  EXPECT_EQ(services.GetDockItem(0)->bottom, client.bottom);
  services.EndDocking();
  lone->Delete();
}

TEST_F(Docking, TheFirstTargetUnderThePointWinsAndMovingWithinItDoesNotRedraw) {
  StartDrag();
  const DockItem* bar = Target(4, nullptr, 1);
  ASSERT_NE(bar, nullptr);
  // One pixel left of the bar lies on the right strip of the left window. The target is in screen
  // coordinates, so the point is converted before it goes to the window's handler.
  const PointInt onBar = left->ScreenToClient(PointInt{bar->left - 1, (bar->top + bar->bottom) / 2});
  left->OnMouseMove(0, onBar);
  // The second move goes one pixel down and stays on the same strip, so the hover count below must
  // still be 1.
  left->OnMouseMove(0, PointInt{onBar.x, onBar.y + 1});
  const DockItem* strip = services.GetCurrentDockItem();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->kind, 3) << "the right strip of the left window comes before the bar";
  EXPECT_EQ(services.hoverChanges, 1);
}

TEST_F(Docking, DropsOfEveryKindBuildTheExpectedTree) {
  struct Case {
    std::int32_t kind;
    std::int32_t index;
    std::int32_t rootItems;
    std::int32_t leftKind;
  };
  // Kind 4 inserts a third item into the row and kind 5 swaps one item, leaving two. Kinds 0 to 3
  // wrap the left window and the dragged one in a new group in the same slot: a column for 0 and
  // 1, a row for 2 and 3.
  const Case cases[] = {{4, 1, 3, Frame::kWindow}, {5, -1, 2, Frame::kWindow}, {0, -1, 2, Frame::kColumn},
                        {1, -1, 2, Frame::kColumn}, {2, -1, 2, Frame::kRow},   {3, -1, 2, Frame::kRow}};
  for (const Case& c : cases) {
    // Each drop changes the tree, so each case starts from a fresh one. The calls stay balanced
    // with the SetUp before the test body and the TearDown after it.
    TearDown();
    SetUp();
    int gone = 0;
    auto* dragged = new CountedWindow(&gone);
    dragged->SetTitle(u"dragged");
    ASSERT_TRUE(CreateFloating(*dragged, 10, 10, 100, 100));
    StartDrag();
    // This first drag is dropped without a release and its window deleted, so the case runs on a
    // drag begun after another has ended, with a newly built target list.
    services.EndDocking();
    floating->Delete();
    floating = new TestDockedWindow(nullptr, TestDockedWindow::kManagerShading);
    floating->ToggleDockDrag();
    DockItem* target = Target(c.kind, c.kind == 4 ? nullptr : left, c.index);
    ASSERT_NE(target, nullptr) << c.kind;
    // Setting the item directly skips hit testing, so the same release point (1, 1) serves all six
    // kinds.
    services.SetCurrentDockItem(target);
    // The floating window is deleted by its own left-button release.
    SendMessageW(Handle(*floating), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    VirtualScreen::Pump();
    EXPECT_FALSE(services.docking);
    // 0x22 is the class id of the dragged window and 0x20 that of the left one. The floating
    // window and its docked copy share an id, so IsDocked tells which of them the registry now
    // finds.
    EXPECT_EQ(registry.FindWindow(0x22) != nullptr, true) << "the docked copy is registered";
    EXPECT_TRUE(registry.FindWindow(0x22)->IsDocked()) << "the floating window went, kind " << c.kind;
    ASSERT_EQ(root->GetItemCount(), c.rootItems) << c.kind;
    EXPECT_EQ(root->GetItem(0).frame->GetKind(), c.leftKind) << c.kind;
    if (c.kind == 5) {
      EXPECT_EQ(registry.FindWindow(0x20), nullptr) << "the replaced window is gone";
    }
    if (c.kind <= 3) {
      auto* split = static_cast<FrameGroup*>(root->GetItem(0).frame);
      ASSERT_EQ(split->GetItemCount(), 2);
      // Kinds 0 and 2 put the dragged window before the left one in the new group, kinds 1 and 3
      // after it.
      const bool draggedFirst = c.kind == 0 || c.kind == 2;
      EXPECT_EQ(Window::FromFrame(split->GetItem(draggedFirst ? 0 : 1).frame)->GetClassId(), 0x22) << c.kind;
      EXPECT_EQ(Window::FromFrame(split->GetItem(draggedFirst ? 1 : 0).frame)->GetClassId(), 0x20) << c.kind;
    }
    // This window takes no part in the drop, so it must still be alive here and be destroyed
    // exactly once. It was given the address of gone and has to go before that variable does.
    dragged->Delete();
    EXPECT_EQ(gone, 1);
  }
}

TEST_F(Docking, AWindowWithoutADockedCopyChangesNothingAndStaysFloating) {
  auto* plain = new Window;
  ASSERT_TRUE(CreateFloating(*plain, 10, 10, 200, 200));
  plain->ToggleDockDrag();
  for (std::int32_t kind : {4, 5, 2}) {
    services.SetCurrentDockItem(Target(kind, kind == 4 ? nullptr : left));
    ASSERT_NE(services.GetCurrentDockItem(), nullptr);
    services.DropDockedWindow();
    EXPECT_EQ(root->GetItemCount(), 2);
    EXPECT_EQ(root->GetItem(0).frame, left);
    EXPECT_EQ(registry.FindWindow(0x20), left);
    // The refused drop has ended the drag, so this toggle starts a new one for the next kind.
    // After the last kind it is left out, which lets the check below see that docking is off.
    if (kind != 2) plain->ToggleDockDrag();
  }
  EXPECT_FALSE(services.docking);
  plain->Delete();
}

TEST_F(Docking, ARightReleaseCancelsAndASecondToggleEndsTheDrag) {
  StartDrag();
  floating->OnMouseRButtonUp(0, PointInt{1, 1});
  EXPECT_FALSE(services.docking);
  EXPECT_EQ(services.GetDockItemCount(), 0);
  // The cancelled drag must leave the switch off: this toggle has to start a drag, not end one.
  floating->ToggleDockDrag();
  EXPECT_TRUE(services.docking);
  floating->ToggleDockDrag();
  EXPECT_FALSE(services.docking);
  EXPECT_EQ(root->GetItemCount(), 2);
}

TEST_F(Docking, DockedWindowsCaptureTheirPreviewOnceAndFloatingOnesNot) {
  StartDrag();
  VirtualScreen::Pump();
  EXPECT_EQ(left->GetPreviewGeneration(), services.generation);
  EXPECT_NE(left->GetDragPreview(), nullptr);
  // A generation equal to the one in services marks a preview taken for the current drag, while -1
  // means that none was taken. The floating window is what is being dragged and gets no preview.
  EXPECT_EQ(floating->GetPreviewGeneration(), -1);
  const Bitmap* first = left->GetDragPreview();
  left->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
  EXPECT_EQ(left->GetDragPreview(), first) << "captured once per drag";
}

TEST_F(Docking, AReplaceTargetTintsWithItsGridOnScreenMultiplesOf64) {
  StartDrag();
  const RectInt client = left->GetClientRectScreen();
  // A black source leaves nothing but the tint in the result, so the expected values below are the
  // tint itself.
  std::unique_ptr<Bitmap> black(Bitmap::CreateNew(RGBA8, client.right - client.left, client.bottom - client.top));
  ASSERT_TRUE(black && black->GetPixels());
  left->BuildDragPreviewFrom(*black);
  const DockItem* replace = Target(5, left);
  ASSERT_NE(replace, nullptr);
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    // Takes screen coordinates and turns them into a byte offset at 4 bytes per pixel. With a
    // bitmap 100 wide, the point 3 right of and 2 below the client corner gives (2 * 100 + 3) * 4
    // = 812.
    const std::uint8_t* p = left->GetDragPreview()->GetPixels() +
                            (static_cast<std::size_t>(y - client.top) * black->GetWidth() + (x - client.left)) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Rounds down to a multiple of 64 that lies well inside the target: a left edge of 10 gives 138
  // / 64 * 64 = 128.
  const std::int32_t gridX = (replace->left + 128) / 64 * 64;
  // Setting the lowest bit makes y odd, so it can't fall on a horizontal grid line. Then just x
  // decides between the two colours, and the grid pixel is 8 darker in each channel.
  const std::int32_t y = (replace->top + replace->bottom) / 2 | 1;
  ASSERT_NE(y % 64, 0);
  EXPECT_EQ(pixel(gridX + 1, y), (std::vector<int>{24, 48, 96}));
  EXPECT_EQ(pixel(gridX, y), (std::vector<int>{16, 40, 88}));
}

TEST_F(Docking, RemovingAQuadCellLeavesAnEmptyWindowAndRemovingFromAGroupCollapsesIt) {
  auto* quad = new FrameQuad(root, 0.5, 0.5);
  Window* cells[4];
  for (std::int32_t i = 0; i < 4; ++i) {
    cells[i] = new WindowView(quad, i, false);
    quad->SetCell(i, cells[i]);
  }
  root->AddItem(quad, 0.5);
  root->UpdateLimits();
  root->Relayout();
  // A quad keeps four cells, so the removed view's place is filled with a WindowEmpty. A group
  // instead shrinks, as the column below does.
  quad->RemoveChild(cells[1]);
  VirtualScreen::Pump();
  auto* empty = dynamic_cast<WindowEmpty*>(quad->GetCell(1).frame);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetTitle(), String(u"Empty Window"));
  EXPECT_EQ(empty->GetWindowId(), 4096);
  EXPECT_EQ(empty->GetMaxWidth(), 2048);

  auto* column = new FrameGroup(root, Frame::kColumn);
  Window* top = new TestDockedWindow(column, TestDockedWindow::kManagerTools);
  Window* bottom = new TestDockedWindow(column, TestDockedWindow::kAnimation);
  column->AddItem(top, 0.5);
  column->AddItem(bottom, 0.5);
  root->AddItem(column, 0.5);
  root->Relayout();
  column->RemoveChild(top);
  VirtualScreen::Pump();
  // The row held left, right, the quad and the column, so index 3 was the column's. The last child
  // has to be moved both in the frame tree and in the native window tree, which the next two
  // checks cover.
  EXPECT_EQ(root->FindItem(bottom), 3) << "the column gave its place to its last child";
  EXPECT_EQ(bottom->GetParentFrame(), root);
  EXPECT_EQ(GetParent(Handle(*bottom)), root->GetNativeWindow()->m_hWnd);
}

// The floating window started from its window menu (released over a view cell, as a click
// after the menu) or by a drag it holds (released on itself) lands in the cell in place of
// the view.
TEST_F(Docking, ADropOnAViewCellOfTheQuadReplacesThatView) {
  for (const bool throughMenu : {true, false}) {
    for (std::int32_t cell = 0; cell < 4; ++cell) {
      TearDown();
      SetUp();
      auto* quad = new FrameQuad(root, 0.5, 0.5);
      Window* views[4];
      for (std::int32_t i = 0; i < 4; ++i) {
        views[i] = new WindowView(quad, i, false);
        quad->SetCell(i, views[i]);
      }
      root->AddItem(quad, 0.5);
      root->UpdateLimits();
      root->Relayout();
      VirtualScreen::Pump();
      floating = new TestDockedWindow(nullptr, TestDockedWindow::kManagerShading);
      floating->OnWindowCommand(Window::kCommandDockDrag);
      const DockItem* target = Target(DockItem::kReplace, views[cell]);
      ASSERT_NE(target, nullptr) << cell;
      // The centre of the replace target stays clear of the strips along its edges. It is copied
      // out of the item, since the target list does not outlive the release.
      const PointInt inside{(target->left + target->right) / 2, (target->top + target->bottom) / 2};
      Window* receiver = throughMenu ? views[cell] : floating;
      receiver->OnMouseMove(0, receiver->ScreenToClient(inside));
      ASSERT_EQ(services.GetCurrentDockItem(), target) << cell;
      receiver->OnMouseLButtonDown(1, receiver->ScreenToClient(inside));
      // The receiver is either the view being replaced or the floating window being dropped, so
      // nothing after this release may use it.
      receiver->OnMouseLButtonUp(0, receiver->ScreenToClient(inside));
      VirtualScreen::Pump();
      EXPECT_FALSE(services.docking);
      Window* docked = Window::FromFrame(quad->GetCell(cell).frame);
      ASSERT_NE(docked, nullptr) << cell;
      EXPECT_EQ(docked->GetClassId(), TestDockedWindow::kManagerShading) << "cell " << cell << " menu " << throughMenu;
      EXPECT_TRUE(docked->IsDocked());
      EXPECT_EQ(docked->GetParentFrame(), quad);
      EXPECT_EQ(GetParent(Handle(*docked)), quad->GetSplitterWindow()->m_hWnd);
      EXPECT_EQ(registry.FindWindow(TestDockedWindow::kManagerShading), docked) << "the floating window went";
      for (std::int32_t i = 0; i < 4; ++i) {
        if (i != cell) {
          EXPECT_EQ(quad->GetCell(i).frame, views[i]) << "the other views stay";
        }
      }
      floating = nullptr;
    }
  }
}

class Splitters : public Docking {};

// Packs x into the low word and y into the high word, as the mouse messages expect.
LPARAM At(std::int32_t x, std::int32_t y) { return MAKELPARAM(x, y); }

TEST_F(Splitters, OnlyADraggableBarBetweenChildrenStartsADrag) {
  CWinFrameGroup* splitter = root->GetSplitterWindow();
  // The last item has a splitter rectangle too, but no child follows it, so a press there must not
  // start a drag.
  const RectInt last = root->GetItem(1).splitter;
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(last.left + 2, 10));
  EXPECT_FALSE(splitter->IsDragging());
  const RectInt bar = root->GetItem(0).splitter;
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(bar.left + 2, 10));
  ASSERT_TRUE(splitter->IsDragging());
  const std::int32_t before = root->GetItem(0).size;
  // Pressed at left + 2 and moved to left + 22, the bar travels 20 pixels, and the item before it
  // grows by the same amount.
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar.left + 22, 10));
  EXPECT_EQ(root->GetItem(0).size, before + 20);
  splitter->SendMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(splitter->IsDragging()) << "focus loss ends the drag";
  EXPECT_EQ(splitter->GetDragIndex(), -1);
  splitter->SendMessage(WM_MOUSEMOVE, 0, At(bar.left + 40, 10));
  EXPECT_EQ(root->GetItem(0).size, before + 20);
}

TEST_F(Splitters, TheQuadsCentreHandleMovesBothBarsAndALimitHoldsUntilTheMouseComesBack) {
  auto* quad = new FrameQuad(root, 0.5, 0.5);
  for (std::int32_t i = 0; i < 4; ++i) quad->SetCell(i, new WindowView(quad, i, false));
  // ReplaceChild leaves the old window alive, so the test deletes it itself once the quad has its
  // place and its parent.
  root->ReplaceChild(right, quad);
  quad->SetParentFrame(root);
  right->Delete();
  right = nullptr;
  root->UpdateLimits();
  // Room for two views of their minimum width side by side and some to move the bar by.
  root->SetRect(RectInt{0, 0, 1600, 500});
  root->Relayout();
  VirtualScreen::Pump();
  CWinFrameQuad* splitter = quad->GetSplitterWindow();
  const std::int32_t x = quad->GetSplitX();
  const std::int32_t y = quad->GetSplitY();
  // Two pixels in from both split positions is where the bars cross, so one press grabs both. The
  // move to (x + 12, y + 7) then shifts them by 10 and 5.
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x + 2, y + 2));
  ASSERT_TRUE(splitter->IsDraggingHorizontalBar() && splitter->IsDraggingVerticalBar());
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x + 12, y + 7));
  EXPECT_EQ(quad->GetSplitX(), x + 10);
  EXPECT_EQ(quad->GetSplitY(), y + 5);
  const std::int32_t height = quad->GetSize().cy;
  const std::int32_t lowest = height - 6 - quad->GetRowMinHeight(1);
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x + 12, height + 100));
  EXPECT_EQ(quad->GetSplitY(), lowest);
  // This moves the mouse up by 50 while it is still below the limit. A drag that added up single
  // steps would pull the bar up by 50 here; it has to follow the absolute position instead.
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x + 12, height + 50));
  EXPECT_EQ(quad->GetSplitY(), lowest) << "the mouse is still past the limit";
  splitter->SendMessage(WM_LBUTTONUP, 0, At(x + 12, height + 50));
  EXPECT_FALSE(splitter->IsDragging());
}

TEST_F(Splitters, ARightPressOnASplitterCancelsTheDockingDrag) {
  StartDrag();
  root->GetSplitterWindow()->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(1, 1));
  EXPECT_FALSE(services.docking);
  EXPECT_EQ(root->GetItemCount(), 2);
}

}  // namespace
}  // namespace QEL
