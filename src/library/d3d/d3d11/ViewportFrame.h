#pragma once
// One frame of a 3D viewport through its renderer views, in the order the viewport's paint
// runs it: set-up, event collection, shadow and reflection maps, the colour pass with its
// present, the frame statistics. A headset camera view that asks for the head-mounted display
// draws through the headset view, and the window view as well when the headset shows no
// mirror image. The viewport's paint calls it until the viewport draws its own frames.
#include <cstdint>
#include <functional>

namespace QEL {

class ControlView3D;
class CustomDataView;
class D3DView;
class Document;

struct ViewportFrame {
  Document* document = nullptr;
  CustomDataView* viewRecord = nullptr;
  ControlView3D* viewport = nullptr;
  D3DView* windowView = nullptr;
  // Null without a headset.
  D3DView* headsetView = nullptr;
  // The viewport's collection of the frame's events into the view it is given.
  std::function<void(D3DView& view)> collect;
  // The previous frame's seconds, for the overlay text; the frame leaves its own here.
  double frameSeconds = 0.0;
};

// False, drawing nothing, when the viewport's shading mode is above 2 (it draws without
// Direct3D) or there is no view to draw with.
bool RunViewportFrame(ViewportFrame& frame);

}  // namespace QEL
