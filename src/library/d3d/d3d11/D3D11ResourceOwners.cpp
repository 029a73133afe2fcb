/*
 * Supplies the engine's own hooks for the five resource kinds, adapting typed scene objects and
 * resources to one table of plain function pointers. Prepare calls getId, setId, document and make
 * while an event is constructed; Draw calls the draw hook when it executes. Owners arrive as void
 * pointers and events as their base class, so every cast here relies on the event's kind matching
 * the table chosen. The lambdas capture nothing, which is what lets them convert to function
 * pointers.
 */
#include "library/d3d/d3d11/D3D11ResourceOwners.h"

#include <cstdint>
#include <new>

#include "library/d3d/d3d11/D3D11Curve.h"
#include "library/d3d/d3d11/D3D11Environment.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/d3d/d3d11/D3D11Surface.h"
#include "library/d3d/d3d11/D3D11SurfaceEdit.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

// The two keys are used together: the first selects the attribute group on the node, the second
// the custom data within it.
constexpr std::int32_t kCurveLevel = 0x200;
constexpr std::int32_t kCurveId = 0x3010;

// The curve a curve node draws, which carries its resource id; null for any other node.
CustomDataCurve* CurveOf(const Node* node) {
  const DataContainer* group = node ? node->GetAttributeGroup(kCurveLevel) : nullptr;
  CustomData* data = group ? group->GetCustomData(kCurveId) : nullptr;
  // The class id is compared before the cast, because the container returns only the base type and
  // the entry could be of another class.
  return data && data->GetClassId() == CustomDataCurve::kClassId ? static_cast<CustomDataCurve*>(data) : nullptr;
}

// A cast checked by the resource's kind tag. The resource must not be null; Draw in the events
// tests that before calling a hook.
template <class Resource>
Resource* As(D3DResource* resource, std::int32_t kind) {
  return resource->GetKind() == kind ? static_cast<Resource*>(resource) : nullptr;
}

D3DResourceOwnerHooks SurfaceHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    const auto* node = static_cast<const NodeSurface*>(owner);
    id = node->GetGeometryResourceId();
    // A node without a surface answers false, so Prepare stops with -1 before it registers a list.
    return node->GetSurface() != nullptr;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    // Writing through the const pointer is sound here because the surface event's constructor
    // takes a non-const node.
    const_cast<NodeSurface*>(static_cast<const NodeSurface*>(owner))->SetGeometryResourceId(id);
  };
  hooks.document = [](const void* owner) { return static_cast<const NodeSurface*>(owner)->GetDocument(); };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    const auto& surface = static_cast<const D3DRenderEventSurface&>(event);
    // The build flag is passed only when the resource is made; selection and highlight are passed
    // anew at each draw. A failed allocation gives null, which Prepare accepts.
    return new (std::nothrow) D3D11Surface(engine, surface.GetNode(), surface.GetBuildFlag());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent& event) {
    const auto& surface = static_cast<const D3DRenderEventSurface&>(event);
    D3D11Surface* drawn = As<D3D11Surface>(resource, D3DResource::KindSurface);
    // A resource of another kind makes this false without drawing.
    return drawn && drawn->Draw(context, surface.GetSelectionState(), surface.IsHighlighted());
  };
  return hooks;
}

// The document hook stays null, so the document comes only from the event's constructor argument.
D3DResourceOwnerHooks SurfaceEditHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    id = static_cast<const CustomDataSurfacePoly*>(owner)->GetResourceId();
    // The mesh itself stores the id, so there is always a place for it, even while the id is still
    // unset.
    return true;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    const_cast<CustomDataSurfacePoly*>(static_cast<const CustomDataSurfacePoly*>(owner))->SetResourceId(id);
  };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    const auto& edit = static_cast<const D3DRenderEventSurfaceEdit&>(event);
    // The overlay type is fixed when the resource is made, while the face normal and face centre
    // switches reach it with each draw.
    return new (std::nothrow)
        D3D11SurfaceEdit(engine, const_cast<CustomDataSurfacePoly*>(edit.GetMesh()), edit.GetOverlayType());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent& event) {
    const auto& edit = static_cast<const D3DRenderEventSurfaceEdit&>(event);
    D3D11SurfaceEdit* drawn = As<D3D11SurfaceEdit>(resource, D3DResource::KindSurfaceEdit);
    return drawn && drawn->Draw(context, edit.ShowsFaceNormals(), edit.ShowsFaceCenters());
  };
  return hooks;
}

