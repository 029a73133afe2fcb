/*
 * Connects an owner object to a target through ids kept in an attribute container, which the link
 * owns. Owner and target are looked up in a document's library at each use, so a removed object
 * shows up as null instead of a dangling pointer. UpdateForOwner refreshes the owner id, the
 * validity flag and the dependency, while CanLinkTo judges a candidate beforehand. KindLink varies
 * the class identity and the candidate rule through a constant table. New links and clones come
 * from the registered factory of their class id.
 */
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
#include "library/data/NodeQueries.h"

namespace QEL {

namespace {

// Passes a null document on as a null library, so the lookups below need no test of their own.
ClassLibrary* LibraryOf(Document* document) { return document ? document->GetClassLibrary() : nullptr; }

BaseClass* FindIn(Document* document, std::int32_t objectId) {
  ClassLibrary* library = LibraryOf(document);
  return library ? library->FindObject(objectId) : nullptr;
}

// Both ends belong to the range; the object must not be null.
bool InRange(const BaseClass* object, std::int32_t first, std::int32_t last) {
  const std::int32_t classId = object->GetClassId();
  return classId >= first && classId <= last;
}

bool IsNode(const BaseClass* object) { return InRange(object, 0x1000, 0x1FFF); }

}  // namespace

// One row of the table below. A KindLink points at its row for its whole life, so rows must stay
// constant and static.
struct LinkKindInfo {
  std::int32_t classId;
  const char16_t* name;
  std::int32_t mask;
  // Targets must be of this class kind; a zero mask takes every class.
  std::int32_t targetClassId;
  std::int32_t targetMask;
  // Node kinds follow the node rule; the others only keep out the owner and what depends on it.
  bool nodeRule;
};

namespace {

constexpr LinkKindInfo kLinkKinds[] = {
    {0x7100, u"LinkNode", 0xFF00, 0, 0, true},
    {0x7110, u"LinkNodeSurface", 0xFFF0, 0x1500, 0xFF00, true},
    {0x7111, u"LinkNodeSurfacePoly", 0xFFFF, 0x1500, 0xFF00, true},
    {0x7120, u"LinkNodeCurve", 0xFFF0, 0x1700, 0xFF00, true},
    {0x7130, u"LinkNodeEnvironment", 0xFFF0, 0x1D00, 0xFF00, true},
    {0x7200, u"LinkTexture", 0xFF00, ClassId::Texture, 0xF000, false},
    {0x7300, u"LinkMaterial", 0xFF00, ClassId::Material, 0xF000, false},
};

// The class id must match exactly and masks play no part: 0x7111 finds its own row, while 0x7112
// finds none and gives null.
const LinkKindInfo* FindLinkKind(std::int32_t classId) {
  for (const LinkKindInfo& kind : kLinkKinds)
    if (kind.classId == classId) return &kind;
  return nullptr;
}

}  // namespace

Link::~Link() { delete attributes; }

String Link::GetClassName() const { return u"Link"; }
std::int32_t Link::GetClassId() const { return ClassId::Link; }
std::int32_t Link::GetClassIdMask() const { return 0xF000; }

void Link::SetAttributes(DataContainer* container) {
  // Setting the container already held must do nothing, or the link would delete it and keep a
  // dangling pointer. Any other container is taken over, and null just drops the old one.
  if (container == attributes) return;
  delete attributes;
  attributes = container;
}

bool Link::Init(std::int32_t ownerId) {
  const AttributeTemplate* linkTemplate = GetLinkTemplate();
  DataContainer* container = linkTemplate ? linkTemplate->CreateContainer() : nullptr;
  // A failure leaves the previous container in place, because the new one is set only once it
  // exists.
  if (!container) return false;
  SetAttributes(container);
  attributes->SetInt32(kOwnerId, ownerId);
  return true;
}

bool Link::Write(MemoryStream& stream) const {
  if (attributes) return attributes->Write(stream);
  // A link without attributes still writes an empty container, so the stream holds something for
  // Read to take back.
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
  // The class id is virtual, so the factory found makes a link of the same kind as this one.
  const LinkFactoryInfo* info = FindLinkFactory(GetClassId());
  if (!info || !info->factory) return nullptr;
  DataContainer* copy = nullptr;
  if (attributes) {
    // The attributes are copied before the link is made, so a failed copy leaves nothing to undo.
    // The clone keeps the owner and target ids until UpdateForOwner changes them.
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
  // A candidate that already depends on the owner would close a dependency circle if the owner
  // came to depend on it.
  return !candidate->DependsOn(owner);
}

bool Link::PassesNodeRule(BaseClass* candidate) const {
  const NodeQueries& nodes = GetNodeQueries();
  // The candidate must not be null here; CanLinkTo tests that first. Roots, tags and generated
  // nodes are refused whatever the owner is.
  if (!IsNode(candidate) || nodes.IsRoot(candidate) || nodes.IsTag(candidate) || nodes.IsGenerated(candidate)) return false;
  const BaseClass* owner = GetOwner(candidate->GetDocument());
  // Unlike AcceptsOutsideOwner, this rule refuses outright when the owner cannot be found.
  if (!owner || owner == candidate || candidate->DependsOn(owner)) return false;
  // For a tag the circle test is repeated with its parent: a tag on node P can link neither to P
  // nor to a node that depends on P.
  if (IsNode(owner) && nodes.IsTag(owner)) {
    const BaseClass* parent = nodes.GetParent(owner);
    if (parent && (candidate == parent || candidate->DependsOn(parent))) return false;
  }
  return true;
}

bool Link::CanLinkTo(BaseClass* candidate) const { return candidate && AcceptsOutsideOwner(candidate); }

void Link::SetTarget(Document* document, std::int32_t targetId) {
  if (!attributes) return;
  attributes->SetInt32(kTargetId, targetId);
  const BaseClass* target = FindIn(document, targetId);
  // The name is a copy made at this moment, so a later rename of the target does not reach it. An
  // id that names nothing gets the placeholder.
  attributes->SetString(kTargetName, target ? target->GetName() : String(u" --- "));
}

std::int32_t Link::GetTargetId() const { return attributes ? attributes->GetInt32(kTargetId) : 0; }

BaseClass* Link::GetTarget(Document* document) const { return FindIn(document, GetTargetId()); }

BaseClass* Link::GetOwner(Document* document) const {
  return FindIn(document, attributes ? attributes->GetInt32(kOwnerId) : 0);
}

// Answers the flag as UpdateForOwner last stored it, without looking at the target again.
bool Link::GetOption4144() const { return attributes && attributes->GetBool(kValid); }

void Link::UpdateForOwner(BaseClass* owner, std::int32_t attributeId, const MergeOptions* merge) {
  if (!owner || !attributes) return;
  attributes->SetInt32(kOwnerId, owner->GetObjectId());
  Document* document = owner->GetDocument();
  if (merge) {
    std::int32_t targetId = attributes->GetInt32(kTargetId);
    // An id of -1 skips the mapping and is stored unchanged. SetTarget runs either way and so
    // refreshes the stored name too.
    if (targetId != -1) targetId = merge->MapId(targetId);
    SetTarget(document, targetId);
  }
  BaseClass* target = FindIn(document, GetTargetId());
  // The old flag has to be read before it is overwritten, for the comparison at the end.
  const bool wasValid = GetOption4144();
  // This test must come before AddDependency: if target T already depends on owner O, making O
  // depend on T would close a circle.
  const bool valid = target && !target->DependsOn(owner);
  attributes->SetBool(kValid, valid);
  // A valid link still adds no dependency when it opts out, or when its attribute on the owner is
  // hidden or disabled. The validity flag is not affected by that.
  if (valid && !attributes->GetBool(kNoDependency) && owner->IsAttributeVisible(attributeId) &&
      owner->IsAttributeEnabled(attributeId)) {
    owner->AddDependency(target, 0);
  }
  // The owner is marked changed when validity flips in either direction, so repeated updates with
  // the same outcome do not mark it again.
  if (valid != wasValid) owner->SetChangeFlags(BaseClass::kAllChanged);
}

// An id without a table row leaves the kind null, and the methods below then behave as a plain
// Link.
KindLink::KindLink(std::int32_t classId) : kind(FindLinkKind(classId)) {}

String KindLink::GetClassName() const { return kind ? String(kind->name) : Link::GetClassName(); }
std::int32_t KindLink::GetClassId() const { return kind ? kind->classId : Link::GetClassId(); }
std::int32_t KindLink::GetClassIdMask() const { return kind ? kind->mask : Link::GetClassIdMask(); }

bool KindLink::CanLinkTo(BaseClass* candidate) const {
  if (!kind) return Link::CanLinkTo(candidate);
  // The class test comes first, and both rules below rely on the candidate being non-null.
  if (!candidate || !candidate->IsClassId(kind->targetClassId, kind->targetMask)) return false;
  return kind->nodeRule ? PassesNodeRule(candidate) : AcceptsOutsideOwner(candidate);
}

Link* KindLink::CreateKind(std::int32_t classId, std::int32_t ownerId) {
  const LinkFactoryInfo* info = FindLinkFactory(classId);
  if (!info || !info->factory) return nullptr;
  Link* link = info->factory();
  if (!link) return nullptr;
  // Drops any container the factory may have supplied, so that a link returned from here has the
  // attributes built by Init from its template.
  link->SetAttributes(nullptr);
  // The caller owns the returned link; one that fails Init is deleted here.
  if (link->Init(ownerId)) return link;
  delete link;
  return nullptr;
}

}  // namespace QEL
