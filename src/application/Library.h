#pragma once
// The core object: one static instance that owns every program-wide service, the open
// documents and the current document, and the program-wide flags. Its start-up fills the
// service slots in a fixed order and its shut-down releases them in another; library code
// reaches the services through it (ProgramServices).
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/HashMap.h"
#include "library/core/List.h"
#include "library/core/ProgramServices.h"
#include "library/core/String.h"

class CWnd;

namespace QEL {

class App;
class AttributeTemplate;
class AudioSystem;
class BaseClass;
class CQELWinMainFrame;
class D3D11Engine;
class DragDropClientList;
class EngineSettings;
class ShaderCacheNoticeWindows;
class FontLibrary;
class IconTable;
class KeyboardManager;
class LibraryViewServices;
class LibraryWindowServices;
class ManagerWindow;
class PreferencesColorScheme;
class PreferencesFont;
class PreferencesGeneral;
class PreferencesGrid;
class PreferencesPath;
class PreferencesSpaceMouse;
class ResourcePackage;
class Window;
class WindowHost;
struct DockItem;
struct MenuItemState;

class Library : public CoreClass, public ProgramServices {
 public:
  static constexpr std::int32_t kBuildNumber = 807;
  // Told the name of every start-up step and every release of shut-down as it happens.
  using StepObserver = void (*)(void* context, const char* step);

  Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // Frees the documents and dock items still listed; the services are Shutdown's.
  ~Library() override;

  String GetClassName() const override { return u"Library"; }
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  // All four sides of the main frame's root frame are outer sides.
  virtual void UpdateFrameEdges();

  // False, with the services made so far left in place and the cause on standard error,
  // when the job scheduler or the profiler cannot be made; otherwise the application's
  // OnStart.
  bool Startup(App* app);
  // Runs once after each start-up: a second call does nothing. It closes every document
  // without asking: the main frame's close and the Exit command ask first
  // (AskToSaveBeforeExit) and do not come here when the user keeps working. The settings are
  // saved only when the start-up read them.
  void Shutdown();
  // After the questions (AskToSaveBeforeExit) answered that the program may end: the main
  // frame gets the close again, from the program's own loop, which shuts down without asking.
  // Without a main frame the shut-down runs at once.
  void EndProgram();

  // The main frame with the title, made the platform's main window; null when it cannot
  // be made.
  CQELWinMainFrame* CreateMainFrame(String title);
  void UpdateMainFrameLayout();

  // The current document becomes the given one (null for none); the one it replaces stops
  // playing. Nothing happens when it already is current.
  void SetCurrentDocument(Document* document);
  // Takes the document and makes it current.
  void AddDocument(Document* document);

  void AddDockItem(DockItem* item);
  // The first item whose rectangle holds the point (bounds inclusive); null when none.
  DockItem* FindDockItemAt(std::int32_t x, std::int32_t y) const;
  void DropDockedWindow();
  void EndDocking();

  void SetStepObserver(StepObserver observer, void* context);
  // The steps of the main frame's creation that other subsystems will take over: the
  // observer is told each, by name.
  void OnMainFrameStep(const char* step, CWnd* frame);

  JobScheduler* GetJobScheduler() const override { return scheduler; }
  Profiler* GetProfiler() const override { return profiler; }
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  ManagerEvent* GetEventLog() const override { return events; }
  MessageDispatcher* GetMessageDispatcher() const override { return messages; }
  PresetStore* GetPresetStore() const override { return presets; }
  StringTable* GetStringTable() const override { return strings; }
  FontLibrary* GetFontLibrary() const override { return fonts; }
  Document* GetCurrentDocument() const override { return currentDocument; }
  InteractiveCreation* GetInteractiveCreation() const override { return &creation; }
  BaseClass* CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast) const override;
  void BroadcastStructureChange() const override;
  // While the last active 3D view exists and the views are not held back.
  bool KeepsSelectionCenter() const override;
  // The step may replace the object being placed and the value being edited.
  void OnHistoryStep() const override;
  bool SavePresets() const override;
  std::int32_t GetSearchFolderCount() const override;
  String GetSearchFolder(std::int32_t index) const override;

  bool closing = false;
  // The questions of a close were answered; the close that follows ends the program.
  bool closeConfirmed = false;
  // The configuration file was read (or made) at start-up, so the pages hold the settings.
  bool settingsLoaded = false;
  bool inputBlocked = false;
  bool debugMode = false;
  bool ignoreNextButtonUp = false;
  bool applicationActive = false;
  ListPtr<DockItem> dockItems;
  DockItem* hoveredDockItem = nullptr;
  Window* draggedWindow = nullptr;
  bool dockingActive = false;
  std::int32_t dockingSerial = 0;
  // The program services hand it to the create tool, which changes it.
  mutable InteractiveCreation creation;

  App* application = nullptr;
  CQELWinMainFrame* mainFrame = nullptr;
  JobScheduler* scheduler = nullptr;
  Profiler* profiler = nullptr;
  D3D11Engine* windowEngine = nullptr;
  D3D11Engine* headsetEngine = nullptr;
  // What the engines read of the preferences; lives as long as the engines.
  EngineSettings* engineSettings = nullptr;
  // The shader cache's windows, from the main frame's creation to shut-down.
  ShaderCacheNoticeWindows* shaderNotice = nullptr;
  bool direct3D[2] = {false, false};
  PreferencesColorScheme* colorScheme = nullptr;
  PreferencesGeneral* general = nullptr;
  PreferencesGrid* grid = nullptr;
  PreferencesFont* font = nullptr;
  PreferencesPath* path = nullptr;
  PreferencesSpaceMouse* spaceMouse = nullptr;
  HashMap<AttributeTemplate>* templates = nullptr;
  AudioSystem* audio = nullptr;
  DragDropClientList* dropTargets = nullptr;
  ManagerEvent* events = nullptr;
  FontLibrary* fonts = nullptr;
  IconTable* icons = nullptr;
  KeyboardManager* keyboard = nullptr;
  MessageDispatcher* messages = nullptr;
  PresetStore* presets = nullptr;
  ResourcePackage* resources = nullptr;
  StringTable* strings = nullptr;
  ManagerWindow* windows = nullptr;
  // What the window system reads of this object, attached from start-up to shut-down.
  LibraryWindowServices* windowServices = nullptr;
  LibraryViewServices* viewServices = nullptr;

  ListPtr<Document> documents;
  Document* currentDocument = nullptr;
  String* commandLinePath = nullptr;
  WindowHost* commandHost = nullptr;
  Window* lastActiveView = nullptr;
  bool suspendViewUpdates = false;

 private:
  void Step(const char* name);
  void ReleaseServices();
  void UpdateTitle();
  void FillMenuState(MenuItemState& state);

  StepObserver stepObserver = nullptr;
  void* stepContext = nullptr;
};

// The core object the program's services were attached from; null when they are another
// set of services.
Library* GetProgramLibrary();

// "Build " and the build number.
String GetBuildText();
// "Vantor " and the build text: the application text stored in saved scenes.
String GetApplicationText();
// The local date and time, with the date.
String GetLocalDateTimeText();

// An error box with OK and the application's title as its caption.
void ShowErrorMessage(String text);
// Before a modal box shows: the tool tips of the open windows go, so that none stands over
// the box's buttons.
void HideToolTipsForModalBox();
// Nothing happens when the clipboard does not open.
void SetClipboardText(String text);
// Empty when the clipboard holds no text, does not open or the text cannot be read; up to
// the first NUL.
String GetClipboardText();

}  // namespace QEL
