#pragma once
// A renderer view: the renderer's side of one place that shows the scene (a viewport window,
// the head-mounted display, an offscreen buffer). It holds the frame's render events, the
// factories through which nodes and overlays add them, and the depth sort. The defaults here
// draw nothing; the Direct3D 11 views implement the factories and the passes.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"

namespace QEL {

class Bitmap;
class ControlView3D;
class CustomDataCurve;
class CustomDataSurfacePoly;
class Node;
class NodeEnvironment;
class NodeLight;
class NodeSurface;
class Poly;
class Window;
struct ViewLineBatch;


class D3DView {
 public:
  // The name is the view record's title, "Unknown" without one. The concrete views register
  // themselves in the engine's view list.
  D3DView(D3D11Engine* engine, Window* owner, ControlView3D* viewport, const CustomDataView* viewRecord = nullptr);
  D3DView(const D3DView&) = delete;
  D3DView& operator=(const D3DView&) = delete;
  // Leaves the engine's view list and deletes the events.
  virtual ~D3DView();

  virtual String GetName() const { return name; }
  virtual std::int32_t GetWidth() const { return 0; }
  virtual std::int32_t GetHeight() const { return 0; }
  virtual bool Init(std::int32_t, std::int32_t) { return false; }
  virtual bool OnLostDevice() { return false; }
  virtual bool OnResetDevice() { return false; }

  // Factories. Each adds the new event to the collection, or to the view's own list when the
  // collection is null, and answers it; null, and nothing added, when it cannot be made.
  virtual D3DRenderEvent* CreateStateEvent(D3DRenderEventCollection*, std::int32_t, std::int32_t, std::int64_t) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreateSurfaceEvent(D3DRenderEventCollection*, NodeSurface*, std::int32_t, bool, bool) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreateSurfaceEditEvent(D3DRenderEventCollection*, Document*, const CustomDataSurfacePoly*,
                                                 std::int32_t, bool, bool) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreateCurveEvent(D3DRenderEventCollection*, Node*, std::int32_t, bool, bool) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreateCurveEditEvent(D3DRenderEventCollection*, CustomDataCurve*) { return nullptr; }
  virtual D3DRenderEvent* CreateLineEvent(D3DRenderEventCollection*, const Vector&, const Vector&, const Color&,
                                          bool, bool) {
    return nullptr;
  }
  // Points 2k and 2k + 1 make segment k; one colour per point.
  virtual D3DRenderEvent* CreateColoredLinesEvent(D3DRenderEventCollection*, const Vector*, const Color*,
                                                  std::int32_t, bool, bool) {
    return nullptr;
  }
  // n segments of one colour from 2n points.
  virtual D3DRenderEvent* CreateLinesEvent(D3DRenderEventCollection*, const Vector*, std::int32_t, const Color&,
                                           bool, bool) {
    return nullptr;
  }
  // The angle is in degrees.
  virtual D3DRenderEvent* CreateArcEvent(D3DRenderEventCollection*, const Vector&, const Vector&, const Vector&,
                                         double, double, const Color&) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreatePointsEvent(D3DRenderEventCollection*, const Vector*, std::int32_t, const Color&,
                                            double) {
    return nullptr;
  }
  // Four corners; a triangle uses the first three.
  virtual D3DRenderEvent* CreatePolyEvent(D3DRenderEventCollection*, const Vector*, const Color&, bool, bool,
                                          bool) {
    return nullptr;
  }
  // Null unless the primitive holds lines; the primitive's segments are used up.
  virtual D3DRenderEventCollection* CreateOverlayLinesCollection(ViewLineBatch&) { return nullptr; }
  virtual D3DRenderEvent* CreateGizmoEvent(D3DRenderEventCollection*, std::int32_t, const Vector&, const Matrix&,
                                           const Vector&, const Color&, bool) {
    return nullptr;
  }
  // No view makes light events.
  virtual D3DRenderEvent* CreateLightEvent(D3DRenderEventCollection*, Document*, NodeLight*) { return nullptr; }
  virtual D3DRenderEvent* CreateMaterialEvent(D3DRenderEventCollection*, Document*, const Color&) { return nullptr; }
  virtual D3DRenderEvent* CreateEnvironmentEvent(D3DRenderEventCollection*, NodeEnvironment*, std::int32_t) {
    return nullptr;
  }
  virtual D3DRenderEvent* CreateMatrixEvent(D3DRenderEventCollection*, std::int32_t, const Matrix&) {
    return nullptr;
  }
  // Overlays in pixel coordinates on the view's own list.
  virtual void CreatePolyLines2D(const Poly&, const Color&, double, bool) {}
  virtual void CreateOverlayLines2D(const Poly&, const Color*, double, bool) {}
  virtual D3DRenderEvent* CreateOverlayText(std::int32_t, const String&, const RectInt&) { return nullptr; }
  virtual D3DRenderEvent* CreateLines2DEvent(D3DRenderEventCollection*, const Vector*, const Color*, std::int32_t,
                                             double, bool) {
    return nullptr;
  }
  // Font 0 the engine's view font, 1 its console font.
  virtual D3DRenderEvent* CreateTextEvent(D3DRenderEventCollection*, std::int32_t, const String&, const RectInt&) {
    return nullptr;
  }

