#include "library/data/Link.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/LinkRegistry.h"
#include "library/data/MergeOptions.h"

namespace QEL {

namespace {

constexpr std::int32_t kNodeGroupKey = 0x100;
constexpr std::int32_t kParentId = 0x2000;
constexpr std::int32_t kOption2500 = 0x2500;

ClassLibrary* LibraryOf(Document* document) { return document ? document->GetClassLibrary() : nullptr; }

BaseClass* FindIn(Document* document, std::int32_t objectId) {
  ClassLibrary* library = LibraryOf(document);
  return library ? library->FindObject(objectId) : nullptr;
}

bool InRange(const BaseClass* object, std::int32_t first, std::int32_t last) {
  const std::int32_t classId = object->GetClassId();
  return classId >= first && classId <= last;
}

// What links need to know of scene nodes, read from the class id and the node's
// attribute group.
bool IsNode(const BaseClass* object) { return InRange(object, 0x1000, 0x1FFF); }

bool IsRootNode(const BaseClass* object) { return (object->GetClassId() & 0xFF00) == ClassId::NodeRoot; }

// Modifiers, constraints and shading tags.
bool IsTagNode(const BaseClass* object) {
  return InRange(object, ClassId::NodeModifier, 0x19FF) || (object->GetClassId() & 0xFFF0) == ClassId::NodeShadingAssign;
}

bool HasOption2500(const BaseClass* object) {
  const DataContainer* group = object->GetAttributeGroup(kNodeGroupKey);
  return group && group->GetBool(kOption2500);
}

BaseClass* ParentOf(const BaseClass* object) {
  const DataContainer* group = object->GetAttributeGroup(kNodeGroupKey);
  return group ? FindIn(object->GetDocument(), group->GetInt32(kParentId)) : nullptr;
}

// The registry entry of the class id, made bare and initialised for the owner.
Link* CreateKindForOwner(std::int32_t classId, std::int32_t ownerId) {
  const LinkFactoryInfo* info = FindLinkFactory(classId);
  if (!info || !info->factory) return nullptr;
  Link* link = info->factory();
  if (!link) return nullptr;
  link->SetAttributes(nullptr);
  if (link->Init(ownerId)) return link;
  delete link;
  return nullptr;
}

}  // namespace

Link::~Link() { delete attributes; }

String Link::GetClassName() const { return u"Link"; }
std::int32_t Link::GetClassId() const { return ClassId::Link; }
std::int32_t Link::GetClassIdMask() const { return 0xF000; }

void Link::SetAttributes(DataContainer* container) {
  if (container == attributes) return;
  delete attributes;
  attributes = container;
}

bool Link::Init(std::int32_t ownerId) {
  const AttributeTemplate* linkTemplate = GetLinkTemplate();
  DataContainer* container = linkTemplate ? linkTemplate->CreateContainer() : nullptr;
  if (!container) return false;
  SetAttributes(container);
  attributes->SetInt32(kOwnerId, ownerId);
  return true;
}

bool Link::Write(MemoryStream& stream) const {
  if (attributes) return attributes->Write(stream);
  return DataContainer(String(), -1).Write(stream);
}

bool Link::Read(MemoryStream& stream) {
  if (!attributes) {
    attributes = new (std::nothrow) DataContainer(String(), -1);
    if (!attributes) return false;
  }
  return attributes->Read(stream);
}

Link* Link::Clone() const {
  const LinkFactoryInfo* info = FindLinkFactory(GetClassId());
  if (!info || !info->factory) return nullptr;
  DataContainer* copy = nullptr;
  if (attributes) {
    copy = attributes->Clone();
    if (!copy) return nullptr;
  }
  Link* link = info->factory();
  if (!link) {
    delete copy;
    return nullptr;
  }
  link->SetAttributes(copy);
  return link;
}

bool Link::AcceptsOutsideOwner(BaseClass* candidate) const {
  const BaseClass* owner = GetOwner(candidate->GetDocument());
  if (candidate == owner) return false;
  return !candidate->DependsOn(owner);
}

bool Link::PassesNodeRule(BaseClass* candidate) const {
  if (!IsNode(candidate) || IsRootNode(candidate) || IsTagNode(candidate) || HasOption2500(candidate)) return false;
  const BaseClass* owner = GetOwner(candidate->GetDocument());
  if (!owner || owner == candidate || candidate->DependsOn(owner)) return false;
  if (IsNode(owner) && IsTagNode(owner)) {
    const BaseClass* parent = ParentOf(owner);
    if (parent && (candidate == parent || candidate->DependsOn(parent))) return false;
  }
  return true;
}

bool Link::CanLinkTo(BaseClass* candidate) const { return candidate && AcceptsOutsideOwner(candidate); }

void Link::SetTarget(Document* document, std::int32_t targetId) {
  if (!attributes) return;
  attributes->SetInt32(kTargetId, targetId);
  const BaseClass* target = FindIn(document, targetId);
  attributes->SetString(kTargetName, target ? target->GetName() : String(u" --- "));
}

std::int32_t Link::GetTargetId() const { return attributes ? attributes->GetInt32(kTargetId) : 0; }

BaseClass* Link::GetTarget(Document* document) const { return FindIn(document, GetTargetId()); }

BaseClass* Link::GetOwner(Document* document) const {
  return FindIn(document, attributes ? attributes->GetInt32(kOwnerId) : 0);
}

bool Link::GetOption4144() const { return attributes && attributes->GetBool(kValid); }

void Link::UpdateForOwner(BaseClass* owner, std::int32_t attributeId, const MergeOptions* merge) {
  if (!owner || !attributes) return;
  attributes->SetInt32(kOwnerId, owner->GetObjectId());
  Document* document = owner->GetDocument();
  if (merge) {
    std::int32_t targetId = attributes->GetInt32(kTargetId);
    if (targetId != -1) targetId = merge->MapId(targetId);
    SetTarget(document, targetId);
  }
  BaseClass* target = FindIn(document, GetTargetId());
  const bool wasValid = GetOption4144();
  const bool valid = target && !target->DependsOn(owner);
  attributes->SetBool(kValid, valid);
  if (valid && !attributes->GetBool(kNoDependency) && owner->IsAttributeAvailable(attributeId) &&
      owner->IsAttributeEnabled(attributeId)) {
    owner->AddDependency(target, 0);
  }
  if (valid != wasValid) owner->SetChangeFlags(BaseClass::kAllChanged);
}

String LinkNode::GetClassName() const { return u"LinkNode"; }
std::int32_t LinkNode::GetClassId() const { return 0x7100; }
std::int32_t LinkNode::GetClassIdMask() const { return 0xFF00; }
bool LinkNode::CanLinkTo(BaseClass* candidate) const { return candidate && PassesNodeRule(candidate); }
Link* LinkNode::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7100, ownerId); }

