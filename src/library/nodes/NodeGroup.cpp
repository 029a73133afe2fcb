#include "library/nodes/NodeGroup.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/ClassRegistry.h"
#include "library/gui/Dialog.h"

namespace QEL {

BaseClass* NodeGroup::NewObject() { return new (std::nothrow) NodeGroup; }

Node* NodeGroup::Create(Document* document) {
  return FromObject(CreateObjectOfClass(document, nullptr, ClassId::NodeGroup));
}

String NodeGroup::GetClassName() const { return u"NodeGroup"; }
std::int32_t NodeGroup::GetClassId() const { return ClassId::NodeGroup; }
std::int32_t NodeGroup::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeGroup::GetClassLevel() const { return ClassLevel::Second; }
Dialog* NodeGroup::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  Control* group = dialog->AddGroup(parent, 0x2A00, Dialog::kGroupOuter);
  dialog->SetData(GetAttributeTree(), nullptr, ClassId::Node);
  dialog->AddEdit(group, kNameId, Dialog::kEditPlain, 0, true, false);
  dialog->SetData(GetNodeGroup(), GetNodeTemplate(), ClassId::Node);
  dialog->AddColor(group, kColorId);
  dialog->AddCheckBox(group, kVisibleEditorId);
  dialog->AddCheckBox(group, kVisibleRendererId);
  AddXFormPanel(*dialog, parent, kXFormAllRows);
  return dialog;
}
std::int32_t NodeGroup::GetIconId() const { return 1; }
bool NodeGroup::IsGroup() const { return true; }
bool NodeGroup::AcceptsChild(Node*) { return true; }

}  // namespace QEL
