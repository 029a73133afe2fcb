/*
 * Builds the program's main menu as a tree and shows it in a tool bar that has a single menu
 * control. BuildMainMenu creates the root and lets one helper after another append its branch, so
 * the order of the calls is the order of the menus. The bar makes its control first and gives it
 * the tree once the host exists; a rebuild message replaces both. Chosen entries and questions
 * about their state go to the command handler by command id.
 */
#include "application/windows/WindowToolBarMenu.h"

#include <initializer_list>
#include <new>

#include "application/CommandHandler.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "library/core/Messages.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kSeparator = -1;
constexpr std::int32_t kMenuStrings = 0x10;
constexpr std::int32_t kToolStrings = 0x30;
constexpr std::int32_t kCreateStrings = 0x31;
constexpr std::int32_t kEditStrings = 0x32;
// The entry at index i gets this id plus i, so the first fifteen run from 0x1031 to 0x103F. The
// next id, 0x1040, is already an entry of the File menu, which limits how long the list may grow.
constexpr std::int32_t kFirstRecentFile = 0x1031;
// Open documents are numbered the same way: the third in the list gets 0x1A03.
constexpr std::int32_t kFirstOpenDocument = 0x1A01;
constexpr std::uint32_t kRecentFileFlags = 0x20;
constexpr std::uint32_t kRadioAsked = MenuData::kRadio | MenuData::kAskListeners;

// Entries of one string class; kSeparator is a separator.
void AddEntries(MenuData* menu, std::int32_t stringClass, std::initializer_list<std::int32_t> ids,
                std::uint32_t flags = 0) {
  // The flags apply to the entries and not to the separators between them.
  for (const std::int32_t id : ids) {
    if (id == kSeparator) {
      MenuData::AddSeparator(menu);
    } else {
      MenuData::AddItemById(menu, stringClass, id, flags);
    }
  }
}

// Both ends are included, and each id between them becomes an entry: 0x1210 to 0x121D makes 14. A
// range may therefore not span an id that has no place in the menu.
void AddRange(MenuData* menu, std::int32_t stringClass, std::int32_t first, std::int32_t last) {
  for (std::int32_t id = first; id <= last; ++id) MenuData::AddItemById(menu, stringClass, id, 0);
}

MenuData* SubMenu(MenuData* parent, std::int32_t titleClass, std::int32_t id) {
  return MenuData::AddSubMenuById(parent, titleClass, id, -1);
}

void AddFileMenu(MenuData* root, bool debug) {
  MenuData* file = SubMenu(root, kMenuStrings, 0x110);
  AddEntries(file, kMenuStrings, {0x1000, 0x1001, 0x1002, kSeparator, 0x1010, 0x1011, kSeparator, 0x1020, 0x1021,
                                  0x1022, kSeparator});
  AddEntries(SubMenu(file, kMenuStrings, 0x111), kMenuStrings, {0x10A0, 0x10A1});
  MenuData* exports = SubMenu(file, kMenuStrings, 0x112);
  AddEntries(exports, kMenuStrings, {0x10B0, 0x10B1, kSeparator, 0x10B3});
  // Placed behind a separator at the end, out of numeric order, so that the other exports keep
  // their positions in either mode.
  if (debug) AddEntries(exports, kMenuStrings, {kSeparator, 0x10B2});
  MenuData::AddSeparator(file);
  // The submenu takes its place between the separators now and gets its entries at the end of the
  // function.
  MenuData* recent = SubMenu(file, kMenuStrings, 0x1030);
  MenuData::AddSeparator(file);
  MenuData::AddItemById(file, kMenuStrings, 0x1040, 0);
  // Filled last, as the stored list may have changed while the other menus were made.
  const Library* library = GetProgramLibrary();
  const PreferencesGeneral* general = library ? library->general : nullptr;
  const std::int32_t stored = general ? general->GetRecentFileCount() : 0;
  // The shorter of the stored count and the limit. Without a library or its General object the
  // count is 0, so the loop never reaches the null pointer and the submenu stays empty.
  const std::int32_t count = stored < WindowToolBarMenu::kMaxRecentEntries ? stored : WindowToolBarMenu::kMaxRecentEntries;
  for (std::int32_t i = 0; i < count; ++i) {
    // Ids count from index 0 but labels from 1: the first file has id 0x1031 and a text that
    // starts with "1 - ".
    MenuData* entry = MenuData::AddItem(recent, kMenuStrings, kFirstRecentFile + i,
                                        String::FromIntDefault(i + 1) + u" - " + general->GetRecentFile(i),
                                        kRecentFileFlags);
    if (entry) entry->iconId = WindowToolBarMenu::kRecentFileIcon;
  }
}

