#include <gtest/gtest.h>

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
  EXPECT_EQ(Pixel(120, 28 + 10), OnScreen(KeyRef(0x1C50)));
  EXPECT_EQ(Pixel(140, 28 + 10), OnScreen(KeyRef(0x1C00)));
  EXPECT_EQ(Pixel(112, 28 + 10), OnScreen(KeyRef(0x1C30))) << "the first column's border";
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
    if (level > 0) parent->AddChild(Item(u"Leaf", level));
    parent = next;
  }
  tree->RebuildRows();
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
  EXPECT_TRUE(tree->GetRoot()->HasSelection());
  tree->ClearSelected(tree->GetRoot());
  EXPECT_FALSE(tree->GetRoot()->HasSelection());
  tree->GetRow(0)->SetExpanded(false);
  tree->RebuildRows();
  EXPECT_EQ(tree->GetRowCount(), 1);
  Paint();
  tree->Clear();
  EXPECT_EQ(tree->GetRoot()->GetChildCount(), 0);
}

}  // namespace
}  // namespace QEL
