#pragma once
// Render events: retained draw records a view collects for one frame, sorts, culls and
// executes, then deletes. A node adds one collection with its matrix event and its drawing
// events; overlays add events to the view's own list.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Vector.h"

namespace QEL {

class CustomDataView;
class D3D11Engine;
class D3DView;
class Document;

// What every view operation, render event and resource draw of one frame is given; built by
// the caller for the frame and owned by nobody.
struct RenderContext {
  Document* document = nullptr;
  CustomDataView* viewRecord = nullptr;
  D3D11Engine* engine = nullptr;
  D3DView* view = nullptr;
};

class D3DRenderEvent {
 public:
  enum Kind : std::int32_t {
    KindNone = 0,
    KindCollection = 1,
    KindState = 2,
    KindSurface = 3,
    KindSurfaceEdit = 4,
    KindCurve = 5,
    KindCurveEdit = 6,
    KindLines = 7,
    KindLines2D = 8,
    KindArc = 9,
    KindPoints = 10,
    KindPoly = 11,
    KindGizmo = 12,
    KindMaterial = 14,
    KindEnvironment = 15,
    KindMatrix = 16,
    KindText = 17,
  };

  // Lower keys draw first.
  enum SortKey : std::int32_t {
    SortEnvironment = 4,
    SortDefault = 8,
    SortTransparent = 16,
    SortOverlayLines = 32,
    SortOverlayText = 33,
  };

  D3DRenderEvent() = default;
  D3DRenderEvent(const D3DRenderEvent&) = delete;
  D3DRenderEvent& operator=(const D3DRenderEvent&) = delete;
  virtual ~D3DRenderEvent() = default;

  virtual std::int32_t GetKind() const { return KindNone; }
  virtual bool Execute(RenderContext&) { return true; }

  std::int32_t GetResourceId() const { return resourceId; }
  void SetResourceId(std::int32_t id) { resourceId = id; }
  std::int32_t GetSortKey() const { return sortKey; }
  void SetSortKey(std::int32_t key) { sortKey = key; }
  // The world position the depth sort measures.
  const Vector& GetPosition() const { return position; }
  void SetPosition(const Vector& at) { position = at; }
  double GetDepth() const { return depth; }
  void SetDepth(double value) { depth = value; }

 private:
  std::int32_t resourceId = -1;
  std::int32_t sortKey = SortDefault;
  Vector position;
  double depth = 0.0;
};

// The second base of every Direct3D 11 kind.
class D3D11RenderEvent {
 public:
  virtual ~D3D11RenderEvent() = default;
};

class D3DRenderEventCollection : public D3DRenderEvent {
 public:
  D3DRenderEventCollection(std::int32_t sortKey, const Vector& position);

  std::int32_t GetKind() const override { return KindCollection; }
  // Every item in order, also after one fails; true only when all of them answered true.
  bool Execute(RenderContext& context) override;

  const ArrayPtr<D3DRenderEvent>& GetItems() const { return items; }
  // Takes the event; deletes it and answers null when it cannot be stored.
  D3DRenderEvent* Add(D3DRenderEvent* event);

 private:
  ArrayPtr<D3DRenderEvent> items;
};

}  // namespace QEL
