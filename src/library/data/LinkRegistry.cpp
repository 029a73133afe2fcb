/*
 * Keeps one factory record per link kind and builds links from them by class id. Start-up
 * registers the shared attribute template and then the kinds; after that CreateLink finds the
 * record for an id and lets it construct the link. The records live in a single array that owns
 * them, so a pointer from FindLinkFactory is good only until ClearLinkFactories runs.
 */
#include "library/data/LinkRegistry.h"

#include <climits>
#include <new>

#include "library/core/Array.h"
#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"

namespace QEL {

namespace {

// Being local to the function, the array is built on the first call, so it exists however early a
// kind is registered.
ArrayPtr<LinkFactoryInfo>& Registry() {
  static ArrayPtr<LinkFactoryInfo> registry;
  return registry;
}

bool AlwaysTrue() { return true; }

template <typename Kind>
Link* MakeBare() {
  return new (std::nothrow) Kind;
}

bool RegisterKind(std::int32_t classId, const char16_t* name, LinkFactoryInfo::Factory factory,
                  LinkFactoryInfo::TemplateCallback callback) {
  LinkFactoryInfo* info = new (std::nothrow) LinkFactoryInfo;
  if (!info) return false;
  info->classId = classId;
  info->name = name;
  info->factory = factory;
  info->templateCallback = callback;
  RegisterLinkFactory(info);
  return true;
}

}  // namespace

// With attributes given, Init is skipped and a constructed link is always returned, so a null
// result then means that the container was not taken. Without attributes the link must pass Init
// or it is deleted.
Link* LinkFactoryInfo::Create(DataContainer* attributes, std::int32_t ownerId) const {
  Link* link = factory ? factory() : nullptr;
  if (!link) return nullptr;
  link->SetAttributes(attributes);
  if (attributes || link->Init(ownerId)) return link;
  delete link;
  return nullptr;
}

bool RegisterLinkTemplate() {
  // This runs both directly from RegisterLinkKinds and as the callback of the plain kind, so a
  // repeated call must succeed without registering a second template.
  if (GetLinkTemplate()) return true;
  AttributeTemplate* linkTemplate = new (std::nothrow) AttributeTemplate(u"Link", ClassId::Link);
  if (!linkTemplate) return false;
  linkTemplate->AddInt(Link::kOwnerId, 0, INT32_MIN, INT32_MAX);
  linkTemplate->AddInt(Link::kTargetId, -1, INT32_MIN, INT32_MAX);
  linkTemplate->AddString(Link::kTargetName, String());
  linkTemplate->AddBool(Link::kValid, true);
  linkTemplate->AddBool(Link::kNoDependency, false);
  return RegisterTemplate(linkTemplate);
}

const AttributeTemplate* GetLinkTemplate() { return FindTemplate(ClassId::Link); }

void RegisterLinkFactory(LinkFactoryInfo* info) {
  // A record the array cannot take is deleted here, so the caller must not use or free it after
  // the call.
  if (info && !Registry().Add(info)) delete info;
}

// The first record with the id wins, so registering an id twice leaves the later record
// unreachable.
const LinkFactoryInfo* FindLinkFactory(std::int32_t classId) {
  ArrayPtr<LinkFactoryInfo>& registry = Registry();
  for (std::int32_t i = 0; i < registry.GetCount(); ++i) {
    if (registry[i]->classId == classId) return registry[i];
  }
  return nullptr;
}

void ClearLinkFactories() { Registry().DeleteAll(); }

Link* CreateLink(DataContainer* attributes, std::int32_t ownerId, std::int32_t classId) {
  const LinkFactoryInfo* info = FindLinkFactory(classId);
  return info ? info->Create(attributes, ownerId) : nullptr;
}

bool RegisterLinkKinds() {
  if (!RegisterLinkTemplate()) return false;
  bool ok = RegisterKind(ClassId::Link, u"Link", MakeBare<Link>, RegisterLinkTemplate);
  // The call stands before "&& ok" so that a kind is still registered after an earlier one has
  // failed.
  ok = RegisterKind(0x7100, u"LinkNode", MakeBare<LinkNode>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7120, u"LinkNodeCurve", MakeBare<LinkNodeCurve>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7110, u"LinkNodeSurface", MakeBare<LinkNodeSurface>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7111, u"LinkNodeSurfacePoly", MakeBare<LinkNodeSurfacePoly>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7130, u"LinkNodeEnvironment", MakeBare<LinkNodeEnvironment>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7200, u"LinkTexture", MakeBare<LinkTexture>, AlwaysTrue) && ok;
  ok = RegisterKind(0x7300, u"LinkMaterial", MakeBare<LinkMaterial>, AlwaysTrue) && ok;
  return ok;
}

}  // namespace QEL
