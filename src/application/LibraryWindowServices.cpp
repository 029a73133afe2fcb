#include "application/LibraryWindowServices.h"

#include "application/Application.h"
#include "application/CommandHandler.h"
#include "application/DocumentCommands.h"
#include "application/IconTable.h"
#include "application/KeyboardManager.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/ResourcePackage.h"
#include "library/core/Color.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/MainFrame.h"

namespace QEL {

CWnd* LibraryWindowServices::GetMainFrameWindow() const { return library.mainFrame; }

Frame* LibraryWindowServices::GetRootFrame() const {
  return library.mainFrame ? library.mainFrame->GetRootFrame() : nullptr;
}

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

const std::uint8_t* LibraryWindowServices::GetIconPixels(std::int32_t iconId, std::int32_t sizeClass) const {
  return library.icons ? library.icons->GetPixels(iconId, sizeClass) : nullptr;
}

bool LibraryWindowServices::IsDebugMode() const { return library.debugMode; }

bool LibraryWindowServices::IsFlatBordersOn() const {
  return library.general && library.general->GetFlatBordersOption();
}

bool LibraryWindowServices::IsDockingActive() const { return library.dockingActive; }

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
  return library.keyboard && library.keyboard->SetFocusWindow(window);
}

Window* LibraryWindowServices::GetLastActiveView() const { return library.lastActiveView; }

void LibraryWindowServices::SetLastActiveView(Window* window) const { library.lastActiveView = window; }

void LibraryWindowServices::ForgetWindow(Window* window) const {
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

WindowHost* LibraryWindowServices::GetAttributeHost() const { return library.commandHost; }

std::int32_t LibraryWindowServices::GetDragSensitivity() const {
  return library.general ? library.general->GetDragSensitivity() : 5;
}

String LibraryWindowServices::ShowFileDialog(std::int32_t mode, String folder, String filter,
                                             String extension) const {
  String fileName;
  return QEL::ShowFileDialog(mode, folder, filter, extension, String(), fileName);
}

}  // namespace QEL
