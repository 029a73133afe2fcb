/*
 * Puts the program library's settings objects into one window, each on a tab of its own.
 * BuildControls makes the tab control first, then for each page AddPage creates a group and its
 * tab, and the settings object fills that group. All of this happens before the native window is
 * created; OnSize later gives the tab control its real size.
 */
#include "application/windows/WindowPreferences.h"

#include <new>

#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/SettingsFiles.h"
#include "application/Shortcut.h"
#include "library/core/Messages.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlTab.h"
#include "library/gui/Dialog.h"

namespace QEL {

WindowPreferences::WindowPreferences(std::int32_t firstPage) {
  title = GetString(kTitleId);
  SetHasTitleBar(false);
  SetDraggable(false);
  SetSizeLimits(320, 320, 640, -1);
  BuildControls(firstPage);
  CreateTopLevel(kPlaceInWorkArea, title, RectInt{100, 100, 620, 720}, kClassId, false, false);
  RegisterOpenWindow(this);
}

// The file is saved without asking whether a setting was changed.
WindowPreferences::~WindowPreferences() {
  UnregisterOpenWindow(this);
  SaveConfigFile();
  SetHost(nullptr);
}

// Needs the tab control to exist. The result is null only if there is no tab control or no memory
// for the group; a group whose tab could not be made is still returned, and the caller fills it as
// usual.
ControlGroup* WindowPreferences::AddPage(WindowHost* preferences, std::int32_t pageId) {
  if (!tabs) return nullptr;
  auto* page = new (std::nothrow) ControlGroup(this);
  if (!page) return nullptr;
  page->SetGroupKind(ControlGroup::kKindRoot);
  page->Bind(nullptr, nullptr, pageId, 0, kClassId);
  page->Create(-1, -1, -1, -1, tabs->GetLayer() + 1);
  AddControl(page);
  auto* item = new (std::nothrow) TabItem;
  if (!item) return page;
  item->page = page;
  item->host = preferences;
  item->title = GetString(pageId);
  item->id = pageId;
  // A refused item still belongs to this method and is deleted here; the group already went to the
  // window through AddControl.
  if (!tabs->AddItem(item)) delete item;
  return page;
}

void WindowPreferences::BuildControls(std::int32_t firstPage) {
  tabs = new (std::nothrow) ControlTab(this);
  if (!tabs) return;
  tabs->Bind(nullptr, nullptr, kTabId, 0, kClassId);
  tabs->Create(0, 0, 200, 200, 0);
  AddControl(tabs);
  Library* library = GetProgramLibrary();
  // This array and kPageIds run in parallel, so a new page takes the same position in both.
  // Without a program library the entries are null and the tabs appear with empty pages.
  PreferencesPage* pages[] = {library ? library->general : nullptr, library ? library->colorScheme : nullptr,
                              library ? library->grid : nullptr, library ? library->font : nullptr,
                              library ? library->path : nullptr, library ? library->spaceMouse : nullptr};
  // The tabs are added in this order, not by id: the font page, 0x2040, comes before the path
  // page, 0x2030.
  constexpr std::int32_t kPageIds[] = {kGeneralPage, kColorSchemePage, kGridPage, kFontPage, kPathPage,
                                       kSpaceMousePage};
  for (std::size_t i = 0; i < sizeof(kPageIds) / sizeof(kPageIds[0]); ++i) {
    ControlGroup* page = AddPage(pages[i], kPageIds[i]);
    if (page && pages[i]) delete pages[i]->BuildDialog(this, page);
  }
  // Selecting comes after the loop because the tab has to exist first.
  ShowPage(firstPage);
  SetPanelFocusControl(tabs);
  InitControls();
}

void WindowPreferences::ShowPage(std::int32_t pageId) {
  if (tabs) tabs->SelectTab(pageId);
}

void WindowPreferences::OnSize(std::int32_t width, std::int32_t height) {
  if (tabs) tabs->SetRect(GetContentLeft(), GetHeaderHeight(), width - GetContentLeft(), height - GetHeaderHeight());
  Window::OnSize(width, height);
}

// Both kinds of message only repaint, with different flags; the pages are not built again.
void WindowPreferences::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_PREFERENCES_REBUILD:
      Redraw(u"WindowPreferences::MessageHandler", kRedrawAll);
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_WINDOW_PREFERENCES_UPDATE:
      Redraw(u"WindowPreferences::MessageHandler", 16);
      break;
    default:
      break;
  }
}

}  // namespace QEL
