/*
 * Connects the renderer's environment events to NodeEnvironment through a table of captureless
 * functions. The events know the node only as an untyped owner, so the hooks that take it cast it
 * back.
 */
#include "library/shading/EnvironmentRenderHooks.h"

#include <cstdint>
#include <new>

#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

D3DResourceOwnerHooks EnvironmentHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    id = static_cast<const NodeEnvironment*>(owner)->GetD3DResourceId(D3DResourceHolder::kEnvironment);
    return true;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    // The owner arrives const, yet storing the resource id changes the node.
    const_cast<NodeEnvironment*>(static_cast<const NodeEnvironment*>(owner))
        ->SetD3DResourceId(D3DResourceHolder::kEnvironment, id);
  };
  hooks.document = [](const void* owner) { return static_cast<const NodeEnvironment*>(owner)->GetDocument(); };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    return new (std::nothrow) D3D11Environment(engine, static_cast<const D3DRenderEventEnvironment&>(event).GetNode());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent& event) {
    // Checked before the downcast; a resource of another kind is not drawn.
    if (resource->GetKind() != D3DResource::KindEnvironment) return false;
    static_cast<D3D11Environment*>(resource)->Render(
        context, static_cast<const D3DRenderEventEnvironment&>(event).GetSelectionState());
    return true;
  };
  return hooks;
}

// Its address is handed to the event system, so it needs static lifetime. It is filled during
// static initialisation, and installing must come after that.
const D3DResourceOwnerHooks kEnvironmentHooks = EnvironmentHooks();

}  // namespace

void InstallEnvironmentRenderHooks() { SetD3DResourceOwnerHooks(D3DRenderEvent::KindEnvironment, &kEnvironmentHooks); }

}  // namespace QEL
