#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/gui/DrawContext.h"

namespace QEL {
namespace {

class ToggleHost : public WindowHost {
 public:
  String GetClassName() const override { return u"ToggleHost"; }
  void OnGroupToggled(std::int32_t groupId) override { toggled.push_back(groupId); }
  bool IsAttributeVisible(std::int32_t attributeId) override { return attributeId != hiddenId; }
  std::vector<std::int32_t> toggled;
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
    window->SetHost(nullptr);
    WindowFixture::TearDown();
  }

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
    const RectInt rect = root->GetTab(i)->rect;
    EXPECT_EQ(rect.right - rect.left, w + 7) << i;
    EXPECT_EQ(rect.left, 5 + (i % 4) * (w + 6)) << i;
    EXPECT_EQ(rect.top, i < 4 ? 5 : 24) << i;
  }
  EXPECT_EQ(root->GetHeaderHeight(), 44);

  // A tab the host hides is not made.
  host.hiddenId = 0x203;
  root->Relayout();
  EXPECT_EQ(root->GetTabCount(), 6);
  EXPECT_EQ(root->GetHeaderHeight(), 44);
}

TEST_F(GroupWindowTest, SectionClickExpandsAndTellsTheHost) {
  std::uint8_t collapsed = 1;
  Dialog dialog(window);
  auto* root = static_cast<ControlGroup*>(dialog.AddGroup(nullptr, 0x100, ControlGroup::kKindRoot));
  auto* section = static_cast<ControlGroup*>(dialog.AddSection(root, 0x110, &collapsed));
  dialog.AddEdit(section, 0x120, Dialog::kEditPlain, 0, true, false);
  window->SetDefaultControl(root);
  root->SetRect(0, 40, 300, 400);
  window->Redraw(u"test", Window::kRedrawAll);
  EXPECT_EQ(section->GetHeight(), 24);
  const RectInt header = section->GetHeaderRect();
  ASSERT_LT(header.left, header.right);

  section->OnMouseLButtonUp(0, PointInt{header.left - section->GetX() + 20, header.top - section->GetY() + 4});
  EXPECT_TRUE(section->IsExpanded());
  EXPECT_EQ(collapsed, 0);
  EXPECT_EQ(host.toggled, (std::vector<std::int32_t>{0x110}));
  EXPECT_EQ(section->GetHeight(), 24 + 20);
  // The root laid its rows out again.
  EXPECT_EQ(root->GetRowsHeight(), 24 + 20 + 2);
}

TEST_F(GroupWindowTest, AHostThatGoesTakesThePanelOutOfTheWindow) {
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
  window->Redraw(u"test", Window::kRedrawAll);
}

}  // namespace
}  // namespace QEL
