/*
 * Keeps an attribute panel in step with the selection of the current document. Messages lead to
 * Rebuild either directly or through ShowCurrent, which skips it while the right host is shown
 * already; Rebuild takes whatever host is set, so SetHost has to come first. When the shown values
 * go away, rebuildPending puts the work off until the next paint or update message. root points at
 * a control the window holds and is null whenever there is no panel to use.
 */
#include "library/gui/WindowManagerAttributes.h"

#include <new>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {

WindowManagerAttributes::WindowManagerAttributes(Frame* parentFrame, std::int32_t value)
    : WindowDocked(parentFrame, kAttributesIdentity), argument(value) {
  Create(parentFrame);
  ShowCurrent();
}

Window* WindowManagerAttributes::MakeCopy(Frame* parentFrame) const {
  return new (std::nothrow) WindowManagerAttributes(parentFrame, argument);
}

WindowManagerAttributes::~WindowManagerAttributes() {
  root = nullptr;
  SetHost(nullptr);
}

WindowHost* WindowManagerAttributes::FindCurrentHost() {
  Document* document = Services().GetCurrentDocument();
  if (!document) return nullptr;
  ClassLibrary* library = document->GetClassLibrary();
  // Two or more selected nodes count like none: the document is shown.
  if (library && library->GetSelectedCount(ClassLibrary::kSelectionNodes) == 1) {
    if (BaseClass* selected = library->GetSelected(ClassLibrary::kSelectionNodes, 0)) return selected;
  }
  return document;
}

void WindowManagerAttributes::ShowCurrent() {
  WindowHost* current = FindCurrentHost();
  if (current != GetHost() || rebuildPending) {
    SetHost(current);
    Rebuild();
  }
}

void WindowManagerAttributes::Rebuild() {
  // Calls made while the host builds its dialog are dropped. rebuildPending is cleared before
  // that, so a loss reported during the build stays noted for the next paint.
  if (building) return;
  building = true;
  rebuildPending = false;
  root = nullptr;
  RemovePanelControls();
  WindowHost* host = GetHost();
  if (host) {
    root = new (std::nothrow) ControlGroup(this);
    if (root) {
      root->SetGroupKind(ControlGroup::kKindRoot);
      root->SetId(kRootGroupId);
      root->SetKeep(false);
      AddControl(root);
      PlaceRoot();
      // The host puts its controls into root; the object it returns is not needed after that.
      delete host->BuildDialog(this, root);
      // The window already exists, so the new controls are told of it here.
      for (std::int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowCreated(this);
      PlaceRoot();
    }
  }
  building = false;
  Redraw(u"WindowManagerAttributes::Rebuild", kRedrawAll);
}

void WindowManagerAttributes::PlaceRoot() {
  if (!root) return;
  const RectInt area = GetClientArea();
  root->SetRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void WindowManagerAttributes::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD:
      // Rebuilds even when the host is the same one.
      SetHost(FindCurrentHost());
      Rebuild();
      break;
    case MESSAGE_DOCUMENT_CHANGED:
      ShowCurrent();
      break;
    case MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE:
      if (rebuildPending) {
        Rebuild();
      } else if (root && root->Refresh()) {
        Redraw(u"WindowManagerAttributes::OnMessage", 0);
      }
      break;
    default:
      break;
  }
}

void WindowManagerAttributes::OnSize(std::int32_t width, std::int32_t height) {
  Window::OnSize(width, height);
  PlaceRoot();
}

void WindowManagerAttributes::OnPaint(DrawContext& context, const RectInt& clientRect) {
  if (rebuildPending) Rebuild();
  Window::OnPaint(context, clientRect);
}

void WindowManagerAttributes::OnHostPanelLost() {
  // The values are about to be replaced: build on the new ones, once they are there.
  root = nullptr;
  rebuildPending = true;
  Window::OnHostPanelLost();
}

}  // namespace QEL
