#include "library/gui/ManagerWindow.h"

#include "library/gui/Window.h"

namespace QEL {

ManagerWindow::~ManagerWindow() = default;

void ManagerWindow::AddWindow(Window* window) { windows.Add(window); }

bool ManagerWindow::RemoveWindow(Window* window) { return windows.Remove(window); }

void ManagerWindow::DeleteAllWindows() { windows.Clear(); }

Window* ManagerWindow::FindWindow(std::int32_t classId) const {
  for (ListPtr<Window>::Node* node = windows.GetHead(); node; node = node->next) {
    if (node->item->GetClassId() == classId) return node->item;
  }
  return nullptr;
}

bool ManagerWindow::ActivateWindow(std::int32_t classId) const { return FindWindow(classId) != nullptr; }

}  // namespace QEL
