#pragma once
// A renderer view: the frame's render-event collections and the factories through which
// nodes add events to them. Until the engine executes events, a view keeps every event it
// was handed, with its arguments, for the frame; Clear ends the frame.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/core/VectorPair.h"

namespace QEL {

class Document;

struct D3DRenderEvent {
  enum Kind : std::int32_t {
    KindMatrix = 16,
    KindMaterial,
    KindSurface,
    KindSurfaceEdit,
    KindLines,
    KindPoints,
    KindGizmo,
  };

  std::int32_t kind = KindMatrix;
  std::int32_t index = -1;
  Matrix matrix;
  Document* document = nullptr;
  // The node or mesh the event draws.
  const void* object = nullptr;
  Color color;
  std::int32_t selectionState = 0;
  std::int32_t overlayType = 0;
  std::int32_t shape = 0;
  std::int32_t count = 0;
  // Point size of a points event.
  double size = 1.0;
  // Per kind: surface (build, highlight), surface edit (face normals, face centres),
  // lines (flag, see-through), points and gizmos (-, see-through).
  bool flags[3] = {false, false, false};
  Vector position;
  Vector direction;
  Array<VectorPair> points;
};

class D3DRenderEventCollection {
 public:
  D3DRenderEventCollection(std::int32_t sortKey, const Vector& position) : sortKey(sortKey), position(position) {}
  D3DRenderEventCollection(const D3DRenderEventCollection&) = delete;
  D3DRenderEventCollection& operator=(const D3DRenderEventCollection&) = delete;

  std::int32_t GetSortKey() const { return sortKey; }
  const Vector& GetPosition() const { return position; }
  const ArrayPtr<D3DRenderEvent>& GetEvents() const { return events; }
  D3DRenderEvent* Add(D3DRenderEvent* event);

 private:
  std::int32_t sortKey;
  Vector position;
  ArrayPtr<D3DRenderEvent> events;
};

class D3DView {
 public:
  D3DView() = default;
  D3DView(const D3DView&) = delete;
  D3DView& operator=(const D3DView&) = delete;
  virtual ~D3DView() = default;

  // The engine's lost-device and reset hand-over; false stops it at this view.
  virtual bool OnLostDevice() { return true; }
  virtual bool OnResetDevice() { return true; }

  // Every factory answers the new event, null when it cannot be stored; a null collection
  // puts the event in the view's own list.
  D3DRenderEventCollection* CreateRenderEventCollection(std::int32_t sortKey, const Vector& position);
  D3DRenderEvent* CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t index, const Matrix& matrix);
  D3DRenderEvent* CreateMaterialEvent(D3DRenderEventCollection* collection, Document* document, const Color& color);
  D3DRenderEvent* CreateSurfaceEvent(D3DRenderEventCollection* collection, const void* node,
                                     std::int32_t selectionState, bool build, bool highlight);
  D3DRenderEvent* CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document, const void* mesh,
                                         std::int32_t overlayType, bool faceNormals, bool faceCenters);
  D3DRenderEvent* CreateLinesEvent(D3DRenderEventCollection* collection, const Array<VectorPair>& segments,
                                   const Color& color, bool flag, bool seeThrough);
  D3DRenderEvent* CreatePointsEvent(D3DRenderEventCollection* collection, const Array<VectorPair>& points,
                                    const Color& color, double size, bool seeThrough);
  D3DRenderEvent* CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t shape, const Vector& position,
                                   const Matrix& matrix, const Vector& lightDirection, const Color& color,
                                   bool seeThrough);

  // The general preference for hidden overlay lines: the see-through flag of lines, points
  // and gizmos is kept only while it is on.
  bool ShowsHiddenLines() const { return hiddenLines; }
  void SetShowHiddenLines(bool on) { hiddenLines = on; }

  const ArrayPtr<D3DRenderEventCollection>& GetCollections() const { return collections; }
  const ArrayPtr<D3DRenderEvent>& GetEvents() const { return events; }
  void Clear();

 private:
  D3DRenderEvent* Add(D3DRenderEventCollection* collection, D3DRenderEvent* event);

  ArrayPtr<D3DRenderEventCollection> collections;
  ArrayPtr<D3DRenderEvent> events;
  bool hiddenLines = true;
};

class D3D11Engine;
class CustomDataView;

// What every view operation, render event and resource draw of one frame is given.
struct RenderContext {
  Document* document = nullptr;
  CustomDataView* viewRecord = nullptr;
  D3D11Engine* engine = nullptr;
  D3DView* view = nullptr;
};

}  // namespace QEL
