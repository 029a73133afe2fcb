#pragma once
// What the window system asks of the application: the main frame and the registries the
// core object owns, the keyboard manager's focus, the command handler, the colour scheme,
// the resources package and the program flags. The core object attaches itself at start-up;
// until then, and after shut-down, every answer is the empty one.
#include <cstddef>
#include <cstdint>

#include "library/core/String.h"

class CWnd;
struct HICON__;

namespace QEL {

class BaseClass;
class CustomDataFont;
class DataContainer;
class DragDropClientList;
struct Color;
class FontLibrary;
class Frame;
class ManagerWindow;
class ResourceSource;
class Window;
class WindowHost;
struct DockItem;
struct PointInt;

class WindowServices {
 public:
  virtual CWnd* GetMainFrameWindow() const { return nullptr; }
  virtual Frame* GetRootFrame() const { return nullptr; }
  virtual ManagerWindow* GetWindowRegistry() const { return nullptr; }
  virtual DragDropClientList* GetDropClients() const { return nullptr; }
  virtual const ResourceSource* GetResources() const { return nullptr; }
  // The application's large icon; null without one.
  virtual HICON__* GetLargeIcon() const { return nullptr; }
  // 0x00BBGGRR of a colour-scheme key; false when the scheme has no such key.
  virtual bool GetSchemeColor(std::int32_t /*key*/, std::uint32_t& /*colorRef*/) const { return false; }
  // The unpacked colour; false without a colour scheme.
  virtual bool GetSchemeColorValue(std::int32_t /*key*/, Color& /*color*/) const { return false; }
  // The font object of the font preferences under the id; null when there is none.
  virtual const CustomDataFont* GetFont(std::int32_t /*fontId*/) const { return nullptr; }
  // The installed fonts the font picker lists; null before they are read.
  virtual const FontLibrary* GetFontLibrary() const { return nullptr; }
  // The icon table's pixels of the icon in the size class (five bytes a pixel: blue, green,
  // red, straight alpha, grey; rows 32 pixels apart); null for an id or size class outside
  // the table.
  virtual const std::uint8_t* GetIconPixels(std::int32_t /*iconId*/, std::int32_t /*sizeClass*/) const {
    return nullptr;
  }
  virtual bool IsDebugMode() const { return false; }
  // The General preference that draws button faces with flat borders.
  virtual bool IsFlatBordersOn() const { return false; }
  virtual bool IsDockingActive() const { return false; }

  // The docking drag, whose state the core object keeps. Beginning one counts a new
  // generation and records the dragged window; the items are owned by the list.
  virtual std::int32_t GetDockingGeneration() const { return 0; }
  virtual Window* GetDraggedWindow() const { return nullptr; }
  virtual void BeginDocking(Window* /*dragged*/) const {}
  virtual void AddDockItem(DockItem* item) const;
  virtual std::int32_t GetDockItemCount() const { return 0; }
  virtual const DockItem* GetDockItem(std::int32_t /*index*/) const { return nullptr; }
  // The first target holding the screen point, bounds included.
  virtual DockItem* FindDockItemAt(const PointInt& /*screenPoint*/) const { return nullptr; }
  virtual DockItem* GetCurrentDockItem() const { return nullptr; }
  virtual void SetCurrentDockItem(DockItem* /*item*/) const {}
  // Completes the drop at the current target and ends the drag.
  virtual void DropDockedWindow() const {}
  // Ends the drag without a drop: the targets go, the root's limits are updated and the main
  // frame is redrawn.
  virtual void EndDocking() const {}

  // The steps of the main frame's creation and end that belong to other subsystems.
  virtual void GiveEngineWindow(CWnd* /*frame*/) const {}
  virtual void InitHeadset() const {}
  virtual void OpenSpaceMouse(CWnd* /*frame*/) const {}
  virtual void OnSpaceMouseMessage(std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) const {}
  virtual bool IsSpaceMouseOpen() const { return false; }
  // The SpaceMouse preferences the view menus change; null before the preferences exist.
  virtual DataContainer* GetSpaceMousePreferences() const { return nullptr; }
  // Environment, material preview, texture preview and shader cache, in that order; each
  // waits for its thread's acknowledgement.
  virtual void StartBackgroundThreads() const {}
  virtual void SetApplicationActive(bool /*active*/) const {}
  // The title of the current document's view; empty without one.
  virtual String GetViewTitle(std::int32_t /*viewIndex*/) const { return String(); }
  // The layout-rebuilt flag, read and cleared by a window's left-button release.
  virtual void SetLayoutRebuilt() const {}

