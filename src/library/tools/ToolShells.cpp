#include "library/tools/ToolShells.h"

#include <new>

#include "library/core/ClassIds.h"

namespace QEL {

#define QEL_TOOL_SHELL_BODY(Name)                                                 \
  BaseClass* Name::New() { return new (std::nothrow) Name; }                      \
  String Name::GetClassName() const { return u## #Name; }                         \
  std::int32_t Name::GetClassIdMask() const { return ClassIdMask::Kind; }         \
  std::int32_t Name::GetClassLevel() const { return ClassLevel::Second; }

QEL_TOOL_SHELL_BODY(ToolSurfaceExtrude)
QEL_TOOL_SHELL_BODY(ToolSurfaceInset)
QEL_TOOL_SHELL_BODY(ToolSurfaceBevel)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerBend)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerSkew)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerSqueeze)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerStretch)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerTaper)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerTwist)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerNoise)
QEL_TOOL_SHELL_BODY(ToolSurfaceDeformerSmooth)

#undef QEL_TOOL_SHELL_BODY

}  // namespace QEL
