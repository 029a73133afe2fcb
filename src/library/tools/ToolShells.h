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

QEL_TOOL_SHELL(ToolSurfaceExtrude, 0x4390)
QEL_TOOL_SHELL(ToolSurfaceInset, 0x43A0)
QEL_TOOL_SHELL(ToolSurfaceBevel, 0x43B0)
QEL_TOOL_SHELL(ToolSurfaceDeformerBend, 0x4410)
QEL_TOOL_SHELL(ToolSurfaceDeformerSkew, 0x4420)
QEL_TOOL_SHELL(ToolSurfaceDeformerSqueeze, 0x4430)
QEL_TOOL_SHELL(ToolSurfaceDeformerStretch, 0x4440)
QEL_TOOL_SHELL(ToolSurfaceDeformerTaper, 0x4450)
QEL_TOOL_SHELL(ToolSurfaceDeformerTwist, 0x4460)
QEL_TOOL_SHELL(ToolSurfaceDeformerNoise, 0x4470)
QEL_TOOL_SHELL(ToolSurfaceDeformerSmooth, 0x4480)

#undef QEL_TOOL_SHELL

}  // namespace QEL
