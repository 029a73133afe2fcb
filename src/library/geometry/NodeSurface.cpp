/*
 * Keeps two surface geometries, base and evaluated, as custom data in one attribute group and
 * gives the node evaluation access to them. Reads go through one checked lookup and writes through
 * one store, so a missing group or a payload of another kind shows up as null instead of a bad
 * cast. Init must have succeeded before geometry can be stored, since it creates that group.
 * Drawing and picking visit the visible tags first.
 */
#include "library/geometry/NodeSurface.h"

#include <new>
#include <typeinfo>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/geometry/CustomDataSurface.h"

namespace QEL {

BaseClass* NodeSurface::Create() { return new (std::nothrow) NodeSurface; }

bool NodeSurface::BuildAttributeTemplate() {
  auto* surface = new (std::nothrow) AttributeTemplate(u"Surface", kClassId);
  if (!surface) return false;
  surface->AddAnimatedInt(u"Preview Mapping Channel", kPreviewMappingChannelId, 0, 0, 3);
  RegisterTemplate(surface);
  return true;
}

AttributeTemplate* NodeSurface::GetSurfaceTemplate() { return FindTemplate(kClassId); }

String NodeSurface::GetClassName() const { return u"NodeSurface"; }
std::int32_t NodeSurface::GetClassId() const { return kClassId; }
std::int32_t NodeSurface::GetClassIdMask() const { return ClassIdMask::SubFamily; }
std::int32_t NodeSurface::GetClassLevel() const { return ClassLevel::Second; }

bool NodeSurface::Init() {
  if (!Node::Init()) return false;
  AttributeTemplate* surfaceTemplate = GetSurfaceTemplate();
  DataContainer* group = surfaceTemplate ? surfaceTemplate->CreateContainer() : nullptr;
  if (!group || !GetAttributeTree()->SetContainer(kGroupKey, group)) return false;
  // Both ids exist from the start with no payload, so the getters return null until geometry is
  // set.
  group->SetCustomData(kBaseGeometryId, nullptr);
  group->SetCustomData(kGeometryId, nullptr);
  ApplyClassPresets(kClassId, u"Surface", surfaceTemplate, group);
  return true;
}

CustomDataSurface* NodeSurface::GroupSurface(std::int32_t id) const {
  const DataContainer* group = GetLevel2Attributes();
  if (!group) return nullptr;
  CustomData* payload = group->GetCustomData(id);
  // The mask accepts classes derived from the surface class as well, which is what makes the
  // static cast below valid.
  if (!payload || !IsClassIdOfKind(payload->GetClassId(), CustomDataSurface::kClassId, ClassIdMask::SubFamily))
    return nullptr;
  return static_cast<CustomDataSurface*>(payload);
}

void NodeSurface::StoreGroupSurface(std::int32_t id, CustomData* geometry) {
  DataContainer* group = GetLevel2Attributes();
  if (!group) {
    // The caller has handed the object over, so with nowhere to keep it, it is freed here; the
    // pointer must not be used after the call.
    delete geometry;
    return;
  }
  group->SetCustomData(id, geometry);
}

CustomDataSurface* NodeSurface::GetBaseGeometry() const { return GroupSurface(kBaseGeometryId); }
CustomDataSurface* NodeSurface::GetSurface() const { return GroupSurface(kGeometryId); }

CustomData* NodeSurface::GetGeometry() { return GetBaseGeometry(); }
CustomData* NodeSurface::GetEvaluatedGeometry() { return GetSurface(); }
void NodeSurface::SetGeometry(CustomData* geometry) { StoreGroupSurface(kBaseGeometryId, geometry); }
void NodeSurface::SetEvaluatedGeometry(CustomData* geometry) { StoreGroupSurface(kGeometryId, geometry); }

bool NodeSurface::CopyToEvaluatedGeometry(const CustomData& base) {
  CustomDataSurface* evaluated = GetSurface();
  // Copying reuses the existing evaluated object, which keeps its address. It needs the exact same
  // dynamic type on both sides, so a derived class does not match its base, and a copy onto itself
  // is refused. False means that nothing was copied.
  if (!evaluated || evaluated == &base || typeid(*evaluated) != typeid(base)) return false;
  evaluated->CopyFrom(base);
  return true;
}

void NodeSurface::OnGeometryEvaluated() {
  // Marks the evaluated geometry as changed.
  if (CustomDataSurface* surface = GetSurface()) surface->SetDirty(true);
}

void NodeSurface::SetGeometryResourceId(std::int32_t id) {
  if (CustomDataSurface* surface = GetSurface()) surface->SetResourceId(id);
}

std::int32_t NodeSurface::GetGeometryResourceId() const {
  const CustomDataSurface* surface = GetSurface();
  return surface ? surface->GetResourceId() : -1;
}

bool NodeSurface::Draw(ControlView3D* view) {
  for (std::int32_t i = 0; i < GetTagCount(); ++i) {
    Node* tag = GetTag(i);
    if (tag && tag->IsVisibleInEditor()) tag->Draw(view);
  }
  return Node::Draw(view);
}

bool NodeSurface::Pick(ControlView3D* view, PickResult* result, PickRequest* request) {
  for (std::int32_t i = 0; i < GetTagCount(); ++i) {
    Node* tag = GetTag(i);
    if (tag && tag->IsVisibleInEditor()) tag->Pick(view, result, request);
  }
  // Tag hits are gathered in result; the return values of the tags are ignored and false does not
  // mean that nothing was hit.
  return false;
}

}  // namespace QEL
