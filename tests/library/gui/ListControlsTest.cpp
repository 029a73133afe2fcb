/*
 * Drives the list, the tab control and the collection with direct calls and checks their geometry,
 * their selection and what their hosts hear. ListHost supplies the columns and rows and keeps a
 * copy of each action the list sends, while the tab tests give each page its own host, because
 * selecting a tab binds another host to the window. Mouse points are relative to the control, but
 * the rectangles of controls, buttons and tabs are in window coordinates, so the helpers subtract
 * the control's position. The hosts are members of the fixtures and have to be unbound in TearDown
 * before they go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/core/Color.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlTab.h"
#include "library/gui/Dialog.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

constexpr std::int32_t kListId = 0x3010;

// A notification copied by value. Of the cell and row pointers only their presence is kept,
// because the rows may be rebuilt or removed before a test looks.
struct SentAction {
  std::int32_t code;
  std::int32_t row;
  std::int32_t column;
  bool hasCell;
  bool hasRow;
};

// Fills the list with its column widths and row texts, optionally with an edit in the first
// cell of every row, and logs what the list reports.
struct ListHost : WindowHost {
  String GetClassName() const override { return u"ListHost"; }
  // Adds to whatever columns are there, so the list has to drop its old ones before it asks again.
  bool GetListColumns(Control* control) override {
    auto* list = static_cast<ControlList*>(control);
    for (std::int32_t width : widths) list->AddColumn(new ListColumn(u"Column", width));
    return true;
  }
  bool GetListRows(Control* control) override {
    auto* list = static_cast<ControlList*>(control);
    ++fills;
    for (std::int32_t i = 0; i < rowCount; ++i) {
      ListRow* row = list->NewRow();
      // Without a row there is nothing to fill, so the whole request fails.
      if (!row) return false;
      // NewRow has already made the cells, one for each column; each gets the row index as its
      // text.
      for (std::int32_t c = 0; c < row->cells.GetCount(); ++c) row->cells[c].text = String::FromIntDefault(i);
      if (withEditors && row->cells.GetCount() > 0) {
        // The editors of all rows share the one editValue. 3 is the inset within the cell and 0x77
        // the id of the editor.
        row->cells[0].AttachControl(nullptr, &editValue, new ControlEdit(list->GetWindow()), list, 3, 0x77);
      }
    }
    return true;
  }
  void OnControlAction(std::int32_t, const ListAction& action) override {
    // The cast is unchecked, so this host may only be bound where the actions come from a list.
    const auto& sent = static_cast<const ListNotification&>(action);
    actions.push_back(SentAction{sent.code, sent.row, sent.column, sent.cell != nullptr, sent.listRow != nullptr});
  }

  std::vector<std::int32_t> widths{100, 60};
  std::int32_t rowCount = 3;
  bool withEditors = false;
  int fills = 0;
  Data editValue;
  std::vector<SentAction> actions;
};

class ListTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 400, 300));
    window->SetHost(&host);
  }
  // The editors in the cells refer to host.editValue, so the controls go first, then the host, and
  // the base closes down last.
  void TearDown() override {
    window->RemoveControls(true);
    window->SetHost(nullptr);
    WindowFixture::TearDown();
  }

  // A 300 x 200 list at (10, 20) in the window, filled by the host.
  ControlList* MakeList(std::int32_t mode) {
    // The list is filled from the host before this returns, so a test must set widths, rowCount
    // and withEditors beforehand. The mode is set early too, as the rows get their buttons when
    // they are made.
    auto* list = new ControlList(window);
    list->SetId(kListId);
    list->SetRowButtonMode(mode);
    window->AddControl(list);
    list->Create(10, 20, 300, 200, 0);
    list->OnWindowCreated(window);
    return list;
  }
  // A control point inside a row button.
  static PointInt Inside(const ControlList& list, const ListRowButton& button) {
    // Four pixels in from the button's corner. The button's rectangle is in window coordinates and
    // the mouse calls take control coordinates, hence the subtraction.
    return PointInt{button.rect.left + 4 - list.GetX(), button.rect.top + 4 - list.GetY()};
  }

  Window* window = nullptr;
  ListHost host;
};

TEST_F(ListTest, RowButtonsFollowTheModeAndEndWithTheAddRow) {
  struct Case {
    std::int32_t mode;
    std::int32_t buttonsPerRow;
    std::int32_t width;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 20}, Case{2, 3, 58}}) {
    ControlList* list = MakeList(c.mode);
    EXPECT_EQ(list->GetRowButtonWidth(), c.width);
    // The add row counts as a row: 3 from the host, and a fourth as soon as the mode has buttons.
    ASSERT_EQ(list->GetRowCount(), c.mode == 0 ? 3 : 4) << c.mode;
    for (std::int32_t r = 0; r < 3; ++r) EXPECT_EQ(list->GetRow(r)->buttons.GetCount(), c.buttonsPerRow);
    if (c.mode == 2) {
      // Down, up, remove: down is off in the last row, up in the first.
      EXPECT_FALSE(list->GetRow(0)->buttons[1].enabled);
      EXPECT_TRUE(list->GetRow(0)->buttons[0].enabled);
      EXPECT_FALSE(list->GetRow(2)->buttons[0].enabled);
      EXPECT_TRUE(list->GetRow(2)->buttons[1].enabled);
      // The last button ends 17 pixels before the right edge; each earlier one 18 further left.
      const RectInt& remove = list->GetRow(1)->buttons[2].rect;
      // The list spans 10 to 310, so the remove button ends at 293 and the one before it at 275.
      EXPECT_EQ(remove.right, list->GetRect().right - 17);
      // 20 for the list's top, 18 for the header, 19 for row 0 and one pixel of margin: 58.
      EXPECT_EQ(remove.top, list->GetRect().top + 18 + 19 + 1);
      EXPECT_EQ(list->GetRow(1)->buttons[1].rect.right, remove.right - 18);
    }
    if (c.mode != 0) {
      const ListRow* add = list->GetRow(3);
      ASSERT_EQ(add->buttons.GetCount(), 1);
      EXPECT_EQ(add->buttons[0].action, ListNotification::kAdd);
      // The add button belongs to no existing row, and the notification passes this -1 on.
      EXPECT_EQ(add->buttons[0].row, -1);
      EXPECT_EQ(add->cells.GetCount(), 0);
    }
    // Leaves the next case's list as the only one with this id.
    window->RemoveControl(list);
  }
}

TEST_F(ListTest, RowButtonsActOnlyWhenEnabledAndReleasedInside) {
  struct Case {
    const char* name;
    std::int32_t row;
    std::int32_t button;
    bool releaseInside;
    std::vector<std::int32_t> codes;
    std::int32_t rowIndex;
  };
  // Buttons are numbered down 0, up 1, remove 2; row 3 is the add row with its single button. The
  // last value is compared only where an action is expected.
  const Case cases[] = {
      {"up in the first row is off", 0, 1, true, {}, 0},
      {"down in the last row is off", 2, 0, true, {}, 0},
      {"released outside", 1, 2, false, {}, 0},
      {"remove", 1, 2, true, {ListNotification::kRemove}, 1},
      {"up", 2, 1, true, {ListNotification::kMoveUp}, 2},
      {"add", 3, 0, true, {ListNotification::kAdd}, -1},
  };
  for (const Case& c : cases) {
    host.actions.clear();
    ControlList* list = MakeList(2);
    const ListRowButton& button = list->GetRow(c.row)->buttons[c.button];
    const PointInt press = Inside(*list, button);
    list->OnMouseLButtonDown(1, press);
    // The buttons stand 18 pixels apart, so 40 to the left is well off the pressed one.
    list->OnMouseLButtonUp(0, c.releaseInside ? press : PointInt{press.x - 40, press.y});
    ASSERT_EQ(host.actions.size(), c.codes.size()) << c.name;
    if (!c.codes.empty()) {
      EXPECT_EQ(host.actions[0].code, c.codes[0]) << c.name;
      EXPECT_EQ(host.actions[0].row, c.rowIndex) << c.name;
      // No column and no cell: this is what tells a button's action from a click on a cell.
      EXPECT_EQ(host.actions[0].column, -1) << c.name;
      EXPECT_FALSE(host.actions[0].hasCell) << c.name;
      // Holds for the add button as well: its row has no index, but the row object is there.
      EXPECT_TRUE(host.actions[0].hasRow) << c.name;
    }
    // Cleared by the release whether or not the action was sent.
    EXPECT_EQ(list->GetPressedButton(), nullptr) << c.name;
    window->RemoveControl(list);
  }
}

TEST_F(ListTest, ClicksSelectTheCellUnderThePointer) {
  ControlList* list = MakeList(0);
  struct Case {
    const char* name;
    PointInt point;
    bool twice;
    SentAction sent;
  };
  // The columns start at x = 2, 102 and end at 162; rows are 19 high below an 18 pixel header. So
  // (105, 61) is row 2, column 1, and y = 40 gives (40 - 18) / 19 = row 1. The last two points
  // miss every cell, yet they still send an action, with -1 for row and column.
  const Case cases[] = {
      {"first cell", {5, 20}, false, {1, 0, 0, true, true}},
      {"second column, last row", {105, 18 + 2 * 19 + 5}, false, {1, 2, 1, true, true}},
      {"double click", {5, 40}, true, {2, 1, 0, true, true}},
      {"below the last row", {5, 18 + 3 * 19 + 2}, false, {1, -1, -1, false, false}},
      {"beside every column", {170, 20}, false, {1, -1, -1, false, false}},
  };
  for (const Case& c : cases) {
    host.actions.clear();
    if (c.twice) {
      list->OnMouseLButtonDouble(1, c.point);
    } else {
      list->OnMouseLButtonDown(1, c.point);
    }
    list->OnMouseLButtonUp(0, c.point);
    // Press and release together make one action, and so does a double click.
    ASSERT_EQ(host.actions.size(), 1u) << c.name;
    const SentAction& sent = host.actions[0];
    EXPECT_EQ(sent.code, c.sent.code) << c.name;
    EXPECT_EQ(sent.row, c.sent.row) << c.name;
    EXPECT_EQ(sent.column, c.sent.column) << c.name;
    EXPECT_EQ(sent.hasCell, c.sent.hasCell) << c.name;
    EXPECT_EQ(sent.hasRow, c.sent.hasRow) << c.name;
    // A click that misses the cells therefore also clears the selection.
    EXPECT_EQ(list->GetSelectedRow(), c.sent.row) << c.name;
    EXPECT_EQ(list->GetSelectedColumn(), c.sent.column) << c.name;
  }
  // The header takes no click.
  host.actions.clear();
  // y = 10 is within the header, and x = 50 is far from a column border, so no column drag begins
  // either.
  list->OnMouseLButtonDown(1, PointInt{50, 10});
  EXPECT_TRUE(host.actions.empty());
}

TEST_F(ListTest, HitTestCellCountsTheHeaderTheGridAndTheScroll) {
  ControlList* list = MakeList(0);
  struct Case {
    PointInt point;
    std::int32_t row;
    std::int32_t column;
    std::int32_t offsetX;
    std::int32_t offsetY;
  };
  // The edges on both sides. y = 36 is offset 18, the last pixel of row 0, and 37 begins row 1. x
  // = 101 is offset 99 in the first column and 102 begins the second. Just outside are y = 17 in
  // the header, x = 1 before the first column, x = 162 = 2 + 100 + 60 after the last, and y = 75
  // below three rows.
  const Case cases[] = {
      {{5, 17}, -1, -1, 0, 0},   {{5, 18}, 0, 0, 3, 0},     {{5, 36}, 0, 0, 3, 18},  {{5, 37}, 1, 0, 3, 0},
      {{1, 20}, -1, -1, 0, 0},   {{2, 20}, 0, 0, 0, 2},     {{101, 20}, 0, 0, 99, 2}, {{102, 20}, 0, 1, 0, 2},
      {{162, 20}, -1, -1, 0, 0}, {{5, 18 + 57}, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const ControlList::CellHit hit = list->HitTestCell(c.point);
    EXPECT_EQ(hit.rowIndex, c.row) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit.column, c.column) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit.cell != nullptr, c.row >= 0);
    if (c.row >= 0) {
      EXPECT_EQ(hit.offsetX, c.offsetX);
      EXPECT_EQ(hit.offsetY, c.offsetY);
      // The hit points at the row's own cell and not at a copy, so it is good only while the rows
      // stay as they are.
      EXPECT_EQ(hit.cell, &list->GetRow(c.row)->cells[c.column]);
    }
  }
}

TEST_F(ListTest, ContentSizeFollowsColumnsButtonsAndRows) {
  struct Case {
    std::vector<std::int32_t> widths;
    std::int32_t rows;
    std::int32_t mode;
    std::int32_t width;
    std::int32_t height;
  };
  // The width is 8 plus the columns plus the buttons, but at least 64: two columns of 10 make 28
  // and are raised to 64, while 8 + 150 + 58 gives 216. The height is 19 for each row without the
  // header, and the add row counts, so three rows in mode 2 make 76.
  const Case cases[] = {
      {{}, 0, 0, 64, 0},
      {{10, 10}, 2, 0, 64, 38},
      {{100, 50}, 3, 2, 8 + 150 + 58, 4 * 19},
      {{100}, 1, 1, 8 + 100 + 20, 2 * 19},
  };
  for (const Case& c : cases) {
    // Has to be set before MakeList, which reads both while it fills the list.
    host.widths = c.widths;
    host.rowCount = c.rows;
    ControlList* list = MakeList(c.mode);
    EXPECT_EQ(list->GetContentWidth(), c.width);
    EXPECT_EQ(list->GetContentHeight(), c.height);
    window->RemoveControl(list);
  }
}

TEST_F(ListTest, ColumnDragStopsAtThirtyTwoPixelsAndShowsTheResizeCursor) {
  ControlList* list = MakeList(0);
  // The first column's right border is at 100.
  list->OnMouseLButtonDown(1, PointInt{102, 8});
  ASSERT_TRUE(list->IsResizing());
  EXPECT_EQ(window->GetCursorId(), ControlList::kResizeCursor);
  list->OnMouseMove(1, PointInt{132, 8});
  // The pointer went from 102 to 132, so the width grew by 30 from 100.
  EXPECT_EQ(list->GetColumn(0)->width, 130);
  EXPECT_EQ(list->GetContentWidth(), 8 + 130 + 60);
  list->OnMouseMove(1, PointInt{-200, 8});
  // The pointer moved by -332, which would make 130 into -202, so the minimum of 32 holds.
  EXPECT_EQ(list->GetColumn(0)->width, 32);
  // The running width keeps the pointer's place: coming back part way stays at the minimum.
  list->OnMouseMove(1, PointInt{-150, 8});
  // The unclamped width is now -202 + 50 = -152, still below 32. Had the drag gone on from the
  // clamped 32, the column would be 82 wide here and its border would no longer follow the
  // pointer.
  EXPECT_EQ(list->GetColumn(0)->width, 32);
  list->OnMouseLButtonUp(0, PointInt{-150, 8});
  EXPECT_FALSE(list->IsResizing());
  // The release has to give the cursor back along with ending the drag.
  EXPECT_EQ(window->GetCursorId(), 0);
  // Away from a border the header starts nothing.
  list->OnMouseLButtonDown(1, PointInt{50, 8});
  EXPECT_FALSE(list->IsResizing());
}

// The first fill of every row, by row index.
struct RowFills : DrawContext {
  using DrawContext::FillRectangle;
  // Overriding one overload hides the others of that name; the using line above keeps them
  // callable. Nothing is drawn, only the colour is kept.
  void FillRectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t color) override {
    fills.push_back(color);
  }
  std::vector<std::uint32_t> fills;
};

TEST_F(ListTest, RowColoursLightenOddRowsAndStayInTheirBytes) {
  ControlList* list = MakeList(0);
  list->SetRowColors(true);
  struct Case {
    Color color;
    std::int32_t index;
    std::uint32_t fill;
  };
  // The first component goes into the lowest byte: 0.5, 0, 0.2 becomes 0x330080. An odd row adds 6
  // to each byte, giving 0x390686. The limits apply after the addition: white stays 0xFFFFFF
  // instead of carrying into the next byte, and -3.0 ends as 0x00, not as 0x06.
  const Case cases[] = {
      {{1.0, 1.0, 1.0, 1.0}, 0, 0xFFFFFF},
      {{1.0, 1.0, 1.0, 1.0}, 1, 0xFFFFFF},
      {{0.5, 0.0, 0.2, 1.0}, 0, 0x330080},
      {{0.5, 0.0, 0.2, 1.0}, 1, 0x390686},
      {{-3.0, 7.0, 0.0, 1.0}, 1, 0x06FF00},
  };
  for (const Case& c : cases) {
    // The same row serves every case, as odd or even comes from the index given to DrawRow.
    ListRow* row = list->GetRow(0);
    row->rowColor = c.color;
    RowFills context;
    // DrawRow is called on its own here, so the colours are brought up to date first.
    list->UpdateColors(context);
    list->DrawRow(context, row, c.index, 40, false);
    ASSERT_FALSE(context.fills.empty());
    EXPECT_EQ(context.fills[0], c.fill) << c.index;
  }
}

TEST_F(ListTest, HostRecordsSelectAndRebuildTheRows) {
  ControlList* list = MakeList(2);
  ListNotification select;
  select.code = ListNotification::kClick;
  select.row = 2;
  select.column = 1;
  // The record travels as its address in the 64-bit value, and the id picks the control that gets
  // it.
  window->SetControlValue(kListId, reinterpret_cast<std::int64_t>(&select));
  EXPECT_EQ(list->GetSelectedRow(), 2);
  EXPECT_EQ(list->GetSelectedColumn(), 1);

  host.rowCount = 5;
  ListNotification rebuild;
  rebuild.code = ListNotification::kRebuild;
  window->SetControlValue(kListId, reinterpret_cast<std::int64_t>(&rebuild));
  // Five rows from the host and the add row.
  EXPECT_EQ(list->GetRowCount(), 6);
  EXPECT_EQ(list->GetContentHeight(), 6 * 19);
  // The selection is kept as an index, so it outlives the rows it was made on; the rebuild record
  // itself names no row.
  EXPECT_EQ(list->GetSelectedRow(), 2);
  // A value without a record changes nothing.
  window->SetControlValue(kListId, 0);
  EXPECT_EQ(list->GetRowCount(), 6);
}

TEST_F(ListTest, CellEditorsLiveInTheWindowOnlyAsLongAsTheirRows) {
  host.withEditors = true;
  ControlList* list = MakeList(1);
  const std::int32_t controls = window->GetControlCount();
  // The list and one editor for each of the host's three rows. The add row has no cells and so no
  // editor.
  ASSERT_EQ(controls, 1 + 3);
  Control* editor = list->GetRow(1)->cells[0].editor;
  ASSERT_NE(editor, nullptr);
  // The list is the parent although the window counts the editor among its own controls.
  EXPECT_EQ(editor->GetParent(), list);
  EXPECT_TRUE(editor->GetInner());
  EXPECT_TRUE(editor->GetCellStyle());
  EXPECT_EQ(editor->GetFrameStyle(), Control::kFrameNone);
  EXPECT_EQ(editor->GetLayer(), list->GetLayer() + 1);
  EXPECT_EQ(editor->GetData(0), &host.editValue);
  EXPECT_EQ(editor->GetId(), 0x77);
  // The inset is where the editor sits in its cell, one pixel short of the grid line.
  EXPECT_EQ(editor->GetX(), list->GetX() + 2 + 3);
  EXPECT_EQ(editor->GetY(), list->GetY() + 18 + 19);
  EXPECT_EQ(editor->GetWidth(), 100 - 3 - 1);
  EXPECT_EQ(editor->GetHeight(), 18);

  // Focus going into an editor counts as a click on its cell, so the list must find the row and
  // column the editor belongs to.
  list->OnFocusChanged(editor);
  ASSERT_EQ(host.actions.size(), 1u);
  EXPECT_EQ(host.actions[0].code, ListNotification::kClick);
  EXPECT_EQ(host.actions[0].row, 1);
  EXPECT_EQ(host.actions[0].column, 0);
  EXPECT_EQ(list->GetSelectedRow(), 1);

  ListNotification rebuild;
  rebuild.code = ListNotification::kRebuild;
  // Every rebuild makes three new editors. If the old ones stayed, the window would hold 4 + 300
  // controls afterwards.
  for (int i = 0; i < 100; ++i) list->SetValue(reinterpret_cast<std::int64_t>(&rebuild));
  EXPECT_EQ(window->GetControlCount(), controls);

  // A panel cleared around the list leaves it no editor to remove twice.
  for (std::int32_t i = window->GetControlCount() - 1; i >= 0; --i) {
    if (window->GetControl(i) != list) window->RemoveControl(window->GetControl(i));
  }
  list->RemoveAllRows();
  // Only the list is left: dropping the rows neither fails on the missing editors nor takes out
  // another control.
  EXPECT_EQ(window->GetControlCount(), 1);
}

TEST_F(ListTest, LosingTheFocusDropsThePressedButtonAndTheColumnDrag) {
  ControlList* list = MakeList(2);
  list->OnMouseLButtonDown(1, Inside(*list, list->GetRow(1)->buttons[2]));
  ASSERT_NE(list->GetPressedButton(), nullptr);
  list->OnKillFocus(nullptr);
  EXPECT_EQ(list->GetPressedButton(), nullptr);
  // The release is on the very button that was pressed, so only the forgotten press keeps the
  // remove action from being sent.
  list->OnMouseLButtonUp(0, Inside(*list, list->GetRow(1)->buttons[2]));
  EXPECT_TRUE(host.actions.empty());
}

TEST_F(ListTest, PanelBuilderMakesTheListWithItsHeightAndButtons) {
  Dialog dialog(window);
  Control* group = dialog.AddGroup(nullptr, 0x1000, Dialog::kGroupOuter);
  Control* made = dialog.AddList(group, kListId, 120, 2);
  ASSERT_NE(made, nullptr);
  // Checked before the static_cast below, which would accept a control of another type without
  // complaint.
  ASSERT_EQ(made->GetControlType(), Control::kTypeList);
  auto* list = static_cast<ControlList*>(made);
  EXPECT_EQ(list->GetRowButtonMode(), 2);
  EXPECT_EQ(list->GetHeight(), 120);
  EXPECT_EQ(list->GetParent(), group);
  EXPECT_EQ(list->GetWindow(), window);
  // Here the window's own start-up makes the list ask the host, in place of MakeList's direct
  // call: two widths, and three rows with the add row.
  window->InitControls();
  EXPECT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetRowCount(), 4);
  // A window made again asks for the columns again rather than piling them up.
  window->InitControls();
  EXPECT_EQ(list->GetColumnCount(), 2);
}

// Two pages, each with a host of its own.
class TabTest : public WindowFixture {
 protected:
  struct PageHost : WindowHost {
    String GetClassName() const override { return u"PageHost"; }
    // Reads only the code, which for a tab is the id of its item, so no cast is needed.
    void OnControlAction(std::int32_t, const ListAction& action) override { selected.push_back(action.code); }
    std::vector<std::int32_t> selected;
  };

  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 400, 300));
    tab = new ControlTab(window);
    window->AddControl(tab);
    tab->Create(10, 10, 300, 200, 0);
    for (std::int32_t i = 0; i < 2; ++i) {
      // The page is given no rectangle; the tab control lays it out.
      pages[i] = new Control(window);
      window->AddControl(pages[i]);
      auto* item = new TabItem;
      item->page = pages[i];
      item->host = &hosts[i];
      item->id = 10 + i;
      ASSERT_TRUE(tab->AddItem(item));
    }
  }
  // Selecting a tab leaves the window bound to a member of hosts, so it is unbound before the
  // controls go.
  void TearDown() override {
    window->SetHost(nullptr);
    window->RemoveControls(true);
    WindowFixture::TearDown();
  }
  // The tab control's own point of the window point.
  PointInt Local(std::int32_t x, std::int32_t y) const { return PointInt{x - tab->GetX(), y - tab->GetY()}; }

  Window* window = nullptr;
  ControlTab* tab = nullptr;
  Control* pages[2] = {};
  PageHost hosts[2];
};

TEST_F(TabTest, SelectingAnotherTabBindsItsHostAndTheSelectedOneSendsNothing) {
  // Adding items selects none of them, and until a tab is selected every page stays visible.
  EXPECT_EQ(tab->GetSelectedId(), -1);
  EXPECT_TRUE(pages[0]->GetVisibleOption());
  EXPECT_TRUE(pages[1]->GetVisibleOption());
  EXPECT_EQ(pages[0]->GetParent(), tab);

  tab->SelectTab(10);
  EXPECT_EQ(window->GetHost(), &hosts[0]);
  EXPECT_TRUE(pages[0]->GetVisibleOption());
  EXPECT_FALSE(pages[1]->GetVisibleOption());

  // Without text extents every top tab is 12 wide: the first from x + 2, the next 13 on.
  DrawContext context;
  // The tabs get their rectangles here, so this has to come before the presses that are to hit
  // them.
  tab->Paint(context);
  EXPECT_EQ(tab->GetItem(1)->tabRect.left, 10 + 2 + 13);
  // x = 14 is in the first tab, 12 to 24, which is already selected.
  tab->OnMouseLButtonDown(1, Local(14, 14));
  EXPECT_EQ(tab->GetSelectedId(), 10);
  // Covers the SelectTab call as well: selecting from code told the host nothing either.
  EXPECT_TRUE(hosts[0].selected.empty());

  // x = 28 is in the second tab, 25 to 37.
  tab->OnMouseLButtonDown(1, Local(28, 14));
  EXPECT_EQ(tab->GetSelectedId(), 11);
  EXPECT_EQ(window->GetHost(), &hosts[1]);
  // The old host is let go, so it no longer takes itself to be in a window.
  EXPECT_EQ(hosts[0].GetWindow(), nullptr);
  EXPECT_FALSE(pages[0]->GetVisibleOption());
  EXPECT_TRUE(pages[1]->GetVisibleOption());
  // The new host hears the id of its own tab.
  EXPECT_EQ(hosts[1].selected, std::vector<std::int32_t>{11});

  // Outside every tab nothing changes.
  tab->OnMouseLButtonDown(1, Local(200, 100));
  EXPECT_EQ(tab->GetSelectedId(), 11);
}

TEST_F(TabTest, PagesFillTheAreaBesideTheStrip) {
  struct Case {
    std::int32_t style;
    RectInt page;
    RectInt secondTab;
  };
  // The control spans 10 to 310 by 10 to 210. The page keeps 2 pixels from the edges, except on
  // the strip's side, where it starts 22 down for the top style and 30 in for the left one.
  const Case cases[] = {
      {ControlTab::kStyleTop, {12, 32, 308, 208}, {25, 12, 37, 16}},
      {ControlTab::kStyleLeft, {40, 12, 308, 208}, {14, 39, 39, 64}},
  };
  for (const Case& c : cases) {
    tab->SetStyle(c.style);
    // -1 keeps a value as it is, so this only lays the pages out again in the new style.
    tab->SetRect(-1, -1, -1, -1);
    const RectInt page = pages[0]->GetRect();
    EXPECT_EQ(page.left, c.page.left) << c.style;
    EXPECT_EQ(page.top, c.page.top) << c.style;
    EXPECT_EQ(page.right, c.page.right) << c.style;
    EXPECT_EQ(page.bottom, c.page.bottom) << c.style;
    DrawContext context;
    tab->Paint(context);
    const RectInt& second = tab->GetItem(1)->tabRect;
    EXPECT_EQ(second.left, c.secondTab.left) << c.style;
    EXPECT_EQ(second.top, c.secondTab.top) << c.style;
    EXPECT_EQ(second.right, c.secondTab.right) << c.style;
    EXPECT_EQ(second.bottom, c.secondTab.bottom) << c.style;
  }
  // Removing the items leaves the pages to the window.
  tab->RemoveAllItems();
  EXPECT_EQ(tab->GetItemCount(), 0);
  // The tab control and its two pages.
  EXPECT_EQ(window->GetControlCount(), 3);
}

TEST(ControlCollectionTest, PreferredSizeAndLayoutFollowOrientationBorderAndCollapse) {
  struct Case {
    std::int32_t orientation;
    std::int32_t frame;
    std::int32_t width;
    std::int32_t height;
    PointInt second;
  };
  // Two children of 40 x 10 and 30 x 20, the second moved by (5, 1).
  const Case cases[] = {
      {ControlCollection::kSideBySide, Control::kFrameNone, 40 + 30 + 5, 20, {100 + 40 + 5, 50 + 1}},
      {ControlCollection::kSideBySide, Control::kFrameSingle, 75 + 4, 20 + 4, {102 + 40 + 5, 52 + 1}},
      {ControlCollection::kOneUnderTheOther, Control::kFrameDouble, 40 + 6, 30 + 6, {103 + 5, 53 + 10 + 1}},
  };
  for (const Case& c : cases) {
    ControlCollection collection(nullptr);
    Control first(nullptr);
    Control second(nullptr);
    first.SetRect(0, 0, 40, 10);
    second.SetRect(0, 0, 30, 20);
    collection.SetOrientation(c.orientation);
    collection.SetFrameStyle(c.frame);
    collection.AddItem(new CollectionItem{&first, 0, 0});
    collection.AddItem(new CollectionItem{&second, 5, 1});
    // Adding the item makes the collection the parent, without a separate call.
    EXPECT_EQ(second.GetParent(), &collection);
    EXPECT_EQ(collection.GetWidth(), c.width);
    EXPECT_EQ(collection.GetHeight(), c.height);
    // Only the position is given; -1 keeps the size the collection worked out for itself.
    collection.SetRect(100, 50, -1, -1);
    EXPECT_EQ(second.GetX(), c.second.x);
    EXPECT_EQ(second.GetY(), c.second.y);
    // The layout moves the child but does not stretch it.
    EXPECT_EQ(second.GetWidth(), 30);

    // A stored flag counts over the control's own state and follows SetExpanded.
    bool collapsed = true;
    // The collection keeps the pointer and writes through it later, so the flag has to live as
    // long as it is bound.
    collection.SetCollapsedFlag(&collapsed);
    EXPECT_FALSE(collection.IsExpanded());
    // Collapsed, the content takes no length, although both children are still in the collection.
    EXPECT_EQ(collection.GetContentLength(), 0);
    collection.SetExpanded(true);
    EXPECT_FALSE(collapsed);
  }
}

}  // namespace
}  // namespace QEL
