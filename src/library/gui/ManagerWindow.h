#pragma once
// The registry of open toolkit windows: a window joins when its creation completes and
// leaves when it is deleted, so that commands find an open window of a kind and bring it
// forward instead of opening a second one. It does not own the windows; CloseAll deletes
// those still open at shut-down.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class Window;

class ManagerWindow {
 public:
  struct Entry {
    std::int32_t classId = 0;
    Window* window = nullptr;
  };

  ManagerWindow() = default;
  ManagerWindow(const ManagerWindow&) = delete;
  ManagerWindow& operator=(const ManagerWindow&) = delete;
  // Deletes the windows still registered.
  ~ManagerWindow();

  // Under the window's class id; null is ignored.
  void AddWindow(Window* window);
  // The window of the first entry of the class, or null.
  Window* FindWindow(std::int32_t classId) const;
  // When a window of the class is open it takes the focus, is shown and repainted: true.
  bool ActivateWindow(std::int32_t classId) const;
  // The same, with the native size set first.
  bool ActivateWindowSized(std::int32_t classId, std::int32_t width, std::int32_t height) const;
  // False for an index outside the list.
  bool RemoveAt(std::int32_t index);
  // The first entry of the window, which is being destroyed; false when it has none.
  bool RemoveWindowEntry(const Window* window);
  // Deletes every window still open; ends empty.
  void CloseAll();
  // Before a modal box opens: no window's tool tip stays over it.
  void HideToolTips() const;

  std::int32_t GetWindowCount() const { return entries.GetCount(); }
  Window* GetWindow(std::int32_t index) const;

 private:
  bool Activate(std::int32_t classId, const std::int32_t* size) const;

  ArrayPtr<Entry> entries;
};

}  // namespace QEL
