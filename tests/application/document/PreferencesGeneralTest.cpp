/*
 * Checks the general preferences page: template defaults, the recent files list, custom colors,
 * the messages sent after a change and the rows of the panel. The fixture fills the page from its
 * template, and some tests swap in an empty container to see what the accessors give without
 * stored values. Changes are passed to the page by attribute id, and a recorder from the base
 * fixture collects the message ids that result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DocumentFixture.h"
#include "application/PreferencesGeneral.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/gui/Dialog.h"

namespace QEL::test {
namespace {

class PreferencesGeneralTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(PreferencesGeneral::RegisterTemplate());
    ASSERT_TRUE(page.CreateAttributesFromTemplate());
  }

  // Walks the stored array and not GetRecentFileCount, because that count is limited by the number
  // of files to show, 6 by default, and would hide the later entries.
  std::vector<std::u16string> RecentFiles() const {
    std::vector<std::u16string> paths;
    const DataContainer* a = page.GetAttributes();
    for (std::int32_t i = 0; i < a->GetArrayCount(PreferencesGeneral::kRecentFilesId); ++i) {
      const String text = page.GetRecentFile(i);
      paths.emplace_back(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }
    return paths;
  }

  PreferencesGeneral page;
};

TEST_F(PreferencesGeneralTest, TemplateDefaults) {
  const AttributeTemplate* general = page.GetTemplate();
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->GetName(), String(u"Preferences General"));
  // The tree counts its header with the descriptors.
  EXPECT_EQ(general->GetDescriptors().GetCount() - 1, 20);
  const DataContainer* a = page.GetAttributes();
  EXPECT_EQ(a->GetInt32(PreferencesGeneral::kUndoDepthId), 8);
  EXPECT_EQ(a->GetInt32(PreferencesGeneral::kRecentShownId), 6);
  EXPECT_EQ(page.GetDragSensitivity(), 5);
  EXPECT_TRUE(page.GetSelectionToggleOption());
  // Compared exactly: the default has to come back as the same double, without any rounding on the
  // way.
  EXPECT_EQ(page.GetGeometryDisplaySize(), 0.1);
  EXPECT_EQ(a->GetFloat64(PreferencesGeneral::kPickRadiusId), 12.0);
  EXPECT_EQ(page.GetCreationMode(), 0);
  EXPECT_TRUE(page.ShowHelperObjects());
  EXPECT_EQ(page.GetGeometryDisplayOffset(), 0.001);
  EXPECT_TRUE(a->GetBool(PreferencesGeneral::kShowWelcomeId));
  EXPECT_EQ(a->GetFloat64(0x1300), 10000.0);
  EXPECT_EQ(page.GetClassName(), String(u"PreferencesGeneral"));
  EXPECT_EQ(page.GetTemplateClassId(), 0x8000);
}

TEST_F(PreferencesGeneralTest, AccessorsOfAnEmptyPage) {
  // Replaces the container filled from the template. The accessors then give zero, false or an
  // empty string and do not fall back on the template's defaults, such as 5 for the drag
  // sensitivity.
  page.SetAttributes(new DataContainer(u"", -1));
  EXPECT_EQ(page.GetRecentFileCount(), 0);
  EXPECT_EQ(page.GetRecentFile(0), String());
  EXPECT_EQ(page.GetDragSensitivity(), 0);
  EXPECT_FALSE(page.GetSelectionToggleOption());
  EXPECT_FALSE(page.ShowHelperObjects());
  EXPECT_EQ(page.GetGeometryDisplayOffset(), 0.0);
}

TEST_F(PreferencesGeneralTest, RecentFiles) {
  // Each path is put in front of the earlier ones, so the list reads in the reverse order of
  // adding.
  for (const char16_t* path : {u"/a.vnt", u"/b.vnt", u"/c.vnt", u"/d.vnt"}) page.AddRecentFile(path);
  EXPECT_EQ(RecentFiles(), (std::vector<std::u16string>{u"/d.vnt", u"/c.vnt", u"/b.vnt", u"/a.vnt"}));
  // The third moves to the front; the others keep their order.
  page.AddRecentFile(u"/b.vnt");
  EXPECT_EQ(RecentFiles(), (std::vector<std::u16string>{u"/b.vnt", u"/d.vnt", u"/c.vnt", u"/a.vnt"}));
  // Letter case makes another path.
  page.AddRecentFile(u"/B.vnt");
  EXPECT_EQ(RecentFiles().size(), 5u);
  EXPECT_EQ(RecentFiles()[0], u"/B.vnt");
  EXPECT_EQ(RecentFiles()[1], u"/b.vnt");
}

TEST_F(PreferencesGeneralTest, RecentFilesKeepTheNewestSixteen) {
  // Fills the list to its limit; /scene15 is now first and /scene0 last.
  for (int i = 0; i < 16; ++i) page.AddRecentFile(String(u"/scene") + String::FromIntDefault(i));
  ASSERT_EQ(RecentFiles().size(), 16u);
  // The seventeenth path pushes out the oldest, /scene0, which leaves /scene1 at the end and
  // /scene15 in second place.
  page.AddRecentFile(u"/new");
  const std::vector<std::u16string> paths = RecentFiles();
  ASSERT_EQ(paths.size(), 16u);
  EXPECT_EQ(paths.front(), u"/new");
  EXPECT_EQ(paths[1], u"/scene15");
  EXPECT_EQ(paths.back(), u"/scene1");
  // Moving an entry that is already there keeps sixteen.
  page.AddRecentFile(u"/scene1");
  EXPECT_EQ(RecentFiles().size(), 16u);
  EXPECT_EQ(RecentFiles().front(), u"/scene1");
}

TEST_F(PreferencesGeneralTest, RecentFileCountIsTheSmallerOfShownAndStored) {
  DataContainer* a = page.GetAttributes();
  // The limit of 12 exceeds what is stored, so the stored number decides: first 0, then 5. With
  // the limit at 3, the limit decides.
  a->SetInt32(PreferencesGeneral::kRecentShownId, 12);
  EXPECT_EQ(page.GetRecentFileCount(), 0);
  for (const char16_t* path : {u"1", u"2", u"3", u"4", u"5"}) page.AddRecentFile(path);
  EXPECT_EQ(page.GetRecentFileCount(), 5);
  a->SetInt32(PreferencesGeneral::kRecentShownId, 3);
  EXPECT_EQ(page.GetRecentFileCount(), 3);
}

TEST_F(PreferencesGeneralTest, CustomColors) {
  // Reading a color can change the page: after asking for entry 7 the list holds 8 entries. The
  // entry asked for has full red, whereas entry 3, which merely lies before it, has none, so the
  // order of reads matters.
  const Color seventh = page.GetCustomColor(7);
  EXPECT_EQ(seventh.red, 1.0);
  EXPECT_EQ(seventh.alpha, 1.0);
  EXPECT_EQ(page.GetAttributes()->GetArrayCount(PreferencesGeneral::kCustomColorsId), 8);
  const Color third = page.GetCustomColor(3);
  EXPECT_EQ(third.red, 0.0);
  EXPECT_EQ(third.alpha, 1.0);
  // A number stored where a color belongs reads with alpha 0, unlike the index -1, which gives an
  // opaque color.
  page.GetAttributes()->GetOrAddArrayItem(PreferencesGeneral::kCustomColorsId, 2)->SetInt32(4);
  EXPECT_EQ(page.GetCustomColor(2).alpha, 0.0);
  EXPECT_EQ(page.GetCustomColor(-1).alpha, 1.0);
  PreferencesGeneral fresh;
  fresh.SetAttributes(new DataContainer(u"", -1));
  // Read in rising order on an empty page, each entry is asked for directly and none is passed
  // over, so all three have full green.
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(fresh.GetCustomColor(i).green, 1.0);
}

TEST_F(PreferencesGeneralTest, ChangesBroadcastOnlyWhatTheyAffect) {
  struct Case {
    std::int32_t id;
    std::vector<std::int32_t> messages;
  };
  // The display size stands for the values that need no message; an empty list means that the
  // recorder must stay empty.
  const Case cases[] = {
      {PreferencesGeneral::kRecentShownId, {MESSAGE_UI_TOOLBAR_MENU_REBUILD}},
      {PreferencesGeneral::kFlatBordersId, {MESSAGE_UI_REBUILD}},
      {PreferencesGeneral::kCompactToolBarsId, {MESSAGE_UI_REBUILD}},
      {PreferencesGeneral::kGeometryDisplaySizeId, {}},
  };
  for (const Case& c : cases) {
    // Without this the ids of the previous case would be compared again.
    recorder->ids.clear();
    page.OnAttributesChanged(c.id);
    EXPECT_EQ(recorder->ids, c.messages) << std::hex << c.id;
  }
}

TEST_F(PreferencesGeneralTest, PanelRows) {
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  ExpectRows(*dialog, {
      {ControlKind::Group, 0x1A00},    {ControlKind::Section, 0x1A10},  {ControlKind::Edit, 0x1010},
      {ControlKind::Edit, 0x1030},     {ControlKind::Edit, 0x1020},     {ControlKind::Section, 0x1A20},
      {ControlKind::Edit, 0x1100},     {ControlKind::CheckBox, 0x1180}, {ControlKind::CheckBox, 0x1190},
      {ControlKind::CheckBox, 0x1110}, {ControlKind::CheckBox, 0x1120}, {ControlKind::CheckBox, 0x1130},
      {ControlKind::CheckBox, 0x1140}, {ControlKind::Edit, 0x1150},     {ControlKind::Edit, 0x1160},
      {ControlKind::Combo, 0x1170},    {ControlKind::Section, 0x1A30},  {ControlKind::CheckBox, 0x1200},
      {ControlKind::CheckBox, 0x1210}, {ControlKind::CheckBox, 0x1220}, {ControlKind::Edit, 0x1230},
  }, PreferencesGeneral::kClassId);
  // Shared rules for the whole panel: rows take their description from the page's template, and
  // edits are numeric, labelled and writable.
  for (std::int32_t i = 0; i < dialog->GetRowCount(); ++i) {
    const Control* row = dialog->GetRow(i);
    EXPECT_EQ(row->GetBinding().attributeTemplate, page.GetTemplate());
    if (row->GetKind() == ControlKind::Edit) {
      EXPECT_EQ(row->GetKindNumber(0), Dialog::kEditNumeric);
      EXPECT_TRUE(row->HasLabel());
      EXPECT_FALSE(row->GetReadOnly());
    }
  }
  EXPECT_EQ(dialog->GetRow(0)->GetKindNumber(0), Dialog::kGroupOuter);
  // Rows 1 and 5 are two of the sections. They need separate flags, since with a shared one
  // folding either section would fold the other too.
  EXPECT_NE(dialog->GetRow(1)->GetCollapsedFlag(), dialog->GetRow(5)->GetCollapsedFlag());
}

}  // namespace
}  // namespace QEL::test
