/*
 * Checks the render settings of a document: defaults, frame ranges, size presets, combo contents
 * and panel rows. The settings live in the scene document and not in the page, and the static
 * getters find them through the current document, so the fixture creates a scene and makes it
 * current first. Tests write raw values into the settings and then report the changed attribute or
 * call UpdateFrameRange, which brings dependent values into line. A missing document or a value of
 * the wrong type must lead to defaults.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "application/RenderProperties.h"
#include "library/core/Messages.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

using RP = RenderProperties;

class RenderPropertiesTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(RP::RegisterTemplate());
    document = NewScene();
    services.currentDocument = document.get();
    // Belongs to the document, so this pointer is valid only until the document is reset in
    // TearDown.
    render = document->GetRenderSettings();
    ASSERT_NE(render, nullptr);
  }
  void TearDown() override {
    // The shared pointer is cleared before the document goes, so that nothing reached through the
    // services can use a destroyed document.
    services.currentDocument = nullptr;
    document.reset();
    DocumentFixture::TearDown();
  }

  // Writes the times directly and sends no notice, so the render range stays as it was until a
  // test asks for an update.
  void SetTimes(std::int32_t current, std::int32_t sceneStart, std::int32_t sceneEnd, std::int32_t playStart,
                std::int32_t playEnd) {
    DataContainer* a = document->GetAttributes();
    a->SetInt32(DocumentScene::kCurrentFrameId, current);
    a->SetInt32(DocumentScene::kSceneStartId, sceneStart);
    a->SetInt32(DocumentScene::kSceneEndId, sceneEnd);
    a->SetInt32(DocumentScene::kPlayStartId, playStart);
    a->SetInt32(DocumentScene::kPlayEndId, playEnd);
  }

  static std::vector<std::u16string> Texts(const ComboItems& combo) {
    std::vector<std::u16string> texts;
    for (std::int32_t i = 0; i < combo.items.GetCount(); ++i) {
      const String& text = combo.items[i].text;
      texts.emplace_back(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }
    return texts;
  }

  std::unique_ptr<DocumentScene> document;
  DataContainer* render = nullptr;
  RP page;
};

TEST_F(RenderPropertiesTest, NewDocumentDefaults) {
  const RP::Settings s = RP::GetSettings(render);
  EXPECT_EQ(RP::GetOutputFile(), String(u"OutputFile"));
  EXPECT_EQ(RP::GetOutputFolder(), String());
  EXPECT_EQ(RP::GetOutputFormat(), 7);
  EXPECT_EQ(RP::GetRenderView(), -6);
  EXPECT_EQ(render->GetInt32(RP::kSizePresetId), 3);
  EXPECT_EQ(RP::GetFrameRangeMode(render), RP::kCurrentFrame);
  EXPECT_EQ(RP::GetOutputWidth(), 640);
  EXPECT_EQ(RP::GetOutputHeight(), 480);
  EXPECT_EQ(s.startFrame, 1);
  EXPECT_EQ(s.endFrame, 100);
  EXPECT_EQ(RP::GetFrameStep(), 1);
  EXPECT_FALSE(RP::IsSaveOutputEnabled());
  EXPECT_EQ(RP::GetSupersampling(), 0);
  EXPECT_EQ(page.GetClassName(), String(u"RenderProperties"));
}

// Without render settings, or with a value of another kind, a render still writes images
// of the default size rather than a video.
TEST_F(RenderPropertiesTest, MissingSettingsGiveTheDefaults) {
  // The first pass has no container at all. The second has one whose format is the text "0", which
  // must not be read as the number 0.
  for (bool withContainer : {false, true}) {
    DataContainer empty(String(), -1);
    empty.SetString(RP::kOutputFormatId, u"0");
    const RP::Settings s = RP::GetSettings(withContainer ? &empty : nullptr);
    EXPECT_EQ(s.outputFormat, RP::kFormatPng);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.renderView, RP::kActiveView);
    EXPECT_EQ(s.outputFile, String(u"OutputFile"));
  }
  // The static getters now have no document to read from and must give the same defaults. The view
  // combo still fills, with two entries, but no dialog can be built.
  services.currentDocument = nullptr;
  EXPECT_EQ(RP::GetOutputFormat(), RP::kFormatPng);
  EXPECT_EQ(RP::GetOutputWidth(), 640);
  ComboItems combo;
  EXPECT_TRUE(page.FillCombo(RP::kRenderViewId, combo));
  EXPECT_EQ(combo.items.GetCount(), 2);
  EXPECT_EQ(page.BuildDialog(nullptr, nullptr), nullptr);
  // Nothing is compared after these two calls; it is enough that they return without a document.
  page.OnAttributesChanged(RP::kStartFrameId);
  RP::UpdateFrameRange(nullptr);
}

TEST_F(RenderPropertiesTest, FrameRangeModes) {
  struct Case {
    std::int32_t mode, first, last;
    std::int32_t expectedFirst, expectedLast;
  };
  // Current frame 42, scene 0-90, playback 10-60.
  const Case cases[] = {
      {RP::kCustomRange, 20, 50, 20, 50},  {RP::kCustomRange, -5, 200, 0, 90}, {RP::kCustomRange, 95, 120, 90, 90},
      {RP::kCustomRange, 50, 20, 50, 50},  {RP::kCurrentFrame, 1, 100, 42, 42}, {RP::kSceneRange, 1, 100, 0, 90},
      {RP::kPlaybackRange, 1, 100, 10, 60}, {9, 3, 4, 3, 4},
  };
  SetTimes(42, 0, 90, 10, 60);
  for (const Case& c : cases) {
    // All three values are set again for each case because the update overwrites the frames.
    render->SetInt32(RP::kFrameRangeModeId, c.mode);
    render->SetInt32(RP::kStartFrameId, c.first);
    render->SetInt32(RP::kEndFrameId, c.last);
    RP::UpdateFrameRange(document.get());
    EXPECT_EQ(render->GetInt32(RP::kStartFrameId), c.expectedFirst) << c.mode << " " << c.first << " " << c.last;
    EXPECT_EQ(render->GetInt32(RP::kEndFrameId), c.expectedLast) << c.mode << " " << c.first << " " << c.last;
  }
}

TEST_F(RenderPropertiesTest, EditingTheFrameRange) {
  SetTimes(1, 0, 40, 0, 40);
  // Starts in a mode that takes its frames from the scene. Editing a frame has to switch to the
  // custom range, otherwise the update would replace the 30 just entered with the scene's 0.
  render->SetInt32(RP::kFrameRangeModeId, RP::kSceneRange);
  render->SetInt32(RP::kStartFrameId, 30);
  render->SetInt32(RP::kEndFrameId, 20);
  // The id tells the page which end was edited, and that end wins: the first frame stays at 30 and
  // the last is raised from 20 to 30.
  page.OnAttributesChanged(RP::kStartFrameId);
  EXPECT_EQ(RP::GetFrameRangeMode(render), RP::kCustomRange);
  EXPECT_EQ(RP::GetStartFrame(), 30);
  EXPECT_EQ(RP::GetEndFrame(), 30);
  // An edited last frame below the first pulls the first down, then both are clamped.
  render->SetInt32(RP::kEndFrameId, 10);
  page.OnAttributesChanged(RP::kEndFrameId);
  EXPECT_EQ(RP::GetStartFrame(), 10);
  EXPECT_EQ(RP::GetEndFrame(), 10);
  // Both frames lie past the scene's end at 40, so the range shrinks to that one frame.
  render->SetInt32(RP::kStartFrameId, 50);
  render->SetInt32(RP::kEndFrameId, 60);
  page.OnAttributesChanged(RP::kStartFrameId);
  EXPECT_EQ(RP::GetStartFrame(), 40);
  EXPECT_EQ(RP::GetEndFrame(), 40);
}

TEST_F(RenderPropertiesTest, SizePresetsAndChangeMessages) {
  render->SetInt32(RP::kSizePresetId, 14);
  recorder->ids.clear();
  // The document has to count as unmodified so that the change below can be seen to mark it. This
  // first change gives five messages, and the later ones, on a document already modified, give
  // four.
  document->SetModified(false);
  page.OnAttributesChanged(RP::kSizePresetId);
  EXPECT_EQ(RP::GetOutputWidth(), 1024);
  EXPECT_EQ(RP::GetOutputHeight(), 1024);
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(recorder->ids, (std::vector<std::int32_t>{MESSAGE_UI_TITLEBAR_UPDATE, MESSAGE_DOCUMENT_CHANGED,
                                                      MESSAGE_UI_VIEW_UPDATE, MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE,
                                                      MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE}));
  // Neither value stands for a size: 0 is the entry chosen when no preset fits, and 7 is the
  // dividing line. Choosing them keeps 1024, yet the change is still announced.
  for (std::int32_t blank : {0, 7}) {
    render->SetInt32(RP::kSizePresetId, blank);
    recorder->ids.clear();
    page.OnAttributesChanged(RP::kSizePresetId);
    EXPECT_EQ(RP::GetOutputWidth(), 1024);
    EXPECT_EQ(recorder->ids.size(), 4u);
  }
  recorder->ids.clear();
  // Folding a group changes which rows exist, so the panels are rebuilt instead of updated, and no
  // document change is reported.
  page.OnGroupToggled(0x6A00);
  EXPECT_EQ(recorder->ids,
            (std::vector<std::int32_t>{MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD}));
}

TEST_F(RenderPropertiesTest, ComboItems) {
  ComboItems combo;
  ASSERT_TRUE(page.FillCombo(RP::kOutputFormatId, combo));
  EXPECT_EQ(Texts(combo), (std::vector<std::u16string>{u"BMP", u"GIF", u"HDR", u"JPEG", u"PNG", u"TIFF", u"TARGA"}));
  // The position in the list is not the stored value: a new document stores format 7, which is PNG
  // at position 4.
  EXPECT_EQ(combo.selected, 4);
  ASSERT_TRUE(page.FillCombo(RP::kSizePresetId, combo));
  ASSERT_EQ(combo.items.GetCount(), 15);
  EXPECT_EQ(Texts(combo)[7], u" ---");
  EXPECT_EQ(combo.items[7].value, 7);
  EXPECT_EQ(Texts(combo)[14], u"1024 * 1024");
  EXPECT_EQ(combo.selected, 3);
  // The size selects the preset, not the stored preset value.
  render->SetInt32(RP::kOutputWidthId, 1024);
  render->SetInt32(RP::kOutputHeightId, 768);
  page.FillCombo(RP::kSizePresetId, combo);
  EXPECT_EQ(Texts(combo)[static_cast<std::size_t>(combo.selected)], u"1024 * 768");
  // Filling the combo only reads, so the stored preset remains 3 although another entry is shown.
  EXPECT_EQ(render->GetInt32(RP::kSizePresetId), 3);
  // 1000 * 768 matches none of the presets, so the first entry is selected.
  render->SetInt32(RP::kOutputWidthId, 1000);
  page.FillCombo(RP::kSizePresetId, combo);
  EXPECT_EQ(combo.selected, 0);
  ASSERT_TRUE(page.FillCombo(RP::kFrameRangeModeId, combo));
  EXPECT_EQ(combo.items.GetCount(), 4);
  // For this combo the position equals the mode's value, so the two can be compared directly.
  EXPECT_EQ(combo.selected, RP::kCurrentFrame);
  render->SetInt32(RP::kSupersamplingId, 3);
  ASSERT_TRUE(page.FillCombo(RP::kSupersamplingId, combo));
  EXPECT_EQ(combo.items.GetCount(), 5);
  EXPECT_EQ(combo.items[4].value, 4);
  EXPECT_EQ(combo.selected, 3);
  EXPECT_FALSE(page.FillCombo(RP::kOutputWidthId, combo));
}

TEST_F(RenderPropertiesTest, ViewComboListsViewsThenCameras) {
  ComboItems combo;
  ASSERT_TRUE(page.FillCombo(RP::kRenderViewId, combo));
  const std::vector<std::u16string> texts = Texts(combo);
  ASSERT_GE(texts.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) {
    // rfind with position 0 tests for a prefix. Only "* View 1 - " and its successors are fixed
    // here; the rest of the text may differ from view to view.
    EXPECT_EQ(texts[i].rfind(u"* View " + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" - ", 0), 0u);
    // Views 1 to 4 have the values -5 to -2 and the dividing line has -1. Cameras count from 0, so
    // the sign alone tells a camera from a built-in choice.
    EXPECT_EQ(combo.items[static_cast<std::int32_t>(i)].value, static_cast<std::int32_t>(i) - 5);
  }
  EXPECT_EQ(texts[4], u"* Current Active View");
  EXPECT_EQ(texts[5], std::u16string(58, u'-'));
  EXPECT_EQ(combo.items[5].value, -1);
  EXPECT_EQ(combo.selected, 4);
  // A scene without cameras passes too, since the loop then has nothing to check.
  for (std::size_t i = 6; i < texts.size(); ++i) EXPECT_GE(combo.items[static_cast<std::int32_t>(i)].value, 0);
}

TEST_F(RenderPropertiesTest, OutputRowsFollowTheSaveSwitch) {
  for (bool save : {false, true}) {
    // The switch governs the file, folder and format rows; the width must remain editable in both
    // states.
    render->SetBool(RP::kSaveOutputId, save);
    for (std::int32_t id : {RP::kOutputFileId, RP::kOutputFolderId, RP::kOutputFormatId}) {
      EXPECT_EQ(page.IsAttributeEnabled(id), save) << std::hex << id;
    }
    EXPECT_TRUE(page.IsAttributeEnabled(RP::kOutputWidthId));
  }
}

TEST_F(RenderPropertiesTest, PanelRows) {
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  ExpectRows(*dialog, {
      {ControlKind::Group, 0x6A00},   {ControlKind::CheckBox, 0x6090}, {ControlKind::Edit, 0x6000},
      {ControlKind::Edit, 0x6010},    {ControlKind::Combo, 0x6020},    {ControlKind::Section, 0x6B00},
      {ControlKind::Combo, 0x60A0},   {ControlKind::Edit, 0x6040},     {ControlKind::Edit, 0x6050},
      {ControlKind::Section, 0x6B10}, {ControlKind::Combo, 0x60B0},    {ControlKind::Edit, 0x6060},
      {ControlKind::Edit, 0x6070},    {ControlKind::Edit, 0x6080},     {ControlKind::Group, 0x6A10},
      {ControlKind::Combo, 0x6030},   {ControlKind::Combo, 0x6200},
  }, RP::kClassId);
  // The rows are bound to the document's settings, so an edit in the panel changes the document
  // directly.
  EXPECT_EQ(dialog->GetRow(0)->GetBinding().data, render);
  // Rows 2 and 3 are both edits and differ in their button: the folder row has one for choosing a
  // folder, the file row is plain.
  EXPECT_EQ(dialog->GetRow(3)->GetKindNumber(0), Dialog::kEditFolder);
  EXPECT_EQ(dialog->GetRow(2)->GetKindNumber(0), Dialog::kEditPlain);
  EXPECT_NE(dialog->GetRow(0)->GetCollapsedFlag(), nullptr);
}

}  // namespace
}  // namespace QEL::test
