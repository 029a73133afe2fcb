/*
 * Brings the program's shared services up in a fixed order, takes them down again at exit, and
 * answers for them while the program runs. Startup attaches the object as the global services
 * first, creates the services, loads settings and ends with a document. CreateMainFrame then ties
 * the window's close to a two-pass exit that ends in Shutdown, which works mostly backwards:
 * threads, documents, windows, then the services. Apart from the job scheduler and the profiler, a
 * service that could not be allocated leaves a null pointer and start-up goes on, so later code
 * tests the pointers. The current document is the shared state behind title, menu marks and frame
 * layout.
 */
#include "application/EngineSettings.h"
#include "application/ShaderCacheNoticeWindows.h"
#include "application/Library.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "application/Application.h"
#include "application/AudioSystem.h"
#include "application/DocumentCommands.h"
#include "application/ClassTable.h"
#include "application/CommandHandler.h"
#include "application/DocumentScene.h"
#include "application/IconTable.h"
#include "application/KeyboardManager.h"
#include "application/LibraryViewServices.h"
#include "library/gui/ViewWindowServices.h"
#include "library/view/ControlView3DHosting.h"
#include "application/LibraryWindowServices.h"
#include "application/ObjectCreation.h"
#include "application/PreferencePages.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/WindowRender.h"
#include "application/WindowRenderSource.h"
#include "application/windows/WindowException.h"
#include "platform/win32/ui/NativeWindow.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/ProgramGlobals.h"
#include "library/view/SpaceMouse.h"
#include "library/tools/ToolCreate.h"
#include "application/RenderProperties.h"
#include "application/ResourcePackage.h"
#include "application/SceneViewQueries.h"
#include "application/Shortcut.h"
#include "application/ShortcutTables.h"
#include "application/SettingsFiles.h"
#include "application/windows/WindowEnvironment.h"
#include "application/windows/LayoutWindowMakers.h"
#include "library/core/CrashHandler.h"
#include "library/core/DateTime.h"
#include "library/core/Folders.h"
#include "library/core/JobScheduler.h"
#include "library/core/ManagerEvent.h"
#include "library/core/MemoryStream.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/Profiler.h"
#include "library/core/StringTable.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3DLog.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/gui/ControlDateTime.h"
#include "library/gui/ControlWorldMap.h"
#include "library/gui/MenuData.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ThreadShaderCache.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataKinds.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/data/NodeQueries.h"
#include "library/data/Noise.h"
#include "library/data/Preset.h"
#include "library/geometry/GeometryKinds.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/gui/Clipboard.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/Window.h"
#include "library/image/BitmapJobs.h"
#include "platform/win32/ui/surface/WindowSurface.h"
#include "library/image/ResourceSource.h"
#include "library/image/fonts/FontLibrary.h"
#include "library/nodes/Node.h"
#include "library/renderer/EmbreeTriangleScene.h"
#include "library/shading/PreviewThreads.h"
#include "library/tools/Tool.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Memory.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// A literal, so the pointer stays valid for the whole run, including after Shutdown, when the
// crash hooks set there still name the build.
constexpr const char16_t* kBuildText = u"Build 807";

constexpr std::int32_t kMenuKindMain = 0x100;
constexpr std::int32_t kCommandCreationModeFirst = 0x1200;
constexpr std::int32_t kCommandLayoutFirst = 0x1621;
constexpr std::int32_t kCommandUndo = 0x1100;
constexpr std::int32_t kCommandRedo = 0x1101;
constexpr std::int32_t kCommandHistoryClear = 0x1102;
constexpr std::int32_t kCommandHistoryWindow = 0x1103;
// The main menu kind 0x100 is listed here as well, so its entries pass through both halves of
// FillMenuState.
constexpr std::int32_t kHistoryMenuKinds[] = {0x100, 0x110, 0x111, 0x120, 0x121, 0x160, 0x161};

constexpr std::int32_t kAttributeViewLayout = 0x1380;
constexpr std::int32_t kAttributePreviousViewLayout = 0x1390;
constexpr std::int32_t kAttributeActiveView = 0x13A0;
constexpr std::int32_t kAttributeLayoutPreset = 0x1980;

