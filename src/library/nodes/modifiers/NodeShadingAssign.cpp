#include "library/nodes/modifiers/NodeShadingAssign.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"

namespace QEL {

BaseClass* NodeShadingAssign::NewObject() { return new (std::nothrow) NodeShadingAssign; }

bool NodeShadingAssign::BuildAttributeTemplate() {
  auto* assign = new (std::nothrow) AttributeTemplate(u"Shading Assign", kClassId);
  return assign && RegisterTemplate(assign);
}

NodeShadingAssign* NodeShadingAssign::Create(Document* document) {
  return static_cast<NodeShadingAssign*>(CreateObjectOfExactClass(document, kClassId));
}

NodeShadingAssign* NodeShadingAssign::FromNode(Node* node) {
  return node && node->GetClassId() == kClassId ? static_cast<NodeShadingAssign*>(node) : nullptr;
}

String NodeShadingAssign::GetClassName() const { return u"NodeShadingAssign"; }
std::int32_t NodeShadingAssign::GetClassId() const { return kClassId; }
std::int32_t NodeShadingAssign::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeShadingAssign::GetClassLevel() const { return ClassLevel::Third; }

bool NodeShadingAssign::Init() {
  if (!Node::Init() || !AddClassGroup(ClassLevel::Third, kClassId, u"Shading Assign")) return false;
  Link* link = LinkMaterial::CreateForObject(GetObjectId());
  return link && GetLevel3Attributes()->SetLink(kMaterialLinkId, link);
}

bool NodeShadingAssign::IsTag() const { return true; }

bool NodeShadingAssign::CanAttachTo(Node* node) { return node && !node->IsTag(); }

Link* NodeShadingAssign::GetMaterialLink() const {
  const DataContainer* group = GetLevel3Attributes();
  return group ? group->GetLink(kMaterialLinkId) : nullptr;
}

}  // namespace QEL
