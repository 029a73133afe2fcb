/*
 * Checks that a PickerList fills itself through its window's callbacks and reports clicks back to
 * that window. ListWindow answers the column and row requests and records each announced action.
 * The one test places the list in a floating window, calls its mouse handlers directly, then
 * rebuilds with more rows and scrolls. The window's row count must be set before a rebuild,
 * because the list gets its rows through GetListRows.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "library/data/WindowHost.h"
#include "library/gui/PickerList.h"

namespace QEL {
namespace {

// Fills the list with numbered rows and records what it announces.
struct ListWindow : Window {
  bool GetListColumns(Control* control) override {
    static_cast<PickerList*>(control)->AddColumn(u"Name", 120);
    return true;
  }
  bool GetListRows(Control* control) override {
    auto* list = static_cast<PickerList*>(control);
    for (std::int32_t i = 0; i < rows; ++i) list->SetCellText(list->NewRow(), 0, String::FromIntDefault(i));
    ++rebuilds;
    return true;
  }
  void ControlNotifyAction(Control*, const ListAction& action) override {
    actions.emplace_back(action.code, action.row);
  }
  std::int32_t rows = 3;
  std::int32_t rebuilds = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> actions;
};

class PickerListTest : public WindowFixture {};

TEST_F(PickerListTest, ClicksAnnounceTheRowUnderThePointer) {
  auto* window = new ListWindow;
  auto* list = new PickerList(window);
  window->AddControl(list);
  list->Create(0, 0, 200, 150, 1);
  ASSERT_TRUE(CreateFloating(*window, 100, 100, 220, 170));
  ASSERT_EQ(list->GetRowCount(), 3);
  EXPECT_EQ(list->GetCellText(2, 0).ToUtf8(), "2");
  EXPECT_EQ(list->GetCellText(3, 0).ToUtf8(), "");
  EXPECT_EQ(list->GetContentHeight(), 57);
  EXPECT_EQ(list->GetContentWidth(), 128);

  // Rows are 19 high and follow the header: y 36 is the last line of row 0 and 37 the first of row
  // 1. Row 2 ends at 74, so 80 is below the rows, is announced as -1 and clears the selection.
  const struct {
    std::int32_t y;
    bool doubleClick;
    std::int32_t code;
    std::int32_t row;
  } cases[] = {{19, false, 1, 0}, {36, false, 1, 0}, {37, false, 1, 1}, {60, true, 2, 2}, {80, false, 1, -1}};
  for (const auto& c : cases) {
    window->actions.clear();
    if (c.doubleClick)
      list->OnMouseLButtonDouble(0, PointInt{40, c.y});
    else
      list->OnMouseLButtonDown(0, PointInt{40, c.y});
    list->OnMouseLButtonUp(0, PointInt{40, c.y});
    ASSERT_EQ(window->actions.size(), 1u) << c.y;
    EXPECT_EQ(window->actions[0], std::make_pair(c.code, c.row)) << c.y;
    EXPECT_EQ(list->GetSelectedRow(), c.row);
  }
  // The header announces nothing.
  window->actions.clear();
  list->OnMouseLButtonDown(0, PointInt{40, 10});
  EXPECT_TRUE(window->actions.empty());

  // A rebuild asks the window again and keeps the selection.
  list->SetSelectedRow(1);
  window->rows = 40;
  list->Rebuild();
  // 40 and not 43: the old rows are dropped before the window is asked again.
  EXPECT_EQ(list->GetRowCount(), 40);
  EXPECT_EQ(list->GetSelectedRow(), 1);
  list->ScrollToRow(10);
  // The scroll leaves one row above the requested one: 9 * 19 = 171 puts row 9 on top, so y 19
  // hits row 9.
  EXPECT_EQ(list->GetScrollY(), 9 * 19);
  EXPECT_EQ(list->HitTestRow(PointInt{40, 19}), 9);
  window->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
}

}  // namespace
}  // namespace QEL