// The cast gives null when the attached services object is not a Library, which is why the helpers
// below test the result before using it.
const Library* ProgramLibrary() { return dynamic_cast<const Library*>(&Services()); }

// Crash hook that stores the class library first and the attributes second. The attributes are
// skipped when the first write fails, so a false result can leave part of a scene in the stream.
bool WriteCurrentScene(MemoryStream& stream) {
  Document* document = Services().GetCurrentDocument();
  if (!document || !document->GetClassLibrary() || !document->GetAttributes()) return false;
  return document->GetClassLibrary()->Write(stream) && document->GetAttributes()->Write(stream);
}

// Follows the main frame's closing flag, which Shutdown sets at its step 4, and not the library's
// own closing field. Without a main frame the answer is false.
bool IsShuttingDown() {
  const Library* library = ProgramLibrary();
  return library && library->mainFrame && library->mainFrame->IsClosing();
}

bool IsHistoryMenu(std::int32_t kind) {
  for (std::int32_t listed : kHistoryMenuKinds) {
    if (listed == kind) return true;
  }
  return false;
}

// The one report of a start-up that cannot go on, on standard error as the other faults of
// the start-up are: the memory a message box would need is what is missing.
bool StartupFailed(const char* service) {
  std::fprintf(stderr, "Vantor cannot start: %s could not be made (out of memory).\n", service);
  // The fixed false lets Startup report the failure and return it in one statement.
  return false;
}

// Takes the pointer by reference so the slot itself becomes null. Deleting null does nothing, so a
// slot may be released twice, and code that tests the slot afterwards sees the service as gone.
template <typename T>
void Release(T*& slot) {
  delete slot;
  slot = nullptr;
}

}  // namespace

Library::Library() = default;

Library::~Library() {
  if (windowServices) {
    // Attaching returns what was attached before, so detaching also tells who was registered. If
    // that was another object it is put back, and this library's own is deleted either way. After
    // a full Shutdown the slot is null and the block is skipped; the view services below follow
    // the same pattern.
    const WindowServices* attached = AttachWindowServices(nullptr);
    if (attached != windowServices) AttachWindowServices(attached);
    Release(windowServices);
  }
  if (viewServices) {
    const ViewServices* attached = AttachViewServices(nullptr);
    if (attached != viewServices) AttachViewServices(attached);
    Release(viewServices);
  }
  documents.Clear();
  dockItems.DeletePlainItems();
}

// The context is handed back to the observer with every step name and is not read here. An
// observer has to be set before Startup to see the first steps; null turns the reports off.
void Library::SetStepObserver(StepObserver observer, void* context) {
  stepObserver = observer;
  stepContext = context;
}

// Steps are matched by their exact text, so renaming one at the caller silently drops its work
// here. The observer hears the name before the work is done, unlike in Startup, where a name is
// reported after its step.
void Library::OnMainFrameStep(const char* step, CWnd* frame) {
  Step(step);
  if (std::strcmp(step, "engine 17") == 0) {
    // Engine 17's effects are the first compiles that show the compile window.
    if (!shaderNotice && frame) {
      shaderNotice = new (std::nothrow) ShaderCacheNoticeWindows(frame->GetSafeHwnd());
      SetShaderCacheNotice(shaderNotice);
    }
    // Without a device the views draw without Direct3D rather than on an engine that has none.
    if (!windowEngine || !frame || !windowEngine->Init(frame->GetSafeHwnd())) {
      // Takes back what step 7 of Startup switched on. A null engine, a null frame and a failed
      // Init all end here.
      direct3D[0] = false;
      direct3D[1] = false;
    }
  } else if (std::strcmp(step, "headset") == 0) {
    // Without a runtime or a headset the session stays closed and the product reads "Not Found".
    GetOculus().Init();
  } else if (std::strcmp(step, "space mouse open") == 0) {
    // Without the SDK or a device the page keeps its "Not Found" texts; nothing is shown.
    GetSpaceMouse().Open(frame ? frame->GetSafeHwnd() : nullptr, spaceMouse);
  } else if (std::strcmp(step, "environment thread") == 0) {
    // This thread and the three below are stopped in Shutdown at steps 5 and 6, before the
    // documents and services go.
    GetThreadEnvironment().Start();
  } else if (std::strcmp(step, "material preview thread") == 0) {
    GetThreadMaterial().Start();
  } else if (std::strcmp(step, "texture preview thread") == 0) {
    GetThreadTexture().Start();
  } else if (std::strcmp(step, "shader cache thread") == 0) {
    GetThreadShaderCache().Start();
  }
}

