/*
 * Draws one viewport frame through the headset view, the window view or both. RunViewportFrame
 * picks the views from the attributes and camera of the view record, and DrawThrough takes a
 * chosen view through the passes, timing them as it goes. The frame structure carries the measured
 * seconds from one drawing to the next.
 */
#include "library/d3d/d3d11/ViewportFrame.h"

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

// The headset flag alone is not enough: the record's camera node must also resolve to an object
// whose class id lies in the headset camera range, both ends included.
bool UsesHeadset(const ViewportFrame& frame) {
  const DataContainer* attributes = frame.viewRecord ? frame.viewRecord->GetAttributes() : nullptr;
  if (!frame.headsetView || !attributes || !attributes->GetBool(Oculus::kUseHeadsetId) || !frame.document)
    return false;
  ClassLibrary* objects = frame.document->GetClassLibrary();
  const BaseClass* camera = objects ? objects->FindObject(frame.viewRecord->GetCameraNodeId()) : nullptr;
  return camera && camera->GetClassId() >= Oculus::kCameraClassFirst &&
         camera->GetClassId() <= Oculus::kCameraClassLast;
}

std::int32_t Attribute(const ViewportFrame& frame, std::int32_t id) {
  const DataContainer* attributes = frame.viewRecord ? frame.viewRecord->GetAttributes() : nullptr;
  return attributes ? attributes->GetInt32(id) : 0;
}

void DrawThrough(ViewportFrame& frame, D3DView& view, bool headset) {
  const double start = ViewSeconds();
  RenderContext context{frame.document, frame.viewRecord, view.GetEngine(), &view};
  view.RenderView(context);
  // Collection is timed apart, since it goes into entry 2 of group 0 while entry 0 gets the whole
  // drawing.
  const double collecting = ViewSeconds();
  if (frame.collect) frame.collect(view);
  const double collected = ViewSeconds() - collecting;
  view.RenderShadowMaps(context, D3DEngine::PassPlanarShadows);
  view.RenderReflectionMaps(context, D3DEngine::PassPlanarReflection);
  const std::int32_t pass =
      headset && Attribute(frame, Oculus::kHeadsetPassId) == 1 ? D3DEngine::PassHeadsetColor : D3DEngine::PassColor;
  view.RenderView(context, pass, frame.viewport, frame.frameSeconds, !headset);
  const double seconds = ViewSeconds() - start;
  // Both samples must go in before NextFrame, which moves on to another slot.
  view.AddTime(0, 0, seconds);
  view.AddTime(0, 2, collected);
  view.NextFrame();
  // When both views draw, the window view is handed the seconds of the headset drawing just done.
  frame.frameSeconds = seconds;
}

}  // namespace

bool RunViewportFrame(ViewportFrame& frame) {
  if (frame.viewport && frame.viewport->GetShadingMode() > 2) return false;
  if (UsesHeadset(frame)) {
    DrawThrough(frame, *frame.headsetView, true);
    if (Attribute(frame, Oculus::kNoMirrorId) == 0) return true;
  }
  if (!frame.windowView) return false;
  DrawThrough(frame, *frame.windowView, false);
  return true;
}

}  // namespace QEL