  // The keyboard manager's windows.
  virtual Window* GetFocusWindow() const { return nullptr; }
  virtual Window* GetPreviousFocusWindow() const { return nullptr; }
  virtual void ClearPreviousFocusWindow() const {}
  // False when the window was focused already.
  virtual bool SetFocusWindow(Window* /*window*/) const { return false; }
  virtual Window* GetLastActiveView() const { return nullptr; }
  virtual void SetLastActiveView(Window* /*window*/) const {}
  // Called as a window is destroyed: whoever keeps its address lets go of it.
  virtual void ForgetWindow(Window* /*window*/) const {}

  // The command handler.
  virtual bool IsCommandEnabled(std::int32_t /*commandId*/) const { return true; }
  virtual bool IsCommandChecked(std::int32_t /*commandId*/) const { return false; }
  virtual void ExecuteCommand(std::int32_t /*commandId*/) const {}
  // The application's colour picker run modally on the start colour: 1 with the chosen
  // colour in chosen, 2 (cancelled, or no picker) with chosen left as it was.
  virtual std::int32_t PickColor(const Color& /*start*/, Color& /*chosen*/) const { return 2; }
  // The object the attribute manager shows; null when it shows none.
  virtual WindowHost* GetAttributeHost() const { return nullptr; }
  // The current document's selected objects go in one undo step.
  virtual void DeleteSelectedObjects() const {}

  // The general preferences' multiplier of middle-button drags.
  virtual std::int32_t GetDragSensitivity() const { return 5; }
  // The common file dialog: mode 1 opens, any other saves; the chosen path, empty when cancelled.
  virtual String ShowFileDialog(std::int32_t /*mode*/, String /*folder*/, String /*filter*/,
                                String /*extension*/) const {
    return String();
  }
  // The same under a title of the caller's; without one of the application's own the title
  // is left out.
  virtual String ShowTitledFileDialog(std::int32_t mode, String folder, String filter, String extension,
                                      String /*title*/) const {
    return ShowFileDialog(mode, folder, filter, extension);
  }
  // What menus show and change.
  // The icon of the command's first shortcut: 0 when it has none, -1 without a shortcut.
  virtual std::int32_t GetCommandIcon(std::int32_t /*commandId*/) const { return -1; }
  // "" for -1 and for a command without a shortcut key.
  virtual String GetCommandShortcutText(std::int32_t /*commandId*/) const { return String(); }
  // False when the current document holds no such object.
  virtual bool GetObjectName(std::int32_t /*objectId*/, String& /*name*/) const { return false; }
  // False for an index outside the open documents.
  virtual bool GetOpenDocumentName(std::int32_t /*index*/, String& /*name*/) const { return false; }
  // -1 without a current document, 0 when it was marked changed already, 1 when this marked it.
  virtual std::int32_t MarkCurrentDocumentChanged() const { return -1; }
  // False for a menu command that cannot change the document by itself (one that only opens
  // an exchange window or writes a file), which then leaves the changed mark as it is.
  virtual bool CommandChangesDocument(std::int32_t /*commandId*/) const { return true; }
  virtual bool IsAutoKeyOn() const { return false; }
  // Key-down messages are not dispatched as shortcuts while a pop-up menu runs.
  virtual void SetInputBlocked(bool /*blocked*/) const {}
  // The core object's error message box.
  virtual void ShowErrorMessage(String /*text*/) const {}
  // Gives a new texture made from a file in a link field's create menu its image file; false
  // when it could not, and the texture is discarded. Without the program's textures the path
  // is kept in the texture's file attribute.
  virtual bool LoadTextureFile(BaseClass* texture, const String& path) const;

 protected:
  WindowServices() = default;
  WindowServices(const WindowServices&) = default;
  WindowServices& operator=(const WindowServices&) = default;
  ~WindowServices() = default;
};

const WindowServices& GetWindowServices();
// Null detaches; answers the services attached until then.
const WindowServices* AttachWindowServices(const WindowServices* services);

}  // namespace QEL
