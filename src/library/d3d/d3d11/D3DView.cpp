#include "library/d3d/d3d11/D3DView.h"

#include <new>

namespace QEL {

namespace {

D3DRenderEvent* NewEvent(std::int32_t kind) {
  auto* event = new (std::nothrow) D3DRenderEvent;
  if (event) event->kind = kind;
  return event;
}

// A lines or points event holding its own copy of the list; null when out of memory.
D3DRenderEvent* NewListEvent(std::int32_t kind, const Array<VectorPair>& list, const Color& color, bool seeThrough) {
  D3DRenderEvent* event = NewEvent(kind);
  if (!event) return nullptr;
  for (std::int32_t i = 0; i < list.GetCount(); ++i) {
    if (!event->points.Add(list[i])) {
      delete event;
      return nullptr;
    }
  }
  event->count = list.GetCount();
  event->color = color;
  event->flags[1] = seeThrough;
  return event;
}

}  // namespace

D3DRenderEvent* D3DRenderEventCollection::Add(D3DRenderEvent* event) {
  if (!event) return nullptr;
  if (events.Add(event)) return event;
  delete event;
  return nullptr;
}

D3DRenderEvent* D3DView::Add(D3DRenderEventCollection* collection, D3DRenderEvent* event) {
  if (!event) return nullptr;
  if (collection) return collection->Add(event);
  if (events.Add(event)) return event;
  delete event;
  return nullptr;
}

D3DRenderEventCollection* D3DView::CreateRenderEventCollection(std::int32_t sortKey, const Vector& position) {
  auto* collection = new (std::nothrow) D3DRenderEventCollection(sortKey, position);
  if (!collection) return nullptr;
  if (collections.Add(collection)) return collection;
  delete collection;
  return nullptr;
}

D3DRenderEvent* D3DView::CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t index,
                                           const Matrix& matrix) {
  D3DRenderEvent* event = NewEvent(D3DRenderEvent::KindMatrix);
  if (!event) return nullptr;
  event->index = index;
  event->matrix = matrix;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreateMaterialEvent(D3DRenderEventCollection* collection, Document* document,
                                             const Color& color) {
  D3DRenderEvent* event = NewEvent(D3DRenderEvent::KindMaterial);
  if (!event) return nullptr;
  event->document = document;
  event->color = color;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreateSurfaceEvent(D3DRenderEventCollection* collection, const void* node,
                                            std::int32_t selectionState, bool build, bool highlight) {
  D3DRenderEvent* event = NewEvent(D3DRenderEvent::KindSurface);
  if (!event) return nullptr;
  event->object = node;
  event->selectionState = selectionState;
  event->flags[0] = build;
  event->flags[1] = highlight;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document,
                                                const void* mesh, std::int32_t overlayType, bool faceNormals,
                                                bool faceCenters) {
  D3DRenderEvent* event = NewEvent(D3DRenderEvent::KindSurfaceEdit);
  if (!event) return nullptr;
  event->document = document;
  event->object = mesh;
  event->overlayType = overlayType;
  event->flags[0] = faceNormals;
  event->flags[1] = faceCenters;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreateLinesEvent(D3DRenderEventCollection* collection, const Array<VectorPair>& segments,
                                          const Color& color, bool flag, bool seeThrough) {
  D3DRenderEvent* event = NewListEvent(D3DRenderEvent::KindLines, segments, color, seeThrough && hiddenLines);
  if (!event) return nullptr;
  event->flags[0] = flag;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreatePointsEvent(D3DRenderEventCollection* collection, const Array<VectorPair>& points,
                                           const Color& color, double size, bool seeThrough) {
  D3DRenderEvent* event = NewListEvent(D3DRenderEvent::KindPoints, points, color, seeThrough && hiddenLines);
  if (!event) return nullptr;
  event->size = size;
  return Add(collection, event);
}

D3DRenderEvent* D3DView::CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t shape,
                                          const Vector& position, const Matrix& matrix, const Vector& lightDirection,
                                          const Color& color, bool seeThrough) {
  D3DRenderEvent* event = NewEvent(D3DRenderEvent::KindGizmo);
  if (!event) return nullptr;
  event->shape = shape;
  event->position = position;
  event->matrix = matrix;
  event->direction = lightDirection;
  event->color = color;
  event->flags[1] = seeThrough && hiddenLines;
  return Add(collection, event);
}

void D3DView::Clear() {
  collections.DeleteAll();
  events.DeleteAll();
}

}  // namespace QEL
