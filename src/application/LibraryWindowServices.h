/*
 * Lets window code reach the program through the WindowServices interface without knowing the core
 * object's class. The methods are const and some still change the program's state: const covers
 * the reference held here, not the object behind it. Results that may be missing are reported by
 * null, false, -1 or an empty string rather than by an exception, so callers test them.
 */
#pragma once
// The core object as the window system sees it: its main frame, registries, keyboard
// focus, command handler, colour scheme, resources and flags, read from its slots as they
// are when asked.
#include "library/gui/WindowServices.h"

namespace QEL {

class Library;

class LibraryWindowServices final : public WindowServices {
 public:
  // Keeps the reference and reads nothing through it yet, so it can be built before the slots are
  // filled; the core object has to outlive it.
  explicit LibraryWindowServices(Library& library) : library(library) {}

  CWnd* GetMainFrameWindow() const override;
  Frame* GetRootFrame() const override;
  ManagerWindow* GetWindowRegistry() const override;
  DragDropClientList* GetDropClients() const override;
  const ResourceSource* GetResources() const override;
  HICON__* GetLargeIcon() const override;
  void ShowErrorMessage(String text) const override;
  // Loads the image and takes the file's name; only bitmap textures read files.
  bool LoadTextureFile(BaseClass* texture, const String& path) const override;
  // False without a colour scheme; the out value is then not written, so the caller needs a colour
  // of its own. The same holds for the Color form below.
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override;
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override;
  const CustomDataFont* GetFont(std::int32_t fontId) const override;
  const FontLibrary* GetFontLibrary() const override;
  const std::uint8_t* GetIconPixels(std::int32_t iconId, std::int32_t sizeClass) const override;
  bool IsDebugMode() const override;
  bool IsFlatBordersOn() const override;
  bool IsDockingActive() const override;
  // Goes up by one with each BeginDocking, so a reader that kept the number can tell a new drag
  // from the one it knew.
  std::int32_t GetDockingGeneration() const override;
  Window* GetDraggedWindow() const override;
  // Replaces the dragged window and clears the hovered item, but leaves the dock items already
  // listed in place.
  void BeginDocking(Window* dragged) const override;
  void AddDockItem(DockItem* item) const override;
  std::int32_t GetDockItemCount() const override;
  const DockItem* GetDockItem(std::int32_t index) const override;
  DockItem* FindDockItemAt(const PointInt& screenPoint) const override;
  DockItem* GetCurrentDockItem() const override;
  void SetCurrentDockItem(DockItem* item) const override;
  void DropDockedWindow() const override;
  void EndDocking() const override;
  void GiveEngineWindow(CWnd* frame) const override;
  void InitHeadset() const override;
  void OpenSpaceMouse(CWnd* frame) const override;
  void OnSpaceMouseMessage(std::uintptr_t wParam, std::intptr_t lParam) const override;
  bool IsSpaceMouseOpen() const override;
  DataContainer* GetSpaceMousePreferences() const override;
  void StartBackgroundThreads() const override;
  void SetApplicationActive(bool active) const override;
  void SetLayoutRebuilt() const override;
  String GetViewTitle(std::int32_t viewIndex) const override;
  Window* GetFocusWindow() const override;
  Window* GetPreviousFocusWindow() const override;
  void ClearPreviousFocusWindow() const override;
  bool SetFocusWindow(Window* window) const override;
  Window* GetLastActiveView() const override;
  void SetLastActiveView(Window* window) const override;
  // For a window that is going away: the focus and last active view pointers must not outlive it.
  void ForgetWindow(Window* window) const override;
  bool IsCommandEnabled(std::int32_t commandId) const override;
  bool IsCommandChecked(std::int32_t commandId) const override;
  void ExecuteCommand(std::int32_t commandId) const override;
  // Modal: returns after the picker has closed. Gives 1 with chosen set, otherwise
  // Window::kClosedByUser with chosen left as it was.
  std::int32_t PickColor(const Color& start, Color& chosen) const override;
  WindowHost* GetAttributeHost() const override;
  void DeleteSelectedObjects() const override;
  std::int32_t GetDragSensitivity() const override;
  String ShowFileDialog(std::int32_t mode, String folder, String filter, String extension) const override;
  String ShowTitledFileDialog(std::int32_t mode, String folder, String filter, String extension,
                              String title) const override;
  std::int32_t GetCommandIcon(std::int32_t commandId) const override;
  String GetCommandShortcutText(std::int32_t commandId) const override;
  // The name is written only when the result is true, so a caller can fill in a default
  // beforehand; GetOpenDocumentName keeps the same rule.
  bool GetObjectName(std::int32_t objectId, String& name) const override;
  bool GetOpenDocumentName(std::int32_t index, String& name) const override;
  // Gives 1 when this call marked the document, 0 when it was marked already and -1 when there is
  // none, so a caller can react to the first change alone.
  std::int32_t MarkCurrentDocumentChanged() const override;
  bool CommandChangesDocument(std::int32_t commandId) const override;
  bool IsAutoKeyOn() const override;
  void SetInputBlocked(bool blocked) const override;

 private:
  Library& library;
};

}  // namespace QEL
