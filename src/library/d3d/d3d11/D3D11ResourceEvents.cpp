/*
 * Ties document objects to their per-engine GPU resources in two stages. Each event constructor
 * calls Prepare, which picks the hooks for the event's kind, finds or registers the object's
 * resource list and sees to this engine's entry in it. The event keeps only the list's id. Execute
 * goes through Draw, which looks the list up again by that id, so a resource that has gone in the
 * meantime is skipped instead of being reached through a stale pointer.
 */
#include "library/d3d/d3d11/D3D11ResourceEvents.h"

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11ResourceOwners.h"
#include "library/d3d/d3d11/D3DResource.h"

namespace QEL {

namespace {

struct HookSlot {
  std::int32_t kind;
  const D3DResourceOwnerHooks* hooks;
};

// Null hooks mean the engine's own are used. A kind absent from this table cannot be overridden.
HookSlot hookSlots[] = {
    {D3DRenderEvent::KindSurface, nullptr},   {D3DRenderEvent::KindSurfaceEdit, nullptr},
    {D3DRenderEvent::KindCurve, nullptr},     {D3DRenderEvent::KindCurveEdit, nullptr},
    {D3DRenderEvent::KindEnvironment, nullptr},
};

const D3DResourceOwnerHooks* HooksOf(std::int32_t kind) {
  for (const HookSlot& slot : hookSlots)
    if (slot.kind == kind && slot.hooks) return slot.hooks;
  return GetEngineResourceOwner(kind);
}

// The owner's list, registered with a new id when it has none; then this engine's resource,
// made and built when missing or flagged for rebuild. The list's id, -1 without one.
std::int32_t Prepare(D3DRenderEvent& event, D3D11Engine* engine, const void* owner, Document* document) {
  // Prepare runs in the constructor body of the event, when its base part is complete, so GetKind
  // and the make hook can already read the node and flags.
  const D3DResourceOwnerHooks* hooks = HooksOf(event.GetKind());
  std::int32_t id = -1;
  if (!hooks || !owner || !engine || !hooks->getId(owner, id)) return -1;
  // An id of -1, or one whose list is no longer found, leads to a new list, and setId then
  // overwrites the old value.
  D3DResourceList* list = FindD3DResources(id);
  if (!list) {
    list = RegisterD3DResourceList();
    if (!list) return -1;
    hooks->setId(owner, list->GetResourceId());
  }
  // A document passed by the caller wins over the owner's; with neither, Rebuild receives null.
  if (!document && hooks->document) document = hooks->document(owner);
  const std::int32_t engineId = engine->GetEngineId();
  D3DResource* resource = list->FindForEngine(engineId);
  if (!resource || resource->IsDirty()) {
    // The old resource goes before the new one is made. If make returns null, the engine has no
    // entry, Draw skips the object and the next event made for it tries again.
    list->DeleteForEngine(engineId);
    resource = hooks->make(engine, event);
    if (resource) {
      resource->Rebuild(document);
      list->Add(resource);
    }
  }
  return list->GetResourceId();
}

// The hook's result is dropped: an object that cannot be drawn does not make Execute report
// failure.
bool Draw(D3DRenderEvent& event, D3D11Engine* engine, RenderContext& context) {
  const D3DResourceOwnerHooks* hooks = HooksOf(event.GetKind());
  D3DResourceList* list = FindD3DResources(event.GetResourceId());
  D3DResource* resource = list && engine ? list->FindForEngine(engine->GetEngineId()) : nullptr;
  if (resource && hooks && hooks->draw) hooks->draw(resource, context, event);
  return true;
}

}  // namespace

// Stores the pointer, not a copy, so the hooks must outlive their registration. A kind without a
// slot is ignored.
void SetD3DResourceOwnerHooks(std::int32_t kind, const D3DResourceOwnerHooks* hooks) {
  for (HookSlot& slot : hookSlots)
    if (slot.kind == kind) slot.hooks = hooks;
}

D3D11RenderEventSurface::D3D11RenderEventSurface(D3D11Engine* engine, NodeSurface* node, std::int32_t selectionState,
                                                 bool build, bool highlight)
    : D3DRenderEventSurface(node, selectionState, build, highlight), engine(engine) {
  // The owner travels as a void pointer, so the type passed here must be the one the hooks cast
  // back to. A null node yields id -1.
  SetResourceId(Prepare(*this, engine, node, nullptr));
}

bool D3D11RenderEventSurface::Execute(RenderContext& context) { return Draw(*this, engine, context); }

D3D11RenderEventSurfaceEdit::D3D11RenderEventSurfaceEdit(D3D11Engine* engine, Document* document,
                                                         const CustomDataSurfacePoly* mesh, std::int32_t overlayType,
                                                         bool faceNormals, bool faceCenters)
    : D3DRenderEventSurfaceEdit(mesh, faceNormals, faceCenters, overlayType), engine(engine) {
  // The document is passed explicitly, since the engine's hooks for an edited mesh supply none.
  SetResourceId(Prepare(*this, engine, mesh, document));
}

bool D3D11RenderEventSurfaceEdit::Execute(RenderContext& context) { return Draw(*this, engine, context); }

D3D11RenderEventCurve::D3D11RenderEventCurve(D3D11Engine* engine, Node* node, std::int32_t selectionState,
                                             bool second, bool highlight)
    : D3DRenderEventCurve(node, selectionState, second, highlight), engine(engine) {
  // The owner is the node, although the id is kept on the curve data that the hooks find in it.
  SetResourceId(Prepare(*this, engine, node, nullptr));
}

bool D3D11RenderEventCurve::Execute(RenderContext& context) { return Draw(*this, engine, context); }

D3D11RenderEventCurveEdit::D3D11RenderEventCurveEdit(D3D11Engine* engine, CustomDataCurve* curve)
    : D3DRenderEventCurveEdit(curve), engine(engine) {
  SetResourceId(Prepare(*this, engine, curve, nullptr));
}

bool D3D11RenderEventCurveEdit::Execute(RenderContext& context) { return Draw(*this, engine, context); }

D3D11RenderEventEnvironment::D3D11RenderEventEnvironment(D3D11Engine* engine, NodeEnvironment* node,
                                                         std::int32_t selectionState)
    : D3DRenderEventEnvironment(node, selectionState), engine(engine) {
  SetResourceId(Prepare(*this, engine, node, nullptr));
}

bool D3D11RenderEventEnvironment::Execute(RenderContext& context) { return Draw(*this, engine, context); }

}  // namespace QEL
