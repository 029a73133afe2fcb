/*
 * Checks two preferences pages: one for the grids of the view and the curve window, and one for a
 * list of folders. The grid tests set attributes and compare the line layout worked out from them,
 * the messages sent and the defaults restored after reading. The folder tests drive the page
 * through list actions, and a derived page records what it sends back to the list control. One of
 * them also connects the page to a real window and list control, which then ask it for columns,
 * rows and editors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "DocumentFixture.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/gui/Window.h"

namespace QEL::test {
namespace {

class PreferencesGridTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    ASSERT_TRUE(PreferencesGrid::RegisterTemplate());
    ASSERT_TRUE(page.CreateAttributesFromTemplate());
  }

  PreferencesGrid page;
};

TEST_F(PreferencesGridTest, TemplateDefaultsAndGetters) {
  ASSERT_NE(page.GetTemplate(), nullptr);
  EXPECT_EQ(page.GetTemplate()->GetName(), String(u"Preferences Grid"));
  EXPECT_EQ(page.GetGridSpacing(), 1.0);
  EXPECT_EQ(page.GetGridSubdivisions(), 10);
  EXPECT_EQ(page.GetAttributes()->GetFloat64(PreferencesGrid::kExtentId), 2.0);
  EXPECT_EQ(page.GetCurveGridTimeStep(), 1.0);
  EXPECT_EQ(page.GetCurveGridValueStep(), 1.0);
  EXPECT_EQ(page.GetCurveGridSubdivisions(), 10);
  EXPECT_EQ(page.GetCurveGridValueSubdivisions(), 10);
  const AttributeDescriptor* spacing = page.GetTemplate()->FindDescriptor(PreferencesGrid::kSpacingId);
  ASSERT_NE(spacing, nullptr);
  EXPECT_EQ(spacing->GetMinimum(), 0.001);
  EXPECT_EQ(spacing->GetMaximum(), 1000.0);
  // With an empty container the getters return zero and not the template's defaults, so a stored
  // page has to go through OnAttributesRead to get them back.
  page.SetAttributes(new DataContainer(String(), -1));
  EXPECT_EQ(page.GetGridSpacing(), 0.0);
  EXPECT_EQ(page.GetGridSubdivisions(), 0);
}

TEST_F(PreferencesGridTest, ViewGridLines) {
  struct Case {
    double spacing;
    std::int32_t subdivisions;
    double extent;
    std::int32_t lines;
    double distance;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // The distance is spacing divided by subdivisions. The first case has 2 whole spacings of 10
  // steps on both sides plus the middle line: 2 * 10 * 2 + 1 = 41. An extent of 0.5 holds no whole
  // spacing, so just the middle line is left. Counts stop at 128, even for an infinite extent,
  // while the distance stays as it was. A zero or negative value gives no lines and distance 0.
  const Case cases[] = {
      {1.0, 10, 2.0, 41, 0.1},   {0.01, 10, 1000.0, 128, 0.001}, {1.0, 10, 0.5, 1, 0.1},
      {0.0, 10, 2.0, 0, 0.0},    {1.0, 0, 2.0, 0, 0.0},          {-1.0, 10, 2.0, 0, 0.0},
      {1.0, 10, -3.0, 0, 0.0},   {1.0, 10, infinity, 128, 0.1},
  };
  for (const Case& c : cases) {
    DataContainer* a = page.GetAttributes();
    a->SetFloat64(PreferencesGrid::kSpacingId, c.spacing);
    a->SetInt32(PreferencesGrid::kSubdivisionsId, c.subdivisions);
    a->SetFloat64(PreferencesGrid::kExtentId, c.extent);
    const PreferencesGrid::ViewGrid grid = page.GetViewGrid();
    EXPECT_EQ(grid.lineCount, c.lines) << c.spacing << " " << c.subdivisions << " " << c.extent;
    // The distance comes from a division, so it may differ from the literal in the last bits; 0.01
    // / 10 need not be exactly the double 0.001.
    EXPECT_DOUBLE_EQ(grid.lineDistance, c.distance) << c.spacing << " " << c.subdivisions;
  }
}

TEST_F(PreferencesGridTest, ChangesUpdateTheirReaders) {
  // The first three ids redraw the views and the next four update the animation window. An id that
  // is none of these, 0x3030, must send nothing.
  const std::pair<std::int32_t, std::vector<std::int32_t>> cases[] = {
      {0x3000, {MESSAGE_UI_VIEW_UPDATE}},
      {0x3010, {MESSAGE_UI_VIEW_UPDATE}},
      {0x3020, {MESSAGE_UI_VIEW_UPDATE}},
      {0x3100, {MESSAGE_UI_WINDOW_ANIMATION_UPDATE}},
      {0x3110, {MESSAGE_UI_WINDOW_ANIMATION_UPDATE}},
      {0x3120, {MESSAGE_UI_WINDOW_ANIMATION_UPDATE}},
      {0x3130, {MESSAGE_UI_WINDOW_ANIMATION_UPDATE}},
      {0x3030, {}},
  };
  for (const auto& [id, messages] : cases) {
    recorder->ids.clear();
    page.OnAttributesChanged(id);
    EXPECT_EQ(recorder->ids, messages) << std::hex << id;
  }
}

// A stored page of an older program lacks values; their defaults come back, stored ones stay.
TEST_F(PreferencesGridTest, RestoringMissingDefaults) {
  auto* stored = new DataContainer(String(), -1);
  stored->SetFloat64(PreferencesGrid::kSpacingId, 5.0);
  // Text where a number belongs is treated like a missing value and replaced by the default of 10,
  // while the valid spacing of 5 is left alone.
  stored->SetString(PreferencesGrid::kSubdivisionsId, u"ten");
  page.SetAttributes(stored);
  page.OnAttributesRead();
  EXPECT_EQ(page.GetGridSpacing(), 5.0);
  EXPECT_EQ(page.GetGridSubdivisions(), 10);
  EXPECT_EQ(page.GetAttributes()->GetFloat64(PreferencesGrid::kExtentId), 2.0);
  EXPECT_EQ(page.GetCurveGridValueSubdivisions(), 10);
}

TEST_F(PreferencesGridTest, PanelRows) {
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  ExpectRows(*dialog, {
      {ControlKind::Group, 0x3A00}, {ControlKind::Section, 0x3A10}, {ControlKind::Edit, 0x3000},
      {ControlKind::Edit, 0x3010},  {ControlKind::Edit, 0x3020},    {ControlKind::Section, 0x3A20},
      {ControlKind::Edit, 0x3100},  {ControlKind::Edit, 0x3110},    {ControlKind::Edit, 0x3120},
      {ControlKind::Edit, 0x3130},
  }, PreferencesGrid::kClassId);
  EXPECT_EQ(dialog->GetRow(2)->GetKindNumber(0), Dialog::kEditNumeric);
}

// Records what the page hands the list.
class RecordingPathPage : public PreferencesPath {
 public:
  // The list's record lives for the call: its action and row are kept.
  void SetControlValue(std::int32_t attributeId, std::int64_t value) override {
    // The integer carries the address of the notification record, so it has to be cast back. A
    // value of 0 is kept as the pair -1, -1, which lets tests tell it from a real notification.
    const auto* record = reinterpret_cast<const ListNotification*>(value);
    notified.emplace_back(attributeId, record ? std::pair(record->code, record->row) : std::pair(-1, -1));
  }
  // Counts the calls and does not pass them on to the base class.
  void SendGroupsChanged() override { ++editsEnded; }
  std::vector<std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>> notified;
  int editsEnded = 0;
};

// There is no SetUp here: the page must have its attributes, including an empty folder list, as
// soon as it is constructed.
class PreferencesPathTest : public DocumentFixture {
 protected:
  std::vector<std::u16string> Folders() const {
    std::vector<std::u16string> folders;
    for (std::int32_t i = 0; i < page.GetPathCount(); ++i) {
      const String text = page.GetPath(i);
      folders.emplace_back(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    }
    return folders;
  }
  // Adds a row as the list's button does, then writes the folder straight into the new last entry.
  // That write goes past the page, so one Add counts as a single ended edit.
  void Add(const char16_t* folder) {
    page.OnControlAction(PreferencesPath::kListId, ListAction{ListAction::kAdd, -1});
    page.GetAttributes()
        ->GetArrayItem(PreferencesPath::kFoldersId, page.GetPathCount() - 1)
        ->GetContainer()
        ->SetString(PreferencesPath::kFolderId, folder);
  }

  RecordingPathPage page;
};

TEST_F(PreferencesPathTest, EmptyPage) {
  // Reading row 0 of an empty list or row -1 gives an empty string, so callers need no range check
  // of their own.
  EXPECT_EQ(page.GetPathCount(), 0);
  EXPECT_EQ(page.GetPath(0), String());
  EXPECT_EQ(page.GetPath(-1), String());
  EXPECT_NE(page.GetAttributes()->GetArray(PreferencesPath::kFoldersId), nullptr);
}

TEST_F(PreferencesPathTest, AddMoveAndRemove) {
  Add(u"/a");
  Add(u"/b");
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/a", u"/b"}));
  page.notified.clear();
  // Row 1 moves to row 0. The page first sends a click for the entry's new row, which keeps the
  // moved entry selected, and then asks for a rebuild; the order of the two is part of the check.
  page.OnControlAction(PreferencesPath::kListId, ListAction{ListAction::kMoveUp, 1});
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/b", u"/a"}));
  ASSERT_EQ(page.notified.size(), 2u);
  EXPECT_EQ(page.notified[0].second, std::pair(ListNotification::kClick, 0));
  EXPECT_EQ(page.notified[1].second, std::pair(ListNotification::kRebuild, 0));
  page.OnControlAction(PreferencesPath::kListId, ListAction{ListAction::kMoveDown, 0});
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/a", u"/b"}));
  page.OnControlAction(PreferencesPath::kListId, ListAction{ListAction::kRemove, 0});
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/b"}));
  // Two adds, two moves and one removal, each ending one edit.
  EXPECT_EQ(page.editsEnded, 5);
  // A new entry is an empty folder; entries are taken as typed, twice too.
  Add(u"/b");
  page.OnControlAction(PreferencesPath::kListId, ListAction{ListAction::kAdd, -1});
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/b", u"/b", u""}));
}

// Moves past the ends, rows outside the list, other actions and other lists change nothing
// and ask the list for nothing.
TEST_F(PreferencesPathTest, TheListShowsAFolderEditPerPath) {
  Add(u"/a");
  Add(u"/b");
  Window window;
  // The host must be set before OnWindowCreated, because the list gets its columns and rows from
  // the host at that point.
  window.SetHost(&page);
  auto* list = new ControlList(&window);
  list->SetId(PreferencesPath::kListId);
  list->SetRowButtonMode(PreferencesPath::kListOption);
  window.AddControl(list);
  list->OnWindowCreated(&window);
  ASSERT_EQ(list->GetColumnCount(), 1);
  EXPECT_EQ(list->GetColumn(0)->width, PreferencesPath::kColumnWidth);
  // A lower bound is enough, as only the first two rows are looked at.
  ASSERT_GE(list->GetRowCount(), 2);
  Control* editor = list->GetRow(1)->cells[0].editor;
  ASSERT_NE(editor, nullptr);
  // The type is confirmed first because the static_cast below does not check it.
  ASSERT_EQ(editor->GetControlType(), Control::kTypeEdit);
  EXPECT_EQ(static_cast<ControlEdit*>(editor)->GetButtonKind(), Dialog::kEditFolder);
  EXPECT_EQ(editor->GetId(), PreferencesPath::kFolderId);
  ASSERT_NE(editor->GetData(0)->GetString(), nullptr);
  EXPECT_EQ(*editor->GetData(0)->GetString(), String(u"/b"));
  // Rebuilding the rows replaces their editors.
  const std::int32_t controls = window.GetControlCount();
  // The list itself and one editor for each of the two folders. If the second OnWindowCreated kept
  // the old editors, the count would rise to 5.
  EXPECT_EQ(controls, 3);
  list->OnWindowCreated(&window);
  EXPECT_EQ(window.GetControlCount(), controls);
  // Another list of the window is not the page's.
  ControlList other(&window);
  // Uses an id that differs from the page's list, so the page must decline and leave the list to
  // others.
  other.SetId(0x4210);
  EXPECT_FALSE(page.GetListColumns(&other));
  EXPECT_FALSE(page.GetListRows(&other));
}

TEST_F(PreferencesPathTest, ActionsThatChangeNothing) {
  Add(u"/a");
  Add(u"/b");
  // The two adds have already notified the list, so both records start again from nothing.
  page.notified.clear();
  page.editsEnded = 0;
  // With two folders the valid rows are 0 and 1. Moving up from 0 or down from 1 has no target,
  // and rows 5, 2 and -1 do not exist. Selecting and code 2 are not edits, and the last case names
  // another list.
  const std::pair<std::int32_t, ListAction> cases[] = {
      {PreferencesPath::kListId, {ListAction::kMoveUp, 0}},   {PreferencesPath::kListId, {ListAction::kMoveDown, 1}},
      {PreferencesPath::kListId, {ListAction::kMoveUp, 5}},   {PreferencesPath::kListId, {ListAction::kMoveDown, -1}},
      {PreferencesPath::kListId, {ListAction::kRemove, 2}},   {PreferencesPath::kListId, {ListAction::kRemove, -1}},
      {PreferencesPath::kListId, {ListAction::kSelect, 0}},   {PreferencesPath::kListId, {2, 0}},
      {0x4300, {ListAction::kAdd, 0}},
  };
  for (const auto& [list, action] : cases) {
    page.OnControlAction(list, action);
    EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/a", u"/b"})) << action.code << " " << action.row;
  }
  EXPECT_TRUE(page.notified.empty());
  EXPECT_EQ(page.editsEnded, 0);
}

TEST_F(PreferencesPathTest, StoredPagesOfOtherShapes) {
  // A stored page without the list has no folders; adding a row creates the list.
  page.SetAttributes(new DataContainer(String(), -1));
  EXPECT_EQ(page.GetPathCount(), 0);
  Add(u"/c");
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/c"}));
  // Entries that are no folder read as empty.
  DataContainer* a = page.GetAttributes();
  // Entry 1 becomes a bare number, and entry 2 a container whose folder is a number. Both still
  // count as rows and read as empty, so the entries around them keep their positions.
  a->GetOrAddArrayItem(PreferencesPath::kFoldersId, 1)->SetInt32(3);
  auto* numbered = new DataContainer(String(), -1);
  numbered->SetInt32(PreferencesPath::kFolderId, 3);
  a->SetArrayItemContainer(PreferencesPath::kFoldersId, 2, numbered);
  EXPECT_EQ(Folders(), (std::vector<std::u16string>{u"/c", u"", u""}));
  // An integer in place of the list counts as no folders at all.
  a->SetInt32(PreferencesPath::kFoldersId, 1);
  EXPECT_EQ(page.GetPathCount(), 0);
}

TEST_F(PreferencesPathTest, ListRowsFollowTheFolders) {
  Add(u"/a");
  Add(u"/b");
  ListContent list;
  ASSERT_TRUE(page.FillList(PreferencesPath::kListId, list));
  ASSERT_EQ(list.columns.GetCount(), 1);
  EXPECT_EQ(list.columns[0].width, 400);
  ASSERT_EQ(list.GetRowCount(), 2);
  // The cell refers to the entry's own container, and the folder is read from it by attribute id,
  // so an edit in the cell changes the stored entry.
  EXPECT_EQ(list.GetCell(1, 0)->data->GetString(PreferencesPath::kFolderId), String(u"/b"));
  EXPECT_EQ(list.GetCell(1, 0)->buttonKind, Dialog::kEditFolder);
  EXPECT_FALSE(page.FillList(0x4100, list));
}

TEST_F(PreferencesPathTest, PanelRows) {
  std::unique_ptr<Dialog> dialog(page.BuildDialog(nullptr, nullptr));
  ASSERT_NE(dialog, nullptr);
  ExpectRows(*dialog, {{ControlKind::Group, 0x4A00}, {ControlKind::List, 0x4200}}, PreferencesPath::kClassId);
  // The list's width equals that of its single column.
  EXPECT_EQ(dialog->GetRow(1)->GetKindNumber(0), 400);
  EXPECT_EQ(dialog->GetRow(1)->GetKindNumber(1), 2);
}

}  // namespace
}  // namespace QEL::test
