/*
 * Answers each request for a render event with a plain record of its arguments, which tests can
 * then inspect. Every Create method goes through Record, which allocates the event, marks its kind
 * and passes it to the base view's Add; the method then fills in the fields its kind uses and
 * leaves the rest at their defaults. GetCollections and GetOwnEvents read the view's list back,
 * split into collections and direct events, and cast the items to the recorded type. Clear drops
 * the events together with the wrappers built over them.
 */
#include "support/D3DViewRecorder.h"

#include <new>

namespace QEL {

// Allocates without throwing, so running out of memory gives null, which the Create methods check
// before they write a field. The kind is set before Add and the other fields only afterwards, so
// during Add an event shows just its kind. Callers fill the pointer that Add returns, not the one
// allocated here.
RecordedRenderEvent* D3DViewRecorder::Record(D3DRenderEventCollection* collection, std::int32_t kind) {
  auto* event = new (std::nothrow) RecordedRenderEvent;
  if (!event) return nullptr;
  event->kind = kind;
  return static_cast<RecordedRenderEvent*>(Add(collection, event));
}

D3DRenderEvent* D3DViewRecorder::CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t mode,
                                                   const Matrix& matrix) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindMatrix);
  if (!event) return nullptr;
  // The mode is kept in index, which stays -1 for events of other kinds.
  event->index = mode;
  event->matrix = matrix;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateEnvironmentEvent(D3DRenderEventCollection* collection, NodeEnvironment* node,
                                                        std::int32_t selectionState) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindEnvironment);
  if (!event) return nullptr;
  event->object = node;
  event->selectionState = selectionState;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateMaterialEvent(D3DRenderEventCollection* collection, Document* document,
                                                     const Color& color) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindMaterial);
  if (!event) return nullptr;
  event->document = document;
  event->color = color;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateSurfaceEvent(D3DRenderEventCollection* collection, NodeSurface* node,
                                                    std::int32_t selectionState, bool build, bool highlight) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindSurface);
  if (!event) return nullptr;
  event->object = node;
  event->selectionState = selectionState;
  event->flags[0] = build;
  event->flags[1] = highlight;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document,
                                                        const CustomDataSurfacePoly* mesh, std::int32_t overlayType,
                                                        bool faceNormals, bool faceCenters) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindSurfaceEdit);
  if (!event) return nullptr;
  event->document = document;
  // The pointer is stored without its type, so a test compares addresses and tells from the kind
  // what it points to.
  event->object = mesh;
  event->overlayType = overlayType;
  event->flags[0] = faceNormals;
  event->flags[1] = faceCenters;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateCurveEvent(D3DRenderEventCollection* collection, Node* node,
                                                  std::int32_t selectionState, bool second, bool highlight) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindCurve);
  if (!event) return nullptr;
  event->object = node;
  event->selectionState = selectionState;
  event->flags[0] = second;
  event->flags[1] = highlight;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateCurveEditEvent(D3DRenderEventCollection* collection, CustomDataCurve* curve) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindCurveEdit);
  if (!event) return nullptr;
  event->object = curve;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateLinesEvent(D3DRenderEventCollection* collection, const Vector* points,
                                                  std::int32_t n, const Color& color, bool onTop, bool seeThrough) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindLines);
  if (!event) return nullptr;
  // Here n counts segments, not points, so 2 * n points are read: n = 2 gives one segment from
  // points 0 and 1 and another from points 2 and 3.
  for (std::int32_t i = 0; i < n; ++i) event->points.Add(VectorPair{points[2 * i], points[2 * i + 1]});
  event->count = n;
  event->color = color;
  event->flags[0] = onTop;
  // The preference is applied as the event is created, so a later SetShowHiddenLines leaves events
  // already recorded as they are.
  event->flags[1] = seeThrough && hiddenLines;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreatePointsEvent(D3DRenderEventCollection* collection, const Vector* points,
                                                   std::int32_t n, const Color& color, double size) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindPoints);
  if (!event) return nullptr;
  // Here n counts points, and each makes one pair with equal ends, so count matches the number of
  // pairs as it does for lines.
  for (std::int32_t i = 0; i < n; ++i) event->points.Add(VectorPair{points[i], points[i]});
  event->count = n;
  event->color = color;
  event->size = size;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreatePolyEvent(D3DRenderEventCollection* collection, const Vector* corners,
                                                 const Color& color, bool quad, bool second, bool seeThrough) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindPoly);
  if (!event) return nullptr;
  // No count is passed in: quad decides whether four or three corners are read, so the array must
  // hold at least that many.
  event->count = quad ? 4 : 3;
  for (std::int32_t i = 0; i < event->count; ++i) event->points.Add(VectorPair{corners[i], corners[i]});
  event->color = color;
  event->flags[0] = quad;
  event->flags[1] = second;
  event->flags[2] = seeThrough && hiddenLines;
  return event;
}

D3DRenderEvent* D3DViewRecorder::CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t shape,
                                                  const Vector& position, const Matrix& matrix, const Vector& second,
                                                  const Color& color, bool seeThrough) {
  RecordedRenderEvent* event = Record(collection, D3DRenderEvent::KindGizmo);
  if (!event) return nullptr;
  event->shape = shape;
  event->position = position;
  event->matrix = matrix;
  event->direction = second;
  event->color = color;
  // Flag 0 stays false for a gizmo, which puts see-through at index 1 as for lines; a polygon has
  // it at index 2.
  event->flags[1] = seeThrough && hiddenLines;
  return event;
}

// Rebuilds the list on each call but keeps one wrapper per collection, so a pointer to a wrapper
// stays good from call to call until Clear. The returned list and the event lists inside the
// wrappers are refilled by the next call, so a test that compares two moments must copy what it
// needs first. The caches are mutable because the method is const.
const RecordedList<RecordedCollection>& D3DViewRecorder::GetCollections() const {
  collections.items.clear();
  for (std::int32_t i = 0; i < GetEvents().GetCount(); ++i) {
    if (GetEvents()[i]->GetKind() != D3DRenderEvent::KindCollection) continue;
    const auto* real = static_cast<const D3DRenderEventCollection*>(GetEvents()[i]);
    std::unique_ptr<RecordedCollection>& entry = recorded[real];
    if (!entry) entry = std::make_unique<RecordedCollection>(real);
    entry->events.items.clear();
    // The cast relies on the items of a collection having come from Record.
    for (std::int32_t e = 0; e < real->GetItems().GetCount(); ++e)
      entry->events.items.push_back(static_cast<const RecordedRenderEvent*>(real->GetItems()[e]));
    collections.items.push_back(entry.get());
  }
  return collections;
}

// Returns a list of its own, in the order of the view's list, which later calls don't change; the
// events it points to still belong to the view.
RecordedList<RecordedRenderEvent> D3DViewRecorder::GetOwnEvents() const {
  RecordedList<RecordedRenderEvent> own;
  for (std::int32_t i = 0; i < GetEvents().GetCount(); ++i)
    if (GetEvents()[i]->GetKind() != D3DRenderEvent::KindCollection)
      own.items.push_back(static_cast<const RecordedRenderEvent*>(GetEvents()[i]));
  return own;
}

void D3DViewRecorder::Clear() {
  // The wrappers point at collections and events, and the collections list points at wrappers that
  // recorded owns, so all three are emptied together to leave no dangling pointers for the next
  // read.
  DeleteEvents();
  collections.items.clear();
  recorded.clear();
}

}  // namespace QEL
