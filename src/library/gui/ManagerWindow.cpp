/*
 * Keeps a flat list of small heap records, each pairing a class id with a window pointer. Lookups
 * scan from the front, so when several windows share a class id the first one in the list is
 * found. Taking a record out leaves its window alone; only CloseAll, which the destructor also
 * runs, deletes windows.
 */
#include "library/gui/ManagerWindow.h"

#include <new>

#include "library/gui/Window.h"

namespace QEL {

ManagerWindow::~ManagerWindow() { CloseAll(); }

void ManagerWindow::AddWindow(Window* window) {
  if (!window) return;
  // The class id is copied here once, and lookups compare the copy without asking the window
  // again.
  auto* entry = new (std::nothrow) Entry{window->GetClassId(), window};
  // When the list cannot take the record it is freed here, and the window simply stays
  // unregistered.
  if (entry && !entries.Add(entry)) delete entry;
}

Window* ManagerWindow::FindWindow(std::int32_t classId) const {
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    if (entries[i]->classId == classId && entries[i]->window) return entries[i]->window;
  }
  return nullptr;
}

bool ManagerWindow::Activate(std::int32_t classId, const std::int32_t* size) const {
  Window* window = FindWindow(classId);
  if (!window) return false;
  window->SetFocusControl(nullptr);
  window->Show(true);
  if (size) window->SetSize(size[0], size[1]);
  window->Redraw(u"ManagerWindow", Window::kRedrawAll);
  return true;
}

bool ManagerWindow::ActivateWindow(std::int32_t classId) const { return Activate(classId, nullptr); }

bool ManagerWindow::ActivateWindowSized(std::int32_t classId, std::int32_t width, std::int32_t height) const {
  const std::int32_t size[2] = {width, height};
  return Activate(classId, size);
}

bool ManagerWindow::RemoveAt(std::int32_t index) { return entries.RemoveAt(index); }

bool ManagerWindow::RemoveWindowEntry(const Window* window) {
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    if (entries[i]->window == window) return RemoveAt(i);
  }
  return false;
}

void ManagerWindow::CloseAll() {
  while (entries.GetCount() > 0) {
    Window* window = entries[0]->window;
    // The entry goes before its window is deleted, so the count falls on every pass and the loop
    // ends even when the deletion itself is deferred.
    RemoveAt(0);
    // The window whose own message runs this, the Exit of a menu among them, goes once that
    // message has returned.
    if (window) window->Delete();
  }
}

Window* ManagerWindow::GetWindow(std::int32_t index) const {
  return index >= 0 && index < entries.GetCount() ? entries[index]->window : nullptr;
}

void ManagerWindow::HideToolTips() const {
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    if (entries[i]->window) entries[i]->window->HideToolTip();
  }
}

}  // namespace QEL
