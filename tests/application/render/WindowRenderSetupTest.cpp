#include "application/WindowRenderSetup.h"

#include <gtest/gtest.h>

#include "../document/DocumentFixture.h"
#include "library/core/Messages.h"
#include "library/gui/ControlGroup.h"

namespace QEL::test {
namespace {

using RP = RenderProperties;

class WindowRenderSetupTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(RP::RegisterTemplate());
    document = NewScene();
    services.currentDocument = document.get();
  }
  void TearDown() override {
    services.currentDocument = nullptr;
    document.reset();
    DocumentFixture::TearDown();
  }
  std::unique_ptr<DocumentScene> document;
};

TEST_F(WindowRenderSetupTest, ThePanelIsBuiltOnTheRenderSettingsAndRebuiltWhereItWasScrolled) {
  WindowRenderSetup window;
  window.SetRect(RectInt{0, 0, 320, 120});
  window.OnSize(320, 120);
  EXPECT_EQ(window.GetClassId(), 816);
  EXPECT_EQ(window.GetMinWidth(), 320);
  EXPECT_EQ(window.GetMaxWidth(), 640);
  EXPECT_EQ(window.GetMaxHeight(), -1);
  ASSERT_NE(window.GetGroup(), nullptr);
  EXPECT_NE(window.GetHost(), nullptr);
  const std::int32_t controls = window.GetControlCount();
  EXPECT_GT(controls, 1) << "the settings panel fills the group";

  ControlGroup* first = window.GetGroup();
  first->ArrangeContent();
  first->ScrollVertical(30, false);
  const std::int32_t scrolled = first->GetScrollY();
  ASSERT_GT(scrolled, 0) << "the panel is taller than the window";
  window.OnMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD, 0);
  ASSERT_NE(window.GetGroup(), nullptr);
  EXPECT_EQ(window.GetControlCount(), controls) << "the old panel is gone, not kept beside the new";
  EXPECT_EQ(window.GetGroup()->GetScrollY(), scrolled);
}

TEST_F(WindowRenderSetupTest, WithoutADocumentTheWindowStaysEmpty) {
  services.currentDocument = nullptr;
  WindowRenderSetup window;
  window.OnMessage(MESSAGE_UI_REBUILD, 0);
  window.OnMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE, 0);
  EXPECT_EQ(window.GetControlCount(), 1);
}

}  // namespace
}  // namespace QEL::test
