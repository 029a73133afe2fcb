/*
 * Supplies the factory and the constant answers by which callers recognise this node: its name,
 * class id, mask and level, and that it counts as group and root.
 */
#include "library/nodes/NodeRoot.h"

#include <new>

#include "library/core/ClassIds.h"

namespace QEL {

BaseClass* NodeRoot::NewObject() { return new (std::nothrow) NodeRoot; }

String NodeRoot::GetClassName() const { return u"NodeRoot"; }
std::int32_t NodeRoot::GetClassId() const { return ClassId::NodeRoot; }
std::int32_t NodeRoot::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeRoot::GetClassLevel() const { return ClassLevel::Second; }
bool NodeRoot::IsGroup() const { return true; }
bool NodeRoot::IsRoot() const { return true; }

}  // namespace QEL
