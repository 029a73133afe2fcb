#include "library/nodes/NodeGroup.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/ClassRegistry.h"

namespace QEL {

BaseClass* NodeGroup::NewObject() { return new (std::nothrow) NodeGroup; }

Node* NodeGroup::Create(Document* document) {
  ClassInfo* info = FindClassInfo(ClassId::NodeGroup);
  if (!info || !info->factory) return nullptr;
  BaseClass* object = info->factory();
  if (!object) return nullptr;
  object->SetDocument(document, nullptr);
  if (!object->Init()) {
    object->Destroy(nullptr);
    return nullptr;
  }
  return FromObject(object);
}

String NodeGroup::GetClassName() const { return u"NodeGroup"; }
std::int32_t NodeGroup::GetClassId() const { return ClassId::NodeGroup; }
std::int32_t NodeGroup::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeGroup::GetClassLevel() const { return ClassLevel::Second; }
// The panel's rows come with the attribute panels; until then a group shows none.
Window* NodeGroup::CreateDialog(Window*, Control*) { return nullptr; }
std::int32_t NodeGroup::GetIconId() const { return 1; }
bool NodeGroup::IsGroup() const { return true; }
bool NodeGroup::AcceptsChild(Node*) { return true; }

}  // namespace QEL
