/*
 * Checks the mapping from command ids to tool class ids and the manager's basic bookkeeping,
 * without a document or a view.
 */
#include "library/tools/Tool.h"

#include "library/data/DataContainer.h"

#include <gtest/gtest.h>

namespace QEL {
namespace {

TEST(ToolCommands, EachToolCommandSelectsItsToolClass) {
  const struct {
    std::int32_t command;
    std::int32_t tool;
  } rows[] = {{0x2000, 0x4210}, {0x2010, 0x4110}, {0x2020, 0x4120}, {0x2021, 0x4550}, {0x2030, 0x4130},
              {0x2040, 0x4140}, {0x2050, 0x4570}, {0x2051, 0x4580}, {0x2060, 0x4390}, {0x2061, 0x43A0},
              {0x2062, 0x43B0}, {0x2080, 0x4410}, {0x2087, 0x4480}, {0x2088, -1},     {0x207F, -1},
              {0x2001, -1},     {0, -1}};
  for (const auto& row : rows) EXPECT_EQ(GetToolTypeForCommand(row.command), row.tool) << std::hex << row.command;
}

TEST(ManagerTool, HasNoToolsUntilTheToolsExist) {
  ManagerTool tools;
  // Without a document no tools are made, and lookups must answer null.
  tools.CreateTools(nullptr);
  EXPECT_EQ(tools.GetCurrentTool(), nullptr);
  EXPECT_EQ(tools.FindTool(0x4210), nullptr);
}

TEST(ManagerTool, TheSelectToolIsTheOneItsCommandSelectsAndTheCurrentToolIsSettable) {
  EXPECT_EQ(GetToolTypeForCommand(0x2010), ToolSelect::kClassId);
  // Declared before the manager so that it outlives the manager, which is given only its address.
  ToolSelect select;
  EXPECT_FALSE(select.RefusesHoverHighlight());
  ManagerTool tools;
  tools.AddTool(&select);
  EXPECT_EQ(tools.FindTool(ToolSelect::kClassId), &select);
  tools.SetCurrentTool(&select, false);
  EXPECT_EQ(tools.GetCurrentTool(), &select);
  tools.SetCurrentTool(nullptr, false);
  EXPECT_EQ(tools.GetCurrentTool(), nullptr);
}

}  // namespace
}  // namespace QEL
