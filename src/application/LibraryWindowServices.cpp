/*
 * Forwards the window system's requests to the core object, its services, the current scene and
 * the command handler. Slots such as the main frame, colour scheme, fonts and keyboard manager are
 * null until start-up fills them, so they are tested at each use and a missing one gives null,
 * false or a fixed value. A docking drag runs through here as shared state: BeginDocking opens it,
 * dock items are added and one of them is marked as hovered, and the drop and the end are handed
 * to the core object. Commands and shortcuts do not touch the slots but go to the command handler
 * and the shortcut lookup.
 */
#include "application/LibraryWindowServices.h"

#include <new>

#include "application/DocumentScene.h"
#include "library/data/CustomDataView.h"
#include "library/gui/FrameGroup.h"

#include "application/Application.h"
#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/IconTable.h"
#include "application/KeyboardManager.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/ProgramGlobals.h"
#include "library/view/SpaceMouse.h"
#include "application/ResourcePackage.h"
#include "application/DocumentScene.h"
#include "application/Shortcut.h"
#include "application/windows/WindowColorSelect.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/core/Color.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/MainFrame.h"
#include "library/shading/TextureBitmap.h"

namespace QEL {

CWnd* LibraryWindowServices::GetMainFrameWindow() const { return library.mainFrame; }

Frame* LibraryWindowServices::GetRootFrame() const {
  return library.mainFrame ? library.mainFrame->GetRootFrame() : nullptr;
}

// The slot is handed out as it stands, here and in the two getters below, so a caller has to
// expect null before start-up has filled it.
ManagerWindow* LibraryWindowServices::GetWindowRegistry() const { return library.windows; }

DragDropClientList* LibraryWindowServices::GetDropClients() const { return library.dropTargets; }

const ResourceSource* LibraryWindowServices::GetResources() const { return library.resources; }

HICON__* LibraryWindowServices::GetLargeIcon() const {
  return library.application ? library.application->GetIcon() : nullptr;
}

bool LibraryWindowServices::GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const {
  if (!library.colorScheme) return false;
  colorRef = library.colorScheme->GetColorRef(key);
  return true;
}

bool LibraryWindowServices::GetSchemeColorValue(std::int32_t key, Color& color) const {
  if (!library.colorScheme) return false;
  color = library.colorScheme->GetColor(key);
  return true;
}

const CustomDataFont* LibraryWindowServices::GetFont(std::int32_t fontId) const {
  return library.font ? library.font->GetFont(fontId) : nullptr;
}

const FontLibrary* LibraryWindowServices::GetFontLibrary() const { return library.fonts; }

const std::uint8_t* LibraryWindowServices::GetIconPixels(std::int32_t iconId, std::int32_t sizeClass) const {
  return library.icons ? library.icons->GetPixels(iconId, sizeClass) : nullptr;
}

bool LibraryWindowServices::IsDebugMode() const { return library.debugMode; }

bool LibraryWindowServices::IsFlatBordersOn() const {
  return library.general && library.general->GetFlatBordersOption();
}

bool LibraryWindowServices::IsDockingActive() const { return library.dockingActive; }

std::int32_t LibraryWindowServices::GetDockingGeneration() const { return library.dockingSerial; }

Window* LibraryWindowServices::GetDraggedWindow() const { return library.draggedWindow; }

void LibraryWindowServices::BeginDocking(Window* dragged) const {
  ++library.dockingSerial;
  library.draggedWindow = dragged;
  // The hovered item may stem from the drag before; kept, it would name a drop target that this
  // drag has not reached.
  library.hoveredDockItem = nullptr;
  library.dockingActive = true;
}

void LibraryWindowServices::AddDockItem(DockItem* item) const {
  // A null item is ignored, so the list gets no empty entry through this call.
  if (item) library.AddDockItem(item);
}

std::int32_t LibraryWindowServices::GetDockItemCount() const { return library.dockItems.GetCount(); }

// Walks the linked list from its head, so the cost grows with the index and a loop over all
// indexes takes quadratic time. A negative index or one past the end matches no node: with three
// items, index 2 gives the last one and 3 gives null.
const DockItem* LibraryWindowServices::GetDockItem(std::int32_t index) const {
  std::int32_t at = 0;
  for (ListPtr<DockItem>::Node* node = library.dockItems.GetHead(); node; node = node->next, ++at) {
    if (at == index) return node->item;
  }
  return nullptr;
}

DockItem* LibraryWindowServices::FindDockItemAt(const PointInt& point) const {
  return library.FindDockItemAt(point.x, point.y);
}

DockItem* LibraryWindowServices::GetCurrentDockItem() const { return library.hoveredDockItem; }

// Only points at the item; the core object's list is what holds it. Null means that no item is
// hovered.
void LibraryWindowServices::SetCurrentDockItem(DockItem* item) const { library.hoveredDockItem = item; }

void LibraryWindowServices::DropDockedWindow() const { library.DropDockedWindow(); }

void LibraryWindowServices::EndDocking() const { library.EndDocking(); }

// The step travels by name, and that text is what the step observer is told; an observer that
// compares names depends on its exact wording, here and in the calls below.
void LibraryWindowServices::GiveEngineWindow(CWnd* frame) const { library.OnMainFrameStep("engine 17", frame); }

void LibraryWindowServices::InitHeadset() const { library.OnMainFrameStep("headset", nullptr); }

void LibraryWindowServices::OpenSpaceMouse(CWnd* frame) const { library.OnMainFrameStep("space mouse open", frame); }

void LibraryWindowServices::OnSpaceMouseMessage(std::uintptr_t wParam, std::intptr_t lParam) const {
  library.OnMainFrameStep("space mouse message", nullptr);
  // The message number is not among the parameters, so it is asked for again here; the preferences
  // page goes along even while it is null.
  GetSpaceMouse().OnDeviceMessage(GetSpaceMouseMessage(), static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                                  library.spaceMouse);
}

bool LibraryWindowServices::IsSpaceMouseOpen() const { return GetSpaceMouse().IsOpen(); }

DataContainer* LibraryWindowServices::GetSpaceMousePreferences() const {
  return library.spaceMouse ? library.spaceMouse->GetAttributes() : nullptr;
}

void LibraryWindowServices::StartBackgroundThreads() const {
  library.OnMainFrameStep("environment thread", nullptr);
  library.OnMainFrameStep("material preview thread", nullptr);
  library.OnMainFrameStep("texture preview thread", nullptr);
  library.OnMainFrameStep("shader cache thread", nullptr);
}

void LibraryWindowServices::SetApplicationActive(bool active) const { library.applicationActive = active; }

void LibraryWindowServices::SetLayoutRebuilt() const { library.ignoreNextButtonUp = true; }

// The qualifier is needed: without it the name would find this method, which would then call
// itself without end.
void LibraryWindowServices::ShowErrorMessage(String text) const { QEL::ShowErrorMessage(text); }

bool LibraryWindowServices::LoadTextureFile(BaseClass* texture, const String& path) const {
  // The class id is compared first because the static_cast below checks nothing; an object of
  // another class would be used as a bitmap texture.
  if (!texture || texture->GetClassId() != TextureBitmap::kClassId) return false;
  return static_cast<TextureBitmap*>(texture)->LoadImage(path, true);
}

String LibraryWindowServices::GetViewTitle(std::int32_t viewIndex) const {
  const DocumentScene* document = CurrentScene();
  const CustomDataView* view = document ? document->GetView(viewIndex) : nullptr;
  return view ? view->GetTitle() : String();
}

Window* LibraryWindowServices::GetFocusWindow() const {
  return library.keyboard ? library.keyboard->GetFocusWindow() : nullptr;
}

Window* LibraryWindowServices::GetPreviousFocusWindow() const {
  return library.keyboard ? library.keyboard->GetPreviousFocusWindow() : nullptr;
}

void LibraryWindowServices::ClearPreviousFocusWindow() const {
  if (library.keyboard) library.keyboard->ClearPreviousFocusWindow();
}

bool LibraryWindowServices::SetFocusWindow(Window* window) const {
  // False has two causes that the caller cannot tell apart: there is no keyboard manager, or it
  // did not accept the window.
  return library.keyboard && library.keyboard->SetFocusWindow(window);
}

Window* LibraryWindowServices::GetLastActiveView() const { return library.lastActiveView; }

// The core object keeps a bare pointer and does not own the view, so a view that goes away has to
// pass through ForgetWindow or it would be left behind here.
void LibraryWindowServices::SetLastActiveView(Window* window) const { library.lastActiveView = window; }

void LibraryWindowServices::ForgetWindow(Window* window) const {
  // With a keyboard manager the whole task is left to it, the last active view included. Only
  // without one is the pointer cleared here, and then only when it is this very window, so that
  // another view stays the last active one.
  if (library.keyboard) {
    library.keyboard->ForgetWindow(window);
  } else if (library.lastActiveView == window) {
    library.lastActiveView = nullptr;
  }
}

bool LibraryWindowServices::IsCommandEnabled(std::int32_t commandId) const {
  return CommandHandler::IsCommandEnabled(commandId, true);
}

bool LibraryWindowServices::IsCommandChecked(std::int32_t commandId) const {
  return CommandHandler::IsCommandChecked(commandId, false);
}

void LibraryWindowServices::ExecuteCommand(std::int32_t commandId) const { CommandHandler::ExecuteCommand(commandId); }

std::int32_t LibraryWindowServices::PickColor(const Color& start, Color& chosen) const {
  // The nothrow form gives null instead of an exception, which is what the test below relies on; a
  // picker that cannot be made looks to the caller like one the user closed.
  auto* picker = new (std::nothrow) WindowColorSelect(start);
  if (!picker) return Window::kClosedByUser;
  const std::int32_t result = picker->DoModal();
  // The colour is copied out before the delete, since it belongs to the picker. A result other
  // than 1 is not passed on as it is but becomes kClosedByUser.
  if (result == 1) chosen = picker->GetColor();
  delete picker;
  return result == 1 ? 1 : Window::kClosedByUser;
}

WindowHost* LibraryWindowServices::GetAttributeHost() const { return library.commandHost; }

void LibraryWindowServices::DeleteSelectedObjects() const {
  if (DocumentScene* scene = CurrentScene()) scene->DeleteSelectedObjects();
}

std::int32_t LibraryWindowServices::GetDragSensitivity() const {
  return library.general ? library.general->GetDragSensitivity() : 5;
}

String LibraryWindowServices::ShowFileDialog(std::int32_t mode, String folder, String filter,
                                             String extension) const {
  // The call asks for a place for the file name; what it puts there is not handed on, and the
  // caller gets the returned string alone.
  String fileName;
  // Without the qualifier the member of the same name would hide the free function, and these six
  // arguments would not fit it.
  return QEL::ShowFileDialog(mode, folder, filter, extension, String(), fileName);
}

String LibraryWindowServices::ShowTitledFileDialog(std::int32_t mode, String folder, String filter, String extension,
                                                   String title) const {
  String fileName;
  return QEL::ShowFileDialog(mode, folder, filter, extension, title, fileName);
}

std::int32_t LibraryWindowServices::GetCommandIcon(std::int32_t commandId) const {
  const Shortcut* shortcut = FindShortcutByCommand(commandId);
  // The icon is taken from the shortcut entry, so a command needs such an entry to have an icon at
  // all; -1 tells that there is none.
  return shortcut ? shortcut->GetIconId() : -1;
}

String LibraryWindowServices::GetCommandShortcutText(std::int32_t commandId) const {
  return GetShortcutTextForCommand(commandId);
}

bool LibraryWindowServices::GetObjectName(std::int32_t objectId, String& name) const {
  // Each link of the chain can be missing: the document, its class library and the object with
  // this id. All of them end in the same false.
  if (!library.currentDocument) return false;
  ClassLibrary* objects = library.currentDocument->GetClassLibrary();
  BaseClass* object = objects ? objects->FindObject(objectId) : nullptr;
  if (!object) return false;
  name = object->GetName();
  return true;
}

// Counts through the list from its head. With two open documents the indexes 0 and 1 give names
// and 2 gives false, so a caller can count up until the call fails.
bool LibraryWindowServices::GetOpenDocumentName(std::int32_t index, String& name) const {
  if (index < 0) return false;
  std::int32_t at = 0;
  for (auto* node = library.documents.GetHead(); node; node = node->next, ++at) {
    if (at != index) continue;
    // The list holds Document pointers and the cast is unchecked: it relies on every listed
    // document being a DocumentScene, as do the casts of the current document below.
    name = static_cast<const DocumentScene*>(node->item)->GetName();
    return true;
  }
  return false;
}

std::int32_t LibraryWindowServices::MarkCurrentDocumentChanged() const {
  auto* document = static_cast<DocumentScene*>(library.currentDocument);
  if (!document) return -1;
  // A document that is already marked is left alone, so SetModified runs only on the change from
  // unmodified to modified. Two calls in a row on an unmodified document give 1, then 0.
  if (document->IsModified()) return 0;
  document->SetModified(true);
  return 1;
}

bool LibraryWindowServices::CommandChangesDocument(std::int32_t commandId) const {
  // Works by exclusion: any id that is not a file exchange command counts as changing the
  // document, so a newly added command does too unless that test is extended.
  return !CommandHandler::IsFileExchangeCommand(commandId);
}

bool LibraryWindowServices::IsAutoKeyOn() const {
  const auto* document = static_cast<const DocumentScene*>(library.currentDocument);
  return document && document->IsAutoKeyOn();
}

void LibraryWindowServices::SetInputBlocked(bool blocked) const { library.inputBlocked = blocked; }

}  // namespace QEL
