#pragma once
// The render events that draw a GPU resource of a document object: a surface, an edited
// mesh, a curve, an edited curve, an environment. Making the event finds the object's
// resource for the event's engine in the registry, or makes and builds it when there is none
// or the object changed; executing it draws that resource.
//
// Each kind says how its objects keep a resource id, how their resource is made and how it
// draws (D3DResourceOwnerHooks); the engine knows its own kinds.
#include <cstdint>

#include "library/d3d/d3d11/D3DRenderEventKinds.h"

namespace QEL {

class D3D11Engine;
class D3DResource;
class Document;

struct D3DResourceOwnerHooks {
  // The owner's resource id (-1 when it has none yet); false when the owner has no place to
  // keep one, as a node without geometry.
  bool (*getId)(const void* owner, std::int32_t& id) = nullptr;
  // The id is the object's cache of where its resources are, kept also on a const object.
  void (*setId)(const void* owner, std::int32_t id) = nullptr;
  // The document that builds the resource of an owner that has one (a node); null otherwise.
  Document* (*document)(const void* owner) = nullptr;
  // A new resource of the event's object for the engine, not built yet; null when it cannot be
  // made.
  D3DResource* (*make)(D3D11Engine* engine, const D3DRenderEvent& event) = nullptr;
  bool (*draw)(D3DResource* resource, RenderContext& context, const D3DRenderEvent& event) = nullptr;
};

// Kinds 3 (surface), 4 (surface edit), 5 (curve), 6 (curve edit), 15 (environment) drawn for
// objects of another shape, as stand-ins; null gives the kind back to the engine's own.
void SetD3DResourceOwnerHooks(std::int32_t kind, const D3DResourceOwnerHooks* hooks);

class D3D11RenderEventSurface : public D3DRenderEventSurface, public D3D11RenderEvent {
 public:
  D3D11RenderEventSurface(D3D11Engine* engine, NodeSurface* node, std::int32_t selectionState, bool build,
                          bool highlight);
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventSurfaceEdit : public D3DRenderEventSurfaceEdit, public D3D11RenderEvent {
 public:
  D3D11RenderEventSurfaceEdit(D3D11Engine* engine, Document* document, const CustomDataSurfacePoly* mesh,
                              std::int32_t overlayType, bool faceNormals, bool faceCenters);
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventCurve : public D3DRenderEventCurve, public D3D11RenderEvent {
 public:
  D3D11RenderEventCurve(D3D11Engine* engine, Node* node, std::int32_t selectionState, bool second, bool highlight);
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventCurveEdit : public D3DRenderEventCurveEdit, public D3D11RenderEvent {
 public:
  D3D11RenderEventCurveEdit(D3D11Engine* engine, CustomDataCurve* curve);
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

class D3D11RenderEventEnvironment : public D3DRenderEventEnvironment, public D3D11RenderEvent {
 public:
  D3D11RenderEventEnvironment(D3D11Engine* engine, NodeEnvironment* node, std::int32_t selectionState);
  bool Execute(RenderContext& context) override;

 private:
  D3D11Engine* engine;
};

}  // namespace QEL
