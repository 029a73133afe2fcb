/*
 * Checks how a frame group divides its length among its children, where it puts the bars between
 * them, how a dragged bar moves space, and how a quad of four cells limits its bar. Leaf reports
 * fixed limits and keeps the rectangle it receives, so a test can read the result back. Fill adds
 * the leaves and updates the limits; Layout then takes a width, a height, a bar index and a drag
 * offset, where index -1 means no drag. A bar takes 6 pixels. The junction list is shared between
 * frames, so the tests that fill it empty it before they end.
 */
#include "library/gui/FrameGroup.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "library/gui/DrawContext.h"
#include "library/gui/FrameQuad.h"

namespace QEL {
namespace {

// A layout leaf with fixed limits that records where it was put.
struct Leaf : Frame {
  // Width and height report the same limits, so one leaf serves a row as well as a column.
  Leaf(std::int32_t minimum, std::int32_t maximum) : Frame(nullptr, kRow), minimum(minimum), maximum(maximum) {}
  void DetachWindows() override {}
  std::int32_t GetMinWidth() const override { return minimum; }
  std::int32_t GetMinHeight() const override { return minimum; }
  std::int32_t GetMaxWidth() const override { return maximum; }
  std::int32_t GetMaxHeight() const override { return maximum; }
  void SetRect(const RectInt& value) override { rect = value; }
  std::int32_t Width() const { return rect.right - rect.left; }
  std::int32_t minimum;
  std::int32_t maximum;
  // Starts away from zero, so an all-zero rectangle can only have come from SetRect.
  RectInt rect{-1, -1, -1, -1};
};

// A maximum of -1 means no limit, and a minimum equal to the maximum makes the child fixed. The
// fractions of a group need not add up to 1.
struct Child {
  std::int32_t minimum;
  std::int32_t maximum;
  double fraction;
};

using FrameLayout = WindowFixture;

std::vector<Leaf*> Fill(FrameGroup& group, const std::vector<Child>& children) {
  std::vector<Leaf*> leaves;
  for (const Child& child : children) {
    auto* leaf = new Leaf(child.minimum, child.maximum);
    group.AddItem(leaf, child.fraction);
    leaves.push_back(leaf);
  }
  // Must follow the last AddItem, because the group's own minimum and maximum are gathered from
  // its children.
  group.UpdateLimits();
  return leaves;
}

std::vector<std::int32_t> Widths(const std::vector<Leaf*>& leaves) {
  std::vector<std::int32_t> widths;
  for (const Leaf* leaf : leaves) widths.push_back(leaf->Width());
  return widths;
}

TEST_F(FrameLayout, PlainRowLayoutsShareTheLengthByFractionWithinTheLimits) {
  struct Case {
    const char* name;
    std::vector<Child> children;
    std::int32_t width;
    std::vector<std::int32_t> widths;
  };
  // Each row first loses 6 pixels per bar. In the first case 300 - 6 = 294 gives 147 each. In the
  // third 301 - 12 - 50 leaves 239, so the first free child gets 120 and the last one the other
  // 119. In the fourth the minimums need 200 but only 100 pixels remain, so each child gets half
  // its minimum. In the last the child with share 0 still gets 8, which leaves 100 - 6 - 8 = 86.
  const std::vector<Case> cases = {
      {"two free halves", {{16, -1, 0.5}, {16, -1, 0.5}}, 300, {147, 147}},
      {"missing share goes to the free children", {{16, -1, 0.2}, {16, -1, 0.2}, {16, -1, 0.2}}, 312, {100, 100, 100}},
      {"a fixed child keeps its size, the rounding goes to the last free one",
       {{16, -1, 0.5}, {50, 50, 0.5}, {16, -1, 0.5}},
       301,
       {120, 50, 119}},
      {"minimums that do not fit share by minimum", {{100, -1, 0.5}, {50, -1, 0.5}, {50, -1, 0.5}}, 112, {50, 25, 25}},
      {"a minimum below 1 counts as 8", {{0, -1, 0.0}, {16, -1, 1.0}}, 100, {8, 86}},
  };
  for (const Case& c : cases) {
    FrameGroup group(nullptr, Frame::kRow);
    const std::vector<Leaf*> leaves = Fill(group, c.children);
    group.Layout(c.width, 40, -1, 0);
    EXPECT_EQ(Widths(leaves), c.widths) << c.name;
  }
}

TEST_F(FrameLayout, BarsSitAfterEachChildAndAreDraggableOnlyBetweenFreeChildren) {
  FrameGroup group(nullptr, Frame::kRow);
  Fill(group, {{16, -1, 0.5}, {16, -1, 0.5}});
  group.Layout(300, 40, -1, 0);
  // The bar takes the 6 pixels from 147 to 153, and the next child begins where it ends.
  EXPECT_EQ(group.GetItem(0).splitter.left, 147);
  EXPECT_EQ(group.GetItem(0).splitter.right, 153);
  EXPECT_EQ(group.GetItem(1).rect.left, 153);
  EXPECT_TRUE(group.GetItem(0).draggable);
  // No child follows the last one, so there is nothing to trade space with.
  EXPECT_FALSE(group.GetItem(1).draggable);

  FrameGroup fixed(nullptr, Frame::kColumn);
  Fill(fixed, {{30, 30, 0.0}, {16, -1, 1.0}});
  fixed.Layout(40, 300, -1, 0);
  EXPECT_FALSE(fixed.GetItem(0).draggable) << "nothing before the bar can change";
  EXPECT_EQ(fixed.GetItem(0).rect.bottom, 30);
  EXPECT_EQ(fixed.GetItem(1).rect.top, 36);
}

TEST_F(FrameLayout, AnAreaWithoutRoomGivesEveryChildAnEmptyRectangle) {
  FrameGroup group(nullptr, Frame::kRow);
  const std::vector<Leaf*> leaves = Fill(group, {{16, -1, 0.5}, {16, -1, 0.5}});
  // A normal layout first gives the children real rectangles, so the loop shows that these are
  // cleared.
  group.Layout(300, 40, -1, 0);
  // No height, a width that the one bar uses up, and no room either way.
  for (const auto& size : {std::pair{300, 0}, std::pair{6, 40}, std::pair{0, 0}}) {
    group.Layout(size.first, size.second, -1, 0);
    for (std::int32_t i = 0; i < 2; ++i) {
      const RectInt& rect = group.GetItem(i).rect;
      // The bitwise or is 0 only if all four coordinates are 0.
      EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
      EXPECT_EQ(group.GetItem(i).splitter.right, 0);
    }
  }
}

TEST_F(FrameLayout, ADragTakesSpaceFromTheNextFreeChildAndStopsWhenNoneIsLeft) {
  FrameGroup group(nullptr, Frame::kRow);
  const std::vector<Leaf*> leaves = Fill(group, {{16, -1, 0.4}, {100, -1, 1.0 / 3.0}, {16, -1, 0.8 / 3.0}});
  group.Layout(312, 40, -1, 0);
  ASSERT_EQ(Widths(leaves), (std::vector<std::int32_t>{120, 100, 80}));
  // Each Layout call starts from the sizes the last one left, so the offsets of successive calls
  // add up.
  group.Layout(312, 40, 0, 20);
  EXPECT_EQ(Widths(leaves), (std::vector<std::int32_t>{140, 100, 60})) << "the middle child is at its minimum";
  // The drag asks for 100 pixels, but the last child can give only 60 - 16 = 44, so the first one
  // stops at 140 + 44 = 184.
  group.Layout(312, 40, 0, 100);
  EXPECT_EQ(Widths(leaves), (std::vector<std::int32_t>{184, 100, 16})) << "the drag stops at the last minimum";
  group.Layout(312, 40, 0, 50);
  EXPECT_EQ(Widths(leaves), (std::vector<std::int32_t>{184, 100, 16}));
  group.Layout(312, 40, 0, -30);
  EXPECT_EQ(Widths(leaves), (std::vector<std::int32_t>{154, 130, 16})) << "back: the neighbour after the bar grows";
}

TEST_F(FrameLayout, GroupLimitsAddAlongTheDirectionAndTakeTheLargestAcross) {
  FrameGroup row(nullptr, Frame::kRow);
  Fill(row, {{20, 100, 0.5}, {30, 200, 0.5}});
  EXPECT_EQ(row.GetMinWidth(), 56);
  EXPECT_EQ(row.GetMaxWidth(), 306);
  EXPECT_EQ(row.GetMinHeight(), 30);
  EXPECT_EQ(row.GetMaxHeight(), 200);
  FrameGroup open(nullptr, Frame::kRow);
  Fill(open, {{20, 100, 0.5}, {30, -1, 0.5}});
  // One child without a maximum leaves the whole row without one.
  EXPECT_EQ(open.GetMaxWidth(), -1);
}

TEST_F(FrameLayout, QuadBarsAreClampedByTheRowsAndColumnsInOrder) {
  struct Case {
    const char* name;
    double fractionY;
    std::int32_t row0Max;
    std::int32_t row1Min;
    std::int32_t splitY;
  };
  // With a height of 200 the fraction 0.9 asks for 180. A row 1 minimum of 60 plus the bar allows
  // no more than 200 - 60 - 6 = 134, which is also below the row 0 maximum of 150. A row 0 maximum
  // of 120 pulls the bar back to 120.
  const Case cases[] = {
      {"free", 0.5, -1, 16, 100},
      {"row 1 keeps its minimum", 0.9, -1, 60, 134},
      {"row 1's minimum wins over row 0's maximum", 0.9, 150, 60, 134},
      {"row 0's maximum", 0.9, 120, 16, 120},
  };
  for (const Case& c : cases) {
    FrameQuad quad(nullptr, 0.5, c.fractionY);
    for (std::int32_t cell = 0; cell < 4; ++cell) {
      // Cells are numbered down the columns, so the lowest bit is the row: 0 and 2 lie in row 0, 1
      // and 3 in row 1.
      const bool row1 = (cell & 1) != 0;
      quad.SetCell(cell, new Leaf(row1 ? c.row1Min : 16, row1 ? -1 : c.row0Max));
    }
    quad.UpdateLimits();
    quad.Layout(300, 200, -1);
    EXPECT_EQ(quad.GetSplitY(), c.splitY) << c.name;
    EXPECT_EQ(quad.GetCell(1).rect.top, c.splitY + 6) << c.name;
    EXPECT_EQ(quad.GetCell(3).rect.bottom, 200) << c.name;
  }
}

TEST_F(FrameLayout, AQuadHasNoMaximumWhileEitherColumnHasNone) {
  struct Case {
    std::int32_t max[4];
    std::int32_t width;
  };
  // A column takes the smallest maximum of its two cells and ignores -1. The second case gives 100
  // and 200, so the width is 100 + 200 + 6 = 306.
  const Case cases[] = {{{100, -1, -1, -1}, -1}, {{100, -1, 200, 300}, 306}, {{-1, -1, -1, -1}, -1}};
  for (const Case& c : cases) {
    FrameQuad quad(nullptr, 0.5, 0.5);
    for (std::int32_t cell = 0; cell < 4; ++cell) quad.SetCell(cell, new Leaf(16, c.max[cell]));
    quad.UpdateLimits();
    EXPECT_EQ(quad.GetMaxWidth(), c.width);
    EXPECT_EQ(quad.GetMinWidth(), 38);
  }
}

// Records single pixels.
struct PixelRecorder : DrawContext {
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) override { pixels[{x, y}] = color; }
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> pixels;
};

TEST_F(FrameLayout, AJunctionNextToABarJoinsItInTheBarsColours) {
  FrameGroup group(nullptr, Frame::kRow);
  // With no root frame a rebuild just empties the list, so the two junctions added below are the
  // only ones.
  group.InvalidateJunctions();
  Frame::SetRootFrame(nullptr);
  group.RebuildJunctions();
  group.AddJunction(PointInt{10, 50});
  group.AddJunction(PointInt{15, 70});
  PixelRecorder context;
  group.PaintSplitterVertical(context, RectInt{10, 0, 16, 100});
  const std::uint32_t light = GetColorSchemeColorRef(0x1200);
  const std::uint32_t face = GetColorSchemeColorRef(0x1100);
  const std::uint32_t dark = GetColorSchemeColorRef(0x1220);
  const std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::uint32_t>> expected = {
      {{9, 51}, light}, {{10, 52}, face}, {{10, 53}, face}, {{9, 54}, dark}, {{10, 54}, dark},
      {{15, 71}, light}, {{14, 72}, face}, {{14, 73}, face}, {{15, 74}, dark}};
  for (const auto& [point, color] : expected) {
    // Asserted first, because operator[] would insert a missing point and upset the size check
    // below.
    ASSERT_TRUE(context.pixels.count(point)) << point.first << "," << point.second;
    EXPECT_EQ(context.pixels[point], color) << point.first << "," << point.second;
  }
  EXPECT_EQ(context.pixels.size(), expected.size());
  group.InvalidateJunctions();
  group.RebuildJunctions();
}

TEST_F(FrameLayout, RowBordersAndJunctionsFollowTheBars) {
  FrameGroup group(nullptr, Frame::kRow);
  Fill(group, {{16, -1, 0.5}, {16, -1, 0.5}});
  group.Layout(300, 40, -1, 0);
  Frame::SetRootFrame(&group);
  group.InvalidateJunctions();
  group.RebuildJunctions();
  ASSERT_EQ(group.GetJunctionCount(), 2);
  // Junctions are kept in screen coordinates, so the group's own position is subtracted.
  const PointInt origin = group.GetScreenPosition();
  EXPECT_EQ(group.GetJunction(0).x - origin.x, 147);
  EXPECT_EQ(group.GetJunction(0).y - origin.y, -1);
  EXPECT_EQ(group.GetJunction(1).y - origin.y, 41);
  // The group is a local object and must stop being the root before it is destroyed.
  Frame::SetRootFrame(nullptr);
  group.InvalidateJunctions();
  group.RebuildJunctions();
}

}  // namespace
}  // namespace QEL