void AddCreateMenu(MenuData* root) {
  MenuData* create = SubMenu(root, kMenuStrings, 0x140);
  // These two carry the radio and ask flags, which is why they are added apart from the rest of
  // the menu.
  AddEntries(create, kMenuStrings, {0x1200, 0x1201}, kRadioAsked);
  MenuData::AddSeparator(create);
  MenuData* surfaces = SubMenu(create, kMenuStrings, 0x141);
  AddRange(surfaces, kCreateStrings, 0x1210, 0x121D);
  // These two ids lie outside the runs before and after them, so they are listed singly between
  // separators.
  AddEntries(surfaces, kCreateStrings, {kSeparator, 0x121E, 0x1237, kSeparator});
  AddRange(surfaces, kCreateStrings, 0x1230, 0x1235);
  MenuData::AddSeparator(create);
  AddRange(SubMenu(create, kMenuStrings, 0x142), kCreateStrings, 0x1270, 0x1276);
  MenuData::AddSeparator(create);
  AddEntries(SubMenu(create, kMenuStrings, 0x143), kCreateStrings,
             {0x1280, kSeparator, 0x1281, kSeparator, 0x1287, 0x1288, 0x1289});
  MenuData::AddSeparator(create);
  AddRange(SubMenu(create, kMenuStrings, 0x144), kCreateStrings, 0x1290, 0x1294);
  AddRange(SubMenu(create, kMenuStrings, 0x145), kCreateStrings, 0x12A0, 0x12A2);
  AddRange(SubMenu(create, kMenuStrings, 0x147), kCreateStrings, 0x1260, 0x1262);
}

void AddToolsMenu(MenuData* root) {
  MenuData* tools = SubMenu(root, kMenuStrings, 0x150);
  // The same six ids, divided in the same way, stand on the command tool bar. Both bars ask the
  // command handler about an id, so the menu and the buttons agree on what is enabled and checked.
  AddEntries(SubMenu(tools, kToolStrings, 0x220), kToolStrings, {0x2800, 0x2801, 0x2802, 0x2803, kSeparator, 0x2810, 0x2830});
  MenuData* snapping = SubMenu(tools, kToolStrings, 0x230);
  // Three runs of 4, 5 and 4 entries, each a block of its own between separators.
  AddRange(snapping, kToolStrings, 0x2910, 0x2913);
  MenuData::AddSeparator(snapping);
  AddRange(snapping, kToolStrings, 0x2920, 0x2924);
  MenuData::AddSeparator(snapping);
  AddRange(snapping, kToolStrings, 0x2930, 0x2933);
  AddEntries(tools, kToolStrings, {kSeparator, 0x2000, 0x2010, 0x2020, 0x2030, 0x2040, kSeparator, 0x2021, kSeparator,
                                   0x2050, 0x2051, kSeparator, 0x2060, 0x2061, 0x2062, kSeparator});
  AddRange(tools, kToolStrings, 0x2080, 0x2087);
}

void AddEditingMenu(MenuData* root) {
  MenuData* editing = SubMenu(root, kMenuStrings, 0x160);
  AddEntries(editing, kEditStrings, {0x1500, 0x1501, 0x1502, kSeparator});
  // The long runs are written as ranges and the short groups as lists. An id added inside a run
  // needs the range's last value raised, or it will not appear.
  AddRange(editing, kEditStrings, 0x1510, 0x1518);
  AddEntries(editing, kEditStrings, {kSeparator, 0x1520, 0x1521, 0x1522, kSeparator, 0x1523, 0x1524, 0x1525, kSeparator});
  AddRange(editing, kEditStrings, 0x1530, 0x1535);
  MenuData::AddSeparator(editing);
  AddRange(editing, kEditStrings, 0x1540, 0x1544);
  MenuData::AddSeparator(editing);
  AddRange(editing, kEditStrings, 0x1550, 0x1555);
}

void AddWindowMenu(MenuData* root) {
  MenuData* windows = SubMenu(root, kMenuStrings, 0x180);
  AddEntries(windows, kMenuStrings, {0x1621, 0x1622, 0x1623, 0x1624}, kRadioAsked);
  MenuData::AddSeparator(windows);
  const Library* library = GetProgramLibrary();
  // Without a library the menu ends after the four radio entries and the separator.
  if (!library) return;
  std::int32_t index = 0;
  // The index advances in the loop head, so a document whose entry could not be made still uses up
  // its number and the later ones keep matching their position in the list.
  for (auto* node = library->documents.GetHead(); node; node = node->next, ++index) {
    MenuData* entry =
        MenuData::AddItemById(windows, kMenuStrings, kFirstOpenDocument + index, MenuData::kDocumentName | 0x10);
    if (!entry) continue;
    // The position in the document list as it stands during this build.
    entry->dataIndex = index;
    entry->iconId = WindowToolBarMenu::kRecentFileIcon;
  }
}

void AddHelpMenu(MenuData* root, bool debug) {
  MenuData* help = SubMenu(root, kMenuStrings, 0x190);
  AddEntries(help, kMenuStrings, {0x1800, 0x1802});
  // Outside debug mode the menu ends here with two entries.
  if (!debug) return;
  AddEntries(help, kMenuStrings, {kSeparator, 0x1803, kSeparator, 0x1816, kSeparator});
  AddRange(help, kMenuStrings, 0x1810, 0x1815);
  // The string editor has no other way in: no menu lists it and no key runs it by default.
  AddEntries(help, kMenuStrings, {0x1180, 0x1817, kSeparator, 0x1820, 0x1821});
}

}  // namespace

