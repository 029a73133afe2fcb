/*
 * Paints the fixture's tree on the virtual screen and compares single pixels with the colours of
 * the scheme keys. Each key has a colour of its own, so one pixel tells which part was drawn
 * there, and a row's background colour proves that a line is absent. Pixels are in window
 * coordinates, 10 more than the control's in both directions. Paint has to follow each change to
 * the tree before a pixel is read. Header captions are checked through a logging draw context
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeFixture.h"

namespace QEL {
namespace {

class TreePaint : public TreeFixture {};

// The tree at (10, 10): row i's top is 28 + 21 i, a depth's indentation end 12 + 12 depth,
// its connector column that plus 8.
TEST_F(TreePaint, ConnectorsEndAtTheLastSiblingAndRowsAlternate) {
  ControlTree* tree = MakeTree();
  tree->GetRow(1)->SetSelected(true);
  tree->GetRow(1)->SetCurrent(true);
  Paint();
  const std::uint32_t even = OnScreen(KeyRef(0x1C00));
  const std::uint32_t odd = OnScreen(KeyRef(0x1C10));
  const std::uint32_t line = OnScreen(KeyRef(0x1C20));
  struct Case {
    const char* what;
    std::int32_t x;
    std::int32_t y;
    std::uint32_t color;
  };
  // Row tops are 28, 49, 70, 91 and 112, and the connector columns of depths 0, 1 and 2 are x 20,
  // 32 and 44. Boxes cover offsets 5 to 14 of a row, so offset 17 lies below one. Even rows use
  // key 0x1C00 and odd ones 0x1C10, and the empty rows from 133 on carry the alternation further.
  const Case cases[] = {
      {"A's line continues below its box towards B", 20, 28 + 17, line},
      {"A's ancestor line passes A2", 20, 70 + 3, line},
      {"and A2a", 20, 91 + 15, line},
      {"A1 is not last: its line goes on", 32, 49 + 15, line},
      {"A2 is the last child: nothing below its box", 32, 70 + 17, even},
      {"nor beside its child", 32, 91 + 3, odd},
      {"A2a ends its line at mid-row", 44, 91 + 15, odd},
      {"A2a's stub", 50, 91 + 9, line},
      {"B is last", 20, 112 + 15, even},
      {"the selected current row", 200, 49 + 5, OnScreen(KeyRef(0x1CB0))},
      {"the separator under a row", 200, 28 + 20, OnScreen(KeyRef(0x1C30))},
      {"an empty row after the rows", 200, 133 + 5, odd},
      {"and the next", 200, 154 + 5, even},
      {"the expanded box's frame", 16, 28 + 5, line},
      {"its white inside", 17, 28 + 7, 0x00FFFFFF},
      {"its minus", 18, 28 + 9, 0x00000000},
      {"no bar in an expanded box", 20, 28 + 7, 0x00FFFFFF},
      {"the header face", 200, 10 + 10, OnScreen(KeyRef(0x1100))},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.color) << c.what;
}

TEST_F(TreePaint, ACollapsedBranchWithASelectedDescendantIsTinted) {
  ControlTree* tree = MakeTree();
  // A2a has to be selected while it still has a row; once A2 is folded and the rows are rebuilt,
  // GetRow no longer reaches it.
  tree->GetRow(3)->SetSelected(true);
  tree->GetRow(2)->SetExpanded(false);
  tree->RebuildRows();
  Paint();
  EXPECT_EQ(Pixel(200, 70 + 5), OnScreen(KeyRef(0x1C70)));
  EXPECT_EQ(Pixel(32, 70 + 7), 0x00000000) << "the plus's bar";
  EXPECT_EQ(Pixel(200, 28 + 5), OnScreen(KeyRef(0x1C70))) << "A holds it too";
}

TEST_F(TreePaint, DraggedRowsShowTheDragColours) {
  ControlTree* tree = MakeTree();
  // The press selects row 4 at once and shows the selected colour. The move to row 1 turns it into
  // a drag, and the row changes colour although it stays selected.
  tree->OnMouseLButtonDown(0, Row(4));
  Paint();
  EXPECT_EQ(Pixel(200, 112 + 5), OnScreen(KeyRef(0x1C50))) << "pressed";
  tree->OnMouseMove(0, Row(1));
  Paint();
  EXPECT_EQ(Pixel(200, 112 + 5), OnScreen(KeyRef(0x1C90))) << "dragged";
  tree->OnMouseLButtonUp(0, Row(1));
}

TEST_F(TreePaint, IconCellsShowTheirSelectionFrame) {
  ControlTree* tree = MakeEmptyTree(ControlTree::kLayoutIcons);
  tree->AddColumn(new ColumnInfo(u"Objects", 100));
  tree->AddColumn(new ColumnInfo(u"Modifiers", 60));
  TreeItem* item = Item(u"Row", 0);
  item->AddCell(new TreeListItem(u"tag", -1, true));
  item->AddCell(new TreeListItem(u"tag", -1, false));
  tree->GetRoot()->AddChild(item);
  tree->RebuildRows();
  Paint();
  // The cells start at x0 + 100 + 2 = 114.
  EXPECT_EQ(Pixel(113, 28 + 10), OnScreen(KeyRef(0x1CD0)));
  // x 120 is inside the first cell, which was created selected, and x 140 inside the second, which
  // was not and shows the plain row colour.
  EXPECT_EQ(Pixel(120, 28 + 10), OnScreen(KeyRef(0x1C50)));
  EXPECT_EQ(Pixel(140, 28 + 10), OnScreen(KeyRef(0x1C00)));
  EXPECT_EQ(Pixel(112, 28 + 10), OnScreen(KeyRef(0x1C30))) << "the first column's border";
}

TEST_F(TreePaint, AScrolledTreeKeepsTheLinesOfRowsAboveTheTop) {
  ControlTree* tree = MakeEmptyTree();
  TreeItem* a = Item(u"A", 0);
  for (std::int32_t i = 0; i < 30; ++i) a->AddChild(Item(u"Leaf", i + 1));
  tree->GetRoot()->AddChild(a);
  tree->GetRoot()->AddChild(Item(u"B", 31));
  tree->RebuildRows();
  // Row 12 is now the first visible one and A, row 0, is well above it. The lines of such
  // ancestors have to be worked out without painting their rows.
  tree->ScrollVertical(ControlTree::kRowPitch * 12, false);
  ASSERT_EQ(tree->GetScrollY(), ControlTree::kRowPitch * 12);
  Paint();
  // A is not last: its line passes every row of its children, above the top or not.
  for (std::int32_t y : {28 + 3, 28 + 21 * 3 + 15, 28 + 21 * 6 + 3}) {
    EXPECT_EQ(Pixel(20, y), OnScreen(KeyRef(0x1C20))) << y;
  }
  // Removing B makes A the last child of the root, so its line must disappear from the rows below
  // it.
  tree->GetRoot()->DeleteChildAt(1);
  tree->RebuildRows();
  // The pixel below stands for row 12 + 3 = 15 only while the scroll position survives the
  // rebuild; 15 is odd, hence key 0x1C10.
  ASSERT_EQ(tree->GetScrollY(), ControlTree::kRowPitch * 12);
  Paint();
  EXPECT_EQ(Pixel(20, 28 + 21 * 3 + 15), OnScreen(KeyRef(0x1C10))) << "row 15: with A last no line passes";
}

TEST_F(TreePaint, AnEmptyTreeShowsEmptyRowsWithColumnLinesExceptInTextColumns) {
  struct Case {
    std::int32_t mode;
    bool lines;
  };
  const Case cases[] = {{ControlTree::kLayoutPlain, true}, {ControlTree::kLayoutColumns, false},
                        {ControlTree::kLayoutIcons, true}};
  for (const Case& c : cases) {
    ControlTree* tree = MakeEmptyTree(c.mode);
    tree->AddColumn(new ColumnInfo(u"Objects", 100));
    tree->AddColumn(new ColumnInfo(u"More", 60));
    tree->RebuildRows();
    Paint();
    // x0 is 12: the first column ends at 112, the second at 172.
    const std::uint32_t even = OnScreen(KeyRef(0x1C00));
    const std::uint32_t separator = OnScreen(KeyRef(0x1C30));
    EXPECT_EQ(Pixel(50, 28 + 5), even) << c.mode;
    EXPECT_EQ(Pixel(50, 49 + 5), OnScreen(KeyRef(0x1C10))) << c.mode;
    // The plain layout draws both column ends and the icon layout only the first, because its
    // cells do not follow the second column's width. The text column layout draws neither, and the
    // row colour shows through.
    EXPECT_EQ(Pixel(112, 28 + 5), c.lines ? separator : even) << c.mode;
    EXPECT_EQ(Pixel(172, 28 + 5), c.mode == ControlTree::kLayoutPlain ? separator : even) << c.mode;
    window->RemoveControl(tree);
  }
}

// Records the captions' rectangles.
struct CaptionLog : DrawContext {
  // Keeps the text and the rectangle, so the layout can be compared exactly without reading glyph
  // pixels.
  void DrawText(const RectInt& rect, std::uint32_t, String text) override {
    captions.push_back(text.ToUtf8());
    rects.push_back(rect);
  }
  std::vector<std::string> captions;
  std::vector<RectInt> rects;
};

TEST_F(TreePaint, IconLayoutCaptionsReachTheScrollBar) {
  struct Case {
    std::int32_t mode;
    std::int32_t objectsRight;
    std::int32_t modifiersRight;
  };
  // The control is 300 wide at 10: its right edge is 310, the bar starts at 295.
  const Case cases[] = {{ControlTree::kLayoutPlain, 12 + 200 - 4, 12 + 300 - 4},
                        {ControlTree::kLayoutIcons, 295 - 4, 295 - 4}};
  for (const Case& c : cases) {
    ControlTree* tree = MakeEmptyTree(c.mode);
    tree->AddColumn(new ColumnInfo(u"Objects", 200));
    tree->AddColumn(new ColumnInfo(u"Modifiers", 100));
    CaptionLog log;
    // Content starts at x 12 and the header's top is 10. Captions stand 4 pixels inside their
    // column, so the second begins at 12 + 200 + 4 = 216. In the icon layout both run on to 4
    // pixels before the scroll bar, 291.
    tree->DrawHeader(log, tree->GetRect(), 12, 10);
    ASSERT_EQ(log.captions, (std::vector<std::string>{"Objects", "Modifiers"})) << c.mode;
    EXPECT_EQ(log.rects[0].left, 16);
    EXPECT_EQ(log.rects[0].right, c.objectsRight);
    EXPECT_EQ(log.rects[1].left, 216);
    EXPECT_EQ(log.rects[1].right, c.modifiersRight);
    EXPECT_EQ(log.rects[1].top, 12);
    EXPECT_EQ(log.rects[1].bottom, 28);
    window->RemoveControl(tree);
  }
}

// A hierarchy as deep as a scene file makes it: every level holds the next one and a leaf,
// so that every level's connector continues.
TEST_F(TreePaint, AFiveThousandLevelTreePaintsAndEditsCleanly) {
  constexpr std::int32_t kDepth = 5000;
  ControlTree* tree = MakeEmptyTree();
  TreeItem* parent = tree->GetRoot();
  for (std::int32_t level = 0; level < kDepth; ++level) {
    TreeItem* next = Item(u"Level", level);
    parent->AddChild(next);
    // The leaf is added after the next level, so that level is not the last child and its line has
    // to run past everything beneath it.
    if (level > 0) parent->AddChild(Item(u"Leaf", level));
    parent = next;
  }
  tree->RebuildRows();
  // 5000 levels and a leaf beside each but the first make 9999 rows. The chain comes first, so the
  // deepest level is row 4999 and the leaves follow it.
  EXPECT_EQ(tree->GetRowCount(), 2 * kDepth - 1);
  EXPECT_EQ(tree->GetDeepestRow(), kDepth - 1);
  Paint();
  EXPECT_EQ(Pixel(32, 70 + 3), OnScreen(KeyRef(0x1C20))) << "level 1 continues to its leaf";
  tree->ScrollVertical(tree->GetContentHeight(), true);
  ASSERT_GT(tree->GetScrollY(), 0);
  Paint();
  // The deepest row shows in the last rows: click it, drag it and fold the whole chain.
  const std::int32_t bottom = tree->GetHeight() - 60;
  TreeItem* hit = tree->HitTest(PointInt{100, bottom}, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hit, nullptr);
  tree->OnMouseLButtonDown(0, PointInt{100, bottom});
  EXPECT_TRUE(hit->IsSelected());
  tree->OnMouseMove(0, PointInt{100, bottom - 40});
  Paint();
  tree->OnMouseLButtonUp(0, PointInt{100, bottom - 40});
  // Searching and clearing from the root must both cope with 5000 nested levels, as must the
  // painting above.
  EXPECT_TRUE(tree->GetRoot()->HasSelection());
  tree->ClearSelected(tree->GetRoot());
  EXPECT_FALSE(tree->GetRoot()->HasSelection());
  tree->GetRow(0)->SetExpanded(false);
  tree->RebuildRows();
  // Everything hangs below level 0, so folding that one row leaves it alone in the list.
  EXPECT_EQ(tree->GetRowCount(), 1);
  Paint();
  tree->Clear();
  EXPECT_EQ(tree->GetRoot()->GetChildCount(), 0);
}

}  // namespace
}  // namespace QEL
