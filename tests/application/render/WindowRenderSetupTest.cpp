/*
 * Checks the window that shows a document's render settings as a panel of controls. The fixture
 * registers the render settings template before it creates the scene, then publishes the scene as
 * the current document, which is where the window finds its settings. The tests build the window
 * on that document, send it rebuild and update messages, and change stored settings behind its
 * back to see the combos follow. The last test takes the document away.
 */
#include "application/WindowRenderSetup.h"

#include <gtest/gtest.h>

#include <string>

#include "../document/DocumentFixture.h"
#include "library/core/Messages.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlCombo.h"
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
    // The shared pointer is cleared before the scene is freed, so it does not dangle while the
    // base fixture shuts down.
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
  // The content is arranged first because the scroll range depends on its height. The offset
  // reached is read back rather than taken to be 30, since the group may limit it.
  first->ScrollVertical(30, false);
  const std::int32_t scrolled = first->GetScrollY();
  ASSERT_GT(scrolled, 0) << "the panel is taller than the window";
  window.OnMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD, 0);
  // The group is fetched again because the rebuild may have replaced it; the pointer in first must
  // not be used from here on.
  ASSERT_NE(window.GetGroup(), nullptr);
  EXPECT_EQ(window.GetControlCount(), controls) << "the old panel is gone, not kept beside the new";
  EXPECT_EQ(window.GetGroup()->GetScrollY(), scrolled);
}

// The window's combos show what the document stores, and follow it when it changes; the
// size shows the preset matching the width and height, not the stored preset.
TEST_F(WindowRenderSetupTest, ItsCombosShowTheDocumentsSettings) {
  DataContainer* render = document->GetRenderSettings();
  ASSERT_NE(render, nullptr);
  WindowRenderSetup window;
  // The row's label carries the same id: the combo is the control of its kind.
  auto comboOf = [&](std::int32_t id) -> ControlCombo* {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      Control* control = window.GetControl(i);
      if (control->GetId() == id && control->GetControlType() == Control::kTypeCombo) {
        return static_cast<ControlCombo*>(control);
      }
    }
    return nullptr;
  };
  auto shown = [&](std::int32_t id) {
    ControlCombo* combo = comboOf(id);
    if (!combo) return std::string("no combo");
    // Update comes before the text is read, so the combo has had its chance to take over the value
    // now stored in the document.
    combo->Update();
    return combo->GetText().ToUtf8() + " (" + std::to_string(combo->GetItemCount()) + " choices)";
  };
  EXPECT_EQ(shown(RP::kOutputFormatId), "PNG (7 choices)");
  EXPECT_EQ(shown(RP::kSizePresetId), "640 * 480 (15 choices)");
  ControlCombo* view = comboOf(RP::kRenderViewId);
  ASSERT_NE(view, nullptr);
  view->Update();
  EXPECT_EQ(view->GetText().ToUtf8(), "* Current Active View");
  EXPECT_GE(view->GetItemCount(), 6) << "the four views, the active view and the separator";

  render->SetInt32(RP::kOutputFormatId, 6);
  render->SetInt32(RP::kOutputWidthId, 1024);
  render->SetInt32(RP::kOutputHeightId, 1024);
  // Preset 2 is stored together with 1024 x 1024 and stays stored below, when the width becomes
  // 1000 and the combo has to show no preset.
  render->SetInt32(RP::kSizePresetId, 2);
  render->SetInt32(RP::kRenderViewId, -5);
  EXPECT_EQ(shown(RP::kOutputFormatId), "JPEG (7 choices)");
  EXPECT_EQ(shown(RP::kSizePresetId), "1024 * 1024 (15 choices)");
  render->SetInt32(RP::kOutputWidthId, 1000);
  EXPECT_EQ(shown(RP::kSizePresetId), " --- (15 choices)") << "a size no preset has";
  view->Update();
  EXPECT_EQ(view->GetValue(), -5);
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // The view's name after the dash is left open.
  EXPECT_EQ(view->GetText().ToUtf8().rfind("* View 1 - ", 0), 0u) << view->GetText().ToUtf8();
}

TEST_F(WindowRenderSetupTest, WithoutADocumentTheWindowStaysEmpty) {
  services.currentDocument = nullptr;
  WindowRenderSetup window;
  window.OnMessage(MESSAGE_UI_REBUILD, 0);
  window.OnMessage(MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE, 0);
  // One control is what an unfilled window has; the first test expects more than one once the
  // settings panel is in place.
  EXPECT_EQ(window.GetControlCount(), 1);
}

}  // namespace
}  // namespace QEL::test