  virtual void SetViewMatrix(const Matrix& matrix) { viewMatrix = matrix; }
  // The general preference that draws the lines hidden behind surfaces, as the viewport
  // hands it on.
  void SetShowHiddenLines(bool on) { showHiddenLines = on; }
  bool GetShowHiddenLines() const { return showHiddenLines; }
  virtual bool Resize(std::int32_t, std::int32_t) { return false; }
  virtual bool DrawEvents(RenderContext&, std::int32_t, ControlView3D*, double, bool) { return false; }
  // The colour pass of a window or the headset: draws, presents and deletes the frame's events.
  virtual bool RenderView(RenderContext&, std::int32_t, ControlView3D*, double, bool) { return false; }
  // The offscreen pass into a bitmap.
  virtual bool RenderView(RenderContext&, std::int32_t, double, Bitmap*) { return false; }
  virtual bool RenderShadowMaps(RenderContext&, std::int32_t) { return false; }
  virtual bool RenderReflectionMaps(RenderContext&, std::int32_t) { return false; }
  // The frame set-up before events are collected: the engine's light, environment, texture
  // and material updates, then camera, frame state and headlights by the view kind.
  virtual bool RenderView(RenderContext& context);
  // The engine's ambient colour: with scene lights the sum of the document's ambient lights
  // (selected ones only in mode 2), each channel clamped to 0-1; grey 0.3 with headlights.
  virtual bool UpdateAmbient(RenderContext& context, double);
  virtual void SetTimerName(std::int32_t, const String&, bool) {}
  virtual void AddTime(std::int32_t, std::int32_t, double) {}
  virtual void NextFrame() {}

  // A new empty collection on the view's list; the node adds its events to it.
  D3DRenderEventCollection* CreateRenderEventCollection(std::int32_t sortKey, const Vector& position);
  // Depth of every top-level event along the viewing direction, then the draw order: lower
  // keys first; within a key nearest first, but transparent surfaces farthest first so that
  // they blend over what lies behind them; null entries last.
  void SortEvents();
  // Ends the frame.
  void DeleteEvents() { events.DeleteAll(); }

  D3D11Engine* GetEngine() const { return engine; }
  Window* GetOwner() const { return owner; }
  ControlView3D* GetViewport() const { return viewport; }
  const Matrix& GetViewMatrix() const { return viewMatrix; }
  const ArrayPtr<D3DRenderEvent>& GetEvents() const { return events; }

 protected:
  // Adds to the collection or the view's list; deletes the event when it cannot be stored.
  D3DRenderEvent* Add(D3DRenderEventCollection* collection, D3DRenderEvent* event);

  D3D11Engine* engine;
  Window* owner;
  ControlView3D* viewport;
  Matrix viewMatrix = Matrix::Identity();
  ArrayPtr<D3DRenderEvent> events;
  String name;
  bool showHiddenLines = false;
};

}  // namespace QEL
