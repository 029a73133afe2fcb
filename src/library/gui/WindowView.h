#pragma once
// One of the document's four views, a window of the main frame's layout or floating. It
// hosts one 3D view of that index, stretched over its client area, which it redraws on the
// view-refresh request and on the views-update message.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/Window.h"

namespace QEL {

class BaseClass;
class CustomDataView;
class MenuData;

class WindowView : public Window {
 public:
  static constexpr std::int32_t kToolSingleView = 0x2060;
  static constexpr std::int32_t kCommandRaycastImage = 0x3321;
  static constexpr std::int32_t kViewControlId = 0x1000;
  static constexpr std::int32_t kMenuBarContext = 0x140;
  static constexpr std::int32_t kContextMenuContext = 0x141;
  static constexpr std::int32_t kMenuStrings = 0x11;
  static constexpr std::int32_t kFirstComponentCommand = 0x1500;
  static constexpr std::int32_t kLastComponentCommand = 0x15FF;

  // A child of the frame, or a floating window without one.
  WindowView(Frame* parentFrame, std::int32_t viewIndex, bool active);

  String GetClassName() const override { return u"WindowView"; }
  std::int32_t GetClassId() const override { return kViewClassId; }
  // The copy shows the same view, inactive; a floating one lies over this window.
  Window* CreateCopy(Frame* parentFrame) override;

  std::int32_t GetViewIndex() const { return viewIndex; }
  bool IsActive() const { return active; }
  // Null when no view could be made.
  Control* GetViewControl() const { return viewControl; }
  // The layout commands and the single-view tool change the main frame's view layout with
  // this view active; the ray-cast command writes "ViewRaycast.tga" in the current folder;
  // the view commands change the document view the window shows.
  void OnWindowCommand(std::int32_t commandId) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  bool IsCommandChecked(std::int32_t commandId) override;
  // The document view of the window's index; null without one.
  CustomDataView* GetView() const;
  // Fits the view to every node or to the selected ones and tells the views; false, with
  // nothing sent, when there was nothing to fit.
  bool FrameObjects(bool all);
  void ResetView();
  // Button 0 opens the SpaceMouse settings at the cursor; button 1 fits the view to the
  // selection, or resets it when nothing is selected.
  void OnSpaceMouseButton(std::int32_t button) override;
  void ControlNotifyContextMenu(Control* control, const PointInt* screenPoint) override;

  // The menus, made from the document's cameras and lights as they are now; the caller owns
  // the trees.
  MenuData* BuildMenuBar();
  // The component menus of a single selected editable mesh or curve come last while its
  // components are edited; the SpaceMouse settings only while a device is open.
  MenuData* BuildContextMenu();
  // The SpaceMouse settings, in a submenu of their own unless flat.
  static void AddSpaceMouseMenu(MenuData* menu, bool flat);
  void InstallMenuBar();
  // The caption buttons of the view type: none without a view or for a type outside 1-7.
  void RebuildToolButtons();
  // A camera view looking through a head-mounted-display camera.
  bool IsHeadsetView() const;
  bool IsButtonEnabled(std::int32_t buttonId) override;
  void OnWindowToolCommand(std::int32_t buttonId) override;
  void OnWindowToolDrag(std::int32_t buttonId, const PointInt& sinceLast, const PointInt& sincePress) override;
  // What resetting the navigation of a caption button does to the view; the views are told.
  void ResetToolButton(std::int32_t buttonId);
  // The view that was active before draws itself again, so that only one view shows the
  // active border.
  void OnFocusGot() override;
  void OnFocusLost() override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void RefreshViews() override;
  void OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) override;
  void InitControls() override;

 private:
  // The view's bool attribute that shows it in the headset.
  static constexpr std::int32_t kHeadsetFlag = 0x1600;
  // The camera and spotlight items, in the order of the object lists.
  static constexpr std::int32_t kFirstCameraItem = 0x3101;
  static constexpr std::int32_t kFirstLightItem = 0x3201;

  // False for a command that is no view command, or without a document view.
  bool RunViewCommand(std::int32_t commandId);
  // The camera and spotlight choices; false for another command.
  bool RunTargetCommand(std::int32_t commandId);
  // The SpaceMouse preferences and the headset settings; false for another command. Clears
  // passOn for the settings that are only written.
  bool RunSettingCommand(std::int32_t commandId, bool& passOn);
  // The Delete key: the components of the node being edited, else the selected objects.
  static void DeleteSelection();
  // The object id behind a camera or spotlight item; false for another id or a gone entry.
  bool GetTargetOfItem(std::int32_t commandId, std::int32_t& viewType, std::int32_t& objectId) const;
  void RebuildObjectLists();
  // Null unless exactly one object is selected.
  static BaseClass* SingleSelectedNode();
  void AddViewMenu(MenuData* menu, bool flat);

  // The document's cameras and lights when the menus were last built, by menu position.
  Array<std::int32_t> cameraIds;
  Array<std::int32_t> lightIds;

  std::int32_t viewIndex;
  bool active;
  Control* viewControl = nullptr;
};

}  // namespace QEL
