/*
 * Passes on the mesh of another surface instead of building one. BuildGeometry and
 * EvaluateGeometry both go through GetGeometry, which follows GetSource from instance to instance
 * until it reaches a node of another class and asks that node for its mesh. Init sets up the
 * attributes that hold the source link.
 */
#include "library/nodes/generators/NodeSurfacePolyInstance.h"

#include <algorithm>
#include <new>
#include <vector>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/nodes/generators/GeneratorEvent.h"

namespace QEL {

BaseClass* NodeSurfacePolyInstance::New() { return new (std::nothrow) NodeSurfacePolyInstance; }

bool NodeSurfacePolyInstance::RegisterTemplate() {
  // The plane's name: an instance's attribute group reads as a plain surface.
  auto* instance = new (std::nothrow) AttributeTemplate(u"Plane", kClassId);
  if (!instance) return false;
  QEL::RegisterTemplate(instance);
  return true;
}

AttributeTemplate* NodeSurfacePolyInstance::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyInstance::GetClassName() const { return u"NodeSurfacePolyInstance"; }
std::int32_t NodeSurfacePolyInstance::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyInstance::GetIconId() const { return kIconId; }

bool NodeSurfacePolyInstance::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  AttributeTemplate* attributes = FindTemplate();
  DataContainer* level4 = attributes ? attributes->CreateContainer() : nullptr;
  DataContainer* tree = GetAttributeTree();
  if (!level4 || !tree || !tree->SetContainer(ClassLevel::Fourth, level4)) {
    delete level4;
    return false;
  }
  // The container takes the link, and deletes it when it cannot store it.
  Link* link = LinkNodeSurfacePoly::CreateForObject(tree->GetInt32(kObjectIdId));
  return link && level4->SetLink(kSourceLinkId, link);
}

CustomData* NodeSurfacePolyInstance::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Instance", GetName());
  return GetGeometry();
}

// Looks up the target on each call and keeps no pointer, so a changed link takes effect at once.
// The kind test has to come before FromObject, since a link may name an object of another sort.
Node* NodeSurfacePolyInstance::GetSource() const {
  const DataContainer* own = GetLevel4Attributes();
  const Link* link = own ? own->GetLink(kSourceLinkId) : nullptr;
  BaseClass* target = link ? link->GetTarget(GetDocument()) : nullptr;
  if (!target || !IsClassIdOfKind(target->GetClassId(), NodeSurfacePoly::kClassId, ClassIdMask::SubFamily)) return nullptr;
  return FromObject(target);
}

CustomData* NodeSurfacePolyInstance::GetGeometry() {
  // Files can hold a self-link or a loop of instances, and the link's validity is not
  // consulted here: the chain is walked, not recursed, and a node met twice ends it.
  std::vector<const Node*> visited{this};
  const NodeSurfacePolyInstance* current = this;
  while (Node* source = current->GetSource()) {
    // The list starts with this node, so a self-link ends on the first step. With A linked to B
    // and B to A, B is added and the walk stops when A turns up again.
    if (std::find(visited.begin(), visited.end(), source) != visited.end()) return nullptr;
    if (source->GetClassId() != kClassId) {
      CustomData* mesh = source->GetGeometry();
      // Another surface may hold geometry of a different class; callers get a polygon mesh or
      // null.
      return mesh && mesh->GetClassId() == ClassId::CustomDataSurfacePoly ? mesh : nullptr;
    }
    visited.push_back(source);
    // The cast relies on the class id test above, which lets only instances get this far.
    current = static_cast<const NodeSurfacePolyInstance*>(source);
  }
  return nullptr;
}

// The argument is neither kept nor freed, so it remains the caller's.
void NodeSurfacePolyInstance::SetGeometry(CustomData*) {}

void NodeSurfacePolyInstance::EvaluateGeometry(bool rebuild) {
  // Done before the base evaluation, which runs in either case.
  if (!GetGeometry()) SetEvaluatedGeometry(nullptr);
  NodeSurfacePoly::EvaluateGeometry(rebuild);
}

}  // namespace QEL
