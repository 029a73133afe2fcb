#include "library/tools/Tool.h"

namespace QEL {

void ManagerTool::CreateTools(Document*) {}

void ManagerTool::CollectTools(Document*) {}

Tool* ManagerTool::FindTool(std::int32_t classId) const {
  for (std::int32_t i = 0; i < tools.GetCount(); ++i) {
    if (tools[i]->GetClassId() == classId) return tools[i];
  }
  return nullptr;
}

void ManagerTool::SetCurrentTool(Tool* tool, bool) { currentTool = tool; }

std::int32_t GetToolTypeForCommand(std::int32_t commandId) {
  struct Row {
    std::int32_t command;
    std::int32_t tool;
  };
  static constexpr Row kRows[] = {{0x2000, 0x4210}, {0x2010, 0x4110}, {0x2020, 0x4120}, {0x2021, 0x4550},
                                  {0x2030, 0x4130}, {0x2040, 0x4140}, {0x2050, 0x4570}, {0x2051, 0x4580},
                                  {0x2060, 0x4390}, {0x2061, 0x43A0}, {0x2062, 0x43B0}};
  for (const Row& row : kRows) {
    if (row.command == commandId) return row.tool;
  }
  if (commandId >= 0x2080 && commandId <= 0x2087) return 0x4410 + (commandId - 0x2080) * 0x10;
  return -1;
}

}  // namespace QEL