void Library::Step(const char* name) {
  if (stepObserver) stepObserver(stepContext, name);
}

// A step name is reported once its work is done, so the last name the observer saw is the last
// step that finished. False comes from a missing scheduler, a missing profiler or an application
// whose OnStart refuses; in the first two cases the later services have not been created.
bool Library::Startup(App* app) {
  // Shutdown returns at once while this flag is set, so it has to be cleared for a new run to be
  // shut down again.
  closing = false;
  application = app;
  // Comes first because helpers such as WriteCurrentScene and IsShuttingDown reach this object
  // through the global services.
  AttachServices(this);
  if (!windowServices) windowServices = new (std::nothrow) LibraryWindowServices(*this);
  AttachWindowServices(windowServices);
  if (!viewServices) viewServices = new (std::nothrow) LibraryViewServices(*this);
  AttachViewServices(viewServices);
  AttachViewWindowServices(&GetControlView3DHosting());
  // Records the calling thread's id, so Startup has to run on the thread that owns the user
  // interface.
  SetCrashUserInterfaceThread(GetCurrentThreadId());
  CrashReportHooks hooks;
  hooks.buildText = kBuildText;
  hooks.writeScene = WriteCurrentScene;
  hooks.isShuttingDown = IsShuttingDown;
  // On the virtual screen no one could press the crash window's OK: the handler then says
  // where the report went on standard error, as it does for other threads.
  if (GetNativeWindowDisplay()) hooks.showWindow = ShowExceptionWindow;
  SetCrashReportHooks(hooks);
  Step("1 application");

  scheduler = new (std::nothrow) JobScheduler;
  if (!scheduler) return StartupFailed("the job scheduler");
  SetBitmapScheduler(scheduler);
  Step("2 job scheduler");

  // Its own measurement waits for the first idle pass after the main window shows.
  profiler = new (std::nothrow) Profiler(false);
  // A profiler without a root node counts as a failure too. Releasing it sets the field back to
  // null, so nothing later finds a half-made one.
  if (!profiler || !profiler->GetRoot()) {
    Release(profiler);
    return StartupFailed("the profiler");
  }
  Step("3 profiler");

  creation = InteractiveCreation();
  Step("4 creation state");

  LoadShaderCache();
  Step("5 shader cache");

  // Direct3D events and errors go to "D3D.log" only while debugging. Swap chains find their
  // windows (and devices the window layer's display) before engine 17 makes its device.
  D3DLog::SetDebugMode(debugMode);
  InstallWindowSurfaceProvider();
  WindowEnvironment::Install();
  OfflineFrameSource::Install();
  engineSettings = new (std::nothrow) EngineSettings(*this);
  // The settings are handed over before the engines are made, and ReleaseServices withdraws them
  // after both engines are deleted.
  SetD3D11EngineSettings(engineSettings);
  windowEngine = new (std::nothrow) D3D11Engine(D3D11Engine::kWindowEngineId);
  headsetEngine = new (std::nothrow) D3D11Engine(D3D11Engine::kHeadsetEngineId);
  Step("6 engines 17 and 18");

  direct3D[0] = true;
  direct3D[1] = true;
  Step("7 Direct3D switches");

  templates = new (std::nothrow) HashMap<AttributeTemplate>;
  Step("8 template registry");

  audio = new (std::nothrow) AudioSystem;
  Step("9 audio");

  dropTargets = new (std::nothrow) DragDropClientList;
  Step("10 drop targets");

  events = new (std::nothrow) ManagerEvent;
  Step("11 event log");

  fonts = new (std::nothrow) FontLibrary;
  Step("12 font library");

  icons = new (std::nothrow) IconTable;
  Step("13 icon table");

  keyboard = new (std::nothrow) KeyboardManager(*this);
  Step("14 keyboard manager");

  messages = new (std::nothrow) MessageDispatcher;
  Step("15 message dispatcher");

  presets = new (std::nothrow) PresetStore;
  Step("16 preset store");

  resources = new (std::nothrow) ResourcePackage(GetProgramFolder());
  // The bitmap and shader code share this one package, which stays owned by the library;
  // ReleaseServices withdraws it from both before deleting it.
  SetBitmapResourceSource(resources);
  SetShaderResources(resources);
  DropStaleShaders();
  Step("17 resources package");

  const String stringsPath = GetProgramFolder() + StringTable::kFileName;
  strings = new (std::nothrow) StringTable(stringsPath);
  // Without its texts the program still runs: every caption shows its "Not found" text.
  if (strings && strings->GetLoadError() != 0) {
    std::fprintf(stderr, "%s: %s\n", stringsPath.ToUtf8().c_str(),
                 StringTable::GetLoadErrorText(strings->GetLoadError()).ToUtf8().c_str());
  }
  Step("18 string table");

  windows = new (std::nothrow) ManagerWindow;
  Step("19 window manager");

  BuildDefaultShortcutTables();
  Step("20 shortcut tables");

  RegisterLinkKinds();
  Step("21 link kinds");

  RegisterCustomDataKinds(RegisterGeometryCustomData);
  Step("22 custom-data kinds");

  RegisterAllClasses();
  // Node relations of links and the merge group under the root are node operations, and so
  // are the answers the stored views ask of the scene.
  AttachNodeQueries(&Node::GetObjectModelQueries());
  InstallSceneViewQueries();
  Step("23 class table");

  Noise::RegisterTemplate();
  ControlDateTime::RegisterAttributeTemplate();
  ControlWorldMap::RegisterAttributeTemplate();
  NodeSurfacePoly::BuildCapsTemplate();
  PreferencesColorScheme::RegisterTemplate();
  PreferencesFont::RegisterTemplate();
  PreferencesGeneral::RegisterTemplate();
  PreferencesGrid::RegisterTemplate();
  PreferencesPath::RegisterTemplate();
  PreferencesSpaceMouse::RegisterTemplate();
  RenderProperties::RegisterTemplate();
  Step("24 templates without a class");

  colorScheme = new (std::nothrow) PreferencesColorScheme;
  // Defaults go in here and the configuration file is read at step 30. In the reverse order the
  // defaults would overwrite what the user had saved.
  if (colorScheme && colorScheme->CreateAttributes()) colorScheme->SetDefaultColors();
  general = new (std::nothrow) PreferencesGeneral;
  if (general) general->CreateAttributesFromTemplate();
  grid = new (std::nothrow) PreferencesGrid;
  if (grid) grid->CreateAttributesFromTemplate();
  font = new (std::nothrow) PreferencesFont;
  if (font && font->CreateAttributes()) font->SetDefaultFonts();
  path = new (std::nothrow) PreferencesPath;
  spaceMouse = new (std::nothrow) PreferencesSpaceMouse;
  if (spaceMouse) spaceMouse->CreateAttributesFromTemplate();
  Step("25 preference pages");

  commandHost = nullptr;
  lastActiveView = nullptr;
  ignoreNextButtonUp = false;
  hoveredDockItem = nullptr;
  draggedWindow = nullptr;
  dockingActive = false;
  dockingSerial = 0;
  Step("26 interaction state");

  // From here OnMessage is called for dispatched messages. Shutdown removes the listener at step
  // 11, before the dispatcher is deleted.
  if (messages) messages->AddListener(this);
  Step("27 message listener");

  // An existing folder is no error.
  const String appData = GetAppDataFolder();
  if (!appData.IsEmpty()) CreateDirectoryW(appData.GetText(), nullptr);
  Step("28 application-data folder");

  if (icons) icons->Load(GetProgramFolder() + IconTable::kFileName);
  Step("29 icons");

  LoadConfigFile();
  settingsLoaded = true;
  SetPresetDebugMode(debugMode);
  LoadProgramPresets();
  Step("30 configuration and presets");

  // A null path, an empty path and a file that fails to open all lead to a new document; when the
  // file opens, the last test is false and NewDocument is skipped.
  if (!commandLinePath || commandLinePath->IsEmpty() || !OpenDocument(*commandLinePath)) NewDocument(true);
  Step("31 document");

  // Without an application object the start counts as successful.
  const bool started = app ? app->OnStart() : true;
  Step("32 application start");
  return started;
}

