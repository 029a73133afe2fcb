#pragma once
// The main frame's tree of layout frames and the docking records of a drag. The window
// system splits the frame's client area into tool bars, managers and views; until then
// the tree has a root that holds one window over the whole client area, and docking only
// records what it was asked.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Frame.h"

struct HWND__;

namespace QEL {

class Window;

// Where the window system docks a dragged window's content.
class FrameGroup {
 public:
  struct Docking {
    std::int32_t kind = 0;  // 0-3 a side of the target, 4 a tab, 5 in place of the target
    Window* target = nullptr;
    Window* content = nullptr;
    std::int32_t index = 0;
  };

  void DockOnSide(std::int32_t side, Window* target, Window* content) { Record(side, target, content, 0); }
  void InsertTab(std::int32_t index, Window* content) { Record(4, nullptr, content, index); }
  void Replace(Window* target, Window* content) { Record(5, target, content, 0); }
  const Array<Docking>& GetDockings() const { return dockings; }

 private:
  void Record(std::int32_t kind, Window* target, Window* content, std::int32_t index) {
    dockings.Add(Docking{kind, target, content, index});
  }

  Array<Docking> dockings;
};

// One drop target of a docking drag: screen rectangle inclusive of its bounds.
struct DockItem {
  FrameGroup* group = nullptr;
  Window* target = nullptr;
  std::int32_t kind = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t index = 0;
};

class LayoutFrame : public Frame {
 public:
  LayoutFrame() : Frame(nullptr, kRow) {}

  // The main frame, whose client area the root covers.
  void SetFrameWindow(CWnd* frame) { SetNativeWindow(frame); }
  // The window that covers the client area, by its native window: a window that went
  // with its native window is no longer found.
  void SetContent(HWND__* window) { content = window; }
  Window* GetContent() const;
  // Sizes the content to the rectangle.
  void SetRect(const RectInt& rect) override;

  // Outer sides of the frame (0xF0: all four); each child learns which of its sides border
  // no neighbour.
  void SetEdges(std::int32_t flags) { edges = flags; }
  std::int32_t GetEdges() const { return edges; }
  // Clears every entry that holds a window, at any depth.
  void DetachWindows() override;
  void RecomputeSizeLimits() { ++sizeLimitUpdates; }
  std::int32_t GetSizeLimitUpdates() const { return sizeLimitUpdates; }

 private:
  std::int32_t edges = 0;
  std::int32_t sizeLimitUpdates = 0;
  HWND__* content = nullptr;
};

// The program's array of the main window's layout frames; it outlives the documents.
class LayoutFrameArray {
 public:
  std::int32_t GetCount() const { return frames.GetCount(); }
  void Free() { frames.FreeStorage(); }

 private:
  Array<LayoutFrame*> frames;
};

}  // namespace QEL
