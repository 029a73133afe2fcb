#pragma once
// The tools whose behaviour comes later: each is a document tool of its own class, so that a
// document holds every tool and scenes keep them, but none can be chosen yet.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

#define QEL_TOOL_SHELL(Name, Id)                                  \
  class Name : public Tool {                                      \
   public:                                                        \
    static constexpr std::int32_t kClassId = Id;                  \
    static BaseClass* New();                                      \
    String GetClassName() const override;                         \
    std::int32_t GetClassId() const override { return kClassId; } \
    std::int32_t GetClassIdMask() const override;                 \
    std::int32_t GetClassLevel() const override;                  \
    bool IsEnabled() const override { return false; }             \
  };

QEL_TOOL_SHELL(ToolCreate, 0x4210)
QEL_TOOL_SHELL(ToolPivot, 0x4550)
QEL_TOOL_SHELL(ToolCurvePointAdd, 0x4570)
QEL_TOOL_SHELL(ToolCurvePointInsert, 0x4580)

#undef QEL_TOOL_SHELL

}  // namespace QEL