// May be called again without harm: the closing flag makes later calls return at once. The order
// matters throughout, since the early steps still use documents, windows and services that the
// later ones destroy.
void Library::Shutdown() {
  if (closing) return;
  closing = true;
  Step("1 closing");

  // The application is told first, while its documents, the main window and the services still
  // exist.
  if (application) application->OnExit();
  Step("2 application exit");

  // After a start-up that ended early the pages hold no settings: the file stays as it is.
  if (settingsLoaded) SaveConfigFile();
  Step("3 configuration file");

  // From this point the crash hook IsShuttingDown answers true.
  if (mainFrame) mainFrame->SetClosing(true);
  Step("4 main frame closing");

  GetThreadEnvironment().Stop();
  GetThreadMaterial().Stop();
  GetThreadTexture().Stop();
  Step("5 preview threads");

  // The thread is stopped before the notice is withdrawn and deleted, so it cannot report a
  // compile to an object that is gone.
  GetThreadShaderCache().Stop();
  SetShaderCacheNotice(nullptr);
  Release(shaderNotice);
  Step("6 shader-cache thread");

  GetOculus().Shutdown();
  Step("7 head-mounted display");

  if (messages) messages->RemoveListener(&GetOculus());
  Step("8 head-mounted-display listener");

  ClearOpenWindows();
  DeleteShortcutTables();
  ClearLinkFactories();
  ClearCustomDataRegistry();
  Step("9 shortcuts, link and custom-data kinds");

  // The close that led here has asked every modified document already (AskToSaveBeforeExit):
  // what is left was saved or given up.
  while (ListPtr<Document>::Node* head = documents.GetHead()) {
    Document* document = head->item;
    // The loop takes the list's head afresh on each pass. When the close is refused, the document
    // is removed and deleted here, so the list still gets shorter; the current-document field is
    // cleared first so that it does not keep a deleted object.
    if (!QEL::CloseDocument(document, false)) {
      if (currentDocument == document) currentDocument = nullptr;
      documents.RemoveAndDelete(document);
    }
  }
  // Closing may still save a document and destroys its objects through their classes.
  ClearClassRegistry();
  // Made by the editable mesh class's template callback, beside the registered templates.
  NodeSurfacePolyEdit::ReleaseEditOptions();
  Tool::ReleaseTemplate();
  ClearSceneViewQueries();
  AttachNodeQueries(nullptr);
  SetDocumentModifiedAccess(nullptr, nullptr);
  Step("10 documents and class registry");

  if (messages) messages->RemoveListener(this);
  Step("11 message listener");

  if (mainFrame && mainFrame->GetRootFrame()) {
    // Windows are detached before the frames are deleted; the window manager closes them in the
    // next step.
    mainFrame->GetRootFrame()->DetachWindows();
    mainFrame->DeleteFrameTree();
  }
  Step("12 frame tree");

  if (windows) windows->CloseAll();
  GetOculus().ReleaseBuffers();
  Step("13 open windows");

  Release(commandLinePath);
  Step("14 command-line path");

  // Runs after the windows are closed, because windows use services such as fonts, icons and
  // strings while they exist.
  ReleaseServices();

  GetLayoutFrames().Free();
  ReleaseEmbreeDevice();
  RemoveWindowSurfaceProvider();
  WindowRender::SetRendererFactory(nullptr);
  Step("16 layout frames");
  ClearShaderCache();
  Step("16 shader cache");
  AttachServices(nullptr);
  // Detached first, then deleted, so no caller is left with a pointer to freed services. The slots
  // are null afterwards and the destructor has nothing left to release.
  AttachWindowServices(nullptr);
  Release(windowServices);
  AttachViewServices(nullptr);
  Release(viewServices);
  AttachViewWindowServices(nullptr);
  // A fault after shut-down still names the build, and reaches nothing of this object.
  CrashReportHooks afterwards;
  afterwards.buildText = kBuildText;
  SetCrashReportHooks(afterwards);
  Step("16 record store");
}

