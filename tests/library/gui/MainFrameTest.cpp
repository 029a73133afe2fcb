#include "library/gui/MainFrame.h"

#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

using MainFrameContent = WindowFixture;

TEST_F(MainFrameContent, AToolkitWindowCoversTheClientAreaWithTheFramesTitle) {
  int gone = 0;
  auto* frame = new CQELWinMainFrame;
  frame->SetHandlers(nullptr, [](void* count) { ++*static_cast<int*>(count); }, &gone);
  ASSERT_TRUE(frame->CreateFrame(u"Vantor"));
  Window* content = frame->GetContentWindow();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetTitle(), String(u"Vantor"));
  EXPECT_TRUE(content->HasTitleBar());
  EXPECT_TRUE(content->HasMenuRow());
  EXPECT_TRUE(content->HasWindowMenuBox());
  EXPECT_EQ(content->GetControlCount(), 0);
  EXPECT_EQ(content->GetParentFrame(), frame->GetRootFrame());
  EXPECT_EQ(GetParent(Handle(*content)), frame->m_hWnd);

  const auto Covers = [&] {
    RECT client{};
    frame->GetClientRect(&client);
    const RectInt inner = content->GetClientRect();
    return inner.right == client.right && inner.bottom == client.bottom;
  };
  EXPECT_TRUE(Covers());
  frame->SetWindowPos(nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  VirtualScreen::Pump();
  EXPECT_TRUE(Covers());

  frame->SetTitle(u"Other");
  EXPECT_EQ(content->GetTitle(), String(u"Other"));

  // The frame's window takes the content window with it.
  HWND contentHandle = Handle(*content);
  frame->DestroyWindow();
  EXPECT_FALSE(IsWindow(contentHandle));
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(registry.GetWindowCount(), 0);
}

TEST_F(MainFrameContent, DetachingTheTreeLeavesTheContentWindowFloating) {
  auto* frame = new CQELWinMainFrame;
  ASSERT_TRUE(frame->CreateFrame(u"Vantor"));
  Window* content = frame->GetContentWindow();
  ASSERT_NE(content, nullptr);
  frame->DeleteFrameTree();
  EXPECT_EQ(content->GetParentFrame(), nullptr);
  EXPECT_EQ(frame->GetContentWindow(), nullptr);
  frame->DestroyWindow();
  EXPECT_EQ(registry.GetWindowCount(), 0);
}

}  // namespace
}  // namespace QEL
