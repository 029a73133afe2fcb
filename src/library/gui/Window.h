#pragma once
// The toolkit window: every window of the application is one. It owns one native host
// window that hands it the system's messages, and keeps everything else: its title, its
// place in the layout (every window is a leaf Frame), a header of title bar and menu row,
// caption buttons, the controls it owns, focus and capture, the hover tool tip, its
// redraw flags and the WindowHost whose attributes it shows.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/CoreClass.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Frame.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class CQELWinWindow;
class Control;
class ControlMenu;
class DrawContext;
class MenuData;
class WindowHost;
class WindowToolTip;
class WindowViewport;
struct ListAction;

// A button of the menu row, right to left from the right edge.
struct WindowButton {
  // kind 0 or 2: a click that runs on release; kind 1: a continuous drag.
  WindowButton(std::int32_t kind, std::int32_t stringClassId, std::int32_t buttonId, std::int32_t symbol);

  std::int32_t kind;
  std::int32_t symbol;
  std::int32_t stringClassId;
  std::int32_t buttonId;
  String name;
  String description;
  // Set when the buttons are drawn.
  RectInt rect;
};

// A control selected in a window, with the component picked (-1: the whole attribute).
struct ControlSelection {
  ControlSelection(Control* control, bool perComponent);

  Control* control;
  std::int32_t id;
  std::int32_t component;
};

class Window : public CoreClass, public Frame {
 public:
  // The class id of the 3D view windows.
  static constexpr std::int32_t kViewClassId = 0x800;
  // What a modal run answers when the user closed the window.
  static constexpr std::int32_t kClosedByUser = 2;

  static constexpr std::int32_t kTitleBarHeight = 16;
  static constexpr std::int32_t kMenuRowHeight = 18;
  static constexpr std::int32_t kMenuRowSeparator = 2;
  static constexpr std::int32_t kMenuBarId = 0x200;
  static constexpr std::int32_t kMenuBarLeft = 18;
  static constexpr std::int32_t kMenuBarWidth = 320;
  static constexpr std::int32_t kMenuBarHeight = 18;
  // The string class of the window-menu entries.
  static constexpr std::int32_t kWindowMenuStrings = 0x1F;
  // The menu id of the window menu.
  static constexpr std::int32_t kWindowMenuId = 0x1FF;

  // The window commands of the window menu.
  enum Command : std::int32_t {
    kCommandClose = 0xF000,
    kCommandDuplicate = 0xF001,
    kCommandDockDrag = 0xF002,
    kCommandUndock = 0xF003,
    kCommandToggleTitleBar = 0xF010,
    kCommandAlwaysEnabled = 0xF011,
  };

  // Redraw reasons.
  enum RedrawFlag : std::int32_t {
    kRedrawFocus = 0x01,
    kRedrawWindowMenuBox = 0x02,
    kRedrawCaptionButtons = 0x04,
    kRedrawDirtyControl = 0x08,
    kRedrawAll = 0x20,
  };

  // Placement modes of GetPlacementRect.
  enum Placement : std::int32_t {
    kPlaceAsGiven = 0,
    kPlaceInWorkArea = 1,
    kPlaceOnCursor = 2,
    kPlaceAtOrigin = 3,
  };

  // A frame of the layout tree as its window: every window is a Frame at a fixed place.
  static Window* FromFrame(Frame* frame) { return frame && frame->GetKind() == kWindow ? static_cast<Window*>(frame) : nullptr; }

  explicit Window(Frame* parentFrame = nullptr);
  ~Window() override;

  // The main frame rebuilt its windows: the left-button release that caused it repaints
  // nothing more.
  static void MarkLayoutRebuilt();

  String GetClassName() const override { return u"Window"; }