// The confirmed exit takes two passes. The first close asks about unsaved documents and comes
// here, where a second WM_CLOSE is posted and closeConfirmed is set. When that message arrives,
// the close handler sees the flag, runs Shutdown and lets the window go.
void Library::EndProgram() {
  // The close may have come inside another loop, an open menu's, whose windows the shut-down
  // would free under it: that loop is ended, and the close comes again once it has returned.
  CancelModeForModalLoop(nullptr);
  if (mainFrame && mainFrame->m_hWnd && mainFrame->CWnd::PostMessage(WM_CLOSE)) {
    closeConfirmed = true;
    return;
  }
  // Reached when there is no window or the message could not be posted: the shut-down then happens
  // at once, and the window is destroyed here since no second close will do it.
  Shutdown();
  if (mainFrame && mainFrame->m_hWnd) mainFrame->DestroyWindow();
}

void Library::ReleaseServices() {
  // The engines go before the settings object they were given, and shared pointers such as the
  // bitmap scheduler are set to null before their target is deleted.
  Release(windowEngine);
  Step("15 engine 17");
  Release(headsetEngine);
  SetD3D11EngineSettings(nullptr);
  Release(engineSettings);
  Step("15 engine 18");
  SetBitmapScheduler(nullptr);
  Release(scheduler);
  Step("15 job scheduler");
  Release(profiler);
  Step("15 profiler");
  Release(colorScheme);
  Release(general);
  Release(grid);
  Release(font);
  Release(path);
  Release(spaceMouse);
  Step("15 preference pages");
  DeleteTemplateRegistry(templates);
  // The registry is freed by its own function and not by Release, so the slot has to be cleared by
  // hand.
  templates = nullptr;
  Step("15 template registry");
  Release(audio);
  Step("15 audio");
  Release(dropTargets);
  Step("15 drop targets");
  Release(events);
  Step("15 event log");
  Release(fonts);
  Step("15 font library");
  Release(icons);
  Step("15 icon table");
  Release(keyboard);
  Step("15 keyboard manager");
  Release(messages);
  Step("15 message dispatcher");
  SetBitmapResourceSource(nullptr);
  SetShaderResources(nullptr);
  Release(resources);
  Step("15 resources package");
  Release(strings);
  Step("15 string table");
  Release(presets);
  Step("15 preset store");
  Release(windows);
  Step("15 window manager");
}

