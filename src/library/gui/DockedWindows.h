#pragma once
// The tool bars, managers and views of the main frame's layout, as far as the layout needs
// them: each is a docked child window of its frame with its class id, title, size limits and
// the window id by which shortcuts reach it, and makes docked and floating copies of itself.
// Their content comes with the application's windows.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class WindowDocked : public Window {
 public:
  struct Identity {
    const char16_t* className;
    std::int32_t classId;
    const char16_t* title;
    std::int32_t windowId;
    std::int32_t minWidth;
    std::int32_t minHeight;
    std::int32_t maxWidth;
    std::int32_t maxHeight;
    bool withMenuBar;
    bool withTitleBar;
  };

  String GetClassName() const override { return identity.className; }
  std::int32_t GetClassId() const override { return identity.classId; }
  Window* CreateCopy(Frame* parentFrame) override;

 protected:
  // A child of the frame, or a floating window without one.
  WindowDocked(Frame* parentFrame, const Identity& identity);
  void Create(Frame* parentFrame);
  virtual Window* MakeCopy(Frame* parentFrame) const = 0;

  const Identity& identity;
};

// A window of the layout whose class the application does not make: its class name, id,
// title and limits, and no content.
class WindowDockedStandIn : public WindowDocked {
 public:
  WindowDockedStandIn(Frame* parentFrame, const Identity& identity);

 protected:
  Window* MakeCopy(Frame* parentFrame) const override;
};

// The layout's window of the class in the frame: the application's own when it makes one
// (WindowServices::CreateLayoutWindow), else a stand-in.
Window* CreateLayoutWindow(std::int32_t classId, Frame* parentFrame);

#define QEL_DOCKED_WINDOW(Name)                                         \
  class Name : public WindowDocked {                                    \
   public:                                                              \
    explicit Name(Frame* parentFrame, std::int32_t argument = 0);       \
                                                                        \
   protected:                                                           \
    Window* MakeCopy(Frame* parentFrame) const override;               \
                                                                        \
   private:                                                             \
    std::int32_t argument;                                              \
  };

QEL_DOCKED_WINDOW(WindowToolBarMenu)
QEL_DOCKED_WINDOW(WindowToolBarCommand)
QEL_DOCKED_WINDOW(WindowToolBarModeling)
QEL_DOCKED_WINDOW(WindowToolBarTimeline)
QEL_DOCKED_WINDOW(WindowToolBarTools)
QEL_DOCKED_WINDOW(WindowManagerShading)
QEL_DOCKED_WINDOW(WindowManagerNodes)

#undef QEL_DOCKED_WINDOW

// One of the document's four views.
// It hosts one 3D view of that index, stretched over its client area, which it redraws on
// the view-refresh request and on the views-update message.
class WindowView : public WindowDocked {
 public:
  static constexpr std::int32_t kToolSingleView = 0x2060;
  static constexpr std::int32_t kCommandRaycastImage = 0x3321;
  static constexpr std::int32_t kViewControlId = 0x1000;

  WindowView(Frame* parentFrame, std::int32_t viewIndex, bool active);

  std::int32_t GetViewIndex() const { return viewIndex; }
  bool IsActive() const { return active; }
  // Null when no view could be made.
  Control* GetViewControl() const { return viewControl; }
  // The layout commands and the single-view tool change the main frame's view layout with
  // this view active; the ray-cast command writes "ViewRaycast.tga" in the current folder.
  void OnWindowCommand(std::int32_t commandId) override;
  // The view that was active before draws itself again, so that only one view shows the
  // active border.
  void OnFocusGot() override;
  void OnFocusLost() override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void RefreshViews() override;
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) override;
  void InitControls() override;

 protected:
  Window* MakeCopy(Frame* parentFrame) const override;

 private:
  std::int32_t viewIndex;
  bool active;
  Control* viewControl = nullptr;
};

}  // namespace QEL
