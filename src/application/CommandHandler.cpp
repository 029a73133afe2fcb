/*
 * Turns numeric command ids into actions on the current document, the library and the windows, and
 * answers whether a command is enabled or checked. ExecuteCommand offers the id to the command
 * host first, then tries id ranges and tables in a fixed order, and last a switch over single ids.
 * Many commands end by sending messages: BroadcastChange maps a kind of change to a fixed message
 * list, while narrower edits send one or two messages themselves. The program library holds the
 * shared state, such as the document list, the window registry and the preferences; document state
 * is reached through CurrentScene.
 */
#include "application/CommandHandler.h"

#include <new>

#include "application/AttributeReads.h"
#include "application/AudioSystem.h"
#include "application/exchange/MeshSource.h"
#include "application/exchange/WindowExportFBX.h"
#include "application/exchange/WindowExportOBJ.h"
#include "application/exchange/WindowImportFBX.h"
#include "application/exchange/WindowImportOBJ.h"
#include "application/windows/WindowAbout.h"
#include "application/windows/debug/WindowDebugClasses.h"
#include "application/windows/debug/WindowDebugD3D.h"
#include "application/windows/debug/WindowDebugEvents.h"
#include "application/windows/debug/WindowDebugHistory.h"
#include "application/windows/debug/WindowResources.h"
#include "application/windows/debug/WindowStrings.h"
#include "library/gui/CQELWinWindow.h"
#include "application/WindowRender.h"
#include "application/WindowRenderSetup.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/ObjectCreation.h"
#include "application/PreferencesGeneral.h"
#include "application/WindowWelcome.h"
#include "application/exchange/WindowHoloLens.h"
#include "application/exchange/WindowHoloLensSelect.h"
#include "application/windows/WindowHistory.h"
#include "application/windows/WindowPreferences.h"
#include "application/windows/WindowProjectSettings.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/core/Messages.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/WindowHost.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"

