#pragma once
// The registry of open toolkit windows. A window joins when it opens and leaves when it is
// deleted; releasing the registry deletes the windows still open.
#include <cstdint>

#include "library/core/List.h"

namespace QEL {

class Window;

class ManagerWindow {
 public:
  ManagerWindow() = default;
  ManagerWindow(const ManagerWindow&) = delete;
  ManagerWindow& operator=(const ManagerWindow&) = delete;
  // Deletes every window still registered.
  ~ManagerWindow();

  // Takes the window; null is ignored.
  void AddWindow(Window* window);
  // Hands the window back without deleting it; false when it was not registered.
  bool RemoveWindow(Window* window);
  void DeleteAllWindows();

  // The first open window of the class, or null.
  Window* FindWindow(std::int32_t classId) const;
  // True when a window of the class is open; it is brought up.
  bool ActivateWindow(std::int32_t classId) const;
  std::int32_t GetWindowCount() const { return windows.GetCount(); }

 private:
  ListPtr<Window> windows;
};

}  // namespace QEL