bool Library::KeepsSelectionCenter() const { return lastActiveView && !suspendViewUpdates; }

// Ends an interactive creation and takes the focus from the control being edited. OnFocusLost runs
// while the window still knows its focus control; clearing that first would leave the window
// nothing to finish. The window itself keeps the keyboard focus.
void Library::OnHistoryStep() const {
  ToolCreate::EndCreation(creation);
  Window* focus = keyboard ? keyboard->GetFocusWindow() : nullptr;
  if (!focus) return;
  focus->OnFocusLost();
  focus->SetFocusControl(nullptr);
}

bool Library::SavePresets() const { return SaveProgramPresets(); }

std::int32_t Library::GetSearchFolderCount() const { return path ? path->GetPathCount() : 0; }

String Library::GetSearchFolder(std::int32_t index) const { return path ? path->GetPath(index) : String(); }

void Library::BroadcastStructureChange() const { CommandHandler::BroadcastChange(CommandHandler::kChangeStructure); }

BaseClass* Library::CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast) const {
  // The namespace prefix is needed: the bare name would find this member function and call it
  // again without end.
  return QEL::CreateObjectByCommand(commandId, sourceObjectId, broadcast);
}

void Library::UpdateFrameEdges() {
  if (mainFrame && mainFrame->GetRootFrame()) mainFrame->GetRootFrame()->SetBorderSides(0xF0);
}

// Null means the frame object could not be allocated. A frame whose window could not be created is
// still returned, without title, focus or the application's notice, so the caller has to check the
// window as well.
CQELWinMainFrame* Library::CreateMainFrame(String title) {
  auto* frame = new (std::nothrow) CQELWinMainFrame;
  if (!frame) return nullptr;
  mainFrame = frame;
  frame->SetHandlers(
      [](void* context) {
        auto* library = static_cast<Library*>(context);
        if (library->closeConfirmed) {
          library->Shutdown();
          return true;
        }
        // Returns false even after the user agreed, because EndProgram brings about the close
        // itself, by a second message or by destroying the window.
        if (AskToSaveBeforeExit()) library->EndProgram();
        return false;
      },
      [](void* library) { static_cast<Library*>(library)->mainFrame = nullptr; }, this);
  // MFC uses this window as the owner of its message boxes and ends the message loop when it is
  // destroyed.
  if (CWinApp* platform = AfxGetApp()) platform->m_pMainWnd = frame;
  CQELWinMainFrame::SetSpaceWareMessage(GetSpaceMouseMessage());
  RegisterLayoutWindowMakers();
  if (!frame->CreateFrame(title)) return frame;
  frame->SetTitle(title);
  frame->SetMenu(nullptr);
  // Has to follow CreateFrame, since the start window is asked of the finished frame.
  if (keyboard) keyboard->SetFocusWindow(frame->GetStartFocusWindow());
  if (application) application->OnMainFrameCreated();
  return frame;
}