namespace QEL {

namespace {

constexpr std::int32_t kToolCreateClassId = 0x4210;
constexpr std::int32_t kToolSelectClassId = 0x4110;
constexpr std::int32_t kSurfaceFamily = 0x1500;
constexpr std::int32_t kCurveFamily = 0x1700;
// Drops the low byte of a class id, so that 0x1512 & 0xFF00 gives 0x1500 and counts as the surface
// family.
constexpr std::int32_t kFamilyMask = 0xFF00;
// The File menu lists up to twelve recent files; every one it lists opens.
constexpr std::int32_t kFirstRecentFile = 0x1031;
// Inclusive: 0x103C - 0x1031 is 11, so the list indices run from 0 to 11.
constexpr std::int32_t kLastRecentFile = 0x103C;
constexpr std::int32_t kRenderContext = 19;

struct Message {
  std::int32_t id;
  std::int64_t parameter;
};

// Sent from top to bottom, so the tools are reset before the panels rebuild, and the views update
// last. It has six entries more than kStructure: the render, render setup, project settings,
// profiler and history windows, and the title bar.
constexpr Message kDocumentReplaced[] = {
    {MESSAGE_TOOLS_RESET, 0},
    {MESSAGE_UI_MANAGER_NODES_REBUILD, 0},
    {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
    {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
    {MESSAGE_UI_MANAGER_MATERIALS_REBUILD, 0},
    {MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0},
    {MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1},
    {MESSAGE_UI_WINDOW_RENDER_REBUILD, 0},
    {MESSAGE_UI_WINDOW_RENDER_SETUP_REBUILD, 0},
    {MESSAGE_UI_WINDOW_PROJECT_SETTINGS_REBUILD, 0},
    {MESSAGE_UI_WINDOW_PROFILER_REBUILD, 0},
    {MESSAGE_UI_WINDOW_HISTORY_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_COMMAND_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_MODELING_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
    {MESSAGE_UI_TITLEBAR_UPDATE, 0},
    {MESSAGE_UI_VIEW_REBUILD, 0},
    {MESSAGE_UI_VIEW_UPDATE, 0},
};

// RunSceneEdit ends with this list. The panels are rebuilt rather than updated, since an edit may
// have put another node in the place of one they list.
constexpr Message kStructure[] = {
    {MESSAGE_TOOLS_RESET, 0},
    {MESSAGE_UI_MANAGER_NODES_REBUILD, 0},
    {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
    {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
    {MESSAGE_UI_MANAGER_MATERIALS_REBUILD, 0},
    {MESSAGE_UI_MANAGER_TEXTURES_REBUILD, 0},
    {MESSAGE_UI_WINDOW_ANIMATION_REBUILD, -1},
    {MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_COMMAND_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_MODELING_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
    {MESSAGE_UI_VIEW_REBUILD, 0},
    {MESSAGE_UI_VIEW_UPDATE, 0},
};

// Holds update messages only, with no rebuild and no tool reset, so a time change leaves the
// structure of the panels alone.
constexpr Message kTime[] = {
    {MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0},  {MESSAGE_UI_WINDOW_RENDER_SETUP_UPDATE, 0},
    {MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0},  {MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, -1},
    {MESSAGE_UI_MANAGER_MATERIALS_UPDATE, 0}, {MESSAGE_UI_MANAGER_TEXTURES_UPDATE, 0},
    {MESSAGE_UI_VIEW_UPDATE, 0},
};

// There is no MESSAGE_TOOLS_RESET here, so a change of selection does not itself ask for the tools
// to be reset.
constexpr Message kSelection[] = {
    {MESSAGE_UI_MANAGER_NODES_UPDATE, 0},    {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, 0},
    {MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0},   {MESSAGE_UI_TOOLBAR_TOOLS_REBUILD, 0},
    {MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0}, {MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0},
    {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0}, {MESSAGE_UI_VIEW_UPDATE, 0},
};

// The attribute and tool panels are rebuilt, but the toolbars are only updated: their buttons stay
// and just their state changes.
constexpr Message kToolOrMode[] = {
    {MESSAGE_TOOLS_RESET, 0},
    {MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1},
    {MESSAGE_UI_MANAGER_TOOLS_REBUILD, -1},
    {MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0},
    {MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0},
    {MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0},
    {MESSAGE_UI_VIEW_UPDATE, 0},
};

constexpr Message kViewOnly[] = {{MESSAGE_UI_VIEW_UPDATE, 0}};

// Taking the array by reference keeps its length N, so a row added to a list is sent without a
// count to change elsewhere.
template <std::size_t N>
void SendAll(const Message (&messages)[N]) {
  for (const Message& message : messages) GetCommandHandler().SendMessage(message.id, message.parameter);
}

void Send(std::int32_t id, std::int64_t parameter) { GetCommandHandler().SendMessage(id, parameter); }

// Null when there is no current document, so code that writes through the result tests it first.
DataContainer* CurrentAttributes() {
  DocumentScene* scene = CurrentScene();
  return scene ? scene->GetAttributes() : nullptr;
}

// Null without a document or without a current tool. It relies on a scene having a tool manager.
Tool* CurrentTool() {
  DocumentScene* scene = CurrentScene();
  return scene ? scene->GetToolManager()->GetCurrentTool() : nullptr;
}

bool IsCurrentToolOfClass(std::int32_t classId) {
  const Tool* tool = CurrentTool();
  return tool && tool->GetClassId() == classId;
}

void SelectToolOfClass(std::int32_t classId) {
  if (DocumentScene* scene = CurrentScene()) {
    ManagerTool* tools = scene->GetToolManager();
    // A document that lacks the tool keeps its current one rather than losing every tool.
    if (Tool* tool = tools->FindTool(classId)) tools->SetCurrentTool(tool, true);
  }
}

// The only selected object (tags not counted) when its class is of the family.
BaseClass* SingleSelectedOfFamily(std::int32_t family) {
  const DocumentScene* scene = CurrentScene();
  // The count is tested before index 0 is read. Two selected objects give null even when one of
  // them is of the family.
  if (!scene || scene->CountSelectedObjects() != 1) return nullptr;
  BaseClass* object = scene->GetSelectedObject(0);
  return object && (object->GetClassId() & kFamilyMask) == family ? object : nullptr;
}

Document* DocumentAt(const Library* library, std::int32_t index) {
  if (!library || index < 0) return nullptr;
  for (auto* node = library->documents.GetHead(); node; node = node->next) {
    // The index is compared and then lowered at each node: index 2 passes two nodes and matches at
    // the third. An index past the end runs off the list and gives null.
    if (index-- == 0) return node->item;
  }
  return nullptr;
}

// Both ends are included. The mode blocks start at 0x2800 and so lie outside this range.
bool IsToolCommand(std::int32_t id) { return id >= 0x2000 && id <= 0x20FF; }

// RunWindowCommand tests only for kModal; it tells the other two apart by class id and command.
// Changing a row from kSingle to kNew therefore does not change what happens without a change
// there too.
enum class Opening { kSingle, kNew, kModal };

struct WindowCommand {
  std::int32_t command;
  std::int32_t classId;
  Opening opening;
  // 0: the window class id.
  std::int32_t context;
};

// The developer windows have no class of their own: each command opens one more.
constexpr std::int32_t kNoClassId = 0;

// A row alone does not open a window: RunWindowCommand must also know the class id or command. One
// it does not know ends there without effect, since ExecuteCommand returns once a row is found.
constexpr WindowCommand kWindowCommands[] = {
    {0x1180, WindowStrings::kClassId, Opening::kModal, 0},
    {0x1700, WindowRenderSetup::kClassId, Opening::kSingle, 0},
    {0x1701, WindowRender::kClassId, Opening::kSingle, kRenderContext},
    {0x1800, WindowAbout::kClassId, Opening::kSingle, 0},
    {0x1802, WindowWelcome::kClassId, Opening::kModal, 0},
    {0x1803, WindowHoloLensSelect::kClassId, Opening::kSingle, 0},
    {0x1810, kNoClassId, Opening::kNew, 0},
    {0x1811, kNoClassId, Opening::kNew, 0},
    {0x1812, kNoClassId, Opening::kNew, 0},
    {0x1813, kNoClassId, Opening::kNew, 0},
    {0x1814, kNoClassId, Opening::kNew, 0},
};

// Null tells ExecuteCommand that the id is not in the table, so it goes on to the next group.
const WindowCommand* FindWindowCommand(std::int32_t id) {
  for (const WindowCommand& row : kWindowCommands) {
    if (row.command == id) return &row;
  }
  return nullptr;
}

// A window may lack its host window, or have one whose handle is null; both count as having no
// native window.
bool HasNativeWindow(const Window& window) { return window.GetHostWindow() && window.GetHostWindow()->m_hWnd; }

// The developer windows open themselves; one whose native window could not be made is
// still kept by the registry, which deletes it with the others.
Window* NewDeveloperWindow(std::int32_t command) {
  switch (command) {
    case 0x1810: return new (std::nothrow) WindowDebugD3D;
    case 0x1811: return new (std::nothrow) WindowDebugClasses;
    case 0x1812: return new (std::nothrow) WindowDebugHistory;
    case 0x1813: return new (std::nothrow) WindowDebugEvents;
    case 0x1814: return new (std::nothrow) WindowResources;
    // Null also stands for a command that is not a developer window, which lets RunWindowCommand
    // go on to its About branch.
    default: return nullptr;
  }
}

// Modal windows are owned and deleted here. The others belong to the window registry once opened,
// so this function must not delete them.
void RunWindowCommand(Library* library, const WindowCommand& row) {
  // Handled before the registry is tested, because a modal window does not need one.
  if (row.opening == Opening::kModal) {
    Window* window = nullptr;
    if (row.classId == WindowWelcome::kClassId) {
      window = new (std::nothrow) WindowWelcome;
    } else if (row.classId == WindowStrings::kClassId) {
      window = new (std::nothrow) WindowStrings(library->strings);
    }
    // Null after a failed allocation, and also for a modal row whose class has no branch above.
    if (!window) return;
    // The window lives just as long as the loop. It must not be given to the registry as well,
    // which would delete it a second time.
    window->RunModalLoop();
    delete window;
    return;
  }
  if (!library->windows) return;
  if (row.classId == WindowRender::kClassId) {
    // The render window starts its render as it opens; an open one comes to the front.
    if (library->windows->ActivateWindow(row.classId)) return;
    auto* render = new (std::nothrow) WindowRender;
    if (!render) return;
    // A window that gets its native window registers itself; one that cannot is still
    // kept, so the command finds it open.
    if (!render->Open(row.context)) {
      // Open was given the context but failed, so the same value is set as the window id of the
      // object that is kept.
      render->SetWindowId(row.context);
      library->windows->AddWindow(render);
    }
    // Runs whether or not the native window could be made, so the render starts in both cases.
    render->StartRender();
    return;
  }
  if (row.classId == WindowRenderSetup::kClassId) {
    if (library->windows->ActivateWindow(row.classId)) return;
    auto* setup = new (std::nothrow) WindowRenderSetup;
    if (!setup) return;
    // Set on the object as well as passed to CreateTopLevel, so the object has its initial
    // rectangle even when no native window is made.
    setup->SetRect(WindowRenderSetup::GetInitialRect());
    // A window that gets its native window registers itself; one that cannot is still
    // kept, so the command finds it open.
    if (!setup->CreateTopLevel(Window::kPlaceAsGiven, setup->GetTitle(), WindowRenderSetup::GetInitialRect(),
                               WindowRenderSetup::kClassId, false, false)) {
      library->windows->AddWindow(setup);
    }
    return;
  }
  if (row.classId == WindowHoloLensSelect::kClassId) {
    if (library->windows->ActivateWindow(row.classId)) return;
    auto* select = new (std::nothrow) WindowHoloLensSelect;
    if (select && !select->Open()) library->windows->AddWindow(select);
    return;
  }
  if (Window* developer = NewDeveloperWindow(row.command)) {
    if (!HasNativeWindow(*developer)) library->windows->AddWindow(developer);
    return;
  }
  if (row.classId == WindowAbout::kClassId) {
    if (library->windows->ActivateWindow(row.classId)) return;
    auto* about = new (std::nothrow) WindowAbout;
    // No Open call follows the constructor here, so the native handle is what tells whether the
    // window still has to be registered.
    if (about && !HasNativeWindow(*about)) library->windows->AddWindow(about);
    return;
  }
}

// The history, project settings and preferences windows: an open one comes to the front
// (the preferences then stay on their page). False for other commands.
bool OpenToolWindow(Library* library, std::int32_t id) {
  // Zero marks a command that is not one of these three, and the false result then lets
  // ExecuteCommand try the window table.
  const std::int32_t classId = id == 0x1103   ? WindowHistory::kClassId
                               : id == 0x11A0 ? WindowProjectSettings::kClassId
                               : id == 0x1190 ? WindowPreferences::kClassId
                                              : 0;
  if (classId == 0) return false;
  // True means that the command was recognised, not that a window was opened: without a registry
  // nothing opens, yet the search for a handler ends.
  if (!library->windows || library->windows->ActivateWindow(classId)) return true;
  Window* window = nullptr;
  if (classId == WindowHistory::kClassId) {
    window = new (std::nothrow) WindowHistory;
  } else if (classId == WindowProjectSettings::kClassId) {
    window = new (std::nothrow) WindowProjectSettings;
  } else {
    window = new (std::nothrow) WindowPreferences(WindowPreferences::kGeneralPage);
  }
  // A window without its native window registered nowhere: it is kept, so the command
  // finds it open.
  if (window && (!window->GetNativeWindow() || !window->GetNativeWindow()->m_hWnd)) library->windows->AddWindow(window);
  return true;
}

// An open animation editor comes to the front and rebuilds its controller tree.
void OpenAnimationEditor(Library* library) {
  if (!library->windows) return;
  // The cast gives null both when no window is found and when the one found is of another type;
  // either way a new editor is made below.
  if (auto* open = dynamic_cast<WindowAnimation*>(library->windows->FindWindow(WindowAnimation::kClassId))) {
    library->windows->ActivateWindow(WindowAnimation::kClassId);
    open->RebuildTree();
    return;
  }
  auto* window = new (std::nothrow) WindowAnimation(nullptr, true);
  if (window && (!window->GetNativeWindow() || !window->GetNativeWindow()->m_hWnd)) library->windows->AddWindow(window);
}

// A row without a name opens no window of its own: the chosen path is written to directly. The
// mode is 1 in the rows that load and 2 in those that save. A filter alternates texts and
// patterns, parted by | and closed by ||.
struct FileWindow {
  std::int32_t command;
  const char16_t* name;
  std::int32_t classId;
  std::int32_t mode;
  const char16_t* title;
  const char16_t* filter;
  const char16_t* extension;
};

// IsFileExchangeCommand and ExecuteCommand both search this table, so a new row reaches both. A
// row with a name also needs its class in RunFileWindowCommand, where the window is created.
constexpr FileWindow kFileWindows[] = {
    {0x10A0, u"WindowImportFBX", WindowImportFBX::kClassId, 1, u"Load FBX scene",
     u"FBX Files (*.fbx)|*.fbx|All Files (*.*)|*.*||", u"fbx"},
    {0x10A1, u"WindowImportOBJ", WindowImportOBJ::kClassId, 1, u"Load OBJ scene",
     u"OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||", u"obj"},
    {0x10B0, u"WindowExportFBX", WindowExportFBX::kClassId, 2, u"Save FBX scene",
     u"FBX Files (*.fbx)|*.fbx|All Files (*.*)|*.*||", u"fbx"},
    {0x10B1, u"WindowExportOBJ", WindowExportOBJ::kClassId, 2, u"Save OBJ scene",
     u"OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||", u"obj"},
    {0x10B2, nullptr, kNoClassId, 2, u"Export code file",
     u"CPP Files (*.cpp)|*.cpp|All Files (*.*)|*.*||", u"cpp"},
    {0x10B3, u"WindowHoloLens", WindowHoloLens::kClassId, 2, u"Save vnt HoloLens Player File",
     u"vnt HoloLens Player Files (*.vntHolo)|*.vntHolo|All Files (*.*)|*.*||", u"vntHolo"},
};

const FileWindow* FindFileWindow(std::int32_t id) {
  for (const FileWindow& row : kFileWindows) {
    if (row.command == id) return &row;
  }
  return nullptr;
}

// Callers take an empty result as no file chosen and leave things as they are. The separate file
// name that the dialog fills in is dropped, as only the path is used.
String AskForFile(const FileWindow& row) {
  String fileName;
  return ShowFileDialog(row.mode, String(), row.filter, row.extension, row.title, fileName);
}

// Tries three cases in order: a nameless row writes the selected surface, an open window gets a
// new path, and otherwise a window is made. In the last case the path is asked for first, so an
// empty answer leaves no window behind.
void RunFileWindowCommand(Library* library, const FileWindow& row) {
  if (!row.name) {
    // Looked up before the dialog, so the user is not asked for a file when there is no single
    // surface to write.
    BaseClass* surface = SingleSelectedOfFamily(kSurfaceFamily);
    if (!surface) return;
    const String path = AskForFile(row);
    if (!path.IsEmpty()) WriteMeshAsSource(path, surface);
    return;
  }
  if (!library || !library->windows) return;
  // Asked again while the window is open, the file chosen is the window's from now on.
  if (Window* open = library->windows->FindWindow(row.classId)) {
    const String chosen = AskForFile(row);
    if (!chosen.IsEmpty()) {
      // Each cast gives null for a window of another type, so the path goes only to a window that
      // can take it.
      if (auto* exchange = dynamic_cast<WindowExchange*>(open)) exchange->ChoosePath(chosen);
      if (auto* holoLens = dynamic_cast<WindowHoloLens*>(open)) holoLens->ChoosePath(chosen);
    }
    // Outside the test of the path, so the window comes to the front even when no new file was
    // chosen.
    library->windows->ActivateWindow(row.classId);
    return;
  }
  String path = AskForFile(row);
  if (path.IsEmpty()) return;
  if (row.classId == WindowHoloLens::kClassId) {
    // The path is moved from here, so nothing below may read it; the branch returns before the
    // exchange windows, which copy from the same variable, are reached.
    auto* window = new (std::nothrow) WindowHoloLens(static_cast<String&&>(path));
    // A window that gets its native window registers itself; one that cannot is still
    // kept, so the command finds it open.
    if (window && !window->Open()) library->windows->AddWindow(window);
    return;
  }
  // Stays null when no class below matches or the allocation fails; the last line then neither
  // opens nor registers anything.
  WindowExchange* exchange = nullptr;
  std::int32_t width = 0, height = 0;
  if (row.classId == WindowImportFBX::kClassId) {
    exchange = new (std::nothrow) WindowImportFBX(path);
    width = WindowImportFBX::kWidth;
    height = WindowImportFBX::kHeight;
  } else if (row.classId == WindowImportOBJ::kClassId) {
    exchange = new (std::nothrow) WindowImportOBJ(path);
    width = WindowImportOBJ::kWidth;
    height = WindowImportOBJ::kHeight;
  } else if (row.classId == WindowExportOBJ::kClassId) {
    exchange = new (std::nothrow) WindowExportOBJ(path);
    width = WindowExportOBJ::kWidth;
    height = WindowExportOBJ::kHeight;
  } else if (row.classId == WindowExportFBX::kClassId) {
    exchange = new (std::nothrow) WindowExportFBX(path);
    width = WindowExportFBX::kWidth;
    height = WindowExportFBX::kHeight;
  }
  // Open is tried only on a window that exists, and only one that fails to open is added by hand.
  if (exchange && !exchange->Open(width, height)) library->windows->AddWindow(exchange);
}

// The edits of the tag and conversion commands record into one undo step pushed before
// they change anything, and end with the scene evaluated and redrawn.
template <typename Edit>
void RunSceneEdit(DocumentScene& scene, const char16_t* label, Edit edit) {
  // Without a command there could be no undo, so a failed allocation leaves the scene unedited.
  auto* command = new (std::nothrow) HistoryCommand(label);
  if (!command) return;
  scene.GetHistory()->PushUndo(command);
  edit(command);
  // The order matters: the mark is set after the edit and before Update evaluates, the views are
  // redrawn from the evaluated scene, and the panels are told to rebuild last.
  scene.GetClassLibrary()->SetOrderDirty();
  scene.GetClassLibrary()->Update();
  scene.RedrawViews();
  CommandHandler::BroadcastChange(CommandHandler::kChangeStructure);
}

Node* FirstSelectedNode(const DocumentScene& scene) {
  // The cast is needed just to reach the class library from a const scene; the selection is read
  // here and not changed.
  ClassLibrary* objects = const_cast<DocumentScene&>(scene).GetClassLibrary();
  if (objects->GetSelectedCount(ClassLibrary::kSelectionNodes) == 0) return nullptr;
  return Node::FromObject(objects->GetSelected(ClassLibrary::kSelectionNodes, 0));
}

bool IsMakeEditableEnabled(const DocumentScene& scene) {
  // Needs exactly one selected object, which must be a node with editable geometry that is not
  // editable yet. An already editable node gives false.
  if (scene.CountSelectedObjects() != 1) return false;
  const Node* node = Node::FromObject(scene.GetSelectedObject(0));
  return node && node->HasEditableGeometry() && !node->IsEditable();
}

// Each command finds its target before RunSceneEdit is called, so one with nothing to act on
// leaves no empty step in the undo list.
void RunTagCommand(std::int32_t id, DocumentScene& scene) {
  if (id == 0x4100) {
    Node* node = Node::FromObject(scene.GetSelectedObject(0));
    if (!node) return;
    // The editable node takes the place of the selected one, so it stays the selection.
    RunSceneEdit(scene, u"Make Editable", [node, &scene](HistoryCommand* command) {
      Node* editable = node->MakeEditable(command);
      ClassLibrary* objects = scene.GetClassLibrary();
      // A null result has nothing to select, and the same node back means nothing was replaced.
      // The IsSelected test keeps a node that is already selected from being added again.
      if (editable && editable != node && !objects->IsSelected(ClassLibrary::kSelectionNodes, editable)) {
        objects->AddToSelection(ClassLibrary::kSelectionNodes, editable, command);
      }
    });
    return;
  }
  Node* first = FirstSelectedNode(scene);
  if (!first) return;
  if (id == 0x4102) {
    // For a selected tag the owner is its parent; for any other node it is the node itself.
    Node* owner = first->IsTag() ? first->GetParent() : first;
    if (!owner) return;
    RunSceneEdit(scene, u"Collapse All Tags",
                 [owner](HistoryCommand* command) { owner->CollapseTags(nullptr, command); });
    return;
  }
  // Reached by the remaining command, 0x4103. It passes the selected node to its parent's
  // CollapseTags, where the command above passes null for all tags.
  Node* parent = first->GetParent();
  if (!parent) return;
  RunSceneEdit(scene, u"Collapse Selected Tags",
               [parent, first](HistoryCommand* command) { parent->CollapseTags(first, command); });
}

void RunCreateCommand(Library* library, std::int32_t id) {
  DocumentScene* scene = CurrentScene();
  if (!scene || !scene->GetAttributes()) return;
  // Stored before the creation mode is looked at, so the choice is kept on each path below.
  // IsCommandChecked compares ids with this value.
  scene->GetAttributes()->SetInt32(DocumentScene::kCreateCommandId, id);
  // The create tool is already current, so nothing is created or switched and only the tool panel
  // has to show the new choice.
  if (IsCurrentToolOfClass(kToolCreateClassId)) {
    Send(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
    return;
  }
  // Mode 1, set by command 0x1201, selects the create tool and makes no object here. In another
  // mode the object is made at once, below.
  if (library->general && library->general->GetCreationMode() == 1) {
    SelectToolOfClass(kToolCreateClassId);
    Send(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
    Send(MESSAGE_UI_VIEW_UPDATE, 0);
    return;
  }
  const BaseClass* curve = SingleSelectedOfFamily(kCurveFamily);
  // A single selected curve is passed on by its object id; -1 stands for no curve.
  CreateObjectByCommand(id, curve ? curve->GetObjectId() : -1, true);
}

// The mode is kept in the general preferences and not in the document, so it stays the same when
// the current document changes.
void SetCreationMode(const Library* library, std::int32_t mode) {
  if (library->general && library->general->GetAttributes()) {
    library->general->GetAttributes()->SetInt32(PreferencesGeneral::kCreationModeId, mode);
  }
}

void CloseCurrent(Library* library) {
  // Covers the time between closing the old document and having the next one. The flag is cleared
  // before the broadcast, whose last messages rebuild and update the views.
  library->suspendViewUpdates = true;
  CloseDocument(library->currentDocument, true);
  // Closing the last document makes a new one, while otherwise the first of the list becomes
  // current.
  if (!library->documents.GetHead()) {
    NewDocument(true);
  } else {
    library->SetCurrentDocument(library->documents.GetHead()->item);
  }
  library->suspendViewUpdates = false;
  CommandHandler::BroadcastChange(CommandHandler::kChangeDocument);
}

void CloseAll(Library* library) {
  library->suspendViewUpdates = true;
  CloseAllDocuments();
  // Unlike CloseCurrent, this does not look for a remaining document: a new one is made each time.
  NewDocument(true);
  library->suspendViewUpdates = false;
  CommandHandler::BroadcastChange(CommandHandler::kChangeDocument);
}

void Exit(Library* library) {
  // A false answer keeps the program running.
  if (AskToSaveBeforeExit()) library->EndProgram();
}

void ToggleBool(DataContainer* attributes, std::int32_t id) {
  if (!attributes) return;
  attributes->SetBool(id, !ReadBool(attributes, id));
}

// Fixed commands that set an int32 document attribute to the command's offset in its block.
struct ModeBlock {
  std::int32_t first;
  std::int32_t last;
  std::int32_t attributeId;
};

// The value is the distance from the first command: 0x2912 - 0x2910 is 2, so that command sets
// kMoveSnapId to 2. IsCommandChecked subtracts in the same way and marks the command whose offset
// equals the stored value. The blocks must not overlap, as FindModeBlock takes the first match.
constexpr ModeBlock kModeBlocks[] = {
    {0x2800, 0x2803, DocumentScene::kSelectionModeId},
    {0x2910, 0x2913, DocumentScene::kMoveSnapId},
    {0x2920, 0x2924, DocumentScene::kRotateSnapId},
    {0x2930, 0x2933, DocumentScene::kScaleSnapId},
};

const ModeBlock* FindModeBlock(std::int32_t id) {
  for (const ModeBlock& block : kModeBlocks) {
    if (id >= block.first && id <= block.last) return &block;
  }
  return nullptr;
}

}  // namespace

CommandHandler::CommandHandler() = default;

// Follows the table, so the code export 0x10B2 counts as well, although it opens no window.
bool CommandHandler::IsFileExchangeCommand(std::int32_t id) { return FindFileWindow(id) != nullptr; }

// A tool command with a tool class is decided by its tool alone. For other ids the command host is
// asked, then the switch, and what neither decides gets the default.
bool CommandHandler::IsCommandEnabled(std::int32_t id, bool defaultEnabled) {
  Library* library = GetProgramLibrary();
  // The whole range test is the condition: 0x1500 to 0x15FF default to disabled whatever the
  // caller passed, though the host may still answer otherwise.
  const bool result = id >= 0x1500 && id <= 0x15FF ? false : defaultEnabled;
  if (IsToolCommand(id)) {
    const std::int32_t toolClass = GetToolTypeForCommand(id);
    // With -1 the id has no tool class, and the decision passes on to the host and the switch.
    if (toolClass != -1) {
      DocumentScene* scene = CurrentScene();
      const Tool* tool = scene ? scene->GetToolManager()->FindTool(toolClass) : nullptr;
      // A tool that the document lacks disables its command, in line with SelectToolOfClass, which
      // then keeps the current tool.
      return tool && tool->IsEnabled();
    }
  }
  if (library && library->commandHost) {
    bool answer = false;
    // The return value says whether the host decided; only then does answer hold its decision.
    if (library->commandHost->IsCommandEnabled(id, &answer)) return answer;
  }
  DocumentScene* scene = CurrentScene();
  switch (id) {
    case 0x1020:
      // A changed document that was never saved is saved too: Save asks for its name.
      return scene && (!scene->GetFilePath().IsEmpty() || scene->IsModified());
    case 0x10A0:
    case 0x10A1:
    case 0x10B0:
    case 0x10B1:
    case 0x10B3:
      return true;
    case 0x10B2:
      return SingleSelectedOfFamily(kSurfaceFamily) != nullptr;
    case 0x1100:
      // Disabled only when there is a document with nothing to undo. With no document the
      // condition is false and the default stands.
      return scene && scene->GetHistory()->GetUndoCount() == 0 ? false : result;
    case 0x1101:
      return scene && scene->GetHistory()->GetRedoCount() == 0 ? false : result;
    case 0x2830:
      return scene && scene->CountSelectedObjects() == 1 && scene->GetSelectionMode() == 0;
    case 0x4100:
      return scene && IsMakeEditableEnabled(*scene);
    default:
      return result;
  }
}

// The host is asked before everything else here, so it can also decide for tool commands, unlike
// in IsCommandEnabled.
bool CommandHandler::IsCommandChecked(std::int32_t id, bool defaultChecked) {
  Library* library = GetProgramLibrary();
  if (library && library->commandHost) {
    bool answer = false;
    if (library->commandHost->IsCommandChecked(id, &answer)) return answer;
  }
  const DataContainer* attributes = CurrentAttributes();
  // The attributes lie 0x10 apart: 0x1142 reads kModifierDisplayId + 0x20. ExecuteCommand toggles
  // with the same step, so the two must change together.
  if (id >= 0x1140 && id <= 0x1145) return ReadBool(attributes, DocumentScene::kModifierDisplayId + 0x10 * (id - 0x1140));
  if (id >= 0x1210 && id <= 0x12FF) {
    // The stored command outlives a change of tool, so it is shown as checked only while the
    // create tool is current.
    return IsCurrentToolOfClass(kToolCreateClassId) &&
           ReadInt32(attributes, DocumentScene::kCreateCommandId) == id;
  }
  if (id >= 0x1A00 && id <= 0x1AFF) {
    // Documents count from 0x1A01, so 0x1A03 is index 2, the third in the list. 0x1A00 stands for
    // no document and is not checked.
    const Document* document = id == 0x1A00 ? nullptr : DocumentAt(library, id - 0x1A01);
    return document && document == library->currentDocument;
  }
  if (IsToolCommand(id)) {
    const std::int32_t toolClass = GetToolTypeForCommand(id);
    if (toolClass == -1) return defaultChecked;
    return IsCurrentToolOfClass(toolClass);
  }
  if (const ModeBlock* block = FindModeBlock(id)) return ReadInt32(attributes, block->attributeId) == id - block->first;
  // Checked while the stored value is 0, so the mark is the reverse of the attribute.
  if (id == 0x2810) return ReadInt32(attributes, DocumentScene::kToggleWId) == 0;
  if (id == 0x2830) return ReadBool(attributes, DocumentScene::kPivotModeId);
  return defaultChecked;
}

// IsCommandEnabled is not asked here; the branches test for themselves what they need, such as a
// document or a registry. Each group returns once it matches, so an id taken by an earlier group
// does not reach the later ones or the switch.
void CommandHandler::ExecuteCommand(std::int32_t id) {
  Library* library = GetProgramLibrary();
  if (!library) return;
  if (library->commandHost && library->commandHost->ExecuteCommand(id)) return;
  DocumentScene* scene = CurrentScene();

  if (id >= kFirstRecentFile && id <= kLastRecentFile) {
    // An empty path would ask for a file: an entry the list does not hold does nothing.
    const std::int32_t index = id - kFirstRecentFile;
    if (!library->general || index >= library->general->GetRecentFileCount()) return;
    String path = library->general->GetRecentFile(index);
    if (!path.IsEmpty() && OpenDocument(static_cast<String&&>(path))) BroadcastChange(kChangeDocument);
    return;
  }
  if (const FileWindow* row = FindFileWindow(id)) {
    RunFileWindowCommand(library, *row);
    return;
  }
  if (id >= 0x1140 && id <= 0x1145) {
    ToggleBool(CurrentAttributes(), DocumentScene::kModifierDisplayId + 0x10 * (id - 0x1140));
    Send(MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
    return;
  }
  if (id >= 0x1210 && id <= 0x12FF) {
    RunCreateCommand(library, id);
    return;
  }
  if (id == 0x1605) {
    OpenAnimationEditor(library);
    return;
  }
  if (OpenToolWindow(library, id)) return;
  if (const WindowCommand* row = FindWindowCommand(id)) {
    RunWindowCommand(library, *row);
    return;
  }
  if (id >= 0x1621 && id <= 0x1624) {
    // Commands 0x1621 to 0x1624 store the layouts 0 to 3. The frame is laid out again even when
    // there is no document to store the value in.
    if (DataContainer* attributes = CurrentAttributes()) attributes->SetInt32(DocumentScene::kLayoutId, id - 0x1621);
    library->UpdateMainFrameLayout();
    return;
  }
  if (id >= 0x1A01 && id <= 0x1AFF) {
    // An index past the end of the list finds nothing, and then neither the current document
    // changes nor a message is sent.
    if (Document* document = DocumentAt(library, id - 0x1A01)) {
      library->SetCurrentDocument(document);
      BroadcastChange(kChangeDocument);
    }
    return;
  }
  if (IsToolCommand(id)) {
    const std::int32_t toolClass = GetToolTypeForCommand(id);
    // An id without a tool class ends here too, so a new command in this range needs a tool class
    // to have an effect.
    if (toolClass != -1) SelectToolOfClass(toolClass);
    return;
  }
  if (const ModeBlock* block = FindModeBlock(id)) {
    if (DataContainer* attributes = CurrentAttributes()) attributes->SetInt32(block->attributeId, id - block->first);
    // The selection mode resets the tools and refreshes their panels, while a snap mode only has
    // to show in the command toolbar.
    if (block->attributeId == DocumentScene::kSelectionModeId) {
      BroadcastChange(kChangeToolOrMode);
    } else {
      Send(MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
    }
    return;
  }

  switch (id) {
    case 0x1000:
      // The broadcast depends on the result, so when no document is made the panels are not
      // rebuilt.
      if (NewDocument(true)) BroadcastChange(kChangeDocument);
      break;
    case 0x1001:
      if (OpenDocument(String())) BroadcastChange(kChangeDocument);
      break;
    case 0x1002:
      if (MergeDocument(String())) BroadcastChange(kChangeDocument);
      break;
    case 0x1010:
      CloseCurrent(library);
      break;
    case 0x1011:
      CloseAll(library);
      break;
    case 0x1020:
      if (scene) SaveDocument(scene, false);
      break;
    case 0x1021:
      if (scene) SaveDocument(scene, true);
      Send(MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0);
      break;
    case 0x1022:
      SaveAllDocuments();
      break;
    case 0x1040:
      Exit(library);
      break;
    case 0x1100:
      if (scene) scene->GetHistory()->Undo();
      break;
    case 0x1101:
      if (scene) scene->GetHistory()->Redo();
      break;
    case 0x1102:
      if (scene) {
        scene->GetHistory()->ClearUndo();
        scene->GetHistory()->ClearRedo();
      }
      break;
    case 0x1200:
      SetCreationMode(library, 0);
      // With the create tool still current, RunCreateCommand would only update the tool panel
      // instead of making the object at once, whatever the mode says.
      if (IsCurrentToolOfClass(kToolCreateClassId)) SelectToolOfClass(kToolSelectClassId);
      break;
    case 0x1201:
      SetCreationMode(library, 1);
      break;
    case 0x2810:
      if (DataContainer* attributes = CurrentAttributes()) {
        // Anything but 0 becomes 0, so a stored value other than 0 and 1 comes back into range at
        // the first toggle.
        attributes->SetInt32(DocumentScene::kToggleWId, ReadInt32(attributes, DocumentScene::kToggleWId) == 0 ? 1 : 0);
      }
      BroadcastChange(kChangeToolOrMode);
      break;
    case 0x2830:
      ToggleBool(CurrentAttributes(), DocumentScene::kPivotModeId);
      // Comes after the toggle, so the centre is worked out with the new pivot mode. It is skipped
      // when no view has been active.
      if (scene && library->lastActiveView) scene->UpdateSelectionCenter(false);
      BroadcastChange(kChangeToolOrMode);
      break;
    case 0x4100:
    case 0x4102:
    case 0x4103:
      if (scene) RunTagCommand(id, *scene);
      break;
    default:
      break;
  }
}

// A kind not listed sends nothing. The library is tested for null only where it is used, so the
// messages go out without one too.
void CommandHandler::BroadcastChange(std::int32_t kind) {
  Library* library = GetProgramLibrary();
  switch (kind) {
    case kChangeDocument:
      // The audio of the new document is loaded before the panels are told to rebuild; the frame
      // layout follows once the messages are sent.
      if (library && library->audio) library->audio->LoadDocumentAudio();
      SendAll(kDocumentReplaced);
      if (library) library->UpdateMainFrameLayout();
      break;
    case kChangeStructure:
      SendAll(kStructure);
      break;
    case kChangeTime:
      SendAll(kTime);
      break;
    case kChangeSelection:
      SendAll(kSelection);
      break;
    case kChangeToolOrMode:
      SendAll(kToolOrMode);
      break;
    case kChangeView:
      SendAll(kViewOnly);
      break;
    default:
      break;
  }
}

}  // namespace QEL