  // The native class: 0 normal, 1 toolbox.
  virtual std::int32_t GetWindowType() const { return 0; }
  virtual bool IsFloating() const { return parent == nullptr; }
  virtual bool IsDocked() const { return parent != nullptr; }
  virtual bool CanDockReplace() const { return true; }
  virtual bool CanDuplicate() const { return false; }
  virtual bool CanDockBeside() const { return true; }
  virtual bool CanToggleTitleBar() const { return parent != nullptr; }
  virtual bool IsCloseEnabled() const;
  // A new window of the same kind in the frame (floating without one); null when the
  // window makes no copies.
  virtual Window* CreateCopy(Frame* parentFrame);
  // Moves the other window over this one's client area, 80 pixels right and down.
  virtual Window* PlaceCopy(Window* other);
  // Creation; true when the native window exists. A title is consumed.
  virtual bool CreateChild(Frame* parentFrame, const RectInt& rect, std::int32_t windowId, bool withMenuBar,
                           bool visible);
  virtual bool CreateTopLevel(std::int32_t placement, String title, const RectInt& rect, std::int32_t windowId,
                              bool withMenuBar, bool fixedFrame);
  virtual bool CreatePopup(std::int32_t placement, String title, const RectInt& rect, std::int32_t windowId);
  virtual RectInt GetPlacementRect(std::int32_t placement, const RectInt& rect) const;
  virtual void InitControls();
  virtual bool OnModalStart() { return false; }
  // Host forwards.
  virtual std::int32_t RunModalLoop();
  virtual void EndModalLoop(std::int32_t result);
  virtual void Show(bool show);
  virtual void MoveTo(const PointInt& point);
  virtual void MoveTo(std::int32_t x, std::int32_t y);
  virtual void SetSize(const SizeInt& size);
  virtual void SetSize(std::int32_t width, std::int32_t height);
  void SetRect(const RectInt& rect) override;
  virtual void SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  virtual RectInt GetClientRect() const;
  // Geometry.
  virtual RectInt GetClientArea() const;
  virtual RectInt GetClientRectScreen() const;
  virtual PointInt GetContentOrigin() const;
  virtual std::int32_t GetHeaderHeight() const;
  virtual std::int32_t GetContentLeft() const { return 0; }
  // Lays the content out again for the current client size.
  void Relayout() override;
  virtual String GetString(std::int32_t stringId) const;
  virtual void SetObjectId(std::int32_t id) { objectId = id; }
  virtual std::int32_t GetObjectId() const { return objectId; }
  // The bound host is told it was detached, the new one that it was attached.
  virtual void SetHost(WindowHost* host);
  virtual WindowHost* GetHost() const { return boundHost; }
  virtual void SetTitle(String text);
  virtual const String& GetTitle() const { return title; }
  // The id is also the context of the keyboard's shortcut lookup while the window has the
  // focus.
  virtual void SetWindowId(std::int32_t id) { windowId = id; }
  virtual std::int32_t GetWindowId() const { return windowId; }
  virtual void SetHasTitleBar(bool value) { hasTitleBar = value; }
  virtual void SetHasWindowMenuBox(bool value) { hasWindowMenuBox = value; }
  virtual void SetHasMenuRow(bool value) { hasMenuRow = value; }
  virtual bool HasTitleBar() const { return hasTitleBar; }
  virtual bool HasWindowMenuBox() const { return hasWindowMenuBox; }
  virtual bool HasMenuRow() const { return hasMenuRow; }
  // A left press in the drag rectangle moves a floating window as its title bar would.
  virtual void SetDraggable(bool value) { draggable = value; }
  virtual bool IsDraggable() const { return draggable; }
  // Client coordinates; empty, (-1, -1, -1, -1), in a window that sets none.
  const RectInt& GetDragRect() const { return dragRect; }
  // Client sizes; -1 for no maximum.
  virtual void SetSizeLimits(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                             std::int32_t maxHeight);
  virtual PointInt ClientToScreen(const PointInt& point) const;
  virtual PointInt ScreenToClient(const PointInt& point) const;
  virtual PointInt WindowToControl(const Control* control, const PointInt& point) const;
  virtual PointInt ClientToScreenToControl(const Control* control, const PointInt& point) const;
  virtual void WrapCursorAtScreenEdge(const PointInt& clientOrigin, const PointInt& point, PointInt& lastPoint,
                                      PointInt& pressPoint);
  virtual bool IsUnderPoint(const PointInt& screenPoint) const;
  virtual void ToggleDockDrag();
  // The viewport is owned; every mouse message of it goes to the control.
  virtual WindowViewport* CreateViewport(const RectInt& rect, Control* control);
  virtual WindowViewport* GetViewport() const { return viewport; }
  // The viewport was deleted with its native window.
  void ForgetViewport(const WindowViewport* gone) {
    if (viewport == gone) viewport = nullptr;
  }
  virtual void SuppressPainting();
  // Takes the tree: the menu bar owns the one it shows, the window any other until the
  // tree is replaced or the window goes.
  virtual void SetMenuData(MenuData* data, std::int32_t argument, bool update);
  virtual void BuildWindowMenu();
  // The window menu titled with the window's title at the point, and the chosen command run:
  // what a click on the window-menu box does.
  virtual void RunWindowMenu(const PointInt& screenPoint);
  // The record receives the timer id.
  virtual void AddTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds,
                        WindowTimerCallback callback);
  virtual void SetTimer(WindowTimer* record, std::int32_t mode, std::int32_t milliseconds);
  virtual void KillTimer(WindowTimer* record);
  // The control list; the window owns its controls.
  virtual void AddControl(Control* control);
  virtual std::int32_t GetControlCount() const { return controls.GetCount(); }
  virtual Control* GetControl(std::int32_t index) const;
  virtual Control* FindControl(std::int32_t kind, std::int32_t id) const;
  virtual void RemoveControl(Control* control);
  virtual void RemoveControlById(std::int32_t kind, std::int32_t id);
  virtual void RemoveChildControls(Control* parentControl);
  // all false: the controls with the keep option stay.
  virtual void RemoveControls(bool all);
  // Every control but the kept ones and the menu bar.
  virtual void RemovePanelControls();
  // The bound host's values are gone or about to be replaced: the panel bound to them goes.
  virtual void OnHostPanelLost();
  virtual void SetDefaultControl(Control* control) { defaultControl = control; }
  virtual Control* GetDefaultControl() const { return defaultControl; }
  virtual Control* FindControlAt(const PointInt& point, bool useCapture) const;
  virtual WindowButton* FindButtonAt(const PointInt& point, bool usePressed) const;
  // The index of the control's entry in the dirty list.
  virtual std::int32_t AddDirtyControl(Control* control);
  virtual void AddRedrawFlags(std::int32_t flags) { redrawFlags |= flags; }
  virtual bool HasRedrawFlags(std::int32_t flags) const { return (redrawFlags & flags) != 0; }
  // The view-refresh request of a navigating view: windows that host views redraw them.
  virtual void RefreshViews() {}
  // Cursors: ids below 128 are tool pointers.
  virtual bool HasToolCursor() const { return cursorId < 128; }
  virtual std::int32_t GetCursorId() const { return cursorId; }
  virtual void SetCursorId(std::int32_t id);
  virtual PointInt GetCursorPos() const;
  virtual void SetCursorPos(const PointInt& screenPoint);
  virtual void ShowCursor();
  virtual void HideCursor();
  virtual bool IsMouseCaptured() const;
  // Capture and focus.
  virtual Control* GetCaptureControl() const { return captureControl; }
  virtual void SetCaptureControl(Control* control);
  virtual void ReleaseCaptureControl(Control* control);
  virtual Control* GetFocusControl() const { return focusControl; }
  virtual void SetFocusControl(Control* control);
  // For controls built anew on a message rather than by a click: the control is the one
  // that has the focus whenever this window has it, but the keyboard focus stays with the
  // window holding it, whose press or drag under way must not see a focus loss.
  void SetPanelFocusControl(Control* control);
  virtual void ClearFocusControl();
  virtual void ClearPreviousFocus();
  virtual void SetNativeFocus();
  // The caller deletes the context; null without a native window.
  virtual DrawContext* GetDrawContext();
  virtual bool CanClose() { return true; }
  // Deletes the window; while a message of a toolkit window is being handled, once the
  // outermost one has returned, since the window may be the one handling it.
  virtual void Delete();
  // The controls removed while a message was being handled, which may be the one handling
  // it, are freed only once the outermost message has returned.
  void FreeRetiredControls();
  // Painting.
  virtual void DrawDockPreview(DrawContext& context);
  // The previews of a docking drag from the picture of the client area (32-bit).
  void BuildDragPreviewFrom(const Bitmap& picture);
  virtual void DrawTitleBar(DrawContext& context);
  // The menu row's parts below the header top (16 under a title bar, else 0).
  virtual void DrawMenuRow(DrawContext& context, std::int32_t top);
  virtual void DrawCaptionButtons(DrawContext& context, std::int32_t top);
  virtual void OnPaint(DrawContext& context, const RectInt& clientRect);
  // Commands: the window's own 0xF000-0xF011, every other id the command handler's.
  virtual bool IsCommandEnabled(std::int32_t commandId);
  virtual bool IsCommandVisible(std::int32_t commandId, bool defaultVisible);
  virtual bool IsCommandChecked(std::int32_t commandId);
  virtual String GetCommandText(std::int32_t commandId);
  virtual void OnWindowCommand(std::int32_t commandId);
  // Control notifications, passed to the bound host by the control's attribute id.
  virtual bool IsControlEnabled(Control* control);
  virtual bool IsControlVisible(Control* control);
  virtual bool IsControlChecked(Control* control);
  virtual bool IsControlHighlighted(Control* control, bool* partial);
  virtual bool GetListColumns(Control* control);
  virtual bool GetListRows(Control* control);
  // Null: every group.
  virtual void ControlNotifyGroupToggled(Control* group);
  virtual void ControlNotifyValue(Control* control, String label);
  virtual void ControlNotifyCommand(Control* control, std::int32_t argument);
  virtual void ControlNotifyChange(Control* control);
  virtual void ControlNotifySelected(Control* control, bool selected);
  virtual void ControlNotifyAction(Control* control, const ListAction& action);
  virtual void ControlNotifyContextMenu(Control* control, const PointInt* screenPoint);
  // Only the bound host's values reach its controls.
  virtual void SetControlValueFrom(WindowHost* host, std::int32_t id, std::int64_t value);
  virtual void SetControlValue(std::int32_t id, std::int64_t value);
  // Caption buttons.
  virtual bool IsButtonEnabled(std::int32_t /*buttonId*/) { return true; }
  virtual void OnWindowToolReset() {}
  virtual void OnWindowToolCommand(std::int32_t /*buttonId*/) {}
  virtual void OnWindowToolDrag(std::int32_t /*buttonId*/, const PointInt& /*sinceLast*/,
                                const PointInt& /*sincePress*/) {}
  // Input. True from the key handlers when the key was used.
  virtual bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended);
  virtual bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey);
  virtual void OnFocusGot();
  virtual void OnFocusLost();
  // The native window no longer has the mouse capture: the control that held it is told and forgotten.
  virtual void OnCaptureLost();
  virtual void OnSize(std::int32_t width, std::int32_t height);
  virtual void OnSizing(std::int32_t width, std::int32_t height, std::int32_t proposedHeight,
                        std::int32_t proposedWidth);
  virtual void OnEnterSizeMove() { inSizeMove = true; }
  virtual void OnExitSizeMove() { inSizeMove = false; }
  virtual bool IsInSizeMove() const { return inSizeMove; }
  virtual void OnTimer(WindowTimer* entry, std::int32_t fireCount);
  virtual void OnMouseLButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseLButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMove(std::int32_t flags, const PointInt& point);
  // The point is on the screen; true in every case.
  virtual bool OnMouseWheel(std::int32_t flags, const PointInt& screenPoint, std::int32_t delta);
  // The filtered 3-D mouse motion (mode 0 or 1; tx, ty, tz, rx, ry, rz) and its buttons,
  // which a 3D view window acts on.
  virtual void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]);
  virtual void OnSpaceMouseButton(std::int32_t button);

  // Frame operations a window answers.
  void DetachWindows() override {}
  void AddDockTargets(Frame* group, std::int32_t topDepth, std::int32_t bottomDepth, std::int32_t leftDepth,
                      std::int32_t rightDepth, bool withSides) override;
  std::int32_t GetMinWidth() const override { return minWidth; }
  std::int32_t GetMinHeight() const override { return minHeight; }
  std::int32_t GetMaxWidth() const override { return maxWidth; }
  std::int32_t GetMaxHeight() const override { return maxHeight; }
  void SetBorderSides(std::uint32_t sides) override { borderSides = static_cast<std::int32_t>(sides); }
  void Redraw(String source, std::int32_t flags) override;

  CQELWinWindow* GetHostWindow() const { return host; }
  bool IsChild() const { return isChild; }
  std::int32_t GetBorderSides() const { return borderSides; }
  const RectInt& GetWindowMenuBox() const { return windowMenuBox; }
  MenuData* GetWindowMenu() const { return windowMenu; }
  MenuData* GetMenuData() const { return menuData; }
  std::int32_t GetMenuArgument() const { return menuArgument; }
  ControlMenu* GetMenuBar() const { return menuBar; }
  Control* GetExclusiveControl() const { return exclusiveControl; }
  void SetExclusiveControl(Control* control) { exclusiveControl = control; }
  const PointInt& GetViewportOffset() const { return viewportOffset; }
  void SetViewportOffset(const PointInt& offset) { viewportOffset = offset; }
  ArrayPtr<ControlSelection>& GetSelectedControls() { return selectedControls; }
  ArrayPtr<WindowButton>& GetCaptionButtons() { return captionButtons; }
  std::int32_t GetRedrawFlags() const { return redrawFlags; }
  std::int32_t GetDirtyControlCount() const { return dirtyControls.GetCount(); }
  Control* GetDirtyControl(std::int32_t index) const;
  bool HasFocus() const { return hasFocus; }
  bool IsFocusEnabled() const { return focusEnabled; }
  void SetFocusEnabled(bool value) { focusEnabled = value; }
  WindowToolTip* GetToolTip() const { return toolTip; }
  // Also before a modal box opens over the window, which would otherwise sit under a tip
  // left standing.
  void HideToolTip();
  Control* GetToolTipControl() const { return toolTipControl; }
  WindowTimer& GetToolTipTimer() { return toolTipTimer; }
  std::int32_t GetPaintCount() const { return paintCount; }
  std::int32_t GetSizeCount() const { return sizeCount; }

 protected:
  // The mouse during a docking drag: the target under the point, the drop on a left release
  // and the cancel on a right release.
  void OnDockDragMove(const PointInt& point);
  void OnDockDragLeftRelease();
  void OnDockDragRightRelease();
  // The header geometry for the current header flags: the window-menu box and the menu
  // bar's top.
  void PlaceHeader();

  struct DirtyControl {
    Control* control = nullptr;
    RectInt rect;
  };

  WindowHost* boundHost = nullptr;
  std::int32_t objectId = -1;
  std::int32_t windowId = 0;
  bool isChild = false;
  String title;
  std::int32_t borderSides = 0xF0;
  std::int32_t minWidth = 64;
  std::int32_t minHeight = 16;
  std::int32_t maxWidth = -1;
  std::int32_t maxHeight = -1;
  WindowViewport* viewport = nullptr;
  PointInt viewportOffset;
  MenuData* windowMenu = nullptr;
  RectInt windowMenuBox;
  bool windowMenuBoxPressed = false;
  MenuData* menuData = nullptr;
  ControlMenu* menuBar = nullptr;
  std::int32_t menuArgument = 0;
  ArrayPtr<Control> controls;
  ArrayPtr<Control> retiredControls;
  Control* defaultControl = nullptr;
  Control* captureControl = nullptr;
  Control* focusControl = nullptr;
  Control* exclusiveControl = nullptr;
  ArrayPtr<ControlSelection> selectedControls;
  ArrayPtr<WindowButton> captionButtons;
  WindowButton* pressedButton = nullptr;
  bool buttonDrag = false;
  PointInt pressPoint;
  PointInt lastPoint;
  PointInt releaseReference;
  Array<DirtyControl> dirtyControls;
  std::int32_t redrawFlags = 0;
  bool inSizeMove = false;
  WindowToolTip* toolTip = nullptr;
  Control* toolTipControl = nullptr;
  PointInt toolTipPoint;
  RectInt toolTipRect;
  WindowTimer toolTipTimer;
  bool hasFocus = false;
  bool hasTitleBar = true;
  bool hasWindowMenuBox = true;
  bool hasMenuRow = true;
  bool draggable = true;
  RectInt dragRect{-1, -1, -1, -1};
  bool focusEnabled = true;
  PointInt lastMousePoint;
  std::int32_t cursorId = 0;
  std::int32_t paintCount = 0;
  std::int32_t sizeCount = 0;

 private:
  // Completes a child or top-level window once its native window exists.
  void Complete(bool withMenuBar);
  // Clears every field and record that points to a control about to be deleted.
  void ForgetControl(const Control* control);
  void DeleteControlAt(std::int32_t index);
  // Deletes the menu tree unless the menu bar shows it; the window then holds none.
  void ReleaseMenuData();
  // The main frame's tree after a window left it.
  static void UpdateRootAfterRemoval();
  // Hands a button message to the control under the point (or the capturing one), redrawn
  // first; null when there is none.
  Control* DispatchButton(std::int32_t flags, const PointInt& point,
                          void (Control::*handler)(std::int32_t, const PointInt&));
  // Fits the stretched controls to the client size below the header.
  void StretchControls(std::int32_t width, std::int32_t height);

  CQELWinWindow* host = nullptr;
};

// Windows mouse-key bits (MK_*) as toolkit mouse flags: 1 left, 2 right, 4 middle button,
// 0x10 Ctrl, 0x20 Shift.
std::int32_t ConvertMouseKeyFlags(std::uint32_t keys);

}  // namespace QEL