String LinkNodeSurface::GetClassName() const { return u"LinkNodeSurface"; }
std::int32_t LinkNodeSurface::GetClassId() const { return 0x7110; }
std::int32_t LinkNodeSurface::GetClassIdMask() const { return 0xFFF0; }
bool LinkNodeSurface::CanLinkTo(BaseClass* candidate) const {
  return candidate && InRange(candidate, 0x1500, 0x15FF) && PassesNodeRule(candidate);
}
Link* LinkNodeSurface::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7110, ownerId); }

String LinkNodeSurfacePoly::GetClassName() const { return u"LinkNodeSurfacePoly"; }
std::int32_t LinkNodeSurfacePoly::GetClassId() const { return 0x7111; }
std::int32_t LinkNodeSurfacePoly::GetClassIdMask() const { return 0xFFFF; }
bool LinkNodeSurfacePoly::CanLinkTo(BaseClass* candidate) const {
  return candidate && InRange(candidate, 0x1500, 0x15FF) && PassesNodeRule(candidate);
}
Link* LinkNodeSurfacePoly::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7111, ownerId); }

String LinkNodeCurve::GetClassName() const { return u"LinkNodeCurve"; }
std::int32_t LinkNodeCurve::GetClassId() const { return 0x7120; }
std::int32_t LinkNodeCurve::GetClassIdMask() const { return 0xFFF0; }
bool LinkNodeCurve::CanLinkTo(BaseClass* candidate) const {
  return candidate && InRange(candidate, 0x1700, 0x17FF) && PassesNodeRule(candidate);
}
Link* LinkNodeCurve::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7120, ownerId); }

String LinkNodeEnvironment::GetClassName() const { return u"LinkNodeEnvironment"; }
std::int32_t LinkNodeEnvironment::GetClassId() const { return 0x7130; }
std::int32_t LinkNodeEnvironment::GetClassIdMask() const { return 0xFFF0; }
bool LinkNodeEnvironment::CanLinkTo(BaseClass* candidate) const {
  return candidate && InRange(candidate, 0x1D00, 0x1DFF) && PassesNodeRule(candidate);
}
Link* LinkNodeEnvironment::CreateForOwner(std::int32_t ownerId) { return CreateKindForOwner(0x7130, ownerId); }

String LinkTexture::GetClassName() const { return u"LinkTexture"; }
std::int32_t LinkTexture::GetClassId() const { return 0x7200; }
std::int32_t LinkTexture::GetClassIdMask() const { return 0xFF00; }
bool LinkTexture::CanLinkTo(BaseClass* candidate) const {
  return candidate && candidate->IsClassId(ClassId::Texture, 0xF000) && AcceptsOutsideOwner(candidate);
}
Link* LinkTexture::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7200, ownerId); }

String LinkMaterial::GetClassName() const { return u"LinkMaterial"; }
std::int32_t LinkMaterial::GetClassId() const { return 0x7300; }
std::int32_t LinkMaterial::GetClassIdMask() const { return 0xFF00; }
bool LinkMaterial::CanLinkTo(BaseClass* candidate) const {
  return candidate && candidate->IsClassId(ClassId::Material, 0xF000) && AcceptsOutsideOwner(candidate);
}
Link* LinkMaterial::CreateForObject(std::int32_t ownerId) { return CreateKindForOwner(0x7300, ownerId); }

}  // namespace QEL