D3DResourceOwnerHooks CurveHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    const CustomDataCurve* curve = CurveOf(static_cast<const Node*>(owner));
    // The id is written even when there is no curve, so the caller does not read a leftover value;
    // the false result then ends Prepare.
    id = curve ? curve->GetResourceId() : -1;
    return curve != nullptr;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    // The curve is looked up afresh from the node, and nothing is stored if it is not there.
    if (CustomDataCurve* curve = CurveOf(static_cast<const Node*>(owner))) curve->SetResourceId(id);
  };
  hooks.document = [](const void* owner) { return static_cast<const Node*>(owner)->GetDocument(); };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    return new (std::nothrow) D3D11Curve(engine, static_cast<const D3DRenderEventCurve&>(event).GetNode());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent&) {
    D3D11Curve* drawn = As<D3D11Curve>(resource, D3DResource::KindCurve);
    return drawn && drawn->Draw(context);
  };
  return hooks;
}

// Here the owner is the curve data itself, not a node, so no lookup is needed. There is no
// document hook and the event passes none, so Rebuild gets a null document.
D3DResourceOwnerHooks CurveEditHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    id = static_cast<const CustomDataCurve*>(owner)->GetResourceId();
    return true;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    const_cast<CustomDataCurve*>(static_cast<const CustomDataCurve*>(owner))->SetResourceId(id);
  };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    return new (std::nothrow) D3D11CurveEdit(engine, static_cast<const D3DRenderEventCurveEdit&>(event).GetCurve());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent&) {
    D3D11CurveEdit* drawn = As<D3D11CurveEdit>(resource, D3DResource::KindCurveEdit);
    return drawn && drawn->Draw(context);
  };
  return hooks;
}

D3DResourceOwnerHooks EnvironmentHooks() {
  D3DResourceOwnerHooks hooks;
  hooks.getId = [](const void* owner, std::int32_t& id) {
    // The node's ids are addressed by slot, and getId and setId must name the same one, or the
    // list registered for the node would not be found again.
    id = static_cast<const NodeEnvironment*>(owner)->GetD3DResourceId(D3DResourceHolder::kEnvironment);
    return true;
  };
  hooks.setId = [](const void* owner, std::int32_t id) {
    const_cast<NodeEnvironment*>(static_cast<const NodeEnvironment*>(owner))
        ->SetD3DResourceId(D3DResourceHolder::kEnvironment, id);
  };
  hooks.document = [](const void* owner) { return static_cast<const NodeEnvironment*>(owner)->GetDocument(); };
  hooks.make = [](D3D11Engine* engine, const D3DRenderEvent& event) -> D3DResource* {
    return new (std::nothrow) D3D11Environment(engine, static_cast<const D3DRenderEventEnvironment&>(event).GetNode());
  };
  hooks.draw = [](D3DResource* resource, RenderContext& context, const D3DRenderEvent& event) {
    // The kind is tested directly because Render's result is not used: a match returns true once
    // Render has been called.
    if (resource->GetKind() != D3DResource::KindEnvironment) return false;
    static_cast<D3D11Environment*>(resource)->Render(
        context, static_cast<const D3DRenderEventEnvironment&>(event).GetSelectionState());
    return true;
  };
  return hooks;
}

}  // namespace

// All five tables are built on the first call, whichever kind is asked for, and last as long as
// the program, so callers may keep the returned pointer. Initialisation of local statics is
// thread-safe in C++. Any other kind gives null, which makes Prepare return -1 and Draw do
// nothing.
const D3DResourceOwnerHooks* GetEngineResourceOwner(std::int32_t kind) {
  static const D3DResourceOwnerHooks surface = SurfaceHooks();
  static const D3DResourceOwnerHooks surfaceEdit = SurfaceEditHooks();
  static const D3DResourceOwnerHooks curve = CurveHooks();
  static const D3DResourceOwnerHooks curveEdit = CurveEditHooks();
  static const D3DResourceOwnerHooks environment = EnvironmentHooks();
  switch (kind) {
    case D3DRenderEvent::KindSurface:
      return &surface;
    case D3DRenderEvent::KindSurfaceEdit:
      return &surfaceEdit;
    case D3DRenderEvent::KindCurve:
      return &curve;
    case D3DRenderEvent::KindCurveEdit:
      return &curveEdit;
    case D3DRenderEvent::KindEnvironment:
      return &environment;
    default:
      return nullptr;
  }
}

}  // namespace QEL
