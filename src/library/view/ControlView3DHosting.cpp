/*
 * Carries out the window layer's requests to 3D views, so that its callers need only plain Control
 * pointers. One method creates the view; the others cast the pointer back to ControlView3D and
 * pass the request on. A null pointer or a control of another type makes them do nothing or answer
 * false. The object has no fields, so one shared instance is enough.
 */
#include "library/view/ControlView3DHosting.h"

#include <new>

#include "library/core/ProgramServices.h"
#include "library/data/CustomDataView.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ViewWindowServices.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewFraming.h"

namespace QEL {

namespace {

class Hosting : public ViewWindowServices {
 public:
  Control* CreateView(Window* owner, std::int32_t viewIndex) const override {
    // A failed allocation returns null to the caller instead of throwing. Until SetViewIndex runs,
    // the index is -1, which matches no view.
    auto* view = new (std::nothrow) ControlView3D(owner);
    if (view) view->SetViewIndex(viewIndex);
    return view;
  }
  void OnSpaceMouseMotion(Control* control, std::int32_t mode, const double (&values)[6]) const override {
    if (auto* view = dynamic_cast<ControlView3D*>(control)) view->OnSpaceMouseMotion(mode, values);
  }
  bool WriteRaycastImage(Control* control, const String& path) const override {
    auto* view = dynamic_cast<ControlView3D*>(control);
    return view && view->WriteRaycastImage(path);
  }
  bool FrameObjects(Control* control, bool all) const override {
    auto* view = dynamic_cast<ControlView3D*>(control);
    // Null also when the view index lies outside the document's views; the result is then false
    // and nothing is framed.
    CustomDataView* shown = view ? view->GetView() : nullptr;
    Document* document = Services().GetCurrentDocument();
    return shown && document && FrameViewObjects(*document, *shown, all);
  }
  void ResetView(Control* control) const override {
    auto* view = dynamic_cast<ControlView3D*>(control);
    CustomDataView* shown = view ? view->GetView() : nullptr;
    Document* document = Services().GetCurrentDocument();
    if (shown && document) ResetViewAttributes(*document, *shown);
  }
  void NavigateView(Control* control, std::int32_t buttonId, const PointInt& sinceLast,
                    const PointInt& sincePress) const override {
    auto* view = dynamic_cast<ControlView3D*>(control);
    if (!view) return;
    // The ids don't follow the order of the control's mode constants: 0x2020 rolls (mode 5),
    // 0x2030 rotates (mode 3). Unknown ids move nothing.
    switch (buttonId) {
      case 0x2000:
        view->NavigatePan(sinceLast, sincePress);
        break;
      case 0x2010:
        view->NavigateDolly(sinceLast, sincePress);
        break;
      case 0x2020:
        view->NavigateRoll(sinceLast, sincePress);
        break;
      case 0x2030:
        view->NavigateRotate(sinceLast, sincePress);
        break;
      case 0x2040:
        view->NavigateLook(sinceLast, sincePress);
        break;
      case 0x2050:
        view->NavigateZoom(sinceLast, sincePress);
        break;
      default:
        break;
    }
  }
};

}  // namespace

const ViewWindowServices& GetControlView3DHosting() {
  // Built on the first call and kept until program exit, so callers may hold the reference.
  static const Hosting hosting;
  return hosting;
}

}  // namespace QEL
