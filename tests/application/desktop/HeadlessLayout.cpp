/*
 * Builds the program's main frame on the in-process virtual screen, gives its root frame the
 * requested client size, and reads back where the vertical bar and each registered window ended
 * up. Positions are taken relative to the root frame's screen position, so they compare directly
 * with client coordinates. If the frame can't be created, the result keeps its -1 bar values and
 * an empty window list.
 */
#include "HeadlessLayout.h"

#include "application/windows/LayoutWindowMakers.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/FrameQuad.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace {

class Services final : public QEL::WindowServices {
 public:
  CWnd* GetMainFrameWindow() const override { return frame; }
  QEL::ManagerWindow* GetWindowRegistry() const override { return registry; }
  CWnd* frame = nullptr;
  QEL::ManagerWindow* registry = nullptr;
};

}  // namespace

HeadlessLayout ComputeHeadlessLayout(int clientWidth, int clientHeight) {
  HeadlessLayout layout;
  VirtualScreen::Reset();
  CWinApp application{u"DesktopLayout"};
  QEL::ManagerWindow registry;
  Services services;
  services.registry = &registry;
  // The former services are kept so they can be attached again at the end: services and registry
  // are locals, and a pointer to them must not outlive this call.
  const QEL::WindowServices* previous = QEL::AttachWindowServices(&services);
  // The program lays out its own windows.
  QEL::RegisterLayoutWindowMakers();
  auto* frame = new QEL::CQELWinMainFrame;
  services.frame = frame;
  if (frame->CreateFrame(u"Vantor") && frame->GetRootFrame()) {
    QEL::FrameGroup* root = frame->GetRootFrame();
    root->SetRect(QEL::RectInt{0, 0, clientWidth, clientHeight});
    VirtualScreen::Pump();
    const QEL::PointInt origin = root->GetScreenPosition();
    if (auto* quad = dynamic_cast<QEL::FrameQuad*>(frame->GetViewAreaFrame())) {
      // Screen position to client position: a quad at x 110, a root at 100 and a bar at 300 within
      // the quad give 310.
      layout.barLeft = quad->GetScreenPosition().x - origin.x + quad->GetVerticalBar().left;
      layout.barRow = quad->GetScreenPosition().y - origin.y + quad->GetSplitY() / 2;
    }
    for (std::int32_t i = 0; i < registry.GetWindowCount(); ++i) {
      const QEL::Window* window = registry.GetWindow(i);
      const QEL::RectInt client = window->GetClientRectScreen();
      layout.windows.push_back(LaidOutWindow{window->GetClassName().ToUtf8(), client.left - origin.x,
                                             client.top - origin.y, client.right - client.left,
                                             client.bottom - client.top, window->HasTitleBar()});
    }
    frame->DestroyWindow();
  }
  // Pumps what the destruction left queued while the local services and registry are still
  // attached.
  VirtualScreen::Pump();
  QEL::AttachWindowServices(previous);
  VirtualScreen::Reset();
  return layout;
}
