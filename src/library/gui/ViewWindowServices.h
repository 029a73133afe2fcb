#pragma once
// What a view window asks of the 3D view it hosts. The 3D views live in a library above the
// window system; the core object attaches them from start-up to shut-down, and while none is
// attached a view window hosts no view.
#include <cstdint>

namespace QEL {

class Control;
struct PointInt;
class String;
class Window;

class ViewWindowServices {
 public:
  // A new 3D view control of the window over the current document's view at the index; the
  // window adds it to its controls. Null when it cannot be made.
  virtual Control* CreateView(Window* owner, std::int32_t viewIndex) const = 0;
  // The filtered six values of a 3-D mouse event for the view.
  virtual void OnSpaceMouseMotion(Control* view, std::int32_t mode, const double (&values)[6]) const = 0;
  // False when the ray-cast image of the view could not be made or written.
  virtual bool WriteRaycastImage(Control* view, const String& path) const = 0;
  // Fits the view's document view to every node, or to the selected ones; false, with
  // nothing changed, when there was nothing to fit.
  virtual bool FrameObjects(Control* view, bool all) const = 0;
  // The view's document view back to its start.
  virtual void ResetView(Control* view) const = 0;
  // The navigation of a view window's caption button: 0x2000 pan, 0x2010 dolly, 0x2020 roll,
  // 0x2030 orbit, 0x2040 turn, 0x2050 zoom; other ids do nothing.
  virtual void NavigateView(Control* view, std::int32_t buttonId, const PointInt& sinceLast,
                            const PointInt& sincePress) const = 0;

 protected:
  ViewWindowServices() = default;
  ViewWindowServices(const ViewWindowServices&) = default;
  ViewWindowServices& operator=(const ViewWindowServices&) = default;
  ~ViewWindowServices() = default;
};

// Null when none is attached.
const ViewWindowServices* GetViewWindowServices();
// Null detaches. Answers the services attached until then.
const ViewWindowServices* AttachViewWindowServices(const ViewWindowServices* services);

}  // namespace QEL
