/*
 * Tests the group controls of a dialog panel inside a floating window: tab rows, collapsible
 * sections, clickable labels, scroll arrows that repeat while held, and the clean-up when the host
 * is deleted. ToggleHost logs what the controls report and can hide one attribute. The tests lay
 * out or redraw first, then read rectangles back and aim their clicks at them. Control rectangles
 * are in window coordinates while the mouse handlers take control-local points, so the clicks are
 * converted. Time is advanced by hand through the virtual screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/Dialog.h"
#include "library/gui/DrawContext.h"

namespace QEL {
namespace {

class ToggleHost : public WindowHost {
 public:
  String GetClassName() const override { return u"ToggleHost"; }
  void OnGroupToggled(std::int32_t groupId) override { toggled.push_back(groupId); }
  bool IsAttributeVisible(std::int32_t attributeId) override { return attributeId != hiddenId; }
  void OnControlSelected(std::int32_t, bool component) override { selections.push_back(component); }
  void OnControlContextMenu(std::int32_t, const PointInt* point) override {
    // A missing point is logged as -1, -1, so the call still counts as a menu request.
    menus.push_back(point ? *point : PointInt{-1, -1});
  }
  std::vector<std::int32_t> toggled;
  std::vector<bool> selections;
  std::vector<PointInt> menus;
  // The default of -1 matches none of the ids used here, so nothing is hidden until a test sets
  // it.
  std::int32_t hiddenId = -1;
};

class GroupWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 10, 10, 600, 500));
    window->Show(true);
    window->SetHost(&host);
  }
  void TearDown() override {
    // The host is a member of the fixture, so the window lets go of it before the base class tears
    // down.
    window->SetHost(nullptr);
    WindowFixture::TearDown();
  }

  // Measures with the tabs' own font, so the expected positions follow the fonts of the machine.
  // Gives -1 without a drawing context, which the caller's check for a positive width catches.
  std::int32_t MeasureTab(const String& text) {
    std::unique_ptr<DrawContext> context(window->GetDrawContext());
    if (!context) return -1;
    context->SetFont(ControlGroup::kTabFont);
    return context->GetTextExtent(text).cx;
  }

  ToggleHost host;
  Window* window = nullptr;
};

TEST_F(GroupWindowTest, SevenTabsBreakAfterTheFourthThatFits) {
  const String caption(u"Page");
  const std::int32_t w = MeasureTab(caption);
  ASSERT_GT(w, 0);
  Dialog dialog(window);
  auto* root = static_cast<ControlGroup*>(dialog.AddGroup(nullptr, 0x100, ControlGroup::kKindTabs));
  for (std::int32_t i = 0; i < 7; ++i) {
    Control* page = dialog.AddGroup(root, 0x200 + i, Dialog::kGroupOuter);
    page->SetText(caption);
  }
  // The fifth tab would start past right - 18.
  root->SetRect(0, 0, 4 * (w + 6) + 29, 400);
  ASSERT_EQ(root->GetTabCount(), 7);
  for (std::int32_t i = 0; i < 7; ++i) {
    // Tabs advance by w + 6 but are w + 7 wide, so neighbours overlap by one pixel. With w = 30
    // the group is 173 wide and the tabs start at 5, 41, 77 and 113; the fifth goes back to 5 in a
    // second row, 19 pixels lower.
    const RectInt rect = root->GetTab(i)->rect;
    EXPECT_EQ(rect.right - rect.left, w + 7) << i;
    EXPECT_EQ(rect.left, 5 + (i % 4) * (w + 6)) << i;
    EXPECT_EQ(rect.top, i < 4 ? 5 : 24) << i;
  }
  EXPECT_EQ(root->GetHeaderHeight(), 44);

  // A tab the host hides is not made.
  host.hiddenId = 0x203;
  root->Relayout();
  // Six tabs still need a row of four and a row of two, so the header keeps its height.
  EXPECT_EQ(root->GetTabCount(), 6);
  EXPECT_EQ(root->GetHeaderHeight(), 44);
}

TEST_F(GroupWindowTest, SectionClickExpandsAndTellsTheHost) {
  // The section keeps a pointer to this byte and writes its state back, so the byte must outlive
  // the section's use.
  std::uint8_t collapsed = 1;
  Dialog dialog(window);
  auto* root = static_cast<ControlGroup*>(dialog.AddGroup(nullptr, 0x100, ControlGroup::kKindRoot));
  auto* section = static_cast<ControlGroup*>(dialog.AddSection(root, 0x110, &collapsed));
  dialog.AddEdit(section, 0x120, Dialog::kEditPlain, 0, true, false);
  window->SetDefaultControl(root);
  root->SetRect(0, 40, 300, 400);
  window->Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(section->GetHeight(), 24);
  // Read after the redraw. The assertion below rejects an empty header, which would leave the
  // click without a target.
  const RectInt header = section->GetHeaderRect();
  ASSERT_LT(header.left, header.right);

  // The release alone toggles the section. The point lies 20 right of and 4 below the header's
  // corner, turned into section coordinates.
  section->OnMouseLButtonUp(0, PointInt{header.left - section->GetX() + 20, header.top - section->GetY() + 4});
  EXPECT_TRUE(section->IsExpanded());
  EXPECT_EQ(collapsed, 0);
  EXPECT_EQ(host.toggled, (std::vector<std::int32_t>{0x110}));
  // The collapsed section is its 24 pixel header; expanding adds the edit row of 20.
  EXPECT_EQ(section->GetHeight(), 24 + 20);
  // The root laid its rows out again.
  EXPECT_EQ(root->GetRowsHeight(), 24 + 20 + 2);
}

TEST_F(GroupWindowTest, LabelClicksSelectAndAskForTheKeyMenu) {
  auto* label = new ControlStatic(window);
  label->Create(20, 60, 200, 18, 1);
  label->SetText(u"Position");
  label->SetSecondText(u" . X");
  window->AddControl(label);
  window->Redraw(u"test", Window::kRedrawAll);
  const RectInt key = label->GetKeyRect();
  const RectInt text = label->GetTextRect();
  const RectInt second = label->GetSecondTextRect();
  ASSERT_LT(text.left, text.right);
  ASSERT_LT(second.left, second.right);
  // Gives the centre of a window rectangle in the label's own coordinates.
  auto local = [&](const RectInt& rect) {
    return PointInt{(rect.left + rect.right) / 2 - label->GetX(), (rect.top + rect.bottom) / 2 - label->GetY()};
  };

  struct Case {
    const char* name;
    bool right;
    PointInt press;
    PointInt release;
    std::vector<bool> selections;
    std::size_t menus;
  };
  // Selections hold false for the main text or the indicator and true for the second text. A left
  // click opens the menu only if it was pressed on the indicator; a right click opens it on either
  // text.
  const Case cases[] = {
      {"left on the text", false, local(text), local(text), {false}, 0},
      {"left on the second text", false, local(second), local(second), {true}, 0},
      {"left on the indicator", false, local(key), local(key), {false}, 1},
      {"left pressed on the text, released on the indicator", false, local(text), local(key), {false}, 0},
      {"right on the text", true, local(text), local(text), {false}, 1},
      {"right on the second text", true, local(second), local(second), {true}, 1},
  };
  for (const Case& c : cases) {
    host.selections.clear();
    host.menus.clear();
    if (c.right) {
      label->OnMouseRButtonDown(0, c.press);
      label->OnMouseRButtonUp(0, c.release);
    } else {
      label->OnMouseLButtonDown(0, c.press);
      label->OnMouseLButtonUp(0, c.release);
    }
    EXPECT_EQ(host.selections, c.selections) << c.name;
    ASSERT_EQ(host.menus.size(), c.menus) << c.name;
    if (c.menus) {
      const RectInt screen = label->GetScreenRect();
      // The menu point is the release point in screen coordinates.
      EXPECT_EQ(host.menus[0].x, screen.left + c.release.x) << c.name;
      EXPECT_EQ(host.menus[0].y, screen.top + c.release.y) << c.name;
    }
  }
}

// A root group with a wide fixed content, so that both bars scroll.
class WideGroup : public ControlGroup {
 public:
  using ControlGroup::ControlGroup;
  void LayoutContent() override {
    contentWidth = 5000;
    contentHeight = 5000;
    UpdateVerticalBar();
    UpdateHorizontalBar();
  }
};

TEST_F(GroupWindowTest, HeldArrowsRepeatAfterHalfASecondThenEveryFiftyMilliseconds) {
  auto* group = new WideGroup(window);
  group->SetGroupKind(ControlGroup::kKindRoot);
  group->SetHorizontalScroll(true);
  window->AddControl(group);
  group->SetRect(0, 40, 300, 300);
  // Starts in the middle of the range, so the left arrow has room to scroll.
  group->ScrollHorizontal(1000, false);
  const RectInt arrow = group->GetLeftArrow();
  const PointInt press{arrow.left + 3, arrow.top + 3};
  group->OnMouseLButtonDown(0, press);
  // The press itself scrolls by 20 at once; each later repeat scrolls by 21.
  EXPECT_EQ(group->GetScrollX(), 980);
  // One millisecond short of the delay nothing may move, and the next millisecond sets off the
  // first repeat. The clock only moves here, and Pump then delivers the timer.
  VirtualScreen::AdvanceClock(499);
  VirtualScreen::Pump();
  EXPECT_EQ(group->GetScrollX(), 980);
  VirtualScreen::AdvanceClock(1);
  VirtualScreen::Pump();
  EXPECT_EQ(group->GetScrollX(), 959);
  for (int tick = 0; tick < 3; ++tick) {
    VirtualScreen::AdvanceClock(50);
    VirtualScreen::Pump();
  }
  EXPECT_EQ(group->GetScrollX(), 959 - 3 * 21);
  group->OnMouseLButtonUp(0, press);
  // Time for four more repeats passes, but the release has stopped them.
  VirtualScreen::AdvanceClock(200);
  VirtualScreen::Pump();
  EXPECT_EQ(group->GetScrollX(), 959 - 3 * 21);
  EXPECT_EQ(group->GetScrollPart(), ControlScroll::kPartNone);
}

TEST_F(GroupWindowTest, AHostThatGoesTakesThePanelOutOfTheWindow) {
  // Allocated with new, so that it can be deleted while the window and the dialog still exist.
  auto* doomed = new ToggleHost;
  window->SetHost(doomed);
  Dialog dialog(window);
  Control* root = dialog.AddGroup(nullptr, 0x100, ControlGroup::kKindRoot);
  dialog.AddEdit(root, 0x120, Dialog::kEditPlain, 0, true, false);
  const std::int32_t before = window->GetControlCount();
  ASSERT_GE(before, 3);
  delete doomed;
  EXPECT_EQ(window->GetHost(), nullptr);
  EXPECT_EQ(window->GetControlCount(), 0);
  // Drawing once more shows that the window copes without its host and controls.
  window->Redraw(u"test", Window::kRedrawAll);
}

}  // namespace
}  // namespace QEL
