/*
 * Drives a tree control through its mouse, cursor, tooltip, drag and lookup calls, and checks what
 * it selects, which records its window receives and which cursor it asks for. Many tests build the
 * fixture's five-row tree, call the handlers directly with control coordinates from Row, and
 * compare window->records, the "kind:tags" texts the window writes for its notifications. The
 * window also hosts the drag: it fills the drag list on the start record and supplies the answer
 * that picks the cursor. Records pile up until a test clears them, so the place of a clear decides
 * what a comparison covers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeFixture.h"
#include "library/gui/DragDropClient.h"

namespace QEL {
namespace {

class Trees : public TreeFixture {};

// The table pins when a click takes effect. A press on a selected row, or with Ctrl, leaves the
// selection alone because it may still become a drag; the release settles it. A press on an
// unselected row, or with Shift, acts at once. Kind 0 lists the selected tags, kind 3 follows with
// no tags once the click is settled, and kind 7 is the right release, so "0:0,2" reports rows 0
// and 2 as selected.
TEST_F(Trees, ClicksSelectOnPressOrReleaseAndReportTheirRecords) {
  enum Button { kLeftDown, kLeftUp, kRightDown, kRightUp };
  constexpr std::int32_t kCtrl = 0x10;
  constexpr std::int32_t kShift = 0x20;
  // The tree has rows 0 to 4, which end at y 18 + 21 * 5 = 123; Row(6) gives y 154, still inside
  // the 200-pixel control but below them.
  constexpr std::int32_t kEmpty = 6;
  struct Step {
    Button button;
    std::int32_t row;
    std::int32_t flags;
    const char* selected;
    // The exact records of this step, in order; an empty list demands that the step sends nothing.
    std::vector<std::string> records;
  };
  struct Case {
    const char* name;
    // One character per row in row order. The setup loop indexes it by row number, so it needs
    // five characters for this tree.
    const char* selectedBefore;
    // -1 matches no row in the setup loop, so the case starts without a current row.
    std::int32_t currentBefore;
    std::vector<Step> steps;
    std::int32_t currentAfter;
  };
  const Case cases[] = {
      {"a plain click on a selected row selects it alone only on release",
       "10100",
       0,
       {{kLeftDown, 2, 0, "10100", {}}, {kLeftUp, 2, 0, "00100", {"0:2", "3:"}}},
       2},
      {"a plain click on another row selects it on the press",
       "10100",
       0,
       {{kLeftDown, 1, 0, "01000", {"0:1"}}, {kLeftUp, 1, 0, "01000", {"3:"}}},
       1},
      {"Ctrl toggles on release and the record holds the whole selection",
       "10000",
       0,
       {{kLeftDown, 2, kCtrl, "10000", {}}, {kLeftUp, 2, kCtrl, "10100", {"0:0,2", "3:"}}},
       2},
      {"Ctrl on a selected row deselects it and leaves no current row",
       "10100",
       2,
       {{kLeftDown, 2, kCtrl, "10100", {}}, {kLeftUp, 2, kCtrl, "10000", {"0:0", "3:"}}},
       -1},
      {"Shift without a current row selects from the first row down",
       "00000",
       -1,
       {{kLeftDown, 2, kShift, "11100", {"0:0,1,2"}}, {kLeftUp, 2, kShift, "11100", {"3:"}}},
       -1},
      {"Shift selects from the current row to the clicked one",
       "01000",
       1,
       {{kLeftDown, 3, kShift, "01110", {"0:1,2,3"}}, {kLeftUp, 3, kShift, "01110", {"3:"}}},
       1},
      {"Shift upwards from the current row",
       "00010",
       3,
       {{kLeftDown, 1, kShift, "01110", {"0:1,2,3"}}, {kLeftUp, 1, kShift, "01110", {"3:"}}},
       3},
      {"Ctrl and Shift change nothing",
       "01000",
       1,
       {{kLeftDown, 3, kCtrl | kShift, "01000", {"0:"}}, {kLeftUp, 3, kCtrl | kShift, "01000", {"3:"}}},
       1},
      {"a click on empty space clears the selection and keeps the current row",
       "01100",
       1,
       {{kLeftDown, kEmpty, 0, "00000", {"0:", "3:"}}, {kLeftUp, kEmpty, 0, "00000", {}}},
       1},
      {"a Ctrl click on empty space changes nothing",
       "01100",
       1,
       {{kLeftDown, kEmpty, kCtrl, "01100", {}}},
       1},
      {"a right click on an unselected row selects it and reports on release",
       "10000",
       0,
       {{kRightDown, 3, 0, "00010", {"0:3", "3:"}}, {kRightUp, 3, 0, "00010", {"7:"}}},
       3},
      {"a right click on a selected row changes nothing",
       "10100",
       0,
       {{kRightDown, 2, 0, "10100", {}}, {kRightUp, 2, 0, "10100", {"7:"}}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlTree* tree = MakeTree();
    for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) {
      tree->GetRow(i)->SetSelected(c.selectedBefore[i] == '1');
      tree->GetRow(i)->SetCurrent(i == c.currentBefore);
    }
    for (const Step& step : c.steps) {
      // Clearing before each step ties a record to the press or the release that sent it, which is
      // the difference the table is about.
      window->records.clear();
      const PointInt point = Row(step.row);
      switch (step.button) {
        case kLeftDown:
          tree->OnMouseLButtonDown(step.flags, point);
          break;
        case kLeftUp:
          tree->OnMouseLButtonUp(step.flags, point);
          break;
        case kRightDown:
          tree->OnMouseRButtonDown(step.flags, point);
          break;
        case kRightUp:
          tree->OnMouseRButtonUp(step.flags, point);
          EXPECT_EQ(window->rightPoint.x, point.x);
          EXPECT_EQ(window->rightPoint.y, point.y);
          break;
      }
      EXPECT_EQ(Selected(*tree), step.selected) << "after step " << step.button;
      EXPECT_EQ(window->records, step.records) << "after step " << step.button;
    }
    EXPECT_EQ(CurrentRow(*tree), c.currentAfter);
    // Whatever the modifiers or the button, no press may stay pending; the next move would
    // otherwise count as part of a drag.
    EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseIdle);
    window->RemoveControl(tree);
  }
}

TEST_F(Trees, TheExpandBoxFoldsARowAndAnUnexpandedBranchTintsItsRow) {
  ControlTree* tree = MakeTree();
  // A2's box: indentation end 12, box x 4..13, y 5..14 of the row.
  const PointInt box{2 + 12 + 8, ControlTree::kHeaderHeight + ControlTree::kRowPitch * 2 + 9};
  tree->UpdateCursor(0, box);
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorHand);
  // Folding happens on the press and sends one record of its own kind, 2, with the folded row's
  // tag. A2a leaves the row list, so B, tagged 4, moves up to index 3.
  tree->OnMouseLButtonDown(0, box);
  EXPECT_EQ(window->records, (std::vector<std::string>{"2:2"}));
  ASSERT_EQ(tree->GetRowCount(), 4);
  EXPECT_EQ(tree->GetRow(3)->GetTag(), 4);
  EXPECT_EQ(Selected(*tree), "0000") << "the box selects nothing";
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseIdle);
  // A leaf has no box: the same spot on A1 is a plain press.
  tree->OnMouseLButtonDown(0, PointInt{box.x, box.y - ControlTree::kRowPitch});
  EXPECT_EQ(Selected(*tree), "0100");
  tree->OnMouseLButtonUp(0, PointInt{box.x, box.y - ControlTree::kRowPitch});
}

TEST_F(Trees, GeometryLookupsAndContentSize) {
  ControlTree* tree = MakeEmptyTree();
  // Without columns or rows the content still measures 80 by 20. One 200-pixel column gives 200 +
  // 17, and a second of 100 gives 300 + 18: each column adds its width and one pixel to a fixed
  // 16.
  tree->RebuildRows();
  EXPECT_EQ(tree->GetContentWidth(), 80);
  EXPECT_EQ(tree->GetContentHeight(), 20);
  tree->AddColumn(new ColumnInfo(u"Objects", 200));
  tree->RebuildRows();
  EXPECT_EQ(tree->GetContentWidth(), 217);
  tree->AddColumn(new ColumnInfo(u"Modifiers", 100));
  tree->RebuildRows();
  EXPECT_EQ(tree->GetContentWidth(), 318);
  window->RemoveControl(tree);

  tree = MakeTree();
  EXPECT_EQ(tree->GetContentHeight(), 21 * 5 + 20);
  EXPECT_EQ(tree->GetRow(-1), nullptr);
  EXPECT_EQ(tree->GetRow(tree->GetRowCount()), nullptr);
  struct Hit {
    PointInt point;
    std::int32_t row;
    std::int32_t y;
    bool margin;
  };
  // Row 0 starts at 18 under the header and is 21 high, so y 38 is its last pixel (offset 20) and
  // y 39 opens row 1. For y 50 the offset is 50 - 39 = 11. On row 1 the margin ends between x 49
  // and 50. The last point lies just below row 4 and hits nothing.
  const Hit hits[] = {
      {{100, 18}, 0, 0, false},  {{100, 38}, 0, 20, false}, {{100, 39}, 1, 0, false},
      {{49, 50}, 1, 11, true},   {{50, 50}, 1, 11, false},   {{100, 18 + 21 * 5}, -1, 0, false},
  };
  for (const Hit& h : hits) {
    std::int32_t x = 0;
    // The starting values differ from what the first hits expect, so an output that HitTest leaves
    // unwritten shows up as a failure.
    std::int32_t y = -1;
    bool margin = true;
    TreeItem* item = tree->HitTest(h.point, &x, &y, nullptr, nullptr, &margin);
    EXPECT_EQ(item ? item->GetTag() : -1, h.row) << h.point.x << "," << h.point.y;
    if (!item) continue;
    EXPECT_EQ(y, h.y);
    EXPECT_EQ(margin, h.margin) << h.point.x;
  }
}

TEST_F(Trees, CellsAreHitByColumnsOrIconCells) {
  struct Case {
    std::int32_t mode;
    std::int32_t x;
    std::int32_t column;
  };
  // Columns 100 and 80: text cells follow the first column; icon cells are 20 wide after it.
  const Case cases[] = {
      {ControlTree::kLayoutColumns, 50, -1}, {ControlTree::kLayoutColumns, 2 + 100, 0},
      {ControlTree::kLayoutColumns, 2 + 179, 0}, {ControlTree::kLayoutColumns, 2 + 180, -1},
      {ControlTree::kLayoutIcons, 2 + 101, -1},  {ControlTree::kLayoutIcons, 2 + 102, 0},
      {ControlTree::kLayoutIcons, 2 + 120, 0},   {ControlTree::kLayoutIcons, 2 + 121, 1},
      {ControlTree::kLayoutIcons, 2 + 140, 1},   {ControlTree::kLayoutIcons, 2 + 141, -1},
  };
  // Content starts at x 2. In the column layout cell 0 fills the second column, offsets 100 to
  // 179. In the icon layout the 80-pixel width of that column plays no part: cell 0 covers offsets
  // 102 to 120 and cell 1 covers 121 to 140.
  for (const Case& c : cases) {
    ControlTree* tree = MakeEmptyTree(c.mode);
    tree->AddColumn(new ColumnInfo(u"Objects", 100));
    tree->AddColumn(new ColumnInfo(u"More", 80));
    TreeItem* item = Item(u"Row", 0);
    item->AddCell(new TreeListItem(u"first", 5, false));
    item->AddCell(new TreeListItem(u"second", 6, false));
    tree->GetRoot()->AddChild(item);
    tree->RebuildRows();
    // -5 is neither a cell index nor the -1 for no cell, so the check below also proves that
    // HitTest writes the column on a miss.
    std::int32_t column = -5;
    TreeListItem* cell = nullptr;
    // The row is found at each x in the table, even where no cell is; a missing cell must not lose
    // the item.
    EXPECT_EQ(tree->HitTest(PointInt{c.x, 25}, nullptr, nullptr, &column, &cell, nullptr), item);
    EXPECT_EQ(column, c.column) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(cell, c.column >= 0 ? item->GetCell(c.column) : nullptr);
    window->RemoveControl(tree);
  }
}

TEST_F(Trees, AColumnBorderDragNeverGoesBelowThirtyTwoPixels) {
  ControlTree* tree = MakeTree();
  tree->AddColumn(new ColumnInfo(u"Objects", 200));
  // The column's border is at 2 + 200 = 202. It can still be grabbed at 205, three pixels to the
  // right, but no longer at 206.
  tree->UpdateCursor(0, PointInt{205, 8});
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorColumnSize);
  tree->UpdateCursor(0, PointInt{206, 8});
  EXPECT_EQ(window->GetCursorId(), 0);
  // Widths follow the motion since the press, not the pointer's position: pressing at 204 and
  // moving to 254 adds 50, which makes 250.
  tree->OnMouseLButtonDown(0, PointInt{204, 8});
  tree->OnMouseMove(0, PointInt{254, 8});
  EXPECT_EQ(tree->GetColumn(0)->width, 250);
  EXPECT_EQ(tree->GetContentWidth(), 267);
  // The motion of -754 takes the running width from 250 to -504, while the column itself stops at
  // 32.
  tree->OnMouseMove(0, PointInt{-500, 8});
  EXPECT_EQ(tree->GetColumn(0)->width, 32);
  // The running width keeps the motion past the minimum.
  tree->OnMouseMove(0, PointInt{-400, 8});
  EXPECT_EQ(tree->GetColumn(0)->width, 32);
  // The running width went from -504 to -404 and now gains 700, giving 296, the same as 200 + (300
  // - 204). Adding the motion to the clamped 32 instead would detach the border from the pointer.
  tree->OnMouseMove(0, PointInt{300, 8});
  EXPECT_EQ(tree->GetColumn(0)->width, 296);
  tree->OnMouseLButtonUp(0, PointInt{300, 8});
  tree->OnMouseMove(0, PointInt{400, 8});
  EXPECT_EQ(tree->GetColumn(0)->width, 296) << "released";
  EXPECT_TRUE(window->records.empty());
}

TEST_F(Trees, TheToolTipIsTheHoveredRowsText) {
  ControlTree* tree = MakeTree();
  tree->OnMouseMove(0, Row(1));
  // The question compares the hovered row with the one whose tip was fetched last. GetToolTip
  // moves that mark, so the same question after it answers false.
  EXPECT_TRUE(tree->IsToolTipChangedAt(Row(1)));
  EXPECT_EQ(tree->GetToolTip(Row(1)).ToUtf8(), "A1");
  EXPECT_FALSE(tree->IsToolTipChangedAt(Row(1)));
  tree->OnMouseMove(0, PointInt{150, Row(1).y + 3});
  EXPECT_FALSE(tree->IsToolTipChangedAt(Row(1))) << "the same row";
  tree->OnMouseMove(0, Row(3));
  EXPECT_EQ(tree->GetToolTip(Row(3)).ToUtf8(), "A2a");
  // Row(7) lies below the five rows: leaving the rows counts as a change too, and its tip is the
  // empty text.
  tree->OnMouseMove(0, Row(7));
  EXPECT_TRUE(tree->IsToolTipChangedAt(Row(7)));
  EXPECT_EQ(tree->GetToolTip(Row(7)).ToUtf8(), "");
  // Refilling deletes the hovered row: the next hover over the same place is a new row.
  tree->OnMouseMove(0, Row(0));
  // Fetching A's tip makes A the row already shown. The change reported after the refill can then
  // only come from the new row at the same place.
  tree->GetToolTip(Row(0));
  tree->Clear();
  tree->GetRoot()->AddChild(Item(u"New", 0));
  tree->RebuildRows();
  tree->OnMouseMove(0, Row(0));
  EXPECT_TRUE(tree->IsToolTipChangedAt(Row(0)));
  EXPECT_EQ(tree->GetToolTip(Row(0)).ToUtf8(), "New");
}

// Records what it is offered.
struct RecordingClient : DragDropClient {
  using DragDropClient::DragDropClient;
  bool CanDrop(void* source, const PointInt&) override {
    offered = DragSource::From(source);
    return accepts;
  }
  void Drop(void* source, const PointInt& point) override {
    dropped = DragSource::From(source);
    dropPoint = point;
  }
  // The answer CanDrop gives; tests switch it to turn the same client from a taker into a refuser.
  bool accepts = true;
  DragSource* offered = nullptr;
  DragSource* dropped = nullptr;
  PointInt dropPoint;
};

// Follows one drag from press to drop. The start record goes out first and the window fills the
// drag list while handling it; over records then ask for an answer, and the release sends the drop
// record. UpdateCursor is called before OnMouseMove at each point, so the cursor has to recognise
// a starting drag from the distance alone.
TEST_F(Trees, ADragStartsPastThreePixelsAndTheHostChoosesTheCursor) {
  ControlTree* tree = MakeTree();
  BaseClass first;
  BaseClass second;
  window->payload = {&first, &second};
  const PointInt press = Row(1);
  tree->OnMouseLButtonDown(0, press);
  window->records.clear();
  // Three pixels in either direction still count as a click in progress: no cursor, no record and
  // no change of state. The fourth pixel starts the drag.
  for (const PointInt& still : {PointInt{press.x + 3, press.y}, PointInt{press.x, press.y - 3}}) {
    tree->UpdateCursor(0, still);
    tree->OnMouseMove(0, still);
    EXPECT_EQ(window->GetCursorId(), 0);
    EXPECT_EQ(tree->GetMouseState(), ControlTree::kMousePressed);
  }
  EXPECT_TRUE(window->records.empty());
  const PointInt moved{press.x + 4, press.y};
  tree->UpdateCursor(0, moved);
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDrag);
  tree->OnMouseMove(0, moved);
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseDragging);
  // The start asks the host about the row under the point at once.
  EXPECT_EQ(window->records, (std::vector<std::string>{"4:1", "5:1"}));
  // Both payload objects arrived while the start record was handled, so the list is complete
  // before anything asks about a target.
  ASSERT_EQ(tree->GetDragList().objects.GetCount(), 2);
  EXPECT_EQ(tree->GetDragList().client, &tree->GetDropClient());

  struct Answer {
    std::int32_t result;
    std::int32_t cursor;
  };
  // Answers 1, 2 and 3 each have a cursor of their own. 0 and an unknown value such as 7 fall back
  // to the plain drag cursor.
  const Answer answers[] = {{1, ControlTree::kCursorDragMove},
                            {2, ControlTree::kCursorDragInsert},
                            {3, ControlTree::kCursorDragTarget},
                            {0, ControlTree::kCursorDrag},
                            {7, ControlTree::kCursorDrag}};
  for (const Answer& a : answers) {
    window->records.clear();
    window->answer = a.result;
    tree->UpdateCursor(0, Row(3));
    EXPECT_EQ(window->records, (std::vector<std::string>{"5:3"}));
    EXPECT_EQ(window->GetCursorId(), a.cursor) << a.result;
  }
  window->records.clear();
  tree->OnMouseLButtonUp(0, Row(3));
  EXPECT_EQ(window->records, (std::vector<std::string>{"6:3"}));
  // The fixture starts this field at -2, so -1 shows that the drop record was handled and named no
  // column.
  EXPECT_EQ(window->dropColumn, -1);
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseIdle);
  for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) EXPECT_FALSE(tree->GetRow(i)->IsDragFlagged());
}

TEST_F(Trees, APressOnASelectedRowDragsTheWholeSelection) {
  struct Case {
    std::int32_t pressed;
    std::int32_t flags;
    const char* record;
  };
  // A press on selected row 2 drags both selected rows, with or without Ctrl. Unselected row 1
  // goes alone: a plain press has just selected it by itself, and under Ctrl the selected rows 0
  // and 2 stay behind.
  const Case cases[] = {{2, 0, "4:0,2"}, {2, 0x10, "4:0,2"}, {1, 0x10, "4:1"}, {1, 0, "4:1"}};
  for (const Case& c : cases) {
    ControlTree* tree = MakeTree();
    tree->GetRow(0)->SetSelected(true);
    tree->GetRow(2)->SetSelected(true);
    tree->OnMouseLButtonDown(c.flags, Row(c.pressed));
    window->records.clear();
    // Ten pixels pass the threshold. No payload is set, so the start record stands alone with no
    // over record after it.
    tree->OnMouseMove(c.flags, PointInt{Row(c.pressed).x, Row(c.pressed).y + 10});
    EXPECT_EQ(window->records, (std::vector<std::string>{c.record})) << c.pressed << " " << c.flags;
    tree->OnMouseLButtonUp(c.flags, Row(c.pressed));
    window->RemoveControl(tree);
  }
}

// With no payload the window adds nothing to the drag list. The drag still runs and keeps its
// cursor, but the window is not asked about targets and hears of no drop.
TEST_F(Trees, AnEmptyDragListSendsNoOverOrDropRecords) {
  ControlTree* tree = MakeTree();
  tree->OnMouseLButtonDown(0, Row(0));
  tree->OnMouseMove(0, Row(2));
  window->records.clear();
  tree->UpdateCursor(0, Row(3));
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDrag);
  tree->OnMouseLButtonUp(0, Row(3));
  EXPECT_TRUE(window->records.empty());
}

TEST_F(Trees, ADragWithoutDraggingEnabledNeverStarts) {
  ControlTree* tree = MakeTree(ControlTree::kLayoutPlain, false);
  tree->OnMouseLButtonDown(0, Row(0));
  tree->UpdateCursor(0, Row(4));
  EXPECT_EQ(window->GetCursorId(), 0);
  tree->OnMouseMove(0, Row(4));
  // However far the pointer moves, the press stays a press, and its release ends like that of an
  // ordinary click.
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMousePressed);
  tree->OnMouseLButtonUp(0, Row(4));
  EXPECT_EQ(window->records.back(), "3:");
}

// Outside the control the tree no longer asks its own window. It looks for a drop client under the
// pointer, lets CanDrop choose the cursor and hands over its drag list on release.
TEST_F(Trees, DropsOutsideTheTreeGoToTheDropClientUnderThePoint) {
  auto* other = new Window;
  ASSERT_TRUE(CreateFloating(*other, 600, 100, 100, 100));
  other->Show(true);
  RecordingClient client(other, nullptr);
  drops.Add(&client);
  // Taken before the tree exists, so that the tree's own entry can be seen to come and go.
  const std::int32_t clients = drops.GetCount();
  ControlTree* tree = MakeTree();
  EXPECT_EQ(drops.GetCount(), clients + 1) << "the tree's own client joins the list";
  BaseClass object;
  window->payload = {&object};
  tree->OnMouseLButtonDown(0, Row(1));
  tree->OnMouseMove(0, Row(3));
  const RectInt screen = tree->GetScreenRect();
  const PointInt over = other->ClientToScreen(PointInt{50, 50});
  // Handlers take control coordinates, so the screen point is made relative to the tree's corner;
  // it may lie far outside the control's bounds.
  const PointInt outside{over.x - screen.left, over.y - screen.top};
  tree->UpdateCursor(0, outside);
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDragTarget);
  ASSERT_NE(client.offered, nullptr);
  EXPECT_EQ(client.offered->GetSingleObject(), &object);
  client.accepts = false;
  tree->UpdateCursor(0, outside);
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDrag);
  // Past the tree but over nothing that takes it.
  tree->UpdateCursor(0, PointInt{-20, 30});
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDrag);
  client.accepts = true;
  window->records.clear();
  tree->OnMouseLButtonUp(0, outside);
  // The client gets the tree's own list rather than a copy, with the tree's client as its origin,
  // and the point in screen coordinates.
  ASSERT_EQ(client.dropped, &tree->GetDragList());
  EXPECT_EQ(client.dropped->client, &tree->GetDropClient());
  EXPECT_EQ(client.dropPoint.x, over.x);
  EXPECT_EQ(client.dropPoint.y, over.y);
  EXPECT_TRUE(window->records.empty()) << "no drop record of the tree's own";
  window->RemoveControl(tree);
  EXPECT_EQ(drops.GetCount(), clients) << "a removed tree leaves the list";
  // The list was given the address of a local, which has to come out again before the test
  // returns.
  drops.Remove(&client);
}

TEST_F(Trees, APlainTreeRefusesDrops) {
  ControlTree* tree = MakeTree();
  BaseClass object;
  DragSource source;
  // The source holds an object and the point lies on row 1, so the refusal is due neither to an
  // empty drag nor to a miss.
  source.objects.Add(&object);
  const RectInt screen = tree->GetScreenRect();
  EXPECT_FALSE(tree->GetDropClient().CanDrop(&source, PointInt{screen.left + Row(1).x, screen.top + Row(1).y}));
}

TEST_F(Trees, LosingTheFocusEndsAPressAndADrag) {
  ControlTree* tree = MakeTree();
  tree->OnMouseLButtonDown(0, Row(1));
  tree->OnMouseMove(0, Row(3));
  ASSERT_TRUE(tree->GetRow(1)->IsDragFlagged());
  // No button release may follow once the focus is gone, so the drag flags, the mouse state and
  // the cursor have to be reset here.
  tree->OnKillFocus(nullptr);
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseIdle);
  EXPECT_FALSE(tree->GetRow(1)->IsDragFlagged());
  EXPECT_EQ(window->GetCursorId(), 0);
}

TEST_F(Trees, ScrollingToTheSelectionPutsItOneRowBelowTheTop) {
  ControlTree* tree = MakeEmptyTree();
  for (std::int32_t i = 0; i < 40; ++i) tree->GetRoot()->AddChild(Item(u"Row", i));
  tree->RebuildRows();
  tree->ScrollToSelection();
  EXPECT_EQ(tree->GetScrollY(), 0) << "nothing selected";
  tree->GetRow(20)->SetSelected(true);
  tree->ScrollToSelection();
  // Row 19 is at the top, which leaves one row of context above the selected row 20. The hit at y
  // 44 falls in the second visible row, 39 to 59.
  EXPECT_EQ(tree->GetScrollY(), 21 * 19);
  EXPECT_EQ(tree->HitTest(PointInt{100, 18 + 21 + 5}, nullptr, nullptr, nullptr, nullptr, nullptr), tree->GetRow(20));
}

TEST_F(Trees, LastFlagsFollowTheVisibleSiblings) {
  ControlTree* tree = MakeTree();
  std::string last;
  for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) last += tree->GetRow(i)->IsLast() ? '1' : '0';
  EXPECT_EQ(last, "00111");
  // RebuildRows has already set the flags. Wiping them shows that UpdateLastFlags restores them by
  // itself: A and A1 have a later sibling, while A2, A2a and B have none.
  for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) tree->GetRow(i)->SetLast(false);
  tree->UpdateLastFlags();
  last.clear();
  for (std::int32_t i = 0; i < tree->GetRowCount(); ++i) last += tree->GetRow(i)->IsLast() ? '1' : '0';
  EXPECT_EQ(last, "00111");
}

TEST_F(Trees, ChildrenSortByTheCallersOrderWithNullsLast) {
  TreeItem parent(u"P", -1, false, true);
  // The tags 0 to 17 out of order, with 4 twice: equal children must both survive, which is why
  // neighbours are compared with "at most" and the count is checked.
  const std::vector<int> values = {5, 3, 17, 1, 9, 12, 0, 4, 4, 8, 2, 11, 6, 15, 7, 14, 13, 10, 16};
  for (int v : values) {
    auto* child = new TreeItem(u"c", -1, false, false);
    child->SetTag(v);
    parent.AddChild(child);
  }
  parent.SortChildren([](const TreeItem* a, const TreeItem* b) { return a->GetTag() < b->GetTag(); });
  for (std::int32_t i = 1; i < parent.GetChildCount(); ++i) {
    EXPECT_LE(parent.GetChild(i - 1)->GetTag(), parent.GetChild(i)->GetTag());
  }
  EXPECT_EQ(parent.GetChildCount(), static_cast<std::int32_t>(values.size()));
  EXPECT_EQ(parent.GetChild(-1), nullptr);
  // An index equal to the count is out of range and reports false. Deleting the first child, tag
  // 0, moves tag 1 to the front.
  EXPECT_FALSE(parent.DeleteChildAt(parent.GetChildCount()));
  EXPECT_TRUE(parent.DeleteChild(parent.GetChild(0)));
  EXPECT_EQ(parent.GetChild(0)->GetTag(), 1);
}

}  // namespace
}  // namespace QEL

namespace QEL {
namespace {

// One move from the press straight onto another row: the drag starts, shows the host's
// answer for that row at once and drops there.
TEST_F(Trees, AQuickDragShowsItsTargetOnItsFirstMoveAndDropsThere) {
  ControlTree* tree = MakeTree();
  BaseClass first;
  window->payload = {&first};
  window->answer = TreeSelection::kResultMove;
  VirtualScreen::Pump();
  const RectInt screen = tree->GetScreenRect();
  // The virtual screen takes screen coordinates, unlike the handlers called directly in the other
  // tests.
  auto at = [&](std::int32_t row) { return PointInt{screen.left + Row(row).x, screen.top + Row(row).y}; };
  VirtualScreen::MouseMove(at(4).x, at(4).y);
  VirtualScreen::Pump();
  window->records.clear();
  // The press and the move are queued together and delivered by one Pump, so no small move comes
  // between them. Row 4 is selected, starts the drag and gives the over record for row 1, in that
  // order.
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseMove(at(1).x, at(1).y);
  VirtualScreen::Pump();
  EXPECT_EQ(window->records, (std::vector<std::string>{"0:4", "4:4", "5:1"}));
  EXPECT_EQ(window->GetCursorId(), ControlTree::kCursorDragMove);
  VirtualScreen::MouseButton(0, false);
  VirtualScreen::Pump();
  ASSERT_FALSE(window->records.empty());
  EXPECT_EQ(window->records.back(), "6:1");
  EXPECT_EQ(tree->GetMouseState(), ControlTree::kMouseIdle);
}

}  // namespace
}  // namespace QEL