void Library::OnMessage(std::int32_t id, std::int64_t parameter) {
  switch (id) {
    case MESSAGE_TOOLS_RESET:
      if (auto* document = dynamic_cast<DocumentScene*>(currentDocument)) {
        if (Tool* tool = document->GetToolManager()->GetCurrentTool()) tool->Reset();
      }
      break;
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TITLEBAR_UPDATE:
      UpdateTitle();
      break;
    case MESSAGE_UI_MENU_STATE:
      // The parameter carries the address of the sender's menu item state, which is filled in
      // place and so must stay valid during the call. Zero is ignored.
      if (parameter) FillMenuState(*reinterpret_cast<MenuItemState*>(parameter));
      break;
    default:
      break;
  }
}

// A modified document named House gives a title that ends in - Editing "House *", with the star
// inside the quotes. Without a document the title stops after the build text and its dash. The
// cast is unchecked, so the current document has to be a DocumentScene.
void Library::UpdateTitle() {
  String title = String(u"Vantor ") + u"x64" + u" - " + GetBuildText() + u" - ";
  if (currentDocument) {
    const auto* document = static_cast<const DocumentScene*>(currentDocument);
    title = title + u"Editing \"" + document->GetName();
    if (document->IsModified()) title = title + u" *";
    title = title + u"\"";
  }
  if (mainFrame) mainFrame->SetTitle(title);
}

void Library::FillMenuState(MenuItemState& state) {
  if (state.menuId == kMenuKindMain) {
    const std::int32_t creationMode = state.commandId - kCommandCreationModeFirst;
    if ((creationMode == 0 || creationMode == 1) && general) state.checked = general->GetCreationMode() == creationMode;
    // The command's distance from the first layout command is the layout number: 0x1623 - 0x1621 =
    // 2, so that entry is checked when the document's layout is 2. Commands outside 0 to 3 leave
    // the mark as it was.
    const std::int32_t layout = state.commandId - kCommandLayoutFirst;
    if (layout >= 0 && layout < 4 && currentDocument) {
      state.checked = static_cast<const DocumentScene*>(currentDocument)->GetLayout() == layout;
    }
  }
  if (!IsHistoryMenu(state.menuId) || !currentDocument) return;
  ManagerHistory* history = currentDocument->GetHistory();
  if (!history) return;
  switch (state.commandId) {
    case kCommandUndo:
      // The count is tested first because entry 0 exists only in a list that is not empty; its
      // label then completes the menu text. Redo works the same way.
      state.disabled = history->GetUndoCount() == 0;
      state.text = state.disabled ? String(u"Undo - Nothing to Undo")
                                  : String(u"Undo - ") + history->GetUndo(0)->GetLabel();
      break;
    case kCommandRedo:
      state.disabled = history->GetRedoCount() == 0;
      state.text = state.disabled ? String(u"Redo - Nothing to Redo")
                                  : String(u"Redo - ") + history->GetRedo(0)->GetLabel();
      break;
    case kCommandHistoryClear:
      // Can only disable the entry; with history on either side the state stays as the sender set
      // it.
      if (history->GetUndoCount() == 0 && history->GetRedoCount() == 0) state.disabled = true;
      break;
    case kCommandHistoryWindow:
      state.disabled = false;
      break;
    default:
      break;
  }
}

