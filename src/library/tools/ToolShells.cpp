/*
 * Gives the four tool classes their factory, name, id mask and level from one macro.
 */
#include "library/tools/ToolShells.h"

#include <new>

#include "library/core/ClassIds.h"

namespace QEL {

// The argument becomes a UTF-16 literal, so ToolPivot returns u"ToolPivot" and class and name
// cannot drift apart.
#define QEL_TOOL_SHELL_BODY(Name)                                                 \
  BaseClass* Name::New() { return new (std::nothrow) Name; }                      \
  String Name::GetClassName() const { return u## #Name; }                         \
  std::int32_t Name::GetClassIdMask() const { return ClassIdMask::Kind; }         \
  std::int32_t Name::GetClassLevel() const { return ClassLevel::Second; }

QEL_TOOL_SHELL_BODY(ToolCreate)
QEL_TOOL_SHELL_BODY(ToolPivot)
QEL_TOOL_SHELL_BODY(ToolCurvePointAdd)
QEL_TOOL_SHELL_BODY(ToolCurvePointInsert)

#undef QEL_TOOL_SHELL_BODY

}  // namespace QEL
