/*
 * Defines a node class whose own state is only what Node gives it: it reports its class identity,
 * takes any node offered as a child, and builds its panel from the rows that Node supplies.
 */
#include "library/nodes/NodeGroup.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/gui/Dialog.h"

namespace QEL {

BaseClass* NodeGroup::NewObject() { return new (std::nothrow) NodeGroup; }

Node* NodeGroup::Create(Document* document) {
  return CreateOfClass(document, ClassId::NodeGroup);
}

String NodeGroup::GetClassName() const { return u"NodeGroup"; }
std::int32_t NodeGroup::GetClassId() const { return ClassId::NodeGroup; }
std::int32_t NodeGroup::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeGroup::GetClassLevel() const { return ClassLevel::Second; }
Dialog* NodeGroup::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  // The last argument switches on the colour row, which AddNodeRows leaves out when it is false.
  AddNodeRows(*dialog, parent, true);
  return dialog;
}
std::int32_t NodeGroup::GetIconId() const { return 1; }
bool NodeGroup::IsGroup() const { return true; }
bool NodeGroup::AcceptsChild(Node*) { return true; }

}  // namespace QEL
