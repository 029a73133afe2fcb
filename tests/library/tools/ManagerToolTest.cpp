/*
 * Checks the tool manager of a document: which tools it makes and in what order, what choosing a
 * tool does, and how tools survive saving and loading. CollectTools gathers the tools of a
 * document that was read, adds those that are lacking, and leaves the move tool 0x4120 current.
 * SetCurrentTool switches the active flag from the old tool to the new one. The fixture's message
 * log shows what the windows are told.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ToolFixture.h"
#include "library/core/MemoryStream.h"

namespace QEL::test {
namespace {

using ManagerToolTest = ToolTest;

// Six of the 19 tools start enabled: the first three and the range 0x4120 to 0x4140, which covers
// move, rotate and scale. The other 13 start disabled.
TEST_F(ManagerToolTest, ANewDocumentHoldsEveryToolInOrderWithTheMoveToolAloneCurrent) {
  const std::int32_t order[] = {0x4210, 0x4110, 0x4550, 0x4120, 0x4130, 0x4140, 0x4570, 0x4580, 0x4390, 0x43A0,
                                0x43B0, 0x4410, 0x4420, 0x4430, 0x4440, 0x4450, 0x4460, 0x4470, 0x4480};
  ManagerTool& tools = document.tools;
  ASSERT_EQ(tools.GetToolCount(), 19);
  for (std::int32_t i = 0; i < 19; ++i) {
    EXPECT_EQ(tools.GetTool(i)->GetClassId(), order[i]) << i;
    EXPECT_EQ(tools.GetTool(i)->IsActive(), order[i] == 0x4120) << i;
    // The curve point tools wait for curve point editing.
    const bool enabled = order[i] == 0x4210 || order[i] == 0x4110 || order[i] == 0x4550 ||
                         (order[i] >= 0x4120 && order[i] <= 0x4140);
    EXPECT_EQ(tools.GetTool(i)->IsEnabled(), enabled) << i;
  }
  EXPECT_EQ(tools.GetCurrentTool(), tools.FindTool(0x4120));
  EXPECT_EQ(History().GetUndoCount(), 0) << "making the tools is no undo step";
}

TEST_F(ManagerToolTest, ChoosingAToolActivatesAndResetsItAndTellsTheWindowsEveryTime) {
  ManagerTool& tools = document.tools;
  auto* scale = static_cast<ToolScale*>(tools.FindTool(0x4140));
  // The second round chooses the tool that is already current; it must send the same messages and
  // reset the totals again.
  for (int round = 0; round < 2; ++round) {
    log.messages.clear();
    tools.SetCurrentTool(scale, true);
    const std::vector<std::pair<std::int32_t, std::int64_t>> expected = {{MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
                                                                         {MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0},
                                                                         {MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0},
                                                                         {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0},
                                                                         {MESSAGE_UI_VIEW_UPDATE, 0}};
    EXPECT_EQ(log.messages, expected) << round;
    // Scale totals start at factor 1 for each axis, not at 0.
    const Vector totals = scale->GetTotals();
    EXPECT_EQ(totals.x, 1.0);
    EXPECT_EQ(totals.y, 1.0);
    EXPECT_EQ(totals.z, 1.0);
    EXPECT_EQ(totals.w, 0.0);
  }
  EXPECT_TRUE(scale->IsActive());
  EXPECT_FALSE(tools.FindTool(0x4120)->IsActive());
}

// Most rows come in pairs at the end of a command group: 0x2021 is the last id of its group and
// has a tool, while 0x2022 right after it gives -1.
TEST_F(ManagerToolTest, CommandsMapToToolClassesOnlyForTheirOwnIds) {
  const std::pair<std::int32_t, std::int32_t> rows[] = {
      {0x2000, 0x4210}, {0x2021, 0x4550}, {0x2051, 0x4580}, {0x2062, 0x43B0}, {0x2087, 0x4480}, {0x2001, -1},
      {0x2022, -1},     {0x2052, -1},     {0x2063, -1},     {0x2088, -1},     {0x20FF, -1}};
  for (const auto& [command, tool] : rows) EXPECT_EQ(GetToolTypeForCommand(command), tool) << std::hex << command;
}

TEST_F(ManagerToolTest, ALoadedSceneHasItsToolsWithTheMoveToolCurrentAndASceneWithoutToolsGetsThem) {
  // The scene is written with another tool current, so finding the move tool after loading shows
  // that this choice is not taken over.
  document.tools.SetCurrentTool(document.tools.FindTool(0x4130), false);
  MemoryStream stream;
  ASSERT_TRUE(document.GetClassLibrary()->Write(stream));
  // Writing leaves the position at the end; reading has to start at the beginning.
  stream.SetPosition(0);
  ToolDocument loaded;
  ASSERT_TRUE(loaded.GetClassLibrary()->Read(stream));
  loaded.tools.CollectTools(&loaded);
  EXPECT_EQ(loaded.tools.GetToolCount(), 19);
  ASSERT_NE(loaded.tools.GetCurrentTool(), nullptr);
  EXPECT_EQ(loaded.tools.GetCurrentTool()->GetClassId(), 0x4120);

  ToolDocument bare;
  // A root but no tools, as in a scene that was saved without any.
  bare.MakeRoot();
  bare.tools.CollectTools(&bare);
  EXPECT_EQ(bare.tools.GetToolCount(), 19);
  ASSERT_NE(bare.tools.GetCurrentTool(), nullptr);
  EXPECT_EQ(bare.tools.GetCurrentTool()->GetClassId(), 0x4120);
  EXPECT_EQ(bare.GetHistory()->GetUndoCount(), 0);
  // Both managers let go of their documents before the local documents are destroyed.
  loaded.tools.CollectTools(nullptr);
  bare.tools.CollectTools(nullptr);
}

TEST_F(ManagerToolTest, AToolThatLeavesTheCursorToTheViewGetsTheDefaultPointer) {
  struct LeavesTheCursor : Tool {
    std::int32_t GetCursor(ControlView3D*, const PointInt&) override { return -1; }
  } tool;
  document.tools.SetCurrentTool(&tool, false);
  view.SetCursorId(-1);
  view.UpdateCursor(0, PointInt{10, 10});
  EXPECT_EQ(document.tools.GetCurrentTool()->GetCursor(&view, PointInt{10, 10}), -1);
  // The tool lives on the stack of this test, so the manager must point to another one before it
  // goes out of scope.
  document.tools.SetCurrentTool(document.tools.FindTool(0x4120), false);
}

}  // namespace
}  // namespace QEL::test