// Returns the whole tree, or null if no root could be made. Debug mode is read once and passed on,
// so the File and Help menus of one tree can't differ in it.
MenuData* BuildMainMenu() {
  MenuData* root = MenuData::CreateRoot();
  if (!root) return nullptr;
  const bool debug = GetWindowServices().IsDebugMode();
  AddFileMenu(root, debug);
  MenuData* edit = SubMenu(root, kMenuStrings, 0x120);
  AddEntries(edit, kMenuStrings, {0x1100, 0x1101, 0x1102});
  // Added by itself because it needs a flag that its neighbours in this menu don't have.
  MenuData::AddItemById(edit, kMenuStrings, 0x1103, MenuData::kAskListeners);
  AddEntries(edit, kMenuStrings, {kSeparator, 0x1140, 0x1141, 0x1142, 0x1143, 0x1144, 0x1145, kSeparator, 0x1190, 0x11A0});
  AddEntries(SubMenu(root, kMenuStrings, 0x130), kMenuStrings,
             {0x1610, 0x1611, 0x1612, 0x1613, kSeparator, 0x1600, 0x1601, 0x1602, 0x1603, 0x1604, 0x1605});
  AddCreateMenu(root);
  AddToolsMenu(root);
  AddEditingMenu(root);
  AddEntries(SubMenu(root, kMenuStrings, 0x170), kMenuStrings, {0x1700, 0x1701});
  AddWindowMenu(root);
  AddHelpMenu(root, debug);
  return root;
}

WindowToolBarMenu::WindowToolBarMenu(Frame* parentFrame) : WindowToolBar(parentFrame, kHorizontal) {
  title = u"Menu";
  SetSizeLimits(800, 17, -1, 17);
  BuildControls();
  CreateHost(parentFrame);
  FinishConstruction();
}

// Hides the base method of the same name, which is why that one is called with its class name. The
// false keeps this bar out of the window registry. If the host fails, no menu is built.
bool WindowToolBarMenu::CreateHost(Frame* parentFrame) {
  if (!WindowToolBar::CreateHost(parentFrame, RectInt{0, 0, 40, 40}, kContext, false)) return false;
  // An empty rectangle outside the window takes the place of the gripper's, so no point of this
  // bar lies in it.
  dragRect = RectInt{-1, -1, -1, -1};
  if (menuControl) menuControl->SetMenuData(BuildMainMenu(), kMenuControlId);
  return true;
}

void WindowToolBarMenu::BuildControls() {
  RemoveControls(false);
  // The new control has no menu yet. CreateHost or Rebuild hands it one afterwards, and a failed
  // allocation leaves the member null for their tests.
  menuControl = new (std::nothrow) ControlMenu(this);
  if (!menuControl) return;
  menuControl->Bind(nullptr, nullptr, kMenuControlId, -1, kClassId);
  // The size is provisional: OnSize fits the control to the bar.
  menuControl->Create(0, 0, 200, 200, 0);
  AddControl(menuControl);
  SetFocusControl(menuControl);
  InitControls();
}

void WindowToolBarMenu::Rebuild() {
  BuildControls();
  // BuildControls has replaced the control that held the former tree, so a new tree is built for
  // the new one. The layout comes last, because the control still has its provisional size.
  if (menuControl) menuControl->SetMenuData(BuildMainMenu(), kMenuControlId);
  Relayout();
}

void WindowToolBarMenu::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowToolBar::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TOOLBAR_MENU_REBUILD:
      Rebuild();
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_TOOLBAR_MENU_UPDATE:
      Redraw(u"WindowToolBarMenu::MessageHandler", 16);
      break;
    default:
      break;
  }
}

// Asked with the command id of a menu entry, where the command bar asks with a control.
bool WindowToolBarMenu::IsCommandEnabled(std::int32_t commandId) {
  return CommandHandler::IsCommandEnabled(commandId, true);
}

bool WindowToolBarMenu::IsCommandChecked(std::int32_t commandId) {
  return CommandHandler::IsCommandChecked(commandId, false);
}

void WindowToolBarMenu::OnWindowCommand(std::int32_t commandId) { CommandHandler::ExecuteCommand(commandId); }

void WindowToolBarMenu::ControlNotifyChange(Control*) {
  Redraw(u"WindowToolBarMenu::ControlNotifyChange", 32);
}

void WindowToolBarMenu::OnSize(std::int32_t width, std::int32_t height) {
  if (menuControl) {
    menuControl->SetRect(GetLeftInset(), GetTopInset(), width - GetLeftInset(), height - GetTopInset());
  }
  // The base method sets the drag rectangle to the gripper strip at each new size, so the empty
  // one must be put back after this call and not before it.
  WindowToolBar::OnSize(width, height);
  dragRect = RectInt{-1, -1, -1, -1};
}

}  // namespace QEL
