/*
 * Checks how the timings window turns frame statistics into tree rows and how it lists the
 * engines. The first test feeds times into a ViewStatistics by hand and passes single timers to
 * AddTimerRow, with no window involved. The second builds a window over two engines that have no
 * views, so it sees just their labels, open state and layout.
 */
#include "application/windows/debug/WindowDebugD3D.h"

#include "DeveloperFixture.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/ViewStatistics.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeItem.h"

namespace QEL::test {
namespace {

class TimingsWindow : public DeveloperFixture {};

// A missing cell reads as empty text, the same as a blank one.
std::string CellText(const TreeItem& item, std::int32_t cell) {
  const TreeListItem* found = item.GetCell(cell);
  return found ? found->GetText().ToUtf8() : std::string();
}

TEST_F(TimingsWindow, AStepsAverageIsPerFrameOverTheFramesThatCalledIt) {
  ViewStatistics statistics;
  statistics.NameTimers();
  for (std::int32_t frame = 1; frame <= 3; ++frame) statistics.NextFrame();
  // Seconds go in and milliseconds come out. Two calls in one frame add up to 3 ms and the next
  // frame has 4 ms, so the average is 7 / 2 = 3.5. The idle frames before do not count.
  statistics.AddTime(1, 8, 0.001);
  statistics.AddTime(1, 8, 0.002);
  statistics.NextFrame();
  statistics.AddTime(1, 8, 0.004);

  TreeItem parent(u"Pass", 1, false, true);
  // The slot is read after the last NextFrame, so it stands for the latest frame, which had one
  // call.
  WindowDebugD3D::AddTimerRow(&parent, statistics.Get(1, 8), statistics.GetSlot(), false);
  ASSERT_EQ(parent.GetChildCount(), 1);
  const TreeItem& row = *parent.GetChild(0);
  EXPECT_EQ(row.GetText().ToUtf8(), "Render");
  EXPECT_EQ(row.GetIcon(), 182);
  ASSERT_EQ(row.GetCellCount(), 4);
  EXPECT_EQ(CellText(row, 0), "1") << "the calls of the latest frame";
  EXPECT_EQ(CellText(row, 1), "3.5000");
  EXPECT_EQ(CellText(row, 2), "3.0000");
  EXPECT_EQ(CellText(row, 3), "4.0000");

  WindowDebugD3D::AddTimerRow(&parent, statistics.Get(1, 3), statistics.GetSlot(), false);
  EXPECT_EQ(parent.GetChildCount(), 1) << "a slot not in use gives no row";
  // With true as the last argument the cells go into the given item. This timer got no times, and
  // its average has to read as zero instead of dividing by no frames.
  WindowDebugD3D::AddTimerRow(&parent, statistics.Get(2, 1), statistics.GetSlot(), true);
  ASSERT_EQ(parent.GetCellCount(), 4) << "the cells went into the parent";
  EXPECT_EQ(CellText(parent, 0), "0");
  EXPECT_EQ(CellText(parent, 1), "0.0000");
  EXPECT_EQ(CellText(parent, 3), "0.0000");
}

TEST_F(TimingsWindow, TheEnginesAreLabelledByIdAndOnlyTheDefaultOneIsOpen) {
  EXPECT_EQ(WindowDebugD3D::GetEngineLabel(17).ToUtf8(), "Default");
  EXPECT_EQ(WindowDebugD3D::GetEngineLabel(18).ToUtf8(), "Oculus");
  EXPECT_EQ(WindowDebugD3D::GetEngineLabel(3).ToUtf8(), "Unknown");
  EXPECT_EQ(WindowDebugD3D::GetPassName(1).ToUtf8(), "Main");
  EXPECT_EQ(WindowDebugD3D::GetPassName(7).ToUtf8(), "Environment Map");

  D3D11Engine first(17);
  D3D11Engine second(18);
  WindowDebugD3D window(&first, &second);
  const TreeItem* root = window.GetTree()->GetRoot();
  ASSERT_EQ(root->GetChildCount(), 2);
  EXPECT_EQ(root->GetChild(0)->GetText().ToUtf8(), "Default");
  EXPECT_TRUE(root->GetChild(0)->IsExpanded());
  EXPECT_EQ(root->GetChild(1)->GetText().ToUtf8(), "Oculus");
  EXPECT_FALSE(root->GetChild(1)->IsExpanded());
  EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0) << "an engine without views";
  EXPECT_EQ(window.GetTree()->GetColumnCount(), 5);

  window.OnMessage(MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(window.GetTree()->GetRoot()->GetChildCount(), 2) << "a rebuild keeps what the tree showed";
  window.OnSize(640, 540);
  // Half of 540 is 270, where the list frame starts; the tree is 30 pixels shorter than that half.
  EXPECT_EQ(window.GetTree()->GetHeight(), 240);
  EXPECT_EQ(window.GetListFrame()->GetY(), 270);
}

}  // namespace
}  // namespace QEL::test
