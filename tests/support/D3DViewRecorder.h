#pragma once
// A renderer view for tests of the nodes and tools that add render events: it draws nothing
// and keeps every event it was handed, with its arguments, until the frame's events are
// deleted.
#include <map>
#include <memory>
#include <vector>

#include "library/core/Array.h"
#include "library/core/VectorPair.h"
#include "library/d3d/d3d11/D3DView.h"

namespace QEL {

struct RecordedRenderEvent : D3DRenderEvent {
  std::int32_t GetKind() const override { return kind; }

  std::int32_t kind = KindMatrix;
  // The matrix mode of a matrix event.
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
  double size = 1.0;
  // Per kind: surface (build, highlight), curve (second, highlight), surface edit (face normals, face centres),
  // lines (on top, see-through), gizmos (-, see-through), polygons (quad, second, see-through).
  bool flags[3] = {false, false, false};
  Vector position;
  Vector direction;
  // Lines: the segments; points: each point as both ends of a pair; polygons: each corner so.
  Array<VectorPair> points;
};

template <class T>
class RecordedList {
 public:
  std::int32_t GetCount() const { return static_cast<std::int32_t>(items.size()); }
  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const T* operator[](std::int32_t index) const { return items[static_cast<std::size_t>(index)]; }
  typename std::vector<const T*>::const_iterator begin() const { return items.begin(); }
  typename std::vector<const T*>::const_iterator end() const { return items.end(); }

  std::vector<const T*> items;
};

class RecordedCollection {
 public:
  explicit RecordedCollection(const D3DRenderEventCollection* real) : real(real) {}
  std::int32_t GetSortKey() const { return real->GetSortKey(); }
  const Vector& GetPosition() const { return real->GetPosition(); }
  const RecordedList<RecordedRenderEvent>& GetEvents() const { return events; }

  const D3DRenderEventCollection* real;
  RecordedList<RecordedRenderEvent> events;
};

class D3DViewRecorder : public D3DView {
 public:
  D3DViewRecorder() : D3DView(nullptr, nullptr, nullptr) {}

  D3DRenderEvent* CreateEnvironmentEvent(D3DRenderEventCollection* collection, NodeEnvironment* node,
                                         std::int32_t selectionState) override;
  D3DRenderEvent* CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t mode,
                                    const Matrix& matrix) override;
  D3DRenderEvent* CreateMaterialEvent(D3DRenderEventCollection* collection, Document* document,
                                      const Color& color) override;
  D3DRenderEvent* CreateSurfaceEvent(D3DRenderEventCollection* collection, NodeSurface* node,
                                     std::int32_t selectionState, bool build, bool highlight) override;
  D3DRenderEvent* CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document,
                                         const CustomDataSurfacePoly* mesh, std::int32_t overlayType, bool faceNormals,
                                         bool faceCenters) override;
  D3DRenderEvent* CreateCurveEvent(D3DRenderEventCollection* collection, Node* node, std::int32_t selectionState,
                                   bool second, bool highlight) override;
  D3DRenderEvent* CreateCurveEditEvent(D3DRenderEventCollection* collection, CustomDataCurve* curve) override;
  D3DRenderEvent* CreateLinesEvent(D3DRenderEventCollection* collection, const Vector* points, std::int32_t n,
                                   const Color& color, bool onTop, bool seeThrough) override;
  D3DRenderEvent* CreatePointsEvent(D3DRenderEventCollection* collection, const Vector* points, std::int32_t n,
                                    const Color& color, double size) override;
  D3DRenderEvent* CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t shape, const Vector& position,
                                   const Matrix& matrix, const Vector& second, const Color& color,
                                   bool seeThrough) override;
  D3DRenderEvent* CreatePolyEvent(D3DRenderEventCollection* collection, const Vector* corners, const Color& color,
                                  bool quad, bool second, bool seeThrough) override;

  // The see-through preference: see-through flags are kept only while it is on.
  bool ShowsHiddenLines() const { return hiddenLines; }
  void SetShowHiddenLines(bool on) { hiddenLines = on; }

  // The collections on the view's list, in list order, with the events recorded in them.
  const RecordedList<RecordedCollection>& GetCollections() const;
  // The events on the view's own list.
  RecordedList<RecordedRenderEvent> GetOwnEvents() const;
  void Clear();

 private:
  RecordedRenderEvent* Record(D3DRenderEventCollection* collection, std::int32_t kind);

  bool hiddenLines = true;
  mutable std::map<const D3DRenderEventCollection*, std::unique_ptr<RecordedCollection>> recorded;
  mutable RecordedList<RecordedCollection> collections;
};

}  // namespace QEL