void Library::UpdateMainFrameLayout() {
  if (!mainFrame || !currentDocument || !currentDocument->GetAttributes()) return;
  const DataContainer& attributes = *currentDocument->GetAttributes();
  // The previous layout and the active view are passed on before the new layout is built from the
  // document's stored preset, active view and layout.
  mainFrame->SetViewLayouts(attributes.GetInt32(kAttributePreviousViewLayout),
                            attributes.GetInt32(kAttributeActiveView));
  mainFrame->BuildLayout(attributes.GetInt32(kAttributeLayoutPreset), attributes.GetInt32(kAttributeActiveView),
                         attributes.GetInt32(kAttributeViewLayout));
}

// Choosing the current document again changes nothing, so a running playback goes on. Otherwise
// the old document's play state is set to 0, which means it must still be alive at this call. Null
// is accepted and leaves no current document.
void Library::SetCurrentDocument(Document* document) {
  if (document == currentDocument) return;
  if (currentDocument && currentDocument->GetAttributes()) {
    currentDocument->GetAttributes()->SetInt32(DocumentScene::kPlayStateId, 0);
  }
  currentDocument = document;
}

// The list takes the document over: Shutdown closes or deletes what is still in it. The added
// document becomes the current one at once.
void Library::AddDocument(Document* document) {
  if (!document) return;
  documents.Add(document);
  SetCurrentDocument(document);
}

void Library::AddDockItem(DockItem* item) { dockItems.Add(item); }

// All four edges belong to the item: with left 10 and right 20, both x = 10 and x = 20 hit. Where
// items overlap, the one earlier in the list wins; null means that none was hit.
DockItem* Library::FindDockItemAt(std::int32_t x, std::int32_t y) const {
  for (ListPtr<DockItem>::Node* node = dockItems.GetHead(); node; node = node->next) {
    const DockItem* item = node->item;
    if (x >= item->left && x <= item->right && y >= item->top && y <= item->bottom) return node->item;
  }
  return nullptr;
}

void Library::DropDockedWindow() {
  DockItem* item = hoveredDockItem;
  Window* dragged = draggedWindow;
  // A window that makes no docked copy stays floating rather than being lost.
  if (item && dragged && CompleteDockDrop(*item, dragged)) {
    // The field is cleared before the floating window is deleted, so it does not point to a window
    // that is gone. EndDocking comes last because it may delete the item the drop still uses.
    draggedWindow = nullptr;
    dragged->Delete();
  }
  EndDocking();
}

// Does nothing unless a docking drag is active, so it can also follow one that has already ended.
// The hovered item is forgotten before the plain items are deleted, as it may be one of them.
void Library::EndDocking() {
  if (!dockingActive) return;
  hoveredDockItem = nullptr;
  dockItems.DeletePlainItems();
  dockingActive = false;
  if (mainFrame && mainFrame->GetRootFrame()) mainFrame->GetRootFrame()->UpdateLimits();
  RedrawMainFrameNow();
}

// Removing const is valid because Startup attaches the object through a non-const pointer. The
// result is null when the attached services are not a Library.
Library* GetProgramLibrary() { return const_cast<Library*>(ProgramLibrary()); }

String GetBuildText() { return String(u"Build ") + String::FromIntDefault(Library::kBuildNumber); }

String GetApplicationText() { return String(u"Vantor ") + GetBuildText(); }

// Copies the local clock, not UTC, field by field down to the millisecond; the weekday that
// Windows also supplies is left out.
String GetLocalDateTimeText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DateTime time;
  time.year = now.wYear;
  time.month = now.wMonth;
  time.day = now.wDay;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  time.second = now.wSecond;
  time.millisecond = now.wMilliseconds;
  return StringFromDateTime(time, true);
}

void ShowErrorMessage(String text) {
  // AfxMessageBox returns only after the box is closed, so tooltips have to be hidden before the
  // call.
  HideToolTipsForModalBox();
  AfxMessageBox(text.GetText(), MB_ICONERROR | MB_OK);
}

void HideToolTipsForModalBox() {
  const Library* library = ProgramLibrary();
  if (library && library->windows) library->windows->HideToolTips();
}

void SetClipboardText(String text) {
  const Library* library = ProgramLibrary();
  // The main window is passed along as the clipboard owner, or null while there is no main frame.
  SetClipboardUnicodeText(text, library && library->mainFrame ? library->mainFrame->m_hWnd : nullptr);
}

String GetClipboardText() { return GetClipboardUnicodeText(); }

}  // namespace QEL
